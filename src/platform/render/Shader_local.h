// A linked GL program with what the renderer needs to feed it: uniform locations of engine values, the
// material-property uniforms with their texture units, and the material last applied (to skip re-applying).
#pragma once

#include "platform/render/Gl_local.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Texture units: material textures take 0..kMaxMaterialTextures-1 in declaration order.
constexpr int kMaxMaterialTextures = 8;
constexpr int kShadowMapUnit = 8;
constexpr int kBonesUnit = 9;

struct MaterialSlot {
    enum class Derived : uint8_t { None, TexelSize, Present, Mean };
    GLint location = -1;
    GLenum type = 0;
    GLint arraySize = 1;
    int property = -1;     // property id of the uniform's own name
    int unit = -1;         // texture unit for samplers
    Derived derived = Derived::None;
    int baseProperty = -1; // the texture a derived value is computed from
    bool isTiling = false; // name ends in _ST: defaults to (1, 1, 0, 0)
};

struct ShaderProgram {
    GLuint id = 0;
    std::vector<std::pair<std::string, GLint>> uniforms; // every active uniform (arrays without "[0]")
    std::vector<MaterialSlot> material;
    GLint uModel = -1;
    GLint uNormalMatrix = -1;
    GLint uLightMask = -1;
    GLint uReceiveShadows = -1;
    GLint uSkyFullscreen = -1;
    GLint uInvViewProj = -1;
    GLint uBoneCount = -1;
    GLint uShadowMap = -1;
    GLint uBones = -1;
    bool frameBlock = false; // declares the FrameData block
    uint32_t lastMaterial = 0; // id of the material applied last (0 = none), to skip re-applying it
    uint32_t lastMaterialVersion = 0;

    GLint location(std::string_view name) const {
        for (auto& u : uniforms)
            if (u.first == name) return u.second;
        return -1;
    }
};

// Binding point of the FrameData uniform block.
constexpr GLuint kFrameBlockBinding = 0;
