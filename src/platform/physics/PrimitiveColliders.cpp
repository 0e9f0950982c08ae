// Box, sphere and capsule colliders, and the default colliders of the unit primitives.
#include "platform/physics/Physics_local.h"

#include "platform/scene/Object.h"

#include <array>

// --- Box, sphere, capsule ---

BoxCollider::BoxCollider(vec3 size, vec3 center) : Collider(ColliderKind::Box), size_(size), center_(center) {}

// Each setter of the three colliders stores its value unchecked and then calls shapeChanged(), in
// that order, so that anything reading the collider from that call sees the new size.
void BoxCollider::setSize(vec3 s) {
    size_ = s;
    shapeChanged();
}

void BoxCollider::setCenter(vec3 c) {
    center_ = c;
    shapeChanged();
}

SphereCollider::SphereCollider(float radius, vec3 center)
    : Collider(ColliderKind::Sphere), radius_(radius), center_(center) {}

void SphereCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}

void SphereCollider::setCenter(vec3 c) {
    center_ = c;
    shapeChanged();
}

CapsuleCollider::CapsuleCollider(float radius, float height, vec3 center)
    : Collider(ColliderKind::Capsule), radius_(radius), height_(height), center_(center) {}

void CapsuleCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
    height_ = h;
    shapeChanged();
}

void CapsuleCollider::setCenter(vec3 c) {
    center_ = c;
    shapeChanged();
}

// --- Unit primitives ---

namespace {

// A flat square of two triangles, once with each winding so that it stops rays from either side.
std::shared_ptr<const CollisionMesh> twoSided(const std::array<vec3, 4>& corners) {
    // The first two triangles cover the square across the diagonal 1–3 and the last two repeat
    // them with two corners swapped. For the plane, 0, 3, 1 has its normal along +y and 0, 1, 3
    // along −y.
    const uint32_t indices[] = {0, 3, 1, 1, 3, 2, 0, 1, 3, 1, 2, 3};
    return CollisionMesh::create(corners, indices);
}

} // namespace

namespace PrimitiveColliders {

BoxCollider& addCube(Object& o) {
    return o.add<BoxCollider>(vec3(1.0f));
}
SphereCollider& addSphere(Object& o) {
    return o.add<SphereCollider>(0.5f);
}
CapsuleCollider& addCapsule(Object& o) {
    return o.add<CapsuleCollider>(0.5f, 2.0f);
}
// Height 2 and radius 0.5 leave a straight side from y = −0.5 to 0.5, with round ends reaching y =
// ±1.
CapsuleCollider& addCylinder(Object& o) {
    return o.add<CapsuleCollider>(0.5f, 2.0f);
}

MeshCollider& addPlane(Object& o) {
    // Built on the first call and then shared by the colliders of later calls; the static pointer
    // keeps the mesh alive after those colliders are gone.
    static const std::shared_ptr<const CollisionMesh> plane =
        twoSided({vec3(-5, 0, -5), vec3(5, 0, -5), vec3(5, 0, 5), vec3(-5, 0, 5)});
    return o.add<MeshCollider>(plane);
}

MeshCollider& addQuad(Object& o) {
    static const std::shared_ptr<const CollisionMesh> quad =
        twoSided({vec3(-0.5f, -0.5f, 0), vec3(0.5f, -0.5f, 0), vec3(0.5f, 0.5f, 0), vec3(-0.5f, 0.5f, 0)});
    return o.add<MeshCollider>(quad);
}

} // namespace PrimitiveColliders
