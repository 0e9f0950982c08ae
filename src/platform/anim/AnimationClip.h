// Animation clips: keyed tracks of one bone's translation, rotation or scale (linear, step or cubic
// spline), sampled at a time; and a clip bound to a skeleton. A binding retargets: rotations are taken
// relative to the rest pose of the rig the clip was made on and laid onto the target's rest pose, the hips'
// translation is scaled by the two rigs' hip heights, and other bones keep the target's own lengths.
#pragma once

#include "platform/anim/Skeleton.h"

#include <string>
#include <vector>

enum class TrackPath { Translation, Rotation, Scale };
enum class TrackInterpolation { Linear, Step, CubicSpline };

struct Track {
    std::string bone; // the bone's name in the source skeleton
    TrackPath path = TrackPath::Rotation;
    TrackInterpolation interpolation = TrackInterpolation::Linear;
    std::vector<float> times; // seconds, increasing
    // One value per key (xyz, or a quaternion as x, y, z, w); cubic splines hold in-tangent, value and
    // out-tangent per key.
    std::vector<vec4> values;

    // The value at time t (clamped to the keys); a track without keys gives zero.
    vec4 sample(float t) const;
};

struct AnimationClip {
    std::string name;
    float duration = 0.0f; // the last key of any track
    std::vector<Track> tracks;

    void computeDuration();
};

class ClipBinding {
public:
    // Binds `clip`, made on `source`, to `target`. False with a reason when a track names a bone the source
    // does not have or the target lacks (the target must carry every bone the clip moves).
    bool bind(const AnimationClip& clip, const Skeleton& source, const Skeleton& target, std::string& error);
    // Writes the clip's channels at time t into pose (which holds one entry per target bone; untouched bones
    // keep what the pose holds).
    void sample(float t, Pose& pose) const;
    const AnimationClip* clip() const { return clip_; }
    float duration() const { return clip_ ? clip_->duration : 0.0f; }

private:
    struct Binding {
        const Track* track = nullptr;
        int bone = -1;
        quat before{1.0f, 0.0f, 0.0f, 0.0f}; // target rest * inverse(source rest): rotation retarget
        vec3 sourceRest{0.0f};               // translation of the source rest (hips)
        vec3 targetRest{0.0f};
        vec3 scaleRatio{1.0f};
        float translationScale = 1.0f;
        bool keepTranslation = false; // a translation track of a bone other than the root: ignored
    };
    const AnimationClip* clip_ = nullptr;
    std::vector<Binding> bindings_;
};

// Blends b into a by weight w (0 keeps a, 1 gives b): lerp of positions and scales, shortest slerp of rotations.
void blendPose(Pose& a, const Pose& b, float w);
