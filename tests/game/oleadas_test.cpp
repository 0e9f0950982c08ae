// The offline waves with real aliens: wave make-up and the ring around the player (pulled inside the world's
// edge), the squad steering that moves the first 40 and leaves the rest, kills scored by kind, a wave cleared
// by killing every alien and the next one 5 s later, the defeat with its records kept for the next start,
// and the play log's lines for all of it.
#include "Prueba.h"

#include "actors/Enemigo.h"
#include "platform/util/EventLog.h"
#include "platform/util/Json.h"
#include "world/Bioma.h"
#include "world/Mundo.h"

namespace {

class OleadasTest : public JuegoPrueba {
protected:
    void SetUp() override {
        JuegoPrueba::SetUp();
        std::string error;
        ASSERT_TRUE(eventlog::open((dir / "registro.jsonl").string(), error)) << error;
        eventlog::setClock([] { return static_cast<double>(Time::now()); });
    }
    void TearDown() override {
        eventlog::close();
        eventlog::setClock({});
        JuegoPrueba::TearDown();
    }
    // Every living alien takes a hit that kills it, as the player's weapons deal it; the fallen are returned.
    std::vector<Ref<Enemigo>> Matar() {
        std::vector<Enemigo*> vivos = Enemigo::Todos();
        std::vector<Ref<Enemigo>> caidos;
        for (Enemigo* e : vivos) {
            e->Golpear(2000.0f, e->Centro(), 3, false);
            caidos.push_back(e);
        }
        return caidos;
    }
    ReglasOleadas& Oleadas() { return Reglas<ReglasOleadas>(); }
};

TEST_F(OleadasTest, EachWaveBringsThePlannersAliensElitesFirstOnARingAroundThePlayer) {
    juego->IniciarSolo();
    struct Caso {
        int oleada, grunones, elites;
    };
    const Caso casos[] = {{1, 5, 0}, {2, 7, 1}, {5, 13, 4}};
    for (const Caso& c : casos) {
        Enemigo::Limpiar();
        Fotogramas(1);
        juego->oleada = c.oleada - 1;
        vec3 yo = Yo().transform().position();
        juego->SiguienteOleada();
        ASSERT_EQ(juego->oleada, c.oleada);
        const std::vector<Enemigo*>& todos = Enemigo::Todos();
        ASSERT_EQ(todos.size(), static_cast<size_t>(c.grunones + c.elites));
        for (size_t i = 0; i < todos.size(); i++) {
            const Enemigo& e = *todos[i];
            EXPECT_EQ(e.Tipo, static_cast<int>(i) < c.elites ? Enemigo::Elite : Enemigo::Grunon) << i;
            vec3 p = e.Base();
            float d = glm::length(vec2(p.x - yo.x, p.z - yo.z));
            EXPECT_GE(d, 55.0f - 0.01f);
            EXPECT_LE(d, 80.0f + 0.01f);
            EXPECT_NEAR(p.y, juego->Altura(p.x, p.z), 1e-3f);
        }
        EXPECT_EQ(juego->MensajeGrande, "¡CONTACTO! OLEADA " + std::to_string(c.oleada));
        Json linea = Eventos("oleada").back();
        EXPECT_EQ(linea["n"], c.oleada);
        EXPECT_EQ(linea["grunones"], c.grunones);
        EXPECT_EQ(linea["elites"], c.elites);
    }
    // The elites of wave 5 are plain ones: mutants come from wave 6 on.
    for (const Enemigo* e : Enemigo::Todos()) EXPECT_FALSE(e->Mutante);
}

TEST_F(OleadasTest, NearTheEdgeTheRingIsPulledEightMetresInsideTheLimit) {
    juego->IniciarSolo();
    float L = Mundo::I->Limite();
    Yo().Reiniciar(juego->Suelo(L - 6.0f, 0.0f), 90.0f, true);
    for (int vez = 0; vez < 6; vez++) {
        Enemigo::Limpiar();
        juego->oleada = 7; // 18 aliens each time
        juego->SiguienteOleada();
        for (const Enemigo* e : Enemigo::Todos()) {
            EXPECT_LE(e->Base().x, L - 8.0f + 1e-3f);
            EXPECT_GE(e->Base().z, 8.0f - L - 1e-3f);
            EXPECT_LE(e->Base().z, L - 8.0f + 1e-3f);
        }
    }
}

TEST_F(OleadasTest, OnlyTheFirstFortyAliensAreSteeredByTheNativePlanner) {
    juego->IniciarSolo();
    Fotogramas(1);
    vec3 yo = Yo().transform().position();
    // 45 grunts in a row 40 m away: each walks where the planner sends it.
    for (int i = 0; i < 45; i++)
        Enemigo::Crear(Enemigo::Grunon, juego->Suelo(yo.x - 44.0f + 2.0f * i, yo.z - 40.0f), 1);
    std::vector<vec3> antes;
    for (const Enemigo* e : Enemigo::Todos()) antes.push_back(e->Base());
    Fotogramas(1);
    const std::vector<Enemigo*>& todos = Enemigo::Todos();
    ASSERT_EQ(todos.size(), 45u);
    for (size_t i = 0; i < 45; i++) {
        vec3 d = todos[i]->Base() - antes[i];
        if (i < 40) {
            // The step is the planner's direction at the grunt's speed for one frame.
            vec3 salida = Oleadas().Salida(static_cast<int>(i));
            EXPECT_NEAR(d.x, salida.x * 3.4f / 60.0f, 1e-4f) << i;
            EXPECT_NEAR(d.z, salida.y * 3.4f / 60.0f, 1e-4f) << i;
            EXPECT_GT(glm::length(vec2(d.x, d.z)), 0.01f) << i; // at 40 m they all close in
            EXPECT_EQ(salida.z, 0.0f) << i;                     // out of a grunt's 30 m range
        } else {
            EXPECT_EQ(d, vec3(0.0f)) << i;
        }
    }
}

TEST_F(OleadasTest, KillingAWaveScoresItsAliensAndTheNextComesFiveSecondsLater) {
    juego->IniciarSolo();
    Fotogramas(181);
    ASSERT_EQ(juego->oleada, 1);
    ASSERT_EQ(Enemigo::Todos().size(), 5u);
    EXPECT_NEAR(Eventos("oleada")[0]["t"].get<double>() - juego->InicioPartida, 3.0, 0.02);
    Matar();
    EXPECT_EQ(juego->bajas, 5);
    EXPECT_EQ(juego->puntos, 500);
    Fotogramas(1);
    EXPECT_EQ(juego->puntos, 500 + 250);
    ASSERT_EQ(Eventos("oleada_superada").size(), 1u);
    Fotogramas(299);
    EXPECT_EQ(juego->oleada, 1);
    Fotogramas(2);
    ASSERT_EQ(juego->oleada, 2);
    ASSERT_EQ(Enemigo::Todos().size(), 8u);
    // An elite is worth 300; wave 2 cleared is worth 500; wave 3 then 750.
    Matar();
    EXPECT_EQ(juego->puntos, 750 + 7 * 100 + 300);
    Fotogramas(1);
    EXPECT_EQ(juego->puntos, 750 + 1000 + 500);
    Fotogramas(301);
    ASSERT_EQ(juego->oleada, 3);
    std::vector<Ref<Enemigo>> caidos = Matar();
    int antes = juego->puntos;
    Fotogramas(1);
    EXPECT_EQ(juego->puntos, antes + 750);
    EXPECT_EQ(juego->AvisoTexto, "SECTOR ASEGURADO  +750");
    // The dead lie 5 s and go; drops were logged as they were made, never more than 12.
    Fotogramas(300 - 10);
    for (const Ref<Enemigo>& e : caidos) EXPECT_TRUE(e);
    Fotogramas(20);
    for (const Ref<Enemigo>& e : caidos) EXPECT_FALSE(e);
    for (const Json& s : Eventos("suelta")) EXPECT_GE(s["k"].get<int>(), Mundo::I->PuntosDelMapa);
    EXPECT_LE(Eventos("suelta").size(), 12u);
}

TEST_F(OleadasTest, ACampaignMissionCallsItsOwnWavesAndGetsNoReward) {
    Juego::Enlaces.CampanaActiva = [] { return true; };
    juego->EmpezarCampana(Bioma::Valle());
    Fotogramas(400);
    EXPECT_EQ(juego->oleada, 0);
    juego->OleadaCampana(4);
    EXPECT_EQ(juego->oleada, 4);
    EXPECT_EQ(Enemigo::Todos().size(), 11u + 2u);
    Matar();
    Fotogramas(400);
    EXPECT_EQ(juego->oleada, 4);
    EXPECT_EQ(juego->puntos, 11 * 100 + 2 * 300);
}

TEST_F(OleadasTest, TheDefeatStoresTheRecordsForTheNextStart) {
    juego->IniciarSolo();
    juego->oleada = 4;
    juego->puntos = 3200;
    Yo().Recibir(500.0f, Yo().transform().position(), 4);
    EXPECT_EQ(juego->estado, Juego::Estado::Derrota);
    EXPECT_TRUE(juego->NuevoRecord);
    ASSERT_EQ(Eventos("derrota").size(), 1u);
    EXPECT_EQ(Eventos("derrota")[0]["puntos"], 3200);
    EXPECT_EQ(Eventos("derrota")[0]["oleada"], 4);
    // A poorer game keeps the best.
    juego->IniciarSolo();
    juego->oleada = 2;
    juego->puntos = 100;
    juego->Derrota();
    EXPECT_FALSE(juego->NuevoRecord);
    EXPECT_EQ(juego->record, 3200);
    EXPECT_EQ(juego->recordOleada, 4);
    // The store on disk holds both for the next start.
    Settings::open((dir / "ajustes.json").string());
    EXPECT_EQ(Settings::getInt("record", 0), 3200);
    EXPECT_EQ(Settings::getInt("recordOleada", 0), 4);
}

} // namespace
