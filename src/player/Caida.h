// The local player's state between boarding the drop plane and landing: what the plane ride, the free fall
// and the parachute keep from frame to frame. The player's phase itself is `Jugador::FaseAire`.
#pragma once

struct EstadoCaida {
    float SaltoEn = 0.0f; // game clock of the jump from the plane
};
