// Shared triangle meshes with their search tree, and the colliders that use them.
#include "platform/physics/Physics_local.h"

#include "platform/util/Log.h"

#include <climits>
#include <string>

using namespace physics_internal;

// --- CollisionMesh ---

CollisionMesh::CollisionMesh() : data_(std::make_unique<MeshData>()) {}
// Defined here because the header only declares MeshData, and destroying the unique_ptr needs the
// complete type.
CollisionMesh::~CollisionMesh() = default;

// Uses plain new because the constructor is private: this friend can call it, std::make_shared
// could not.
std::shared_ptr<CollisionMesh> PhysicsAccess::newMesh() {
    return std::shared_ptr<CollisionMesh>(new CollisionMesh());
}

std::shared_ptr<CollisionMesh> CollisionMesh::create(std::span<const vec3> positions,
                                                     std::span<const uint32_t> indices) {
    // Zero passes the remainder test, so empty input needs its own; 7 indices fail it with 1 left
    // over.
    if (indices.empty() || indices.size() % 3 != 0) {
        logging::warn(kTag, "mesh collider not built: " + std::to_string(indices.size()) +
                                " indices do not make whole triangles");
        return nullptr;
    }
    // Must come before the casts to int below, since Bullet takes its counts as int.
    if (positions.size() > INT_MAX || indices.size() > INT_MAX) {
        logging::warn(kTag, "mesh collider not built: too many vertices or indices");
        return nullptr;
    }
    // Building the tree follows these indices into the positions: with 4 vertices, 3 is the last
    // one accepted.
    for (uint32_t i : indices) {
        if (i >= positions.size()) {
            logging::warn(kTag, "mesh collider not built: index " + std::to_string(i) + " names no vertex (" +
                                    std::to_string(positions.size()) + " vertices)");
            return nullptr;
        }
    }
    for (vec3 p : positions) {
        if (!finite(p)) {
            logging::warn(kTag, "mesh collider not built: a vertex position is not finite");
            return nullptr;
        }
    }

    std::shared_ptr<CollisionMesh> mesh = PhysicsAccess::newMesh();
    MeshData& d = PhysicsAccess::data(*mesh);
    d.positions.reserve(positions.size() * 3);
    for (vec3 p : positions) {
        d.positions.push_back(p.x);
        d.positions.push_back(p.y);
        d.positions.push_back(p.z);
    }
    d.indices.assign(indices.begin(), indices.end());
    // The array points into both vectors instead of copying them, so neither may be resized from
    // here on. The strides are in bytes: 12 for three ints and 12 for three floats.
    d.array = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(d.indices.size() / 3), d.indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(positions.size()), d.positions.data(), static_cast<int>(3 * sizeof(float)));
    // The flags ask for quantized tree boxes and for building the tree now.
    d.shape = std::make_unique<btBvhTriangleMeshShape>(d.array.get(), true, true);
    return mesh;
}

size_t CollisionMesh::vertexCount() const {
    return data_->positions.size() / 3;
}
size_t CollisionMesh::triangleCount() const {
    return data_->indices.size() / 3;
}

// --- MeshCollider ---

MeshCollider::MeshCollider() : Collider(ColliderKind::Mesh) {}

MeshCollider::MeshCollider(std::shared_ptr<const CollisionMesh> mesh)
    : Collider(ColliderKind::Mesh), mesh_(std::move(mesh)) {}

void MeshCollider::setMesh(std::shared_ptr<const CollisionMesh> mesh) {
    mesh_ = std::move(mesh);
    shapeChanged();
}

// The result replaces the current mesh even on failure, so invalid arrays clear the collider.
bool MeshCollider::setMesh(std::span<const vec3> positions, std::span<const uint32_t> indices) {
    std::shared_ptr<const CollisionMesh> mesh = CollisionMesh::create(positions, indices);
    setMesh(mesh);
    return mesh != nullptr;
}
