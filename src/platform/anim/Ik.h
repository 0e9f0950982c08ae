// Inverse-kinematics solvers on posed bone transforms (world space), run after the clips are applied.
#pragma once

#include "platform/scene/Math.h"

#include <span>

class Transform;

namespace ik {

// Bends upper -> lower -> end so that end reaches `goal` (blended from where it is by positionWeight; out of
// reach it stretches toward it as far as the bones allow), then swings the chain about the shoulder-goal
// axis so the middle joint points toward `hint` by hintWeight, and turns end toward `goalRotation` by
// rotationWeight. Bone lengths never change.
void twoBone(Transform& upper, Transform& lower, Transform& end, vec3 goal, float positionWeight, quat goalRotation,
             float rotationWeight, vec3 hint, float hintWeight);

// Turns a chain (spine to head, parents first) so that `forwardOfLast` (a direction in the last bone's local
// frame) points at `target`. After bone k the chain has turned share[k] (0-1, increasing) of the way; the
// whole turn is limited to maxDegrees away from where the last bone looked.
void lookAt(std::span<Transform* const> chain, std::span<const float> share, vec3 forwardOfLast, vec3 target,
            float maxDegrees);

} // namespace ik
