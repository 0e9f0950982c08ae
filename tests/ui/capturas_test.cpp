// Pictures of the combat overlay over the real valley, through a real window at 1280x720, 1920x1080 and a
// phone's 2400x1080: Solo in play, the scope, damage with its direction, a full feed, each online mode's
// status from its fixture, the map open and the touch controls. The pictures go to the test output for a
// person to look at; the test checks the bars stand where the layout puts them at every size. Also the
// sheet that lets the whole overlay draw in few batches.
#include "PartidaPrueba.h"
#include "actors/Protegido.h"
#include "game/JugadorRemoto.h"
#include "platform/gui/GuiComponent.h"
#include "platform/render/Camera.h"
#include "platform/util/Image.h"
#include "ui/Iconos.h"

#include <cstdlib>

namespace {

// A window size in pixels, the parameter of the suite. The names of the test instances and of the
// picture files are built from it, as in 1280x720.
struct Pantalla {
    int ancho, alto;
};

class Capturas : public PartidaPrueba, public ::testing::WithParamInterface<Pantalla> {
public:
    // Empty because the base version would open a headless 1920x1080 game. The size is known only
    // through GetParam, so the test calls Abrir itself.
    void SetUp() override {}
    // Abrir sets juego near its end, so a test skipped before opening the game still has null here
    // and there is nothing to close.
    void TearDown() override {
        if (juego) Cerrar();
    }
};

// The layouts, each from the state of the previous one cleared.
struct Escena {
    // Serves as the trace label and as the stem of the picture's file name, so two layouts with
    // one name would overwrite each other's picture.
    const char* nombre;
    std::function<void(PartidaPrueba&)> preparar; // runs before every frame, so the frame keeps the state
    // True starts the layout with EnLinea, false with Solo. The two fields below are read only
    // when it is true.
    bool enLinea = false;
    Juego::Modo modo = Juego::Modo::Solo;
    int equipo = -1;
};

// Builds the list of layouts. The lambdas that use feed and delante capture them by copy, because
// both are locals that are gone by the time the test calls preparar.
std::vector<Escena> Escenas() {
    auto feed = [](PartidaPrueba& p) {
        // preparar runs three times per layout, so without this check the five lines would be
        // pushed again on each run.
        if (!p.juego->Feed.empty()) return;
        const char* lineas[] = {"Halcón abatió a Lince (fusil de asalto)", "Tú abatiste a Cuervo (escopeta) · +100",
                                "Oso abatió a Zorro (pistola 9 mm)", "Puma capturó la bandera ROJA",
                                "Lobo cayó fuera del perímetro"};
        // The expiry lies a minute ahead, far beyond the few frames drawn here. The flag marks the
        // second line, the player's own kill.
        for (int i = 0; i < 5; i++) p.juego->Feed.push_back({lineas[i], Time::now() + 60.0f, i == 1});
    };
    // Gives a ground point so many metres ahead of the camera and to its right, with a negative
    // lado meaning left: (14, -4) is 14 m ahead and 4 m to the left. Both axes are flattened
    // before normalising so that the camera's pitch doesn't shorten the distance. The camera must
    // not look straight up or down, where the flattened forward has no length.
    auto delante = [](PartidaPrueba& p, float metros, float lado) {
        vec3 f = p.Yo().Cam->transform().forward(), r = p.Yo().Cam->transform().right();
        vec3 q = p.Yo().transform().position() + glm::normalize(vec3(f.x, 0, f.z)) * metros +
                 glm::normalize(vec3(r.x, 0, r.z)) * lado;
        return p.juego->Suelo(q.x, q.z);
    };
    return {
        {"solo",
         [=](PartidaPrueba& p) {
             p.juego->oleada = 3;
             p.juego->puntos = 4250;
             // Alien creates an enemy at each call, so the check leaves two of them after three
             // runs, not six.
             if (Enemigo::Todos().empty()) {
                 p.Alien(0, delante(p, 14.0f, -4.0f));
                 p.Alien(1, delante(p, 22.0f, 6.0f));
             }
         }},
        {"mira",
         [](PartidaPrueba& p) {
             // Equips only when the hand holds something else, so the later runs keep the same
             // rifle instead of handing over a fresh one before each frame.
             if (p.Yo().ArmaEnMano()->Def->Tipo != TipoArma::Francotirador)
                 p.Yo().Equipar(ArmaEnMano(DefArma::De(TipoArma::Francotirador)),
                                ArmaEnMano(DefArma::De(TipoArma::Pistola)));
             p.Yo().Apuntando = true;
         }},
        {"danado",
         [](PartidaPrueba& p) {
             p.Yo().Escudo = 0.0f;
             // 28 is under the limit of 35 used by the pixel check below, so for this layout the
             // check looks for a red bar.
             p.Yo().Vida = 28.0f;
             p.Yo().GolpeVisible = 1.0f;
             p.Yo().UltimoDano = Time::now();
             vec3 f = p.Yo().transform().forward(), r = p.Yo().transform().right();
             // Right minus forward points to the right and behind, so the damage wedge belongs at
             // the lower right of the crosshair.
             p.Yo().DireccionUltimoGolpe = glm::normalize(r - f);
             p.Yo().MarcaImpacto = 1.0f;
         }},
        {"feed",
         [=](PartidaPrueba& p) {
             feed(p);
             p.juego->MensajeGrande = "OLEADA 4";
             // Two seconds left keeps the banner at full strength, since it fades only over its
             // last second.
             p.juego->MensajeHasta = Time::now() + 2.0f;
         }},
        {"mapa", [](PartidaPrueba& p) { p.hud->MapaAbierto = true; }},
        {"tactil",
         [](PartidaPrueba&) {
             // Mobile mode outlives this layout; the loop in the test switches it off before it
             // starts the next one.
             Input::setMobile(true);
             Controles::MostrarMira = Controles::MostrarTomar = true;
         }},
        {"coop",
         [=](PartidaPrueba& p) {
             p.juego->EnemigosQuedan = 12;
             p.juego->oleada = 5;
             p.juego->puntos = 18340;
             // Otro adds a body at each call, so the two players are made only while there are no
             // others.
             if (JugadorRemoto::Todos().empty()) {
                 p.Otro(2, "Halcón", -1, delante(p, 12.0f, 3.0f));
                 p.Otro(3, "Lince", -1, delante(p, 25.0f, -8.0f));
             }
         },
         true, Juego::Modo::Coop},
        {"todos",
         [=](PartidaPrueba& p) {
             // Written before each frame, so the clock in the picture stays near 3:04 however the
             // match counts it down.
             p.juego->SegundosRestantes = 184;
             p.juego->bajas = 3;
             if (JugadorRemoto::Todos().empty()) {
                 // Seven kills against Oso's four make Cuervo the target named on the status line.
                 p.Otro(2, "Cuervo", -1, delante(p, 18.0f, 2.0f), 7);
                 p.Otro(3, "Oso", -1, delante(p, 40.0f, -10.0f), 4);
             }
             feed(p);
         },
         true, Juego::Modo::Todos},
        {"batalla",
         [](PartidaPrueba& p) {
             ReglasBatalla& br = p.Reglas<ReglasBatalla>();
             br.FaseBR = "juego";
             br.Quedan = 23;
             br.HayZona = true;
             br.ZonaCerrando = true;
             // A zone is centre x, centre z and radius. The next centre is about 28 m away and its
             // radius is 70, so the next circle reaches 98 m from the current centre and lies
             // inside the 140 m one.
             br.ZonaActual = {20.0f, -10.0f, 140.0f};
             br.ZonaSiguiente = {40.0f, 10.0f, 70.0f};
             br.ZonaSegundos = 47.0f;
         },
         true, Juego::Modo::Batalla},
        {"bandera",
         [=](PartidaPrueba& p) {
             ReglasBandera& rb = p.Reglas<ReglasBandera>();
             rb.Capturas = {1, 2};
             // Index 0 is red and 1 is blue in all of these arrays. The blue base lies 20 m toward
             // negative z from the player, whichever way he faces.
             rb.Bases = {delante(p, 60.0f, -40.0f), p.Yo().transform().position() - vec3(0, 0, 20)};
             rb.BanderaPos[0] = rb.Bases[0];
             rb.BanderaPos[1] = delante(p, 35.0f, 20.0f);
             // State 1 with a carrier id means the flag is being carried; the red flag stands at
             // its base and has -1 for its carrier.
             rb.BanderaEstado = {0, 1};
             rb.BanderaPortador = {-1, 5};
             p.juego->SegundosRestantes = 312;
             if (JugadorRemoto::Todos().empty()) p.Otro(2, "Puma", 1, delante(p, 10.0f, 4.0f));
         },
         true, Juego::Modo::Bandera, 1},
        {"escolta",
         [=](PartidaPrueba& p) {
             // One escorted person exists at a time, reached through Protegido::I, so he is
             // created on the first run and kept. The server state gives him 72% health and the
             // code 1, which the status line shows as stopped.
             if (!Protegido::I) {
                 const vec3 donde = delante(p, 16.0f, 2.0f);
                 Protegido::Crear(donde, delante(p, 140.0f, -30.0f)).EstadoServidor(donde, 0.0f, 0.72f, 1);
             }
             p.juego->SegundosRestantes = 205;
         },
         true, Juego::Modo::Escolta, 1},
    };
}

// Counts the pixels that satisfy es in a patch five wide and three high round the point, so the
// result runs from 0 to 15. Nothing is clamped here: the point must lie at least two columns and
// one row inside the picture.
int Parecidos(const image::Pixels& px, float x, float y, const std::function<bool(const uint8_t*)>& es) {
    int n = 0;
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -2; dx <= 2; dx++) n += es(px.at(static_cast<int>(x) + dx, static_cast<int>(y) + dy)) ? 1 : 0;
    return n;
}

TEST_P(Capturas, EveryLayoutIsDrawnAtEveryScreenSize) {
    // Skipping has to come before Abrir, which would need the display for its window.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (tests run under Xvfb)";
    const Pantalla p = GetParam();
    Abrir(p.ancho, p.alto, true);
    // A smaller screen may yield a smaller window, and then the sampled positions below would not
    // match the picture.
    if (App::width() != p.ancho || App::height() != p.alto) {
        GTEST_SKIP() << "the screen cannot hold a " << p.ancho << "x" << p.alto
                     << " window (xvfb-run -s \"-screen 0 2400x1080x24\")";
    }
    // The layout is measured on a screen 1080 high and scales by height alone: 720 gives 0.667,
    // and a wider screen only adds room at the sides.
    const float s = static_cast<float>(p.alto) / 1080.0f;
    const std::string carpeta = std::string(TARVOK_TEST_OUTPUT) + "/combate";
    std::filesystem::create_directories(carpeta);

    for (const Escena& e : Escenas()) {
        SCOPED_TRACE(e.nombre);
        juego->IrAlMenu();
        juego->MensajeHasta = 0.0f; // the last start's banner
        Input::setMobile(false);
        // The same HUD serves every layout, so a map opened by one would stay open in the next.
        hud->MapaAbierto = false;
        if (e.enLinea)
            EnLinea(e.modo, e.equipo);
        else
            Solo();
        // Must come before preparar: delante measures from the camera, and Colocar runs three
        // frames to settle it. The shared place and heading also make the pictures comparable.
        Colocar(20.0f, 30.0f, 200.0f);
        for (int i = 0; i < 3; i++) {
            e.preparar(*this);
            App::frame();
        }
        std::string ruta =
            carpeta + "/" + e.nombre + "_" + std::to_string(p.ancho) + "x" + std::to_string(p.alto) + ".png";
        ASSERT_TRUE(App::capture(ruta));
        // The check reads the saved picture back, so it covers the pixels really rendered and not
        // just the recorded draw calls.
        image::Pixels px = image::loadFile(ruta);
        ASSERT_TRUE(px.valid());

        // The health bar under the shield cells, centred at the bottom: green, or red when low (the open map
        // dims it).
        if (hud->MapaAbierto) continue;
        // A point 40 px inside the left end of the 620 px bar and 6 px below its top, in reference
        // pixels. At 1280x720 that is x = 640 - 206.7 + 26.7 = 460 and y = 720 - 22.7 = 697.3. At
        // 28 health the fill is still 173.6 px long, so the point lies on it.
        float x = static_cast<float>(p.ancho) / 2.0f - 310.0f * s + 40.0f * s, y = p.alto - (66.0f - 26.0f - 6.0f) * s;
        bool bajo = Yo().Vida < 35.0f;
        int barra = Parecidos(px, x, y, [&](const uint8_t* q) {
            // Limits per channel instead of exact values: the bar's red is about (255, 64, 51) and
            // its green about (140, 255, 140), so both pass with room for blending.
            return bajo ? (q[0] > 200 && q[1] < 120) : (q[1] > 200 && q[0] < 190 && q[2] < 190);
        });
        // Twelve of the fifteen pixels are enough, which tolerates a few blended ones.
        EXPECT_GE(barra, 12) << "health bar at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Pantallas, Capturas,
                         ::testing::Values(Pantalla{1280, 720}, Pantalla{1920, 1080}, Pantalla{2400, 1080}),
                         [](const ::testing::TestParamInfo<Pantalla>& i) {
                             // Test names may hold only letters, digits and underscores, so the
                             // sizes are joined with an x.
                             return std::to_string(i.param.ancho) + "x" + std::to_string(i.param.alto);
                         });

} // namespace

namespace {

// With a GL context every kit picture and icon is drawn from one sheet; each lies in its cell the right
// way up, so sampling the sheet where a picture's pixel maps gives that pixel.
TEST(Hoja, EveryPictureLiesInTheSheetTheRightWayUp) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (tests run under Xvfb)";
    AppConfig cfg;
    cfg.width = 640;
    cfg.height = 360;
    cfg.vsync = false;
    ASSERT_TRUE(App::init(cfg));
    ASSERT_TRUE(Gui::install());
    // The icons are static and outlive a scene, so they are dropped and made again for the App
    // just opened.
    Iconos::Liberar();
    Iconos::Crear();
    HUD& hud = Scene::create("Interfaz").add<HUD>();
    Gui::setRecording(true);
    // Draws from inside a GUI pass, once through the picture helper and once through Caja, so that
    // both ways are seen to use the sheet.
    struct Dibujo : GuiComponent {
        HUD* hud = nullptr;
        void onGui() override {
            hud->Estilos();
            HUDPrueba::dibujar(*hud, {10, 10, 40, 40}, *Iconos::Granada, vec4(1.0f));
            hud->Caja({60, 10, 40, 40}, vec4(1.0f));
        }
    };
    // The pointer is set before the first frame, so onGui never runs with a null hud.
    Scene::create("Dibujo").add<Dibujo>().hud = &hud;
    App::frame();
    const Texture* hoja = HUDPrueba::hoja(hud);
    ASSERT_NE(hoja, nullptr);
    for (const auto& r : Gui::records()) EXPECT_EQ(r.texture, hoja) << "every picture from the sheet";

    std::vector<const Texture*> fuentes = {&HUDPrueba::textura(hud, "disco"),
                                           &HUDPrueba::textura(hud, "aro"),
                                           &HUDPrueba::textura(hud, "degradado"),
                                           &HUDPrueba::textura(hud, "vineta"),
                                           Iconos::Marcador.get(),
                                           Iconos::Granada.get(),
                                           Iconos::Mano.get()};
    const std::vector<uint8_t>& px = hoja->pixels();
    for (const Texture* t : fuentes) {
        // The cell comes back in texture coordinates, with v counted up from the bottom, while the
        // pixel rows are stored from the top.
        std::optional<Gui::Rect> uv = HUDPrueba::enHoja(hud, *t);
        ASSERT_TRUE(uv.has_value()) << t->name;
        // Points of the picture (u right, v up from its bottom), in the sheet's rows, top row first.
        for (vec2 q : {vec2(0.5f, 0.5f), vec2(0.25f, 0.8f), vec2(0.7f, 0.2f), vec2(0.1f, 0.5f), vec2(0.5f, 0.05f)}) {
            int hx = static_cast<int>((uv->x + q.x * uv->width) * static_cast<float>(hoja->width()));
            // The flip turns v into a row: a cell starting at 0.5 and 0.25 high puts q.y = 0.8 at
            // v = 0.7, which is 30% down the sheet.
            int hy = static_cast<int>((1.0f - (uv->y + q.y * uv->height)) * static_cast<float>(hoja->height()));
            int sx = static_cast<int>(q.x * static_cast<float>(t->width()));
            int sy = static_cast<int>((1.0f - q.y) * static_cast<float>(t->height()));
            // Compares alpha, the fourth byte of each pixel. For row 2, column 3 of a sheet 640
            // wide the index is (2 * 640 + 3) * 4 + 3 = 5135.
            int a =
                px[(static_cast<size_t>(hy) * static_cast<size_t>(hoja->width()) + static_cast<size_t>(hx)) * 4 + 3];
            int b =
                t->pixels()[(static_cast<size_t>(sy) * static_cast<size_t>(t->width()) + static_cast<size_t>(sx)) * 4 +
                            3];
            // The tolerance absorbs landing on a neighbouring pixel along a soft edge. The points
            // away from the centre are the ones that expose a flipped picture.
            EXPECT_NEAR(a, b, 40) << t->name << " at " << q.x << "," << q.y;
        }
    }
    // The white box samples only pure white.
    std::optional<Gui::Rect> blanco = HUDPrueba::enHoja(hud, HUDPrueba::textura(hud, "blanco"));
    ASSERT_TRUE(blanco.has_value());
    // Stops at 0.999 because 1.0 would fall on the first pixel beyond the cell.
    for (float f : {0.0f, 0.5f, 0.999f}) {
        int hx = static_cast<int>((blanco->x + f * blanco->width) * static_cast<float>(hoja->width()));
        int hy = static_cast<int>((1.0f - (blanco->y + f * blanco->height)) * static_cast<float>(hoja->height()));
        const uint8_t* p =
            &px[(static_cast<size_t>(hy) * static_cast<size_t>(hoja->width()) + static_cast<size_t>(hx)) * 4];
        // A byte is at most 255, so the sum reaches 1020 only if all four channels are full.
        EXPECT_EQ(p[0] + p[1] + p[2] + p[3], 4 * 255);
    }
    Gui::setRecording(false);
    Scene::reset();
    App::shutdown();
    Iconos::Liberar();
}

} // namespace
