// A supply crate that breaks: hits take away its health and throw sparks; at zero it bursts into seven
// debris cubes that tumble as rigid bodies and vanish after a few seconds. Crates cannot be broken in
// online play, where every client must keep the same ones. Explosion damages every crate around a point.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

#include <functional>

class Destructible : public Component {
public:
    float Vida = 70.0f;

    // Online play, when crates stay whole: set by the match controller (or a test); unset means offline.
    static inline std::function<bool()> EnLinea;

    // Takes dano at the world point `punto` (ignored once broken and online).
    void Recibir(float dano, vec3 punto);
    bool Roto() const { return roto; }

    // Every crate with a collider within `radio` of p takes dano × (1 − 0.7 d / radio), d being the
    // distance from p to the centre of its collider's bounds.
    static void Explosion(vec3 p, float radio, float dano);

private:
    void Romper();
    bool roto = false; // broken this frame; the object goes at the end of it
};
