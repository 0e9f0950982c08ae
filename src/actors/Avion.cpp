// The drop plane: the art pack's model scaled to its length, or a fuselage, wings, tail and four engines of
// primitives, on the player's layer (the player's own rays ignore it), with its engine sound.
#include "actors/Avion.h"

#include "audio/Sonidos.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/res/Model.h"
#include "platform/res/Resources.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "player/Jugador.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <cmath>

Avion* Avion::I = nullptr;

Avion& Avion::Crear() {
    Object& o = Scene::create("Avion");
    o.setLayer(Jugador::CapaJugador);
    Avion& a = o.add<Avion>();
    // visible starts out true so that this first call gets past the guard in Ocultar() and really
    // deactivates the object.
    a.Ocultar();
    return a;
}

void Avion::awake() {
    I = this;
    Armar();
}

void Avion::onDestroy() {
    // A plane destroyed after another has registered leaves the newer one's pointer alone.
    if (I == this) I = nullptr;
}

void Avion::Armar() {
    Object& raiz = Scene::create("Cuerpo");
    raiz.transform().setParent(&transform(), false);
    cuerpo = &raiz;

    // 1. The art pack's plane: colliders off, its larger horizontal extent scaled to the plane's length,
    //    turned and centred on the origin.
    if (std::shared_ptr<Model> modelo = Resources::model("Vehiculos/avion")) {
        Bounds b = modelo->bounds();
        Object& m = modelo->instantiate(&raiz.transform());
        for (Collider* c : m.getAllInChildren<Collider>(true)) Scene::destroy(*c);
        // A box of 10 m by 4 m gives scale 40 / 10 = 4. An empty box counts as 1 m, and an extent
        // of 1 mm or less keeps scale 1 instead of dividing by almost zero.
        float mayor = b.empty() ? 1.0f : std::max(b.size().x, b.size().z);
        float escala = mayor > 0.001f ? Largo / mayor : 1.0f;
        quat giro = math::euler(0.0f, GiroModelo, 0.0f);
        m.transform().setLocalScale(vec3(escala));
        m.transform().setLocalRotation(giro);
        // Scale and turn act about the model's own origin, which moves the box centre to giro *
        // (center * escala); the negated offset brings it back. At scale 4 a centre of (0, 1, 0)
        // needs (0, -4, 0).
        m.transform().setLocalPosition(-(giro * (b.empty() ? vec3(0.0f) : b.center * escala)));
    } else {
        // 2. Primitives: body, dark parts and glass.
        auto casco = Paleta::Opaco(vec4(0.34f, 0.38f, 0.32f, 1.0f), 0.3f, 0.35f);
        auto oscuro = Paleta::Opaco(vec4(0.12f, 0.13f, 0.14f, 1.0f), 0.4f, 0.5f);
        auto vidrio = Paleta::Opaco(vec4(0.08f, 0.12f, 0.16f, 1.0f), 0.8f, 0.9f);
        auto pieza = [&](int forma, vec3 pos, vec3 escala, float giroX, const std::shared_ptr<Material>& mat) {
            Object& p = Mundo::Pieza(forma, vec3(0.0f), escala, mat, false);
            // Parented without keeping the world pose, then placed, so the positions below are
            // local to the body, with the nose towards +z.
            p.transform().setParent(&raiz.transform(), false);
            p.transform().setLocalPosition(pos);
            p.transform().setLocalRotation(math::euler(giroX, 0.0f, 0.0f));
            return &p;
        };
        pieza(Mundo::Capsula, vec3(0.0f), vec3(3.2f, 12.0f, 3.2f), 90.0f, casco);
        pieza(Mundo::Esfera, vec3(0.0f, 0.6f, 10.6f), vec3(2.4f, 1.2f, 2.2f), 0.0f, vidrio);
        pieza(Mundo::Cubo, vec3(0.0f, 1.2f, 1.5f), vec3(34.0f, 0.35f, 4.2f), 0.0f, casco);
        pieza(Mundo::Cubo, vec3(0.0f, 3.2f, -10.5f), vec3(0.35f, 5.0f, 3.4f), -12.0f, casco);
        pieza(Mundo::Cubo, vec3(0.0f, 1.2f, -11.0f), vec3(11.0f, 0.25f, 2.6f), 0.0f, casco);
        pieza(Mundo::Cubo, vec3(0.0f, -1.4f, -8.5f), vec3(2.4f, 0.2f, 4.0f), -25.0f, oscuro);
        for (float x : {-11.0f, -5.5f, 5.5f, 11.0f}) {
            // The cylinder, laid along z, reaches 1.6 m either side of 3.4, so its front is at 5.0
            // and the propeller at 5.1 turns just clear of it.
            pieza(Mundo::Cilindro, vec3(x, 0.8f, 3.4f), vec3(1.1f, 1.6f, 1.1f), 90.0f, oscuro);
            helices.emplace_back(pieza(Mundo::Cubo, vec3(x, 0.8f, 5.1f), vec3(4.2f, 0.25f, 0.08f), 0.0f, oscuro));
        }
    }
    // Done last, so that the parts added by either branch are covered too.
    raiz.setLayer(Jugador::CapaJugador, true);

    // 3. The engine: looping, mostly positional, heard from 25 m to 450 m.
    AudioSource& s = object().add<AudioSource>();
    s.setClip(Sonidos::Motor);
    s.setLoop(true);
    s.setSpatialBlend(0.85f);
    s.setDistanceRange(25.0f, 450.0f);
    s.setVolume(0.6f);
    motor = &s;
}

void Avion::Poner(vec3 pos, vec3 adelante) {
    float ahora = Time::now();
    // Only the change from hidden to shown starts the engine; a play() in each frame's call would
    // keep restarting it.
    if (!visible) {
        visible = true;
        object().setActive(true);
        if (AudioSource* s = motor.get(); s && s->clip()) s->play();
    }
    transform().setPosition(pos);
    // A vector shorter than about 0.03 gives no usable heading, so the plane keeps its last
    // rotation.
    if (glm::dot(adelante, adelante) > 0.001f) {
        quat rumbo = math::lookRotation(glm::normalize(adelante), math::kUp);
        // Multiplied on the right, the roll is about the plane's own z axis: 2 degrees each way,
        // one cycle in about 9 s.
        transform().setRotation(rumbo * math::euler(0.0f, 0.0f, 2.0f * std::sin(0.7f * ahora)));
    }
    float giro = std::fmod(1400.0f * ahora, 360.0f);
    for (const Ref<Object>& h : helices)
        if (Object* o = h.get()) o->transform().setLocalRotation(math::euler(0.0f, 0.0f, giro));
}

void Avion::Ocultar() {
    if (!visible) return;
    visible = false;
    if (AudioSource* s = motor.get()) s->stop();
    object().setActive(false);
}
