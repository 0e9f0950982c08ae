// A simulated body made of the solid colliders on its own object. The world moves it by gravity, forces and
// contacts and writes the pose back to the object's transform after each step; setting the transform from
// game code teleports it (keeping its velocity). Its centre of mass is the object's origin and its surface
// (bounciness, friction) is its first collider's. Destroying the object removes it from the world; removing
// only this component leaves its colliders behind as static ones.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

#include <memory>

namespace physics_internal {
struct BodyCore;
struct PhysicsAccess;
} // namespace physics_internal

enum class ForceMode {
    Force,          // newtons, acting through every fixed step of the next frame that steps
    Acceleration,   // m/s², likewise, whatever the mass
    Impulse,        // N·s, at once
    VelocityChange, // m/s, at once, whatever the mass
};

class RigidBody : public Component {
public:
    explicit RigidBody(float mass = 1.0f);
    ~RigidBody() override;

    // --- Settings ---
    float mass() const { return mass_; }
    void setMass(float kg); // kept above 0.001
    // Linear and angular speed decay as e^(-drag × t): drag 0 keeps them, drag 1 loses 63 % a second.
    float drag() const { return drag_; }
    void setDrag(float perSecond);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float perSecond);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    // A kinematic body is moved only by its transform and pushes dynamic bodies out of its way.
    bool isKinematic() const { return kinematic_; }
    void setKinematic(bool on);
    // Continuous collision detection: a fast body sweeps its path and does not pass through thin colliders.
    // It needs the body to be one collider centred on its object (a grenade, a piece of debris).
    bool continuous() const { return continuous_; }
    void setContinuous(bool on);
    bool freezeRotation() const { return freezeRotation_; }
    void setFreezeRotation(bool on);
    // Hides Component::setEnabled so that the world hears of it at once.
    void setEnabled(bool on);

    // --- State ---
    vec3 velocity() const; // m/s
    void setVelocity(vec3 v);
    vec3 angularVelocity() const; // radians per second about each world axis
    void setAngularVelocity(vec3 w);
    void addForce(vec3 force, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(vec3 force, vec3 worldPoint, ForceMode mode = ForceMode::Force);
    void addTorque(vec3 torque, ForceMode mode = ForceMode::Force); // Impulse mode is a spin impulse
    bool isSleeping() const;
    void sleep();
    void wakeUp();

protected:
    void awake() override;
    void onDestroy() override;

private:
    friend struct physics_internal::PhysicsAccess;

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool kinematic_ = false;
    bool continuous_ = false;
    bool freezeRotation_ = false;
    std::unique_ptr<physics_internal::BodyCore> core_; // Bullet state, owned here for the life of the component
};
