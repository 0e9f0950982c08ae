// Ballistic flight of a small effect piece: gravity, spin about its own axes and a damped bounce on the
// terrain, then it destroys itself. Sparks of hits, broken crates and explosions fly with it; Chispas makes
// them here so that the world's crates and the player's effects throw the same ones.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

class Volar : public Component {
public:
    // Starts the flight: initial velocity, seconds to live and downward acceleration; a random spin.
    void Iniciar(vec3 velocidad, float vida, float g);

    // `cantidad` glowing cubes of 0.04-0.08 m at p in colour c (opaque), each flying along normal plus up to
    // 0.9 of a random direction at 2-6 m/s under a gravity of 9 for 0.35 s.
    static void Chispas(vec3 p, vec3 normal, vec4 c, int cantidad);

    vec3 vel{0.0f};        // m/s
    vec3 giro{0.0f};       // degrees per second about the object's own axes
    float muere = 0.0f;    // game clock of destruction
    float gravedad = 0.0f; // m/s² downward

protected:
    void update(float dt) override;
};
