// A light on a scene object: the directional sun (with cascaded shadows) or a point light. Colours are sRGB;
// the light's contribution is its linear colour times its intensity. A directional light shines along its
// object's forward (+z).
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Math.h"

#include <vector>

enum class LightType { Directional, Point };
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
public:
    Light() = default;
    explicit Light(LightType t) : type(t) {}

    LightType type = LightType::Point;
    vec4 color{1.0f};                      // sRGB
    float intensity = 1.0f;
    float range = 10.0f;                   // point lights: metres to zero light
    LightShadows shadows = LightShadows::None; // directional lights only
    float shadowStrength = 1.0f;           // 0 no darkening, 1 full
    float shadowNormalBias = 0.4f;         // receivers pushed along their normal by this many shadow texels
    float shadowBias = 0.05f;              // depth bias in shadow texels
    LayerMask cullingMask = Layers::kAll;  // layers this light reaches

    vec3 direction() const; // where the light travels (world)

    // Every light in the scene (enabled or not), in creation order.
    static const std::vector<Light*>& all();

protected:
    void awake() override;
    void onDestroy() override;
};
