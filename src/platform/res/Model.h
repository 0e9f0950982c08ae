// A loaded model: a tree of named nodes carrying meshes and their materials (and, for characters, skins
// and animation clips), made into scene objects by instantiate(). Node transforms are local, in the
// engine's frame. A model is shared and never changed after loading; instances are independent objects.
#pragma once

#include "platform/render/Bounds.h"
#include "platform/res/GltfLoader.h"
#include "platform/scene/Math.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Material;
class Mesh;
class Object;
class Transform;

class Model {
public:
    struct Node {
        std::string name;
        int parent = -1; // index into nodes; -1 for a root
        vec3 position{0.0f};
        quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        vec3 scale{1.0f};
        std::shared_ptr<Mesh> mesh;                       // null for an empty node (a joint, a pivot)
        std::vector<std::shared_ptr<Material>> materials; // one per sub-mesh
        int skin = -1;                                    // index into skins for a skinned mesh
    };
    struct Skin {
        std::vector<int> joints; // node indexes, in the order of the mesh's joint numbers
        int skeleton = -1;       // root joint, when the file names one
    };

    std::string name; // the resource name
    std::vector<Node> nodes;
    std::vector<int> roots;
    std::vector<Skin> skins;
    std::vector<gltf::AnimationData> animations; // the file's clips, by node index

    int findNode(std::string_view nodeName) const; // -1 when absent
    // The box around every mesh in the model's own space (empty when it has none).
    Bounds bounds() const;
    // Creates the model's objects: a top object named after the model's last path part ("humvee"), with
    // the nodes below it as objects of their own names, mesh renderers on the nodes with meshes (skinned
    // ones bound to the node objects of their joints). Returns the top object, parented to `parent` when
    // given (keeping its local placement at the origin).
    Object& instantiate(Transform* parent = nullptr) const;
};
