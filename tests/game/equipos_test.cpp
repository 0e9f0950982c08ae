// The team modes on the client: the flag markers put from the snapshots (at the bases, on a back, dropped,
// returned) with their play-log lines, and the escorted person following the server, falling once, taking
// hits only from the hunters, with his helipad; both go with the match.
#include "Prueba.h"

#include "actors/BanderaVisual.h"
#include "actors/Protegido.h"
#include "platform/render/Camera.h"
#include "platform/scene/Object.h"
#include "platform/util/EventLog.h"
#include "platform/util/Json.h"

namespace {

class EquiposTest : public JuegoPrueba {
protected:
    // dir belongs to the base fixture, so its SetUp has to run before the log is opened there. If
    // opening fails, the assertion stops the test and prints the reason.
    void SetUp() override {
        JuegoPrueba::SetUp();
        std::string error;
        ASSERT_TRUE(eventlog::open((dir / "registro.jsonl").string(), error)) << error;
    }
    // The reverse order of SetUp: the log is closed while the base fixture, whose directory holds
    // it, is still up.
    void TearDown() override {
        eventlog::close();
        JuegoPrueba::TearDown();
    }
    // A snapshot with the two flags (state, x, z, carrier each) and the captures.
    static std::string Banderas(int e0, float x0, float z0, int p0, int e1, float x1, float z1, int p1, int c0 = 0,
                                int c1 = 0) {
        // Each flag becomes five numbers, with the height fixed at 0 between x and z. to_string
        // writes six decimals, so 60 is sent as 60.000000.
        auto f = [](float v) { return std::to_string(v); };
        return R"({"t":"s","ts":1,"ban":[)" + std::to_string(e0) + "," + f(x0) + ",0," + f(z0) + "," +
               std::to_string(p0) + "," + std::to_string(e1) + "," + f(x1) + ",0," + f(z1) + "," + std::to_string(p1) +
               R"(],"cap":[)" + std::to_string(c0) + "," + std::to_string(c1) + "]}";
    }
    // Puts us, id 1, on the red team with the bases at z -60 and 60. The frame at the end lets the
    // scene settle before a test looks at the markers.
    void Bandera() {
        EnPartida(Modo::Bandera, 1);
        juego->MiEquipo = 0;
        Recibir(R"({"t":"hola","id":1,"equipo":0,"p":[0,0,0],"bases":[0,0,-60,0,0,60]})");
        Fotogramas(1);
    }
};

TEST_F(EquiposTest, LasBanderasEstanEnSusBasesYSeVanConLaPartida) {
    Bandera();
    ASSERT_NE(BanderaVisual::Todas[0], nullptr);
    ASSERT_NE(BanderaVisual::Todas[1], nullptr);
    EXPECT_EQ(BanderaVisual::Todas[0]->object().name(), "BanderaROJO");
    EXPECT_EQ(BanderaVisual::Todas[1]->object().name(), "BanderaAZUL");
    EXPECT_EQ(BanderaVisual::Todas[1]->Equipo, 1);
    EXPECT_LT(glm::distance(BanderaVisual::Todas[1]->Punta(), vec3(0.0f, 2.8f, 60.0f)), 0.01f);
    ASSERT_EQ(BanderaVisual::Bases().size(), 2u);
    EXPECT_EQ(BanderaVisual::Bases()[0].get()->name(), "BaseROJO");
    // Leaving for the menu must remove the two flags and also the bases, which are objects of
    // their own. They are looked for only after a frame.
    juego->IrAlMenu();
    Fotogramas(1);
    EXPECT_EQ(BanderaVisual::Todas[0], nullptr);
    EXPECT_EQ(BanderaVisual::Todas[1], nullptr);
    EXPECT_TRUE(BanderaVisual::Bases().empty());
}

TEST_F(EquiposTest, ElPilarDeLuzDeUnaBaseSeApagaMientrasLaCamaraEstaDentro) {
    Bandera();
    // Looked up again on each call. It has to find the pillar while it is switched off too, since
    // the checks below read activeSelf on it.
    auto pilar = [](int i) {
        Transform* t = BanderaVisual::Bases()[static_cast<size_t>(i)].get()->transform().find("Pilar");
        return t ? &t->object() : nullptr;
    };
    ASSERT_NE(pilar(0), nullptr);
    ASSERT_NE(pilar(1), nullptr);
    struct Caso {
        vec2 donde; // where the player (and his camera) stands
        bool rojo, azul;
    };
    // Distances from the nearest base are 0 m, about 0.64 m (0.5 and 0.4 aside) and 2.5 m. The
    // first two turn off that base's pillar alone; the third leaves both on, so the limit lies
    // between 0.64 and 2.5 m.
    for (const Caso& c :
         {Caso{{0.0f, -60.0f}, false, true}, Caso{{0.5f, 59.6f}, true, false}, Caso{{2.5f, -60.0f}, true, true}}) {
        Yo().transform().setPosition(vec3(c.donde.x, 0.0f, c.donde.y));
        Fotogramas(1);
        const vec3 cam = Camera::main()->transform().position();
        ASSERT_LT(glm::distance(vec2(cam.x, cam.z), c.donde), 0.3f) << "the camera is the player's";
        EXPECT_EQ(pilar(0)->activeSelf(), c.rojo) << c.donde.x << " " << c.donde.y;
        EXPECT_EQ(pilar(1)->activeSelf(), c.azul) << c.donde.x << " " << c.donde.y;
    }
}

TEST_F(EquiposTest, LaBanderaQueLlevoVaEnMiEspaldaYNoLaVeo_LaDeUnAusenteQuedaDondeDiceElServidor) {
    Bandera();
    Yo().transform().setPosition(vec3(3.0f, 0.0f, 50.0f));
    // We (id 1) carry the blue flag; the red one is "carried" by an id nobody has.
    Recibir(Banderas(1, 5.0f, -40.0f, 77, 1, 0.0f, 60.0f, 1));
    Fotogramas(2);
    BanderaVisual& azul = *BanderaVisual::Todas[1];
    EXPECT_FALSE(azul.Mostrada());
    // 0.35 m behind us and 0.3 m up. The snapshot put this flag at (0, 0, 60), so for a carrier
    // who is present the body decides the place and not the server's numbers.
    const vec3 espalda = Yo().transform().position() - 0.35f * Yo().transform().forward() + vec3(0.0f, 0.3f, 0.0f);
    EXPECT_LT(glm::distance(azul.transform().position(), espalda), 0.01f);
    EXPECT_TRUE(juego->LlevoBandera());
    // No player has id 77, so there is no back to hang it on and the marker goes to the place in
    // the snapshot, still visible.
    BanderaVisual& roja = *BanderaVisual::Todas[0];
    EXPECT_TRUE(roja.Mostrada());
    EXPECT_LT(glm::distance(roja.transform().position(), vec3(5.0f, 0.0f, -40.0f)), 0.01f); // 40 m: a jump
}

TEST_F(EquiposTest, UnaBanderaCaidaLejosSaltaYCercaSeDesliza) {
    Bandera();
    Recibir(Banderas(0, 0.0f, -60.0f, -1, 2, 0.0f, 40.0f, -1)); // 20 m from its base
    Fotogramas(1);
    EXPECT_LT(glm::distance(BanderaVisual::Todas[1]->transform().position(), vec3(0.0f, 0.0f, 40.0f)), 0.01f);
    // Only 2 m from where the marker stands, so it slides. After one frame it must have left 40
    // without having reached 42, which the two bounds below check.
    Recibir(Banderas(0, 0.0f, -60.0f, -1, 2, 0.0f, 42.0f, -1)); // 2 m further
    Fotogramas(1);
    const float z = BanderaVisual::Todas[1]->transform().position().z;
    EXPECT_GT(z, 40.05f);
    EXPECT_LT(z, 41.9f);
}

// Each line comes from comparing a snapshot with the one before. State 0 to 1 is "tomada", 1 to 2
// "soltada", 2 to 0 "devuelta". Going from 1 to 0 while the red captures rise from 0 to 1 is
// "capturada". No frame is run, so the lines are written as the message is handled.
TEST_F(EquiposTest, ElRegistroCuentaLaBanderaTomadaSoltadaDevueltaYCapturada) {
    Bandera();
    Recibir(Banderas(0, 0.0f, -60.0f, -1, 1, 0.0f, 60.0f, 5));        // 5 takes blue
    Recibir(Banderas(0, 0.0f, -60.0f, -1, 2, 0.0f, 30.0f, -1));       // drops it
    Recibir(Banderas(0, 0.0f, -60.0f, -1, 0, 0.0f, 60.0f, -1));       // it goes home
    Recibir(Banderas(0, 0.0f, -60.0f, -1, 1, 0.0f, 60.0f, 1));        // we take it
    Recibir(Banderas(0, 0.0f, -60.0f, -1, 0, 0.0f, 60.0f, -1, 1, 0)); // and capture it
    std::vector<std::string> que;
    for (const Json& e : Eventos("bandera")) que.push_back(e["que"].get<std::string>());
    EXPECT_EQ(que, (std::vector<std::string>{"tomada", "soltada", "devuelta", "tomada", "capturada"}));
    auto ev = Eventos("bandera");
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0]["por"].get<int>(), 5);
    // The last snapshot gives carrier -1, so the captor's id has to be remembered from the one
    // before it.
    EXPECT_EQ(ev[4]["por"].get<int>(), 1);
    EXPECT_EQ(ev[4]["bandera"].get<std::string>(), "AZUL");
    EXPECT_EQ(Reglas<ReglasBandera>().Capturas, (std::array<int, 2>{1, 0}));
}

class ProtegidoTest : public EquiposTest {
protected:
    // Team 1 escorts and team 0 hunts. "ext" is what brings the escorted person and his helipad
    // into being, and golpes then collects the damage of each hit reported for him.
    void Escolta(int equipo) {
        EnPartida(Modo::Escolta, 1);
        juego->MiEquipo = equipo;
        Recibir(R"({"t":"hola","id":1,"equipo":)" + std::to_string(equipo) + R"(,"p":[0,0,0],"ext":[55,0,85]})");
        Protegido::Enlaces.Golpe = [this](float d, int, bool) { golpes.push_back(d); };
        Fotogramas(1);
    }
    void Vip(vec3 p, float vida, int estado) {
        Recibir(R"({"t":"s","ts":1,"vip":[)" + std::to_string(p.x) + "," + std::to_string(p.y) + "," +
                std::to_string(p.z) + ",0," + std::to_string(vida) + "," + std::to_string(estado) + "]}");
    }
    std::vector<float> golpes;
};

TEST_F(ProtegidoTest, NaceEnSuSitioConSuHelipuertoYSeVaConLaPartida) {
    Escolta(0);
    ASSERT_NE(Protegido::I, nullptr);
    // His start is not in the welcome: it is the ground height found at (10, -85), while the
    // helipad stands at the "ext" point.
    const vec3 inicio = juego->Suelo(10.0f, -85.0f);
    EXPECT_LT(glm::distance(Protegido::I->transform().position(), inicio), 0.01f);
    EXPECT_EQ(Protegido::I->object().layer(), Jugador::CapaRemoto);
    ASSERT_NE(Protegido::I->ElHelipuerto(), nullptr);
    EXPECT_EQ(Protegido::I->ElHelipuerto()->transform().position(), vec3(55.0f, 0.0f, 85.0f));
    juego->IrAlMenu();
    Fotogramas(1);
    EXPECT_EQ(Protegido::I, nullptr);
    EXPECT_EQ(Scene::find("Helipuerto"), nullptr);
}

TEST_F(ProtegidoTest, UnSaltoDe31MSeAplicaYUnoDe29SeRecorre) {
    Escolta(0);
    const vec3 p0 = Protegido::I->transform().position();
    // 29 m is within the limit, so he walks it: after one frame he has covered more than 1 m but
    // less than 28.
    Vip(p0 + vec3(29.0f, 0.0f, 0.0f), 1.0f, 0);
    Fotogramas(1);
    const float x = Protegido::I->transform().position().x - p0.x;
    EXPECT_GT(x, 1.0f);
    EXPECT_LT(x, 28.0f);
    // 31 m past the last target. As he has covered less than 28 m of the first stretch, he is over
    // 32 m from it, so the jump is taken whichever of the two is measured.
    const vec3 lejos = p0 + vec3(29.0f + 31.0f, 0.0f, 0.0f);
    Vip(lejos, 1.0f, 0);
    Fotogramas(1);
    EXPECT_LT(glm::distance(Protegido::I->transform().position(), lejos), 0.01f);
}

TEST_F(ProtegidoTest, CaeUnaSolaVezYSoloLosCazadoresLoGolpean) {
    Escolta(1); // we escort him: our shots do nothing
    Protegido& p = *Protegido::I;
    EXPECT_FALSE(p.Rival());
    p.Golpear(30.0f, p.Centro(), 0, false);
    EXPECT_TRUE(golpes.empty());
    // Rival follows the team at the moment of the shot, so the same person can be hit as soon as
    // we are on the hunters' side.
    juego->MiEquipo = 0; // a hunter's shots are reported
    p.Golpear(30.0f, p.Centro(), 0, false);
    EXPECT_EQ(golpes, (std::vector<float>{30.0f}));
    Vip(p.transform().position(), 0.4f, 0);
    // The fallen state is sent twice, as repeated snapshots would do. Only the first may log
    // "abatido", which the count below checks.
    Vip(p.transform().position(), 0.0f, 3);
    Vip(p.transform().position(), 0.0f, 3);
    Fotogramas(1);
    EXPECT_TRUE(p.MostradoMuerto());
    EXPECT_FALSE(p.Vivo());
    p.Golpear(30.0f, p.Centro(), 0, false); // the dead are not hit
    EXPECT_EQ(golpes.size(), 1u);
    int abatido = 0;
    for (const Json& e : Eventos("protegido")) abatido += e["que"] == "abatido" ? 1 : 0;
    EXPECT_EQ(abatido, 1);
    EXPECT_FLOAT_EQ(p.Vida, 0.0f);
}

} // namespace
