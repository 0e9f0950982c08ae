/*
 * Holds the texts and colours of the looks in parallel tables and folds look numbers into their
 * range. A look's position is its index in each table, so adding or moving one means changing them
 * all alike; a table left short would still compile, with empty values at its end.
 */
#include "player/Avatares.h"

#include <cstdlib>

const std::array<std::string, Avatares::Cantidad> Avatares::Recursos = {"swat", "ch15", "ch35", "ch05", "espectro"};

const std::array<std::string, Avatares::Cantidad> Avatares::Nombres = {"SWAT", "COMANDO", "SOMBRA", "CALAVERA",
                                                                       "ESPECTRO"};

const std::array<std::string, Avatares::Cantidad> Avatares::Descripciones = {
    "Asalto urbano: casco balístico y chaleco",
    "Fuerzas especiales, camuflado digital",
    "Operador encubierto con máscara de gas",
    "Mercenario a sueldo, pintura de calavera",
    "Operador fantasma: pasamontañas de calavera y camuflado urbano",
};

namespace {
constexpr std::array<vec3, Avatares::Cantidad> kMangas = {
    vec3(0.18f, 0.27f, 0.4f),  vec3(0.42f, 0.42f, 0.4f),  vec3(0.09f, 0.09f, 0.11f),
    vec3(0.22f, 0.17f, 0.12f), vec3(0.27f, 0.28f, 0.29f),
};
} // namespace

// Example: -7 % 5 is -2, which gives look 2.
int Avatares::Indice(int a) {
    // |INT_MIN| does not exist; its remainder is taken before the sign is dropped.
    return std::abs(a % Cantidad);
}

vec4 Avatares::Manga(int a, int) {
    return vec4(kMangas[static_cast<size_t>(Indice(a))], 1.0f);
}

vec4 Avatares::Guante(int) {
    return vec4(0.08f, 0.08f, 0.08f, 1.0f);
}
