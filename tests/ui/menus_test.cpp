// The menus, the nickname and operator screens and the match screens with the whole game headless: one
// path from a fresh data folder to a paused Solo game and back, by mouse, by keyboard and by touch; then the
// labels, transitions and refusals that matter.
#include "game/Guion.h"
#include "game/Red.h"
#include "platform/scene/Time.h"
#include "platform/util/Format.h"
#include "player/Jugador.h"
#include "ui/Graficos.h"
#include "ui/MenusPrueba.h"
#include "world/Bioma.h"

#include <algorithm>

namespace {

bool Contiene(const std::vector<std::string>& v, const std::string& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

// --- The game from start to finish by one device ---
class PorDispositivo : public MenusJuego, public ::testing::WithParamInterface<Dispositivo> {
public:
    // Replaces the inherited set-up without calling it, so the game opens with no stored nickname.
    // The first assertion of the test depends on that.
    void SetUp() override { Abrir(1920, 1080, false); }
};

// Runs once per device as a single long walk in which each stage starts from the state the last
// one left. ASSERT guards the steps that later ones stand on, and EXPECT the results that can fail
// alone. Texts are looked up among what was drawn, so after a choice a Fotograma has to run before
// the new screen can be checked.
TEST_P(PorDispositivo, FromAFreshFolderToSoloAndBackWithOneDevice) {
    const Dispositivo d = GetParam();
    ASSERT_TRUE(Juego::FaltaApodo());
    Fotograma();
    ASSERT_NE(Texto("CREA TU INDICATIVO"), nullptr);
    ASSERT_NE(Texto("Escribe tu apodo…"), nullptr) << "an empty field shows its placeholder";
    ASSERT_TRUE(HUD::MirandoOperador());

    // A nickname that breaks the rule shows why in place of the rule and keeps none.
    Escribir(0, "ab", d);
    ASSERT_TRUE(Elegir("CONFIRMAR Y ENTRAR", d));
    Fotograma();
    EXPECT_NE(Texto("Mínimo 3 caracteres"), nullptr);
    EXPECT_EQ(Texto("De 3 a 16 caracteres: letras, números y _"), nullptr);
    EXPECT_TRUE(Juego::FaltaApodo());

    // The look on the nickname screen is stored at once; the colour goes with the nickname.
    int avatar = juego->MiAvatar;
    Control(3, d); // "▶"
    // The look is one of five and wraps round: from 4 the next is 0. The same pattern holds below
    // with eight colours, five camouflages and three cameras.
    EXPECT_EQ(juego->MiAvatar, (avatar + 1) % 5);
    // The default -1 is no valid index, so a setting that was never written fails here instead of
    // passing as look 0.
    EXPECT_EQ(Settings::getInt("avatar", -1), juego->MiAvatar);
    int color = juego->MiColor;
    Control(1, d);
    EXPECT_EQ(juego->MiColor, (color + 1) % 8);

    // Six characters, one of them accented: "é" has to pass as a letter and reach the settings
    // unchanged.
    Escribir(0, "José_7", d);
    ASSERT_TRUE(Elegir("CONFIRMAR Y ENTRAR", d));
    Fotograma();
    ASSERT_FALSE(Juego::FaltaApodo());
    EXPECT_EQ(Settings::getString("apodo"), "José_7");
    EXPECT_EQ(Settings::getInt("color", -1), juego->MiColor);
    ASSERT_NE(Texto("DEFENSA EN SOLITARIO"), nullptr) << "the main list follows the nickname";

    // The operator screen: colour, look and camouflage, stored at once.
    ASSERT_TRUE(Elegir("OPERADOR", d));
    Fotograma();
    ASSERT_NE(Texto("Indicativo:"), nullptr);
    EXPECT_TRUE(HUD::MirandoOperador());
    // Read again because the colour has moved since the nickname screen. Here there is no
    // confirmation step, so the store is checked straight after the press.
    color = juego->MiColor;
    Control(1, d);
    EXPECT_EQ(Settings::getInt("color", -1), (color + 1) % 8);
    avatar = juego->MiAvatar;
    Control(2, d); // "◀"
    // One step back is written as +4 modulo 5, which keeps the expected value from going negative:
    // from 0 it gives 4.
    EXPECT_EQ(Settings::getInt("avatar", -1), (avatar + 4) % 5);
    // The camouflage has not been touched yet, so a missing key counts as 0 here; after the press
    // the default is -1, which proves that the key was written.
    int camo = Settings::getInt("camuflaje", 0);
    Control(4, d);
    EXPECT_EQ(Settings::getInt("camuflaje", -1), (camo + 1) % 5);
    ASSERT_TRUE(Elegir("VOLVER", d));
    Fotograma();
    EXPECT_EQ(MenusPrueba::submenu(), HUD::Submenu::Principal);
    // Returning to the main list leaves the highlight on the entry that opened the screen, so the
    // keyboard carries on from there.
    EXPECT_EQ(Resaltado(), "OPERADOR");

    // Settings: the graphics level, a rank-gated option refused with the way up, the camera.
    ASSERT_TRUE(Elegir("AJUSTES", d));
    Fotograma();
    // The starting level is remembered instead of assumed, so the check holds whichever way the
    // entry switches it.
    bool altos = Graficos::Altos;
    ASSERT_TRUE(Elegir(Graficos::Texto(), d));
    Fotograma();
    EXPECT_NE(Graficos::Altos, altos);
    EXPECT_EQ(Settings::getInt(Graficos::Clave, -1), Graficos::Altos ? 1 : 0);
    ASSERT_TRUE(Elegir("CONTROL DE RANGO", d));
    Fotograma();
    // A fresh folder holds no level, which counts as level 0, Bronce I. That is below Plata, so
    // the sensitivity entry has to refuse and explain itself instead of changing anything.
    ASSERT_NE(Texto("CONTROL DE RANGO  ·  tu rango: BRONCE I"), nullptr);
    ASSERT_TRUE(Elegir("SENSIBILIDAD CON MIRA  ·  DESDE PLATA", d));
    Fotograma();
    EXPECT_NE(Texto("Sube a Plata jugando en línea con tu cuenta de Aliados"), nullptr);
    ASSERT_TRUE(Elegir("VOLVER", d));
    Fotograma();
    // VOLVER climbs one level only: from the rank screen to the settings list, not to the main
    // list.
    EXPECT_EQ(MenusPrueba::submenu(), HUD::Submenu::Ajustes);
    ASSERT_TRUE(Elegir("PANTALLA Y CÁMARA", d));
    Fotograma();
    // Has to come before ModoCamara is read, because the expected next mode is worked out from
    // that value.
    Jugador::CargarCamara();
    int camara = static_cast<int>(Jugador::ModoCamara);
    // Also guards the next line, which dereferences the record that Empieza returns. The label is
    // matched by its start because its ending depends on the current mode.
    ASSERT_TRUE(Empieza("CÁMARA: "));
    ASSERT_TRUE(Elegir(Empieza("CÁMARA: ")->text, d));
    EXPECT_EQ(Settings::getInt("camara", -1), (camara + 1) % 3);
    // Back to the main list: Escape on the keyboard, the lists' own entries otherwise.
    if (d == Dispositivo::Teclado) {
        // One Escape goes from this second-level screen right to the main list. With the entries
        // it takes two VOLVER, and the frame between them draws the settings list so that the
        // second one presses that list's own entry.
        Tecla(Key::Escape);
    } else {
        ASSERT_TRUE(Elegir("VOLVER", d));
        Fotograma();
        ASSERT_TRUE(Elegir("VOLVER", d));
    }
    Fotograma();
    ASSERT_EQ(MenusPrueba::submenu(), HUD::Submenu::Principal);

    // Solo, pause, resume, pause, back to the menu.
    ASSERT_TRUE(Elegir("DEFENSA EN SOLITARIO", d));
    Fotograma();
    ASSERT_EQ(juego->estado, Juego::Estado::Jugando);
    // The mouse's back side button, pressed and released as a script does it, before anything reads the
    // frame's input (the pointer is captured during play on a desktop, so this is the mouse's way to the
    // pause and back).
    Guion* guion = nullptr;
    // The Guion is created on the first call and used again by the later ones. Both orders carry
    // time 0 and run in the same frame, so the button goes down and up within it. Only the mouse
    // run gets here.
    auto atras = [&] {
        if (!guion) guion = &Scene::create("Guion").add<Guion>();
        std::vector<Guion::Orden> ordenes;
        std::string error;
        ASSERT_TRUE(Guion::Leer("0 raton atras abajo\n0 raton atras arriba", ordenes, error)) << error;
        Fotograma([&] {
            for (const Guion::Orden& o : ordenes) guion->Ejecutar(o);
        });
    };
    // Pauses by the device's own means: Escape, the pause button on the touch screen or the side
    // button. The extra frame draws the pause screen before its texts are looked up. A failed
    // ASSERT in a lambda leaves only the lambda, so the test body goes on to its own next check.
    auto pausar = [&] {
        if (d == Dispositivo::Teclado)
            Tecla(Key::Escape);
        else if (d == Dispositivo::Tactil)
            Tocar(Controles::BPausa.centro, d);
        else
            atras();
        Fotograma();
        ASSERT_EQ(juego->estado, Juego::Estado::Pausa);
    };
    pausar();
    ASSERT_NE(Texto("OPERACIÓN EN PAUSA"), nullptr);
    // The mouse resumes with the same button that paused, which covers both directions of it; the
    // other devices take the list's entry.
    if (d == Dispositivo::Raton)
        atras();
    else
        ASSERT_TRUE(Elegir("VOLVER AL COMBATE", d));
    Fotograma();
    EXPECT_EQ(juego->estado, Juego::Estado::Jugando);
    // The second pause is needed because the first one was spent on resuming, and the way back to
    // the menu starts from the pause screen.
    pausar();
    ASSERT_TRUE(Elegir("VOLVER AL CUARTEL", d));
    Fotograma();
    EXPECT_EQ(juego->estado, Juego::Estado::Menu);

    std::vector<std::string> vistas = PantallasAnotadas();
    for (const char* n :
         {"apodo", "principal", "operador", "ajustes", "control_rango", "pantalla_camara", "combate", "pausa"})
        EXPECT_TRUE(Contiene(vistas, n)) << n;
    // A screen may appear more than once in the list, as the settings do after each of their
    // sub-screens, but never twice in a row.
    for (size_t i = 1; i < vistas.size(); i++) EXPECT_NE(vistas[i], vistas[i - 1]) << "one line per change";

    // What was changed is still there after a restart.
    int camuflaje = Settings::getInt("camuflaje", -1), colorGuardado = Settings::getInt("color", -1);
    // Opening the same file again makes the values below come from what was written to disk, not
    // from what was held in memory.
    Settings::open(Ajustes());
    EXPECT_EQ(Settings::getString("apodo"), "José_7");
    EXPECT_EQ(Settings::getInt("camuflaje", -2), camuflaje);
    EXPECT_EQ(Settings::getInt("color", -2), colorGuardado);
    EXPECT_EQ(Settings::getInt("camara", -2), (camara + 1) % 3);
    EXPECT_EQ(Settings::getInt(Graficos::Clave, -2), Graficos::Altos ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Menus, PorDispositivo,
                         ::testing::Values(Dispositivo::Raton, Dispositivo::Teclado, Dispositivo::Tactil),
                         [](const auto& info) {
                             // The returned text ends the name of each test instance, so it has to
                             // be unique and made of letters, digits or underscores. The default
                             // branch serves Tactil, the only value left.
                             switch (info.param) {
                             case Dispositivo::Raton:
                                 return std::string("Raton");
                             case Dispositivo::Teclado:
                                 return std::string("Teclado");
                             default:
                                 return std::string("Tactil");
                             }
                         });

// --- Labels ---
TEST_F(MenusJuego, RoomCountsShowOnlyOncePlayersAreThere) {
    // One mode with players, one empty and one at -1: only the 3 adds a number to its label, while
    // 0 and -1 leave the plain name.
    Red::EnAsesino = 3;
    Red::EnTodos = 0;
    Red::EnBatalla = -1;
    MenusPrueba::submenu() = HUD::Submenu::Multijugador;
    Fotograma();
    EXPECT_NE(Texto("ASESINO  ·  3"), nullptr);
    EXPECT_NE(Texto("TODOS CONTRA TODOS"), nullptr);
    EXPECT_NE(Texto("ÚLTIMO EN PIE"), nullptr);
    EXPECT_NE(Texto("MULTIJUGADOR · elige la operación"), nullptr);
    // The counts are static and outlive the test, so they are put back for whatever runs next in
    // the same process.
    Red::EnAsesino = Red::EnTodos = Red::EnBatalla = -1;
}

TEST_F(MenusJuego, RankOptionsOpenByRankAndTheAimSensitivityWrapsRound) {
    // Each rank spans three levels, so 6 is the first of Oro. It opens the options of Plata and
    // Oro, while those of Platino (from 9) and Diamante (from 12) still show the rank they need.
    Settings::setInt(Rango::ClaveNivel, 6); // Oro
    MenusPrueba::submenu() = HUD::Submenu::ControlRango;
    Fotograma();
    EXPECT_NE(Texto("CONTROL DE RANGO  ·  tu rango: ORO I"), nullptr);
    EXPECT_NE(Texto("SENSIBILIDAD CON MIRA: 1.00x"), nullptr);
    EXPECT_NE(Texto("RETÍCULA: CLÁSICA"), nullptr);
    EXPECT_NE(Texto("BOTONES DE COMBATE  ·  DESDE PLATINO"), nullptr);
    EXPECT_NE(Texto("COLOR DE RETÍCULA  ·  DESDE DIAMANTE"), nullptr);

    std::vector<std::string> vistos;
    // Each round notes the label and then presses it, so vistos[0] is the value before any press
    // and vistos[6] the one after six. Those six go from 1.00 to 1.90; the seventh press wraps to
    // 0.40. The record is looked up again each round because every frame draws the entry anew with
    // a new text.
    for (int i = 0; i < 7; i++) {
        const Gui::DrawRecord* r = Empieza("SENSIBILIDAD CON MIRA: ");
        ASSERT_NE(r, nullptr);
        vistos.push_back(r->text);
        Tocar(r->rect.center(), Dispositivo::Raton);
        Fotograma();
    }
    EXPECT_EQ(vistos.front(), "SENSIBILIDAD CON MIRA: 1.00x");
    EXPECT_EQ(vistos[6], "SENSIBILIDAD CON MIRA: 1.90x");
    EXPECT_NE(Texto("SENSIBILIDAD CON MIRA: 0.40x"), nullptr) << "past 1.90 it starts again at 0.40";
    EXPECT_FLOAT_EQ(Settings::getFloat(Rango::ClaveSensMira), 0.4f);
}

TEST_F(MenusJuego, TheFriendsEntryCountsFriendsAndOpensTheirPanelInsteadOfTheMenu) {
    int abierto = 0;
    bool panel = true;
    HUD::Aliados.Conectados = [] { return 2; };
    HUD::Aliados.Solicitudes = [] { return 3; };
    HUD::Aliados.Abrir = [&] { abierto++; };
    // While this returns true the panel takes the place of the menu. The test closes it by
    // changing the captured flag, as a panel that ends by itself would.
    HUD::Aliados.Panel = [&](HUD&, float, float) { return panel; };
    Fotograma();
    EXPECT_NE(Texto("¡Tienes 3 solicitudes de aliado!"), nullptr);
    // The 2 in the label comes from Conectados, while the 3 in the notice above comes from
    // Solicitudes.
    ASSERT_TRUE(Elegir("ALIADOS  ·  2  •", Dispositivo::Raton));
    Fotograma();
    EXPECT_EQ(abierto, 1);
    EXPECT_EQ(Texto("DEFENSA EN SOLITARIO"), nullptr) << "the panel stands alone";
    panel = false; // the panel closed itself
    Fotograma();
    // The first frame is the one in which the panel reports that it has closed; the main list is
    // looked for after a second one.
    Fotograma();
    EXPECT_NE(Texto("DEFENSA EN SOLITARIO"), nullptr);
}

// --- Transitions ---
TEST_F(MenusJuego, BackFromTheCreditsHighlightsCampaignAndTheirOwnBackHighlightsCredits) {
    MenusPrueba::submenu() = HUD::Submenu::Creditos;
    Fotograma();
    EXPECT_NE(Texto("Tarvok: Royale · Ludomar Quormal · v5.7"), nullptr);
    Tecla(Key::Escape);
    Fotograma();
    EXPECT_EQ(MenusPrueba::submenu(), HUD::Submenu::Principal);
    EXPECT_EQ(Resaltado(), "CAMPAÑA");
    // The credits are opened a second time because both ways out end in the main list and differ
    // only in the entry they leave highlighted.
    MenusPrueba::submenu() = HUD::Submenu::Creditos;
    Fotograma();
    ASSERT_TRUE(Elegir("VOLVER", Dispositivo::Tactil));
    Fotograma();
    EXPECT_EQ(Resaltado(), "CRÉDITOS");
}

TEST_F(MenusJuego, LockedMissionsSayWhyAndTheListOpensOnTheLastUnlocked) {
    HUD::Campana.Desbloqueadas = [] { return 3; };
    int empezada = -1;
    HUD::Campana.Empezar = [&](int i) { empezada = i; };
    Fotograma();
    ASSERT_TRUE(Elegir("CAMPAÑA", Dispositivo::Raton));
    Fotograma();
    EXPECT_EQ(Resaltado(), "3 · " + Bioma::Todos()[2]->Nombre);
    ASSERT_TRUE(Elegir("4 · BLOQUEADA", Dispositivo::Raton));
    Fotograma();
    EXPECT_NE(Texto("Cumple la misión anterior para desbloquearla"), nullptr);
    // Still the starting -1, so choosing a blocked mission never reached Empezar.
    EXPECT_EQ(empezada, -1);
    ASSERT_TRUE(Elegir("2 · " + Bioma::Todos()[1]->Nombre, Dispositivo::Teclado));
    // Empezar receives an index counted from zero: the entry labelled 2 starts mission 1.
    EXPECT_EQ(empezada, 1);
}

// --- Nickname and operator ---
TEST_F(MenusJuego, TheOpenRecoveryBoxStaysOnAShortScreen) {
    Cerrar();
    // Opened again at 720 pixels high and without a nickname, since the recovery box belongs to
    // the nickname screen.
    Abrir(1280, 720, false);
    Fotograma();
    ASSERT_TRUE(Elegir("¿YA TENÍAS CUENTA? USA TU CÓDIGO", Dispositivo::Tactil));
    Fotograma();
    ASSERT_NE(Texto("Código de transferencia de la versión anterior (XXXX-XXXX):"), nullptr);
    // With the box open, every control has to lie wholly between the top edge and 720. One past
    // either edge could not be reached.
    for (const Gui::Rect& r : MenusPrueba::controles(*hud)) {
        EXPECT_GE(r.y, 0.0f);
        EXPECT_LE(r.yMax(), 720.0f);
    }
    ASSERT_TRUE(Elegir("PEGAR", Dispositivo::Tactil));
    Fotograma();
    EXPECT_NE(Texto("No hay un código copiado: cópialo en la versión anterior (COPIAR CÓDIGO)"), nullptr);
}

TEST_F(MenusJuego, LeavingTheOperatorScreenChecksTheEditedNickname) {
    MenusPrueba::submenu() = HUD::Submenu::Operador;
    Fotograma();
    // Set directly, without typing. The text has three characters and so meets the minimum length;
    // the space alone makes it invalid.
    juego->Apodo = "a b";
    Fotograma();
    EXPECT_NE(Texto("Solo letras, números y _ (sin espacios)"), nullptr);
    ASSERT_TRUE(Elegir("VOLVER", Dispositivo::Raton));
    EXPECT_EQ(juego->Apodo, "Tester_1") << "an invalid nickname goes back to the stored one";

    MenusPrueba::submenu() = HUD::Submenu::Operador;
    Fotograma();
    // The text has 24 characters and the field keeps the first 16, which is also the longest
    // nickname the rule accepts. Leaving the screen therefore stores it, unlike the invalid one
    // above.
    Escribir(0, "Nueva_Alias_Larga_De_Mas", Dispositivo::Teclado);
    EXPECT_EQ(juego->Apodo, "Nueva_Alias_Larg") << "a 17th character cannot be typed";
    Fotograma();
    ASSERT_TRUE(Elegir("VOLVER", Dispositivo::Teclado));
    EXPECT_EQ(Settings::getString("apodo"), "Nueva_Alias_Larg");
}

TEST_F(MenusJuego, TheRankCardShowsTheProfileOrHowToEarnOne) {
    MenusPrueba::submenu() = HUD::Submenu::Operador;
    Fotograma();
    EXPECT_NE(Texto("RANGO · BRONCE I"), nullptr);
    EXPECT_NE(Texto("Juega en línea con tu cuenta de ALIADOS para ganar XP y subir de rango"), nullptr);
    Rango::Info info;
    // Leyenda begins at level 18 and has no divisions, so 19 shows the same rank. With no XP left
    // to earn, the card says that the rank is the highest instead of giving an amount to go.
    info.nivel = 19;
    info.xp = 123456;
    info.xpFalta = 0;
    info.partidas = 40;
    info.bajas = 312;
    info.victorias = 9;
    Rango::FijarActual(info);
    // The profile was fixed after the last frame, so the card shows it only once another one is
    // drawn.
    Fotograma();
    EXPECT_NE(Texto("RANGO · ★ LEYENDA ★"), nullptr);
    EXPECT_NE(Texto("40 partidas · 312 bajas · 9 victorias"), nullptr);
    EXPECT_NE(Texto("123,456 XP  ·  rango máximo"), nullptr);
    EXPECT_NE(Texto("Tienes todas las mejoras de rango"), nullptr);
}

// --- Match screens ---
TEST_F(MenusJuego, MatchLengthsRoundToWholeSecondsHalfToEven) {
    struct Caso {
        float segundos;
        const char* texto;
    };
    // Halves go to the even second: 59.5 becomes 60 and 60.5 also becomes 60, both 1:00, while
    // 61.5 becomes 62, 1:02. These halves are exact in a float, so the result does not hang on
    // representation. Negative lengths show as 0:00.
    for (const Caso& c : {Caso{59.5f, "1:00"}, Caso{60.5f, "1:00"}, Caso{61.5f, "1:02"}, Caso{0.0f, "0:00"},
                          Caso{-3.0f, "0:00"}, Caso{3599.0f, "59:59"}})
        EXPECT_EQ(HUD::Duracion(c.segundos), c.texto) << c.segundos;
}

TEST_F(MenusJuego, PauseSensitivityStaysWithinItsRange) {
    juego->IniciarSolo();
    Fotograma();
    juego->Pausar();
    struct Caso {
        float desde;
        const char* boton;
        float hasta;
    };
    // A press moves the value by 0.1 and the result is held between 0.4 and 2.5: at 0.4 the minus
    // changes nothing, 2.45 would reach 2.55 and stops at 2.5, and 1.0 becomes 1.1.
    for (const Caso& c : {Caso{0.4f, "−", 0.4f}, Caso{2.45f, "+", 2.5f}, Caso{1.0f, "+", 1.1f}}) {
        Controles::Sensibilidad = c.desde;
        Fotograma();
        ASSERT_TRUE(Elegir(c.boton, Dispositivo::Raton));
        EXPECT_NEAR(Controles::Sensibilidad, c.hasta, 1e-4f) << c.desde << c.boton;
    }
    // The sensitivity is static, so the last case's 1.1 would otherwise carry over into later
    // tests.
    Controles::Sensibilidad = 1.0f;
}

TEST_F(MenusJuego, TheDefeatScreenSumsUpTheGameAndRedeploys) {
    juego->IniciarSolo();
    Fotograma();
    juego->oleada = 4;
    juego->bajas = 23;
    juego->puntos = 12345;
    // With a record of 0, the 12345 points are a new one. It has to be set before Derrota.
    juego->record = 0;
    juego->InicioPartida = 0.0f;
    juego->Derrota();
    // Set after Derrota so that this end time is the one that counts. From 0 to 125.4 the game
    // lasted 125 whole seconds, shown as 2:05.
    juego->FinPartida = 125.4f;
    Fotograma();
    EXPECT_NE(Texto("MISIÓN FALLIDA"), nullptr);
    EXPECT_NE(Texto("Oleada 4  ·  23 bajas  ·  2:05"), nullptr);
    EXPECT_NE(Texto("12,345 puntos"), nullptr);
    EXPECT_NE(Texto("¡NUEVO RÉCORD DE SERVICIO!"), nullptr);
    ASSERT_TRUE(Elegir("REDESPLEGAR", Dispositivo::Teclado));
    Fotograma();
    EXPECT_EQ(juego->estado, Juego::Estado::Jugando);
    // The wave goes from 4 back to 0, which tells a new game from the lost one carried on.
    EXPECT_EQ(juego->oleada, 0);
}

TEST_F(MenusJuego, ConnectingNamesTheOperationAndCanBeAborted) {
    struct Caso {
        Modo m;
        const char* linea;
    };
    for (const Caso& c : {Caso{Modo::Coop, "Operación Bastión · reuniendo escuadrón…"},
                          Caso{Modo::Batalla, "Operación Halcón · abordando el C-130…"},
                          Caso{Modo::Escolta, "Extracción · asignando bando…"},
                          Caso{Modo::Asesino, "Operación Depredador · localizando objetivos…"}}) {
        juego->modo = c.m;
        // The state is set by hand, so the screen is tested without any real connection. Aborting
        // returns to the menu, from which the next case starts.
        juego->CambiarEstado(Juego::Estado::Conectando);
        Fotograma();
        EXPECT_NE(Texto(c.linea), nullptr) << c.linea;
        // Matched by its start with a single dot, so any further dots after it make no difference.
        EXPECT_NE(Empieza("ESTABLECIENDO ENLACE."), nullptr);
        ASSERT_TRUE(Elegir("ABORTAR", Dispositivo::Tactil));
        Fotograma();
        EXPECT_EQ(juego->estado, Juego::Estado::Menu);
    }
}

} // namespace
