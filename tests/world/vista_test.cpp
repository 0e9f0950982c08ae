// Pictures of the five worlds from the same viewpoints, written to the test output for a person to look at
// and checked here for the plain facts: ground in view, nothing magenta, a sky of the biome's kind and the
// river where the world has one.
#include "mundo_fixture.h"

#include "platform/app/App.h"
#include "platform/render/Camera.h"
#include "platform/util/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

struct Rgb {
    float r = 0, g = 0, b = 0;
    float luz() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
};

Rgb media(const image::Pixels& p, int x0, int y0, int x1, int y1) {
    Rgb s;
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(p.height, y1); y++)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); x++) {
            const uint8_t* c = &p.rgba[static_cast<size_t>((y * p.width + x) * 4)];
            s.r += c[0];
            s.g += c[1];
            s.b += c[2];
            n++;
        }
    if (n) s = {s.r / n, s.g / n, s.b / n};
    return s;
}

float magenta(const image::Pixels& p) {
    int n = 0;
    for (size_t i = 0; i < p.rgba.size(); i += 4)
        if (p.rgba[i] > 200 && p.rgba[i + 1] < 70 && p.rgba[i + 2] > 200) n++;
    return static_cast<float>(n) / static_cast<float>(p.width * p.height);
}

// Spread of brightness over a band of rows: a flat fill (nothing drawn, or fog only) has almost none.
float variedad(const image::Pixels& p, int y0, int y1) {
    double s = 0, s2 = 0;
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < p.width; x += 2) {
            const uint8_t* c = &p.rgba[static_cast<size_t>((y * p.width + x) * 4)];
            double l = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
            s += l;
            s2 += l * l;
            n++;
        }
    double m = s / n;
    return static_cast<float>(std::sqrt(std::max(0.0, s2 / n - m * m)));
}

float distancia(Rgb a, Rgb b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

// Median brightness of the top strip: the sky, whatever stars, sun or planet lie in it.
float cieloMediano(const image::Pixels& p) {
    std::vector<float> l;
    for (int y = 0; y < p.height / 20; y++)
        for (int x = 0; x < p.width; x += 3) {
            const uint8_t* c = &p.rgba[static_cast<size_t>((y * p.width + x) * 4)];
            l.push_back(0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]);
        }
    std::nth_element(l.begin(), l.begin() + static_cast<long>(l.size() / 2), l.end());
    return l[l.size() / 2];
}

TEST(VistaTest, LosCincoMundosDesdeLosMismosPuntosDeVista) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test runs under Xvfb)";
    Mundo& m = MundoDePrueba();
    AppConfig cfg;
    cfg.title = "Mundo";
    cfg.width = 960;
    cfg.height = 540;
    cfg.fixedStep = true;
    cfg.vsync = false;
    ASSERT_TRUE(App::init(cfg));
    std::filesystem::create_directories(TARVOK_TEST_OUTPUT);

    for (const Bioma* b : Bioma::Todos()) {
        std::string png = std::string(TARVOK_TEST_OUTPUT) + "/mundo-" + b->Id + ".png";
        ASSERT_TRUE(Mundo::Vista(b->Id, png)) << b->Id;
        for (const auto& v : m.PuntosDeVista()) {
            std::string archivo = std::string(TARVOK_TEST_OUTPUT) + "/mundo-" + b->Id + v.Sufijo + ".png";
            image::Pixels p = image::loadFile(archivo);
            ASSERT_TRUE(p.valid()) << archivo;
            EXPECT_LT(magenta(p), 0.001f) << archivo;
            // The lower third shows ground: unlike the sky above it, or (snow under a grey sky) full of
            // props and shading.
            Rgb suelo = media(p, 0, p.height * 2 / 3, p.width, p.height);
            Rgb cielo = media(p, 0, 0, p.width, p.height / 20);
            float d = distancia(suelo, cielo), spread = variedad(p, p.height * 2 / 3, p.height);
            EXPECT_TRUE(d > 30.0f || spread > 8.0f) << archivo << " distance " << d << " spread " << spread;
        }

        // The sky beyond the far hills, seen from high above: black over the moon, a daylight sky over the
        // valley and the arctic, the dusk of the burnt land.
        image::Pixels arriba = image::loadFile(std::string(TARVOK_TEST_OUTPUT) + "/mundo-" + b->Id + "-alto.png");
        Rgb cielo = media(arriba, 0, 0, arriba.width, arriba.height / 20);
        if (b == &Bioma::Luna()) {
            EXPECT_LT(cieloMediano(arriba), 30.0f) << b->Id;
        } else {
            EXPECT_GT(cieloMediano(arriba), 100.0f) << b->Id;
        }
        if (b == &Bioma::Valle() || b == &Bioma::Artico()) {
            EXPECT_GE(cielo.b, cielo.r) << b->Id;
        }
        if (b == &Bioma::Quemada()) {
            EXPECT_GT(cielo.r, cielo.b + 40.0f) << b->Id;
        }

        // From high above, the river bed shows water (bluer than the bank beside it) where there is some.
        Camera* cam = Camera::main();
        ASSERT_NE(cam, nullptr);
        const auto alto = m.PuntosDeVista()[1];
        cam->transform().setPositionAndRotation(alto.Pos, math::lookRotation(alto.Mira - alto.Pos));
        auto muestra = [&](vec3 w) {
            vec3 s = cam->worldToScreenPoint(w);
            int x = static_cast<int>(s.x), y = arriba.height - 1 - static_cast<int>(s.y);
            return media(arriba, x - 3, y - 3, x + 4, y + 4);
        };
        const float z = 10.0f;
        Rgb rio = muestra(vec3(m.RioX(z), m.Agua(), z));
        Rgb orilla = muestra(m.Suelo(m.RioX(z) + 22.0f, z));
        if (b->Rio == 0) {
            EXPECT_GT(rio.b - rio.r, orilla.b - orilla.r + 8.0f) << b->Id;
        }
        if (b->Rio == 1) { // pale ice
            EXPECT_GT(rio.luz(), 120.0f) << b->Id;
        }
    }
    App::shutdown();
    MundoDePrueba();
}

} // namespace
