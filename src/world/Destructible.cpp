/*
 * Wears down a crate's health and replaces the crate with debris when it runs out. Direct hits and
 * explosions both pass through Recibir, which holds the online check and is the one caller of
 * Romper, so new kinds of damage should enter there too.
 */
#include "world/Destructible.h"

#include "audio/Sonidos.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/util/Random.h"
#include "world/Mundo.h"
#include "world/Paleta.h"
#include "world/Volar.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Calling an empty std::function throws, so it is tested first; unset counts as offline.
bool enLinea() {
    return Destructible::EnLinea && Destructible::EnLinea();
}

} // namespace

void Destructible::Recibir(float dano, vec3 punto) {
    if (roto || enLinea()) return;
    Vida -= dano;
    Volar::Chispas(punto, math::normalizeSafe(punto - transform().position()), vec4(0.8f, 0.7f, 0.45f, 1.0f), 4);
    if (Vida <= 0.0f) Romper();
}

void Destructible::Romper() {
    // Set before anything else because the crate outlives this call until the scene frees it, and
    // further hits must not burst it twice.
    roto = true;
    Random& r = Random::global();
    const vec3 centro = transform().position();
    const vec3 s = transform().lossyScale();
    const float radio = 0.25f * glm::length(s);
    std::shared_ptr<Material> mat;
    if (auto* mr = object().get<MeshRenderer>()) mat = mr->material();

    for (int i = 0; i < 7; i++) {
        vec3 p = centro + radio * r.insideUnitSphere();
        vec3 tam(s.x * r.range(0.3f, 0.8f), s.y * 0.12f, s.z * r.range(0.15f, 0.35f));
        quat giro = math::euler(r.range(0.0f, 360.0f), r.range(0.0f, 360.0f), r.range(0.0f, 360.0f));
        Object& d = Mundo::Bloque(p, tam, giro, mat, true);
        d.setName("Astilla");
        RigidBody& rb = d.add<RigidBody>(0.6f);
        rb.addForce(5.0f * (r.insideUnitSphere() + vec3(0.0f, 1.2f, 0.0f)), ForceMode::Impulse);
        rb.addTorque(r.insideUnitSphere() * 4.0f, ForceMode::Impulse);
        Scene::destroy(d, r.range(6.0f, 9.0f));
    }
    Sonidos::SonarEn(Sonidos::GolpeSeco, centro, 0.9f, 0.7f);
    Volar::Chispas(centro, vec3(0.0f, 1.0f, 0.0f), vec4(0.7f, 0.6f, 0.4f, 1.0f), 12);
    Scene::destroy(object());
}

void Destructible::Explosion(vec3 p, float radio, float dano) {
    if (radio <= 0.0f) return;
    std::unordered_set<Destructible*> tocadas;
    for (Collider* c : Physics::overlapSphere(p, radio, Layers::kDefaultQuery, Triggers::Ignore)) {
        Destructible* d = c->object().get<Destructible>();
        // A crate with several colliders is hurt once, at the distance of whichever collider the
        // query lists first.
        if (!d || d->roto || !tocadas.insert(d).second) continue;
        vec3 centro = c->bounds().center();
        float dist = glm::length(centro - p);
        // With radio 4 and dano 100, a centre 2 m away takes 65. A large crate's centre can lie
        // outside the sphere, and the max stops far ones from gaining health.
        d->Recibir(dano * std::max(0.0f, 1.0f - 0.7f * dist / radio), centro);
    }
}
