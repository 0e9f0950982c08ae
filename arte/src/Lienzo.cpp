/*
 * Paints on a float canvas by blending shapes and running per-pixel functions. The drawing methods
 * reach pixels through En, which wraps coordinates, so Disco, Linea and Rect loop over unclipped
 * boxes and a shape that crosses one edge continues at the opposite one. The soft shapes work out
 * a coverage per pixel and leave the blending to Mezclar. Values may leave the 0-1 range while
 * painting; Guardar clamps them.
 */
#include "Lienzo.h"

#include "platform/util/Image.h"

#include <algorithm>
#include <cmath>

Lienzo::Lienzo(int w, int h, vec4 fondo)
    : ancho(w), alto(h), pixeles(static_cast<size_t>(w) * static_cast<size_t>(h), fondo) {}

// The remainder of a negative number is negative in C++, hence the second step: on a width of 8, x
// = -3 stays -3 and then becomes 5. Both sizes must be above zero.
vec4& Lienzo::En(int x, int y) {
    x %= ancho;
    y %= alto;
    if (x < 0) x += ancho;
    if (y < 0) y += alto;
    return pixeles[static_cast<size_t>(y) * static_cast<size_t>(ancho) + static_cast<size_t>(x)];
}

const vec4& Lienzo::En(int x, int y) const {
    return const_cast<Lienzo*>(this)->En(x, y);
}

void Lienzo::Mezclar(int x, int y, vec4 c) {
    vec4& p = En(x, y);
    float a = std::clamp(c.w, 0.0f, 1.0f);
    vec3 rgb = vec3(p) * (1.0f - a) + vec3(c) * a;
    p = vec4(rgb, p.w + a * (1.0f - p.w));
}

void Lienzo::Rellenar(const std::function<vec4(vec2, int, int)>& f) {
    for (int y = 0; y < alto; ++y)
        for (int x = 0; x < ancho; ++x)
            En(x, y) = f({(static_cast<float>(x) + 0.5f) / static_cast<float>(ancho),
                          (static_cast<float>(y) + 0.5f) / static_cast<float>(alto)},
                         x, y);
}

void Lienzo::Disco(vec2 centro, float radio, vec4 c, float borde) {
    int x0 = static_cast<int>(std::floor(centro.x - radio)), x1 = static_cast<int>(std::ceil(centro.x + radio));
    int y0 = static_cast<int>(std::floor(centro.y - radio)), y1 = static_cast<int>(std::ceil(centro.y + radio));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float d = glm::length(vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) - centro);
            // With radio 10 and borde 2, a pixel 9 from the centre gets 0.5. The lower limit on
            // borde avoids a division by zero and gives a hard edge.
            float k = std::clamp((radio - d) / std::max(borde, 1e-3f), 0.0f, 1.0f);
            if (k > 0.0f) Mezclar(x, y, vec4(vec3(c), c.w * k));
        }
}

void Lienzo::Linea(vec2 a, vec2 b, float g0, float g1, vec4 c) {
    float gm = std::max(g0, g1) * 0.5f + 1.0f;
    int x0 = static_cast<int>(std::floor(std::min(a.x, b.x) - gm)),
        x1 = static_cast<int>(std::ceil(std::max(a.x, b.x) + gm));
    int y0 = static_cast<int>(std::floor(std::min(a.y, b.y) - gm)),
        y1 = static_cast<int>(std::ceil(std::max(a.y, b.y) + gm));
    vec2 ab = b - a;
    // Keeps the division below valid when a and b coincide; t is then 0 and the stroke becomes a
    // dot of width g0.
    float l2 = std::max(glm::dot(ab, ab), 1e-6f);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            float t = std::clamp(glm::dot(p - a, ab) / l2, 0.0f, 1.0f);
            float d = glm::length(p - (a + ab * t));
            float r = (g0 + (g1 - g0) * t) * 0.5f;
            // The edge fades over one pixel centred on the radius: at d = r the coverage is 0.5.
            float k = std::clamp(r + 0.5f - d, 0.0f, 1.0f);
            if (k > 0.0f) Mezclar(x, y, vec4(vec3(c), c.w * k));
        }
}

void Lienzo::Rect(int x0, int y0, int x1, int y1, vec4 c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) Mezclar(x, y, c);
}

void Lienzo::Multiplicar(const std::function<float(vec2, int, int)>& f) {
    for (int y = 0; y < alto; ++y)
        for (int x = 0; x < ancho; ++x) {
            vec4& p = En(x, y);
            float k = f({(static_cast<float>(x) + 0.5f) / static_cast<float>(ancho),
                         (static_cast<float>(y) + 0.5f) / static_cast<float>(alto)},
                        x, y);
            p = vec4(vec3(p) * k, p.w);
        }
}

bool Lienzo::Guardar(const std::string& ruta) const {
    image::Pixels p;
    p.width = ancho;
    p.height = alto;
    p.rgba.resize(pixeles.size() * 4);
    for (size_t i = 0; i < pixeles.size(); ++i)
        for (int c = 0; c < 4; ++c)
            p.rgba[i * 4 + static_cast<size_t>(c)] =
                static_cast<uint8_t>(std::lround(std::clamp(pixeles[i][c], 0.0f, 1.0f) * 255.0f));
    return image::writePng(ruta, p);
}
