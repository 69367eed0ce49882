// Text conversions between wide characters (32-bit code points), UTF-8 and
// UTF-16, and the small integer-to-text calls of the portability layer.
//
// The Pn calls have no size argument: the caller's buffer must hold the
// whole result (4 bytes per character for UTF-8, 2 units per character for
// UTF-16, plus the terminator). The bounded forms in namespace qor::text
// are what the rest of this layer uses when the buffer size is known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Wide text to UTF-8 with terminator. Every code point from U+0000 to
// U+10FFFF becomes its one- to four-byte sequence; values that are no
// character (surrogates, above U+10FFFF) are left out. Returns 0
// (kPnErrInvalidParameter for a null argument).
int PnWChar2UTF8(unsigned char* out, const wchar_t* in);

// UTF-8 to wide text with terminator. Decodes one- to four-byte sequences;
// conversion stops at a malformed sequence (a sequence cut short by the end
// of the text included), keeping what came before it. Returns 0, or
// kPnErrFailure when it stopped early (kPnErrInvalidParameter for a null
// argument).
int PnUTF82WChar(const unsigned char* in, wchar_t* out);

// UTF-16 to wide text with terminator. A surrogate pair becomes one code
// point; an unpaired surrogate is dropped. Returns 0.
int PnUTF162WChar(const unsigned short* in, wchar_t* out);

// Wide text to UTF-16, no terminator written (callers carry the unit
// count). Code points above U+FFFF become surrogate pairs; values above
// U+10FFFF are dropped. Returns 0.
int PnWChar2UTF16(unsigned short* out, const wchar_t* in);

// The value in radix 2..36 (digits 0-9 then a-z). Only radix 10 shows a
// minus sign; other radixes show the 32-bit pattern unsigned. Returns out,
// or null without writing for a radix outside 2..36.
wchar_t* _itow(int value, wchar_t* out, int radix);
// The decimal value of wide text: leading white space and one sign are
// accepted, reading stops at the first non-digit; 0 when there is no number.
int _wtoi(const wchar_t* text);
// The decimal text of the value ("-" when negative); the radix is not used.
char* itoa(int value, char* out, int radix);

// Kept for callers that bracket conversions with them; nothing to do here.
void libiconv_open();
void libiconv_close();

namespace qor::text {

// Size in bytes of the UTF-8 form of one code point; 0 when it is no
// character (a surrogate or above U+10FFFF).
int Utf8Size(char32_t c);
// Writes the UTF-8 form of c (Utf8Size(c) bytes) and returns its size.
int EncodeUtf8(char32_t c, unsigned char* out);
// Decodes one character at p. Returns the bytes it took (1-4), 0 at the
// terminator, or -1 for a malformed or cut-short sequence.
int DecodeUtf8(const unsigned char* p, char32_t* c);

// Bounded wide-to-UTF-8: writes whole characters while they fit in
// capacity - 1 bytes, then a terminator (nothing when capacity is 0).
// Returns the bytes written without the terminator. `complete` tells
// whether the whole text was written; `invalid` whether it stopped at a
// value that has no UTF-8 form.
size_t WideToUtf8(const wchar_t* in, char* out, size_t capacity, bool* complete = nullptr,
                  bool* invalid = nullptr);
// The UTF-8 size of the whole wide text without terminator, or -1 when a
// value in it has no UTF-8 form.
long Utf8Length(const wchar_t* in);
// Bounded UTF-8-to-wide, same rules; `invalid` tells whether a malformed
// sequence stopped it. Returns the characters written.
size_t Utf8ToWide(const char* in, wchar_t* out, size_t capacity, bool* complete = nullptr,
                  bool* invalid = nullptr);
// Bounded UTF-16-to-wide (pairs joined, unpaired surrogates dropped).
size_t Utf16ToWide(const uint16_t* in, wchar_t* out, size_t capacity, bool* complete = nullptr);

// A wide path as the UTF-8 bytes the operating system takes. False for a
// null path or one holding a value that is no character, so that no other
// file than the one named can ever be reached.
bool WidePathToNative(const wchar_t* path, std::string& out);

}  // namespace qor::text
