/*
 * Registers parameters, finds parameters and clips by name, checks the controller against a target
 * skeleton and turns a blend position into clip weights. Clips and layers must be complete before
 * bind, which builds a separate object whose clip and mask lists run parallel to them. Because
 * bind refuses a blend state without children, a bound state hands the weight functions a
 * non-empty list.
 */
#include "platform/anim/AnimatorController.h"

#include "platform/anim/Animator.h"

#include <algorithm>
#include <numeric>

// Adding a known name returns its index and keeps the first type and default. The id is used as an
// index into byId_, which grows to fit: with ids 2 and then 5, slots 0, 1, 3 and 4 hold -1.
int AnimatorController::addParameter(std::string name, ParameterType type, float defaultValue) {
    if (int i = parameter(name); i >= 0) return i;
    AnimatorParameter p;
    // The id is taken first because the next line moves the name away.
    p.id = Animator::id(name);
    p.name = std::move(name);
    p.type = type;
    p.defaultValue = defaultValue;
    parameters.push_back(std::move(p));
    int index = static_cast<int>(parameters.size() - 1);
    if (static_cast<size_t>(parameters.back().id) >= byId_.size())
        byId_.resize(static_cast<size_t>(parameters.back().id) + 1, -1);
    byId_[static_cast<size_t>(parameters.back().id)] = index;
    return index;
}

int AnimatorController::parameter(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::clip(std::string_view name) const {
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == name) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<const RigBinding> AnimatorController::bind(const Skeleton& target, std::string& error) const {
    auto b = std::make_shared<RigBinding>();
    b->boneCount = target.size();
    b->clips.resize(clips.size());
    for (size_t i = 0; i < clips.size(); ++i)
        if (!b->clips[i].bind(clips[i], source, target, error)) return nullptr;
    for (const AnimatorLayer& layer : layers) {
        for (const AnimatorState& s : layer.states) {
            auto known = [&](int c) { return c >= 0 && static_cast<size_t>(c) < clips.size(); };
            // The emptiness test is needed because all_of is true for an empty list.
            bool ok =
                s.motion.kind == Motion::Kind::Clip
                    ? known(s.motion.clip)
                    : !s.motion.children.empty() && std::all_of(s.motion.children.begin(), s.motion.children.end(),
                                                                [&](const Motion::Child& c) { return known(c.clip); });
            if (!ok) {
                error = "state \"" + s.name + "\" of layer \"" + layer.name + "\" plays a clip the controller lacks";
                return nullptr;
            }
        }
        std::vector<char> mask(static_cast<size_t>(target.size()), layer.mask.empty() ? 1 : 0);
        for (HumanBone hb : layer.mask) {
            int root = target.bone(hb);
            // A listed bone that the target lacks is skipped without an error; if none of them
            // exist, the layer's flags all stay 0.
            if (root < 0) continue;
            mask[static_cast<size_t>(root)] = 1;
        }
        // Parents come first, so one pass marks every descendant of a masked bone.
        if (!layer.mask.empty())
            for (int i = 0; i < target.size(); ++i) {
                int p = target.parents[static_cast<size_t>(i)];
                if (p >= 0 && mask[static_cast<size_t>(p)]) mask[static_cast<size_t>(i)] = 1;
            }
        b->masks.push_back(std::move(mask));
    }
    return b;
}

void blendWeights1D(const std::vector<Motion::Child>& children, float x, std::vector<float>& weights) {
    size_t n = children.size();
    weights.assign(n, 0.0f);
    if (n == 0) return;
    // Neighbours below and above x (children need not be sorted).
    int lo = -1, hi = -1;
    // The strict comparisons keep the first of several children at one position, and x exactly on
    // a child makes lo and hi equal.
    for (size_t i = 0; i < n; ++i) {
        float p = children[i].position.x;
        if (p <= x && (lo < 0 || p > children[static_cast<size_t>(lo)].position.x)) lo = static_cast<int>(i);
        if (p >= x && (hi < 0 || p < children[static_cast<size_t>(hi)].position.x)) hi = static_cast<int>(i);
    }
    // Beyond either end only one neighbour exists, so the end child takes the full weight and
    // nothing is extrapolated.
    if (lo < 0) lo = hi;
    if (hi < 0) hi = lo;
    float a = children[static_cast<size_t>(lo)].position.x, b = children[static_cast<size_t>(hi)].position.x;
    if (lo == hi || b - a < 1e-6f) {
        weights[static_cast<size_t>(lo)] = 1.0f;
        return;
    }
    // With children at 0, 2 and 5 and x = 3, t is 1/3: the child at 2 gets 2/3 and the one at 5
    // gets 1/3.
    float t = (x - a) / (b - a);
    weights[static_cast<size_t>(lo)] = 1.0f - t;
    weights[static_cast<size_t>(hi)] = t;
}

void blendWeights2D(const std::vector<Motion::Child>& children, vec2 p, std::vector<float>& weights) {
    size_t n = children.size();
    weights.assign(n, 0.0f);
    if (n == 0) return;
    float total = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        vec2 pi = children[i].position;
        float w = 1.0f;
        for (size_t j = 0; j < n && w > 0.0f; ++j) {
            if (j == i) continue;
            vec2 d = children[j].position - pi;
            float l2 = glm::dot(d, d);
            // Children at the same spot would divide by zero; skipping the pair leaves them with
            // equal weights.
            if (l2 < 1e-9f) continue;
            w = std::min(w, std::clamp(1.0f - glm::dot(p - pi, d) / l2, 0.0f, 1.0f));
        }
        weights[i] = w;
        total += w;
    }
    if (total <= 1e-6f) {
        // Outside every band (cannot happen for a point set with an interior): the nearest child.
        size_t best = 0;
        for (size_t i = 1; i < n; ++i)
            if (glm::length(children[i].position - p) < glm::length(children[best].position - p)) best = i;
        weights[best] = 1.0f;
        return;
    }
    for (float& w : weights) w /= total;
}
