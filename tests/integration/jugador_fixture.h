// The local player in a Solo game, run frame by frame through the real app loop: the match controller builds
// the valley and the player and, each frame, reads the controls and updates the player; a script component
// added before it feeds that frame's keys, mouse and touches. A flat test floor floats high above the valley
// so that speeds, jumps and cameras are measured without slopes.
#pragma once

#include "game/Juego.h"
#include "platform/app/App.h"
#include "platform/input/Input.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PrimitiveColliders.h"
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

class JugadorPrueba : public ::testing::Test {
protected:
    static constexpr float Suelo = 100.5f; // top of the test floor
    static inline std::filesystem::path dir;
    static inline Juego* juego = nullptr;
    static inline Mundo* mundo = nullptr;
    static inline Jugador* jugador = nullptr;
    static inline EntradaDePrueba* guion = nullptr;

    static void SetUpTestSuite() {
        dir = ArrancarAppDePrueba("tarvok-jugador-");
        Physics::install();
        guion = &Scene::create("Entrada").add<EntradaDePrueba>();
        juego = &Scene::create("Juego").add<Juego>();
        mundo = Mundo::I;
        jugador = Jugador::I;
        ASSERT_NE(mundo, nullptr);
        ASSERT_NE(jugador, nullptr);
        juego->IniciarSolo();
        ASSERT_EQ(juego->estado, Juego::Estado::Jugando);
        Object& piso = Scene::create("Piso");
        piso.add<BoxCollider>(vec3(60.0f, 1.0f, 60.0f));
        piso.transform().setPosition(vec3(0.0f, Suelo - 0.5f, 0.0f));
    }
    static void TearDownTestSuite() {
        Scene::reset();
        juego = nullptr;
        mundo = nullptr;
        jugador = nullptr;
        guion = nullptr;
        App::shutdown();
        std::filesystem::remove_all(dir);
    }

    void SetUp() override {
        Input::reset();
        Input::setMobile(false);
        Input::setCursorLocked(true);
        Controles::Reiniciar();
        Jugador::ModoCamara = Jugador::Camara::Primera;
        Jugador::SensibilidadMira = 1.0f;
        Poner(vec3(0.0f, Suelo, 0.0f), 0.0f);
    }
    void TearDown() override {
        for (Object* o : Scene::objects())
            if (o->name() == "Obstaculo") Scene::destroy(*o);
        Scene::flushDestroys();
        Input::reset();
        Controles::Reiniciar();
        Jugador::ModoCamara = Jugador::Camara::Primera;
    }

    // Respawns the player at p facing yaw and lets it settle on the ground.
    void Poner(vec3 p, float yaw) {
        jugador->Reiniciar(p, yaw, true);
        Fotogramas(3);
    }

    // n frames of 1/60 s; the script gets the frame's number from 0.
    void Fotogramas(int n, const std::function<void(int)>& entrada = {}) { FotogramasCon(*guion, n, entrada); }
    // A key pressed on one frame and let go on the next.
    void Pulsar(Key k) {
        Fotogramas(1, [k](int) { Input::pressKey(k); });
        Fotogramas(1, [k](int) { Input::releaseKey(k); });
    }
    // Seconds of frames with keys held down throughout.
    void Mantener(std::initializer_list<Key> teclas, float segundos, const std::function<void(int)>& mas = {}) {
        std::vector<Key> ks(teclas);
        Fotogramas(1, [&](int) {
            for (Key k : ks) Input::pressKey(k);
            if (mas) mas(0);
        });
        Fotogramas(static_cast<int>(segundos * 60.0f) - 1, [&](int i) {
            if (mas) mas(i + 1);
        });
        Fotogramas(1, [&](int) {
            for (Key k : ks) Input::releaseKey(k);
        });
    }
    // A box in the way (destroyed after the test).
    static Object& Obstaculo(vec3 centro, vec3 tam) {
        Object& o = Scene::create("Obstaculo");
        o.add<BoxCollider>(tam);
        o.transform().setPosition(centro);
        return o;
    }

    vec3 Pos() const { return jugador->transform().position(); }
    float Rapidez() const { return glm::length(jugador->VelocidadPlano()); }
    float AltoControlador() const { return jugador->Controlador()->height(); }
};
