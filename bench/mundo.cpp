// World building and drawing: Mundo::Construir for each biome (split into generation, terrain mesh,
// objects and grass), the grass pass of one frame on the CPU, and the frame cost of drawing the valley from
// the menu camera with and without its grass (needs a display; run under Xvfb).
#include "player/PuntoArma.h"
#include "world/Mundo.h"
#include "native/Nativo.h"
#include "platform/app/App.h"
#include "platform/render/Camera.h"
#include "platform/render/Render.h"
#include "platform/res/ResourcePaths.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "world/Paleta.h"
#include "world/Praderas.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

Mundo& mundo() {
    static Mundo* m = [] {
        resources::addRoot(TARVOK_RESOURCES);
        Paleta::Cargar();
        PuntoArma::Instalar();
        return &Scene::create("Mundo").add<Mundo>();
    }();
    return *m;
}

void BM_Construir(benchmark::State& state) {
    const Bioma& b = *Bioma::Todos()[static_cast<size_t>(state.range(0))];
    Mundo& m = mundo();
    Mundo::Tiempos suma;
    for (auto _ : state) {
        // The generator skips a seed it has just built, so another one goes first, off the clock.
        state.PauseTiming();
        Nativo::morvena_iniciar(b.Semilla + 1);
        Scene::flushDestroys();
        state.ResumeTiming();
        m.Construir(b);
        suma.Generacion += m.UltimosTiempos.Generacion;
        suma.Terreno += m.UltimosTiempos.Terreno;
        suma.Objetos += m.UltimosTiempos.Objetos;
        suma.Pasto += m.UltimosTiempos.Pasto;
    }
    Scene::flushDestroys();
    const double n = static_cast<double>(state.iterations());
    state.counters["generacion_ms"] = suma.Generacion / n;
    state.counters["terreno_ms"] = suma.Terreno / n;
    state.counters["objetos_ms"] = suma.Objetos / n;
    state.counters["pasto_ms"] = suma.Pasto / n;
    state.SetLabel(b.Id);
}
BENCHMARK(BM_Construir)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Collecting the 81 cells around the menu camera into batches (no GL: the renderer only queues them).
void BM_PraderasDibujar(benchmark::State& state) {
    Mundo& m = mundo();
    m.Construir(Bioma::Valle());
    Praderas* p = m.Pasto();
    vec3 c(72.0f, m.Altura(72.0f, 0.0f) + 14.0f, 0.0f);
    for (auto _ : state) {
        p->Dibujar(c);
        benchmark::DoNotOptimize(p->Dibujadas());
        Render::renderFrame(); // drops the queued draws without a context
    }
    state.counters["matas"] = p->Dibujadas();
    state.counters["lotes"] = p->Lotes();
}
BENCHMARK(BM_PraderasDibujar)->Unit(benchmark::kMicrosecond);

// One frame of the valley from the menu camera at 1280 × 720, with the grass (1) and without it (0).
void BM_CuadroValle(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display (xvfb-run)");
        return;
    }
    static bool abierta = [] {
        AppConfig cfg;
        cfg.title = "bench_mundo";
        cfg.width = 1280;
        cfg.height = 720;
        cfg.fixedStep = true;
        cfg.vsync = false;
        if (!App::init(cfg)) return false;
        Render::install();
        return true;
    }();
    if (!abierta) {
        state.SkipWithError("no window");
        return;
    }
    Mundo& m = mundo();
    if (&m.Bioma() != &Bioma::Valle() || !m.Raiz()) m.Construir(Bioma::Valle());
    Camera* cam = Camera::main();
    if (!cam) {
        cam = &Scene::create("CamaraBench").add<Camera>();
        cam->fov = 72.0f;
        cam->nearPlane = 0.05f;
        cam->farPlane = 6500.0f;
        cam->isMain = true;
    }
    const auto vista = m.PuntosDeVista().front();
    cam->transform().setPositionAndRotation(vista.Pos, math::lookRotation(vista.Mira - vista.Pos));
    // A whole frame as the game runs it: the grass draws itself for the main camera in its late step, and
    // the window's swap waits for the picture, so the time includes the GPU's work.
    const bool pasto = state.range(0) != 0;
    m.Pasto()->setEnabled(pasto);
    App::frame();
    for (auto _ : state) App::frame();
    m.Pasto()->setEnabled(true);
    state.counters["draws"] = Render::stats().drawCalls;
    state.counters["triangulos"] = Render::stats().triangles;
    state.counters["instancias"] = Render::stats().instances;
}
BENCHMARK(BM_CuadroValle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
