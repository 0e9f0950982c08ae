// The character controller's collide-and-slide move, on Bullet convex sweeps.
//
// A move runs in three passes, as kinematic controllers usually do:
//   1. up:   the upward part of the motion, plus a lift (the step offset, or what the slope limit allows over
//            this distance) when walking on the ground;
//   2. side: the horizontal part, sliding along walls; everything met here counts as a vertical wall, so
//            height is only ever gained by the lift, never by sliding up a face;
//   3. down: the downward part plus the lift, so the capsule lands on the step or slope ahead, or back where
//            it started; it stops on walkable ground and slides down anything steeper.
// If the lift left it on ground too steep to walk or on something higher than a step above where it stood
// (the rounded bottom perched on a ledge's edge), or blocked it where the plain move would not have been, the
// move is redone without it. The sweeps use an inner capsule shrunk by the skin width and keep that
// gap, so the full capsule rests exactly on what it touches and never starts a sweep in contact.
//
// Sections: sweeps, the mover, CharacterController.
#include "platform/physics/Physics_local.h"

#include "platform/scene/Object.h"
#include "platform/scene/Time.h"
#include "platform/util/Log.h"

#include <algorithm>
#include <cmath>

using namespace physics_internal;

namespace {

constexpr int kSideIterations = 4;
constexpr int kDownIterations = 3;
constexpr int kRecoverIterations = 4;
constexpr float kTiny = 1e-5f;      // metres: shorter moves and travels are nothing
constexpr float kProbeStep = 0.01f; // metres beyond a contact where the surface normal is sampled
constexpr float kProbeRise = 0.05f; // metres above a contact the probe ray starts from

vec3 horizontal(vec3 v) {
    return {v.x, 0.0f, v.z};
}

// --- Sweeps ---

struct Sweep {
    bool hit = false;
    float distance = 0.0f; // along the sweep to the contact
    vec3 normal{0.0f};     // from the surface toward the capsule
    vec3 point{0.0f};      // world contact point
};

// The nearest surface the capsule moves into; surfaces it slides along or leaves are not reported, but one
// it touches at the start is (at distance 0).
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    const QueryFilter& filter;
    btVector3 direction;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
    bool hit = false;

    SweepCallback(const QueryFilter& f, const btVector3& dir) : filter(f), direction(dir) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.fuzzyZero()) return m_closestHitFraction;
        n.normalize();
        if (n.dot(direction) >= -1e-3f) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        normal = n;
        point = r.m_hitPointLocal; // world space
        hit = true;
        return r.m_hitFraction;
    }
};

// The deepest penetration of the probe capsule and the direction that frees it.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
    const QueryFilter& filter;
    const btCollisionObject* probe;
    float depth = 0.0f; // most negative distance found
    btVector3 push{0, 0, 0};

    PenetrationCallback(const QueryFilter& f, const btCollisionObject* p) : filter(f), probe(p) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        float d = cp.getDistance();
        if (d < depth) {
            depth = d;
            // The normal points from B toward A: pushing A along it separates them.
            push = a->getCollisionObject() == probe ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        }
        return 0;
    }
};

// --- The mover ---

struct Result {
    vec3 center{0.0f};
    CollisionFlags flags = CollisionFlags::None;
    bool grounded = false;
    float groundY = 0.0f;     // height of the contact it stands on, when grounded
    bool steep = false;       // the down pass met ground too steep to stand on
    bool sideBlocked = false; // the side pass hit something
};

class Mover {
public:
    Mover(const CharacterController& cc, float radius, float halfCylinder, float skin)
        : world_(world().dynamics), radius_(radius), halfCylinder_(halfCylinder), skin_(skin),
          inner_(radius - skin, 2.0f * halfCylinder),
          cosLimit_(std::cos(std::clamp(cc.slopeLimit, 0.0f, 90.0f) * math::kDeg2Rad)),
          tanLimit_(std::min(std::tan(std::clamp(cc.slopeLimit, 0.0f, 89.0f) * math::kDeg2Rad), 10.0f)),
          stepOffset_(std::max(cc.stepOffset, 0.0f)) {
        filter_.mask = cc.collisionMask;
        filter_.triggers = false;
        filter_.selfRoot = &cc.transform();
    }

    // Pushes the capsule centre out of whatever it overlaps (after a resize, a teleport, or a collider that
    // moved into it).
    vec3 recover(vec3 c) {
        btCapsuleShape shape(radius_ - 0.5f * skin_, 2.0f * halfCylinder_);
        btCollisionObject probe;
        probe.setCollisionShape(&shape);
        for (int i = 0; i < kRecoverIterations; i++) {
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(c)));
            PenetrationCallback cb(filter_, &probe);
            world_.contactTest(&probe, cb);
            if (cb.depth > -1e-4f || cb.push.fuzzyZero()) break;
            c += toVec(cb.push.normalized()) * (-cb.depth + 1e-4f);
        }
        return c;
    }

    Result move(vec3 c, vec3 motion, bool wasGrounded) {
        vec3 lateral = horizontal(motion);
        float vertical = motion.y;
        float along = glm::length(lateral);
        float lift = 0.0f;
        if (wasGrounded && vertical <= 0.0f && along > kTiny) lift = std::max(stepOffset_, along * tanLimit_);

        Result r = attempt(c, lateral, vertical, lift);
        if (lift > 0.0f) {
            // Standing on more than a step above where the feet were (the rounded bottom perched on a
            // ledge's edge) is no step: the ledge is a wall.
            float feet = c.y - halfCylinder_ - radius_;
            float reach = std::max(stepOffset_, along * tanLimit_ + radius_ * (1.0f - cosLimit_));
            bool tooHigh = r.grounded && r.groundY - feet > reach + 1e-3f;
            if (tooHigh || (r.steep && r.center.y > c.y + 1e-3f)) {
                r = attempt(c, lateral, vertical, 0.0f);
            } else if (r.sideBlocked) {
                Result plain = attempt(c, lateral, vertical, 0.0f);
                if (glm::length(horizontal(plain.center - c)) > glm::length(horizontal(r.center - c)) + 1e-4f)
                    r = plain;
            }
        }
        return r;
    }

private:
    Sweep sweep(vec3 from, vec3 dir, float length) {
        Sweep s;
        float reach = radius_ + halfCylinder_;
        for (float start = 0.0f;; start += kSweepPiece) {
            float piece = std::min(kSweepPiece + reach, length - start);
            vec3 at = from + dir * start;
            SweepCallback cb(filter_, toBt(dir));
            btTransform a(btQuaternion::getIdentity(), toBt(at));
            btTransform b(btQuaternion::getIdentity(), toBt(at + dir * piece));
            world_.convexSweepTest(&inner_, a, b, cb, 0.0f);
            if (cb.hit) {
                s.hit = true;
                s.distance = start + cb.m_closestHitFraction * piece;
                s.normal = toVec(cb.normal);
                s.point = toVec(cb.point);
                return s;
            }
            if (start + piece >= length) return s;
        }
    }

    // How far short of the contact to stop so that the gap to the surface is the skin width.
    float backoff(vec3 dir, vec3 normal) const { return skin_ / std::max(-glm::dot(dir, normal), 0.1f); }

    // Moves from c along dir by up to length, stopping a skin short of what it meets.
    float advance(vec3& c, vec3 dir, float length, Sweep& s) {
        s = sweep(c, dir, length + skin_);
        float travel = s.hit ? std::clamp(s.distance - backoff(dir, s.normal), 0.0f, length) : length;
        c += dir * travel;
        return travel;
    }

    CollisionFlags classify(vec3 center, vec3 point) const {
        if (point.y < center.y - halfCylinder_) return CollisionFlags::Below;
        if (point.y > center.y + halfCylinder_) return CollisionFlags::Above;
        return CollisionFlags::Sides;
    }

    // The normal of the surface under a contact. A capsule resting on an edge reports the edge's rounded
    // normal; a short ray just beyond the contact finds the face it actually stands on.
    vec3 surfaceNormal(const Sweep& s, vec3 center) {
        vec3 out = horizontal(s.point - center);
        float len = glm::length(out);
        if (len < 1e-3f) return s.normal;
        vec3 start = s.point + out / len * kProbeStep + math::kUp * kProbeRise;
        Hit h;
        if (rayClosest(toBt(start), toBt(start - math::kUp * (2.0f * kProbeRise)), filter_, h) &&
            std::abs(h.point.y - s.point.y) < kProbeRise)
            return h.normal;
        return s.normal;
    }

    Result attempt(vec3 c, vec3 lateral, float vertical, float lift) {
        Result r;
        r.center = c;
        Sweep s;

        // 1. Up.
        float rise = 0.0f;
        float up = std::max(vertical, 0.0f) + lift;
        if (up > kTiny) {
            float travel = advance(r.center, math::kUp, up, s);
            if (s.hit && travel < up - 1e-4f && vertical > 0.0f) r.flags |= CollisionFlags::Above;
            rise = lift > 0.0f ? travel : 0.0f;
        }

        // 2. Side.
        vec3 disp = lateral;
        vec3 previous{0.0f};
        bool hasPrevious = false;
        for (int i = 0; i < kSideIterations; i++) {
            float len = glm::length(disp);
            if (len < kTiny) break;
            vec3 dir = disp / len;
            float travel = advance(r.center, dir, len, s);
            if (!s.hit) break;
            r.sideBlocked = true;
            r.flags |=
                classify(r.center, s.point) == CollisionFlags::Above ? CollisionFlags::Above : CollisionFlags::Sides;
            vec3 n = horizontal(s.normal);
            n = glm::length(n) > 1e-3f ? glm::normalize(n) : s.normal;
            vec3 rest = dir * (len - travel);
            rest -= n * glm::dot(rest, n);
            rest.y = 0.0f;
            // Into a corner of two walls: the crease between them is vertical, so there is nowhere to go.
            if (hasPrevious && glm::dot(rest, previous) < 0.0f) rest = vec3(0.0f);
            if (glm::dot(rest, lateral) <= 0.0f) rest = vec3(0.0f);
            previous = n;
            hasPrevious = true;
            disp = rest;
        }

        // 3. Down.
        float down = rise + std::max(-vertical, 0.0f);
        disp = vec3(0.0f, -down, 0.0f);
        for (int i = 0; i < kDownIterations; i++) {
            float len = glm::length(disp);
            if (len < kTiny) break;
            vec3 dir = disp / len;
            float travel = advance(r.center, dir, len, s);
            if (!s.hit) break;
            CollisionFlags where = classify(r.center, s.point);
            r.flags |= where;
            if (where == CollisionFlags::Below && surfaceNormal(s, r.center).y >= cosLimit_ - 1e-4f) {
                r.grounded = true;
                r.groundY = s.point.y;
                break;
            }
            if (where == CollisionFlags::Below) r.steep = true;
            // Slide down what it cannot stand on.
            vec3 rest = dir * (len - travel);
            rest -= s.normal * glm::dot(rest, s.normal);
            rest.y = std::min(rest.y, 0.0f);
            disp = rest;
        }
        return r;
    }

    btDiscreteDynamicsWorld& world_;
    QueryFilter filter_;
    float radius_;       // outer radius, world units
    float halfCylinder_; // half the distance between the two sphere centres
    float skin_;
    btCapsuleShape inner_; // the sweep capsule: radius minus skin, same cylinder
    float cosLimit_;
    float tanLimit_;
    float stepOffset_;
};

} // namespace

// --- CharacterController ---

CharacterController::CharacterController() : Collider(ColliderKind::Controller) {}

void CharacterController::setHeight(float h) {
    height_ = std::isfinite(h) ? std::max(h, 0.0f) : height_;
    shapeChanged();
}

void CharacterController::setRadius(float r) {
    radius_ = std::isfinite(r) ? std::max(r, 0.01f) : radius_;
    shapeChanged();
}

void CharacterController::setCenter(vec3 c) {
    if (!finite(c)) return;
    center_ = c;
    shapeChanged();
}

void CharacterController::setEnabled(bool on) {
    if (!on) {
        flags_ = CollisionFlags::None;
        grounded_ = false;
        velocity_ = vec3(0.0f);
    }
    Collider::setEnabled(on);
}

CollisionFlags CharacterController::move(vec3 motion) {
    if (!isActiveAndEnabled()) return CollisionFlags::None;
    if (!finite(motion)) {
        logging::warn(kTag, "\"" + object().name() + "\": move ignored, the motion is not finite");
        return CollisionFlags::None;
    }
    prepareQuery();
    Transform& t = transform();
    ColliderCore& k = PhysicsAccess::core(*this);
    if (t.lossyScale() != k.scale) PhysicsAccess::rebuildShape(*this);

    vec3 start = t.position();
    if (glm::length(motion) < minMoveDistance) {
        velocity_ = vec3(0.0f);
        return flags_;
    }

    // The capsule in world units; the scale applies as on a capsule collider.
    vec3 scale = glm::abs(k.scale);
    float radius = std::max(radius_ * std::max(scale.x, scale.z), 0.01f);
    float halfCylinder = std::max(0.5f * height_ * scale.y - radius, 0.0f);
    float skin = std::clamp(skinWidth, 1e-4f, 0.5f * radius);
    vec3 offset = center_ * k.scale;

    Mover mover(*this, radius, halfCylinder, skin);
    vec3 c = mover.recover(start + offset);
    Result r = mover.move(c, motion, grounded_);

    vec3 end = r.center - offset;
    t.setPosition(end);
    flags_ = r.flags;
    grounded_ = r.grounded;
    float dt = Time::dt();
    velocity_ = dt > 0.0f ? (end - start) / dt : vec3(0.0f);
    // Queries and rigid bodies see it where it now stands.
    PhysicsAccess::syncCollider(*this);
    return flags_;
}
