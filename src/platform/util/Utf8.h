// UTF-8 text helpers. Invalid bytes decode as U+FFFD and never crash.
#pragma once

#include <string>
#include <string_view>

namespace utf8 {

std::u32string decode(std::string_view s);
std::string encode(std::u32string_view s);
void append(std::string& out, char32_t c);
// Decodes one character at s[i] and advances i past it.
char32_t next(std::string_view s, size_t& i);

size_t length(std::string_view s); // characters, not bytes
// The first n characters.
std::string cut(std::string_view s, size_t n);
std::string toUpper(std::string_view s); // ASCII and Latin letters (á é í ó ú ü ñ ...)
std::string toLower(std::string_view s);
// Without leading and trailing white space (Unicode spaces included).
std::string trim(std::string_view s);

bool isLetter(char32_t c);
bool isDigit(char32_t c);
bool isLetterOrDigit(char32_t c);
bool isWhiteSpace(char32_t c);

} // namespace utf8
