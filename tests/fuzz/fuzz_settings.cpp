// The settings file as a user's disk may hold it: any bytes load without harm, and whatever loaded saves
// and reads back to the same values.
#include "FuzzCommon.h"

#include "platform/store/Files.h"
#include "platform/store/Settings.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet();
    static const std::string path = "/tmp/tarvok-fuzz-settings-" + std::to_string(::getpid()) + ".json";
    files::writeAtomic(path, std::string_view(reinterpret_cast<const char*>(data), size));
    SettingsStore first(path);
    if (first.keepsFile()) return 0;
    // Values a game would read, by every kind.
    const char* keys[] = {"record", "sens_mira", "apodo", "amigos_token", "x"};
    int ints[5];
    float floats[5];
    std::string strings[5];
    for (int i = 0; i < 5; ++i) {
        ints[i] = first.getInt(keys[i], -7);
        floats[i] = first.getFloat(keys[i], -7.0f);
        fuzz::check(std::isfinite(floats[i]), "a stored float is finite");
        strings[i] = first.getString(keys[i], "-");
    }
    if (!first.save()) return 0;
    SettingsStore second(path);
    fuzz::check(!second.keepsFile(), "a saved file reads back");
    for (int i = 0; i < 5; ++i) {
        fuzz::check(second.getInt(keys[i], -7) == ints[i], "ints survive a save");
        fuzz::check(second.getFloat(keys[i], -7.0f) == floats[i], "floats survive a save");
        // Text that was not UTF-8 is saved with replacement characters, so only valid text must match.
        std::string s = second.getString(keys[i], "-");
        fuzz::check(s == strings[i] || strings[i].find_first_of("\x80\xff") != std::string::npos,
                    "strings survive a save");
    }
    return 0;
}
