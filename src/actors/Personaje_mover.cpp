// Sections: per-frame parameters, actions, weapon, hits and death, IK, feet on uneven ground, hands, feet on
// slopes.
#include "actors/Personaje.h"

#include "platform/anim/Animator.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"
#include "player/ModelosArma.h"
#include "reglas/DefArma.h"
#include "world/Mundo.h"

#include <algorithm>
#include <cmath>

namespace {

// Parameter ids, made once from their names.
struct Ids {
    int vx = Animator::id("vx"), vz = Animator::id("vz"), ritmo = Animator::id("ritmo");
    int relajado = Animator::id("relajado"), disparo = Animator::id("disparo");
    int agachado = Animator::id("agachado"), muerto = Animator::id("muerto"), aire = Animator::id("aire");
    int atras = Animator::id("atras"), caida = Animator::id("caida"), paracaidas = Animator::id("paracaidas");
    int tendido = Animator::id("tendido"), rodar = Animator::id("rodar"), rodarLado = Animator::id("rodarLado");
    int girar = Animator::id("girar"), agachadoArriba = Animator::id("agachadoArriba");
    int caidaAlta = Animator::id("caidaAlta"), aterrizar = Animator::id("aterrizarRodando");
    int quieto = Animator::id("quieto"), manejando = Animator::id("manejando");
};

const Ids& ids() {
    static const Ids i;
    return i;
}

float duracion(const std::string& a) {
    if (a == "recargar") return 2.2f;
    if (a == "granada") return 1.1f;
    if (a == "golpe") return 0.9f;
    if (a == "impacto") return 0.55f;
    if (a == "disparar") return 0.25f;
    return -1.0f;
}

// The angle wrapped into (-180, 180].
float envolver(float g) {
    g = std::fmod(g, 360.0f);
    if (g > 180.0f) g -= 360.0f;
    if (g <= -180.0f) g += 360.0f;
    return g;
}

// A body whose origin is farther than this from the terrain stands on something else (m).
constexpr float kSobreTerreno = 0.3f;
// The hips never drop more than this for the feet (m): steeper ground than the legs can span stays as posed.
constexpr float kBajaMax = 0.35f;

float yawDe(quat q) {
    vec3 f = q * math::kForward;
    return std::atan2(f.x, f.z) * math::kRad2Deg;
}

} // namespace

// --- Per-frame parameters ---

void Personaje::Mover(vec3 velMundo, bool agachar, float mirar, bool enAire, bool caido, float dt) {
    float ahora = Time::now();
    bool vivoAntes = !muerto;
    pasoMover = std::max(dt, 0.0f);
    if (an) {
        const Ids& k = ids();
        // 1. Velocity in the body's frame.
        vec3 v = glm::inverse(transform().rotation()) * velMundo;
        float plano = glm::length(vec2(v.x, v.z));
        // 2. The hips turn toward the direction of travel (backwards travel turns them the other way round).
        float b = 0.0f;
        if (!enAire && !caido && !Tendido && !Rodando && !Manejando && plano > 0.6f) {
            float c = std::atan2(v.x, v.z) * math::kRad2Deg;
            if (std::abs(c) > 110.0f) c = envolver(c - 180.0f);
            b = std::clamp(c, -60.0f, 60.0f) * (agachar ? 0.75f : 1.0f);
        }
        cadera = math::moveTowardsAngle(cadera, b, 260.0f * dt);
        cadera = envolver(cadera);
        // 3. The legs walk in the hips' frame.
        // The clips were made on the soldier's legs: a body with longer legs covers more ground per step, so
        // its velocity is told in soldier strides and its feet keep to the ground instead of sliding.
        vec3 piernas = math::angleAxis(-cadera, math::kUp) * v * escalaPaso;
        float damp = std::max(dt, 0.0001f);
        an->setFloat(k.vx, piernas.x, 0.12f, damp);
        an->setFloat(k.vz, piernas.z, 0.12f, damp);
        // 4. Posture flags; the two air inputs are kept for steps 7 and 8, then cleared.
        bool libre = CaidaLibre, abierto = ConParacaidas;
        an->setBool(k.agachado, agachar);
        an->setBool(k.aire, enAire);
        an->setBool(k.caida, enAire && libre && !abierto);
        an->setBool(k.paracaidas, enAire && abierto);
        CaidaLibre = ConParacaidas = false;
        an->setBool(k.tendido, Tendido && !caido);
        an->setBool(k.rodar, Rodando && !caido);
        an->setInteger(k.rodarLado, Rodando ? LadoRodar : 0);
        an->setBool(k.manejando, Manejando && !caido);
        // 5. Relaxed pose and recent fire.
        float desde = ahora - ultimoDisparo;
        float metaRelajado = (desde > 3.0f && !agachar && !Tendido) ? 1.0f : 0.0f;
        relajado = math::moveTowards(relajado, metaRelajado, (relajado > 0.5f ? 4.0f : 1.5f) * dt);
        disparoF = math::moveTowards(disparoF, desde < 1.5f ? 1.0f : 0.0f, 4.0f * dt);
        an->setFloat(k.relajado, relajado);
        an->setFloat(k.disparo, disparoF);
        // 6. Standing still.
        float s = glm::length(vec2(velMundo.x, velMundo.z));
        an->setBool(k.quieto, s < 0.5f);
        // 7. A fast parachute landing rolls.
        if (enAire && abierto) rodandoAterrizaje = s > 3.5f;
        an->setBool(k.aterrizar, rodandoAterrizaje);
        // 8. Time in a plain fall.
        if (enAire && !abierto && !libre) {
            tAire += dt;
        } else if (!enAire) {
            tAire = 0.0f;
        }
        an->setBool(k.caidaAlta, tAire > 1.1f);
        // 9. The action layer's weight.
        if (an->layerCount() >= 2) {
            float meta = 0.0f;
            if (ahora < accionHasta && !caido && !enAire) meta = Manejando ? 0.0f : accion == "disparar" ? 0.45f : 1.0f;
            pesoArriba = math::moveTowards(pesoArriba, meta, 8.0f * dt);
            an->setLayerWeight(1, pesoArriba);
        }
        // 10. Turn rate and turning in place.
        float yaw = yawDe(transform().rotation());
        if (dt > 0.0001f) {
            float d = hayYawAntes ? envolver(yaw - yawAntes) : 0.0f;
            giroVel += std::clamp(8.0f * dt, 0.0f, 1.0f) * (d / dt - giroVel);
        }
        yawAntes = yaw;
        hayYawAntes = true;
        if (s < 0.3f && !enAire && !caido && !Rodando && !Manejando && (Tendido || !agachar) && ahora > girarHasta &&
            std::abs(giroVel) > 110.0f) {
            girar = giroVel > 0.0f ? 1 : -1;
            girarHasta = ahora + 0.7f;
        } else if (ahora > girarHasta - 0.45f) {
            girar = 0;
        }
        an->setInteger(k.girar, girar);
        // 11. Stride.
        velocidad = s;
        pasos += (agachar ? 2.4f : 1.7f) * s * dt;
        an->setFloat(k.ritmo, std::max(1.0f, s * escalaPaso / (agachar ? 1.95f : 6.9f)));
        // 12. The flinch fades.
        retroceso = math::moveTowards(retroceso, 0.0f, 4.0f * dt);
    }
    // 13. Death and revival; the rest of the posture.
    if (caido && vivoAntes) ocultarEn = ahora + 6.0f;
    if (!caido && !vivoAntes) {
        ocultarEn = 0.0f;
        Visible(true);
    }
    muerto = caido;
    if (an) an->setBool(ids().muerto, caido);
    aire = enAire;
    pitch = std::clamp(mirar, -LimitePitch, LimitePitch);
    agachado = math::moveTowards(agachado, agachar ? 1.0f : 0.0f, 5.0f * dt);
    // 14. The weapon shows on foot, alive and not rolling or driving.
    mostrarArma();
}

void Personaje::update(float) {
    if (ocultarEn > 0.0f && Time::now() >= ocultarEn) {
        ocultarEn = 0.0f;
        Visible(false);
    }
}

// --- Actions ---

bool Personaje::AccionEnCurso() const {
    return Time::now() < accionHasta;
}

void Personaje::Accion(const std::string& a, bool agachar) {
    if (!an || an->layerCount() < 2 || muerto) return;
    if (a == "impacto" && AccionEnCurso()) return;
    float d = duracion(a);
    if (d < 0.0f) return;
    an->setBool(ids().agachadoArriba, agachar);
    an->setTrigger(Animator::id(a));
    accion = a;
    accionHasta = Time::now() + d;
}

void Personaje::Disparo() {
    ultimoDisparo = Time::now();
    if (!AccionEnCurso()) Accion("disparar", false);
}

// --- Weapon ---

void Personaje::PonerArma(int tipo) {
    if (tipo == armaTipo || !DefArma::EsDeMano(tipo)) return;
    if (Object* viejo = arma.get()) Scene::destroy(*viejo);
    armaTipo = tipo;
    Object& m = ModelosArma::Crear(DefArma::De(tipo), &transform(), false);
    m.setLayer(capa, true);
    if (soloSombra)
        for (Renderer* r : m.getAllInChildren<Renderer>(true)) r->castShadows = ShadowMode::ShadowsOnly;
    arma = Ref<Object>(m);
    mostrarArma();
}

Transform* Personaje::Arma() const {
    Object* a = arma.get();
    return a ? &a->transform() : nullptr;
}

bool Personaje::ArmaVisible() const {
    Object* a = arma.get();
    return a && a->activeSelf();
}

std::optional<vec3> Personaje::Boca() const {
    if (!ArmaVisible()) return std::nullopt;
    return arma.get()->transform().position();
}

void Personaje::mostrarArma() {
    Object* a = arma.get();
    if (!a) return;
    bool golpeando = accion == "golpe" && AccionEnCurso() && pesoArriba > 0.5f;
    a->setActive(visible && !muerto && !aire && !Rodando && !Manejando && !golpeando);
}

// --- Hits and death ---

void Personaje::Impacto(vec3 desde) {
    vec3 d = transform().position() - desde;
    d.y = 0.0f;
    golpeDir = glm::length(d) < 0.03f ? -transform().forward() : glm::normalize(d);
    golpeDir.y = 0.0f;
    retroceso = 1.0f;
    Accion("impacto", false);
}

void Personaje::MorirDesde(vec3 origen) {
    if (!an) return;
    vec3 d = origen - transform().position();
    d.y = 0.0f;
    bool atras = glm::length(d) > 0.1f && glm::dot(glm::normalize(d), transform().forward()) < -0.2f;
    an->setBool(ids().atras, atras);
}

// --- IK ---

void Personaje::pasoIK(int capaIK) {
    if (!an) return;
    quat mira = transform().rotation() * math::euler(pitch, 0.0f, 0.0f);
    if (capaIK == 1) {
        if (pesoArriba < 0.01f) return;
        float der = -1.0f, izq = -1.0f;
        if (accion == "recargar" || accion == "disparar") der = 0.0f;
        if (accion == "granada" || accion == "disparar") izq = 0.0f;
        if (accion == "impacto") der = izq = -0.3f;
        float p = std::clamp(pesoArriba, 0.0f, 1.0f);
        manos(mira, 1.0f + der * p, 1.0f + izq * p);
        mostrarArma();
        return;
    }
    // Layer 0: look along the aim (and away from the last hit), turn the hips, hold the weapon.
    float h = 1.6f - 0.5f * std::clamp(agachado, 0.0f, 1.0f);
    float cuerpoPeso = aire                                ? 0.0f
                       : (Tendido || Rodando || Manejando) ? 0.1f
                                                           : 0.45f + std::abs(cadera) * 0.35f / 60.0f;
    an->setLookAtWeight(muerto ? 0.0f : 1.0f, cuerpoPeso, 0.9f, 0.0f, 0.5f);
    an->setLookAtPosition(transform().position() + vec3(0.0f, h, 0.0f) + 10.0f * (mira * math::kForward) +
                          4.0f * retroceso * golpeDir);
    if (std::abs(cadera) > 0.1f) an->setBodyRotation(math::angleAxis(cadera, math::kUp) * an->bodyRotation());
    piesEnSuelo();
    manos(mira, 1.0f, 1.0f);
}

// --- Feet on uneven ground ---

// The clips stand on flat ground at the owner's origin. On a slope the downhill foot would hang in the air
// and the uphill one sink: the hips drop as far as the lower foot's ground lies below the origin, and each
// foot is then carried up to its own ground by the leg IK, keeping the clip's lift of the foot. A body that
// stands on something else than the terrain (a floor, a crate) is left as the clip poses it.
void Personaje::piesEnSuelo() {
    const IkGoal metas[2] = {IkGoal::LeftFoot, IkGoal::RightFoot};
    const HumanBone huesos[2] = {HumanBone::LeftFoot, HumanBone::RightFoot};
    const HumanBone rodillas[2] = {HumanBone::LeftLowerLeg, HumanBone::RightLowerLeg};
    float dt = pasoMover;
    vec3 base = transform().position();
    bool apoyado = Mundo::I && !muerto && !aire && !soloSombra && !Tendido && !Rodando && !Manejando;
    if (apoyado) apoyado = std::abs(Mundo::I->Altura(base.x, base.z) - base.y) < kSobreTerreno;
    Transform* pies[2] = {an->bone(huesos[0]), an->bone(huesos[1])};
    float suelo[2] = {0.0f, 0.0f}; // each foot's ground height above (+) or below (-) the origin
    float meta = 0.0f;
    if (apoyado && pies[0] && pies[1]) {
        for (int i = 0; i < 2; ++i) {
            vec3 p = pies[i]->position();
            suelo[i] = Mundo::I->Altura(p.x, p.z) - base.y;
        }
        meta = std::clamp(-std::min(suelo[0], suelo[1]), 0.0f, kBajaMax);
    } else {
        apoyado = false;
    }
    // The hips ease down and up so a step onto a slope does not pop.
    bajada = math::moveTowards(bajada, meta, 1.5f * dt);
    if (bajada > 1e-4f) an->setBodyPosition(an->bodyPosition() - vec3(0.0f, bajada, 0.0f));
    pesoPies = math::moveTowards(pesoPies, apoyado ? 1.0f : 0.0f, 4.0f * dt);
    // The soles keep the clip's turn while the legs bend (the slope pass tilts them afterwards).
    for (int i = 0; i < 2; ++i) giroPie[i] = pies[i] ? pies[i]->rotation() : quat(1.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 2; ++i) {
        an->setIKRotationWeight(metas[i], 0.0f);
        an->setIKPositionWeight(metas[i], pesoPies);
        if (pesoPies <= 0.0f) continue;
        // Knees keep bending forward.
        if (Transform* r = an->bone(rodillas[i])) {
            an->setIKHintPosition(metas[i], r->position() + transform().forward() * 0.5f);
            an->setIKHintWeight(metas[i], pesoPies);
        }
        an->setIKOffset(metas[i], vec3(0.0f, (apoyado ? suelo[i] : 0.0f) + bajada, 0.0f));
    }
}

// --- Hands ---

void Personaje::manos(quat mira, float pesoDer, float pesoIzq) {
    // 1. Grip only with a weapon, alive, on the ground, not rolling or driving; lowered while relaxed.
    Object* a = arma.get();
    float g = (a && !muerto && !aire && !Rodando && !Manejando) ? 1.0f : 0.0f;
    if (relajado > 0.01f) mira = mira * math::euler(38.0f * relajado, -12.0f * relajado, 0.0f);
    // 2. Weights.
    an->setIKPositionWeight(IkGoal::RightHand, g * pesoDer);
    an->setIKRotationWeight(IkGoal::RightHand, 0.6f * g * pesoDer);
    an->setIKHintWeight(IkGoal::RightHand, 0.6f * g * pesoDer);
    an->setIKPositionWeight(IkGoal::LeftHand, g * pesoIzq);
    an->setIKRotationWeight(IkGoal::LeftHand, 0.6f * g * pesoIzq);
    an->setIKHintWeight(IkGoal::LeftHand, 0.6f * g * pesoIzq);
    if (g == 0.0f) return;
    // 3. Shoulder anchor.
    quat cuerpoRot = transform().rotation();
    vec3 A = hombroD ? hombroD->position() + cuerpoRot * vec3(-0.02f, -0.02f, 0.02f)
                     : transform().position() +
                           cuerpoRot * vec3(0.16f, 1.4f - 0.45f * std::clamp(agachado, 0.0f, 1.0f), 0.04f);
    // 4. Hold offset.
    const DefArma& def = DefArma::De(armaTipo);
    bool pistola = def.Tipo == TipoArma::Pistola;
    vec3 sujetar = pistola ? vec3(-0.12f, 0.02f, 0.42f) : vec3(0.0f, -0.06f, 0.26f);
    // 5. Sway.
    float w = std::clamp(velocidad / 5.0f, 0.0f, 1.0f);
    float t = Time::now();
    float paso = math::kPi * pasos;
    vec3 vaiven(0.014f * w * std::sin(paso) + 0.004f * (1.0f - w) * std::sin(1.1f * (t + fase)),
                0.006f * (1.0f - w) * std::sin(2.3f * (t + fase)) - 0.018f * w * std::abs(std::cos(paso)),
                -0.05f * retroceso);
    // 6. The trigger hand's point; the weapon hangs from it.
    vec3 R = A + mira * (sujetar + vaiven);
    vec3 delante = mira * math::kForward;
    a->transform().setPositionAndRotation(R + def.Agarre * delante, mira);
    // 7. Hand goals.
    an->setIKPosition(IkGoal::RightHand, R);
    an->setIKRotation(IkGoal::RightHand, mira * math::euler(0.0f, 0.0f, -90.0f));
    vec3 apoyo = pistola ? vec3(-0.03f, -0.01f, 0.02f) : vec3(-0.02f, -0.02f, def.Agarre - def.Delante);
    an->setIKPosition(IkGoal::LeftHand, R + mira * apoyo);
    an->setIKRotation(IkGoal::LeftHand, mira * math::euler(0.0f, 0.0f, 90.0f));
    // 8. Elbow hints.
    an->setIKHintPosition(IkGoal::RightHand, A + mira * vec3(0.25f, -0.3f, -0.05f));
    an->setIKHintPosition(IkGoal::LeftHand, A + mira * vec3(-0.45f, -0.3f, 0.15f));
}

// --- Feet on slopes ---

void Personaje::piesEnPendiente() {
    if (!an || !Mundo::I || muerto || aire || soloSombra) return;
    for (int i = 0; i < 2; ++i) {
        Transform* pie = an->bone(i == 0 ? HumanBone::LeftFoot : HumanBone::RightFoot);
        if (!pie) continue;
        if (pesoPies > 0.0f) pie->setRotation(math::slerp(pie->rotation(), giroPie[i], pesoPies));
        vec3 p = pie->position();
        auto h = [](float x, float z) { return Mundo::I->Altura(x, z); };
        float dx = h(p.x + 0.3f, p.z) - h(p.x - 0.3f, p.z);
        float dz = h(p.x, p.z + 0.3f) - h(p.x, p.z - 0.3f);
        vec3 n = glm::normalize(vec3(-dx, 0.6f, -dz));
        if (n.y > 0.999f) continue;
        quat giro = math::slerp(quat(1.0f, 0.0f, 0.0f, 0.0f), math::fromToRotation(math::kUp, n), 0.7f);
        pie->setRotation(giro * pie->rotation());
    }
}
