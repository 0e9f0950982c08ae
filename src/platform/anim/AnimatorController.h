// What an animator plays, written in code by the game: the clips and the rig they were made on, named
// parameters (float, int, bool, trigger), and layers. Each layer has states (a clip, or a 1-D or 2-D blend
// space over parameters, looping or not, at a fixed or parameter-driven speed), an optional bone mask
// (those bones and everything below them), a default weight, an IK pass flag and a chooser: a function the
// animator calls every frame that names the state the layer should be in and how long to cross-fade to it.
// A controller is shared by every animator that plays it and is never changed once they run.
#pragma once

#include "platform/anim/AnimationClip.h"
#include "platform/anim/Skeleton.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Animator;

enum class ParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    int id = -1; // Animator::id(name)
    ParameterType type = ParameterType::Float;
    float defaultValue = 0.0f;
};

struct Motion {
    enum class Kind { Clip, Blend1D, Blend2D };
    struct Child {
        int clip = -1;
        vec2 position{0.0f}; // the parameter value(s) at which this clip plays alone (1-D: x)
    };
    Kind kind = Kind::Clip;
    int clip = -1;               // Kind::Clip
    int parameterX = -1;         // blend spaces: index into the controller's parameters
    int parameterY = -1;         // 2-D only
    std::vector<Child> children; // blend spaces
};

struct AnimatorState {
    std::string name;
    Motion motion;
    bool loop = true;
    float speed = 1.0f;
    int speedParameter = -1; // multiplies speed by this float parameter when set
};

struct LayerChoice {
    int state = 0;
    float fade = 0.2f;    // seconds of cross-fade into it
    bool restart = false; // start the state over even when it is the current one
};

struct AnimatorLayer {
    std::string name;
    std::vector<AnimatorState> states;
    std::vector<HumanBone> mask; // empty: the whole body
    float defaultWeight = 1.0f;
    bool ikPass = false;
    // The state to be in this frame; unset keeps the first state.
    std::function<LayerChoice(Animator&)> choose;
};

// The controller's clips bound to one skeleton, with each layer's mask as one flag per bone.
struct RigBinding {
    std::vector<ClipBinding> clips;
    std::vector<std::vector<char>> masks; // per layer, per bone
    int boneCount = 0;
};

class AnimatorController {
public:
    Skeleton source; // the rig the clips were made on (its humanoid map filled)
    std::vector<AnimationClip> clips;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    int addParameter(std::string name, ParameterType type, float defaultValue = 0.0f);
    int parameter(std::string_view name) const; // index, -1 when absent
    int clip(std::string_view name) const;      // index, -1 when absent
    // Index of the parameter with this id, -1 when the controller has none (a vector lookup).
    int parameterOfId(int id) const {
        return id >= 0 && static_cast<size_t>(id) < byId_.size() ? byId_[static_cast<size_t>(id)] : -1;
    }

    // Binds every clip to `target`; null with a reason when a clip moves a bone the target lacks, or a state
    // names a clip the controller does not have.
    std::shared_ptr<const RigBinding> bind(const Skeleton& target, std::string& error) const;

private:
    std::vector<int> byId_;
};

// Blend-space weights, one per child, summing to 1. 1-D: linear between the two neighbours of x along
// sorted positions. 2-D: gradient-band interpolation, which keeps far clips out of the mix.
void blendWeights1D(const std::vector<Motion::Child>& children, float x, std::vector<float>& weights);
void blendWeights2D(const std::vector<Motion::Child>& children, vec2 p, std::vector<float>& weights);
