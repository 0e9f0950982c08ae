// Voice chat: the mu-law code, the speaker ring, recording from microphones of several rates, the chunks
// and their release, a voice file carried from one Voz to another and measured at the ring and at the
// mixer, muting, switching voices off, the speaking indicators, the settings, and the match's wiring.
#include "CarpetaPrueba.h"
#include "game/Guion.h"
#include "game/Prueba.h"

#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/FileMicrophone.h"
#include "platform/audio/Microphone.h"
#include "platform/input/Input.h"
#include "platform/scene/Object.h"
#include "platform/util/Digest.h"
#include "player/Controles.h"
#include "services/Voz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>

namespace {

constexpr float Fotograma = 1.0f / 60.0f;

// A chunk's bytes back from its Base64 text.
std::vector<uint8_t> Bytes(const std::string& datos) {
    auto b = digest::base64Decode(datos);
    return b ? *b : std::vector<uint8_t>{};
}

// A chunk of n mu-law bytes of value x, as the wire carries it.
std::string Trozo(int n, float x = 0.3f) {
    return Voz::CodificarTrozo(std::vector<float>(static_cast<size_t>(n), x));
}

// Signal-to-noise ratio in dB of `medida` against `referencia`, sample by sample.
double Snr(std::span<const float> referencia, std::span<const float> medida) {
    double senal = 0.0, ruido = 0.0;
    for (size_t i = 0; i < referencia.size(); i++) {
        senal += static_cast<double>(referencia[i]) * referencia[i];
        double e = static_cast<double>(medida[i]) - referencia[i];
        ruido += e * e;
    }
    return 10.0 * std::log10(senal / std::max(ruido, 1e-30));
}

// Something like a voice: a 140-190 Hz buzz with harmonics falling off to 3.4 kHz, in syllables of a
// quarter of a second, peaking near 0.55 (under full scale after the gain of 1.6).
float Habla(double t) {
    double f0 = 160.0 + 30.0 * std::sin(2.0 * std::numbers::pi * 1.3 * t);
    double fase =
        2.0 * std::numbers::pi *
        (160.0 * t - 30.0 / (2.0 * std::numbers::pi * 1.3) * (std::cos(2.0 * std::numbers::pi * 1.3 * t) - 1.0));
    double x = 0.0;
    for (int k = 1; k * f0 < 3400.0; k++) x += std::sin(k * fase) / (0.6 * k + 0.4);
    double silaba = 0.55 + 0.45 * std::sin(2.0 * std::numbers::pi * 4.0 * t);
    return static_cast<float>(0.16 * silaba * x);
}

// --- Coding and the ring: no scene needed ---

TEST(VozCodigo, TablaEsLaExpansionMuLawEstandar) {
    const auto& t = Voz::Tabla;
    // The round trips the code is known by: 0 is 0, the largest positive input comes back as 32,124.
    EXPECT_EQ(t[Voz::CodificarMu(0)], 0);
    EXPECT_EQ(t[Voz::CodificarMu(32767)], 32124);
    EXPECT_EQ(t[Voz::CodificarMu(-32768)], -32124);
    EXPECT_EQ(Voz::CodificarMu(0), 0xFF);
    EXPECT_EQ(Voz::CodificarMu(32767), 0x80);
    for (int i = 0; i < 128; i++) {
        // Bytes with the sign bit clear are the negative mirror of those with it set.
        EXPECT_EQ(t[static_cast<size_t>(i)], -t[static_cast<size_t>(i + 128)]) << i;
        // Every byte decodes to a value that codes back to the same byte (0x7F is the code's second zero).
        if (i != 0x7F) {
            EXPECT_EQ(Voz::CodificarMu(t[static_cast<size_t>(i)]), i) << i;
        }
        EXPECT_EQ(Voz::CodificarMu(t[static_cast<size_t>(i + 128)]), i + 128) << i;
    }
    // Over every 16-bit input the error stays within half a step of its segment (steps of 2^(e+3)).
    for (int s = -32768; s <= 32767; s++) {
        uint8_t b = Voz::CodificarMu(static_cast<int16_t>(s));
        int e = ((~b) >> 4) & 7;
        int paso = 1 << (e + 3);
        int esperado = std::clamp(s, -32635, 32635);
        ASSERT_LE(std::abs(t[b] - esperado), paso) << s;
    }
}

TEST(VozCodigo, MuestraConGananciaRecortadaYTrozoEnBase64) {
    struct Caso {
        float x;
        int16_t lineal; // what the gain, clamp and truncation give the coder
    } casos[] = {{0.0f, 0}, {0.5f, 26213}, {-0.5f, -26213}, {0.7f, 32767}, {-3.0f, -32767}, {NAN, 0}};
    for (const Caso& c : casos) EXPECT_EQ(Voz::Codificar(c.x), Voz::CodificarMu(c.lineal)) << c.x;
    // A full chunk is 1,280 bytes of mu-law, 1,708 characters of Base64.
    std::string trozo = Trozo(Voz::Trozo);
    EXPECT_EQ(trozo.size(), 1708u);
    EXPECT_EQ(Bytes(trozo), std::vector<uint8_t>(Voz::Trozo, Voz::Codificar(0.3f)));
}

TEST(VozCodigo, FrecuenciaDeGrabacionSegunElDispositivo) {
    struct Caso {
        int minimo, maximo, hz;
    } casos[] = {{0, 0, 16000},        {48000, 48000, 48000}, {8000, 11025, 11025},
                 {8000, 48000, 16000}, {22050, 44100, 22050}, {44100, 8000, 44100}};
    for (const Caso& c : casos) EXPECT_EQ(Voz::FrecuenciaPara(c.minimo, c.maximo), c.hz) << c.minimo << "-" << c.maximo;
}

// Bytes whose decoded values count up, so the ring's order can be read back.
std::vector<uint8_t> Rampa(int desde, int n) {
    std::vector<uint8_t> b;
    for (int i = 0; i < n; i++) b.push_back(static_cast<uint8_t>(((desde + i) % 128) + 128));
    return b;
}

float Valor(int i) {
    return static_cast<float>(Voz::Tabla[static_cast<size_t>((i % 128) + 128)]) / 32768.0f;
}

TEST(VozAnillo, EntregaEnOrdenYSilencioCuandoSeVacia) {
    auto a = std::make_unique<Voz::Altavoz>();
    // A chunk that finds the ring dry plays behind 50 ms of silence; after it, silence again.
    const int c = Voz::Altavoz::Colchon;
    a->Poner(Rampa(0, 300), 1.5f);
    EXPECT_EQ(a->Llenos(), c + 300);
    EXPECT_FLOAT_EQ(a->Ultimo(), 1.5f);
    std::vector<float> salida(static_cast<size_t>(c + 400), 9.0f);
    a->Llenar(salida);
    for (int i = 0; i < c; i++) ASSERT_EQ(salida[static_cast<size_t>(i)], 0.0f) << i;
    for (int i = 0; i < 300; i++) ASSERT_FLOAT_EQ(salida[static_cast<size_t>(c + i)], Valor(i)) << i;
    for (int i = c + 300; i < c + 400; i++) ASSERT_EQ(salida[static_cast<size_t>(i)], 0.0f) << i;
    EXPECT_EQ(a->Llenos(), 0);
    // Chunks that keep coming in time get no more silence, round the end of the ring and on.
    a->Poner(Rampa(0, 1280), 2.0f);
    std::vector<float> margen(static_cast<size_t>(c));
    a->Llenar(margen);
    std::vector<float> uno(1);
    for (int k = 1; k < 30; k++) {
        a->Poner(Rampa(k * 1280, 1280), 2.0f);
        for (int i = (k - 1) * 1280; i < k * 1280; i++) {
            a->Llenar(uno);
            ASSERT_FLOAT_EQ(uno[0], Valor(i)) << i;
        }
    }
    EXPECT_EQ(a->Llenos(), 1280);
}

TEST(VozAnillo, UnaRafagaTardiaSaltaALoMasNuevo) {
    // 0.6 s arriving at once: once the backlog passes 0.5 s the reader jumps to its newest 0.125 s, and what
    // plays is that, in order, followed by the chunk that found it.
    auto a = std::make_unique<Voz::Altavoz>();
    for (int k = 0; k < 6; k++) a->Poner(Rampa(k * 1280, 1280), 0.0f);
    EXPECT_EQ(a->Llenos(), Voz::Altavoz::Colchon + 6 * 1280); // 0.53 s
    a->Poner(Rampa(6 * 1280, 1280), 0.0f);
    ASSERT_EQ(a->Llenos(), Voz::Altavoz::Conservar + 1280);
    std::vector<float> salida(static_cast<size_t>(a->Llenos()));
    a->Llenar(salida);
    int primero = 6 * 1280 - Voz::Altavoz::Conservar;
    for (size_t i = 0; i < salida.size(); i++) ASSERT_FLOAT_EQ(salida[i], Valor(primero + static_cast<int>(i))) << i;

    // A chunk larger than the ring itself keeps its newest two seconds, still in order.
    a->Poner(Rampa(0, Voz::Altavoz::Anillo + 500), 0.0f);
    ASSERT_EQ(a->Llenos(), Voz::Altavoz::Anillo);
    std::vector<float> todo(Voz::Altavoz::Anillo);
    a->Llenar(todo);
    for (int i = 0; i < Voz::Altavoz::Anillo; i++) ASSERT_FLOAT_EQ(todo[static_cast<size_t>(i)], Valor(500 + i)) << i;
}

// --- Recording and playback through the engine's null audio, without a match ---

class VozAudio : public ::testing::Test {
protected:
    void SetUp() override {
        dir = CarpetaDePrueba("voz");
        AppConfig config;
        config.headless = true;
        config.fixedStep = true;
        config.dataDir = dir.string();
        App::init(config);
        AudioConfig audio;
        audio.null = true;
        audio.nullRealTime = false; // the test says how far the mixer and the microphones run
        Audio::install(audio);
        Settings::open((dir / "ajustes.json").string());
        Microphone::clearNullDevices();
        logging::setSink([this](logging::Level, const std::string& line) { avisos.push_back(line); });
    }

    void TearDown() override {
        Scene::reset();
        Microphone::clearNullDevices();
        Audio::shutdown();
        App::shutdown();
        logging::setSink({});
        std::filesystem::remove_all(dir);
    }

    // A voice component on an object of its own, sending into `enviados`.
    Voz& Crear(const std::string& nombre = "Voces") {
        Voz& v = Scene::create(nombre).add<Voz>();
        v.Destino = [this](const std::string& d) { enviados.push_back(d); };
        return v;
    }

    // One frame: the microphones and the mixer run 1/60 s, the clock moves on, then the voice's step.
    void Paso(Voz& v, bool habla, std::vector<float>* salida = nullptr) {
        Audio::advanceNull(Fotograma, salida);
        Time::advance(Fotograma);
        v.Paso(habla, true, Time::now());
    }

    // Talks for `segundos`, releases, and steps until the recording ends (or two seconds pass).
    void Hablar(Voz& v, float segundos) {
        for (int i = 0; i < static_cast<int>(std::lround(segundos / Fotograma)); i++) Paso(v, true);
        for (int i = 0; i < 120 && Voz::Hablando; i++) Paso(v, false);
    }

    // Moves the clock on in steps a frame may take.
    static void Avanzar(float segundos) {
        for (; segundos > 1e-6f; segundos -= 0.05f) Time::advance(std::min(segundos, 0.05f));
    }

    std::vector<uint8_t> TodoEnviado() const {
        std::vector<uint8_t> todo;
        for (const std::string& d : enviados) {
            auto b = Bytes(d);
            todo.insert(todo.end(), b.begin(), b.end());
        }
        return todo;
    }

    std::filesystem::path dir;
    std::vector<std::string> enviados;
    std::vector<std::string> avisos;
};

TEST_F(VozAudio, CadaDispositivoSeGrabaASuFrecuenciaYSeEligenSusMuestras) {
    struct Caso {
        const char* nombre;
        Microphone::RateRange rango;
        int hz;
    } casos[] = {{"cualquiera", {0, 0}, 16000},
                 {"solo 48 kHz", {48000, 48000}, 48000},
                 {"de 8 a 11 kHz", {8000, 11025}, 11025},
                 {"desde 22 kHz", {22050, 44100}, 22050}};
    // A tone fast enough that no two neighbouring 16 kHz samples are equal unless picked twice.
    auto tono = [](double t) { return static_cast<float>(0.4 * std::sin(2.0 * std::numbers::pi * 2900.0 * t)); };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Microphone::clearNullDevices();
        Microphone::addNullDevice(c.nombre, c.rango, tono);
        enviados.clear();
        Voz& v = Crear();
        Hablar(v, 0.5f);
        EXPECT_EQ(v.FrecuenciaMic(), c.hz);
        EXPECT_EQ(v.Mic(), c.nombre);
        // Sample k of the wire is recorded sample floor(k x rate / 16000): every third at 48 kHz, some
        // twice at 11,025 Hz. The whole stream is exactly that, in chunks of 1,280 but the last.
        std::vector<uint8_t> todo = TodoEnviado();
        ASSERT_GT(todo.size(), 8000u);
        for (size_t k = 0; k < todo.size(); k++) {
            int64_t g = static_cast<int64_t>(k) * c.hz / 16000;
            ASSERT_EQ(todo[k], Voz::Codificar(tono(static_cast<double>(g) / c.hz))) << k;
        }
        for (size_t i = 0; i + 1 < enviados.size(); i++) EXPECT_EQ(Bytes(enviados[i]).size(), 1280u);
        if (c.hz < 16000) {
            int repetidas = 0;
            for (size_t k = 1; k < todo.size(); k++) repetidas += todo[k] == todo[k - 1];
            EXPECT_GE(repetidas / static_cast<double>(todo.size()), 1.0 - c.hz / 16000.0);
        }
        Scene::destroy(v.object());
        Scene::flushDestroys();
    }
}

TEST_F(VozAudio, SoltarEnviaElUltimoTrozoEnUnCuartoDeSegundoYCierraElMicrofono) {
    Microphone::addNullDevice("mic", {}, [](double) { return 0.25f; });
    Voz& v = Crear();
    for (int i = 0; i < 18; i++) Paso(v, true); // 0.3 s
    EXPECT_TRUE(Voz::Hablando);
    EXPECT_TRUE(Microphone::isRecording("mic"));
    ASSERT_EQ(enviados.size(), 3u); // 4,800 samples: three full chunks, the rest waiting
    // Released: still recording (and sending full chunks) through the next quarter of a second.
    float soltado = Time::now();
    int frames = 0;
    while (Voz::Hablando && frames < 60) {
        Paso(v, false);
        frames++;
        if (Voz::Hablando) {
            EXPECT_LE(Time::now() - soltado, 0.25f + 2 * Fotograma);
        }
    }
    EXPECT_FALSE(Voz::Hablando);
    EXPECT_FALSE(Microphone::isRecording("mic"));
    EXPECT_GE(Time::now() - soltado, 0.25f);
    // Everything recorded went out: the last chunk is the partial rest, about 0.57 s in all.
    size_t ultimo = Bytes(enviados.back()).size();
    EXPECT_GT(ultimo, 0u);
    EXPECT_LT(ultimo, 1280u);
    EXPECT_NEAR(static_cast<double>(TodoEnviado().size()), 0.3 * 16000 + 0.267 * 16000, 300.0);
    // Idle afterwards: nothing more is sent.
    size_t n = enviados.size();
    for (int i = 0; i < 10; i++) Paso(v, false);
    EXPECT_EQ(enviados.size(), n);

    // Pressing again inside the quarter second keeps the one recording going.
    Paso(v, true);
    Paso(v, false);
    Paso(v, false);
    Paso(v, true);
    EXPECT_TRUE(Voz::Hablando);
    for (int i = 0; i < 30; i++) Paso(v, true);
    EXPECT_TRUE(Voz::Hablando);
    // Switching the microphone off stops at once.
    Voz::Microfono = true;
    v.AlternarMicrofono();
    EXPECT_FALSE(Voz::Hablando);
    EXPECT_FALSE(Microphone::isRecording("mic"));
    EXPECT_EQ(Settings::getInt("microfono", -1), 0);
}

TEST_F(VozAudio, SinMicrofonoQuedaElErrorYNoSeGraba) {
    // A sound file that is not there adds no microphone.
    EXPECT_FALSE(Microphone::addFileDevice("archivo", (dir / "no-existe.wav").string()));
    EXPECT_TRUE(Microphone::devices().empty());
    Voz& v = Crear();
    for (int i = 0; i < 10; i++) Paso(v, true);
    EXPECT_FALSE(Voz::Hablando);
    EXPECT_EQ(Voz::Error, "No se detectó micrófono");
    EXPECT_TRUE(enviados.empty());
    // A device that refuses the rate asked: its own error, and only the press tries, not every frame.
    Paso(v, false);
    Microphone::addNullDevice("roto", {500, 500}, [](double) { return 0.0f; }); // below any rate that opens
    Paso(v, true);
    EXPECT_EQ(Voz::Error, "No se pudo abrir el micrófono");
    size_t vistos = avisos.size();
    for (int i = 0; i < 20; i++) Paso(v, true);
    EXPECT_EQ(avisos.size(), vistos);
    // A working microphone clears the error on the next press.
    Microphone::clearNullDevices();
    Microphone::addNullDevice("bueno", {}, [](double) { return 0.1f; });
    Paso(v, false);
    Paso(v, true);
    EXPECT_TRUE(Voz::Hablando);
    EXPECT_FALSE(Voz::Error.has_value());
}

TEST_F(VozAudio, UnaVozGrabadaLlegaAOtraVozYSaleDelMezcladorConLaCalidadDeMuLaw) {
    // The microphone of the first voice plays a WAV file recorded at 48 kHz.
    const int Hz = 48000;
    std::vector<float> habla(static_cast<size_t>(Hz * 2));
    for (size_t i = 0; i < habla.size(); i++) habla[i] = Habla(static_cast<double>(i) / Hz);
    std::string wav = (dir / "habla.wav").string();
    ASSERT_TRUE(AudioClip::fromSamples("habla", habla, Hz)->saveWav(wav));
    ASSERT_TRUE(Microphone::addFileDevice("archivo", wav, {Hz, Hz}, false));
    // What the file holds once read back (16-bit), times the voice's gain: what should come out.
    auto leido = AudioClip::loadFile(wav);
    ASSERT_TRUE(leido);
    std::vector<float> ideal(leido->samples().begin(), leido->samples().end());
    for (float& x : ideal) x *= Voz::Ganancia;

    // The first voice talks for a second and a half; each chunk it sends reaches the second voice in the
    // same frame, as a relay with no delay of its own would hand it on, while the mixer plays.
    Voz& a = Crear("A");
    Voz& b = Crear("B");
    a.Destino = [this, &b](const std::string& d) {
        enviados.push_back(d);
        b.Recibir(7, d);
    };
    std::vector<float> salida;
    for (int i = 0; i < 90; i++) Paso(a, true, &salida);
    for (int i = 0; i < 40; i++) Paso(a, false, &salida);
    ASSERT_FALSE(Voz::Hablando);
    ASSERT_GE(enviados.size(), 19u);

    // 1. The chunks through a ring on their own: the ring against the file at 16 kHz.
    {
        auto anillo = std::make_unique<Voz::Altavoz>();
        std::vector<float> recibido;
        for (const std::string& d : enviados) {
            std::vector<uint8_t> bytes = Bytes(d);
            anillo->Poner(bytes, 0.0f);
            std::vector<float> bloque(bytes.size());
            anillo->Llenar(bloque);
            recibido.insert(recibido.end(), bloque.begin(), bloque.end());
        }
        // Behind the first chunk's 50 ms of silence, sample k is the file's sample 3k.
        std::vector<float> referencia;
        for (size_t k = 0; k < 16000; k++) referencia.push_back(ideal[3 * (1600 + k)]);
        double snr = Snr(referencia, std::span(recibido).subspan(Voz::Altavoz::Colchon + 1600, 16000));
        std::printf("[ medida ] SNR del anillo (mu-law, 16 kHz): %.1f dB\n", snr);
        EXPECT_GT(snr, 33.0);
    }

    // 2. The second voice's mixer output (48 kHz, both channels) against the file.
    std::vector<float> izquierda, derecha;
    for (size_t f = 0; f + 1 < salida.size(); f += 2) {
        izquierda.push_back(salida[f]);
        derecha.push_back(salida[f + 1]);
    }
    // The delay (the first chunk's 80 ms, the silence ahead of it, the frame it waited for), found by
    // correlation over the first quarter of a second of delays.
    size_t ventana = Hz, desde = Hz / 5;
    size_t mejor = 0;
    double maxima = -1e30;
    for (size_t d = 0; d < static_cast<size_t>(Hz / 4); d++) {
        double c = 0.0;
        for (size_t i = desde; i < desde + ventana; i += 7) c += static_cast<double>(izquierda[i + d]) * ideal[i];
        if (c > maxima) {
            maxima = c;
            mejor = d;
        }
    }
    std::span<const float> ref = std::span(ideal).subspan(desde, ventana);
    double snrIzq = Snr(ref, std::span(izquierda).subspan(desde + mejor, ventana));
    double snrDer = Snr(ref, std::span(derecha).subspan(desde + mejor, ventana));
    std::printf("[ medida ] SNR a la salida del mezclador (48 kHz): %.1f dB, retardo %zu muestras\n", snrIzq, mejor);
    EXPECT_GT(snrIzq, 30.0);
    EXPECT_NEAR(snrDer, snrIzq, 0.01); // flat: the same in both ears
    // Chunks leave on frame boundaries, yet the voice never breaks: no run of silence while it talks (a
    // decoded zero at a zero crossing is a single sample).
    int huecos = 0, racha = 0;
    for (size_t i = mejor + Hz / 20; i < mejor + Hz * 14 / 10; i++) {
        racha = izquierda[i] == 0.0f ? racha + 1 : 0;
        huecos += racha == 3;
    }
    EXPECT_EQ(huecos, 0);
}

TEST_F(VozAudio, ApagarLasVocesCallaAlInstanteYNoOyeMasHastaEncenderlas) {
    Voz& v = Crear();
    std::vector<float> salida;
    for (int k = 0; k < 5; k++) v.Recibir(3, Trozo(1280, 0.3f));
    Audio::advanceNull(0.1, &salida);
    ASSERT_FALSE(salida.empty());
    EXPECT_GT(*std::max_element(salida.begin(), salida.end()), 0.4f); // 0.3 x 1.6 comes out at about 0.48
    v.AlternarVoces();
    EXPECT_FALSE(Voz::Activada);
    EXPECT_EQ(Settings::getInt("voces", -1), 0);
    EXPECT_EQ(v.CantidadAltavoces(), 0u);
    // The very next block is silent, though the speaker had half a second left.
    salida.clear();
    Audio::advanceNull(0.02, &salida);
    EXPECT_EQ(
        *std::max_element(salida.begin(), salida.end(), [](float x, float y) { return std::fabs(x) < std::fabs(y); }),
        0.0f);
    v.Recibir(3, Trozo(1280));
    EXPECT_EQ(v.CantidadAltavoces(), 0u);
    Scene::flushDestroys();
    EXPECT_EQ(Scene::find("Voz3"), nullptr);
    // Back on: the next chunk is heard.
    v.AlternarVoces();
    EXPECT_EQ(Settings::getInt("voces", -1), 1);
    v.Recibir(3, Trozo(1280, 0.3f));
    salida.clear();
    Audio::advanceNull(0.1, &salida);
    EXPECT_GT(*std::max_element(salida.begin(), salida.end()), 0.4f);
}

TEST_F(VozAudio, UnGuionCambiaLasVocesYElMicrofonoComoSusInterruptores) {
    Voz& v = Crear();
    v.Recibir(3, Trozo(1280));
    ASSERT_EQ(Guion::Ajustes.count("voces"), 1u);
    Guion::Ajustes.at("voces")();
    EXPECT_FALSE(Voz::Activada);
    EXPECT_EQ(v.CantidadAltavoces(), 0u);
    EXPECT_EQ(Settings::getInt("voces", -1), 0);
    Guion::Ajustes.at("microfono")();
    EXPECT_TRUE(Voz::Microfono);
    EXPECT_EQ(Settings::getInt("microfono", -1), 1);
    // Gone with the voice: a script that flips them later only warns.
    Scene::destroy(v.object());
    Scene::flushDestroys();
    EXPECT_EQ(Guion::Ajustes.count("voces"), 0u);
    EXPECT_EQ(Guion::Ajustes.count("microfono"), 0u);
}

TEST_F(VozAudio, HablanLosQueMandaronUnTrozoHaceMenosDe035Segundos) {
    Voz& v = Crear();
    v.Recibir(4, Trozo(200));
    Avanzar(0.2f);
    v.Recibir(9, Trozo(200));
    EXPECT_EQ(v.QuienesHablan(), (std::vector<int>{4, 9}));
    Avanzar(0.1f); // 4 spoke 0.3 s ago, 9 0.1 s ago
    EXPECT_EQ(v.QuienesHablan(), (std::vector<int>{4, 9}));
    Avanzar(0.1f); // 4 is 0.4 s old
    EXPECT_EQ(v.QuienesHablan(), (std::vector<int>{9}));
    Avanzar(0.3f);
    EXPECT_TRUE(v.QuienesHablan().empty());
    // The speaker object is a child of the voice's object, named by the id, and plays flat.
    Object* o = Scene::find("Voz4");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->transform().parent(), &v.transform());
    const Voz::Altavoz* a = v.AltavozDe(4);
    ASSERT_TRUE(a && a->fuente);
    EXPECT_EQ(a->fuente->spatialBlend(), 0.0f);
    EXPECT_TRUE(a->fuente->isPlaying());
    EXPECT_EQ(a->fuente->clip()->name(), "voz4");
    EXPECT_EQ(a->fuente->clip()->sampleRate(), 16000);
    // Out of an online match every speaker goes.
    v.Paso(false, false, Time::now());
    EXPECT_EQ(v.CantidadAltavoces(), 0u);
}

TEST_F(VozAudio, TrozosInvalidosYDemasiadosAltavocesSeIgnoran) {
    Voz& v = Crear();
    for (const char* malo : {"%%%", "QUJD=", "QQ", "QUJDRA==x"}) v.Recibir(2, malo);
    v.Recibir(2, "");
    EXPECT_EQ(v.CantidadAltavoces(), 0u);
    EXPECT_EQ(std::count(avisos.begin(), avisos.end(), "[Voz] trozo de voz inválido de 2"), 1);
    for (int id = 100; id < 100 + Voz::MaxAltavoces + 5; id++) v.Recibir(id, Trozo(10));
    EXPECT_EQ(v.CantidadAltavoces(), static_cast<size_t>(Voz::MaxAltavoces));
    EXPECT_EQ(v.AltavozDe(100 + Voz::MaxAltavoces), nullptr);
}

TEST_F(VozAudio, AjustesGuardadosYSilenciadosPorLineas) {
    Settings::setString("silenciados", "\nAna\n\nLuis\n");
    Settings::setInt("microfono", 1);
    Voz& v = Crear();
    EXPECT_TRUE(Voz::Activada); // "voces" defaults to on, "microfono" to off
    EXPECT_TRUE(Voz::Microfono);
    EXPECT_EQ(Voz::Silenciados(), (std::set<std::string>{"Ana", "Luis"}));
    EXPECT_TRUE(Voz::Silenciado("Ana"));
    EXPECT_FALSE(Voz::Silenciado(""));
    Voz::Silenciar("Zoe", true);
    Voz::Silenciar("Ana", false);
    Voz::Silenciar("", true);
    Voz::Silenciar("Mala\nLinea", true);
    EXPECT_EQ(Settings::getString("silenciados"), "Luis\nZoe");
    // Saved to the file: a store reopened on it reads the same.
    v.AlternarMicrofono();
    SettingsStore otra((dir / "ajustes.json").string());
    EXPECT_EQ(otra.getString("silenciados"), "Luis\nZoe");
    EXPECT_EQ(otra.getInt("microfono", -1), 0);
}

// The audio thread itself pulls the rings: the null device mixing in real time on its own thread while the
// main thread keeps adding chunks and removing speakers under it.
TEST_F(VozAudio, ElHiloDeAudioVaciaLosAnillosMientrasSeQuitanYSeCrean) {
    AudioConfig audio;
    audio.null = true;
    audio.nullRealTime = true;
    Audio::install(audio);
    Voz& v = Crear();
    auto vaciaSola = [&v](int id) {
        const Voz::Altavoz* a = v.AltavozDe(id);
        if (!a) return false;
        int antes = a->Llenos();
        for (int i = 0; i < 400 && a->Llenos() >= antes; i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return a->Llenos() < antes;
    };
    for (int k = 0; k < 5; k++) v.Recibir(1, Trozo(1280));
    EXPECT_TRUE(vaciaSola(1));
    for (int vuelta = 0; vuelta < 20; vuelta++) {
        for (int id = 1; id <= 4; id++) v.Recibir(id, Trozo(640));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        v.AlternarVoces();
        Scene::flushDestroys();
        v.AlternarVoces();
    }
    for (int k = 0; k < 5; k++) v.Recibir(2, Trozo(1280));
    EXPECT_EQ(v.CantidadAltavoces(), 1u);
    EXPECT_TRUE(vaciaSola(2));
}

// --- Wired into the match controller ---

class VozPartida : public JuegoPrueba {
protected:
    void SetUp() override {
        AudioConfig audio;
        audio.null = true;
        audio.nullRealTime = false;
        Audio::install(audio);
        Microphone::clearNullDevices();
        JuegoPrueba::SetUp();
        Settings::setInt("microfono", 1);
        voz = &juego->object().add<Voz>();
        voz->Destino = [this](const std::string& d) { enviados.push_back(d); };
    }
    void TearDown() override {
        Input::reset();
        JuegoPrueba::TearDown();
        Microphone::clearNullDevices();
        Audio::shutdown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; i++) {
            Audio::advanceNull(Fotograma);
            App::frame();
        }
    }
    std::string Voz_(int id, const std::string& d) {
        return R"({"t":"voz","id":)" + std::to_string(id) + R"(,"d":")" + d + R"("})";
    }

    Voz* voz = nullptr;
    std::vector<std::string> enviados;
};

TEST_F(VozPartida, LaTeclaDeHablarGrabaSoloJugandoEnLinea) {
    Microphone::addNullDevice("mic", {}, [](double) { return 0.2f; });
    // In the menu the key does nothing.
    Input::pressKey(Key::V);
    Frames(20);
    EXPECT_FALSE(Voz::Hablando);
    // Playing online: it records, and the touch button is offered while the microphone is on.
    EnPartida(Juego::Modo::Todos);
    Input::releaseKey(Key::V);
    Frames(1);
    Input::pressKey(Key::V);
    Frames(30);
    EXPECT_TRUE(Voz::Hablando);
    EXPECT_TRUE(Controles::MicrofonoDisponible);
    EXPECT_GE(enviados.size(), 5u);
    Input::releaseKey(Key::V);
    Frames(20);
    EXPECT_FALSE(Voz::Hablando);
    // Microphone off in the settings: the key is ignored and the button goes.
    voz->AlternarMicrofono();
    Input::pressKey(Key::V);
    Frames(10);
    EXPECT_FALSE(Voz::Hablando);
    EXPECT_FALSE(Controles::MicrofonoDisponible);
}

TEST_F(VozPartida, UnApodoSilenciadoNoSeOyeYAlQuitarloSeOyeElSiguienteTrozo) {
    EnPartida(Juego::Modo::Todos, 1);
    Recibir(R"({"t":"lista","ids":[1,5,6],"apodos":["Tester_1","Ana","Luis"],"colores":[0,1,2],
        "bajas":[0,0,0],"muertes":[0,0,0],"puntos":[0,0,0]})");
    Voz::Silenciar("Ana", true);
    std::string trozo = Trozo(1280);
    Recibir(Voz_(5, trozo));
    Recibir(Voz_(6, trozo));
    Recibir(Voz_(1, trozo)); // our own voice is never played back
    EXPECT_EQ(voz->AltavozDe(5), nullptr);
    EXPECT_EQ(voz->AltavozDe(1), nullptr);
    ASSERT_NE(voz->AltavozDe(6), nullptr);
    const int primero = Voz::Altavoz::Colchon + 1280;
    EXPECT_EQ(voz->AltavozDe(6)->Llenos(), primero);
    // Muting a speaker already heard: his next chunks are dropped, what he had plays out.
    Voz::Silenciar("Luis", true);
    Recibir(Voz_(6, trozo));
    EXPECT_LE(voz->AltavozDe(6)->Llenos(), primero);
    Voz::Silenciar("Ana", false);
    Recibir(Voz_(5, trozo));
    ASSERT_NE(voz->AltavozDe(5), nullptr);
    EXPECT_EQ(voz->AltavozDe(5)->Llenos(), primero);
    // Leaving the match removes every speaker.
    juego->IrAlMenu();
    Frames(2);
    EXPECT_EQ(voz->CantidadAltavoces(), 0u);
    EXPECT_EQ(Scene::find("Voz5"), nullptr);
}

} // namespace
