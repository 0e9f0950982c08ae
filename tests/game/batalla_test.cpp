// The battle-royale round on this side: the forced jump and the fall at its constant speeds, the parachute
// opening by itself at 60 m, the landing below the jump point with the pistol and two grenades, a late jump
// order ignored, the jump point kept inside the valley, the plane pushed out at the end of a short route and
// hidden after it, the zone marker's wall and ring, and the play log's loot, hits and places.
#include "Prueba.h"

#include "actors/Avion.h"
#include "actors/ZonaVisual.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"
#include "platform/util/EventLog.h"
#include "platform/util/Json.h"
#include "world/Mundo.h"

#include <cmath>

namespace {

class BatallaTest : public JuegoPrueba {
protected:
    void SetUp() override {
        JuegoPrueba::SetUp();
        // The match controller makes these at start-up once it knows them; until then the test does.
        if (!Avion::I) Avion::Crear();
        if (!ZonaVisual::I) ZonaVisual::Crear();
        EnPartida(Juego::Modo::Batalla);
        Reglas<ReglasBatalla>().NuevaRonda();
    }
    void TearDown() override {
        eventlog::close();
        JuegoPrueba::TearDown();
    }
    float Suelo(float x, float z) { return Mundo::I->Altura(x, z); }
    void AbrirRegistro() {
        std::string error;
        ASSERT_TRUE(eventlog::open((dir / "registro.jsonl").string(), error)) << error;
    }
};

TEST_F(BatallaTest, SaltoOrdenadoCaeAVelocidadConstanteAbreElParacaidasYAterrizaDebajo) {
    ASSERT_TRUE(Yo().EnAvion());
    const float x = 10.0f, z = -20.0f, alto = Suelo(x, z) + 200.0f;
    Recibir(R"({"t":"salta","p":[10,)" + std::to_string(alto) + R"(,-20]})");
    Fotogramas(2);
    ASSERT_EQ(Yo().FaseAire, Jugador::Aire::Caida);
    // Free fall: 13 m/s straight down without input.
    float y0 = Yo().transform().position().y;
    Fotogramas(60);
    EXPECT_NEAR(y0 - Yo().transform().position().y, 13.0f, 0.5f);
    // Below 60 m the parachute is open, and the descent is 3.4 m/s.
    int n = 0;
    while (Yo().FaseAire == Jugador::Aire::Caida && n++ < 60 * 30) Fotogramas(1);
    ASSERT_EQ(Yo().FaseAire, Jugador::Aire::Paracaidas);
    EXPECT_NEAR(Yo().AlturaSobreSuelo(), Jugador::AlturaParacaidas, 0.5f);
    ASSERT_NE(Yo().Caida.Paracaidas.get(), nullptr);
    EXPECT_TRUE(Yo().Caida.Paracaidas->activeSelf());
    EXPECT_NEAR(Yo().Caida.AperturaEn - Yo().Caida.SaltoEn, (200.0f - 3.0f - 60.0f) / 13.0f + 0.0f, 0.6f);
    y0 = Yo().transform().position().y;
    Fotogramas(60);
    EXPECT_NEAR(y0 - Yo().transform().position().y, 3.4f, 0.3f);
    while (Yo().FaseAire == Jugador::Aire::Paracaidas && n++ < 60 * 60) Fotogramas(1);
    ASSERT_EQ(Yo().FaseAire, Jugador::Aire::Suelo);
    vec3 p = Yo().transform().position();
    EXPECT_NEAR(p.x, x, 0.5f);
    EXPECT_NEAR(p.z, z, 0.5f);
    EXPECT_LT(p.y - Suelo(p.x, p.z), 0.5f);
    EXPECT_FALSE(Yo().Caida.Paracaidas->activeSelf());
    // Landed with the pistol alone and two grenades.
    ASSERT_NE(Yo().ArmaEnMano(), nullptr);
    EXPECT_EQ(Yo().ArmaEnMano()->Def->Tipo, TipoArma::Pistola);
    EXPECT_FALSE(Yo().Armas[1].has_value());
    EXPECT_EQ(Yo().Granadas, 2);

    // A late order after landing is ignored.
    Recibir(R"({"t":"salta","p":[50,150,50]})");
    Fotogramas(2);
    EXPECT_EQ(Yo().FaseAire, Jugador::Aire::Suelo);
    EXPECT_NEAR(Yo().transform().position().x, p.x, 0.5f);
}

TEST_F(BatallaTest, ElPuntoDeSaltoFueraDelValleVuelveAlBordeConSuRumbo) {
    const float limite = Mundo::I->Limite();
    Recibir(R"({"t":"salta","p":[300,150,400]})");
    Fotogramas(1);
    ASSERT_NE(Yo().FaseAire, Jugador::Aire::Avion);
    vec3 d = Yo().Caida.SaltoDesde;
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), limite - 8.0f, 0.01f);
    EXPECT_NEAR(std::atan2(d.z, d.x), std::atan2(400.0f, 300.0f), 0.001f);
    EXPECT_NEAR(d.y, 150.0f, 0.01f);
}

// dur 0.2 flies for 1 s: whoever is aboard is pushed out at its end, and the plane is gone after 1.25 s.
TEST_F(BatallaTest, LaRutaCortaEmpujaAlFinalYElAvionDesapareceDespues) {
    Recibir(R"({"t":"fase","f":"juego","a":[-100,0],"b":[100,0],"alto":0,"dur":0.2,"trans":0})");
    Fotogramas(10);
    EXPECT_TRUE(Yo().EnAvion());
    ASSERT_TRUE(Avion::I->Visible());
    EXPECT_NEAR(Avion::I->transform().position().y, 95.0f, 0.01f);
    Fotogramas(55);
    EXPECT_FALSE(Yo().EnAvion());
    EXPECT_NEAR(Yo().Caida.SaltoDesde.x, 100.0f, 4.0f);
    EXPECT_TRUE(Avion::I->Visible());
    Fotogramas(20);
    EXPECT_FALSE(Avion::I->Visible());
}

TEST_F(BatallaTest, LaZonaMuestraLaParedYConstruyeLaCercaUnaVez) {
    ZonaVisual& z = *ZonaVisual::I;
    for (int i = 0; i < 5; i++) z.Poner(vec3(0.0f, 0.0f, 100.0f), vec3(10.0f, 5.0f, 60.0f));
    EXPECT_EQ(z.Reconstrucciones(), 1);
    EXPECT_TRUE(z.object().activeSelf());
    EXPECT_TRUE(z.Cerca()->activeSelf());
    EXPECT_EQ(z.MallaCerca()->vertexCount(), 2u * (ZonaVisual::LadosCerca + 1));
    EXPECT_FLOAT_EQ(z.Pared()->transform().localScale().x, 100.0f);
    // The next zone equal to the current one shows no ring; a tiny radius draws at 0.5.
    z.Poner(vec3(3.0f, 4.0f, 0.1f), vec3(3.0f, 4.0f, 0.1f));
    EXPECT_FALSE(z.Cerca()->activeSelf());
    EXPECT_FLOAT_EQ(z.Pared()->transform().localScale().x, 0.5f);
    EXPECT_FLOAT_EQ(z.Pared()->transform().position().z, 4.0f);
    z.Ocultar();
    EXPECT_FALSE(z.object().activeSelf());
    // Hidden, the ring is forgotten: the same zone builds it again.
    z.Poner(vec3(0.0f, 0.0f, 100.0f), vec3(10.0f, 5.0f, 60.0f));
    EXPECT_EQ(z.Reconstrucciones(), 3);
}

// The log says where each loot spot stands and what it holds, every hit the server applied (the zone's
// marked), and the place of everyone who falls; the hit still shows and the own place is kept.
TEST_F(BatallaTest, ElRegistroDiceElBotinLosGolpesYLosPuestos) {
    AbrirRegistro();
    Recibir(R"({"t":"botin","p":[10,2,-5,0, 20,3,4,6],"d":[1,0]})");
    Recibir(R"({"t":"golpeado","k":-2,"d":5,"o":[0,0,0],"roto":0})");
    Recibir(R"({"t":"golpeado","k":4,"d":12,"o":[3,0,3],"roto":0})");
    Recibir(R"({"t":"muerte","v":3,"k":-2,"a":-1,"puesto":5})");
    Recibir(R"({"t":"muerte","v":1,"k":4,"a":0,"puesto":4})");
    eventlog::close();

    std::vector<Json> botin = Eventos("botin");
    ASSERT_EQ(botin.size(), 2u);
    EXPECT_EQ(botin[1]["i"], 1);
    EXPECT_EQ(botin[1]["p"], Json::parse("[20.0,3.0,4.0]"));
    EXPECT_EQ(botin[1]["tipo"], 6);
    EXPECT_EQ(botin[0]["disponible"], true);
    EXPECT_EQ(botin[1]["disponible"], false);

    std::vector<Json> golpes = Eventos("golpeado");
    ASSERT_EQ(golpes.size(), 2u);
    EXPECT_EQ(golpes[0]["de"], -2);
    EXPECT_EQ(golpes[0]["zona"], true);
    EXPECT_EQ(golpes[1]["zona"], false);
    EXPECT_DOUBLE_EQ(golpes[1]["dano"].get<double>(), 12.0);
    EXPECT_GT(Yo().GolpeVisible, 0.0f);

    std::vector<Json> puestos = Eventos("puesto");
    ASSERT_EQ(puestos.size(), 2u);
    EXPECT_EQ(puestos[0]["id"], 3);
    EXPECT_EQ(puestos[0]["puesto"], 5);
    EXPECT_EQ(puestos[0]["propio"], false);
    EXPECT_EQ(puestos[1]["propio"], true);
    EXPECT_EQ(Reglas<ReglasBatalla>().MiPuesto, 4);
}

} // namespace
