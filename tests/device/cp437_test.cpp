#include "device/cp437.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tool_test.h"

namespace {

// A copy of text in a heap block of exactly its bytes (no terminator unless
// the text holds one), so reading past it is caught by the address checker.
std::unique_ptr<char[]> Exact(const std::string& bytes) {
  auto block = std::make_unique<char[]>(bytes.size());
  std::memcpy(block.get(), bytes.data(), bytes.size());
  return block;
}

TEST(CodePage437, CopiesWholeSequencesAndMapsWhatTheCodePageDraws) {
  struct Case {
    const char* what;
    std::string src;
    int size;
    std::string plain;   // strncpyasutf8
    std::string mapped;  // strncpyasutf8_map_cp437
  };
  const Case cases[] = {
      {"e acute", "caf\xC3\xA9", 16, "caf\xC3\xA9", "caf\x82"},
      {"box drawing", "\xE2\x94\x80", 16, "\xE2\x94\x80", "\xC4"},
      {"no-break space is not mapped", "\xC2\xA0", 16, "\xC2\xA0", "\xC2\xA0"},
      {"three-byte sequence does not fit two bytes",
       "\xE2\x82\xAC"
       "ab",
       3, "", ""},
      {"mapped sequence takes one byte of room", "\xE2\x94\x80\xE2\x94\x80", 3, "", "\xC4\xC4"},
      {"stops before the first sequence that does not fit",
       "ab\xC3\xA9"
       "c",
       4, "ab", "ab\x82"},
      {"four-byte sequence copied whole", "\xF0\x9F\x8E\xA5!", 16, "\xF0\x9F\x8E\xA5!",
       "\xF0\x9F\x8E\xA5!"},
      {"euro sign has no code page byte", "\xE2\x82\xAC", 16, "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"size 1 gives the empty text", "abc", 1, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string src = c.src + '\0';
    char plain[32], mapped[32];
    std::memset(plain, 'x', sizeof plain);
    std::memset(mapped, 'x', sizeof mapped);
    strncpyasutf8(plain, src.c_str(), c.size);
    strncpyasutf8_map_cp437(mapped, src.c_str(), c.size);
    EXPECT_EQ(std::string(plain), c.plain);
    EXPECT_EQ(std::string(mapped), c.mapped);
    // The whole field is written and nothing past it.
    for (int i = int(std::strlen(plain)); i < c.size; ++i) EXPECT_EQ(plain[i], 0) << i;
    EXPECT_EQ(plain[c.size], 'x');
    EXPECT_EQ(mapped[c.size], 'x');
  }
}

TEST(CodePage437, SizeZeroWritesNothing) {
  char dst[4] = {'x', 'x', 'x', 'x'};
  strncpyasutf8(dst, "abc", 0);
  strncpyasutf8_map_cp437(dst, "abc", 0);
  EXPECT_EQ(std::string(dst, 4), "xxxx");
}

TEST(CodePage437, NeverReadsPastTheSourceText) {
  // A short text in a large field: the copy ends at its terminator.
  auto shortText = Exact(std::string("hi\0", 3));
  char dst[32];
  std::memset(dst, 'x', sizeof dst);
  strncpyasutf8(dst, shortText.get(), 32);
  EXPECT_STREQ(dst, "hi");
  for (int i = 2; i < 32; ++i) EXPECT_EQ(dst[i], 0);

  // A lead byte whose sequence the terminator cuts short is dropped, in
  // both copies, without reading the bytes its length byte promises.
  for (const std::string& cut :
       {std::string("a\xC3\0", 3), std::string("a\xE2\x94\0", 4), std::string("a\xFC\0", 3)}) {
    auto src = Exact(cut);
    std::memset(dst, 'x', sizeof dst);
    strncpyasutf8(dst, src.get(), 32);
    EXPECT_STREQ(dst, "a");
    std::memset(dst, 'x', sizeof dst);
    strncpyasutf8_map_cp437(dst, src.get(), 32);
    EXPECT_STREQ(dst, "a");
  }
}

TEST(CodePage437, MapAcceptsOnlyOneWellFormedSequenceOfTwoOrThreeBytes) {
  struct Case {
    const char* bytes;
    int length;
    bool mapped;
    uint8_t byte;
  };
  const Case cases[] = {
      {"\xC3\xA9", 2, true, 130},
      {"\xE2\x96\x88", 3, true, 219},  // full block
      {"\xC2\xA0", 2, false, 0},       // no-break space (byte 255)
      {"A", 1, false, 0},              // ASCII is never mapped
      {"\xC3\xA9", 3, false, 0},       // length says otherwise
      {"\xE0\x83\xA9", 3, false, 0},   // overlong form of U+00E9
      {"\xC3\x29", 2, false, 0},       // second byte is no continuation
      {"\xF0\x9F\x8E\xA5", 4, false, 0},
  };
  for (const auto& c : cases) {
    uint8_t out = 99;
    EXPECT_EQ(map_utf8_to_codepage437(c.bytes, c.length, &out), c.mapped) << c.bytes;
    EXPECT_EQ(out, c.byte) << c.bytes;
  }
}

class CodePage437Tool : public ToolTest {};

// iconv decodes every code page 437 byte from 128 to 254; each character it
// names must map back to its byte, and the no-break space (255) must not.
TEST_F(CodePage437Tool, AgreesWithIconvForBytes128To254) {
  SKIP_WITHOUT_TOOL("iconv");
  std::string high;
  for (int b = 128; b <= 255; ++b) {
    high += char(b);
    high += '\n';
  }
  WriteText("cp437.bin", high);
  ASSERT_TRUE(Run("iconv -f CP437 -t UTF-8 cp437.bin > utf8.txt"));
  const std::string utf8 = ReadText("utf8.txt");

  size_t pos = 0;
  for (int b = 128; b <= 255; ++b) {
    const size_t end = utf8.find('\n', pos);
    ASSERT_NE(end, std::string::npos) << b;
    const std::string seq = utf8.substr(pos, end - pos);
    pos = end + 1;
    uint8_t out = 0;
    const bool mapped = map_utf8_to_codepage437(seq.data(), int(seq.size()), &out);
    if (b == 255) {
      EXPECT_FALSE(mapped);
      continue;
    }
    ASSERT_TRUE(mapped) << "byte " << b;
    EXPECT_EQ(out, b);
    char copied[8];
    strncpyasutf8_map_cp437(copied, seq.c_str(), sizeof copied);
    EXPECT_EQ(uint8_t(copied[0]), b);
    EXPECT_EQ(copied[1], 0);
  }
}

}  // namespace
