// The collider base: registration, shape building for every kind, poses and world membership changes.
#include "platform/physics/Physics_local.h"

#include "platform/scene/Object.h"

#include <algorithm>

using namespace physics_internal;

namespace {

// Turns a collider's settings and its object's scale into a Bullet shape, and keeps the world and
// the rigid body in step with it. awake registers the collider in the shared state and builds its
// first shape. After that, size and data changes go through rebuildShape, while trigger and
// enabled changes go through refresh, which keeps the shape it has. Both also rebuild the object's
// rigid body and end in syncCollider. release undoes the registration and can run twice, from
// onDestroy and again from the destructor.
constexpr float kMinSize = 1e-3f; // no shape dimension goes below this (metres)
constexpr float kBoxMargin = 0.04f;

float maxOf(vec3 v) {
    return std::max(v.x, std::max(v.y, v.z));
}
float minOf(vec3 v) {
    return std::min(v.x, std::min(v.y, v.z));
}

// The wider of the x and z scales sets the radius, and height counts tip to tip, so both caps are
// taken off it. Radius 0.5 and height 2 at scale (1, 2, 3) give r = 1.5, h = 4 and a cylinder of
// 1; a height below 2r leaves a sphere. CharacterController::move sizes its sweep capsule by the
// same axes, so change the two together.
std::unique_ptr<btCollisionShape> capsuleShape(float radius, float height, vec3 scale) {
    float r = std::max(radius * std::max(scale.x, scale.z), kMinSize);
    float h = height * scale.y;
    return std::make_unique<btCapsuleShape>(r, std::max(h - 2.0f * r, 0.0f));
}

// Builds the shape of a collider for an absolute scale; `offset` receives the shape origin in object space.
std::unique_ptr<btCollisionShape> makeShape(const Collider& c, vec3 scale, vec3& offset,
                                            std::shared_ptr<const CollisionMesh>& meshRef) {
    offset = vec3(0.0f);
    meshRef.reset();
    switch (c.kind()) {
    case ColliderKind::Box: {
        const auto& b = static_cast<const BoxCollider&>(c);
        // A flat box keeps a sliver of thickness: size (2, 0, 2) at scale 1 gives half extents (1,
        // 0.001, 1), and the margin below then drops from 0.04 to 0.00025.
        vec3 half = glm::max(glm::abs(b.size()) * scale * 0.5f, vec3(kMinSize));
        auto box = std::make_unique<btBoxShape>(toBt(half));
        // Bullet keeps the margin inside the box; thin walls need a thinner one.
        box->setMargin(std::min(kBoxMargin, 0.25f * minOf(half)));
        offset = b.center();
        return box;
    }
    case ColliderKind::Sphere: {
        const auto& s = static_cast<const SphereCollider&>(c);
        offset = s.center();
        // A Bullet sphere cannot be stretched, so the largest axis scale applies to the whole
        // radius.
        return std::make_unique<btSphereShape>(std::max(std::abs(s.radius()) * maxOf(scale), kMinSize));
    }
    case ColliderKind::Capsule: {
        const auto& cap = static_cast<const CapsuleCollider&>(c);
        offset = cap.center();
        return capsuleShape(std::abs(cap.radius()), std::abs(cap.height()), scale);
    }
    case ColliderKind::Controller: {
        const auto& cc = static_cast<const CharacterController&>(c);
        offset = cc.center();
        return capsuleShape(cc.radius(), cc.height(), scale);
    }
    case ColliderKind::Mesh: {
        const auto& m = static_cast<const MeshCollider&>(c);
        if (!m.mesh()) return nullptr;
        // The scaled shape only points at the mesh's own Bullet shape, so the collider has to
        // share ownership of the mesh for as long as the shape exists.
        meshRef = m.mesh();
        MeshData& d = PhysicsAccess::data(*m.mesh());
        return std::make_unique<btScaledBvhTriangleMeshShape>(d.shape.get(), toBt(scale));
    }
    case ColliderKind::Heightfield: {
        const auto& h = static_cast<const HeightfieldCollider&>(c);
        if (h.columns() < 2 || h.rows() < 2) return nullptr;
        // The shape reads the height array in place, without a copy. Heights are in metres
        // already, so the scaling below applies the cell size to x and z only.
        auto field = std::make_unique<btHeightfieldTerrainShape>(h.columns(), h.rows(), h.heights().data(),
                                                                 h.minHeight(), h.maxHeight(), 1, false);
        field->setLocalScaling(btVector3(h.cellSize().x * scale.x, scale.y, h.cellSize().y * scale.z));
        field->buildAccelerator();
        // Bullet centres the grid on its middle sample and mid height; the collider's origin is its corner.
        offset = vec3(0.5f * static_cast<float>(h.columns() - 1) * h.cellSize().x,
                      0.5f * (h.minHeight() + h.maxHeight()), 0.5f * static_cast<float>(h.rows() - 1) * h.cellSize().y);
        return field;
    }
    }
    return nullptr;
}

} // namespace

// --- PhysicsAccess: colliders ---

void PhysicsAccess::attach(Collider& c) {
    State& s = state();
    ColliderCore& k = core(c);
    if (k.registered) return;
    world();
    k.registered = true;
    k.slot = s.colliders.size();
    s.colliders.push_back(&c);
    // registered has to be set before rebuildShape, which returns at once for an unregistered
    // collider.
    k.fresh = true;
    s.freshColliders.push_back(&c);
    rebuildShape(c);
}

void PhysicsAccess::release(Collider& c) {
    if (!c.core_) return;
    ColliderCore& k = core(c);
    if (k.registered) {
        State& s = state();
        removeObject(c);
        k.registered = false;
        // Swap and pop: the last collider takes the freed slot and learns its new index. Releasing
        // A from [A, B, C] leaves [C, B] with C at slot 0, so the list keeps no order.
        if (k.slot < s.colliders.size() && s.colliders[k.slot] == &c) {
            Collider* last = s.colliders.back();
            s.colliders[k.slot] = last;
            core(*last).slot = k.slot;
            s.colliders.pop_back();
        }
        k.slot = kNoSlot;
        if (k.fresh) {
            std::erase(s.freshColliders, &c);
            k.fresh = false;
        }
        // The body drops this shape from its compound before the shape goes.
        if (k.body) rebuild(*k.body);
    }
    // Users go before what they use: the collision object points at the shape, and the shape may
    // point into the mesh.
    k.body = nullptr;
    k.object.reset();
    k.shape.reset();
    k.mesh.reset();
}

void PhysicsAccess::buildShape(Collider& c) {
    ColliderCore& k = core(c);
    // The signed scale is stored because it also multiplies the offset, where a negative axis
    // mirrors the centre; the shape itself gets absolute values.
    k.scale = c.transform().lossyScale();
    k.shape = makeShape(c, glm::abs(k.scale), k.offset, k.mesh);
    if (!k.object) {
        // Zero mass makes this a static body in Bullet. It is created once and kept across
        // rebuilds, which only swap its shape; the user pointer leads from a hit back to the
        // collider.
        k.object = std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, nullptr, btVector3(0, 0, 0)));
        k.object->setUserPointer(&c);
        k.object->setUserIndex(kOwnerCollider);
    }
    k.object->setCollisionShape(k.shape.get());
    applyMaterial(c);
    k.posed = false;
}

void PhysicsAccess::rebuildShape(Collider& c) {
    ColliderCore& k = core(c);
    if (!k.registered) return;
    world();
    removeObject(c);
    // The old shape (and the mesh under it) lives until the body has let go of it.
    std::unique_ptr<btCollisionShape> old = std::move(k.shape);
    // makeShape resets k.mesh, so this second reference keeps the old mesh alive while the body is
    // rebuilt.
    std::shared_ptr<const CollisionMesh> oldMesh = k.mesh;
    buildShape(c);
    if (RigidBody* rb = c.object().get<RigidBody>())
        rebuild(*rb);
    else if (k.body)
        rebuild(*k.body);
    syncCollider(c);
}

void PhysicsAccess::refresh(Collider& c) {
    ColliderCore& k = core(c);
    if (!k.registered) return;
    world();
    if (RigidBody* rb = c.object().get<RigidBody>()) rebuild(*rb);
    // Re-enter so that the collision role (static, trigger) matches the settings.
    removeObject(c);
    syncCollider(c);
}

// Uses the scale stored at the last build, not the transform's current one. The offset is scaled
// first and then rotated: (1, 0, 0) at scale 2, turned 180 degrees about y, lands at (-2, 0, 0)
// from the object. A controller skips the rotation because its capsule stays upright.
btTransform PhysicsAccess::shapePose(const Collider& c) {
    const Transform& t = c.transform();
    const ColliderCore& k = core(c);
    if (c.kind() == ColliderKind::Controller)
        return btTransform(btQuaternion::getIdentity(), toBt(t.position() + k.offset * k.scale));
    quat r = t.rotation();
    return btTransform(toBt(r), toBt(t.position() + r * (k.offset * k.scale)));
}

// release clears registered before it rebuilds the body, so a collider on its way out already
// fails this test.
bool PhysicsAccess::eligiblePart(const Collider& c) {
    const ColliderCore& k = core(c);
    return k.registered && k.shape && c.kind() != ColliderKind::Controller && !c.isTrigger() && c.isActiveAndEnabled();
}

void PhysicsAccess::applyMaterial(Collider& c) {
    ColliderCore& k = core(c);
    // There is no object before the first build; a material set that early is only stored, and
    // buildShape applies it later.
    if (k.object) {
        k.object->setFriction(std::max(c.material().friction, 0.0f));
        k.object->setRestitution(std::clamp(c.material().bounciness, 0.0f, 1.0f));
    }
    if (k.body) applySettings(*k.body);
}

// --- Collider ---

Collider::Collider(ColliderKind kind) : kind_(kind), core_(std::make_unique<ColliderCore>()) {}

// Defined here because the header only forward-declares ColliderCore, and destroying core_ needs
// the full type.
Collider::~Collider() {
    PhysicsAccess::release(*this);
}

void Collider::awake() {
    PhysicsAccess::attach(*this);
}

void Collider::onDestroy() {
    PhysicsAccess::release(*this);
}

void Collider::shapeChanged() {
    PhysicsAccess::rebuildShape(*this);
}

void Collider::setTrigger(bool on) {
    if (trigger_ == on) return;
    // The flag changes before refresh, since eligiblePart reads it when deciding whether the
    // collider may belong to a body.
    trigger_ = on;
    PhysicsAccess::refresh(*this);
}

void Collider::setEnabled(bool on) {
    if (enabled() == on) return;
    Component::setEnabled(on);
    PhysicsAccess::refresh(*this);
}

void Collider::setMaterial(const PhysicsMaterial& m) {
    material_ = m;
    PhysicsAccess::applyMaterial(*this);
}

Aabb Collider::bounds() const {
    const ColliderCore& k = *core_;
    if (!k.shape) {
        vec3 p = transform().position();
        return {p, p};
    }
    btTransform pose;
    // A collider in a body is placed from the body's pose, with its scaled offset as a pure
    // translation; any other is placed from its transform.
    if (k.body) {
        btTransform local(btQuaternion::getIdentity(), toBt(k.offset * k.scale));
        pose = PhysicsAccess::bodyPose(*k.body) * local;
    } else {
        pose = PhysicsAccess::shapePose(*this);
    }
    btVector3 lo, hi;
    k.shape->getAabb(pose, lo, hi);
    return {toVec(lo), toVec(hi)};
}

RigidBody* Collider::attachedRigidBody() const {
    return core_ ? core_->body : nullptr;
}
