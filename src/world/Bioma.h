// A biome: the complete description of one world (generator seed, terrain and sky materials, fog, sun,
// ambient light, gravity, vegetation, river kind and tints). Exactly five exist, built on first use.
#pragma once

#include "platform/scene/Math.h"

#include <string>
#include <vector>

class Bioma {
public:
    std::string Id;
    std::string Nombre; // display name on mission screens
    std::string Lugar;  // display subtitle
    int Semilla = 0;    // terrain generator seed
    std::string Terreno = "Terreno"; // material "Materiales/" + name
    std::string Cielo = "Cielo";     // sky box material "Materiales/" + name
    vec4 Niebla{0.0f, 0.0f, 0.0f, 0.0f};
    float NieblaIni = 70.0f; // metres
    float NieblaFin = 320.0f;
    vec4 Sol{1.0f, 0.95f, 0.86f, 1.0f};
    float SolIntensidad = 1.2f;
    vec3 SolGiro{44.0f, -30.0f, 0.0f}; // Euler angles, degrees
    vec4 AmbCielo{0.0f}, AmbEcuador{0.0f}, AmbSuelo{0.0f};
    float Gravedad = 1.0f; // multiple of 9.81 m/s2
    bool Arboles = true;
    bool Pinos = true;
    bool Pasto = true;
    bool Matas = true;
    bool AnilloEnElCielo = true;
    int Rio = 0; // 0 water river, 1 frozen river (walkable ice), 2 no river mesh
    vec4 TinteRocas{1.0f};
    vec4 TintePinos{1.0f};

    static const Bioma& Valle();
    static const Bioma& Desierto();
    static const Bioma& Artico();
    static const Bioma& Quemada();
    static const Bioma& Luna();
    // The five, in the order valley, desert, arctic, burnt land, moon.
    static const std::vector<const Bioma*>& Todos();
    // The biome of the current world; the valley until a world is built.
    static const Bioma* Actual;
    // The biome whose Id is `id`, or null.
    static const Bioma* Buscar(const std::string& id);
};
