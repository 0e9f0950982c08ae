// SHA-256 digests as lower-case hex, and strict Base64.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace digest {

std::string sha256Hex(std::string_view bytes);
// Null when the file cannot be read.
std::optional<std::string> sha256File(const std::string& path);

std::string base64Encode(std::string_view bytes);
inline std::string base64Encode(const std::vector<uint8_t>& b) {
    return base64Encode(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}
// Null for anything that is not canonical Base64 (bad characters, bad length, padding inside, non-zero
// trailing bits); never returns garbage.
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);

} // namespace digest
