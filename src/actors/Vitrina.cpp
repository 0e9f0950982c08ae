/*
 * Each late frame asks the owner's callback what to show, rebuilds the body only when its look or
 * colour index changes, then places the node relative to the main camera and animates the body.
 */
#include "actors/Vitrina.h"

#include "actors/Personaje.h"
#include "platform/render/Camera.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"
#include "player/Avatares.h"

#include <cmath>

void Vitrina::awake() {
    nodo = Ref<Object>(Scene::create("Vitrina"));
    nodo.get()->setActive(false);
}

void Vitrina::onDestroy() {
    if (Object* n = nodo.get()) Scene::destroy(*n);
}

Personaje* Vitrina::Cuerpo() const {
    Object* c = cuerpo.get();
    return c ? c->get<Personaje>() : nullptr;
}

void Vitrina::lateUpdate(float dt) {
    Object* n = nodo.get();
    if (!n) return;
    // With no callback set, the default choice has Mostrar false, so the node stays hidden.
    Eleccion e = Consultar ? Consultar() : Eleccion{};
    Camera* cam = Camera::main();
    bool mostrar = e.Mostrar && cam;
    n->setActive(mostrar);
    if (!mostrar) return;

    // A new look or colour rebuilds the body, rifle in hand.
    if (!cuerpo.get() || e.Avatar != avatarHecho || e.Color != colorHecho) {
        // Once cuerpo is reassigned below, the old body could no longer be reached to destroy it.
        if (Object* viejo = cuerpo.get()) Scene::destroy(*viejo);
        Personaje& p = Avatares::Construir(&n->transform(), e.Avatar, e.Rgba, 0, false);
        p.PonerArma(0);
        cuerpo = Ref<Object>(p.object());
        avatarHecho = e.Avatar;
        colorHecho = e.Color;
    }

    // Lower right of the view, 3.4 m deep, facing the camera and turning back and forth.
    float x = cam->aspect() > 1.9f ? 0.86f : 0.84f;
    vec3 pos = cam->viewportToWorldPoint(vec3(x, 0.2f, 3.4f));
    vec3 hacia = cam->transform().position() - pos;
    // Dropping the height difference keeps the body upright.
    hacia.y = 0.0f;
    float t = Time::now();
    // Swings between -5 and 75 degrees, about 10.5 s per cycle.
    quat giro = math::angleAxis(35.0f + 40.0f * std::sin(0.6f * t), math::kUp);
    n->transform().setPositionAndRotation(
        pos, giro * math::lookRotation(glm::length(hacia) > 1e-4f ? hacia : math::kForward));
    // Advances only while shown, so the sway resumes where it stopped.
    tiempo += dt;
    if (Personaje* p = Cuerpo()) p->Mover(vec3(0.0f), false, 6.0f * std::sin(0.8f * tiempo), false, false, dt);
}
