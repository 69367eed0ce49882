// Texts in the card object's fixed-size fields: bounded, always
// terminated, and zero-filled behind the text so that a record holds no
// stale bytes (hosts store the records whole and compare them byte for
// byte).
#pragma once

#include <cstddef>
#include <cstring>

// Copies at most N - 1 characters of `text` (null: empty) and zeroes the rest.
template <size_t N>
void SetRecordText(char (&field)[N], const char* text) {
  static_assert(N > 0);
  std::memset(field, 0, N);
  if (!text) return;
  std::memcpy(field, text, strnlen(text, N - 1));
}

// From another field, which may fill its whole array without a NUL.
template <size_t N, size_t M>
void SetRecordField(char (&field)[N], const char (&from)[M]) {
  static_assert(N > 0);
  std::memset(field, 0, N);
  std::memcpy(field, from, strnlen(from, M < N ? M : N - 1));
}

// Copies a field's text and its NUL out to a caller's buffer of at least
// N + 1 bytes.
template <size_t N>
void CopyRecordText(char* out, const char (&field)[N]) {
  const size_t length = strnlen(field, N);
  std::memcpy(out, field, length);
  out[length] = 0;
}

// The length of a text field that may fill its whole array without a NUL.
template <size_t N>
size_t RecordTextLength(const char (&field)[N]) {
  return strnlen(field, N);
}

// Whether a field's text ends with `suffix`.
template <size_t N>
bool RecordTextEndsWith(const char (&field)[N], const char* suffix) {
  const size_t length = RecordTextLength(field);
  const size_t suffixLength = std::strlen(suffix);
  return length >= suffixLength &&
         std::memcmp(field + length - suffixLength, suffix, suffixLength) == 0;
}
