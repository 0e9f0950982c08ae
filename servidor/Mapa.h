// The valley as the match server sees it: the native core built from the online seed on an instance of
// its own (the game's main thread keeps the process-wide one), the weapon points, vehicle points and
// teleporter pads by creation order, the solid records that bots take cover behind, and spawn candidates.
// Built once and read-only afterwards, so every room on every thread may share it.
#pragma once

#include "native/Morvena.h"
#include "platform/util/Vec.h"
#include "reglas/PuntosMundo.h"

#include <utility>
#include <vector>

namespace servidor {

class Mapa {
public:
    static constexpr int32_t SemillaValle = 1977; // every online world is the valley

    explicit Mapa(int32_t semilla = SemillaValle);
    // The valley, built on first use (thread-safe) and kept for the life of the process.
    static const Mapa& Valle();

    float Altura(float x, float z) const { return nucleo.Altura(x, z); }
    vec3 Suelo(float x, float z) const { return {x, Altura(x, z), z}; }
    float DistRio(float x, float z) const;
    float Limite() const { return Morvena::Limite; }
    // Line of sight against the terrain and the solid records.
    bool Visible(vec3 a, vec3 b) const { return nucleo.Visible(a.x, a.y, a.z, b.x, b.y, b.z); }
    // Dry ground inside the playable area, where a soldier may stand.
    bool Transitable(float x, float z) const;

    struct Obstaculo {
        float X = 0.0f, Z = 0.0f;
        float Radio = 0.0f; // m
        float Alto = 0.0f;  // m above the ground
    };

    const Morvena& Nucleo() const { return nucleo; }
    const std::vector<PuntosMundo::PuntoArma>& PuntosArma() const { return puntosArma; }
    const std::vector<PuntosMundo::PuntoVehiculo>& PuntosVehiculo() const { return puntosVehiculo; }
    const std::vector<std::pair<float, float>>& Teles() const { return teles; }
    const std::vector<Obstaculo>& Obstaculos() const { return obstaculos; }
    // Points where a soldier may (re)appear: the core's fixed spawn points on dry ground, then more spread
    // over the valley from a fixed generator, so every server offers the same ones.
    const std::vector<vec3>& Apariciones() const { return apariciones; }

private:
    Morvena nucleo;
    std::vector<PuntosMundo::PuntoArma> puntosArma;
    std::vector<PuntosMundo::PuntoVehiculo> puntosVehiculo;
    std::vector<std::pair<float, float>> teles;
    std::vector<Obstaculo> obstaculos; // records with a radius, in generation order
    std::vector<vec3> apariciones;
};

} // namespace servidor
