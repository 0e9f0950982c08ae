// Triangle mesh colliders. A CollisionMesh holds the triangles and their search tree, built once and shared
// by every MeshCollider that uses it (each scales it by its own object). Meshes take plain arrays, so any
// module can make one. On a rigid body a mesh collides as the convex hull of its vertices.
#pragma once

#include "platform/physics/Collider.h"

#include <cstdint>
#include <memory>
#include <span>

namespace physics_internal {
struct MeshData;
}

class CollisionMesh {
public:
    // Null, with a warning, when the indices are not whole triangles or name a vertex that does not exist,
    // or a position is not finite.
    static std::shared_ptr<CollisionMesh> create(std::span<const vec3> positions, std::span<const uint32_t> indices);
    ~CollisionMesh();
    CollisionMesh(const CollisionMesh&) = delete;
    CollisionMesh& operator=(const CollisionMesh&) = delete;

    size_t vertexCount() const;
    size_t triangleCount() const;

private:
    friend struct physics_internal::PhysicsAccess;
    CollisionMesh();
    std::unique_ptr<physics_internal::MeshData> data_;
};

// Triangles are solid from their front side for rays: the side from which the vertices run clockwise.
class MeshCollider : public Collider {
public:
    MeshCollider();
    explicit MeshCollider(std::shared_ptr<const CollisionMesh> mesh);
    const std::shared_ptr<const CollisionMesh>& mesh() const { return mesh_; }
    // A null mesh leaves the collider with nothing to collide with.
    void setMesh(std::shared_ptr<const CollisionMesh> mesh);
    // Builds a private mesh from the arrays; false (and no mesh) when they are invalid.
    bool setMesh(std::span<const vec3> positions, std::span<const uint32_t> indices);

private:
    std::shared_ptr<const CollisionMesh> mesh_;
};
