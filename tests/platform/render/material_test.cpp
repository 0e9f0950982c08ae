/*
 * Checks how materials and property blocks store, convert and report shader values, using
 * GoogleTest. Values go in by property name and come back either through getters, in the form they
 * were given, or through find() with an interned property id, in the form shaders receive. Each
 * test builds its own objects and there is no fixture, so the tests can run in any order.
 */
#include "platform/render/Color.h"
#include "platform/render/Material.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"

#include <gtest/gtest.h>

namespace {

TEST(MaterialTest, ColoursAreGivenInSrgbAndReachShadersInLinearLight) {
    auto m = Material::create(ShaderKind::Lit);
    m->setColor("_Color", {0.5f, 0.25f, 1.0f, 0.3f});
    const PropertyValue* v = m->find(MaterialProperty::id("_Color"));
    // Stops the test here if the lookup gives null, because the lines below dereference v.
    ASSERT_TRUE(v);
    EXPECT_NEAR(v->linear.x, 0.2140f, 1e-4f);
    EXPECT_NEAR(v->linear.y, 0.0508f, 1e-4f);
    EXPECT_NEAR(v->linear.z, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(v->linear.w, 0.3f) << "alpha is not converted";
    // The comparison is exact, so the getter has to return the sRGB value as given; a round trip
    // through linear light could be off by a rounding error.
    EXPECT_EQ(m->getColor("_Color"), vec4(0.5f, 0.25f, 1.0f, 0.3f));
    // HDR emission keeps growing past 1.
    m->setColor("_EmissionColor", {2.2f, 0.0f, 0.0f, 1.0f});
    // Above 1 the curve is a plain power of 2.2: 2.2 becomes about 5.67, whereas the standard sRGB
    // formula would give about 6.19.
    EXPECT_NEAR(m->find(MaterialProperty::id("_EmissionColor"))->linear.x, std::pow(2.2f, 2.2f), 1e-3f);
    // Vectors and floats are used as given.
    m->setVector("_MainTex_ST", {2, 2, 0.5f, 0});
    EXPECT_EQ(m->find(MaterialProperty::id("_MainTex_ST"))->linear, vec4(2, 2, 0.5f, 0));
    // 0.04045 is where the sRGB curve changes from its straight segment to its power segment, so
    // 0.01 tests the first and 0.2 the second.
    for (float c : {0.0f, 0.01f, 0.04045f, 0.2f, 0.5f, 0.9f, 1.0f})
        EXPECT_NEAR(color::linearToSrgb(color::srgbToLinear(c)), c, 1e-5f);
}

struct KindCase {
    ShaderKind kind;
    int queue;
    BlendMode blend;
    CullMode cull;
};

TEST(MaterialTest, KindsChooseTheirQueueBlendingAndFaces) {
    const KindCase cases[] = {
        {ShaderKind::Lit, 2000, BlendMode::Opaque, CullMode::Back},
        {ShaderKind::Unlit, 2000, BlendMode::Opaque, CullMode::Back},
        {ShaderKind::Terrain, 2000, BlendMode::Opaque, CullMode::Back},
        {ShaderKind::Glow, 3000, BlendMode::Alpha, CullMode::Off},
        {ShaderKind::Water, 3000, BlendMode::Alpha, CullMode::Off},
        {ShaderKind::Particle, 3000, BlendMode::Alpha, CullMode::Off},
        {ShaderKind::Grass, 2450, BlendMode::Cutout, CullMode::Off},
        {ShaderKind::Sky, 1000, BlendMode::Opaque, CullMode::Off},
    };
    for (const KindCase& c : cases) {
        // Adds the kind's name to failure messages, since the same checks run for every row.
        SCOPED_TRACE(Material::kindName(c.kind));
        auto m = Material::create(c.kind);
        EXPECT_EQ(m->renderQueue, c.queue);
        EXPECT_EQ(m->blendMode(), c.blend);
        EXPECT_EQ(m->cull, c.cull);
        EXPECT_EQ(Material::kindFromName(Material::kindName(c.kind)), c.kind);
    }
    // An unknown name yields an empty optional, not a fallback kind.
    EXPECT_FALSE(Material::kindFromName("Standard").has_value());

    // The queue turns lit and unlit materials into alpha-tested or blended ones; _Blend makes particles add.
    auto lit = Material::create(ShaderKind::Lit);
    // The queue is changed after creation, so blendMode() must follow its current value, not the
    // one the kind started with.
    lit->renderQueue = RenderQueue::kAlphaTest;
    EXPECT_EQ(lit->blendMode(), BlendMode::Cutout);
    lit->renderQueue = RenderQueue::kTransparent;
    EXPECT_EQ(lit->blendMode(), BlendMode::Alpha);
    auto p = Material::create(ShaderKind::Particle);
    // The queue is left alone here; the float by itself moves the particle from Alpha to Additive.
    p->setFloat("_Blend", 1.0f);
    EXPECT_EQ(p->blendMode(), BlendMode::Additive);
}

TEST(MaterialTest, DefaultsAndPropertiesOfEachKind) {
    auto lit = Material::create(ShaderKind::Lit);
    // Nothing has been set yet, so these reads return the defaults of the kind.
    EXPECT_FLOAT_EQ(lit->getFloat("_Glossiness"), 0.5f);
    EXPECT_FLOAT_EQ(lit->getFloat("_Metallic"), 0.0f);
    EXPECT_EQ(lit->getColor("_Color"), vec4(1.0f));
    EXPECT_EQ(lit->getVector("_MainTex_ST"), vec4(1, 1, 0, 0));
    EXPECT_TRUE(lit->hasProperty("_Metallic"));
    EXPECT_TRUE(lit->hasProperty("_BumpMap"));
    auto unlit = Material::create(ShaderKind::Unlit);
    EXPECT_TRUE(unlit->hasProperty("_Color"));
    EXPECT_FALSE(unlit->hasProperty("_Metallic")) << "a camouflage leaves an unlit material's smoothness alone";
    // Setting a property the kind lacks adds it to this material, so hasProperty() then reports
    // true.
    unlit->setFloat("_Metallic", 0.3f);
    EXPECT_TRUE(unlit->hasProperty("_Metallic"));
    EXPECT_FLOAT_EQ(Material::create(ShaderKind::Grass)->getFloat("_Cutoff"), 0.5f);
    EXPECT_FLOAT_EQ(Material::create(ShaderKind::Terrain)->getFloat("_Glossiness"), 0.1f);
    // A material built from a shader source gets the Custom kind and does not inherit _Color as
    // lit and unlit ones do.
    auto custom = Material::create(Shader::fromSource("// #pass 0 P\n#ifdef VERTEX\n#endif\n#ifdef FRAGMENT\n#endif\n", "c"));
    EXPECT_EQ(custom->kind(), ShaderKind::Custom);
    EXPECT_FALSE(custom->hasProperty("_Color"));
}

TEST(MaterialTest, CopiesAreIndependentButShareTextures) {
    auto tex = Texture::solid(10, 20, 30);
    auto a = Material::create(ShaderKind::Lit, "Caja");
    a->setColor({1, 0, 0, 1});
    a->setTexture("_MainTex", tex);
    a->renderQueue = 2100;
    auto b = a->copy();
    // Changing the copy after it is made shows that the two no longer share property values.
    b->setColor({0, 1, 0, 1});
    EXPECT_EQ(a->color(), vec4(1, 0, 0, 1));
    EXPECT_EQ(b->color(), vec4(0, 1, 0, 1));
    EXPECT_EQ(b->renderQueue, 2100);
    EXPECT_EQ(b->name, "Caja");
    EXPECT_EQ(b->mainTexture(), tex);
    EXPECT_NE(a->id(), b->id());
    // Read after the earlier setters, so only the setFloat() below can account for the increase.
    uint32_t v = a->version();
    a->setFloat("_Glossiness", 0.1f);
    EXPECT_GT(a->version(), v);
}

TEST(MaterialTest, PropertyBlocksOverrideWithoutTouchingTheMaterial) {
    MaterialPropertyBlock block;
    EXPECT_TRUE(block.empty());
    block.setColor("_Color", {0.07f, 0.065f, 0.06f, 1.0f});
    block.setFloat("_Glossiness", 0.05f);
    const PropertyValue* c = block.find(MaterialProperty::id("_Color"));
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->linear.x, color::srgbToLinear(0.07f), 1e-6f);
    // Floats share the storage of colours: the value sits unconverted in the x component.
    EXPECT_FLOAT_EQ(block.find(MaterialProperty::id("_Glossiness"))->linear.x, 0.05f);
    // A property the block does not hold gives null, not a default, so callers can tell that there
    // is no override.
    EXPECT_EQ(block.find(MaterialProperty::id("_Metallic")), nullptr);
    block.clear();
    EXPECT_TRUE(block.empty());
}

} // namespace
