/*
 * Appends events as JSON lines to one process-wide file. open() and close() switch the log on and
 * off by setting the file pointer, setClock() supplies the time source, and write() builds a line,
 * rounds its numbers and flushes it. All of them take the same mutex, so lines from different
 * threads do not mix.
 */
#include "platform/util/EventLog.h"

#include "platform/util/Json.h"

#include <cmath>
#include <cstdio>
#include <mutex>

namespace eventlog {
namespace {

struct State {
    std::mutex mutex; // the log may be written from any thread
    std::FILE* file = nullptr;
    std::function<double()> clock;
};

State& st() {
    // Never destroyed, so a late event during exit finds it.
    static State* s = new State();
    return *s;
}

// Three decimals are plenty for positions and clocks, and keep lines short and stable between runs.
double Round(double v) {
    // JSON cannot express NaN or infinity, so such values are logged as 0.
    if (!std::isfinite(v)) return 0.0;
    return std::round(v * 1000.0) / 1000.0;
}

} // namespace

bool open(const std::string& path, std::string& error) {
    State& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The old log is closed before the new one is opened, so a failed open leaves logging off
    // instead of going on in the old file.
    if (s.file) std::fclose(s.file);
    s.file = std::fopen(path.c_str(), "w");
    if (!s.file) {
        error = "no se pudo escribir " + path;
        return false;
    }
    return true;
}

void close() {
    State& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file) std::fclose(s.file);
    // The null pointer is what active() and write() test, and it makes a second close() harmless.
    s.file = nullptr;
}

bool active() {
    State& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.file != nullptr;
}

void setClock(std::function<double()> clock) {
    State& s = st();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.clock = std::move(clock);
}

void write(std::string_view event, std::initializer_list<Field> fields) {
    State& s = st();
    // Held while the clock runs too, so the clock function must not call back into this log: the
    // mutex is not recursive.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.file) return;
    OrderedJson line;
    line["t"] = Round(s.clock ? s.clock() : 0.0);
    line["ev"] = std::string(event);
    for (const Field& f : fields) {
        // A field keyed "t" or "ev" would overwrite the entry set above, so events should avoid
        // those names.
        OrderedJson& v = line[f.key];
        std::visit(
            [&v](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                // Only floating-point values are rounded, 1.23456 to 1.235; a vec3 becomes an
                // array of three rounded numbers, and the other types are stored as they are.
                if constexpr (std::is_same_v<T, double>)
                    v = Round(x);
                else if constexpr (std::is_same_v<T, vec3>)
                    v = {Round(x.x), Round(x.y), Round(x.z)};
                else
                    v = x;
            },
            f.value);
    }
    // Indent -1 keeps the object on one line, and line breaks inside strings are escaped, so one
    // event is exactly one line.
    std::string text = line.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), s.file);
    std::fflush(s.file);
}

} // namespace eventlog
