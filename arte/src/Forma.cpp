// Sections: editing, builders.
#include "Forma.h"

#include "Ruido.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

// --- Editing ---

uint32_t Forma::Vertice(vec3 p) {
    // Equal positions are not merged. Faces share a corner only when the caller reuses the
    // returned index.
    Vertices.push_back(p);
    return static_cast<uint32_t>(Vertices.size() - 1);
}

void Forma::Triangulo(uint32_t a, uint32_t b, uint32_t c, Tono t) {
    Caras.push_back({a, b, c, t});
}

// The cross product gives the normal of the order a, b, c; a negative dot with afuera means it
// faces the wrong way, and swapping two corners reverses it. Only the sign counts, so afuera need
// not have unit length. A zero dot keeps the given order.
void Forma::TrianguloHacia(uint32_t a, uint32_t b, uint32_t c, vec3 afuera, Tono t) {
    vec3 n = glm::cross(Vertices[b] - Vertices[a], Vertices[c] - Vertices[a]);
    if (glm::dot(n, afuera) < 0.0f) std::swap(b, c);
    Triangulo(a, b, c, t);
}

// Splits along the diagonal a-c and winds each half on its own. Corners passed out of edge order
// would give overlapping triangles instead of a quad.
void Forma::CuadroHacia(uint32_t a, uint32_t b, uint32_t c, uint32_t d, vec3 afuera, Tono t) {
    TrianguloHacia(a, b, c, afuera, t);
    TrianguloHacia(a, c, d, afuera, t);
}

Forma& Forma::Unir(const Forma& otra) {
    // The offset has to be read before the vertices are appended. Joined to a shape with 8
    // vertices, a face (0, 2, 6) becomes (8, 10, 14).
    uint32_t base = static_cast<uint32_t>(Vertices.size());
    Vertices.insert(Vertices.end(), otra.Vertices.begin(), otra.Vertices.end());
    for (Cara c : otra.Caras) Caras.push_back({c.A + base, c.B + base, c.C + base, c.Color});
    return *this;
}

// Expects an affine matrix: w is set to 1 so translation applies, and the resulting w is dropped
// without a divide.
Forma& Forma::Transformar(const mat4& m) {
    for (vec3& v : Vertices) v = vec3(m * vec4(v, 1.0f));
    // A mirroring transform turns faces inside out; keep them pointing outward.
    if (glm::determinant(mat3(m)) < 0.0f)
        for (Cara& c : Caras) std::swap(c.B, c.C);
    return *this;
}

Forma& Forma::Mover(vec3 d) {
    for (vec3& v : Vertices) v += d;
    return *this;
}

// Goes through Transformar so that a negative factor, such as -1 on x to make a left-hand copy,
// also gets its faces rewound.
Forma& Forma::Escalar(vec3 s) {
    return Transformar(glm::scale(mat4(1.0f), s));
}

// A unit quaternion never mirrors, so the winding needs no correction. The turn is about the
// origin, so the order of Girar and Mover matters.
Forma& Forma::Girar(const quat& q) {
    for (vec3& v : Vertices) v = q * v;
    return *this;
}

Forma& Forma::Pintar(Tono t) {
    for (Cara& c : Caras) c.Color = t;
    return *this;
}

Forma& Forma::PintarArriba(float minimo, Tono t) {
    for (Cara& c : Caras) {
        vec3 n = glm::cross(Vertices[c.B] - Vertices[c.A], Vertices[c.C] - Vertices[c.A]);
        float l = glm::length(n);
        // Faces with almost no area have no usable normal; the length test skips them and avoids
        // dividing by zero.
        if (l > 1e-12f && n.y / l >= minimo) c.Color = t;
    }
    return *this;
}

Forma& Forma::PintarSi(const std::function<bool(vec3, vec3)>& elegir, Tono t) {
    for (Cara& c : Caras) {
        vec3 a = Vertices[c.A], b = Vertices[c.B], d = Vertices[c.C];
        vec3 n = glm::cross(b - a, d - a);
        float l = glm::length(n);
        // The callback gets a unit normal and the average of the three corners, and is not called
        // for faces without area.
        if (l > 1e-12f && elegir(n / l, (a + b + d) / 3.0f)) c.Color = t;
    }
    return *this;
}

Forma& Forma::DobleCara() {
    // The count is fixed first so the loop does not go over the back faces it appends.
    size_t n = Caras.size();
    for (size_t i = 0; i < n; ++i) {
        // Copied by value because push_back may reallocate Caras and leave a reference dangling.
        Cara c = Caras[i];
        Caras.push_back({c.A, c.C, c.B, c.Color});
    }
    return *this;
}

Forma& Forma::Abollar(float amplitud, float frecuencia, uint32_t semilla, vec3 centro) {
    for (vec3& v : Vertices) {
        vec3 d = v - centro;
        float l = glm::length(d);
        // A vertex at the centre has no direction to move along, so it stays put.
        if (l < 1e-6f) continue;
        // Stretches noise from 0-1 to -1..1, so vertices move inward as well as outward. It is
        // sampled at the vertex's position before the push.
        float n = ruido::valor3(v * frecuencia, semilla) * 2.0f - 1.0f;
        v += d / l * (n * amplitud);
    }
    return *this;
}

Forma& Forma::Cortar(vec3 punto, vec3 normal) {
    // Unit length makes d a true distance, so subtracting normal * d lands exactly on the plane.
    // With the plane at y = 1 facing up, a vertex at y = 1.3 has d = 0.3 and drops to 1. The
    // normal must not be zero.
    normal = glm::normalize(normal);
    for (vec3& v : Vertices) {
        float d = glm::dot(v - punto, normal);
        if (d > 0.0f) v -= normal * d;
    }
    return *this;
}

Forma& Forma::Curvar(float curva) {
    // Both ends bend the same way because z is squared: with curva 0.1, z = 2 and z = -2 both rise
    // by 0.4.
    for (vec3& v : Vertices) v.y += curva * v.z * v.z;
    return *this;
}

// An empty shape returns 1e30 here and -1e30 from Maximo, so a minimum above the maximum marks a
// shape without vertices.
vec3 Forma::Minimo() const {
    vec3 m(1e30f);
    for (vec3 v : Vertices) m = glm::min(m, v);
    return m;
}

vec3 Forma::Maximo() const {
    vec3 m(-1e30f);
    for (vec3 v : Vertices) m = glm::max(m, v);
    return m;
}

// Sums the signed tetrahedra between the origin and each face; a triple product is six times such
// a volume. A centred unit cube has 12 faces giving 0.5 each, and 6 / 6 = 1. For an open shape the
// result depends on where the origin lies.
float Forma::Volumen() const {
    double v = 0.0;
    for (const Cara& c : Caras) {
        glm::dvec3 a(Vertices[c.A]), b(Vertices[c.B]), d(Vertices[c.C]);
        v += glm::dot(a, glm::cross(b, d));
    }
    return static_cast<float>(v / 6.0);
}

// --- Builders ---

Forma Forma::Caja(vec3 centro, vec3 tam, Tono t) {
    Forma f;
    vec3 h = tam * 0.5f;
    uint32_t v[8];
    // The bits of i pick the side on x, y and z: corner 5 is binary 101, so +x, -y, +z. The quads
    // below step between corners that differ in one bit, which keeps them in edge order.
    for (int i = 0; i < 8; ++i)
        v[i] = f.Vertice(centro + vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z));
    f.CuadroHacia(v[0], v[2], v[6], v[4], {-1, 0, 0}, t);
    f.CuadroHacia(v[1], v[3], v[7], v[5], {1, 0, 0}, t);
    f.CuadroHacia(v[0], v[1], v[5], v[4], {0, -1, 0}, t);
    f.CuadroHacia(v[2], v[3], v[7], v[6], {0, 1, 0}, t);
    f.CuadroHacia(v[0], v[1], v[3], v[2], {0, 0, -1}, t);
    f.CuadroHacia(v[4], v[5], v[7], v[6], {0, 0, 1}, t);
    return f;
}

// Shoelace sum: positive for counter-clockwise points, negative for clockwise. The modulo closes
// the outline from the last point back to the first.
static float areaFirmada(const std::vector<vec2>& p) {
    float a = 0.0f;
    for (size_t i = 0; i < p.size(); ++i) {
        vec2 u = p[i];
        vec2 w = p[(i + 1) % p.size()];
        a += u.x * w.y - w.x * u.y;
    }
    return a * 0.5f;
}

// Repeatedly cuts off a convex corner that holds no other point, until three corners remain. A
// simple polygon of n points gives n - 2 triangles, so 6 points give 12 indexes. Fewer than three
// points give an empty list.
std::vector<uint32_t> triangular(const std::vector<vec2>& poligono) {
    std::vector<uint32_t> out;
    size_t n = poligono.size();
    if (n < 3) return out;
    std::vector<uint32_t> resto(n);
    for (size_t i = 0; i < n; ++i) resto[i] = static_cast<uint32_t>(i);
    // The corner tests below assume counter-clockwise order. Only the index list is reversed, so
    // the results still refer to the caller's points.
    if (areaFirmada(poligono) < 0.0f) std::reverse(resto.begin(), resto.end());
    auto cruz = [](vec2 a, vec2 b, vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
    size_t guardia = 0;
    while (resto.size() > 3 && guardia++ < n * n) {
        bool cortada = false;
        for (size_t i = 0; i < resto.size(); ++i) {
            uint32_t ia = resto[(i + resto.size() - 1) % resto.size()];
            uint32_t ib = resto[i];
            uint32_t ic = resto[(i + 1) % resto.size()];
            vec2 a = poligono[ia], b = poligono[ib], c = poligono[ic];
            if (cruz(a, b, c) <= 1e-9f) continue; // reflex corner
            bool dentro = false;
            for (uint32_t j : resto) {
                if (j == ia || j == ib || j == ic) continue;
                vec2 p = poligono[j];
                // For a counter-clockwise ear, a point left of or on all three edges is inside.
                // Points on the boundary count too, so a corner touching the ear blocks the cut.
                if (cruz(a, b, p) >= 0.0f && cruz(b, c, p) >= 0.0f && cruz(c, a, p) >= 0.0f) {
                    dentro = true;
                    break;
                }
            }
            if (dentro) continue;
            out.insert(out.end(), {ia, ib, ic});
            resto.erase(resto.begin() + static_cast<long>(i));
            cortada = true;
            // The ring has changed, so the search restarts instead of going on with old
            // neighbours.
            break;
        }
        if (!cortada) break; // not a simple polygon; keep what was cut
    }
    if (resto.size() == 3) out.insert(out.end(), {resto[0], resto[1], resto[2]});
    return out;
}

// The profile's first coordinate becomes z and its second y. A profile with fewer than three
// points gives an empty shape.
Forma Forma::Prisma(const std::vector<vec2>& perfil, float x0, float x1, Tono t) {
    Forma f;
    size_t n = perfil.size();
    if (n < 3) return f;
    // The caps below assume a is the low x end, facing -x, and b the high end, facing +x.
    if (x1 < x0) std::swap(x0, x1);
    std::vector<uint32_t> a(n), b(n);
    for (size_t i = 0; i < n; ++i) {
        a[i] = f.Vertice({x0, perfil[i].y, perfil[i].x});
        b[i] = f.Vertice({x1, perfil[i].y, perfil[i].x});
    }
    std::vector<uint32_t> tri = triangular(perfil);
    for (size_t i = 0; i + 2 < tri.size(); i += 3) {
        f.TrianguloHacia(a[tri[i]], a[tri[i + 1]], a[tri[i + 2]], {-1, 0, 0}, t);
        f.TrianguloHacia(b[tri[i]], b[tri[i + 1]], b[tri[i + 2]], {1, 0, 0}, t);
    }
    // Counter-clockwise in (z, y) means the outward side of edge (dz, dy) is (dy, -dz).
    float sentido = areaFirmada(perfil) >= 0.0f ? 1.0f : -1.0f;
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        vec2 e = perfil[j] - perfil[i];
        vec3 afuera(0.0f, -e.x * sentido, e.y * sentido);
        f.CuadroHacia(a[i], a[j], b[j], b[i], afuera, t);
    }
    return f;
}

Forma Forma::Torno(const std::vector<vec2>& perfil, int lados, Tono t, float giro) {
    Forma f;
    size_t n = perfil.size();
    if (n < 2 || lados < 3) return f;
    std::vector<std::vector<uint32_t>> anillos(n);
    for (size_t i = 0; i < n; ++i) {
        float r = perfil[i].x;
        float y = perfil[i].y;
        if (r <= 1e-6f) {
            // A point on the axis is one vertex repeated for every side, so the side loop can
            // recognise a pole by equal indexes.
            anillos[i].assign(static_cast<size_t>(lados), f.Vertice({0.0f, y, 0.0f}));
            continue;
        }
        for (int k = 0; k < lados; ++k) {
            float a = (giro + 360.0f * static_cast<float>(k) / static_cast<float>(lados)) * math::kDeg2Rad;
            anillos[i].push_back(f.Vertice({r * std::cos(a), y, r * std::sin(a)}));
        }
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        vec2 e = perfil[i + 1] - perfil[i];
        // A vertical wall e = (0, h) gives (h, 0), straight out; a step inward at constant y gives
        // a normal pointing up. A profile listed top to bottom would reverse these.
        vec2 nr(e.y, -e.x); // outward in (radius, y) when walking bottom to top
        for (int k = 0; k < lados; ++k) {
            int k2 = (k + 1) % lados;
            // The half step aims at the middle of the side: with 6 sides and no giro, side 0 faces
            // 30 degrees.
            float a = (giro + 360.0f * (static_cast<float>(k) + 0.5f) / static_cast<float>(lados)) * math::kDeg2Rad;
            vec3 afuera(nr.x * std::cos(a), nr.y, nr.x * std::sin(a));
            uint32_t p0 = anillos[i][static_cast<size_t>(k)], p1 = anillos[i][static_cast<size_t>(k2)];
            uint32_t q0 = anillos[i + 1][static_cast<size_t>(k)], q1 = anillos[i + 1][static_cast<size_t>(k2)];
            if (p0 == p1)
                f.TrianguloHacia(p0, q0, q1, afuera, t);
            else if (q0 == q1)
                f.TrianguloHacia(p0, p1, q0, afuera, t);
            else
                f.CuadroHacia(p0, p1, q1, q0, afuera, t);
        }
    }
    auto tapa = [&](size_t i, float sentido) {
        // An end on the axis is already closed by its pole.
        if (perfil[i].x <= 1e-6f) return;
        uint32_t c = f.Vertice({0.0f, perfil[i].y, 0.0f});
        for (int k = 0; k < lados; ++k)
            f.TrianguloHacia(c, anillos[i][static_cast<size_t>(k)], anillos[i][static_cast<size_t>((k + 1) % lados)],
                             {0.0f, sentido, 0.0f}, t);
    };
    tapa(0, -1.0f);
    tapa(n - 1, 1.0f);
    return f;
}

// Built upright from the origin, then turned and moved; Mover comes last because Girar turns about
// the origin. A zero radius at one end gives a cone.
Forma Forma::Tubo(vec3 a, vec3 b, float ra, float rb, int lados, Tono t, float giro) {
    vec3 eje = b - a;
    float largo = glm::length(eje);
    Forma f = Torno({{ra, 0.0f}, {rb, largo}}, lados, t, giro);
    // When a and b nearly coincide there is no direction to turn to, and the division would fail.
    if (largo > 1e-6f) f.Girar(math::fromToRotation({0.0f, 1.0f, 0.0f}, eje / largo));
    f.Mover(a);
    return f;
}

Forma Forma::Icosfera(int divisiones, Tono t) {
    Forma f;
    const float p = (1.0f + std::sqrt(5.0f)) * 0.5f;
    vec3 base[12] = {{-1, p, 0},  {1, p, 0},  {-1, -p, 0}, {1, -p, 0}, {0, -1, p},  {0, 1, p},
                     {0, -1, -p}, {0, 1, -p}, {p, 0, -1},  {p, 0, 1},  {-p, 0, -1}, {-p, 0, 1}};
    for (vec3 v : base) f.Vertice(glm::normalize(v));
    const uint32_t caras[20][3] = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                                   {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                                   {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    std::vector<std::array<uint32_t, 3>> lista;
    for (auto& c : caras) lista.push_back({c[0], c[1], c[2]});
    for (int d = 0; d < divisiones; ++d) {
        // Keyed by the sorted index pair, so the two triangles on an edge share one midpoint and
        // the surface stays joined. The first pass adds 30 midpoints to the 12 corners, giving 42
        // vertices.
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> medios;
        auto medio = [&](uint32_t i, uint32_t j) {
            auto k = std::minmax(i, j);
            auto it = medios.find(k);
            if (it != medios.end()) return it->second;
            // Normalising the sum pushes the midpoint out to radius 1; halving it first would
            // change nothing.
            uint32_t m = f.Vertice(glm::normalize(f.Vertices[i] + f.Vertices[j]));
            medios[k] = m;
            return m;
        };
        std::vector<std::array<uint32_t, 3>> nueva;
        for (auto& c : lista) {
            uint32_t ab = medio(c[0], c[1]), bc = medio(c[1], c[2]), ca = medio(c[2], c[0]);
            // Three corner triangles and the middle one replace each face, so every pass
            // multiplies the count by four.
            nueva.push_back({c[0], ab, ca});
            nueva.push_back({c[1], bc, ab});
            nueva.push_back({c[2], ca, bc});
            nueva.push_back({ab, bc, ca});
        }
        lista = std::move(nueva);
    }
    for (auto& c : lista) {
        // The sphere is centred on the origin, so a face's centre also serves as its outward
        // direction.
        vec3 centro = (f.Vertices[c[0]] + f.Vertices[c[1]] + f.Vertices[c[2]]) / 3.0f;
        f.TrianguloHacia(c[0], c[1], c[2], centro, t);
    }
    return f;
}
