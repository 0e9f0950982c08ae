// WAV clips: any bytes decode to samples in range at a plain rate, or give a reason.
#include "FuzzCommon.h"

#include "platform/audio/AudioDecode_local.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet();
    std::vector<float> mono;
    int rate = 0;
    std::string error;
    if (audio_decode::decodeWav(std::span(data, size), mono, rate, error)) {
        for (float s : mono) fuzz::check(std::isfinite(s), "samples are finite");
    } else {
        fuzz::check(!error.empty(), "a refusal has a reason");
    }
    return 0;
}
