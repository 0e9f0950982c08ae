// The world every world test reads: one "Mundo" object, built as the valley unless a test rebuilds it
// (tests that switch biome build the valley again before they end).
#pragma once

#include "platform/res/ResourcePaths.h"
#include "platform/scene/Object.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Scene.h"
#include "player/PuntoArma.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

inline Mundo& MundoDePrueba() {
    // A Ref, because shutting the app down (the picture test) empties the scene.
    static Ref<Mundo> m;
    if (!m) {
        resources::addRoot(TARVOK_RESOURCES);
        Paleta::Cargar();
        PuntoArma::Instalar();
        m = &Scene::create("Mundo").add<Mundo>();
        m->Construir(Bioma::Valle());
        Scene::flushDestroys();
    }
    if (&m->Bioma() != &Bioma::Valle()) {
        m->Construir(Bioma::Valle());
        Scene::flushDestroys();
    }
    return *m;
}

// Objects with this name anywhere in the scene.
inline int Contar(const std::string& nombre) {
    int n = 0;
    for (Object* o : Scene::objects())
        if (!o->destroyed() && o->name() == nombre) n++;
    return n;
}
