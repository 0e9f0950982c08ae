/*
 * Splits shader text into numbered passes and turns them into GL programs, one for each pass and
 * variant asked for. fromSource() parses and, when a device exists, compiles the plain variants at
 * once; program() makes the others on demand, keeps them in programs_ and rebuilds them after the
 * device generation changes. compile() joins the shared text, the pass and the variant's defines,
 * and reflect() records the uniforms and fixes texture units. A successful use() must come before
 * the setters.
 */
#include "platform/render/Shader.h"

#include "platform/app/App.h"
#include "platform/render/Device.h"
#include "platform/render/Material.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/Shader_local.h"
#include "platform/render/Texture.h"
#include "platform/util/Log.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <regex>
#include <sstream>

// Sections: parsing, compiling, drawing, logs.

namespace {

bool startsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}
// The size test comes first because the subtraction would wrap for an s shorter than p and substr
// would throw.
bool endsWith(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// The result is a view into the caller's text and owns nothing. A trailing carriage return counts
// as space, so CRLF files give the same headers and names.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// "// #pass 2 Upsample" -> index and name; false for any other line.
bool passHeader(std::string_view line, int& index, std::string& name, bool& malformed) {
    std::string_view t = trim(line);
    if (!startsWith(t, "//")) return false;
    t = trim(t.substr(2));
    if (!startsWith(t, "#pass")) return false;
    t = trim(t.substr(5));
    size_t i = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) i++;
    // At least one digit, and at most four so that std::stoi cannot overflow. Returning true with
    // malformed set lets parse() report the line instead of taking it for source text.
    if (i == 0 || i > 4) {
        malformed = true;
        return true;
    }
    index = std::stoi(std::string(t.substr(0, i)));
    name = std::string(trim(t.substr(i)));
    malformed = false;
    return true;
}

} // namespace

// --- Parsing ---
std::shared_ptr<Shader> Shader::fromSource(std::string text, std::string name) {
    auto s = std::shared_ptr<Shader>(new Shader());
    s->name_ = std::move(name);
    if (!s->parse(text)) {
        logging::warn("Shader", s->error_);
        return s;
    }
    if (Device::available()) {
        // Compiling the plain variant now shows errors at load time; the loop stops at the first
        // pass that fails. Without a device the work is left to program().
        for (const Pass& p : s->passes_)
            if (!s->program(p.index, kVariantNone)) break;
    }
    return s;
}

// Text before the first pass header goes to shared_, the rest to the pass opened last. Parsing
// stops at the first error, with the message in error_.
bool Shader::parse(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    Pass* cur = nullptr;
    while (std::getline(in, line)) {
        lineNo++;
        int index = 0;
        std::string passName;
        bool malformed = false;
        if (passHeader(line, index, passName, malformed)) {
            if (malformed) {
                error_ = name_ + ":" + std::to_string(lineNo) + ": pass header without an index";
                return false;
            }
            passes_.push_back(Pass{index, PassBlend::Off, passName, "", lineNo + 1});
            cur = &passes_.back();
            continue;
        }
        std::string_view t = trim(line);
        if (cur && startsWith(t, "//") && startsWith(trim(t.substr(2)), "#blend")) {
            std::string_view mode = trim(trim(t.substr(2)).substr(6));
            if (mode == "add")
                cur->blend = PassBlend::Add;
            else if (mode == "alpha")
                cur->blend = PassBlend::Alpha;
            else if (mode == "premultiplied")
                cur->blend = PassBlend::Premultiplied;
            else if (mode == "off")
                cur->blend = PassBlend::Off;
            else {
                error_ = name_ + ":" + std::to_string(lineNo) + ": unknown blend \"" + std::string(mode) +
                         "\" (add, alpha, premultiplied or off)";
                return false;
            }
        }
        // A #blend line also lands here: GLSL sees a comment, and keeping it holds the line
        // numbers in step with the file.
        if (cur)
            cur->source += line + "\n";
        else
            shared_ += line + "\n";
    }
    if (passes_.empty()) {
        error_ = name_ + ": no \"// #pass <index> <name>\" line";
        return false;
    }
    // Headers may come in any order. After the sort each index must equal its position, which
    // rejects gaps and duplicates alike: 0, 2 fails at position 1, and so does 0, 0, 1. program()
    // relies on this to use the pass number as the index into passes_.
    std::sort(passes_.begin(), passes_.end(), [](const Pass& a, const Pass& b) { return a.index < b.index; });
    for (size_t i = 0; i < passes_.size(); i++) {
        const Pass& p = passes_[i];
        if (p.index != static_cast<int>(i)) {
            error_ = name_ + ": pass indexes must run 0.." + std::to_string(passes_.size() - 1) + " (pass " +
                     std::to_string(p.index) + " \"" + p.name + "\")";
            return false;
        }
        // A plain text search, so spelling and spacing must match exactly. Both sections are
        // needed because compile() builds the two stages from the same source.
        bool hasVertex = p.source.find("#ifdef VERTEX") != std::string::npos;
        bool hasFragment = p.source.find("#ifdef FRAGMENT") != std::string::npos;
        if (!hasVertex || !hasFragment) {
            error_ = name_ + ": pass " + std::to_string(p.index) + " \"" + p.name + "\" lacks an \"#ifdef " +
                     (hasVertex ? "FRAGMENT" : "VERTEX") + "\" section";
            return false;
        }
    }
    return true;
}

int Shader::findPass(std::string_view passName) const {
    for (const Pass& p : passes_)
        if (p.name == passName) return p.index;
    return -1;
}

Shader::~Shader() {
    if (!Device::available()) return;
    // Programs of an earlier device generation are skipped: their names belong to a lost context
    // and could now name something else.
    uint32_t gen = Device::generation();
    for (Entry& e : programs_)
        if (e.program && e.generation == gen) glDeleteProgram(e.program->id);
}

bool Shader::isSupported() {
    if (!valid() || !Device::available()) return false;
    for (const Pass& p : passes_)
        if (!program(p.index, kVariantNone)) return false;
    return true;
}

// --- Compiling ---
std::string Shader::variantDefines(uint32_t variant) {
    std::string d;
    if (variant & kVariantInstanced) d += "#define INSTANCED 1\n";
    if (variant & kVariantSkinned) d += "#define SKINNED 1\n";
    if (variant & kVariantBillboard) d += "#define BILLBOARD 1\n";
    if (variant & kVariantAlphaTest) d += "#define ALPHATEST 1\n";
    if (variant & kVariantSimple) d += "#define SIMPLE_LIGHTING 1\n";
    if (variant & kVariantNoLamps) d += "#define NO_LAMPS 1\n";
    return d;
}

namespace {

GLuint compileStage(GLenum stage, const std::string& src, std::string& log) {
    GLuint sh = glCreateShader(stage);
    const char* p = src.c_str();
    glShaderSource(sh, 1, &p, nullptr);
    glCompileShader(sh);
    GLint ok = GL_FALSE;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &len);
        log.assign(static_cast<size_t>(std::max(len, 1)), '\0');
        glGetShaderInfoLog(sh, len, nullptr, log.data());
        log.resize(std::strlen(log.c_str()));
        glDeleteShader(sh);
        return 0;
    }
    return sh;
}

void reflect(ShaderProgram& p) {
    GLint count = 0;
    glGetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &count);
    int nextUnit = 0;
    // glUniform1i below writes to the program in use, so this one has to be selected first; it
    // stays selected afterwards.
    gl::useProgram(p.id);
    for (GLint i = 0; i < count; i++) {
        char buf[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p.id, static_cast<GLuint>(i), sizeof(buf), &len, &size, &type, buf);
        std::string name(buf, static_cast<size_t>(len));
        GLint loc = glGetUniformLocation(p.id, name.c_str());
        if (loc < 0) continue; // inside a uniform block
        // GL reports an array as "_Weights[0]"; it is stored as "_Weights" so that lookups use the
        // plain name.
        if (endsWith(name, "[0]")) name.resize(name.size() - 3);
        p.uniforms.emplace_back(name, loc);
        bool sampler = type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_SHADOW || type == GL_SAMPLER_3D ||
                       type == GL_SAMPLER_CUBE || type == GL_SAMPLER_2D_ARRAY;
        if (name == "u_Model")
            p.uModel = loc;
        else if (name == "u_NormalMatrix")
            p.uNormalMatrix = loc;
        else if (name == "u_LightMask")
            p.uLightMask = loc;
        else if (name == "u_ReceiveShadows")
            p.uReceiveShadows = loc;
        else if (name == "u_SkyFullscreen")
            p.uSkyFullscreen = loc;
        else if (name == "u_InvViewProj")
            p.uInvViewProj = loc;
        else if (name == "u_BoneCount")
            p.uBoneCount = loc;
        else if (name == "u_ShadowMap") {
            // The shadow map and the bones get fixed units and do not use up nextUnit, which
            // counts material textures only.
            p.uShadowMap = loc;
            glUniform1i(loc, kShadowMapUnit);
        } else if (name == "u_Bones") {
            p.uBones = loc;
            glUniform1i(loc, kBonesUnit);
        } else if (!name.empty() && name[0] == '_') {
            // A leading underscore marks a material property. It becomes a slot, in the order GL
            // lists the uniforms.
            MaterialSlot s;
            s.location = loc;
            s.type = type;
            s.arraySize = size;
            s.property = MaterialProperty::id(name);
            if (sampler) {
                if (nextUnit < kMaxMaterialTextures) {
                    s.unit = nextUnit++;
                    glUniform1i(loc, s.unit);
                } else {
                    logging::warn("Shader", "more than 8 material textures; \"" + name + "\" is left unbound");
                    continue;
                }
            } else if (endsWith(name, "_TexelSize")) {
                // The suffix is cut to find the property the value comes from:
                // "_MainTex_TexelSize" has 18 characters, and without the last 10 it is
                // "_MainTex". The two suffixes below work the same way.
                s.derived = MaterialSlot::Derived::TexelSize;
                s.baseProperty = MaterialProperty::id(name.substr(0, name.size() - 10));
            } else if (endsWith(name, "_Present")) {
                s.derived = MaterialSlot::Derived::Present;
                s.baseProperty = MaterialProperty::id(name.substr(0, name.size() - 8));
            } else if (endsWith(name, "_Mean")) {
                s.derived = MaterialSlot::Derived::Mean;
                s.baseProperty = MaterialProperty::id(name.substr(0, name.size() - 5));
            } else if (endsWith(name, "_ST")) {
                s.isTiling = true;
            }
            p.material.push_back(s);
        }
    }
    GLuint block = glGetUniformBlockIndex(p.id, "FrameData");
    if (block != GL_INVALID_INDEX) {
        glUniformBlockBinding(p.id, block, kFrameBlockBinding);
        p.frameBlock = true;
    }
}

} // namespace

std::unique_ptr<ShaderProgram> Shader::compile(const Pass& p, uint32_t variant, std::string& error) const {
    bool es = Device::caps().gles;
    std::string head = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                            "precision highp sampler2D;\nprecision highp sampler2DShadow;\n"
                            "precision highp sampler3D;\n#define GLES 1\n"
                          : "#version 330 core\n";
    std::string body;
    // #line restarts the count so that compile messages point at lines of the shader's own text
    // rather than of the joined text.
    if (!trim(shared_).empty()) body += "#line " + std::to_string(sharedLine_) + "\n" + shared_;
    body += "#line " + std::to_string(p.firstLine) + "\n" + p.source;
    std::string defines = variantDefines(variant);
    std::string where = name_ + " pass " + std::to_string(p.index) + " \"" + p.name + "\"";

    std::string log;
    GLuint vs = compileStage(GL_VERTEX_SHADER, head + "#define VERTEX 1\n" + defines + body, log);
    if (!vs) {
        error = where + " (vertex): " + rewriteShaderLog(log, name_);
        return nullptr;
    }
    GLuint fs = compileStage(GL_FRAGMENT_SHADER, head + "#define FRAGMENT 1\n" + defines + body, log);
    if (!fs) {
        glDeleteShader(vs);
        error = where + " (fragment): " + rewriteShaderLog(log, name_);
        return nullptr;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    // Locations take effect at link time, so they must be set before glLinkProgram; names a shader
    // lacks are ignored. aPosition and aPos share a location, so a shader should use just one of
    // them.
    glBindAttribLocation(prog, kAttributePosition, "aPosition");
    glBindAttribLocation(prog, kAttributePosition, "aPos");
    glBindAttribLocation(prog, kAttributeNormal, "aNormal");
    glBindAttribLocation(prog, kAttributeTangent, "aTangent");
    glBindAttribLocation(prog, kAttributeColor, "aColor");
    glBindAttribLocation(prog, kAttributeUV, "aUV");
    glBindAttribLocation(prog, kAttributeJoints, "aJoints");
    glBindAttribLocation(prog, kAttributeWeights, "aWeights");
    for (unsigned i = 0; i < 4; i++)
        glBindAttribLocation(prog, kAttributeInstance + i, ("aInstance" + std::to_string(i)).c_str());
    glLinkProgram(prog);
    // Attached shaders are only marked here and go when the program is deleted, so this covers the
    // failed link as well.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
        std::string l(static_cast<size_t>(std::max(len, 1)), '\0');
        glGetProgramInfoLog(prog, len, nullptr, l.data());
        glDeleteProgram(prog);
        error = where + " (link): " + rewriteShaderLog(l.c_str(), name_);
        return nullptr;
    }
    auto out = std::make_unique<ShaderProgram>();
    out->id = prog;
    reflect(*out);
    return out;
}

// Finds or makes the program of a pass and variant; null for a bad index, a missing device or a
// failed compile. The shader keeps ownership of the result. Failures are kept as entries too, so a
// broken variant is compiled and logged once per device generation rather than on each draw.
ShaderProgram* Shader::program(int pass, uint32_t variant) {
    if (!valid() || pass < 0 || pass >= passCount() || !Device::available()) return nullptr;
    uint32_t gen = Device::generation();
    for (Entry& e : programs_) {
        if (e.pass != pass || e.variant != variant) continue;
        if (e.generation == gen) return e.failed ? nullptr : e.program.get();
        // Made for a context that is gone: its GL name means nothing now, so it is dropped, not deleted.
        e.program.reset();
        e.generation = gen;
        std::string err;
        e.program = compile(passes_[static_cast<size_t>(pass)], variant, err);
        e.failed = !e.program;
        if (e.failed) logging::warn("Shader", err);
        return e.program.get();
    }
    Entry e;
    e.pass = pass;
    e.variant = variant;
    e.generation = gen;
    std::string err;
    e.program = compile(passes_[static_cast<size_t>(pass)], variant, err);
    e.failed = !e.program;
    if (e.failed) {
        logging::warn("Shader", err);
        // A pass that cannot compile without variants makes the whole shader unusable.
        if (variant == kVariantNone) error_ = err;
    }
    programs_.push_back(std::move(e));
    return programs_.back().program.get();
}

// --- Drawing ---
bool Shader::use(int pass, uint32_t variant) {
    current_ = program(pass, variant);
    if (!current_) return false;
    gl::useProgram(current_->id);
    return true;
}

int Shader::uniformLocation(std::string_view uniform) const {
    return current_ ? current_->location(uniform) : -1;
}

void Shader::setFloat(std::string_view u, float v) {
    int l = uniformLocation(u);
    if (l >= 0) glUniform1f(l, v);
}

void Shader::setInt(std::string_view u, int v) {
    int l = uniformLocation(u);
    if (l >= 0) glUniform1i(l, v);
}

void Shader::setVector(std::string_view u, vec4 v) {
    int l = uniformLocation(u);
    if (l >= 0) glUniform4f(l, v.x, v.y, v.z, v.w);
}

void Shader::setMatrix(std::string_view u, const mat4& m) {
    int l = uniformLocation(u);
    if (l >= 0) glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(m));
}

// A missing uniform returns before the bind, leaving the unit's texture alone. The unit number is
// stored in the program and lasts until it is set again, which also replaces a unit reflect() gave
// that sampler.
void Shader::setTexture(std::string_view u, Texture& t, int unit) {
    int l = uniformLocation(u);
    if (l < 0) return;
    gl::bindTexture(unit, GL_TEXTURE_2D, t.glHandle());
    glUniform1i(l, unit);
}

void Shader::setTexture(std::string_view u, const RenderTarget& t, int unit) {
    int l = uniformLocation(u);
    if (l < 0) return;
    gl::bindTexture(unit, GL_TEXTURE_2D, t.colorHandle());
    glUniform1i(l, unit);
}

// --- Logs ---
std::string rewriteShaderLog(std::string_view log, std::string_view file) {
    std::string out(log);
    std::string f(file);
    // Mesa and ANGLE: "0:12(5): error" or "ERROR: 0:12: ..."; NVIDIA: "0(12) : error".
    out = std::regex_replace(out, std::regex(R"(\b\d+:(\d+)\((\d+)\))"), f + ":$1:$2");
    // Has to follow the pattern above: run first, it would match "12(5):" inside "0:12(5):" and
    // take the column for the line. Here "0(12) : error" becomes "water:12: error".
    out = std::regex_replace(out, std::regex(R"(\b\d+\((\d+)\) ?:)"), f + ":$1:");
    out = std::regex_replace(out, std::regex(R"(ERROR: \d+:(\d+):)"), "ERROR: " + f + ":$1:");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\0')) out.pop_back();
    return out;
}
