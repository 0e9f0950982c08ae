// Base of every collider: a shape that belongs to an Object, follows its transform (scale included) and
// carries its layer. A collider on an object with a RigidBody becomes part of that body; any other collider
// is static and simply follows its object when game code moves it. Triggers are reported by queries (when
// asked) but nothing collides with them.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

#include <memory>

class RigidBody;
namespace physics_internal {
struct ColliderCore;
struct PhysicsAccess;
} // namespace physics_internal

// How a surface bounces and slides. Where two surfaces touch, the bouncier one decides the bounce and the
// two frictions are averaged.
struct PhysicsMaterial {
    float bounciness = 0.0f; // 0 (no bounce) to 1 (keeps all its speed)
    float friction = 0.6f;   // one Coulomb coefficient for resting and sliding contact
};

// An axis-aligned box in world space.
struct Aabb {
    vec3 min{0.0f};
    vec3 max{0.0f};
    vec3 center() const { return (min + max) * 0.5f; }
    vec3 size() const { return max - min; }
    bool contains(vec3 p) const {
        return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
    }
};

enum class ColliderKind { Box, Sphere, Capsule, Mesh, Heightfield, Controller };

class Collider : public Component {
public:
    ~Collider() override;

    ColliderKind kind() const { return kind_; }
    bool isTrigger() const { return trigger_; }
    void setTrigger(bool on);
    // Hides Component::setEnabled so that the world hears of it at once; a change made through a Component
    // reference still reaches the world at the next step, and queries never report a disabled collider.
    void setEnabled(bool on);
    const PhysicsMaterial& material() const { return material_; }
    void setMaterial(const PhysicsMaterial& m);
    // The world-space box around the collider as it stands now (a point at the object when it has no shape).
    Aabb bounds() const;
    // The rigid body this collider is part of, or null for a static collider or trigger.
    RigidBody* attachedRigidBody() const;

protected:
    explicit Collider(ColliderKind kind);
    void awake() override;
    void onDestroy() override;
    // A size, centre or data setting changed: rebuild the shape now.
    void shapeChanged();

private:
    friend struct physics_internal::PhysicsAccess;

    ColliderKind kind_;
    bool trigger_ = false;
    PhysicsMaterial material_;
    std::unique_ptr<physics_internal::ColliderCore> core_; // Bullet state, owned here for the life of the component
};
