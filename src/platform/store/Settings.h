// The persistent key-value settings store: int, float and string values in one JSON file, written only on
// an explicit save(). A corrupt file is moved aside with a warning and the store starts empty; a value that
// is out of range or of an unknown kind loses only its own key. A file that exists but cannot be read (no
// permission, not a regular file, above the size bound) is never replaced: the store runs on defaults and
// save() refuses.
#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <variant>

class SettingsStore {
public:
    static constexpr size_t kMaxFileBytes = 1u << 20; // files above this are not read, nor written

    explicit SettingsStore(std::string path);

    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0.0f) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    void setInt(const std::string& key, int v);
    void setFloat(const std::string& key, float v); // a non-finite value is refused (the key keeps its value)
    void setString(const std::string& key, std::string v);
    bool has(const std::string& key) const;
    void remove(const std::string& key);
    void clear();
    // False when the file could not be written or must not be (values stay in memory).
    bool save();
    const std::string& path() const { return path_; }
    // The file on disk could not be read, so save() leaves it alone.
    bool keepsFile() const { return keepFile_; }

private:
    void load();
    void readValues(const nlohmann::json& j);

    using Value = std::variant<int, float, std::string>;
    std::string path_;
    std::map<std::string, Value> values_;
    bool keepFile_ = false;   // set by load() when the existing file could not be read or moved aside
    bool warnedKeep_ = false; // the refusal to save has been logged once
};

// The game's one store, in the data directory; opened on first use.
namespace Settings {
SettingsStore& store();
void open(const std::string& path); // reopens at another file (tests, --datos)

inline int getInt(const std::string& k, int d = 0) { return store().getInt(k, d); }
inline float getFloat(const std::string& k, float d = 0.0f) { return store().getFloat(k, d); }
inline std::string getString(const std::string& k, const std::string& d = "") { return store().getString(k, d); }
inline void setInt(const std::string& k, int v) { store().setInt(k, v); }
inline void setFloat(const std::string& k, float v) { store().setFloat(k, v); }
inline void setString(const std::string& k, std::string v) { store().setString(k, std::move(v)); }
inline bool has(const std::string& k) { return store().has(k); }
inline void remove(const std::string& k) { store().remove(k); }
inline bool save() { return store().save(); }
} // namespace Settings
