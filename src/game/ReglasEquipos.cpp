// The team modes' rules: the flags of capture the flag and the escorted person of escort.
#include "game/ReglasEquipos.h"

#include "actors/BanderaVisual.h"
#include "actors/Protegido.h"
#include "game/Juego.h"
#include "game/JugadorRemoto.h"
#include "platform/scene/Object.h"
#include "platform/util/EventLog.h"

// --- Capture the flag ---
ReglasBandera::ReglasBandera(Juego& partido) : ReglasModo(partido) {
    BanderaVisual::Enlaces.MiId = [] { return Juego::I ? Juego::I->MiId : -1; };
    BanderaVisual::Enlaces.Remoto = [](int id) -> Transform* {
        JugadorRemoto* r = JugadorRemoto::ConId(id);
        return r ? &r->transform() : nullptr;
    };
}

// The markers go first and the links are emptied after them, so no function set by the constructor
// stays behind for the next mode.
ReglasBandera::~ReglasBandera() {
    BanderaVisual::Limpiar();
    BanderaVisual::Enlaces = BanderaVisual::Servicios{};
}

void ReglasBandera::Hola(const MsgHola& m) {
    juego.Reaparecer(Msg::V(m.p), m.yaw);
    // Six numbers are two points, red's base (index 0) and then blue's (index 1). With fewer, no
    // markers are made and the flag state stays as it was.
    if (Msg::Largo(m.bases) >= 6) {
        const std::vector<float>& b = *m.bases;
        Bases[0] = vec3(b[0], b[1], b[2]);
        Bases[1] = vec3(b[3], b[4], b[5]);
        BanderaPos = Bases;
        BanderaEstado = {0, 0};
        BanderaPortador = {-1, -1};
        BanderaVisual::Crear(Bases[0], Bases[1]);
    }
    juego.Grande(std::string("OP. ESTANDARTE · EQUIPO ") + (juego.MiEquipo > 0 ? "AZUL" : "ROJO"), 3.0f);
}

void ReglasBandera::Estado(const MsgEstado& m) {
    // Both flags, then the captures (only with the flags).
    if (!m.ban) return;
    // The new values wait in locals because Registrar compares them with the members, which must
    // still hold the previous snapshot when it runs.
    std::array<int, 2> estado{}, portador{};
    for (size_t i = 0; i < 2; i++) {
        estado[i] = (*m.ban)[i].Estado;
        portador[i] = (*m.ban)[i].Portador;
    }
    // Without captures in the message the current count is passed, so the comparison finds no new
    // capture.
    Registrar(estado, portador, m.cap ? *m.cap : Capturas);
    for (size_t i = 0; i < 2; i++) {
        BanderaEstado[i] = estado[i];
        BanderaPos[i] = (*m.ban)[i].Posicion;
        BanderaPortador[i] = portador[i];
    }
    if (m.cap) Capturas = *m.cap;
}

void ReglasBandera::Registrar(const std::array<int, 2>& estado, const std::array<int, 2>& portador,
                              const std::array<int, 2>& capturas) {
    const int yo = juego.MiId;
    // Each flag gets at most one line per snapshot, from the first case that matches. Capture is
    // tested first, since a captured flag that is back at state 0 would otherwise be logged as
    // returned. For example, when Capturas goes from {0, 0} to {1, 0}, i = 1 finds capturas[0]
    // grown and logs blue's flag as taken in by its previous carrier, BanderaPortador[1].
    for (size_t i = 0; i < 2; i++) {
        const int equipo = static_cast<int>(i);
        const char* nombre = BanderaVisual::NombreEquipo[i];
        // The flag of team i is captured by the other team: a capture of theirs.
        if (capturas[1 - i] > Capturas[1 - i])
            eventlog::write("bandera", {{"que", "capturada"},
                                        {"bandera", nombre},
                                        {"por", BanderaPortador[i]},
                                        {"mia", BanderaPortador[i] == yo},
                                        {"rojo", capturas[0]},
                                        {"azul", capturas[1]}});
        else if (estado[i] == 1 && (BanderaEstado[i] != 1 || BanderaPortador[i] != portador[i]))
            eventlog::write("bandera",
                            {{"que", "tomada"}, {"bandera", nombre}, {"por", portador[i]}, {"mia", portador[i] == yo}});
        else if (BanderaEstado[i] == 1 && estado[i] != 1 && estado[i] != 0)
            eventlog::write("bandera", {{"que", "soltada"},
                                        {"bandera", nombre},
                                        {"por", BanderaPortador[i]},
                                        {"mia", BanderaPortador[i] == yo}});
        else if (BanderaEstado[i] != 0 && estado[i] == 0)
            eventlog::write("bandera", {{"que", "devuelta"}, {"bandera", nombre}, {"equipo", equipo}});
    }
}

// Hands the markers the last snapshot's values again on each call; an empty marker slot is
// skipped.
void ReglasBandera::DespuesDelJugador(float, const Mando&) {
    for (size_t i = 0; i < 2; i++)
        if (BanderaVisual* f = BanderaVisual::Todas[i]) f->Poner(BanderaEstado[i], BanderaPos[i], BanderaPortador[i]);
}

bool ReglasBandera::LlevoBandera() const {
    // The team picks an array index below, so anything but 0 or 1 carries nothing.
    if (juego.MiEquipo != 0 && juego.MiEquipo != 1) return false;
    size_t enemiga = juego.MiEquipo == 0 ? 1 : 0;
    // The carrier's id is not enough: the flag must also be in state 1, carried.
    return BanderaPortador[enemiga] == juego.MiId && BanderaEstado[enemiga] == 1;
}

// --- Escort ---
ReglasEscolta::ReglasEscolta(Juego& partido) : ReglasModo(partido) {
    Protegido::Enlaces.MiEquipo = [] { return Juego::I ? Juego::I->MiEquipo : -1; };
    // A hit on the escorted person is passed on to the match, and dropped when there is none.
    Protegido::Enlaces.Golpe = [](float dano, int arma, bool cabeza) {
        if (Juego::I) Juego::I->GolpeProtegido(dano, arma, cabeza);
    };
}

ReglasEscolta::~ReglasEscolta() {
    Protegido::Quitar();
    Protegido::Enlaces = Protegido::Servicios{};
}

void ReglasEscolta::Hola(const MsgHola& m) {
    if (Msg::Largo(m.ext) < 3) {
        // Without an extraction point there is nobody to escort: a plain match.
        ReglasModo::Hola(m);
        return;
    }
    juego.Reaparecer(Msg::V(m.p), m.yaw);
    ::Protegido::Crear(juego.Suelo(10.0f, -85.0f), Msg::V(m.ext));
    // Team 1 escorts; any other team number gets the attackers' text.
    juego.Grande(juego.MiEquipo == 1 ? "EXTRACCIÓN · ESCOLTA AL PROTEGIDO HASTA EL HELIPUERTO"
                                     : "EXTRACCIÓN · ABATAN AL PROTEGIDO ANTES DE QUE ESCAPE",
                 4.0f);
}

void ReglasEscolta::Estado(const MsgEstado& m) {
    // A snapshot without him leaves his last state in place.
    if (!m.vip) return;
    if (::Protegido* p = ::Protegido::I) p->EstadoServidor(m.vip->Posicion, m.vip->Yaw, m.vip->Vida, m.vip->Estado);
}

// Adds his centre to the list without clearing it, and only while he is alive.
void ReglasEscolta::Blancos(std::vector<vec3>& out) const {
    // The attackers (team 0) aim at him.
    if (const ::Protegido* p = ::Protegido::I; p && p->Vivo() && juego.MiEquipo == 0) out.push_back(p->Centro());
}
