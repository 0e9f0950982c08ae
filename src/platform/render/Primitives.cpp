/*
 * Builds the meshes of the six basic shapes in code, hands out one shared copy per shape, and sets
 * up scene objects and collider descriptions to go with them. A generator fills a local Builder
 * with vertices and index triples, then calls finish, which moves the arrays into a Mesh and works
 * out tangents. Generators need not care about winding, since the Builder turns triangles to agree
 * with their normals. createMesh runs a generator anew on each call, while mesh keeps the first
 * result in a static array and create puts that shared mesh on a new object.
 */
#include "platform/render/Primitives.h"

#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Render.h"
#include "platform/scene/Scene.h"

#include <array>
#include <cmath>

namespace {

// Collects vertices and triangles; every triangle is wound clockwise seen from outside (the side its
// vertex normals point to), whichever order the generator listed it in.
struct Builder {
    // pos, nrm and uv run in parallel: vertex appends to the three together, so one index is good
    // for all of them.
    std::vector<vec3> pos, nrm;
    std::vector<vec2> uv;
    std::vector<uint32_t> idx;

    uint32_t vertex(vec3 p, vec3 n, vec2 t) {
        pos.push_back(p);
        nrm.push_back(n);
        uv.push_back(t);
        return static_cast<uint32_t>(pos.size() - 1);
    }
    void tri(uint32_t a, uint32_t b, uint32_t c) {
        // The cross product's length is twice the triangle's area. The test is on its square, so
        // 1e-14 drops triangles whose cross product is shorter than 1e-7, before a meaningless
        // direction could decide the winding.
        vec3 f = glm::cross(pos[b] - pos[a], pos[c] - pos[a]);
        if (glm::dot(f, f) < 1e-14f) return; // collapsed at a pole
        // A negative dot product means the listed order faces against the summed vertex normals;
        // swapping two corners turns it round. The three vertices must therefore exist, with their
        // normals, before tri is called.
        if (glm::dot(f, nrm[a] + nrm[b] + nrm[c]) < 0.0f) std::swap(b, c);
        idx.insert(idx.end(), {a, b, c});
    }
    // Splits along the diagonal a-c, so the corners must be given in order around the edge, in
    // either direction.
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        tri(a, b, c);
        tri(a, c, d);
    }
    // Moves the arrays out, so a Builder is good for one finish. Tangents come last because they
    // are derived from the data set just before.
    std::shared_ptr<Mesh> finish(const char* name) {
        auto m = Mesh::create(name);
        m->setPositions(std::move(pos));
        m->setNormals(std::move(nrm));
        m->setUVs(std::move(uv));
        m->setIndices(std::move(idx));
        m->recalculateTangents();
        return m;
    }
};

// A face of a box: seen from outside, u runs to the right and v up.
void boxFace(Builder& b, vec3 center, vec3 normal, vec3 halfSize, int div) {
    // Faces looking along y cannot use +y as their up direction, so the top takes +z and the
    // bottom -z. The cross product below would be zero otherwise.
    vec3 up = std::abs(normal.y) > 0.5f ? vec3(0.0f, 0.0f, normal.y > 0.0f ? 1.0f : -1.0f) : vec3(0.0f, 1.0f, 0.0f);
    vec3 fwd = -normal; // the viewer looks against the normal
    vec3 right = glm::cross(up, fwd);
    // The normal is along an axis, so the dot product with the absolute direction just picks the
    // half size on that axis. For normal +x and half size (1, 2, 3), u is 3 long, v is 2 and the
    // centre moves out by 1.
    vec3 u = right * glm::dot(glm::abs(right), halfSize);
    vec3 v = up * glm::dot(glm::abs(up), halfSize);
    vec3 c = center + normal * glm::dot(glm::abs(normal), halfSize);
    // Faces share one Builder, so indices start from the vertices already there. Each face has its
    // own corners, which keeps the normals flat: a cube with div 1 has 6 x 4 = 24 vertices.
    uint32_t base = static_cast<uint32_t>(b.pos.size());
    for (int j = 0; j <= div; j++)
        for (int i = 0; i <= div; i++) {
            float s = static_cast<float>(i) / static_cast<float>(div), t = static_cast<float>(j) / static_cast<float>(div);
            b.vertex(c + u * (2.0f * s - 1.0f) + v * (2.0f * t - 1.0f), normal, {s, t});
        }
    uint32_t row = static_cast<uint32_t>(div) + 1;
    for (uint32_t j = 0; j < static_cast<uint32_t>(div); j++)
        for (uint32_t i = 0; i < static_cast<uint32_t>(div); i++) {
            uint32_t k = base + j * row + i;
            b.quad(k, k + row, k + row + 1, k + 1);
        }
}

std::shared_ptr<Mesh> cube() {
    Builder b;
    const vec3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (vec3 n : normals) boxFace(b, vec3(0.0f), n, vec3(0.5f), 1);
    return b.finish("Cube");
}

// A sphere of radius r split at the equator with the halves moved apart by `stretch` (a capsule when > 0).
std::shared_ptr<Mesh> roundBody(const char* name, float r, float stretch, int segments, int rings) {
    Builder b;
    float total = 2.0f * r + 2.0f * stretch;
    // Rings from the south pole to the north pole; the equator ring is doubled when stretched.
    std::vector<std::pair<float, float>> lat; // (angle from the south pole, y offset)
    // rings has to be even for a ring to fall on the equator at rings / 2. With 16 rings a sphere
    // gets 17 entries and a stretched body 18; the band between the two equator entries is the
    // straight wall.
    for (int j = 0; j <= rings; j++) {
        float a = math::kPi * static_cast<float>(j) / static_cast<float>(rings);
        if (stretch > 0.0f && j == rings / 2) {
            lat.push_back({a, -stretch});
            lat.push_back({a, stretch});
        } else {
            lat.push_back({a, j < rings / 2 ? -stretch : stretch});
        }
    }
    uint32_t row = static_cast<uint32_t>(segments) + 1;
    for (auto [a, off] : lat) {
        float y = -std::cos(a), ring = std::sin(a);
        // The last column repeats the first position with u = 1 instead of 0, so that the texture
        // closes at the seam without running backwards.
        for (int i = 0; i <= segments; i++) {
            float t = 2.0f * math::kPi * static_cast<float>(i) / static_cast<float>(segments);
            vec3 n(ring * std::sin(t), y, ring * std::cos(t));
            vec3 p = n * r + vec3(0.0f, off, 0.0f);
            // v follows height, not angle. For a capsule with r and stretch 0.5, total is 2 and
            // p.y runs from -1 to 1, giving v from 0 to 1.
            b.vertex(p, n, {static_cast<float>(i) / static_cast<float>(segments), (p.y + total * 0.5f) / total});
        }
    }
    for (uint32_t j = 0; j + 1 < lat.size(); j++)
        for (uint32_t i = 0; i < static_cast<uint32_t>(segments); i++) {
            uint32_t k = j * row + i;
            // At the poles a whole ring lies in one point, so one triangle of each quad there has
            // no area and tri drops it.
            b.quad(k, k + 1, k + row + 1, k + row);
        }
    return b.finish(name);
}

std::shared_ptr<Mesh> cylinder() {
    Builder b;
    const int seg = 32;
    const float r = 0.5f, h = 1.0f;
    uint32_t base = 0;
    for (int i = 0; i <= seg; i++) {
        float t = 2.0f * math::kPi * static_cast<float>(i) / seg;
        vec3 n(std::sin(t), 0.0f, std::cos(t));
        float u = static_cast<float>(i) / seg;
        // Side vertices come in pairs, bottom at 2i and top at 2i + 1; the quads below rely on
        // that order.
        b.vertex(n * r + vec3(0.0f, -h, 0.0f), n, {u, 0.0f});
        b.vertex(n * r + vec3(0.0f, h, 0.0f), n, {u, 1.0f});
    }
    for (uint32_t i = 0; i < seg; i++) b.quad(base + 2 * i, base + 2 * i + 1, base + 2 * i + 3, base + 2 * i + 2);
    for (float side : {-1.0f, 1.0f}) {
        vec3 n(0.0f, side, 0.0f);
        // The caps have vertices of their own, because the rim needs a vertical normal here and a
        // sideways one on the wall. Both fans list their rim the same way round, and tri flips the
        // one that faces wrongly.
        uint32_t c = b.vertex(vec3(0.0f, side * h, 0.0f), n, {0.5f, 0.5f});
        uint32_t first = static_cast<uint32_t>(b.pos.size());
        for (int i = 0; i <= seg; i++) {
            float t = 2.0f * math::kPi * static_cast<float>(i) / seg;
            b.vertex(vec3(std::sin(t) * r, side * h, std::cos(t) * r), n, {0.5f + 0.5f * std::sin(t), 0.5f + 0.5f * std::cos(t)});
        }
        for (uint32_t i = 0; i < seg; i++) b.tri(c, first + i, first + i + 1);
    }
    return b.finish("Cylinder");
}

std::shared_ptr<Mesh> plane() {
    Builder b;
    const int div = 10;
    for (int j = 0; j <= div; j++)
        for (int i = 0; i <= div; i++) {
            float s = static_cast<float>(i) / div, t = static_cast<float>(j) / div;
            b.vertex({10.0f * s - 5.0f, 0.0f, 10.0f * t - 5.0f}, {0.0f, 1.0f, 0.0f}, {s, t});
        }
    for (uint32_t j = 0; j < div; j++)
        for (uint32_t i = 0; i < div; i++) {
            // A row holds div + 1 = 11 vertices, so the neighbour in the next row is 11 further
            // on.
            uint32_t k = j * (div + 1) + i;
            b.quad(k, k + div + 1, k + div + 2, k + 1);
        }
    return b.finish("Plane");
}

std::shared_ptr<Mesh> quad() {
    Builder b;
    vec3 n(0.0f, 0.0f, -1.0f);
    uint32_t a = b.vertex({-0.5f, -0.5f, 0.0f}, n, {0.0f, 0.0f});
    uint32_t c = b.vertex({0.5f, -0.5f, 0.0f}, n, {1.0f, 0.0f});
    uint32_t d = b.vertex({0.5f, 0.5f, 0.0f}, n, {1.0f, 1.0f});
    uint32_t e = b.vertex({-0.5f, 0.5f, 0.0f}, n, {0.0f, 1.0f});
    b.quad(a, e, d, c);
    return b.finish("Quad");
}

} // namespace

namespace Primitives {

std::shared_ptr<Mesh> createMesh(PrimitiveShape shape) {
    switch (shape) {
    case PrimitiveShape::Sphere:
    case PrimitiveShape::Capsule: {
        // Round bodies far away or in a shadow map do with a sixth of the triangles.
        float stretch = shape == PrimitiveShape::Capsule ? 0.5f : 0.0f;
        const char* n = shape == PrimitiveShape::Capsule ? "Capsule" : "Sphere";
        auto m = roundBody(n, 0.5f, stretch, 32, 16);
        // The coarse mesh must keep the same radius and stretch, so that the outline holds its
        // size when the two are exchanged.
        m->lod = roundBody(n, 0.5f, stretch, 12, 8);
        m->lodScreenShare = 0.15f;
        return m;
    }
    case PrimitiveShape::Cylinder: return cylinder();
    case PrimitiveShape::Cube: return cube();
    case PrimitiveShape::Plane: return plane();
    case PrimitiveShape::Quad: return quad();
    }
    // A value outside the enum falls back to a cube, as name does below.
    return cube();
}

std::shared_ptr<Mesh> mesh(PrimitiveShape shape) {
    // Indexed by the enum's value, so the array must have room for the highest code plus one. A
    // mesh is built on first request and then held until the program ends.
    static std::array<std::shared_ptr<Mesh>, 6> shared;
    auto& m = shared[static_cast<size_t>(shape)];
    if (!m) m = createMesh(shape);
    return m;
}

PrimitiveCollider collider(PrimitiveShape shape) {
    // Just the kind is chosen; the sizes stay at the struct's defaults, which fit the unit shapes.
    // A cylinder gets a capsule, so its collider is rounded where the visible ends are flat.
    PrimitiveCollider c;
    switch (shape) {
    case PrimitiveShape::Cube: c.kind = PrimitiveCollider::Kind::Box; break;
    case PrimitiveShape::Sphere: c.kind = PrimitiveCollider::Kind::Sphere; break;
    case PrimitiveShape::Cylinder:
    case PrimitiveShape::Capsule: c.kind = PrimitiveCollider::Kind::Capsule; break;
    case PrimitiveShape::Plane:
    case PrimitiveShape::Quad: c.kind = PrimitiveCollider::Kind::Mesh; break;
    }
    return c;
}

const char* name(PrimitiveShape shape) {
    switch (shape) {
    case PrimitiveShape::Sphere: return "Sphere";
    case PrimitiveShape::Capsule: return "Capsule";
    case PrimitiveShape::Cylinder: return "Cylinder";
    case PrimitiveShape::Cube: return "Cube";
    case PrimitiveShape::Plane: return "Plane";
    case PrimitiveShape::Quad: return "Quad";
    }
    return "Cube";
}

Object& create(PrimitiveShape shape, std::shared_ptr<Material> material, std::string objectName) {
    Object& o = Scene::create(objectName.empty() ? std::string(name(shape)) : std::move(objectName));
    // The mesh is the shared one, so editing it through this object would change the other objects
    // of the same shape.
    o.add<MeshRenderer>(mesh(shape), material ? std::move(material) : Render::defaultMaterial());
    return o;
}

} // namespace Primitives
