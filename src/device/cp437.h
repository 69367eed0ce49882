// Copies of UTF-8 text into fixed-size byte fields that never split a
// multi-byte sequence, and the variant for displays that draw code page 437:
// every character that code page has a glyph for (bytes 128-254) goes out as
// its single code page byte.
#pragma once

#include <cstdint>

// Bytes of the UTF-8 sequence that starts with `lead`, judged from that byte
// alone: 1 for 0x00-0xBF (a stray continuation byte stands alone), then 2 to
// 6 for the classic lead-byte ranges.
int QMX2Utf8SequenceLength(uint8_t lead);

// Sets *out to 0; when the `length` bytes at utf8 (2 or 3) are one
// well-formed UTF-8 sequence of a character that code page 437 draws with a
// byte of 128-254, stores that byte and answers true. The no-break space
// (byte 255) and the ASCII range are left alone.
bool map_utf8_to_codepage437(const char* utf8, int length, uint8_t* out);

// Copies whole sequences from src while each still fits into size - 1 bytes,
// stopping at src's terminating 0 or at a sequence cut short by it, then
// fills the rest of the size bytes with 0 (the field goes out whole, so it
// must not carry stale bytes). With size 0 (or less) nothing is written.
void strncpyasutf8(char* dst, const char* src, int size);

// The same walk, writing each sequence that code page 437 can show as its
// one byte.
void strncpyasutf8_map_cp437(char* dst, const char* src, int size);
