#include "platform/render/Mesh.h"
#include "platform/render/Primitives.h"

#include <gtest/gtest.h>

namespace {

struct PrimitiveCase {
    PrimitiveShape shape;
    vec3 size;
    PrimitiveCollider::Kind collider;
};

TEST(PrimitivesTest, UnitShapesHaveTheirSizesCentredAndTheirColliders) {
    // The cylinder is expected to collide as a capsule. The plane and the quad have no thickness
    // on one axis, so their expected size there is 0 and their collider is the mesh itself.
    const PrimitiveCase cases[] = {
        {PrimitiveShape::Sphere, {1, 1, 1}, PrimitiveCollider::Kind::Sphere},
        {PrimitiveShape::Capsule, {1, 2, 1}, PrimitiveCollider::Kind::Capsule},
        {PrimitiveShape::Cylinder, {1, 2, 1}, PrimitiveCollider::Kind::Capsule},
        {PrimitiveShape::Cube, {1, 1, 1}, PrimitiveCollider::Kind::Box},
        {PrimitiveShape::Plane, {10, 0, 10}, PrimitiveCollider::Kind::Mesh},
        {PrimitiveShape::Quad, {1, 1, 0}, PrimitiveCollider::Kind::Mesh},
    };
    for (const PrimitiveCase& c : cases) {
        SCOPED_TRACE(Primitives::name(c.shape));
        auto m = Primitives::mesh(c.shape);
        ASSERT_TRUE(m);
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(m->bounds().size()[k], c.size[k], 1e-4f);
            EXPECT_NEAR(m->bounds().center[k], 0.0f, 1e-4f);
        }
        EXPECT_EQ(Primitives::collider(c.shape).kind, c.collider);
        EXPECT_EQ(m->normals().size(), m->vertexCount());
        EXPECT_EQ(m->tangents().size(), m->vertexCount());
        EXPECT_EQ(m->uvs().size(), m->vertexCount());
        // Asking twice must give the same object, so a change made through one holder would show
        // for all the others.
        EXPECT_EQ(Primitives::mesh(c.shape), m) << "shared meshes are made once";
    }
    // The numbers are fixed because shapes are also made by casting an integer, as the winding
    // test does with 0 to 5.
    EXPECT_EQ(static_cast<int>(PrimitiveShape::Sphere), 0);
    EXPECT_EQ(static_cast<int>(PrimitiveShape::Quad), 5);
}

TEST(PrimitivesTest, EveryTriangleWindsClockwiseSeenFromOutside) {
    for (int s = 0; s <= 5; s++) {
        auto shape = static_cast<PrimitiveShape>(s);
        SCOPED_TRACE(Primitives::name(shape));
        auto m = Primitives::mesh(shape);
        const auto& p = m->positions();
        const auto& n = m->normals();
        const auto& idx = m->indices();
        ASSERT_EQ(idx.size() % 3, 0u);
        int wrong = 0;
        for (size_t i = 0; i < idx.size(); i += 3) {
            // For (0,0,0), (0,0,1), (1,0,0) the edges are +z and +x and their cross product is
            // (0,1,0), so the triangle faces up.
            vec3 f = glm::cross(p[idx[i + 1]] - p[idx[i]], p[idx[i + 2]] - p[idx[i]]);
            // The sum of the three vertex normals stands for the outward direction, and only the
            // sign matters. A triangle without area gives 0 and counts as wrong too.
            if (glm::dot(f, n[idx[i]] + n[idx[i + 1]] + n[idx[i + 2]]) <= 0.0f) wrong++;
        }
        EXPECT_EQ(wrong, 0);
    }
    // The quad faces -z: a camera looking along +z sees its front.
    EXPECT_NEAR(Primitives::mesh(PrimitiveShape::Quad)->normals()[0].z, -1.0f, 1e-6f);
}

TEST(MeshTest, RecalculatedNormalsFollowTheFrameConvention) {
    // Two triangles of a height grid as the world builder lays them: (c, c+N, c+1), (c+1, c+N, c+N+1).
    auto m = Mesh::create("grid");
    m->setPositions({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}});
    // Both triangles turn the same way: 0,2,1 has edges +z and +x, and 1,2,3 has edges (-1,0,1)
    // and +z. Each cross product is (0,1,0).
    m->setIndices({0, 2, 1, 1, 2, 3});
    m->recalculateNormals();
    for (const vec3& n : m->normals()) EXPECT_NEAR(n.y, 1.0f, 1e-6f);

    // The cube's recalculated normals match the ones it was built with (flat faces, split vertices).
    auto cube = Primitives::createMesh(PrimitiveShape::Cube);
    // A copy, because the next call overwrites the mesh's own normals.
    std::vector<vec3> built = cube->normals();
    cube->recalculateNormals();
    for (size_t i = 0; i < built.size(); i++) EXPECT_NEAR(glm::dot(built[i], cube->normals()[i]), 1.0f, 1e-5f);
}

TEST(MeshTest, TangentsRunAlongUAndTheirSignGivesV) {
    // A quad in the xz plane facing up, u along +x and v along -z (a mirrored mapping).
    auto m = Mesh::create("q");
    m->setPositions({{0, 0, 0}, {1, 0, 0}, {0, 0, -1}, {1, 0, -1}});
    m->setUVs({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    // Here z runs the other way than in the grid above, so the order is 0,1,2: +x cross -z gives
    // +y, which keeps the quad facing up.
    m->setIndices({0, 1, 2, 2, 1, 3});
    m->recalculateNormals();
    ASSERT_NEAR(m->normals()[0].y, 1.0f, 1e-6f);
    m->recalculateTangents();
    for (size_t i = 0; i < 4; i++) {
        vec4 t = m->tangents()[i];
        EXPECT_NEAR(t.x, 1.0f, 1e-5f);
        // With normal +y and tangent +x the cross product is already (0,0,-1), the direction of
        // +v, so w has to be +1 here. A flipped sign would give z = +1.
        vec3 b = glm::cross(m->normals()[i], vec3(t)) * t.w;
        EXPECT_NEAR(b.z, -1.0f, 1e-5f) << "the bitangent follows +v";
    }
    // Without UVs there is nothing to follow.
    m->setUVs(std::vector<vec2>{});
    // The tangents computed earlier must go away, as they would no longer match the mesh.
    m->recalculateTangents();
    EXPECT_TRUE(m->tangents().empty());
}

TEST(MeshTest, BoundsSubmeshesAndRefillsWithoutReallocating) {
    auto m = Mesh::create("d");
    m->setPositions({{-1, 0, 2}, {3, 5, -4}});
    EXPECT_EQ(m->bounds().min(), vec3(-1, 0, -4));
    EXPECT_EQ(m->bounds().max(), vec3(3, 5, 2));
    // Bounds set by hand replace those taken from the points, whose centre would be at y = 2.5.
    m->setBounds({vec3(0, 80, 0), vec3(1.1f, 150, 1.1f)});
    EXPECT_EQ(m->bounds().center.y, 80.0f);

    // Filling part 2 of a mesh creates parts 0 and 1 as well, both empty here. Asking for a part
    // past the end gives an empty list rather than an error.
    m->setIndices({0, 1, 0}, 2);
    EXPECT_EQ(m->submeshCount(), 3);
    EXPECT_TRUE(m->indices(1).empty());
    EXPECT_TRUE(m->indices(7).empty());
    EXPECT_EQ(m->triangleCount(), 1u);

    // A dynamic mesh cleared and refilled to the same size keeps its storage.
    m->markDynamic();
    std::vector<vec3> pts(64, vec3(1.0f));
    m->setPositions(std::span<const vec3>(pts));
    // An equal address after the refill shows that the vector kept its memory.
    const vec3* before = m->positions().data();
    uint32_t version = m->version();
    m->clear();
    EXPECT_EQ(m->vertexCount(), 0u);
    EXPECT_TRUE(m->bounds().empty());
    m->setPositions(std::span<const vec3>(pts));
    EXPECT_EQ(m->positions().data(), before);
    // Size and address are the same as before, so the version is what tells that the content was
    // replaced.
    EXPECT_GT(m->version(), version);
}

TEST(MeshTest, TrianglesWithIndexesPastTheVerticesAreSkippedOnTheCpu) {
    auto m = Mesh::create("bad");
    m->setPositions({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    // The second triangle names vertex 9 of only 3. It must be left out without spoiling the
    // normal that the first one gives.
    m->setIndices({0, 2, 1, 0, 9, 1});
    m->recalculateNormals();
    ASSERT_EQ(m->normals().size(), 3u);
    EXPECT_NEAR(m->normals()[0].y, 1.0f, 1e-6f);
}

// A flat grid of quads, `cells` on a side, one metre each, centred on the origin.
std::shared_ptr<Mesh> grid(int cells) {
    std::vector<vec3> pos;
    std::vector<uint32_t> idx;
    // A side of `cells` quads needs one vertex more: 128 cells make 129 vertices in each row.
    int n = cells + 1;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) pos.push_back({static_cast<float>(j) - cells * 0.5f, 0.0f, static_cast<float>(i) - cells * 0.5f});
    for (int i = 0; i < cells; i++)
        for (int j = 0; j < cells; j++) {
            // First corner of the quad in row i and column j. With 128 cells, row 1 starts at
            // vertex 129.
            uint32_t c = static_cast<uint32_t>(i * n + j);
            idx.insert(idx.end(), {c, c + static_cast<uint32_t>(n), c + 1, c + 1, c + static_cast<uint32_t>(n), c + static_cast<uint32_t>(n) + 1});
        }
    auto m = Mesh::create("rejilla");
    m->setPositions(pos);
    m->setIndices(idx);
    return m;
}

TEST(MeshTest, LargeMeshesAreCutIntoCellsThatHoldEveryTriangleOnce) {
    auto big = grid(128); // 32768 triangles over 128 m
    // Copied before the cells are asked for, to show that cutting them leaves this list alone.
    const std::vector<uint32_t> before = big->indices();
    const auto& cells = big->chunks();
    ASSERT_EQ(cells.size(), 16u) << "128 m in 32 m cells on each side";
    uint32_t next = 0;
    for (const Mesh::Chunk& c : cells) {
        // Each cell starts where the previous one ended, so the ranges leave no gap and no
        // overlap. They refer to an order of their own: a row of this grid crosses four cells, so
        // one cell's triangles are not contiguous in indices().
        EXPECT_EQ(c.first, next) << "cells follow each other in the index order";
        next += c.count;
        // The extra metre is the size of one quad, since triangles stay whole at a cell's edge.
        EXPECT_LE(c.bounds.size().x, Mesh::kChunkSize + 1.0f);
        EXPECT_LE(c.bounds.size().z, Mesh::kChunkSize + 1.0f);
    }
    EXPECT_EQ(next, before.size());
    EXPECT_EQ(big->indices(), before) << "the CPU index list (physics reads it) keeps its order";

    // Small, dynamic or several-part meshes stay whole; a change cuts the cells again.
    EXPECT_TRUE(Primitives::createMesh(PrimitiveShape::Sphere)->chunks().empty());
    auto dyn = grid(128);
    dyn->markDynamic();
    EXPECT_TRUE(dyn->chunks().empty());
    big->setIndices(std::vector<uint32_t>(before.begin(), before.begin() + 3 * 1000));
    EXPECT_TRUE(big->chunks().empty());
}

TEST(PrimitivesTest, RoundBodiesCarryACoarserStandIn) {
    for (PrimitiveShape s : {PrimitiveShape::Sphere, PrimitiveShape::Capsule}) {
        auto m = Primitives::createMesh(s);
        ASSERT_TRUE(m->lod) << Primitives::name(s);
        EXPECT_LT(m->lod->triangleCount() * 4, m->triangleCount());
        EXPECT_LT(glm::length(m->lod->bounds().extents - m->bounds().extents), 0.02f) << "same size";
    }
}

} // namespace
