// Texture files: any bytes give pixels within the caps or a reason, never a crash or a huge allocation.
#include "FuzzCommon.h"

#include "platform/res/ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet();
    std::string error;
    resources::DecodedImage img = resources::decodeImage(std::span(data, size), error);
    if (img.valid()) {
        fuzz::check(img.width <= resources::kMaxImageSide && img.height <= resources::kMaxImageSide, "sides capped");
        volatile uint8_t last = img.rgba[img.byteSize() - 1]; // the whole buffer is there
        (void)last;
    } else {
        fuzz::check(!error.empty(), "a refusal has a reason");
    }
    return 0;
}
