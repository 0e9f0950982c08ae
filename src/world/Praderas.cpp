/*
 * Scatters grass and flower tufts over a world once, then draws those near a viewpoint whenever
 * asked. Iniciar stores the tufts as ready-made matrices in two maps of cells, and Dibujar sends
 * the cells around the viewpoint in instanced batches. Iniciar has to run first, since it makes
 * the mesh and sizes the batch buffer; calling it again replaces the meadow.
 */
#include "world/Praderas.h"

#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/Render.h"
#include "platform/scene/Object.h"
#include "platform/util/Noise.h"
#include "platform/util/Random.h"
#include "world/Mundo.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace {

struct Circulo {
    float x = 0.0f, z = 0.0f, r2 = 0.0f;
};

} // namespace

std::shared_ptr<Mesh> Praderas::CrearMata() {
    std::vector<vec3> pos;
    std::vector<vec2> uv;
    std::vector<uint32_t> tri;
    for (int i = 0; i < 3; i++) {
        // Three upright quads 60 degrees apart, 0.9 wide and 0.55 high, cross at the origin, so a
        // tuft shows some width from any side.
        float ang = static_cast<float>(i) * math::kPi / 3.0f;
        float a = 0.45f * std::cos(ang), b = 0.45f * std::sin(ang);
        uint32_t v = static_cast<uint32_t>(pos.size());
        pos.insert(pos.end(), {vec3(-a, 0.0f, -b), vec3(a, 0.0f, b), vec3(a, 0.55f, b), vec3(-a, 0.55f, -b)});
        uv.insert(uv.end(), {vec2(0.0f, 0.0f), vec2(1.0f, 0.0f), vec2(1.0f, 1.0f), vec2(0.0f, 1.0f)});
        tri.insert(tri.end(), {v, v + 2, v + 1, v, v + 3, v + 2});
    }
    auto m = Mesh::create("mata");
    m->setPositions(pos);
    // Lit like the ground under it, whichever way a blade faces.
    m->setNormals(std::vector<vec3>(pos.size(), vec3(0.0f, 1.0f, 0.0f)));
    m->setUVs(std::move(uv));
    m->setIndices(std::move(tri));
    m->recalculateTangents();
    m->recalculateBounds();
    return m;
}

void Praderas::Iniciar(Mundo& m) {
    mata = CrearMata();
    pasto = Mundo::Recurso("Pasto");
    flores = Mundo::Recurso("Flores");
    celdasPasto.clear();
    celdasFlores.clear();
    lote.resize(Lote);

    // 2. Every obstacle of the object list keeps its circle clear.
    std::vector<Circulo> obstaculos;
    for (const Mundo::Obj& o : m.Objetos)
        if (o.radio > 0.0f) obstaculos.push_back({o.x, o.z, o.radio * o.radio});

    // 3. A jittered 1.5 m lattice over the play area, thinned by noise and kept off the river, steep
    // ground and obstacles. The draws follow one fixed order so that the meadow is the same every time.
    Random r(77);
    const float L = m.Limite();
    const int pasos = static_cast<int>(std::ceil(2.0f * L / 1.5f));
    for (int ix = 0; ix < pasos; ix++) {
        const float x = -L + 1.5f * static_cast<float>(ix);
        if (x >= L) break;
        for (int iz = 0; iz < pasos; iz++) {
            const float z = -L + 1.5f * static_cast<float>(iz);
            if (z >= L) break;
            const float g = x + 1.4f * r.value();
            const float h = z + 1.4f * r.value();
            // A point rejected here has used two draws and a planted one uses seven, so changing
            // any test up to the last draw reshuffles the tufts that come after it.
            if (g * g + h * h > L * L || std::abs(g - m.RioX(h)) < 8.5f) continue;
            // Noise of 0.32 or less gives density 0; noise of 0.5 gives 2.2 * 0.18 = 0.396, the
            // chance of a tuft, cut to 0.099 within 14 m of the centre.
            float D = std::clamp(2.2f * (noise::perlin(0.025f * g + 9.0f, 0.025f * h + 4.0f) - 0.32f), 0.0f, 1.0f);
            if (g * g + h * h < 14.0f * 14.0f) D *= 0.25f;
            if (r.value() > D) continue;
            const float y = m.Altura(g, h);
            if (y - m.Altura(g + 1.0f, h) > 0.6f || y - m.Altura(g, h + 1.0f) > 0.6f) continue;
            bool dentro = false;
            for (const Circulo& c : obstaculos) {
                float dx = g - c.x, dz = h - c.z;
                if (dx * dx + dz * dz < c.r2) {
                    dentro = true;
                    break;
                }
            }
            if (dentro) continue;
            const float s = 0.8f + 0.7f * r.value();
            const float rumbo = 360.0f * r.value();
            const float alto = 0.8f + 0.5f * r.value();
            // Sunk 3 cm so that the base does not hover on uneven ground. The scale s runs from
            // 0.8 to 1.5 and the height is scaled again by 0.8 to 1.3, so tufts stand about 0.35
            // to 1.07 m tall.
            mat4 t = math::trs(vec3(g, y - 0.03f, h), math::euler(0.0f, rumbo, 0.0f), vec3(s, s * alto, s));
            Celdas& destino = r.value() < 0.12f ? celdasFlores : celdasPasto;
            destino[ClaveCelda(CeldaDe(g), CeldaDe(h))].push_back(t);
        }
    }
}

// Without a main camera nothing is drawn and the counters keep the values of the last draw.
void Praderas::lateUpdate(float) {
    Camera* cam = Camera::main();
    if (!cam) return;
    Dibujar(cam->transform().position());
}

void Praderas::Dibujar(vec3 centro) {
    dibujadas = 0;
    lotes = 0;
    if (!mata) return;
    const int cx = CeldaDe(centro.x), cz = CeldaDe(centro.z);
    DibujarCeldas(celdasPasto, pasto, cx, cz);
    DibujarCeldas(celdasFlores, flores, cx, cz);
}

void Praderas::DibujarCeldas(const Celdas& celdas, const std::shared_ptr<Material>& mat, int cx, int cz) {
    size_t n = 0;
    for (int i = cx - Radio; i <= cx + Radio; i++) {
        for (int j = cz - Radio; j <= cz + Radio; j++) {
            auto it = celdas.find(ClaveCelda(i, j));
            if (it == celdas.end()) continue;
            for (const mat4& t : it->second) {
                lote[n++] = t;
                // A full buffer is sent at once and refilled from slot 0, so any number of tufts
                // passes through Lote slots.
                if (n == static_cast<size_t>(Lote)) {
                    Enviar(mat, n);
                    n = 0;
                }
            }
        }
    }
    // Sends the remainder; an exact multiple of Lote leaves n at 0 and needs no further draw.
    if (n > 0) Enviar(mat, n);
}

void Praderas::Enviar(const std::shared_ptr<Material>& mat, size_t cuantos) {
    InstanceOptions op;
    op.castShadows = ShadowMode::Off;
    // Tufts thin out from 32 m and are gone by 64 m, where a blade is smaller than a pixel.
    op.thinStart = 32.0f;
    op.thinEnd = 64.0f;
    Render::drawInstanced(mata, mat, std::span<const mat4>(lote.data(), cuantos), op);
    dibujadas += static_cast<int>(cuantos);
    lotes++;
}
