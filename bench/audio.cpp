// Sound: synthesis of the whole bank at start-up, and the mixer's cost per device block with the game's 22
// pooled voices playing (14 near, 8 through the far pool's low-pass), against one voice and an idle mixer
// in the same run.
#include "audio/Sonidos.h"
#include "platform/audio/Mixer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_SintetizarBanco(benchmark::State& state) {
    for (auto _ : state) {
        Sonidos::Sintetizar();
        benchmark::DoNotOptimize(Sonidos::Sintetizados().data());
    }
}
BENCHMARK(BM_SintetizarBanco)->Unit(benchmark::kMillisecond);

// Renders 1024-frame blocks at 48 kHz with `voces` voices: the first 14 in the master, the rest on a
// 1600 Hz low-pass bus, cycling through the bank's clips at a spread of pitches, all looping so that every
// voice mixes every block.
void mezclar(benchmark::State& state) {
    const int voces = static_cast<int>(state.range(0));
    constexpr int kFrames = 1024;
    if (Sonidos::Sintetizados().empty()) Sonidos::Sintetizar();
    const auto& banco = Sonidos::Sintetizados();
    Mixer m(48000);
    int bus = m.createBus();
    m.setBusLowPass(bus, 1600.0f);
    for (int i = 0; i < voces; i++) {
        VoiceId v = m.createVoice();
        m.setClip(v, banco[static_cast<size_t>(i) % banco.size()]);
        m.setLoop(v, true);
        m.setVolume(v, 0.3f);
        m.setPitch(v, 0.9f + 0.01f * static_cast<float>(i));
        if (i >= 14) m.setBus(v, bus);
        m.play(v);
    }
    std::vector<float> out(kFrames * 2);
    for (auto _ : state) {
        m.render(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    // How many times faster than real time one block is mixed.
    state.counters["tiempo_real_x"] = benchmark::Counter(
        static_cast<double>(kFrames) / 48000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(mezclar)->Name("BM_MezclarBloque1024")->Arg(0)->Arg(1)->Arg(22)->Unit(benchmark::kMicrosecond);

} // namespace
