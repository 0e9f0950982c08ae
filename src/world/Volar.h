// Ballistic flight of a small effect piece: gravity, spin about its own axes and a damped bounce on the
// terrain, then it destroys itself. Sparks of broken crates and hits fly with it.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

class Volar : public Component {
public:
    // Starts the flight: initial velocity, seconds to live and downward acceleration; a random spin.
    void Iniciar(vec3 velocidad, float vida, float g);

    vec3 vel{0.0f};        // m/s
    vec3 giro{0.0f};       // degrees per second about the object's own axes
    float muere = 0.0f;    // game clock of destruction
    float gravedad = 0.0f; // m/s² downward

protected:
    void update(float dt) override;
};
