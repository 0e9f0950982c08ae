// Skeletons and clips read from a loaded model: the engine's animation types made from the resource
// store's node tree, so that the bodies and the controller asset speak the same bone names.
#pragma once

#include "platform/anim/AnimationClip.h"
#include "platform/anim/Skeleton.h"

#include <string>
#include <vector>

class Model;

namespace rig {

// Every node of the model as a bone (parents first), the humanoid map filled.
Skeleton DeNodos(const Model& m);
// The bones of the model's first skin (parents first), the humanoid map filled; `nodos` receives the
// model node of each bone. Empty when the model has no skin.
Skeleton DePiel(const Model& m, std::vector<int>& nodos);
// The model's clips with their tracks named by node.
std::vector<AnimationClip> Clips(const Model& m);

} // namespace rig
