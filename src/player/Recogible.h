// A small supply crate an alien leaves when it dies: it turns and bobs above the ground and is picked up by
// walking through it (a grenade, or a magazine for every carried weapon). Local only: nothing is reported.
// Crates are listed in Todos and live 30 s at most.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

#include <vector>

class Recogible : public Component {
public:
    static constexpr float Vida = 30.0f;   // s
    static constexpr float Alcance = 1.7f; // m from the player's position plus 0.5 m up

    // A crate of kind `tipo` (2 grenade, 0 or 1 ammunition) above pos.
    static Recogible& Crear(vec3 pos, int tipo);
    // Destroys every crate and empties Todos.
    static void Limpiar();
    static const std::vector<Recogible*>& Todos() { return todos; }

    int tipo = 0;
    float muere = 0.0f; // game clock of expiry
    float fase = 0.0f;  // bob phase

protected:
    void awake() override;
    void update(float dt) override;
    void onDestroy() override;

private:
    void Recoger();

    static inline std::vector<Recogible*> todos;
};
