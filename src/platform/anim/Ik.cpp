/*
 * Poses limbs and look-at chains by turning bones in world space, each new rotation being a small
 * turn multiplied onto the left of the present one. Both solvers work from the root of the chain
 * outward and read positions and rotations back after a change, because turning a bone carries
 * along the ones below it. They keep no state between calls, so the result depends on the pose the
 * bones hold on entry.
 */
#include "platform/anim/Ik.h"

#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace {

// The angle in radians, without a sign, or 0 when either vector has almost no length. The clamp
// stops rounding just past 1 from making acos return NaN.
float angleOf(vec3 a, vec3 b) {
    float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-8f || lb < 1e-8f) return 0.0f;
    return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f));
}

// Any unit vector at right angles to v.
vec3 perpendicular(vec3 v) {
    vec3 a = std::abs(v.x) < 0.9f ? vec3(1, 0, 0) : vec3(0, 1, 0);
    return glm::normalize(glm::cross(v, a));
}

} // namespace

void ik::twoBone(Transform& upper, Transform& lower, Transform& end, vec3 goal, float positionWeight, quat goalRotation,
                 float rotationWeight, vec3 hint, float hintWeight) {
    positionWeight = std::clamp(positionWeight, 0.0f, 1.0f);
    rotationWeight = std::clamp(rotationWeight, 0.0f, 1.0f);
    hintWeight = std::clamp(hintWeight, 0.0f, 1.0f);
    if (positionWeight > 1e-4f) {
        vec3 a = upper.position(), b = lower.position(), c = end.position();
        // A partial weight moves the target, not the joint angles: at 0.5 the chain solves for the
        // point halfway between end and goal.
        vec3 t = c + (goal - c) * positionWeight;
        float lab = glm::length(b - a), lcb = glm::length(c - b);
        if (lab > 1e-5f && lcb > 1e-5f) {
            float eps = 1e-4f * (lab + lcb);
            // Keeps the reach just inside what the bones can form, so the triangle never
            // collapses. Bones of 0.3 and 0.25 with a goal 0.8 away give 0.549945.
            float lat = std::clamp(glm::length(t - a), eps, lab + lcb - eps);
            // Current and wanted angles at the root (between root->end and root->middle) and at the middle.
            float acab0 = angleOf(c - a, b - a), babc0 = angleOf(a - b, c - b);
            // Law of cosines for the triangle with sides lab, lcb and lat. With both bones 1 long
            // and a reach of 1, both angles come out at 60 degrees.
            float acab1 = std::acos(std::clamp((lcb * lcb - lab * lab - lat * lat) / (-2.0f * lab * lat), -1.0f, 1.0f));
            float babc1 = std::acos(std::clamp((lat * lat - lab * lab - lcb * lcb) / (-2.0f * lab * lcb), -1.0f, 1.0f));
            // A positive turn about this axis widens the angle at the root and the one at the
            // middle, so wanted minus current can be used directly for both.
            vec3 bend = glm::cross(c - a, b - a);
            if (glm::length(bend) < 1e-8f) {
                // A straight chain: bend toward the hint, or any way at all.
                bend = glm::cross(c - a, hint - a);
                if (glm::length(bend) < 1e-8f) bend = perpendicular(c - a);
            }
            bend = glm::normalize(bend);
            upper.setRotation(glm::angleAxis(acab1 - acab0, bend) * upper.rotation());
            lower.setRotation(glm::angleAxis(babc1 - babc0, bend) * lower.rotation());
            // The bend has set the distance from root to end but not the direction, so end is read
            // again and the whole limb swung onto the target.
            vec3 toEnd = end.position() - a;
            vec3 swing = glm::cross(toEnd, t - a);
            if (glm::length(swing) > 1e-8f)
                upper.setRotation(glm::angleAxis(angleOf(toEnd, t - a), glm::normalize(swing)) * upper.rotation());
            // Turn the middle joint toward the hint about the root-goal axis.
            if (hintWeight > 1e-4f) {
                vec3 axis = t - a;
                if (glm::length(axis) > 1e-6f) {
                    axis = glm::normalize(axis);
                    // Only the parts at right angles to the axis matter. The end lies on that axis
                    // after the swing, so turning about it moves the middle joint and leaves the
                    // reach alone.
                    vec3 m = math::projectOnPlane(lower.position() - a, axis);
                    vec3 h = math::projectOnPlane(hint - a, axis);
                    if (glm::length(m) > 1e-5f && glm::length(h) > 1e-5f) {
                        float ang = angleOf(m, h);
                        // angleOf has no sign, so the cross product tells which way round the axis
                        // the hint lies.
                        float side = glm::dot(glm::cross(m, h), axis) < 0.0f ? -1.0f : 1.0f;
                        upper.setRotation(glm::angleAxis(side * ang * hintWeight, axis) * upper.rotation());
                    }
                }
            }
        }
    }
    // Comes last because turning the upper bones also turns end; it runs even when the position
    // weight is 0.
    if (rotationWeight > 1e-4f) end.setRotation(glm::slerp(end.rotation(), goalRotation, rotationWeight));
}

void ik::lookAt(std::span<Transform* const> chain, std::span<const float> share, vec3 forwardOfLast, vec3 target,
                float maxDegrees) {
    if (chain.empty() || share.size() < chain.size()) return;
    Transform* last = chain.back();
    vec3 from = glm::normalize(last->rotation() * forwardOfLast);
    vec3 want = target - last->position();
    if (glm::length(want) < 1e-5f) return;
    want = glm::normalize(want);
    // Measured once, before any bone turns, so the limit refers to the pose on entry.
    float full = angleOf(from, want) * math::kRad2Deg;
    if (full > maxDegrees && full > 1e-3f) {
        // Look only as far as allowed, along the same great circle.
        vec3 axis = glm::cross(from, want);
        if (glm::length(axis) < 1e-8f) axis = perpendicular(from);
        want = glm::angleAxis(maxDegrees * math::kDeg2Rad, glm::normalize(axis)) * from;
    }
    float done = 0.0f;
    for (size_t k = 0; k < chain.size(); ++k) {
        float goal = std::clamp(share[k], 0.0f, 1.0f);
        // A share that adds nothing is skipped, and stopping at 1 keeps the division below from
        // reaching zero.
        if (goal <= done + 1e-5f || done >= 1.0f) continue;
        vec3 now = glm::normalize(last->rotation() * forwardOfLast);
        vec3 to = target - last->position();
        // Aim the remaining turn at the clamped direction, re-measured from this bone's pose.
        if (full > maxDegrees) to = want;
        if (glm::length(to) < 1e-5f) break;
        quat rest = math::fromToRotation(now, glm::normalize(to));
        // The fraction of what is still left to turn. Shares 0.2, 0.6 and 1 give 0.2, then 0.4 /
        // 0.8 = 0.5, then 1.
        float f = (goal - done) / (1.0f - done);
        chain[k]->setRotation(glm::slerp(quat(1, 0, 0, 0), rest, f) * chain[k]->rotation());
        done = goal;
    }
}
