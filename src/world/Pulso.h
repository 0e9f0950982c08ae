// Makes a marker glow and turn for as long as it exists: its material's alpha breathes around its starting
// value and the object turns about the vertical. Used on teleporter light columns and the escort helipad.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

#include <memory>

class Material;

class Pulso : public Component {
protected:
    void start() override;
    void update(float dt) override;

private:
    std::shared_ptr<Material> m; // the renderer's own material instance
    vec4 c0{1.0f};               // its colour at start
};
