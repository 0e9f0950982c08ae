/*
 * Checks that equal requests to the palette return one shared material and that requests marked as
 * new, or textured ones, return separate ones. The cache is reached through static calls, so it
 * outlives each test and what one test requests is still there for the next. The key text decides
 * what counts as equal, which is why its format is tested directly.
 */
#include "platform/render/Material.h"
#include "platform/render/Texture.h"
#include "platform/res/ResourcePaths.h"
#include "world/Paleta.h"

#include <gtest/gtest.h>

namespace {

class PaletaTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each one, so no test starts with a
    // fresh cache.
    static void SetUpTestSuite() {
        resources::addRoot(TARVOK_RESOURCES);
        Paleta::Cargar();
    }
};

TEST_F(PaletaTest, PeticionesIgualesCompartenMaterialYDistintasNo) {
    auto a = Paleta::Opaco(vec4(0.5f, 0.5f, 0.5f, 1.0f), 0.0f, 0.5f);
    EXPECT_EQ(Paleta::Opaco(vec4(0.5f, 0.5f, 0.5f, 1.0f), 0.0f, 0.5f), a);
    // Plain numbers are not rounded like colours: 0.50001 stays distinct from 0.5, while a red of
    // 0.50004 becomes 0.500.
    EXPECT_NE(Paleta::Opaco(vec4(0.5f, 0.5f, 0.5f, 1.0f), 0.0f, 0.50001f), a);
    // Colours that agree to three decimals share one material.
    EXPECT_EQ(Paleta::Opaco(vec4(0.50004f, 0.5f, 0.5f, 1.0f), 0.0f, 0.5f), a);
    EXPECT_FLOAT_EQ(a->getFloat("_Glossiness"), 0.5f);
    EXPECT_FLOAT_EQ(a->getFloat("_Metallic"), 0.0f);
    EXPECT_EQ(a->kind(), ShaderKind::Lit);

    auto e = Paleta::Emisivo(vec4(0.2f, 0.6f, 1.0f, 1.0f), vec4(0.3f, 0.9f, 1.6f, 1.0f));
    EXPECT_EQ(Paleta::Emisivo(vec4(0.2f, 0.6f, 1.0f, 1.0f), vec4(0.3f, 0.9f, 1.6f, 1.0f)), e);
    EXPECT_EQ(e->getColor("_EmissionColor"), vec4(0.3f, 0.9f, 1.6f, 1.0f));
    EXPECT_NE(Paleta::Emisivo(vec4(0.2f, 0.6f, 1.0f, 1.0f), vec4(0.3f, 0.9f, 1.7f, 1.0f)), e);
    // The same colour through another base is another material.
    EXPECT_NE(Paleta::Plano(vec4(0.2f, 0.6f, 1.0f, 1.0f)), Paleta::Brillo(vec4(0.2f, 0.6f, 1.0f, 1.0f)));
    EXPECT_EQ(Paleta::Plano(vec4(0.2f, 0.6f, 1.0f, 1.0f))->kind(), ShaderKind::Unlit);
    EXPECT_TRUE(Paleta::Brillo(vec4(1.0f, 1.0f, 1.0f, 0.3f))->isTransparent());
}

TEST_F(PaletaTest, LasClavesEscribenColoresConTresDecimalesYNumerosEnSuFormaMasCorta) {
    // The key is the letter, four colour parts, then the numbers, with no separators: o, 0.500
    // three times, 1.000, 0, 0.5.
    EXPECT_EQ(Paleta::Clave('o', vec4(0.5f, 0.5f, 0.5f, 1.0f), 0.0f, 0.5f), "o0.5000.5000.5001.00000.5");
    EXPECT_EQ(Paleta::Clave('o', vec4(0.5f, 0.5f, 0.5f, 1.0f), 0.0f, 0.50001f), "o0.5000.5000.5001.00000.50001");
    EXPECT_EQ(Paleta::Clave('b', vec4(0.35f, 0.75f, 1.0f, 0.16f)), "b0.3500.7501.0000.160");
}

TEST_F(PaletaTest, BrilloNuevoEsPropioYNoTocaLaCache) {
    const vec4 c(0.35f, 0.75f, 1.0f, 0.16f);
    // Counted relative to earlier tests; the later +1 holds only if no earlier test asked for a
    // shared Brillo of this colour.
    size_t antes = Paleta::EnCache();
    auto a = Paleta::Brillo(c, true);
    auto b = Paleta::Brillo(c, true);
    EXPECT_NE(a, b);
    EXPECT_EQ(Paleta::EnCache(), antes);
    auto compartido = Paleta::Brillo(c);
    EXPECT_NE(compartido, a);
    EXPECT_EQ(Paleta::EnCache(), antes + 1);
    // Changing an own material leaves the shared one alone.
    a->setColor(vec4(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(compartido->color(), c);
    EXPECT_EQ(b->color(), c);
}

TEST_F(PaletaTest, TexturizadoEsUnaCopiaNuevaConSuTextura) {
    auto t = Texture::solid(200, 100, 50);
    auto a = Paleta::Texturizado(t, vec2(3.0f, 2.0f), 0.4f);
    auto b = Paleta::Texturizado(t, vec2(3.0f, 2.0f), 0.4f);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->mainTexture(), t);
    // The repeat counts fill x and y; the offset in z and w stays zero.
    EXPECT_EQ(a->getVector("_MainTex_ST"), vec4(3.0f, 2.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(a->getFloat("_Glossiness"), 0.4f);
    EXPECT_FLOAT_EQ(a->getFloat("_Metallic"), 0.0f);
}

} // namespace
