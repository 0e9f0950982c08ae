/*
 * Builds the soldier's two-layer animation controller and decides, from its parameters, which
 * state each layer should play. Cargar() fetches the asset once and hands its rig and clips to
 * Construir(), which declares the parameters, fills the state lists and attaches base() and
 * arriba() as the layers' choosers. The choosers read the parameters through cached ids and answer
 * with values of the enums in the header, so enum order, state order and parameter names have to
 * change together. base() depends on held values and the current state; arriba() consumes triggers
 * and lets an action run to its end.
 */
#include "actors/ControladorSoldado.h"

#include "actors/Rig.h"
#include "platform/anim/Animator.h"
#include "platform/res/Model.h"
#include "platform/res/Resources.h"
#include "platform/util/Log.h"

#include <cmath>

namespace {

// These names must match the ones Construir() declares, since the choosers reach the parameters
// only through these ids.
struct Ids {
    int vx = Animator::id("vx"), vz = Animator::id("vz"), ritmo = Animator::id("ritmo");
    int agachado = Animator::id("agachado"), muerto = Animator::id("muerto"), aire = Animator::id("aire");
    int atras = Animator::id("atras"), caida = Animator::id("caida"), paracaidas = Animator::id("paracaidas");
    int tendido = Animator::id("tendido"), rodar = Animator::id("rodar"), rodarLado = Animator::id("rodarLado");
    int girar = Animator::id("girar"), caidaAlta = Animator::id("caidaAlta");
    int aterrizar = Animator::id("aterrizarRodando"), quieto = Animator::id("quieto");
    int manejando = Animator::id("manejando");
    int disparar = Animator::id("disparar"), recargar = Animator::id("recargar"), granada = Animator::id("granada");
    int golpe = Animator::id("golpe"), impacto = Animator::id("impacto");
    int agachadoArriba = Animator::id("agachadoArriba");
};

// Built on first use and then shared, so the names are not looked up again for every body and
// frame.
const Ids& ids() {
    static const Ids i;
    return i;
}

// The order of the tests is the priority: the first condition that holds wins, so moving a line
// changes which state hides which. Driving, for example, hides a crouch that is still set.
LayerChoice base(Animator& a) {
    using C = ControladorSoldado;
    const Ids& k = ids();
    int ahora = a.currentState(0);
    auto elegir = [](int s, float fade = 0.2f) { return LayerChoice{s, fade, false}; };
    if (a.getBool(k.muerto)) {
        // Once fallen, the body stays in the fall it began.
        if (ahora == C::MuerteFrente || ahora == C::MuerteAtras) return elegir(ahora);
        // atras is read only when the fall begins; changing it afterwards can't swap one death for
        // the other.
        return elegir(a.getBool(k.atras) ? C::MuerteAtras : C::MuerteFrente, 0.12f);
    }
    if (a.getBool(k.manejando)) return elegir(C::Manejar, 0.25f);
    if (a.getBool(k.paracaidas)) return elegir(C::Paracaidas, 0.35f);
    if (a.getBool(k.caida)) return elegir(C::CaidaLibre, 0.4f);
    if (a.getBool(k.rodar)) {
        // A roll under way keeps its direction even if rodarLado changes before rodar is cleared.
        if (ahora == C::Rodar || ahora == C::RodarIzquierda || ahora == C::RodarDerecha) return elegir(ahora);
        int lado = a.getInteger(k.rodarLado);
        return elegir(lado < 0 ? C::RodarIzquierda : lado > 0 ? C::RodarDerecha : C::Rodar, 0.08f);
    }
    if (a.getBool(k.aire)) return elegir(a.getBool(k.caidaAlta) ? C::Caer : C::Saltar, 0.15f);
    // A fast parachute landing rolls out before anything else.
    if (ahora == C::Paracaidas && a.getBool(k.aterrizar)) return elegir(C::Aterrizar, 0.1f);
    // The landing has no parameter holding it, so it holds itself until its single pass reaches 1.
    // Death, driving, parachute, free fall, a roll or being in the air can still cut it short, as
    // they are tested earlier.
    if (ahora == C::Aterrizar && a.normalizedTime(0) < 1.0f) return elegir(C::Aterrizar);
    if (a.getBool(k.tendido)) return elegir(a.getBool(k.quieto) ? C::TendidoQuieto : C::Reptar, 0.3f);
    if (a.getBool(k.agachado)) return elegir(C::Agachado, 0.25f);
    int girar = a.getInteger(k.girar);
    // Turning in place needs quieto as well; a body that moves while girar is set falls through to
    // locomotion.
    if (girar != 0 && a.getBool(k.quieto)) return elegir(girar < 0 ? C::GirarIzquierda : C::GirarDerecha, 0.15f);
    return elegir(C::Locomocion, 0.2f);
}

LayerChoice arriba(Animator& a) {
    using C = ControladorSoldado;
    const Ids& k = ids();
    // Listed by priority. If recargar and disparar are both set, the reload is returned and
    // disparar is left unconsumed by this call.
    const std::pair<int, int> disparos[] = {{k.recargar, C::Recargar},
                                            {k.granada, C::Granada},
                                            {k.golpe, C::Golpe},
                                            {k.impacto, C::Impacto},
                                            {k.disparar, C::Disparar}};
    for (auto [trigger, estado] : disparos) {
        if (!a.consumeTrigger(trigger)) continue;
        // The trigger is the same for both reloads; the stance at the moment it is consumed picks
        // the clip, and standing up later doesn't change it.
        if (estado == C::Recargar && a.getBool(k.agachadoArriba)) estado = C::RecargarAgachado;
        return {estado, 0.08f, true};
    }
    int ahora = a.currentState(1);
    // An action that has played through gives way to Nada. Nada itself is left out of the test
    // because it loops and its time passes 1 as well.
    if (ahora != C::Nada && a.normalizedTime(1) >= 1.0f) return {C::Nada, 0.2f, false};
    return {ahora, 0.2f, false};
}

} // namespace

std::shared_ptr<const AnimatorController> ControladorSoldado::Construir(Skeleton rig, std::vector<AnimationClip> clips,
                                                                        std::string& error) {
    auto c = std::make_shared<AnimatorController>();
    c->source = std::move(rig);
    c->source.mapHumanoid();
    c->clips = std::move(clips);
    using P = ParameterType;
    for (const char* f : {"vx", "vz", "relajado", "disparo"}) c->addParameter(f, P::Float);
    // Starts at 1, not 0, because the blended states take their speed from it.
    c->addParameter("ritmo", P::Float, 1.0f);
    for (const char* b : {"agachado", "muerto", "aire", "atras", "caida", "paracaidas", "tendido", "rodar",
                          "agachadoArriba", "caidaAlta", "aterrizarRodando", "quieto", "manejando"})
        c->addParameter(b, P::Bool);
    c->addParameter("rodarLado", P::Int);
    c->addParameter("girar", P::Int);
    for (const char* t : {"disparar", "recargar", "granada", "golpe", "impacto"}) c->addParameter(t, P::Trigger);

    bool falta = false;
    // Only the first missing name goes into error. Building carries on with the index -1, and the
    // check at the end discards the result, so such a state is never played.
    auto clip = [&](const char* nombre) {
        int i = c->clip(nombre);
        if (i < 0 && !falta) {
            error = std::string("clip \"") + nombre + "\" missing";
            falta = true;
        }
        return i;
    };
    // velocidad is a parameter index, and -1 means that no parameter drives the speed.
    auto estado = [&](const char* nombre, const char* clipNombre, bool bucle = true, int velocidad = -1) {
        AnimatorState s;
        s.name = nombre;
        s.motion.clip = clip(clipNombre);
        s.loop = bucle;
        s.speedParameter = velocidad;
        return s;
    };
    // Looks up vx, vz and ritmo by name, so it must run after the parameters have been added.
    auto mezcla = [&](const char* nombre, std::vector<std::pair<const char*, vec2>> hijos) {
        AnimatorState s;
        s.name = nombre;
        s.motion.kind = Motion::Kind::Blend2D;
        s.motion.parameterX = c->parameter("vx");
        s.motion.parameterY = c->parameter("vz");
        for (auto& [n, p] : hijos) s.motion.children.push_back({clip(n), p});
        s.speedParameter = c->parameter("ritmo");
        return s;
    };
    // Positions of the clips on the vx/vz plane. Moving forward at 3.0 lies midway between andar
    // at 1.8 and trotar at 4.2; only forward motion has a clip as far out as 6.9.
    const float w = 1.8f, j = 4.2f, r = 6.9f, a = 1.95f;
    AnimatorLayer l0;
    l0.name = "Base";
    l0.ikPass = true;
    l0.choose = base;
    // base() returns positions in this list, so it must follow the Base enum entry by entry.
    // Aterrizar plays the same clip as Rodar but is a state of its own, which lets base() tell a
    // landing from an ordinary roll.
    l0.states = {
        mezcla("Locomocion", {{"quieto", {0, 0}},
                              {"andar", {0, w}},
                              {"trotar", {0, j}},
                              {"correr", {0, r}},
                              {"atras", {0, -w}},
                              {"atras_trote", {0, -j}},
                              {"izquierda", {-w, 0}},
                              {"derecha", {w, 0}},
                              {"izquierda_trote", {-j, 0}},
                              {"derecha_trote", {j, 0}}}),
        mezcla("Agachado", {{"agachado", {0, 0}},
                            {"agachado_andar", {0, a}},
                            {"agachado_atras", {0, -a}},
                            {"agachado_izquierda", {-a, 0}},
                            {"agachado_derecha", {a, 0}}}),
        estado("GirarIzquierda", "girar_izquierda"),
        estado("GirarDerecha", "girar_derecha"),
        estado("Tendido", "tendido"),
        estado("Reptar", "reptar"),
        estado("Rodar", "rodar", false),
        estado("RodarIzquierda", "rodar_izquierda", false),
        estado("RodarDerecha", "rodar_derecha", false),
        estado("Saltar", "saltar"),
        estado("Caer", "caer"),
        estado("CaidaLibre", "caida_libre"),
        estado("Paracaidas", "paracaidas"),
        estado("Manejar", "manejar"),
        estado("MuerteFrente", "muerte_frente", false),
        estado("MuerteAtras", "muerte_atras", false),
        estado("Aterrizar", "rodar", false),
    };
    AnimatorLayer l1;
    l1.name = "Arriba";
    l1.ikPass = true;
    l1.defaultWeight = 0.0f;
    l1.mask = {HumanBone::Spine};
    l1.choose = arriba;
    // Same order as the Arriba enum. The actions don't loop, so arriba() can see them finish; Nada
    // does.
    l1.states = {estado("Nada", "arriba"),
                 estado("Disparar", "disparar", false),
                 estado("Recargar", "recargar", false),
                 estado("Granada", "granada", false),
                 estado("Golpe", "golpe", false),
                 estado("Impacto", "impacto", false),
                 estado("RecargarAgachado", "recargar_agachado", false)};
    c->layers = {std::move(l0), std::move(l1)};
    if (falta) return nullptr;
    return c;
}

std::shared_ptr<const AnimatorController> ControladorSoldado::Cargar() {
    static bool cargado = false;
    static std::shared_ptr<const AnimatorController> controlador;
    if (cargado) return controlador;
    // Set before the attempt, so a failure is remembered too: later calls return null without
    // loading or warning again.
    cargado = true;
    std::shared_ptr<Model> m = Resources::model(Recurso);
    if (!m) {
        logging::warn("Personaje", std::string("falta el controlador \"") + Recurso + "\"");
        return nullptr;
    }
    std::string error;
    Skeleton rig = rig::DeNodos(*m);
    controlador = Construir(std::move(rig), rig::Clips(*m), error);
    if (!controlador) logging::warn("Personaje", std::string("\"") + Recurso + "\": " + error);
    return controlador;
}
