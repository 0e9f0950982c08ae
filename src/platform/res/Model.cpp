/*
 * Answers queries on a loaded model's node list and copies that list into scene objects. Parents,
 * joints and skeleton roots are all indexes into `nodes`, and instantiate() keeps its new objects
 * in a parallel array so the same indexes find them. It works in three passes (create, parent and
 * place, add renderers), because a node may refer to one listed later.
 */
#include "platform/res/Model.h"

#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

// Names need not be unique; the first match in list order wins.
int Model::findNode(std::string_view nodeName) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == nodeName) return static_cast<int>(i);
    return -1;
}

Bounds Model::bounds() const {
    Bounds b;
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Files need not list parents before children, so each node's chain is composed directly.
        mat4 m(1.0f);
        // Walks from the node up to its root, putting each parent's matrix on the left: a child at
        // (1, 0, 0) under a parent at (0, 2, 0) ends at (1, 2, 0). Every chain must end at -1 for
        // the walk to stop.
        for (int n = static_cast<int>(i); n >= 0; n = nodes[static_cast<size_t>(n)].parent)
            m = math::trs(nodes[static_cast<size_t>(n)].position, nodes[static_cast<size_t>(n)].rotation,
                          nodes[static_cast<size_t>(n)].scale) *
                m;
        const Node& node = nodes[i];
        if (!node.mesh || node.mesh->bounds().empty()) continue;
        // A skinned mesh is placed by its joints, not by the node carrying it, so its box is taken
        // without the node's chain.
        b.encapsulate(node.mesh->bounds().transformed(node.skin >= 0 ? mat4(1.0f) : m));
    }
    return b;
}

Object& Model::instantiate(Transform* parent) const {
    // "Modelos/humvee" gives "humvee", a name without a slash is used whole, and one ending in a
    // slash leaves nothing, hence the "Model" fallback.
    std::string top = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
    Object& root = Scene::create(top.empty() ? "Model" : top);
    if (parent) {
        root.transform().setParent(parent, false);
        root.transform().setLocalPosition(vec3(0.0f));
        root.transform().setLocalRotation(quat(1.0f, 0.0f, 0.0f, 0.0f));
        root.transform().setLocalScale(vec3(1.0f));
    }
    std::vector<Object*> made(nodes.size(), nullptr);
    // Create every node first so children can find their parents whatever the file's order.
    for (size_t i = 0; i < nodes.size(); ++i) made[i] = &Scene::create(nodes[i].name);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        Transform* p = n.parent >= 0 ? &made[static_cast<size_t>(n.parent)]->transform() : &root.transform();
        Transform& t = made[i]->transform();
        t.setParent(p, false);
        t.setLocalPosition(n.position);
        t.setLocalRotation(n.rotation);
        t.setLocalScale(n.scale);
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (!n.mesh) continue;
        // A skin index out of range, or a mesh without skinning data, falls back to the plain
        // renderer.
        if (n.skin >= 0 && static_cast<size_t>(n.skin) < skins.size() && n.mesh->isSkinned()) {
            auto& r = made[i]->add<SkinnedMeshRenderer>(n.mesh, n.materials.empty() ? nullptr : n.materials[0]);
            r.materials = n.materials;
            const Skin& s = skins[static_cast<size_t>(n.skin)];
            // Bones keep the order of `joints`, since the mesh's vertices refer to them by
            // position in that list.
            for (int j : s.joints) r.bones.push_back(Ref<Object>(*made[static_cast<size_t>(j)]));
            if (s.skeleton >= 0) r.rootBone = Ref<Object>(*made[static_cast<size_t>(s.skeleton)]);
        } else {
            auto& r = made[i]->add<MeshRenderer>(n.mesh, n.materials.empty() ? nullptr : n.materials[0]);
            r.materials = n.materials;
        }
    }
    return root;
}
