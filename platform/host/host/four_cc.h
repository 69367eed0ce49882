// Four-character codes as the host and the plug-ins use them. Pixel-format
// and audio codes are stored so that their bytes in memory spell the code
// ('bgra' is the bytes b, g, r, a); file types and class identifiers carry
// the first character in the most significant byte ('MooV' = 0x4D6F6F56).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hostsdk/four_cc.h"

namespace host {

// The host's names for the codes of hostsdk/four_cc.h.
constexpr uint32_t PixelCode(const char (&text)[5]) { return FourCCBytes(text); }
constexpr uint32_t TypeCode(const char (&text)[5]) { return FourCCType(text); }
inline std::string PixelCodeText(uint32_t code) { return FourCCBytesText(code); }
inline std::string TypeCodeText(uint32_t code) { return FourCCTypeText(code); }

// A parameter value as a user would write it: a pixel-format code in quotes
// when its four bytes spell printable characters with a letter among them
// ('2vuy'), else the decimal number.
std::string ParamValueText(int32_t value);

// Parses four characters (shorter text is padded with blanks); false when
// the text is longer than four characters or empty.
// clang-format off
inline bool ParsePixelCode(std::string_view text, uint32_t* code) { return ParseFourCCBytes(text, code); }
inline bool ParseTypeCode(std::string_view text, uint32_t* code) { return ParseFourCCType(text, code); }
// clang-format on

}  // namespace host
