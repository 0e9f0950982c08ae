// Levels, ranks and the experience of a match: the numbers the server reports in "xp" and the game shows.
#include "reglas/Progreso.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ProgresoTest, LosNombresDeNivelSiguenLosRangos) {
    struct Caso {
        int nivel;
        const char* nombre;
        int rango;
    };
    const Caso casos[] = {
        {-1, "", 0},          {0, "Bronce I", 0}, {2, "Bronce III", 0}, {4, "Plata II", 1}, {8, "Oro III", 2},
        {17, "Élite III", 5}, {18, "Leyenda", 6}, {40, "Leyenda", 6},   {-3, "", 0},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(Progreso::Nombre(c.nivel), c.nombre) << c.nivel;
        EXPECT_EQ(Progreso::RangoDe(c.nivel), c.rango) << c.nivel;
    }
}

TEST(ProgresoTest, CadaNivelEmpiezaDondeTerminaElAnteriorYSuTramoCrece) {
    EXPECT_EQ(Progreso::Inicio(0), 0);
    EXPECT_EQ(Progreso::Tramo(0), 300);
    for (int n = 0; n < 400; n++) {
        EXPECT_EQ(Progreso::Inicio(n + 1), Progreso::Inicio(n) + Progreso::Tramo(n)) << n;
        // The level of each boundary and of the point just below it.
        EXPECT_EQ(Progreso::NivelDe(Progreso::Inicio(n)), n) << n;
        EXPECT_EQ(Progreso::NivelDe(Progreso::Inicio(n + 1) - 1), n) << n;
    }
    EXPECT_EQ(Progreso::NivelDe(-50), 0);
    // The cap keeps the arithmetic inside an int.
    EXPECT_GT(Progreso::NivelDe(Progreso::XpMaxima), 1000);
    EXPECT_LE(Progreso::Inicio(1000000), Progreso::XpMaxima);
}

TEST(ProgresoTest, LaPartidaDaPorBajasTiempoOleadasYVictoria) {
    struct Caso {
        Progreso::Partida p;
        int xp;
    };
    const Caso casos[] = {
        {{0, 0, 0, 0.0f, false}, 0},
        {{4, 0, 0, 60.0f, false}, 4 * 25 + 10},
        {{10, 0, 0, 600.0f, true}, 250 + 100 + 150},
        {{0, 30, 5, 300.0f, false}, 300 + 200 + 50},
        {{-3, -1, -2, -10.0f, false}, 0},   // nothing negative takes experience away
        {{100000, 0, 0, 0.0f, true}, 2000}, // one match is capped
        {{0, 0, 0, std::numeric_limits<float>::quiet_NaN(), false}, 0},
    };
    for (const Caso& c : casos) EXPECT_EQ(Progreso::Ganada(c.p), c.xp) << c.p.Bajas << " " << c.p.Segundos;
}

TEST(ProgresoTest, ElResultadoDiceNivelTramoYElRangoNuevo) {
    // Level 2 (Bronce III) to level 3 (Plata I): a new rank and its perk.
    const int inicio2 = Progreso::Inicio(2);
    Progreso::Resultado r = Progreso::Calcular(inicio2 + 100, Progreso::Tramo(2), true, 6);
    EXPECT_EQ(r.Antes, 2);
    EXPECT_EQ(r.Nivel, 3);
    EXPECT_EQ(r.XpNivel, 100);
    EXPECT_EQ(r.XpTramo, Progreso::Tramo(3));
    EXPECT_TRUE(r.NuevoRango);
    EXPECT_EQ(r.Nombre, "Plata I");
    EXPECT_EQ(r.Ventaja, "sensibilidad de mira");
    EXPECT_TRUE(r.Gano);
    EXPECT_EQ(r.Bajas, 6);

    // A level inside one rank: no perk.
    r = Progreso::Calcular(0, 350, false, 1);
    EXPECT_EQ(r.Antes, 0);
    EXPECT_EQ(r.Nivel, 1);
    EXPECT_EQ(r.XpNivel, 50);
    EXPECT_FALSE(r.NuevoRango);
    EXPECT_EQ(r.Ventaja, "");

    // Never past the cap, never below zero.
    r = Progreso::Calcular(Progreso::XpMaxima - 5, 1000, false, 0);
    EXPECT_EQ(r.Ganada, 5);
    r = Progreso::Calcular(-100, -100, false, 0);
    EXPECT_EQ(r.Ganada, 0);
    EXPECT_EQ(r.Nivel, 0);
    EXPECT_EQ(r.XpNivel, 0);

    EXPECT_EQ(Progreso::Ventajas(2).size(), 0u);
    EXPECT_EQ(Progreso::Ventajas(18).size(), 6u);
    EXPECT_EQ(Progreso::Ventajas(18).back(), "insignia de Leyenda");
}

} // namespace
