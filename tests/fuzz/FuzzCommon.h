// Shared by the libFuzzer targets: quiet logging (a warning per input would drown the fuzzer's own output)
// and a check that stops the run with a message when an invariant breaks.
#pragma once

#include "platform/util/Log.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void quiet() {
    static bool done = [] {
        logging::setSink([](logging::Level, const std::string&) {});
        return true;
    }();
    (void)done;
}

// libFuzzer records the input that reached here as a crash.
inline void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz: invariant broken: %s\n", what);
    std::abort();
}

} // namespace fuzz
