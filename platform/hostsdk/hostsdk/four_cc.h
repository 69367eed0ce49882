// Four-character codes, the one helper for both spellings the hosts use.
//
// Pixel-format, audio-format and QuickTime codes are stored so that their
// bytes in memory spell the code: 'bgra' is the bytes b, g, r, a, so the
// first character is the least significant byte (FourCCBytes). File types,
// class identifiers and module signatures carry the first character in the
// most significant byte: 'MooV' = 0x4D6F6F56 (FourCCType). A multi-character
// literal in program text would come out byte-reversed for the first kind,
// so every code is built here from its four characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace four_cc_detail {

constexpr uint32_t Bytes(const char* c) {
  return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
         uint32_t(uint8_t(c[3])) << 24;
}

constexpr uint32_t Type(const char* c) {
  return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
         uint32_t(uint8_t(c[2])) << 8 | uint32_t(uint8_t(c[3]));
}

}  // namespace four_cc_detail

// A code whose bytes in memory spell the characters in order.
constexpr uint32_t FourCCBytes(const char (&text)[5]) { return four_cc_detail::Bytes(text); }

// A host file type, class identifier or signature: first character on top.
constexpr uint32_t FourCCType(const char (&text)[5]) { return four_cc_detail::Type(text); }

namespace four_cc_detail {

inline char Printable(uint32_t byte) { return byte >= 0x20 && byte < 0x7F ? char(byte) : '?'; }

// The four characters of `text`, blanks after a shorter one; false for an
// empty text or one longer than four characters.
inline bool FourChars(std::string_view text, char out[4]) {
  if (text.empty() || text.size() > 4) return false;
  for (size_t i = 0; i < 4; ++i) out[i] = i < text.size() ? text[i] : ' ';
  return true;
}

}  // namespace four_cc_detail

// The four characters of a code (bytes that print as nothing become '?').
inline std::string FourCCBytesText(uint32_t code) {
  std::string text;
  for (int i = 0; i < 4; ++i) text += four_cc_detail::Printable((code >> (8 * i)) & 0xFF);
  return text;
}

inline std::string FourCCTypeText(uint32_t code) {
  std::string text;
  for (int i = 3; i >= 0; --i) text += four_cc_detail::Printable((code >> (8 * i)) & 0xFF);
  return text;
}

// Parses up to four characters (a shorter text is padded with blanks);
// false for an empty text or one longer than four characters.
inline bool ParseFourCCBytes(std::string_view text, uint32_t* code) {
  char c[4];
  if (!four_cc_detail::FourChars(text, c)) return false;
  *code = four_cc_detail::Bytes(c);
  return true;
}

inline bool ParseFourCCType(std::string_view text, uint32_t* code) {
  char c[4];
  if (!four_cc_detail::FourChars(text, c)) return false;
  *code = four_cc_detail::Type(c);
  return true;
}
