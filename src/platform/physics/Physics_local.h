// Bullet state behind the physics components, shared by this module's .cpp files only. Nothing outside
// src/platform/physics includes it.
//
// Ownership: every Collider owns its shape and (unless it is part of a rigid body) its own collision object;
// every RigidBody owns its btRigidBody, compound shape and motion state. The World only holds pointers, so
// it can be torn down and rebuilt around live components (reset, shutdown, first use).
#pragma once

#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/HeightfieldCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PrimitiveColliders.h"
#include "platform/physics/RigidBody.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace physics_internal {

constexpr size_t kNoSlot = SIZE_MAX;
// Bullet tests a sweep against every heightfield triangle under the sweep's whole box, so a long diagonal
// sweep costs its length squared; swept in pieces this long (plus the shape's reach) it costs its length.
constexpr float kSweepPiece = 2.0f;
constexpr char kTag[] = "Physics";

inline btVector3 toBt(vec3 v) {
    return {v.x, v.y, v.z};
}
inline vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(const quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline quat toQuat(const btQuaternion& q) {
    return quat(q.w(), q.x(), q.y(), q.z());
}
inline bool finite(vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool finite(const quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// What a btCollisionObject's user pointer leads to, kept in its user index.
enum Owner : int {
    kOwnerNone = 0,
    kOwnerCollider = 1, // user pointer is a Collider (static collider, trigger, character controller)
    kOwnerBody = 2,     // user pointer is a RigidBody; a compound child index names the collider
};

// Triangles shared by every MeshCollider that uses one CollisionMesh.
struct MeshData {
    std::vector<float> positions; // x, y, z per vertex
    std::vector<int> indices;     // three per triangle
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape; // unscaled; colliders wrap it with their scale
};

struct ColliderCore {
    std::unique_ptr<btCollisionShape> shape; // null while there is nothing to collide with
    // Used while the collider is not part of a rigid body: a massless btRigidBody rather than a plain
    // collision object, since Bullet's contact code takes both sides of a contact for rigid bodies.
    std::unique_ptr<btRigidBody> object;
    std::shared_ptr<const CollisionMesh> mesh; // keeps the shared triangles alive under `shape`
    vec3 offset{0.0f};                         // shape origin in object space, before scaling
    vec3 scale{1.0f};                          // lossy scale the shape was built for
    uint32_t version = 0;                      // transform version at the last pose push
    bool posed = false;                        // `version` is valid
    bool inWorld = false;                      // `object` is in the Bullet world
    bool registered = false;
    bool fresh = false;        // listed in State::freshColliders
    RigidBody* body = nullptr; // the body whose compound holds `shape`
    int child = -1;            // index in that compound
    size_t slot = kNoSlot;     // index in State::colliders
};

// Feeds kinematic bodies from their transform. Simulated poses are written back by the step itself
// (PhysicsAccess::writeBack), once per frame, so setWorldTransform does nothing.
class BodyMotion : public btMotionState {
public:
    explicit BodyMotion(RigidBody& owner) : owner_(&owner) {}
    void getWorldTransform(btTransform& pose) const override;
    void setWorldTransform(const btTransform& pose) override;

private:
    RigidBody* owner_;
};

struct BodyCore {
    std::unique_ptr<BodyMotion> motion;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btCollisionShape>> hulls; // convex stand-ins for mesh colliders
    std::unique_ptr<btRigidBody> body;
    std::vector<Collider*> parts; // compound child i is parts[i]
    btVector3 force{0, 0, 0};     // newtons applied through every fixed step of the next stepping frame
    btVector3 torque{0, 0, 0};    // newton-metres, likewise
    bool moving = false;          // awake at the last write-back
    uint32_t version = 0;         // transform version at the last pose push or write-back
    bool wanted = false;          // the component was active and enabled at the last rebuild
    bool inWorld = false;
    bool registered = false;
    bool fresh = false;    // listed in State::freshBodies
    size_t slot = kNoSlot; // index in State::bodies
};

struct World {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
};

// Module state; lives for the whole program so that components destroyed at exit never outlive it.
struct State {
    std::unique_ptr<World> world;
    std::vector<Collider*> colliders; // every live collider, controllers included
    std::vector<RigidBody*> bodies;
    std::vector<Collider*> freshColliders; // added since the last sync; placed by the next query
    std::vector<RigidBody*> freshBodies;
    vec3 gravity = Physics::kDefaultGravity;
    float accumulator = 0.0f; // simulated time owed, under one fixed step after each step()
};

State& state();
World* existingWorld();
// The world, created on first use with every live collider and body in it.
World& world();
// Places colliders and bodies added since the last sync, so queries see objects built this frame.
void prepareQuery();

// Decides which colliders and bodies a query or sweep may report.
struct QueryFilter {
    LayerMask mask = Layers::kDefaultQuery;
    bool triggers = true;
    const btCollisionObject* self = nullptr; // never reported
    const Transform* selfRoot = nullptr;     // colliders in this hierarchy are never reported
    bool accepts(const btCollisionObject* o) const;
};

// The collider behind a collision object (and compound child index, -1 when unknown); null if none.
Collider* colliderOf(const btCollisionObject* o, int child);
// The shape and world pose a hit on (o, child) refers to.
void shapeOf(const btCollisionObject* o, int child, const btCollisionShape*& shape, btTransform& pose);
// Nearest hit on the segment from `from` to `to`; rays starting inside a convex collider skip it.
bool rayClosest(const btVector3& from, const btVector3& to, const QueryFilter& filter, Hit& hit);

// Private access to the components' Bullet state.
struct PhysicsAccess {
    static ColliderCore& core(const Collider& c) { return *c.core_; }
    static BodyCore& core(const RigidBody& b) { return *b.core_; }
    static MeshData& data(const CollisionMesh& m) { return *m.data_; }
    static std::shared_ptr<CollisionMesh> newMesh();

    // Colliders (Collider.cpp).
    static void attach(Collider& c);       // awake: registers, builds the shape, enters the world
    static void release(Collider& c);      // onDestroy and destructor: leaves the world, frees Bullet state
    static void buildShape(Collider& c);   // shape and collision object only; no world or body change
    static void rebuildShape(Collider& c); // builds the shape for the current settings and scale
    static void refresh(Collider& c);      // enabled, trigger or material changed
    static btTransform shapePose(const Collider& c);
    static bool eligiblePart(const Collider& c); // may join a rigid body's compound
    static void applyMaterial(Collider& c);

    // Bodies (RigidBody.cpp).
    static void attach(RigidBody& b);
    static void release(RigidBody& b);
    static void rebuild(RigidBody& b); // gathers the object's colliders into the compound and (re)enters
    static void applySettings(RigidBody& b);
    static btTransform bodyPose(const RigidBody& b);
    static bool partsChanged(const RigidBody& b);
    static void applyPending(RigidBody& b);           // before each fixed step
    static void clearPending(RigidBody& b);           // after a frame that stepped
    static void writeBack(RigidBody& b, float ahead); // pose to the transform, extrapolated by `ahead` s

    // World membership (Physics.cpp).
    static void syncCollider(Collider& c);
    static void syncBody(RigidBody& b);
    static void addObject(Collider& c);
    static void removeObject(Collider& c);
    static void removeBody(RigidBody& b);
    static void wakeAround(const btCollisionObject& o);
};

} // namespace physics_internal
