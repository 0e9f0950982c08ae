// The campaign's missions played headless through their real rules: the assault's waves and the extraction
// that opens only 4 s after the third wave's last alien, beacons that keep their progress outside their
// circle and light up one by one, generators and the core taking the player's hits through their Blanco, the
// survival clock with its single boss, the defeat and the retry, each world set up and the valley back
// afterwards, the progress in "campana" that never goes down, and the play log's "mision" lines.
#include "Prueba.h"

#include "actors/Baliza.h"
#include "actors/Enemigo.h"
#include "actors/Generador.h"
#include "game/Campana.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/util/EventLog.h"
#include "platform/util/Json.h"
#include "world/Bioma.h"
#include "world/Mundo.h"

namespace {

class CampanaTest : public JuegoPrueba {
protected:
    void SetUp() override {
        JuegoPrueba::SetUp();
        std::string error;
        ASSERT_TRUE(eventlog::open((dir / "registro.jsonl").string(), error)) << error;
        eventlog::setClock([] { return static_cast<double>(Time::now()); });
        Campana::Enlazar();
    }
    void TearDown() override {
        eventlog::close();
        eventlog::setClock({});
        Time::setScale(1.0f);
        JuegoPrueba::TearDown();
    }
    std::vector<Json> Misiones() { return Eventos("mision"); }
    std::vector<std::string> Que() {
        std::vector<std::string> out;
        for (const Json& j : Misiones())
            out.push_back(j["que"].get<std::string>() + ":" + j["detalle"].get<std::string>());
        return out;
    }
    Campana& C() { return *Campana::I; }
    // Mission k deployed: the briefing passed.
    Campana& Desplegada(int k) {
        Campana::Empezar(k);
        Campana& c = C();
        c.Desplegar();
        return c;
    }
    // Every living alien but the boss falls to a hit as the player's weapons deal it.
    void Matar(int dejar = 0) {
        std::vector<Enemigo*> vivos = Enemigo::Todos();
        for (size_t i = static_cast<size_t>(dejar); i < vivos.size(); i++)
            if (!vivos[i]->EsJefe) Blanco::Herir(*vivos[i], 5000.0f, vivos[i]->Centro(), 0, false);
    }
    void Curar() {
        Jugador::I->Vida = Jugador::VidaMax;
        Jugador::I->Escudo = Jugador::EscudoMax;
    }
    void Ir(vec3 p) { Jugador::I->Reiniciar(juego->Suelo(p.x, p.z) + vec3(0.0f, 0.2f, 0.0f), 0.0f, false); }
    const Campana::Marca* Marca(const std::string& prefijo) {
        for (const Campana::Marca& m : C().Marcas)
            if (m.Texto.rfind(prefijo, 0) == 0) return &m;
        return nullptr;
    }
};

TEST_F(CampanaTest, EachMissionIsSetUpInItsWorldPausedOnTheBriefingAndTheValleyComesBack) {
    for (int k = 0; k < 5; k++) {
        Campana::Empezar(k);
        const Campana::Mision& m = Campana::Misiones()[static_cast<size_t>(k)];
        EXPECT_EQ(Bioma::Actual, m.Mundo) << k;
        EXPECT_TRUE(Campana::Activa());
        EXPECT_TRUE(juego->MisionActiva());
        EXPECT_EQ(C().fase, Campana::Fase::Informe);
        EXPECT_EQ(Time::scale(), 0.0f);
        EXPECT_EQ(C().TextoObjetivo, m.Objetivo);
        EXPECT_EQ(juego->estado, Juego::Estado::Jugando);
        EXPECT_EQ(C().ListaBalizas().size(), k == 1 ? 3u : 0u);
        EXPECT_EQ(Generador::Todos().size(), k == 2 ? 4u : k == 4 ? 1u : 0u);
        // The briefing holds everything: no wave comes however long it stays up.
        Fotogramas(240);
        EXPECT_EQ(juego->oleada, 0);
    }
    // Out of range is clamped.
    Campana::Empezar(9);
    EXPECT_EQ(C().Indice, 4);
    EXPECT_EQ(Generador::Todos()[0]->Escala(), 2.2f);
    juego->IrAlMenu();
    EXPECT_FALSE(Campana::Activa());
    EXPECT_EQ(Bioma::Actual, &Bioma::Valle());
    EXPECT_TRUE(Generador::Todos().empty());
    EXPECT_EQ(Time::scale(), 1.0f);
    EXPECT_EQ(juego->estado, Juego::Estado::Menu);
}

TEST_F(CampanaTest, TheAssaultOpensTheExtractionOnly4sAfterTheThirdWavesLastAlien) {
    Campana& c = Desplegada(0);
    EXPECT_EQ(juego->MensajeGrande, "MISIÓN 1 · " + Bioma::Valle().Nombre);
    Fotogramas(170);
    EXPECT_EQ(juego->oleada, 0);
    Fotogramas(12);
    ASSERT_EQ(juego->oleada, 1); // wave 1 at the mission's level 1, 3 s after deployment
    EXPECT_EQ(c.TextoObjetivo,
              "Resiste el asalto · oleada 1/3 · " + std::to_string(Enemigo::Todos().size()) + " hostiles");
    for (int ola = 2; ola <= 3; ola++) {
        Matar();
        Fotogramas(230);
        EXPECT_EQ(juego->oleada, ola - 1);
        Fotogramas(15);
        ASSERT_EQ(juego->oleada, ola);
    }
    // One alien of the third wave holds the extraction back however long it lives.
    Matar(1);
    ASSERT_EQ(Enemigo::Todos().size(), 1u);
    for (int i = 0; i < 6; i++) {
        Curar();
        Fotogramas(60);
    }
    EXPECT_EQ(c.Etapa(), 0);
    EXPECT_EQ(c.Extraccion(), nullptr);
    Matar();
    Fotogramas(230);
    EXPECT_EQ(c.Etapa(), 0);
    Fotogramas(15);
    ASSERT_EQ(c.Etapa(), 1);
    ASSERT_NE(c.Extraccion(), nullptr);
    EXPECT_EQ(c.Extraccion()->name(), "Helipuerto");
    EXPECT_EQ(juego->AvisoTexto, "EXTRACCIÓN DISPONIBLE · ve al helipuerto");
    vec3 e = c.PuntoExtraccion();
    EXPECT_FLOAT_EQ(e.x, 46.0f);
    EXPECT_FLOAT_EQ(e.z, 6.0f);
    Fotogramas(1);
    // The run to the pad is harassed at once by a continuous wave, at level 1 + 3 / 2.
    EXPECT_EQ(c.OleadasHechas(), 4);
    EXPECT_EQ(juego->oleada, 2);
    ASSERT_NE(Marca("EXTRACCIÓN"), nullptr);
    EXPECT_EQ(c.TextoObjetivo.rfind("Llega a la extracción · ", 0), 0u);

    // Standing on the pad accomplishes it; a fresh install now has two missions.
    Ir(e + vec3(3.0f, 0.0f, 0.0f));
    Fotogramas(2);
    ASSERT_EQ(c.fase, Campana::Fase::Cumplida);
    EXPECT_TRUE(Enemigo::Todos().empty());
    EXPECT_EQ(Time::scale(), 0.25f);
    EXPECT_EQ(Campana::Desbloqueadas(), 2);
    Settings::open((dir / "ajustes.json").string());
    EXPECT_EQ(Settings::getInt("campana", 1), 2);
    EXPECT_EQ(Que(), (std::vector<std::string>{"inicio:valle", "objetivo:extraccion", "cumplida:"}));
    EXPECT_GT(c.Final, c.Inicio);
}

TEST_F(CampanaTest, BeaconsKeepTheirProgressOutsideTheCircleAndLightUpOneByOne) {
    Campana& c = Desplegada(1);
    std::vector<Baliza*> b = c.ListaBalizas();
    ASSERT_EQ(b.size(), 3u);
    Fotogramas(1);
    EXPECT_EQ(c.TextoObjetivo, "Activa las balizas · 0/3");
    ASSERT_NE(Marca("BALIZA"), nullptr);
    EXPECT_EQ(Marca("BALIZA")->Texto, "BALIZA");
    const vec4 ambar = b[1]->Luz()->getColor("_EmissionColor");

    // Three seconds beside the first: half way, and the overlay says to stay.
    Ir(b[0]->transform().position() + vec3(2.5f, 0.0f, 0.0f));
    Fotogramas(180);
    EXPECT_NEAR(b[0]->Progreso, 0.5f, 0.01f);
    EXPECT_EQ(c.TextoObjetivo, "Activa las balizas · 0/3 · quédate junto a la baliza");
    bool conPorcentaje = false;
    for (const Campana::Marca& m : c.Marcas) conPorcentaje |= m.Texto == "BALIZA 50%" || m.Texto == "BALIZA 49%";
    EXPECT_TRUE(conPorcentaje);
    // Stepping out keeps it.
    float antes = b[0]->Progreso;
    Ir(b[0]->transform().position() + vec3(8.0f, 0.0f, 0.0f));
    Fotogramas(120);
    EXPECT_FLOAT_EQ(b[0]->Progreso, antes);
    // Back in for the rest: green alone, the others still amber.
    Ir(b[0]->transform().position() + vec3(0.0f, 0.0f, 3.0f));
    Curar();
    Fotogramas(200);
    ASSERT_TRUE(b[0]->Activa());
    EXPECT_EQ(b[0]->Luz()->getColor("_EmissionColor"), vec4(0.3f, 1.8f, 0.4f, 1.0f));
    EXPECT_EQ(b[0]->Haz()->color(), vec4(0.3f, 1.0f, 0.45f, 0.3f));
    EXPECT_EQ(b[1]->Luz()->getColor("_EmissionColor"), ambar);
    EXPECT_EQ(b[2]->Luz()->getColor("_EmissionColor"), ambar);
    EXPECT_EQ(juego->AvisoTexto, "BALIZA ACTIVADA");
    EXPECT_EQ(c.TextoObjetivo, "Activa las balizas · 1/3");
    EXPECT_EQ(c.Marcas.size(), 2u); // a lit beacon has no marker

    // The last two lit with aliens still about: accomplished all the same.
    ASSERT_GE(juego->oleada, 1);
    ASSERT_FALSE(Enemigo::Todos().empty());
    b[1]->Avanzar(1.0f);
    b[2]->Avanzar(1.0f);
    Fotogramas(1);
    EXPECT_EQ(c.fase, Campana::Fase::Cumplida);
    EXPECT_EQ(Que(), (std::vector<std::string>{"inicio:desierto", "objetivo:baliza", "objetivo:baliza",
                                               "objetivo:baliza", "cumplida:"}));
}

TEST_F(CampanaTest, GeneratorsTakeThePlayersHitsThroughTheirColliderAndFallOneByOne) {
    Settings::setInt("campana", 5);
    Campana& c = Desplegada(2);
    Fotogramas(1);
    ASSERT_EQ(Generador::Todos().size(), 4u);
    EXPECT_EQ(c.TextoObjetivo, "Destruye los generadores de escudo · 0/4");
    ASSERT_EQ(c.Marcas.size(), 4u);
    EXPECT_EQ(c.Marcas[0].Texto, "GENERADOR 100%");
    Generador& g = *Generador::Todos()[0];
    EXPECT_FLOAT_EQ(c.Marcas[0].Punto.y, g.Base().y + 5.0f);

    // A ray at its centre finds its collider, whose owner is the generator, on the alien layer.
    vec3 desde = g.Centro() + vec3(0.0f, 0.0f, -12.0f);
    Hit hit;
    ASSERT_TRUE(Physics::raycast(desde, vec3(0.0f, 0.0f, 1.0f), 20.0f, hit, Layers::mask({Jugador::CapaEnemigo}),
                                 Triggers::Ignore));
    ASSERT_EQ(Blanco::De(hit.collider->object()), &g);
    // Health shown rounded up: 404 of 450 is 89.8 %, shown 90 %.
    Blanco::Herir(g, 46.0f, hit.point, 0, false);
    EXPECT_EQ(Jugador::I->MarcaImpacto, 1.0f);
    Fotogramas(1);
    EXPECT_EQ(c.Marcas[0].Texto, "GENERADOR 90%");
    Blanco::Herir(g, 500.0f, hit.point, 0, false);
    EXPECT_EQ(Generador::Todos().size(), 3u);
    EXPECT_EQ(juego->AvisoTexto, "GENERADOR DESTRUIDO");
    // A destroyed one takes no more.
    g.Recibir(10.0f, hit.point);
    EXPECT_LE(g.Vida, 0.0f);
    Fotogramas(1);
    EXPECT_EQ(c.TextoObjetivo, "Destruye los generadores de escudo · 1/4");
    for (Generador* o : std::vector<Generador*>(Generador::Todos())) Blanco::Herir(*o, 450.0f, o->Centro(), 0, false);
    Fotogramas(1);
    EXPECT_EQ(c.fase, Campana::Fase::Cumplida);
    EXPECT_EQ(Que(), (std::vector<std::string>{"inicio:artico", "objetivo:generador", "objetivo:generador",
                                               "objetivo:generador", "objetivo:generador", "cumplida:"}));
    // The campaign was already fully open: it stays so.
    EXPECT_EQ(Campana::Desbloqueadas(), 5);
    EXPECT_EQ(Settings::getInt("campana", 1), 5);
}

TEST_F(CampanaTest, TheBossComesOnceWithUnder70sLeftAndTheClockEndsTheMissionWithHimAlive) {
    Campana& c = Desplegada(3);
    EXPECT_FLOAT_EQ(c.FinTiempo() - c.Inicio, 300.0f);
    // The clock runs ten times faster; the rules are the same. Aliens other than the boss fall as they come.
    Time::setScale(10.0f);
    int jefes = 0;
    std::string alLlegar;
    while (c.fase == Campana::Fase::Jugando) {
        bool antes = c.JefeLlego();
        Curar();
        Fotogramas(1);
        Matar();
        if (!antes && c.JefeLlego()) {
            alLlegar = c.TextoObjetivo;
            EXPECT_LT(c.FinTiempo() - Time::now(), 70.0f);
            EXPECT_GE(c.FinTiempo() - Time::now(), 69.8f);
            EXPECT_EQ(juego->MensajeGrande, "¡CONTACTO! EL MUTANT SE ACERCA");
        }
        jefes = 0;
        for (const Enemigo* e : Enemigo::Todos()) jefes += e->EsJefe ? 1 : 0;
        ASSERT_LE(jefes, 1);
        ASSERT_LT(Time::now(), c.FinTiempo() + 1.0f);
    }
    EXPECT_EQ(alLlegar, "Sobrevive · 1:10");
    EXPECT_EQ(c.fase, Campana::Fase::Cumplida);
    EXPECT_EQ(c.TextoObjetivo, "Sobrevive · 0:00");
    EXPECT_EQ(Que(), (std::vector<std::string>{"inicio:quemada", "objetivo:jefe", "cumplida:"}));
}

TEST_F(CampanaTest, TheBossIsAnOversizedMutant60mAwayWithinTheMap) {
    Campana& c = Desplegada(3);
    Time::setScale(10.0f);
    while (!c.JefeLlego()) {
        Curar();
        Fotogramas(1);
        Matar();
    }
    const Enemigo* jefe = nullptr;
    for (const Enemigo* e : Enemigo::Todos())
        if (e->EsJefe) jefe = e;
    ASSERT_NE(jefe, nullptr);
    EXPECT_TRUE(jefe->Mutante);
    EXPECT_FLOAT_EQ(jefe->Altura(), 2.25f * 1.4f);
    EXPECT_FALSE(Enemigo::Jefe);
    vec3 p = jefe->Base(), yo = Jugador::I->transform().position();
    EXPECT_LE(std::abs(p.x), 100.0f);
    EXPECT_LE(std::abs(p.z), 100.0f);
    EXPECT_LE(glm::length(vec2(p.x - yo.x, p.z - yo.z)), 62.0f);
}

TEST_F(CampanaTest, TheCoreOpensTheExtractionAndTheMissionEndsOnThePad) {
    Campana& c = Desplegada(4);
    Fotogramas(1);
    ASSERT_EQ(Generador::Todos().size(), 1u);
    Generador& nucleo = *Generador::Todos()[0];
    EXPECT_FLOAT_EQ(nucleo.VidaMax, 1600.0f);
    ASSERT_NE(Marca("NÚCLEO"), nullptr);
    EXPECT_EQ(Marca("NÚCLEO")->Texto, "NÚCLEO 100%");
    EXPECT_EQ(c.TextoObjetivo, "Destruye el núcleo alienígena");
    Blanco::Herir(nucleo, 1600.0f, nucleo.Centro(), 0, false);
    EXPECT_EQ(juego->AvisoTexto, "¡NÚCLEO DESTRUIDO!");
    Fotogramas(1);
    ASSERT_EQ(c.Etapa(), 1);
    EXPECT_EQ(juego->MensajeGrande, "NÚCLEO DESTRUIDO · ¡A LA EXTRACCIÓN!");
    EXPECT_FLOAT_EQ(c.PuntoExtraccion().x, 4.0f);
    EXPECT_FLOAT_EQ(c.PuntoExtraccion().z, -52.0f);
    Ir(c.PuntoExtraccion() + vec3(6.0f, 0.0f, 0.0f));
    Fotogramas(2);
    EXPECT_EQ(c.fase, Campana::Fase::Jugando); // 6 m is not there yet
    Ir(c.PuntoExtraccion() + vec3(0.0f, 0.0f, 4.0f));
    Fotogramas(2);
    EXPECT_EQ(c.fase, Campana::Fase::Cumplida);
    EXPECT_EQ(Que(), (std::vector<std::string>{"inicio:luna", "objetivo:nucleo", "objetivo:extraccion", "cumplida:"}));
    // After the last mission "next" leaves for the menu and the valley.
    c.Siguiente();
    EXPECT_EQ(juego->estado, Juego::Estado::Menu);
    EXPECT_FALSE(Campana::Activa());
    EXPECT_EQ(Bioma::Actual, &Bioma::Valle());
}

TEST_F(CampanaTest, ADeathFailsTheMissionAndTheRetrySetsItUpAgain) {
    Campana& c = Desplegada(2);
    Blanco::Herir(*Generador::Todos()[0], 1000.0f, Generador::Todos()[0]->Centro(), 0, false);
    Fotogramas(1);
    Jugador::I->Recibir(500.0f, Jugador::I->transform().position(), 4);
    ASSERT_EQ(juego->estado, Juego::Estado::Derrota);
    Fotogramas(3);
    EXPECT_TRUE(Campana::Activa());
    c.Reintentar();
    EXPECT_EQ(c.Indice, 2);
    EXPECT_EQ(c.fase, Campana::Fase::Informe);
    EXPECT_EQ(juego->estado, Juego::Estado::Jugando);
    EXPECT_EQ(Generador::Todos().size(), 4u);
    EXPECT_TRUE(Jugador::I->Vivo());
    EXPECT_EQ(Que(), (std::vector<std::string>{"inicio:artico", "objetivo:generador", "fallida:"}));
    // Nothing was unlocked by failing.
    EXPECT_EQ(Campana::Desbloqueadas(), 1);
}

TEST_F(CampanaTest, ProgressOnlyEverGrows) {
    struct Caso {
        int guardado, mision, esperado;
    };
    for (Caso k :
         {Caso{1, 0, 2}, Caso{5, 2, 5}, Caso{4, 0, 4}, Caso{2, 1, 3}, Caso{1, 4, 5}, Caso{0, 0, 2}, Caso{9, 3, 5}}) {
        Settings::setInt("campana", k.guardado);
        Campana::Empezar(k.mision);
        C().Desplegar();
        C().Cumplir();
        EXPECT_EQ(Campana::Desbloqueadas(), k.esperado) << k.guardado << " " << k.mision;
    }
}

TEST_F(CampanaTest, NextMissionFollowsInItsWorldAndAnotherModeEndsTheCampaign) {
    Campana& c = Desplegada(0);
    c.Cumplir();
    c.Siguiente();
    EXPECT_EQ(c.Indice, 1);
    EXPECT_EQ(c.fase, Campana::Fase::Informe);
    EXPECT_EQ(Bioma::Actual, &Bioma::Desierto());
    juego->IniciarSolo();
    EXPECT_FALSE(Campana::Activa());
    EXPECT_TRUE(c.ListaBalizas().empty());
    EXPECT_EQ(Bioma::Actual, &Bioma::Valle());
    EXPECT_EQ(Time::scale(), 1.0f);
}

} // namespace
