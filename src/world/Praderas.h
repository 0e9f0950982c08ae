// The valley's grass and flowers: never scene objects, only instance transforms grouped in 16 m cells, of
// which the 9 × 9 cells around the camera are drawn each frame in instanced batches of at most 1023.
// Lives on the world's object; the world builder adds it for biomes with grass and removes it on rebuild.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class Material;
class Mesh;
class Mundo;

class Praderas : public Component {
public:
    static constexpr float Celda = 16.0f; // cell side, metres
    static constexpr int Lote = 1023;     // transforms per instanced draw
    static constexpr int Radio = 4;       // cells drawn on each side of the camera's cell

    using Celdas = std::unordered_map<int64_t, std::vector<mat4>>;

    // Scatters the tufts over the world's play area (see the rules in the source).
    void Iniciar(Mundo& m);
    // Draws the cells around a point this frame; lateUpdate does it for the main camera.
    void Dibujar(vec3 centro);

    static int64_t ClaveCelda(int cx, int cz) {
        return (static_cast<int64_t>(cx) << 32) ^ static_cast<int64_t>(static_cast<uint32_t>(cz));
    }
    static int CeldaDe(float v) { return static_cast<int>(std::floor(v / Celda)); }

    const Celdas& CeldasPasto() const { return celdasPasto; }
    const Celdas& CeldasFlores() const { return celdasFlores; }
    const std::shared_ptr<Mesh>& Mata() const { return mata; }
    int Dibujadas() const { return dibujadas; } // transforms handed to the renderer by the last Dibujar
    int Lotes() const { return lotes; }         // instanced draws made by the last Dibujar

protected:
    void lateUpdate(float dt) override;

private:
    static std::shared_ptr<Mesh> CrearMata();
    void DibujarCeldas(const Celdas& celdas, const std::shared_ptr<Material>& mat, int cx, int cz);
    void Enviar(const std::shared_ptr<Material>& mat, size_t cuantos);

    std::shared_ptr<Mesh> mata;              // three crossed quads, 0.9 × 0.55 m
    std::shared_ptr<Material> pasto, flores; // "Pasto" and "Flores"
    Celdas celdasPasto, celdasFlores;
    std::vector<mat4> lote; // Lote transforms, reused every frame
    int dibujadas = 0;
    int lotes = 0;
};
