// What the body tests share: the art pack on the resource path, the palette and the valley (for the ground
// heights the feet read), built once.
#pragma once

#include "platform/res/ResourcePaths.h"
#include "platform/scene/Object.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "player/PuntoArma.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

inline Mundo& ValleDePrueba() {
    static Ref<Mundo> m;
    if (!m) {
        resources::addRoot(TARVOK_RESOURCES);
        Paleta::Cargar();
        PuntoArma::Instalar();
        m = &Scene::create("Mundo").add<Mundo>();
        m->Construir(Bioma::Valle());
        Scene::flushDestroys();
    }
    return *m;
}

// Advances the clock and runs the scene's steps as the frame loop does.
inline void Paso(float dt) {
    Time::advance(dt);
    Scene::update(dt);
    Scene::lateUpdate(dt);
    Scene::flushDestroys();
}

// Objects with this name anywhere in the scene.
inline int Contar(const std::string& nombre) {
    int n = 0;
    for (Object* o : Scene::objects())
        if (!o->destroyed() && o->name() == nombre) n++;
    return n;
}
