// The Solo simulation step with a squad of aliens, headless (no drawing): the whole frame of the match
// controller in play (the player, the native squad steering, each alien's walk, turn, line-of-fire ray and
// plasma, the shots in flight, the bodies' animation and the physics step). The player is kept alive so the
// fight goes on. The argument is the number of aliens; 0 is the baseline, the same Solo frame without them.
// The native squad step alone is measured for 40 aliens as well.
//
// Goals: the step with 40 aliens under 2 ms on one core; the native steering under 0.2 ms.
#include "actors/Enemigo.h"
#include "game/Juego.h"
#include "native/Nativo.h"
#include "platform/app/App.h"
#include "platform/physics/Physics.h"
#include "platform/res/ResourcePaths.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/store/Settings.h"
#include "platform/util/Random.h"
#include "player/Jugador.h"
#include "player/Proyectil.h"
#include "world/Bioma.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <vector>

namespace {

Juego& Partida() {
    static Juego* juego = [] {
        auto dir = std::filesystem::temp_directory_path() / ("tarvok-bench-enemigos-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        AppConfig cfg;
        cfg.headless = true;
        cfg.fixedStep = true;
        cfg.dataDir = dir.string();
        App::init(cfg);
        Physics::install();
        resources::addRoot(TARVOK_RESOURCES);
        Settings::open((dir / "ajustes.json").string());
        Settings::setString("apodo", "Banco_1");
        Juego* j = &Scene::create("Juego").add<Juego>();
        // Solo's rules without their own wave clock (as a campaign mission plays them), so the squad is the
        // benchmark's alone.
        j->EmpezarCampana(Bioma::Valle());
        for (int i = 0; i < 10; i++) App::frame();
        return j;
    }();
    return *juego;
}

// n aliens on a ring 18-38 m around the player, one in four an elite, all in firing range.
void Escuadra(int n) {
    Enemigo::Limpiar();
    Proyectil::Limpiar();
    App::frame();
    Random r(77);
    vec3 yo = Jugador::I->transform().position();
    for (int i = 0; i < n; i++) {
        float a = r.range(0.0f, 6.2831853f), d = r.range(18.0f, 38.0f);
        Enemigo::Crear(i % 4 == 0 ? Enemigo::Elite : Enemigo::Grunon,
                       Partida().Suelo(yo.x + d * std::cos(a), yo.z + d * std::sin(a)), 3);
    }
}

void BM_PasoSolo(benchmark::State& state) {
    Juego& juego = Partida();
    int n = static_cast<int>(state.range(0));
    Escuadra(n);
    Jugador& j = *Jugador::I;
    // A couple of seconds first, so shots are in flight and every burst timer runs.
    for (int i = 0; i < 120; i++) {
        j.Vida = j.Escudo = 100.0f;
        App::frame();
    }
    double total = 0.0;
    for (auto _ : state) {
        j.Vida = j.Escudo = 100.0f;
        auto t0 = std::chrono::steady_clock::now();
        App::frame();
        auto t1 = std::chrono::steady_clock::now();
        double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        total += s;
    }
    state.counters["aliens"] = static_cast<double>(Enemigo::Todos().size());
    state.counters["plasma"] = static_cast<double>(Proyectil::Todos().size());
    state.counters["ms_per_frame"] = 1e3 * total / static_cast<double>(state.iterations());
    state.SetLabel(n == 0                                   ? "baseline: Solo frame without aliens"
                   : juego.estado == Juego::Estado::Jugando ? "goal: under 2 ms with 40"
                                                            : "not playing!");
}
BENCHMARK(BM_PasoSolo)->Arg(0)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DireccionNativa(benchmark::State& state) {
    Partida(); // the valley's objects are what the squad avoids
    int n = static_cast<int>(state.range(0));
    std::vector<float> ent(4 * static_cast<size_t>(n)), obj(2 * static_cast<size_t>(n)),
        sal(3 * static_cast<size_t>(n));
    Random r(5);
    for (int i = 0; i < n; i++) {
        size_t k = static_cast<size_t>(i);
        ent[4 * k] = r.range(-60.0f, 60.0f);
        ent[4 * k + 1] = r.range(-60.0f, 60.0f);
        ent[4 * k + 2] = static_cast<float>(i % 4 == 0);
        ent[4 * k + 3] = r.range(0.0f, 6.28f);
        obj[2 * k] = 0.0f;
        obj[2 * k + 1] = 6.0f;
    }
    float t = 0.0f;
    for (auto _ : state) {
        Nativo::morvena_ia(ent.data(), n, obj.data(), t, sal.data());
        benchmark::DoNotOptimize(sal.data());
        t += 1.0f / 60.0f;
    }
    state.SetLabel("goal: under 0.2 ms with 40");
}
BENCHMARK(BM_DireccionNativa)->Arg(40)->Unit(benchmark::kMicrosecond);

} // namespace
