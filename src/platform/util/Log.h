// Tagged log lines: "[Tag] message" to stderr (and the platform log on Android). Never pass a secret here.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace logging {

enum class Level { Info, Warning, Error };

void info(std::string_view tag, std::string_view message);
void warn(std::string_view tag, std::string_view message);
void error(std::string_view tag, std::string_view message);

// Replaces the output (tests read what was logged); an empty function restores stderr.
using Sink = std::function<void(Level, const std::string& line)>;
void setSink(Sink sink);

} // namespace logging
