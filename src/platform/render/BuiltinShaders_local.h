// The engine's own shader sources, in the pass-file format of Shader.h.
#pragma once

#include "platform/render/Material.h"

namespace render_detail {

const char* builtinSource(ShaderKind kind); // null for Custom
const char* blitSource();     // pass 0 Copy, pass 1 Encode (linear light to sRGB bytes)
const char* shadowSource();   // pass 0 ShadowCaster
const char* fallbackSource(); // pass 0 magenta

} // namespace render_detail
