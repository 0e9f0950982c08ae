// Text from asset files made safe for a log line: valid UTF-8 without control characters is kept, anything
// else is written as \xNN, and long text is cut, so a damaged file cannot write raw bytes into the log.
#pragma once

#include <string>
#include <string_view>

namespace resources {

std::string printable(std::string_view text, size_t maxBytes = 300);

} // namespace resources
