// A play log: one JSON object per line, written and flushed as each event happens, so a crash or a killed
// run keeps everything before it. Every line carries "t" (the clock the owner sets) and "ev" (the event's
// name) followed by the event's own fields in the order given. Closed, it costs one test per event.
#pragma once

#include "platform/util/Vec.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace eventlog {

struct Field {
    using Value = std::variant<int64_t, double, bool, std::string, vec3>;
    Field(const char* k, int v) : key(k), value(int64_t{v}) {}
    Field(const char* k, float v) : key(k), value(double{v}) {}
    Field(const char* k, double v) : key(k), value(v) {}
    Field(const char* k, bool v) : key(k), value(v) {}
    Field(const char* k, const char* v) : key(k), value(std::string(v)) {}
    Field(const char* k, std::string v) : key(k), value(std::move(v)) {}
    Field(const char* k, vec3 v) : key(k), value(v) {}
    const char* key;
    Value value;
};

// Opens (truncating) the log at path; false with `error` when the file cannot be written.
bool open(const std::string& path, std::string& error);
void close();
bool active();
// The clock every line's "t" reads; unset, "t" is 0.
void setClock(std::function<double()> clock);
// One line: {"t":…, "ev":event, fields…}. Floats are written with at most three decimals.
void write(std::string_view event, std::initializer_list<Field> fields = {});

} // namespace eventlog
