// The driving numbers and the run-over box of the vehicle kinds, and a vehicle's own state: the body without
// a model, following the server (jump or glide), the health reports, explosion, respawn and the charred look,
// and the match's messages reaching the vehicles.
#include "actors/Vehiculo.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "reglas/MensajesServidor.h"

#include <gtest/gtest.h>

namespace {

constexpr float Dt = 1.0f / 60.0f;

// Speed after `segundos` of throttle u from v with the humvee's numbers.
float Tras(float v, float u, float m, float segundos) {
    for (float t = 0.0f; t < segundos - 1e-4f; t += Dt)
        v = Conducible::Acelerar(v, u, m, Conducible::Aceleracion[0], Dt);
    return v;
}

TEST(Conduccion, AceleraFrenaRetrocedeYRueda) {
    // From rest at full throttle: 4.2 x 1.15 m/s2 at first.
    EXPECT_NEAR(Conducible::Acelerar(0.0f, 1.0f, 15.0f, 4.2f, 0.1f), 0.483f, 1e-4f);
    struct Caso {
        const char* que;
        float v, u, m, segundos, esperado, tolerancia;
    };
    const Caso casos[] = {
        {"never above the top speed", 0.0f, 1.0f, 15.0f, 60.0f, 15.0f, 0.01f},
        {"braking at 11 m/s2", 10.0f, -1.0f, 15.0f, 0.5f, 4.5f, 0.05f},
        {"reversing up to 5 m/s", 0.0f, -1.0f, 15.0f, 5.0f, -5.0f, 0.01f},
        {"rolling out at 2.2 m/s2", 5.0f, 0.0f, 15.0f, 1.0f, 2.8f, 0.05f},
        {"into water: slows by 8 m/s2 plus rolling", 15.0f, 0.0f, 5.0f, 0.5f, 15.0f - 0.5f * 10.2f, 0.1f},
        {"into water under throttle: slows by 8 m/s2", 15.0f, 1.0f, 5.0f, 0.5f, 11.0f, 0.1f},
        {"water's cap reached and held", 15.0f, 1.0f, 5.0f, 3.0f, 5.0f, 0.01f},
    };
    for (const Caso& c : casos) EXPECT_NEAR(Tras(c.v, c.u, c.m, c.segundos), c.esperado, c.tolerancia) << c.que;
    float maximo = 0.0f;
    for (float v = 0.0f, t = 0.0f; t < 30.0f; t += Dt) {
        v = Conducible::Acelerar(v, 1.0f, 15.0f, 4.2f, Dt);
        maximo = std::max(maximo, v);
    }
    EXPECT_LE(maximo, 15.0f);
}

TEST(Conduccion, CajaDeAtropello) {
    struct Caso {
        int tipo;
        float velocidad;
        vec3 local;
        bool atropella;
    };
    const Caso casos[] = {
        {0, 10.0f, {0.0f, 0.0f, 2.0f}, true},                                          // 2 m ahead
        {0, 10.0f, {0.0f, 0.0f, -2.0f}, false},                                        // 2 m behind
        {0, -4.5f, {0.0f, 0.0f, -2.0f}, true},                                         // behind while reversing
        {0, 10.0f, {1.6f, 0.0f, 1.0f}, false},                                         // beside a humvee
        {2, 10.0f, {1.6f, 0.0f, 1.0f}, true},                                          // within the truck's width
        {2, 10.0f, {0.0f, 0.0f, 4.0f}, true},                                          // the truck reaches further
        {0, 10.0f, {0.0f, 0.0f, 3.5f}, false},  {0, 10.0f, {0.0f, 3.0f, 1.0f}, false}, // above the roof
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Conducible::Atropella(c.tipo, c.velocidad, c.local), c.atropella)
            << c.tipo << " " << c.velocidad << " " << c.local.x << "," << c.local.z;
}

// Vehicles in a bare scene: no world, no art pack for the kind given.
struct VehiculoSuelto : ::testing::Test {
    void TearDown() override {
        Vehiculo::QuitarTodos();
        Scene::reset();
    }
};

TEST_F(VehiculoSuelto, SigueAlServidorSaltandoDeLejosYDeslizandoDeCerca) {
    Vehiculo& v = Vehiculo::Crear(0, 0, vec3(0.0f), 0.0f);
    v.EstadoServidor(vec3(10.0f, 0.0f, 0.0f), 0.0f, -1);
    v.Paso(Dt);
    float x = v.transform().position().x;
    EXPECT_GT(x, 0.5f);
    EXPECT_LT(x, 3.0f);
    v.EstadoServidor(vec3(40.0f, 0.0f, 0.0f), 90.0f, -1);
    v.Paso(Dt);
    EXPECT_NEAR(v.transform().position().x, 40.0f, 1e-3f);
    EXPECT_NEAR(v.Yaw, 90.0f, 1e-3f);
}

TEST_F(VehiculoSuelto, ExplotaUnaVezQuemadoYVuelveEntero) {
    Vehiculo& v = Vehiculo::Crear(0, 1, vec3(0.0f), 0.0f);
    v.Salud(60, 0);
    EXPECT_FALSE(v.Quemado());
    v.Explotar();
    EXPECT_TRUE(v.Destruido());
    EXPECT_EQ(v.Vida, 0);
    EXPECT_TRUE(v.Quemado());
    EXPECT_FALSE(v.Vivo());
    EXPECT_EQ(Conducible::Cerca(vec3(0.0f), 5.0f), nullptr); // a wreck is never offered
    for (Renderer* r : v.object().getAllInChildren<Renderer>(true)) EXPECT_TRUE(r->hasProperties());
    v.Revivir(vec3(5.0f, 0.0f, 0.0f), 45.0f);
    EXPECT_EQ(v.Dano, 0);
    EXPECT_EQ(v.Vida, 100);
    EXPECT_FALSE(v.Quemado());
    EXPECT_NEAR(v.transform().position().x, 5.0f, 1e-3f);
    for (Renderer* r : v.object().getAllInChildren<Renderer>(true)) EXPECT_FALSE(r->hasProperties());
    EXPECT_EQ(Conducible::Cerca(vec3(5.0f, 0.0f, 1.0f), 5.0f), &v);
    // The server's health report switches the look on the destroyed stage alone.
    v.Salud(0, 2);
    EXPECT_TRUE(v.Quemado());
    v.Salud(100, 0);
    EXPECT_FALSE(v.Quemado());
}

TEST_F(VehiculoSuelto, LosMensajesDelServidorLleganAlVehiculo) {
    Vehiculo::Crear(0, 0, vec3(0.0f), 0.0f);
    Vehiculo& b = Vehiculo::Crear(1, 2, vec3(20.0f, 0.0f, 0.0f), 0.0f);
    MsgAuto m;
    m.k = 1;
    m.id = 7;
    m.p = {20.0f, 0.0f, 0.0f};
    Vehiculo::Mensaje("auto", m, 3);
    EXPECT_EQ(b.Conductor, 7);
    EXPECT_TRUE(Vehiculo::Conduce(7));
    EXPECT_EQ(Vehiculo::DeConductor(7), &b);
    EXPECT_EQ(Conducible::Cerca(vec3(20.0f, 0.0f, 0.0f), 4.5f), nullptr); // taken
    m.k = 5;                                                              // out of range: ignored
    Vehiculo::Mensaje("vexplota", m, 3);
    m.k = 1;
    Vehiculo::Mensaje("vexplota", m, 3);
    EXPECT_TRUE(b.Destruido());

    std::vector<VehiculoEnEstado> veh{
        {vec3(1.0f, 0.0f, 0.0f), 0.0f, -1}, {vec3(20.0f, 0.0f, 0.0f), 0.0f, -1}, {vec3(9.0f), 0.0f, 4}};
    std::vector<DanoVehiculo> vv{{40.0f, 1}, {100.0f, 0}};
    Vehiculo::Instantanea(&veh, &vv, 3);
    EXPECT_EQ(b.Conductor, -1);
    EXPECT_FALSE(b.Destruido());
    EXPECT_TRUE(Vehiculo::Todos[0]->Ardiendo());
    EXPECT_EQ(Vehiculo::Todos[0]->Vida, 40);
}

TEST_F(VehiculoSuelto, CuerpoSencilloConRuedasQueGiran) {
    // The body a missing model leaves: primitives with four spinning wheels.
    Vehiculo& v = Scene::create("Vehiculo0").add<Vehiculo>();
    v.Sencillo();
    EXPECT_EQ(v.Tamano, vec3(2.2f, 1.95f, 4.8f));
    ASSERT_EQ(v.Ruedas().size(), 4u);
    v.Velocidad = 10.0f;
    v.LoManejoYo = true; // no following: the speed stays
    quat antes = v.Ruedas()[0].get()->transform().localRotation();
    v.Paso(0.1f);
    EXPECT_NEAR(math::angle(antes, v.Ruedas()[0].get()->transform().localRotation()), 120.0f, 0.5f);
}

TEST_F(VehiculoSuelto, ElModeloDelPaqueteTomaElLargoDeSuTipo) {
    for (int tipo = 0; tipo < Conducible::Tipos; tipo++) {
        Vehiculo& v = Vehiculo::Crear(tipo, tipo, vec3(0.0f), 0.0f);
        if (!v.ConModelo()) GTEST_SKIP() << "no art pack";
        EXPECT_NEAR(v.Tamano.z, Conducible::Largo[static_cast<size_t>(tipo)], 0.05f) << tipo;
        EXPECT_LT(v.Tamano.x, v.Tamano.z) << tipo;
        EXPECT_EQ(v.Ruedas().size(), 4u) << tipo;
        // Its lowest point stands on the vehicle's origin.
        Bounds b;
        for (Renderer* r : v.object().getAllInChildren<Renderer>(true)) {
            if (b.empty())
                b = r->bounds();
            else
                b.encapsulate(r->bounds());
        }
        EXPECT_NEAR(b.min().y, 0.0f, 0.05f) << tipo;
    }
}

} // namespace
