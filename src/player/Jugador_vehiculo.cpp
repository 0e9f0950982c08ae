// Vehicles from the local player's side: within reach, getting in and out, driving.
#include "player/Jugador.h"

// Nothing to drive in a world without vehicles: the walk goes on.
bool Jugador::PasoVehiculo(float) {
    return false;
}

void Jugador::BajarMuerto() {
    Vehiculo = -1;
}
