// What the offline alien modes ask of the native core: wave sizes, spawn points, line of sight and the
// squad step, on the valley world.
#include "native/Nativo.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

constexpr int32_t Valle = 1977;

// The valley's solid records (radio > 0) as x, z, radio.
struct Solido {
    float x, z, radio;
};

std::vector<Solido> Solidos() {
    std::vector<float> b(7 * 1024);
    const int32_t n = morvena_objetos(b.data(), 1024);
    std::vector<Solido> s;
    for (int32_t k = 0; k < n; ++k)
        if (b[7 * k + 5] > 0.0f) s.push_back({b[7 * k + 1], b[7 * k + 2], b[7 * k + 5]});
    return s;
}

// True when no solid record other than those within `salvo` m of (sx, sz) reaches (x, z) in the squad step.
bool SinObstaculos(float x, float z, float sx = 1e9f, float sz = 1e9f) {
    for (const Solido& o : Solidos()) {
        if (std::hypot(o.x - sx, o.z - sz) < 0.01f) continue;
        if (std::hypot(x - o.x, z - o.z) < o.radio + 1.6f) return false;
    }
    return true;
}

class Consultas : public ::testing::Test {
protected:
    void SetUp() override { morvena_iniciar(Valle); }
};

} // namespace

// --- Wave planner ---

TEST(Oleada, GrunonesYElitesPorOleadaYJugadores) {
    struct Caso {
        int32_t numero, jugadores, grunones, elites;
    };
    const Caso casos[] = {
        {1, 1, 5, 0},   {2, 1, 7, 1},   {3, 1, 9, 1},   {5, 1, 13, 4}, {8, 1, 18, 4},  {10, 1, 18, 7}, {15, 1, 18, 9},
        {18, 1, 18, 9}, {20, 1, 18, 9}, {99, 1, 18, 9}, {4, 0, 11, 2}, {4, -3, 11, 2}, // no players count as one
        {1, 2, 7, 0},   {2, 2, 10, 1},  {3, 3, 17, 1},  {4, 3, 18, 3},                 // f = 1.45, 1.9
        {5, 2, 18, 4},  {6, 2, 18, 4},  {10, 4, 18, 9},
    };
    for (const Caso& c : casos) {
        int32_t g = -1, e = -1;
        morvena_oleada(c.numero, c.jugadores, &g, &e);
        EXPECT_EQ(g, c.grunones) << "wave " << c.numero << ", " << c.jugadores << " players";
        EXPECT_EQ(e, c.elites) << "wave " << c.numero << ", " << c.jugadores << " players";
    }
}

// No wave number, however wrong, yields a negative count or one past the caps.
TEST(Oleada, NuncaDaCuentasNegativasNiPasaLosTopes) {
    for (int32_t numero : {0, -1, -2, -7, INT_MIN, INT_MAX, 1 << 30}) {
        for (int32_t jugadores : {1, 8, INT_MAX}) {
            int32_t g = -1, e = -1;
            morvena_oleada(numero, jugadores, &g, &e);
            EXPECT_GE(g, 0) << numero;
            EXPECT_LE(g, 18) << numero;
            EXPECT_GE(e, 0) << numero;
            EXPECT_LE(e, 9) << numero;
        }
    }
}

// --- Spawn points ---

TEST_F(Consultas, AparicionDaElPuntoFijoSobreElSuelo) {
    struct Caso {
        int32_t i;
        float x, z;
    };
    const Caso casos[] = {{0, 0, 6},     {7, 90, -10}, {11, 10, -85},  {12, 0, 6},         {13, 30, -30},
                          {-1, 10, -85}, {-12, 0, 6},  {-13, 10, -85}, {INT_MIN, -40, -50}};
    for (const Caso& c : casos) {
        float xyz[3] = {NAN, NAN, NAN};
        EXPECT_EQ(morvena_aparicion(c.i, xyz), 12);
        EXPECT_EQ(xyz[0], c.x) << "i = " << c.i;
        EXPECT_EQ(xyz[1], morvena_altura(c.x, c.z)) << "i = " << c.i;
        EXPECT_EQ(xyz[2], c.z) << "i = " << c.i;
    }
}

// --- Line of sight ---

TEST_F(Consultas, VisibleContraTerrenoYObjetos) {
    const float torre = morvena_altura(38.0f, 20.0f); // tower at (38, 20), radius 4.5, 15 m tall
    const float ux = std::cos(0.4f), uz = std::sin(0.4f);
    const float px = 27.0f * ux, pz = 27.0f * uz;      // first wall panel, radius 2.4, 6.5 m tall
    const float panel = morvena_altura(px, pz) + 3.0f; // over the ground there, below the panel's top
    struct Caso {
        const char* que;
        float a[3], b[3];
        int32_t visible;
    };
    const Caso casos[] = {
        {"short segment under the ground: only objects are tested", {0, -5, 0}, {1.5f, -5, 0}, 1},
        {"3 m under the ground: the terrain sample blocks", {0, -5, 0}, {3, -5, 0}, 0},
        {"high over the whole valley", {-100, 200, -100}, {100, 200, 100}, 1},
        {"through the ground across the valley", {-100, -10, 0}, {100, -10, 0}, 0},
        {"straight up, no horizontal length", {0, 1, 0}, {0, 5, 0}, 1},
        {"through the tower", {30, torre + 1.5f, 20}, {46, torre + 1.5f, 20}, 0},
        {"short of the tower", {30, torre + 1.5f, 20}, {33, torre + 1.5f, 20}, 1},
        {"over the tower", {30, torre + 17, 20}, {46, torre + 17, 20}, 1},
        {"through a wall panel", {px + 6 * ux, panel, pz + 6 * uz}, {px - 6 * ux, panel, pz - 6 * uz}, 0},
        {"from the panel's centre outward", {px, panel, pz}, {px + 6 * ux, panel, pz + 6 * uz}, 1},
        {"from outside to the panel's centre", {px + 6 * ux, panel, pz + 6 * uz}, {px, panel, pz}, 1},
        {"over the panel", {px + 6 * ux, panel + 4, pz + 6 * uz}, {px - 6 * ux, panel + 4, pz - 6 * uz}, 1},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(morvena_visible(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2]), c.visible) << c.que;
}

// --- Squad step ---

// One alien per row on a clear spot of the valley, its target straight along +x at the given distance.
TEST_F(Consultas, IaAcercaAlejaYRodeaSegunLaDistancia) {
    const float x0 = -10.0f, z0 = -5.0f;
    ASSERT_TRUE(SinObstaculos(x0, z0));
    const float pi2 = 1.5707964f;
    struct Caso {
        const char* que;
        float tipo, distancia, fase, t;
        float vx, vz, enRango;
    };
    const Caso casos[] = {
        {"grunt at its preferred 15 m only strafes", 0, 15, pi2, 0, 0, 0.55f, 1},
        {"grunt at 9 m backs off at full weight", 0, 9, 0, 0, -1, 0, 1},
        {"grunt at 12 m backs off by half", 0, 12, 0, 0, -0.5f, 0, 1},
        {"grunt at 18 m closes in by half", 0, 18, 0, 0, 0.5f, 0, 1},
        {"grunt at 35 m is out of range", 0, 35, 0, 0, 1, 0, 0},
        {"kind 0.9 truncates to a grunt", 0.9f, 35, 0, 0, 1, 0, 0},
        {"elite at 35 m is in range", 1, 35, 0, 0, 1, 0, 1},
        {"any other kind is an elite", 7, 45, 0, 0, 1, 0, 0},
        {"elite at 10 m only strafes, wider", 2, 10, pi2, 0, 0, 1, 1},
        {"strafe follows phase + frequency × t", 0, 15, 0, pi2 / 0.6f, 0, 0.55f, 1},
        {"full strafe and approach are cut to unit length", 1, 39, pi2, 0, 0.7071068f, 0.7071068f, 1},
        {"a target right at the firing range is out of it", 1, 40, 0, 0, 1, 0, 0},
    };
    for (const Caso& c : casos) {
        const float ent[4] = {x0, z0, c.tipo, c.fase};
        const float obj[2] = {x0 + c.distancia, z0};
        float sal[3] = {NAN, NAN, NAN};
        morvena_ia(ent, 1, obj, c.t, sal);
        EXPECT_NEAR(sal[0], c.vx, 1e-4f) << c.que;
        EXPECT_NEAR(sal[1], c.vz, 1e-4f) << c.que;
        EXPECT_EQ(sal[2], c.enRango) << c.que;
    }
}

// Each alien aims at its own position with no strafe, so only the pushes remain.
TEST_F(Consultas, IaEmpujaFueraDeCompanerosObstaculosRioYBorde) {
    const float rio = morvena_rio_x(0.0f);
    struct Caso {
        const char* que;
        float x, z;
        float vx, vz;
    };
    const Caso casos[] = {
        {"5 m on the -x side of the river line", rio - 5, 0, -0.5625f, 0},
        {"5 m on the +x side of the river line", rio + 5, 0, 0.5625f, 0},
        {"on the river line: +1.5, cut to unit length", rio, 0, 1, 0},
        {"past the boundary at 136 m", 0, 136, 0, -1},
        {"5.5 m from the tower's centre", 32.5f, 20, -3.0f * (6.1f - 5.5001f) / 6.1f, 0},
        {"3 m from the tower's centre: cut to unit length", 35, 20, -1, 0},
    };
    for (const Caso& c : casos) {
        ASSERT_TRUE(SinObstaculos(c.x, c.z, 38.0f, 20.0f)) << c.que;
        const float ent[4] = {c.x, c.z, 0, 0};
        const float obj[2] = {c.x, c.z};
        float sal[3] = {NAN, NAN, NAN};
        morvena_ia(ent, 1, obj, 0, sal);
        EXPECT_NEAR(sal[0], c.vx, 1e-4f) << c.que;
        EXPECT_NEAR(sal[1], c.vz, 1e-4f) << c.que;
    }
}

TEST_F(Consultas, IaSeparaALosAliensCercanos) {
    const float x0 = -10.0f, z0 = -5.0f;
    ASSERT_TRUE(SinObstaculos(x0, z0) && SinObstaculos(x0 + 2, z0) && SinObstaculos(x0 + 4, z0));
    struct Caso {
        const char* que;
        float separacion, empuje;
    };
    const float empuje2 = 1.6f * (3.2f - 2.0001f) / 3.2f;
    const Caso casos[] = {
        {"two aliens on the same point do not push each other", 0, 0},
        {"2 m apart they push each other apart", 2, empuje2},
        {"3.5 m apart they leave each other alone", 3.5f, 0},
    };
    for (const Caso& c : casos) {
        // Three entries; the third is far away and must change nothing for the first two.
        const float ent[12] = {x0, z0, 0, 0, x0 + c.separacion, z0, 1, 0, x0 + 60, z0 + 60, 0, 0};
        const float obj[6] = {x0, z0, x0 + c.separacion, z0, x0 + 60, z0 + 60};
        float sal[9];
        morvena_ia(ent, 3, obj, 0, sal);
        EXPECT_NEAR(sal[0], -c.empuje, 1e-4f) << c.que;
        EXPECT_NEAR(sal[3], c.empuje, 1e-4f) << c.que;
        EXPECT_NEAR(sal[1], 0, 1e-5f) << c.que;
        EXPECT_NEAR(sal[4], 0, 1e-5f) << c.que;
    }
}

// The step reads only the positions passed in: the same squad in another order gives each alien the
// same answer, and n <= 0 writes nothing.
TEST_F(Consultas, IaNoDependeDelOrdenYRespetaN) {
    const float ent[8] = {-10, -5, 0, 0.3f, -8.5f, -4, 1, 1.7f};
    const float obj[4] = {5, 5, 5, 5};
    float sal[6];
    morvena_ia(ent, 2, obj, 12.5f, sal);
    const float alReves[8] = {-8.5f, -4, 1, 1.7f, -10, -5, 0, 0.3f};
    float salReves[6];
    morvena_ia(alReves, 2, obj, 12.5f, salReves);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(sal[c], salReves[3 + c]);
        EXPECT_EQ(sal[3 + c], salReves[c]);
    }

    float intacta[3] = {-7, -7, -7};
    morvena_ia(ent, 0, obj, 0, intacta);
    morvena_ia(ent, -4, obj, 0, intacta);
    for (float v : intacta) EXPECT_EQ(v, -7.0f);
}
