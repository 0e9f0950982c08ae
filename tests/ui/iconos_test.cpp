// The procedural icons: painted once, white with the shape in alpha, anti-aliased over about one pixel.
#include "platform/render/Texture.h"
#include "ui/Iconos.h"

#include <gtest/gtest.h>

namespace {

// Alpha of pixel (column j, row i) with row 0 at the bottom of the picture.
int alfa(const Texture& t, int j, int i) {
    return t.pixels()[(static_cast<size_t>(Iconos::N - 1 - i) * Iconos::N + static_cast<size_t>(j)) * 4 + 3];
}

TEST(IconosTest, TheMarkerIsOpaqueInTheMiddleAndClearInTheCorners) {
    Iconos::Crear();
    ASSERT_TRUE(Iconos::Marcador);
    const Texture& m = *Iconos::Marcador;
    EXPECT_EQ(m.width(), Iconos::N);
    EXPECT_EQ(alfa(m, 64, 64), 255);
    for (auto [j, i] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}}) EXPECT_EQ(alfa(m, j, i), 0) << j << "," << i;
    // It points down: the row near the top is wide, the one near the bottom narrow.
    auto ancho = [&](int i) {
        int n = 0;
        for (int j = 0; j < Iconos::N; j++) n += alfa(m, j, i) > 127 ? 1 : 0;
        return n;
    };
    EXPECT_GT(ancho(90), 2 * ancho(20));
}

TEST(IconosTest, APointOnTheOutlineIsHalfCovered) {
    // The sample point of column 64 lies at x = (64.5 / 128) * 2 - 1: an edge through it gives alpha 0.5.
    const float x64 = 64.5f / 128.0f * 2.0f - 1.0f;
    auto t = Iconos::Pintar([&](vec2 p) { return p.x - x64; });
    EXPECT_NEAR(alfa(*t, 64, 10), 128, 1);
    EXPECT_EQ(alfa(*t, 63, 10), 255) << "one pixel inside";
    EXPECT_EQ(alfa(*t, 65, 10), 0) << "one pixel outside";
    EXPECT_EQ(t->pixels()[0], 255) << "white everywhere";
    EXPECT_TRUE(t->options().mipmaps);
}

TEST(IconosTest, ASecondCallKeepsTheSameTwelveIconsAndEachHasAShape) {
    Iconos::Crear();
    const std::shared_ptr<Texture>* todos[] = {
        &Iconos::Bala,     &Iconos::Mira,      &Iconos::Saltar, &Iconos::Agachar, &Iconos::Recargar, &Iconos::Granada,
        &Iconos::Cuchillo, &Iconos::Microfono, &Iconos::Auto,   &Iconos::Correr,  &Iconos::Marcador, &Iconos::Mano};
    std::vector<const Texture*> antes;
    for (auto* t : todos) antes.push_back(t->get());
    Iconos::Crear();
    for (size_t k = 0; k < 12; k++) {
        ASSERT_EQ(todos[k]->get(), antes[k]);
        int lleno = 0;
        for (int i = 0; i < Iconos::N; i++)
            for (int j = 0; j < Iconos::N; j++) lleno += alfa(**todos[k], j, i) > 127 ? 1 : 0;
        // Every pictogram covers a real part of its square, and none fills it.
        EXPECT_GT(lleno, Iconos::N * Iconos::N / 20) << (*todos[k])->name;
        EXPECT_LT(lleno, Iconos::N * Iconos::N * 2 / 3) << (*todos[k])->name;
    }
}

TEST(IconosTest, ShapePrimitivesGiveSignedDistances) {
    EXPECT_FLOAT_EQ(Iconos::Caja({0.0f, 0.0f}, {0.5f, 0.25f}), -0.25f);
    EXPECT_FLOAT_EQ(Iconos::Caja({1.5f, 0.0f}, {0.5f, 0.25f}), 1.0f);
    EXPECT_NEAR(Iconos::Caja({1.5f, 1.25f}, {0.5f, 0.25f}), std::sqrt(2.0f), 1e-6f);
    EXPECT_FLOAT_EQ(Iconos::Seg({0.5f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}), 1.0f);
    EXPECT_FLOAT_EQ(Iconos::Seg({2.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}), 1.0f);
    EXPECT_NEAR(Iconos::Girar({1.0f, 0.0f}, 90.0f).y, 1.0f, 1e-6f) << "counter-clockwise";
    EXPECT_NEAR(Iconos::Tri({0.0f, 0.1f}, {-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}), -0.1f, 1e-6f);
    EXPECT_NEAR(Iconos::Tri({0.0f, -0.1f}, {-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}), 0.1f, 1e-6f);
    // Either winding counts as inside.
    EXPECT_LT(Iconos::Tri({0.0f, 0.1f}, {1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}), 0.0f);
    EXPECT_FLOAT_EQ(Iconos::Elipse({0.0f, 0.0f}, {0.5f, 0.25f}), -0.25f);
}

} // namespace
