// Low-poly shapes under construction: shared vertices and faces that carry a palette colour. Shapes are built
// in the game's frame (x right, y up, z forward) with every face wound so that cross(b - a, c - a) points out
// of the solid, the same rule the world's own meshes follow. `aplanar` (Malla.h) turns a shape into a
// flat-shaded mesh.
#pragma once

#include "Colores.h"

#include <cstdint>
#include <functional>
#include <vector>

struct Cara {
    uint32_t A = 0;
    uint32_t B = 0;
    uint32_t C = 0;
    Tono Color = Tono::Roca;
};

class Forma {
public:
    std::vector<vec3> Vertices;
    std::vector<Cara> Caras;

    uint32_t Vertice(vec3 p);
    void Triangulo(uint32_t a, uint32_t b, uint32_t c, Tono t);
    // Adds the triangle wound so that its normal points along `afuera` (swapping b and c when needed).
    void TrianguloHacia(uint32_t a, uint32_t b, uint32_t c, vec3 afuera, Tono t);
    // A quad a-b-c-d in order around its edge, as two triangles facing `afuera`.
    void CuadroHacia(uint32_t a, uint32_t b, uint32_t c, uint32_t d, vec3 afuera, Tono t);

    Forma& Unir(const Forma& otra);
    Forma& Transformar(const mat4& m);
    Forma& Mover(vec3 d);
    Forma& Escalar(vec3 s);
    Forma& Girar(const quat& q);
    Forma& Pintar(Tono t);
    // Paints the faces whose normal's y is at least `minimo` (tops, moss, snow).
    Forma& PintarArriba(float minimo, Tono t);
    // Paints the faces for which `elegir(normal, centro)` holds.
    Forma& PintarSi(const std::function<bool(vec3 normal, vec3 centro)>& elegir, Tono t);
    // Adds a back face for every face (thin leaves, cloth).
    Forma& DobleCara();
    // Pushes every vertex along its direction from `centro` by up to +-amplitud with smooth noise.
    Forma& Abollar(float amplitud, float frecuencia, uint32_t semilla, vec3 centro = vec3(0.0f));
    // Moves every vertex that lies beyond the plane (on the side `normal` points to) onto it: a flat cut.
    Forma& Cortar(vec3 punto, vec3 normal);
    // Bends the shape about the x axis: a point at distance z along the axis rises by curva * z^2.
    Forma& Curvar(float curva);

    vec3 Minimo() const;
    vec3 Maximo() const;
    // Signed volume (positive for a closed shape whose faces point outward).
    float Volumen() const;

    // --- Builders ---
    static Forma Caja(vec3 centro, vec3 tam, Tono t);
    // A prism whose cross-section `perfil` lies in the (z, y) plane (a simple polygon, either winding),
    // extruded across x from x0 to x1.
    static Forma Prisma(const std::vector<vec2>& perfil, float x0, float x1, Tono t);
    // A solid of revolution about y: `perfil` holds (radius, y) from bottom to top; ends with a non-zero
    // radius are closed with flat caps. `giro` turns the first seam, in degrees.
    static Forma Torno(const std::vector<vec2>& perfil, int lados, Tono t, float giro = 0.0f);
    // A tapered cylinder from a to b, `lados` sides, radii ra at a and rb at b.
    static Forma Tubo(vec3 a, vec3 b, float ra, float rb, int lados, Tono t, float giro = 0.0f);
    // A sphere of radius 1 from a subdivided icosahedron (0: 20 faces, 1: 80, 2: 320).
    static Forma Icosfera(int divisiones, Tono t);
};

// Ear-clipping triangulation of a simple polygon; returns index triples.
std::vector<uint32_t> triangular(const std::vector<vec2>& poligono);
