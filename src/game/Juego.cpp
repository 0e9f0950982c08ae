#include "game/Juego.h"

#include "game/MensajesCliente.h"
#include "platform/app/App.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/scene/Object.h"
#include "platform/scene/Time.h"
#include "platform/store/Settings.h"
#include "platform/util/Random.h"
#include "player/Avatares.h"
#include "platform/render/Camera.h"
#include "player/Controles.h"
#include "player/Jugador.h"
#include "player/PuntoArma.h"
#include "platform/scene/Scene.h"
#include "ui/HUD.h"
#include "ui/Iconos.h"
#include "world/Bioma.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <algorithm>
#include <cmath>

// Sections: state, start-up, frame loop, starting play, pause and leaving, reset, queries, mode keys.

// --- State ---
Juego* Juego::I = nullptr;
Juego::Servicios Juego::Enlaces;

// --- Start-up ---
void Juego::awake() {
    Arrancar();
}

void Juego::onDestroy() {
    if (I == this) I = nullptr;
}

void Juego::Arrancar() {
    // 1. Publish; 60 frames a second; the screen stays awake. Every finger reaches the game already.
    I = this;
    App::setTargetFrameRate(60);
    App::setKeepScreenAwake(true);

    // 2. Palette and sound bank.
    Paleta::Cargar();
    Sonidos::Iniciar(object());

    // 3. The world: the valley, which every online match and the wave mode play in.
    Scene::create("Mundo").add<Mundo>().Construir(Bioma::Valle());
    LeerPuntosDelMundo();

    // 4. The local player, graphics settings, drop plane and zone marker.
    Jugador::Crear();
    // TODO: the drop plane (Avion), Graficos::Cargar() and the zone marker (ZonaVisual) come with the
    //       battle-royale, graphics and actor pieces.

    // 5. The player stands by the base.
    ColocarJugador();

    // 6. A vehicle at each of the world's vehicle points.
    // TODO(#11): one Vehiculo per world vehicle point k (kind, position, yaw), also kept in Vehiculos.

    // 7. What was stored: records, nickname, colour and body.
    record = Settings::getInt("record", 0);
    recordOleada = Settings::getInt("recordOleada", 0);
    Apodo = Settings::getString("apodo", "");
    MiColor = Settings::getInt("color", Random::global().range(0, 8));
    MiAvatar = std::clamp(Settings::getInt("avatar", 1), 0, Avatares::Cantidad - 1);

    // 8. The other top-level components, in order: avatar showcase, title scene, voice chat, account
    //    service, interface, updater and the server link.
    // TODO(actors): the avatar showcase first; TODO(ui): the title scene; TODO(services): voice chat and
    //               the account service, then after the interface the updater.
    object().add<HUD>();
    red = &object().add<Red>();

    // 9. Room counts and music.
    red->ConsultarSalas();
    Sonidos::Musica(true);
}

void Juego::ColocarJugador() {
    Local.Reiniciar(Suelo(0.0f, 6.0f) + vec3(0.0f, 0.2f, 0.0f), 180.0f, true);
    Local.ArmaVisible = true;
    if (Jugador::I) Jugador::I->Reiniciar(Local.Posicion, 180.0f, true);
}

float Juego::Altura(float x, float z) const { return Mundo::I ? Mundo::I->Altura(x, z) : 0.0f; }

void Juego::LeerPuntosDelMundo() {
    // The server names weapon points by their index in the world's creation order, so the records follow
    // the world's list one to one.
    PuntosMundo.clear();
    PuntosMapa = 0;
    if (!Mundo::I) return;
    for (int i = 0; i < Mundo::I->PuntosDelMapa && i < static_cast<int>(Mundo::I->PuntosArma.size()); i++) {
        PuntoArmaEstado e;
        e.Indice = i;
        if (PuntoArma* p = Mundo::I->PuntosArma[static_cast<size_t>(i)].get()) {
            e.Tipo = p->Tipo;
            e.Posicion = p->transform().position();
            e.Disponible = p->Disponible;
        }
        PuntosMundo.push_back(e);
    }
    PuntosMapa = static_cast<int>(PuntosMundo.size());
}

// --- Frame loop ---
void Juego::update(float dt) {
    float ahora = Time::now();

    // 1. Music by screen.
    if (estado == Estado::Menu || estado == Estado::Conectando)
        Musica = Pantalla::Menu;
    else
        Musica = FinTitulo ? Pantalla::Victoria : Pantalla::Combate;
    Sonidos::MusicaPara(Musica);

    // 2. Touch-control hints, then the controls.
    int enMano = Local.ArmaEnMano();
    Controles::MostrarMira = enMano >= 0 && Local.Vehiculo < 0 && !DefArma::De(enMano).CuerpoACuerpo();
    Controles::MostrarVehiculo = Local.Vehiculo >= 0;
    Controles::MostrarTomar = false;
    Controles::JugadorVivo = Local.Vivo();
    if (Jugador* j = Jugador::I) {
        // The player's own weapon, vehicle and nearby points decide which buttons are offered.
        bool aPie = !j->EnVehiculo;
        const ::ArmaEnMano* arma = j->ArmaEnMano();
        Controles::MostrarMira = arma && aPie && !arma->Def->CuerpoACuerpo();
        Controles::MostrarVehiculo = !aPie || static_cast<bool>(j->VehiculoCerca);
        Controles::MostrarTomar = aPie && static_cast<bool>(j->ArmaCerca);
        Controles::JugadorVivo = j->Vivo();
    }
    Controles::ModoEnLinea = EnLinea();
    Iconos::Crear();
    bool activos = (estado == Estado::Jugando && Local.Vivo()) || (modo == Modo::Batalla && !Local.Vivo());
    Controles::Actualizar(activos);
    if (Controles::Tabla) MostrarTabla = !MostrarTabla;

    // 3. Feed entries whose time is up.
    std::erase_if(Feed, [ahora](const EntradaFeed& e) { return ahora >= e.Hasta; });

    // 4. Menu: no weapon, the camera circles the valley. Nothing else runs.
    if (estado == Estado::Menu || estado == Estado::Conectando) {
        Local.ArmaVisible = false;
        float t = ahora * 0.04f;
        float x = 72.0f * std::cos(t), z = 72.0f * std::sin(t);
        CamaraPos = vec3(x, Altura(x, z) + 14.0f, z);
        CamaraMira = vec3(40.0f * std::cos(t + 2.4f), 16.0f, 40.0f * std::sin(t + 2.4f));
        if (Jugador::I) {
            Jugador::I->Armado(false);
            if (Camera* cam = Jugador::I->Cam)
                cam->transform().setPositionAndRotation(CamaraPos, math::lookRotation(CamaraMira - CamaraPos));
        }
        return;
    }

    // 5. Defeat: nothing runs.
    if (estado == Estado::Derrota) return;

    // 6. The pause button. Solo also stops the game clock.
    if (estado == Estado::Jugando && Controles::Pausa) {
        estado = Estado::Pausa;
        if (modo == Modo::Solo) Time::setScale(0.0f);
        return;
    }

    // 7. A paused Solo game stands still; an online match goes on under the pause screen.
    if (estado == Estado::Pausa && modo == Modo::Solo) return;

    // 8. Battle royale: the plane.
    if (modo == Modo::Batalla) MoverAvion();

    // 9. The local player. On foot the player owns its pose; the record the state message and the
    //    interface read follows it.
    if (Jugador::I && !Local.EnAvion) {
        Jugador::I->Actualizar(dt);
        Local.Posicion = Jugador::I->transform().position();
        Local.Yaw = Jugador::I->Yaw;
        Local.Pitch = Jugador::I->Pitch;
        Local.Anim = Jugador::I->Anim;
    }

    // 10. Battle royale: a dead player watches the others.
    if (modo == Modo::Batalla && !Local.Vivo() && !Local.EnAvion && (Espectador || ahora - Local.MuerteEn > 4.0f))
        Espectar(dt);

    // 11. Capture the flag: the two flag markers.
    // TODO(actors): each BanderaVisual at BanderaEstado, BanderaPos and BanderaPortador.

    // 12. Solo: alien steering, then the waves (a campaign mission runs its own).
    if (modo == Modo::Solo) {
        MoverEnemigos(dt);
        if (!MisionActiva()) {
            if (proximaOleada > 0.0f && ahora >= proximaOleada) {
                proximaOleada = -1.0f;
                SiguienteOleada();
            }
            if (proximaOleada < 0.0f && Enemigos.empty() && oleada > 0) OleadaSuperada();
        }
        return;
    }

    // 13. Online: aliens follow the server's positions.
    // TODO(actors): every Enemigo eases toward its server pose (Enemigos holds the latest).

    // 14. The periodic state, at most twelve times a second.
    if (ahora >= proximoEnvio && Local.Vivo() && !Local.EnAvion) {
        proximoEnvio = ahora + IntervaloEnvio;
        EnviarEstado();
    }
}

void Juego::EnviarEstado() {
    if (!red) return;
    std::optional<float> sentado;
    if (Local.Vehiculo >= 0) sentado = Local.Yaw;
    red->Enviar(MsgCliente::Estado(Local.Posicion, Local.Yaw, Local.Pitch, Local.ArmaEnMano(), Local.Anim, Time::now(),
                                   sentado));
}

// --- Starting play ---
void Juego::IniciarSolo() {
    if (BloqueaActualizacion() || FaltaApodo()) return;
    TerminarMision();
    CambiarMundo(Bioma::Valle());
    modo = Modo::Solo;
    Limpiar();
    PuntosNormales(false);
    ColocarJugador();
    oleada = puntos = bajas = 0;
    NuevoRecord = false;
    Grande("OP. BASTIÓN · DEFIENDE LA INSTALACIÓN", 3.0f);
    InicioPartida = Time::now();
    estado = Estado::Jugando;
    proximaOleada = Time::now() + 3.0f;
    Time::setScale(1.0f);
}

void Juego::EmpezarCampana(const Bioma& b) {
    CambiarMundo(b);
    modo = Modo::Solo;
    Limpiar();
    PuntosNormales(false);
    ColocarJugador();
    oleada = puntos = bajas = 0;
    NuevoRecord = false;
    InicioPartida = Time::now();
    // The mission calls its own waves.
    proximaOleada = -1.0f;
    estado = Estado::Jugando;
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
    Settings::setString("apodo", Apodo);
    Settings::setInt("color", MiColor);
    Settings::setInt("avatar", MiAvatar);
    Settings::save();
    modo = m;
    TerminarMision();
    CambiarMundo(Bioma::Valle());
    Limpiar();
    PuntosNormales(m == Modo::Asesino);
    ErrorRed.reset();
    estado = Estado::Conectando;
    ConEscuadra = !sala.empty();
    if (red) red->Conectar(Clave(m), Apodo, MiColor, MiAvatar, sala);
}

void Juego::CambiarMundo(const Bioma& b) {
    if (Bioma::Actual == &b) return;
    // TODO(#11): destroy every vehicle object before forgetting them.
    Vehiculos.clear();
    if (Mundo::I) Mundo::I->Construir(b);
    LeerPuntosDelMundo();
    // TODO(#11): a vehicle at each of the new world's vehicle points.
}

void Juego::PuntosNormales(bool asesino) {
    // The assassin-only points exist exactly in the assassin mode; every other map point is stocked again.
    if (Mundo::I) Mundo::I->ArmasDeModo(asesino);
    for (int i = 0; i < PuntosMapa && i < static_cast<int>(PuntosMundo.size()); i++) {
        PuntoArmaEstado& e = PuntosMundo[static_cast<size_t>(i)];
        e.Disponible = true;
        if (Mundo::I && i < static_cast<int>(Mundo::I->PuntosArma.size()))
            if (PuntoArma* p = Mundo::I->PuntosArma[static_cast<size_t>(i)].get())
                e.Disponible = asesino || !p->SoloAsesino;
    }
}

// --- Pause and leaving ---
void Juego::Pausar() {
    estado = Estado::Pausa;
    if (modo == Modo::Solo) Time::setScale(0.0f);
}

void Juego::Continuar() {
    estado = Estado::Jugando;
    Time::setScale(1.0f);
}

void Juego::AlSegundoPlano() {
    if (estado == Estado::Jugando && modo == Modo::Solo) {
        estado = Estado::Pausa;
        Time::setScale(0.0f);
    }
}

void Juego::IrAlMenu() {
    TerminarMision();
    Time::setScale(1.0f);
    if (red) red->Cerrar();
    Limpiar();
    estado = Estado::Menu;
    modo = Modo::Solo;
    MiId = -1;
}

void Juego::Derrota() {
    estado = Estado::Derrota;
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
    // The escorted person, every alien, plasma shot, loose pickup and remote player.
    // TODO(actors): destroy the Protegido, Enemigo and Recogible objects; TODO(#11): plasma shots.
    Protegido.reset();
    Enemigos.clear();
    Remotos.clear();
    // The player leaves any vehicle; every vehicle goes back to its point.
    Local.Vehiculo = -1;
    for (VehiculoEstado& v : Vehiculos) v.Reiniciar();
    Marcador.clear();
    RangoDe.clear();
    UltimaXp.reset();
    Feed.clear();
    QuitarSueltas();
    for (int i = 0; i < PuntosMapa && i < static_cast<int>(PuntosMundo.size()); i++)
        PuntosMundo[static_cast<size_t>(i)].Disponible = true;
    // TODO(#11): destroy the loot objects.
    Botin.clear();
    // TODO(actors): remove the flag markers and hide the zone marker.
    if (AudioSource* viento = Sonidos::FuenteViento()) {
        viento->setVolume(0.0f);
        viento->stop();
    }
    AvionVisible = false;
    FaseBR.clear();
    Espectador = false;
    avionEnRuta = false;
    HayZona = false;
    MiEquipo = -1;
    Capturas = {0, 0};
    BanderaEstado = {0, 0};
    BanderaPortador = {-1, -1};
    FinTitulo.reset();
}

// --- Queries ---
bool Juego::EsAliado(int id) const {
    if (modo == Modo::Coop) return true;
    if (!PorEquipos()) return false;
    auto it = Marcador.find(id);
    return it != Marcador.end() && it->second.Equipo == MiEquipo;
}

bool Juego::LlevoBandera() const {
    if (MiEquipo != 0 && MiEquipo != 1) return false;
    size_t enemiga = MiEquipo == 0 ? 1 : 0;
    return BanderaPortador[enemiga] == MiId && BanderaEstado[enemiga] == 1;
}

bool Juego::PuedeSaltar() const {
    return modo == Modo::Batalla && FaseBR == "juego" && avionEnRuta && Time::now() - avionInicio > 1.0f;
}

float Juego::AvionSaleEn() const {
    return avionInicio + avionDur - Time::now();
}

std::vector<vec3> Juego::Blancos() const {
    std::vector<vec3> out;
    // TODO(actors): every alien's Enemigo::Centro first (it needs the body's height).
    for (const RemotoEstado& r : Remotos)
        if (r.Vivo && !r.EnAvion && !r.Maneja && !EsAliado(r.Id)) out.push_back(r.Centro());
    if (Protegido && Protegido->Vivo() && MiEquipo == 0) out.push_back(Protegido->Centro());
    // TODO(actors): every campaign generator's centre.
    return out;
}

RemotoEstado* Juego::Remoto(int id) {
    for (RemotoEstado& r : Remotos)
        if (r.Id == id) return &r;
    return nullptr;
}

EnemigoEstado* Juego::Enemigo(int id) {
    for (EnemigoEstado& e : Enemigos)
        if (e.Id == id) return &e;
    return nullptr;
}

// --- Mode keys ---
std::string Juego::Clave(Modo m) {
    switch (m) {
    case Modo::Coop:
        return "coop";
    case Modo::Todos:
        return "todos";
    case Modo::Batalla:
        return "br";
    case Modo::Bandera:
        return "bandera";
    case Modo::Asesino:
        return "asesino";
    case Modo::Escolta:
        return "escolta";
    default:
        return "todos";
    }
}

std::optional<Juego::Modo> Juego::ModoDeClave(const std::string& clave) {
    for (Modo m : {Modo::Coop, Modo::Todos, Modo::Batalla, Modo::Bandera, Modo::Asesino, Modo::Escolta})
        if (Clave(m) == clave) return m;
    return std::nullopt;
}
