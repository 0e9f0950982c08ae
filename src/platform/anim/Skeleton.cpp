/*
 * Builds a bone hierarchy, matches its bone names to the humanoid set and measures the rest pose.
 * Bones are added parents first, then mapHumanoid fills the table that isHumanoid and
 * missingHumanBones read. The rest-pose methods climb the parent indices from a bone to its root
 * and depend on that order to come to an end.
 */
#include "platform/anim/Skeleton.h"

#include <algorithm>
#include <cctype>

namespace {

// Indexed by the HumanBone value, as are the alias rows below, so all of them must keep the same
// order.
constexpr std::array<const char*, kHumanBoneCount> kNames = {
    "Hips",         "Spine",    "Chest",         "Neck",          "Head",      "LeftUpperArm",
    "LeftLowerArm", "LeftHand", "RightUpperArm", "RightLowerArm", "RightHand", "LeftUpperLeg",
    "LeftLowerLeg", "LeftFoot", "RightUpperLeg", "RightLowerLeg", "RightFoot",
};

// Other spellings exporters use, lower case and without separators; the canonical name comes first.
const std::array<std::vector<std::string>, kHumanBoneCount>& aliases() {
    // Built on the first call and then reused. An entry must be written the way simplified()
    // leaves a name, or it can never match.
    static const std::array<std::vector<std::string>, kHumanBoneCount> a = {{
        {"hips", "pelvis", "hip"},
        {"spine", "spine1", "spine01", "abdomen"},
        {"chest", "spine2", "spine02", "upperchest", "spine03"},
        {"neck", "neck01"},
        {"head"},
        {"leftupperarm", "leftarm", "upperarml", "larm", "lupperarm", "armupperl"},
        {"leftlowerarm", "leftforearm", "lowerarml", "forearml", "lforearm", "armlowerl"},
        {"lefthand", "handl", "lhand"},
        {"rightupperarm", "rightarm", "upperarmr", "rarm", "rupperarm", "armupperr"},
        {"rightlowerarm", "rightforearm", "lowerarmr", "forearmr", "rforearm", "armlowerr"},
        {"righthand", "handr", "rhand"},
        {"leftupperleg", "leftupleg", "thighl", "lthigh", "leftthigh", "legupperl"},
        {"leftlowerleg", "leftleg", "calfl", "shinl", "lcalf", "leftshin", "leglowerl"},
        {"leftfoot", "footl", "lfoot"},
        {"rightupperleg", "rightupleg", "thighr", "rthigh", "rightthigh", "legupperr"},
        {"rightlowerleg", "rightleg", "calfr", "shinr", "rcalf", "rightshin", "leglowerr"},
        {"rightfoot", "footr", "rfoot"},
    }};
    return a;
}

// Lower case, letters and digits only, without a "mixamorig" style prefix before a colon.
std::string simplified(std::string_view name) {
    // Cutting at the last colon turns "mixamorig:LeftArm" into "leftarm"; dropping separators
    // turns "upper_arm.L" into "upperarml".
    if (auto colon = name.rfind(':'); colon != std::string_view::npos) name = name.substr(colon + 1);
    std::string out;
    // The casts to unsigned char are required, since isalnum and tolower are undefined for
    // negative char values.
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

const char* humanBoneName(HumanBone b) {
    int i = static_cast<int>(b);
    return i >= 0 && i < kHumanBoneCount ? kNames[static_cast<size_t>(i)] : "";
}

// A parent index that does not exist yet becomes -1, making the bone a root. A child added before
// its parent is therefore not linked to it later.
int Skeleton::add(std::string name, int parent, BonePose restPose) {
    if (parent >= size()) parent = -1;
    names.push_back(std::move(name));
    parents.push_back(parent);
    rest.push_back(restPose);
    return size() - 1;
}

// Exact and case-sensitive, unlike the humanoid matching; the first of several equal names wins.
int Skeleton::find(std::string_view name) const {
    for (int i = 0; i < size(); ++i)
        if (names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

// Starts afresh on each call, and add() does not update the map, so call it after the last bone.
// Aliases are tried in order over the whole skeleton, so an earlier alias beats an earlier bone:
// with Spine, Spine1 and Spine2 present, the spine is Spine, the chest is Spine2 and Spine1 stays
// unmapped.
void Skeleton::mapHumanoid() {
    human_.fill(-1);
    std::vector<std::string> simple;
    simple.reserve(names.size());
    for (const auto& n : names) simple.push_back(simplified(n));
    for (int b = 0; b < kHumanBoneCount; ++b)
        for (const std::string& alias : aliases()[static_cast<size_t>(b)]) {
            auto it = std::find(simple.begin(), simple.end(), alias);
            if (it != simple.end()) {
                // simple has one entry per bone in the same order, so the offset is the bone
                // index.
                human_[static_cast<size_t>(b)] = static_cast<int>(it - simple.begin());
                break;
            }
        }
}

bool Skeleton::isHumanoid() const {
    return std::none_of(human_.begin(), human_.end(), [](int i) { return i < 0; });
}

// Reports the canonical names, whatever spelling the skeleton uses.
std::vector<std::string> Skeleton::missingHumanBones() const {
    std::vector<std::string> out;
    for (int b = 0; b < kHumanBoneCount; ++b)
        if (human_[static_cast<size_t>(b)] < 0) out.emplace_back(kNames[static_cast<size_t>(b)]);
    return out;
}

// Each step up puts the parent's matrix on the left, so the bone's own transform applies first and
// the root's last. An index out of range gives the identity.
mat4 Skeleton::restModelMatrix(int bone) const {
    mat4 m(1.0f);
    for (int b = bone; b >= 0 && b < size(); b = parents[static_cast<size_t>(b)]) {
        const BonePose& p = rest[static_cast<size_t>(b)];
        m = math::trs(p.position, p.rotation, p.scale) * m;
    }
    return m;
}

// The same climb with rotations alone, which avoids having to extract a rotation from a scaled
// matrix.
quat Skeleton::restModelRotation(int bone) const {
    quat q(1.0f, 0.0f, 0.0f, 0.0f);
    for (int b = bone; b >= 0 && b < size(); b = parents[static_cast<size_t>(b)])
        q = rest[static_cast<size_t>(b)].rotation * q;
    return q;
}

float Skeleton::hipsHeight() const {
    int hips = bone(HumanBone::Hips);
    int l = bone(HumanBone::LeftFoot), r = bone(HumanBone::RightFoot);
    if (hips < 0 || (l < 0 && r < 0)) return 1.0f;
    float y = vec3(restModelMatrix(hips)[3]).y;
    float foot = 1e30f;
    for (int f : {l, r})
        if (f >= 0) foot = std::min(foot, vec3(restModelMatrix(f)[3]).y);
    // The floor keeps the result positive even when the rest pose has the hips level with the feet
    // or below them.
    return std::max(y - foot, 0.01f);
}
