// Remote players: the shared server-clock estimate and the replay delay, how samples are kept, the pose
// replayed between and past them, stances, the bodies the roster makes and removes, death, respawn, the plane,
// the parachute and driving, the local player's hits, and smooth motion through a jittery link.
#include "Prueba.h"

#include "actors/Personaje.h"
#include "game/JugadorRemoto.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PrimitiveColliders.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"
#include "platform/util/Random.h"
#include "reglas/DefArma.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <string>

namespace {

using Modo = Juego::Modo;
using Muestra = JugadorRemoto::Muestra;

class RemotoTest : public JuegoPrueba {
protected:
    void SetUp() override {
        JuegoPrueba::SetUp();
        JugadorRemoto::ReiniciarReloj();
    }

    // The server clock reads one second behind ours from now on: a sample of server time 1 shows now.
    void RelojFijo() { JugadorRemoto::Reloj(1.0f, Time::now()); }

    JugadorRemoto& Ana() { return JugadorRemoto::Crear(5, "Ana", 3, 1); }

    // A standing, living sample of r at server time ts.
    static void Muestrear(JugadorRemoto& r, vec3 p, float ts, float yaw = 0.0f, int anim = 0) {
        r.Estado(p, yaw, 0.0f, 0, true, 100.0f, 0.0f, anim, ts);
    }
};

const char* kLista = R"({"t":"lista","ids":[1,5,6],"apodos":["Tester_1","Ana","Luis"],"colores":[0,3,9],
    "bajas":[0,0,0],"muertes":[0,0,0],"puntos":[0,0,0],"equipos":[0,0,1],"avatares":[0,1,4]})";

// --- The clock ---

TEST_F(RemotoTest, ClockTakesTheFastestDeliveryAndDriftsUpSlowly) {
    EXPECT_TRUE(std::isnan(JugadorRemoto::Desfase()));
    // No estimate yet: a server time reads as the local clock; ts <= 0 changes nothing.
    EXPECT_FLOAT_EQ(JugadorRemoto::Ahora(5.0f), Time::now());
    JugadorRemoto::Reloj(0.0f, 50.0f);
    JugadorRemoto::Reloj(-3.0f, 50.0f);
    EXPECT_TRUE(std::isnan(JugadorRemoto::Desfase()));

    // The first snapshot sets the offset exactly; 50 ms faster lowers it at once, 50 ms slower by 0.5 ms.
    JugadorRemoto::Reloj(10.0f, 100.0f);
    EXPECT_FLOAT_EQ(JugadorRemoto::Desfase(), 90.0f);
    EXPECT_FLOAT_EQ(JugadorRemoto::Ahora(12.0f), 102.0f);
    JugadorRemoto::Reloj(11.0f, 100.95f);
    EXPECT_NEAR(JugadorRemoto::Desfase(), 89.95f, 1e-4f);
    JugadorRemoto::Reloj(12.0f, 102.0f);
    EXPECT_NEAR(JugadorRemoto::Desfase(), 89.9505f, 1e-4f);

    // A welcome starts afresh.
    JugadorRemoto::ReiniciarReloj();
    EXPECT_TRUE(std::isnan(JugadorRemoto::Desfase()));
    EXPECT_FLOAT_EQ(JugadorRemoto::Demora(), 0.0f);
}

TEST_F(RemotoTest, DelayRisesFastOnALateSnapshotAndSettlesAtTheFloor) {
    JugadorRemoto::Reloj(10.0f, 100.0f);
    EXPECT_FLOAT_EQ(JugadorRemoto::Retraso(), 0.15f);
    // One snapshot 0.3 s late: the offset moves up by 0.003, the delay jumps to 0.0891.
    JugadorRemoto::Reloj(11.0f, 101.3f);
    EXPECT_NEAR(JugadorRemoto::Desfase(), 90.003f, 1e-4f);
    EXPECT_NEAR(JugadorRemoto::Demora(), 0.0891f, 1e-4f);
    EXPECT_NEAR(JugadorRemoto::Retraso(), 0.23365f, 1e-4f);
    // A steady delay afterwards: the smoothed delay falls slowly and the replay delay returns to 0.15 s.
    float ts = 11.0f;
    for (int i = 0; i < 400; i++) {
        ts += 1.0f / 12.0f;
        JugadorRemoto::Reloj(ts, ts + 90.003f);
    }
    EXPECT_LT(JugadorRemoto::Demora(), 0.02f);
    EXPECT_FLOAT_EQ(JugadorRemoto::Retraso(), 0.15f);
    // A link that is always slow still caps the replay delay at 0.4 s.
    for (int i = 0; i < 100; i++) {
        ts += 1.0f / 12.0f;
        JugadorRemoto::Reloj(ts, ts + 90.003f + (i % 2 ? 1.0f : 0.0f));
    }
    EXPECT_FLOAT_EQ(JugadorRemoto::Retraso(), 0.4f);
}

// --- Samples ---

TEST_F(RemotoTest, SamplesKeepTheirOrderAndAtMostThirty) {
    RelojFijo();
    JugadorRemoto& r = Ana();
    // The first sample places him at once, facing its way.
    Muestrear(r, vec3(3, 0, 4), 1.0f, 90.0f);
    EXPECT_EQ(r.transform().position(), vec3(3, 0, 4));
    EXPECT_NEAR(r.Yaw(), 90.0f, 0.01f);
    ASSERT_EQ(r.Muestras().size(), 1u);
    EXPECT_FLOAT_EQ(r.Muestras()[0].t, JugadorRemoto::Ahora(1.0f));
    // A repeated snapshot adds nothing; an earlier time is stored 1 ms after the newest.
    Muestrear(r, vec3(3.1f, 0, 4), 1.0003f);
    EXPECT_EQ(r.Muestras().size(), 1u);
    Muestrear(r, vec3(3.2f, 0, 4), 0.5f);
    ASSERT_EQ(r.Muestras().size(), 2u);
    EXPECT_NEAR(r.Muestras()[1].t - r.Muestras()[0].t, 0.001f, 1e-4f);
    // Never more than 30, the oldest going first.
    for (int i = 0; i < 40; i++) Muestrear(r, vec3(3, 0, 4), 2.0f + 0.1f * static_cast<float>(i));
    ASSERT_EQ(r.Muestras().size(), JugadorRemoto::MaxMuestras);
    EXPECT_NEAR(r.Muestras().back().t - r.Muestras().front().t, 2.9f, 1e-3f);
}

TEST_F(RemotoTest, ALongJumpSnapsWithTheTeleportFlashAndAShortOneDoesNot) {
    RelojFijo();
    JugadorRemoto& r = Ana();
    Muestrear(r, vec3(0, 0, 0), 1.0f);
    Muestrear(r, vec3(19, 0, 0), 1.1f);
    EXPECT_EQ(r.Muestras().size(), 2u);
    EXPECT_EQ(Scene::find("Teletransporte"), nullptr);
    Muestrear(r, vec3(19, 0, 25), 1.2f);
    ASSERT_EQ(r.Muestras().size(), 1u);
    EXPECT_EQ(r.transform().position(), vec3(19, 0, 25));
    Object* flash = Scene::find("Teletransporte");
    ASSERT_NE(flash, nullptr);
    EXPECT_NEAR(glm::distance(flash->transform().position(), vec3(19, 1.2f, 25)), 0.0f, 1e-3f);
}

TEST_F(RemotoTest, BoardingAndRidingThePlaneFlashNothingButLandingFarAwayOnFootDoes) {
    EnPartida(Modo::Batalla);
    Recibir(kLista);
    Recibir(R"({"t":"s","ts":5,"j":[5,10,0,10,0,0,0,0,100,0,1,5]})");
    JugadorRemoto& ana = *JugadorRemoto::ConId(5);
    // Snapshots come a tenth of a second apart (samples of one instant are one).
    Fotogramas(6);
    // The lobby puts everyone aboard, 150 m away and up; then the plane jumps to its route's start.
    Recibir(R"({"t":"s","ts":6,"j":[5,100,150,-150,0,0,0,0,100,0,1,6],"av":[5]})");
    Fotogramas(6);
    Recibir(R"({"t":"s","ts":7,"j":[5,-160,150,0,0,0,0,0,100,0,1,7],"av":[5]})");
    EXPECT_EQ(Scene::find("Teletransporte"), nullptr);
    EXPECT_TRUE(ana.Muestras().empty());
    EXPECT_EQ(ana.transform().position(), vec3(-160, 150, 0));
    // Out of the plane: the first sample places him where he jumped, without a flash.
    Fotogramas(6);
    Recibir(R"({"t":"s","ts":7.1,"j":[5,-150,148,0,0,0,0,0,100,0,1,7.1]})");
    EXPECT_FALSE(ana.EnAvion());
    EXPECT_EQ(Scene::find("Teletransporte"), nullptr);
    EXPECT_EQ(ana.Muestras().size(), 1u);
    // A jump of more than 20 m after that is a teleport again.
    Fotogramas(6);
    Recibir(R"({"t":"s","ts":7.2,"j":[5,-120,0,0,0,0,0,0,100,0,1,7.2]})");
    EXPECT_NE(Scene::find("Teletransporte"), nullptr);
}

TEST_F(RemotoTest, StanceCodesGiveCrouchProneRollAndTheAimPoint) {
    struct Caso {
        int anim;
        bool agachado, tendido, rodando;
        int lado;
        float centro, cabeza;
    };
    const Caso casos[] = {
        {0, false, false, false, 0, 1.15f, 1.5f}, {1, false, false, false, 0, 1.15f, 1.5f},
        {2, true, false, false, 0, 0.8f, 1.02f},  {3, true, false, false, 0, 0.8f, 1.02f},
        {4, true, true, false, 0, 0.3f, 1.02f},   {5, true, true, false, 0, 0.3f, 1.02f},
        {6, false, false, true, 0, 1.15f, 1.5f},  {7, false, false, true, -1, 1.15f, 1.5f},
        {8, false, false, true, 1, 1.15f, 1.5f},
    };
    RelojFijo();
    JugadorRemoto& r = Ana();
    float ts = 1.0f;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.anim);
        Muestrear(r, vec3(2, 1, 2), ts += 0.1f, 0.0f, c.anim);
        EXPECT_EQ(r.Agachado, c.agachado);
        EXPECT_EQ(r.Tendido, c.tendido);
        EXPECT_EQ(r.Rodando, c.rodando);
        EXPECT_EQ(r.LadoRodar, c.lado);
        EXPECT_NEAR(r.Centro().y, 1.0f + c.centro, 1e-5f);
        EXPECT_FLOAT_EQ(r.AlturaCabeza(), c.cabeza);
    }
}

TEST_F(RemotoTest, OnlyHandHeldWeaponsChangeWhatTheBodyHolds) {
    RelojFijo();
    JugadorRemoto& r = Ana();
    EXPECT_EQ(r.ArmaTipo, -1);
    r.Estado(vec3(0), 0, 0, Tipo(TipoArma::Escopeta), true, 100, 0, 0, 1.0f);
    EXPECT_EQ(r.ArmaTipo, Tipo(TipoArma::Escopeta));
    ASSERT_NE(r.Cuerpo(), nullptr);
    EXPECT_EQ(r.Cuerpo()->ArmaTipo(), Tipo(TipoArma::Escopeta));
    r.Estado(vec3(0), 0, 0, Tipo(TipoArma::Granada), true, 100, 0, 0, 1.1f);
    EXPECT_EQ(r.ArmaTipo, Tipo(TipoArma::Escopeta));
}

// --- The pose replayed ---

TEST_F(RemotoTest, PoseInterpolatesTurnsTheShortWayAndBrakesItsExtrapolation) {
    std::deque<Muestra> m = {{1.0f, vec3(0, 0, 0), 350.0f, -10.0f},
                             {1.1f, vec3(1, 0, 0), 10.0f, 10.0f},
                             {1.2f, vec3(2, 0, 0), 20.0f, 10.0f}};
    // Before the oldest: the oldest, standing still.
    JugadorRemoto::Pose p = JugadorRemoto::PoseEn(m, 0.5f);
    EXPECT_EQ(p.P, vec3(0));
    EXPECT_EQ(p.W, vec3(0));
    // Halfway between the first two: 350 to 10 turns through 0, not through 180.
    p = JugadorRemoto::PoseEn(m, 1.05f);
    EXPECT_NEAR(p.P.x, 0.5f, 1e-4f);
    EXPECT_NEAR(std::fmod(p.yaw + 360.0f, 360.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(p.pitch, 0.0f, 1e-3f);
    EXPECT_NEAR(p.W.x, 10.0f, 1e-3f);
    // The newest sample 0.2 s old: the extrapolation stops at e = 0.12, 0.0912 s of motion.
    p = JugadorRemoto::PoseEn(m, 1.4f);
    EXPECT_NEAR(p.P.x, 2.0f + 10.0f * 0.0912f, 1e-3f);
    EXPECT_FLOAT_EQ(p.yaw, 20.0f);
    // One sample alone is held.
    p = JugadorRemoto::PoseEn({m.back()}, 5.0f);
    EXPECT_EQ(p.P, vec3(2, 0, 0));
    EXPECT_EQ(p.W, vec3(0));
}

// A runner at 5 m/s along x (zig-zagging in z), sampled twelve times a second and delivered 150 ms late,
// give or take 5 %: the body shows the path a replay delay behind, without jumps.
TEST_F(RemotoTest, MotionStaysSmoothThroughAJitteryLink) {
    JugadorRemoto& r = Ana();
    Random azar(7);
    auto camino = [](float ts) { return vec3(5.0f * ts, 0.0f, 2.0f * std::sin(0.8f * ts)); };
    // Sample k has server time 1 + k/12 and reaches us 150 ms +- 5 % after it was taken, never before the
    // one ahead of it.
    const float inicio = Time::now();
    int k = 0;
    float llega = 0.0f;
    auto siguiente = [&] {
        float ts = 1.0f + static_cast<float>(k) / 12.0f;
        llega = std::max(llega, inicio + (ts - 1.0f) + 0.15f * (1.0f + azar.range(-0.05f, 0.05f)));
        return ts;
    };
    float ts = siguiente();
    std::vector<vec3> vistos;
    float peor = 0.0f;
    for (int f = 0; f < 600; f++) {
        while (llega <= Time::now()) {
            JugadorRemoto::Reloj(ts, Time::now());
            Muestrear(r, camino(ts), ts, 90.0f, 1);
            k++;
            ts = siguiente();
        }
        Fotogramas(1);
        if (f < 120) continue;
        // What the body shows against where the runner was at the server time being replayed.
        float mostrado = Time::now() - JugadorRemoto::Retraso() - JugadorRemoto::Desfase();
        vistos.push_back(r.transform().position());
        peor = std::max(peor, glm::distance(vistos.back(), camino(mostrado)));
    }
    // Jitter shows as a change of the step from one frame to the next; the path's own curve is far below.
    float sacudida = 0.0f;
    for (size_t i = 2; i < vistos.size(); i++)
        sacudida = std::max(sacudida, glm::length(vistos[i] - 2.0f * vistos[i - 1] + vistos[i - 2]));
    RecordProperty("error_max_m", std::to_string(peor));
    RecordProperty("sacudida_max_m", std::to_string(sacudida));
    std::printf("error %.4f m, sacudida %.5f m, retraso %.3f s\n", peor, sacudida, JugadorRemoto::Retraso());
    EXPECT_LT(peor, 0.4f);
    EXPECT_LT(sacudida, 0.01f);
    EXPECT_LE(JugadorRemoto::Retraso(), 0.2f);
    EXPECT_GT(glm::length(r.VelSuave()), 4.0f);
}

// --- Bodies of the roster ---

TEST_F(RemotoTest, TheRosterMakesBodiesAndTakesThemAway) {
    EnPartida(Modo::Todos);
    Recibir(kLista);
    ASSERT_EQ(JugadorRemoto::Todos().size(), 2u);
    JugadorRemoto* ana = JugadorRemoto::ConId(5);
    ASSERT_NE(ana, nullptr);
    EXPECT_EQ(JugadorRemoto::Todos()[0], ana); // creation order
    EXPECT_EQ(ana->object().name(), "Remoto_Ana");
    EXPECT_EQ(ana->object().layer(), Jugador::CapaRemoto);
    EXPECT_EQ(ana->Avatar, 1);
    EXPECT_EQ(ana->Color, 3);
    ASSERT_NE(ana->Capsula(), nullptr);
    EXPECT_FLOAT_EQ(ana->Capsula()->height(), 1.85f);
    EXPECT_FLOAT_EQ(ana->Capsula()->radius(), 0.42f);
    EXPECT_FLOAT_EQ(ana->Capsula()->center().y, 0.92f);
    ASSERT_NE(ana->Cuerpo(), nullptr);
    EXPECT_EQ(ana->Cuerpo()->object().layer(), Jugador::CapaRemoto);
    ASSERT_NE(ana->Paracaidas(), nullptr);
    EXPECT_FALSE(ana->Paracaidas()->activeSelf());
    EXPECT_EQ(JugadorRemoto::ConId(1), nullptr); // ourselves

    // The same roster again makes nobody new; one without Luis takes his body away.
    Recibir(kLista);
    EXPECT_EQ(JugadorRemoto::Todos().size(), 2u);
    Ref<JugadorRemoto> luis = JugadorRemoto::ConId(6);
    Recibir(R"({"t":"lista","ids":[1,5],"apodos":["Tester_1","Ana"],"colores":[0,3],"bajas":[0,0],
        "muertes":[0,0],"puntos":[0,0]})");
    EXPECT_EQ(JugadorRemoto::Todos().size(), 1u);
    EXPECT_EQ(JugadorRemoto::ConId(6), nullptr);
    Fotogramas(1);
    EXPECT_FALSE(luis);

    // "sale" takes the player too; leaving the match takes everybody.
    Recibir(kLista);
    Recibir(R"({"t":"sale","id":6,"apodo":"Luis"})");
    EXPECT_EQ(JugadorRemoto::ConId(6), nullptr);
    EXPECT_EQ(juego->Feed.back().Texto, "Luis abandonó la operación");
    juego->IrAlMenu();
    EXPECT_TRUE(JugadorRemoto::Todos().empty());
}

TEST_F(RemotoTest, DeathRespawnPlaneParachuteAndDrivingSwitchTheCapsule) {
    EnPartida(Modo::Batalla);
    Recibir(kLista);
    Recibir(R"({"t":"s","ts":5,"j":[5,10,0,10,0,0,0,0,100,0,1,5]})");
    JugadorRemoto& ana = *JugadorRemoto::ConId(5);
    EXPECT_TRUE(ana.Capsula()->enabled());

    // Killed: the body falls, the capsule goes off; the body falls away from the killer.
    Recibir(R"({"t":"s","ts":5.1,"j":[5,10,0,10,0,0,0,0,0,0,0,5.1]})");
    EXPECT_FALSE(ana.Vivo());
    EXPECT_FALSE(ana.Capsula()->enabled());
    Fotogramas(1);
    EXPECT_TRUE(ana.Cuerpo()->Muerto());
    // A hit on a dead player is not reported.
    Yo().MarcaImpacto = 0.0f;
    ana.Golpear(30.0f, ana.Centro(), 0, false);
    EXPECT_FLOAT_EQ(Yo().MarcaImpacto, 0.0f);

    // Back far away: he stands up there at once, the capsule on again.
    Recibir(R"({"t":"s","ts":8,"j":[5,60,0,60,0,0,0,0,100,0,1,8]})");
    EXPECT_TRUE(ana.Vivo());
    EXPECT_TRUE(ana.Capsula()->enabled());
    EXPECT_EQ(ana.transform().position(), vec3(60, 0, 60));
    EXPECT_TRUE(ana.Muestras().empty());
    Fotogramas(1);
    EXPECT_FALSE(ana.Cuerpo()->Muerto());

    // In the plane: hidden, no capsule, no samples; then under the parachute, shown with its canopy.
    Recibir(R"({"t":"s","ts":9,"j":[5,60,90,60,0,0,0,0,100,0,1,9],"av":[5]})");
    EXPECT_TRUE(ana.EnAvion());
    EXPECT_FALSE(ana.Capsula()->enabled());
    EXPECT_FALSE(ana.Cuerpo()->EsVisible());
    EXPECT_TRUE(ana.Muestras().empty());
    Recibir(R"({"t":"s","ts":9.1,"j":[5,60,80,60,0,0,0,0,100,0,1,9.1],"pc":[5]})");
    EXPECT_FALSE(ana.EnAvion());
    EXPECT_TRUE(ana.ConParacaidas());
    EXPECT_TRUE(ana.Paracaidas()->activeSelf());
    EXPECT_TRUE(ana.Capsula()->enabled());
    EXPECT_TRUE(ana.Cuerpo()->EsVisible());
    Recibir(R"({"t":"s","ts":9.2,"j":[5,60,0,60,0,0,0,0,100,0,1,9.2]})");
    EXPECT_FALSE(ana.Paracaidas()->activeSelf());

    // Driving: no capsule (the vehicle is hit instead), the body in the seat; out again, on foot.
    Recibir(R"({"t":"s","ts":9.3,"veh":[61,0,61,90,5]})");
    EXPECT_TRUE(ana.Maneja());
    EXPECT_FALSE(ana.Capsula()->enabled());
    EXPECT_EQ(juego->Blancos().size(), 1u); // Luis only
    Fotogramas(1);
    EXPECT_TRUE(ana.Sentado());
    EXPECT_GT(glm::distance(ana.Cuerpo()->transform().localPosition(), vec3(0)), 0.1f);
    Recibir(R"({"t":"s","ts":9.4,"veh":[61,0,61,90,-1]})");
    EXPECT_TRUE(ana.Capsula()->enabled());
    Fotogramas(1);
    EXPECT_FALSE(ana.Sentado());
    EXPECT_EQ(ana.Cuerpo()->transform().localPosition(), vec3(0));
}

TEST_F(RemotoTest, AimTargetsAreTheLivingRivalsOnFoot) {
    EnPartida(Modo::Bandera);
    juego->MiEquipo = 0;
    Recibir(kLista); // Ana is on our team, Luis is not
    Recibir(R"({"t":"s","ts":5,"j":[5,1,0,1,0,0,0,0,100,0,1,5, 6,4,0,4,0,0,0,4,100,0,1,5]})");
    auto blancos = juego->Blancos();
    ASSERT_EQ(blancos.size(), 1u);
    EXPECT_NEAR(glm::distance(blancos[0], vec3(4, 0.3f, 4)), 0.0f, 1e-4f); // prone
    EXPECT_FALSE(JugadorRemoto::ConId(5)->Rival());
    EXPECT_TRUE(JugadorRemoto::ConId(6)->Rival());
    // An ally's hit is not reported; a rival's is, with the hit marker.
    Yo().MarcaImpacto = 0.0f;
    JugadorRemoto::ConId(5)->Golpear(30.0f, vec3(1, 1, 1), 0, false);
    EXPECT_FLOAT_EQ(Yo().MarcaImpacto, 0.0f);
    JugadorRemoto::ConId(6)->Golpear(30.0f, vec3(4, 0.4f, 4), 0, false);
    EXPECT_FLOAT_EQ(Yo().MarcaImpacto, 1.0f);
    // Free-for-all: everybody is a rival.
    juego->modo = Modo::Todos;
    EXPECT_EQ(juego->Blancos().size(), 2u);
}

TEST_F(RemotoTest, TheLocalPlayersRaysFindTheRemoteByItsCapsule) {
    EnPartida(Modo::Todos);
    Recibir(kLista);
    Recibir(R"({"t":"s","ts":5,"j":[6,30,0,30,0,0,0,0,100,0,1,5]})");
    Fotogramas(1);
    Hit h;
    uint32_t mascara = Layers::mask({Jugador::CapaRemoto});
    ASSERT_TRUE(Physics::raycast(vec3(30, 1, 20), vec3(0, 0, 1), 20.0f, h, mascara, Triggers::Ignore));
    ASSERT_NE(h.object, nullptr);
    Blanco* b = Blanco::De(*h.object);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Clase(), ClaseBlanco::Remoto);
    EXPECT_EQ(b->Id(), 6);
    // Above the capsule: nothing.
    EXPECT_FALSE(Physics::raycast(vec3(30, 2.2f, 20), vec3(0, 0, 1), 20.0f, h, mascara, Triggers::Ignore));
}

TEST_F(RemotoTest, ShotsAndActionsReachOnlyKnownPlayers) {
    EnPartida(Modo::Todos);
    Recibir(kLista);
    Recibir(R"({"t":"s","ts":5,"j":[5,0,0,0,0,0,0,0,100,0,1,5]})");
    Fotogramas(1);
    Personaje& cuerpo = *JugadorRemoto::ConId(5)->Cuerpo();
    Recibir(R"({"t":"tiro","id":5,"a":0,"o":[0,1.4,0.5],"f":[0,1.4,30]})");
    EXPECT_NE(Scene::find("Trazador"), nullptr);
    Recibir(R"({"t":"accion","id":5,"a":"recargar"})");
    Recibir(R"({"t":"tiro","id":77,"a":0,"o":[0,1,0],"f":[0,1,9]})");
    Recibir(R"({"t":"accion","id":77,"a":"golpe"})");
    EXPECT_EQ(Avisos("[Red]"), 0);
    if (cuerpo.Animador()) {
        EXPECT_EQ(cuerpo.UltimaAccion(), "recargar");
    }
}

} // namespace
