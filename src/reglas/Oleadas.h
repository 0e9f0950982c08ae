// The numbers of the offline waves: what a cleared wave and a kill are worth, what a killed alien may leave
// behind, and the caps that keep the native squad steering and the drops bounded.
#pragma once

#include "reglas/DefArma.h"

#include <array>

namespace Oleadas {

constexpr int MaxEnemigosIA = 40;     // aliens steered in one frame (the native planner's buffers)
constexpr int MaxSueltas = 12;        // drops one Solo game leaves at most
constexpr int GranadasMax = 6;        // grenades a player carries at most
constexpr float PrimeraOleada = 3.0f; // s from the start to wave 1
constexpr float EntreOleadas = 5.0f;  // s from a cleared wave to the next
constexpr float VidaSuelta = 25.0f;   // s a dropped item lies before it goes

// The bonus for clearing wave n.
constexpr int Bono(int n) {
    return n * 250;
}
// Points for killing an alien of kind tipo (0 grunt, 1 elite).
constexpr int PuntosBaja(int tipo) {
    return tipo == 0 ? 100 : 300;
}

// What a killed alien leaves: a weapon below ProbArma, else a medical kit below ProbBotiquin, else nothing.
struct Botin {
    float ProbArma = 0.0f;
    float ProbBotiquin = 0.0f;
};
constexpr Botin BotinDe(int tipo) {
    return tipo == 0 ? Botin{0.14f, 0.24f} : Botin{0.30f, 0.45f};
}
// The weapons a drop is drawn from, each equally likely.
constexpr std::array<TipoArma, 5> ArmasSueltas = {TipoArma::Fusil, TipoArma::Escopeta, TipoArma::Francotirador,
                                                  TipoArma::Fusil, TipoArma::Escopeta};

} // namespace Oleadas
