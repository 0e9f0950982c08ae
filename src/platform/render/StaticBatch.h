// Static batching: the mesh renderers under a root that share a material (and layer and shadow flags) are
// merged, per square cell of the ground, into one world-space mesh drawn with one call and culled by the
// cell's bounds. Call combine once after building a static scene (a world). Members that later move, turn
// off, change mesh or material, or are destroyed leave their batch and are drawn on their own again; the
// batch is rebuilt without them. A view draws only the members it sees, each at the detail its own renderer
// would pick (as far down its chain of Mesh::lod stand-ins as its size on screen allows, nothing where its
// LodGroup culls it), in one draw per run of neighbouring members at one detail; the sun's shadow map takes
// every member's first stand-in at once.
#pragma once

class Object;

namespace StaticBatch {

struct Options {
    float cellSize = 64.0f; // metres on the x-z plane
    int minMembers = 2;     // fewer renderers of one kind in a cell stay as they are
};

// Merges the eligible renderers under root (root included): active and enabled MeshRenderers with one
// sub-mesh, a material, no per-renderer overrides, a static mesh of fewer than Mesh::kChunkTriangles
// triangles, not a terrain; the eligible ones left alone in their cell are marked static (Renderer::isStatic),
// so that shadow maps keep their depth as they keep the batches'. Returns how many renderers were merged.
int combine(Object& root, const Options& options = {});
// Batches alive and the renderers they draw.
int batchCount();
int memberCount();

} // namespace StaticBatch
