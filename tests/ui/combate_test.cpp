// The combat overlay, headless: the bars, every mode's status lines from its state, the weapon bar, the
// crosshair and hit marks, the damage direction, the feed, the centre texts and the prompts, read back
// from what one interface pass drew.
#include "PartidaPrueba.h"
#include "actors/Protegido.h"
#include "actors/Vehiculo.h"
#include "platform/scene/Scene.h"
#include "player/Conducible.h"
#include "player/PuntoArma.h"
#include "services/Voz.h"
#include "ui/Iconos.h"
#include "ui/Rango.h"

#include <cmath>

namespace {

using Combate = PartidaPrueba;

// Taken from the HUD so the tests follow its palette; the shield cells use these three channels
// with their own alpha of 0.95.
const vec4 kCian = HUD::Cian;

// Boxes of the pass in a colour (alpha compared too).
std::vector<Gui::DrawRecord> EnColor(const std::vector<Gui::DrawRecord>& rs, vec4 c, float e = 1e-3f) {
    // The matches keep the order in which they were drawn, and the shield test depends on that
    // when it pairs box i with cell i.
    std::vector<Gui::DrawRecord> out;
    for (const auto& r : rs)
        if (r.kind == Gui::DrawRecord::Kind::Texture && glm::all(glm::lessThanEqual(glm::abs(r.color - c), vec4(e))))
            out.push_back(r);
    return out;
}

// --- Bars ---
TEST_F(Combate, ShieldCellsHealthColourAndTheDangerPulseFollowThePlayer) {
    Solo();
    struct Caso {
        float escudo, vida;
        std::vector<float> llenas; // widths of the filled shield cells, reference px
        vec4 vidaColor;
        bool pulso;
    };
    const vec4 rojo(1.0f, 0.25f, 0.2f, 1.0f), verde(0.55f, 1.0f, 0.55f, 1.0f);
    // Ten cells hold 10 points each and fill to 56 px, so 35 points give three full cells and 5 /
    // 10 * 56 = 28. Health turns red below 35, not at 35, and the pulse needs both red health and
    // an empty shield.
    const Caso casos[] = {
        {35, 100, {56, 56, 56, 28}, verde, false}, // three cells and half of the fourth
        {100, 35, std::vector<float>(10, 56.0f), verde, false},
        {0, 35, {}, verde, false},
        {0, 34, {}, rojo, true},
        {5, 20, {28}, rojo, false}, // any shield left holds the pulse back
    };
    for (const Caso& c : casos) {
        // Set directly on the player; Pase doesn't advance the match, so nothing can change the
        // values before they are drawn.
        Yo().Escudo = c.escudo;
        Yo().Vida = c.vida;
        const auto& rs = Pase();
        auto llenas = EnColor(rs, vec4(kCian.x, kCian.y, kCian.z, 0.95f));
        // Stops the test on a different count, because the loop below indexes the expected widths
        // with the drawn ones.
        ASSERT_EQ(llenas.size(), c.llenas.size()) << c.escudo;
        for (size_t i = 0; i < llenas.size(); i++) {
            // The row starts at 960 - 310 = 650 and each cell takes 62 px with a 3 px margin on
            // either side, so the fourth fill starts at 650 + 186 + 3 = 839.
            EXPECT_NEAR(llenas[i].rect.x, 650.0f + 62.0f * static_cast<float>(i) + 3.0f, 0.01f) << i;
            EXPECT_NEAR(llenas[i].rect.width, c.llenas[i], 0.01f) << c.escudo << " cell " << i;
        }
        auto barra = EnColor(rs, c.vidaColor);
        ASSERT_EQ(barra.size(), 1u) << c.vida;
        // The full bar is 620 px, so 35 health is 217 px. The y below it works out at 1040.
        EXPECT_NEAR(barra[0].rect.width, 620.0f * c.vida / 100.0f, 0.01f);
        EXPECT_NEAR(barra[0].rect.y, 1080.0f - 66.0f + 26.0f, 0.01f);
        // The pulse is recognised as a red veil over the whole screen; its alpha is left out of
        // the comparison.
        bool pulso = false;
        for (const auto& r : rs)
            pulso |= r.kind == Gui::DrawRecord::Kind::Texture && r.rect == Gui::Rect(0, 0, 1920, 1080) &&
                     std::abs(r.color.x - 0.6f) < 1e-3f && r.color.y == 0.0f;
        EXPECT_EQ(pulso, c.pulso) << c.escudo << "/" << c.vida;
    }
}

TEST_F(Combate, ABrokenShieldBlinksItsWarning) {
    Solo();
    int visto = 0, oculto = 0;
    // The clock moves only in App::frame, so each turn samples the blink at a later moment. Over
    // 24 frames the warning has to be seen at least once and be absent at least once.
    for (int i = 0; i < 24; i++) {
        App::frame();
        // Written after the frame and before the pass, so whatever the match does to the shield in
        // that frame cannot reach the drawing.
        Yo().Escudo = 0.0f;
        Yo().Vida = 80.0f;
        Pase();
        (Texto("¡ESCUDO ROTO!") ? visto : oculto)++;
    }
    EXPECT_GT(visto, 0);
    EXPECT_GT(oculto, 0);
    Yo().Escudo = 10.0f;
    Pase();
    EXPECT_EQ(Texto("¡ESCUDO ROTO!"), nullptr);
}

// --- Status lines ---
TEST_F(Combate, EveryModeWritesItsStatusLinesFromItsState) {
    struct Caso {
        const char* que;
        std::function<void(PartidaPrueba&)> preparar;
        std::string linea1, linea2; // "" = no second line
        // Left edge of the first line: 140 in solo, 260 in the other modes.
        float x;
    };
    const Caso casos[] = {
        {"solo at the start", [](PartidaPrueba&) {}, "OLEADA 1   ·   0 hostiles", "0 pts", 140},
        {"solo later",
         [](PartidaPrueba& p) {
             p.juego->oleada = 3;
             p.juego->puntos = 12345;
             p.Alien(0, p.juego->Suelo(20.0f, 20.0f));
             p.Alien(1, p.juego->Suelo(24.0f, 20.0f));
         },
         "OLEADA 3   ·   2 hostiles", "12,345 pts", 140},
        {"co-op",
         [](PartidaPrueba& p) {
             // Changing the mode on a running solo match is enough here, because the lines are
             // written from the fields set in each case.
             p.juego->modo = Juego::Modo::Coop;
             p.juego->EnemigosQuedan = 7;
             // The squad size is the number of rows on the roster, our own included.
             p.juego->Marcador = {{1, {}}, {2, {}}, {3, {}}};
         },
         "OLEADA 1   ·   7 hostiles", "0 pts   ·   escuadrón de 3", 260},
        {"free-for-all leader: the first with the most kills",
         [](PartidaPrueba& p) {
             p.juego->modo = Juego::Modo::Todos;
             p.juego->SegundosRestantes = 125;
             p.juego->bajas = 2;
             p.juego->Marcador.clear();
             p.juego->Marcador[2] = {"Ana", 4};
             // Bea and Cid tie at six, and the first row met keeps the lead, so the line names
             // Bea.
             p.juego->Marcador[3] = {"Bea", 6};
             p.juego->Marcador[4] = {"Cid", 6};
         },
         "OP. DEPREDADOR · 2:05", "Bajas: 2   ·   Objetivo: Bea (6)", 260},
        {"free-for-all with nobody on the board",
         [](PartidaPrueba& p) {
             p.juego->modo = Juego::Modo::Asesino;
             // A negative time reads as 0:00. With an empty roster the leader has no name, which
             // leaves the two spaces before (0) in the expected line.
             p.juego->SegundosRestantes = -3;
             p.juego->Marcador.clear();
         },
         "ASESINO · 0:00", "Bajas: 0   ·   Objetivo:  (0)", 260},
    };
    for (const Caso& c : casos) {
        // Each case gets a fresh game, so mode, roster and aliens don't carry over. The fixture
        // has already opened one, hence the closing first; the last one is closed by the fixture.
        TearDown();
        SetUp();
        Solo();
        // Runs after the match has started, so the case writes over the starting state and not the
        // other way round.
        c.preparar(*this);
        Pase();
        const Gui::DrawRecord* l1 = Texto(c.linea1);
        ASSERT_NE(l1, nullptr) << c.que << ": " << c.linea1;
        EXPECT_NEAR(l1->rect.x, c.x, 0.01f) << c.que;
        EXPECT_NEAR(l1->rect.y, 30.0f, 0.01f) << c.que;
        const Gui::DrawRecord* l2 = Texto(c.linea2);
        ASSERT_NE(l2, nullptr) << c.que << ": " << c.linea2;
        EXPECT_NEAR(l2->rect.y, 74.0f, 0.01f) << c.que;
    }
}

TEST_F(Combate, BattleRoyaleStatusFollowsThePhaseAndTheZone) {
    EnLinea(Juego::Modo::Batalla);
    ReglasBatalla& br = Reglas<ReglasBatalla>();
    // While waiting the title stands alone. Texto compares the whole string, so a title followed
    // by a count of survivors would not match.
    br.FaseBR = "espera";
    Pase();
    EXPECT_NE(Texto("OP. HALCÓN"), nullptr);

    struct Caso {
        bool cerrando;
        float siguiente;
        std::string linea;
    };
    // The same 61.2 seconds read as 1:02 in both countdowns, because the clock rounds up. In the
    // last case the radius would shrink by only 120 - 119.6 = 0.4 m, so no further closing is
    // announced.
    const Caso casos[] = {
        {true, 80.0f, "¡PERÍMETRO EN CIERRE!  1:02"},
        {false, 80.0f, "Cierre de perímetro: 1:02"},
        {false, 119.6f, "PERÍMETRO FINAL"}, // not smaller by more than half a metre
    };
    for (const Caso& c : casos) {
        br.FaseBR = "juego";
        br.Quedan = 17;
        br.HayZona = true;
        br.ZonaCerrando = c.cerrando;
        // Centre x, centre z and radius. The choice of the last line depends on how much smaller
        // the next radius is.
        br.ZonaActual = {0.0f, 0.0f, 120.0f};
        br.ZonaSiguiente = {10.0f, 5.0f, c.siguiente};
        br.ZonaSegundos = 61.2f;
        Pase();
        EXPECT_NE(Texto("OP. HALCÓN  ·  17 en pie"), nullptr);
        EXPECT_NE(Texto(c.linea), nullptr) << c.linea;
    }
}

TEST_F(Combate, FlagAndEscortStatusReadTheirRules) {
    EnLinea(Juego::Modo::Bandera, 1);
    ReglasBandera& rb = Reglas<ReglasBandera>();
    // Index 0 is red and 1 is blue, as with the teams, so this reads as red 2, blue 1.
    rb.Capturas = {2, 1};
    juego->SegundosRestantes = 90;
    Pase();
    EXPECT_NE(Texto("ROJO 2 – 1 AZUL  ·  1:30"), nullptr);
    EXPECT_NE(Texto("Tu bando: AZUL"), nullptr);
    // We carry the red flag.
    rb.BanderaEstado[0] = 1;
    // Carrying is decided by comparing the carrier's id with ours, so the state alone would not
    // bring up the message.
    rb.BanderaPortador[0] = juego->MiId;
    Pase();
    const Gui::DrawRecord* lleva = Texto("¡TIENES EL OBJETIVO! A la base");
    ASSERT_NE(lleva, nullptr);

    // The escort has rules of its own, so the flag match is closed before the new mode starts.
    TearDown();
    SetUp();
    EnLinea(Juego::Modo::Escolta, 1);
    // The helipad is 30 m away on one axis and 40 m on the other, which makes the 50 m in the
    // text.
    Protegido& vip = Protegido::Crear({0.0f, 3.0f, 0.0f}, {30.0f, 0.0f, 40.0f});
    // Half health gives the 50%. The last argument chooses the ending of the line: 1 reads as
    // stopped, 0 as advancing.
    vip.EstadoServidor({0.0f, 3.0f, 0.0f}, 0.0f, 0.5f, 1);
    juego->SegundosRestantes = 45;
    Pase();
    EXPECT_NE(Texto("EXTRACCIÓN · ESCOLTA AZUL · 0:45"), nullptr);
    EXPECT_NE(Texto("Protegido 50% · 50 m al helipuerto · ¡DETENIDO! acércate para escoltarlo"), nullptr);
    auto barra = EnColor(Gui::records(), {1.0f, 0.8f, 0.25f, 1.0f});
    ASSERT_EQ(barra.size(), 1u);
    // Half of a bar that is 420 px when full.
    EXPECT_NEAR(barra[0].rect.width, 210.0f, 0.01f);

    // Team 0 hunts the same person that team 1 escorts, so only the title changes sides.
    juego->MiEquipo = 0;
    vip.EstadoServidor({0.0f, 3.0f, 0.0f}, 0.0f, 0.2f, 0);
    Pase();
    EXPECT_NE(Texto("EXTRACCIÓN · CAZADORES ROJOS · 0:45"), nullptr);
    EXPECT_NE(Texto("Protegido 20% · 50 m al helipuerto · avanzando"), nullptr);
    EXPECT_EQ(EnColor(Gui::records(), {1.0f, 0.3f, 0.2f, 1.0f}).size(), 1u) << "a weak person's bar turns red";
}

// --- Weapon bar ---
TEST_F(Combate, TheAmmunitionTurnsRedAtAQuarterOfTheMagazine) {
    Solo();
    Pase();
    // Taken from the HUD's own style, so the test doesn't break when the normal text colour
    // changes.
    const vec4 normal = HUDPrueba::normal(*hud).color;
    struct Caso {
        int cargador;
        bool recargando;
        std::string texto;
        vec4 color;
    };
    // Read from the weapon, so the expected text follows its starting reserve.
    const int reserva = Yo().ArmaEnMano()->Reserva;
    // A quarter of 30 lies between 7 and 8, so these two cases stand on either side of the limit.
    // While reloading, the word replaces the count and stays in the normal colour even with three
    // rounds left.
    const Caso casos[] = {
        {7, false, "7/" + std::to_string(reserva), {1.0f, 0.4f, 0.3f, 1.0f}}, // 7 <= 30 / 4
        {8, false, "8/" + std::to_string(reserva), normal},
        {3, true, "RECARGANDO", normal},
    };
    // The cases above assume a magazine of 30; another starting weapon would make their numbers
    // meaningless.
    ASSERT_EQ(Yo().ArmaEnMano()->Def->Cargador, 30);
    for (const Caso& c : casos) {
        Yo().ArmaEnMano()->EnCargador = c.cargador;
        Yo().ArmaEnMano()->Recargando = c.recargando;
        Pase();
        const Gui::DrawRecord* t = Texto(c.texto);
        ASSERT_NE(t, nullptr) << c.texto;
        EXPECT_TRUE(Cerca(t->color, c.color)) << c.texto;
        // The text has to lie within the rectangle that takes the touches, so that what is seen
        // and what is pressed agree.
        const Controles::Rect& a = Controles::RArmaActual;
        EXPECT_TRUE(Gui::Rect(a.x, a.y, a.ancho, a.alto).contains(t->rect.center())) << "on the touch card";
    }
    EXPECT_NE(Texto(Yo().ArmaEnMano()->Def->Nombre), nullptr);
    EXPECT_NE(Texto("×" + std::to_string(Yo().Granadas)), nullptr);

    // The bat has no ammunition to count and the second slot is left empty, which brings out both
    // special texts.
    Yo().Equipar(ArmaEnMano(DefArma::De(TipoArma::Bate)), std::nullopt);
    Pase();
    EXPECT_NE(Texto("∞"), nullptr);
    EXPECT_NE(Texto("ranura libre"), nullptr);
}

// --- Crosshair and marks ---
TEST_F(Combate, TheCrosshairOpensWithTheWeaponAndFollowsTheSettings) {
    Solo();
    Rango::Olvidar(); // the level comes from the store
    const vec2 centro(960.0f, 540.0f);
    // Collects the rings centred on the crosshair and leaves out the same texture drawn elsewhere.
    // It reads the latest pass, so it must be called again after each Pase.
    auto anillos = [&] {
        std::vector<Gui::DrawRecord> out;
        for (const auto& r : De(Textura("aro")))
            if (Cerca(r.rect.center(), centro)) out.push_back(r);
        return out;
    };
    struct Caso {
        TipoArma arma;
        float radio;
    };
    // The ring is twice the radius wide: 120 px for the shotgun, 72 for the rifle, 44 for the
    // pistol. The pistol stays in hand, so the checks further down start from a radius of 22.
    for (const Caso& c : {Caso{TipoArma::Escopeta, 60}, Caso{TipoArma::Fusil, 36}, Caso{TipoArma::Pistola, 22}}) {
        Yo().Equipar(ArmaEnMano(DefArma::De(c.arma)), std::nullopt);
        Pase();
        auto a = anillos();
        ASSERT_EQ(a.size(), 1u) << static_cast<int>(c.arma);
        EXPECT_NEAR(a[0].rect.width, 2.0f * c.radio, 0.01f);
        EXPECT_TRUE(Cerca(a[0].color, {0.45f, 0.85f, 1.0f, 0.9f})) << "the first colour, cyan";
    }
    // The stored style and colour wait for the ranks that unlock them.
    Settings::setInt("reticula", 3);
    Settings::setInt("color_reticula", 1);
    Settings::setInt("rango_nivel", 6); // Oro: the style, not yet the colour
    Pase();
    ASSERT_EQ(anillos().size(), 1u);
    // The circle style widens the pistol's ring to 2 * 1.25 * 22 = 55 px, while the colour is
    // still the first one.
    EXPECT_NEAR(anillos()[0].rect.width, 2.0f * 1.25f * 22.0f, 0.01f);
    EXPECT_TRUE(Cerca(anillos()[0].color, {0.45f, 0.85f, 1.0f, 0.9f}));
    // The circle style at 1.25 r in the second colour; the dot style has no ring at all.
    Settings::setInt("rango_nivel", 12); // Diamante
    Pase();
    ASSERT_EQ(anillos().size(), 1u);
    EXPECT_NEAR(anillos()[0].rect.width, 2.0f * 1.25f * 22.0f, 0.01f);
    EXPECT_TRUE(Cerca(anillos()[0].color, {0.4f, 1.0f, 0.45f, 0.9f}));
    Settings::setInt("reticula", 1);
    // The dot style draws no ring, so the enemy colour is looked for on the dot itself.
    Yo().ApuntandoEnemigo = true;
    Pase();
    EXPECT_TRUE(anillos().empty());
    auto puntos = De(Textura("disco"));
    bool rojo = false;
    // Both position and colour must match, since the disc texture may be used for other things in
    // the same pass.
    for (const auto& r : puntos) rojo |= Cerca(r.rect.center(), centro) && Cerca(r.color, {1.0f, 0.25f, 0.2f, 0.95f});
    EXPECT_TRUE(rojo) << "on an enemy the crosshair turns red";
    // Out-of-range stored values read as the last style and colour.
    Settings::setInt("reticula", 9);
    // The ring comes out 55 px wide again, so 9 is read as the circle, and 40 as white. The level
    // is still 12, which lets both settings through.
    Settings::setInt("color_reticula", 40);
    Yo().ApuntandoEnemigo = false;
    Pase();
    ASSERT_EQ(anillos().size(), 1u);
    EXPECT_NEAR(anillos()[0].rect.width, 2.0f * 1.25f * 22.0f, 0.01f);
    EXPECT_TRUE(Cerca(anillos()[0].color, {1.0f, 1.0f, 1.0f, 0.9f}));
    // Below Oro the classic ring whatever is stored.
    Settings::setInt("rango_nivel", 2);
    // The stored 9 and 40 are still in place; the low level alone brings back the plain 44 px cyan
    // ring.
    Pase();
    ASSERT_EQ(anillos().size(), 1u);
    EXPECT_NEAR(anillos()[0].rect.width, 2.0f * 22.0f, 0.01f);
    EXPECT_TRUE(Cerca(anillos()[0].color, {0.45f, 0.85f, 1.0f, 0.9f}));
}

TEST_F(Combate, AKillMarkIsALargerRedCrossThanAHitMark) {
    Solo();
    // The value is also the alpha of the mark, which is how the boxes are found below.
    Yo().MarcaImpacto = 0.5f;
    Pase();
    EXPECT_EQ(EnColor(Gui::records(), {1.0f, 1.0f, 1.0f, 0.5f}).size(), 4u) << "two bars at each of two angles";
    // The hit mark is still at 0.5 because no frame has run, so its absence shows that the kill
    // mark takes its place and not that it has faded.
    Yo().MarcaBaja = 0.8f;
    Pase();
    EXPECT_EQ(EnColor(Gui::records(), {1.0f, 0.2f, 0.15f, 0.8f}).size(), 4u);
    EXPECT_TRUE(EnColor(Gui::records(), {1.0f, 1.0f, 1.0f, 0.5f}).empty()) << "the kill mark replaces the hit mark";
    // The X's bars turn about the centre: their bounding boxes sit on the diagonals.
    for (const auto& r : EnColor(Gui::records(), {1.0f, 0.2f, 0.15f, 0.8f})) {
        vec2 d = r.rect.center() - vec2(960.0f, 540.0f);
        // Equal offsets on both axes mean a diagonal. The distance checked next is 0.7 * 26 = 18.2
        // px, or about 12.9 px on each axis.
        EXPECT_NEAR(std::abs(d.x), std::abs(d.y), 0.5f);
        EXPECT_NEAR(glm::length(d), 0.7f * 26.0f, 0.5f);
    }
}

TEST_F(Combate, TheDamageWedgePointsWhereTheHitCameFrom) {
    Solo();
    Colocar(0.0f, 6.0f, 0.0f);
    struct Caso {
        // A direction in the world toward the source of the hit, not relative to the player.
        vec3 desde;
        float yaw;
        vec2 lado; // expected direction on screen
    };
    // The wedge turns by the direction relative to the view, and y grows downward on screen. In
    // the last case the player faces +x, so his right is -z and a hit from +z comes from his left.
    const Caso casos[] = {
        {{0, 0, -1}, 0.0f, {0, 1}},  // from behind: below the crosshair
        {{1, 0, 0}, 0.0f, {1, 0}},   // from the right
        {{1, 0, 0}, 90.0f, {0, -1}}, // facing east, a hit from the east is ahead
        {{0, 0, 1}, 90.0f, {-1, 0}}, // facing east, north is to the left
    };
    for (const Caso& c : casos) {
        Yo().GolpeVisible = 1.0f;
        Yo().Escudo = 0.0f;
        Yo().DireccionUltimoGolpe = c.desde;
        // Set on the player alone, with no frame to turn the body, so the drawing has to take the
        // heading from Yaw.
        Yo().Yaw = c.yaw;
        Pase();
        std::vector<Gui::DrawRecord> cuña = EnColor(De(Iconos::Marcador.get()), {1.0f, 0.15f, 0.1f, 0.95f});
        ASSERT_EQ(cuña.size(), 1u);
        // The wedge sits 150 px from the centre, so a hit from behind puts it at (960, 690).
        EXPECT_TRUE(Cerca(cuña[0].rect.center(), vec2(960.0f, 540.0f) + c.lado * 150.0f, 1.0f))
            << c.desde.x << "," << c.desde.z << " at " << c.yaw;
    }
    // At zero the wedge is not drawn at all, not merely transparent.
    Yo().GolpeVisible = 0.0f;
    Pase();
    EXPECT_TRUE(De(Iconos::Marcador.get()).empty());
}

// --- Feed, banners and the death panel ---
TEST_F(Combate, TheFeedListsEveryEntryTopDownWithOurOwnInAmber) {
    Solo();
    // The entries last 10 seconds, beyond the single pass drawn here. The flag on the third marks
    // it as our own.
    for (int i = 0; i < 5; i++) juego->Feed.push_back({"línea " + std::to_string(i), Time::now() + 10.0f, i == 2});
    Pase();
    for (int i = 0; i < 5; i++) {
        const Gui::DrawRecord* t = Texto("línea " + std::to_string(i));
        ASSERT_NE(t, nullptr);
        // Rows are 32 px apart from 140 down, so the fifth stands at 268.
        EXPECT_NEAR(t->rect.y, 140.0f + 32.0f * static_cast<float>(i), 0.01f);
        EXPECT_EQ(t->fontSize, 22);
        EXPECT_EQ(t->alignment, Gui::Anchor::MiddleLeft);
        EXPECT_TRUE(Cerca(t->color, i == 2 ? HUD::Ambar : vec4(0.9f, 0.95f, 1.0f, 1.0f))) << i;
    }
}

TEST_F(Combate, TheBigBannerFadesOnlyOverItsLastSecond) {
    Solo();
    Pase();
    // Read after one pass as the full-strength colour; the fade is measured against its alpha.
    const vec4 grande = HUDPrueba::estilo(*hud, "grande").color;
    juego->MensajeGrande = "OLEADA 4";
    // The alpha is multiplied by the seconds left, capped at 1: three seconds and one second both
    // give full strength, half a second gives half.
    for (float queda : {3.0f, 1.0f, 0.5f}) {
        juego->MensajeHasta = Time::now() + queda;
        Pase();
        const Gui::DrawRecord* t = Texto("OLEADA 4");
        ASSERT_NE(t, nullptr);
        EXPECT_NEAR(t->color.w, grande.w * std::min(1.0f, queda), 1e-3f) << queda;
    }
    // Once the time has passed the text is not drawn, although MensajeGrande still holds it.
    juego->MensajeHasta = Time::now() - 0.1f;
    Pase();
    EXPECT_EQ(Texto("OLEADA 4"), nullptr);
}

TEST_F(Combate, TheDeathPanelSaysWhatHappensNextInEachMode) {
    struct Caso {
        Juego::Modo modo;
        std::function<void(PartidaPrueba&)> preparar;
        std::string titulo, linea;
    };
    // Respawn times are absolute, and the wait is rounded up: 2.5 seconds read as 3, and a time
    // already past switches to the text without a number. Co-op has no countdown and waits for the
    // next wave.
    const Caso casos[] = {
        {Juego::Modo::Todos, [](PartidaPrueba& p) { p.juego->ReaparecerEn = Time::now() + 2.5f; }, "ABATIDO",
         "Reinserción en 3"},
        {Juego::Modo::Bandera, [](PartidaPrueba& p) { p.juego->ReaparecerEn = Time::now() - 1.0f; }, "ABATIDO",
         "Reinsertando…"},
        {Juego::Modo::Coop, [](PartidaPrueba&) {}, "ABATIDO",
         "Reinserción en la próxima oleada si el escuadrón resiste"},
        {Juego::Modo::Batalla,
         [](PartidaPrueba& p) {
             p.Reglas<ReglasBatalla>().Espectando = "Ana";
             p.Reglas<ReglasBatalla>().FaseBR = "juego";
         },
         "OPERADOR ABATIDO · PUESTO #1", "Nueva operación al terminar · dron sobre Ana (VER OTRO)"},
        {Juego::Modo::Batalla,
         [](PartidaPrueba& p) {
             p.Reglas<ReglasBatalla>().Espectador = true;
             p.Reglas<ReglasBatalla>().FaseBR = "juego";
         },
         "OPERACIÓN EN CURSO", "Desplegarás en la próxima operación · "},
    };
    for (const Caso& c : casos) {
        TearDown();
        SetUp();
        EnLinea(c.modo, 0);
        // Has to follow EnLinea, because Reglas throws unless the running mode owns the rules
        // asked for.
        c.preparar(*this);
        // Set last and drawn without a frame in between, so the match doesn't get to react to the
        // death before the panel is read.
        Yo().Vida = 0.0f;
        Pase();
        EXPECT_NE(Texto(c.titulo), nullptr) << c.titulo;
        EXPECT_NE(Texto(c.linea), nullptr) << c.linea;
        // The end-of-round board takes the panel's place.
        juego->FinTitulo = "FIN DE LA RONDA";
        Pase();
        EXPECT_EQ(Texto(c.titulo), nullptr) << c.titulo;
    }
}

// --- Prompts ---
TEST_F(Combate, OnePromptForWhatIsWithinReach) {
    Solo();
    PuntoArma& punto = Scene::create("Punto").add<PuntoArma>();
    // Placed by hand instead of walking up to it; with no frame run, the match cannot replace it.
    Yo().ArmaCerca = &punto;
    // Tipo holds either a weapon's number or one of the special values for ammunition and the
    // medical kit.
    punto.Tipo = PuntoArma::Municion;
    Pase();
    EXPECT_NE(Texto("TOMAR · recoger MUNICIÓN"), nullptr);
    // The player's slots are taken here, so the prompt offers an exchange. With the second slot
    // emptied below, the same pickup offers to equip it instead.
    punto.Tipo = static_cast<int>(TipoArma::Escopeta);
    Pase();
    EXPECT_NE(Texto("TOMAR · cambiar por " + DefArma::De(TipoArma::Escopeta).Nombre), nullptr);
    Yo().Equipar(ArmaEnMano(DefArma::De(TipoArma::Fusil)), std::nullopt);
    Pase();
    EXPECT_NE(Texto("TOMAR · equipar " + DefArma::De(TipoArma::Escopeta).Nombre), nullptr);

    // Cleared so that the kit is the only thing within reach.
    Yo().ArmaCerca = nullptr;
    PuntoArma& kit = Scene::create("Botiquin").add<PuntoArma>();
    kit.Tipo = PuntoArma::Botiquin;
    Yo().BotiquinCerca = &kit;
    // The advice to keep the kit needs both health and shield full; dropping health to 90 is
    // enough to remove it.
    Yo().Vida = Yo().Escudo = 100.0f;
    Pase();
    EXPECT_NE(Texto("BOTIQUÍN: ya tienes la salud al máximo, guárdalo para después"), nullptr);
    Yo().Vida = 90.0f;
    Pase();
    // Searches by prefix, so any wording of the advice would be caught.
    EXPECT_EQ(Empieza("BOTIQUÍN"), nullptr) << "a kit that heals needs no advice";
}

// --- Clock text ---
TEST(Reloj, SecondsAreRoundedUpAndNeverNegative) {
    struct Caso {
        float segundos;
        const char* texto;
    };
    // Rounding comes before the split into minutes: 61.2 becomes 62, which is 1:02. Seconds have
    // two digits, minutes are not padded.
    for (const Caso& c : {Caso{-3.0f, "0:00"}, Caso{0.0f, "0:00"}, Caso{0.2f, "0:01"}, Caso{59.0f, "0:59"},
                          Caso{61.2f, "1:02"}, Caso{600.0f, "10:00"}})
        EXPECT_EQ(HUD::Reloj(c.segundos), c.texto) << c.segundos;
}

} // namespace

namespace {

// The escort's second line is the longest of all: on a phone it keeps its room, on narrower screens it
// shrinks onto its line before the compass's heading box, never running into it or losing its end.
TEST_F(Combate, StatusLinesGiveWayToTheCompassOnNarrowScreens) {
    struct Caso {
        int ancho;
        float finMaximo; // where the line's room may end, px
    };
    // The line may run from 260 for 760 px, to 1020. At 2400 wide the compass box begins at 1200 -
    // 44 = 1156, so the whole room is left; at 1920 it begins at 916 and sets the limit.
    for (const Caso& c : {Caso{2400, 260.0f + 760.0f}, Caso{1920, 960.0f - 44.0f}}) {
        TearDown();
        // Called instead of SetUp, which would always open the game at 1920 wide.
        Abrir(c.ancho, 1080);
        EnLinea(Juego::Modo::Escolta, 1);
        Protegido::Crear(vec3(0.0f), {100.0f, 0.0f, 100.0f}).EstadoServidor(vec3(0.0f), 0.0f, 0.72f, 1);
        Pase();
        // Found by its beginning, since the rest of the line depends on the distance.
        const Gui::DrawRecord* l = Empieza("Protegido 72%");
        ASSERT_NE(l, nullptr) << c.ancho;
        EXPECT_LE(l->rect.xMax(), c.finMaximo + 0.01f) << c.ancho;
        Gui::Style st = Gui::defaultLabelStyle();
        // Measured with the size and weight really drawn, so a shrunken line is judged by its
        // reduced font.
        st.fontSize = l->fontSize;
        st.bold = l->bold;
        EXPECT_LE(Gui::calcSize(l->text, st).x, l->rect.width) << c.ancho << ": the whole text fits its room";
        const Gui::DrawRecord* l1 = Empieza("EXTRACCIÓN · ESCOLTA AZUL");
        ASSERT_NE(l1, nullptr);
        // The first line has to stop before the compass tape, which is wider than its heading box:
        // at 870 on the wide screen and at 630 on the other.
        EXPECT_LE(l1->rect.xMax(), std::min(260.0f + 760.0f, c.ancho / 2.0f - 330.0f) + 0.01f) << "before the tape";
    }
}

} // namespace

namespace {

// The same layouts from what the server sends: a snapshot read by the match, then drawn.
TEST_F(Combate, SnapshotsFromTheServerReachTheStatusLines) {
    struct Caso {
        Juego::Modo modo;
        int equipo;
        std::string instantanea;
        std::string linea1, linea2;
    };
    // The zone array carries the current circle, the next one, the seconds and the closing flag,
    // so the first case gives the same 1:02 as the test that sets the fields by hand. In the last
    // case our own row is the only one, so the leader is the player himself with no kills.
    const Caso casos[] = {
        {Juego::Modo::Batalla, -1, R"({"t":"s","ts":1,"quedan":17,"segundos":300,"zona":[0,0,120,10,5,80,61.2,1,2]})",
         "OP. HALCÓN  ·  17 en pie", "¡PERÍMETRO EN CIERRE!  1:02"},
        {Juego::Modo::Bandera, 1, R"({"t":"s","ts":1,"segundos":90,"ban":[0,1,0,2,-1,2,5,0,6,-1],"cap":[2,1]})",
         "ROJO 2 – 1 AZUL  ·  1:30", "Tu bando: AZUL"},
        {Juego::Modo::Todos, -1, R"({"t":"s","ts":1,"segundos":61})", "OP. DEPREDADOR · 1:01",
         "Bajas: 0   ·   Objetivo: Tester_1 (0)"},
    };
    for (const Caso& c : casos) {
        TearDown();
        SetUp();
        EnLinea(c.modo, c.equipo);
        juego->estado = Juego::Estado::Jugando;
        // The text is read by the match before Recibir returns control here, so the pass can
        // follow without a frame.
        Recibir(c.instantanea);
        Pase();
        EXPECT_NE(Texto(c.linea1), nullptr) << c.linea1;
        EXPECT_NE(Texto(c.linea2), nullptr) << c.linea2;
    }
}

} // namespace

namespace {

TEST_F(Combate, ThePlaneTheFallAndTheZoneSpeakInTheMiddle) {
    EnLinea(Juego::Modo::Batalla);
    ReglasBatalla& br = Reglas<ReglasBatalla>();
    // With our own row this makes two on the roster, the number shown as aboard.
    juego->Marcador[2] = {"Ana"};
    Yo().SubirAlAvion();
    br.FaseBR = "espera";
    // The wait is an absolute time; 7.3 seconds left round up to 8.
    br.EsperaHasta = Time::now() + 7.3f;
    Pase();
    EXPECT_NE(Texto("DESPEGUE EN 8"), nullptr);
    EXPECT_NE(Texto("2 operadores a bordo · los cupos libres los cubren bots · arrastra para mirar"), nullptr);
    br.FaseBR = "juego"; // the route has not started: no jumping yet
    Pase();
    EXPECT_NE(Texto("¡PREPÁRENSE PARA SALTAR!"), nullptr);
    EXPECT_EQ(Empieza("¡FUERA DEL PERÍMETRO!"), nullptr) << "nobody in the plane is outside the zone";

    // The phase is set by hand, so the texts are tested without flying the route.
    Yo().FaseAire = Jugador::Aire::Caida;
    Pase();
    EXPECT_NE(Texto("CAÍDA LIBRE · el paracaídas se abre solo"), nullptr);
    // The expected height is rounded and kept from going below zero, so it agrees with the text
    // wherever the player happens to be.
    EXPECT_NE(Texto(std::to_string(std::max(0L, std::lround(Yo().AlturaSobreSuelo()))) + " m"), nullptr);
    Yo().FaseAire = Jugador::Aire::Paracaidas;
    Pase();
    EXPECT_NE(Texto("PARACAÍDAS ABIERTO · dirige con el joystick"), nullptr);

    // On the ground 12.5 m outside a zone of radius 20 round the origin.
    Yo().FaseAire = Jugador::Aire::Suelo;
    vec3 p = Yo().transform().position();
    br.HayZona = true;
    // The centre is 32.5 m away and the radius 20, so the player is 12.5 m outside, which the text
    // shows as 13.
    br.ZonaActual = {p.x - 32.5f, p.z, 20.0f};
    br.ZonaSiguiente = br.ZonaActual;
    Pase();
    EXPECT_NE(Texto("¡FUERA DEL PERÍMETRO!  Regresa al área segura (13 m)"), nullptr);
    // The third component is the radius. At 40 the player, 32.5 m from the centre, is inside and
    // the warning goes.
    br.ZonaActual.z = 40.0f;
    Pase();
    EXPECT_EQ(Empieza("¡FUERA DEL PERÍMETRO!"), nullptr);
}

TEST_F(Combate, DrivingOnlineTheVehicleBarReplacesTheWeapons) {
    EnLinea(Juego::Modo::Todos);
    Conducible* cualquiera = Conducible::De(0);
    // Takes vehicle 0 if the match already has one and creates it otherwise. The type, life and
    // damage are then written in either case, so both paths draw the same bar.
    Conducible& v = cualquiera ? *cualquiera : Vehiculo::Crear(0, 2, vec3(0, 0, 10), 0.0f);
    v.Tipo = 2;
    v.Vida = 25;
    v.Dano = 0;
    // Holds the id of the vehicle being driven. Zero is a valid id, and -1 stands for none.
    Yo().Vehiculo = 0;
    Pase();
    EXPECT_NE(Texto("CAMIÓN ZETROS  ·  25 %"), nullptr);
    EXPECT_EQ(Texto("ranura libre"), nullptr);
    EXPECT_EQ(Texto(Yo().ArmaEnMano()->Def->Nombre), nullptr) << "no weapon bar while driving";
    auto naranja = EnColor(Gui::records(), {1.0f, 0.6f, 0.15f, 1.0f});
    ASSERT_EQ(naranja.size(), 1u) << "below 30 the fill turns orange";
    // The full bar is 520 px, so 25% is 130.
    EXPECT_NEAR(naranja[0].rect.width, 520.0f * 0.25f, 0.01f);
    // Life is still 25, so this also shows that the burning colour wins over the orange of low
    // life.
    v.Dano = 1;
    Pase();
    EXPECT_EQ(EnColor(Gui::records(), {1.0f, 0.35f, 0.1f, 1.0f}).size(), 1u) << "burning";
    v.Vida = 80;
    v.Dano = 0;
    Pase();
    EXPECT_EQ(EnColor(Gui::records(), {0.35f, 0.9f, 0.45f, 1.0f}).size(), 1u);
    Yo().Vehiculo = -1;
}

} // namespace

namespace {

TEST_F(Combate, TheVoiceBoxListsWhoIsTalkingOnline) {
    EnLinea(Juego::Modo::Coop);
    juego->Marcador[2] = {"Ana"};
    Voz& voz = Scene::create("Voz").add<Voz>();
    // The voice switches are static and belong to no match, so the test sets the ones it needs.
    Voz::Activada = true;
    const std::string trozo = "gICAgICAgIA="; // eight mu-law bytes of silence
    voz.Recibir(2, trozo);
    // A sender without a roster row is still listed, with a question mark for a name.
    voz.Recibir(9, trozo); // not on the roster
    Voz::Hablando = true;
    Pase();
    const char* lineas[] = {"◉ tú", "◉ Ana", "◉ ?"};
    for (int i = 0; i < 3; i++) {
        const Gui::DrawRecord* t = Texto(lineas[i]);
        ASSERT_NE(t, nullptr) << lineas[i];
        // The first row is at 0.47 * 1080 + 5 = 512.6 and the others follow 44 px apart, with the
        // player himself on top.
        EXPECT_NEAR(t->rect.y, 0.47f * 1080.0f + 5.0f + 44.0f * static_cast<float>(i), 0.01f) << lineas[i];
    }
    auto caja = EnColor(Gui::records(), {0.0f, 0.0f, 0.0f, 0.35f});
    ASSERT_EQ(caja.size(), 1u);
    // Ten pixels of margin plus three rows, 142 in all, so the box grows with the number of people
    // talking.
    EXPECT_NEAR(caja[0].rect.height, 10.0f + 3.0f * 44.0f, 0.01f);
    Voz::Error = "Sin permiso de micrófono";
    Pase();
    EXPECT_NE(Texto("Sin permiso de micrófono"), nullptr);

    // Offline nobody is listed.
    juego->modo = Juego::Modo::Solo;
    // Hablando is still true, so it is the solo mode that empties the list.
    Pase();
    EXPECT_EQ(Texto("◉ tú"), nullptr);
    // Static values outlive the scene that TearDown resets; left set, they would show up in the
    // next test's drawing.
    Voz::Hablando = false;
    Voz::Error.reset();
}

} // namespace
