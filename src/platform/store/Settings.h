// The persistent key-value settings store: int, float and string values in one JSON file, written only on
// an explicit save(). A corrupt file is moved aside with a warning and the store starts empty.
#pragma once

#include <map>
#include <string>
#include <variant>

class SettingsStore {
public:
    explicit SettingsStore(std::string path);

    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0.0f) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    void setInt(const std::string& key, int v);
    void setFloat(const std::string& key, float v);
    void setString(const std::string& key, std::string v);
    bool has(const std::string& key) const;
    void remove(const std::string& key);
    void clear();
    bool save(); // false when the file could not be written (values stay in memory)
    const std::string& path() const { return path_; }

private:
    void load();

    using Value = std::variant<int, float, std::string>;
    std::string path_;
    std::map<std::string, Value> values_;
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
