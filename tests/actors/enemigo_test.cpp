// One alien at a time in the real valley, headless, with the match controller standing by (its frame does
// nothing while the game shows the defeat screen, so only the test drives the alien): the kind table and
// the mutant draw, walking and turning, the elite's bursts and the rock that withholds them, the shield
// first, death once and removal after 5 s, the run-over, and a server-driven alien that only reports.
#include "game/Prueba.h"

#include "actors/Enemigo.h"
#include "actors/Personaje.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/res/ResourcePaths.h"
#include "platform/util/Random.h"
#include "player/Proyectil.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <cmath>

namespace {

constexpr float kDt = 1.0f / 60.0f;

class EnemigoTest : public JuegoPrueba {
protected:
    void SetUp() override {
        resources::addRoot(TARVOK_RESOURCES);
        JuegoPrueba::SetUp();
        // The defeat screen: the match's frame runs nothing, the camera stays on the player's head.
        juego->estado = Juego::Estado::Derrota;
        Enemigo::Jefe = false;
        abatidos = 0;
        golpesRemotos.clear();
        Enemigo::Enlaces.Abatido = [this](Enemigo&) { abatidos++; };
        Enemigo::Enlaces.GolpeRemoto = [this](int id, float dano) { golpesRemotos.push_back({id, dano}); };
        Enemigo::Enlaces.Oleada = [] { return 1; };
        // The player on open ground.
        Yo().Reiniciar(juego->Suelo(yo.x, yo.z), 0.0f, true);
        Fotogramas(2);
    }
    void TearDown() override {
        Enemigo::Jefe = false;
        JuegoPrueba::TearDown();
    }

    // An alien `lejos` m in front of the player (toward +z).
    Enemigo& Frente(int tipo, float lejos, int idRemoto = -1) {
        return Enemigo::Crear(tipo, juego->Suelo(yo.x, yo.z + lejos), 1, idRemoto);
    }
    // n frames of the alien's local frame standing still (or walking along `dir`) with the target in range.
    int Quieto(Enemigo& e, int n, vec2 rumbo = vec2(0.0f), bool enRango = true) {
        int disparos = 0;
        for (int i = 0; i < n; i++) {
            size_t antes = Proyectil::Todos().size();
            e.Mover(rumbo, enRango, kDt);
            disparos += static_cast<int>(Proyectil::Todos().size() - antes);
            if (Proyectil::Todos().size() > antes) {
                const Proyectil& p = *Proyectil::Todos().back();
                ultimoTiro = {p.dano, glm::length(p.vel), p.color};
            }
            Fotogramas(1);
        }
        return disparos;
    }

    vec3 yo{-30.0f, 0.0f, -40.0f}; // open ground in the valley, away from the base and the river
    struct Tiro {
        float dano = 0.0f, rapidez = 0.0f;
        vec4 color{0.0f};
    } ultimoTiro; // the last shot Quieto saw leave
    int abatidos = 0;
    std::vector<std::pair<int, float>> golpesRemotos;
};

TEST(EnemigoFicha, TheKindTableByWave) {
    struct Caso {
        int tipo;
        bool mutante, jefe;
        int oleada;
        const char* nombre;
        const char* recurso;
        float escala, altura, velocidad, vida, escudo, radio;
        int arma;
        float danoDisparo, probSuelta;
    };
    const Caso casos[] = {
        {0, false, false, 7, "Grunon", "alien_parasito", 0.72f, 1.55f, 3.4f, 45.0f, 0.0f, 0.45f, 1, 12.0f, 0.3f},
        {1, false, false, 3, "Elite", "alien_ch44", 1.12f, 2.25f, 4.6f, 102.0f, 88.0f, 0.55f, 0, 14.0f, 0.55f},
        {1, true, false, 6, "Elite", "alien_mutante", 1.1f, 2.25f, 4.6f, 1.3f * 114.0f, 1.3f * 106.0f, 0.55f, 0, 14.0f,
         0.55f},
        {1, true, true, 6, "Elite", "alien_mutante", 1.54f, 3.15f, 4.6f, 4.0f * 1.3f * 114.0f, 2.5f * 1.3f * 106.0f,
         0.55f, 0, 14.0f, 0.55f},
    };
    for (const Caso& c : casos) {
        Enemigo::Ficha f = Enemigo::FichaDe(c.tipo, c.mutante, c.jefe, c.oleada);
        SCOPED_TRACE(c.recurso + std::string(c.jefe ? " boss" : ""));
        EXPECT_EQ(f.Nombre, c.nombre);
        EXPECT_EQ(f.Recurso, c.recurso);
        EXPECT_FLOAT_EQ(f.Escala, c.escala);
        EXPECT_FLOAT_EQ(f.Altura, c.altura);
        EXPECT_FLOAT_EQ(f.Velocidad, c.velocidad);
        EXPECT_FLOAT_EQ(f.Vida, c.vida);
        EXPECT_FLOAT_EQ(f.Escudo, c.escudo);
        EXPECT_FLOAT_EQ(f.Radio, c.radio);
        EXPECT_EQ(f.Arma, c.arma);
        EXPECT_FLOAT_EQ(f.DanoDisparo, c.danoDisparo);
        EXPECT_FLOAT_EQ(f.ProbSuelta, c.probSuelta);
    }
}

TEST_F(EnemigoTest, CreatedArmedOnTheAlienLayerWithABodyAndItsHeights) {
    Enemigo& e = Frente(Enemigo::Elite, 20.0f);
    EXPECT_EQ(Enemigo::Todos().size(), 1u);
    EXPECT_EQ(e.object().name(), "Elite");
    EXPECT_EQ(e.object().layer(), Jugador::CapaEnemigo);
    EXPECT_EQ(e.Id(), -1);
    EXPECT_FALSE(e.Remoto);
    EXPECT_FLOAT_EQ(e.Vida, 94.0f);
    EXPECT_FLOAT_EQ(e.Escudo, 76.0f);
    EXPECT_FLOAT_EQ(e.EscudoMax, 76.0f);
    EXPECT_GE(e.Fase, 0.0f);
    EXPECT_LT(e.Fase, 6.2832f);
    EXPECT_FLOAT_EQ(e.AlturaCabeza(), 0.86f * 2.25f);
    EXPECT_EQ(e.Centro(), e.Base() + vec3(0.0f, 1.35f, 0.0f));
    // The first shot waits 3-5 s.
    EXPECT_GE(e.ProximoDisparo() - Time::now(), 3.0f);
    EXPECT_LE(e.ProximoDisparo() - Time::now(), 5.0f);
    // The art pack's body, holding the rifle.
    ASSERT_NE(e.Modelo(), nullptr);
    EXPECT_FALSE(e.Modelo()->Capsula());
    EXPECT_EQ(e.Modelo()->ArmaTipo(), 0);
    // A ray at its chest finds it as the victim.
    Hit h;
    ASSERT_TRUE(Physics::raycast(e.Centro() + vec3(0, 0, -5), math::kForward, 10.0f, h));
    EXPECT_EQ(Blanco::De(*h.object), &e);
}

TEST_F(EnemigoTest, ElitesBecomeMutantsFromWaveSixAboutFortyPercentOfTheTimeAndAlwaysUnderTheBossFlag) {
    Random::global().setSeed(1234);
    auto mutantes = [&](int oleada, int n) {
        int m = 0;
        for (int i = 0; i < n; i++) {
            Enemigo& e = Enemigo::Crear(Enemigo::Elite, juego->Suelo(yo.x + 0.1f * i, yo.z + 30.0f), oleada);
            if (e.Mutante) m++;
        }
        Enemigo::Limpiar();
        Fotogramas(1);
        return m;
    };
    EXPECT_EQ(mutantes(5, 100), 0);
    int m = mutantes(6, 200);
    EXPECT_GT(m, 50);
    EXPECT_LT(m, 110);
    Enemigo::Jefe = true;
    Enemigo& jefe = Frente(Enemigo::Elite, 30.0f);
    EXPECT_TRUE(jefe.Mutante && jefe.EsJefe);
    EXPECT_FLOAT_EQ(jefe.Altura(), 3.15f);
    EXPECT_FLOAT_EQ(jefe.Vida, 4.0f * 1.3f * 94.0f);
    // The boss flag makes grunts no bosses.
    EXPECT_FALSE(Frente(Enemigo::Grunon, 32.0f).EsJefe);
}

TEST_F(EnemigoTest, WalksOnTheGroundAtItsSpeedAndTurnsToThePlayerAt220DegreesASecond) {
    Enemigo& e = Frente(Enemigo::Grunon, 25.0f);
    vec3 antes = e.Base();
    ASSERT_FLOAT_EQ(e.RotY(), 0.0f); // facing away from the player, who stands at -z
    Quieto(e, 30, vec2(1.0f, 0.0f), false);
    vec3 p = e.Base();
    EXPECT_NEAR(p.x - antes.x, 3.4f * 0.5f, 0.01f);
    EXPECT_NEAR(p.z, antes.z, 1e-4f);
    EXPECT_NEAR(p.y, juego->Altura(p.x, p.z), 1e-4f);
    EXPECT_NEAR(std::abs(e.RotY()), 110.0f, 0.5f);
    Quieto(e, 60);
    // Now it faces the player: the heading toward him, within a degree.
    vec3 hacia = Yo().transform().position() - e.Base();
    EXPECT_NEAR(std::abs(math::deltaAngle(e.RotY(), std::atan2(hacia.x, hacia.z) * math::kRad2Deg)), 0.0f, 1.0f);
    EXPECT_GT(glm::dot(e.Frente(), glm::normalize(vec3(hacia.x, 0, hacia.z))), 0.99f);
}

TEST_F(EnemigoTest, AnEliteFiresBurstsOfThreeAndARockBetweenHoldsTheBurstBack) {
    Enemigo& e = Frente(Enemigo::Elite, 18.0f);
    // Wait for the first shot, then time the shots that follow.
    std::vector<float> tiempos;
    for (int i = 0; i < 60 * 9 && tiempos.size() < 4; i++)
        if (Quieto(e, 1) > 0) tiempos.push_back(Time::now());
    ASSERT_EQ(tiempos.size(), 4u);
    EXPECT_NEAR(tiempos[1] - tiempos[0], 0.18f, kDt + 1e-3f);
    EXPECT_NEAR(tiempos[2] - tiempos[1], 0.18f, kDt + 1e-3f);
    EXPECT_GE(tiempos[3] - tiempos[2], 1.9f - 1e-3f);
    EXPECT_LE(tiempos[3] - tiempos[2], 2.9f + kDt + 1e-3f);
    EXPECT_EQ(e.RafagaRestante(), 2);
    // The plasma is the elite's: blue, 14 damage, 28 m/s toward the player.
    EXPECT_FLOAT_EQ(ultimoTiro.dano, 14.0f);
    EXPECT_NEAR(ultimoTiro.rapidez, 28.0f, 1e-3f);
    EXPECT_EQ(ultimoTiro.color, vec4(0.35f, 0.65f, 1.0f, 1.0f));

    // A rock between them: no shot, another look every 0.6 s, the burst's count kept.
    vec3 medio = 0.5f * (e.Centro() + Yo().Cam->transform().position());
    Object& roca = Mundo::Pieza(Mundo::Cubo, medio, vec3(4.0f), Paleta::Opaco(vec4(0.5f), 0.0f, 0.2f), true);
    EXPECT_EQ(Quieto(e, 60), 0);
    EXPECT_EQ(e.RafagaRestante(), 2);
    EXPECT_GT(e.ProximoDisparo(), Time::now());
    EXPECT_LE(e.ProximoDisparo() - Time::now(), 0.6f + 1e-3f);
    Scene::destroy(roca);
    Fotogramas(1);
    EXPECT_EQ(Quieto(e, 60), 2); // the rest of the burst, then the pause
    EXPECT_EQ(e.RafagaRestante(), 3);
}

TEST_F(EnemigoTest, GruntsFireSingleShotsAndNobodyFiresOutOfRangeOrAtADeadPlayer) {
    Enemigo& e = Frente(Enemigo::Grunon, 15.0f);
    EXPECT_EQ(Quieto(e, 60 * 6, vec2(0.0f), false), 0);
    int n = Quieto(e, 60 * 8);
    EXPECT_GE(n, 3); // at once (it was due), then every 1.9-3.2 s
    EXPECT_LE(n, 5);
    EXPECT_FLOAT_EQ(ultimoTiro.dano, 12.0f);
    EXPECT_NEAR(ultimoTiro.rapidez, 22.0f, 1e-3f);
    EXPECT_EQ(ultimoTiro.color, vec4(0.45f, 1.0f, 0.35f, 1.0f));
    Yo().Matar();
    EXPECT_EQ(Quieto(e, 60 * 4), 0);
}

TEST_F(EnemigoTest, TheShieldTakesHitsFirstFlashesAndComesBackAfterFiveSeconds) {
    Enemigo& e = Frente(Enemigo::Elite, 20.0f);
    float vida = e.Vida;
    e.Escudo = 10.0f;
    e.Recibir(25.0f, e.Centro());
    EXPECT_FLOAT_EQ(e.Escudo, 0.0f);
    EXPECT_FLOAT_EQ(e.Vida, vida - 15.0f);
    EXPECT_NEAR(e.BurbujaAlfa(), 0.45f, 1e-3f);
    Quieto(e, 20, vec2(0.0f), false);
    EXPECT_FLOAT_EQ(e.BurbujaAlfa(), 0.0f);
    // Without shield the hit goes to health.
    e.Recibir(10.0f, e.Centro());
    EXPECT_FLOAT_EQ(e.Vida, vida - 25.0f);
    // Five quiet seconds later the shield grows at 30 a second, up to its maximum.
    Quieto(e, 60 * 5 - 30, vec2(0.0f), false);
    EXPECT_FLOAT_EQ(e.Escudo, 0.0f);
    Quieto(e, 60, vec2(0.0f), false);
    EXPECT_NEAR(e.Escudo, 30.0f * 0.5f, 1.0f);
    Quieto(e, 60 * 3, vec2(0.0f), false);
    EXPECT_FLOAT_EQ(e.Escudo, e.EscudoMax);
}

TEST_F(EnemigoTest, AKilledAlienScoresOnceFallsAndGoesFiveSecondsLater) {
    Enemigo& e = Frente(Enemigo::Grunon, 20.0f);
    Ref<Enemigo> ref = &e;
    vec3 antes = e.Base();
    e.Recibir(30.0f, e.Centro());
    // Pushed 6 cm away from the player.
    EXPECT_NEAR(glm::distance(vec2(e.Base().x, e.Base().z), vec2(antes.x, antes.z)), 0.06f, 1e-3f);
    EXPECT_TRUE(e.Vivo());
    e.Recibir(30.0f, e.Centro());
    EXPECT_FALSE(e.Vivo());
    EXPECT_TRUE(Enemigo::Todos().empty());
    EXPECT_EQ(abatidos, 1);
    EXPECT_FALSE(e.object().get<Collider>()->enabled());
    // Hits and the run-over on the dead change nothing.
    e.Recibir(30.0f, e.Centro());
    e.Atropellar();
    EXPECT_EQ(abatidos, 1);
    Fotogramas(60 * 5 - 10);
    EXPECT_TRUE(ref);
    EXPECT_TRUE(ref->Modelo()->Muerto());
    Fotogramas(12);
    EXPECT_FALSE(ref);
}

TEST_F(EnemigoTest, RunOverKillsALocalAlienAndLeavesAServerOneAlone) {
    Enemigo& local = Frente(Enemigo::Elite, 20.0f);
    local.Atropellar();
    EXPECT_FALSE(local.Vivo());
    EXPECT_FLOAT_EQ(local.Escudo, 0.0f);
    EXPECT_EQ(abatidos, 1);
    Enemigo& remoto = Frente(Enemigo::Elite, 24.0f, 9);
    remoto.Atropellar();
    EXPECT_TRUE(remoto.Vivo());
}

TEST_F(EnemigoTest, AServerAlienReportsHitsEasesToTheServersPoseAndDiesOnlyOnItsWord) {
    Enemigo& e = Frente(Enemigo::Elite, 20.0f, 42);
    EXPECT_TRUE(e.Remoto);
    EXPECT_EQ(Enemigo::ConId(42), &e);
    EXPECT_EQ(Enemigo::ConId(-1), nullptr);
    float vida = e.Vida, escudo = e.Escudo;
    for (int i = 0; i < 20; i++) e.Recibir(300.0f, e.Centro());
    ASSERT_EQ(golpesRemotos.size(), 20u);
    EXPECT_EQ(golpesRemotos[0], std::make_pair(42, 300.0f));
    EXPECT_TRUE(e.Vivo());
    EXPECT_FLOAT_EQ(e.Vida, vida);
    EXPECT_FLOAT_EQ(e.Escudo, escudo);
    EXPECT_GT(e.BurbujaAlfa(), 0.0f);

    // Each frame closes the share 10 dt of what is left of the gap; the heading turns at 300 degrees a second.
    vec3 desde = e.Base();
    e.EstadoServidor(desde + vec3(10.0f, 0.0f, 0.0f), 90.0f);
    e.ActualizarRemoto(0.05f);
    EXPECT_NEAR(e.Base().x - desde.x, 5.0f, 1e-3f);
    EXPECT_NEAR(e.RotY(), 15.0f, 1e-3f);
    for (int i = 0; i < 40; i++) e.ActualizarRemoto(kDt);
    EXPECT_NEAR(e.Base().x - desde.x, 10.0f, 1e-2f);
    EXPECT_NEAR(e.RotY(), 90.0f, 1e-3f);

    e.MorirRemoto();
    EXPECT_FALSE(e.Vivo());
    EXPECT_EQ(Enemigo::ConId(42), nullptr);
    EXPECT_EQ(abatidos, 0); // no score, no drop
}

TEST_F(EnemigoTest, LimpiarTakesTheLivingAndTheDead) {
    Frente(Enemigo::Grunon, 20.0f);
    Frente(Enemigo::Elite, 24.0f).Recibir(1000.0f, vec3(0.0f));
    EXPECT_EQ(Enemigo::Todos().size(), 1u);
    Enemigo::Limpiar();
    EXPECT_TRUE(Enemigo::Todos().empty());
    Fotogramas(1);
    EXPECT_EQ(Scene::find("Grunon"), nullptr);
    EXPECT_EQ(Scene::find("Elite"), nullptr);
}

} // namespace
