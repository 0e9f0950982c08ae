// The interface kit, headless: scale and styles, the shrink rule of texts, buttons, the menu list, the
// clipboard code, the banner and the textures made in code. The GUI records what each repaint draws.
#include "game/Juego.h"
#include "platform/app/App.h"
#include "platform/gui/Gui.h"
#include "platform/gui/GuiComponent.h"
#include "platform/input/Input.h"
#include "platform/render/Texture.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/store/Settings.h"
#include "ui/HUD.h"
#include "ui/HUDPrueba.h"

#include "CarpetaPrueba.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Lets a test draw from inside a real GUI pass by handing in a function. With none set it draws
// nothing, as in the time between `iniciar` and the first `pase`.
struct Dibujo : GuiComponent {
    std::function<void()> fn;
    void onGui() override {
        if (fn) fn();
    }
};

class HUDTest : public ::testing::Test {
protected:
    // Takes the size as a parameter so that a test can call `TearDown` and start again at another
    // resolution. It gives the test a new `HUD` and a new drawer, so older pointers must not be
    // kept across a restart.
    void iniciar(int w, int h) {
        AppConfig cfg;
        cfg.headless = true;
        cfg.width = w;
        cfg.height = h;
        cfg.dataDir = CarpetaDePrueba("hud").string();
        ASSERT_TRUE(App::init(cfg));
        Input::reset();
        Gui::setRecording(true);
        Object& o = Scene::create("Interfaz");
        hud = &o.add<HUD>();
        Scene::update(0.0f); // start: the textures
        dibujo = &Scene::create("Prueba").add<Dibujo>();
        // Puts the drawer after the HUD's own pass. Tests that index the records from 0 count on
        // that pass drawing nothing while no `Juego` is set.
        dibujo->guiOrder = 1;
    }
    void SetUp() override { iniciar(1920, 1080); }
    // Also called in the middle of some tests before a restart, so it has to leave a state from
    // which `iniciar` can run again.
    void TearDown() override {
        Gui::setRecording(false);
        App::shutdown();
    }
    // Runs one GUI frame with `fn` as the drawing. `Estilos` is called first so that the styles
    // match the current screen. The drawer keeps the function after the call, often with
    // references to the caller's locals, so a further frame should go through `pase` again, which
    // replaces it.
    void pase(std::function<void()> fn, const std::function<void()>& entrada = {}) {
        dibujo->fn = [this, fn] {
            hud->Estilos();
            fn();
        };
        // The input is injected after the frame has begun and before the GUI runs, so that it
        // belongs to the frame being drawn.
        Input::beginFrame();
        if (entrada) entrada();
        Gui::frame();
    }
    // Returns copies in drawing order, so a list taken before another `pase` stays valid.
    std::vector<Gui::DrawRecord> textos() const {
        std::vector<Gui::DrawRecord> out;
        for (const auto& r : Gui::records())
            if (r.kind == Gui::DrawRecord::Kind::Text) out.push_back(r);
        return out;
    }
    HUD* hud = nullptr;
    Dibujo* dibujo = nullptr;
};

// --- Scale and styles ---
TEST_F(HUDTest, TheScaleFollowsTheScreenHeightAndRoundsFontSizesHalfToEven) {
    struct Caso {
        int ancho, alto;
        float s;
        int titulo, grande, normal, pequeno, boton, campo;
    };
    const Caso casos[] = {
        {1280, 720, 0.6667f, 79, 43, 24, 17, 14, 25},
        {1920, 1080, 1.0f, 118, 64, 36, 26, 21, 38},
        {3840, 2160, 2.0f, 236, 128, 72, 52, 42, 76},
        {1600, 1080, 1.0f, 118, 64, 36, 26, 21, 38}, // the width does not matter
        // Halves go to the even size: 147.5 -> 148, 32.5 -> 32, 47.5 -> 48; 88.5 -> 88, 19.5 -> 20, 28.5 -> 28.
        {2400, 1350, 1.25f, 148, 80, 45, 32, 26, 48},
        {1440, 810, 0.75f, 88, 48, 27, 20, 16, 28},
    };
    for (const Caso& c : casos) {
        // The size is given when the application starts, so each row needs a restart. The first
        // one closes the application opened by `SetUp`.
        TearDown();
        iniciar(c.ancho, c.alto);
        // An empty drawing is enough, because `pase` itself builds the styles.
        pase([] {});
        EXPECT_NEAR(HUDPrueba::s(*hud), c.s, 1e-3f) << c.alto;
        EXPECT_EQ(HUDPrueba::estilo(*hud, "titulo").fontSize, c.titulo) << c.alto;
        EXPECT_EQ(HUDPrueba::estilo(*hud, "grande").fontSize, c.grande) << c.alto;
        EXPECT_EQ(HUDPrueba::estilo(*hud, "normal").fontSize, c.normal) << c.alto;
        EXPECT_EQ(HUDPrueba::estilo(*hud, "pequeno").fontSize, c.pequeno) << c.alto;
        EXPECT_EQ(HUDPrueba::estilo(*hud, "botonTexto").fontSize, c.boton) << c.alto;
        EXPECT_EQ(HUDPrueba::estilo(*hud, "campo").fontSize, c.campo) << c.alto;
    }
    const Gui::Style& n = HUDPrueba::estilo(*hud, "normal");
    EXPECT_TRUE(n.bold && n.wordWrap);
    EXPECT_EQ(n.alignment, Gui::Anchor::MiddleCenter);
    EXPECT_FALSE(HUDPrueba::estilo(*hud, "pequeno").bold);
    EXPECT_FALSE(HUDPrueba::estilo(*hud, "botonTexto").wordWrap);
    EXPECT_EQ(HUDPrueba::estilo(*hud, "campo").focusedColor, vec4(1.0f));
}

// --- Texto ---
TEST_F(HUDTest, TextThatDoesNotFitShrinksOntoOneLineButNotBelow45Percent) {
    pase([] {});
    Gui::Style st = HUDPrueba::normal(*hud); // 36 px, wraps
    const std::string t = "DEFENSA EN SOLITARIO";
    // A copy without wrapping, used to measure the full width of the text on a single line.
    Gui::Style una = st;
    una.wordWrap = false;
    float ancho = Gui::calcSize(t, una).x;
    float alto = Gui::lineHeight(una);
    // Measures the text at a given size on one line, independently of `Ajustado`, to tell whether
    // a larger size would have fitted.
    auto cabe = [&](int tam, float w) {
        Gui::Style e = una;
        e.fontSize = tam;
        return Gui::calcSize(t, e).x <= w;
    };
    struct Caso {
        const char* que;
        Gui::Rect r;
        bool envolver;
        int tam; // the size, or for a shrunk line the largest it may be (width x size / measured width)
        bool envuelve;
    };
    // From 36 px, half the width allows at most 18. A fifth would ask for 7.2, but the limit is
    // 0.45 x 36 = 16.2, so 16. The extra 0.01 keeps float rounding from making the box slightly
    // narrower than half. At 0.7 of the width the text keeps its size, since the box is tall
    // enough for it to wrap.
    const Caso casos[] = {
        {"fits", {0, 0, ancho + 1, alto}, true, 36, true},
        {"half as wide, one line", {0, 0, ancho * 0.5f + 0.01f, alto}, true, 18, false},
        {"half as wide without wrapping", {0, 0, ancho * 0.5f + 0.01f, alto * 3}, false, 18, false},
        {"wraps into a tall box", {0, 0, ancho * 0.7f, alto * 3}, true, 36, true},
        {"a fifth as wide stops at 45 %", {0, 0, ancho * 0.2f, alto}, true, 16, false},
    };
    for (const Caso& c : casos) {
        Gui::Style e = st;
        e.wordWrap = c.envolver;
        Gui::Style a = HUD::Ajustado(c.r, t, e);
        EXPECT_EQ(a.wordWrap, c.envuelve) << c.que;
        // 36 means left unchanged and 16 means stopped at the limit. Both are exact, and at the
        // limit the line may still be too wide, so the fitting checks below are skipped.
        if (c.tam == 36 || c.tam == 16) {
            EXPECT_EQ(a.fontSize, c.tam) << c.que;
            continue;
        }
        // Shrunk: as large as fits on the line, never above the proportional size.
        EXPECT_LE(a.fontSize, c.tam) << c.que;
        EXPECT_TRUE(cabe(a.fontSize, c.r.width)) << c.que;
        // The size must also be the largest possible: either the proportional one, or one where a
        // single pixel more would overflow.
        EXPECT_TRUE(a.fontSize == c.tam || !cabe(a.fontSize + 1, c.r.width)) << c.que;
    }
}

TEST_F(HUDTest, AShrunkLineReallyFitsAtSmallSizes) {
    // At 720 lines glyph widths rounded to whole pixels make 19 px text wider than 19/24 of the 24 px text.
    TearDown();
    iniciar(1280, 720);
    pase([] {});
    Gui::Style st = HUDPrueba::normal(*hud);
    st.alignment = Gui::Anchor::MiddleLeft;
    const std::string t = "Reloj 3:07  ·  ×3  ·  ∞  ·  RECARGANDO  ·  12/90";
    for (float ancho : {493.3f, 410.0f, 350.0f, 300.0f}) {
        Gui::Rect r(40, 593, ancho, 26.7f);
        Gui::Style a = HUD::Ajustado(r, t, st);
        // Measures the text again at the returned size instead of trusting the ratio of widths,
        // which rounded glyph widths do not follow exactly.
        EXPECT_LE(Gui::calcSize(t, a).x, r.width) << ancho << " px at " << a.fontSize;
    }
}

TEST_F(HUDTest, TextDrawsFourShadowsThenItselfAndLeavesTheStyleForTheNextText) {
    // Far too narrow for the caption below at 36 px, which forces it to shrink.
    Gui::Rect estrecho(100, 100, 120, 50);
    pase([&] {
        hud->Texto(estrecho, "UNA LEYENDA MUY LARGA PARA ESTE BOTON", HUDPrueba::normal(*hud));
        hud->Texto({100, 200, 600, 50}, "CORTO", HUDPrueba::normal(*hud));
        hud->Texto({100, 300, 600, 50}, "", HUDPrueba::normal(*hud));
    });
    auto t = textos();
    // Two texts that are not empty, each drawn five times: records 0 to 3 are the first one's
    // shadows and 4 the text itself, 5 to 8 the second one's shadows and 9 its text.
    ASSERT_EQ(t.size(), 10u) << "empty text draws nothing, not even its shadow";
    const float o = 2.0f; // max(1, 2 s) at 1080 lines
    // Left, right, up and down. The lower copy lies further away, 3 px against 2, so the shadow is
    // heavier below.
    const vec2 desplazado[4] = {{-o, 0}, {o, 0}, {0, -o}, {0, 1.5f * o}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(t[i].rect.position(), estrecho.position() + desplazado[i]) << i;
        EXPECT_EQ(t[i].color, vec4(0.01f, 0.05f, 0.14f, 0.75f));
        // The shadows have to shrink with the text, or they would not line up with it.
        EXPECT_LT(t[i].fontSize, 36);
    }
    EXPECT_EQ(t[4].rect, estrecho);
    EXPECT_EQ(t[4].color, HUDPrueba::normal(*hud).color);
    EXPECT_LT(t[4].fontSize, 36);
    EXPECT_FALSE(t[4].wordWrap);
    EXPECT_EQ(t[9].text, "CORTO");
    EXPECT_EQ(t[9].fontSize, 36) << "the next text is drawn at the style's own size";
    EXPECT_TRUE(t[9].wordWrap);
}

// --- Buttons ---
TEST_F(HUDTest, AButtonFiresOnReleaseInsideAndAnInactiveOneNeverDoes) {
    const Gui::Rect r(100, 100, 400, 100);
    struct Caso {
        const char* que;
        bool activo;
        vec2 baja, sube;
        int veces;
    };
    // `veces` is the number of firings for one gesture. A button fires only if the press and the
    // release both fall inside it, at any two points, and only while it is active.
    const Caso casos[] = {
        {"tap", true, {300, 150}, {310, 160}, 1},
        {"slides off before release", true, {300, 150}, {700, 150}, 0},
        {"begins outside", true, {50, 50}, {300, 150}, 0},
        {"inactive, tapped", false, {300, 150}, {300, 150}, 0},
    };
    for (const Caso& c : casos) {
        int veces = 0;
        auto dibujar = [&] {
            if (hud->Boton(r, "LISTO", c.activo)) veces++;
        };
        pase(dibujar, [&] { Input::pressMouse(MouseButton::Left, c.baja); });
        pase(dibujar, [&] { Input::releaseMouse(MouseButton::Left, c.sube); });
        // The mouse gesture spans two frames, while the finger goes down and up within one, which
        // must still count as a tap. Each row is thus played twice, hence the factor of 2 in the
        // check.
        pase(dibujar, [&] {
            Input::touchBegin(4, c.baja);
            Input::touchEnd(4, c.sube);
        });
        EXPECT_EQ(veces, 2 * c.veces) << c.que;
    }
    // What an active and an inactive button look like: box, bottom bar 5 px, caption.
    pase([&] {
        hud->Boton(r, "SI", true);
        hud->Boton(r, "NO", false);
    });
    const auto& d = Gui::records();
    // Each button leaves seven records: box, bar and five for the caption. The first uses 0 to 6,
    // so the inactive one's box is 7 and its bar 8. The count is asserted before any indexing.
    ASSERT_EQ(d.size(), 2u * (2 + 5));
    EXPECT_EQ(d[0].color, vec4(0.05f, 0.12f, 0.2f, 0.78f));
    // The bar lies along the lower edge inside the box: 100 + 100 - 5 = 195.
    EXPECT_EQ(d[1].rect, Gui::Rect(100, 195, 400, 5));
    EXPECT_EQ(d[1].color, HUD::Cian);
    EXPECT_EQ(d[7].color, vec4(0.1f, 0.1f, 0.1f, 0.5f));
    EXPECT_EQ(d[8].color, vec4(0.5f, 0.5f, 0.5f, 1.0f));
}

TEST_F(HUDTest, TheGoldButtonPulsesItsBarAndWorksLikeAButton) {
    int veces = 0;
    const Gui::Rect r(100, 100, 400, 100);
    auto dibujar = [&] {
        if (hud->BotonDestacado(r, "QUITAR VERSIÓN ANTERIOR")) veces++;
    };
    // Press and release arrive in the same frame and must count as exactly one activation.
    pase(dibujar, [] {
        Input::pressMouse(MouseButton::Left, {200, 150});
        Input::releaseMouse(MouseButton::Left, {200, 150});
    });
    EXPECT_EQ(veces, 1);
    const auto& d = Gui::records();
    ASSERT_GE(d.size(), 3u);
    EXPECT_EQ(d[0].color, vec4(0.16f, 0.1f, 0.01f, 0.85f));
    // The opacity swings between 0.5 and 1 about every 2.5 s on the unscaled clock. The clock is
    // not advanced between drawing and checking, so both see the same time.
    EXPECT_NEAR(d[1].color.w, 0.75f + 0.25f * std::sin(2.5f * Time::unscaledNow()), 1e-5f);
    // The caption itself is drawn last, after its shadows. Only its colour is compared, not its
    // opacity.
    EXPECT_EQ(vec3(d.back().color), vec3(HUD::Oro));
}

// --- Menu list ---
TEST_F(HUDTest, TheMenuListClampsItsHighlightAndAnEmptyListDrawsNothing) {
    const std::vector<std::string> tres = {"CAMPAÑA", "MULTIJUGADOR", "SALIR"};
    // Out of range for three entries, as can happen after coming from a longer list; it must fall
    // back to the last index, 2.
    HUDPrueba::elegido(*hud) = 10;
    int r = 0;
    // The list returns the index of the activated entry, or -1 when there is none.
    pase([&] { r = hud->ListaMenu(1920, 400, tres); });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(HUDPrueba::elegido(*hud), 2);
    auto t = textos();
    // The glow copies are records 0 to 7, so entry i is record 8 + i. Entry 1 is record 9, with
    // its top at 400 + 70 = 470.
    ASSERT_EQ(t.size(), 8u + 3u) << "eight glow copies of the highlighted entry, then the three entries";
    EXPECT_EQ(t[0].text, "SALIR");
    EXPECT_EQ(t[10].text, "SALIR");
    EXPECT_EQ(t[10].color, vec4(0.97f, 0.99f, 1.0f, 1.0f));
    EXPECT_EQ(t[8].color, vec4(0.24f, 0.5f, 0.86f, 1.0f));
    EXPECT_EQ(t[9].rect, Gui::Rect(0, 470, 1920, 64)) << "rows of 64 px every 70 px, full width";

    // An empty list has no valid index to clamp to, so it must return before using the highlight.
    pase([&] { r = hud->ListaMenu(1920, 400, {}); });
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(Gui::records().empty());
}

TEST_F(HUDTest, HoverMovesTheHighlightAndATapActivatesTheEntry) {
    const std::vector<std::string> items = {"CAMPAÑA", "MULTIJUGADOR", "AJUSTES", "SALIR"};
    int activado = -1;
    auto lista = [&] {
        int r = hud->ListaMenu(1920, 400, items);
        // Keeps only real activations, so a later call that returns -1 does not erase the hit.
        if (r >= 0) activado = r;
    };
    // Over the middle of entry 1, then off to the side of entry 2 (outside its hit region).
    pase(lista, [] { Input::moveMouse({960, 470 + 32}, {0, 0}); });
    EXPECT_EQ(HUDPrueba::elegido(*hud), 1);
    pase(lista, [] { Input::moveMouse({60, 540 + 32}, {0, 0}); });
    EXPECT_EQ(HUDPrueba::elegido(*hud), 1);
    EXPECT_EQ(activado, -1);
    // A finger on entry 3 highlights it at once and activates it on release.
    pase(lista, [] { Input::touchBegin(1, {960, 610 + 20}); });
    EXPECT_EQ(HUDPrueba::elegido(*hud), 3);
    EXPECT_EQ(activado, -1);
    pase(lista, [] { Input::touchEnd(1, {960, 610 + 20}); });
    EXPECT_EQ(activado, 3);
}

// --- Clipboard code ---
TEST(CodigoTest, AnAccountCodeIsFoundInTheClipboardText) {
    struct Caso {
        const char* texto;
        const char* codigo; // null: none
    };
    // The search takes lower case and a missing hyphen, and gives back upper case with the hyphen.
    // A space between the halves is not accepted. With two codes in the text the first one wins.
    const Caso casos[] = {
        {"mi código es abcd-efgh, pégalo", "ABCD-EFGH"},
        {"ABCDEFGH", "ABCD-EFGH"},
        {"  k7mp 2zqx  ", nullptr},
        {"K7MP2ZQX", "K7MP-2ZQX"},
        {"AB0D-EFGH", nullptr}, // 0 is not a code character
        {"ABCD-EFG1", nullptr},
        {"XABCD-EFGH", nullptr}, // part of a longer word
        {"ABCD-EFGHJ", nullptr},
        {"ÑABCD-EFGH", nullptr}, // a letter before it is still a word
        {"(ABCD-EFGH)", "ABCD-EFGH"},
        {"uno ABCD-EFGH dos WXYZ-2345", "ABCD-EFGH"},
        {"", nullptr},
    };
    for (const Caso& c : casos) {
        auto r = HUD::BuscarCodigo(c.texto);
        // The null case needs its own branch, because building a `std::string` from a null pointer
        // is undefined.
        if (c.codigo)
            EXPECT_EQ(r, std::optional<std::string>(c.codigo)) << c.texto;
        else
            EXPECT_FALSE(r.has_value()) << c.texto;
    }
}

TEST_F(HUDTest, TheClipboardIsReadOnceAFrameAndAnEmptyOneYieldsNothing) {
    Gui::setClipboard("codigo: wxyz-2345");
    // Starts a new frame, so that the call below reads the clipboard and not a result kept from
    // before.
    Time::advance(1.0f / 60.0f);
    EXPECT_EQ(HUD::CodigoEnPortapapeles(), std::optional<std::string>("WXYZ-2345"));
    Gui::setClipboard("");
    EXPECT_EQ(HUD::CodigoEnPortapapeles(), std::optional<std::string>("WXYZ-2345")) << "same frame";
    Time::advance(1.0f / 60.0f);
    EXPECT_FALSE(HUD::CodigoEnPortapapeles().has_value());
}

// --- Banner ---
TEST_F(HUDTest, QueuedNoticesShowOneAfterAnotherEachForItsFullTime) {
    std::deque<std::pair<std::string, bool>> cola = {{"Amigo conectado", true}, {"", false}, {"Te invitaron", false}};
    // Hands over one notice per call and removes it from the queue; false means that nothing is
    // waiting.
    HUD::FuenteAvisos siguiente = [&](std::string& t, bool& info) {
        if (cola.empty()) return false;
        t = cola.front().first;
        info = cola.front().second;
        cola.pop_front();
        return true;
    };
    bool enMenu = true;
    auto banner = [&] { hud->Notificacion(1920, siguiente, enMenu); };
    // The shadows are nearly black, with a red of 0.01, so the first text with a red above 0.5 is
    // the caption itself. An empty result means that no caption was drawn.
    auto mostrado = [&]() -> std::string {
        for (const auto& r : textos())
            if (r.color.x > 0.5f) return r.text;
        return "";
    };
    Time::advance(0.05f);
    pase(banner);
    EXPECT_EQ(mostrado(), "Amigo conectado");
    EXPECT_EQ(cola.size(), 2u);
    // Informative notices use the compact form even in the menu: 620 px wide, its top at 130 px.
    EXPECT_EQ(Gui::records()[0].rect, Gui::Rect(960 - 310, 130, 620, 52));
    EXPECT_EQ(Gui::records()[1].color, HUD::Cian);
    for (int i = 0; i < 34; i++) Time::advance(0.1f); // 3.45 s in
    pase(banner);
    EXPECT_EQ(mostrado(), "Amigo conectado") << "held for 3.5 s";
    // The notice was taken 3.4 s ago, so 0.1 s of the last 0.5 s is left: 0.1 / 0.5 = 0.2.
    EXPECT_NEAR(Gui::records()[1].color.w, 0.2f, 0.02f) << "fading over its last half second";
    // Brings the age to 3.55 s, just past the 3.5 s, so the next pass takes the following notice.
    Time::advance(0.1f);
    Time::advance(0.05f);
    pase(banner);
    // The empty notice draws nothing but holds the banner for its 4.5 s.
    EXPECT_TRUE(Gui::records().empty());
    EXPECT_EQ(cola.size(), 1u);
    // 4.4 s into the empty notice: still held, so the last one stays in the queue. The 0.15 s
    // added further down makes 4.55 s and lets it go.
    for (int i = 0; i < 44; i++) Time::advance(0.1f);
    pase(banner);
    EXPECT_TRUE(Gui::records().empty());
    EXPECT_EQ(cola.size(), 1u);
    Time::advance(0.1f);
    Time::advance(0.05f);
    pase(banner);
    EXPECT_EQ(mostrado(), "»  Te invitaron") << "a social notice in the menu takes the large form";
    EXPECT_EQ(Gui::records()[0].rect, Gui::Rect(960 - 410, 130, 820, 84));
    EXPECT_EQ(Gui::records()[1].color, vec4(0.3f, 1.0f, 0.5f, 1.0f));
    // The clock does not move here, so the notice is still the same one. The form therefore
    // depends on the flag given with each pass, not on where the notice first appeared.
    enMenu = false;
    pase(banner);
    EXPECT_EQ(mostrado(), "Te invitaron") << "in a match the same notice is compact, lower down";
    EXPECT_EQ(Gui::records()[0].rect.y, 140.0f);
}

// The feed is an empty `std::function`, which throws when called, so the banner must test it
// first.
TEST_F(HUDTest, WithoutAFeedTheBannerDrawsNothing) {
    Time::advance(1.0f);
    pase([&] { hud->Notificacion(1920, nullptr, true); });
    EXPECT_TRUE(Gui::records().empty());
}

// --- Textures made in code ---
TEST_F(HUDTest, TheSixTexturesHaveTheirShapes) {
    // Equal bounds for the opacity ask for an exact value; a range such as 216 to 217 leaves room
    // for rounding.
    struct Caso {
        const char* textura;
        int x, y; // y = 0 is the bottom row
        int alfaMin, alfaMax;
        int rgb; // expected value of r, g and b
    };
    const Caso casos[] = {
        {"blanco", 0, 0, 255, 255, 255},
        {"disco", 64, 64, 255, 255, 255},    // centre
        {"disco", 64, 0, 0, 0, 255},         // on the rim
        {"disco", 0, 0, 0, 0, 255},          // corner
        {"aro", 64 + 59, 64, 240, 255, 255}, // d/c = 0.92
        {"aro", 64, 64, 0, 0, 255},
        {"degradado", 10, 0, 255, 255, 0}, // opaque at the bottom row
        {"degradado", 10, 63, 0, 1, 0},
        {"vineta", 64, 64, 0, 0, 255},
        {"vineta", 0, 64, 255, 255, 255},
        {"mira", 256, 256, 216, 217, 0},      // the dot in the middle of the cross-hair
        {"mira", 256 + 6, 256, 0, 0, 0},      // the gap round it
        {"mira", 256 + 40, 256, 216, 217, 0}, // the cross-hair
        {"mira", 256 + 40, 256 + 40, 0, 0, 0},
        {"mira", 0, 0, 255, 255, 0}, // the black surround
    };
    for (const Caso& c : casos) {
        const Texture& t = HUDPrueba::textura(*hud, c.textura);
        int n = t.width();
        // The rows are stored from the top with four bytes per pixel, while the table counts `y`
        // from the bottom, hence `n - 1 - c.y`. The index takes the texture to be square.
        const uint8_t* p = &t.pixels()[(static_cast<size_t>(n - 1 - c.y) * static_cast<size_t>(n) + c.x) * 4];
        EXPECT_GE(p[3], c.alfaMin) << c.textura << " " << c.x << "," << c.y;
        EXPECT_LE(p[3], c.alfaMax) << c.textura << " " << c.x << "," << c.y;
        // The colour is checked even where the opacity is 0: the disc and the ring stay white
        // outside their shape, which keeps dark fringes from appearing when the edge is filtered.
        EXPECT_EQ(p[0], c.rgb) << c.textura;
    }
}

} // namespace

// --- The pass ---
namespace {

TEST_F(HUDTest, ThePassDrawsTheBannerFromTheAccountFeedAndFramesTheOperatorInTheMenu) {
    Juego juego; // not on the scene: only its public state is read
    // The interface reaches the game through this static pointer. It points to a local object
    // here, so it must be cleared before the test ends.
    Juego::I = &juego;
    std::deque<std::string> cola = {"Te aceptaron como aliado"};
    // A static function that refers to the local queue, so it is set back to null below while the
    // queue still exists.
    HUD::Avisos = [&](std::string& t, bool& info) {
        if (cola.empty()) return false;
        t = cola.front();
        info = false;
        cola.pop_front();
        return true;
    };
    Time::advance(0.1f);
    pase([] {}); // the interface's own pass runs first, then this empty drawer
    // The banner lies over the menu's own drawing: its box is found among the pass's records.
    bool caja = false;
    for (const auto& r : Gui::records())
        if (r.kind == Gui::DrawRecord::Kind::Texture && r.rect == Gui::Rect(960 - 410, 130, 820, 84)) caja = true;
    EXPECT_TRUE(caja) << "the large form in the menu";
    HUD::Avisos = nullptr;

    // The operator is in view while the menu is up and either no nickname is stored or its submenu
    // is open. Once the match is running, the open submenu no longer counts.
    Settings::remove("apodo");
    EXPECT_TRUE(HUD::MirandoOperador()) << "no nickname yet";
    Settings::setString("apodo", "Halcon_7");
    EXPECT_FALSE(HUD::MirandoOperador());
    HUDPrueba::submenu() = HUD::Submenu::Operador;
    EXPECT_TRUE(HUD::MirandoOperador());
    juego.estado = Juego::Estado::Jugando;
    EXPECT_FALSE(HUD::MirandoOperador());
    // The submenu is shared by the whole process and is put back for the tests that follow.
    HUDPrueba::submenu() = HUD::Submenu::Principal;
    Juego::I = nullptr;
    // With no game at all the answer must be false, without reading the state through the null
    // pointer.
    EXPECT_FALSE(HUD::MirandoOperador());
}

} // namespace
