// Sections: build order, ambience, queries, tints and weapon points by mode, shared helpers and caches.
#include "world/Mundo.h"

#include "native/Nativo.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PrimitiveColliders.h"
#include "platform/render/Light.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Render.h"
#include "platform/render/StaticBatch.h"
#include "platform/res/Resources.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/util/Log.h"
#include "world/Ambientacion.h"
#include "world/Paleta.h"
#include "world/Praderas.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_set>

Mundo* Mundo::I = nullptr;

namespace {

using Reloj = std::chrono::steady_clock;

double ms(Reloj::time_point desde) {
    return std::chrono::duration<double, std::milli>(Reloj::now() - desde).count();
}

} // namespace

// --- Build order ---

void Mundo::Construir(const ::Bioma* b) {
    const Reloj::time_point inicio = Reloj::now();
    UltimosTiempos = {};

    // 1. This is the world in use; no biome means the valley.
    I = this;
    if (!b) b = &::Bioma::Valle();

    // 2. Remove the previous world. The old root is switched off at once so that nothing of it is drawn
    // or hit by a query during the rest of this frame, before the scene frees it.
    if (construido) {
        if (Object* r = raiz.get()) {
            r->setActive(false);
            Scene::destroy(*r);
        }
        if (Praderas* p = pasto.get()) {
            p->setEnabled(false);
            Scene::destroy(*p);
        }
        raiz.reset();
        pasto.reset();
        Objetos.clear();
        PuntosArma.clear();
        PuntosVehiculo.clear();
        Teles.clear();
        PuntosDelMapa = 0;
    }
    construido = true;

    // 3. The biome of the world.
    ::Bioma::Actual = b;
    bioma = b;
    AsegurarSol();

    // 4. Everything at the top of the scene now stays where it is.
    std::unordered_set<const Object*> antes;
    for (Object* o : Scene::objects())
        if (!o->transform().parent()) antes.insert(o);

    // 5. The generator and the game-side copy of its grid.
    Reloj::time_point paso = Reloj::now();
    Nativo::morvena_iniciar(b->Semilla);
    n = Nativo::morvena_n();
    tam = Nativo::morvena_tam();
    agua = Nativo::morvena_agua();
    limite = Nativo::morvena_limite();
    alturas.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0f);
    Nativo::morvena_alturas(alturas.data());

    // 6. The biome's relief, on the game side only.
    Ambientacion::Relieve(*b, alturas.data(), n, tam);

    // 7. The object list, in generation order.
    std::vector<float> buf(static_cast<size_t>(Nativo::MaxObjetos) * Nativo::CamposObj, 0.0f);
    int cuantos = std::clamp(Nativo::morvena_objetos(buf.data(), Nativo::MaxObjetos), 0, Nativo::MaxObjetos);
    Objetos.reserve(static_cast<size_t>(cuantos));
    for (int i = 0; i < cuantos; i++) {
        const float* f = &buf[static_cast<size_t>(i) * Nativo::CamposObj];
        Objetos.push_back({static_cast<int>(f[0]), f[1], f[2], f[3], f[4], f[5], f[6]});
    }
    UltimosTiempos.Generacion = ms(paso);

    // 8. Ambience, terrain, river, sky, objects and the biome's extra vegetation.
    Ambiente(*b);
    paso = Reloj::now();
    CrearTerreno();
    UltimosTiempos.Terreno = ms(paso);
    paso = Reloj::now();
    if (b->Rio != 2) CrearRio();
    CrearCielo();
    CrearObjetos();
    Ambientacion::Vegetacion(*this, *b);

    // 9. Points created from here on are loose drops.
    PuntosDelMapa = static_cast<int>(PuntosArma.size());
    UltimosTiempos.Objetos = ms(paso);

    // 10. Grass.
    paso = Reloj::now();
    if (b->Pasto) {
        Praderas& p = object().add<Praderas>();
        p.Iniciar(*this);
        pasto = &p;
    }
    UltimosTiempos.Pasto = ms(paso);

    // 11. Everything this build put at the top of the scene goes under "MundoRaiz".
    Object& r = Scene::create("MundoRaiz");
    for (Object* o : Scene::objects()) {
        if (o == &r || o == &object() || o->destroyed() || o->transform().parent() || antes.count(o)) continue;
        o->transform().setParent(&r.transform(), true);
    }
    raiz = &r;
    // What stands still is drawn in a few merged batches per ground cell; a piece that later moves, breaks or
    // hides leaves its batch by itself.
    StaticBatch::combine(r);

    // 12. Weather.
    Ambientacion::Clima(*b);
    UltimosTiempos.Total = ms(inicio);
}

void Mundo::onDestroy() {
    if (Object* r = raiz.get()) Scene::destroy(*r);
    if (I == this) I = nullptr;
}

Object* Mundo::Raiz() const {
    return raiz.get();
}

Praderas* Mundo::Pasto() const {
    return pasto.get();
}

// --- Ambience ---

// The world needs a sun; a scene that has none (the first build, a test, the viewer) gets one that
// outlives every rebuild. The title scene's own sun lights only its layer and does not count.
void Mundo::AsegurarSol() {
    RenderSettings& s = Render::settings();
    if (Light* l = s.sun.get(); l && l->type == LightType::Directional) return;
    for (Light* l : Light::all()) {
        if (l->type == LightType::Directional && Layers::contains(l->cullingMask, Layers::kDefault)) {
            s.sun = l;
            return;
        }
    }
    Object& o = Scene::create("Sol");
    Light& l = o.add<Light>(LightType::Directional);
    l.shadows = LightShadows::Soft;
    l.shadowStrength = 0.85f;
    l.shadowNormalBias = 0.35f;
    s.sun = &l;
}

void Mundo::Ambiente(const ::Bioma& b) {
    RenderSettings& s = Render::settings();
    s.skybox = Recurso(b.Cielo);
    s.fog = true;
    s.fogColor = b.Niebla;
    s.fogStart = b.NieblaIni;
    s.fogEnd = b.NieblaFin;
    s.ambientSky = b.AmbCielo;
    s.ambientEquator = b.AmbEcuador;
    s.ambientGround = b.AmbSuelo;
    if (Light* sol = s.sun.get()) {
        sol->color = b.Sol;
        sol->intensity = b.SolIntensidad;
        sol->transform().setRotation(math::euler(b.SolGiro));
    }
    vec3 g(0.0f, -9.81f * b.Gravedad, 0.0f);
    Physics::setGravity(g);
    s.gravity = g;
}

// --- Queries ---

float Mundo::Altura(float x, float z) const {
    if (alturas.empty() || n < 2) return 0.0f;
    const float m = static_cast<float>(n - 1);
    float u = std::clamp((x / tam + 0.5f) * m, 0.0f, m - 0.001f);
    float v = std::clamp((z / tam + 0.5f) * m, 0.0f, m - 0.001f);
    int j = static_cast<int>(u), i = static_cast<int>(v);
    float fu = std::clamp(u - static_cast<float>(j), 0.0f, 1.0f);
    float fv = std::clamp(v - static_cast<float>(i), 0.0f, 1.0f);
    auto g = [&](int fi, int fj) {
        return alturas[static_cast<size_t>(fi) * static_cast<size_t>(n) + static_cast<size_t>(fj)];
    };
    float a = g(i, j) + fu * (g(i, j + 1) - g(i, j));
    float c = g(i + 1, j) + fu * (g(i + 1, j + 1) - g(i + 1, j));
    return a + fv * (c - a);
}

float Mundo::RioX(float z) const {
    return Nativo::morvena_rio_x(z);
}

float Mundo::DistRio(float x, float z) const {
    return std::abs(x - RioX(z));
}

bool Mundo::EnAgua(vec3 p) const {
    return bioma->Rio == 0 && p.y < agua + 0.3f && DistRio(p.x, p.z) < 9.0f;
}

bool Mundo::Visible(vec3 a, vec3 b) const {
    return Nativo::morvena_visible(a.x, a.y, a.z, b.x, b.y, b.z) != 0;
}

// --- Tints and weapon points by mode ---

std::shared_ptr<Material> Mundo::Teñir(const std::shared_ptr<Material>& m, vec4 c) {
    if (!m) return m;
    vec4 d = c - vec4(1.0f);
    if (glm::dot(d, d) < 1e-10f) return m;
    auto clave = std::make_pair(m->id(), Paleta::Clave('t', c));
    auto it = teñidos.find(clave);
    if (it != teñidos.end()) return it->second;
    std::shared_ptr<Material> t = m->copy();
    t->setColor(m->color() * c);
    teñidos.emplace(clave, t);
    return t;
}

// --- Shared helpers and caches ---

Object& Mundo::Pieza(int tipo, vec3 pos, vec3 escala, std::shared_ptr<Material> mat, bool colision) {
    tipo = std::clamp(tipo, Esfera, Quad);
    PrimitiveShape forma = static_cast<PrimitiveShape>(tipo);
    Object& o = Primitives::create(forma, std::move(mat));
    o.transform().setPosition(pos);
    o.transform().setLocalScale(escala);
    if (colision) {
        switch (forma) {
        case PrimitiveShape::Sphere:
            PrimitiveColliders::addSphere(o);
            break;
        case PrimitiveShape::Capsule:
            PrimitiveColliders::addCapsule(o);
            break;
        case PrimitiveShape::Cylinder:
            PrimitiveColliders::addCylinder(o);
            break;
        case PrimitiveShape::Cube:
            PrimitiveColliders::addCube(o);
            break;
        case PrimitiveShape::Plane:
            PrimitiveColliders::addPlane(o);
            break;
        case PrimitiveShape::Quad:
            PrimitiveColliders::addQuad(o);
            break;
        }
    }
    return o;
}

Object& Mundo::Bloque(vec3 pos, vec3 escala, quat rot, std::shared_ptr<Material> mat, bool colision) {
    Object& o = Pieza(Cubo, pos, escala, std::move(mat), colision);
    o.transform().setRotation(rot);
    return o;
}

std::shared_ptr<Material> Mundo::Recurso(const std::string& nombre) {
    auto it = recursos.find(nombre);
    if (it != recursos.end()) return it->second;
    std::shared_ptr<Material> m = Resources::material("Materiales/" + nombre);
    if (!m) {
        logging::warn("Mundo", "material \"" + nombre + "\" no se pudo leer: se usa magenta");
        m = Paleta::Opaco(vec4(1.0f, 0.0f, 1.0f, 1.0f), 0.0f, 0.25f);
    }
    recursos.emplace(nombre, m);
    return m;
}

std::shared_ptr<Mesh> Mundo::MallaModelo(const std::string& nombre) {
    auto it = mallas.find(nombre);
    if (it != mallas.end()) return it->second;
    std::shared_ptr<Mesh> m = Resources::mesh("Modelos/" + nombre);
    if (!m) logging::warn("Mundo", "malla \"" + nombre + "\" no se pudo leer: el modelo queda sin malla");
    // The small plants are many: past a few tens of metres they take the pack's coarser stand-in.
    static const std::map<std::string, float> lejos{{"arbusto", 0.05f}, {"helecho", 0.05f}, {"raices", 0.05f}};
    auto l = lejos.find(nombre);
    if (m && l != lejos.end() && !m->lod) {
        if (std::shared_ptr<Mesh> s = Resources::mesh("Modelos/" + nombre + "_lejos"); s && s->vertexCount() > 0) {
            m->lod = s;
            m->lodScreenShare = l->second;
        }
    }
    mallas.emplace(nombre, m);
    return m;
}
