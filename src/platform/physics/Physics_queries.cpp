// Queries: rays, sphere sweeps, sphere overlaps and line tests, with layer masks and the trigger option.
//
// Sections: filtering and hit resolution, callbacks, public queries.
#include "platform/physics/Physics_local.h"

#include "platform/scene/Object.h"

#include <algorithm>

namespace physics_internal {

// --- Filtering and hit resolution ---

bool QueryFilter::accepts(const btCollisionObject* o) const {
    if (!o || o == self) return false;
    const Object* owner = nullptr;
    // The user index must be read before the user pointer is cast, since it alone tells which type
    // the pointer has. Objects with neither tag are rejected.
    switch (o->getUserIndex()) {
    case kOwnerCollider: {
        auto* c = static_cast<const Collider*>(o->getUserPointer());
        // The active state is asked of the component itself, because the world only catches up
        // with a change when it syncs.
        if (!c || (!triggers && c->isTrigger()) || !c->isActiveAndEnabled()) return false;
        owner = &c->object();
        break;
    }
    case kOwnerBody: {
        auto* b = static_cast<const RigidBody*>(o->getUserPointer());
        if (!b || !b->isActiveAndEnabled()) return false;
        owner = &b->object();
        break;
    }
    default:
        return false;
    }
    // For a rigid body this is the layer of the body's own object, whichever part of the compound
    // is hit.
    if (!Layers::contains(mask, owner->layer())) return false;
    return !selfRoot || !owner->transform().isChildOf(*selfRoot);
}

// Compound child i is parts[i], so with three parts child 1 gives parts[1], while an unknown -1 or
// an out-of-range 7 falls back to parts[0]. A lone collider ignores the child number.
Collider* colliderOf(const btCollisionObject* o, int child) {
    if (!o) return nullptr;
    if (o->getUserIndex() == kOwnerCollider) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() != kOwnerBody) return nullptr;
    const BodyCore& k = PhysicsAccess::core(*static_cast<RigidBody*>(o->getUserPointer()));
    if (k.parts.empty()) return nullptr;
    if (child >= 0 && static_cast<size_t>(child) < k.parts.size()) return k.parts[static_cast<size_t>(child)];
    return k.parts[0];
}

// Starts from the whole object and narrows to one child when it is a body's compound, chaining the
// child's local transform onto the body's pose. A bad child number becomes 0, the same choice
// colliderOf() makes, so shape and collider agree.
void shapeOf(const btCollisionObject* o, int child, const btCollisionShape*& shape, btTransform& pose) {
    shape = o->getCollisionShape();
    pose = o->getWorldTransform();
    if (o->getUserIndex() == kOwnerBody && shape && shape->isCompound()) {
        auto* compound = static_cast<const btCompoundShape*>(shape);
        if (child < 0 || child >= compound->getNumChildShapes()) child = 0;
        // An empty compound has no child 0 to fetch; the compound itself and the body's pose are
        // left as the result.
        if (compound->getNumChildShapes() == 0) return;
        shape = compound->getChildShape(child);
        pose = pose * compound->getChildTransform(child);
    }
}

namespace {

// True when p lies strictly inside a box, sphere or capsule (other shapes: false).
bool inside(const btCollisionShape* shape, const btTransform& pose, const btVector3& p) {
    if (!shape) return false;
    btVector3 l = pose.invXform(p);
    // Shrinks each shape slightly, so that a ray starting right on a surface does not count as
    // starting inside.
    constexpr float kIn = 1e-5f;
    switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
        btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        return std::abs(l.x()) < h.x() - kIn && std::abs(l.y()) < h.y() - kIn && std::abs(l.z()) < h.z() - kIn;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
        float r = static_cast<const btSphereShape*>(shape)->getRadius() - kIn;
        return l.length2() < r * r;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
        auto* c = static_cast<const btCapsuleShape*>(shape);
        // Nearest point on the capsule's axis, which runs along local y; the half height excludes
        // the caps. With half height 0.5 and radius 0.3, a point at y = 0.7 clamps to 0.5, is 0.2
        // away and so lies inside.
        float y = std::clamp(l.y(), -c->getHalfHeight(), c->getHalfHeight());
        float r = c->getRadius() - kIn;
        return (l - btVector3(0, y, 0)).length2() < r * r;
    }
    default:
        return false;
    }
}

// For a compound, Bullet puts the child index in the triangle field. For a lone mesh it is a real
// triangle number, which colliderOf() ignores.
int childOf(const btCollisionWorld::LocalShapeInfo* info) {
    return info ? info->m_triangleIndex : -1;
}

// Only the rotation applies to a direction, not the position. A near-zero normal is returned as it
// is, since normalising it would divide by zero.
btVector3 worldNormal(const btCollisionObject* o, const btVector3& n, bool inWorld) {
    btVector3 w = inWorld ? n : o->getWorldTransform().getBasis() * n;
    return w.fuzzyZero() ? w : w.normalized();
}

// --- Callbacks ---

struct RayClosest : btCollisionWorld::RayResultCallback {
    // Held by reference, so the filter must outlive the test that uses this callback.
    const QueryFilter& filter;
    btVector3 from;
    Collider* collider = nullptr;
    btVector3 normal{0, 0, 0};

    RayClosest(const QueryFilter& f, const btVector3& origin) : filter(f), from(origin) {
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    }
    // Replaces Bullet's own group and mask test, which would hide triggers: they enter the world
    // with a mask of 0.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // The returned fraction is how far along the ray Bullet keeps looking. Returning the
        // current one rejects this hit without shortening the ray.
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        int child = childOf(r.m_localShapeInfo);
        Collider* c = colliderOf(r.m_collisionObject, child);
        if (!c) return m_closestHitFraction;
        const btCollisionShape* shape = nullptr;
        btTransform pose;
        shapeOf(r.m_collisionObject, child, shape, pose);
        // Skipped before the closest fraction is updated, so a collider around the origin cannot
        // hide one farther along the ray.
        if (inside(shape, pose, from)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        collider = c;
        normal = worldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorld);
        return r.m_hitFraction;
    }
};

// The nearest hit on each collider along the ray.
struct RayAll : btCollisionWorld::RayResultCallback {
    const QueryFilter& filter;
    btVector3 from;
    struct Entry {
        Collider* collider;
        float fraction;
        btVector3 normal;
    };
    std::vector<Entry> hits;

    RayAll(const QueryFilter& f, const btVector3& origin) : filter(f), from(origin) {
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        int child = childOf(r.m_localShapeInfo);
        Collider* c = colliderOf(r.m_collisionObject, child);
        if (!c) return m_closestHitFraction;
        const btCollisionShape* shape = nullptr;
        btTransform pose;
        shapeOf(r.m_collisionObject, child, shape, pose);
        if (inside(shape, pose, from)) return m_closestHitFraction;
        btVector3 n = worldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorld);
        // One collider can report several hits, as when the ray crosses two triangles of a mesh.
        // Hits at 0.6 and then 0.3 leave one entry at 0.3, and the opposite order gives the same.
        auto it = std::find_if(hits.begin(), hits.end(), [c](const Entry& e) { return e.collider == c; });
        if (it == hits.end())
            hits.push_back({c, r.m_hitFraction, n});
        else if (r.m_hitFraction < it->fraction)
            *it = {c, r.m_hitFraction, n};
        m_collisionObject = r.m_collisionObject;
        return m_closestHitFraction; // keep looking past this hit
    }
};

// Keeps the first valid contact of one sweep. Its fraction is relative to that sweep alone, so
// each sweep needs a new callback.
struct SweepClosest : btCollisionWorld::ConvexResultCallback {
    const QueryFilter& filter;
    btVector3 direction;
    Collider* collider = nullptr;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};

    SweepClosest(const QueryFilter& f, const btVector3& dir) : filter(f), direction(dir) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        // A sphere that starts touching a collider does not report it.
        if (r.m_hitFraction <= 1e-6f || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        btVector3 n = worldNormal(r.m_hitCollisionObject, r.m_hitNormalLocal, normalInWorld);
        // Drops surfaces the sphere slides along or moves away from. Moving along +x, a normal of
        // -x gives -1 and is kept; a floor normal of +y gives 0 and is dropped.
        if (n.dot(direction) >= 0.0f) return m_closestHitFraction;
        Collider* c = colliderOf(r.m_hitCollisionObject, childOf(r.m_localShapeInfo));
        if (!c) return m_closestHitFraction;
        // Set only once every test has passed, since a rejected hit that shortened the sweep would
        // hide valid ones behind it.
        m_closestHitFraction = r.m_hitFraction;
        collider = c;
        normal = n;
        point = r.m_hitPointLocal; // Bullet gives this one in world space
        return r.m_hitFraction;
    }
};

// Gathers colliders from contact points. Several points, or several triangles, may belong to one
// collider, hence the search before each insertion.
struct OverlapAll : btCollisionWorld::ContactResultCallback {
    const QueryFilter& filter;
    const btCollisionObject* probe;
    std::vector<Collider*> found;

    OverlapAll(const QueryFilter& f, const btCollisionObject* p) : filter(f), probe(p) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int indexA,
                             const btCollisionObjectWrapper* b, int, int indexB) override {
        // A positive distance is a gap; up to 0.0001 still counts as touching.
        if (cp.getDistance() > 1e-4f) return 0;
        // Bullet may pass the probe on either side of the pair, so the other object and its index
        // must be taken from the same side.
        bool probeIsA = a->getCollisionObject() == probe;
        const btCollisionObject* other = probeIsA ? b->getCollisionObject() : a->getCollisionObject();
        int child = other->getUserIndex() == kOwnerBody ? (probeIsA ? indexB : indexA) : -1;
        Collider* c = colliderOf(other, child);
        if (c && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0;
    }
};

// Leaves self and selfRoot null, so the public queries exclude nobody by identity or hierarchy.
QueryFilter filterFor(LayerMask mask, Triggers triggers) {
    QueryFilter f;
    f.mask = mask;
    f.triggers = triggers == Triggers::Include;
    return f;
}

// Normalises the direction and clamps the distance; false when the query cannot hit anything.
bool prepareRay(vec3 origin, vec3& direction, float& maxDistance) {
    // Written as a negated comparison so that a NaN distance is refused too. An infinite one
    // passes and is cut to the maximum below.
    if (!finite(origin) || !finite(direction) || !(maxDistance > 0.0f)) return false;
    float len = glm::length(direction);
    if (len < 1e-12f) return false;
    // With a unit direction, distances along it are world units: (0, 0, 5) becomes (0, 0, 1) and
    // maxDistance keeps its meaning.
    direction /= len;
    maxDistance = std::min(maxDistance, Physics::kMaxQueryDistance);
    return true;
}

} // namespace

// The hit is written only on success; a miss leaves the caller's value untouched.
bool rayClosest(const btVector3& from, const btVector3& to, const QueryFilter& filter, Hit& hit) {
    // Must run before the ray test, or colliders added since the last sync would be missed.
    prepareQuery();
    RayClosest cb(filter, from);
    world().dynamics.rayTest(from, to, cb);
    if (!cb.collider) return false;
    btVector3 d = to - from;
    hit.point = toVec(from + d * cb.m_closestHitFraction);
    hit.normal = toVec(cb.normal);
    // The fraction covers the whole segment: 0.25 of a segment 8 long is a distance of 2.
    hit.distance = d.length() * cb.m_closestHitFraction;
    hit.collider = cb.collider;
    hit.object = &cb.collider->object();
    return true;
}

} // namespace physics_internal

// --- Public queries ---

namespace Physics {

using namespace physics_internal;

bool raycast(vec3 origin, vec3 direction, float maxDistance, Hit& hit, LayerMask mask, Triggers triggers) {
    // Both arguments are this function's own copies, so prepareRay() can adjust them in place
    // without the caller noticing.
    if (!prepareRay(origin, direction, maxDistance)) return false;
    return rayClosest(toBt(origin), toBt(origin + direction * maxDistance), filterFor(mask, triggers), hit);
}

std::vector<Hit> raycastAll(vec3 origin, vec3 direction, float maxDistance, LayerMask mask, Triggers triggers) {
    std::vector<Hit> out;
    if (!prepareRay(origin, direction, maxDistance)) return out;
    prepareQuery();
    QueryFilter filter = filterFor(mask, triggers);
    btVector3 from = toBt(origin);
    btVector3 to = toBt(origin + direction * maxDistance);
    RayAll cb(filter, from);
    world().dynamics.rayTest(from, to, cb);
    out.reserve(cb.hits.size());
    for (const RayAll::Entry& e : cb.hits) {
        Hit h;
        h.distance = maxDistance * e.fraction;
        h.point = origin + direction * h.distance;
        h.normal = toVec(e.normal);
        h.collider = e.collider;
        h.object = &e.collider->object();
        out.push_back(h);
    }
    // Bullet reports hits in the order its broadphase visits objects, not by distance.
    std::sort(out.begin(), out.end(), [](const Hit& a, const Hit& b) { return a.distance < b.distance; });
    return out;
}

bool sphereCast(vec3 origin, float radius, vec3 direction, float maxDistance, Hit& hit, LayerMask mask,
                Triggers triggers) {
    if (!prepareRay(origin, direction, maxDistance) || !(radius > 0.0f) || !std::isfinite(radius)) return false;
    prepareQuery();
    QueryFilter filter = filterFor(mask, triggers);
    btSphereShape sphere(radius);
    // Each piece reaches a radius past the next one's start, so a surface there is met by this piece.
    for (float start = 0.0f;; start += kSweepPiece) {
        // For radius 0.5 and distance 5 the pieces cover 0 to 2.5, 2 to 4.5 and 4 to 5, the last
        // one cut to the distance left. Pieces run outward, so the first with a hit holds the
        // nearest.
        float length = std::min(kSweepPiece + radius, maxDistance - start);
        vec3 a = origin + direction * start;
        btTransform from(btQuaternion::getIdentity(), toBt(a));
        btTransform to(btQuaternion::getIdentity(), toBt(a + direction * length));
        SweepClosest cb(filter, toBt(direction));
        world().dynamics.convexSweepTest(&sphere, from, to, cb);
        if (cb.collider) {
            // Turns the piece's fraction back into a distance from the origin: start 2, length 2.5
            // and fraction 0.4 give 3.
            hit.distance = start + length * cb.m_closestHitFraction;
            hit.point = toVec(cb.point);
            hit.normal = toVec(cb.normal);
            hit.collider = cb.collider;
            hit.object = &cb.collider->object();
            return true;
        }
        if (start + length >= maxDistance) return false;
    }
}

// The result follows the order in which contacts are found and is not sorted by distance.
std::vector<Collider*> overlapSphere(vec3 center, float radius, LayerMask mask, Triggers triggers) {
    if (!finite(center) || !(radius > 0.0f) || !std::isfinite(radius)) return {};
    prepareQuery();
    QueryFilter filter = filterFor(mask, triggers);
    btSphereShape sphere(radius);
    // A temporary object that is never added to the world. Its shape and pose must be set before
    // the contact test, which derives the search box from them.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    OverlapAll cb(filter, &probe);
    world().dynamics.contactTest(&probe, cb);
    // The explicit move is needed because found is a member of cb, and returning a member would
    // otherwise copy it.
    return std::move(cb.found);
}

bool linecast(vec3 from, vec3 to, Hit& hit, LayerMask mask, Triggers triggers) {
    vec3 d = to - from;
    float len = glm::length(d);
    // Both ends are checked, and a segment of almost no length is a miss because it has no usable
    // direction.
    if (!finite(from) || !finite(to) || len < 1e-9f) return false;
    return rayClosest(toBt(from), toBt(to), filterFor(mask, triggers), hit);
}

// Runs the same search and discards the details, so both forms agree on what blocks the line.
bool linecast(vec3 from, vec3 to, LayerMask mask, Triggers triggers) {
    Hit hit;
    return linecast(from, to, hit, mask, triggers);
}

} // namespace Physics
