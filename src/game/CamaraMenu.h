// The menu's camera: while the game sits in its menu or connects, it flies the player's camera round the
// valley, 72 m from the centre and 14 m above the ground, looking across the map. The match controller
// switches it on and off with its state.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

class CamaraMenu : public Component {
public:
    bool Activa = true;              // flying; set by the match controller each frame
    vec3 Posicion{0.0f}, Mira{0.0f}; // where the camera stands and looks, valid while active

protected:
    void update(float dt) override;
};
