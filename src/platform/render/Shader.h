// A GPU shader written once in GLSL and compiled as "#version 330 core" or "#version 300 es" for the current
// context. A source file holds one or more passes:
//
//     // shared code before the first pass is put in front of every pass
//     // #pass 0 Copy
//     #ifdef VERTEX
//     in vec2 aPos; out vec2 vUV;
//     void main() { vUV = aPos * 0.5 + 0.5; gl_Position = vec4(aPos, 0.0, 1.0); }
//     #endif
//     #ifdef FRAGMENT
//     in vec2 vUV; out vec4 fragColor; uniform sampler2D _MainTex;
//     void main() { fragColor = texture(_MainTex, vUV); }
//     #endif
//
// Pass indexes run 0..n-1. A line "// #blend add" (or alpha, premultiplied, off) inside a pass sets how
// full-screen draws of that pass blend into their target (off by default). The renderer puts the version line (and on
// GL ES default precisions and
// "#define GLES 1"), "#define VERTEX" or "#define FRAGMENT" and the variant defines in front; errors name the
// file, the pass and the line of the file. Vertex inputs get fixed locations by name (see kAttribute...).
//
// Uniforms the renderer fills when a shader declares them:
//   block "FrameData" (std140, see Render.cpp), u_Model (mat4), u_NormalMatrix (mat3), u_LightMask (int,
//   one bit per point light), u_ReceiveShadows (float), u_ShadowMap (sampler2DShadow), u_Bones (sampler2D),
//   u_SkyFullscreen (float).
// Material properties are the uniforms whose names start with '_' (see Material.h); for a texture _X the
// uniforms _X_ST (tiling/offset), _X_TexelSize (1/w, 1/h, w, h), _X_Present (1 when the material has a
// texture for _X) and _X_Mean (the texture's average colour in linear light; white for a render target or
// no texture) are filled as well.
#pragma once

#include "platform/scene/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Texture;
class RenderTarget;
struct ShaderProgram;

// Vertex attribute locations bound by name before linking.
enum ShaderAttribute : unsigned {
    kAttributePosition = 0, // "aPosition" (vec3) or "aPos" (vec2, full-screen passes)
    kAttributeNormal = 1,   // "aNormal"
    kAttributeTangent = 2,  // "aTangent" (xyz, w = bitangent sign)
    kAttributeColor = 3,    // "aColor" (linear)
    kAttributeUV = 4,       // "aUV"
    kAttributeJoints = 6,   // "aJoints" (vec4 of bone indexes)
    kAttributeWeights = 7,  // "aWeights"
    kAttributeInstance = 8, // "aInstance0".."aInstance3": per-instance data, 4 slots
};

// Compile-time variants, each a "#define" in front of the source.
enum ShaderVariant : uint32_t {
    kVariantNone = 0,
    kVariantInstanced = 1u << 0, // "INSTANCED": the model matrix comes from aInstance0..3
    kVariantSkinned = 1u << 1,   // "SKINNED": bone matrices from u_Bones
    kVariantBillboard = 1u << 2, // "BILLBOARD": camera-facing quads from aInstance0 (pos, size) and aInstance1
    kVariantAlphaTest = 1u << 3, // "ALPHATEST": fragments below _Cutoff are discarded
    kVariantSimple = 1u << 4,    // "SIMPLE_LIGHTING": diffuse sun and lamps, one shadow tap (the lower quality)
    kVariantNoLamps = 1u << 5,   // "NO_LAMPS": no point light reaches the draw and the sun has one cascade
};

enum class PassBlend { Off, Alpha, Add, Premultiplied };

class Shader {
public:
    struct Pass {
        int index = 0;
        PassBlend blend = PassBlend::Off;
        std::string name;
        std::string source; // the pass text after its header line
        int firstLine = 1;  // line of the file where `source` starts
    };

    // Parses the text and, when a GL context exists, compiles and links every pass. Never null: check
    // valid(). Failures are logged as "[Shader] name: ...".
    static std::shared_ptr<Shader> fromSource(std::string text, std::string name);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    const std::string& name() const { return name_; }
    // Parsed, and (with a GL context) every pass compiled and linked.
    bool valid() const { return error_.empty(); }
    // valid() and compiled for the current GL context (false without one).
    bool isSupported();
    const std::string& error() const { return error_; }
    int passCount() const { return static_cast<int>(passes_.size()); }
    const Pass& pass(int index) const { return passes_[static_cast<size_t>(index)]; }
    int findPass(std::string_view passName) const; // -1 when absent

    // --- Drawing (main thread, GL context) ---
    // Binds the pass compiled with the variant defines; false (nothing bound) when it does not compile.
    bool use(int pass, uint32_t variant = kVariantNone);
    // Uniforms of the pass bound last by use(), by name; unknown names are ignored.
    void setFloat(std::string_view uniform, float v);
    void setInt(std::string_view uniform, int v);
    void setVector(std::string_view uniform, vec4 v);
    void setMatrix(std::string_view uniform, const mat4& m);
    // Binds a texture to `unit` and points the sampler at it.
    void setTexture(std::string_view uniform, Texture& t, int unit);
    void setTexture(std::string_view uniform, const RenderTarget& t, int unit);
    int uniformLocation(std::string_view uniform) const;

    // The program of one pass and variant, compiled on first request; null when it cannot compile.
    ShaderProgram* program(int pass, uint32_t variant);

    // The "#define" lines of a variant mask.
    static std::string variantDefines(uint32_t variant);

private:
    Shader() = default;
    struct Entry {
        int pass = 0;
        uint32_t variant = 0;
        std::unique_ptr<ShaderProgram> program; // null after a failed compile
        uint32_t generation = 0;
        bool failed = false;
    };
    bool parse(const std::string& text);
    std::unique_ptr<ShaderProgram> compile(const Pass& p, uint32_t variant, std::string& error) const;

    std::string name_;
    std::string error_;
    std::string shared_; // text before the first pass
    int sharedLine_ = 1;
    std::vector<Pass> passes_; // sorted by index, indexes 0..n-1
    std::vector<Entry> programs_;
    ShaderProgram* current_ = nullptr; // bound by the last use()
};

// Rewrites a GL info log so that its locations read "file:line" (Mesa "0:12(5)", NVIDIA "0(12)").
std::string rewriteShaderLog(std::string_view log, std::string_view file);
