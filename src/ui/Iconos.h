// The twelve white pictograms of the interface (touch buttons, grenade counter, world-marker arrow), painted
// once in code from signed-distance shapes: every pixel is white and alpha carries the shape, so the
// interface tints them as it draws.
#pragma once

#include "platform/scene/Math.h"

#include <functional>
#include <memory>

class Texture;

class Iconos {
public:
    static constexpr int N = 128; // icon size in pixels

    static std::shared_ptr<Texture> Bala, Mira, Saltar, Agachar, Recargar, Granada, Cuchillo, Microfono, Auto, Correr,
        Marcador, Mano;

    // Paints the twelve icons on the first call; later calls return at once.
    static void Crear();
    // Forgets the icons so that the next Crear paints them again (the graphics context was lost).
    static void Liberar();
    // One icon from a shape giving the signed distance from p to its outline (negative inside), in icon
    // units: the icon spans -1..1 on both axes with y up.
    static std::shared_ptr<Texture> Pintar(const std::function<float(vec2)>& forma);

    // --- Shape primitives ---
    static float Dist(vec2 a, vec2 b);
    static vec2 Girar(vec2 p, float grados); // counter-clockwise
    static float Caja(vec2 p, vec2 b);       // box centred at the origin with half-sizes b
    static float Elipse(vec2 p, vec2 r);     // approximate
    static float Seg(vec2 p, vec2 a, vec2 b);
    static float Tri(vec2 p, vec2 a, vec2 b, vec2 c);
};
