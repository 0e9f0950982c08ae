// Decoders shared by the clip loaders: each turns file bytes into mono float samples and their rate, or
// fills `error` with what went wrong.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace audio_decode {

bool decodeWav(std::span<const uint8_t> bytes, std::vector<float>& mono, int& rate, std::string& error);
bool decodeOgg(std::span<const uint8_t> bytes, std::vector<float>& mono, int& rate, std::string& error);

} // namespace audio_decode
