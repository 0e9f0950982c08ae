// The weapon points and vehicle points of a generated world, by creation order: the numbers by which the
// match server names them and every client finds them. Both read the generator's object records as the
// world builder copies them out (7 floats each: kind, x, z, scale, turn, radius, height), so the server and
// the client walk the same list and agree on every index.
#pragma once

#include <span>
#include <vector>

namespace PuntosMundo {

// Record kinds of the generator that become weapon points or vehicle points.
constexpr int Escopeta = 16, Francotirador = 17, Botiquin = 19, Vehiculo = 20, Bate = 21, AK = 22, Cohete = 23,
              Teletransporte = 24, FrancoAsesino = 25, Minigun = 26;
constexpr int CamposRegistro = 7;

struct PuntoArma {
    int Indice = 0;           // creation order
    int Tipo = 0;             // what it grants: a weapon kind, or PuntoBotiquin
    float X = 0.0f, Z = 0.0f; // foot point
    bool SoloAsesino = false; // exists only in the assassin mode
};

struct PuntoVehiculo {
    int Indice = 0;
    float X = 0.0f, Z = 0.0f;
    float Giro = 0.0f; // degrees
    int Tipo = 0;      // 0 humvee, 1 pickup, 2 lorry
};

// The weapon kind a record kind grants as a weapon point, or -1 when the record is no weapon point.
int TipoDePunto(int registro, bool* soloAsesino = nullptr);
std::vector<PuntoArma> Armas(std::span<const float> registros);
std::vector<PuntoVehiculo> Vehiculos(std::span<const float> registros);
// Teleporter pads in creation order; pad i's partner is i xor 1.
std::vector<std::pair<float, float>> Teletransportes(std::span<const float> registros);

} // namespace PuntosMundo
