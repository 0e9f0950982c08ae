// Shared set-up of the game's tests: a headless app, a fresh settings file and scene per test, the match
// controller on its object, frames run by hand, and a log sink that keeps what was warned.
#pragma once

#include "game/Juego.h"
#include "platform/app/App.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/store/Settings.h"
#include "platform/util/Log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

class JuegoPrueba : public ::testing::Test {
protected:
    void SetUp() override {
        dir =
            std::filesystem::temp_directory_path() / ("tarvok-juego-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        AppConfig config;
        config.headless = true;
        config.fixedStep = true;
        config.dataDir = dir.string();
        App::init(config);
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

    // Runs n frames of 1/60 s through the scene, as the app's loop does.
    void Fotogramas(int n) {
        for (int i = 0; i < n; i++) {
            Time::advance(1.0f / 60.0f);
            float dt = Time::dt();
            Scene::update(dt);
            Scene::lateUpdate(dt);
            Scene::flushDestroys();
        }
    }

    // The dispatcher as the link calls it, with the link's guard.
    void Recibir(const std::string& json) {
        try {
            juego->Mensaje(json);
        } catch (const std::exception& e) {
            logging::warn("Red", std::string("mensaje inválido: ") + e.what());
        }
    }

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

    // An online match already welcomed, without a server: the mode, our id and a roster.
    void EnPartida(Juego::Modo m, int miId = 1) {
        juego->modo = m;
        juego->estado = Juego::Estado::Jugando;
        juego->MiId = miId;
    }

    std::filesystem::path dir;
    Juego* juego = nullptr;
    std::mutex logMutex;
    std::vector<std::string> log;
};
