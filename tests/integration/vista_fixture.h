// Pictures of the player's own view under a real GL context: a window of the size asked, the valley built,
// the local player placed where a Solo game starts and driven by the controls each frame, frames that play
// with the camera off (so software GL draws only the pictures) and pictures written to the test output
// folder for a person to look at.
#pragma once

#include "platform/app/App.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Render.h"
#include "platform/res/ResourcePaths.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/store/Settings.h"
#include "platform/util/Image.h"
#include "player/Controles.h"
#include "player/Jugador.h"
#include "player/PuntoArma.h"
#include "world/Mundo.h"
#include "world/Paleta.h"
#include "world/Praderas.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace vista {

// Reads the controls and drives the player, as the match controller would in Solo.
class Conduccion : public Component {
public:
    std::function<void()> Entrada; // this frame's input, fed before the controls are read

protected:
    void update(float dt) override {
        if (Entrada) Entrada();
        const Mando& mando = Controles::Actualizar(true);
        if (Jugador::I) Jugador::I->Actualizar(dt, mando);
    }
};

// How much two pictures differ inside a box of the screen (0 to 255 per channel, averaged).
inline float Diferencia(const image::Pixels& a, const image::Pixels& b, int x0, int y0, int x1, int y1) {
    double suma = 0.0;
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            for (int c = 0; c < 3; c++) suma += std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c]));
            n += 3;
        }
    return n ? static_cast<float>(suma / n) : 0.0f;
}

class VistaPrueba : public ::testing::Test {
protected:
    // `nombre` names the test's data folder and prefixes its pictures ("jugador" -> jugador-fpp.png).
    VistaPrueba(std::string nombre, int ancho, int alto) : nombre(std::move(nombre)), ancho(ancho), alto(alto) {}

    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test runs under Xvfb)";
        dir = std::filesystem::temp_directory_path() / ("tarvok-vista-" + nombre + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::create_directories(TARVOK_TEST_OUTPUT);
        AppConfig config;
        config.width = ancho;
        config.height = alto;
        config.fixedStep = true;
        config.vsync = false;
        config.dataDir = dir.string();
        ASSERT_TRUE(App::init(config));
        Settings::open((dir / "ajustes.json").string());
        Settings::setInt("camara", 0);
        resources::addRoot(TARVOK_RESOURCES);
        Render::install();
        Physics::install();
        Paleta::Cargar();
        Input::reset();
        Input::setCursorLocked(true);
        Controles::Reiniciar();
        PuntoArma::Instalar();
        mundo = &Scene::create("Mundo").add<Mundo>();
        mundo->Construir(Bioma::Valle());
        Jugador::CargarCamara();
        Jugador::Crear();
        jugador = Jugador::I;
        conduccion = &Scene::create("Conduccion").add<Conduccion>();
        // Where a Solo game starts: by the base, facing 180 degrees.
        jugador->Reiniciar(mundo->Suelo(0.0f, 6.0f) + vec3(0.0f, 0.2f, 0.0f), 180.0f, true);
        Fotogramas(10);
    }
    void TearDown() override {
        Scene::reset();
        App::shutdown();
        Input::reset();
        Controles::Reiniciar();
        std::filesystem::remove_all(dir);
    }

    // Frames between pictures play with the camera off, so software GL draws only the pictures.
    void Fotogramas(int n, const std::function<void(int)>& entrada = {}) {
        jugador->Cam->setEnabled(false);
        for (int i = 0; i < n; i++) {
            conduccion->Entrada = [&entrada, i] {
                if (entrada) entrada(i);
            };
            App::frame();
        }
        conduccion->Entrada = {};
        jugador->Cam->setEnabled(true);
    }
    void Pulsar(Key k) {
        Fotogramas(1, [k](int) { Input::pressKey(k); });
        Fotogramas(1, [k](int) { Input::releaseKey(k); });
    }
    // Draws the frame as the player sees it now and writes it; the picture is read back before a swap.
    image::Pixels Foto(const std::string& foto) {
        if (Praderas* p = mundo->Pasto()) p->Dibujar(jugador->Cam->transform().position());
        Render::renderFrame();
        std::string ruta = std::string(TARVOK_TEST_OUTPUT) + "/" + nombre + "-" + foto + ".png";
        EXPECT_TRUE(App::capture(ruta)) << ruta;
        return image::loadFile(ruta);
    }

    const std::string nombre;
    const int ancho, alto; // the window, in pixels
    std::filesystem::path dir;
    Mundo* mundo = nullptr;
    Jugador* jugador = nullptr;
    Conduccion* conduccion = nullptr;
};

} // namespace vista
