/*
 * Assembles the beacon from primitives and runs its one-way change from amber to green. Crear()
 * keeps the lamp and beam materials in the component, and Avanzar() later recolours those same
 * materials, so no part has to be looked up again. Progreso decides the state: it grows until
 * Activa() holds, and the call that gets it there makes the change.
 */
#include "actors/Baliza.h"

#include "audio/Sonidos.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "player/Jugador.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <algorithm>

namespace {

const vec4 kLuzColor{1.0f, 0.6f, 0.15f, 1.0f};
const vec4 kLuzEmision{1.8f, 0.9f, 0.2f, 1.0f};
const vec4 kHazColor{1.0f, 0.6f, 0.2f, 0.25f};
const vec4 kVerdeColor{0.3f, 1.0f, 0.4f, 1.0f};
const vec4 kVerdeEmision{0.3f, 1.8f, 0.4f, 1.0f};
const vec4 kHazVerde{0.3f, 1.0f, 0.45f, 0.3f};

} // namespace

Baliza& Baliza::Crear(vec3 p) {
    Object& o = Scene::create("Baliza");
    o.transform().setPosition(p);
    Baliza& b = o.add<Baliza>();

    auto cuerpo = Paleta::Opaco(vec4(0.3f, 0.32f, 0.35f, 1.0f), 0.6f, 0.5f);
    // The lamp's material is a copy of the emissive recipe: it turns green alone.
    b.luz = Paleta::Emisivo(kLuzColor, kLuzEmision)->copy();
    b.haz = Paleta::Brillo(kHazColor, true);

    auto parte = [&o](int forma, vec3 desplazamiento, vec3 tam, std::shared_ptr<Material> m, bool colision) {
        Object& pieza = Mundo::Pieza(forma, o.transform().position() + desplazamiento, tam, std::move(m), colision);
        // The piece was created at a world position, so parenting has to keep its world pose.
        pieza.transform().setParent(&o.transform(), true);
        return &pieza;
    };
    parte(Mundo::Cilindro, vec3(0.0f, 0.15f, 0.0f), vec3(2.2f, 0.15f, 2.2f), cuerpo, true);
    parte(Mundo::Cubo, vec3(0.0f, 1.4f, 0.0f), vec3(0.5f, 2.6f, 0.5f), cuerpo, true);
    parte(Mundo::Esfera, vec3(0.0f, 2.9f, 0.0f), vec3(0.7f), b.luz, false)->setName("Luz");
    // A cylinder's y scale is half its height: centred at 30 m with 28, the beam runs from 2 m to
    // 58 m above the ground.
    Object* haz = parte(Mundo::Cilindro, vec3(0.0f, 30.0f, 0.0f), vec3(0.6f, 28.0f, 0.6f), b.haz, false);
    haz->setName("Haz");
    if (MeshRenderer* r = haz->get<MeshRenderer>()) r->castShadows = ShadowMode::Off;
    return b;
}

void Baliza::Avanzar(float cuanto) {
    // With the second check below, this lets the colours, chime and notice happen once, in the
    // call that reaches 1.
    if (Activa()) return;
    Progreso = std::min(1.0f, Progreso + cuanto);
    if (!Activa()) return;
    luz->setColor("_EmissionColor", kVerdeEmision);
    luz->setColor(kVerdeColor);
    haz->setColor(kHazVerde);
    Sonidos::Sonar(Sonidos::EscudoRecarga, 0.8f, 1.3f);
    if (Jugador::Enlaces.Aviso) Jugador::Enlaces.Aviso("BALIZA ACTIVADA");
}
