/*
 * Checks how a shader file's text is split into passes, which mistakes it reports, and how driver
 * messages are rewritten to name the file and line. It all works on text and needs no GL context,
 * which is why a shader here can be valid and still not supported.
 */
#include "platform/render/Shader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* kTwoPasses = R"(// shared
uniform float _Umbral;
// #pass 0 Bright
#ifdef VERTEX
void main() {}
#endif
#ifdef FRAGMENT
void main() {}
#endif
// #pass 1 Add
// #blend add
#ifdef VERTEX
void main() {}
#endif
#ifdef FRAGMENT
void main() {}
#endif
)";

TEST(ShaderFileTest, PassesAreReadWithNamesLinesAndBlending) {
    auto s = Shader::fromSource(kTwoPasses, "Post.glsl");
    ASSERT_TRUE(s->valid()) << s->error();
    ASSERT_EQ(s->passCount(), 2);
    EXPECT_EQ(s->pass(0).name, "Bright");
    EXPECT_EQ(s->pass(1).name, "Add");
    EXPECT_EQ(s->pass(0).firstLine, 4) << "the line after the header";
    EXPECT_EQ(s->pass(0).blend, PassBlend::Off);
    EXPECT_EQ(s->pass(1).blend, PassBlend::Add);
    EXPECT_EQ(s->findPass("Add"), 1);
    EXPECT_EQ(s->findPass("Missing"), -1);
    EXPECT_FALSE(s->isSupported()) << "nothing runs without a GL context";
}

// A faulty text and a piece of the message it must produce.
struct BadFile {
    const char* text;
    const char* says;
};

TEST(ShaderFileTest, MalformedFilesAreRejectedWithAReason) {
    // Pass numbers start at 0 without gaps, so a lone pass numbered 1 breaks the range 0..0. The
    // last two cases also check the reported line.
    const BadFile cases[] = {
        {"void main() {}\n", "no \"// #pass"},
        {"// #pass 0 A\n#ifdef VERTEX\n#endif\n", "lacks an \"#ifdef FRAGMENT\""},
        {"// #pass 0 A\n#ifdef FRAGMENT\n#endif\n", "lacks an \"#ifdef VERTEX\""},
        {"// #pass 1 A\n#ifdef VERTEX\n#endif\n#ifdef FRAGMENT\n#endif\n", "must run 0..0"},
        {"// #pass A\n", "x.glsl:1: pass header without an index"},
        {"// #pass 0 A\n// #blend multiply\n#ifdef VERTEX\n#endif\n#ifdef FRAGMENT\n#endif\n", "x.glsl:2: unknown blend"},
    };
    for (const BadFile& c : cases) {
        auto s = Shader::fromSource(c.text, "x.glsl");
        EXPECT_FALSE(s->valid()) << c.text;
        EXPECT_NE(s->error().find(c.says), std::string::npos) << s->error();
    }
}

TEST(ShaderFileTest, DriverLogsPointAtTheFileAndLine) {
    // Drivers write the place as 0:12(5), 0(7) or 0:3. In each form the leading 0 gives way to the
    // file name and the line is kept.
    EXPECT_EQ(rewriteShaderLog("0:12(5): error: `x' undeclared\n", "Post.glsl"), "Post.glsl:12:5: error: `x' undeclared");
    EXPECT_EQ(rewriteShaderLog("0(7) : error C1008: undefined variable", "Post.glsl"),
              "Post.glsl:7: error C1008: undefined variable");
    EXPECT_EQ(rewriteShaderLog("ERROR: 0:3: 'x' : undeclared identifier", "a.glsl"), "ERROR: a.glsl:3: 'x' : undeclared identifier");
    EXPECT_EQ(Shader::variantDefines(kVariantInstanced | kVariantAlphaTest), "#define INSTANCED 1\n#define ALPHATEST 1\n");
}

} // namespace
