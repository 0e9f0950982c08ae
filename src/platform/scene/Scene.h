// The scene: owns every Object, runs the component steps in the frame order and performs deferred
// destroys at the end of the frame. One scene per process; reset() empties it (tests, full restarts).
#pragma once

#include "platform/scene/Object.h"
#include "platform/scene/Ref.h"

#include <string>
#include <string_view>
#include <vector>

namespace Scene {

Object& create(std::string name);
// Marks the object and its children for destruction at the end of this frame (or after delay seconds of
// game time). References read as null from then on.
void destroy(Object& obj, float delay = 0.0f);
// Removes one component at the end of the frame.
void destroy(Component& c);
// The first active object with that name, or null.
Object* find(std::string_view name);
// Every live object, in no particular order (for tools and tests).
std::vector<Object*> objects();
size_t objectCount();

// Frame steps, called by the app in the frame order.
void update(float dt);
void lateUpdate(float dt);
void flushDestroys();
// Destroys every object at once, calling onDestroy.
void reset();

} // namespace Scene

struct SceneAccess; // the scene's private access to objects and components
