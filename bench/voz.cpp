// Voice chat: one second of 16 kHz voice through the whole chain each side of the wire does per second of
// talk: coding (gain, mu-law, Base64) in its 80 ms chunks, and decoding (Base64, the speaker's ring) and the
// audio thread's reads out of it. Against the same second only copied, in the same run. The goal is well
// under a millisecond for the pair.
#include "services/Voz.h"
#include "platform/util/Digest.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

std::vector<float> UnSegundo() {
    std::vector<float> s(Voz::Frecuencia);
    for (size_t i = 0; i < s.size(); i++) {
        double t = static_cast<double>(i) / Voz::Frecuencia;
        s[i] = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 180.0 * t) +
                                  0.1 * std::sin(2.0 * std::numbers::pi * 1230.0 * t));
    }
    return s;
}

// What a second of talk puts on the wire: 12.5 chunks of Base64 text.
std::vector<std::string> Trozos(const std::vector<float>& s) {
    std::vector<std::string> trozos;
    for (size_t i = 0; i < s.size(); i += Voz::Trozo) {
        size_t n = std::min<size_t>(Voz::Trozo, s.size() - i);
        trozos.push_back(Voz::CodificarTrozo(std::span<const float>(s.data() + i, n)));
    }
    return trozos;
}

void BM_CopiarUnSegundo(benchmark::State& state) {
    std::vector<float> s = UnSegundo();
    std::vector<float> copia(s.size());
    for (auto _ : state) {
        std::copy(s.begin(), s.end(), copia.begin());
        benchmark::DoNotOptimize(copia.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopiarUnSegundo)->Unit(benchmark::kMicrosecond);

void BM_CodificarUnSegundo(benchmark::State& state) {
    std::vector<float> s = UnSegundo();
    for (auto _ : state) {
        std::vector<std::string> trozos = Trozos(s);
        benchmark::DoNotOptimize(trozos.data());
    }
}
BENCHMARK(BM_CodificarUnSegundo)->Unit(benchmark::kMicrosecond);

// Decoding and playing: each chunk's Base64 back to bytes, into the ring, and read out by the audio
// thread in the mixer's blocks (about 86 samples at 16 kHz per 256-frame block at 48 kHz).
void BM_DecodificarUnSegundo(benchmark::State& state) {
    std::vector<std::string> trozos = Trozos(UnSegundo());
    auto altavoz = std::make_unique<Voz::Altavoz>();
    std::vector<float> bloque(86);
    for (auto _ : state) {
        for (const std::string& t : trozos) {
            auto bytes = digest::base64Decode(t);
            altavoz->Poner(*bytes, 0.0f);
            while (altavoz->Llenos() > 0) altavoz->Llenar(bloque);
        }
        benchmark::DoNotOptimize(bloque.data());
    }
}
BENCHMARK(BM_DecodificarUnSegundo)->Unit(benchmark::kMicrosecond);

void BM_CodificarYDecodificarUnSegundo(benchmark::State& state) {
    std::vector<float> s = UnSegundo();
    auto altavoz = std::make_unique<Voz::Altavoz>();
    std::vector<float> bloque(86);
    for (auto _ : state) {
        for (const std::string& t : Trozos(s)) {
            auto bytes = digest::base64Decode(t);
            altavoz->Poner(*bytes, 0.0f);
            while (altavoz->Llenos() > 0) altavoz->Llenar(bloque);
        }
        benchmark::DoNotOptimize(bloque.data());
    }
    // Seconds of voice handled per second of work.
    state.counters["tiempo_real_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CodificarYDecodificarUnSegundo)->Unit(benchmark::kMicrosecond);

} // namespace
