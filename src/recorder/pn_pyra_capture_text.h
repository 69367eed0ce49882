// Bounded text copies of the capture engine: into a caller's buffer of
// kPnPyraTextChars, and into the fixed fields of the stored settings.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstring>

#include "recorder/pn_pyra_capture.h"

// Copies at most `limit` characters of `text` (and never more than the
// buffer holds) with a NUL.
inline void PnPyraPutText(char* out, const char* text, size_t limit = kPnPyraTextChars) {
  if (!out) return;
  const size_t n = strnlen(text ? text : "", std::min<size_t>(limit, kPnPyraTextChars - 1));
  std::memcpy(out, text ? text : "", n);
  out[n] = '\0';
}

// Into a fixed field: cut to its size less one, the rest zero.
template <size_t N>
void PnPyraPutField(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  if (text) std::memcpy(field, text, strnlen(text, N - 1));
}
