/*
 * Checks what a biome adds to the generated ground: relief, meadow, random free points, weather
 * and planted vegetation. The relief tests work on bare 257 x 257 height grids taken from the
 * generator or filled with zeros, while most of the others read the shared world from
 * MundoDePrueba. Generator seed, weather and current biome outlive a test, so whichever test
 * changes one of them puts the valley's back at its end. Scene::flushDestroys stands in for the
 * end of a frame wherever replaced objects must be gone.
 */
#include "mundo_fixture.h"

#include "native/Nativo.h"
#include "platform/render/Camera.h"
#include "platform/render/LodGroup.h"
#include "platform/render/ParticleSystem.h"
#include "platform/util/Random.h"
#include "world/Ambientacion.h"
#include "world/Praderas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Restarts the generator with this seed and copies out its raw heights, before any relief. The
// seed stays in the generator afterwards, so the caller has to start it again with Mundo::Semilla.
std::vector<float> rejilla(int semilla) {
    Nativo::morvena_iniciar(semilla);
    std::vector<float> g(257 * 257);
    Nativo::morvena_alturas(g.data());
    return g;
}

// Distance from the map's centre to a grid sample: row i runs along z and column j along x, 400 m
// over 256 steps. In row 128, column 147 lies at 29.69 m, inside the 30 m circle, and column 148
// at 31.25 m, outside it.
float radioDe(int i, int j) {
    float x = (static_cast<float>(j) / 256.0f - 0.5f) * 400.0f, z = (static_cast<float>(i) / 256.0f - 0.5f) * 400.0f;
    return std::sqrt(x * x + z * z);
}

TEST(AmbientacionTest, ElRelieveSoloCambiaLosBiomasQueLoTienenYNuncaElCentro) {
    struct Caso {
        const Bioma* b;
        bool cambia;
    };
    const Caso casos[] = {{&Bioma::Valle(), false},
                          {&Bioma::Desierto(), true},
                          {&Bioma::Artico(), true},
                          {&Bioma::Quemada(), false},
                          {&Bioma::Luna(), true}};
    for (const Caso& c : casos) {
        // Relieve works in place, so an untouched copy is kept to compare each sample with.
        std::vector<float> antes = rejilla(c.b->Semilla), g = antes;
        Ambientacion::Relieve(*c.b, g.data(), 257, 400.0f);
        int cambiadas = 0;
        for (int i = 0; i < 257; i++) {
            for (int j = 0; j < 257; j++) {
                size_t k = static_cast<size_t>(i * 257 + j);
                if (g[k] != antes[k]) cambiadas++;
                if (radioDe(i, j) <= 30.0f) {
                    ASSERT_EQ(g[k], antes[k]) << c.b->Id << " " << i << "," << j;
                }
            }
        }
        // More than 1000 of the 66049 samples must differ for the relief to count as real. On its
        // own this would let a flat biome change up to 1000 samples, hence the exact zero below.
        EXPECT_EQ(cambiadas > 1000, c.cambia) << c.b->Id << " " << cambiadas;
        if (!c.cambia) {
            EXPECT_EQ(cambiadas, 0) << c.b->Id;
        }
    }
    // The loop leaves the generator on the moon's seed; later tests compare the valley with it.
    Nativo::morvena_iniciar(Mundo::Semilla);
}

// Craters start 35 m out and reach up to 1.35 R = 24 m further in, so their rims cross the 30 m circle
// for many seeds; the centre must stay as generated regardless.
TEST(AmbientacionTest, UnCraterCuyoBordeCruzaElCentroNoCambiaNadaDentroDe30m) {
    int vistos = 0;
    for (int semilla = 1; semilla <= 40; semilla++) {
        // The seed goes into a copy, so the shared moon keeps its own. On a grid of zeros whatever
        // Relieve writes shows up directly as a height other than 0.
        Bioma luna = Bioma::Luna();
        luna.Semilla = semilla;
        std::vector<float> g(257 * 257, 0.0f);
        Ambientacion::Relieve(luna, g.data(), 257, 400.0f);
        bool cerca = false;
        for (int i = 0; i < 257; i++) {
            for (int j = 0; j < 257; j++) {
                float r = radioDe(i, j);
                float h = g[static_cast<size_t>(i * 257 + j)];
                if (r <= 30.0f) {
                    ASSERT_EQ(h, 0.0f) << semilla;
                } else if (r < 34.0f && h != 0.0f) {
                    cerca = true; // crater ground right outside the circle
                }
            }
        }
        // Counts the seeds with altered ground between 30 and 34 m. Without such a seed the check
        // inside the circle would pass without having tested anything.
        if (cerca) vistos++;
    }
    EXPECT_GT(vistos, 0); // some seed really put a crater against the centre
}

TEST(AmbientacionTest, LaHierbaNoPasaDelLimiteNiSeAcercaAlRioNiALosObstaculos) {
    Mundo& m = MundoDePrueba();
    Praderas* p = m.Pasto();
    ASSERT_NE(p, nullptr);
    size_t pasto = 0, flores = 0;
    for (const Praderas::Celdas* celdas : {&p->CeldasPasto(), &p->CeldasFlores()}) {
        for (const auto& [clave, lista] : *celdas) {
            for (const mat4& t : lista) {
                // The fourth column of the instance matrix holds its position.
                vec3 pos(t[3]);
                ASSERT_LE(pos.x * pos.x + pos.z * pos.z, 140.0f * 140.0f + 0.01f);
                ASSERT_GE(std::abs(pos.x - m.RioX(pos.z)), 8.5f);
                // Drawing looks cells up by key, so a tuft filed under another cell's key would
                // appear or vanish with the wrong part of the meadow.
                ASSERT_EQ(clave, Praderas::ClaveCelda(Praderas::CeldaDe(pos.x), Praderas::CeldaDe(pos.z)));
                // Tufts are sunk 3 cm into the ground.
                ASSERT_NEAR(pos.y, m.Altura(pos.x, pos.z) - 0.03f, 1e-4f);
                for (const Mundo::Obj& o : m.Objetos) {
                    // A radius of zero or less marks an object that grass may grow through.
                    if (o.radio <= 0.0f) continue;
                    ASSERT_GE((pos.x - o.x) * (pos.x - o.x) + (pos.z - o.z) * (pos.z - o.z), o.radio * o.radio - 1e-3f);
                }
            }
            (celdas == &p->CeldasPasto() ? pasto : flores) += lista.size();
        }
    }
    // A real meadow with about one flower in eight tufts.
    EXPECT_GT(pasto, 5000u);
    // The bounds are loose because planting is random: 8000 tufts allow from 401 to 1999 flowers,
    // around the expected 1000.
    EXPECT_GT(flores, pasto / 20);
    EXPECT_LT(flores, pasto / 4);
}

TEST(AmbientacionTest, LaHierbaSeDibujaDeLas81CeldasAlrededorEnLotesDe1023) {
    Mundo& m = MundoDePrueba();
    Praderas* p = m.Pasto();
    ASSERT_NE(p, nullptr);
    // Counts independently what Dibujar should draw: the instances in the 9 x 9 cells around the
    // centre's own cell. Cells without plants are missing from the map and add nothing.
    auto enVentana = [&](const Praderas::Celdas& celdas, vec3 c) {
        int n = 0;
        for (int i = -4; i <= 4; i++)
            for (int j = -4; j <= 4; j++) {
                auto it = celdas.find(Praderas::ClaveCelda(Praderas::CeldaDe(c.x) + i, Praderas::CeldaDe(c.z) + j));
                if (it != celdas.end()) n += static_cast<int>(it->second.size());
            }
        return n;
    };
    // Division rounded up. With 1023 to a batch, 1023 instances need one batch, 1024 need two and
    // 0 need none.
    auto lotes = [](int n) { return (n + Praderas::Lote - 1) / Praderas::Lote; };
    // The last two centres lie beyond the 140 m limit of the grass, where the window can be partly
    // or wholly empty.
    for (vec3 c : {vec3(0.0f), vec3(60.0f, 5.0f, -40.0f), vec3(190.0f, 0.0f, 190.0f), vec3(900.0f, 0.0f, 0.0f)}) {
        int pasto = enVentana(p->CeldasPasto(), c), flores = enVentana(p->CeldasFlores(), c);
        // The counters must describe this call alone; if they kept adding up, the second centre
        // would already fail.
        p->Dibujar(c);
        EXPECT_EQ(p->Dibujadas(), pasto + flores) << c.x;
        // Grass and flowers are rounded up separately because they do not share a batch: 100 tufts
        // and 50 flowers take two.
        EXPECT_EQ(p->Lotes(), lotes(pasto) + lotes(flores)) << c.x;
    }
    p->Dibujar(vec3(0.0f));
    EXPECT_GT(p->Lotes(), 2); // the centre needs more than one batch of grass
}

TEST(AmbientacionTest, ElPuntoLibreEvitaElRioYElCentro) {
    Mundo& m = MundoDePrueba();
    // A fixed seed gives the same 200 points on each run.
    Random r(3);
    for (int k = 0; k < 200; k++) {
        vec3 p = Ambientacion::PuntoLibre(m, r, 26.0f);
        float d = std::sqrt(p.x * p.x + p.z * p.z);
        EXPECT_GE(d, 26.0f - 1e-3f);
        // In the valley, where Limite is 140, the points fall in a ring from 26 to 134 m.
        EXPECT_LE(d, m.Limite() - 6.0f + 1e-3f);
        EXPECT_GT(m.DistRio(p.x, p.z), 11.0f);
        EXPECT_FLOAT_EQ(p.y, m.Altura(p.x, p.z));
    }
}

TEST(AmbientacionTest, ElClimaSeReemplazaSigueALaCamaraYFaltaEnLaLuna) {
    Object& camObj = Scene::create("CamaraPrueba");
    Camera& cam = camObj.add<Camera>();
    // The weather looks for the main camera, so the test camera has to be marked as such.
    cam.isMain = true;
    camObj.transform().setPosition(vec3(10.0f, 5.0f, -20.0f));

    Ambientacion::Clima(Bioma::Artico());
    Object* nieve = Ambientacion::ClimaActual();
    ASSERT_NE(nieve, nullptr);
    ParticleSystem* ps = nieve->get<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->main.maxParticles, 1800);
    EXPECT_FLOAT_EQ(ps->emission.rateOverTime, 200.0f);
    EXPECT_EQ(ps->shape.shape, EmitterShape::Box);
    // In world space the flakes already falling stay where they are when the emitter moves with
    // the camera.
    EXPECT_EQ(ps->main.simulationSpace, SimulationSpace::World);

    Scene::update(0.016f);
    Scene::lateUpdate(0.016f);
    camObj.transform().setPosition(vec3(-30.0f, 8.0f, 44.0f));
    // Only lateUpdate runs after the camera has moved, which shows that the weather follows in
    // that phase and does not lag a frame behind. The emitter hangs 14 m above the camera.
    Scene::lateUpdate(0.016f);
    EXPECT_EQ(nieve->transform().position(), vec3(-30.0f, 8.0f + 14.0f, 44.0f));

    // The new weather replaces the snow, so the pointer nieve must not be used from here on.
    Ambientacion::Clima(Bioma::Desierto());
    Scene::flushDestroys();
    EXPECT_EQ(Contar("Clima"), 1);
    EXPECT_EQ(Ambientacion::ClimaActual()->get<ParticleSystem>()->main.maxParticles, 300);
    Ambientacion::Clima(Bioma::Luna());
    Scene::flushDestroys();
    EXPECT_EQ(Ambientacion::ClimaActual(), nullptr);
    EXPECT_EQ(Contar("Clima"), 0);

    Scene::destroy(camObj);
    Scene::flushDestroys();
    Ambientacion::Clima(Bioma::Valle());
}

TEST(AmbientacionTest, LaVegetacionDelDesiertoYLaTierraQuemada) {
    Mundo& m = MundoDePrueba();
    m.Construir(Bioma::Quemada());
    Scene::flushDestroys();
    EXPECT_EQ(Contar("ArbolCalcinado"), 55);
    EXPECT_EQ(Contar("Humo"), 7);
    Object* arbol = Scene::find("ArbolCalcinado");
    ASSERT_NE(arbol, nullptr);
    EXPECT_EQ(arbol->transform().childCount(), 5);
    ASSERT_NE(arbol->get<LodGroup>(), nullptr);
    EXPECT_FLOAT_EQ(arbol->get<LodGroup>()->cullFraction, 0.01f);

    m.Construir(Bioma::Desierto());
    Scene::flushDestroys();
    int cactus = Contar("Cactus"), matorrales = Contar("Matorral");
    // The total is fixed but the split between the two kinds is random, so each kind only has a
    // lower bound: 40 cactuses and 30 bushes pass, 60 and 10 do not.
    EXPECT_EQ(cactus + matorrales, 70);
    EXPECT_GT(cactus, 20);
    EXPECT_GT(matorrales, 15);
    for (Object* o : Scene::objects()) {
        if (o->name() != "Cactus" && o->name() != "Matorral") continue;
        vec3 p = o->transform().position();
        EXPECT_GT(m.DistRio(p.x, p.z), 11.0f);
    }
    // Called for its side effect: it finds the desert in place and builds the valley again.
    MundoDePrueba();
}

} // namespace
