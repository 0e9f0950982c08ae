// The render test scene at 1280x720 (hilly terrain, every material kind, shadows, fog, particles, a line, a
// trail and instanced tufts): frames per second, CPU time of culling and submission, and draw calls per
// frame, at both quality levels and for growing numbers of tufts. Needs a display (xvfb-run).
#include "../tests/platform/render/TestScene.cpp"

#include "platform/app/App.h"
#include "platform/render/Render.h"
#include "platform/scene/Scene.h"

#include <benchmark/benchmark.h>

namespace {

bool open() {
    AppConfig cfg;
    cfg.width = 1280;
    cfg.height = 720;
    cfg.fixedStep = true; // never sleeps between frames
    cfg.vsync = false;
    if (!App::init(cfg)) return false;
    Render::install();
    return true;
}

void quality(bool high) {
    RenderSettings& s = Render::settings();
    s.shadows = high ? ShadowQuality::All : ShadowQuality::HardOnly;
    s.shadowResolution = high ? ShadowResolution::High : ShadowResolution::Medium;
    s.shadowCascades = high ? 2 : 1;
    s.shadowDistance = high ? 85.0f : 55.0f;
    s.msaaSamples = high ? 4 : 2;
    s.anisotropicFiltering = high ? AnisotropicFiltering::ForceEnable : AnisotropicFiltering::Enable;
    s.lodBias = high ? 1.6f : 1.0f;
}

// One full frame per iteration (update, culling, shadows, drawing, encode, swap).
void runScene(benchmark::State& state, int tufts, bool high) {
    if (!open()) {
        state.SkipWithError("no GL window (run under xvfb-run)");
        return;
    }
    TestScene scene = TestScene::build(tufts);
    quality(high);
    for (int i = 0; i < 10; i++) App::frame(); // compile shaders, fill caches, start components
    double cull = 0.0, submit = 0.0, draws = 0.0, instances = 0.0;
    for (auto _ : state) {
        App::frame();
        const RenderStats& st = Render::stats();
        cull += st.cullMs;
        submit += st.submitMs;
        draws += st.drawCalls;
        instances += st.instances;
    }
    double n = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["cull_ms"] = cull / n;
    state.counters["submit_ms"] = submit / n;
    state.counters["draw_calls"] = draws / n;
    state.counters["tufts_drawn"] = instances / n;
    App::shutdown();
}

void BM_RenderScene_High(benchmark::State& state) { runScene(state, 20000, true); }
void BM_RenderScene_Normal(benchmark::State& state) { runScene(state, 20000, false); }
// Draw calls stay the same as the tuft count grows; only the instance data does.
void BM_RenderScene_Tufts(benchmark::State& state) { runScene(state, static_cast<int>(state.range(0)), false); }

} // namespace

BENCHMARK(BM_RenderScene_High)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_RenderScene_Normal)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_RenderScene_Tufts)->Arg(0)->Arg(5000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
