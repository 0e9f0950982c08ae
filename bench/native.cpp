// The native core's hot paths: building each world, the squad step for a full squad, and line of sight
// over many segments, with the plain height lookup as the baseline cost of one terrain sample.
#include "native/Nativo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int32_t Valle = 1977;

// Points spread over the playable disc, at eye height over the ground when `sobreSuelo` is set.
std::vector<float> PuntosAlAzar(int n, uint32_t semilla, bool sobreSuelo) {
    std::mt19937 azar(semilla);
    std::uniform_real_distribution<float> angulo(0.0f, 6.2831853f), radio(0.0f, 1.0f);
    std::vector<float> p;
    for (int k = 0; k < n; ++k) {
        const float a = angulo(azar), r = 130.0f * std::sqrt(radio(azar));
        const float x = r * std::cos(a), z = r * std::sin(a);
        p.insert(p.end(), {x, sobreSuelo ? morvena_altura(x, z) + 1.7f : 0.0f, z});
    }
    return p;
}

// morvena_iniciar returns at once for the seed already built, so each iteration first builds a
// neighbouring seed with the clock stopped.
void BM_morvena_iniciar(benchmark::State& estado) {
    const auto semilla = static_cast<int32_t>(estado.range(0));
    for (auto _ : estado) {
        estado.PauseTiming();
        morvena_iniciar(semilla + 1);
        estado.ResumeTiming();
        morvena_iniciar(semilla);
    }
    float b[7 * 1024];
    estado.counters["objetos"] = static_cast<double>(morvena_objetos(b, 1024));
}
BENCHMARK(BM_morvena_iniciar)->Arg(1977)->Arg(4402)->Arg(7310)->Arg(9157)->Arg(1610)->Unit(benchmark::kMillisecond);

// A full squad of 40 aliens spread over the valley, all steering against one player.
void BM_morvena_ia(benchmark::State& estado) {
    morvena_iniciar(Valle);
    const int n = 40;
    const std::vector<float> p = PuntosAlAzar(n, 7, false);
    std::vector<float> ent(4 * n), objetivos(2 * n), sal(3 * n);
    for (int k = 0; k < n; ++k) {
        ent[4 * k] = p[3 * k];
        ent[4 * k + 1] = p[3 * k + 2];
        ent[4 * k + 2] = static_cast<float>(k % 4 == 0);
        ent[4 * k + 3] = 0.37f * static_cast<float>(k);
        objetivos[2 * k] = 10.0f;
        objetivos[2 * k + 1] = 5.0f;
    }
    float t = 0.0f;
    for (auto _ : estado) {
        morvena_ia(ent.data(), n, objetivos.data(), t, sal.data());
        benchmark::DoNotOptimize(sal.data());
        t += 1.0f / 60.0f;
    }
    estado.SetItemsProcessed(estado.iterations() * n);
}
BENCHMARK(BM_morvena_ia);

// 1,000 segments between random eye points of the valley.
void BM_morvena_visible(benchmark::State& estado) {
    morvena_iniciar(Valle);
    const int n = 1000;
    const std::vector<float> a = PuntosAlAzar(n, 11, true), b = PuntosAlAzar(n, 13, true);
    int32_t vistos = 0;
    for (auto _ : estado) {
        vistos = 0;
        for (int k = 0; k < n; ++k)
            vistos += morvena_visible(a[3 * k], a[3 * k + 1], a[3 * k + 2], b[3 * k], b[3 * k + 1], b[3 * k + 2]);
        benchmark::DoNotOptimize(vistos);
    }
    estado.SetItemsProcessed(estado.iterations() * n);
    estado.counters["visibles"] = vistos;
}
BENCHMARK(BM_morvena_visible)->Unit(benchmark::kMicrosecond);

// Baseline: 1,000 height lookups, the unit of the terrain part of line of sight.
void BM_morvena_altura(benchmark::State& estado) {
    morvena_iniciar(Valle);
    const int n = 1000;
    const std::vector<float> p = PuntosAlAzar(n, 17, false);
    for (auto _ : estado) {
        float suma = 0.0f;
        for (int k = 0; k < n; ++k) suma += morvena_altura(p[3 * k], p[3 * k + 2]);
        benchmark::DoNotOptimize(suma);
    }
    estado.SetItemsProcessed(estado.iterations() * n);
}
BENCHMARK(BM_morvena_altura)->Unit(benchmark::kMicrosecond);

} // namespace
