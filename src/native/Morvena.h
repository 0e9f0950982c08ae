// One native world: the height grid, the river and the ordered object list made from a seed, and the
// queries that read them (height, line of sight, squad steering). The flat morvena_ entry points of
// Nativo.h work on one process-wide instance for the game's main thread; anything running on another
// thread (the embedded match server) builds its own instance, because the entry points never lock.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class Morvena {
public:
    // Object record, 28 bytes, field for field what the world builder reads back.
    struct Obj {
        int32_t tipo = 0;    // kind code
        float x = 0.0f;      // world x of the foot point, metres
        float z = 0.0f;      // world z of the foot point, metres
        float escala = 0.0f; // size factor; the vehicle type 0-2 for vehicle points
        float giro = 0.0f;   // rotation about y, degrees
        float radio = 0.0f;  // obstacle radius, metres; 0 = not an obstacle
        float alto = 0.0f;   // obstacle height above the ground, metres
    };

    static constexpr int32_t Version = 2;
    static constexpr int32_t N = 257;          // samples per grid side
    static constexpr float Tam = 400.0f;       // side of the grid, metres
    static constexpr float Agua = -1.2f;       // water level, metres
    static constexpr float Limite = 140.0f;    // radius of the playable area, metres
    static constexpr int32_t CamposObj = 7;    // floats per record copied out by CopiarObjetos
    static constexpr int32_t Apariciones = 12; // fixed spawn points

    Morvena();

    // Builds grid and object list for `semilla`; does nothing when that seed is already built.
    void Iniciar(int32_t semilla);
    bool Construido() const { return construido; }
    int32_t Semilla() const { return semilla; } // valid once Construido()

    // x of the river's centre line at z; the same for every seed.
    static float RioX(float z);
    // Bilinear height from the grid; points outside it read the nearest edge cell.
    float Altura(float x, float z) const;
    std::span<const float> Alturas() const { return alturas; } // N × N, row i follows z, column j x
    const std::vector<Obj>& Objetos() const { return objetos; }
    // Writes up to `maximo` records as 7 floats each (kind as a float first); returns how many.
    int32_t CopiarObjetos(float* destino, int32_t maximo) const;

    // Line of sight from a to b against this grid and the solid records.
    bool Visible(float ax, float ay, float az, float bx, float by, float bz) const;
    // One steering step for n aliens: ent 4n floats (x, z, kind, phase), objetivos 2n (target x, z),
    // t the game clock; writes sal 3n (direction x, z, in-range flag). n <= 0 writes nothing.
    void Ia(const float* ent, int32_t n, const float* objetivos, float t, float* sal) const;
    // Grunts and elites of wave `numero` for `jugadores` players.
    static void Oleada(int32_t numero, int32_t jugadores, int32_t& grunones, int32_t& elites);
    // Writes spawn point i mod 12 as x, ground height, z; returns the number of spawn points.
    int32_t Aparicion(int32_t i, float* xyz) const;

private:
    std::vector<float> alturas; // N × N metres, all zero until the first build
    std::vector<Obj> objetos;   // generation order; capacity kept between builds
    int32_t semilla = -1;       // seed of the last completed build
    bool construido = false;    // false until the first build, so every seed (−1 included) can be built

    void LlenarAlturas(int32_t s);
    void ColocarFijos();
    void ColocarAlAzar(int32_t s);
    void ColocarVehiculos();
    // Placement test: clear of the river by r + 9.5 m and of every solid record by its radius + r + 1 m.
    bool Libre(float x, float z, float r) const;
    void Poner(int32_t tipo, float x, float z, float escala, float giro, float radio, float alto);
};
