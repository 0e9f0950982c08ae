// A signal beacon of the desert mission: a grey mast on a round base with an amber lamp and a tall amber
// beam seen from across the map. The campaign advances it while the player stands next to it; once full
// the lamp and the beam turn green, a chime plays and the overlay says so. Each beacon owns its lamp and
// beam materials, so lighting one leaves the others amber.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

#include <memory>

class Material;

class Baliza : public Component {
public:
    static constexpr float Radio = 4.5f;    // m, horizontal reach within which standing advances it
    static constexpr float Segundos = 6.0f; // s of standing that fill it

    // An object "Baliza" at the ground point p with its base, mast, lamp and beam under it.
    static Baliza& Crear(vec3 p);

    float Progreso = 0.0f; // 0-1
    bool Activa() const { return Progreso >= 1.0f; }
    // Adds `cuanto` to the progress (nothing once active); reaching 1 lights it green.
    void Avanzar(float cuanto);

    const std::shared_ptr<Material>& Luz() const { return luz; }
    const std::shared_ptr<Material>& Haz() const { return haz; }

private:
    std::shared_ptr<Material> luz; // the lamp's own emissive material
    std::shared_ptr<Material> haz; // the beam's own glow material
};
