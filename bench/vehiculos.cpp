// Twelve vehicles driving for one frame: each a driver's character controller moving over a heightfield
// (the physics of driving), then the vehicle's own frame (placement, engine volume and pitch, wheels). The
// controllers alone are the baseline that shows what the vehicles add. Goal: the whole frame under 1 ms.
#include "actors/Vehiculo.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/HeightfieldCollider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// 257 samples make 256 cells a side, so a cell is 400 / 256 = 1.5625 units wide.
constexpr int kMuestras = 257;
constexpr float kLado = 400.0f;
constexpr float kDt = 1.0f / 60.0f;
constexpr int kVehiculos = 12;

// Gives both the collider's samples and the drivers' starting heights, so the two agree; the
// result stays within ±8.5.
float Altura(float x, float z) {
    return 6.0f * std::sin(x * 0.031f) * std::cos(z * 0.027f) + 2.5f * std::sin(x * 0.11f + z * 0.07f);
}

// Holds plain pointers to what the scene and Vehiculo created, so they must not be used after a
// reset; v stays null in the baseline.
struct Conductor {
    CharacterController* cc = nullptr;
    Vehiculo* v = nullptr;
    float yaw = 0.0f;
};

std::vector<Conductor> Montar(bool conVehiculos) {
    Vehiculo::QuitarTodos();
    Scene::reset();
    Physics::reset();
    Physics::setGravity(Physics::kDefaultGravity);
    float celda = kLado / (kMuestras - 1);
    std::vector<float> alturas(kMuestras * kMuestras);
    // Rows run along z and columns along x. Subtracting half the side matches the terrain's
    // offset: sample 128 lies at 128 * 1.5625 - 200 = 0.
    for (int j = 0; j < kMuestras; j++)
        for (int i = 0; i < kMuestras; i++)
            alturas[static_cast<size_t>(j * kMuestras + i)] = Altura(i * celda - kLado / 2, j * celda - kLado / 2);
    Object& terreno = Scene::create("Terreno");
    terreno.transform().setPosition({-kLado / 2, 0.0f, -kLado / 2});
    terreno.add<HeightfieldCollider>().setHeights(kMuestras, kMuestras, alturas, {celda, celda});
    std::vector<Conductor> cs;
    for (int k = 0; k < kVehiculos; k++) {
        float a = static_cast<float>(k) / kVehiculos * 6.2831853f;
        vec3 p(std::cos(a) * 60.0f, 0.0f, std::sin(a) * 60.0f);
        p.y = Altura(p.x, p.z) + 0.5f;
        Conductor c;
        Object& o = Scene::create("Conductor");
        o.transform().setPosition(p);
        c.cc = &o.add<CharacterController>();
        c.cc->setHeight(2.4f);
        c.cc->setRadius(1.15f);
        // Half the height of 2.4, which puts the capsule's base at the object's origin.
        c.cc->setCenter(vec3(0.0f, 1.2f, 0.0f));
        c.yaw = a * 57.29578f + 90.0f;
        if (conVehiculos) {
            c.v = &Vehiculo::Crear(k, k % 3, p, c.yaw);
            c.v->Manejar(true);
        }
        cs.push_back(c);
    }
    return cs;
}

void Conducir(std::vector<Conductor>& cs) {
    for (Conductor& c : cs) {
        // At 20 degrees and 12 units a second the circle's radius is about 34, so a driver
        // starting 60 from the centre stays within about 129, inside the terrain's half side of
        // 200.
        c.yaw += 20.0f * kDt; // a wide circle
        quat q = math::euler(0.0f, c.yaw, 0.0f);
        c.cc->transform().setRotation(q);
        // move takes this frame's displacement, 0.2 forward; the downward part holds the capsule
        // to the ground on descents.
        c.cc->move((q * math::kForward * 12.0f + vec3(0.0f, -2.0f, 0.0f)) * kDt);
        if (c.v) {
            c.v->Velocidad = 12.0f;
            // Placed after the move, so the vehicle follows where collisions left the controller.
            c.v->Poner(c.cc->transform().position(), c.yaw);
            c.v->Paso(kDt);
        }
    }
    // Runs in both benchmarks, so its cost is part of the baseline too.
    Physics::step(kDt);
}

void BM_SoloControladores(benchmark::State& state) {
    std::vector<Conductor> cs = Montar(false);
    for (auto _ : state) Conducir(cs);
    Scene::reset();
}
BENCHMARK(BM_SoloControladores)->Unit(benchmark::kMicrosecond);

void BM_DoceVehiculos(benchmark::State& state) {
    std::vector<Conductor> cs = Montar(true);
    for (auto _ : state) Conducir(cs);
    Vehiculo::QuitarTodos();
    Scene::reset();
}
BENCHMARK(BM_DoceVehiculos)->Unit(benchmark::kMicrosecond);

} // namespace
