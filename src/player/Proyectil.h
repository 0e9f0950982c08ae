// An alien's plasma shot: a glowing ball with a halo that flies straight, sweeping a small sphere along each
// step; it damages only the local player and throws sparks where it stops. Shots are listed in Todos so a
// match reset removes them, and stand still while the match is paused.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

#include <cstdint>
#include <vector>

class Proyectil : public Component {
public:
    static constexpr float Vida = 4.0f;   // s a shot lives at most
    static constexpr float Radio = 0.14f; // m, of the swept sphere

    // A shot at pos flying at `velocidad`, dealing `dano` to the local player, in colour `color`.
    static Proyectil& Crear(vec3 pos, vec3 velocidad, float dano, vec4 color);
    // Destroys every live shot and empties Todos (match clean-up, a new battle-royale round).
    static void Limpiar();
    // Every live shot, in creation order.
    static const std::vector<Proyectil*>& Todos() { return todos; }
    // Whether the match stands still (the pause screen); set by the match controller, unset means never.
    static bool Pausado();

    // Removes this shot from Todos and destroys it.
    void Quitar();

    vec3 vel{0.0f};     // m/s
    float dano = 0.0f;  // to the local player
    float muere = 0.0f; // game clock of expiry
    vec4 color{1.0f};

    // Every layer except the one queries ignore, the aliens and the projectiles.
    static const uint32_t mascara;

protected:
    void awake() override;
    void update(float dt) override;
    void onDestroy() override;

private:
    static inline std::vector<Proyectil*> todos;
};
