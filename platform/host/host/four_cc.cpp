#include "host/four_cc.h"

namespace host {

namespace {

char Printable(uint32_t byte) {
  return byte >= 0x20 && byte < 0x7F ? char(byte) : '?';
}

bool FourChars(std::string_view text, char out[4]) {
  if (text.empty() || text.size() > 4) return false;
  for (size_t i = 0; i < 4; ++i) out[i] = i < text.size() ? text[i] : ' ';
  return true;
}

}  // namespace

std::string PixelCodeText(uint32_t code) {
  std::string text;
  for (int i = 0; i < 4; ++i) text += Printable((code >> (8 * i)) & 0xFF);
  return text;
}

std::string TypeCodeText(uint32_t code) {
  std::string text;
  for (int i = 3; i >= 0; --i) text += Printable((code >> (8 * i)) & 0xFF);
  return text;
}

std::string ParamValueText(int32_t value) {
  const uint32_t v = uint32_t(value);
  bool printable = true, letter = false;
  for (int i = 0; i < 4; ++i) {
    const uint32_t c = (v >> (8 * i)) & 0xFF;
    printable = printable && c >= 0x20 && c < 0x7F;
    letter = letter || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  }
  if (printable && letter) return "'" + PixelCodeText(v) + "'";
  return std::to_string(value);
}

bool ParsePixelCode(std::string_view text, uint32_t* code) {
  char c[4];
  if (!FourChars(text, c)) return false;
  *code = uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
          uint32_t(uint8_t(c[3])) << 24;
  return true;
}

bool ParseTypeCode(std::string_view text, uint32_t* code) {
  char c[4];
  if (!FourChars(text, c)) return false;
  *code = uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
          uint32_t(uint8_t(c[2])) << 8 | uint32_t(uint8_t(c[3]));
  return true;
}

}  // namespace host
