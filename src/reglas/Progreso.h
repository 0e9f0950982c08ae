// Experience, levels and ranks, shared by the match server (which grants experience at the end of a round
// and reports it in "xp"), the account service (which keeps it) and the game's rank display. A level n
// spans 300 + 100 n points of experience; every three levels make a rank, from Bronce to Leyenda.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace Progreso {

// --- Levels and ranks ---
constexpr int RangoMaximo = 6; // Leyenda, from level 18 on
constexpr int Plata = 1, Oro = 2, Platino = 3, Diamante = 4, Elite = 5, Leyenda = 6;
constexpr std::array<std::string_view, 7> Nombres = {"Bronce",   "Plata", "Oro",    "Platino",
                                                     "Diamante", "Élite", "Leyenda"};
constexpr int XpMaxima = 2000000000; // total experience never grows past this (it stays an int)

// The experience that level `nivel` spans (a negative level spans as level 0).
int Tramo(int nivel);
// The total experience at which level `nivel` starts (0 for level 0 and below).
int Inicio(int nivel);
// The level a total experience reaches (0 for anything below the first span).
int NivelDe(int xp);
// 0 for levels below -2; otherwise min(nivel / 3 truncated toward zero, 6).
int RangoDe(int nivel);
// "" for a negative level, "Leyenda" from level 18 on, else the rank and its division: "Plata II" is level 4.
std::string Nombre(int nivel);
// The setting a rank unlocks ("" for Bronce and for values outside the table).
std::string_view Ventaja(int rango);
// Every perk a level holds, in rank order.
std::vector<std::string> Ventajas(int nivel);

// --- Experience of one match ---
// What one person did in the round that just ended.
struct Partida {
    int Bajas = 0;         // kills of players and bots
    int Aliens = 0;        // co-op: aliens killed
    int Oleadas = 0;       // co-op: waves the room cleared while the person was in it
    float Segundos = 0.0f; // time in the round
    bool Gano = false;     // won the round
};
constexpr int PorBaja = 25, PorAlien = 10, PorOleada = 40, PorVictoria = 150;
constexpr float SegundosPorPunto = 6.0f; // 10 a minute for playing
constexpr int MaximoPorPartida = 2000;
// 25 a kill, 10 an alien, 40 a cleared wave, 10 a minute played and 150 for the win, at most 2,000.
int Ganada(const Partida& p);

// The "xp" report: where a player's experience stands after a match.
struct Resultado {
    int Ganada = 0;
    bool Gano = false;
    int Bajas = 0;
    int Antes = 0;   // level before
    int Nivel = 0;   // level now
    int XpNivel = 0; // experience inside the level now
    int XpTramo = 0; // span of that level
    bool NuevoRango = false;
    std::string Nombre;  // Nombre(Nivel)
    std::string Ventaja; // what the new rank unlocks; "" without a new rank
};
// `xpAntes` total before the match, `ganada` what it gave.
Resultado Calcular(int xpAntes, int ganada, bool gano, int bajas);

} // namespace Progreso
