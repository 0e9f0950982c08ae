// The scoreboard, headless: the mode's row order, the figures, the panel's size and rows as drawn (the local
// player highlighted, team sections, ranks), the end-of-round board, and the mute and report actions with
// what they leave in the settings store.
#include "PartidaPrueba.h"
#include "game/JugadorRemoto.h"
#include "services/Voz.h"
#include "ui/HUD_local.h"
#include "ui/Marcador.h"

#include <algorithm>

namespace {

// Builds a row from the figures the sort and the panel use. A team of -1 means no sides, and a
// place of 0 means still standing in battle mode.
FilaMarcador Fila(const std::string& apodo, int bajas, int puntos, int equipo = -1, int puesto = 0, bool bot = false) {
    FilaMarcador f;
    f.Apodo = apodo;
    f.Bajas = bajas;
    f.Puntos = puntos;
    f.Equipo = equipo;
    f.Puesto = puesto;
    f.Bot = bot;
    return f;
}

// Reduces sorted rows to their nicknames, so a whole order is compared, and printed on failure, as
// one value.
std::vector<std::string> Apodos(const std::vector<Marcador::Fila>& filas) {
    std::vector<std::string> out;
    for (const auto& f : filas) out.push_back(f.Datos->Apodo);
    return out;
}

// --- Order and figures ---
TEST(MarcadorOrden, EachModeSortsByItsMeasureAndTiesKeepTheRosterOrder) {
    // The scoreboard is a map, so it is walked by rising player id, and that is the roster order
    // ties fall back to.
    struct Caso {
        Modo modo;
        std::map<int, FilaMarcador> marcador;
        std::vector<std::string> esperado;
    };
    // The figures are chosen so that sorting by the wrong measure fails. In free-for-all Dos has
    // 900 points but still comes after Cinco, who has more kills; it precedes DosTambien, level on
    // 2 kills, because id 1 comes before id 3. In capture the flag the side outranks the points:
    // Rojo5 with 5 stands above Azul30 with 30. In Coop Mucho leads on points without a single
    // kill.
    const Caso casos[] = {
        // Still standing first, then place 1 before place 2; kills break ties within a place.
        {Modo::Batalla,
         {{1, Fila("Cuarto", 9, 0, -1, 4)},
          {2, Fila("Vivo", 0, 0, -1, 0)},
          {3, Fila("Primero", 1, 0, -1, 1)},
          {4, Fila("VivoMas", 3, 0, -1, 0)},
          {5, Fila("Segundo", 5, 0, -1, 2)}},
         {"VivoMas", "Vivo", "Primero", "Segundo", "Cuarto"}},
        {Modo::Bandera,
         {{1, Fila("Azul10", 0, 10, 1)},
          {2, Fila("Rojo5", 9, 5, 0)},
          {3, Fila("Azul30", 0, 30, 1)},
          {4, Fila("Rojo50", 0, 50, 0)}},
         {"Rojo50", "Rojo5", "Azul30", "Azul10"}},
        {Modo::Escolta, {{7, Fila("B", 0, 1, 1)}, {3, Fila("A", 0, 1, 0)}}, {"A", "B"}},
        {Modo::Todos,
         {{1, Fila("Dos", 2, 900)}, {2, Fila("Cinco", 5, 0)}, {3, Fila("DosTambien", 2, 0)}},
         {"Cinco", "Dos", "DosTambien"}},
        {Modo::Asesino, {{1, Fila("Uno", 1, 0)}, {2, Fila("Tres", 3, 0)}}, {"Tres", "Uno"}},
        {Modo::Coop,
         {{1, Fila("Poco", 9, 100)}, {2, Fila("Mucho", 0, 2500)}, {3, Fila("PocoTambien", 0, 100)}},
         {"Mucho", "Poco", "PocoTambien"}},
        {Modo::Solo, {}, {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Apodos(Marcador::Orden(c.marcador, c.modo)), c.esperado) << Modos::Clave(c.modo);
}

TEST(MarcadorOrden, TheHeaderAndFiguresFollowTheMode) {
    // This row has place 0, so battle mode prints it as standing; the copy below differs only in
    // place 2, which prints as #2.
    FilaMarcador f = Fila("X", 7, 12345);
    f.Muertes = 3;
    FilaMarcador caido = f;
    caido.Puesto = 2;
    struct Caso {
        Modo modo;
        const FilaMarcador* fila;
        const char* cabecera;
        const char* cifras;
    };
    // The spaces are part of the expected text, since padding is what lines the columns up under
    // the header. 12345 becomes 12,345 and fills its six places exactly, while 7 kills take three
    // spaces in front.
    const Caso casos[] = {
        {Modo::Todos, &f, "BAJAS   MUERTES", "   7         3"},
        {Modo::Asesino, &f, "BAJAS   MUERTES", "   7         3"},
        {Modo::Batalla, &f, "BAJAS   PUESTO", "   7      en pie"},
        {Modo::Batalla, &caido, "BAJAS   PUESTO", "   7      #2"},
        {Modo::Coop, &f, "PUNTOS   BAJAS", "12,345        7"},
        {Modo::Bandera, &f, "PUNTOS   BAJAS", "12,345        7"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(Marcador::Cabecera(c.modo), c.cabecera) << Modos::Clave(c.modo);
        EXPECT_EQ(Marcador::Cifras(*c.fila, c.modo), c.cifras) << Modos::Clave(c.modo);
    }
    // Points pad to six places, kills to four.
    EXPECT_EQ(Marcador::Cifras(Fila("Y", 0, 5), Modo::Coop), "     5        0");
}

// --- The panel as drawn ---
class MarcadorPanel : public PartidaPrueba {
public:
    void SetUp() override {
        // The base goes first: it prepares the scene and the settings store that the voice
        // component needs.
        PartidaPrueba::SetUp();
        // Mutes live in the voice settings; the voice component reads them from this test's store.
        Scene::create("Voz").add<Voz>();
        // The report client is static. With none connected, reports go to the stored queue, which
        // is where the tests start from.
        Marcador::Conectar(nullptr);
    }
    void TearDown() override {
        // The clients used below capture locals of the test body by reference, so none may stay
        // connected once that body has returned.
        Marcador::Conectar(nullptr);
        PartidaPrueba::TearDown();
    }
    // The panel's fill: its one box in the panel colour.
    std::optional<Gui::Rect> Panel() const {
        for (const auto& r : Gui::records())
            if (r.kind == Gui::DrawRecord::Kind::Texture && Cerca(r.color, {0.02f, 0.06f, 0.13f, 0.88f})) return r.rect;
        // An empty result means no board was drawn, which is how the tests see it closed.
        return std::nullopt;
    }
    // Counts the times a text is drawn, leaving out records in the dark translucent colour so that
    // a copy in that colour does not count as a second label.
    size_t Veces(const std::string& t) const {
        return static_cast<size_t>(std::count_if(Gui::records().begin(), Gui::records().end(), [&](const auto& r) {
            return r.kind == Gui::DrawRecord::Kind::Text && r.text == t &&
                   !Cerca(r.color, {0.01f, 0.05f, 0.14f, 0.75f});
        }));
    }
    // A click (press and release) at the centre of the text's rectangle.
    void Pulsar(const std::string& t) {
        const Gui::DrawRecord* r = Texto(t);
        // A fatal failure here leaves only this helper; the calling test goes on.
        ASSERT_NE(r, nullptr) << t;
        vec2 p = r->rect.center();
        // The point is held by value because the press already draws a new frame and r belongs to
        // the old one. Press and release take a frame each, and callers run one more Pase before
        // they look for the result.
        Pase([p] { Input::pressMouse(MouseButton::Left, p); });
        Pase([p] { Input::releaseMouse(MouseButton::Left, p); });
    }
};

TEST_F(MarcadorPanel, OfflineThePanelIsNarrowAndHasNoButtons) {
    Solo();
    juego->Marcador[1] = Fila("Tester_1", 4, 1200);
    juego->MostrarTabla = true;
    Pase();
    auto panel = Panel();
    ASSERT_TRUE(panel);
    EXPECT_NEAR(panel->width, 1040.0f, 0.01f);
    // One row of 52 plus the fixed 156 for header and margins gives 208.
    EXPECT_NEAR(panel->height, 52.0f + 156.0f, 0.01f);
    EXPECT_NEAR(panel->center().x, 960.0f, 0.01f);
    EXPECT_NEAR(panel->center().y, 540.0f, 0.01f);
    EXPECT_NE(Texto("PUNTOS   BAJAS"), nullptr);
    EXPECT_EQ(Texto("SILENCIAR"), nullptr);
    EXPECT_EQ(Texto("REPORTAR"), nullptr);
    juego->MostrarTabla = false;
    Pase();
    EXPECT_FALSE(Panel());
}

TEST_F(MarcadorPanel, FreeForAllRowsAreSortedTheLocalRowHighlightedAndOnlyOtherPeopleGetActions) {
    EnLinea(Juego::Modo::Todos);
    // Only the kills are set, so the local row keeps the nickname Tester_1 it got on joining. With
    // 3 kills it falls between the bot's 5 and Halcon's 1.
    juego->Marcador[1].Bajas = 3;
    juego->Marcador[2] = Fila("Lince", 8, 0);
    juego->Marcador[3] = Fila("Bot_Zeta", 5, 0, -1, 0, true);
    juego->Marcador[4] = Fila("Halcon", 1, 0);
    juego->Marcador[4].Color = 3;
    juego->MostrarTabla = true;
    Pase();
    auto panel = Panel();
    ASSERT_TRUE(panel);
    EXPECT_NEAR(panel->width, 1400.0f, 0.01f);
    // Four rows give 4 * 52 + 156 = 364.
    EXPECT_NEAR(panel->height, 4.0f * 52.0f + 156.0f, 0.01f);

    // Rows 52 px apart from 16 + 56 px below the top, most kills first.
    const char* orden[] = {"Lince", "Bot_Zeta", "Tester_1  (tú)", "Halcon"};
    for (int i = 0; i < 4; i++) {
        const Gui::DrawRecord* t = Texto(orden[i]);
        ASSERT_NE(t, nullptr) << orden[i];
        EXPECT_NEAR(t->rect.y, panel->y + 72.0f + 52.0f * static_cast<float>(i), 0.01f) << orden[i];
        EXPECT_NEAR(t->rect.x, panel->x + 120.0f, 0.01f) << orden[i];
    }
    EXPECT_NE(Texto("   8         0"), nullptr);

    // The local row on an amber box; the palette square in the player's colour.
    auto ambar = std::count_if(Gui::records().begin(), Gui::records().end(), [&](const auto& r) {
        // The local player is third, index 2, so the box starts 72 + 104 = 176 px below the
        // panel's top. Checking the height as well as the colour proves that the right row is lit.
        return r.kind == Gui::DrawRecord::Kind::Texture && Cerca(r.color, {1.0f, 0.78f, 0.3f, 0.18f}) &&
               std::abs(r.rect.y - (panel->y + 72.0f + 2.0f * 52.0f)) < 0.01f;
    });
    EXPECT_EQ(ambar, 1);
    bool cuadro = std::any_of(Gui::records().begin(), Gui::records().end(), [&](const auto& r) {
        // Halcon is the last row, index 3, and the square sits 12 px below that row's top: 72 +
        // 156 + 12 = 240.
        return Cerca(r.color, JugadorRemoto::ColorDe(3)) && std::abs(r.rect.width - 24.0f) < 0.01f &&
               std::abs(r.rect.y - (panel->y + 72.0f + 3.0f * 52.0f + 12.0f)) < 0.01f;
    });
    EXPECT_TRUE(cuadro);

    // Two people besides us: the bot and the local player get no buttons.
    EXPECT_EQ(Veces("SILENCIAR"), 2u);
    EXPECT_EQ(Veces("REPORTAR"), 2u);
}

TEST_F(MarcadorPanel, TeamModesGroupTheRowsBySideWithTheSidesColour) {
    EnLinea(Juego::Modo::Bandera, 1);
    // The local player is on side 1 by the call above, and 40 points put it under AzulB's 90.
    juego->Marcador[1].Puntos = 40;
    juego->Marcador[2] = Fila("RojoA", 0, 10, 0);
    juego->Marcador[3] = Fila("AzulB", 0, 90, 1);
    juego->Marcador[4] = Fila("RojoC", 0, 70, 0);
    juego->MostrarTabla = true;
    Pase();
    auto panel = Panel();
    ASSERT_TRUE(panel);
    // Side 0 comes first although AzulB has the highest score on the board; points decide only
    // within a side.
    const char* orden[] = {"RojoC", "RojoA", "AzulB", "Tester_1  (tú)"};
    const int equipo[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; i++) {
        float arriba = panel->y + 72.0f + 52.0f * static_cast<float>(i);
        const Gui::DrawRecord* t = Texto(orden[i]);
        ASSERT_NE(t, nullptr) << orden[i];
        EXPECT_NEAR(t->rect.y, arriba, 0.01f) << orden[i];
        // The stripe is looked for at the row's own height and 20 px in from the panel's left
        // edge, so a stripe of the right colour beside another row does not count.
        bool franja = std::any_of(Gui::records().begin(), Gui::records().end(), [&](const auto& r) {
            return Cerca(r.color, ::hud::ColorEquipo[static_cast<size_t>(equipo[i])]) &&
                   std::abs(r.rect.y - arriba) < 0.01f && std::abs(r.rect.x - (panel->x + 20.0f)) < 0.01f;
        });
        EXPECT_TRUE(franja) << orden[i];
    }
    EXPECT_NE(Texto("PUNTOS   BAJAS"), nullptr);
}

TEST_F(MarcadorPanel, RanksShowAsInsigniasAndEliteNicknamesTakeTheRankColour) {
    EnLinea(Juego::Modo::Todos);
    juego->Marcador[2] = Fila("Elite_Uno", 2, 0);
    juego->Marcador[3] = Fila("Plata_Dos", 1, 0);
    juego->Marcador[4] = Fila("SinRango", 0, 0);
    // Rank 0 is a real rank and gets an insignia. Player 4 is left out of the map, which is what
    // an unknown rank looks like.
    juego->RangoDe = {{1, 0}, {2, 15}, {3, 4}};
    juego->MostrarTabla = true;
    Pase();
    const Gui::DrawRecord* elite = Texto("Elite_Uno");
    const Gui::DrawRecord* plata = Texto("Plata_Dos");
    ASSERT_NE(elite, nullptr);
    ASSERT_NE(plata, nullptr);
    EXPECT_TRUE(Cerca(elite->color, {0.92f, 0.22f, 0.30f, 1.0f}));
    EXPECT_TRUE(Cerca(plata->color, HUDPrueba::normal(*hud).color)) << "silver keeps the plain colour";
    // The insignia's shield in its rank colour on the three ranked rows, none on the unknown one.
    auto escudos = std::count_if(Gui::records().begin(), Gui::records().end(), [](const auto& r) {
        return r.kind == Gui::DrawRecord::Kind::Texture && std::abs(r.rect.width - 38.0f) < 0.01f;
    });
    EXPECT_EQ(escudos, 3);
}

TEST_F(MarcadorPanel, TheEndBoardShowsTheResultTheCountdownAndTheExperience) {
    EnLinea(Juego::Modo::Todos);
    juego->Marcador[2] = Fila("Lince", 8, 0);
    juego->FinTitulo = "VICTORIA";
    juego->FinTexto = "Lince ganó la ronda";
    // The countdown rounds up, so 4.2 seconds left reads as 5.
    juego->FinHasta = Time::now() + 4.2f;
    Pase();
    auto panel = Panel();
    ASSERT_TRUE(panel);
    // The result block adds 120 to the height of a plain board: 104 + 156 + 120 = 380.
    EXPECT_NEAR(panel->height, 2.0f * 52.0f + 156.0f + 120.0f, 0.01f);
    EXPECT_NE(Texto("VICTORIA"), nullptr);
    EXPECT_NE(Texto("Lince ganó la ronda · nueva operación en 5"), nullptr);

    MsgXp xp;
    xp.ganada = 240;
    xp.nombre = "Plata II";
    xp.gano = 1;
    xp.nivel = 4;
    xp.xpNivel = 350;
    xp.xpTramo = 700;
    juego->UltimaXp = xp;
    // With the deadline behind us the countdown is dropped and the text stands alone, instead of
    // showing zero or a negative number.
    juego->FinHasta = Time::now() - 0.1f; // the new round's start has passed
    Pase();
    // The rectangle is read again because the experience block makes the panel 96 px taller, and
    // the positions below are measured from its new top.
    panel = Panel();
    ASSERT_TRUE(panel);
    EXPECT_NEAR(panel->height, 2.0f * 52.0f + 156.0f + 216.0f, 0.01f);
    EXPECT_NE(Texto("Lince ganó la ronda"), nullptr);
    const Gui::DrawRecord* linea = Texto("+240 XP  ·  Plata II  ·  victoria");
    ASSERT_NE(linea, nullptr);
    EXPECT_NEAR(linea->rect.y, panel->y + 16.0f + 120.0f, 0.01f);
    // The progress bar half full in silver, on its faint track.
    const float ancho = 1400.0f - 160.0f;
    // 350 of 700 is half of the track's 1240, so the bar is 620 wide.
    bool barra = std::any_of(Gui::records().begin(), Gui::records().end(), [&](const auto& r) {
        return Cerca(r.color, {0.80f, 0.85f, 0.92f, 1.0f}) && std::abs(r.rect.width - ancho / 2.0f) < 0.01f &&
               std::abs(r.rect.height - 14.0f) < 0.01f;
    });
    EXPECT_TRUE(barra);
    // The rows start below the board: header at 16 + 120 + 96.
    EXPECT_NEAR(Texto("OPERADOR")->rect.y, panel->y + 16.0f + 216.0f, 0.01f);

    // A level span below 1 fills the bar; a report without a win drops the word.
    juego->UltimaXp->xpTramo = 0;
    // xpTramo is now 0, so the share cannot be had by dividing; the bar has to come out at the
    // full 1240.
    juego->UltimaXp->gano = 0;
    Pase();
    EXPECT_NE(Texto("+240 XP  ·  Plata II"), nullptr);
    bool llena = std::any_of(Gui::records().begin(), Gui::records().end(), [&](const auto& r) {
        return Cerca(r.color, {0.80f, 0.85f, 0.92f, 1.0f}) && std::abs(r.rect.width - ancho) < 0.01f;
    });
    EXPECT_TRUE(llena);
}

TEST_F(MarcadorPanel, MutingFlipsTheButtonAndIsStoredUnderTheVoiceSettings) {
    EnLinea(Juego::Modo::Todos);
    juego->Marcador[2] = Fila("Lince", 8, 0);
    juego->MostrarTabla = true;
    Pase();
    Pulsar("SILENCIAR");
    // The click's own frames may still show the old label, so one more is drawn before the button
    // is read.
    Pase();
    // The mute is checked in three places: the voice component, the settings store and the
    // button's label.
    EXPECT_TRUE(Voz::Silenciado("Lince"));
    EXPECT_EQ(Settings::getString("silenciados", ""), "Lince");
    EXPECT_NE(Texto("OÍR"), nullptr);
    EXPECT_EQ(Texto("SILENCIAR"), nullptr);

    // The store was saved: a fresh read of the file holds the mute.
    Settings::open((dir / "ajustes.json").string());
    EXPECT_EQ(Settings::getString("silenciados", ""), "Lince");

    Pulsar("OÍR");
    Pase();
    EXPECT_FALSE(Voz::Silenciado("Lince"));
    EXPECT_EQ(Settings::getString("silenciados", "x"), "");
    EXPECT_NE(Texto("SILENCIAR"), nullptr);
}

TEST_F(MarcadorPanel, AReportMutesQueuesUntilTheAccountClientAndThanksThePlayer) {
    EnLinea(Juego::Modo::Todos);
    juego->Marcador[2] = Fila("Lince", 8, 0);
    juego->MostrarTabla = true;
    Pase();
    Pulsar("REPORTAR");
    Pase();
    // The dialog's title shows the nickname in capitals, although the report itself keeps it as
    // written.
    ASSERT_NE(Texto("REPORTAR A LINCE"), nullptr);
    EXPECT_NE(Texto("¿Por qué? Lo revisamos; también lo silencias."), nullptr);
    // The labels come from the table of reasons, so a reason added there must also appear in the
    // dialog.
    for (const auto& m : Marcador::Motivos) EXPECT_NE(Texto(std::string(m.Texto)), nullptr) << m.Texto;

    // Cancelling closes the dialog and reports nothing.
    Pulsar("CANCELAR");
    Pase();
    EXPECT_EQ(Texto("REPORTAR A LINCE"), nullptr);
    // This also shows that opening the dialog queues nothing by itself; a reason has to be chosen.
    EXPECT_TRUE(Marcador::Pendientes().empty());

    Pulsar("REPORTAR");
    Pase();
    Pulsar("TRAMPAS");
    Pase();
    EXPECT_EQ(Texto("REPORTAR A LINCE"), nullptr);
    EXPECT_TRUE(Voz::Silenciado("Lince"));
    // The queue holds the reason's key in lower case, not the label on the button. It is kept
    // because SetUp left no client connected.
    EXPECT_EQ(Marcador::Pendientes(), (std::vector<Marcador::Pendiente>{{"Lince", "trampas"}}));
    EXPECT_EQ(juego->AvisoTexto, "Reporte enviado: gracias");

    // The account client takes the queue when it connects, and the store forgets it.
    std::vector<Marcador::Pendiente> enviados;
    // Connecting hands over the waiting reports within the call itself, so enviados is complete on
    // the next line without a frame in between.
    Marcador::Conectar([&](const std::string& apodo, const std::string& motivo, const Marcador::FinReporte& fin) {
        enviados.push_back({apodo, motivo});
        // Ending without a text means the report was accepted.
        fin(std::nullopt);
    });
    EXPECT_EQ(enviados, (std::vector<Marcador::Pendiente>{{"Lince", "trampas"}}));
    EXPECT_TRUE(Marcador::Pendientes().empty());
    // The key itself is gone, not merely left with an empty list.
    EXPECT_FALSE(Settings::has(std::string(Marcador::ClavePendientes)));
}

TEST_F(MarcadorPanel, TheServicesRefusalBecomesTheNotice) {
    EnLinea(Juego::Modo::Todos);
    juego->Marcador[2] = Fila("Lince", 8, 0);
    juego->MostrarTabla = true;
    // Keeps the callback so that the test can answer later, as a service would after a delay.
    Marcador::FinReporte pendiente;
    Marcador::Conectar(
        [&](const std::string&, const std::string&, const Marcador::FinReporte& fin) { pendiente = fin; });
    Pase();
    Pulsar("REPORTAR");
    Pase();
    Pulsar("INSULTOS O ACOSO");
    // This has to be a fatal check: the callback is invoked below, and calling an empty one would
    // throw.
    ASSERT_TRUE(pendiente) << "sent through the account client";
    EXPECT_TRUE(Marcador::Pendientes().empty());
    // A text in the answer is a refusal, and it reaches the player's notice word for word.
    pendiente(std::string("Ya reportaste a este jugador"));
    EXPECT_EQ(juego->AvisoTexto, "Ya reportaste a este jugador");
}

TEST_F(MarcadorPanel, TheStoredQueueIsBoundedAndSkipsWhatIsNotAReport) {
    // One report per line, the reason's key, a tab, then the nickname. Of six lines two survive;
    // the others lack the tab, name an unknown reason, or have the reason or the nickname empty.
    Settings::setString(std::string(Marcador::ClavePendientes),
                        "trampas\tUno\nbasura\nspam\tDos\n\tTres\nacoso\t\ninapropiado\tCuatro");
    EXPECT_EQ(Marcador::Pendientes(),
              (std::vector<Marcador::Pendiente>{{"Uno", "trampas"}, {"Cuatro", "inapropiado"}}));
    // Bad input is refused, not queued.
    Marcador::EnviarReporte("", "trampas", {});
    Marcador::EnviarReporte("Cinco", "spam", {});
    // A line break in the nickname would split the entry in two when the queue is read back.
    Marcador::EnviarReporte("Se\nis", "acoso", {});
    EXPECT_EQ(Marcador::Pendientes().size(), 2u);
    // A full queue drops its oldest.
    for (size_t i = 0; i < Marcador::MaxPendientes + 3; i++)
        Marcador::EnviarReporte(std::string("P").append(std::to_string(i)), "acoso", {});
    auto cola = Marcador::Pendientes();
    ASSERT_EQ(cola.size(), Marcador::MaxPendientes);
    EXPECT_EQ(cola.front().Apodo, "P3") << "Uno, Cuatro, P0, P1 and P2 went first";
    // The loop's last index is MaxPendientes + 2, so the newest report is the one kept at the end.
    EXPECT_EQ(cola.back().Apodo, "P" + std::to_string(Marcador::MaxPendientes + 2));
}

} // namespace
