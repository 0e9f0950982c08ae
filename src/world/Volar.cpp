#include "world/Volar.h"

#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/util/Random.h"
#include "world/Mundo.h"

void Volar::Iniciar(vec3 velocidad, float vida, float g) {
    vel = velocidad;
    muere = Time::now() + vida;
    gravedad = g;
    giro = Random::global().insideUnitSphere() * 540.0f;
}

void Volar::update(float dt) {
    if (Time::now() >= muere) {
        Scene::destroy(object());
        return;
    }
    vel += vec3(0.0f, -gravedad * dt, 0.0f);
    vec3 p = transform().position() + vel * dt;
    // A damped bounce where the piece would go into the ground.
    if (Mundo* m = Mundo::I) {
        float suelo = m->Altura(p.x, p.z) + 0.05f;
        if (p.y < suelo) {
            p.y = suelo;
            vel *= vec3(0.5f, -0.3f, 0.5f);
            giro *= 0.5f;
        }
    }
    transform().setPosition(p);
    transform().rotate(giro * dt, false);
}
