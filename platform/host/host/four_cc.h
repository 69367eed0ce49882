// Four-character codes as the host and the plug-ins use them. Pixel-format
// and audio codes are stored so that their bytes in memory spell the code
// ('bgra' is the bytes b, g, r, a); file types and class identifiers carry
// the first character in the most significant byte ('MooV' = 0x4D6F6F56).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// A pixel-format code from its four characters, spelled in memory order.
constexpr uint32_t PixelCode(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
         uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

// A host file type or class identifier from its four characters.
constexpr uint32_t TypeCode(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
         uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

// The four characters of a code (non-printable bytes as '?').
std::string PixelCodeText(uint32_t code);
std::string TypeCodeText(uint32_t code);

// A parameter value as a user would write it: a pixel-format code in quotes
// when its four bytes spell printable characters with a letter among them
// ('2vuy'), else the decimal number.
std::string ParamValueText(int32_t value);

// Parses four characters (shorter text is padded with blanks); false when
// the text is longer than four characters or empty.
bool ParsePixelCode(std::string_view text, uint32_t* code);
bool ParseTypeCode(std::string_view text, uint32_t* code);

}  // namespace host
