#include "platform/store/Settings.h"

#include "platform/store/Files.h"
#include "platform/util/Json.h"
#include "platform/util/Log.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) { load(); }

void SettingsStore::load() {
    values_.clear();
    auto text = files::readText(path_);
    if (!text) return; // first run
    auto j = json::parse(*text);
    bool ok = j && j->is_object();
    if (ok) {
        for (auto& [key, v] : j->items()) {
            if (v.is_number_integer()) values_[key] = static_cast<int>(v.get<int64_t>());
            else if (v.is_number_float()) values_[key] = static_cast<float>(v.get<double>());
            else if (v.is_string()) values_[key] = v.get<std::string>();
            else ok = false;
        }
    }
    if (!ok) {
        values_.clear();
        auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
        std::string aside = path_ + ".corrupt-" + std::to_string(stamp);
        if (std::rename(path_.c_str(), aside.c_str()) == 0)
            logging::warn("Settings", "corrupt settings file moved to " + aside + "; starting from defaults");
        else
            logging::warn("Settings", "corrupt settings file " + path_ + " could not be moved; starting from defaults");
    }
}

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

void SettingsStore::setInt(const std::string& key, int v) { values_[key] = v; }
void SettingsStore::setFloat(const std::string& key, float v) { values_[key] = std::isfinite(v) ? v : 0.0f; }
void SettingsStore::setString(const std::string& key, std::string v) { values_[key] = std::move(v); }
bool SettingsStore::has(const std::string& key) const { return values_.count(key) > 0; }
void SettingsStore::remove(const std::string& key) { values_.erase(key); }
void SettingsStore::clear() { values_.clear(); }

bool SettingsStore::save() {
    Json j = Json::object();
    for (auto& [key, v] : values_) {
        if (auto* i = std::get_if<int>(&v)) j[key] = *i;
        else if (auto* f = std::get_if<float>(&v)) j[key] = static_cast<double>(*f);
        else j[key] = std::get<std::string>(v);
    }
    // Floats that happen to be whole still read back as floats: nlohmann writes 2.0 as "2.0".
    return files::writeAtomic(path_, j.dump(1), true);
}

namespace Settings {
namespace {
std::unique_ptr<SettingsStore> gStore;
}

SettingsStore& store() {
    if (!gStore) gStore = std::make_unique<SettingsStore>(files::dataPath("settings.json"));
    return *gStore;
}

void open(const std::string& path) { gStore = std::make_unique<SettingsStore>(path); }

} // namespace Settings
