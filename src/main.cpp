// Tarvok: Royale. Parses the command line, opens the window, starts the game and runs the frame loop.
#include "actors/Vitrina.h"
#include "audio/Sonidos.h"
#include "game/Campana.h"
#include "game/Juego.h"
#include "game/JugadorRemoto.h"
#include "game/LineaDeOrdenes.h"
#include "game/Red.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/audio/Audio.h"
#include "platform/gui/Gui.h"
#include "platform/gui/StatsOverlay.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Render.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/store/Files.h"
#include "platform/util/EventLog.h"
#include "player/Jugador.h"
#include "player/PuntoArma.h"
#include "reglas/Progreso.h"
#include "services/Actualizador.h"
#include "services/Amigos.h"
#include "services/Voz.h"
#include "servidor/Embebido.h"
#include "ui/Graficos.h"
#include "ui/HUD.h"
#include "ui/Portada.h"
#include "ui/PostProceso.h"
#include "ui/Rango.h"
#include "ui/Social.h"
#include "world/Mundo.h"

#include <algorithm>
#include <cstdio>

namespace {

// The game's start-up, once the window (or the headless driver) exists: the engine modules, then one
// scene object carrying the match controller, which builds everything else; then the quick start.
bool Arrancar(const LineaDeOrdenes::OpcionesJuego& opciones, std::string& error) {
    // Engine modules first, before any game object exists. Each works headless too: the renderer and
    // the GUI then draw nothing and the mixer runs on its null device.
    Render::install();
    Physics::install();
    Audio::install();
    if (!Gui::install()) {
        error = "no se encontraron las fuentes DejaVu (instala fonts-dejavu-core)";
        return false;
    }
    StatsOverlay::install(); // F3

    // With no service address configured, online play goes to our own server inside this process.
    Red::ServidorIntegrado = [] {
        // Its records (experience, accounts) live in the game's data folder, so they outlast a restart.
        if (servidor::Embebido::Base().empty()) servidor::Embebido::Arrancar(files::dataPath("servidor"));
        return servidor::Embebido::Base();
    };
    // The script's player first, so that it feeds each frame's input before anything reads it.
    if (!LineaDeOrdenes::Preparar(opciones, error)) return false;
    // The pieces the match controller adds to its own object, in this order: the avatar showcase (it asks the
    // interface whether the operator screen is open), the graphics settings and the title scene (with the
    // bloom on the player's camera), voice chat, the account client, then the interface with its social panels and the
    // updater.
    Juego::Complementos = {
        [](Object& o) {
            o.add<Vitrina>().Consultar = [] {
                Juego* j = Juego::I;
                int avatar = j ? j->MiAvatar : 1, color = j ? j->MiColor : 0;
                return Vitrina::Eleccion{j && HUD::MirandoOperador(), avatar, color, JugadorRemoto::ColorDe(color)};
            };
        },
        [](Object& o) {
            Graficos::Cargar();
            if (Jugador::I && Jugador::I->Cam) Jugador::I->Cam->object().add<PostProceso>();
            Portada::Condicion = [] {
                return Juego::I &&
                       (Juego::I->estado == Juego::Estado::Menu || Juego::I->estado == Juego::Estado::Conectando) &&
                       !HUD::MirandoOperador();
            };
            Portada::CamaraJuego = []() -> Camera* { return Jugador::I ? Jugador::I->Cam : nullptr; };
            o.add<Portada>();
        },
        [](Object& o) { o.add<Voz>(); },
        [](Object& o) {
            o.add<Amigos>();
            Amigos::AlRango = [](const Amigos::InfoRango& r) {
                Rango::FijarActual({r.xp, r.nivel, r.rango, r.xpNivel, r.xpFalta, r.xpTramo, r.partidas, r.bajas,
                                    r.victorias, r.nombre, r.siguiente, r.proxima, r.proximoRango, r.ventajas});
            };
        },
        [](Object& o) {
            HUD* hud = &o.add<HUD>();
            Social::Enlazar();
            HUD::Aliados.Abrir = [] { Social::Abrir(); };
            HUD::Aliados.Panel = [hud](HUD&, float w, float h) { return Social::Panel(*hud, w, h); };
            HUD::Aliados.Conectados = [] { return Amigos::I ? Amigos::I->Conectados() : 0; };
            HUD::Aliados.Solicitudes = [] { return Amigos::I ? Amigos::I->Solicitudes() : 0; };
            HUD::Aliados.Invitacion = [] { return Amigos::I && Amigos::I->Invitaciones() > 0; };
            HUD::Aliados.Recuperar = [](const std::string& c, std::function<void(std::optional<std::string>)> fin) {
                if (!Amigos::I) return fin(std::string("Sin conexión con el mando"));
                Amigos::I->Recuperar(c, [fin](const std::optional<std::string>& e) { fin(e); });
            };
        },
        [](Object& o) { o.add<Actualizador>(); },
    };
    // A match's experience report moves the rank display on at once, before the next profile arrives.
    Juego::Enlaces.XpRecibida = [](const MsgXp& m) {
        Rango::Info r = Rango::Actual().value_or(Rango::Info{});
        r.xp += m.ganada;
        r.nivel = m.nivel;
        r.rango = Progreso::RangoDe(m.nivel);
        r.xpNivel = m.xpNivel;
        r.xpTramo = m.xpTramo;
        r.xpFalta = std::max(0, m.xpTramo - m.xpNivel);
        if (m.nombre) r.nombre = *m.nombre;
        Rango::FijarActual(r);
        Rango::Aplicar();
    };
    // The campaign's screens and the match controller reach the missions through these hooks.
    Campana::Enlazar(HUD::Campana);
    Juego& juego = Scene::create("Juego").add<Juego>();
    // The comfort settings of the stored rank (aim speed, touch button size) hold from the first frame.
    Rango::Aplicar();
    App::hooks().enteredBackground = [] {
        if (Juego::I) Juego::I->AlSegundoPlano();
    };
    App::hooks().enteredForeground = [] {
        if (Actualizador::I) Actualizador::I->RecuperarFoco();
    };
    return LineaDeOrdenes::Aplicar(opciones, juego, error);
}

} // namespace

int main(int argc, char** argv) {
    CommandLine cl;
    LineaDeOrdenes::Declarar(cl);
    std::string error;
    CommandLine::Problem problema;
    if (!cl.parse(argc, argv, problema)) {
        std::fprintf(stderr, "tarvok: %s\n(tarvok --help lista las opciones)\n",
                     LineaDeOrdenes::Problema(problema).c_str());
        return 2;
    }
    if (cl.has("help")) {
        std::printf("%s", LineaDeOrdenes::Ayuda(cl).c_str());
        return 0;
    }
    if (auto dir = cl.value("exportar-sonidos")) return Sonidos::Exportar(*dir) ? 0 : 1;
    AppConfig config;
    LineaDeOrdenes::OpcionesJuego opciones;
    if (!LineaDeOrdenes::Configurar(cl, config, error) || !LineaDeOrdenes::LeerJuego(cl, opciones, error)) {
        std::fprintf(stderr, "tarvok: %s\n", error.c_str());
        return 2;
    }
    if (!App::init(config)) return 1;
    // A look at one world from fixed viewpoints, without the match controller.
    if (auto mundo = cl.value("mundo")) {
        PuntoArma::Instalar();
        bool ok = Mundo::Vista(*mundo, config.capturePath);
        App::shutdown();
        return ok ? 0 : 1;
    }
    if (!Arrancar(opciones, error)) {
        std::fprintf(stderr, "tarvok: %s\n", error.c_str());
        App::shutdown();
        return 2;
    }
    int code = App::run();
    App::shutdown();
    Audio::shutdown();
    servidor::Embebido::Parar();
    eventlog::close();
    return code;
}
