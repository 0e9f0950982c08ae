// Pictures of every vehicle kind of the valley under a real GL context: from outside, from the driving
// camera, and burning then charred after its explosion. The PNGs land in the test output folder for a person
// to look at; the test checks that the body shows and that the charred look changes it.
#include "actors/Vehiculo.h"
#include "platform/render/Camera.h"

#include "vista_fixture.h"

#include <gtest/gtest.h>

namespace {

using vista::Diferencia;

// Every wheel of v touches the ground: its lowest point within a hand of the terrain under it (a body rolled
// the wrong way buries its uphill wheels and lifts the others).
void Ruedas(Vehiculo& v, const std::string& n) {
    ASSERT_EQ(v.Ruedas().size(), 4u) << n;
    for (const Ref<Object>& r : v.Ruedas()) {
        Object* o = r.get();
        ASSERT_NE(o, nullptr) << n;
        Bounds b;
        for (Renderer* rr : o->getAllInChildren<Renderer>(true))
            if (b.empty())
                b = rr->bounds();
            else
                b.encapsulate(rr->bounds());
        ASSERT_FALSE(b.empty()) << n;
        vec3 c = b.center;
        EXPECT_NEAR(b.min().y, Mundo::I->Altura(c.x, c.z), 0.2f) << n << ", " << o->name();
    }
}

// A place `distancia` off the vehicle's left side (or, when something stands in the way, off another side)
// from whose eye height the vehicle's centre is in plain sight.
vec3 Mirador(Vehiculo& v, float distancia) {
    vec3 c = v.Centro();
    vec3 mejor{0.0f};
    for (float giro : {0.0f, 180.0f, 45.0f, 135.0f, -45.0f, -135.0f}) {
        vec3 d = math::euler(0.0f, giro, 0.0f) * -v.transform().right();
        vec3 p = v.transform().position() + d * distancia;
        p = Mundo::I->Suelo(p.x, p.z);
        if (giro == 0.0f) mejor = p;
        Hit hit;
        if (!Physics::linecast(p + vec3(0.0f, 1.62f, 0.0f), c, hit) || hit.object == &v.object()) return p;
    }
    return mejor;
}

class VistaVehiculoPrueba : public vista::VistaPrueba {
protected:
    VistaVehiculoPrueba() : VistaPrueba("vehiculo", 960, 540) {}
};

TEST_F(VistaVehiculoPrueba, CadaTipoPorFueraAlVolanteArdiendoYQuemado) {
    Vehiculo::CrearTodos(*mundo);
    ASSERT_GE(Vehiculo::Todos.size(), 3u);
    for (int tipo = 0; tipo < Conducible::Tipos; tipo++) {
        Vehiculo* v = nullptr;
        for (Vehiculo* c : Vehiculo::Todos)
            if (c->Tipo == tipo && !v) v = c;
        ASSERT_NE(v, nullptr) << tipo;
        const std::string n = std::to_string(tipo) + "-" + Conducible::Modelos[static_cast<size_t>(tipo)];
        Ruedas(*v, n + " en su punto");

        // At the wheel, after a few seconds of throttle, stopped.
        vec3 c = v->transform().position();
        jugador->Reiniciar(c - v->transform().right() * 2.0f + vec3(0.0f, 0.2f, 0.0f), v->Yaw, true);
        Fotogramas(3);
        Pulsar(Key::E);
        ASSERT_TRUE(jugador->EnVehiculo()) << n;
        Fotogramas(150, [](int i) {
            if (i == 0) Input::pressKey(Key::W);
            if (i == 90) Input::releaseKey(Key::W);
            if (i == 90) Input::pressKey(Key::S);
            if (i == 149) Input::releaseKey(Key::S);
        });
        image::Pixels conduciendo = Foto(n + "-conduciendo");
        ASSERT_TRUE(conduciendo.valid());

        // Charred: the same view darkens where the body is (the camera looks at it from behind).
        v->Quemar(true);
        Fotogramas(1);
        image::Pixels quemado = Foto(n + "-quemado");
        EXPECT_GT(Diferencia(conduciendo, quemado, 400, 220, 560, 400), 2.0f) << n;
        v->Quemar(false);
        Pulsar(Key::E);
        ASSERT_FALSE(jugador->EnVehiculo()) << n;

        // From outside: 9 m off its side, looking at it.
        c = v->transform().position();
        vec3 p = Mirador(*v, 9.0f);
        float yaw = std::atan2(c.x - p.x, c.z - p.z) * math::kRad2Deg;
        jugador->Reiniciar(mundo->Suelo(p.x, p.z) + vec3(0.0f, 0.2f, 0.0f), yaw, true);
        Fotogramas(5);
        Foto(n + "-fuera");
        Ruedas(*v, n + " tras conducir");
        // Burning, then blown up and charred, seen from outside.
        c = v->transform().position();
        p = c + v->transform().right() * 12.0f;
        yaw = std::atan2(c.x - p.x, c.z - p.z) * math::kRad2Deg;
        jugador->Reiniciar(mundo->Suelo(p.x, p.z) + vec3(0.0f, 0.2f, 0.0f), yaw, true);
        v->Salud(20, 1);
        Fotogramas(40);
        Foto(n + "-ardiendo");
        v->Explotar();
        Fotogramas(90);
        Foto(n + "-destruido");
        EXPECT_TRUE(v->Quemado());
    }
}

} // namespace
