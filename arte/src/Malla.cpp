/*
 * Turns shapes into flat-shaded meshes, merges meshes and fills the scene's lists. aplanar gives
 * each face three vertices of its own, so normals and palette coordinates are never shared, and
 * Agregar can then join such meshes into one. The Escena methods return positions in their
 * vectors, which other parts of the scene store as references, so entries must not be reordered or
 * removed afterwards.
 */
#include "Malla.h"

#include "Ruido.h"

#include <cmath>

void Malla::Agregar(const Malla& otra) {
    // Taken before the vertices are appended: with 6 already here, index 2 of otra becomes 8. Bone
    // numbers are copied as they are, so both meshes must count bones the same way.
    uint32_t base = static_cast<uint32_t>(Posiciones.size());
    Posiciones.insert(Posiciones.end(), otra.Posiciones.begin(), otra.Posiciones.end());
    Normales.insert(Normales.end(), otra.Normales.begin(), otra.Normales.end());
    Tangentes.insert(Tangentes.end(), otra.Tangentes.begin(), otra.Tangentes.end());
    UVs.insert(UVs.end(), otra.UVs.begin(), otra.UVs.end());
    for (uint32_t i : otra.Indices) Indices.push_back(i + base);
    Huesos.insert(Huesos.end(), otra.Huesos.begin(), otra.Huesos.end());
    Pesos.insert(Pesos.end(), otra.Pesos.begin(), otra.Pesos.end());
}

// An empty mesh returns 1e30 here and -1e30 from Maximo, an inverted box.
vec3 Malla::Minimo() const {
    vec3 m(1e30f);
    for (vec3 p : Posiciones) m = glm::min(m, p);
    return m;
}

vec3 Malla::Maximo() const {
    vec3 m(-1e30f);
    for (vec3 p : Posiciones) m = glm::max(m, p);
    return m;
}

Malla aplanar(const Forma& f, uint32_t semilla, float variacion) {
    Malla m;
    m.Posiciones.reserve(f.Caras.size() * 3);
    uint32_t i = 0;
    for (const Cara& c : f.Caras) {
        vec3 a = f.Vertices[c.A], b = f.Vertices[c.B], d = f.Vertices[c.C];
        vec3 n = glm::cross(b - a, d - a);
        float l = glm::length(n);
        if (l < 1e-10f) continue; // degenerate after cuts or collapses
        n /= l;
        vec3 centro = (a + b + d) / 3.0f;
        // Neighbouring faces get related shades (noise over space), plus a little per-face scatter.
        float suave = ruido::valor3(centro * 3.1f, semilla);
        float salto = ruido::azar(i++, semilla);
        // With variacion 0.6, suave 1, salto 0 and a face looking straight up: 0.5 + 0.6 * (0.275
        // - 0.225) + 0.06 = 0.59.
        float sombra = 0.5f + variacion * (0.55f * (suave - 0.5f) + 0.45f * (salto - 0.5f)) + 0.06f * n.y;
        float matiz = ruido::valor3(centro * 1.7f + vec3(7.0f), semilla ^ 0xA5A5u);
        vec2 uv = colores::uv(c.Color, sombra, matiz);
        // Any direction in the face's plane serves as tangent: the palette has no normal map.
        vec3 t = glm::normalize(b - a);
        uint32_t base = static_cast<uint32_t>(m.Posiciones.size());
        for (vec3 p : {a, b, d}) {
            m.Posiciones.push_back(p);
            m.Normales.push_back(n);
            m.Tangentes.push_back(vec4(t, 1.0f));
            m.UVs.push_back(uv);
        }
        m.Indices.insert(m.Indices.end(), {base, base + 1, base + 2});
    }
    return m;
}

int Escena::AgregarNodo(std::string nombre, int padre, vec3 posicion, quat rotacion) {
    Nodo n;
    n.Nombre = std::move(nombre);
    n.Padre = padre;
    n.Posicion = posicion;
    n.Rotacion = rotacion;
    Nodos.push_back(std::move(n));
    return static_cast<int>(Nodos.size() - 1);
}

// The name is the key: a second material with a known name returns the first one's index, and its
// own colour and other values are dropped.
int Escena::AgregarMaterial(MaterialGlb m) {
    for (size_t i = 0; i < Materiales.size(); ++i)
        if (Materiales[i].Nombre == m.Nombre) return static_cast<int>(i);
    Materiales.push_back(std::move(m));
    return static_cast<int>(Materiales.size() - 1);
}
