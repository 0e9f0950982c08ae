// Driving in the real frame loop of a Solo game, on the flat test floor: getting in with E, the throttle up
// to the humvee's top speed with the body following the player, steering that needs speed, a wall that bounces
// the vehicle back, and getting out beside the driver's door with the walking shape back.
#include "actors/Enemigo.h"
#include "actors/Vehiculo.h"
#include "platform/render/Camera.h"

#include "jugador_fixture.h"

namespace {

class VehiculoPrueba : public JugadorPrueba {
protected:
    Vehiculo* v = nullptr;

    void SetUp() override {
        JugadorPrueba::SetUp();
        Vehiculo::QuitarTodos();
        Scene::flushDestroys();
        v = &Vehiculo::Crear(0, 0, vec3(0.0f, Suelo, 3.0f), 0.0f);
        Fotogramas(2);
    }
    void TearDown() override {
        if (jugador->EnVehiculo()) Pulsar(Key::E);
        Vehiculo::QuitarTodos();
        JugadorPrueba::TearDown();
    }
};

TEST_F(VehiculoPrueba, SubeConduceYBajaJuntoALaPuerta) {
    ASSERT_EQ(jugador->VehiculoCerca.get(), &v->object());
    Pulsar(Key::E);
    ASSERT_TRUE(jugador->EnVehiculo());
    EXPECT_EQ(jugador->Vehiculo, 0);
    EXPECT_TRUE(v->LoManejoYo);
    EXPECT_NEAR(AltoControlador(), 2.4f, 1e-3f);

    // Full throttle: faster and faster, never above 15 m/s, the body under the player.
    vec3 antes = Pos();
    float maxima = 0.0f;
    Mantener({Key::W}, 3.0f, [&](int) { maxima = std::max(maxima, v->Velocidad); });
    EXPECT_GT(v->Velocidad, 8.0f);
    EXPECT_LE(maxima, 15.0f);
    EXPECT_GT(Pos().z - antes.z, 12.0f);
    vec3 d = v->transform().position() - Pos();
    EXPECT_LT(d.x * d.x + d.z * d.z, 0.01f);
    EXPECT_GT(jugador->FovActual(), 72.0f);

    // Braking, then rolling to a stop; out, about 2.1 m to the left of the humvee's centre, walking again.
    Mantener({Key::S}, 0.8f);
    EXPECT_GT(v->Velocidad, 0.0f);
    Fotogramas(90);
    EXPECT_NEAR(v->Velocidad, 0.0f, 1e-3f);
    Pulsar(Key::E);
    EXPECT_FALSE(jugador->EnVehiculo());
    EXPECT_FALSE(v->LoManejoYo);
    EXPECT_NEAR(AltoControlador(), 1.8f, 1e-3f);
    vec3 l = glm::inverse(math::euler(0.0f, v->Yaw, 0.0f)) * (Pos() - v->transform().position());
    EXPECT_NEAR(l.x, -(0.5f * v->Tamano.x + 1.0f), 0.2f);
    EXPECT_NEAR(l.z, 0.0f, 0.2f);
    EXPECT_NEAR(Pos().y, Suelo, 0.3f);
    EXPECT_NEAR(jugador->Cam->transform().localPosition().y, 1.62f, 1e-3f);
}

TEST_F(VehiculoPrueba, ElVolanteNoGiraParadoYGiraEnMarcha) {
    Pulsar(Key::E);
    ASSERT_TRUE(jugador->EnVehiculo());
    float yaw = jugador->Yaw;
    Mantener({Key::D}, 1.0f);
    EXPECT_NEAR(jugador->Yaw, yaw, 1e-3f);
    Mantener({Key::W, Key::D}, 2.0f);
    EXPECT_GT(jugador->Yaw - yaw, 20.0f);
}

TEST_F(VehiculoPrueba, UnMuroLoHaceRebotar) {
    Obstaculo(vec3(0.0f, Suelo + 2.0f, 20.0f), vec3(20.0f, 4.0f, 1.0f));
    Pulsar(Key::E);
    ASSERT_TRUE(jugador->EnVehiculo());
    float minima = 0.0f;
    Mantener({Key::W}, 3.0f, [&](int) { minima = std::min(minima, v->Velocidad); });
    EXPECT_LT(minima, -0.5f); // bounced back
    EXPECT_LT(Pos().z, 20.0f);
}

TEST_F(VehiculoPrueba, AtropellaAUnAlienSoloPorEncimaDe4MetrosPorSegundo) {
    Pulsar(Key::E);
    ASSERT_TRUE(jugador->EnVehiculo());
    Ref<Object> alien = &Enemigo::Crear(0, vec3(0.0f, Suelo, 40.0f), 1).object();
    // The alien stands in the road 2.5 m ahead all the while the vehicle speeds up from rest.
    float velocidad = 0.0f, alMorir = -1.0f;
    Mantener({Key::W}, 2.5f, [&](int) {
        Enemigo* x = alien.get() ? alien.get()->get<Enemigo>() : nullptr;
        if (!x || !x->Vivo()) {
            if (alMorir < 0.0f) alMorir = velocidad;
            return;
        }
        x->transform().setPosition(Pos() + vec3(0.0f, 0.0f, 2.5f));
        velocidad = v->Velocidad;
    });
    EXPECT_GT(alMorir, 3.5f);
    EXPECT_LT(alMorir, 5.0f);
}

} // namespace
