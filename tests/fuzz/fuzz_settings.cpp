// The settings file as a user's disk may hold it: any bytes load without harm, and whatever loaded saves
// and reads back to the same values.
#include "FuzzCommon.h"

#include "platform/store/Settings.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet();
    // One folder per run; what the store moves aside is cleared after each input.
    static const std::string dir = "/tmp/tarvok-fuzz-settings-" + std::to_string(::getpid());
    static const std::string path = dir + "/settings.json";
    static bool made = std::filesystem::create_directories(dir);
    (void)made;
    struct Tidy {
        ~Tidy() {
            std::error_code ec;
            for (auto& e : std::filesystem::directory_iterator(dir, ec))
                if (e.path().filename() != "settings.json") std::filesystem::remove(e.path(), ec);
        }
    } tidy;
    {
        // A plain write: the store's own save is what must be atomic, not the fuzzer's input.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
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
