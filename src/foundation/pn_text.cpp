/*
 * Converts text between 32-bit wide characters, UTF-8 and UTF-16, and turns integers into text and
 * back. The one-character helpers set the rules for valid code points: the bounded loops use them
 * to advance and to decide when to stop. Both the path conversion and two of the Pn calls run on
 * those bounded loops, the Pn calls passing an unlimited capacity, so there only the caller's
 * buffer size protects memory. Nothing here keeps state between calls.
 */
#include "foundation/pn_text.h"

#include "foundation/pn_err.h"

#include <climits>

namespace qor::text {

int Utf8Size(char32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  // Surrogates must be refused before the next test, which would otherwise accept them as
  // three-byte characters.
  if (c >= 0xD800 && c <= 0xDFFF) return 0;
  if (c < 0x10000) return 3;
  if (c <= 0x10FFFF) return 4;
  return 0;
}

int EncodeUtf8(char32_t c, unsigned char* out) {
  switch (Utf8Size(c)) {
    case 1: out[0] = static_cast<unsigned char>(c); return 1;
    case 2:
      // The lead byte marks the length and carries the top bits; each following byte carries six
      // more. U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
      out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
      out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      return 2;
    case 3:
      out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
      out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      return 3;
    case 4:
      out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
      out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
      out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      return 4;
    default: return 0;
  }
}

int DecodeUtf8(const unsigned char* p, char32_t* c) {
  unsigned char b0 = p[0];
  if (b0 == 0) return 0;
  if (b0 < 0x80) {
    *c = b0;
    return 1;
  }
  int n;
  char32_t v;
  // The allowed range of the second byte rules out overlong forms,
  // surrogates and values above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  // Lead bytes C0 and C1 are left out because they could only spell values below 0x80, which
  // already have a one-byte form.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    v = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    v = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    v = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i < n; ++i) {
    unsigned char b = p[i];  // the terminator fails this test, so no overrun
    if (b < lo || b > hi) return -1;
    // The narrowed range applies to the second byte alone; later bytes may be anything from 80 to
    // BF.
    lo = 0x80;
    hi = 0xBF;
    v = (v << 6) | (b & 0x3F);
  }
  *c = v;
  return n;
}

size_t WideToUtf8(const wchar_t* in, char* out, size_t capacity, bool* complete, bool* invalid) {
  if (complete) *complete = false;
  if (invalid) *invalid = false;
  if (capacity == 0) return 0;
  size_t used = 0;
  auto* dst = reinterpret_cast<unsigned char*>(out);
  for (; *in; ++in) {
    char32_t c = static_cast<char32_t>(*in);
    int n = Utf8Size(c);
    if (n == 0) {
      if (invalid) *invalid = true;
      dst[used] = 0;
      return used;
    }
    // The extra 1 reserves the terminator's place, and the test covers the whole character, so
    // output never ends inside a sequence. With capacity 4, three bytes of text fit.
    if (used + n + 1 > capacity) {
      dst[used] = 0;
      return used;
    }
    used += EncodeUtf8(c, dst + used);
  }
  dst[used] = 0;
  if (complete) *complete = true;
  return used;
}

long Utf8Length(const wchar_t* in) {
  long total = 0;
  for (; *in; ++in) {
    int n = Utf8Size(static_cast<char32_t>(*in));
    if (n == 0) return -1;
    total += n;
  }
  return total;
}

size_t Utf8ToWide(const char* in, wchar_t* out, size_t capacity, bool* complete, bool* invalid) {
  if (complete) *complete = false;
  if (invalid) *invalid = false;
  if (capacity == 0) return 0;
  size_t used = 0;
  auto* p = reinterpret_cast<const unsigned char*>(in);
  for (;;) {
    char32_t c;
    int n = DecodeUtf8(p, &c);
    // The end of the input is tested before the capacity, so text that exactly fills the buffer
    // still counts as complete: two characters with capacity 3.
    if (n == 0) {
      if (complete) *complete = true;
      break;
    }
    if (n < 0) {
      if (invalid) *invalid = true;
      break;
    }
    if (used + 1 >= capacity) break;
    out[used++] = static_cast<wchar_t>(c);
    p += n;
  }
  out[used] = 0;
  return used;
}

size_t Utf16ToWide(const uint16_t* in, wchar_t* out, size_t capacity, bool* complete) {
  if (complete) *complete = false;
  if (capacity == 0) return 0;
  size_t used = 0;
  while (*in) {
    char32_t c = *in++;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // At the end of the text this reads the terminator, which is no low surrogate, so the pair
      // test fails and the loop then ends.
      if (*in >= 0xDC00 && *in <= 0xDFFF) {
        // Each half supplies ten bits above 0x10000. D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // U+1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (*in++ - 0xDC00);
      } else {
        continue;  // high surrogate without its partner
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      continue;  // low surrogate on its own
    }
    if (used + 1 >= capacity) {
      out[used] = 0;
      return used;
    }
    out[used++] = static_cast<wchar_t>(c);
  }
  out[used] = 0;
  if (complete) *complete = true;
  return used;
}

bool WidePathToNative(const wchar_t* path, std::string& out) {
  if (!path) return false;
  // Measuring first gives the exact size and rejects an invalid value before anything is
  // converted; out is changed only on success.
  long size = Utf8Length(path);
  if (size < 0) return false;
  std::string s(static_cast<size_t>(size), '\0');
  bool complete = false;
  // The added 1 counts the string's own terminator position, where the converter writes its zero.
  // Without it the last character would not fit.
  WideToUtf8(path, s.data(), s.size() + 1, &complete);
  if (!complete) return false;
  out = std::move(s);
  return true;
}

}  // namespace qor::text

using namespace qor::text;

int PnWChar2UTF8(unsigned char* out, const wchar_t* in) {
  if (!out || !in) return kPnErrInvalidParameter;
  // An invalid value encodes to 0 bytes, so out stays put and the value is skipped, whereas
  // WideToUtf8 stops there.
  for (; *in; ++in) out += EncodeUtf8(static_cast<char32_t>(*in), out);
  *out = 0;
  return kPnErrSuccess;
}

int PnUTF82WChar(const unsigned char* in, wchar_t* out) {
  if (!out || !in) return kPnErrInvalidParameter;
  bool invalid = false;
  Utf8ToWide(reinterpret_cast<const char*>(in), out, SIZE_MAX, nullptr, &invalid);
  return invalid ? kPnErrFailure : kPnErrSuccess;
}

int PnUTF162WChar(const unsigned short* in, wchar_t* out) {
  if (!out || !in) return kPnErrInvalidParameter;
  Utf16ToWide(in, out, SIZE_MAX);
  return kPnErrSuccess;
}

int PnWChar2UTF16(unsigned short* out, const wchar_t* in) {
  if (!out || !in) return kPnErrInvalidParameter;
  for (; *in; ++in) {
    char32_t c = static_cast<char32_t>(*in);
    if (c < 0x10000) {
      *out++ = static_cast<unsigned short>(c);
    } else if (c <= 0x10FFFF) {
      // The 20 bits left after the subtraction are split between the two units: U+1F600 leaves
      // 0xF600, giving D83D and DE00.
      c -= 0x10000;
      *out++ = static_cast<unsigned short>(0xD800 + (c >> 10));
      *out++ = static_cast<unsigned short>(0xDC00 + (c & 0x3FF));
    }
  }
  return kPnErrSuccess;
}

wchar_t* _itow(int value, wchar_t* out, int radix) {
  if (!out || radix < 2 || radix > 36) return nullptr;
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  bool negative = radix == 10 && value < 0;
  // Radixes other than 10 show the bit pattern; radix 10 the magnitude,
  // which for INT_MIN only fits unsigned.
  unsigned int u =
      negative ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
  // Radix 2 needs the most room, 32 digits. They are produced lowest first, then copied out in
  // reverse.
  wchar_t digits[33];
  int n = 0;
  do {
    digits[n++] = static_cast<wchar_t>(kDigits[u % static_cast<unsigned>(radix)]);
    u /= static_cast<unsigned>(radix);
  } while (u);
  wchar_t* p = out;
  if (negative) *p++ = L'-';
  while (n) *p++ = digits[--n];
  *p = 0;
  return out;
}

int _wtoi(const wchar_t* text) {
  if (!text) return 0;
  while (*text == L' ' || (*text >= L'\t' && *text <= L'\r')) ++text;
  bool negative = false;
  if (*text == L'+' || *text == L'-') negative = *text++ == L'-';
  long long v = 0;
  for (; *text >= L'0' && *text <= L'9'; ++text) {
    v = v * 10 + (*text - L'0');
    // Clamping at every digit keeps v from overflowing on long input. The limit is one above
    // INT_MAX so that "-2147483648" still reaches INT_MIN; a positive value is brought down to
    // INT_MAX afterwards.
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  return static_cast<int>(v);
}

char* itoa(int value, char* out, int /*radix*/) {
  if (!out) return nullptr;
  // The longest result, "-2147483648", takes 11 characters and a terminator.
  wchar_t wide[16];
  _itow(value, wide, 10);
  char* p = out;
  for (const wchar_t* w = wide; *w; ++w) *p++ = static_cast<char>(*w);
  *p = 0;
  return out;
}

void libiconv_open() {}
void libiconv_close() {}
