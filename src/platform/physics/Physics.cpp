// The Bullet world's life and the syncing of components with it.
//
// Sections: module state, world membership, syncing, lifecycle and hooks.
#include "platform/physics/Physics_local.h"

#include "platform/app/App.h"
#include "platform/scene/Object.h"
#include "platform/util/Log.h"

#include <algorithm>

namespace physics_internal {

// --- Module state ---

State& state() {
    // Never destroyed: components freed during static destruction must still find it.
    static State* s = new State();
    return *s;
}

World* existingWorld() {
    return state().world.get();
}

namespace {

// The bouncier surface decides the bounce, so a bouncy ball bounces on plain ground. Bullet passes null for
// a static collider when it applies the bounce of a continuous-detection contact.
btScalar combineRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return std::max(a ? a->getRestitution() : 0.0f, b ? b->getRestitution() : 0.0f);
}

btScalar combineFriction(const btCollisionObject* a, const btCollisionObject* b) {
    if (!a || !b) return a ? a->getFriction() : b ? b->getFriction() : 0.0f;
    return (a->getFriction() + b->getFriction()) * 0.5f;
}

void syncAll() {
    State& s = state();
    for (size_t i = 0; i < s.colliders.size(); i++) PhysicsAccess::syncCollider(*s.colliders[i]);
    for (size_t i = 0; i < s.bodies.size(); i++) PhysicsAccess::syncBody(*s.bodies[i]);
    for (Collider* c : s.freshColliders) PhysicsAccess::core(*c).fresh = false;
    for (RigidBody* b : s.freshBodies) PhysicsAccess::core(*b).fresh = false;
    s.freshColliders.clear();
    s.freshBodies.clear();
}

void teardown() {
    State& s = state();
    if (!s.world) return;
    for (Collider* c : s.colliders) {
        PhysicsAccess::removeObject(*c);
        PhysicsAccess::core(*c).posed = false;
    }
    for (RigidBody* b : s.bodies) PhysicsAccess::removeBody(*b);
    s.world.reset();
}

// Wakes sleeping dynamic bodies whose boxes touch the given one.
struct WakeCallback : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (btRigidBody* rb = btRigidBody::upcast(o); rb && !rb->isStaticOrKinematicObject() && !rb->isActive())
            rb->activate(true);
        return true;
    }
};

void stepHook(float dt) {
    Physics::step(dt);
}

} // namespace

World& world() {
    State& s = state();
    if (!s.world) {
        s.world = std::make_unique<World>();
        btDiscreteDynamicsWorld& d = s.world->dynamics;
        d.setGravity(toBt(s.gravity));
        // Static colliders are re-boxed only when they move, not at every step.
        d.setForceUpdateAllAabbs(false);
        // Fast bodies caught by continuous detection still bounce as their surface says.
        d.setApplySpeculativeContactRestitution(true);
        gCalculateCombinedRestitutionCallback = &combineRestitution;
        gCalculateCombinedFrictionCallback = &combineFriction;
        for (Collider* c : s.colliders) PhysicsAccess::core(*c).posed = false;
        syncAll();
    }
    return *s.world;
}

void prepareQuery() {
    State& s = state();
    world();
    if (s.freshColliders.empty() && s.freshBodies.empty()) return;
    // Placed once, at the first query after they were added; later moves wait for the step like any other.
    std::vector<Collider*> colliders;
    std::vector<RigidBody*> bodies;
    colliders.swap(s.freshColliders);
    bodies.swap(s.freshBodies);
    for (Collider* c : colliders) PhysicsAccess::core(*c).fresh = false;
    for (RigidBody* b : bodies) PhysicsAccess::core(*b).fresh = false;
    for (Collider* c : colliders) PhysicsAccess::syncCollider(*c);
    for (RigidBody* b : bodies) PhysicsAccess::syncBody(*b);
}

// --- World membership ---

void PhysicsAccess::addObject(Collider& c) {
    World& w = world(); // first, since making the world may add this collider itself
    ColliderCore& k = core(c);
    if (k.inWorld || !k.object || !k.shape) return;
    int flags =
        k.object->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                                          btCollisionObject::CF_NO_CONTACT_RESPONSE);
    int group = btBroadphaseProxy::StaticFilter;
    int mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
    int activation = ISLAND_SLEEPING;
    if (c.kind() == ColliderKind::Controller) {
        // Kinematic: dynamic bodies bounce off it; static geometry never pairs with it.
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        group = btBroadphaseProxy::KinematicFilter;
        mask = btBroadphaseProxy::DefaultFilter;
        activation = DISABLE_DEACTIVATION;
    } else if (c.isTrigger()) {
        // Pairs with nothing; only queries find it.
        flags |= btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
        group = btBroadphaseProxy::SensorTrigger;
        mask = 0;
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    }
    k.object->setCollisionFlags(flags);
    w.dynamics.addCollisionObject(k.object.get(), group, mask);
    k.object->forceActivationState(activation);
    k.inWorld = true;
    if (c.kind() != ColliderKind::Controller && !c.isTrigger()) wakeAround(*k.object);
}

void PhysicsAccess::removeObject(Collider& c) {
    ColliderCore& k = core(c);
    if (!k.inWorld) return;
    if (World* w = existingWorld()) {
        wakeAround(*k.object);
        w->dynamics.removeCollisionObject(k.object.get());
    }
    k.inWorld = false;
}

void PhysicsAccess::removeBody(RigidBody& b) {
    BodyCore& k = core(b);
    if (!k.inWorld) return;
    if (World* w = existingWorld()) w->dynamics.removeRigidBody(k.body.get());
    k.inWorld = false;
}

void PhysicsAccess::wakeAround(const btCollisionObject& o) {
    State& s = state();
    if (s.bodies.empty() || !s.world || !o.getCollisionShape()) return;
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    btVector3 margin(0.05f, 0.05f, 0.05f);
    WakeCallback cb;
    s.world->broadphase.aabbTest(lo - margin, hi + margin, cb);
}

// --- Syncing ---

void PhysicsAccess::syncCollider(Collider& c) {
    ColliderCore& k = core(c);
    if (k.body) return; // the body carries it
    bool want = k.shape && c.isActiveAndEnabled();
    if (!want) {
        removeObject(c);
        return;
    }
    const Transform& t = c.transform();
    uint32_t v = t.version();
    if (!k.posed || v != k.version) {
        if (t.lossyScale() != k.scale) {
            rebuildShape(c); // comes back here with the new shape
            return;
        }
        btTransform pose = shapePose(c);
        if (!finite(toVec(pose.getOrigin()))) {
            logging::warn(kTag, "\"" + c.object().name() + "\" has a position that is not finite; collider left out");
            removeObject(c);
            return;
        }
        k.object->setWorldTransform(pose);
        // No velocity either: a moved collider, controllers included, is placed, not swept.
        k.object->setInterpolationWorldTransform(pose);
        k.version = v;
        k.posed = true;
        if (k.inWorld) {
            world().dynamics.updateSingleAabb(k.object.get());
            // Bodies asleep against it (a crate on a moved platform, on a controller's head) fall again.
            if (!c.isTrigger()) wakeAround(*k.object);
        }
    }
    addObject(c);
}

void PhysicsAccess::syncBody(RigidBody& b) {
    BodyCore& k = core(b);
    bool active = b.isActiveAndEnabled();
    if (active != k.wanted || partsChanged(b) || (active && !k.parts.empty()) != k.inWorld) {
        rebuild(b);
        return;
    }
    if (!k.inWorld) return;
    const Transform& t = b.transform();
    uint32_t v = t.version();
    if (v == k.version) return;
    vec3 scale = t.lossyScale();
    for (Collider* p : k.parts) {
        if (core(*p).scale != scale) {
            rebuild(b);
            return;
        }
    }
    // Game code moved the object: teleport the body there, keeping its velocity.
    btTransform pose = bodyPose(b);
    if (!finite(toVec(pose.getOrigin()))) return;
    k.body->setCenterOfMassTransform(pose);
    world().dynamics.updateSingleAabb(k.body.get());
    k.body->activate(true);
    k.version = t.version();
}

} // namespace physics_internal

// --- Lifecycle and hooks ---

namespace Physics {

using namespace physics_internal;

void install() {
    App::Hooks& h = App::hooks();
    if (auto* f = h.physicsStep.target<void (*)(float)>(); f && *f == &stepHook) return;
    h.physicsStep = &stepHook;
    std::function<void()> previous = h.shutdown;
    h.shutdown = [previous] {
        Physics::shutdown();
        if (previous) previous();
    };
}

void step(float dt) {
    if (!std::isfinite(dt) || dt < 0.0f) {
        logging::warn(kTag, "step ignored: the frame time is not a positive number");
        return;
    }
    World& w = world();
    State& s = state();
    syncAll();
    // Our own fixed-step loop, so that forces added this frame act through every step it takes.
    s.accumulator += dt;
    int steps = 0;
    while (s.accumulator >= kFixedStep && steps < kMaxSubSteps) {
        for (RigidBody* b : s.bodies) PhysicsAccess::applyPending(*b);
        w.dynamics.stepSimulation(kFixedStep, 0, kFixedStep);
        s.accumulator -= kFixedStep;
        steps++;
    }
    if (s.accumulator >= kFixedStep) s.accumulator = std::fmod(s.accumulator, kFixedStep);
    if (steps > 0)
        for (RigidBody* b : s.bodies) PhysicsAccess::clearPending(*b);
    for (RigidBody* b : s.bodies) PhysicsAccess::writeBack(*b, s.accumulator);
}

void syncTransforms() {
    world();
    syncAll();
}

void reset() {
    teardown();
    State& s = state();
    s.accumulator = 0.0f;
    for (Collider* c : s.freshColliders) PhysicsAccess::core(*c).fresh = false;
    for (RigidBody* b : s.freshBodies) PhysicsAccess::core(*b).fresh = false;
    s.freshColliders.clear();
    s.freshBodies.clear();
}

void shutdown() {
    reset();
}

vec3 gravity() {
    return state().gravity;
}

void setGravity(vec3 g) {
    if (!finite(g)) {
        logging::warn(kTag, "gravity ignored: not a finite vector");
        return;
    }
    State& s = state();
    s.gravity = g;
    if (!s.world) return;
    s.world->dynamics.setGravity(toBt(g));
    for (RigidBody* b : s.bodies)
        if (PhysicsAccess::core(*b).inWorld) PhysicsAccess::core(*b).body->activate(true);
}

} // namespace Physics
