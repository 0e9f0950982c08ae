// The two quality levels and what each sets, the PC settings beside them, the bloom chain of the
// player's camera and the fog switch of the title camera.
#include "platform/app/App.h"
#include "platform/render/Camera.h"
#include "platform/render/Device.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Primitives.h"
#include "platform/render/Render.h"
#include "platform/render/RenderTarget.h"
#include "platform/res/ResourcePaths.h"
#include "platform/res/Resources.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/store/Settings.h"
#include "platform/util/Image.h"
#include "player/CampoVision.h"
#include "ui/Graficos.h"
#include "ui/PostProceso.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Removes any file left by an earlier run before opening the store, so each caller starts with no
// keys set. The path is returned so that a test can open the same file again and see what really
// reached it.
std::string almacen(const std::string& nombre) {
    std::filesystem::create_directories(TARVOK_TEST_OUTPUT);
    std::string p = std::string(TARVOK_TEST_OUTPUT) + "/" + nombre + ".json";
    std::filesystem::remove(p);
    Settings::open(p);
    return p;
}

// What one quality level is expected to set. `altos` is also the expected value of the HDR switch
// and picks the label printed on a failure, so neither has a field of its own.
struct Nivel {
    bool altos;
    ShadowQuality sombras;
    ShadowResolution resolucion;
    int cascadas;
    float distancia;
    int muestras;
    AnisotropicFiltering anisotropia;
    float sesgo;
    bool post, simple;
    LightShadows sol;
};

// Checks the shared render settings and also the light passed in, because a level changes both.
// Shadow strength and normal bias are written as constants: they must come out the same at either
// level.
void comprobar(const Nivel& n, Light& sol) {
    SCOPED_TRACE(n.altos ? "altos" : "normales");
    const RenderSettings& s = Render::settings();
    EXPECT_EQ(Graficos::Altos, n.altos);
    EXPECT_EQ(s.shadows, n.sombras);
    EXPECT_EQ(s.shadowResolution, n.resolucion);
    EXPECT_EQ(s.shadowCascades, n.cascadas);
    EXPECT_EQ(s.shadowDistance, n.distancia);
    EXPECT_EQ(s.msaaSamples, n.muestras);
    EXPECT_EQ(s.anisotropicFiltering, n.anisotropia);
    EXPECT_EQ(s.lodBias, n.sesgo);
    EXPECT_EQ(PostProceso::Activo, n.post);
    EXPECT_EQ(s.simpleLighting, n.simple);
    EXPECT_EQ(s.hdr, n.altos);
    EXPECT_EQ(sol.shadows, n.sol);
    EXPECT_EQ(sol.shadowStrength, 0.85f);
    EXPECT_EQ(sol.shadowNormalBias, 0.35f);
}

// The values are matched to the fields of `Nivel` by position, so 2, 85.0f and 4 are cascades,
// distance and samples. A field added in the middle of the struct shifts all that follow it in
// both tables.
const Nivel kAltos{
    true,  ShadowQuality::All, ShadowResolution::High, 2, 85.0f, 4, AnisotropicFiltering::ForceEnable, 1.6f, true,
    false, LightShadows::Soft};
// Differs from `kAltos` in every field, so a setting that a switch of level fails to touch shows
// up in `comprobar`.
const Nivel kNormales{
    false, ShadowQuality::HardOnly, ShadowResolution::Medium, 1, 55.0f, 1, AnisotropicFiltering::Enable, 0.7f, false,
    true,  LightShadows::Hard};

class GraficosTest : public ::testing::Test {
protected:
    // Runs without a window. Scene, render settings and `PostProceso::Activo` are shared by the
    // whole process, so each is put back to a known state before every test.
    void SetUp() override {
        Scene::reset();
        Render::settings() = RenderSettings{};
        Object& o = Scene::create("Sol");
        sol = &o.add<Light>(LightType::Directional);
        // Has to follow the assignment of fresh settings above, which replaces the whole struct
        // and would overwrite this pointer.
        Render::settings().sun = sol;
        PostProceso::Activo = true;
    }
    Light* sol = nullptr;
};

// Follows the level through a first start, a switch, a restart and a switch back.
TEST_F(GraficosTest, PrimerArranqueEnAltosYAlternarGuardaNormales) {
    std::string ruta = almacen("graficos_primero");
    Graficos::Cargar();
    comprobar(kAltos, *sol);
    EXPECT_FALSE(Settings::has(Graficos::Clave)) << "the first start stores nothing";

    Graficos::Alternar();
    comprobar(kNormales, *sol);
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(Settings::getInt(Graficos::Clave, -1), 0);
    EXPECT_EQ(Graficos::Texto(), "GRÁFICOS: NORMALES");

    // The next start reads the file.
    Settings::open(ruta);
    // Sets the high level in memory only. The normal level found after `Cargar` must then come
    // from the file and not be left over from the switch above.
    Graficos::Aplicar(true);
    Graficos::Cargar();
    comprobar(kNormales, *sol);
    Graficos::Alternar();
    comprobar(kAltos, *sol);
    EXPECT_EQ(Graficos::Texto(), "GRÁFICOS: ALTOS");
    Settings::open(ruta);
    EXPECT_EQ(Settings::getInt(Graficos::Clave, -1), 1);
}

// Goes through the defaults, the clamping done by the setters, the values on file and the clamping
// done when reading.
TEST_F(GraficosTest, AjustesDePcSeAplicanSeAcotanYSeGuardan) {
    std::string ruta = almacen("graficos_pc");
    Graficos::Cargar();
    EXPECT_EQ(App::targetFrameRate(), Graficos::LimitePorDefecto);
    EXPECT_TRUE(Graficos::Vsync());
    EXPECT_EQ(Render::settings().renderScale, 1.0f);
    EXPECT_EQ(Graficos::CampoVision(), Graficos::CampoPorDefecto);

    // `pedido`, `campo` and `fps` are what is asked for; `escala` and `limite` are what must
    // result. The resulting field of view is worked out in the loop.
    struct Caso {
        float pedido, escala, campo;
        int fps, limite;
    };
    // The second and third rows go past both ends: scale 0.1 becomes 0.5 and 3.0 becomes 1.0, a
    // limit of 5 becomes 30 and 1000 becomes 240. In the last row a limit of 0 stays 0 and is not
    // raised to 30. That row's scale of 0.6 is also the value looked for in the file later, so it
    // must stay last.
    for (const Caso& c : {Caso{0.75f, 0.75f, 90.0f, 144, 144}, Caso{0.1f, 0.5f, 10.0f, 5, 30},
                          Caso{3.0f, 1.0f, 300.0f, 1000, 240}, Caso{0.6f, 0.6f, 72.0f, 0, 0}}) {
        SCOPED_TRACE(c.pedido);
        Graficos::FijarEscala(c.pedido);
        Graficos::FijarCampoVision(c.campo == 72.0f ? 72.0f : c.campo);
        Graficos::FijarLimiteFps(c.fps);
        EXPECT_EQ(Render::settings().renderScale, c.escala);
        // Uses the class's own bounds, so changing them does not break this check, unlike the
        // scale and the limit, whose expected values are written in the table.
        EXPECT_EQ(Graficos::CampoVision(), std::clamp(c.campo, Graficos::CampoMinimo, Graficos::CampoMaximo));
        EXPECT_EQ(CampoVision::Base, Graficos::CampoVision()) << "the player's camera takes it at once";
        EXPECT_EQ(App::targetFrameRate(), c.limite);
        EXPECT_EQ(Graficos::LimiteFps(), c.limite);
    }
    Graficos::FijarVsync(false);
    EXPECT_FALSE(App::config().vsync);

    // Stored in the file; a value written out of range by hand falls back inside the range.
    Settings::open(ruta);
    EXPECT_EQ(Settings::getFloat(Graficos::ClaveEscala), 0.6f);
    // With a fallback of 1, only a stored 0 can pass.
    EXPECT_EQ(Settings::getInt(Graficos::ClaveVsync, 1), 0);
    // Writes straight to the store, past the clamping of `FijarEscala` and `FijarCampoVision`, so
    // the getters have to clamp what they read.
    Settings::setFloat(Graficos::ClaveEscala, 7.0f);
    Settings::setFloat(Graficos::ClaveCampo, -40.0f);
    EXPECT_EQ(Graficos::Escala(), 1.0f);
    EXPECT_EQ(Graficos::CampoVision(), Graficos::CampoMinimo);
    // The next start hands the stored field of view to the player's camera.
    CampoVision::Base = CampoVision::PorDefecto;
    Graficos::Cargar();
    EXPECT_EQ(CampoVision::Base, Graficos::CampoMinimo);
}

// Each level halves the one before with whole division and stops at 1 on each axis. 1280x720 gives
// 640x360, 320x180, 160x90 and 80x45; 37x3 gives 18x1, 9x1, 4x1 and 2x1.
TEST(PostProcesoTest, LaCadenaTieneCuatroNivelesDeAlMenosUnPixel) {
    auto n = PostProceso::Niveles(1280, 720);
    EXPECT_EQ(n[0], glm::ivec2(640, 360));
    EXPECT_EQ(n[3], glm::ivec2(80, 45));
    for (glm::ivec2 v : PostProceso::Niveles(1, 1)) EXPECT_EQ(v, glm::ivec2(1, 1));
    auto raro = PostProceso::Niveles(37, 3);
    EXPECT_EQ(raro[0], glm::ivec2(18, 1));
    EXPECT_EQ(raro[3], glm::ivec2(2, 1));
}

TEST(PostProcesoTest, SinElShaderSeApagaParaSiempreYDejaLaImagen) {
    // Runs in the child process of the death test, so the emptied resource roots and the effect
    // switched off for good do not reach the other tests. The result travels back as the exit
    // code.
    auto hijo = [] {
        resources::useDefaultRoots(false);
        resources::clearExtraRoots();
        // Drops what was loaded earlier too; clearing the roots alone only affects later lookups.
        Resources::clear();
        Scene::reset();
        Object& o = Scene::create("Camara");
        o.add<Camera>();
        PostProceso& p = o.add<PostProceso>();
        auto a = RenderTarget::create(4, 4), b = RenderTarget::create(4, 4);
        // Set right before the call, so finding it false afterwards is the work of `Procesar`.
        PostProceso::Activo = true;
        p.Procesar(*a, *b);
        bool ok = !PostProceso::Activo && !PostProceso::Disponible();
        // Asking for the high level again cannot turn on an effect that cannot run.
        Graficos::Aplicar(true);
        ok = ok && !PostProceso::Activo;
        std::exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(hijo(), ::testing::ExitedWithCode(0), "");
}

// --- With a window ---
class PostProcesoGl : public ::testing::Test {
protected:
    // Runs once for the suite, so all its tests share one window. Without a display it returns
    // early, `listo` stays false and `SetUp` skips each test.
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) return;
        AppConfig cfg;
        cfg.width = 320;
        cfg.height = 180;
        cfg.fixedStep = true;
        cfg.vsync = false;
        listo = App::init(cfg);
        if (listo) Render::install();
        resources::addRoot(TARVOK_RESOURCES);
    }
    static void TearDownTestSuite() {
        if (listo) App::shutdown();
    }
    void SetUp() override {
        if (!listo) GTEST_SKIP() << "needs a display (xvfb-run)";
        Scene::reset();
        Render::settings() = RenderSettings{};
        Render::settings().msaaSamples = 1;
        PostProceso::Activo = true;
    }
    // Draws one frame, writes it as a PNG and reads it back, so the checks work on 8-bit values.
    // The capture uses EXPECT because the ASSERT macros cannot be used in a function that returns
    // a value.
    image::Pixels foto(const std::string& nombre) {
        App::frame();
        std::string ruta = std::string(TARVOK_TEST_OUTPUT) + "/graficos_" + nombre + ".png";
        EXPECT_TRUE(App::capture(ruta));
        return image::loadFile(ruta);
    }
    // Mean of red, green and blue, from 0 to 255. `y` counts from the bottom while the image rows
    // count from the top: at a height of 180, y = 0 reads row 179.
    static float brillo(const image::Pixels& p, int x, int y) {
        const uint8_t* q = p.at(x, p.height - 1 - y);
        return (static_cast<float>(q[0]) + q[1] + q[2]) / 3.0f;
    }
    static inline bool listo = false;
};

TEST_F(PostProcesoGl, ElBrilloSeDerramaFueraDeLoQueBrillaYApagadoQuedaLaImagen) {
    Object& co = Scene::create("Camara");
    co.transform().setPosition({0, 0, -4});
    Camera& cam = co.add<Camera>();
    cam.clearFlags = CameraClear::Color;
    // On a black background, light beside the quad can only come from the bloom.
    cam.backgroundColor = {0, 0, 0, 1};
    co.add<PostProceso>();
    auto luz = Material::create(ShaderKind::Lit);
    luz->setColor({0, 0, 0, 1});
    // The base colour is black, so the quad's light is its emission, which at 6 lies far above the
    // displayable 1.
    luz->setColor("_EmissionColor", {6, 6, 6, 1});
    Object& q = Primitives::create(PrimitiveShape::Quad, luz);
    q.transform().setLocalScale(vec3(0.4f));
    vec3 c = cam.worldToScreenPoint({0, 0, 0});
    // A quad one unit wide scaled by 0.4 ends at x = 0.2, so this point lies well outside it. Both
    // points are worked out once and reused, as the camera does not move between the two pictures.
    vec3 fuera = cam.worldToScreenPoint({0.45f, 0, 0});

    image::Pixels con = foto("bloom_on");
    // The effect turns itself off when it cannot run, and the comparison below would then mean
    // nothing, so the test stops here.
    ASSERT_TRUE(PostProceso::Activo) << "the pack's shader runs here";
    EXPECT_GT(brillo(con, static_cast<int>(c.x), static_cast<int>(c.y)), 240.0f);
    float halo = brillo(con, static_cast<int>(fuera.x), static_cast<int>(fuera.y));

    PostProceso::Activo = false;
    image::Pixels sin = foto("bloom_off");
    EXPECT_LT(brillo(sin, static_cast<int>(fuera.x), static_cast<int>(fuera.y)), 3.0f)
        << "plain picture: black beside the quad";
    EXPECT_GT(halo, 12.0f) << "bloom lights the dark beside the bright quad";
    EXPECT_FALSE(static_cast<bool>(cam.postProcess)) << "off, the camera draws straight to the screen";
}

TEST_F(PostProcesoGl, SinNieblaQuitaLaNieblaSoloASuCamara) {
    RenderSettings& s = Render::settings();
    s.fog = true;
    s.fogColor = {1, 0, 0, 1};
    s.fogStart = 0.0f;
    // The fog is complete one unit away and the cameras stand five units from the quad, so a
    // fogged white surface comes out as pure fog colour.
    s.fogEnd = 1.0f;
    auto blanco = Material::create(ShaderKind::Unlit);
    blanco->setColor({1, 1, 1, 1});
    Primitives::create(PrimitiveShape::Quad, blanco).transform().setLocalScale(vec3(20.0f));
    // Both cameras share position and background and differ only in `depth`, which sets the
    // drawing order.
    auto camara = [&](const char* nombre, float profundidad) -> Camera& {
        Object& o = Scene::create(nombre);
        o.transform().setPosition({0, 0, -5});
        Camera& c = o.add<Camera>();
        c.clearFlags = CameraClear::Color;
        c.depth = profundidad;
        return c;
    };
    // Two cameras onto the screen, the later one covering the earlier one's picture.
    camara("ConNiebla", 0.0f);
    Camera& ultima = camara("Ultima", 1.0f);
    ultima.object().add<SinNiebla>();
    image::Pixels sin = foto("sin_niebla");
    EXPECT_EQ(brillo(sin, 160, 90), 255.0f) << "white: drawn without fog";
    EXPECT_TRUE(s.fog) << "the switch is back after the camera";

    // Without the switch the same camera is fogged red: the fog was on all along for the others.
    Scene::destroy(*ultima.object().get<SinNiebla>());
    // Completes the removal before the next picture is drawn.
    Scene::flushDestroys();
    image::Pixels con = foto("con_niebla");
    // Reads the channels directly because the colour matters here: pure red would only show as a
    // mean of 85 in `brillo`.
    const uint8_t* q = con.at(160, 90);
    EXPECT_EQ(vec3(q[0], q[1], q[2]), vec3(255, 0, 0));
}

// Checks the level alone: with nothing stored, a software rasteriser starts at normal, and a
// stored 1 overrides that.
TEST_F(PostProcesoGl, UnRasterizadorPorSoftwareEmpiezaEnNormales) {
    if (!Device::caps().software) GTEST_SKIP() << "a GPU starts at high";
    almacen("graficos_software");
    Graficos::Cargar();
    EXPECT_FALSE(Graficos::Altos);
    EXPECT_FALSE(Settings::has(Graficos::Clave));
    Settings::setInt(Graficos::Clave, 1);
    Graficos::Cargar();
    EXPECT_TRUE(Graficos::Altos) << "a stored choice wins";
}

} // namespace

// The same rule for the render scale: the reduced value applies only while no scale is stored.
TEST_F(PostProcesoGl, EnUnRasterizadorSoftwareArrancaEnNormalesYAEscalaMenorHastaQueSeElija) {
    if (!Device::caps().software) GTEST_SKIP() << "needs a software rasteriser (llvmpipe)";
    std::string ruta = almacen("graficos_software");
    Graficos::Cargar();
    EXPECT_FALSE(Graficos::Altos);
    EXPECT_EQ(Render::settings().renderScale, Graficos::EscalaSoftware);
    EXPECT_FALSE(Settings::has(Graficos::ClaveEscala)) << "the first start stores nothing";
    // A scale the player chose stands on the next start.
    Graficos::FijarEscala(1.0f);
    Settings::open(ruta);
    Graficos::Cargar();
    EXPECT_EQ(Render::settings().renderScale, 1.0f);
}
