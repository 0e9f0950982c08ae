// Box, sphere and vertical capsule colliders, and the one-call default colliders of the renderer's unit
// primitives (cube 1 m, sphere 1 m across, cylinder and capsule 1 m across and 2 m tall, plane 10 × 10 m,
// quad 1 × 1 m, all centred). Sizes are in the object's space: its scale applies on top.
#pragma once

#include "platform/physics/Collider.h"

class MeshCollider;
class Object;

class BoxCollider : public Collider {
public:
    explicit BoxCollider(vec3 size = vec3(1.0f), vec3 center = vec3(0.0f));
    vec3 size() const { return size_; }
    void setSize(vec3 s);
    vec3 center() const { return center_; }
    void setCenter(vec3 c);

private:
    vec3 size_;   // full edge lengths, metres before scaling
    vec3 center_; // offset from the object's origin, object space
};

// The radius scales by the largest of the object's three scale factors.
class SphereCollider : public Collider {
public:
    explicit SphereCollider(float radius = 0.5f, vec3 center = vec3(0.0f));
    float radius() const { return radius_; }
    void setRadius(float r);
    vec3 center() const { return center_; }
    void setCenter(vec3 c);

private:
    float radius_;
    vec3 center_;
};

// Upright along the object's y axis. The radius scales by the larger of the x and z scale factors and the
// height by y; a height below twice the radius makes it a sphere.
class CapsuleCollider : public Collider {
public:
    explicit CapsuleCollider(float radius = 0.5f, float height = 2.0f, vec3 center = vec3(0.0f));
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h); // tip to tip
    vec3 center() const { return center_; }
    void setCenter(vec3 c);

private:
    float radius_;
    float height_;
    vec3 center_;
};

// The default collider of each unit primitive, added to an object in one call.
namespace PrimitiveColliders {

BoxCollider& addCube(Object& o);         // a 1 m box
SphereCollider& addSphere(Object& o);    // radius 0.5
CapsuleCollider& addCapsule(Object& o);  // radius 0.5, height 2
CapsuleCollider& addCylinder(Object& o); // a cylinder's default collider is the capsule of its size
// Flat meshes that block from both sides: the plane lies in x-z facing up, the quad in x-y.
MeshCollider& addPlane(Object& o);
MeshCollider& addQuad(Object& o);

} // namespace PrimitiveColliders
