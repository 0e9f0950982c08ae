// Sections: ids, lifecycle and binding, parameters, layers and IK goals, evaluation, IK solve.
#include "platform/anim/Animator.h"

#include "platform/anim/Ik.h"
#include "platform/render/Device.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

// --- Ids ---

int Animator::id(std::string_view name) {
    // One table for the whole process: ids count up from 0 in order of first use and are never
    // released, so the same name gives the same id in every Animator. It has no lock, so calls
    // must not overlap across threads.
    static std::unordered_map<std::string, int> ids;
    auto it = ids.find(std::string(name));
    if (it != ids.end()) return it->second;
    int next = static_cast<int>(ids.size());
    ids.emplace(std::string(name), next);
    return next;
}

// --- Lifecycle and binding ---

void Animator::setup(std::shared_ptr<const AnimatorController> controller, std::shared_ptr<const RigBinding> rig,
                     const Skeleton& skeleton, std::vector<Transform*> bones) {
    controller_ = std::move(controller);
    rig_ = std::move(rig);
    bones_ = std::move(bones);
    // From here bones_ has one entry per skeleton bone, null where the caller gave none, so bone
    // indices fit bones_, boneObjects_ and the poses alike.
    bones_.resize(static_cast<size_t>(skeleton.size()), nullptr);
    boneObjects_.clear();
    // bones_ holds raw pointers; the Ref beside each one is what bone() and apply() test before
    // they use the pointer.
    for (Transform* t : bones_) boneObjects_.push_back(t ? Ref<Object>(t->object()) : Ref<Object>());
    rest_ = skeleton.rest;
    result_ = rest_;
    for (int b = 0; b < kHumanBoneCount; ++b) human_[static_cast<size_t>(b)] = skeleton.bone(static_cast<HumanBone>(b));
    // The model's forward axis seen from the head bone's own frame, so that turning it by the
    // head's rest rotation gives forward again whatever way the bone's axes point.
    if (int head = skeleton.bone(HumanBone::Head); head >= 0)
        headForward_ = glm::inverse(skeleton.restModelRotation(head)) * math::kForward;
    // solveIk() reads endRest_ by IkGoal value, so this order must match the numbering of that
    // enum.
    const HumanBone ends[4] = {HumanBone::LeftHand, HumanBone::RightHand, HumanBone::LeftFoot, HumanBone::RightFoot};
    for (int g = 0; g < 4; ++g) {
        int b = skeleton.bone(ends[g]);
        endRest_[static_cast<size_t>(g)] = b >= 0 ? skeleton.restModelRotation(b) : quat(1, 0, 0, 0);
    }
    params_.clear();
    triggers_.clear();
    layers_.clear();
    // Without a controller the parameter and layer lists stay empty; the setters return at once
    // and the getters give zero or false.
    if (!controller_) return;
    for (const AnimatorParameter& p : controller_->parameters) {
        params_.push_back(p.defaultValue);
        triggers_.push_back(0);
    }
    for (const AnimatorLayer& l : controller_->layers) {
        LayerRun run;
        run.weight = l.defaultWeight;
        // A layer starts in its first state; −1 marks a layer without states, which evaluate()
        // skips.
        run.current.state = l.states.empty() ? -1 : 0;
        layers_.push_back(std::move(run));
    }
}

Transform* Animator::bone(HumanBone b) const {
    return bone(human_[static_cast<size_t>(b)]);
}

Transform* Animator::bone(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= bones_.size()) return nullptr;
    return boneObjects_[static_cast<size_t>(index)] ? bones_[static_cast<size_t>(index)] : nullptr;
}

// --- Parameters ---

void Animator::setFloat(int pid, float v) {
    if (!controller_) return;
    if (int i = controller_->parameterOfId(pid); i >= 0) params_[static_cast<size_t>(i)] = v;
}

void Animator::setFloat(int pid, float v, float damp, float dt) {
    if (!controller_) return;
    int i = controller_->parameterOfId(pid);
    if (i < 0) return;
    float& cur = params_[static_cast<size_t>(i)];
    // A damping time near zero would divide by almost nothing, so the value is set outright.
    // Otherwise a step with dt equal to damp covers about 63% of the gap.
    if (damp <= 1e-5f || dt <= 0.0f) {
        cur = v;
        return;
    }
    // Exponential approach with time constant `damp`, independent of the frame rate.
    cur += (v - cur) * (1.0f - std::exp(-dt / damp));
}

// Integers and booleans share the float slots of params_, so getInteger() rounds to the nearest
// whole number and getBool() tests against 0.5 to read them back.
void Animator::setInteger(int pid, int v) {
    setFloat(pid, static_cast<float>(v));
}

void Animator::setBool(int pid, bool v) {
    setFloat(pid, v ? 1.0f : 0.0f);
}

void Animator::setTrigger(int pid) {
    if (!controller_) return;
    if (int i = controller_->parameterOfId(pid); i >= 0) triggers_[static_cast<size_t>(i)] = 1;
}

void Animator::resetTrigger(int pid) {
    if (!controller_) return;
    if (int i = controller_->parameterOfId(pid); i >= 0) triggers_[static_cast<size_t>(i)] = 0;
}

float Animator::getFloat(int pid) const {
    if (!controller_) return 0.0f;
    int i = controller_->parameterOfId(pid);
    return i >= 0 ? params_[static_cast<size_t>(i)] : 0.0f;
}

int Animator::getInteger(int pid) const {
    return static_cast<int>(std::lround(getFloat(pid)));
}

bool Animator::getBool(int pid) const {
    return getFloat(pid) > 0.5f;
}

bool Animator::trigger(int pid) const {
    if (!controller_) return false;
    int i = controller_->parameterOfId(pid);
    return i >= 0 && triggers_[static_cast<size_t>(i)];
}

// Reading and clearing in one call lets a single caller react to each firing. evaluate() does not
// clear triggers itself, so one that nobody consumes stays set until resetTrigger().
bool Animator::consumeTrigger(int pid) {
    if (!trigger(pid)) return false;
    resetTrigger(pid);
    return true;
}

// Takes a position in the controller's parameter list, not an id from id(); an index of −1 reads
// as 0.
float Animator::parameterAt(int index) const {
    return index >= 0 && static_cast<size_t>(index) < params_.size() ? params_[static_cast<size_t>(index)] : 0.0f;
}

// --- Layers and IK goals ---

float Animator::layerWeight(int layer) const {
    return layer >= 0 && layer < layerCount() ? layers_[static_cast<size_t>(layer)].weight : 0.0f;
}

void Animator::setLayerWeight(int layer, float w) {
    // Layer 0 is refused because evaluate() copies it whole as the base and never looks at its
    // weight.
    if (layer > 0 && layer < layerCount()) layers_[static_cast<size_t>(layer)].weight = std::clamp(w, 0.0f, 1.0f);
}

int Animator::currentState(int layer) const {
    return layer >= 0 && layer < layerCount() ? layers_[static_cast<size_t>(layer)].current.state : -1;
}

float Animator::stateTime(int layer) const {
    if (layer < 0 || layer >= layerCount()) return 0.0f;
    const LayerRun& r = layers_[static_cast<size_t>(layer)];
    const AnimatorLayer& l = controller_->layers[static_cast<size_t>(layer)];
    if (r.current.state < 0) return 0.0f;
    const AnimatorState& s = l.states[static_cast<size_t>(r.current.state)];
    // Playing::time has two units: seconds for a single clip, a fraction of the cycle for a blend
    // space. A blend space at 0.5 with a 0.8 s cycle therefore reports 0.4 s.
    return s.motion.kind == Motion::Kind::Clip ? r.current.time : r.current.time * stateDuration(s);
}

float Animator::normalizedTime(int layer) const {
    if (layer < 0 || layer >= layerCount()) return 0.0f;
    const LayerRun& r = layers_[static_cast<size_t>(layer)];
    if (r.current.state < 0) return 0.0f;
    const AnimatorState& s =
        controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(r.current.state)];
    if (s.motion.kind != Motion::Kind::Clip) return r.current.time;
    float d = stateDuration(s);
    // A clip without length counts as finished. A clip that does not loop keeps counting, so 1.5 s
    // into a 1 s clip gives 1.5.
    return d > 1e-6f ? r.current.time / d : 1.0f;
}

// evaluate() resets every goal just before it calls onIK, so goals take effect only when set
// inside that callback, and must be set again each frame.
void Animator::setIKPosition(IkGoal g, vec3 p) {
    Goal& k = goals_[static_cast<size_t>(g)];
    k.position = p;
    k.hasPosition = true;
}
void Animator::setIKRotation(IkGoal g, quat q) {
    goals_[static_cast<size_t>(g)].rotation = q;
}
void Animator::setIKPositionWeight(IkGoal g, float w) {
    goals_[static_cast<size_t>(g)].positionWeight = w;
}
void Animator::setIKRotationWeight(IkGoal g, float w) {
    goals_[static_cast<size_t>(g)].rotationWeight = w;
}
void Animator::setIKHintPosition(IkGoal g, vec3 p) {
    goals_[static_cast<size_t>(g)].hint = p;
}
void Animator::setIKHintWeight(IkGoal g, float w) {
    goals_[static_cast<size_t>(g)].hintWeight = w;
}
void Animator::setIKOffset(IkGoal g, vec3 offset) {
    goals_[static_cast<size_t>(g)].offset = offset;
}

void Animator::setLookAtPosition(vec3 p) {
    lookTarget_ = p;
}

void Animator::setLookAtWeight(float weight, float body, float head, float /*eyes*/, float clamp) {
    lookWeight_ = std::clamp(weight, 0.0f, 1.0f);
    lookBody_ = std::clamp(body, 0.0f, 1.0f);
    lookHead_ = std::clamp(head, 0.0f, 1.0f);
    lookClamp_ = std::clamp(clamp, 0.0f, 1.0f);
}

quat Animator::bodyRotation() const {
    Transform* h = bone(HumanBone::Hips);
    return h ? h->rotation() : transform().rotation();
}

void Animator::setBodyRotation(quat q) {
    if (Transform* h = bone(HumanBone::Hips)) h->setRotation(q);
}

vec3 Animator::bodyPosition() const {
    Transform* h = bone(HumanBone::Hips);
    return h ? h->position() : transform().position();
}

void Animator::setBodyPosition(vec3 p) {
    // Lasts until the next apply() writes the hips again, so an adjustment has to be repeated
    // after each evaluation.
    if (Transform* h = bone(HumanBone::Hips)) h->setPosition(p);
}

// --- Evaluation ---

void Animator::lateUpdate(float dt) {
    evaluate(dt);
}

float Animator::stateDuration(const AnimatorState& s) const {
    if (s.motion.kind == Motion::Kind::Clip) return rig_->clips[static_cast<size_t>(s.motion.clip)].duration();
    // A blend space's cycle is its clips' lengths weighted as they play now.
    std::vector<float>& w = durationWeights_;
    // Two clips of 1.0 s and 0.6 s at equal weights of 0.5 make a cycle of 0.8 s. The weights go
    // into a member buffer that the next call overwrites.
    vec2 p(parameterAt(s.motion.parameterX), parameterAt(s.motion.parameterY));
    if (s.motion.kind == Motion::Kind::Blend1D)
        blendWeights1D(s.motion.children, p.x, w);
    else
        blendWeights2D(s.motion.children, p, w);
    float d = 0.0f;
    for (size_t i = 0; i < w.size(); ++i)
        d += w[i] * rig_->clips[static_cast<size_t>(s.motion.children[i].clip)].duration();
    return d;
}

void Animator::advancePlaying(Playing& p, const AnimatorState& s, float dt) {
    // The state's own speed, its optional parameter and the animator's overall speed multiply, so
    // a zero in any of them holds the state still.
    float rate = s.speed * (s.speedParameter >= 0 ? parameterAt(s.speedParameter) : 1.0f) * speed;
    if (s.motion.kind == Motion::Kind::Clip) {
        p.time += dt * rate;
        float d = stateDuration(s);
        if (s.loop && d > 1e-6f) p.time = math::repeat(p.time, d);
        return;
    }
    float d = stateDuration(s);
    // Dividing by the cycle length turns seconds into phase: 0.02 s of a 0.8 s cycle adds 0.025.
    // As the phase is kept, a change of blend weights alters the pace without a jump in the
    // stride.
    p.time += d > 1e-6f ? dt * rate / d : 0.0f;
    if (s.loop) p.time -= std::floor(p.time);
}

void Animator::advance(LayerRun& run, const AnimatorLayer& layer, float dt) {
    if (layer.states.empty()) return;
    if (layer.choose) {
        LayerChoice c = layer.choose(*this);
        // The chooser's answer is forced into range because it indexes layer.states from here on.
        c.state = std::clamp(c.state, 0, static_cast<int>(layer.states.size()) - 1);
        // The chooser may name the running state every frame without restarting it; only a
        // different state or an explicit restart begins a new fade.
        if (c.state != run.current.state || c.restart) {
            // An interrupted fade continues from what it showed last frame.
            run.frozenFrom = run.fade < 1.0f;
            // run.pose holds the mixed result of the last frame that was sampled, because
            // evaluate() swaps the blend back into it. Fading from the previous state alone would
            // make the body jump.
            if (run.frozenFrom) run.frozen = run.pose;
            run.previous = run.current;
            run.current = Playing{c.state, 0.0f};
            run.fadeTime = std::max(c.fade, 0.0f);
            // With no fade time or no earlier state the new one shows at once, which also keeps a
            // zero fadeTime out of the division below.
            run.fade = run.fadeTime > 1e-4f && run.previous.state >= 0 ? 0.0f : 1.0f;
        }
    }
    if (run.fade < 1.0f) {
        run.fade = std::min(1.0f, run.fade + dt / run.fadeTime);
        if (!run.frozenFrom && run.previous.state >= 0)
            advancePlaying(run.previous, layer.states[static_cast<size_t>(run.previous.state)], dt);
    }
    if (run.current.state >= 0) advancePlaying(run.current, layer.states[static_cast<size_t>(run.current.state)], dt);
}

void Animator::samplePlaying(const Playing& p, const AnimatorState& s, Pose& out) {
    // Bones and channels that the clip does not move must show the rest pose, not leftovers from
    // an earlier sample.
    out = rest_;
    if (s.motion.kind == Motion::Kind::Clip) {
        const ClipBinding& c = rig_->clips[static_cast<size_t>(s.motion.clip)];
        c.sample(s.loop ? p.time : std::min(p.time, c.duration()), out);
        return;
    }
    vec2 at(parameterAt(s.motion.parameterX), parameterAt(s.motion.parameterY));
    if (s.motion.kind == Motion::Kind::Blend1D)
        blendWeights1D(s.motion.children, at.x, weights_);
    else
        blendWeights2D(s.motion.children, at, weights_);
    float sum = 0.0f;
    for (size_t i = 0; i < weights_.size(); ++i) {
        float w = weights_[i];
        if (w < 1e-3f) continue;
        const ClipBinding& c = rig_->clips[static_cast<size_t>(s.motion.children[i].clip)];
        // Every clip of a blend space plays at the same phase, so feet stay in step.
        float t = p.time * c.duration();
        // Weights are folded in one at a time, each against the sum so far. For 0.2, 0.3 and 0.5
        // the first clip is taken whole, the second blends at 0.3 / 0.5 = 0.6 and the third at 0.5
        // / 1.0 = 0.5, which leaves shares of 0.2, 0.3 and 0.5.
        if (sum == 0.0f) {
            c.sample(t, out);
        } else {
            scratch_ = rest_;
            c.sample(t, scratch_);
            blendPose(out, scratch_, w / (sum + w));
        }
        sum += w;
    }
}

void Animator::evaluate(float dt) {
    posed_ = false;
    if (!ready() || bones_.empty()) return;
    // Layers advance before the visibility test, so states, fades and clip times keep running
    // while the body is out of view and are right when it returns.
    for (size_t i = 0; i < layers_.size(); ++i) advance(layers_[i], controller_->layers[i], dt);

    // Without a GPU nothing is ever drawn, so a headless game poses every body.
    if (culling == Culling::CullWhenInvisible && Device::available()) {
        // An animator with no renderers listed cannot be judged invisible, so it is always posed.
        bool seen = renderers.empty();
        for (auto& r : renderers)
            if (Renderer* p = r.get(); p && p->isVisible()) seen = true;
        // The bones keep their last pose, posed_ stays false, and neither onIK nor onPosed is
        // called.
        if (!seen) return;
    }

    for (size_t li = 0; li < layers_.size(); ++li) {
        LayerRun& run = layers_[li];
        const AnimatorLayer& layer = controller_->layers[li];
        if (run.current.state < 0) continue;
        if (li > 0 && run.weight < 1e-3f) continue;
        samplePlaying(run.current, layer.states[static_cast<size_t>(run.current.state)], run.pose);
        if (run.fade < 1.0f) {
            if (run.frozenFrom)
                run.from = run.frozen;
            else
                samplePlaying(run.previous, layer.states[static_cast<size_t>(run.previous.state)], run.from);
            // Ease in and out so a fade starts and lands without a kink.
            float f = run.fade * run.fade * (3.0f - 2.0f * run.fade);
            blendPose(run.from, run.pose, f);
            // Leaves the mix in run.pose, where the layering below and a later interrupted fade
            // both look for it.
            std::swap(run.from, run.pose);
        }
        if (li == 0) {
            result_ = run.pose;
            continue;
        }
        // A layer above the base replaces rather than adds: each bone in its mask moves toward the
        // layer's pose by the weight, and the others keep what the lower layers gave. Later layers
        // therefore win where masks overlap.
        const std::vector<char>& mask = rig_->masks[li];
        float w = run.weight;
        for (size_t b = 0; b < result_.size() && b < run.pose.size(); ++b) {
            if (!mask[b]) continue;
            BonePose& a = result_[b];
            const BonePose& o = run.pose[b];
            a.position += (o.position - a.position) * w;
            a.scale += (o.scale - a.scale) * w;
            quat q = o.rotation;
            if (glm::dot(a.rotation, q) < 0.0f) q = -q;
            a.rotation = glm::normalize(a.rotation * (1.0f - w) + q * w);
        }
    }
    // The bones must be in place first, since the onIK callbacks and solveIk() work from their
    // current transforms.
    apply(result_);

    for (Goal& g : goals_) g = Goal{};
    lookWeight_ = 0.0f;
    // All layers with an IK pass write to the same goals, so a later layer's call overrides an
    // earlier one. Solving happens once, after the last call.
    if (onIK)
        for (size_t li = 0; li < layers_.size(); ++li)
            if (controller_->layers[li].ikPass) onIK(static_cast<int>(li));
    solveIk();
    posed_ = true;
    if (onPosed) onPosed();
}

void Animator::apply(const Pose& pose) {
    for (size_t i = 0; i < bones_.size() && i < pose.size(); ++i) {
        Transform* t = bones_[i];
        // A bone that was never supplied or whose object is gone is passed over, and the rest of
        // the body is still posed.
        if (!t || !boneObjects_[i]) continue;
        t->setLocalPosition(pose[i].position);
        t->setLocalRotation(pose[i].rotation);
        t->setLocalScale(pose[i].scale);
    }
}

// --- IK solve ---

void Animator::solveIk() {
    // Look-at first: it moves the shoulders the hands hang from.
    if (lookWeight_ > 1e-3f) {
        Transform* chain[4] = {bone(HumanBone::Spine), bone(HumanBone::Chest), bone(HumanBone::Neck),
                               bone(HumanBone::Head)};
        if (chain[0] && chain[1] && chain[2] && chain[3]) {
            float b = lookBody_, h = lookHead_;
            // The shares grow toward the head. With body 0.3 and head 0.8 they are 0.15, 0.3,
            // 0.524 and 0.86; with head at 1 the last share is 1 whatever the body weight.
            float share[4] = {b * 0.5f, b, b + (1.0f - b) * h * 0.4f, b + (1.0f - b) * h};
            for (float& s : share) s *= lookWeight_;
            // A clamp of 0 gives a limit of 180 degrees, 0.5 gives 90 and 1 gives 0.
            ik::lookAt(chain, share, headForward_, lookTarget_, 180.0f * (1.0f - lookClamp_));
        }
    }
    struct Limb {
        IkGoal goal;
        HumanBone upper, lower, end;
    };
    const Limb limbs[4] = {
        {IkGoal::LeftHand, HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, HumanBone::LeftHand},
        {IkGoal::RightHand, HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand},
        {IkGoal::LeftFoot, HumanBone::LeftUpperLeg, HumanBone::LeftLowerLeg, HumanBone::LeftFoot},
        {IkGoal::RightFoot, HumanBone::RightUpperLeg, HumanBone::RightLowerLeg, HumanBone::RightFoot},
    };
    for (const Limb& l : limbs) {
        const Goal& g = goals_[static_cast<size_t>(l.goal)];
        // A hint weight alone does not start the solver; it only matters alongside a position or
        // rotation weight.
        if (g.positionWeight < 1e-3f && g.rotationWeight < 1e-3f) continue;
        Transform *u = bone(l.upper), *m = bone(l.lower), *e = bone(l.end);
        if (!u || !m || !e) continue;
        // Without a set position the goal is where the limb's end already is, after the look-at,
        // so an offset alone can shift a hand or foot from its animated place.
        vec3 goal = (g.hasPosition ? g.position : e->position()) + g.offset;
        // Goal rotations are relative to the rest orientation: identity turns the hand or foot to
        // its rest rotation, so callers need not know the bone's axes.
        quat rot = g.rotation * endRest_[static_cast<size_t>(l.goal)];
        ik::twoBone(*u, *m, *e, goal, g.positionWeight, rot, g.rotationWeight, g.hint, g.hintWeight);
    }
}
