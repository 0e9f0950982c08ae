/*
 * Samples keyed tracks into bone channels and mixes finished poses. A binding pairs each track
 * with a target bone and the corrections between the two rigs, worked out once in bind() so that
 * sampling only applies them. bind() must succeed before sample() has anything to write, and it
 * keeps pointers into the clip and its tracks, so the clip must outlive the binding with its track
 * list unchanged. sample() overwrites only the channels that have tracks, so the caller prefills
 * the pose.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace {

quat toQuat(vec4 v) {
    return quat(v.w, v.x, v.y, v.z);
}

vec4 fromQuat(quat q) {
    return vec4(q.x, q.y, q.z, q.w);
}

quat nlerpShortest(quat a, quat b, float t) {
    // q and −q are the same rotation; without the flip the mix could take the long way round.
    if (glm::dot(a, b) < 0.0f) b = -b;
    quat q = a * (1.0f - t) + b * t;
    float l = glm::length(q);
    return l > 1e-8f ? q / l : quat(1.0f, 0.0f, 0.0f, 0.0f);
}

} // namespace

vec4 Track::sample(float t) const {
    size_t n = times.size();
    size_t perKey = interpolation == TrackInterpolation::CubicSpline ? 3 : 1;
    if (n == 0 || values.size() < n * perKey) return vec4(0.0f);
    auto value = [&](size_t k) { return values[k * perKey + (perKey == 3 ? 1 : 0)]; };
    if (n == 1 || t <= times.front()) return value(0);
    if (t >= times.back()) return value(n - 1);
    // k is the last key at or before t; the two returns above guarantee that k + 1 exists. With
    // keys 0, 0.5 and 1 and t = 0.6, k = 1 and u = 0.2.
    size_t k = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    float t0 = times[k], t1 = times[k + 1];
    float span = t1 - t0;
    float u = span > 1e-9f ? (t - t0) / span : 0.0f;
    bool rotation = path == TrackPath::Rotation;
    switch (interpolation) {
    case TrackInterpolation::Step:
        return value(k);
    case TrackInterpolation::CubicSpline: {
        // Hermite with the file's tangents, scaled by the key span.
        vec4 p0 = value(k), p1 = value(k + 1);
        // The out-tangent of key k and the in-tangent of key k + 1. They are slopes per second
        // while u runs from 0 to 1, hence the factor span.
        vec4 m0 = values[k * 3 + 2] * span, m1 = values[(k + 1) * 3] * span;
        float u2 = u * u, u3 = u2 * u;
        vec4 v = (2 * u3 - 3 * u2 + 1) * p0 + (u3 - 2 * u2 + u) * m0 + (-2 * u3 + 3 * u2) * p1 + (u3 - u2) * m1;
        if (rotation) {
            float l = glm::length(v);
            return l > 1e-8f ? v / l : vec4(0, 0, 0, 1);
        }
        return v;
    }
    case TrackInterpolation::Linear:
    default:
        if (rotation) return fromQuat(glm::slerp(toQuat(value(k)), toQuat(value(k + 1)), u));
        return value(k) + (value(k + 1) - value(k)) * u;
    }
}

void AnimationClip::computeDuration() {
    duration = 0.0f;
    for (const Track& t : tracks)
        if (!t.times.empty()) duration = std::max(duration, t.times.back());
}

bool ClipBinding::bind(const AnimationClip& clip, const Skeleton& source, const Skeleton& target, std::string& error) {
    clip_ = &clip;
    bindings_.clear();
    int sourceHips = source.bone(HumanBone::Hips);
    float scale = target.hipsHeight() / source.hipsHeight();
    for (const Track& t : clip.tracks) {
        int s = source.find(t.bone);
        int d = target.find(t.bone);
        if (s < 0 || d < 0) {
            error = "clip \"" + clip.name + "\" moves bone \"" + t.bone + "\" that the " +
                    (s < 0 ? "clip's rig" : "body") + " does not have";
            // A failed bind leaves nothing half bound: duration() reads 0 and sample() writes
            // nothing.
            bindings_.clear();
            clip_ = nullptr;
            return false;
        }
        Binding b;
        b.track = &t;
        b.bone = d;
        const BonePose& sr = source.rest[static_cast<size_t>(s)];
        const BonePose& tr = target.rest[static_cast<size_t>(d)];
        // A key equal to the source rest lands exactly on the target rest.
        b.before = tr.rotation * glm::inverse(sr.rotation);
        b.sourceRest = sr.position;
        b.targetRest = tr.position;
        b.scaleRatio = tr.scale / glm::max(glm::abs(sr.scale), vec3(1e-6f)) * glm::sign(sr.scale);
        b.translationScale = s == sourceHips ? scale : 1.0f;
        // Only the hips carry a clip's movement; other bones keep the body's own lengths.
        b.keepTranslation = t.path == TrackPath::Translation && s != sourceHips && &source != &target;
        bindings_.push_back(b);
    }
    return true;
}

void ClipBinding::sample(float t, Pose& pose) const {
    for (const Binding& b : bindings_) {
        // Set only when bind() was given two different Skeleton objects, compared by address; the
        // position already in the pose stays.
        if (b.keepTranslation) continue;
        vec4 v = b.track->sample(t);
        BonePose& p = pose[static_cast<size_t>(b.bone)];
        switch (b.track->path) {
        case TrackPath::Rotation:
            p.rotation = b.before * toQuat(v);
            break;
        case TrackPath::Translation:
            // With hips at rest at 1.0 on the source and 0.9 on the target, a key at 0.8 gives 0.9
            // − 0.2 × 0.9 = 0.72.
            p.position = b.targetRest + (vec3(v) - b.sourceRest) * b.translationScale;
            break;
        case TrackPath::Scale:
            p.scale = vec3(v) * b.scaleRatio;
            break;
        }
    }
}

void blendPose(Pose& a, const Pose& b, float w) {
    if (w <= 0.0f) return;
    size_t n = std::min(a.size(), b.size());
    if (w >= 1.0f) {
        std::copy(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n), a.begin());
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        a[i].position += (b[i].position - a[i].position) * w;
        a[i].scale += (b[i].scale - a[i].scale) * w;
        a[i].rotation = nlerpShortest(a[i].rotation, b[i].rotation, w);
    }
}
