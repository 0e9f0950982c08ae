// Pictures of the walk through the valley as the player sees it, rendered under a real GL context: first
// person standing, walking, aiming and prone, the scope, the pistol, both third-person cameras and the death
// orbit. The PNGs land in the test output folder for a person to look at.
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

namespace {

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

class VistaJugadorPrueba : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test runs under Xvfb)";
        dir = std::filesystem::temp_directory_path() / ("tarvok-vista-jugador-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::create_directories(TARVOK_TEST_OUTPUT);
        AppConfig config;
        config.width = 1280;
        config.height = 720;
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
    image::Pixels Foto(const std::string& nombre) {
        if (Praderas* p = mundo->Pasto()) p->Dibujar(jugador->Cam->transform().position());
        Render::renderFrame();
        std::string ruta = std::string(TARVOK_TEST_OUTPUT) + "/jugador-" + nombre + ".png";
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

TEST_F(VistaJugadorPrueba, UnPaseoPorElValleVistoPorElJugador) {
    image::Pixels conManos = Foto("fpp");
    ASSERT_TRUE(conManos.valid());
    EXPECT_EQ(conManos.width, 1280);
    jugador->Armado(false);
    image::Pixels sinManos = Foto("fpp-sin-manos");
    jugador->Armado(true);
    // The rifle and the arms fill the lower right of the picture.
    EXPECT_GT(Diferencia(conManos, sinManos, 700, 420, 1280, 720), 10.0f);
    EXPECT_LT(Diferencia(conManos, sinManos, 0, 0, 400, 300), 1.0f);

    // Walking forward a little, the view turned toward the river, mid-step.
    Fotogramas(90, [](int i) {
        if (i == 0) Input::pressKey(Key::W);
        Input::moveMouse(vec2(640.0f, 360.0f), vec2(i < 30 ? 4.0f : 0.0f, 0.0f));
    });
    Foto("fpp-andando");
    Fotogramas(1, [](int) { Input::releaseKey(Key::W); });

    Pulsar(Key::F);
    Fotogramas(40);
    image::Pixels apuntando = Foto("fpp-apuntando");
    // Aiming moves the rifle to the middle of the screen.
    EXPECT_GT(Diferencia(apuntando, conManos, 500, 400, 780, 720), 5.0f);
    Pulsar(Key::F);

    Pulsar(Key::Q);
    Fotogramas(30);
    Foto("fpp-pistola");
    Pulsar(Key::Q);

    Pulsar(Key::C);
    Fotogramas(4);
    Pulsar(Key::C);
    Fotogramas(40);
    Foto("tendido");
    Pulsar(Key::Space);
    Pulsar(Key::Space);
    Fotogramas(40);

    Pulsar(Key::T);
    Fotogramas(60);
    Foto("tpp");
    Pulsar(Key::T);
    Fotogramas(60);
    Foto("tpp-lejana");
    Pulsar(Key::T);

    jugador->Equipar(ArmaEnMano(DefArma::De(TipoArma::Francotirador)), ArmaEnMano(DefArma::De(TipoArma::Cohete)));
    Fotogramas(20);
    Foto("fpp-francotirador");
    Pulsar(Key::F);
    Fotogramas(60);
    Foto("mira-telescopica");
    Pulsar(Key::F);
    Pulsar(Key::Q);
    Fotogramas(30);
    Foto("fpp-cohete");

    jugador->Vida = 0.0f;
    Fotogramas(150);
    Foto("muerte");
}

} // namespace
