// A Solo game as a player starts it: the match controller builds the valley and the player, the menu camera
// circles the map, and once the game starts the keyboard moves the player through the controls the
// controller reads each frame, before the player's update.
#include "game/CamaraMenu.h"
#include "game/Juego.h"
#include "platform/app/App.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/res/ResourcePaths.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/store/Settings.h"
#include "player/Controles.h"
#include "player/Jugador.h"
#include "world/Mundo.h"

#include "arranque_juego.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

namespace {

class SoloPrueba : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ArrancarAppDePrueba("tarvok-solo-");
        Input::reset();
        Input::setCursorLocked(true);
        Controles::Reiniciar();
        teclas = &Scene::create("Teclas").add<EntradaDePrueba>();
        juego = &Scene::create("Juego").add<Juego>();
    }
    void TearDown() override {
        Scene::reset();
        App::shutdown();
        Input::reset();
        Controles::Reiniciar();
        Time::setScale(1.0f);
        std::filesystem::remove_all(dir);
    }

    void Fotogramas(int n, const std::function<void(int)>& entrada = {}) { FotogramasCon(*teclas, n, entrada); }
    void Pulsar(Key k) {
        Fotogramas(1, [k](int) { Input::pressKey(k); });
        Fotogramas(1, [k](int) { Input::releaseKey(k); });
    }
    vec3 Pos() const { return Jugador::I->transform().position(); }

    std::filesystem::path dir;
    EntradaDePrueba* teclas = nullptr;
    Juego* juego = nullptr;
};

TEST_F(SoloPrueba, EnElMenuLaCamaraDelJugadorRodeaElValleSinManos) {
    ASSERT_NE(Jugador::I, nullptr);
    ASSERT_NE(Mundo::I, nullptr);
    Fotogramas(30);
    EXPECT_EQ(juego->estado, Juego::Estado::Menu);
    Camera* cam = Jugador::I->Cam;
    EXPECT_EQ(Camera::main(), cam);
    EXPECT_LT(glm::distance(cam->transform().position(), juego->Orbita()->Posicion), 1e-3f);
    EXPECT_FALSE(Jugador::I->Manos()->activeSelf());
    // The keys do nothing to the player in the menu.
    vec3 antes = Pos();
    Fotogramas(30, [](int i) {
        if (i == 0) Input::pressKey(Key::W);
    });
    EXPECT_EQ(Pos(), antes);
}

TEST_F(SoloPrueba, ElJuegoEmpiezaJuntoALaBaseYElTecladoLlevaAlJugador) {
    juego->IniciarSolo();
    ASSERT_EQ(juego->estado, Juego::Estado::Jugando);
    Fotogramas(10);
    Jugador* j = Jugador::I;
    vec3 inicio = Pos();
    EXPECT_NEAR(inicio.x, 0.0f, 0.05f);
    EXPECT_NEAR(inicio.z, 6.0f, 0.05f);
    EXPECT_NEAR(j->AlturaSobreSuelo(), 0.0f, 0.2f);
    EXPECT_FLOAT_EQ(j->Yaw, 180.0f);
    EXPECT_EQ(j->Cam->transform().localPosition(), vec3(0.0f, 1.62f, 0.0f));
    EXPECT_TRUE(j->Manos()->activeSelf());

    // A second of W facing 180 degrees: 4.8 m toward -z less the 0.82 m lost speeding up at 14 m/s².
    Fotogramas(60, [](int i) {
        if (i == 0) Input::pressKey(Key::W);
    });
    Fotogramas(1, [](int) { Input::releaseKey(Key::W); });
    EXPECT_NEAR(inicio.z - Pos().z, 4.8f - 4.8f * 4.8f / 28.0f, 0.2f);
    EXPECT_NEAR(Pos().x, inicio.x, 0.1f);

    // Crouching twice quickly lies down; the state the others receive says so.
    Fotogramas(30);
    Pulsar(Key::C);
    Fotogramas(4);
    Pulsar(Key::C);
    EXPECT_TRUE(j->Tendido);
    EXPECT_EQ(j->Anim, 4);

    // The pause holds the player still in Solo.
    Pulsar(Key::Escape);
    ASSERT_EQ(juego->estado, Juego::Estado::Pausa);
    vec3 pausa = Pos();
    Fotogramas(30, [](int i) {
        if (i == 0) Input::pressKey(Key::W);
    });
    EXPECT_EQ(Pos(), pausa);
}

} // namespace
