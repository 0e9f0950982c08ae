// The local player's state between boarding the drop plane and landing: what the plane ride, the free fall
// and the parachute keep from frame to frame, and what the battle-royale round and the player tell each
// other about the ride. The player's phase itself is `Jugador::FaseAire`.
#pragma once

#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"

#include <optional>

class Object;
class Transform;

struct EstadoCaida {
    // --- Set by the round each frame before the player ---
    vec3 Avion{0.0f};          // the plane's position while the player rides it
    bool PuedeSaltar = false;  // the round allows jumping now
    std::optional<vec3> Salto; // a jump the round orders (the server's "salta", the end of the route)

    // --- Set by the player ---
    bool SaltoPropio = false;  // the player jumped by the button this frame; the round reports it and clears it
    float SaltoEn = -99.0f;    // game clock of the last jump from the plane
    vec3 SaltoDesde{0.0f};     // where that jump left the plane (after the edge correction)
    float AperturaEn = -99.0f; // game clock at which the parachute opened
    float AterrizajeEn = -99.0f;
    vec3 Aterrizaje{0.0f};  // where the player last landed
    Ref<Object> Paracaidas; // the player's parachute, child of its object, hidden unless open
};

// A hidden parachute as a child of `padre` on layer `capa`: the art pack's canopy when it loads, else six
// panels and four cords of primitives.
Object& ArmarParacaidas(Transform* padre, int capa);
