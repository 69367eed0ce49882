/*
 * Copies UTF-8 text into fixed-size fields one whole sequence at a time, optionally swapping
 * characters for their code page 437 byte. Both public copies run through CopyUtf8, which takes a
 * sequence's length from its lead byte, checks that the source holds all of it, tries the mapping
 * if asked, and stops at the first item that does not fit. No state is kept between calls.
 */
#include "device/cp437.h"

#include <cstring>

namespace {

// Code page 437 bytes 128-254 as Unicode code points, in byte order.
constexpr uint16_t kCp437High[127] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0,
};

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The code point of one well-formed 2- or 3-byte sequence, or 0.
uint32_t DecodeShortSequence(const uint8_t* s, int length) {
  // Bytes C3 BC give (3 << 6) | 0x3C = 0xFC. The length is tested first, so s[1] is read only when
  // the caller vouches for it.
  if (length == 2 && (s[0] & 0xE0) == 0xC0 && IsContinuation(s[1])) {
    uint32_t cp = (uint32_t(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
    return cp >= 0x80 ? cp : 0;  // overlong forms name nothing
  }
  if (length == 3 && (s[0] & 0xF0) == 0xE0 && IsContinuation(s[1]) && IsContinuation(s[2])) {
    uint32_t cp = (uint32_t(s[0] & 0x0F) << 12) | (uint32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    // Zero can stand for failure because the range checks let no real result be 0.
    return cp >= 0x800 ? cp : 0;
  }
  return 0;
}

// The shared walk of both copies. A sequence is taken only when all of its
// bytes precede src's terminating 0, so the source is never read past it.
void CopyUtf8(char* dst, const char* src, int size, bool mapCp437) {
  if (dst == nullptr || size <= 0) return;
  // One byte is held back for the terminating 0.
  const int room = size - 1;
  int out = 0;
  if (src != nullptr) {
    const auto* s = reinterpret_cast<const uint8_t*>(src);
    while (*s != 0) {
      const int length = QMX2Utf8SequenceLength(*s);
      // Stops at a 0 byte, so no byte behind the terminator is looked at.
      int whole = 1;
      while (whole < length && s[whole] != 0) ++whole;
      if (whole < length) break;  // cut short by the end of the text
      uint8_t mapped = 0;
      // Single bytes and sequences of four or more never map; they are copied as they are, as is a
      // character without a glyph.
      if (mapCp437 && map_utf8_to_codepage437(reinterpret_cast<const char*>(s), length, &mapped)) {
        if (out + 1 > room) break;
        dst[out++] = char(mapped);
      } else {
        // Stops rather than skips, so a shorter character further on cannot land after a gap.
        if (out + length > room) break;
        std::memcpy(dst + out, s, size_t(length));
        out += length;
      }
      // Moves by the source length even when only one byte was written.
      s += length;
    }
  }
  // `out` is at most size - 1, so at least one 0 is written; a null src clears the whole field.
  std::memset(dst + out, 0, size_t(size - out));
}

}  // namespace

// The result is at least 1, which keeps the copy loop moving on malformed text. 0xFE and 0xFF
// count as 6.
int QMX2Utf8SequenceLength(uint8_t lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  return 6;
}

bool map_utf8_to_codepage437(const char* utf8, int length, uint8_t* out) {
  if (out == nullptr) return false;
  *out = 0;
  if (utf8 == nullptr) return false;
  const uint32_t cp = DecodeShortSequence(reinterpret_cast<const uint8_t*>(utf8), length);
  if (cp == 0) return false;
  // The position gives the byte: 0x00FC stands at index 1 and so becomes 129.
  for (int i = 0; i < 127; ++i) {
    if (kCp437High[i] == cp) {
      *out = uint8_t(128 + i);
      return true;
    }
  }
  return false;
}

void strncpyasutf8(char* dst, const char* src, int size) { CopyUtf8(dst, src, size, false); }

// The result may be shorter than the source and is no longer UTF-8 once a character has been
// mapped, so it should not be passed through these copies again.
void strncpyasutf8_map_cp437(char* dst, const char* src, int size) {
  CopyUtf8(dst, src, size, true);
}
