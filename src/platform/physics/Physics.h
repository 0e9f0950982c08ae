// The physics world: a Bullet dynamics world stepped at a fixed 1/60 s, and the queries game code asks of it
// (rays, sphere sweeps, sphere overlaps, line tests) with a layer mask and a trigger option. Colliders, rigid
// bodies and character controllers are components: see Collider.h, RigidBody.h and CharacterController.h.
//
// Colliders follow their object's transform: the world picks up moves, scale changes and (de)activation at
// every step and on syncTransforms(). A collider added since then is placed at the next query, so an object
// built and positioned in one frame is hit at once. Inactive, disabled and destroyed colliders are never
// reported. Main thread only.
#pragma once

#include "platform/scene/Layers.h"
#include "platform/scene/Math.h"

#include <vector>

class Collider;
class Object;

// Whether a query reports trigger colliders.
enum class Triggers { Include, Ignore };

// One query result. The pointers are valid for this frame only; keep a Ref across frames.
struct Hit {
    vec3 point{0.0f};      // world position of the contact
    vec3 normal{0.0f};     // unit surface normal there, facing back toward the query
    float distance = 0.0f; // from the query's origin along its direction
    Collider* collider = nullptr;
    Object* object = nullptr; // the collider's object
};

namespace Physics {

constexpr float kFixedStep = 1.0f / 60.0f;
constexpr int kMaxSubSteps = 8;                // a frame longer than this many fixed steps loses the rest
constexpr float kMaxQueryDistance = 100000.0f; // longer (or infinite) queries are cut here
inline constexpr vec3 kDefaultGravity{0.0f, -9.81f, 0.0f};

// --- Lifecycle ---
// Sets App::hooks().physicsStep to step() and adds the teardown to App::hooks().shutdown (keeping any
// shutdown hook already set). Calling it again changes nothing.
void install();
// Advances the simulation by dt seconds in fixed steps, carrying the remainder to the next call; rigid bodies
// write their pose to their transforms. Syncs every collider with its transform first.
void step(float dt);
// Pushes every collider's transform, scale and active state to the world now.
void syncTransforms();
// Drops the simulation state (the step remainder, contacts, broadphase pairs) and rebuilds the world around
// the colliders and bodies that still exist, as if physics had just started. Gravity is kept.
void reset();
// Frees the Bullet world. Colliders keep their settings and return to a new world if physics is used again.
void shutdown();

vec3 gravity();
void setGravity(vec3 g); // m/s²; applies to every body at once

// --- Queries ---
// The nearest collider along the ray within maxDistance. A ray that starts inside a box, sphere or capsule
// does not report it; mesh and heightfield surfaces are hit from their front side only.
bool raycast(vec3 origin, vec3 direction, float maxDistance, Hit& hit, LayerMask mask = Layers::kDefaultQuery,
             Triggers triggers = Triggers::Include);
// Every collider along the ray (its nearest point on each), nearest first.
std::vector<Hit> raycastAll(vec3 origin, vec3 direction, float maxDistance, LayerMask mask = Layers::kDefaultQuery,
                            Triggers triggers = Triggers::Include);
// The first collider a sphere of that radius touches when swept from origin along direction. Colliders the
// sphere already overlaps at its start are not reported.
bool sphereCast(vec3 origin, float radius, vec3 direction, float maxDistance, Hit& hit,
                LayerMask mask = Layers::kDefaultQuery, Triggers triggers = Triggers::Include);
// Every collider touching or inside the sphere, each once.
std::vector<Collider*> overlapSphere(vec3 center, float radius, LayerMask mask = Layers::kDefaultQuery,
                                     Triggers triggers = Triggers::Include);
// The nearest collider on the segment from `from` to `to`.
bool linecast(vec3 from, vec3 to, Hit& hit, LayerMask mask = Layers::kDefaultQuery,
              Triggers triggers = Triggers::Include);
bool linecast(vec3 from, vec3 to, LayerMask mask = Layers::kDefaultQuery, Triggers triggers = Triggers::Include);

} // namespace Physics
