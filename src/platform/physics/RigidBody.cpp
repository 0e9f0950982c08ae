// Rigid bodies: gathering colliders into a compound, settings, forces and the pose write-back.
//
// Sections: motion state, PhysicsAccess (bodies), RigidBody.
#include "platform/physics/Physics_local.h"

#include "platform/scene/Object.h"
#include "platform/util/Log.h"

#include <LinearMath/btTransformUtil.h>

#include <algorithm>
#include <cmath>

using namespace physics_internal;

namespace {

// Bullet reads mass 0 as immovable, so a positive floor keeps a non-kinematic body dynamic.
constexpr float kMinMass = 0.001f;
constexpr float kSleepLinear = 0.15f;  // m/s under which a body may fall asleep
constexpr float kSleepAngular = 0.15f; // rad/s

// Bullet damps by (1 − d)^dt; this d gives e^(−drag × dt).
float bulletDamping(float perSecond) {
    // Drag 1 gives d = 0.632, and a step of 0.02 s then keeps 0.368^0.02 = 0.98 of the speed. A
    // negative drag counts as 0, so damping cannot add speed.
    return 1.0f - std::exp(-std::max(perSecond, 0.0f));
}

// A dynamic body cannot hold a triangle mesh: it collides as the hull of the mesh's vertices.
std::unique_ptr<btCollisionShape> hullOf(const MeshCollider& m, vec3 scale) {
    // The scale is baked into the points because the compound's child transform holds only
    // rotation and position. An incomplete triple at the end of the positions is ignored.
    auto hull = std::make_unique<btConvexHullShape>();
    const MeshData& d = PhysicsAccess::data(*m.mesh());
    for (size_t i = 0; i + 2 < d.positions.size(); i += 3)
        hull->addPoint(btVector3(d.positions[i] * scale.x, d.positions[i + 1] * scale.y, d.positions[i + 2] * scale.z),
                       false);
    // Each addPoint was told not to update the bounds, so they are computed once here, after the
    // last point.
    hull->recalcLocalAabb();
    hull->optimizeConvexHull();
    return hull;
}

} // namespace

// --- Motion state ---

void BodyMotion::getWorldTransform(btTransform& pose) const {
    // Bullet asks for this pose when the body is constructed and again in every step while it is
    // kinematic, which is how the object's transform drives a kinematic body.
    pose = PhysicsAccess::bodyPose(*owner_);
}

// Left empty because writeBack carries the pose to the transform, where it can extrapolate and
// skip resting bodies.
void BodyMotion::setWorldTransform(const btTransform&) {}

// --- PhysicsAccess: bodies ---

btTransform PhysicsAccess::bodyPose(const RigidBody& b) {
    const Transform& t = b.transform();
    return btTransform(toBt(t.rotation()), toBt(t.position()));
}

// Creates the Bullet objects once; a second call returns at the registered check. The motion state
// must exist before the body, whose constructor reads the starting pose from it. The inertia of
// (1, 1, 1) only lasts until rebuild reaches applySettings.
void PhysicsAccess::attach(RigidBody& b) {
    State& s = state();
    BodyCore& k = core(b);
    if (k.registered) return;
    world();
    k.motion = std::make_unique<BodyMotion>(b);
    k.compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(b.mass(), k.motion.get(), k.compound.get(), btVector3(1, 1, 1));
    k.body = std::make_unique<btRigidBody>(info);
    k.body->setUserPointer(&b);
    k.body->setUserIndex(kOwnerBody);
    k.registered = true;
    // The slot is the body's index in the list, which lets release remove it without a search.
    k.slot = s.bodies.size();
    s.bodies.push_back(&b);
    rebuild(b);
}

// Reached from both onDestroy and the destructor. The second call finds registered false and
// resets pointers that are already null, so it does nothing.
void PhysicsAccess::release(RigidBody& b) {
    if (!b.core_) return;
    BodyCore& k = core(b);
    if (k.registered) {
        State& s = state();
        removeBody(b);
        k.registered = false;
        // Removal moves the last body into the gap: releasing A from A, B, C leaves C, B, and C's
        // slot becomes 0. If this body is itself the last, it is written over itself and popped.
        if (k.slot < s.bodies.size() && s.bodies[k.slot] == &b) {
            RigidBody* last = s.bodies.back();
            s.bodies[k.slot] = last;
            core(*last).slot = k.slot;
            s.bodies.pop_back();
        }
        k.slot = kNoSlot;
        if (k.fresh) {
            std::erase(s.freshBodies, &b);
            k.fresh = false;
        }
        // Its colliders become static ones (unless their object is going too).
        std::vector<Collider*> former = std::move(k.parts);
        k.parts.clear();
        for (Collider* p : former) {
            ColliderCore& pc = core(*p);
            pc.body = nullptr;
            pc.child = -1;
            pc.posed = false;
        }
        // A separate loop, so that every collider has let go of the body before the first one is
        // synced.
        for (Collider* p : former) syncCollider(*p);
    }
    // The order matters because Bullet holds raw pointers: the body points to its shape and motion
    // state, and the compound to the hulls. Each user goes before what it uses.
    k.body.reset();
    k.compound.reset();
    k.hulls.clear();
    k.motion.reset();
}

// Both tests are needed. If one part stops being eligible while another collider becomes so, the
// counts still match, and only the first loop notices.
bool PhysicsAccess::partsChanged(const RigidBody& b) {
    const BodyCore& k = core(b);
    for (Collider* p : k.parts)
        if (!eligiblePart(*p)) return true;
    size_t eligible = 0;
    for (Collider* c : b.object().getAll<Collider>())
        if (eligiblePart(*c)) eligible++;
    return eligible != k.parts.size();
}

// Brings the Bullet body in line with the object's current colliders, scale, kind and enabled
// state. Before attach it does nothing, so settings made earlier are simply stored and picked up
// then.
void PhysicsAccess::rebuild(RigidBody& b) {
    BodyCore& k = core(b);
    if (!k.registered) return;
    World& w = world();
    // Bullet fixes the collision groups when a body is added, so a change of kind needs the body
    // taken out and added again.
    removeBody(b);

    std::vector<Collider*> former = std::move(k.parts);
    k.parts.clear();
    for (Collider* p : former) {
        ColliderCore& pc = core(*p);
        pc.body = nullptr;
        pc.child = -1;
        pc.posed = false;
    }

    // Gather the object's solid colliders; the old compound and hulls live until the body holds the new one.
    k.wanted = b.isActiveAndEnabled();
    auto compound = std::make_unique<btCompoundShape>();
    std::vector<std::unique_ptr<btCollisionShape>> hulls;
    if (k.wanted) {
        vec3 scale = b.transform().lossyScale();
        for (Collider* c : b.object().getAll<Collider>()) {
            if (!eligiblePart(*c)) continue;
            ColliderCore& pc = core(*c);
            removeObject(*c);
            // Shapes are built for one scale and reused until the object's scale differs from it.
            if (pc.scale != scale) buildShape(*c);
            if (!pc.shape) continue;
            btCollisionShape* shape = pc.shape.get();
            if (!b.isKinematic() && c->kind() == ColliderKind::Heightfield) {
                logging::warn(kTag, "\"" + b.object().name() + "\": a heightfield cannot move; left static");
                continue;
            }
            if (!b.isKinematic() && c->kind() == ColliderKind::Mesh) {
                hulls.push_back(hullOf(static_cast<const MeshCollider&>(*c), glm::abs(pc.scale)));
                shape = hulls.back().get();
            }
            // The offset is scaled here because a Bullet transform has no scale: offset (0, 1, 0)
            // under scale (2, 3, 2) puts the child at (0, 3, 0).
            compound->addChildShape(btTransform(btQuaternion::getIdentity(), toBt(pc.offset * pc.scale)), shape);
            pc.body = &b;
            // Taken before the push, so the child number is the collider's index in both the
            // compound and parts.
            pc.child = static_cast<int>(k.parts.size());
            k.parts.push_back(c);
        }
    }
    // One centred collider is the body's own shape: Bullet sweeps only convex bodies for continuous detection.
    btCollisionShape* bodyShape = compound.get();
    // An offset collider must stay in the compound, since using its shape directly would move it
    // onto the object's origin.
    if (k.parts.size() == 1 && core(*k.parts[0]).offset == vec3(0.0f)) bodyShape = compound->getChildShape(0);
    k.body->setCollisionShape(bodyShape);
    k.compound = std::move(compound);
    k.hulls = std::move(hulls);

    // Must follow the new parts and compound, from which it takes the inertia, sweep size and
    // surface.
    applySettings(b);
    btTransform pose = bodyPose(b);
    k.body->setCenterOfMassTransform(pose);
    // Records the transform version this pose came from, so that it does not count as a later
    // change.
    k.version = b.transform().version();
    // A disabled body, one without parts or one at a non-finite position stays out of the world
    // but keeps its Bullet object, so its settings and velocity can still be set.
    if (k.wanted && !k.parts.empty() && finite(toVec(pose.getOrigin()))) {
        // The exclusive or clears the listed groups from the full mask. Kinematic bodies skip
        // static and other kinematic ones, as neither side could be pushed; dynamic bodies skip
        // only sensor triggers.
        if (b.isKinematic())
            w.dynamics.addRigidBody(k.body.get(), btBroadphaseProxy::KinematicFilter,
                                    btBroadphaseProxy::AllFilter ^
                                        (btBroadphaseProxy::StaticFilter | btBroadphaseProxy::KinematicFilter |
                                         btBroadphaseProxy::SensorTrigger));
        else
            w.dynamics.addRigidBody(k.body.get(), btBroadphaseProxy::DefaultFilter,
                                    btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::SensorTrigger);
        // Adding resets the activation of kinematic bodies; they must never sleep.
        if (b.isKinematic())
            k.body->forceActivationState(DISABLE_DEACTIVATION);
        else
            k.body->activate(true);
        k.inWorld = true;
    }
    // The flag keeps a body from being listed twice when it is rebuilt again before the list is
    // emptied.
    if (!k.fresh) {
        k.fresh = true;
        state().freshBodies.push_back(&b);
    }

    // Colliders that left the compound go back to being static ones.
    for (Collider* p : former)
        if (!core(*p).body) syncCollider(*p);
}

// Pushes every setting at once, so the setters may be called in any order. Without a Bullet body
// it returns, and rebuild applies the stored values later.
void PhysicsAccess::applySettings(RigidBody& b) {
    BodyCore& k = core(b);
    if (!k.body) return;
    btRigidBody& rb = *k.body;

    btVector3 inertia(0, 0, 0);
    if (!b.isKinematic()) {
        if (k.parts.size() == 1 && core(*k.parts[0]).offset == vec3(0.0f))
            k.compound->getChildShape(0)->calculateLocalInertia(b.mass(), inertia);
        else if (!k.parts.empty())
            k.compound->calculateLocalInertia(b.mass(), inertia);
        else
            inertia = btVector3(1, 1, 1) * b.mass();
        rb.setMassProps(b.mass(), inertia);
    } else {
        rb.setMassProps(0.0f, inertia);
    }
    // Comes after setMassProps, which itself marks a body of mass 0 as static; a kinematic body
    // must carry only the kinematic flag.
    int flags =
        rb.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (b.isKinematic()) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.setCollisionFlags(flags);
    // Forced, because Bullet ignores an ordinary state change while deactivation is disabled.
    if (b.isKinematic())
        rb.forceActivationState(DISABLE_DEACTIVATION);
    else if (rb.getActivationState() == DISABLE_DEACTIVATION)
        rb.forceActivationState(ACTIVE_TAG);

    rb.setDamping(bulletDamping(b.drag()), bulletDamping(b.angularDrag()));
    // Without the flag, adding the body to the world would give it the world's gravity again.
    if (b.useGravity() && !b.isKinematic()) {
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(toBt(state().gravity));
    } else {
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }

    // Continuous detection sweeps a sphere held inside the body whenever a step moves it further than that
    // sphere's radius; slower bodies cannot skip a surface and bounce exactly by the discrete contacts.
    if (b.continuous() && !k.parts.empty()) {
        // Half extents of 0.5, 0.1 and 0.5 give a threshold of 0.1 and a swept radius of 0.08. The
        // floor of 0.001 matters because a threshold of 0 turns sweeping off.
        btVector3 lo, hi;
        k.body->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 half = (hi - lo) * 0.5f;
        float inner = std::max(std::min(half.x(), std::min(half.y(), half.z())), 0.001f);
        rb.setCcdMotionThreshold(inner);
        rb.setCcdSweptSphereRadius(inner * 0.8f);
    } else {
        rb.setCcdMotionThreshold(0.0f);
        rb.setCcdSweptSphereRadius(0.0f);
    }

    rb.setAngularFactor(b.freezeRotation() ? 0.0f : 1.0f);
    PhysicsMaterial m = k.parts.empty() ? PhysicsMaterial{} : k.parts[0]->material();
    rb.setFriction(std::max(m.friction, 0.0f));
    rb.setRestitution(std::clamp(m.bounciness, 0.0f, 1.0f));
    rb.setSleepingThresholds(kSleepLinear, kSleepAngular);
    // setMassProps changes only the local inertia; this brings the world-space tensor, which
    // addTorque reads, up to date.
    rb.updateInertiaTensor();
}

// Leaves the sums in place, so a call before each of several steps applies the same push to all of
// them, until clearPending ends it.
void PhysicsAccess::applyPending(RigidBody& b) {
    BodyCore& k = core(b);
    if (!k.inWorld || (k.force.isZero() && k.torque.isZero())) return;
    k.body->applyCentralForce(k.force);
    k.body->applyTorque(k.torque);
}

void PhysicsAccess::clearPending(RigidBody& b) {
    BodyCore& k = core(b);
    k.force.setZero();
    k.torque.setZero();
}

// Moves the simulated pose to the transform, carried forward by the given seconds at the current
// velocities. The extrapolation works on a copy, so the simulation itself is unaffected.
void PhysicsAccess::writeBack(RigidBody& b, float ahead) {
    BodyCore& k = core(b);
    if (!k.inWorld || b.isKinematic()) return;
    bool awake = k.body->isActive();
    // A body that has just fallen asleep is written once more, without extrapolation, so the
    // transform ends exactly at the resting pose. After that it is skipped until it wakes.
    if (!awake && !k.moving) return;
    k.moving = awake;
    btTransform pose = k.body->getWorldTransform();
    if (awake && ahead > 0.0f)
        btTransformUtil::integrateTransform(pose, k.body->getLinearVelocity(), k.body->getAngularVelocity(), ahead,
                                            pose);
    vec3 p = toVec(pose.getOrigin());
    quat r = toQuat(pose.getRotation());
    if (!finite(p) || !finite(r)) return;
    Transform& t = b.transform();
    t.setPositionAndRotation(p, r);
    // Read after the write, so that the body's own movement is not taken for a teleport by game
    // code.
    k.version = t.version();
}

// --- RigidBody ---

RigidBody::RigidBody(float mass) : mass_(std::max(mass, kMinMass)), core_(std::make_unique<BodyCore>()) {}

RigidBody::~RigidBody() {
    PhysicsAccess::release(*this);
}

void RigidBody::awake() {
    PhysicsAccess::attach(*this);
}

void RigidBody::onDestroy() {
    PhysicsAccess::release(*this);
}

void RigidBody::setMass(float kg) {
    // Infinity or NaN keeps the old mass, while 0 or −5 becomes 0.001.
    mass_ = std::isfinite(kg) ? std::max(kg, kMinMass) : mass_;
    PhysicsAccess::applySettings(*this);
}

void RigidBody::setDrag(float perSecond) {
    drag_ = std::max(perSecond, 0.0f);
    PhysicsAccess::applySettings(*this);
}

void RigidBody::setAngularDrag(float perSecond) {
    angularDrag_ = std::max(perSecond, 0.0f);
    PhysicsAccess::applySettings(*this);
}

void RigidBody::setUseGravity(bool on) {
    useGravity_ = on;
    PhysicsAccess::applySettings(*this);
}

void RigidBody::setKinematic(bool on) {
    if (kinematic_ == on) return;
    kinematic_ = on;
    // Its collision group and shapes (hulls) change with the kind.
    PhysicsAccess::rebuild(*this);
}

void RigidBody::setContinuous(bool on) {
    continuous_ = on;
    PhysicsAccess::applySettings(*this);
}

void RigidBody::setFreezeRotation(bool on) {
    freezeRotation_ = on;
    // The angular factor set below only blocks new spin, so the present spin has to be stopped
    // here.
    if (on && core_->body) core_->body->setAngularVelocity(btVector3(0, 0, 0));
    PhysicsAccess::applySettings(*this);
}

void RigidBody::setEnabled(bool on) {
    if (enabled() == on) return;
    // Must come before rebuild, which reads the enabled state; when off, the parts are let go and
    // become static colliders.
    Component::setEnabled(on);
    PhysicsAccess::rebuild(*this);
}

vec3 RigidBody::velocity() const {
    return core_->body ? toVec(core_->body->getLinearVelocity()) : vec3(0.0f);
}

// Ignored before awake and not remembered. The body is woken because a sleeping one would not move
// with its new velocity.
void RigidBody::setVelocity(vec3 v) {
    if (!core_->body || !finite(v)) return;
    core_->body->setLinearVelocity(toBt(v));
    core_->body->activate(true);
}

vec3 RigidBody::angularVelocity() const {
    return core_->body ? toVec(core_->body->getAngularVelocity()) : vec3(0.0f);
}

void RigidBody::setAngularVelocity(vec3 w) {
    if (!core_->body || !finite(w)) return;
    core_->body->setAngularVelocity(toBt(w));
    core_->body->activate(true);
}

// Force and Acceleration add to sums that applyPending hands to Bullet, while the other modes
// change the velocity at once. On a 2 kg body, 10 along x adds 5 m/s as Impulse and 10 m/s as
// VelocityChange.
void RigidBody::addForce(vec3 force, ForceMode mode) {
    btRigidBody* rb = core_->body.get();
    if (!rb || kinematic_ || !finite(force)) return;
    btVector3 f = toBt(force);
    switch (mode) {
    case ForceMode::Force:
        core_->force += f;
        break;
    case ForceMode::Acceleration:
        core_->force += f * mass_;
        break;
    case ForceMode::Impulse:
        rb->applyCentralImpulse(f);
        break;
    case ForceMode::VelocityChange:
        rb->setLinearVelocity(rb->getLinearVelocity() + f * rb->getLinearFactor());
        break;
    }
    rb->activate(true);
}

void RigidBody::addForceAtPosition(vec3 force, vec3 worldPoint, ForceMode mode) {
    btRigidBody* rb = core_->body.get();
    if (!rb || kinematic_ || !finite(force) || !finite(worldPoint)) return;
    // The lever arm runs from the centre of mass. A force of (0, 0, 10) applied 2 m along +x gives
    // the torque (0, −20, 0).
    btVector3 arm = toBt(worldPoint) - rb->getCenterOfMassPosition();
    btVector3 f = toBt(force);
    switch (mode) {
    case ForceMode::Force:
        core_->force += f;
        core_->torque += arm.cross(f);
        break;
    case ForceMode::Acceleration:
        core_->force += f * mass_;
        core_->torque += arm.cross(f * mass_);
        break;
    case ForceMode::Impulse:
        rb->applyImpulse(f, arm);
        break;
    case ForceMode::VelocityChange:
        // Multiplying by the mass makes the linear change equal f, but the spin gained still
        // depends on the body's inertia.
        rb->applyImpulse(f * mass_, arm);
        break;
    }
    rb->activate(true);
}

void RigidBody::addTorque(vec3 torque, ForceMode mode) {
    btRigidBody* rb = core_->body.get();
    if (!rb || kinematic_ || !finite(torque)) return;
    btVector3 t = toBt(torque);
    switch (mode) {
    case ForceMode::Force:
        core_->torque += t;
        break;
    case ForceMode::Acceleration: {
        const btMatrix3x3& inv = rb->getInvInertiaTensorWorld();
        // Torque is inertia times angular acceleration, so the inverse tensor is inverted back. A
        // nearly singular one has no usable inverse, and the request is dropped.
        if (std::abs(inv.determinant()) > 1e-12f) core_->torque += inv.inverse() * t;
        break;
    }
    case ForceMode::Impulse:
        rb->applyTorqueImpulse(t);
        break;
    case ForceMode::VelocityChange:
        rb->setAngularVelocity(rb->getAngularVelocity() + t * rb->getAngularFactor());
        break;
    }
    rb->activate(true);
}

bool RigidBody::isSleeping() const {
    return core_->body && core_->inWorld && core_->body->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::sleep() {
    btRigidBody* rb = core_->body.get();
    if (!rb || kinematic_) return;
    // Cleared first, so that waking later does not resume the old motion.
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    rb->forceActivationState(ISLAND_SLEEPING);
}

void RigidBody::wakeUp() {
    // Kinematic bodies are left out because they never sleep.
    if (core_->body && !kinematic_) core_->body->activate(true);
}
