// The render test scene: hilly terrain around a flat test ground, every material kind, a shadowing tower,
// a point light, fog, a particle emitter, a line, a trail, a skinned column and a field of instanced tufts.
// It records the world points whose pixels the tests check.
#pragma once

#include "platform/scene/Math.h"

#include <memory>
#include <vector>

class Camera;
class Light;
class Mesh;
class Material;
class ParticleSystem;

struct TestScene {
    Camera* camera = nullptr;
    Light* sun = nullptr;
    Light* lamp = nullptr;
    ParticleSystem* smoke = nullptr;
    std::shared_ptr<Mesh> tuft;
    std::shared_ptr<Material> grass;
    std::vector<mat4> tufts;

    // Pixel facts: points on the same flat ground, in and out of the tower's shadow; a terrain point far
    // beyond the fog's end; the centre of an unlit cube; a glow quad in front of an opaque backdrop; the
    // ground under the lamp and the same ground away from it; the tuft field's rectangle on the ground.
    vec3 shadowPoint{0.0f}, litPoint{0.0f}, farPoint{0.0f}, unlitPoint{0.0f}, glowPoint{0.0f}, lampPoint{0.0f},
        awayFromLampPoint{0.0f}, linePoint{0.0f};
    vec4 fogColor, unlitColor, backdropColor, glowColor; // sRGB
    vec2 fieldMin, fieldMax; // x, z
    vec3 fieldOutsidePoint;  // bare ground next to the field

    // Builds into the current Scene; tuftCount transforms are drawn every frame in batches of 1023.
    static TestScene build(int tuftCount = 20000);
    static float groundHeight(float x, float z);
};
