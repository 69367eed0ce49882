// Hardware key codes of the keyboard (ANSI layout), as key events carry them.
#pragma once

#include <cstdint>

namespace ui {

// Names the keys by number, in an unscoped 16-bit enum whose values convert to integers without a
// cast. The numbers do not follow the alphabet or the digits, so no key can be worked out from
// another: 4, 6 and 5 are 21, 22 and 23.
enum KeyCode : uint16_t {
  // clang-format off
  kKeyCodeA = 0, kKeyCodeS = 1, kKeyCodeD = 2, kKeyCodeF = 3, kKeyCodeH = 4,
  kKeyCodeG = 5, kKeyCodeZ = 6, kKeyCodeX = 7, kKeyCodeC = 8, kKeyCodeV = 9,
  kKeyCodeB = 11, kKeyCodeQ = 12, kKeyCodeW = 13, kKeyCodeE = 14, kKeyCodeR = 15,
  kKeyCodeY = 16, kKeyCodeT = 17, kKeyCode1 = 18, kKeyCode2 = 19, kKeyCode3 = 20,
  kKeyCode4 = 21, kKeyCode6 = 22, kKeyCode5 = 23, kKeyCode9 = 25, kKeyCode7 = 26,
  kKeyCode8 = 28, kKeyCode0 = 29, kKeyCodeO = 31, kKeyCodeU = 32, kKeyCodeI = 34,
  kKeyCodeP = 35, kKeyCodeReturn = 36, kKeyCodeL = 37, kKeyCodeJ = 38, kKeyCodeK = 40,
  kKeyCodeN = 45, kKeyCodeM = 46, kKeyCodeTab = 48, kKeyCodeSpace = 49,
  kKeyCodeDelete = 51, kKeyCodeEscape = 53,
  // Function keys are out of order as well: F5 is 96 but F1 is 122, so a range test fails.
  kKeyCodeF5 = 96, kKeyCodeF6 = 97, kKeyCodeF7 = 98, kKeyCodeF3 = 99, kKeyCodeF8 = 100,
  kKeyCodeF9 = 101, kKeyCodeF11 = 103, kKeyCodeF10 = 109, kKeyCodeF12 = 111,
  kKeyCodeF4 = 118, kKeyCodeF2 = 120, kKeyCodeF1 = 122,
  kKeyCodeLeftArrow = 123, kKeyCodeRightArrow = 124, kKeyCodeDownArrow = 125,
  // clang-format on
  kKeyCodeUpArrow = 126,
};

}  // namespace ui
