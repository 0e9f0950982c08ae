// The six unit primitives, centred on the origin: cube 1 m on each edge, sphere 1 m across, cylinder and
// capsule 1 m across and 2 m tall (along y), plane 10 x 10 m (facing +y), quad 1 x 1 m (facing -z), and the
// collider each one comes with by default, for the physics module to build.
#pragma once

#include "platform/scene/Math.h"

#include <memory>
#include <string>

class Mesh;
class Material;
class Object;

// The codes are the ones the game uses for its shapes.
enum class PrimitiveShape { Sphere = 0, Capsule = 1, Cylinder = 2, Cube = 3, Plane = 4, Quad = 5 };

struct PrimitiveCollider {
    enum class Kind { Box, Sphere, Capsule, Mesh };
    Kind kind = Kind::Box;
    vec3 center{0.0f};
    vec3 size{1.0f};     // box
    float radius = 0.5f; // sphere, capsule
    float height = 2.0f; // capsule, end to end, along y
};

namespace Primitives {

// The shared mesh of a shape (never change it).
std::shared_ptr<Mesh> mesh(PrimitiveShape shape);
// A new mesh of the shape that the caller may change.
std::shared_ptr<Mesh> createMesh(PrimitiveShape shape);
PrimitiveCollider collider(PrimitiveShape shape);
const char* name(PrimitiveShape shape); // "Sphere", "Capsule", ...
// A new scene object with a MeshRenderer of the shape (the default material when none is given); no collider.
Object& create(PrimitiveShape shape, std::shared_ptr<Material> material = nullptr, std::string objectName = "");

} // namespace Primitives
