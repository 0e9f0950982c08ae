// Plays an AnimatorController on a skeleton of bone objects, in the late step (after physics): each layer
// picks its state, cross-fades, samples its clips or blend space, and the layers are laid over each other
// by weight and mask. Then the IK pass: the owner's onIK hook sets goals per layer (hands and feet with
// hints and offsets, look-at, the body's rotation) and the animator solves them; onPosed runs last, for
// passes of the owner's own (feet on slopes). The animator never moves its own object (no root motion).
// Parameters are addressed by ids made once from their names (Animator::id).
// Sections: lifecycle and binding, parameters, layers, IK goals, evaluation.
#pragma once

#include "platform/anim/AnimatorController.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class Renderer;
class Transform;

enum class IkGoal { LeftHand, RightHand, LeftFoot, RightFoot };

class Animator : public Component {
public:
    // The id of a parameter name, the same for every controller and animator (main thread).
    static int id(std::string_view name);

    // --- Lifecycle and binding ---
    // bones: the skeleton's bone objects in skeleton order (null entries are skipped).
    void setup(std::shared_ptr<const AnimatorController> controller, std::shared_ptr<const RigBinding> rig,
               const Skeleton& skeleton, std::vector<Transform*> bones);
    bool ready() const { return controller_ && rig_; }
    const AnimatorController* controller() const { return controller_.get(); }
    Transform* bone(HumanBone b) const;
    Transform* bone(int index) const;

    enum class Culling {
        AlwaysAnimate,     // poses every frame (bodies whose shadow shows)
        CullWhenInvisible, // only advances time while none of `renderers` was drawn last frame
    };
    Culling culling = Culling::AlwaysAnimate;
    std::vector<Ref<Renderer>> renderers; // read by CullWhenInvisible
    bool applyRootMotion = false;         // kept off: the owner moves the object
    float speed = 1.0f;                   // time scale of every layer

    // Runs once per frame in lateUpdate; public so tests and benchmarks can step it.
    void evaluate(float dt);
    // Whether the last evaluate posed the bones (false when culled or not ready).
    bool posedLastFrame() const { return posed_; }

    // --- Parameters (an id the controller does not have is ignored; reads give 0/false) ---
    void setFloat(int id, float v);
    // Eases toward v with damping time `damp` seconds (critically damped spring).
    void setFloat(int id, float v, float damp, float dt);
    void setInteger(int id, int v);
    void setBool(int id, bool v);
    void setTrigger(int id);
    void resetTrigger(int id);
    float getFloat(int id) const;
    int getInteger(int id) const;
    bool getBool(int id) const;
    bool trigger(int id) const;
    // True once for a set trigger, which is then cleared (choosers call it).
    bool consumeTrigger(int id);
    float parameterAt(int index) const; // by the controller's parameter index

    // --- Layers ---
    int layerCount() const { return static_cast<int>(layers_.size()); }
    float layerWeight(int layer) const;
    void setLayerWeight(int layer, float w);
    int currentState(int layer) const;
    float stateTime(int layer) const;      // seconds in the current state
    float normalizedTime(int layer) const; // 0-1 per loop of the current state (grows past 1 when it does not loop)

    // --- IK goals, valid inside onIK (cleared before each pass) ---
    void setIKPosition(IkGoal g, vec3 p);
    void setIKRotation(IkGoal g, quat q); // the bone's world rotation relative to its rest pose
    void setIKPositionWeight(IkGoal g, float w);
    void setIKRotationWeight(IkGoal g, float w);
    void setIKHintPosition(IkGoal g, vec3 p);
    void setIKHintWeight(IkGoal g, float w);
    // Added to the goal (or, with no position set, to the animated end position).
    void setIKOffset(IkGoal g, vec3 offset);
    void setLookAtPosition(vec3 p);
    void setLookAtWeight(float weight, float body = 0.0f, float head = 1.0f, float eyes = 0.0f, float clamp = 0.5f);
    // The hips' world rotation; setting it turns the whole body about the hips.
    quat bodyRotation() const;
    void setBodyRotation(quat q);
    // The hips' world position; setting it carries the whole body (feet included) with the hips.
    vec3 bodyPosition() const;
    void setBodyPosition(vec3 p);

    std::function<void(int layer)> onIK; // for each layer with an IK pass, after posing
    std::function<void()> onPosed;       // after the IK solve

protected:
    void lateUpdate(float dt) override;

private:
    struct Playing {
        int state = -1;
        float time = 0.0f; // seconds (clip states) or loops (blend states: normalized)
    };
    struct LayerRun {
        Playing current, previous;
        float fade = 1.0f;       // 0-1 progress into current
        float fadeTime = 0.0f;   // seconds of the running fade
        bool frozenFrom = false; // a fade was interrupted: blend from the snapshot
        float weight = 1.0f;
        Pose pose, from, frozen;
    };
    struct Goal {
        vec3 position{0.0f}, hint{0.0f}, offset{0.0f};
        quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        float positionWeight = 0.0f, rotationWeight = 0.0f, hintWeight = 0.0f;
        bool hasPosition = false;
    };

    void advance(LayerRun& run, const AnimatorLayer& layer, float dt);
    void advancePlaying(Playing& p, const AnimatorState& s, float dt);
    float stateDuration(const AnimatorState& s) const;
    void samplePlaying(const Playing& p, const AnimatorState& s, Pose& out);
    void solveIk();
    void apply(const Pose& pose);

    std::shared_ptr<const AnimatorController> controller_;
    std::shared_ptr<const RigBinding> rig_;
    std::vector<Ref<Object>> boneObjects_;
    std::vector<Transform*> bones_; // valid while boneObjects_ resolve; checked each frame
    Pose rest_, result_, scratch_, accum_;
    std::vector<float> params_, weights_;
    mutable std::vector<float> durationWeights_;
    std::vector<char> triggers_;
    std::vector<LayerRun> layers_;
    std::array<int, kHumanBoneCount> human_{};
    std::array<Goal, 4> goals_{};
    vec3 lookTarget_{0.0f};
    float lookWeight_ = 0.0f, lookBody_ = 0.0f, lookHead_ = 1.0f, lookClamp_ = 0.5f;
    vec3 headForward_{0.0f, 0.0f, 1.0f}; // the model's forward in the head's local frame at rest
    std::array<quat, 4> endRest_{};      // rest rotation (model space) of hands and feet
    bool posed_ = false;
};
