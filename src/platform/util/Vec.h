// The vector types of glm under the engine's short names, for code below the scene (utilities and the rules
// layer) that needs points and directions but none of the scene's rotation helpers.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

using glm::vec2;
using glm::vec3;
using glm::vec4;
