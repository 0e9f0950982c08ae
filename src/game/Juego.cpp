#include "game/Juego.h"

#include "actors/Avion.h"
#include "actors/CuerpoJugador.h"
#include "actors/Enemigo.h"
#include "actors/Vehiculo.h"
#include "actors/ZonaVisual.h"
#include "game/CamaraMenu.h"
#include "game/JugadorRemoto.h"
#include "game/ReglasBatalla.h"
#include "game/ReglasEquipos.h"
#include "game/ReglasOleadas.h"
#include "platform/app/App.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/store/Settings.h"
#include "platform/util/EventLog.h"
#include "platform/util/Random.h"
#include "player/Avatares.h"
#include "player/Conducible.h"
#include "player/Controles.h"
#include "player/Jugador.h"
#include "player/Proyectil.h"
#include "player/PuntoArma.h"
#include "player/Recogible.h"
#include "reglas/Apodo.h"
#include "reglas/MensajesCliente.h"
#include "world/Bioma.h"
#include "world/Destructible.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <algorithm>
#include <chrono>
#include <cmath>

// Sections: state, start-up, frame loop, starting play, pause and leaving, reset, queries, nicknames.

// --- State ---
Juego* Juego::I = nullptr;
Juego::Servicios Juego::Enlaces;
std::vector<std::function<void(Object&)>> Juego::Complementos;

namespace {

const char* NombreEstado(Juego::Estado e) {
    switch (e) {
    case Juego::Estado::Menu:
        return "Menu";
    case Juego::Estado::Conectando:
        return "Conectando";
    case Juego::Estado::Jugando:
        return "Jugando";
    case Juego::Estado::Pausa:
        return "Pausa";
    default:
        return "Derrota";
    }
}

const char* NombreModo(Modo m) {
    static const char* nombres[] = {"Solo", "Coop", "Todos", "Batalla", "Bandera", "Asesino", "Escolta"};
    int i = static_cast<int>(m);
    return i >= 0 && i < 7 ? nombres[i] : "?";
}

} // namespace

// --- Start-up ---
Juego::Juego() = default;
Juego::~Juego() = default;

void Juego::awake() {
    Arrancar();
}

void Juego::onDestroy() {
    reglas.reset();
    if (I == this) I = nullptr;
    Destructible::EnLinea = nullptr;
    Jugador::Enlaces = Jugador::Servicios{};
    ::Enemigo::Enlaces = ::Enemigo::Servicios{};
}

void Juego::Arrancar() {
    // 1. Publish; 60 frames a second; the screen stays awake. Every finger reaches the game already.
    I = this;
    App::setTargetFrameRate(60);
    App::setKeepScreenAwake(true);
    // What the lower layers ask of the match.
    Destructible::EnLinea = [] { return Juego::I && Juego::I->EnLinea(); };
    Jugador::Enlaces.EnLinea = [] { return Juego::I && Juego::I->EnLinea(); };
    Jugador::Enlaces.CamaraDelPartido = [] { return Juego::I && Juego::I->reglas && Juego::I->reglas->CamaraPropia(); };
    Jugador::Enlaces.Teletransportado = [] {
        if (Juego::I) Juego::I->EnviarYa();
    };
    Jugador::Enlaces.Aviso = [](const std::string& texto) {
        if (Juego::I) Juego::I->Aviso(texto);
    };
    ::Enemigo::Enlaces.GolpeRemoto = [](int id, float dano) {
        if (Juego::I) Juego::I->GolpeEnemigo(id, dano);
    };
    ::Enemigo::Enlaces.Abatido = [](::Enemigo& e) {
        if (Juego::I) Juego::I->EnemigoAbatido(e);
    };
    ::Enemigo::Enlaces.Oleada = [] { return Juego::I ? Juego::I->oleada : 0; };

    // 2. Palette and sound bank.
    Paleta::Cargar();
    Sonidos::Iniciar(object());

    // 3. The world: the valley, which every online match and the wave mode play in.
    PuntoArma::Instalar();
    Scene::create("Mundo").add<Mundo>().Construir(Bioma::Valle());

    // 4. The local player, graphics settings, drop plane and zone marker.
    // The local player's own body goes with the player's object, in the roster's colours.
    Jugador::Crear().add<CuerpoJugador>().ColorDe = JugadorRemoto::ColorDe;
    // (The graphics settings are loaded by the program's pieces, with the title scene.)
    Avion::Crear();
    ZonaVisual::Crear();

    // 5. The player stands by the base.
    ColocarJugador();

    // 6. A vehicle at each of the world's vehicle points.
    if (Mundo::I) Vehiculo::CrearTodos(*Mundo::I);

    // 7. What was stored: records, nickname, colour and body.
    record = Settings::getInt("record", 0);
    recordOleada = Settings::getInt("recordOleada", 0);
    Apodo = Settings::getString("apodo", "");
    MiColor = Settings::getInt("color", Random::global().range(0, 8));
    MiAvatar = std::clamp(Settings::getInt("avatar", 1), 0, Avatares::Cantidad - 1);
    if (Jugador::I) Jugador::I->Vestir(MiAvatar, MiColor);

    // 8. The other top-level components, in order: avatar showcase, title scene, voice chat, account
    //    service, interface, updater (the program's Complementos) and the server link. The menu's orbit comes
    //    first of all.
    camaraMenu = &object().add<CamaraMenu>();
    for (const auto& complemento : Complementos) complemento(object());
    red = &object().add<Red>();

    // 9. Room counts and music.
    red->ConsultarSalas();
    Sonidos::Musica(true);
}

void Juego::ColocarJugador() {
    Reaparecer(Suelo(0.0f, 6.0f) + vec3(0.0f, 0.2f, 0.0f), 180.0f);
}

void Juego::Reaparecer(vec3 p, float yaw) {
    Jugador* j = Jugador::I;
    if (!j) return;
    j->Vestir(MiAvatar, MiColor);
    j->Reiniciar(p, yaw, true);
    j->Armado(true);
}

float Juego::Altura(float x, float z) const {
    return Mundo::I ? Mundo::I->Altura(x, z) : 0.0f;
}

// --- Frame loop ---
void Juego::update(float dt) {
    // 0. What the server sent before this frame, before the frame's input is read: the frame that brings the
    //    welcome or a respawn is already one of play, and a click or key given in it is not lost.
    if (red) red->Vaciar();
    float ahora = Time::now();
    Jugador* jugador = Jugador::I;
    bool vivo = jugador && jugador->Vivo();

    // 1. Music by screen.
    if (estado == Estado::Menu || estado == Estado::Conectando)
        Musica = Pantalla::Menu;
    else
        Musica = FinTitulo ? Pantalla::Victoria : Pantalla::Combate;
    Sonidos::MusicaPara(Musica);

    // 2. Touch-control hints from the player's own weapon, vehicle and nearby points, then the controls.
    Controles::MostrarMira = false;
    Controles::MostrarVehiculo = false;
    Controles::MostrarTomar = false;
    Controles::JugadorVivo = vivo;
    if (jugador) {
        bool aPie = !jugador->EnVehiculo();
        const ::ArmaEnMano* arma = jugador->ArmaEnMano();
        Controles::MostrarMira = arma && aPie && !arma->Def->CuerpoACuerpo();
        Controles::MostrarVehiculo = !aPie || static_cast<bool>(jugador->VehiculoCerca);
        Controles::MostrarTomar = aPie && static_cast<bool>(jugador->ArmaCerca);
    }
    Controles::ModoEnLinea = EnLinea();
    // The scoreboard's mute and report buttons need the pointer while it is shown.
    Controles::CursorLibre = EnLinea() && (MostrarTabla || FinTitulo.has_value());
    // During a mission's briefing nothing of the player moves, fires or opens.
    const bool informe = Enlaces.CampanaEnInforme && Enlaces.CampanaEnInforme();
    bool activos = ((estado == Estado::Jugando && vivo) || (modo == Modo::Batalla && !vivo)) && !informe;
    const Mando& mando = Controles::Actualizar(activos);
    if (mando.Tabla) MostrarTabla = !MostrarTabla;

    // 3. Feed entries whose time is up.
    std::erase_if(Feed, [ahora](const EntradaFeed& e) { return ahora >= e.Hasta; });

    // 4. Menu: no weapon, the camera circles the valley. Nothing else runs.
    bool enMenu = estado == Estado::Menu || estado == Estado::Conectando;
    if (camaraMenu) camaraMenu->Activa = enMenu;
    if (enMenu) {
        if (jugador) jugador->Armado(false);
        return;
    }

    // 5. Defeat: nothing runs.
    if (estado == Estado::Derrota) return;

    // 6. The pause button. Solo also stops the game clock.
    if (estado == Estado::Jugando && mando.Pausa) {
        Pausar();
        return;
    }

    // 7. A paused Solo game stands still; an online match goes on under the pause screen.
    if (estado == Estado::Pausa && modo == Modo::Solo) return;

    // 8. The mode's step before the player: the battle-royale plane.
    if (reglas) reglas->AntesDelJugador(dt);

    // 9. The local player (on foot, in a vehicle, in the plane or falling).
    if (jugador) jugador->Actualizar(dt, mando);
    RegistrarPosicion();

    // 10.-12. The mode's step after the player: spectating, the flag markers, Solo's aliens and waves.
    if (reglas) reglas->DespuesDelJugador(dt, mando);

    // 13. Online: aliens ease toward the server's poses (a copy: the list may change under the steps).
    if (EnLinea()) {
        std::vector<::Enemigo*> enemigos = ::Enemigo::Todos();
        for (::Enemigo* e : enemigos)
            if (e->Remoto && e->Vivo()) e->ActualizarRemoto(dt);
    }
    if (!EnLinea()) return;
    Vista();

    // 14. The periodic state, at most twelve times a second.
    if (ahora >= proximoEnvio && jugador && jugador->Vivo() && !jugador->EnAvion()) {
        proximoEnvio = ahora + IntervaloEnvio;
        EnviarEstado();
    }
}

void Juego::Vista() {
    // Ten times a second the play log says where each body is shown, on the wall clock that the sender's
    // "envio" lines also carry, so two games' logs can be laid side by side.
    float ahora = Time::now();
    if (!eventlog::active() || ahora < proximaVista) return;
    proximaVista = ahora + 0.1f;
    for (const JugadorRemoto* j : JugadorRemoto::Todos())
        if (j->Vivo() && !j->EnAvion())
            eventlog::write("remoto_pos", {{"id", j->Id()}, {"p", j->transform().position()}, {"reloj", Pared()}});
}

double Juego::Pared() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void Juego::EnviarEstado() {
    Jugador* j = Jugador::I;
    if (!red || !j) return;
    std::optional<float> sentado;
    if (j->EnVehiculo()) sentado = j->Yaw;
    const ::ArmaEnMano* arma = j->ArmaEnMano();
    int enMano = arma ? Tipo(arma->Def->Tipo) : -1;
    red->Enviar(MsgCliente::Estado(j->transform().position(), j->Yaw, j->Pitch, enMano, j->Anim, Time::now(), sentado));
    if (eventlog::active()) eventlog::write("envio", {{"p", j->transform().position()}, {"reloj", Pared()}});
}

void Juego::RegistrarPosicion() {
    if (estado != Estado::Jugando || !eventlog::active() || !Jugador::I) return;
    float ahora = Time::now();
    if (ahora < proximaPosicion) return;
    proximaPosicion = ahora + 1.0f;
    const Jugador& j = *Jugador::I;
    eventlog::write("posicion", {{"p", j.transform().position()}, {"yaw", j.Yaw}, {"postura", j.Anim}});
}

// --- Starting play ---
void Juego::CambiarEstado(Estado e) {
    if (e == estado) return;
    estado = e;
    eventlog::write("estado", {{"estado", NombreEstado(e)}, {"modo", NombreModo(modo)}});
}

void Juego::EmpezarModo(Modo m) {
    // The old mode's rules go first, with everything they made.
    reglas.reset();
    modo = m;
    reglas = ReglasModo::Crear(m, *this);
}

void Juego::Empezar(const Bioma& b, bool oleadasAutomaticas) {
    CambiarMundo(b);
    Limpiar();
    modo = Modo::Solo;
    reglas = std::make_unique<ReglasOleadas>(*this, oleadasAutomaticas);
    PuntosNormales(false);
    ColocarJugador();
    oleada = puntos = bajas = 0;
    NuevoRecord = false;
    InicioPartida = Time::now();
    proximaPosicion = 0.0f;
}

void Juego::IniciarSolo() {
    if (BloqueaActualizacion() || FaltaApodo()) return;
    TerminarMision();
    Empezar(Bioma::Valle(), true);
    Grande("OP. BASTIÓN · DEFIENDE LA INSTALACIÓN", 3.0f);
    reglas->Iniciar();
    CambiarEstado(Estado::Jugando);
    // The stored bests this game has to beat.
    eventlog::write("solo", {{"record", record}, {"recordOleada", recordOleada}});
    Time::setScale(1.0f);
}

void Juego::EmpezarCampana(const Bioma& b) {
    // The mission calls its own waves.
    Empezar(b, false);
    reglas->Iniciar();
    CambiarEstado(Estado::Jugando);
}

void Juego::OleadaCampana(int nivel) {
    oleada = std::max(nivel - 1, 0);
    SiguienteOleada();
}

void Juego::IniciarEnLinea(Modo m) {
    IniciarEnLinea(m, "");
}

void Juego::IniciarEnLinea(Modo m, const std::string& sala) {
    if (BloqueaActualizacion() || FaltaApodo()) return;
    std::string limpio = Limpio(Apodo);
    // A made-up name means the stored one did not survive cleaning; the stored one is still better.
    if (limpio.rfind("Soldado", 0) == 0 && limpio != Apodo) {
        std::string guardado = Settings::getString("apodo", "");
        if (!guardado.empty()) limpio = guardado;
    }
    Apodo = limpio;
    GuardarIdentidad();
    TerminarMision();
    CambiarMundo(Bioma::Valle());
    Limpiar();
    EmpezarModo(m);
    PuntosNormales(m == Modo::Asesino);
    ErrorRed.reset();
    CambiarEstado(Estado::Conectando);
    ConEscuadra = !sala.empty();
    if (red) red->Conectar(Clave(m), Apodo, MiColor, MiAvatar, sala);
}

void Juego::CambiarMundo(const Bioma& b) {
    if (Bioma::Actual == &b) return;
    Vehiculo::QuitarTodos();
    if (Mundo::I) Mundo::I->Construir(b);
    if (Mundo::I) Vehiculo::CrearTodos(*Mundo::I);
}

void Juego::PuntosNormales(bool asesino) {
    // The assassin-only points exist exactly in the assassin mode; every other map point is stocked again.
    Mundo* mundo = Mundo::I;
    if (!mundo) return;
    PuntoArma::ArmasDeModo(mundo->PuntosArma, asesino);
    for (int i = 0; i < mundo->PuntosDelMapa && i < static_cast<int>(mundo->PuntosArma.size()); i++)
        if (PuntoArma* p = mundo->PuntosArma[static_cast<size_t>(i)].get())
            if (!p->SoloAsesino) p->Disponible = true;
}

// --- Pause and leaving ---
void Juego::Pausar() {
    CambiarEstado(Estado::Pausa);
    if (modo == Modo::Solo) Time::setScale(0.0f);
}

void Juego::Continuar() {
    CambiarEstado(Estado::Jugando);
    Time::setScale(1.0f);
}

void Juego::AlSegundoPlano() {
    if (estado == Estado::Jugando && modo == Modo::Solo) Pausar();
}

void Juego::IrAlMenu() {
    TerminarMision();
    Time::setScale(1.0f);
    if (red) red->Cerrar();
    Limpiar();
    modo = Modo::Solo;
    CambiarEstado(Estado::Menu);
    MiId = -1;
}

void Juego::Derrota() {
    CambiarEstado(Estado::Derrota);
    FinPartida = Time::now();

    if (!MisionActiva()) {
        if (puntos > record) {
            record = puntos;
            Settings::setInt("record", record);
            NuevoRecord = true;
        }
        if (oleada > recordOleada) {
            recordOleada = oleada;
            Settings::setInt("recordOleada", recordOleada);
        }
        Settings::save();
    }
    eventlog::write("derrota", {{"puntos", puntos},
                                {"oleada", oleada},
                                {"bajas", bajas},
                                {"record", record},
                                {"recordOleada", recordOleada},
                                {"nuevoRecord", NuevoRecord}});
    Input::setCursorLocked(false);
    Input::setCursorVisible(true);
}

void Juego::Desconectado(const std::string& motivo) {
    if (!EnLinea()) return;
    ErrorRed = motivo;
    IrAlMenu();
}

// --- Reset ---
void Juego::Limpiar() {
    // The mode's own state and everything it made (loot, the escorted person, flags, the plane's route).
    reglas.reset();
    // Every alien (the fallen too), plasma shot, loose pickup and remote player.
    ::Enemigo::Limpiar();
    Proyectil::Limpiar();
    Recogible::Limpiar();
    JugadorRemoto::Limpiar();
    // The player leaves any vehicle; every vehicle goes back to its point.
    if (Jugador::I) Jugador::I->Vehiculo = -1;
    Vehiculo::ReiniciarTodos();
    Marcador.clear();
    RangoDe.clear();
    UltimaXp.reset();
    Feed.clear();
    // Dropped weapons go; every map weapon point is offered again.
    QuitarSueltas();
    if (Mundo* mundo = Mundo::I)
        for (int i = 0; i < mundo->PuntosDelMapa && i < static_cast<int>(mundo->PuntosArma.size()); i++)
            if (PuntoArma* p = mundo->PuntosArma[static_cast<size_t>(i)].get())
                if (p->object().activeSelf()) p->Disponible = true;
    if (AudioSource* viento = Sonidos::FuenteViento()) {
        viento->setVolume(0.0f);
        viento->stop();
    }
    MiEquipo = -1;
    FinTitulo.reset();
}

PuntoArma& Juego::CrearSuelta(int k, vec3 posicion, int tipo) {
    return PuntoArma::CrearSuelta(k, Suelo(posicion.x, posicion.z), tipo);
}

void Juego::QuitarSueltas() {
    // Each dropped item's object goes, from the last down to the first after the map's.
    Mundo* mundo = Mundo::I;
    if (!mundo) return;
    std::vector<Ref<PuntoArma>>& lista = mundo->PuntosArma;
    size_t mapa = static_cast<size_t>(std::max(0, mundo->PuntosDelMapa));
    while (lista.size() > mapa) {
        if (PuntoArma* p = lista.back().get()) Scene::destroy(p->object());
        lista.pop_back();
    }
}

void Juego::SiguienteOleada() {
    if (auto* r = Reglas<ReglasOleadas>()) r->SiguienteOleada();
}

void Juego::EnemigoAbatido(const ::Enemigo& e) {
    if (auto* r = Reglas<ReglasOleadas>()) r->EnemigoAbatido(e);
}

// --- Queries ---
bool Juego::EsAliado(int id) const {
    if (modo == Modo::Coop) return true;
    auto it = Marcador.find(id);
    return it != Marcador.end() && Modos::Aliado(modo, it->second.Equipo, MiEquipo);
}

std::vector<Ref<PuntoArma>>& Juego::PuntosActivos() {
    static std::vector<Ref<PuntoArma>> ninguno;
    if (auto* r = Reglas<ReglasBatalla>()) return r->Botin;
    if (Mundo::I) return Mundo::I->PuntosArma;
    ninguno.clear();
    return ninguno;
}

bool Juego::LlevoBandera() const {
    auto* r = Reglas<ReglasBandera>();
    return r && r->LlevoBandera();
}

bool Juego::PuedeSaltar() const {
    auto* r = Reglas<ReglasBatalla>();
    return r && r->PuedeSaltar();
}

bool Juego::EnAvion() const {
    return Jugador::I && Jugador::I->EnAvion();
}

float Juego::AvionSaleEn() const {
    auto* r = Reglas<ReglasBatalla>();
    return r ? r->AvionSaleEn() : 0.0f;
}

std::vector<vec3> Juego::Blancos() const {
    std::vector<vec3> out;
    for (const ::Enemigo* e : ::Enemigo::Todos()) out.push_back(e->Centro());
    for (const JugadorRemoto* r : JugadorRemoto::Todos())
        if (r->Vivo() && !r->EnAvion() && !r->Maneja() && !EsAliado(r->Id())) out.push_back(r->Centro());
    if (reglas) reglas->Blancos(out);
    return out;
}

::Enemigo* Juego::Enemigo(int id) const {
    return ::Enemigo::ConId(id);
}

// --- Nicknames ---
std::optional<std::string> Juego::ErrorApodo(const std::string& texto) {
    return Apodos::Error(texto);
}

std::string Juego::Limpio(const std::string& s) {
    return Apodos::Limpio(s);
}

bool Juego::GuardarIdentidad() {
    Settings::setString("apodo", Apodo);
    Settings::setInt("color", MiColor);
    Settings::setInt("avatar", MiAvatar);
    return Settings::save();
}
