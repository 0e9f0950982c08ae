/*
 * Converts a loaded model's nodes, skin joints and animation channels into skeletons and clips.
 * Both skeleton builders pass a list of nodes through one ordering routine, which places parents
 * before children. Bones and tracks both take the node's name, and that shared name is what links
 * a clip to a skeleton. Nothing is kept between calls.
 */
#include "actors/Rig.h"

#include "platform/res/Model.h"

#include <algorithm>

namespace {

// Adds the given nodes to a skeleton so that every bone's parent comes before it; a node whose parent is
// not among them becomes a root.
Skeleton ordenar(const Model& m, const std::vector<int>& nodos, std::vector<int>& orden) {
    Skeleton s;
    orden.clear();
    std::vector<char> hecho(nodos.size(), 0);
    // A node's position in orden is also its bone index, since bones and orden grow together; -1
    // means not placed yet.
    auto indiceDe = [&](int nodo) {
        auto it = std::find(orden.begin(), orden.end(), nodo);
        return it == orden.end() ? -1 : static_cast<int>(it - orden.begin());
    };
    bool avance = true;
    // Passes repeat until one places nothing. With nodes {5, 2} and 2 the parent of 5, the first
    // pass skips 5 and makes 2 bone 0, the second adds 5 under bone 0, and the third ends the
    // loop. Nodes whose parents form a cycle are never placed.
    while (avance) {
        avance = false;
        for (size_t i = 0; i < nodos.size(); ++i) {
            if (hecho[i]) continue;
            int nodo = nodos[i];
            // An index outside the model is dropped without a bone, so orden can be shorter than
            // nodos.
            if (nodo < 0 || static_cast<size_t>(nodo) >= m.nodes.size()) {
                hecho[i] = 1;
                continue;
            }
            const Model::Node& n = m.nodes[static_cast<size_t>(nodo)];
            bool padreDentro = std::find(nodos.begin(), nodos.end(), n.parent) != nodos.end();
            int padre = padreDentro ? indiceDe(n.parent) : -1;
            if (padreDentro && padre < 0) continue; // its parent is not placed yet
            s.add(n.name, padre, BonePose{n.position, n.rotation, n.scale});
            orden.push_back(nodo);
            hecho[i] = 1;
            avance = true;
        }
    }
    s.mapHumanoid();
    return s;
}

} // namespace

namespace rig {

Skeleton DeNodos(const Model& m) {
    std::vector<int> todos(m.nodes.size()), orden;
    for (size_t i = 0; i < todos.size(); ++i) todos[i] = static_cast<int>(i);
    return ordenar(m, todos, orden);
}

Skeleton DePiel(const Model& m, std::vector<int>& nodos) {
    // Cleared before the early return, so a model without a skin leaves no old entries with the
    // caller.
    nodos.clear();
    if (m.skins.empty()) return {};
    return ordenar(m, m.skins[0].joints, nodos);
}

std::vector<AnimationClip> Clips(const Model& m) {
    std::vector<AnimationClip> out;
    for (const gltf::AnimationData& a : m.animations) {
        AnimationClip c;
        c.name = a.name;
        for (const gltf::Channel& ch : a.channels) {
            // A channel without a valid node is skipped, but its clip is still returned, even with
            // no tracks.
            if (ch.node < 0 || static_cast<size_t>(ch.node) >= m.nodes.size()) continue;
            Track t;
            t.bone = m.nodes[static_cast<size_t>(ch.node)].name;
            t.path = ch.path == gltf::ChannelPath::Translation ? TrackPath::Translation
                     : ch.path == gltf::ChannelPath::Rotation  ? TrackPath::Rotation
                                                               : TrackPath::Scale;
            t.interpolation = ch.interpolation == gltf::Interpolation::Step          ? TrackInterpolation::Step
                              : ch.interpolation == gltf::Interpolation::CubicSpline ? TrackInterpolation::CubicSpline
                                                                                     : TrackInterpolation::Linear;
            t.times = ch.times;
            t.values = ch.values;
            c.tracks.push_back(std::move(t));
        }
        c.computeDuration();
        out.push_back(std::move(c));
    }
    return out;
}

} // namespace rig
