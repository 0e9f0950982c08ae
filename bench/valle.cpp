// The game's own valley at 1280 × 720, as a player sees it: from the menu camera's orbit and from eye height
// in the central clearing (the first-person view). Reports frames per second, the 95th-percentile frame
// time, draw calls, triangles, the GPU time of each pass and the CPU time of all the process's threads per
// frame (trabajo_ms: with a software rasteriser, the frame's whole cost; trabajo_min_ms: that of the cheapest frame,
// which other programs on a busy machine stretch least). Needs a display (run under xvfb-run).
//
// Arguments: view (0 menu, 1 first person), quality level (1 high, 0 normal), bloom (high level only).
// ESCALA=1 draws at that render scale (else the one the game starts with on this machine); SIN_LOTES=1 leaves the world
// unbatched; DESCARGA=n flushes after every n draws (0 never; else the renderer's choice for the device); LOD=x sets
// the level-of-detail bias; OCULTAR=Arbol,Terreno switches off every object of those names (to weigh what each kind
// of scenery costs). On a loaded
// machine LP_NUM_THREADS=0 makes llvmpipe rasterise on the calling thread: trabajo_ms then holds the frame's work
// without the waits of its worker threads, steady enough to compare two builds (the per-pass GPU times then all fall in
// the pass that flushes). hilo_ms is the CPU time of the thread that draws, per frame: a software rasteriser shades
// vertices and sets up triangles there while its workers fill pixels, so with the workers idle part of the frame
// this thread bounds the frame rate; other programs stretch it little.
#include "platform/app/App.h"
#include "platform/render/Camera.h"
#include "platform/render/Render.h"
#include "platform/render/StaticBatch.h"
#include "platform/res/ResourcePaths.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "ui/Graficos.h"
#include "ui/PostProceso.h"
#include "world/Mundo.h"
#include "world/Paleta.h"
#include "world/Praderas.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// CPU time of every thread of the process (the rasteriser's workers included), in milliseconds: the work a
// frame costs, which other programs on a busy machine stretch far less than the wall-clock time.
double cpuReloj(clockid_t reloj) {
    timespec t{};
    clock_gettime(reloj, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}
double cpuProceso() {
    return cpuReloj(CLOCK_PROCESS_CPUTIME_ID);
}
// CPU time of the calling thread alone.
double cpuHilo() {
    return cpuReloj(CLOCK_THREAD_CPUTIME_ID);
}

bool abrir() {
    static bool abierta = [] {
        AppConfig cfg;
        cfg.title = "bench_valle";
        cfg.width = 1280;
        cfg.height = 720;
        cfg.fixedStep = true; // never sleeps between frames
        cfg.vsync = false;
        if (!App::init(cfg)) return false;
        Render::install();
        resources::addRoot(TARVOK_RESOURCES);
        Paleta::Cargar();
        return true;
    }();
    return abierta;
}

Mundo& valle() {
    static Mundo* m = [] {
        Mundo* x = &Scene::create("Mundo").add<Mundo>();
        x->Construir(Bioma::Valle());
        // What the world builder does after a build (SIN_LOTES=1 measures without it).
        if (!std::getenv("SIN_LOTES")) StaticBatch::combine(*x->Raiz());
        return x;
    }();
    return *m;
}

// The player's camera as the game makes it.
Camera& camara() {
    static Camera* c = [] {
        Camera* x = &Scene::create("Camara").add<Camera>();
        x->fov = 72.0f;
        x->nearPlane = 0.05f;
        x->farPlane = 6500.0f;
        x->isMain = true;
        return x;
    }();
    return *c;
}

// The level as the game applies it; bloom only runs at the high level.
void nivel(Camera& cam, bool altos, bool bloom) {
    Graficos::Aplicar(altos);
    PostProceso::Activo = altos && bloom;
    if (!cam.object().get<PostProceso>()) cam.object().add<PostProceso>();
    const char* escala = std::getenv("ESCALA");
    Render::settings().renderScale = escala ? static_cast<float>(std::atof(escala)) : Graficos::EscalaPorDefecto();
    if (const char* descarga = std::getenv("DESCARGA")) Render::settings().flushEvery = std::atoi(descarga);
    if (const char* lod = std::getenv("LOD")) Render::settings().lodBias = static_cast<float>(std::atof(lod));
}

void ocultar() {
    const char* lista = std::getenv("OCULTAR");
    if (!lista) return;
    std::string nombres = std::string(",") + lista + ",";
    for (Object* o : Scene::objects())
        if (nombres.find("," + o->name() + ",") != std::string::npos) o->setActive(false);
}

void BM_Valle(benchmark::State& state) {
    if (!std::getenv("DISPLAY") || !abrir()) {
        state.SkipWithError("needs a display (xvfb-run)");
        return;
    }
    Mundo& m = valle();
    Camera& cam = camara();
    const auto vistas = m.PuntosDeVista();
    const auto& vista = state.range(0) == 0 ? vistas[0] : vistas[2];
    cam.transform().setPositionAndRotation(vista.Pos, math::lookRotation(vista.Mira - vista.Pos));
    nivel(cam, state.range(1) != 0, state.range(2) != 0);
    ocultar();
    for (int i = 0; i < 8; i++) App::frame(); // shaders, caches, shadow maps, temporary targets

    std::vector<double> tiempos;
    tiempos.reserve(512);
    double draws = 0.0, triangulos = 0.0, sombras = 0.0, instancias = 0.0, gpuTotal = 0.0, cull = 0.0, submit = 0.0;
    double gpu[kRenderPassCount] = {};
    const double cpu0 = cpuProceso(), hilo0 = cpuHilo();
    double trabajoMin = 1e30;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpuProceso();
        App::frame();
        trabajoMin = std::min(trabajoMin, cpuProceso() - c0);
        tiempos.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        draws += Render::stats().drawCalls;
        triangulos += Render::stats().triangles;
        sombras += Render::stats().shadowDrawCalls;
        instancias += Render::stats().instances;
        gpuTotal += Render::stats().gpuTotalMs;
        cull += Render::stats().cullMs;
        submit += Render::stats().submitMs;
        for (int p = 0; p < kRenderPassCount; p++) gpu[p] += Render::stats().gpuMs[p];
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["trabajo_ms"] = (cpuProceso() - cpu0) / n;
    state.counters["hilo_ms"] = (cpuHilo() - hilo0) / n;
    // The cheapest frame's work: what other programs on the machine stretch least.
    state.counters["trabajo_min_ms"] = trabajoMin;
    std::sort(tiempos.begin(), tiempos.end());
    state.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    // The fastest frame's wall-clock time: what load from other programs stretches least when comparing how
    // well a change keeps the rasteriser's threads busy.
    state.counters["min_ms"] = tiempos.front();
    state.counters["p95_ms"] =
        tiempos[std::min(tiempos.size() - 1, static_cast<size_t>(0.95 * static_cast<double>(tiempos.size())))];
    state.counters["draws"] = draws / n;
    state.counters["triangulos"] = triangulos / n;
    state.counters["draws_sombra"] = sombras / n;
    state.counters["instancias"] = instancias / n;
    state.counters["cull_ms"] = cull / n;
    state.counters["submit_ms"] = submit / n;
    state.counters["gpu_ms"] = gpuTotal / n;
    for (int p = 0; p < kRenderPassCount; p++)
        if (gpu[p] > 0.0) state.counters[std::string("gpu_") + renderPassName(static_cast<RenderPass>(p))] = gpu[p] / n;
    std::string etiqueta = std::string(state.range(0) == 0 ? "menu" : "primera_persona") +
                           (state.range(1) ? " altos" : " normales") + (state.range(2) ? " bloom" : "");
    state.SetLabel(etiqueta);
    // VALLE_CAPTURAS=dir keeps a picture of each case.
    if (const char* dir = std::getenv("VALLE_CAPTURAS")) {
        std::replace(etiqueta.begin(), etiqueta.end(), ' ', '_');
        // The back buffer is read before the next swap; the grass is queued again for that render.
        if (Praderas* pr = m.Pasto()) pr->Dibujar(cam.transform().position());
        Render::renderFrame();
        App::capture(std::string(dir) + "/valle_" + etiqueta + ".png");
    }
}
BENCHMARK(BM_Valle)
    ->Args({0, 1, 1})
    ->Args({0, 1, 0})
    ->Args({0, 0, 0})
    ->Args({1, 1, 1})
    ->Args({1, 1, 0})
    ->Args({1, 0, 0})
    ->ArgNames({"vista", "altos", "bloom"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(4.0)
    ->UseRealTime();

} // namespace
