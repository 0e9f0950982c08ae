#include "audio/Sonidos.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/res/ResourcePaths.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/util/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using Pantalla = Sonidos::Pantalla;

// A temporary resource root; recorded clips are written into its "Audio/" folder.
struct Recursos {
    fs::path raiz;
    Recursos() {
        raiz = fs::temp_directory_path() / ("tarvok_sonidos_" + std::to_string(::getpid()));
        fs::remove_all(raiz);
        fs::create_directories(raiz / "Audio" / "Musica");
        resources::addRoot(raiz.string());
        resources::useDefaultRoots(false); // the real art pack must not answer for this one
    }
    ~Recursos() {
        resources::useDefaultRoots(true);
        resources::clearExtraRoots();
        fs::remove_all(raiz);
    }
    // A recorded clip of `segundos` of a quiet tone.
    void grabar(const std::string& nombre, double segundos = 0.2) {
        std::vector<float> s(static_cast<size_t>(segundos * 8000));
        for (size_t i = 0; i < s.size(); i++) s[i] = 0.3f * std::sin(0.2f * static_cast<float>(i));
        ASSERT_TRUE(AudioClip::fromSamples(nombre, s, 8000)->saveWav((raiz / "Audio" / (nombre + ".wav")).string()));
    }
};

class SonidosTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioConfig config;
        config.null = true;
        config.nullRealTime = false;
        Audio::install(config);
        Scene::reset();
        Time::reset();
    }
    void TearDown() override {
        Sonidos::Oyente.reset();
        Scene::reset();
        Audio::shutdown();
    }
    void iniciar() { Sonidos::Iniciar(Scene::create("Juego")); }
    // One frame of the game clock and of the mixer.
    static void fotograma(float dt = 0.05f) {
        Time::advance(dt);
        Audio::advanceNull(dt);
    }
    // Frames of MusicaPara(p) for `segundos`.
    static void musica(Pantalla p, float segundos, float dt = 0.05f) {
        for (float t = 0.0f; t < segundos - 1e-4f; t += dt) {
            fotograma(dt);
            Sonidos::MusicaPara(p);
        }
    }
};

// --- Synthesis ---

TEST_F(SonidosTest, BancoEnOrdenConSusLargosYBordesEnSilencio) {
    Sonidos::Sintetizar();
    const std::pair<const char*, int> esperados[] = {
        {"rifle", 4410},       {"pistola", 7056},  {"escopeta", 15435},  {"franco", 28665},    {"chapoteo", 7717},
        {"baja", 5512},        {"plasma", 7056},   {"plasmaE", 4851},    {"impacto", 1764},    {"recarga", 11025},
        {"vacio", 1323},       {"recoger", 7717},  {"lanzar", 5512},     {"golpeSeco", 7056},  {"escudoR", 19845},
        {"escudoX", 12127},    {"muerteG", 12127}, {"muerteE", 17640},   {"motor", 44100},     {"viento", 66150},
        {"paracaidas", 17640}, {"oleada", 30870},  {"explosion", 33075}, {"ambiente", 220500},
    };
    const auto& banco = Sonidos::Sintetizados();
    ASSERT_EQ(banco.size(), std::size(esperados));
    for (size_t i = 0; i < banco.size(); i++) {
        const auto& c = banco[i];
        SCOPED_TRACE(esperados[i].first);
        EXPECT_EQ(c->name(), esperados[i].first);
        EXPECT_EQ(c->sampleRate(), Sonidos::Hz);
        ASSERT_EQ(c->length(), esperados[i].second);
        auto s = c->samples();
        EXPECT_EQ(s.front(), 0.0f);
        EXPECT_EQ(s.back(), 0.0f);
        double energia = 0.0;
        for (float v : s) {
            ASSERT_LE(std::fabs(v), 1.0f);
            energia += static_cast<double>(v) * v;
        }
        EXPECT_GT(std::sqrt(energia / static_cast<double>(s.size())), 0.01) << "a recipe that makes silence";
    }
    EXPECT_EQ(Sonidos::Sintetizados()[0], Sonidos::Rifle);
    EXPECT_EQ(Sonidos::Sintetizados()[23], Sonidos::Ambiente);
    EXPECT_TRUE(Sonidos::Motor->loop() && Sonidos::Viento->loop() && Sonidos::Ambiente->loop());
    EXPECT_FALSE(Sonidos::Rifle->loop());

    // The one generator starts again from its seed: the same bank every time.
    auto rifle = std::vector<float>(Sonidos::Rifle->samples().begin(), Sonidos::Rifle->samples().end());
    auto explosion = std::vector<float>(Sonidos::Explosion->samples().begin(), Sonidos::Explosion->samples().end());
    Sonidos::Sintetizar();
    EXPECT_TRUE(std::equal(rifle.begin(), rifle.end(), Sonidos::Rifle->samples().begin()));
    EXPECT_TRUE(std::equal(explosion.begin(), explosion.end(), Sonidos::Explosion->samples().begin()));
}

TEST_F(SonidosTest, CrearRecortaYFundeSesentaYCuatroMuestras) {
    auto uno = Sonidos::Crear("uno", 1.0, [](double) { return 3.0f; }); // clamped to 1
    ASSERT_EQ(uno->length(), 22050);
    auto s = uno->samples();
    for (int j = 0; j < 64; j++) {
        EXPECT_FLOAT_EQ(s[j], j / 64.0f);
        EXPECT_FLOAT_EQ(s[22049 - j], j / 64.0f);
    }
    EXPECT_FLOAT_EQ(s[64], 1.0f);
    EXPECT_FLOAT_EQ(s[11000], 1.0f);

    // Shorter than two fades: the middle samples are faded from both ends.
    auto corto = Sonidos::Crear("corto", 100.0 / 22050.0, [](double) { return -1.0f; });
    ASSERT_EQ(corto->length(), 100);
    EXPECT_FLOAT_EQ(corto->samples()[50], -(50 / 64.0f) * (49 / 64.0f));
    EXPECT_FLOAT_EQ(corto->samples()[30], -(30 / 64.0f));
    EXPECT_EQ(Sonidos::Crear("nada", 0.0, [](double) { return 1.0f; })->length(), 0);

    // f sees t in seconds, once per sample in order.
    std::vector<double> tiempos;
    Sonidos::Crear("t", 3.0 / 22050.0, [&](double t) {
        tiempos.push_back(t);
        return 0.0f;
    });
    ASSERT_EQ(tiempos.size(), 3u);
    EXPECT_DOUBLE_EQ(tiempos[2], 2.0 / 22050.0);
}

// The amplitude of a frequency in a window of samples (Goertzel).
double amplitud(std::span<const float> x, double hz, int rate) {
    double w = 2.0 * 3.14159265358979323846 * hz / rate, c = 2.0 * std::cos(w), s1 = 0.0, s2 = 0.0;
    for (float v : x) {
        double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double p = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2.0 * std::sqrt(std::max(0.0, p)) / static_cast<double>(x.size());
}

TEST_F(SonidosTest, AmbienteMantieneSuVibratoSuaveHastaElFinalDelBucle) {
    Sonidos::Sintetizar();
    auto s = Sonidos::Ambiente->samples();
    // Near 9 s the second chord carries about 90 % of the mix: its 130.8 Hz root must still be a clean tone.
    auto ventana = s.subspan(static_cast<size_t>(9.0 * Sonidos::Hz), Sonidos::Hz / 2);
    double m = 0.5 + 0.5 * std::sin(2.0 * 3.14159265358979323846 * 9.25 / 10.0 - 3.14159265358979323846 / 2.0);
    EXPECT_GT(amplitud(ventana, 130.8, Sonidos::Hz), 0.8 * 0.12 * (1.0 - m));
}

// --- Pools and distance ---

TEST_F(SonidosTest, SonarEnEligeElGrupoYElVolumenPorLaDistancia) {
    iniciar();
    Object& jugador = Scene::create("Jugador");
    jugador.transform().setPosition(vec3(100.0f, 5.0f, -40.0f));
    Sonidos::Oyente = jugador;
    struct Caso {
        float distancia;
        bool lejana;
        float volumen; // 0: not played
    };
    const Caso casos[] = {
        {0.0f, false, 1.0f},
        {25.0f, false, 1.0f - 25.0f / 70.0f},         // 64 %
        {26.0f, true, 1.2f * (1.0f - 26.0f / 70.0f)}, // 1.2 x 0.629
        {69.0f, false, 0.0f},                         // 1.4 % is at or under the 2 % floor
        {70.0f, false, 0.0f},
        {200.0f, false, 0.0f},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.distancia);
        Scene::reset();
        iniciar();
        Object& j = Scene::create("Jugador");
        j.transform().setPosition(vec3(100.0f, 5.0f, -40.0f));
        Sonidos::Oyente = j;
        Sonidos::SonarEn(Sonidos::Impacto, vec3(100.0f, 5.0f, -40.0f + c.distancia), 1.0f, 1.5f);
        AudioSource* cerca = Sonidos::Fuente(0);
        AudioSource* lejos = Sonidos::FuenteLejana(0);
        ASSERT_TRUE(cerca && lejos);
        AudioSource* suena = c.volumen == 0.0f ? nullptr : c.lejana ? lejos : cerca;
        EXPECT_EQ(cerca->isPlaying(), suena == cerca);
        EXPECT_EQ(lejos->isPlaying(), suena == lejos);
        if (!suena) continue;
        EXPECT_EQ(suena->clip(), Sonidos::Impacto);
        EXPECT_NEAR(suena->volume(), c.volumen, 1e-5f);
        if (c.lejana) {
            EXPECT_GE(suena->pitch(), 1.5f * 0.9f);
            EXPECT_LE(suena->pitch(), 1.5f * 0.98f);
        } else {
            EXPECT_GE(suena->pitch(), 1.5f * 0.94f);
            EXPECT_LE(suena->pitch(), 1.5f * 1.06f);
        }
    }
    // Without a listener distances are measured from the origin; an absent clip is silent.
    Scene::reset();
    iniciar();
    Sonidos::SonarEn(Sonidos::Impacto, vec3(0.0f, 0.0f, 30.0f));
    EXPECT_TRUE(Sonidos::FuenteLejana(0)->isPlaying());
    Sonidos::SonarEn(nullptr, vec3(0.0f));
    Sonidos::Sonar(nullptr);
    EXPECT_FALSE(Sonidos::Fuente(0)->isPlaying());
}

TEST_F(SonidosTest, ElDecimoquintoSonidoCercanoCortaAlMasViejo) {
    iniciar();
    std::vector<Sonidos::Clip> clips;
    for (int i = 0; i < 15; i++) {
        std::string nombre = "c";
        nombre += std::to_string(i);
        clips.push_back(
            Sonidos::Crear(nombre, 1.0, [](double t) { return static_cast<float>(0.2 * std::sin(900 * t)); }));
        Sonidos::Sonar(clips.back(), 0.5f, 1.0f + 0.01f * i);
        fotograma(0.01f);
    }
    EXPECT_EQ(Sonidos::Fuente(0)->clip(), clips[14]);
    EXPECT_NEAR(Sonidos::Fuente(0)->pitch(), 1.14f, 1e-6f);
    EXPECT_LT(Sonidos::Fuente(0)->time(), 0.02f); // restarted, not carried on
    for (int i = 1; i < Sonidos::VocesCercanas; i++) {
        EXPECT_EQ(Sonidos::Fuente(i)->clip(), clips[static_cast<size_t>(i)]);
        EXPECT_TRUE(Sonidos::Fuente(i)->isPlaying());
        EXPECT_FALSE(Sonidos::Fuente(i)->loop());
    }
}

// --- Wind and footsteps ---

TEST_F(SonidosTest, VientoSubeYBajaADosPorSegundoYSoloSuenaPorEncimaDelUmbral) {
    iniciar();
    AudioSource* v = Sonidos::FuenteViento();
    fotograma(0.1f);
    Sonidos::VientoA(0.0f);
    EXPECT_FALSE(v->isPlaying()); // no gust at start-up
    EXPECT_EQ(v->clip(), Sonidos::Viento);
    fotograma(0.1f);
    Sonidos::VientoA(1.0f);
    EXPECT_NEAR(v->volume(), 0.2f, 1e-5f);
    EXPECT_TRUE(v->isPlaying());
    EXPECT_TRUE(v->loop());
    for (int i = 0; i < 10; i++) {
        fotograma(0.1f);
        Sonidos::VientoA(1.0f);
    }
    EXPECT_NEAR(v->volume(), 1.0f, 1e-5f);
    EXPECT_TRUE(v->isPlaying()); // loops past its 3 s? not yet, but it keeps playing as volume holds
    for (int i = 0; i < 4; i++) {
        fotograma(0.1f);
        Sonidos::VientoA(0.0f);
    }
    EXPECT_NEAR(v->volume(), 0.2f, 1e-5f);
    EXPECT_TRUE(v->isPlaying());
    fotograma(0.1f);
    Sonidos::VientoA(0.0f);
    EXPECT_FALSE(v->isPlaying());
}

// --- Recorded replacements ---

TEST_F(SonidosTest, GrabacionesReemplazanEnOrdenYLoQueFaltaQuedaSintetizado) {
    Recursos r;
    for (const char* n : {"fusil", "escudo_recarga", "recarga", "pasos_0", "pasos_1", "pasos_3"}) r.grabar(n);
    {
        std::ofstream roto(r.raiz / "Audio" / "plasma.wav", std::ios::binary);
        roto << "RIFF no es un sonido";
    }
    std::vector<std::string> avisos;
    logging::setSink([&](logging::Level, const std::string& l) { avisos.push_back(l); });
    iniciar();
    logging::setSink({});

    EXPECT_EQ(Sonidos::Rifle->name(), "fusil");
    EXPECT_EQ(Sonidos::AK, Sonidos::Rifle); // "ak" absent: the rifle as replaced
    EXPECT_EQ(Sonidos::Minigun, Sonidos::Rifle);
    EXPECT_EQ(Sonidos::Cohete, Sonidos::Lanzar); // "cohete" absent
    EXPECT_EQ(Sonidos::Lanzar->name(), "lanzar");
    EXPECT_FALSE(Sonidos::Explosion2);
    EXPECT_EQ(Sonidos::EscudoRecarga->name(), "escudo_recarga");
    EXPECT_EQ(Sonidos::Tele, Sonidos::EscudoRecarga); // "teletransporte" absent: the shield sound as replaced
    EXPECT_EQ(Sonidos::Recarga->name(), "recarga");
    EXPECT_EQ(Sonidos::Recarga->sampleRate(), 8000);
    EXPECT_EQ(Sonidos::RecargaFin->sampleRate(), Sonidos::Hz); // always the synthesised one
    EXPECT_EQ(Sonidos::RecargaEscopeta, Sonidos::Recarga);
    EXPECT_EQ(Sonidos::Plasma->name(), "plasma");          // the broken file is skipped...
    EXPECT_EQ(Sonidos::Plasma->sampleRate(), Sonidos::Hz); // ...and the synthesised one stays
    bool avisado = false;
    for (auto& a : avisos) avisado = avisado || a.find("plasma") != std::string::npos;
    EXPECT_TRUE(avisado);

    ASSERT_EQ(Sonidos::Pasos.size(), 3u);
    EXPECT_EQ(Sonidos::Pasos[0]->name(), "pasos_0");
    EXPECT_EQ(Sonidos::Pasos[1]->name(), "pasos_1");
    EXPECT_EQ(Sonidos::Pasos[2]->name(), "pasos_3");
    Sonidos::Paso(0.7f);
    AudioSource* f = Sonidos::Fuente(0);
    EXPECT_TRUE(f->isPlaying());
    EXPECT_NE(std::find(Sonidos::Pasos.begin(), Sonidos::Pasos.end(), f->clip()), Sonidos::Pasos.end());
    EXPECT_FLOAT_EQ(f->volume(), 0.7f);
    EXPECT_GE(f->pitch(), 0.9f);
    EXPECT_LE(f->pitch(), 1.1f);
}

// --- Music ---

TEST_F(SonidosTest, SinPistasCadaPantallaSuenaAmbienteASuVolumen) {
    iniciar();
    AudioSource* m = Sonidos::FuenteMusica();
    EXPECT_EQ(m->clip(), Sonidos::Ambiente);
    EXPECT_FALSE(m->isPlaying());
    musica(Pantalla::Menu, 0.1f);
    EXPECT_TRUE(m->isPlaying());
    EXPECT_TRUE(m->loop());
    EXPECT_FLOAT_EQ(m->volume(), 0.35f);
    musica(Pantalla::Combate, 0.2f); // toward 0.16 at 0.5 per second
    EXPECT_NEAR(Sonidos::VolumenMusica(), 0.25f, 1e-4f);
    musica(Pantalla::Combate, 1.0f);
    EXPECT_NEAR(m->volume(), 0.16f, 1e-5f);
    EXPECT_EQ(m->clip(), Sonidos::Ambiente);
    Sonidos::Victoria();
    musica(Pantalla::Victoria, 1.0f);
    EXPECT_NEAR(m->volume(), 0.42f, 1e-5f);
    EXPECT_EQ(m->clip(), Sonidos::Ambiente);
    EXPECT_TRUE(m->loop());
    // The victory level falls to 0 over its last 4 s.
    musica(Pantalla::Combate, 21.0f); // 22 s into the victory
    EXPECT_EQ(Sonidos::PantallaActual(), Pantalla::Victoria);
    EXPECT_NEAR(m->volume(), 0.42f * 3.0f / 4.0f, 0.01f);
    musica(Pantalla::Combate, 2.9f);
    EXPECT_EQ(Sonidos::PantallaActual(), Pantalla::Victoria);
    EXPECT_LT(m->volume(), 0.02f);
    musica(Pantalla::Combate, 0.2f); // 25 s after the victory began
    EXPECT_EQ(Sonidos::PantallaActual(), Pantalla::Combate);
    EXPECT_TRUE(m->isPlaying());
}

class MusicaConPistas : public SonidosTest {
protected:
    Recursos recursos;
    void SetUp() override {
        SonidosTest::SetUp();
        recursos.grabar("Musica/menu", 3.0);
        recursos.grabar("Musica/combate", 3.0);
        recursos.grabar("Musica/victoria", 2.0);
        iniciar();
    }
    AudioSource* m() { return Sonidos::FuenteMusica(); }
};

TEST_F(MusicaConPistas, CambiarDePantallaFundeYLuegoCambiaDePista) {
    EXPECT_EQ(m()->clip()->name(), "menu");
    musica(Pantalla::Menu, 0.1f);
    EXPECT_TRUE(m()->isPlaying());
    // 0.35 falls at 0.8 per second: about 0.43 s of fade before the combat track starts.
    musica(Pantalla::Combate, 0.4f);
    EXPECT_EQ(m()->clip()->name(), "menu");
    EXPECT_NEAR(m()->volume(), 0.03f, 1e-4f);
    musica(Pantalla::Combate, 0.05f);
    EXPECT_EQ(m()->clip()->name(), "combate");
    EXPECT_TRUE(m()->isPlaying());
    EXPECT_TRUE(m()->loop());
    musica(Pantalla::Combate, 1.0f);
    EXPECT_NEAR(m()->volume(), 0.16f, 1e-5f);
    // Looping tracks keep going past their end.
    musica(Pantalla::Combate, 4.0f);
    EXPECT_TRUE(m()->isPlaying());
}

TEST_F(MusicaConPistas, LaVictoriaSeImponeAlCombateVeinticincoSegundosPeroNoAlMenu) {
    musica(Pantalla::Combate, 1.0f);
    ASSERT_EQ(m()->clip()->name(), "combate");
    Sonidos::Victoria();
    musica(Pantalla::Combate, 0.5f);
    EXPECT_EQ(m()->clip()->name(), "victoria");
    EXPECT_FALSE(m()->loop());
    musica(Pantalla::Combate, 23.0f);
    EXPECT_EQ(Sonidos::PantallaActual(), Pantalla::Victoria);
    EXPECT_EQ(m()->clip()->name(), "victoria");
    // The 2 s victory recording has played once and stays silent.
    EXPECT_FALSE(m()->isPlaying());
    musica(Pantalla::Combate, 2.0f);
    EXPECT_EQ(Sonidos::PantallaActual(), Pantalla::Combate);
    EXPECT_EQ(m()->clip()->name(), "combate");
    EXPECT_TRUE(m()->isPlaying());

    // A victory asked for on its own starts one; the menu ends it at once (after the fade).
    musica(Pantalla::Victoria, 1.0f);
    EXPECT_EQ(m()->clip()->name(), "victoria");
    EXPECT_TRUE(m()->isPlaying());
    musica(Pantalla::Menu, 0.05f);
    EXPECT_EQ(Sonidos::PantallaActual(), Pantalla::Menu);
    musica(Pantalla::Menu, 1.0f);
    EXPECT_EQ(m()->clip()->name(), "menu");
}

TEST_F(MusicaConPistas, LosFundidosSiguenConElJuegoEnPausa) {
    musica(Pantalla::Menu, 0.1f);
    Time::setScale(0.0f);
    musica(Pantalla::Combate, 1.0f);
    EXPECT_EQ(m()->clip()->name(), "combate");
    EXPECT_GT(m()->volume(), 0.1f);
    Sonidos::Musica(false);
    EXPECT_FALSE(m()->isPlaying());
    Sonidos::Musica(true);
    EXPECT_TRUE(m()->isPlaying());
}

// --- Export ---

TEST_F(SonidosTest, ExportarEscribeCadaSonidoSintetizadoComoWav) {
    fs::path dir = fs::temp_directory_path() / ("tarvok_exportar_" + std::to_string(::getpid())) / "nuevo";
    fs::remove_all(dir.parent_path());
    Sonidos::Sintetizar();
    ASSERT_TRUE(Sonidos::Exportar(dir.string()));
    int archivos = 0;
    for (auto& e : fs::directory_iterator(dir)) archivos += e.path().extension() == ".wav";
    EXPECT_EQ(archivos, static_cast<int>(Sonidos::Sintetizados().size()));
    auto franco = AudioClip::loadFile((dir / "franco.wav").string());
    ASSERT_TRUE(franco);
    EXPECT_EQ(franco->sampleRate(), 22050);
    EXPECT_EQ(franco->length(), Sonidos::Francotirador->length());
    EXPECT_EQ(fs::file_size(dir / "plasmaE.wav"), 44u + 2u * static_cast<unsigned>(Sonidos::PlasmaElite->length()));
    fs::remove_all(dir.parent_path());
}

} // namespace
