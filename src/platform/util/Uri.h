// Percent-escaping of URI data: every byte except A-Z a-z 0-9 - _ . ~ becomes %XX (upper-case hex).
#pragma once

#include <string>
#include <string_view>

namespace uri {

std::string escapeData(std::string_view s);
// Decodes %XX sequences (and '+' as a space when plusIsSpace); malformed escapes stay as they are.
std::string unescape(std::string_view s, bool plusIsSpace = false);

} // namespace uri
