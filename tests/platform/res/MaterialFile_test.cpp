// The .mat.json format: what each kind of value becomes, and which files are refused.
#include "platform/res/MaterialFile.h"

#include <gtest/gtest.h>

namespace {

using Type = MaterialDesc::Property::Type;

// Runs JSON texts through parseMaterialFile and checks the description that comes back. Faults
// fall into two classes: a bad property is dropped with a warning and the rest of the material
// survives, while a missing shader, a bad queue or a wrong overall shape refuses the file with an
// error. The first test covers accepted values, the other two cover one class each.
TEST(MaterialFileTest, ValuesBecomeFloatsColoursVectorsAndTextures) {
    std::string err;
    auto d = parseMaterialFile(R"({"shader": "Water", "queue": 3000, "cull": "off", "extra": 1,
        "properties": {"_Color": [0.2, 0.4, 0.5, 0.8], "_DeepColor": [0.1, 0.2, 0.3], "_SkyTop": [1, 0, 0, 1],
                       "_MainTex_ST": [2, 1, 0, 0], "_Offset": {"vector": [1, 2]}, "_Tono": {"color": [1, 1, 1]},
                       "_WaveScale": 0.07, "_MainTex": "Texturas/agua",
                       "_BumpMap": {"texture": "Texturas/n", "srgb": false, "wrap": "clamp", "filter": "point"}}})",
                               err);
    ASSERT_TRUE(d) << err;
    EXPECT_EQ(d->shader, "Water");
    EXPECT_EQ(d->queue, 3000);
    EXPECT_EQ(d->cull, MaterialDesc::Cull::Off);
    struct Want {
        const char* name;
        Type type;
        vec4 value;
    };
    // The number of values does not decide the type: _SkyTop and _MainTex_ST both have four, yet
    // one is a colour and the other a vector. A colour of three gets alpha 1, while a short vector
    // is filled with zeros.
    const Want wants[] = {
        {"_Color", Type::Color, {0.2f, 0.4f, 0.5f, 0.8f}},      {"_DeepColor", Type::Color, {0.1f, 0.2f, 0.3f, 1.0f}},
        {"_SkyTop", Type::Color, {1.0f, 0.0f, 0.0f, 1.0f}},     {"_MainTex_ST", Type::Vector, {2.0f, 1.0f, 0.0f, 0.0f}},
        {"_Offset", Type::Vector, {1.0f, 2.0f, 0.0f, 0.0f}},    {"_Tono", Type::Color, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"_WaveScale", Type::Float, {0.07f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Want& w : wants) {
        const auto* p = d->find(w.name);
        ASSERT_TRUE(p) << w.name;
        EXPECT_EQ(p->type, w.type) << w.name;
        EXPECT_EQ(p->value, w.value) << w.name;
    }
    const auto* main = d->find("_MainTex");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->type, Type::Texture);
    EXPECT_EQ(main->texture.name, "Texturas/agua");
    // A texture given as a bare string counts as sRGB; only the object form below turns that off.
    EXPECT_TRUE(main->texture.srgb);
    const auto* bump = d->find("_BumpMap");
    ASSERT_TRUE(bump);
    EXPECT_FALSE(bump->texture.srgb);
    EXPECT_TRUE(bump->texture.clamp);
    EXPECT_EQ(bump->texture.filter, 0);
    // The unknown top-level key "extra" is passed over without a warning.
    EXPECT_TRUE(d->warnings.empty());
}

TEST(MaterialFileTest, BadPropertiesAreSkippedWithAWarning) {
    std::string err;
    auto d = parseMaterialFile(R"({"shader": "Lit", "properties": {"_Color": [1, 0], "_A": true, "Sin": 1,
        "_T": {"texture": ""}, "_W": {"texture": "x", "wrap": "mirror"}, "_Glossiness": 0.3}})",
                               err);
    ASSERT_TRUE(d) << err;
    // Six entries go in and five are dropped: a colour of two numbers, a boolean, the name Sin, an
    // empty texture name and an unknown wrap mode. Sin holds a plain number just as _Glossiness
    // does, so it is its name that fails.
    EXPECT_EQ(d->properties.size(), 1u);
    EXPECT_TRUE(d->find("_Glossiness"));
    EXPECT_EQ(d->warnings.size(), 5u);
}

TEST(MaterialFileTest, FilesWithoutAUsableShaderOrShapeAreRefused) {
    // From text that is not JSON, through valid JSON of the wrong shape, to a shader that is
    // absent or empty. A queue has to be a whole number and not negative, and properties has to be
    // an object.
    const char* bad[] = {
        "",
        "{",
        "[1, 2]",
        R"({"properties": {}})",
        R"({"shader": ""})",
        R"({"shader": "Lit", "queue": 2000.5})",
        R"({"shader": "Lit", "queue": -1})",
        R"({"shader": "Lit", "properties": [1]})",
    };
    for (const char* text : bad) {
        // Declared inside the loop, so a message left by one text cannot satisfy the check for the
        // next.
        std::string err;
        EXPECT_FALSE(parseMaterialFile(text, err)) << text;
        EXPECT_FALSE(err.empty()) << text;
    }
}

} // namespace
