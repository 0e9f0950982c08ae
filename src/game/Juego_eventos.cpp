// Banners and the events through which the local player's actions reach the server. Events marked online
// only do nothing in Solo; the others rely on the link dropping texts while no socket is open. The player
// layer reports its shots, throws, actions and damage through Jugador::Informes, which point here.
#include "game/Juego.h"

#include "platform/scene/Time.h"
#include "player/Conducible.h"
#include "player/Jugador.h"
#include "player/PuntoArma.h"
#include "reglas/MensajesCliente.h"

// --- The player's reports ---
namespace {

// Set once for the program, before any match controller exists; each report goes to the one in use.
const bool informesEnlazados = [] {
    Jugador::Reportes& r = Jugador::Informes();
    r.Disparo = [](int tipo, vec3 boca, vec3 fin) {
        if (Juego::I) Juego::I->DisparoPropio(tipo, boca, fin);
    };
    r.Granada = [](vec3 o, vec3 v) {
        if (Juego::I) Juego::I->GranadaLanzada(o, v);
    };
    r.Accion = [](const std::string& a) {
        if (Juego::I) Juego::I->Accion(a);
    };
    r.Dano = [](float dano, vec3 desde, int arma) {
        if (Juego::I) Juego::I->DanoRecibido(dano, desde, arma);
    };
    r.PedirArma = [](int indice) {
        if (Juego::I) Juego::I->PedirArma(indice);
    };
    r.Derrota = [] {
        if (Juego::I) Juego::I->Derrota();
    };
    r.Grande = [](const std::string& texto, float segundos) {
        if (Juego::I) Juego::I->Grande(texto, segundos);
    };
    // Without a controller this answers true and EnPausa false, so the player layer behaves as in
    // play. In the menu, while connecting and after defeat both answer false.
    r.Jugando = [] { return !Juego::I || Juego::I->estado == Juego::Estado::Jugando; };
    r.EnPausa = [] { return Juego::I && Juego::I->estado == Juego::Estado::Pausa; };
    r.Blancos = [] { return Juego::I ? Juego::I->Blancos() : std::vector<vec3>{}; };
    // Hands out the live list itself, not a copy. Suelta may resize it when a drop arrives, so
    // references to its elements must not be kept across messages.
    r.Puntos = []() -> std::vector<Ref<PuntoArma>>* { return Juego::I ? &Juego::I->PuntosActivos() : nullptr; };
    // The value stays until the next call, and GolpeEnemigo reads it for every alien hit
    // meanwhile; a negative one returns the choice to the weapon in hand.
    r.ArmaGolpe = [](int arma) {
        if (Juego::I) Juego::I->ArmaGolpe = arma;
    };
    // The driving's reports.
    Conducible::Reportes& v = Conducible::Enlaces;
    v.PedirVehiculo = [](int k) {
        if (Juego::I) Juego::I->PedirVehiculo(k);
    };
    v.Atropello = [](int victima, bool enemigo) {
        if (Juego::I) Juego::I->Atropello(victima, enemigo);
    };
    v.AtropelloProtegido = [] {
        if (Juego::I) Juego::I->AtropelloProtegido();
    };
    v.MiEquipo = [] { return Juego::I ? Juego::I->MiEquipo : -1; };
    v.Golpe = [](int k, float dano, int arma) {
        if (Juego::I) Juego::I->GolpeVehiculo(k, dano, arma);
    };
    return true;
}();

} // namespace

// --- Banners ---
void Juego::Noticia(const std::string& texto, bool mio) {
    // The stored time is a deadline on the game clock: an entry added at 10 s expires at 16 s.
    // Only the count is enforced here, so a sixth entry pushes out the oldest even if it has not
    // expired.
    Feed.push_back({texto, Time::now() + 6.0f, mio});
    while (Feed.size() > MaxFeed) Feed.erase(Feed.begin());
}

void Juego::Grande(const std::string& texto, float segundos) {
    MensajeGrande = texto;
    MensajeHasta = Time::now() + segundos;
}

void Juego::Aviso(const std::string& texto) {
    AvisoTexto = texto;
    AvisoHasta = Time::now() + 2.2f;
}

// --- Outgoing events ---
void Juego::DisparoPropio(int tipo, vec3 boca, vec3 fin) {
    // EnLinea tests the mode, not the connection, so a shot fired while still connecting passes
    // this test and is left to the link.
    if (!EnLinea() || !red) return;
    red->Enviar(MsgCliente::Tiro(tipo, boca, fin));
}

void Juego::GranadaLanzada(vec3 origen, vec3 velocidad) {
    if (!EnLinea() || !red) return;
    red->Enviar(MsgCliente::Granada(origen, velocidad));
}

void Juego::Accion(const std::string& a) {
    if (!EnLinea() || !red) return;
    red->Enviar(MsgCliente::Accion(a));
}

void Juego::GolpeJugador(int id, float dano, int arma, bool cabeza) {
    // The hit mark is set before the link is tested and does not wait for the server's answer.
    if (Jugador::I) Jugador::I->MarcaImpacto = 1.0f;
    if (red) red->Enviar(MsgCliente::Golpe(id, dano, arma, cabeza));
}

void Juego::GolpeEnemigo(int id, float dano) {
    // A melee blow names its own kind; anything else the weapon in hand.
    int arma = ArmaGolpe;
    // With ArmaGolpe at -1 the type in hand is sent; with nothing in hand either, -1 itself goes
    // out.
    if (arma < 0 && Jugador::I)
        if (const ::ArmaEnMano* a = Jugador::I->ArmaEnMano()) arma = Tipo(a->Def->Tipo);
    if (red) red->Enviar(MsgCliente::GolpeEnemigo(id, dano, arma));
}

void Juego::GolpeProtegido(float dano, int arma, bool cabeza) {
    if (Jugador::I) Jugador::I->MarcaImpacto = 1.0f;
    if (red) red->Enviar(MsgCliente::GolpeProtegido(dano, arma, cabeza));
}

void Juego::GolpeVehiculo(int vehiculo, float dano, int arma) {
    if (!EnLinea() || !red) return;
    const Conducible* v = Conducible::De(vehiculo);
    // These tests come before the hit mark, so an unknown index, a wreck or a hit without damage
    // gives neither mark nor message.
    if (!v || dano <= 0.0f || v->Destruido()) return;
    if (Jugador::I) Jugador::I->MarcaImpacto = 1.0f;
    red->Enviar(MsgCliente::GolpeVehiculo(vehiculo, dano, arma));
}

void Juego::Atropello(int victima, bool esEnemigo) {
    if (red) red->Enviar(MsgCliente::Atropello(victima, esEnemigo));
}

void Juego::AtropelloProtegido() {
    if (red) red->Enviar(MsgCliente::AtropelloProtegido());
}

void Juego::DanoRecibido(float dano, vec3 desde, int arma) {
    // Online, health comes back through the snapshot, where Estado_ passes our own entry to
    // Sincronizar.
    if (red) red->Enviar(MsgCliente::Dano(dano, desde, arma));
}

void Juego::VozPropia(const std::string& datos) {
    if (!EnLinea() || !red) return;
    red->Enviar(MsgCliente::Voz(datos));
}

void Juego::PedirVehiculo(int k) {
    // This is only a request: the seat changes when the server's answer reaches Auto.
    if (red) red->Enviar(MsgCliente::Auto(k));
}

void Juego::PedirArma(int indice) {
    // The index is a position in PuntosActivos, and the weapon is handed over in ArmaTomada once
    // the server names our id.
    if (red) red->Enviar(MsgCliente::Tomar(indice));
}

void Juego::SaltoPropio() {
    if (red) red->Enviar(MsgCliente::Saltar());
    Grande("¡SALTO! ¡SALTO! ¡SALTO!", 1.2f);
}
