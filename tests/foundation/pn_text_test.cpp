/*
 * Checks the text conversions against answers found independently of them: iconv for UTF-8 and
 * UTF-16, and written-out tables for malformed input, number texts and byte swaps. The two
 * round-trip tests share one list of wide texts; they convert forward, compare with iconv's bytes,
 * then convert back and compare with the start. Some buffers are prefilled so that a missing
 * terminator shows up as a mismatch.
 */
#include "foundation/pn_err.h"
#include "foundation/pn_os.h"
#include "foundation/pn_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// glibc's iconv, an implementation independent of ours, as the judge of
// what the UTF-8 and UTF-16 forms of a wide text are.
std::string Iconv(const char* to, const wchar_t* in) {
  iconv_t cd = iconv_open(to, "WCHAR_T");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // The terminator is not counted, so the result holds the text alone.
  size_t inBytes = wcslen(in) * sizeof(wchar_t);
  std::string out(inBytes * 2 + 16, '\0');
  char* src = reinterpret_cast<char*>(const_cast<wchar_t*>(in));
  char* dst = out.data();
  size_t left = out.size();
  EXPECT_NE(iconv(cd, &src, &inBytes, &dst, &left), static_cast<size_t>(-1));
  iconv_close(cd);
  // iconv lowers left by the bytes it writes, so size minus left is the converted length.
  out.resize(out.size() - left);
  return out;
}

const wchar_t* const kTexts[] = {
    L"",
    L"clip0001.dpx",
    L"caf\u00e9 \u00df",                    // two-byte forms
    L"\u65e5\u672c\u8a9e \u20ac",           // three-byte forms
    L"\U0001F600 smile \U00010000",         // four-byte forms, first plane-1 value
    L"\U0010FFFF\u07FF\u0800\uFFFD\u007F",  // the edges of each length
};

}  // namespace

TEST(PnText, Utf8MatchesIconvBothWays) {
  for (const wchar_t* text : kTexts) {
    std::string expected = Iconv("UTF-8", text);
    // Four bytes per character is the longest UTF-8 form, plus one for the terminator. The 0xAA
    // fill cannot pass for a terminator the conversion failed to write.
    std::vector<unsigned char> utf8(wcslen(text) * 4 + 1, 0xAA);
    EXPECT_EQ(PnWChar2UTF8(utf8.data(), text), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(utf8.data())), expected);

    std::vector<wchar_t> back(wcslen(text) + 1, L'#');
    EXPECT_EQ(PnUTF82WChar(reinterpret_cast<const unsigned char*>(expected.c_str()), back.data()),
              0);
    EXPECT_EQ(std::wstring(back.data()), std::wstring(text));
  }
}

TEST(PnText, Utf16MatchesIconvBothWays) {
  for (const wchar_t* text : kTexts) {
    // Naming the byte order keeps iconv from writing a byte order mark, which would shift the
    // comparison by one unit.
    std::string expected = Iconv("UTF-16LE", text);
    // Two units per character leave room for surrogate pairs. The zero fill is needed: the spare
    // last unit ends the text when it is converted back below.
    std::vector<unsigned short> units(wcslen(text) * 2 + 1, 0);
    EXPECT_EQ(PnWChar2UTF16(units.data(), text), 0);
    EXPECT_EQ(std::memcmp(units.data(), expected.data(), expected.size()), 0);
    EXPECT_EQ(units[expected.size() / 2], 0) << "no terminator is written, nothing past the text";

    std::vector<wchar_t> back(wcslen(text) + 1, L'#');
    EXPECT_EQ(PnUTF162WChar(units.data(), back.data()), 0);
    EXPECT_EQ(std::wstring(back.data()), std::wstring(text));
  }
}

TEST(PnText, MalformedUtf8StopsTheConversionAndSaysSo) {
  struct Case {
    const char* name;
    const char* bytes;
    const wchar_t* kept;
  };
  // The overlong cases spell '/' (0x2F) in two and three bytes: C0 AF carries the bits 00000
  // 101111. ED A0 80 decodes to 0xD800 and F4 90 80 80 to 0x110000, one past the last code point.
  const Case cases[] = {
      {"cut short by the end", "ab\xE2\x82", L"ab"},
      {"four-byte cut short", "x\xF0\x9F\x98", L"x"},
      {"stray continuation", "a\x80z", L"a"},
      {"overlong slash", "a\xC0\xAFz", L"a"},
      {"overlong three-byte", "a\xE0\x80\xAFz", L"a"},
      {"surrogate code point", "a\xED\xA0\x80z", L"a"},
      {"above U+10FFFF", "a\xF4\x90\x80\x80z", L"a"},
      {"invalid lead byte", "a\xFFz", L"a"},
  };
  for (const auto& c : cases) {
    wchar_t out[16];
    EXPECT_EQ(PnUTF82WChar(reinterpret_cast<const unsigned char*>(c.bytes), out), kPnErrFailure)
        << c.name;
    // What came before the bad sequence is kept and terminated even on failure; the z after it
    // must not appear.
    EXPECT_EQ(std::wstring(out), std::wstring(c.kept)) << c.name;
  }
}

TEST(PnText, ValuesThatAreNoCharacterAreLeftOut) {
  const wchar_t text[] = {
      L'a', static_cast<wchar_t>(0xD800), L'b', static_cast<wchar_t>(0x110000), L'c', 0};
  unsigned char utf8[32];
  PnWChar2UTF8(utf8, text);
  EXPECT_STREQ(reinterpret_cast<char*>(utf8), "abc");

  unsigned short units[8] = {};
  PnWChar2UTF16(units, text);
  // Below 0x10000 a value becomes one unit; above 0x10FFFF it is dropped.
  const unsigned short expected[] = {'a', 0xD800, 'b', 'c', 0};
  EXPECT_EQ(std::memcmp(units, expected, sizeof expected), 0);

  // A low half alone, a high half before an ordinary unit and a high half at the end are dropped,
  // but the c after the high half survives.
  const unsigned short lone[] = {'a', 0xDC00, 'b', 0xD83D, 'c', 0xD83D, 0};
  wchar_t out[8];
  PnUTF162WChar(lone, out);
  EXPECT_EQ(std::wstring(out), L"abc");
}

TEST(PnText, IntegerTexts) {
  struct Case {
    int value;
    int radix;
    const wchar_t* text;
  };
  // Radix 10 gives a sign; the other radixes show the 32-bit pattern as unsigned, so -1 in base 36
  // is 4294967295, "1z141z3".
  const Case cases[] = {
      {-255, 16, L"ffffff01"}, {-255, 10, L"-255"}, {255, 2, L"11111111"},
      {35, 36, L"z"},          {0, 8, L"0"},        {-2147483647 - 1, 10, L"-2147483648"},
      {-1, 36, L"1z141z3"},
  };
  for (const auto& c : cases) {
    wchar_t buf[40];
    EXPECT_EQ(_itow(c.value, buf, c.radix), buf);
    EXPECT_EQ(std::wstring(buf), std::wstring(c.text)) << c.value << " radix " << c.radix;
  }
  for (int radix : {1, 37, 0, -10}) {
    wchar_t buf[4] = {L'x', 0};
    EXPECT_EQ(_itow(12, buf, radix), nullptr);
    EXPECT_EQ(buf[0], L'x') << "nothing written for radix " << radix;
  }

  char narrow[16];
  // The narrow function is expected to give decimal whatever the radix, unlike _itow above.
  EXPECT_STREQ(itoa(-42, narrow, 16), "-42");
  EXPECT_STREQ(itoa(2147483647, narrow, 2), "2147483647");

  // Parsing skips leading blanks, stops at the first non-digit and clamps values outside the int
  // range.
  struct Parse {
    const wchar_t* text;
    int value;
  };
  // clang-format off
  const Parse parses[] = {{L"  -17x", -17}, {L"+8", 8}, {L"abc", 0}, {L"", 0},
                          {L"\t42 7", 42}, {L"99999999999", 2147483647}, {L"-99999999999", -2147483647 - 1}};
  // clang-format on
  for (const auto& p : parses) EXPECT_EQ(_wtoi(p.text), p.value) << std::wstring(p.text).size();
}

TEST(PnText, ByteSwaps) {
  EXPECT_EQ(PnSwapUI2(0x1234, 1), 0x3412);
  EXPECT_EQ(PnSwapUI2(0x1234, 0), 0x1234);
  // Any nonzero flag asks for the swap, not just 1.
  EXPECT_EQ(PnSwapUI4(0x11223344u, 7), 0x44332211u);
  EXPECT_EQ(PnSwapUI4(0x11223344u, 0), 0x11223344u);
  float f = 1.5f;
  EXPECT_EQ(PnSwapF4(PnSwapF4(f, 1), 1), f);
  EXPECT_EQ(PnSwapF4(f, 0), f);
  unsigned char bytes[4];
  float swapped = PnSwapF4(f, 1);
  std::memcpy(bytes, &swapped, 4);
  EXPECT_EQ(bytes[0], 0x3F);  // 1.5f is 0x3FC00000: high byte first once swapped
  EXPECT_EQ(bytes[1], 0xC0);
}
