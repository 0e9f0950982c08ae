// The native generation core as the game reaches it: the flat, unmangled morvena_ entry points, which
// work on one process-wide world, and Nativo, the static class that declares them for game code under
// the same names and argument order. Main thread only, and never while a generation runs; code on
// another thread (the embedded match server) builds its own Morvena instead.
#pragma once

#include <cstdint>

extern "C" {

int32_t morvena_version();
// Builds grid and object list for the seed; returns at once when that seed is already built.
void morvena_iniciar(int32_t semilla);
int32_t morvena_n();    // 257 samples per grid side
float morvena_tam();    // 400 m, side of the grid
float morvena_agua();   // −1.2 m, the water level
float morvena_limite(); // 140 m, radius of the playable area
float morvena_rio_x(float z);
float morvena_altura(float x, float z);
// Copies the whole grid, 257 × 257 floats row-major (row i follows z, column j follows x).
void morvena_alturas(float* destino);
// Copies up to `maximo` object records as 7 floats each (tipo, x, z, escala, giro, radio, alto);
// returns the number copied.
int32_t morvena_objetos(float* destino, int32_t maximo);
// 1 when b can be seen from a, else 0.
int32_t morvena_visible(float ax, float ay, float az, float bx, float by, float bz);
void morvena_oleada(int32_t numero, int32_t jugadores, int32_t* grunones, int32_t* elites);
// ent 4n floats (x, z, kind, phase), objetivos 2n (target x, z), t the game clock in seconds;
// writes sal 3n (direction x, z, 1 when in firing range).
void morvena_ia(const float* ent, int32_t n, const float* objetivos, float t, float* sal);
// Writes spawn point i mod 12 as x, ground height, z; returns 12.
int32_t morvena_aparicion(int32_t i, float* xyz);

} // extern "C"

class Nativo {
public:
    static constexpr int32_t N = 257;           // samples per grid side
    static constexpr int32_t CamposObj = 7;     // floats per object record
    static constexpr int32_t MaxObjetos = 1024; // records the world builder reads; a world holds at most 384

    static int32_t morvena_version() { return ::morvena_version(); }
    static void morvena_iniciar(int32_t semilla) { ::morvena_iniciar(semilla); }
    static int32_t morvena_n() { return ::morvena_n(); }
    static float morvena_tam() { return ::morvena_tam(); }
    static float morvena_agua() { return ::morvena_agua(); }
    static float morvena_limite() { return ::morvena_limite(); }
    static float morvena_rio_x(float z) { return ::morvena_rio_x(z); }
    static float morvena_altura(float x, float z) { return ::morvena_altura(x, z); }
    static void morvena_alturas(float* destino) { ::morvena_alturas(destino); }
    static int32_t morvena_objetos(float* destino, int32_t maximo) { return ::morvena_objetos(destino, maximo); }
    static int32_t morvena_visible(float ax, float ay, float az, float bx, float by, float bz) {
        return ::morvena_visible(ax, ay, az, bx, by, bz);
    }
    static void morvena_oleada(int32_t numero, int32_t jugadores, int32_t* grunones, int32_t* elites) {
        ::morvena_oleada(numero, jugadores, grunones, elites);
    }
    static void morvena_ia(const float* ent, int32_t n, const float* objetivos, float t, float* sal) {
        ::morvena_ia(ent, n, objetivos, t, sal);
    }
    static int32_t morvena_aparicion(int32_t i, float* xyz) { return ::morvena_aparicion(i, xyz); }
};
