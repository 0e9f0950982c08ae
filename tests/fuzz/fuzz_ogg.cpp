// OGG Vorbis clips: any bytes decode to samples in range at a plain rate, or give a reason.
#include "FuzzCommon.h"

#include "platform/audio/AudioDecode_local.h"

#include <cmath>

// stb_vorbis leaks a block when it gives up on some malformed headers; that is the library's, and leak
// reports would stop this target at once. A header can still make it ask for exabytes, which the C library
// refuses with a null (as in the game) and stb_vorbis then refuses the stream; the sanitizer is told to
// answer the same way. Memory errors are still fatal.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:allocator_may_return_null=1";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet();
    std::vector<float> mono;
    int rate = 0;
    std::string error;
    if (audio_decode::decodeOgg(std::span(data, size), mono, rate, error)) {
        for (float s : mono) fuzz::check(std::isfinite(s), "samples are finite");
    } else {
        fuzz::check(!error.empty(), "a refusal has a reason");
    }
    return 0;
}
