// The world generator through its flat entry points: constants, grid, height lookup, the object list and
// its passes, and the bit-exact determinism that clients and server rely on.
#include "native/Morvena.h"
#include "native/Nativo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr int32_t Valle = 1977;
constexpr int32_t Biomas[] = {1977, 4402, 7310, 9157, 1610};
// The seed whose placement generator starts at state 0: every draw is 0, so each random pass keeps
// trying the same spot and the attempt-limited ones run out.
constexpr int32_t SemillaAzarCero = 449710063;

struct Mundo {
    std::vector<float> alturas;
    std::vector<float> objetos; // 7 floats per record
    int32_t n = 0;

    const float* Obj(int32_t k) const { return objetos.data() + 7 * k; }
    int32_t Tipo(int32_t k) const { return static_cast<int32_t>(Obj(k)[0]); }
    float Alt(int32_t i, int32_t j) const { return alturas[static_cast<size_t>(i) * 257 + j]; }
};

Mundo Leer() {
    Mundo m;
    m.alturas.assign(257 * 257, std::numeric_limits<float>::quiet_NaN());
    m.objetos.assign(7 * 1024, std::numeric_limits<float>::quiet_NaN());
    morvena_alturas(m.alturas.data());
    m.n = morvena_objetos(m.objetos.data(), 1024);
    m.objetos.resize(7 * static_cast<size_t>(m.n));
    return m;
}

Mundo Construir(int32_t semilla) {
    morvena_iniciar(semilla);
    return Leer();
}

bool MismosBits(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (std::bit_cast<uint32_t>(a[k]) != std::bit_cast<uint32_t>(b[k])) return false;
    return true;
}

// FNV-1a over the grid's float bits, the record count and the records' float bits, little-endian.
uint64_t Huella(const Mundo& m) {
    uint64_t h = 0xcbf29ce484222325ull;
    auto comer = [&h](uint32_t w) {
        for (int b = 0; b < 4; ++b) {
            h ^= (w >> (8 * b)) & 0xFFu;
            h *= 0x100000001b3ull;
        }
    };
    for (float v : m.alturas) comer(std::bit_cast<uint32_t>(v));
    comer(static_cast<uint32_t>(m.n));
    for (float v : m.objetos) comer(std::bit_cast<uint32_t>(v));
    return h;
}

float Coord(int32_t j) {
    return (static_cast<float>(j) / 256.0f - 0.5f) * 400.0f;
}

} // namespace

// --- Constants and river ---

TEST(Morvena, ConstantesDelNucleo) {
    EXPECT_EQ(morvena_version(), 2);
    EXPECT_EQ(morvena_n(), 257);
    EXPECT_EQ(morvena_tam(), 400.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(morvena_agua()), 0xBF99999Au);
    EXPECT_EQ(morvena_limite(), 140.0f);
}

TEST(Morvena, ElRioSigueSuLineaEnTodaLaRejilla) {
    for (float z : {-200.0f, -117.5f, 0.0f, 33.3f, 200.0f}) {
        const double esperado = 16.0 * std::sin(0.018 * z + 0.7) - 58.0 + 9.0 * std::sin(0.041 * z + 2.1);
        EXPECT_NEAR(morvena_rio_x(z), esperado, 1e-4) << "z = " << z;
    }
}

// --- Grid and height lookup ---

TEST(Morvena, CentroPlanoYLechoDelRioEnCadaBioma) {
    for (int32_t semilla : Biomas) {
        const Mundo m = Construir(semilla);
        int32_t centro = 0;
        int32_t lecho = 0;
        for (int32_t i = 0; i < 257; ++i) {
            const float z = Coord(i);
            const float rio = morvena_rio_x(z);
            for (int32_t j = 0; j < 257; ++j) {
                const float x = Coord(j);
                const float h = m.Alt(i, j);
                const float d = std::fabs(x - rio);
                if (std::sqrt(x * x + z * z) <= 20.0f) {
                    ASSERT_EQ(std::bit_cast<uint32_t>(h), 0u) << "semilla " << semilla << " (" << i << ", " << j << ")";
                    ++centro;
                }
                if (d <= 3.5f) {
                    ASSERT_EQ(h, -2.25f) << "semilla " << semilla << " (" << i << ", " << j << ")";
                    ++lecho;
                } else if (d < 9.0f) {
                    ASSERT_LE(h, -0.7f) << "the banks never rise more than 0.5 m over the water";
                }
                ASSERT_TRUE(std::isfinite(h));
            }
        }
        EXPECT_GT(centro, 500);
        EXPECT_GT(lecho, 1000);
    }
}

TEST(Morvena, AlturaInterpolaYRecortaAlBorde) {
    const Mundo m = Construir(Valle);
    EXPECT_EQ(morvena_altura(0.0f, 0.0f), 0.0f);

    // On a sample the lookup is that sample; between four it is their bilinear blend.
    EXPECT_EQ(morvena_altura(Coord(40), Coord(200)), m.Alt(200, 40));
    EXPECT_EQ(morvena_altura(Coord(250), Coord(3)), m.Alt(3, 250));
    const float centroCelda = morvena_altura(Coord(90) + 0.78125f, Coord(170) + 0.78125f);
    const float media = (m.Alt(170, 90) + m.Alt(170, 91) + m.Alt(171, 90) + m.Alt(171, 91)) / 4.0f;
    EXPECT_NEAR(centroCelda, media, 1e-4f);

    // Outside the grid the nearest edge cell answers.
    const float esquina = m.Alt(256, 256);
    EXPECT_NEAR(morvena_altura(500.0f, 500.0f), esquina, std::fabs(esquina) * 0.001f);
    EXPECT_EQ(morvena_altura(-500.0f, -500.0f), m.Alt(0, 0));
    EXPECT_EQ(morvena_altura(-1e30f, 17.0f), morvena_altura(-200.0f, 17.0f));

    // A NaN coordinate must never index outside the grid.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(morvena_altura(nan, nan), m.Alt(0, 0));
    EXPECT_EQ(morvena_altura(std::numeric_limits<float>::infinity(), -500.0f), morvena_altura(500.0f, -500.0f));
}

// --- Object list ---

TEST(Morvena, ObjetosCopiaComoMuchoLoPedido) {
    morvena_iniciar(Valle);
    const float marca = -12345.0f;
    std::vector<float> b(7 * 1024 + 7, marca);

    EXPECT_EQ(morvena_objetos(b.data(), 5), 5);
    // The tower, the arch, its two pillars and the platform.
    const float esperado[5][7] = {
        {9, 38, 20, 1, 15, 4.5f, 15},           {10, -24, -14, 1, -25, 0, 11}, {18, -18.56f, -11.46f, 1, 0, 1.6f, 10},
        {18, -29.44f, -16.54f, 1, 0, 1.6f, 10}, {11, 4, -40, 1, 0, 8, 3},
    };
    for (int k = 0; k < 35; ++k) EXPECT_EQ(b[k], esperado[k / 7][k % 7]) << "float " << k;
    EXPECT_EQ(b[35], marca);

    std::vector<float> c(14, marca);
    EXPECT_EQ(morvena_objetos(c.data(), 0), 0);
    EXPECT_EQ(morvena_objetos(c.data(), -3), 0);
    for (float v : c) EXPECT_EQ(v, marca);

    const int32_t n = morvena_objetos(b.data(), 1024);
    EXPECT_EQ(n, 378);
    EXPECT_EQ(b[7 * n], marca) << "nothing is written past the last record";
}

TEST(Morvena, ListaFijaEnSuOrden) {
    const Mundo m = Construir(Valle);
    ASSERT_GE(m.n, 28);
    struct Fijo {
        float tipo, x, z, escala, giro, radio, alto;
    };
    const Fijo fijos[] = {
        {9, 38, 20, 1, 15, 4.5f, 15},
        {10, -24, -14, 1, -25, 0, 11},
        {18, -18.56f, -11.46f, 1, 0, 1.6f, 10},
        {18, -29.44f, -16.54f, 1, 0, 1.6f, 10},
        {11, 4, -40, 1, 0, 8, 3},
        {12, 0, 0, 1, 0, 2.4f, 6.5f},
        {12, 0, 0, 1, 0, 2.4f, 6.5f},
        {12, 0, 0, 1, 0, 2.4f, 6.5f},
        {12, 0, 0, 1, 0, 2.4f, 6.5f},
        {12, 0, 0, 1, 0, 2.4f, 6.5f},
        {12, 0, 0, 1, 0, 2.4f, 6.5f},
        {17, 38, 12.5f, 1, 0, 0, 0},
        {16, 4, -33.5f, 1, 0, 0, 0},
        {21, 8, 20, 1, 0, 0, 0},
        {21, -18, -38, 1, 0, 0, 0},
        {22, -6, 16, 1, 0, 0, 0},
        {22, 33, 26, 1, 0, 0, 0},
        {23, 25, -25, 1, 0, 0, 0},
        {23, -15, 40, 1, 0, 0, 0},
        {25, -5, -55, 1, 0, 0, 0},
        {24, 0, 0, 0, 0, 1.5f, 0},
        {24, 55, 15, 0, 0, 1.5f, 0},
        {24, -30, 30, 1, 0, 1.5f, 0},
        {24, 30, -45, 1, 0, 1.5f, 0},
        {19, -24, -14, 1, 0, 0.5f, 0},
        {19, 44, 24, 1, 0, 0.5f, 0},
        {19, -7, -31, 1, 0, 0.5f, 0},
        {19, 13, 9, 1, 0, 0.5f, 0},
    };
    for (int32_t k = 0; k < 28; ++k) {
        const Fijo& f = fijos[k];
        const float* o = m.Obj(k);
        EXPECT_EQ(o[0], f.tipo) << "record " << k;
        EXPECT_EQ(o[3], f.escala) << "record " << k;
        EXPECT_EQ(o[5], f.radio) << "record " << k;
        EXPECT_EQ(o[6], f.alto) << "record " << k;
        if (f.tipo == 12) {
            // The wall panels stand on a 27 m ring from 0.4 rad, facing along it.
            const double th = (k - 5) * 2.0 * M_PI / 6.0 + 0.4;
            EXPECT_NEAR(o[1], 27.0 * std::cos(th), 1e-4) << "record " << k;
            EXPECT_NEAR(o[2], 27.0 * std::sin(th), 1e-4) << "record " << k;
            EXPECT_NEAR(o[4], -th * 57.29578, 1e-3) << "record " << k;
        } else {
            EXPECT_EQ(o[1], f.x) << "record " << k;
            EXPECT_EQ(o[2], f.z) << "record " << k;
            EXPECT_EQ(o[4], f.giro) << "record " << k;
        }
    }
}

// The rules each pass must keep, read back from the finished list of every biome.
TEST(Morvena, CadaPasadaRespetaSusReglas) {
    static constexpr float Anclas[8][2] = {{18, 26}, {-22, 40}, {58, -24},  {-12, -60},
                                           {72, 48}, {30, -95}, {-40, -20}, {90, 0}};
    static constexpr int32_t Rocas[3] = {2, 1, 13};
    static constexpr int32_t Suelo[3] = {8, 6, 14};
    // Pass of each generated kind: 0 crates, 1 rocks, 2 trees, 3 bushes, 4 river banks, 5 forest floor,
    // 6 vehicle points; −1 for kinds only the fixed list makes.
    static constexpr int32_t Pasada[21] = {0, 1, 1, 2, 2, 3, 5, 4, 5, -1, -1, -1, -1, 1, 5, 4, -1, -1, -1, -1, 6};
    for (int32_t semilla : Biomas) {
        SCOPED_TRACE(semilla);
        const Mundo m = Construir(semilla);
        ASSERT_LE(m.n, 384);

        // Placement test against the solid records already in the list.
        auto libre = [&m](int32_t hasta, float x, float z, float r) {
            if (std::fabs(x - morvena_rio_x(z)) < r + 9.5f) return false;
            for (int32_t j = 0; j < hasta; ++j) {
                const float* o = m.Obj(j);
                const float dx = o[1] - x, dz = o[2] - z, s = o[5] + r + 1.0f;
                if (o[5] > 0.0f && dx * dx + dz * dz < s * s) return false;
            }
            return true;
        };

        // The passes follow each other in a fixed order; each record belongs to the current pass or a later one.
        int32_t pasada = 0;
        int32_t cuenta[7] = {};
        int32_t piedras = 0;
        for (int32_t k = 28; k < m.n; ++k) {
            const float* o = m.Obj(k);
            const int32_t t = m.Tipo(k);
            const float x = o[1], z = o[2], e = o[3], rho = std::sqrt(x * x + z * z);
            const int32_t p = t >= 0 && t <= 20 ? Pasada[t] : -1;
            ASSERT_GE(p, 0) << "record " << k << " has kind " << t;
            ASSERT_GE(p, pasada) << "record " << k << " of kind " << t << " is out of pass order";
            pasada = p;
            const int32_t c = cuenta[p];
            switch (p) {
            case 0: // crates
                EXPECT_TRUE(libre(k, x, z, e));
                EXPECT_GE(rho, 9.0f - 1e-3f);
                EXPECT_LE(rho, 60.0f + 1e-3f);
                EXPECT_FLOAT_EQ(o[5], 0.8f * e);
                EXPECT_EQ(o[6], e);
                break;
            case 1: // rocks, kind by count: boulder, rock, mossy rock
                EXPECT_EQ(t, Rocas[c % 3]) << "record " << k;
                EXPECT_TRUE(libre(k, x, z, o[5]));
                EXPECT_GE(rho, 28.0f - 1e-3f);
                EXPECT_LE(rho, 132.0f + 1e-3f);
                EXPECT_FLOAT_EQ(o[5], (c % 3 == 0 ? 1.0f : 0.7f) * e);
                break;
            case 2: // trees: leafy, pine, pine
                EXPECT_EQ(t, c % 3 == 0 ? 4 : 3) << "record " << k;
                EXPECT_TRUE(libre(k, x, z, 0.8f));
                EXPECT_GE(rho, 46.0f - 1e-3f);
                EXPECT_LE(rho, 138.0f + 1e-3f);
                EXPECT_FLOAT_EQ(o[6], 12.0f * e);
                break;
            case 3: // bushes: off the river, never solid
                EXPECT_GE(std::fabs(x - morvena_rio_x(z)), 9.0f);
                EXPECT_EQ(o[5], 0.0f);
                break;
            case 4: // river banks: ferns, and a pebble after every third fern
                if (t == 7) {
                    const float d = std::fabs(x - morvena_rio_x(z));
                    EXPECT_GE(d, 8.5f - 1e-3f);
                    EXPECT_LE(d, 14.0f + 1e-3f);
                } else {
                    EXPECT_EQ(m.Tipo(k - 1), 7) << "a pebble follows its fern";
                    EXPECT_NEAR(z, m.Obj(k - 1)[2], 3.0f + 1e-3f);
                    ++piedras;
                }
                EXPECT_EQ(o[5], 0.0f);
                break;
            case 5: // forest floor: log, stump, roots
                EXPECT_EQ(t, Suelo[c % 3]) << "record " << k;
                EXPECT_EQ(o[5], c % 3 == 0 ? 1.6f : 0.8f);
                EXPECT_TRUE(libre(k, x, z, o[5]));
                break;
            case 6: { // vehicle points: the anchor index gives the type and the heading
                const int32_t i = static_cast<int32_t>(std::lround(o[4] / 61.0f));
                ASSERT_TRUE(i >= 0 && i < 8);
                EXPECT_EQ(o[4], 61.0f * i);
                EXPECT_EQ(o[3], static_cast<float>(i % 3));
                EXPECT_TRUE(libre(k, x, z, 3.0f));
                EXPECT_LE(x * x + z * z, 15625.0f);
                const float pendiente = std::fabs(morvena_altura(x + 2, z) - morvena_altura(x - 2, z)) +
                                        std::fabs(morvena_altura(x, z + 2) - morvena_altura(x, z - 2));
                EXPECT_LE(pendiente, 1.2f);
                const float dx = x - Anclas[i][0], dz = z - Anclas[i][1];
                EXPECT_LE(std::sqrt(dx * dx + dz * dz), 1.5f * 79 + 1e-3f);
                EXPECT_EQ(o[5], 0.0f);
                EXPECT_EQ(o[6], 2.0f);
                break;
            }
            }
            ++cuenta[p];
        }
        EXPECT_LE(cuenta[0], 20);
        EXPECT_LE(cuenta[1], 46);
        EXPECT_LE(cuenta[2], 110);
        EXPECT_LE(cuenta[3], 70);
        EXPECT_EQ(cuenta[4], 80);
        EXPECT_EQ(piedras, 20);
        EXPECT_LE(cuenta[5], 22);
        EXPECT_LE(cuenta[6], 8);
    }
}

// With every draw at 0 each random pass keeps trying the same spot: the attempt-limited ones place one
// object and run out, the fixed-count ones pile up, and the spiral of vehicle points is unaffected.
TEST(Morvena, UnaPasadaAgotadaDejaMenosObjetosYLasDemasSiguen) {
    const Mundo m = Construir(SemillaAzarCero);
    ASSERT_EQ(m.n, 28 + 1 + 1 + 1 + 70 + 80 + 1 + 8);
    auto igual = [&m](int32_t k, std::vector<float> e) {
        for (int c = 0; c < 7; ++c) EXPECT_FLOAT_EQ(m.Obj(k)[c], e[c]) << "record " << k << " field " << c;
    };
    igual(28, {0, 9, 0, 1.3f, 0, 0.8f * 1.3f, 1.3f});                       // one crate at angle 0, distance 9
    igual(29, {2, 28, 0, 1.6f, 0, 1.6f, 1.2f * 1.6f});                      // one boulder
    igual(30, {4, 46, 0, 0.8f, 0, 0.7f * 0.8f, 9.6f});                      // one leafy tree
    for (int32_t k = 31; k < 101; ++k) igual(k, {5, 15, 0, 0.7f, 0, 0, 1}); // seventy bushes on one spot
    const float cx = morvena_rio_x(-190.0f);
    for (int32_t i = 0, k = 101; i < 60; ++i) {
        igual(k++, {7, cx - 8.5f, -190, 0.8f, 0, 0, 1});
        if (i % 3 == 0) igual(k++, {15, cx - 5.5f, -193, 0.5f, 0, 0, 0.5f});
    }
    igual(181, {8, 35, 0, 0.8f, 0, 1.6f, 1}); // one log
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(m.Tipo(182 + i), 20);
        EXPECT_EQ(m.Obj(182 + i)[4], 61.0f * i);
    }
}

// --- Determinism ---

TEST(Morvena, LaMismaSemillaDaLosMismosBits) {
    const Mundo primero = Construir(Valle);
    const Mundo otraVez = Construir(Valle);
    EXPECT_TRUE(MismosBits(primero.alturas, otraVez.alturas));
    EXPECT_TRUE(MismosBits(primero.objetos, otraVez.objetos));

    const Mundo desierto = Construir(4402);
    EXPECT_FALSE(MismosBits(primero.alturas, desierto.alturas));
    const Mundo vuelta = Construir(Valle);
    EXPECT_TRUE(MismosBits(primero.alturas, vuelta.alturas));
    EXPECT_TRUE(MismosBits(primero.objetos, vuelta.objetos)) << "4402 then 1977 gives the first 1977 list";

    // A world of its own (the server's) agrees with the game's.
    Morvena servidor;
    servidor.Iniciar(Valle);
    std::vector<float> propios(7 * 1024);
    propios.resize(7 * static_cast<size_t>(servidor.CopiarObjetos(propios.data(), 1024)));
    EXPECT_TRUE(MismosBits(primero.objetos, propios));
    EXPECT_TRUE(MismosBits(primero.alturas, std::vector<float>(servidor.Alturas().begin(), servidor.Alturas().end())));
}

// These digests were checked against an independent float32 re-computation of the generator; the same
// values must come out of every build type and compiler.
TEST(Morvena, HuellaFijaDeCadaMundo) {
    struct Caso {
        int32_t semilla;
        int32_t objetos;
        uint64_t huella;
    };
    const Caso casos[] = {
        {1977, 378, 0xf186f0cb1c501579ull}, {4402, 379, 0x868ea2d0f6c223e9ull}, {7310, 377, 0x7f598a07288f947eull},
        {9157, 379, 0xcf5e1a3c5ebf4912ull}, {1610, 379, 0xea35754b0660ce9cull},
    };
    for (const Caso& c : casos) {
        const Mundo m = Construir(c.semilla);
        EXPECT_EQ(m.n, c.objetos) << "semilla " << c.semilla;
        EXPECT_EQ(Huella(m), c.huella) << "semilla " << c.semilla;
    }
}

// −1 is no seed at all before the first build, but it is still a seed that can be asked for.
TEST(Morvena, LaSemillaMenosUnoTambienSeConstruye) {
    Morvena m;
    EXPECT_FALSE(m.Construido());
    m.Iniciar(-1);
    EXPECT_TRUE(m.Construido());
    EXPECT_EQ(m.Semilla(), -1);
    EXPECT_GT(m.Objetos().size(), 28u);
    EXPECT_NE(m.Altura(-150.0f, 120.0f), 0.0f);
}
