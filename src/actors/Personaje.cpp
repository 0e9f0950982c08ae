// Sections: templates (model checks, cached per body), creation, the capsule fallback, showing.
#include "actors/Personaje.h"

#include "actors/ControladorSoldado.h"
#include "actors/Rig.h"
#include "platform/anim/Animator.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/res/Model.h"
#include "platform/res/Resources.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/util/Log.h"
#include "platform/util/Random.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace {

// --- Templates ---

// A body model checked once: its skeleton, the controller bound to it, or why it cannot be used.
struct Plantilla {
    std::shared_ptr<Model> modelo;
    Skeleton esqueleto;
    std::shared_ptr<const AnimatorController> controlador;
    // Stays null when no controller loads; the model still counts as usable, and Crear then leaves
    // it without an animator setup.
    std::shared_ptr<const RigBinding> rig;
    bool usable = false;
};

// Why a skinned model cannot be animated, or empty when it can.
std::string revisar(const Model& m, const Skeleton& s) {
    if (m.skins.empty()) return "no tiene piel";
    if (!s.isHumanoid()) {
        std::string faltan;
        for (const std::string& n : s.missingHumanBones()) faltan += (faltan.empty() ? "" : ", ") + n;
        return "le faltan huesos: " + faltan;
    }
    bool malla = false;
    for (const Model::Node& n : m.nodes) {
        if (!n.mesh || n.skin < 0) continue;
        // Checked before the skin is indexed below.
        if (static_cast<size_t>(n.skin) >= m.skins.size()) return "una malla nombra una piel que no existe";
        malla = true;
        size_t huesos = m.skins[static_cast<size_t>(n.skin)].joints.size();
        const auto& j = n.mesh->joints();
        const auto& w = n.mesh->weights();
        // Only influences with weight count: with 50 joints, a weighted index must lie in 0 to 49,
        // while an unused slot may hold any number.
        for (size_t v = 0; v < j.size(); ++v)
            for (int k = 0; k < 4; ++k)
                if (v < w.size() && w[v][k] > 0.0f && (j[v][k] < 0 || static_cast<size_t>(j[v][k]) >= huesos))
                    return "un vértice usa un hueso fuera de la piel";
    }
    if (!malla) return "no tiene malla con piel";
    return "";
}

// Loads and checks a body on its first request and answers from the cache afterwards. Failures are
// cached too, so a bad model is read and warned about once per name. The returned reference stays
// valid, because a std::map does not move its entries when others are added.
const Plantilla& plantilla(const std::string& nombre) {
    static std::map<std::string, Plantilla> cache;
    auto it = cache.find(nombre);
    if (it != cache.end()) return it->second;
    Plantilla& p = cache[nombre];
    std::string archivo = "Personajes/" + nombre;
    p.modelo = Resources::model(archivo);
    std::string problema;
    if (!p.modelo) {
        problema = "no se encontró o no se pudo leer";
    } else {
        std::vector<int> nodos;
        p.esqueleto = rig::DePiel(*p.modelo, nodos);
        problema = revisar(*p.modelo, p.esqueleto);
        if (problema.empty()) {
            p.controlador = ControladorSoldado::Cargar();
            if (p.controlador) {
                std::string error;
                p.rig = p.controlador->bind(p.esqueleto, error);
                if (!p.rig) problema = std::string(ControladorSoldado::Recurso) + ": " + error;
            }
        }
    }
    if (!problema.empty()) {
        logging::warn("Personaje", "\"" + archivo + "\" " + problema + "; se usa el cuerpo de cápsula");
        // Drops the model but leaves the entry with usable false, which sends Crear to the
        // capsule.
        p.modelo.reset();
        return p;
    }
    p.usable = true;
    return p;
}

// Depth-first search that includes t itself; the first transform with the name wins, and null
// means there is none.
Transform* buscar(Transform& t, const std::string& nombre) {
    if (t.object().name() == nombre) return &t;
    for (Transform* c : t.children())
        if (Transform* r = buscar(*c, nombre)) return r;
    return nullptr;
}

// Lowercases its own copy of the text, so `parte` must be given in lower case: "Swat_Head"
// contains "head".
bool contiene(std::string texto, const char* parte) {
    std::transform(texto.begin(), texto.end(), texto.begin(), [](unsigned char c) { return std::tolower(c); });
    return texto.find(parte) != std::string::npos;
}

// The espectro look: every head material becomes the balaclava, every other the urban camouflage.
void retexturar(Object& cuerpo) {
    for (Renderer* r : cuerpo.getAllInChildren<Renderer>(true)) {
        for (auto& m : r->materials) {
            if (!m) continue;
            bool cabeza = contiene(m->name, "head");
            std::shared_ptr<Material>& destino = cabeza ? Personaje::cabezaEspectro : Personaje::cuerpoEspectro;
            // The first material met of each kind is the base for the shared copy, and every later
            // espectro body reuses it. Changes go to the copy, so the plain swat look keeps its
            // own materials.
            if (!destino) {
                destino = m->copy();
                destino->name = cabeza ? "Espectro_cabeza" : "Espectro_cuerpo";
                std::string tex =
                    std::string("Personajes/Espectro/") + (cabeza ? "espectro_cabeza" : "espectro_cuerpo");
                // Without the texture file the copy keeps the one it came with.
                if (auto t = Resources::texture(tex)) destino->setTexture("_MainTex", t);
                if (destino->hasProperty("_SpecColor"))
                    destino->setColor("_SpecColor", vec4(0.12f, 0.12f, 0.12f, 1.0f));
                destino->setFloat("_Glossiness", 0.25f);
                if (destino->hasProperty("_GlossMapScale")) destino->setFloat("_GlossMapScale", 0.5f);
            }
            m = destino;
        }
    }
}

// --- The capsule fallback ---

Object& cuerpoCapsula(Transform* padre, vec4 color) {
    // The capsule hangs 0.9 up under an empty root, because Crear resets the root's local position
    // to zero and would otherwise lose that offset.
    Object& o = Scene::create("Personaje");
    o.transform().setParent(padre, false);
    Object& c = Mundo::Pieza(Mundo::Capsula, vec3(0.0f, 0.9f, 0.0f), vec3(0.5f, 0.9f, 0.5f),
                             Paleta::Opaco(color, 0.0f, 0.3f), false);
    c.setName("Capsula");
    c.transform().setParent(&o.transform(), false);
    return o;
}

} // namespace

// --- Creation ---

Personaje& Personaje::Crear(Transform* padre, const std::string& recurso, vec4 color, int capa, bool soloSombra,
                            bool brazalete) {
    // 1. The espectro look wears the swat model, retextured.
    bool espectro = recurso == "espectro";
    const Plantilla& p = plantilla(espectro ? "swat" : recurso);
    Object& o = p.usable ? p.modelo->instantiate(padre) : cuerpoCapsula(padre, color);
    if (p.usable && espectro) retexturar(o);

    // 2. Name and place.
    o.setName("Personaje_" + recurso);
    o.transform().setLocalPosition(vec3(0.0f));
    o.transform().setLocalRotation(quat(1.0f, 0.0f, 0.0f, 0.0f));

    // 3. The component.
    Personaje& b = o.add<Personaje>();
    b.capa = capa;
    b.soloSombra = soloSombra;
    // A random phase in [0, 10) keeps bodies standing side by side from swaying in step.
    b.fase = Random::global().value() * 10.0f;
    b.capsula = !p.usable;

    // 4. The animator with the shared controller; root motion off; only shadow-only bodies animate off screen.
    if (p.usable && p.rig) {
        std::vector<Transform*> huesos;
        // One entry per skeleton bone, in the skeleton's order; a name that is not found adds a
        // null, so later bones keep their index.
        for (const std::string& n : p.esqueleto.names) huesos.push_back(buscar(o.transform(), n));
        Animator& an = o.get<Animator>() ? *o.get<Animator>() : o.add<Animator>();
        an.setup(p.controlador, p.rig, p.esqueleto, std::move(huesos));
        an.applyRootMotion = false;
        float alto = p.esqueleto.hipsHeight();
        // Mover multiplies speeds by this ratio. With the clips' hips at 1.0 and this body's at
        // 0.8 it is 1.25, so 2 m/s is played as 2.5. A hip height near zero skips the division and
        // leaves the ratio at 1.
        if (alto > 0.01f) b.escalaPaso = std::clamp(p.controlador->source.hipsHeight() / alto, 0.25f, 4.0f);
        an.culling = soloSombra ? Animator::Culling::AlwaysAnimate : Animator::Culling::CullWhenInvisible;
        b.an = &an;
        Personaje* yo = &b;
        // Both callbacks hold a plain pointer to this body, so onDestroy has to clear them.
        an.onIK = [yo](int c) { yo->pasoIK(c); };
        an.onPosed = [yo] { yo->piesEnPendiente(); };
        b.humanoide = true;
    }

    // 5. The right shoulder, and the armband on the left upper arm.
    if (b.humanoide) {
        b.hombroD = b.an->bone(HumanBone::RightUpperArm);
        b.brazosRig = b.hombroD && b.an->bone(HumanBone::LeftUpperArm);
        Transform* brazo = b.an->bone(HumanBone::LeftUpperArm);
        Transform* ante = b.an->bone(HumanBone::LeftLowerArm);
        if (brazalete && brazo) {
            Object& banda =
                Mundo::Pieza(Mundo::Cilindro, vec3(0.0f), vec3(1.0f), Paleta::Opaco(color, 0.1f, 0.3f), false);
            banda.setName("Brazalete");
            banda.transform().setParent(brazo, false);
            vec3 a = brazo->position();
            // Just under halfway from shoulder to elbow; fromToRotation then lays the cylinder's
            // up axis along the arm. Without a forearm bone the band sits at the shoulder with the
            // bone's own rotation.
            vec3 pos = ante ? a + (ante->position() - a) * 0.45f : a;
            quat rot = ante ? math::fromToRotation(math::kUp, ante->position() - a) : brazo->rotation();
            banda.transform().setPositionAndRotation(pos, rot);
            // Dividing by the bone's world scale gives the band the same size on any rig: at a
            // bone scale of 0.01 the local width becomes 11.5, which is 0.115 in the world. The
            // lower bound avoids dividing by zero.
            float s = std::max(brazo->lossyScale().x, 0.0001f);
            banda.transform().setLocalScale(vec3(0.115f, 0.03f, 0.115f) / s);
        }
    }

    // 6. Layer, renderers, shadow-only drawing.
    o.setLayer(capa, true);
    for (Renderer* r : o.getAllInChildren<Renderer>(true)) {
        b.cuerpo.emplace_back(r);
        if (soloSombra) r->castShadows = ShadowMode::ShadowsOnly;
        if (auto* s = dynamic_cast<SkinnedMeshRenderer*>(r)) s->updateWhenOffscreen = soloSombra;
    }
    if (b.an) b.an->renderers = b.cuerpo;
    return b;
}

void Personaje::onDestroy() {
    // The animator is a separate component, and a callback left in place could call into this body
    // after it is gone.
    if (an) {
        an->onIK = nullptr;
        an->onPosed = nullptr;
    }
}

Transform* Personaje::Hueso(int humanBone) const {
    // The range is checked on the int, before it becomes a HumanBone.
    if (!an || humanBone < 0 || humanBone >= kHumanBoneCount) return nullptr;
    return an->bone(static_cast<HumanBone>(humanBone));
}

// --- Showing ---

void Personaje::Visible(bool v) {
    // Stored before mostrarArma runs, since that reads it: showing the body brings the weapon back
    // only if it is also alive, on the ground and not rolling, driving or in the middle of a
    // strike.
    visible = v;
    for (auto& r : cuerpo)
        if (Renderer* p = r.get()) p->setEnabled(v);
    mostrarArma();
}

void Personaje::SoloSombra(bool si) {
    // Crear sets the field and the renderers itself, so a call with the current value has nothing
    // to do.
    if (si == soloSombra) return;
    soloSombra = si;
    auto modo = si ? ShadowMode::ShadowsOnly : ShadowMode::On;
    for (auto& r : cuerpo)
        if (Renderer* p = r.get()) p->castShadows = modo;
    // The held weapon is not in `cuerpo`, so it is switched separately; one taken up later gets
    // its mode in PonerArma.
    if (Object* a = arma.get())
        for (Renderer* r : a->getAllInChildren<Renderer>(true)) r->castShadows = modo;
    for (auto& r : cuerpo)
        if (auto* s = dynamic_cast<SkinnedMeshRenderer*>(r.get())) s->updateWhenOffscreen = si;
    // A body drawn only as a shadow must keep animating while its mesh is out of view, or the
    // shadow would freeze.
    if (an) an->culling = si ? Animator::Culling::AlwaysAnimate : Animator::Culling::CullWhenInvisible;
}
