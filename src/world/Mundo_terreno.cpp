// The world's large meshes: the terrain with its layer weights in the vertex colours, the river (water or
// walkable ice), the sky decoration (the ring band, or the Earth seen from the Moon), the cone of pines and the
// sphere and trunk of the trees.
#include "world/Mundo.h"

#include "platform/physics/HeightfieldCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/Color.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/util/Noise.h"
#include "world/Paleta.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

float suave(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float clamp01(float t) {
    return std::clamp(t, 0.0f, 1.0f);
}

} // namespace

// --- Terrain ---

namespace {

// The terrain is drawn in square tiles of this many grid cells, each at four resolutions: every sample,
// every second, every fourth and every eighth. A coarse tile keeps every sample along its border, so that
// tiles of any two resolutions meet on the same edge without cracks.
constexpr int kTrozo = 32;
// Shares of the view's height below which a tile takes the next coarser resolution (about 80 m, 180 m and
// 350 m from the tile's centre at the game's field of view and a detail bias of 1).
constexpr float kCuotaMedia = 0.8f, kCuotaBaja = 0.35f, kCuotaLejana = 0.18f;

// Vertex arrays of the whole grid, shared by every tile and resolution so that their shading matches.
struct Rejilla {
    size_t n = 0;
    std::vector<vec3> pos, nor;
    std::vector<vec4> tan, col;
    std::vector<vec2> uv;
};

// One tile at one resolution: rows i0 … i0 + filas and columns j0 … j0 + columnas of the grid (both
// multiples of paso), with a coarse cell every paso samples. Cells touching the tile's border are fans around their
// centre sample over every border sample; the others are two triangles split along the fine grid's diagonal.
std::shared_ptr<Mesh> mallaTrozo(const Rejilla& g, size_t i0, size_t j0, size_t filas, size_t columnas, size_t paso) {
    std::vector<uint32_t> local((filas + 1) * (columnas + 1), UINT32_MAX);
    Rejilla t;
    auto v = [&](size_t i, size_t j) {
        size_t k = i * g.n + j;
        uint32_t& l = local[(i - i0) * (columnas + 1) + (j - j0)];
        if (l == UINT32_MAX) {
            l = static_cast<uint32_t>(t.pos.size());
            t.pos.push_back(g.pos[k]);
            t.nor.push_back(g.nor[k]);
            t.tan.push_back(g.tan[k]);
            t.col.push_back(g.col[k]);
            t.uv.push_back(g.uv[k]);
        }
        return l;
    };
    std::vector<uint32_t> tri;
    // Front faces wind so that (b - a) x (c - a) points up (x right, z forward).
    auto triangulo = [&](size_t ai, size_t aj, size_t bi, size_t bj, size_t ci, size_t cj) {
        float ux = static_cast<float>(bj) - static_cast<float>(aj),
              uz = static_cast<float>(bi) - static_cast<float>(ai);
        float wx = static_cast<float>(cj) - static_cast<float>(aj),
              wz = static_cast<float>(ci) - static_cast<float>(ai);
        uint32_t a = v(ai, aj), b = v(bi, bj), c = v(ci, cj);
        if (uz * wx - ux * wz >= 0.0f)
            tri.insert(tri.end(), {a, b, c});
        else
            tri.insert(tri.end(), {a, c, b});
    };
    const size_t i1 = i0 + filas, j1 = j0 + columnas;
    for (size_t i = i0; i < i1; i += paso) {
        for (size_t j = j0; j < j1; j += paso) {
            bool borde = paso > 1 && (i == i0 || j == j0 || i + paso == i1 || j + paso == j1);
            if (!borde) {
                triangulo(i, j, i + paso, j, i, j + paso);
                triangulo(i, j + paso, i + paso, j, i + paso, j + paso);
                continue;
            }
            // The cell's outline, corner to corner, with every sample on the sides that lie on the border.
            std::vector<std::pair<size_t, size_t>> contorno;
            auto tramo = [&](size_t ai, size_t aj, size_t bi, size_t bj, bool fino) {
                // From a towards b (one of them constant), without b itself: the next side starts there.
                const long pasos = fino ? static_cast<long>(paso) : 1;
                const long di = static_cast<long>(bi) - static_cast<long>(ai),
                           dj = static_cast<long>(bj) - static_cast<long>(aj);
                for (long k = 0; k < pasos; k++)
                    contorno.emplace_back(static_cast<size_t>(static_cast<long>(ai) + di * k / pasos),
                                          static_cast<size_t>(static_cast<long>(aj) + dj * k / pasos));
            };
            size_t ia = i + paso, ja = j + paso;
            tramo(i, j, i, ja, i == i0);    // the side at row i
            tramo(i, ja, ia, ja, ja == j1); // the side at column j + paso
            tramo(ia, ja, ia, j, ia == i1); // the side at row i + paso
            tramo(ia, j, i, j, j == j0);    // the side at column j
            size_t mi = i + paso / 2, mj = j + paso / 2;
            for (size_t k = 0; k < contorno.size(); k++) {
                const auto& a = contorno[k];
                const auto& b = contorno[(k + 1) % contorno.size()];
                triangulo(mi, mj, a.first, a.second, b.first, b.second);
            }
        }
    }
    auto m = Mesh::create(paso == 1   ? "terreno"
                          : paso == 2 ? "terreno medio"
                          : paso == 4 ? "terreno bajo"
                                      : "terreno lejano");
    m->setPositions(std::move(t.pos));
    m->setNormals(std::move(t.nor));
    m->setTangents(std::move(t.tan));
    m->setColors(std::move(t.col));
    m->setUVs(std::move(t.uv));
    m->setIndices(tri);
    m->recalculateBounds();
    return m;
}

} // namespace

// The terrain object stands at the grid's corner so that its heightfield collider (the same triangles as
// the mesh, split along the same diagonal) lines up with the drawn surface; the tiles are its children, in
// its local space.
void Mundo::CrearTerreno() {
    const size_t N = static_cast<size_t>(n);
    const float m = static_cast<float>(n - 1);
    const float esquina = -0.5f * tam;
    const float celda = tam / m;

    std::vector<vec3> pos(N * N);
    std::vector<vec2> uv(N * N);
    for (size_t i = 0; i < N; i++) {
        for (size_t j = 0; j < N; j++) {
            float x = (static_cast<float>(j) / m - 0.5f) * tam;
            float z = (static_cast<float>(i) / m - 0.5f) * tam;
            size_t k = i * N + j;
            pos[k] = vec3(x - esquina, alturas[k], z - esquina);
            uv[k] = vec2(x, z) / 6.0f;
        }
    }
    std::vector<uint32_t> tri;
    tri.reserve((N - 1) * (N - 1) * 6);
    for (uint32_t i = 0; i + 1 < N; i++) {
        for (uint32_t j = 0; j + 1 < N; j++) {
            uint32_t c = i * static_cast<uint32_t>(N) + j, s = static_cast<uint32_t>(N);
            tri.insert(tri.end(), {c, c + s, c + 1, c + 1, c + s, c + s + 1});
        }
    }

    // The whole grid once, for normals and tangents that do not break at the tiles' edges.
    auto malla = Mesh::create("terreno");
    malla->setPositions(pos);
    malla->setUVs(std::move(uv));
    malla->setIndices(tri);
    malla->recalculateNormals();

    // Layer weights: red for high ground and steep slopes, green for noise patches and the central
    // clearing, blue for the river banks, alpha for a second, larger noise.
    const std::vector<vec3>& normales = malla->normals();
    std::vector<vec4> col(N * N);
    for (size_t k = 0; k < N * N; k++) {
        float x = pos[k].x + esquina, y = pos[k].y, z = pos[k].z + esquina;
        float ny = normales[k].y;
        float r = clamp01(0.6f * clamp01((y - 14.0f) / 10.0f) + suave((1.0f - ny - 0.18f) / 0.2f));
        float g = std::max(0.7f * 0.85f * clamp01(3.0f * (noise::perlin(0.02f * x + 31.0f, 0.02f * z + 7.0f) - 0.6f)),
                           0.35f * clamp01(1.0f - std::sqrt(x * x + z * z) / 20.0f));
        float b = 1.0f - suave((std::abs(x - RioX(z)) - 6.0f) / 6.0f);
        float a = 0.45f * clamp01(2.4f * (noise::perlin(0.013f * x + 3.0f, 0.013f * z + 50.0f) - 0.55f));
        col[k] = vec4(r, g, b, a);
    }
    malla->setColors(std::move(col));
    malla->recalculateTangents();

    Object& o = Scene::create("Terreno");
    o.transform().setPosition(vec3(esquina, 0.0f, esquina));
    o.add<HeightfieldCollider>().setHeights(n, n, alturas, vec2(celda, celda));

    // Tiles with their coarser stand-ins, drawn by distance; a grid whose side is not a whole number of
    // tiles ends in a narrower row and column at full resolution.
    Rejilla g{N, malla->positions(), malla->normals(), malla->tangents(), malla->colors(), malla->uvs()};
    auto material = Recurso(bioma->Terreno);
    const size_t celdas = N - 1;
    for (size_t i0 = 0; i0 < celdas; i0 += kTrozo) {
        for (size_t j0 = 0; j0 < celdas; j0 += kTrozo) {
            size_t filas = std::min<size_t>(kTrozo, celdas - i0), columnas = std::min<size_t>(kTrozo, celdas - j0);
            std::shared_ptr<Mesh> fina = mallaTrozo(g, i0, j0, filas, columnas, 1);
            if (filas == kTrozo && columnas == kTrozo) {
                auto media = mallaTrozo(g, i0, j0, filas, columnas, 2);
                auto baja = mallaTrozo(g, i0, j0, filas, columnas, 4);
                baja->lod = mallaTrozo(g, i0, j0, filas, columnas, 8);
                baja->lodScreenShare = kCuotaLejana;
                baja->lodInShadows = false;
                media->lod = baja;
                media->lodScreenShare = kCuotaBaja;
                media->lodInShadows = false;
                fina->lod = media;
                fina->lodScreenShare = kCuotaMedia;
                fina->lodInShadows = false;
            }
            Object& t = Scene::create("TerrenoTrozo");
            t.transform().setParent(&o.transform(), false);
            t.add<MeshRenderer>(fina, material).isStatic = true;
        }
    }
}

// --- River ---

void Mundo::CrearRio() {
    std::vector<vec3> pos;
    std::vector<vec2> uv;
    for (float z = -0.5f * tam; z <= 0.5f * tam + 0.001f; z += 2.0f) {
        float cx = RioX(z);
        pos.emplace_back(cx - 9.5f, agua, z);
        pos.emplace_back(cx + 9.5f, agua, z);
        uv.emplace_back(0.0f, z / 10.0f);
        uv.emplace_back(1.0f, z / 10.0f);
    }
    std::vector<uint32_t> tri;
    const uint32_t pares = static_cast<uint32_t>(pos.size() / 2);
    for (uint32_t k = 0; k + 1 < pares; k++) {
        uint32_t a = 2 * k;
        tri.insert(tri.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    }
    auto malla = Mesh::create("rio");
    malla->setPositions(pos);
    malla->setUVs(std::move(uv));
    malla->setIndices(tri);
    malla->recalculateNormals();
    malla->recalculateTangents();
    malla->recalculateBounds();

    bool hielo = bioma->Rio == 1;
    Object& o = Scene::create("Rio");
    MeshRenderer& r = o.add<MeshRenderer>(malla, Recurso(hielo ? "Hielo" : "Agua"));
    r.castShadows = ShadowMode::Off;
    // A frozen river is walked on.
    if (hielo) o.add<MeshCollider>().setMesh(pos, tri);
}

// --- Sky decoration ---

void Mundo::CrearCielo() {
    auto esfera = [](const char* nombre, vec3 p, float diametro, vec4 c) {
        Object& o = Pieza(Esfera, p, vec3(diametro), Paleta::Brillo(c), false);
        if (nombre) o.setName(nombre);
        if (auto* r = o.get<MeshRenderer>()) r->castShadows = ShadowMode::Off;
        return &o;
    };

    if (!bioma->AnilloEnElCielo) {
        esfera("Tierra", vec3(-2200.0f, 1700.0f, 3600.0f), 900.0f, vec4(0.32f, 0.52f, 0.92f, 0.92f));
        esfera("Atmosfera", vec3(-2200.0f, 1700.0f, 3600.0f), 930.0f, vec4(0.5f, 0.7f, 1.0f, 0.18f));
        return;
    }

    // The ring: a band of 261 rows of nine vertices arching over the sky, hazier toward the horizon and
    // fading out at both ends.
    constexpr int filas = 260;
    const vec3 neblina(0.76f, 0.84f, 0.95f);
    std::vector<vec3> pos;
    std::vector<vec4> col;
    pos.reserve((filas + 1) * 9);
    col.reserve((filas + 1) * 9);
    for (int a = 0; a <= filas; a++) {
        float c = 0.34f + 5.603185f * static_cast<float>(a) / filas;
        float h = clamp01(0.3f + 0.4f * clamp01(std::sin(c / 2.0f)));
        float alfa = 0.85f * suave((std::min(c, 2.0f * math::kPi - c) - 0.34f) / 0.56f);
        float H = clamp01(noise::perlin(0.08f * static_cast<float>(a), 3.3f));
        for (int i = 0; i <= 8; i++) {
            pos.emplace_back(170.0f * (static_cast<float>(i) / 8.0f - 0.5f), 2540.0f - 2600.0f * std::cos(c),
                             2600.0f * std::sin(c));
            vec3 base;
            if (i == 0 || i == 8)
                base = vec3(0.58f, 0.6f, 0.64f);
            else if (noise::perlin(0.15f * static_cast<float>(a), 0.5f * static_cast<float>(i)) > 0.66f)
                base = vec3(0.25f, 0.45f, 0.7f);
            else
                base = vec3(0.32f + 0.23f * H, 0.48f + 0.02f * H, 0.25f + 0.13f * H);
            vec3 rgb = base + (neblina - base) * h;
            // Vertex colours reach the shader as they are: convert the sRGB design colour here.
            col.emplace_back(color::toLinear(rgb), alfa);
        }
    }
    std::vector<uint32_t> tri;
    for (uint32_t a = 0; a < filas; a++) {
        for (uint32_t i = 0; i < 8; i++) {
            uint32_t k = 9 * a + i;
            tri.insert(tri.end(), {k, k + 1, k + 9, k + 1, k + 10, k + 9});
        }
    }
    auto malla = Mesh::create("anillo");
    malla->setPositions(pos);
    malla->setColors(std::move(col));
    malla->setIndices(tri);
    malla->recalculateNormals();
    malla->recalculateBounds();

    Object& o = Scene::create("Anillo");
    MeshRenderer& r = o.add<MeshRenderer>(malla, Paleta::Brillo(vec4(1.0f)));
    r.castShadows = ShadowMode::Off;
    r.receiveShadows = false;
    o.transform().setRotation(math::euler(0.0f, 28.0f, 0.0f));

    esfera("Planeta", vec3(-2600.0f, 1500.0f, 3400.0f), 700.0f, vec4(0.62f, 0.66f, 0.86f, 0.45f));
    esfera(nullptr, vec3(-1900.0f, 2100.0f, 3600.0f), 110.0f, vec4(0.9f, 0.9f, 0.92f, 0.5f));
}

// --- Cone ---

std::shared_ptr<Mesh> Mundo::MallaCono(int lados) {
    lados = std::max(lados, 3);
    std::vector<vec3> pos;
    std::vector<vec2> uv;
    for (int i = 0; i <= lados; i++) {
        float t = 2.0f * math::kPi * static_cast<float>(i) / static_cast<float>(lados);
        float u = 3.0f * static_cast<float>(i) / static_cast<float>(lados);
        pos.emplace_back(std::cos(t), -0.12f * std::sin(2.7f * static_cast<float>(i)), std::sin(t));
        uv.emplace_back(u, 0.0f);
        pos.emplace_back(0.0f, 1.0f, 0.0f);
        uv.emplace_back(u, 1.0f);
    }
    std::vector<uint32_t> tri;
    for (uint32_t i = 0; i < static_cast<uint32_t>(lados); i++) tri.insert(tri.end(), {2 * i, 2 * i + 1, 2 * i + 2});
    auto malla = Mesh::create("cono");
    malla->setPositions(pos);
    malla->setUVs(std::move(uv));
    malla->setIndices(tri);
    malla->recalculateNormals();
    malla->recalculateTangents();
    malla->recalculateBounds();
    return malla;
}

// --- Sphere and trunk ---

namespace {

// Turns every triangle to face the way its vertices' normals point (front faces wind counter-clockwise).
void orientar(const std::vector<vec3>& pos, const std::vector<vec3>& nor, std::vector<uint32_t>& tri) {
    for (size_t t = 0; t + 2 < tri.size(); t += 3) {
        const vec3 f = glm::cross(pos[tri[t + 1]] - pos[tri[t]], pos[tri[t + 2]] - pos[tri[t]]);
        if (glm::dot(f, nor[tri[t]] + nor[tri[t + 1]] + nor[tri[t + 2]]) < 0.0f) std::swap(tri[t + 1], tri[t + 2]);
    }
}

// A mesh lit by the given normals, its triangles turned to face along them.
std::shared_ptr<Mesh> mallaLisa(const char* nombre, std::vector<vec3> pos, std::vector<vec3> nor, std::vector<vec2> uv,
                                std::vector<uint32_t> tri) {
    orientar(pos, nor, tri);
    auto malla = Mesh::create(nombre);
    malla->setPositions(std::move(pos));
    malla->setNormals(std::move(nor));
    malla->setUVs(std::move(uv));
    malla->setIndices(std::move(tri));
    malla->recalculateTangents();
    return malla;
}

} // namespace

std::shared_ptr<Mesh> Mundo::MallaEsfera(int lados, int anillos) {
    lados = std::max(lados, 3);
    anillos = std::max(anillos, 2);
    std::vector<vec3> pos, nor;
    std::vector<vec2> uv;
    for (int j = 0; j <= anillos; j++) {
        const float a = math::kPi * static_cast<float>(j) / static_cast<float>(anillos);
        const float y = -std::cos(a), r = std::sin(a);
        for (int i = 0; i <= lados; i++) {
            const float t = 2.0f * math::kPi * static_cast<float>(i) / static_cast<float>(lados);
            const vec3 n(r * std::sin(t), y, r * std::cos(t));
            nor.push_back(n);
            pos.push_back(0.5f * n);
            uv.emplace_back(static_cast<float>(i) / static_cast<float>(lados), 0.5f + 0.5f * y);
        }
    }
    std::vector<uint32_t> tri;
    const uint32_t fila = static_cast<uint32_t>(lados) + 1;
    for (uint32_t j = 0; j < static_cast<uint32_t>(anillos); j++) {
        for (uint32_t i = 0; i < static_cast<uint32_t>(lados); i++) {
            const uint32_t k = j * fila + i;
            // The first and last rings meet in a point: one triangle a face there.
            if (j > 0) tri.insert(tri.end(), {k, k + 1, k + fila + 1});
            if (j + 1 < static_cast<uint32_t>(anillos)) tri.insert(tri.end(), {k, k + fila + 1, k + fila});
        }
    }
    return mallaLisa("esfera", std::move(pos), std::move(nor), std::move(uv), std::move(tri));
}

std::shared_ptr<Mesh> Mundo::MallaTronco(int lados) {
    lados = std::max(lados, 3);
    std::vector<vec3> pos, nor;
    std::vector<vec2> uv;
    std::vector<uint32_t> tri;
    for (int i = 0; i <= lados; i++) {
        const float t = 2.0f * math::kPi * static_cast<float>(i) / static_cast<float>(lados);
        const vec3 n(std::sin(t), 0.0f, std::cos(t));
        const float u = static_cast<float>(i) / static_cast<float>(lados);
        for (float y : {-1.0f, 1.0f}) {
            pos.push_back(0.5f * n + vec3(0.0f, y, 0.0f));
            nor.push_back(n);
            uv.emplace_back(u, 0.5f + 0.5f * y);
        }
    }
    for (uint32_t i = 0; i < static_cast<uint32_t>(lados); i++)
        tri.insert(tri.end(), {2 * i, 2 * i + 2, 2 * i + 3, 2 * i, 2 * i + 3, 2 * i + 1});
    const uint32_t centro = static_cast<uint32_t>(pos.size());
    pos.emplace_back(0.0f, 1.0f, 0.0f);
    nor.emplace_back(0.0f, 1.0f, 0.0f);
    uv.emplace_back(0.5f, 0.5f);
    for (int i = 0; i <= lados; i++) {
        const float t = 2.0f * math::kPi * static_cast<float>(i) / static_cast<float>(lados);
        pos.emplace_back(0.5f * std::sin(t), 1.0f, 0.5f * std::cos(t));
        nor.emplace_back(0.0f, 1.0f, 0.0f);
        uv.emplace_back(0.5f + 0.5f * std::sin(t), 0.5f + 0.5f * std::cos(t));
    }
    for (uint32_t i = 0; i < static_cast<uint32_t>(lados); i++)
        tri.insert(tri.end(), {centro, centro + 1 + i, centro + 2 + i});
    return mallaLisa("tronco", std::move(pos), std::move(nor), std::move(uv), std::move(tri));
}
