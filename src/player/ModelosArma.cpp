/*
 * Builds a weapon's model as a small object tree and, for the first-person view, recolours it with
 * the camouflage stored in the settings. Rocket and bat types are assembled from primitives in
 * code; other types get one mesh looked up by the weapon's model name. Parts must be in place
 * before the first-person setup and the painting, since both walk the renderers found at that
 * moment. Painted materials are cached and shared between models, so the source materials keep
 * their own look.
 */
#include "player/ModelosArma.h"

#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/store/Settings.h"
#include "reglas/DefArma.h"
#include "player/Jugador.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <algorithm>

const std::array<ModelosArma::Camuflaje, ModelosArma::Camuflajes> ModelosArma::Tabla = {{
    {"ESTÁNDAR", vec3(1.0f), 0.0f, 0.0f},
    {"ORO", vec3(1.0f, 0.76f, 0.28f), 1.0f, 0.82f},
    {"NEÓN", vec3(0.2f, 1.0f, 0.95f), 0.6f, 0.9f},
    {"ÁRTICO", vec3(0.92f, 0.95f, 1.0f), 0.1f, 0.35f},
    {"CARBONO", vec3(0.16f, 0.16f, 0.18f), 0.7f, 0.88f},
}};

namespace {

// One primitive part under the model, placed in the model's own space.
Object& Parte(Object& raiz, int forma, vec3 pos, vec3 tam, vec3 giro, const std::shared_ptr<Material>& m) {
    Object& o = Mundo::Pieza(forma, pos, tam, m, false);
    o.transform().setParent(&raiz.transform(), false);
    // Set after parenting, so the offset counts from the model's root wherever that root is
    // attached.
    o.transform().setLocalPosition(pos);
    o.transform().setLocalRotation(math::euler(giro));
    return o;
}

// Call it once the parts are attached: a renderer added later would keep its own shadow settings.
void PrimeraPersona(Object& raiz, bool sinSombraRecibida) {
    raiz.setLayer(Jugador::CapaJugador, true);
    for (MeshRenderer* r : raiz.getAllInChildren<MeshRenderer>(true)) {
        r->castShadows = ShadowMode::Off;
        if (sinSombraRecibida) r->receiveShadows = false;
    }
}

} // namespace

Object& ModelosArma::Crear(const DefArma& def, Transform* padre, bool primeraPersona) {
    Object& raiz = Scene::create(def.Modelo);
    raiz.transform().setParent(padre, false);
    raiz.transform().setLocalPosition(vec3(0.0f));
    raiz.transform().setLocalRotation(quat(1.0f, 0.0f, 0.0f, 0.0f));

    if (def.Tipo == TipoArma::Cohete) {
        Cohete(raiz);
        if (primeraPersona) {
            PrimeraPersona(raiz, false);
            Pintar(raiz, CamuflajeElegido());
        }
    } else if (def.Tipo == TipoArma::Bate) {
        Bate(raiz);
        // The bat is not painted, so it keeps its wood whatever camouflage is chosen.
        if (primeraPersona) PrimeraPersona(raiz, false);
    } else {
        std::string clave = "arma_" + def.Modelo;
        Object& malla = Scene::create("malla");
        malla.transform().setParent(&raiz.transform(), false);
        // A missing mesh leaves the model empty; a missing material shows magenta.
        if (std::shared_ptr<Mesh> m = Mundo::MallaModelo(clave))
            malla.add<MeshRenderer>(std::move(m), Mundo::Recurso("Modelos/" + clave));
        if (primeraPersona) {
            PrimeraPersona(raiz, true);
            Pintar(raiz, CamuflajeElegido());
        }
    }
    return raiz;
}

void ModelosArma::Cohete(Object& raiz) {
    auto oliva = Paleta::Opaco(vec4(0.3f, 0.34f, 0.27f, 1.0f), 0.35f, 0.45f);
    auto oscuro = Paleta::Opaco(vec4(0.1f, 0.1f, 0.11f, 1.0f), 0.5f, 0.5f);
    auto rojo = Paleta::Emisivo(vec4(0.8f, 0.15f, 0.1f, 1.0f), vec4(1.4f, 0.2f, 0.1f, 1.0f));
    const vec3 tumbado(90.0f, 0.0f, 0.0f);
    // Turning 90 degrees about x lays the cylinder's y axis along z, so the 0.6 in the size runs
    // along the tube.
    for (float x : {-0.058f, 0.058f})
        Parte(raiz, Mundo::Cilindro, {x, 0.0f, -0.6f}, {0.11f, 0.6f, 0.11f}, tumbado, oliva);
    // Both bands sit 0.56 from the tubes' centre at z -0.6, one near each end.
    for (float z : {-0.04f, -1.16f})
        Parte(raiz, Mundo::Cubo, {0.0f, 0.0f, z}, {0.26f, 0.15f, 0.08f}, vec3(0.0f), oscuro);
    Parte(raiz, Mundo::Cubo, {0.0f, -0.04f, -0.66f}, {0.2f, 0.16f, 0.5f}, vec3(0.0f), oliva);
    Parte(raiz, Mundo::Cubo, {0.0f, -0.15f, -0.62f}, {0.05f, 0.15f, 0.07f}, {-15.0f, 0.0f, 0.0f}, oscuro);
    Parte(raiz, Mundo::Cubo, {0.0f, -0.14f, -0.35f}, {0.05f, 0.13f, 0.06f}, vec3(0.0f), oscuro);
    Parte(raiz, Mundo::Cilindro, {-0.15f, 0.08f, -0.62f}, {0.05f, 0.11f, 0.05f}, tumbado, oscuro);
    Parte(raiz, Mundo::Esfera, {-0.15f, 0.08f, -0.5f}, {0.035f, 0.035f, 0.01f}, vec3(0.0f), rojo);
}

void ModelosArma::Bate(Object& raiz) {
    auto madera = Paleta::Opaco(vec4(0.62f, 0.44f, 0.26f, 1.0f), 0.0f, 0.55f);
    auto negro = Paleta::Opaco(vec4(0.08f, 0.08f, 0.08f, 1.0f), 0.0f, 0.2f);
    const vec3 tumbado(90.0f, 0.0f, 0.0f);
    // The three capsules thin out towards negative z: 0.07, 0.045, then 0.038 for the dark one.
    Parte(raiz, Mundo::Capsula, {0.0f, 0.0f, -0.18f}, {0.07f, 0.2f, 0.07f}, tumbado, madera);
    Parte(raiz, Mundo::Capsula, {0.0f, 0.0f, -0.45f}, {0.045f, 0.22f, 0.045f}, tumbado, madera);
    Parte(raiz, Mundo::Capsula, {0.0f, 0.0f, -0.72f}, {0.038f, 0.12f, 0.038f}, tumbado, negro);
}

// --- Camouflage ---

int ModelosArma::CamuflajeElegido() {
    // A stored value outside the table is pulled to its nearest end: -1 gives 0, 9 gives 4.
    return std::clamp(Settings::getInt("camuflaje", 0), 0, Camuflajes - 1);
}

void ModelosArma::Pintar(Object& modelo, int k) {
    // Index 0 is the plain look and needs no copies.
    if (k <= 0 || k >= Camuflajes) return;
    for (MeshRenderer* r : modelo.getAllInChildren<MeshRenderer>(true)) {
        if (r->materials.empty()) continue;
        // Swaps the renderer's pointer instead of editing the material, which other objects may
        // share.
        for (auto& m : r->materials) m = Pintado(m, k);
    }
}

std::shared_ptr<Material> ModelosArma::Pintado(const std::shared_ptr<Material>& m, int k) {
    if (!m || k <= 0 || k >= Camuflajes) return m;
    // One copy per source material and camouflage, so repeated builds reuse it.
    auto clave = std::make_pair(m->id(), k);
    auto it = pintados.find(clave);
    if (it != pintados.end()) return it->second;

    const Camuflaje& c = Tabla[static_cast<size_t>(k)];
    std::shared_ptr<Material> copia = m->copy();
    float l = 1.0f;
    if (m->hasProperty("_Color")) {
        vec4 b = m->color();
        l = 0.299f * b.x + 0.587f * b.y + 0.114f * b.z;
    }
    // The floor keeps dark materials from swallowing the tint. The launcher's olive has luminance
    // 0.32, raised to 0.55, giving a factor of 0.6 + 0.4 * 0.55 = 0.82; white gives 1. Without a
    // colour property, l stays 1 and the tint applies in full.
    l = std::max(l, 0.55f);
    copia->setColor(vec4(c.Color * (0.6f + 0.4f * l), 1.0f));
    if (m->hasProperty("_Metallic")) copia->setFloat("_Metallic", c.Metal);
    if (m->hasProperty("_Glossiness")) copia->setFloat("_Glossiness", c.Liso);
    copia->name = m->name + "_camuflaje" + std::to_string(k);
    pintados.emplace(clave, copia);
    return copia;
}
