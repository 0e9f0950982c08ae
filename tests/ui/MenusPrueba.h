// The menus with the whole game headless: a feeder that puts each frame's input in before anything reads
// it, the interface's screens drawn by state as the pass draws them, and helpers that reach a control by
// mouse, by touch or by the keyboard alone, through the devices' path.
#pragma once

#include "CarpetaPrueba.h"
#include "game/Juego.h"
#include "platform/app/App.h"
#include "platform/gui/Gui.h"
#include "platform/gui/GuiComponent.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/store/Settings.h"
#include "platform/util/EventLog.h"
#include "player/Controles.h"
#include "ui/HUD.h"
#include "ui/Rango.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

struct MenusPrueba {
    // The screens of the game's state, in the order the interface pass draws them.
    static void Pase(HUD& h) {
        h.Estilos();
        h.AnotarPantalla();
        float w = static_cast<float>(Gui::screenWidth()), alto = static_cast<float>(Gui::screenHeight());
        Juego* j = Juego::I;
        if (!j) return;
        bool mision = j->MisionActiva();
        switch (j->estado) {
        case Juego::Estado::Menu:
            h.Menu(w, alto);
            break;
        case Juego::Estado::Conectando:
            h.Conectando(w, alto);
            break;
        case Juego::Estado::Jugando:
            if (mision && HUD::Campana.EnInforme && HUD::Campana.EnInforme()) {
                h.InformeMision(w, alto);
                break;
            }
            h.Combate(w, alto);
            if (mision && HUD::Campana.Cumplida && HUD::Campana.Cumplida())
                h.MisionCumplida(w, alto);
            else
                h.Controles_(w, alto);
            break;
        case Juego::Estado::Pausa:
            h.Combate(w, alto);
            h.Pausa(w, alto);
            break;
        case Juego::Estado::Derrota:
            h.Combate(w, alto);
            h.Derrota(w, alto);
            break;
        }
    }
    static int foco(HUD& h) { return h.foco; }
    static const std::vector<Gui::Rect>& controles(HUD& h) { return h.rectsControles; }
    static int& elegido(HUD& h) { return h.elegido; }
    static HUD::Submenu& submenu() { return HUD::submenu; }
    static std::string& apodoNuevo(HUD& h) { return h.apodoNuevo; }
    static std::string& errorApodo(HUD& h) { return h.errorApodo; }
};

class Alimentador : public Component {
public:
    std::function<void()> Entrada;

protected:
    void update(float) override {
        if (Entrada) Entrada();
        Entrada = {};
    }
};

struct Pantallas : GuiComponent {
    HUD* hud = nullptr;
    void onGui() override {
        if (hud) MenusPrueba::Pase(*hud);
    }
};

enum class Dispositivo { Raton, Teclado, Tactil };

class MenusJuego : public ::testing::Test {
public:
    void SetUp() override { Abrir(1920, 1080); }
    void TearDown() override { Cerrar(); }

    // The game at w x h, headless or in a real window (with the renderer) for pictures.
    void Abrir(int w, int h, bool conApodo = true, bool ventana = false) {
        dir = CarpetaDePrueba("menus");
        AppConfig config;
        config.headless = !ventana;
        config.fixedStep = true;
        config.vsync = false;
        config.width = w;
        config.height = h;
        config.dataDir = dir.string();
        ASSERT_TRUE(App::init(config));
        if (ventana) Render::install();
        Physics::install();
        ASSERT_TRUE(Gui::install());
        Settings::open(Ajustes());
        if (conApodo) Settings::setString("apodo", "Tester_1");
        Input::reset();
        Input::setMobile(false);
        Gui::setRecording(true);
        std::string error;
        ASSERT_TRUE(eventlog::open((dir / "registro.jsonl").string(), error)) << error;
        Rango::Olvidar();
        HUD::Aliados = {};
        HUD::Campana = {};
        MenusPrueba::submenu() = HUD::Submenu::Principal;
        alimentador = &Scene::create("Entrada").add<Alimentador>();
        Juego::Enlaces = Juego::Servicios{};
        Juego::Complementos = {[this](Object& o) {
            hud = &o.add<HUD>();
            // The screens are drawn here by state, so that the test sees them whatever the pass holds.
            hud->setEnabled(false);
            o.add<Pantallas>().hud = hud;
        }};
        juego = &Scene::create("Juego").add<Juego>();
        Fotograma();
    }
    void Cerrar() {
        eventlog::close();
        Gui::setRecording(false);
        Controles::Reiniciar();
        Scene::reset();
        App::shutdown();
        Juego::Complementos.clear();
        Juego::Enlaces = Juego::Servicios{};
        MenusPrueba::submenu() = HUD::Submenu::Principal;
        std::filesystem::remove_all(dir);
    }
    std::string Ajustes() const { return (dir / "ajustes.json").string(); }

    // One frame of the game with this input fed before anything reads it.
    void Fotograma(const std::function<void()>& entrada = {}) {
        alimentador->Entrada = entrada;
        App::frame();
    }

    // --- What the last frame drew ---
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
    // The highlighted entry of the menu list on screen.
    std::string Resaltado() const {
        for (const auto& r : Gui::records())
            if (r.kind == Gui::DrawRecord::Kind::Text && r.color == vec4(0.97f, 0.99f, 1.0f, 1.0f)) return r.text;
        return "";
    }
    bool EnLista(const std::string& t) const {
        for (const auto& r : Gui::records())
            if (r.kind == Gui::DrawRecord::Kind::Text && r.text == t &&
                (r.color == vec4(0.97f, 0.99f, 1.0f, 1.0f) || r.color == vec4(0.24f, 0.5f, 0.86f, 1.0f)))
                return true;
        return false;
    }

    // --- Reaching controls ---
    // A press and release at p by mouse or finger, within one frame.
    void Tocar(vec2 p, Dispositivo d) {
        Fotograma([p, d] {
            if (d == Dispositivo::Tactil) {
                Input::touchBegin(7, p);
                Input::touchEnd(7, p);
            } else {
                Input::moveMouse(p, vec2(0.0f));
                Input::pressMouse(MouseButton::Left, p);
                Input::releaseMouse(MouseButton::Left, p);
            }
        });
    }
    void Tecla(Key k) {
        Fotograma([k] {
            Input::pressKey(k);
            Input::releaseKey(k);
        });
    }
    // The menu entry or the button captioned t, chosen with device d. False when it is not on screen.
    bool Elegir(const std::string& t, Dispositivo d) {
        const Gui::DrawRecord* r = Texto(t);
        if (!r) return false;
        if (d != Dispositivo::Teclado) {
            Tocar(r->rect.center(), d);
            return true;
        }
        if (EnLista(t)) {
            for (int i = 0; i < 12 && Resaltado() != t; i++) Tecla(Key::Down);
            if (Resaltado() != t) return false;
            Tecla(Key::Return);
            return true;
        }
        // A button: Tab until it holds the focus.
        vec2 c = r->rect.center();
        for (int i = 0; i < 16; i++) {
            int f = MenusPrueba::foco(*hud);
            const auto& rects = MenusPrueba::controles(*hud);
            if (f >= 0 && f < static_cast<int>(rects.size()) && rects[static_cast<size_t>(f)].contains(c)) {
                Tecla(Key::Return);
                return true;
            }
            Tecla(Key::Tab);
        }
        return false;
    }
    // The control with focus index i (in the order the screen draws its controls), pressed with device d.
    void Control(int i, Dispositivo d) {
        if (d != Dispositivo::Teclado) {
            Tocar(MenusPrueba::controles(*hud).at(static_cast<size_t>(i)).center(), d);
            return;
        }
        for (int k = 0; k < 16 && MenusPrueba::foco(*hud) != i; k++) Tecla(Key::Tab);
        ASSERT_EQ(MenusPrueba::foco(*hud), i);
        Tecla(Key::Return);
    }
    // Types into the field with focus index i, after emptying it.
    void Escribir(int i, const std::string& texto, Dispositivo d) {
        if (d != Dispositivo::Teclado) {
            Tocar(MenusPrueba::controles(*hud).at(static_cast<size_t>(i)).center(), d);
            Tecla(Key::End);
        } else {
            for (int k = 0; k < 16 && MenusPrueba::foco(*hud) != i; k++) Tecla(Key::Tab);
            ASSERT_EQ(MenusPrueba::foco(*hud), i);
        }
        for (int k = 0; k < 20; k++) Tecla(Key::Backspace);
        Fotograma([texto] { Input::typeText(texto); });
    }

    // The "pantalla" names logged so far, in order.
    std::vector<std::string> PantallasAnotadas() const {
        std::vector<std::string> out;
        std::ifstream f(dir / "registro.jsonl");
        std::string linea;
        const std::string clave = "\"nombre\":\"";
        while (std::getline(f, linea)) {
            if (linea.find("\"ev\":\"pantalla\"") == std::string::npos) continue;
            size_t a = linea.find(clave);
            if (a == std::string::npos) continue;
            a += clave.size();
            out.push_back(linea.substr(a, linea.find('"', a) - a));
        }
        return out;
    }

    std::filesystem::path dir;
    Juego* juego = nullptr;
    HUD* hud = nullptr;
    Alimentador* alimentador = nullptr;
};
