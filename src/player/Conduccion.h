// The local player's side of the vehicles: what being near, getting in and out of and driving a vehicle keep
// from frame to frame. Which vehicle is driven is `Jugador::Vehiculo` (its world index), the one within reach
// `Jugador::VehiculoCerca`. Whoever changes `Vehiculo` (the player's own button offline, the server's answer
// online, a respawn) only writes the index: the next driving step seats the player or puts him out.
#pragma once

struct EstadoConduccion {
    float SubioEn = -9.0f;          // game clock of the last time the player got in
    int Dentro = -1;                // the vehicle the controller and camera are set up for; -1 on foot
    float GiroVolante = 0.0f;       // steering wheel, -1..1
    float CamOrbita = 0.0f;         // degrees, the camera's orbit about the vehicle
    float ProximoAtropello = -9.0f; // game clock before which no run-over report goes out (online)
    bool CamaraLista = false;       // the camera has been placed behind the vehicle once
    float Recorrido = 0.0f;         // m driven over the ground since getting in (the play log's "sale")
    float InclinacionMaxima = 0.0f; // degrees, the body's largest tilt from upright since getting in
};
