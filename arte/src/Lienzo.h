// A canvas of float RGBA pixels (sRGB values 0-1) that wraps at its edges, so whatever is painted on it tiles.
// Saved as an 8-bit PNG with the first row at the top.
#pragma once

#include "platform/scene/Math.h"

#include <functional>
#include <string>
#include <vector>

class Lienzo {
public:
    Lienzo(int ancho, int alto, vec4 fondo = vec4(0.0f, 0.0f, 0.0f, 1.0f));

    int Ancho() const { return ancho; }
    int Alto() const { return alto; }
    // The pixel at (x, y), wrapped into the canvas; y = 0 is the top row.
    vec4& En(int x, int y);
    const vec4& En(int x, int y) const;
    // Alpha-blends c over the pixel (c.a is the coverage).
    void Mezclar(int x, int y, vec4 c);

    // Sets every pixel from a function of its centre in 0-1 texture units (u right, v down).
    void Rellenar(const std::function<vec4(vec2 uv, int x, int y)>& f);
    // A soft disc in pixel units: full colour inside radio - borde, fading to nothing at radio.
    void Disco(vec2 centro, float radio, vec4 c, float borde = 1.0f);
    // A stroke from a to b in pixel units with round ends; width tapers from g0 to g1.
    void Linea(vec2 a, vec2 b, float g0, float g1, vec4 c);
    // An axis-aligned rectangle in pixel units (inclusive-exclusive), blended.
    void Rect(int x0, int y0, int x1, int y1, vec4 c);
    // Multiplies rgb by f (a shade pass).
    void Multiplicar(const std::function<float(vec2 uv, int x, int y)>& f);

    bool Guardar(const std::string& ruta) const;

private:
    int ancho;
    int alto;
    std::vector<vec4> pixeles; // row-major, first row at the top
};
