// Binary glTF models: any bytes give a document whose indexes all point inside it, or a reason.
#include "FuzzCommon.h"

#include "platform/res/GltfLoader.h"

// Loads the input as a model and, if it is accepted, walks its meshes, nodes and materials,
// aborting at the first index past the end of its list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet();
    std::string error;
    auto d = gltf::load(std::span(data, size), error);
    if (!d) {
        fuzz::check(!error.empty(), "a refusal has a reason");
        return 0;
    }
    for (const gltf::MeshData& m : d->meshes)
        for (const gltf::Primitive& p : m.primitives) {
            for (uint32_t i : p.indices) fuzz::check(i < p.positions.size(), "indices inside the vertices");
            // The cast keeps the comparison signed: -1 passes even with no materials, but against
            // an unsigned size it would convert to a huge value and fail.
            fuzz::check(p.material < static_cast<int>(d->materials.size()), "material index inside");
        }
    for (const gltf::NodeData& n : d->nodes) {
        fuzz::check(n.mesh < static_cast<int>(d->meshes.size()), "node mesh inside");
        fuzz::check(n.parent < static_cast<int>(d->nodes.size()), "node parent inside");
        // Unlike mesh and parent, a child may not be negative.
        for (int c : n.children) fuzz::check(c >= 0 && c < static_cast<int>(d->nodes.size()), "children inside");
    }
    for (const gltf::MaterialData& m : d->materials)
        fuzz::check(m.baseColorTexture.image < static_cast<int>(d->images.size()), "texture image inside");
    for (int r : d->roots) (void)gltf::worldMatrix(*d, r);
    return 0;
}
