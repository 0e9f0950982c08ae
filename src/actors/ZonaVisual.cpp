// The zone's wall (built once: a band of 128 columns from 40 m below the ground to 200 m up, fading out
// upwards) and the ring of the next zone (two vertices per step, on the ground and 2.1 m above it).
#include "actors/ZonaVisual.h"

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <cmath>
#include <vector>

ZonaVisual* ZonaVisual::I = nullptr;

ZonaVisual& ZonaVisual::Crear() {
    Object& o = Scene::create("ZonaVisual");
    ZonaVisual& z = o.add<ZonaVisual>();
    z.Ocultar();
    return z;
}

void ZonaVisual::awake() {
    I = this;
    Armar();
}

void ZonaVisual::onDestroy() {
    if (I == this) I = nullptr;
}

void ZonaVisual::Armar() {
    // The wall: three vertices per column at -40, 30 and 200 m, white fading from 0.55 to nothing.
    std::vector<vec3> pos;
    std::vector<vec4> col;
    std::vector<uint32_t> tri;
    const float alturas[3] = {-40.0f, 30.0f, 200.0f}, alfas[3] = {0.55f, 0.4f, 0.0f};
    for (int i = 0; i <= Lados; i++) {
        float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(Lados);
        for (int k = 0; k < 3; k++) {
            pos.emplace_back(std::cos(a), alturas[k], std::sin(a));
            col.emplace_back(1.0f, 1.0f, 1.0f, alfas[k]);
        }
    }
    for (int i = 0; i < Lados; i++)
        for (uint32_t g : {static_cast<uint32_t>(3 * i), static_cast<uint32_t>(3 * i + 1)})
            tri.insert(tri.end(), {g, g + 1, g + 3, g + 1, g + 4, g + 3});
    auto malla = Mesh::create("pared");
    malla->setPositions(std::move(pos));
    malla->setColors(std::move(col));
    malla->setIndices(std::move(tri));
    malla->recalculateNormals();
    malla->setBounds(Bounds{vec3(0.0f, 80.0f, 0.0f), vec3(1.1f, 150.0f, 1.1f)});

    Object& p = Scene::create("Pared");
    p.transform().setParent(&transform(), false);
    auto& rp = p.add<MeshRenderer>(malla, Paleta::Brillo(vec4(0.62f, 0.3f, 1.0f, 1.0f), true));
    rp.castShadows = ShadowMode::Off;
    rp.receiveShadows = false;
    pared = &p;

    // The ring's holder; its mesh is filled when a next zone arrives.
    mallaCerca = Mesh::create("cerca");
    mallaCerca->markDynamic();
    Object& c = Scene::create("CercaSiguiente");
    c.transform().setParent(&transform(), false);
    auto& rc = c.add<MeshRenderer>(mallaCerca, Paleta::Brillo(vec4(1.0f, 1.0f, 1.0f, 0.55f), true));
    rc.castShadows = ShadowMode::Off;
    rc.receiveShadows = false;
    c.setActive(false);
    cerca = &c;
}

void ZonaVisual::Poner(vec3 actual, vec3 siguiente) {
    object().setActive(true);
    // The wall stands on the current circle; the marker itself stays at the origin so the ring keeps
    // world coordinates.
    float r = std::max(actual.z, 0.5f);
    if (Object* p = pared.get()) {
        p->transform().setPosition(vec3(actual.x, 0.0f, actual.y));
        p->transform().setLocalScale(vec3(r, 1.0f, r));
    }
    vec3 d = siguiente - ultimaSig;
    if (glm::dot(d, d) > 0.01f) {
        ultimaSig = siguiente;
        Cercar(siguiente);
    }
    if (Object* c = cerca.get()) c->setActive(siguiente.z < actual.z - 0.5f);
}

void ZonaVisual::Ocultar() {
    ultimaSig = vec3(9999.0f, 0.0f, 0.0f);
    if (Object* c = cerca.get()) c->setActive(false);
    object().setActive(false);
}

void ZonaVisual::Cercar(vec3 s) {
    float r = std::max(s.z, 0.5f);
    std::vector<vec3> pos;
    std::vector<vec4> col;
    std::vector<uint32_t> tri;
    pos.reserve(2 * (LadosCerca + 1));
    col.reserve(2 * (LadosCerca + 1));
    tri.reserve(6 * LadosCerca);
    Mundo* mundo = Mundo::I;
    for (int a = 0; a <= LadosCerca; a++) {
        float ang = 6.2831853f * static_cast<float>(a) / static_cast<float>(LadosCerca);
        float px = s.x + r * std::cos(ang), pz = s.y + r * std::sin(ang);
        float h = mundo ? mundo->Altura(px, pz) : 0.0f;
        pos.emplace_back(px, h + 0.1f, pz);
        col.emplace_back(1.0f, 1.0f, 1.0f, 1.0f);
        pos.emplace_back(px, h + 2.2f, pz);
        col.emplace_back(1.0f, 1.0f, 1.0f, 0.0f);
    }
    for (uint32_t a = 0; a < static_cast<uint32_t>(LadosCerca); a++) {
        uint32_t c = 2 * a;
        tri.insert(tri.end(), {c, c + 1, c + 2, c + 1, c + 3, c + 2});
    }
    mallaCerca->setPositions(std::move(pos));
    mallaCerca->setColors(std::move(col));
    mallaCerca->setIndices(std::move(tri));
    mallaCerca->recalculateNormals();
    mallaCerca->recalculateBounds();
    reconstrucciones++;
}
