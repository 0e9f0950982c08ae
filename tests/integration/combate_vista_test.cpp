// Pictures of combat as the player sees it, rendered under a real GL context: a rifle shot (tracer, muzzle
// flash, casing), a grenade's explosion, and every weapon in first person with every camouflage. The PNGs
// land in the test output folder for a person to look at; the checks only make sure each effect and each
// paint job changed the pixels where it should.
#include "platform/app/App.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Render.h"
#include "platform/res/ResourcePaths.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/store/Settings.h"
#include "platform/util/Image.h"
#include "player/BlancoPrueba.h"
#include "player/Controles.h"
#include "player/Jugador.h"
#include "player/ModelosArma.h"
#include "player/PuntoArma.h"
#include "world/Mundo.h"
#include "world/Paleta.h"
#include "world/Praderas.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

// Reads the controls and drives the player, as the match controller would in Solo.
class Conduccion : public Component {
public:
    std::function<void()> Entrada;

protected:
    void update(float dt) override {
        if (Entrada) Entrada();
        const Mando& mando = Controles::Actualizar(true);
        if (Jugador::I) Jugador::I->Actualizar(dt, mando);
    }
};

constexpr int kAncho = 960, kAlto = 540;

class CombateVista : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test runs under Xvfb)";
        dir = std::filesystem::temp_directory_path() / ("tarvok-combate-vista-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::create_directories(TARVOK_TEST_OUTPUT);
        AppConfig config;
        config.width = kAncho;
        config.height = kAlto;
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
    image::Pixels Foto(const std::string& nombre) {
        if (Praderas* p = mundo->Pasto()) p->Dibujar(jugador->Cam->transform().position());
        Render::renderFrame();
        std::string ruta = std::string(TARVOK_TEST_OUTPUT) + "/combate-" + nombre + ".png";
        EXPECT_TRUE(App::capture(ruta)) << ruta;
        return image::loadFile(ruta);
    }

    std::filesystem::path dir;
    Mundo* mundo = nullptr;
    Jugador* jugador = nullptr;
    Conduccion* conduccion = nullptr;
};

// How much two pictures differ inside a box of the screen (0 to 255 per channel, averaged).
float Diferencia(const image::Pixels& a, const image::Pixels& b, int x0, int y0, int x1, int y1) {
    double suma = 0.0;
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            for (int c = 0; c < 3; c++) suma += std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c]));
            n += 3;
        }
    return n ? static_cast<float>(suma / n) : 0.0f;
}

TEST_F(CombateVista, UnDisparoUnaExplosionYCadaArmaConCadaCamuflaje) {
    // A target ahead, so the shot ends on something and throws sparks.
    vec3 p = jugador->transform().position();
    BlancoPrueba::Crear(mundo->Suelo(p.x, p.z - 9.0f), 0.0f, 1e6f);
    jugador->Pitch = 4.0f;
    Fotogramas(40);
    image::Pixels quieto = Foto("quieto");
    ASSERT_TRUE(quieto.valid());

    // 1. A rifle shot, two frames on: the tracer, the flash at the muzzle and the casing leaving the port.
    Fotogramas(1, [](int) { Input::pressMouse(MouseButton::Left, vec2(480.0f, 270.0f)); });
    Fotogramas(1, [](int) { Input::releaseMouse(MouseButton::Left, vec2(480.0f, 270.0f)); });
    image::Pixels disparo = Foto("disparo");
    // The flash and the tracer brighten the middle and lower right of the picture.
    EXPECT_GT(Diferencia(disparo, quieto, kAncho / 2, kAlto / 3, kAncho, kAlto), 1.0f);
    Fotogramas(60);

    // 2. A grenade thrown a few metres ahead onto the open meadow, its blast 0.15 s old.
    jugador->Yaw = 250.0f;
    jugador->Pitch = 25.0f;
    Fotogramas(30);
    image::Pixels antes = Foto("antes-explosion");
    Pulsar(Key::G);
    jugador->Pitch = 10.0f;
    Fotogramas(146);
    image::Pixels explosion = Foto("explosion");
    EXPECT_GT(Diferencia(explosion, antes, 0, 0, kAncho, kAlto), 3.0f);
    Fotogramas(120);

    // 3. Every weapon in first person with every camouflage.
    jugador->Pitch = 0.0f;
    for (const DefArma& def : DefArma::Todas()) {
        image::Pixels estandar, anterior;
        for (int k = 0; k < ModelosArma::Camuflajes; k++) {
            Settings::setInt("camuflaje", k);
            jugador->Equipar(ArmaEnMano(def), std::nullopt);
            Fotogramas(30);
            image::Pixels foto = Foto("arma-" + def.Modelo + "-" + std::to_string(k));
            if (k == 0) estandar = foto;
            // The weapon sits in the lower right (the pistol is small there); only the bat keeps its wood,
            // so its pictures change no more than the grass swaying between two of them.
            if (k > 0) {
                if (def.Tipo == TipoArma::Bate)
                    EXPECT_LT(Diferencia(foto, anterior, kAncho / 2, kAlto / 2, kAncho, kAlto), 0.3f) << k;
                else
                    EXPECT_GT(Diferencia(foto, estandar, kAncho / 2, kAlto / 2, kAncho, kAlto), 0.45f)
                        << def.Modelo << " " << k;
            }
            anterior = foto;
        }
    }
}

} // namespace
