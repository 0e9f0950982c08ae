// The title scene: its ring mesh, its pixel arrays and a headless run of the component, whose textures
// arrive from worker threads without the frame ever waiting for them.
#include "platform/app/App.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Primitives.h"
#include "platform/render/Render.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/util/Image.h"
#include "ui/Portada.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The 160 segments need 161 cross-sections of four vertices, because the arc is open and its last
// section is not shared with the first. Each segment adds ten triangles.
TEST(PortadaTest, LaBandaDelAnilloEsUnArcoDeDosPielesConBordes) {
    auto m = Portada::MallaAnillo(2400.0f, 340.0f, 160);
    EXPECT_EQ(m->vertexCount(), 4u * 161u);
    EXPECT_EQ(m->triangleCount(), 10u * 160u);
    // The arc runs from -67.5° to +67.5° about y: its ends lie on either side, at the same depth.
    const auto& p = m->positions();
    // The sine of -67.5° is negative and its cosine is the same as that of +67.5°. That is why the
    // two ends have opposite x but equal z.
    float th = -67.5f * math::kDeg2Rad;
    EXPECT_NEAR(p[0].x, 2400.0f * std::sin(th), 0.01f);
    EXPECT_NEAR(p[0].z, 2400.0f * std::cos(th), 0.01f);
    // The band is 340 high and centred on y = 0, so its lower edge lies at -170.
    EXPECT_NEAR(p[0].y, -170.0f, 1e-3f);
    EXPECT_NEAR(p[3].x, 2406.0f * std::sin(th), 0.01f) << "outer skin 6 m further out";
    // Four vertices per section put the first vertex of the last section at 4 × 160 = 640.
    EXPECT_NEAR(p[4 * 160].x, -p[0].x, 0.01f);
    EXPECT_NEAR(m->uvs()[4 * 160].x, 3.0f, 1e-5f) << "the texture repeats three times along the arc";
    EXPECT_NEAR(m->uvs()[1].y, 0.94f, 1e-5f);
}

TEST(PortadaTest, InvertirDaLaVueltaALasCarasYLasNormales) {
    auto esfera = Primitives::createMesh(PrimitiveShape::Sphere);
    auto dentro = Portada::Invertir(*esfera);
    ASSERT_EQ(dentro->indices().size(), esfera->indices().size());
    // Swapping the second and third corners of a triangle reverses its winding, so the face is
    // seen from the other side. The normals have to turn as well, or lighting would still treat
    // the faces as pointing outwards.
    for (size_t t = 0; t < esfera->indices().size(); t += 3) {
        EXPECT_EQ(dentro->indices()[t], esfera->indices()[t]);
        EXPECT_EQ(dentro->indices()[t + 1], esfera->indices()[t + 2]);
    }
    for (size_t i = 0; i < esfera->normals().size(); i++) EXPECT_EQ(dentro->normals()[i], -esfera->normals()[i]);
}

TEST(PortadaTest, ElCieloEsNegroConEstrellasYUnaFranjaVerdeAzulada) {
    auto px = Portada::CieloPixeles();
    ASSERT_EQ(px.size(), static_cast<size_t>(Portada::CieloAncho * Portada::CieloAlto));
    // The glow: greenish blue with no red, which no star has (their red is at least 0.15).
    auto brillan = [&](int desde, int hasta) {
        int n = 0;
        for (int y = desde; y < hasta; y++)
            for (int x = 0; x < Portada::CieloAncho; x++) {
                vec3 c = px[static_cast<size_t>(y * Portada::CieloAncho + x)];
                if (c.y > 0.02f && c.x < 0.03f) n++;
            }
        return n;
    };
    EXPECT_GT(brillan(500, 700), 100) << "the nebula glows a little above the middle";
    EXPECT_EQ(brillan(0, 200), 0) << "and nowhere near the bottom";
    // Counts bright pixels, not separate stars. The lower limit catches an empty sky and the upper
    // one a sky filled with light.
    int estrellas = 0;
    for (const vec3& c : px)
        if (c.z > 0.5f) estrellas++;
    EXPECT_GT(estrellas, 500);
    EXPECT_LT(estrellas, 14000);
    // The same every time.
    EXPECT_EQ(Portada::CieloPixeles()[12345], px[12345]);
}

TEST(PortadaTest, LaBandaTieneBordesGrisesMarTierraYNubes) {
    auto px = Portada::TierraPixeles();
    ASSERT_EQ(px.size(), static_cast<size_t>(Portada::TierraAncho * Portada::TierraAlto));
    int mar = 0, tierra = 0, nube = 0;
    for (int i = 0; i < Portada::TierraAlto; i++)
        for (int j = 0; j < Portada::TierraAncho; j++) {
            vec3 c = px[static_cast<size_t>(i * Portada::TierraAncho + j)];
            // The row as a fraction of the band's height. Rows 0 to 8 fall below 0.07 and rows
            // from 120 up lie above 0.93; these are the two rims.
            float a = static_cast<float>(i) / 128.0f;
            if (a < 0.07f || a > 0.93f) {
                // The ratio of red to blue is compared instead of the colours themselves, so the
                // rim may vary in brightness as long as its tint stays the same.
                EXPECT_NEAR(c.x / c.z, 0.32f / 0.38f, 0.01f) << "rim at row " << i;
                continue;
            }
            // Clouds are tested first: they are bright in all three channels, and a slight tint
            // would otherwise count them as sea or land.
            if (std::min({c.x, c.y, c.z}) > 0.35f) // bare land and sea stay below 0.3
                nube++;
            else if (c.z > c.y && c.z > c.x)
                mar++;
            else if (c.y > c.z)
                tierra++;
        }
    EXPECT_GT(mar, 1000);
    EXPECT_GT(tierra, 1000);
    EXPECT_GT(nube, 100);
}

TEST(PortadaTest, LosPanelesDelCascoTienenBordesOscuros) {
    auto px = Portada::Paneles();
    ASSERT_EQ(px.size(), 256u * 256u);
    int bordes = 0;
    for (const vec3& c : px) {
        // Only the red channel is examined. 0.28 is the floor of the range and also the value of
        // the dark borders, so the count below looks for pixels at exactly that floor.
        EXPECT_GE(c.x, 0.28f - 1e-6f);
        EXPECT_LE(c.x, 0.95f + 1e-6f);
        if (std::abs(c.x - 0.28f) < 1e-6f) bordes++;
    }
    EXPECT_GT(bordes, 60 * 20);
}

// --- The component, headless ---
class PortadaEscena : public ::testing::Test {
protected:
    void SetUp() override {
        AppConfig cfg;
        cfg.headless = true;
        cfg.fixedStep = true;
        ASSERT_TRUE(App::init(cfg));
        Scene::reset();
        // Captures the fixture and reads the flag on every call, so a test shows or hides the
        // title scene just by changing visible.
        Portada::Condicion = [this] { return visible; };
        Object& j = Scene::create("CamaraJuego");
        juego = &j.add<Camera>();
        Portada::CamaraJuego = [this] { return juego; };
        Scene::create("Juego").add<Portada>();
        App::frame();
    }
    void TearDown() override {
        // The hooks point into this fixture, which is destroyed after the test, so they are
        // removed before anything else is taken down.
        Portada::Condicion = nullptr;
        Portada::CamaraJuego = nullptr;
        Scene::reset();
        App::shutdown();
    }
    bool visible = true;
    // Owned by the scene's object, not by the fixture: the pointer is no longer valid after
    // Scene::reset.
    Camera* juego = nullptr;
};

TEST_F(PortadaEscena, ElMenuSeUsaAntesDelCieloQueLlegaDeUnaVez) {
    Portada* p = Portada::I;
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->Cam(), nullptr);
    // The title camera draws its own layer and nothing else, so the game's objects do not appear
    // in it.
    EXPECT_EQ(p->Cam()->cullingMask, Layers::mask({Portada::Capa}));
    EXPECT_EQ(p->Cam()->depth, 5.0f);
    EXPECT_FALSE(p->MatCielo()->mainTexture()) << "black until its pixels arrive";

    // Frames keep coming while the workers run.
    auto inicio = std::chrono::steady_clock::now();
    int cuadros = 0;
    // Waits for both textures while still running frames. The 30 second limit turns a worker that
    // never finishes into a failure of the assertion below instead of a test that hangs.
    while (!(p->CieloListo() && p->TierraListo()) &&
           std::chrono::steady_clock::now() - inicio < std::chrono::seconds(30)) {
        App::frame();
        cuadros++;
    }
    ASSERT_TRUE(p->CieloListo() && p->TierraListo());
    EXPECT_GT(cuadros, 0) << "the first frames ran before the pixels were ready";
    EXPECT_TRUE(p->MatCielo()->mainTexture());
    // The tint multiplies the texture, so white leaves the arrived pixels with their own colours.
    EXPECT_EQ(p->MatCielo()->getColor("_EmissionColor"), vec4(1.0f));
    EXPECT_TRUE(p->MatTierra()->mainTexture());
    EXPECT_EQ(p->MatTierra()->color(), vec4(1.0f));
}

TEST_F(PortadaEscena, FueraDelMenuSeOcultaYLaCamaraDelJuegoVuelve) {
    Portada* p = Portada::I;
    App::frame();
    EXPECT_TRUE(p->Raiz()->activeSelf());
    EXPECT_FALSE(juego->enabled()) << "the player's camera is off behind the title scene";
    // Kept to be compared after the scene has been hidden and shown again; a camera put back at
    // this same place would fail the last check.
    vec3 antes = p->Cam()->transform().localPosition();

    visible = false;
    for (int i = 0; i < 30; i++) App::frame();
    EXPECT_FALSE(p->Raiz()->activeSelf());
    // Hiding the title scene also has to switch the player's camera back on, or nothing would draw
    // the game.
    EXPECT_TRUE(juego->enabled());

    // Back in the menu the drift carries on from the same start, further along.
    visible = true;
    App::frame();
    EXPECT_TRUE(p->Raiz()->activeSelf());
    EXPECT_NE(p->Cam()->transform().localPosition(), antes);
}

} // namespace

namespace {

// The scene as the menu shows it, drawn for real: stars, the ring band and the ship over the game camera's
// picture, never magenta. The picture is kept in the test output to be looked at.
TEST(PortadaVentana, SeVeElCieloElAnilloYLaNave) {
    // Without a display no window can be opened, so the test is skipped instead of counted as a
    // failure.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (xvfb-run)";
    AppConfig cfg;
    cfg.width = 1280;
    cfg.height = 720;
    cfg.fixedStep = true;
    cfg.vsync = false;
    ASSERT_TRUE(App::init(cfg));
    Render::install();
    Scene::reset();
    // Default settings, so that nothing an earlier test changed in this process affects the
    // picture.
    Render::settings() = RenderSettings{};
    Object& mundo = Scene::create("CamaraJuego");
    mundo.add<Camera>().backgroundColor = {1, 0, 1, 1}; // hidden behind the title scene
    Scene::create("Juego").add<Portada>();
    App::frame();
    Portada* p = Portada::I;
    // At most 600 frames. If the textures are still missing by then, the picture is taken anyway
    // and the colour counts below decide.
    for (int i = 0; i < 600 && !(p->CieloListo() && p->TierraListo()); i++) App::frame();
    for (int i = 0; i < 3; i++) App::frame();
    std::filesystem::create_directories(TARVOK_TEST_OUTPUT);
    std::string ruta = std::string(TARVOK_TEST_OUTPUT) + "/portada.png";
    ASSERT_TRUE(App::capture(ruta));
    image::Pixels px = image::loadFile(ruta);
    ASSERT_TRUE(px.valid());
    int magenta = 0, claros = 0, azulados = 0;
    // Four bytes per pixel, red, green, blue and alpha. The counts are independent, so one pixel
    // can be both bright and bluish.
    for (size_t i = 0; i < px.rgba.size(); i += 4) {
        int r = px.rgba[i], g = px.rgba[i + 1], b = px.rgba[i + 2];
        // The background is full red and blue with no green, (255, 0, 255). The margins still
        // recognise it if the drawing alters it a little.
        if (r > 200 && b > 200 && g < 60) magenta++;
        if (r + g + b > 300) claros++;
        // Blue has to lead red by more than 20 and also pass 60, which keeps nearly black sky from
        // counting as sea.
        if (b > r + 20 && b > 60) azulados++;
    }
    EXPECT_EQ(magenta, 0) << "the game camera's picture is covered";
    EXPECT_GT(claros, 200) << "stars, clouds and lit hull";
    EXPECT_GT(azulados, 5000) << "the ring's seas";
    Scene::reset();
    App::shutdown();
}

} // namespace
