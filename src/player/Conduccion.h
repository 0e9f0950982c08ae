// The local player's side of the vehicles: what being near, getting in and out of and driving a vehicle keep
// from frame to frame. Which vehicle is driven is `Jugador::Vehiculo` (its world index), the one within reach
// `Jugador::VehiculoCerca`.
#pragma once

struct EstadoConduccion {
    float SubioEn = -9.0f; // game clock of the last time the player got in
};
