// The drop plane, the free fall and the parachute of the local player.
#include "player/Jugador.h"

void Jugador::SubirAlAvion() {
    FaseAire = Aire::Avion;
}

// Aboard, the plane carries the player: nothing of the walk runs.
void Jugador::PasoAvion(float) {}

// After the plane the player stays in the air phase until the round puts it on the ground.
void Jugador::PasoCaida(float) {}
