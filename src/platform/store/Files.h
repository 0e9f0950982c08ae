// Application storage paths and whole-file reads and writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace files {

// The user data directory: the one given with setDataDirectory, else $XDG_DATA_HOME/<app>, else
// ~/.local/share/<app>. Created (owner-only) on first use.
void setAppName(std::string name);
void setDataDirectory(std::string dir);
const std::string& dataDirectory();
// A path inside the data directory.
std::string dataPath(std::string_view name);
// The directory holding the running executable ("" when unknown).
std::string executableDirectory();

bool exists(const std::string& path);
bool makeDirectories(const std::string& path, bool ownerOnly = true);

// Whole-file reads take only regular files (a FIFO, a device or a directory would block, never end or make
// no sense) and never more than maxBytes, checked before reading.
enum class ReadStatus {
    Ok,
    Missing,    // nothing at the path (a first run, an optional file)
    Unreadable, // it exists but cannot be read: no permission, not a regular file, an I/O error
    TooLarge,   // a regular file above the bound
};
struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    std::string bytes; // the whole file when status is Ok
    std::string error; // why, for log lines, when status is not Ok
};
constexpr size_t kDefaultMaxRead = 64u << 20;
ReadResult readFile(const std::string& path, size_t maxBytes = kDefaultMaxRead);
// readFile's bytes, or null for any failure.
std::optional<std::string> readText(const std::string& path, size_t maxBytes = kDefaultMaxRead);
// Writes through a temporary file in the same directory, fsyncs it and renames it over the target, so a
// crash leaves either the old or the new file; ownerOnly gives mode 0600.
bool writeAtomic(const std::string& path, std::string_view bytes, bool ownerOnly = true);
bool removeFile(const std::string& path);

} // namespace files
