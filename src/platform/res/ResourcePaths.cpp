/*
 * Maps a resource name to a path by probing the disk on each call, root by root. Nothing is
 * cached, so changes to the extra roots or the default switch, both shared by the whole program,
 * affect the next lookup.
 */
#include "platform/res/ResourcePaths.h"

#include "platform/store/Files.h"

#include <cstdlib>
#include <filesystem>

namespace resources {
namespace {
std::vector<std::string> gExtra; // main thread only
bool gDefaults = true;           // search beside the executable and $TARVOK_RECURSOS

// Compares whole parts between slashes, so "a/../b" is refused while "a..b" passes. Backslashes
// are refused because Windows also treats them as separators.
bool safeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string_view part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part == ".." || part == ".") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}
} // namespace

std::vector<std::string> roots() {
    std::vector<std::string> out;
    std::error_code ec;
    auto add = [&](const std::string& d) {
        // The error_code overload makes a path that cannot be examined count as absent instead of
        // throwing.
        if (!d.empty() && std::filesystem::is_directory(d, ec)) out.push_back(d);
    };
    for (const auto& d : gExtra) add(d);
    if (!gDefaults) return out;
    std::string exe = files::executableDirectory();
    if (!exe.empty()) add(exe + "/resources");
    if (const char* env = std::getenv("TARVOK_RECURSOS")) add(env);
    return out;
}

// Inserts at the front, so the root added last is searched first.
void addRoot(std::string dir) { gExtra.insert(gExtra.begin(), std::move(dir)); }
void clearExtraRoots() { gExtra.clear(); }
void useDefaultRoots(bool on) { gDefaults = on; }

std::optional<std::string> find(std::string_view name, const std::vector<std::string>& extensions) {
    if (!safeName(name)) return std::nullopt;
    std::error_code ec;
    for (const std::string& root : roots()) {
        // Roots outrank extensions: the last extension in the first root beats the first extension
        // in the second.
        for (const std::string& ext : extensions) {
            std::string p = root + "/" + std::string(name) + ext;
            if (std::filesystem::is_regular_file(p, ec)) return p;
        }
    }
    return std::nullopt;
}

} // namespace resources
