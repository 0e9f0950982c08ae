// Battle royale on the server: one tick of a 24-player round (one person, 23 bots) on the ground while the
// zone closes and the bots loot and fight, against the same room in its lobby (everybody riding the plane,
// the tick is little more than the snapshot) as the baseline. Goal: under 0.5 ms of CPU per tick.
#include "servidor/Mapa.h"
#include "servidor/Sala.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

struct Sumidero : servidor::Salida {
    size_t bytes = 0;
    void A(int, const std::string& t) override { bytes += t.size(); }
    void Todos(const std::string& t) override { bytes += t.size(); }
};

// segundos: how long the round plays before measuring (0: the lobby).
void Tick(benchmark::State& state, float segundos) {
    Sumidero s;
    servidor::ConfigSala c;
    c.Minimo = 24;
    c.Capacidad = 24;
    c.DuracionRonda = 600.0f;
    servidor::Sala sala("banco", Modo::Batalla, servidor::Mapa::Valle(), c, s);
    sala.Unir({"Banco", 0, 0, ""});
    const float paso = 1.0f / 30.0f;
    // The lobby is 20 s at this round length; then the flight, the jumps and the landings.
    if (segundos > 0.0f)
        for (float t = 0.0f; t < 20.0f + segundos; t += paso) sala.Paso(paso);
    const size_t antes = s.bytes;
    for (auto _ : state) sala.Paso(paso);
    int vivos = 0;
    for (const auto& v : sala.Jugadores()) vivos += v.Vivo ? 1 : 0;
    state.counters["jugadores"] = static_cast<double>(sala.Jugadores().size());
    state.counters["vivos"] = static_cast<double>(vivos);
    state.counters["bytes_por_tick"] =
        static_cast<double>(s.bytes - antes) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

void BM_TickRoyaleEspera(benchmark::State& state) {
    Tick(state, 0.0f);
}
// 30 s after take-off: everybody landed, looting and fighting inside the first circle.
void BM_TickRoyaleEnJuego(benchmark::State& state) {
    Tick(state, 30.0f);
}

} // namespace

BENCHMARK(BM_TickRoyaleEspera)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_TickRoyaleEnJuego)->Unit(benchmark::kMicrosecond)->Iterations(600);
