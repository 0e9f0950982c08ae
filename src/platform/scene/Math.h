// Math helpers on glm in the game's frame convention: y up, z forward, x right (left-handed), angles in
// degrees, Euler angles applied z first, then x, then y. glm's matrices give the same numbers as that frame.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

using glm::mat3;
using glm::mat4;
using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

namespace math {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

inline constexpr vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr vec3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr vec3 kUp{0.0f, 1.0f, 0.0f};

// Rotation by Euler angles in degrees: z first, then x, then y.
quat euler(float x, float y, float z);
inline quat euler(vec3 angles) { return euler(angles.x, angles.y, angles.z); }
// Euler angles in degrees, each in [0, 360), such that euler(eulerOf(q)) == q.
vec3 eulerOf(const quat& q);
// Rotation about an axis by degrees.
quat angleAxis(float degrees, vec3 axis);
// Rotation whose forward (+z) is fwd and whose up is as close to up as possible; identity for a zero fwd.
quat lookRotation(vec3 fwd, vec3 up = kUp);
// Shortest rotation taking direction from onto direction to.
quat fromToRotation(vec3 from, vec3 to);
quat slerp(const quat& a, const quat& b, float t); // t clamped to [0, 1]
float angle(const quat& a, const quat& b);          // degrees between two rotations
quat rotateTowards(const quat& from, const quat& to, float maxDegrees);
float angleBetween(vec3 a, vec3 b); // degrees, 0..180

float clamp01(float v);
float lerp(float a, float b, float t); // t clamped to [0, 1]
float lerpUnclamped(float a, float b, float t);
float inverseLerp(float a, float b, float v);
vec3 lerp(vec3 a, vec3 b, float t);
vec3 lerpUnclamped(vec3 a, vec3 b, float t);
float moveTowards(float current, float target, float maxDelta);
vec3 moveTowards(vec3 current, vec3 target, float maxDistance);
float moveTowardsAngle(float current, float target, float maxDelta);
// t wrapped into [0, length).
float repeat(float t, float length);
float pingPong(float t, float length);
// Shortest signed difference target - current in degrees, in (-180, 180].
float deltaAngle(float current, float target);
float lerpAngle(float a, float b, float t);
// Hermite interpolation from `from` to `to` by t clamped to [0, 1].
float smoothStep(float from, float to, float t);
float sign(float v); // 1 for v >= 0, else -1

vec3 projectOnPlane(vec3 v, vec3 normal);
float sqrMagnitude(vec3 v);
vec3 normalizeSafe(vec3 v); // zero stays zero

// Transform matrix from translation, rotation and scale.
mat4 trs(vec3 position, const quat& rotation, vec3 scale);

} // namespace math
