// What one room can hold, shared by the game and the match server: the server never sends more, and the
// game reads no more than this from any message, so one bad message cannot freeze a frame.
#pragma once

#include <cstddef>

namespace Limites {

constexpr size_t MaxJugadores = 32;        // players in a room, bots included
constexpr size_t MaxEnemigos = 128;        // server aliens alive at once
constexpr size_t MaxVehiculos = 32;        // vehicle points of a world
constexpr size_t MaxPuntosArma = 512;      // weapon points of a world with its drops
constexpr size_t MaxBotin = 256;           // battle-royale loot spots
constexpr size_t MaxTexto = 256u << 10;    // bytes of one server message, far above the largest legal snapshot
constexpr float MaxCoordenada = 100000.0f; // metres from the origin; the worlds are a few hundred across

} // namespace Limites
