/*
 * Pins down the behaviour of CUtilString, a wide string of fixed capacity, mostly with tables of
 * input and expected text. Text copies the content out so that it can be compared as a
 * std::wstring. The tests go from path parts and trailing numbers through conversion between wide
 * text, UTF-8 and UTF-16 to the limits of caller buffers and of the string itself. The limits are
 * written in terms of kCapacity, which includes the terminator.
 */
#include "foundation/util_string.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

// The buffer holds kCapacity characters, enough for the longest text of kCapacity - 1 and its
// terminator.
std::wstring Text(const CUtilString& s) {
  wchar_t buf[CUtilString::kCapacity];
  s.QueryString(buf);
  return buf;
}

}  // namespace

// Both kinds of slash separate folders. The last separator ends the directory, and the last dot
// after it starts the extension, so "clip.0001.dpx" gives "clip.0001" and "dpx". Neither the
// separator nor the dot is part of a result.
TEST(CUtilString, PathParts) {
  struct Case {
    const wchar_t* path;
    const wchar_t* directory;
    const wchar_t* name;
    const wchar_t* extension;
  };
  const Case cases[] = {
      {L"/media/clip.0001.dpx", L"/media", L"clip.0001", L"dpx"},
      {L"clip.dpx", L"", L"clip", L"dpx"},
      {L"/a.b/c", L"/a.b", L"c", L""},  // a dot in a folder is no extension
      {L"C:\\take.2\\shot", L"C:\\take.2", L"shot", L""},
      {L"mixed\\dir/file.tar.gz", L"mixed\\dir", L"file.tar", L"gz"},
      {L"/folder/", L"/folder", L"", L""},
      {L"/.hidden", L"", L"", L"hidden"},
      {L"noext", L"", L"noext", L""},
      {L"", L"", L"", L""},
  };
  for (const auto& c : cases) {
    // The same out receives all three parts, so an extraction must replace the old text even when
    // its part is empty.
    CUtilString path(c.path), out;
    path.ExtractDirectory(out);
    EXPECT_EQ(Text(out), c.directory) << "directory of " << path.QueryLen();
    path.ExtractName(out);
    EXPECT_EQ(Text(out), c.name);
    path.ExtractExtension(out);
    EXPECT_EQ(Text(out), c.extension);
  }
  // A string may extract into itself.
  CUtilString self(L"/media/clip.0001.dpx");
  self.ExtractName(self);
  EXPECT_EQ(Text(self), L"clip.0001");
}

// The text after the last dot of the file name is replaced, and a dot is added where there is
// none. An empty extension keeps the dot, so "clip.mov" becomes "clip.".
TEST(CUtilString, ReplaceExtension) {
  struct Case {
    const wchar_t* text;
    const wchar_t* ext;
    const wchar_t* result;
  };
  const Case cases[] = {
      {L"clip", L"dpx", L"clip.dpx"},     {L"a.b.c", L"x", L"a.b.x"},   {L"", L"wav", L".wav"},
      {L"/a.b/c", L"wav", L"/a.b/c.wav"},  // never climbs into the folder
      {L"clip.", L"dpx", L"clip.dpx"},    {L"clip.mov", L"", L"clip."},
  };
  for (const auto& c : cases) {
    CUtilString s(c.text);
    s.ReplaceExtension(CUtilString(c.ext));
    EXPECT_EQ(Text(s), c.result);
  }
  CUtilString self(L"name.ext");
  // The argument is the string being changed, so its text must be taken before the cut: "name."
  // followed by the whole "name.ext".
  self.ReplaceExtension(self);
  EXPECT_EQ(Text(self), L"name.name.ext");
}

// Digits count as a trailing number just when a character stands before them. "7" therefore has
// none, and "12345" keeps its 1 and yields 2345 with four digits. Leading zeros count as digits
// but not in the value, and a value too large for an int stops at 2147483647.
TEST(CUtilString, TrailingNumbers) {
  struct Query {
    const wchar_t* text;
    int digits;
    int value;
    const wchar_t* stripped;
  };
  const Query queries[] = {
      // clang-format off
      {L"clip0042", 4, 42, L"clip"}, {L"7", 0, 0, L"7"},         {L"12345", 4, 2345, L"1"},
      {L"clip", 0, 0, L"clip"},      {L"", 0, 0, L""},           {L"a99999999999", 11, 2147483647, L"a"},
      {L"x.0010", 4, 10, L"x."},
      // clang-format on
  };
  for (const auto& q : queries) {
    CUtilString s(q.text);
    EXPECT_EQ(s.QueryTrailingNumberDigits(), q.digits) << Text(s).size();
    EXPECT_EQ(s.QueryTrailingNumber(), q.value);
    s.StripTrailingNumber();
    EXPECT_EQ(Text(s), q.stripped);
  }

  // A digits value of -1 keeps the present width, 0 leaves the text alone and a positive one sets
  // the width. Short values are padded with zeros and long ones keep their low digits, so 12345 in
  // 3 digits becomes 345. The sign is dropped: -3 in 2 digits is 03. "clip" with -1 has no width
  // to keep and stays as it is.
  struct Set {
    const wchar_t* text;
    int value;
    int digits;
    const wchar_t* result;
  };
  const Set sets[] = {
      {L"clip0042", 43, -1, L"clip0043"}, {L"clip0042", 5, 6, L"clip000005"},
      {L"clip0042", 5, 2, L"clip05"},     {L"clip0042", 12345, 3, L"clip345"},
      {L"clip", 7, -1, L"clip"},          {L"clip", 7, 4, L"clip0007"},
      {L"clip0042", 7, 0, L"clip0042"},   {L"shot_9", -3, 2, L"shot_03"},
  };
  for (const auto& c : sets) {
    CUtilString s(c.text);
    s.SetTrailingNumber(c.value, c.digits);
    EXPECT_EQ(Text(s), c.result) << c.value << " in " << c.digits;
  }

  CUtilString s;
  EXPECT_EQ(s.QueryTrailingNumberSize(0), 1);
  EXPECT_EQ(s.QueryTrailingNumberSize(12345), 5);
  // The minus sign takes a place, so -42 needs 3.
  EXPECT_EQ(s.QueryTrailingNumberSize(-42), 3);
}

// The code is read from its highest byte down: 0x76, 0x32, 0x31, 0x30 spell "v210". A zero byte
// ends the text, which leaves 0x00414243 empty and cuts 0x41424300 to "ABC". The code 0 is the
// exception and gives the word "zero".
TEST(CUtilString, FourCharacterCodes) {
  struct Case {
    unsigned int code;
    const wchar_t* text;
  };
  const Case cases[] = {
      {0, L"zero"},       {0x76323130u, L"v210"}, {0x32767579u, L"2vuy"},
      {0x00414243u, L""}, {0x41424300u, L"ABC"},  {0xA9616263u, L"\u00a9abc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Text(CUtilString(c.code)), c.text);
    CUtilString s(L"old");
    s.SetFourcc(c.code);
    EXPECT_EQ(Text(s), c.text);
  }
  // A literal 0 is also a null pointer constant, so this pins which constructor it reaches.
  EXPECT_EQ(Text(CUtilString(0)), L"zero");
}

TEST(CUtilString, Comparisons) {
  CUtilString clip(L"Clip");
  EXPECT_TRUE(clip.QueryIsSameCaseInsensitive(L"CLIP"));
  EXPECT_TRUE(clip.QueryIsSameCaseInsensitive("cLiP"));
  EXPECT_TRUE(clip.QueryIsSameCaseInsensitive(CUtilString(L"clip")));
  EXPECT_FALSE(clip.QueryIsSameCaseInsensitive(L"Clips"));
  EXPECT_FALSE(CUtilString(L"\u00e9").QueryIsSameCaseInsensitive(L"\u00c9")) << "only a-z fold";
  EXPECT_TRUE(clip.QueryIsSame("Clip"));
  EXPECT_FALSE(clip.QueryIsSame(L"clip"));
  // The cast picks the wide overload; a null text equals nothing, not even by failing.
  EXPECT_FALSE(clip.QueryIsSame(static_cast<const wchar_t*>(nullptr)));

  struct Cmp {
    const wchar_t* a;
    const wchar_t* b;
    int result;
  };
  // Two differing characters give -1 in both directions, as "abd" and "abc" show, so a nonzero
  // result means different and not a sort order. The 1 comes from the first text being longer.
  const Cmp cmps[] = {{L"abc", L"ABC", 0},
                      {L"abcd", L"abc", 1},
                      {L"ab", L"abc", -1},
                      {L"abd", L"abc", -1},
                      {L"abc", L"abd", -1}};
  for (const auto& c : cmps) EXPECT_EQ(_wcsicmp(c.a, c.b), c.result) << c.result;
  EXPECT_EQ(_wcstoupper(L'q'), L'Q');
  EXPECT_EQ(_wcstoupper(L'{'), L'{');
  EXPECT_EQ(_strcmpi("HeLLo", "hello"), 0);
}

// Narrow text is UTF-8 whatever the locale says; the C locale would refuse
// every character above 0x7F.
TEST(CUtilString, NarrowTextIsUtf8InAnyLocale) {
  // Copied at once, because a later setlocale call may overwrite the storage behind the returned
  // pointer.
  std::string saved = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "C");
  CUtilString s("caf\xC3\xA9 \xF0\x9F\x8E\xAC");
  EXPECT_EQ(Text(s), L"caf\u00e9 \U0001F3AC");
  char out[32];
  // Bytes, not characters: 3 for "caf", 2 for the accented letter, 1 for the space and 4 for the
  // last character make 10.
  EXPECT_EQ(s.QueryString(out, sizeof out), 10);
  EXPECT_STREQ(out, "caf\xC3\xA9 \xF0\x9F\x8E\xAC");
  s.Printf("%s-%d", "\xC3\xA9t\xC3\xA9", 7);
  EXPECT_EQ(Text(s), L"\u00e9t\u00e9-7");
  std::setlocale(LC_ALL, saved.c_str());

  // 0xD83C and 0xDFAC are a surrogate pair and must join into one character: 0x10000 + 0x3C x
  // 0x400 + 0x3AC = 0x1F3AC.
  const unsigned short utf16[] = {'a', 0xD83C, 0xDFAC, 'b', 0};
  EXPECT_EQ(Text(CUtilString(utf16)), L"a\U0001F3ACb");
  // A malformed sequence ends the text there.
  EXPECT_EQ(Text(CUtilString("ok\xC3(")), L"ok");
}

// The size counts the terminator, so 5 bytes of text need a size of 6. For valid text, a result
// below the size means that it was copied whole; a result equal to or above it means that the
// buffer got an empty string.
TEST(CUtilString, CopiesIntoCallerBuffersAreBounded) {
  CUtilString s(L"\u00e9t\u00e9");  // 3 characters, 5 bytes of UTF-8
  struct Case {
    int size;
    int result;
    const char* written;
  };
  const Case cases[] = {
      {16, 5, "\xC3\xA9t\xC3\xA9"},
      {6, 5, "\xC3\xA9t\xC3\xA9"},
      {5, 5, ""},  // no room for the terminator: nothing of the text
      {3, 5, ""},  // the characters fit the count, the bytes do not
      {2, 3, ""},  // more characters than the size: their count
  };
  for (const auto& c : cases) {
    char out[20];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(s.QueryString(out, c.size), c.result) << "size " << c.size;
    EXPECT_STREQ(out, c.written) << "size " << c.size;
    EXPECT_EQ(out[c.size], '#') << "wrote past size " << c.size;
  }
  // A lone surrogate has no UTF-8 form, so the conversion fails with -1 and leaves an empty
  // string.
  const wchar_t bad[] = {L'a', static_cast<wchar_t>(0xDFFF), 0};
  char out[8] = "xxxxxxx";
  EXPECT_EQ(CUtilString(bad).QueryString(out, sizeof out), -1);
  EXPECT_STREQ(out, "");

  // CopyTo cuts at a character boundary and always terminates.
  char narrow[8];
  std::memset(narrow, '#', sizeof narrow);
  // Size 4 leaves 3 bytes for text. The first two characters fill them, and the third would need 2
  // more.
  s.CopyTo(narrow, 4);
  EXPECT_STREQ(narrow, "\xC3\xA9t");
  EXPECT_EQ(narrow[4], '#');
  wchar_t wide[3] = {L'#', L'#', L'#'};
  s.CopyTo(wide, 2);
  // Comparing with an explicit length of 2 checks the terminator as well.
  EXPECT_EQ(std::wstring(wide, 2), std::wstring(L"\u00e9\0", 2));
  EXPECT_EQ(wide[2], L'#');

  // The longest string's UTF-8 always fits QueryString(char*)'s buffer.
  CUtilString longest;
  // Each of these characters takes 4 bytes, the most UTF-8 uses, so this is the largest output a
  // full string can produce.
  std::wstring big(CUtilString::kCapacity - 1, L'\U0001F3AC');
  longest.Copy(big.c_str());
  EXPECT_EQ(longest.QueryLen(), CUtilString::kCapacity - 1);
  std::string buf(CUtilString::kNarrowCapacity, '#');
  EXPECT_EQ(longest.QueryString(buf.data()), (CUtilString::kCapacity - 1) * 4);
}

TEST(CUtilString, TextsThatDoNotFitAreCut) {
  // Two halves of 3000 would make 6000 characters, more than the capacity, so the append is cut.
  std::wstring half(3000, L'x');
  CUtilString a(half.c_str()), b(half.c_str());
  a.Append(b);
  EXPECT_EQ(a.QueryLen(), CUtilString::kCapacity - 1);
  std::wstring tooLong(5000, L'y');
  CUtilString c(tooLong.c_str());
  EXPECT_EQ(c.QueryLen(), CUtilString::kCapacity - 1);
  std::string narrow(5000, 'n');
  c.Copy(narrow.c_str());
  EXPECT_EQ(c.QueryLen(), CUtilString::kCapacity - 1);
  c.Printf(L"%ls%ls", tooLong.c_str(), L"z");
  EXPECT_LE(c.QueryLen(), CUtilString::kCapacity - 1);
  c.Printf("%s", narrow.c_str());
  EXPECT_EQ(c.QueryLen(), CUtilString::kCapacity - 1);

  // Path and number changes that would not fit leave the text alone.
  CUtilString full(std::wstring(CUtilString::kCapacity - 1, L'7').c_str());
  // Had the number been written, the query below would answer 1. The untouched row of sevens is
  // too large for an int and answers with the upper limit.
  full.SetTrailingNumber(1, 5000);
  EXPECT_EQ(full.QueryTrailingNumber(), 2147483647);
  full.ReplaceExtension(CUtilString(L"dpx"));
  EXPECT_EQ(full.QueryLen(), CUtilString::kCapacity - 1);
}

TEST(CUtilString, FormattingAndCopies) {
  CUtilString s;
  s.Printf(L"%ls %03d", L"clip", 7);
  EXPECT_EQ(Text(s), L"clip 007");
  // The cast selects the pointer constructor, where null stands for an empty string.
  CUtilString copy(s), viaPointer(&s), none(static_cast<const CUtilString*>(nullptr));
  EXPECT_TRUE(copy.QueryIsSame(s));
  EXPECT_TRUE(viaPointer.QueryIsSame(s));
  EXPECT_TRUE(none.QueryEmpty());
  copy.Append(CUtilString(L"!"));
  EXPECT_EQ(Text(copy), L"clip 007!");
  s.RemoveQuestionMark();
  copy = s;
  EXPECT_EQ(Text(copy), L"clip 007");
}

TEST(CUtilString, RemoveQuestionMarkDropsEveryQuestionMark) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  };
  for (const Case& c : {Case{L"", L""}, Case{L"?", L""}, Case{L"???", L""},
                        Case{L"/Vol?umes/Cap??ture/clip?.mov", L"/Volumes/Capture/clip.mov"},
                        Case{L"no marks", L"no marks"}, Case{L"\u00e9?t\u00e9", L"\u00e9t\u00e9"}}) {
    CUtilString s(c.in);
    s.RemoveQuestionMark();
    EXPECT_EQ(Text(s), c.out) << c.in;
  }
}

TEST(CUtilString, HostParameterDebugText) {
  struct Case {
    PrParam param;
    const wchar_t* text;
  };
  PrParam i32{kPrParamType_Int32, {}};
  i32.mInt32 = 0xbeef;
  PrParam i8{kPrParamType_Int8, {}};
  // Printed as ffffffff below: the value is widened to an int with its sign before it is written
  // in hexadecimal.
  i8.mInt8 = -1;
  PrParam f64{kPrParamType_Float64, {}};
  f64.mFloat64 = 1.5;
  PrParam pt{kPrParamType_Point, {}};
  // The coordinates are also printed in hexadecimal, so 16 and 32 read 10,20.
  pt.mPoint = {16, 32};
  PrParam odd{static_cast<PrParamType>(42), {}};
  const Case cases[] = {
      {i32, L"Param Int32:   beef\n"},     {i8, L"Param Int 8:   ffffffff\n"},
      {f64, L"Param Float64: 1.500000\n"}, {pt, L"Param Point:   10,20\n"},
      {odd, L"Param Unknown type:\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(CUtilString(c.param)), c.text);
}
