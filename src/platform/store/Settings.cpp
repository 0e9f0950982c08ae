/*
 * Holds int, float and string values in a map and moves them to and from one JSON file.
 * Construction loads at once: the bytes are read up to a size limit, parsed, and filtered value by
 * value through storedValue() before they enter values_. Setters change only the map, and save()
 * writes the whole map back. keepFile_ links the two ends: load() sets it when the bytes at path_
 * could be neither used nor moved away, and save() then refuses. The free functions at the end
 * share one store, created on demand.
 */
#include "platform/store/Settings.h"

#include "platform/store/Files.h"
#include "platform/util/Json.h"
#include "platform/util/Log.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {
    load();
}

namespace {

// Key names come from the file; log lines show them printable.
std::string printable(std::string_view s) {
    std::string out;
    // Bytes from 0x80 up fail one of the two tests whether char is signed or not, so each byte of
    // a UTF-8 sequence becomes its own '?'.
    for (char c : s.substr(0, 64)) out.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    if (s.size() > 64) out += "...";
    return out;
}

// A stored value in range for its kind, or nothing.
std::optional<std::variant<int, float, std::string>> storedValue(const Json& v) {
    // Must come before the next test, because is_number_integer() is also true for unsigned
    // values. Read as int64_t, 18446744073709551615 would turn into -1 and pass the range check.
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        // 2147483647 is kept and 2147483648 is dropped; clamping would silently change what the
        // user stored.
        if (u > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(u);
    }
    if (v.is_number_integer()) {
        auto i = v.get<int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(i);
    }
    if (v.is_number_float()) {
        // 1e300 is a finite double but no float: it would load as infinity and could never be written back.
        double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
            return std::nullopt;
        return static_cast<float>(d);
    }
    if (v.is_string()) return v.get<std::string>();
    // Booleans, null, arrays and nested objects end here, since the map has no type for them.
    return std::nullopt;
}

} // namespace

void SettingsStore::load() {
    // Everything is reset first, so each early return below leaves an empty store whose getters
    // answer with their fallbacks.
    values_.clear();
    keepFile_ = false;
    warnedKeep_ = false;
    files::ReadResult file = files::readFile(path_, kMaxFileBytes);
    switch (file.status) {
    case files::ReadStatus::Missing:
        // keepFile_ stays false, so the first save() may create the file.
        return; // first run
    case files::ReadStatus::Unreadable:
    case files::ReadStatus::TooLarge:
        // Records and the account token may be in there: run on defaults and never save over it.
        keepFile_ = true;
        logging::warn("Settings", "settings file " + path_ + " cannot be read (" + file.error +
                                      "); running on defaults and leaving the file untouched");
        return;
    case files::ReadStatus::Ok:
        break;
    }
    auto j = json::parse(file.bytes, kMaxFileBytes);
    // Well-formed JSON that is not an object, such as [1, 2], counts as corrupt too: it has no
    // keys to read.
    if (j && j->is_object()) {
        readValues(*j);
        return;
    }
    auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The seconds since the epoch keep copies from different moments apart, as in
    // "settings.json.corrupt-1700000000".
    std::string aside = path_ + ".corrupt-" + std::to_string(stamp);
    // Once the rename succeeds nothing is left at path_, so keepFile_ can stay false and the next
    // save() starts a fresh file.
    if (std::rename(path_.c_str(), aside.c_str()) == 0) {
        logging::warn("Settings", "corrupt settings file moved to " + aside + "; starting from defaults");
    } else {
        // The bad bytes are still at path_, and a save would destroy the only copy.
        keepFile_ = true;
        logging::warn("Settings", "corrupt settings file " + path_ +
                                      " could not be moved aside; running on defaults and leaving it untouched");
    }
}

void SettingsStore::readValues(const Json& j) {
    std::string dropped;
    int droppedCount = 0;
    for (auto& [key, v] : j.items()) {
        // A rejected value costs only its own key, but the next save() writes just the map, so
        // that key then leaves the file as well.
        if (auto value = storedValue(v)) {
            values_[key] = std::move(*value);
            continue;
        }
        // The counter runs for each dropped value while only the first eight names are collected:
        // ten bad values log as 10, with eight names and then "...".
        if (droppedCount++ < 8) dropped += (dropped.empty() ? "\"" : ", \"") + printable(key) + "\"";
    }
    if (droppedCount > 0)
        logging::warn("Settings", "settings file " + path_ + ": " + std::to_string(droppedCount) +
                                      " value(s) out of range or of an unknown kind were dropped (" + dropped +
                                      (droppedCount > 8 ? ", ..." : "") + ")");
}

// Like the other getters, this asks for the exact stored type and converts nothing: a key holding
// 2.0 gives the fallback here, and a key holding the integer 2 gives it in getFloat().
int SettingsStore::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<int>(&it->second)) return *v;
    return fallback;
}

float SettingsStore::getFloat(const std::string& key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return fallback;
}

std::string SettingsStore::getString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return fallback;
}

void SettingsStore::setInt(const std::string& key, int v) {
    // Assignment replaces type and value together, so setting an int over a string makes
    // getString() fall back from then on.
    values_[key] = v;
}
void SettingsStore::setFloat(const std::string& key, float v) {
    if (!std::isfinite(v)) {
        logging::warn("Settings", "refusing a non-finite value for \"" + printable(key) + "\"");
        return;
    }
    values_[key] = v;
}
void SettingsStore::setString(const std::string& key, std::string v) {
    values_[key] = std::move(v);
}
bool SettingsStore::has(const std::string& key) const {
    return values_.count(key) > 0;
}
void SettingsStore::remove(const std::string& key) {
    values_.erase(key);
}
// Empties memory only. The file keeps its content until save(), and keepFile_ is not lifted, so a
// store that refuses to save still refuses.
void SettingsStore::clear() {
    values_.clear();
}

bool SettingsStore::save() {
    // Checked before anything is built. The warning appears once per load, while the false result
    // comes back on each call.
    if (keepFile_) {
        if (!warnedKeep_)
            logging::warn("Settings", "not saving over " + path_ + ", which could not be read at start-up");
        warnedKeep_ = true;
        return false;
    }
    // Starts as an explicit object because a default Json is null: an empty map would be written
    // as "null", which load() would take for a corrupt file.
    Json j = Json::object();
    for (auto& [key, v] : values_) {
        if (auto* i = std::get_if<int>(&v))
            j[key] = *i;
        else if (auto* f = std::get_if<float>(&v)) {
            if (std::isfinite(*f)) j[key] = static_cast<double>(*f); // JSON has no infinity: it would read as null
        } else
            j[key] = std::get<std::string>(v);
    }
    // Floats that happen to be whole still read back as floats: nlohmann writes 2.0 as "2.0". Text that is
    // not UTF-8 is written with replacement characters rather than failing the whole save.
    std::string text = j.dump(1, ' ', false, Json::error_handler_t::replace);
    // Uses the same bound as load(). A larger file would come back as TooLarge at the next start
    // and leave the store on defaults, unable to save.
    if (text.size() > kMaxFileBytes) {
        logging::warn("Settings", "not saving " + path_ + ": " + std::to_string(text.size()) +
                                      " bytes is more than the store reads back");
        return false;
    }
    return files::writeAtomic(path_, text, true);
}

namespace Settings {
namespace {
std::unique_ptr<SettingsStore> gStore;
}

SettingsStore& store() {
    if (!gStore) gStore = std::make_unique<SettingsStore>(files::dataPath("settings.json"));
    return *gStore;
}

void open(const std::string& path) {
    // The new store is loaded before the old one is destroyed. References taken from store()
    // earlier end with the old one, so fetch it again after this call.
    gStore = std::make_unique<SettingsStore>(path);
}

} // namespace Settings
