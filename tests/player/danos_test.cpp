// The shared damage curves: a ray after fall-off and head factors, the blasts by what they catch, the melee
// strike and the shield taking damage first.
#include "reglas/Danos.h"

#include <gtest/gtest.h>

namespace {

TEST(DanosTest, LaEscopetaPierdeHastaUn65PorCientoEntre12Y32Metros) {
    const DefArma& e = DefArma::De(TipoArma::Escopeta);
    struct Caso {
        float distancia, dano;
    };
    const Caso casos[] = {
        {5.0f, 26.0f}, {12.0f, 26.0f}, {22.0f, 26.0f * (1.0f - 0.65f * 0.5f)}, {32.0f, 9.1f}, {40.0f, 9.1f}};
    for (const Caso& c : casos) EXPECT_NEAR(Danos::DanoRayo(e, c.distancia, false), c.dano, 1e-4f) << c.distancia;
    // Eight pellets at 40 m on one victim sum to one report of 72.8.
    EXPECT_NEAR(8.0f * Danos::DanoRayo(e, 40.0f, false), 72.8f, 1e-3f);
    // Nothing else falls off with distance.
    EXPECT_FLOAT_EQ(Danos::DanoRayo(DefArma::De(TipoArma::Francotirador), 300.0f, false), 150.0f);
}

TEST(DanosTest, LaCabezaDoblaConElFrancotiradorYMultiplicaPorUnoYMedioConLoDemas) {
    EXPECT_FLOAT_EQ(Danos::DanoRayo(DefArma::De(TipoArma::Francotirador), 50.0f, true), 300.0f);
    EXPECT_FLOAT_EQ(Danos::DanoRayo(DefArma::De(TipoArma::Fusil), 50.0f, true), 39.0f);
    EXPECT_FLOAT_EQ(Danos::DanoRayo(DefArma::De(TipoArma::Pistola), 5.0f, true), 60.0f);
}

TEST(DanosTest, LaGranadaDanaSegunLoQueAlcanza) {
    struct Caso {
        ClaseBlanco clase;
        float bruta, dano;
    };
    const Caso casos[] = {
        {ClaseBlanco::Enemigo, 1.0f, (1.0f - 1.0f / 7.5f) * 150.0f + 10.0f}, // 140
        {ClaseBlanco::Enemigo, 7.5f, 0.0f},
        {ClaseBlanco::Remoto, 0.0f, 140.0f},
        {ClaseBlanco::Vehiculo, 1.5f, 140.0f}, // within 1.5 m of its centre: the full blast
        {ClaseBlanco::Vehiculo, 1.0f, 140.0f},
        {ClaseBlanco::Vehiculo, 9.0f, 0.0f},
        {ClaseBlanco::Generador, 0.5f, 160.0f}, // the distance less 1 m is below 0: counted as 0
        {ClaseBlanco::Protegido, 3.75f, 75.0f},
        {ClaseBlanco::Caja, 0.0f, 0.0f}, // crates take blasts by their own rule
    };
    for (const Caso& c : casos) {
        float d = Danos::DistanciaBlast(c.clase, c.bruta);
        EXPECT_NEAR(Danos::DanoGranada(c.clase, d), c.dano, 1e-3f) << static_cast<int>(c.clase) << " a " << c.bruta;
    }
    // At the thrower's feet, 1 m below the point it is measured from: (1 - 1/6) x 70.
    EXPECT_NEAR(Danos::DanoGranadaJugador(1.0f), 58.333f, 1e-3f);
    EXPECT_FLOAT_EQ(Danos::DanoGranadaJugador(6.0f), 0.0f);
}

TEST(DanosTest, ElCoheteDa250DeCercaYCaeHasta37YMedioASeisMetros) {
    struct Caso {
        float d, alien, jugador;
    };
    const Caso casos[] = {{0.0f, 250.0f, 200.0f},   {1.0f, 250.0f, 200.0f},  {1.5f, 250.0f, 200.0f},
                          {3.75f, 143.75f, 115.0f}, {5.99f, 37.97f, 30.38f}, {6.0f, 0.0f, 0.0f}};
    for (const Caso& c : casos) {
        EXPECT_NEAR(Danos::DanoCoheteA(ClaseBlanco::Enemigo, c.d), c.alien, 0.1f) << c.d;
        EXPECT_NEAR(Danos::DanoCoheteJugador(c.d), c.jugador, 0.1f) << c.d;
    }
    // A generator right on the blast (a negative distance) takes the full 250.
    EXPECT_FLOAT_EQ(Danos::DanoCoheteA(ClaseBlanco::Generador, Danos::DistanciaBlast(ClaseBlanco::Generador, 0.2f)),
                    250.0f);
}

TEST(DanosTest, UnGolpePorLaEspaldaEsUnAsesinatoDe260) {
    const vec3 norte(0.0f, 0.0f, 1.0f);
    struct Caso {
        vec3 haciaAtacante;
        bool asesinato;
    };
    const Caso casos[] = {
        {{0.0f, 0.0f, -2.0f}, true},   // behind, it faces away
        {{0.0f, 0.0f, 2.0f}, false},   // in front
        {{2.0f, 0.0f, 0.0f}, false},   // beside
        {{1.0f, 5.0f, -1.0f}, true},   // height does not count
        {{0.0f, 3.0f, -0.05f}, false}, // standing on top of it
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Danos::EsAsesinato(norte, c.haciaAtacante), c.asesinato)
            << c.haciaAtacante.x << "," << c.haciaAtacante.y << "," << c.haciaAtacante.z;
    for (int arma : {7, 8}) EXPECT_FLOAT_EQ(Danos::DanoGolpe(arma, true), 260.0f);
    EXPECT_FLOAT_EQ(Danos::DanoGolpe(7, false), 120.0f);
    EXPECT_FLOAT_EQ(Danos::DanoGolpe(8, false), 105.0f);
}

TEST(DanosTest, ElEscudoRecibePrimeroYLoQueSobraVaALaVida) {
    Danos::Reparto r = Danos::Repartir(20.0f, 100.0f, 30.0f);
    EXPECT_FLOAT_EQ(r.Escudo, 0.0f);
    EXPECT_FLOAT_EQ(r.Vida, 90.0f);
    EXPECT_TRUE(r.Roto);
    r = Danos::Repartir(50.0f, 100.0f, 30.0f);
    EXPECT_FLOAT_EQ(r.Escudo, 20.0f);
    EXPECT_FLOAT_EQ(r.Vida, 100.0f);
    EXPECT_FALSE(r.Roto);
    // Exactly to zero breaks it; with no shield left nothing breaks.
    EXPECT_TRUE(Danos::Repartir(30.0f, 100.0f, 30.0f).Roto);
    r = Danos::Repartir(0.0f, 40.0f, 30.0f);
    EXPECT_FLOAT_EQ(r.Vida, 10.0f);
    EXPECT_FALSE(r.Roto);
}

} // namespace
