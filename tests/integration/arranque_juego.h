// What every headless game test starts from: the app at 1920 x 1080 in fixed steps with its own data folder,
// a nickname and the first-person camera stored, the art pack as resources, and a component that feeds
// each frame's input before the match controller (it is added first, so it runs first).
#pragma once

#include "platform/app/App.h"
#include "platform/res/ResourcePaths.h"
#include "platform/scene/Component.h"
#include "platform/store/Settings.h"
#include "player/Jugador.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

class EntradaDePrueba : public Component {
public:
    std::function<void()> Entrada;

protected:
    void update(float) override {
        if (Entrada) Entrada();
    }
};

// n real frames of the app; `entrada` feeds each one (given the frame's number from 0) before anything
// reads the input.
inline void FotogramasCon(EntradaDePrueba& feeder, int n, const std::function<void(int)>& entrada = {}) {
    for (int i = 0; i < n; i++) {
        feeder.Entrada = [&entrada, i] {
            if (entrada) entrada(i);
        };
        App::frame();
    }
    feeder.Entrada = {};
}

// Starts the headless app with a fresh data folder named after `prefijo`; returns that folder.
inline std::filesystem::path ArrancarAppDePrueba(const std::string& prefijo) {
    auto dir = std::filesystem::temp_directory_path() / (prefijo + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    AppConfig config;
    config.headless = true;
    config.fixedStep = true;
    config.width = 1920;
    config.height = 1080;
    config.dataDir = dir.string();
    EXPECT_TRUE(App::init(config));
    Settings::open((dir / "ajustes.json").string());
    Settings::setString("apodo", "Prueba");
    Settings::setInt("camara", 0);
    Jugador::CargarCamara();
    resources::addRoot(TARVOK_RESOURCES);
    return dir;
}
