// Shared set-up of the game's tests: a headless app with physics, a fresh settings file and scene per test,
// the match controller on its object, the app's own frames, server texts through the link's own guard, and a
// log sink that keeps what was warned.
#pragma once

#include "CarpetaPrueba.h"
#include "game/Juego.h"
#include "game/Red.h"
#include "game/ReglasBatalla.h"
#include "game/ReglasEquipos.h"
#include "game/ReglasOleadas.h"
#include "platform/app/App.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/store/Settings.h"
#include "platform/util/Json.h"
#include "platform/util/Log.h"
#include "player/Jugador.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

class JuegoPrueba : public ::testing::Test {
protected:
    void SetUp() override {
        dir = CarpetaDePrueba("juego");
        AppConfig config;
        config.headless = true;
        config.fixedStep = true;
        config.dataDir = dir.string();
        App::init(config);
        Physics::install();
        Settings::open((dir / "ajustes.json").string());
        logging::setSink([this](logging::Level, const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            log.push_back(line);
        });
        Juego::Enlaces = Juego::Servicios{};
        if (ConApodo()) Settings::setString("apodo", "Tester_1");
        juego = &Scene::create("Juego").add<Juego>();
    }

    void TearDown() override {
        Scene::reset();
        App::shutdown();
        logging::setSink({});
        Juego::Enlaces = Juego::Servicios{};
        std::filesystem::remove_all(dir);
    }

    // Tests of the first start override this to begin without a stored nickname.
    virtual bool ConApodo() const { return true; }

    // Runs n frames of 1/60 s, the app's own frame each time.
    void Fotogramas(int n) {
        for (int i = 0; i < n; i++) App::frame();
    }

    // A server text as the link hands it to the match, with the link's guard.
    void Recibir(const std::string& json) { Red::I->Entregar(json); }

    std::vector<std::string> Registro() {
        std::lock_guard<std::mutex> lock(logMutex);
        return log;
    }
    int Avisos(const std::string& prefijo) {
        int n = 0;
        for (const std::string& l : Registro())
            if (l.rfind(prefijo, 0) == 0) n++;
        return n;
    }

    // An online match already welcomed, without a server: the mode and its rules, our id.
    void EnPartida(Juego::Modo m, int miId = 1) {
        juego->EmpezarModo(m);
        juego->estado = Juego::Estado::Jugando;
        juego->MiId = miId;
    }

    // The lines of event ev, in order, of the play log a test opened at dir / "registro.jsonl".
    std::vector<Json> Eventos(const std::string& ev) {
        std::vector<Json> out;
        std::ifstream in(dir / "registro.jsonl");
        for (std::string l; std::getline(in, l);)
            if (auto j = json::parse(l); j && (*j)["ev"] == ev) out.push_back(*j);
        return out;
    }

    Jugador& Yo() { return *Jugador::I; }
    // The rules of the mode being played; a test that asks for another mode's rules fails.
    template <class T> T& Reglas() {
        T* r = juego->Reglas<T>();
        if (!r) throw std::logic_error("the rules asked for are not the mode's");
        return *r;
    }

    std::filesystem::path dir;
    Juego* juego = nullptr;
    std::mutex logMutex;
    std::vector<std::string> log;
};
