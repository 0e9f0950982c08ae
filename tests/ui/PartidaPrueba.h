// A match on the screen without a server: the whole game headless (or in a real window for pictures), the
// interface on the match controller's object, and helpers that put the match into any mode's state (the
// roster, other players, aliens, the zone, the flags, the escorted person) and read back what one interface
// pass drew.
#pragma once

#include "CarpetaPrueba.h"
#include "actors/Enemigo.h"
#include "game/Juego.h"
#include "game/JugadorRemoto.h"
#include "game/Red.h"
#include "game/ReglasBatalla.h"
#include "game/ReglasEquipos.h"
#include "platform/app/App.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "platform/render/Texture.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"
#include "platform/store/Settings.h"
#include "player/Controles.h"
#include "player/Jugador.h"
#include "ui/HUD.h"
#include "ui/HUDPrueba.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class PartidaPrueba : public ::testing::Test {
public:
    void SetUp() override { Abrir(1920, 1080); }
    void TearDown() override { Cerrar(); }

    // The game at w x h: headless, or in a window with the renderer and the GUI's fonts for pictures.
    void Abrir(int w, int h, bool ventana = false) {
        dir = CarpetaDePrueba("partida");
        AppConfig config;
        config.headless = !ventana;
        config.fixedStep = true;
        config.vsync = false;
        config.width = w;
        config.height = h;
        config.dataDir = dir.string();
        ASSERT_TRUE(App::init(config));
        if (ventana) {
            Render::install();
            ASSERT_TRUE(Gui::install());
        }
        Physics::install();
        Settings::open((dir / "ajustes.json").string());
        Settings::setString("apodo", "Tester_1");
        Input::reset();
        Input::setMobile(false);
        HUDPrueba::tactilVisto() = false;
        Gui::setRecording(true);
        Juego::Enlaces = Juego::Servicios{};
        Juego::Complementos = {[this](Object& o) { hud = &o.add<HUD>(); }};
        juego = &Scene::create("Juego").add<Juego>();
        App::frame();
    }

    void Cerrar() {
        Gui::setRecording(false);
        Controles::Reiniciar();
        Input::setMobile(false);
        Scene::reset();
        App::shutdown();
        Juego::Complementos.clear();
        Juego::Enlaces = Juego::Servicios{};
        std::filesystem::remove_all(dir);
    }

    // --- Putting the match into a state ---
    void Solo() {
        juego->IniciarSolo();
        App::frame();
    }
    // An online match already welcomed: the mode and its rules, our id and team, our row on the roster.
    void EnLinea(Juego::Modo m, int equipo = -1, int miId = 1) {
        juego->EmpezarModo(m);
        juego->estado = Juego::Estado::Jugando;
        juego->MiId = miId;
        juego->MiEquipo = equipo;
        FilaMarcador yo;
        yo.Apodo = "Tester_1";
        yo.Equipo = equipo;
        juego->Marcador[miId] = yo;
        App::frame();
    }
    // Another player in the roster, his body standing at pos.
    JugadorRemoto& Otro(int id, const std::string& apodo, int equipo, vec3 pos, int bajas = 0) {
        FilaMarcador f;
        f.Apodo = apodo;
        f.Equipo = equipo;
        f.Bajas = bajas;
        juego->Marcador[id] = f;
        JugadorRemoto& r = JugadorRemoto::Crear(id, apodo, 0, 0);
        r.Estado(pos, 0.0f, 0.0f, 0, true, 100.0f, 0.0f, 0, 0.0f);
        r.transform().setPosition(pos);
        return r;
    }
    void Alien(int tipo, vec3 pos) { Enemigo::Crear(tipo, pos, std::max(1, juego->oleada)); }
    // The local player standing on the ground under (x, z), facing yaw, the camera settled there.
    void Colocar(float x, float z, float yaw) {
        Yo().Reiniciar(juego->Suelo(x, z) + vec3(0.0f, 0.2f, 0.0f), yaw, true);
        for (int i = 0; i < 3; i++) App::frame();
    }
    // A server text through the link's own guard, as a match receives it.
    void Recibir(const std::string& json) { Red::I->Entregar(json); }
    template <class T> T& Reglas() {
        T* r = juego->Reglas<T>();
        if (!r) throw std::logic_error("the rules asked for are not the mode's");
        return *r;
    }
    Jugador& Yo() { return *Jugador::I; }

    // --- One pass and what it drew ---
    // One interface pass (its input events, then the repaint) without advancing the match.
    const std::vector<Gui::DrawRecord>& Pase(const std::function<void()>& entrada = {}) {
        Input::beginFrame();
        if (entrada) entrada();
        Gui::frame();
        return Gui::records();
    }
    // The text drawn in its own colour (after its shadows), or null.
    const Gui::DrawRecord* Texto(const std::string& t) const {
        const Gui::DrawRecord* hallado = nullptr;
        for (const auto& r : Gui::records())
            if (r.kind == Gui::DrawRecord::Kind::Text && r.text == t) hallado = &r;
        return hallado;
    }
    const Gui::DrawRecord* Empieza(const std::string& prefijo) const {
        const Gui::DrawRecord* hallado = nullptr;
        for (const auto& r : Gui::records())
            if (r.kind == Gui::DrawRecord::Kind::Text && r.text.rfind(prefijo, 0) == 0) hallado = &r;
        return hallado;
    }
    std::vector<Gui::DrawRecord> De(const Texture* t) const {
        std::vector<Gui::DrawRecord> out;
        for (const auto& r : Gui::records())
            if (r.kind == Gui::DrawRecord::Kind::Texture && r.texture == t) out.push_back(r);
        return out;
    }
    const Texture* Textura(const std::string& n) { return &HUDPrueba::textura(*hud, n); }
    static bool Cerca(vec4 a, vec4 b, float e = 1e-3f) {
        return glm::all(glm::lessThanEqual(glm::abs(a - b), vec4(e)));
    }
    static bool Cerca(vec2 a, vec2 b, float e = 0.5f) { return glm::length(a - b) <= e; }

    std::filesystem::path dir;
    Juego* juego = nullptr;
    HUD* hud = nullptr;
};
