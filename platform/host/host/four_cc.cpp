/*
 * Tests a value's four bytes, lowest first, to choose between quoted code and number.
 */
#include "host/four_cc.h"

namespace host {

std::string ParamValueText(int32_t value) {
  const uint32_t v = uint32_t(value);
  bool printable = true, letter = false;
  for (int i = 0; i < 4; ++i) {
    const uint32_t c = (v >> (8 * i)) & 0xFF;
    printable = printable && c >= 0x20 && c < 0x7F;
    letter = letter || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  }
  // Four blanks (0x20202020) have no letter, so they give 538976288.
  if (printable && letter) return "'" + PixelCodeText(v) + "'";
  return std::to_string(value);
}

}  // namespace host
