// Twenty-four remote players in a firefight, one frame of them: snapshots at twelve a second feed the clock
// estimate and the samples, every player replays his pose a replay delay behind (interpolation, easing,
// footsteps, capsule), drives his animated body with hand IK, and four shots a frame draw their tracers and
// sparks from the bodies' muzzles. The time reported is CPU time per frame for all of it (goal: under 1.5 ms
// on one core). The baseline runs the same bodies moved directly, without the remote players around them,
// so the difference is what the replay and the shots add.
#include "actors/Personaje.h"
#include "game/JugadorRemoto.h"
#include "platform/anim/Animator.h"
#include "platform/res/ResourcePaths.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"
#include "player/Avatares.h"
#include "player/PuntoArma.h"
#include "reglas/DefArma.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kRemotos = 24;

void Preparar() {
    static bool listo = false;
    if (listo) return;
    resources::addRoot(TARVOK_RESOURCES);
    Paleta::Cargar();
    PuntoArma::Instalar();
    Scene::create("Mundo").add<Mundo>().Construir(Bioma::Valle());
    listo = true;
}

// Where player i runs at server time t: circles of his own around the valley's centre.
vec3 Camino(int i, float t) {
    float fase = static_cast<float>(i) * 0.26f;
    float radio = 12.0f + static_cast<float>(i % 6) * 3.0f;
    float x = radio * std::sin(0.35f * t + fase), z = radio * std::cos(0.35f * t + fase);
    return Mundo::I->Suelo(x, z);
}

struct Partida {
    std::vector<JugadorRemoto*> remotos;
    float ts = 1.0f; // server clock
    int fotograma = 0;

    Partida() {
        Preparar();
        JugadorRemoto::ReiniciarReloj();
        for (int i = 0; i < kRemotos; i++) {
            JugadorRemoto& r = JugadorRemoto::Crear(100 + i, "Bot_" + std::to_string(i), i, i);
            if (Personaje* c = r.Cuerpo())
                if (Animator* a = c->Animador()) a->culling = Animator::Culling::AlwaysAnimate;
            remotos.push_back(&r);
        }
        for (int k = 0; k < 24; k++) Fotograma();
    }
    ~Partida() {
        JugadorRemoto::Limpiar();
        Scene::flushDestroys();
    }

    void Fotograma() {
        Time::advance(kDt);
        ts += kDt;
        // Twelve snapshots a second, each one a little late.
        if (fotograma % 5 == 0) {
            float enviado = ts - 0.01f * (1.0f + std::sin(static_cast<float>(fotograma)));
            JugadorRemoto::Reloj(enviado, Time::now());
            for (int i = 0; i < kRemotos; i++) {
                vec3 p = Camino(i, enviado);
                vec3 d = Camino(i, enviado + 0.1f) - p;
                float yaw = std::atan2(d.x, d.z) * math::kRad2Deg;
                int anim = i % 7 == 0 ? 3 : 1;
                int arma = i % 3 == 0 ? Tipo(TipoArma::Escopeta) : Tipo(TipoArma::Fusil);
                remotos[static_cast<size_t>(i)]->Estado(p, yaw, 5.0f * std::sin(enviado + static_cast<float>(i)), arma,
                                                        true, 100.0f, 50.0f, anim, enviado);
            }
        }
        // Four shots a frame across the room.
        for (int s = 0; s < 4; s++) {
            JugadorRemoto& r = *remotos[static_cast<size_t>((fotograma * 4 + s) % kRemotos)];
            vec3 o = r.Centro() + vec3(0.0f, 0.3f, 0.0f) + 0.5f * r.transform().forward();
            r.Disparo(r.ArmaTipo, o, o + 40.0f * r.transform().forward());
        }
        fotograma++;
        Scene::update(kDt);
        Scene::lateUpdate(kDt);
        Scene::flushDestroys();
    }
};

// The same bodies moved straight from the path: the cost of animation alone.
struct Cuerpos {
    std::vector<Object*> duenos;
    std::vector<Personaje*> cuerpos;
    float t = 1.0f;

    Cuerpos() {
        Preparar();
        for (int i = 0; i < kRemotos; i++) {
            Object& o = Scene::create("Dueno");
            Personaje& p = Avatares::Construir(&o.transform(), i, JugadorRemoto::ColorDe(i), 11, false);
            p.PonerArma(i % 3 == 0 ? Tipo(TipoArma::Escopeta) : Tipo(TipoArma::Fusil));
            if (Animator* a = p.Animador()) a->culling = Animator::Culling::AlwaysAnimate;
            duenos.push_back(&o);
            cuerpos.push_back(&p);
        }
    }
    ~Cuerpos() {
        for (Object* o : duenos) Scene::destroy(*o);
        Scene::flushDestroys();
    }
    void Fotograma() {
        Time::advance(kDt);
        t += kDt;
        for (int i = 0; i < kRemotos; i++) {
            vec3 p = Camino(i, t);
            vec3 v = (Camino(i, t + kDt) - p) / kDt;
            duenos[static_cast<size_t>(i)]->transform().setPosition(p);
            cuerpos[static_cast<size_t>(i)]->Mover(v, i % 7 == 0, 5.0f * std::sin(t + static_cast<float>(i)), false,
                                                   false, kDt);
        }
        Scene::update(kDt);
        Scene::lateUpdate(kDt);
        Scene::flushDestroys();
    }
};

void BM_CuerposSolos(benchmark::State& state) {
    Cuerpos c;
    for (auto _ : state) c.Fotograma();
    state.counters["cuerpos"] = kRemotos;
}

void BM_Remotos(benchmark::State& state) {
    Partida p;
    for (auto _ : state) p.Fotograma();
    state.counters["remotos"] = kRemotos;
    state.counters["muestras"] = static_cast<double>(p.remotos[0]->Muestras().size());
}

BENCHMARK(BM_CuerposSolos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Remotos)->Unit(benchmark::kMillisecond);

} // namespace
