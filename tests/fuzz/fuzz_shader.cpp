// Shader files, parsed without a GL context: any text gives passes or a reason.
#include "FuzzCommon.h"

#include "platform/render/Shader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet();
    auto s = Shader::fromSource(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
    fuzz::check(s != nullptr, "never null");
    if (!s->valid()) return 0;
    for (int i = 0; i < s->passCount(); ++i) {
        fuzz::check(s->pass(i).index == i, "passes numbered 0..n-1");
        fuzz::check(s->findPass(s->pass(i).name) >= 0 || s->pass(i).name.empty(), "passes found by name");
    }
    return 0;
}
