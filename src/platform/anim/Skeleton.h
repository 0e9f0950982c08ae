// A skeleton: named bones with their parents and rest pose (local translation, rotation, scale), and the
// humanoid bone map that lets clips made for one rig drive another and lets IK find arms, legs and head.
// Poses are arrays of local bone transforms in skeleton order.
#pragma once

#include "platform/scene/Math.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

enum class HumanBone : int {
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
    Count
};
constexpr int kHumanBoneCount = static_cast<int>(HumanBone::Count);

// "Hips", "LeftUpperArm", ...: the canonical name, which is also the first name the map looks for.
const char* humanBoneName(HumanBone b);

struct BonePose {
    vec3 position{0.0f};
    quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    vec3 scale{1.0f};
};
using Pose = std::vector<BonePose>;

class Skeleton {
public:
    std::vector<std::string> names;
    std::vector<int> parents; // -1 for a root; parents come before their children
    Pose rest;

    // Adds a bone; its parent must already be there (or -1). Returns its index.
    int add(std::string name, int parent, BonePose restPose);
    int size() const { return static_cast<int>(names.size()); }
    int find(std::string_view name) const; // -1 when absent

    // Fills the humanoid map from bone names: the canonical names, common exporter spellings ("mixamorig:",
    // "LeftUpLeg", "upperarm_l" ...), case-insensitive.
    void mapHumanoid();
    int bone(HumanBone b) const { return human_[static_cast<size_t>(b)]; }
    // Every humanoid bone is mapped (the IK and retargeting need them all).
    bool isHumanoid() const;
    // The humanoid bones that are not mapped, by canonical name.
    std::vector<std::string> missingHumanBones() const;

    // Rest transforms relative to the skeleton's root space.
    mat4 restModelMatrix(int bone) const;
    quat restModelRotation(int bone) const;
    // Height of the hips above the lowest foot in the rest pose (1 when there are no legs); clips scale
    // the hips' motion by the ratio of two skeletons' heights.
    float hipsHeight() const;

private:
    std::array<int, kHumanBoneCount> human_ = [] {
        std::array<int, kHumanBoneCount> a{};
        a.fill(-1);
        return a;
    }();
};
