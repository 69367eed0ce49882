/*
 * Copies result-code texts into caller buffers and turns numbers into text.
 */
#include "foundation/pn_err_text.h"

#include <cstring>

#include "foundation/pn_text.h"

int PnGetErrorString(PnErr code, char* text, size_t capacity) {
  if (!text || capacity == 0) return 1;
  const char* source = PnErrText(code);
  // One byte stays for the terminator: capacity 8 keeps at most 7 characters.
  const size_t length = std::min(std::strlen(source), capacity - 1);
  std::memcpy(text, source, length);
  text[length] = 0;
  return 1;
}

char* itoaq(int value, char* text, int radix) { return itoa(value, text, radix); }
