// A gallery of the interface kit rendered through a real window at 720 and 1080 lines: every control, the
// textures made in code, the icons and text with the special glyphs. The pictures go to the test output
// for a person to look at; the test checks that text pixels stand where text was drawn.
#include "platform/app/App.h"
#include "platform/gui/Gui.h"
#include "platform/gui/GuiComponent.h"
#include "platform/input/Input.h"
#include "platform/render/Texture.h"
#include "platform/scene/Scene.h"
#include "platform/util/Image.h"
#include "ui/HUD.h"
#include "ui/HUDPrueba.h"
#include "ui/Iconos.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Draws a fixed gallery of controls in one onGui pass and then measures the result in a
// screenshot. Positions are written in a 1920 by 1080 layout and multiplied by the HUD's scale,
// while the rectangles to be measured are kept as members in screen pixels. The test opens a
// window, creates the icons and the HUD, hands the HUD to the gallery before the first frame, and
// runs frames so that onGui fills those rectangles. It then saves a PNG, reads it back and counts
// bright pixels inside them.
struct Galeria : GuiComponent {
    HUD* hud = nullptr;
    std::string campo = "Operador_77";
    vec2 desplazar{0.0f, 90.0f};
    bool avisado = false;
    // Where the checks look, in screen pixels.
    Gui::Rect boton, glifos, vacio, caja;

    void onGui() override {
        HUD& k = *hud;
        k.Estilos();
        float s = k.Escala();
        // Turns layout units into screen pixels: at a scale of 2/3, R(60, 585, 360, 90) becomes
        // 40, 390, 240, 60. Calls that bypass R must multiply by s themselves.
        auto R = [&](float x, float y, float w, float h) { return Gui::Rect(x * s, y * s, w * s, h * s); };
        float w = static_cast<float>(Gui::screenWidth()), h = static_cast<float>(Gui::screenHeight());
        const Gui::Style& titulo = HUDPrueba::estilo(k, "titulo");
        const Gui::Style& grande = HUDPrueba::estilo(k, "grande");
        const Gui::Style& normal = HUDPrueba::estilo(k, "normal");
        const Gui::Style& pequeno = HUDPrueba::estilo(k, "pequeno");
        const Gui::Style& botonTexto = HUDPrueba::estilo(k, "botonTexto");
        // Takes the style by value, so the left alignment lands on a copy and the HUD's shared
        // style keeps its own.
        auto izquierda = [](Gui::Style st) {
            st.alignment = Gui::Anchor::MiddleLeft;
            return st;
        };

        // Backdrop: a dark sky, darker at the top, with the vignette at the edges.
        k.Caja({0, 0, w, h}, {0.05f, 0.1f, 0.16f, 1.0f});
        // The negative height starts the rectangle at its bottom edge and draws upwards, which
        // flips the gradient over the top 175 units.
        Gui::drawTexture({0, 175 * s, w, -175 * s}, HUDPrueba::textura(k, "degradado"), {0.01f, 0.04f, 0.1f, 0.5f});
        Gui::drawTexture({0, 0, w, h}, HUDPrueba::textura(k, "vineta"), {0.0f, 0.0f, 0.0f, 0.35f});

        k.Texto(R(0, 8, 1920, 124), "TARVOK: ROYALE", titulo);
        // Delivers one notice and answers false from then on. The flag is a member because onGui
        // runs again each frame, and a local one would queue the same notice every time.
        HUD::FuenteAvisos uno = [&](std::string& t, bool& info) {
            if (avisado) return false;
            avisado = true;
            t = "Halcón se conectó · ¡únete a su escuadra!";
            info = true;
            return true;
        };
        k.Notificacion(w, uno, false);

        // Left column: styles, glyphs, wrapped text, buttons and a field.
        k.Texto(R(60, 220, 760, 80), "Interfaz de combate", izquierda(grande));
        k.Texto(R(60, 305, 760, 50), "Texto normal con sombra · 36 px", izquierda(normal));
        k.Texto(R(60, 360, 760, 40), "Pequeño: ¿Listo? ¡Vamos, operador! Ñandú, pingüino.", izquierda(pequeno));
        glifos = R(60, 405, 760, 40);
        k.Texto(glifos, "á é í ó ú ñ ü ¿ ¡ · – — … × ∞ ★ ◀ ▶ ← → ◉ ▸ • ° »", izquierda(pequeno));
        // The box is wider than its text by 15 units on each side and 5 above and below, so the
        // wrapped lines are counted whole.
        caja = R(60, 455, 760, 110);
        k.Caja(caja, {0.0f, 0.0f, 0.0f, 0.45f});
        k.Texto(R(75, 460, 730, 100),
                "Versión 5.8: nuevas armas, el desierto renovado y mejor puntería con mira. Este texto se ajusta "
                "en varias líneas dentro de su caja.",
                pequeno);
        boton = R(60, 585, 360, 90);
        k.Boton(boton, "JUGAR");
        k.Boton(R(440, 585, 360, 90), "BLOQUEADO", false);
        k.BotonDestacado(R(60, 695, 740, 80), "QUITAR VERSIÓN ANTERIOR");
        k.Boton(R(60, 795, 360, 80), "CAPTURA LA BANDERA EN EQUIPO");
        Gui::Style campoSt = HUDPrueba::estilo(k, "campo");
        Gui::textField(R(440, 795, 360, 80), campo, 16, campoSt);
        k.Texto(R(60, 890, 740, 40), "Reloj 3:07  ·  ×3  ·  ∞  ·  RECARGANDO  ·  12/90", izquierda(normal));
        // Must stay free of controls, since the test expects no bright pixel here. The row above
        // ends at 930 and the middle column starts at 860, clear of this area's right edge at 760.
        vacio = R(60, 960, 700, 90);

        // Middle column: a menu list in a group and a scroll view.
        Gui::beginGroup(R(860, 220, 400, 240));
        // Inside the group, coordinates start at its corner, hence the 0; the width is a plain
        // number and needs its own scaling.
        k.ListaMenu(400 * s, 0, {"CAMPAÑA", "AJUSTES", "SALIR"});
        Gui::endGroup();
        k.Caja(R(860, 480, 400, 330), {0.0f, 0.0f, 0.0f, 0.4f});
        // Fourteen rows of 56 units make 784 of content in a view of 330, so the list has to
        // scroll. The last row ends at 6 + 13 * 56 + 48 = 782, just inside.
        Gui::beginScrollView(R(860, 480, 400, 330), desplazar, vec2(400 * s, 14 * 56 * s));
        for (int i = 0; i < 14; i++) {
            Gui::Rect fila(10 * s, (6 + i * 56.0f) * s, 380 * s, 48 * s);
            k.Caja(fila, i % 2 ? vec4(1, 1, 1, 0.05f) : vec4(1, 1, 1, 0.1f));
            // Every third row, from the first, reads as in combat and gets the extra colour:
            // numbers 1, 4, 7, 10 and 13.
            k.Texto({fila.x + 14 * s, fila.y, fila.width - 28 * s, fila.height},
                    "Aliado " + std::to_string(i + 1) + (i % 3 ? " · en línea" : " · en combate"), izquierda(pequeno),
                    i % 3 ? std::nullopt : std::optional<vec4>(vec4(0.4f, 0.25f, 0.0f, 0.9f)));
        }
        Gui::endScrollView();
        k.Texto(R(860, 830, 400, 50), "Tu bando: AZUL", normal, vec4(0.4f, 0.25f, 0.0f, 0.9f));

        // Right column: round touch buttons, the twelve icons, the textures and a crosshair.
        auto redondo = [&](vec2 c, float r, const std::shared_ptr<Texture>& icono, const char* texto, bool principal,
                           bool encendido) {
            k.Circulo(c, r,
                      encendido ? vec4(HUD::Ambar.x, HUD::Ambar.y, HUD::Ambar.z, 0.45f)
                                : vec4(0.02f, 0.05f, 0.08f, principal ? 0.5f : 0.38f));
            k.Circulo(c, r, {1, 1, 1, principal ? 0.75f : 0.5f}, &HUDPrueba::textura(k, "aro"));
            // A caption makes the icon smaller and lifts it to leave room below. With r = 66 the
            // side drops from 75.9 to 62.7 and the icon rises by 11.9.
            float lado = texto ? 0.95f * r : 1.15f * r;
            float sube = texto ? 0.18f * r : 0.0f;
            if (icono) Gui::drawTexture({c.x - lado / 2, c.y - lado / 2 - sube, lado, lado}, *icono, {1, 1, 1, 0.92f});
            if (texto) {
                Gui::Style st = botonTexto;
                // Font sizes are whole numbers, so round instead of truncating: 19 * 2/3 = 12.67
                // gives 13.
                st.fontSize = static_cast<int>(std::lround(19 * s));
                Gui::label({c.x - r, c.y + 0.25f * r, 2 * r, 0.6f * r}, texto, st);
            }
        };
        redondo({1390 * s, 300 * s}, 80 * s, Iconos::Bala, nullptr, true, false);
        redondo({1570 * s, 300 * s}, 66 * s, Iconos::Saltar, "SALTAR", false, true);
        redondo({1740 * s, 300 * s}, 66 * s, Iconos::Mira, nullptr, false, false);
        // The order matters: the loop below tints index 10, Marcador, red. Inserting an entry
        // before it moves the tint to another icon.
        const std::shared_ptr<Texture>* iconos[] = {&Iconos::Bala,     &Iconos::Mira,      &Iconos::Saltar,
                                                    &Iconos::Agachar,  &Iconos::Recargar,  &Iconos::Granada,
                                                    &Iconos::Cuchillo, &Iconos::Microfono, &Iconos::Auto,
                                                    &Iconos::Correr,   &Iconos::Marcador,  &Iconos::Mano};
        for (int i = 0; i < 12; i++) {
            // Six cells per row with a gap of 10 units; i = 10 falls in column 4 of row 1, at
            // 1680, 515.
            Gui::Rect celda = R(1300 + static_cast<float>(i % 6) * 95, 420 + static_cast<float>(i / 6) * 95, 85, 85);
            k.Caja(celda, {0.0f, 0.0f, 0.0f, 0.45f});
            Gui::drawTexture({celda.x + 8 * s, celda.y + 8 * s, celda.width - 16 * s, celda.height - 16 * s},
                             **iconos[i], i == 10 ? HUD::RojoEnemigo : vec4(1.0f));
        }
        Gui::drawTexture(R(1300, 640, 170, 170), HUDPrueba::textura(k, "degradado"), {1, 1, 1, 1});
        Gui::drawTexture(R(1490, 640, 170, 170), HUDPrueba::textura(k, "vineta"), {0.8f, 0.05f, 0.05f, 0.9f});
        k.Caja(R(1680, 640, 170, 170), {0.35f, 0.55f, 0.35f, 1.0f});
        Gui::drawTexture(R(1680, 640, 170, 170), HUDPrueba::textura(k, "mira"));
        vec2 centro(1400 * s, 920 * s);
        k.Circulo(centro, 36 * s, {0.45f, 1.0f, 0.6f, 0.9f}, &HUDPrueba::textura(k, "aro"));
        k.Circulo(centro, 4 * s, {0.45f, 1.0f, 0.6f, 0.9f});
        // Each tick is 14 units long and centred on the ring's edge, so it runs from 29 to 43
        // units from the centre.
        k.Caja({centro.x - 1.5f * s, centro.y - 36 * s - 7 * s, 3 * s, 14 * s}, {0.45f, 1.0f, 0.6f, 0.9f});
        k.Caja({centro.x - 1.5f * s, centro.y + 36 * s - 7 * s, 3 * s, 14 * s}, {0.45f, 1.0f, 0.6f, 0.9f});
        // A kill mark: two bars turned by +45 and -45 degrees about a point.
        vec2 marca(1560 * s, 920 * s);
        for (float a : {45.0f, -45.0f}) {
            // Save and restore the matrix on each turn. Otherwise the -45 would add to the earlier
            // +45 and leave the second pair of bars level.
            mat3 m = Gui::matrix();
            Gui::rotateAroundPivot(a, marca);
            float d = 26 * s;
            // The two bars cover -d to -0.4d and 0.4d to d, leaving the middle of the cross open.
            k.Caja({marca.x - d, marca.y - 1.5f * s, 0.6f * d, 3 * s}, {1.0f, 0.2f, 0.15f, 1.0f});
            k.Caja({marca.x + 0.4f * d, marca.y - 1.5f * s, 0.6f * d, 3 * s}, {1.0f, 0.2f, 0.15f, 1.0f});
            Gui::setMatrix(m);
        }
        Gui::drawTexture(R(1690, 880, 80, 80), *Iconos::Marcador, HUD::AzulAliado);
    }
};

// Counts the bright bluish or white pixels in r, right and bottom edges excluded. The blue limit
// rejects warm colours: 200, 200, 100 sums to 500 yet is not counted. The rectangle is not clipped
// here, so it must lie within the image.
int brillantes(const image::Pixels& p, const Gui::Rect& r) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); y++)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); x++) {
            const uint8_t* q = p.at(x, y);
            // The interface's text colours are light blue to white; every backdrop here is dark.
            n += (q[0] + q[1] + q[2] > 450 && q[2] > 180) ? 1 : 0;
        }
    return n;
}

class GaleriaTest : public ::testing::TestWithParam<int> {};

TEST_P(GaleriaTest, TheKitDrawsEveryControlWithTextWhereTextMustBe) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (tests run under Xvfb)";
    const int alto = GetParam();
    AppConfig cfg;
    // Multiply before dividing: 720 * 16 / 9 is 1280, whereas 16 / 9 alone would be 1 in integers.
    cfg.width = alto * 16 / 9;
    cfg.height = alto;
    cfg.vsync = false;
    ASSERT_TRUE(App::init(cfg));
    ASSERT_EQ(App::height(), alto) << "the screen must hold the whole window";
    ASSERT_TRUE(Gui::install());
    Input::reset();
    // The icons are static and outlive a single test, so drop any left from an earlier run and
    // create them anew for this window.
    Iconos::Liberar();
    Iconos::Crear();
    Object& o = Scene::create("Interfaz");
    HUD& hud = o.add<HUD>();
    Galeria& g = Scene::create("Galeria").add<Galeria>();
    // onGui dereferences this pointer without a check, so set it before the first frame.
    g.hud = &hud;
    g.guiOrder = 1;
    App::frame();
    App::frame();

    std::filesystem::create_directories(TARVOK_TEST_OUTPUT);
    std::string out = std::string(TARVOK_TEST_OUTPUT) + "/interfaz_" + std::to_string(alto) + ".png";
    ASSERT_TRUE(App::capture(out));
    image::Pixels p = image::loadFile(out);
    ASSERT_TRUE(p.valid());
    // Glyph pixels grow with the square of the height, so the minimum counts do too: at 720 lines
    // the factor is 0.444 and 250 becomes 111.
    float area = (static_cast<float>(alto) / 1080.0f) * (static_cast<float>(alto) / 1080.0f);

    // The caption of the button sits in its middle; its left end stays plain box.
    Gui::Rect centro(g.boton.x + g.boton.width * 0.3f, g.boton.y + g.boton.height * 0.25f, g.boton.width * 0.4f,
                     g.boton.height * 0.5f);
    // Zero here shows that the button's box adds no bright pixels of its own, so those counted in
    // the centre come from the caption.
    Gui::Rect borde(g.boton.x + 4, g.boton.y + 4, g.boton.width * 0.15f, g.boton.height * 0.6f);
    EXPECT_GT(brillantes(p, centro), static_cast<int>(250 * area)) << "JUGAR";
    EXPECT_EQ(brillantes(p, borde), 0);
    EXPECT_GT(brillantes(p, g.glifos), static_cast<int>(500 * area)) << "the special glyphs";
    EXPECT_GT(brillantes(p, g.caja), static_cast<int>(1500 * area)) << "the wrapped paragraph";
    EXPECT_EQ(brillantes(p, g.vacio), 0) << "nothing was drawn there";
    App::shutdown();
    Iconos::Liberar();
}

// The height becomes part of the test name, as in 720lineas; names here may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pantallas, GaleriaTest, ::testing::Values(720, 1080),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param) + "lineas"; });

} // namespace
