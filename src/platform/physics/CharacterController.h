// A kinematic upright capsule moved by game code with collide-and-slide. Every move sweeps the capsule, so it
// never passes through a wall however fast it goes; it climbs steps up to stepOffset and slopes up to
// slopeLimit, is blocked by every solid collider (rigid bodies included: it never pushes them) and not by
// triggers. It is also a collider: queries report it and rigid bodies bounce off it.
//
// The object's position is the reference point; the capsule stands at position + center. While disabled the
// controller is out of the world and game code may teleport the object freely.
#pragma once

#include "platform/physics/Collider.h"
#include "platform/scene/Layers.h"

#include <cstdint>

enum class CollisionFlags : uint32_t {
    None = 0,
    Sides = 1, // the sideways part of the move was blocked
    Above = 2, // the capsule's top struck something
    Below = 4, // the capsule came to rest on something under it
};
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) {
    return a = a | b;
}
constexpr bool hasFlag(CollisionFlags flags, CollisionFlags bit) {
    return (flags & bit) != CollisionFlags::None;
}

class CharacterController : public Collider {
public:
    CharacterController();

    // Moves by `motion` metres, stopping at and sliding along what it meets. Returns what it touched; does
    // nothing and returns None while disabled or inactive.
    CollisionFlags move(vec3 motion);

    bool isGrounded() const { return grounded_; } // the last move ended standing on walkable ground
    CollisionFlags collisionFlags() const { return flags_; }
    vec3 velocity() const { return velocity_; } // displacement of the last move over that frame's time

    // --- Shape (object space; the object's scale applies) ---
    float height() const { return height_; }
    void setHeight(float h); // tip to tip, at least twice the radius
    float radius() const { return radius_; }
    void setRadius(float r);
    vec3 center() const { return center_; }
    void setCenter(vec3 c);

    // --- Movement settings ---
    float slopeLimit = 45.0f;               // degrees; steeper ground is a wall that cannot be walked up
    float stepOffset = 0.3f;                // metres; ledges up to this height are stepped onto
    float skinWidth = 0.04f;                // metres kept between the inner sweep capsule and what it touches
    float minMoveDistance = 0.0f;           // moves shorter than this are skipped
    LayerMask collisionMask = Layers::kAll; // layers the controller collides with

    // Hides Component::setEnabled: a disabled controller leaves the world and forgets its contacts.
    void setEnabled(bool on);

private:
    float height_ = 2.0f;
    float radius_ = 0.5f;
    vec3 center_{0.0f};
    CollisionFlags flags_ = CollisionFlags::None;
    bool grounded_ = false;
    vec3 velocity_{0.0f};
};
