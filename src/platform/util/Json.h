// A thin layer over nlohmann::json for plain field records: parsing never throws, and reading a field
// leaves it at its default when the key is missing or holds the wrong kind of value.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json; // writes keys in the order they were set

namespace json {

// Null for malformed text, text over maxBytes, or nesting deeper than 64.
std::optional<Json> parse(std::string_view text, size_t maxBytes = 16u << 20);
std::string describeError(std::string_view text); // why parse() failed, for log lines

template <class T> bool read(const Json& j, const char* key, T& field) {
    if (!j.is_object()) return false;
    auto it = j.find(key);
    if (it == j.end()) return false;
    const Json& v = *it;
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) return false;
        field = v.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (v.is_number_integer()) field = static_cast<T>(v.get<int64_t>());
        else if (v.is_number_float()) field = static_cast<T>(v.get<double>());
        else return false;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!v.is_number()) return false;
        field = static_cast<T>(v.get<double>());
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) return false;
        field = v.get<std::string>();
    } else {
        static_assert(sizeof(T) == 0, "json::read: use readArray or a record's own reader");
    }
    return true;
}

// Reads an array of numbers, strings or booleans; elements of the wrong kind keep T's default.
template <class T> bool readArray(const Json& j, const char* key, std::vector<T>& field) {
    if (!j.is_object()) return false;
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) return false;
    field.clear();
    field.reserve(it->size());
    for (const Json& e : *it) {
        T value{};
        Json holder = Json::object();
        holder["v"] = e;
        read(holder, "v", value);
        field.push_back(value);
    }
    return true;
}

} // namespace json
