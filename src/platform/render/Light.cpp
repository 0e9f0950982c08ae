/*
 * Lights join a shared list when they awake and leave it when destroyed; erasing keeps the
 * remaining ones in their original order.
 */
#include "platform/render/Light.h"

#include "platform/scene/Transform.h"

#include <algorithm>

namespace {
std::vector<Light*>& registry() {
    static std::vector<Light*> list;
    return list;
}
} // namespace

vec3 Light::direction() const { return transform().forward(); }

const std::vector<Light*>& Light::all() { return registry(); }

void Light::awake() { registry().push_back(this); }

void Light::onDestroy() { std::erase(registry(), this); }
