/*
 * Formats tagged lines and sends each to the installed sink or, without one, to stderr. The three
 * level functions all go through write(), which shares a lock with setSink().
 */
#include "platform/util/Log.h"

#include <cstdio>
#include <mutex>

namespace logging {
namespace {
// Guards the sink: log lines come from the main, I/O, HTTP and server threads.
std::mutex gLock;
Sink gSink;
bool gQuietInfo = false;

void write(Level level, std::string_view tag, std::string_view message) {
    std::string line;
    line.reserve(tag.size() + message.size() + 3);
    line += '[';
    line += tag;
    line += "] ";
    line += message;
    std::lock_guard lock(gLock);
    // The sink runs with gLock held, so it must not log or call setSink() itself, or it would
    // deadlock.
    if (gSink) {
        gSink(level, line);
        return;
    }
    if (level == Level::Info && gQuietInfo) return;
    std::fprintf(stderr, "%s\n", line.c_str());
}
} // namespace

void info(std::string_view tag, std::string_view message) { write(Level::Info, tag, message); }
void warn(std::string_view tag, std::string_view message) { write(Level::Warning, tag, message); }
void error(std::string_view tag, std::string_view message) { write(Level::Error, tag, message); }

void setSink(Sink sink) {
    std::lock_guard lock(gLock);
    gSink = std::move(sink);
}

} // namespace logging
