// Material files: any text gives a description or a reason, and both are printable.
#include "FuzzCommon.h"

#include "platform/res/MaterialFile.h"
#include "platform/res/Printable.h"

// Parses the input as a material file and checks the refusal reason or the warnings and
// properties. A text counts as printable when resources::printable returns it unchanged.
static bool isPrintable(const std::string& s) {
    return resources::printable(s, s.size() + 1) == s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet();
    std::string error;
    auto d = parseMaterialFile(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!d) {
        fuzz::check(!error.empty(), "a refusal has a reason");
        fuzz::check(isPrintable(error), "the reason is printable");
        return 0;
    }
    for (const std::string& w : d->warnings) fuzz::check(isPrintable(w), "warnings are printable");
    // Only a non-null result is required, so a repeated name passes whichever property find
    // returns.
    for (const MaterialDesc::Property& p : d->properties) fuzz::check(d->find(p.name) != nullptr, "found by name");
    return 0;
}
