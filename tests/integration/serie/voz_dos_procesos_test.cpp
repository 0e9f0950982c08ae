// Voice chat between game processes through the standalone match server: one headless game talks with a
// sound file as its microphone, a second one hears it and writes what its mixer played, a third has the
// speaker muted. The file is measured against the listener's mixer output (the signal-to-noise ratio
// mu-law allows), the muted one never hears a sample, and switching voices off silences the listener at
// once. The play logs' "voz" lines say who sent and received what, and when.
#include "Procesos.h"
#include "platform/audio/AudioClip.h"
#include "services/Voz.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using procesos::Escribir;
using procesos::Lineas;
using procesos::Proceso;

constexpr int Hz = 48000;           // the voice file's rate and the mixer's
constexpr double SegundosVoz = 4.0; // the voice file's length; the microphone plays it in a loop
constexpr double HablaDesde = 2.0;  // the speaker holds the talk key from here (its own clock) ...
constexpr double HablaHasta = 13.0; // ... to here
constexpr double VocesFuera = 10.0; // the listener switches voices off here (its own clock)
constexpr double Salida = 15.0;     // every game quits here

// Something like a voice: a 140-190 Hz buzz with harmonics falling off to 3.4 kHz, in syllables of a
// quarter of a second, peaking near 0.55 (under full scale after the voice's gain).
float Habla(double t) {
    const double pi = std::numbers::pi;
    double f0 = 160.0 + 30.0 * std::sin(2.0 * pi * 1.3 * t);
    double fase = 2.0 * pi * (160.0 * t - 30.0 / (2.0 * pi * 1.3) * (std::cos(2.0 * pi * 1.3 * t) - 1.0));
    double x = 0.0;
    for (int k = 1; k * f0 < 3400.0; k++) x += std::sin(k * fase) / (0.6 * k + 0.4);
    double silaba = 0.55 + 0.45 * std::sin(2.0 * pi * 4.0 * t);
    return static_cast<float>(0.16 * silaba * x);
}

// The "voz" lines of a play log whose "que" is `que`.
std::vector<nlohmann::json> Voces(const std::vector<nlohmann::json>& registro, const std::string& que) {
    std::vector<nlohmann::json> out;
    for (const auto& l : registro)
        if (l.value("ev", "") == "voz" && l.value("que", "") == que) out.push_back(l);
    return out;
}

std::optional<double> Momento(const std::vector<nlohmann::json>& registro, const std::string& ev,
                              const std::string& que) {
    for (const auto& l : registro)
        if (l.value("ev", "") == ev && l.value("que", "") == que) return l.value("t", 0.0);
    return std::nullopt;
}

// Where the play log says its mixer recording begins on the game's clock.
std::optional<double> Desde(const std::vector<nlohmann::json>& registro) {
    for (const auto& l : registro)
        if (l.value("ev", "") == "mezcla" && l.value("que", "") == "empieza") return l.value("desde", 0.0);
    return std::nullopt;
}

class VozDosProcesos : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tarvok-voz-procesos-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        servidorExe = procesos::ExeServidor();
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    // Starts the standalone server on a port the system picks; its first line names the address it serves.
    std::string ArrancarServidor() {
        fs::path log = dir / "servidor.log";
        servidor.emplace(servidorExe, procesos::ArgumentosServidor(dir / "servidor"), log);
        // The address line comes once the stores are open, after their own lines.
        return procesos::Direccion(log, 10.0);
    }

    // One headless game joining free-for-all as `apodo`, with its stored settings, script and extra flags.
    Proceso Jugar(const std::string& apodo, const std::string& ajustes, const std::string& guion,
                  std::vector<std::string> extra) {
        fs::path datos = dir / apodo;
        fs::create_directories(datos);
        Escribir(datos / "settings.json", ajustes);
        Escribir(dir / (apodo + ".guion"), guion);
        return Proceso(TARVOK_EXE,
                       procesos::ArgumentosJuego(apodo, datos, "todos", dir / (apodo + ".guion"),
                                                 dir / (apodo + ".jsonl"), base, extra),
                       dir / (apodo + ".log"));
    }

    std::string Consola(const std::string& apodo) {
        std::ifstream f(dir / (apodo + ".log"));
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    fs::path dir;
    std::string servidorExe;
    std::optional<Proceso> servidor;
    std::string base; // the server's service address
};

TEST_F(VozDosProcesos, UnaVozLlegaPorElServidorConLaCalidadDeMuLawNoSeOyeSilenciadaYSeCallaAlApagarla) {
    ASSERT_TRUE(fs::exists(servidorExe)) << servidorExe;
    // The voice, written as a 48 kHz WAV; read back (16-bit) and with the voice's gain, what should come out.
    std::vector<float> voz(static_cast<size_t>(Hz * SegundosVoz));
    for (size_t i = 0; i < voz.size(); i++) voz[i] = Habla(static_cast<double>(i) / Hz);
    fs::path wav = dir / "voz.wav";
    ASSERT_TRUE(AudioClip::fromSamples("voz", voz, Hz)->saveWav(wav.string()));
    auto leido = AudioClip::loadFile(wav.string());
    ASSERT_TRUE(leido);
    std::vector<float> ideal(leido->samples().begin(), leido->samples().end());
    for (float& x : ideal) x = std::clamp(x * Voz::Ganancia, -1.0f, 1.0f);

    base = ArrancarServidor();
    ASSERT_FALSE(base.empty()) << "the server named no address";
    auto t = [](double s) { return std::to_string(s); };
    // The speaker holds the talk key (push to talk is on in its settings); the listener hears and switches
    // voices off while the speaker still talks; the third has the speaker's nickname muted.
    Proceso hablante =
        Jugar("Hablante", R"({"microfono":1})",
              t(HablaDesde) + " tecla v abajo\n" + t(HablaHasta) + " tecla v arriba\n" + t(Salida) + " salir\n",
              {"--microfono", wav.string()});
    Proceso oyente = Jugar("Oyente", R"({"voces":1})", t(VocesFuera) + " ajuste voces\n" + t(Salida) + " salir\n",
                           {"--grabar-mezcla", (dir / "Oyente.wav").string(), "--sin-musica"});
    Proceso sordo = Jugar("Sordo", R"({"voces":1,"silenciados":"Nadie\nHablante"})", t(Salida) + " salir\n",
                          {"--grabar-mezcla", (dir / "Sordo.wav").string(), "--sin-musica"});
    const std::vector<std::pair<Proceso*, std::string>> juegos = {
        {&hablante, "Hablante"}, {&oyente, "Oyente"}, {&sordo, "Sordo"}};
    for (const auto& [p, nombre] : juegos) {
        std::optional<int> rc = p->Esperar(Salida + 60.0);
        ASSERT_TRUE(rc.has_value()) << nombre << " did not end\n" << Consola(nombre);
        EXPECT_EQ(*rc, 0) << nombre << "\n" << Consola(nombre);
    }
    servidor->Senal(SIGTERM);
    servidor->Esperar(10.0);

    auto registroA = Lineas(dir / "Hablante.jsonl");
    auto registroB = Lineas(dir / "Oyente.jsonl");
    auto registroC = Lineas(dir / "Sordo.jsonl");
    // 1. The speaker recorded from the file and sent its chunks; the listener received them from the speaker.
    auto empieza = Voces(registroA, "empieza");
    ASSERT_FALSE(empieza.empty()) << Consola("Hablante");
    EXPECT_EQ(empieza[0].value("mic", ""), "archivo voz.wav");
    EXPECT_EQ(empieza[0].value("hz", 0), Voz::Frecuencia);
    size_t enviados = Voces(registroA, "enviado").size();
    EXPECT_GT(enviados, 80u); // over 6.4 s of voice
    auto recibidos = Voces(registroB, "recibido");
    ASSERT_GT(recibidos.size(), 30u) << Consola("Oyente");
    EXPECT_EQ(recibidos[0].value("apodo", ""), "Hablante");
    std::printf("[ medida ] trozos enviados %zu, recibidos por el oyente %zu\n", enviados, recibidos.size());

    // 2. The listener's mixer against the file: where each quarter second of the output sits in the looping
    //    file is found by correlation (a late chunk may have pushed the voice back), then measured.
    auto mezcla = AudioClip::loadFile((dir / "Oyente.wav").string());
    ASSERT_TRUE(mezcla);
    ASSERT_EQ(mezcla->sampleRate(), Hz);
    std::span<const float> salida = mezcla->samples();
    std::optional<double> inicio = Desde(registroB);
    std::optional<double> apagadas = Momento(registroB, "voz", "voces");
    ASSERT_TRUE(inicio && apagadas);
    auto muestra = [&](double reloj) { return static_cast<size_t>(std::max(0.0, (reloj - *inicio) * Hz)); };
    size_t primera = muestra(recibidos[0].value("t", 0.0));
    size_t corte = muestra(*apagadas);
    ASSERT_LT(corte, salida.size());
    const size_t Ventana = Hz / 4, N = ideal.size();
    // Correlation of the window at `desde` with the file from position p, on every 16th sample.
    auto correlacion = [&](size_t desde, size_t p) {
        double c = 0.0;
        for (size_t i = 0; i < Ventana; i += 16) c += static_cast<double>(salida[desde + i]) * ideal[(p + i) % N];
        return c;
    };
    // The error of the window at `desde` against the file from position p, and its signal.
    auto medir = [&](size_t desde, size_t p) {
        double senal = 0.0, ruido = 0.0;
        for (size_t i = 0; i < Ventana; i++) {
            double r = ideal[(p + i) % N], e = salida[desde + i] - r;
            senal += r * r;
            ruido += e * e;
        }
        return std::pair{senal, ruido};
    };
    // The best position among `desde`'s candidates: the correlation's peak on every third one, then the
    // least error within a few samples of it (the correlation's peak is broad, the error's is sharp).
    auto buscar = [&](size_t desde, size_t de, size_t cuantas) {
        size_t pico = de % N;
        double maxima = -1e30;
        for (size_t k = 0; k < cuantas; k += 3)
            if (double c = correlacion(desde, (de + k) % N); c > maxima) maxima = c, pico = (de + k) % N;
        size_t mejor = pico;
        double menor = 1e30;
        for (size_t k = 0; k <= 8; k++)
            if (double e = medir(desde, (pico + N - 4 + k) % N).second; e < menor)
                menor = e, mejor = (pico + N - 4 + k) % N;
        return mejor;
    };
    std::vector<double> snrs;
    std::optional<size_t> previa;
    for (size_t desde = primera + Hz / 5; desde + Ventana + Hz / 10 < corte; desde += Ventana) {
        // The first window anywhere in the loop; each next one a quarter second on, give or take a chunk
        // pushed back or a backlog skipped.
        size_t mejor = previa ? buscar(desde, *previa + Ventana + N - Hz / 10, Hz * 6 / 10) : buscar(desde, 0, N);
        previa = mejor;
        auto [senal, ruido] = medir(desde, mejor);
        snrs.push_back(10.0 * std::log10(senal / std::max(ruido, 1e-30)));
    }
    ASSERT_GE(snrs.size(), 8u) << "too little voice reached the listener's mixer";
    std::vector<double> orden = snrs;
    std::sort(orden.begin(), orden.end());
    double mediana = orden[orden.size() / 2];
    std::printf("[ medida ] SNR a la salida del mezclador del oyente: mediana %.1f dB, peor %.1f dB, mejor %.1f dB "
                "en %zu ventanas de 0,25 s\n",
                mediana, orden.front(), orden.back(), orden.size());
    EXPECT_GT(mediana, 33.0);

    // 3. Voices off: nothing plays from the next frames on, though the speaker still talks, and nothing more is
    //    received; just before, the voice was playing.
    double antes = 0.0;
    for (size_t i = corte - Hz / 2; i < corte; i++) antes = std::max(antes, std::abs(double(salida[i])));
    EXPECT_GT(antes, 0.1);
    size_t callado = corte + Hz / 30; // two frames on
    float despues = 0.0f;
    for (size_t i = callado; i < salida.size(); i++) despues = std::max(despues, std::abs(salida[i]));
    EXPECT_EQ(despues, 0.0f);
    for (const auto& r : recibidos) EXPECT_LE(r.value("t", 0.0), *apagadas);
    EXPECT_GT(recibidos.back().value("t", 0.0), *apagadas - 0.3); // the speaker was still talking

    // 4. The muted speaker is never heard: no chunk taken, not a sample played.
    EXPECT_TRUE(Voces(registroC, "recibido").empty());
    auto mezclaC = AudioClip::loadFile((dir / "Sordo.wav").string());
    ASSERT_TRUE(mezclaC);
    EXPECT_GT(mezclaC->length(), Hz * 5);
    // From a second in (the spawn's own sound is over) to the end, while the speaker talked to the room.
    std::optional<double> desdeC = Desde(registroC);
    ASSERT_TRUE(desdeC);
    float maxC = 0.0f;
    for (size_t i = static_cast<size_t>(std::max(0.0, 1.0 - *desdeC) * Hz); i < mezclaC->samples().size(); i++)
        maxC = std::max(maxC, std::abs(mezclaC->samples()[i]));
    EXPECT_EQ(maxC, 0.0f);
}

} // namespace
