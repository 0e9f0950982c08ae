// Forty animated bodies per frame, as a busy match has them: each walks, runs or crouches with its own
// speed and aim, holds a rifle by hand IK, looks along its aim and turns its hips, and then the bone
// palettes the GPU skins with are computed. The time reported is CPU time per frame for all forty (goal:
// under 2 ms on one core). The run without the IK pass is the baseline that shows what the solvers add.
#include "actors/Personaje.h"
#include "platform/anim/Animator.h"
#include "platform/render/MeshRenderer.h"
#include "platform/res/ResourcePaths.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"
#include "player/Avatares.h"
#include "player/PuntoArma.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kCuerpos = 40;

struct Escena {
    std::vector<Personaje*> cuerpos;
    std::vector<Object*> duenos;
    std::vector<SkinnedMeshRenderer*> pieles;
    std::vector<mat4> paleta;

    explicit Escena(bool ik) {
        static bool listo = false;
        if (!listo) {
            resources::addRoot(TARVOK_RESOURCES);
            Paleta::Cargar();
            PuntoArma::Instalar();
            Scene::create("Mundo").add<Mundo>().Construir(Bioma::Valle());
            listo = true;
        }
        const char* aliens[] = {"alien_parasito", "alien_ch44", "alien_mutante"};
        for (int i = 0; i < kCuerpos; ++i) {
            Object& o = Scene::create("Dueno");
            duenos.push_back(&o);
            o.transform().setPosition(
                vec3(static_cast<float>(i % 8) * 3.0f - 12.0f, 0.0f, static_cast<float>(i / 8) * 3.0f));
            o.transform().setPosition(Mundo::I->Suelo(o.transform().position().x, o.transform().position().z));
            Personaje& p = i % 4 == 3 ? Personaje::Crear(&o.transform(), aliens[i % 3], vec4(1), 9, false, false)
                                      : Avatares::Construir(&o.transform(), i, vec4(1, 0, 0, 1), 11, false);
            p.PonerArma(i % 4 == 3 ? 1 : 0);
            // Bodies on screen or not, all are posed: the worst case.
            p.Animador()->culling = Animator::Culling::AlwaysAnimate;
            if (!ik) p.Animador()->onIK = nullptr;
            cuerpos.push_back(&p);
            for (auto* r : p.object().getAllInChildren<SkinnedMeshRenderer>(true)) pieles.push_back(r);
        }
    }
    ~Escena() {
        for (Object* o : duenos) Scene::destroy(*o);
        Scene::flushDestroys();
    }
    void Fotograma(float t) {
        Time::advance(kDt);
        for (size_t i = 0; i < cuerpos.size(); ++i) {
            Personaje& p = *cuerpos[i];
            float fase = static_cast<float>(i) * 0.7f;
            float v = 3.0f + 3.0f * std::sin(0.3f * t + fase);
            vec3 dir(std::sin(0.2f * t + fase), 0.0f, std::cos(0.2f * t + fase));
            p.Mover(dir * v, i % 5 == 0, 10.0f * std::sin(t + fase), false, false, kDt);
        }
        Scene::update(kDt);
        Scene::lateUpdate(kDt);
        // The skinning palette the renderer uploads: each bone's world matrix times its bind pose.
        for (SkinnedMeshRenderer* r : pieles) {
            const auto& bind = r->mesh->bindPoses();
            paleta.resize(r->bones.size());
            for (size_t b = 0; b < r->bones.size(); ++b)
                if (Object* o = r->bones[b].get()) paleta[b] = o->transform().localToWorld() * bind[b];
            benchmark::DoNotOptimize(paleta.data());
        }
    }
};

void correr(benchmark::State& state, bool ik) {
    Escena e(ik);
    float t = 0.0f;
    for (auto _ : state) {
        e.Fotograma(t);
        t += kDt;
    }
    int posados = 0;
    for (Personaje* p : e.cuerpos) posados += p->Animador()->posedLastFrame() ? 1 : 0;
    state.counters["cuerpos"] = kCuerpos;
    state.counters["posados"] = posados;
}

void BM_CuerposConIK(benchmark::State& state) {
    correr(state, true);
}
void BM_CuerposSinIK(benchmark::State& state) {
    correr(state, false);
}

BENCHMARK(BM_CuerposSinIK)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CuerposConIK)->Unit(benchmark::kMillisecond);

} // namespace
