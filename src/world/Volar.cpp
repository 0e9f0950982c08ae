/*
 * Iniciar turns a lifetime into a deadline on the game clock, update moves the piece by hand each
 * frame until that deadline, and Chispas builds cubes and launches each through Iniciar.
 */
#include "world/Volar.h"

#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/util/Random.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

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
            // With p.y already clamped, a fall at (4, -5, 0) leaves as (2, 1.5, 0): sideways speed
            // halves and 30% of the vertical speed returns upward.
            vel *= vec3(0.5f, -0.3f, 0.5f);
            giro *= 0.5f;
        }
    }
    transform().setPosition(p);
    transform().rotate(giro * dt, false);
}

void Volar::Chispas(vec3 p, vec3 normal, vec4 c, int cantidad) {
    Random& r = Random::global();
    // One material serves the whole burst.
    auto mat = Paleta::Brillo(vec4(c.x, c.y, c.z, 1.0f));
    for (int i = 0; i < cantidad; i++) {
        Object& o = Mundo::Pieza(Mundo::Cubo, p, vec3(r.range(0.04f, 0.08f)), mat, false);
        o.setName("Chispa");
        if (auto* mr = o.get<MeshRenderer>()) mr->castShadows = ShadowMode::Off;
        // With a unit normal, the random offset stays shorter than it, so the sum cannot cancel
        // and sparks leave the surface.
        vec3 dir = math::normalizeSafe(normal + 0.9f * r.insideUnitSphere());
        o.add<Volar>().Iniciar(dir * r.range(2.0f, 6.0f), 0.35f, 9.0f);
    }
}
