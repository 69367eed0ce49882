/*
 * Tests CQMX2Line21Captioner, which turns two caption bytes into the waveform of one 720-pixel
 * 2vuy line and reads them back. The layout test fixes luma pixel by pixel, and the round trips
 * then rely on the decoder finding the clock wherever the encoder placed it. Further tests cover
 * refused offsets, missing clocks, short lines and packing to ten bits and back. The last one
 * hands whole frames to ffmpeg as an outside decoder. Encoding fills a line owned by the
 * captioner, so the returned pointer is used while that object lives.
 */
#include "device/line21_captions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tool_test.h"

namespace {

// In 2vuy the bytes run chroma, luma, so a pixel's luma is its second byte.
int Luma(const unsigned char* line, int pixel) { return line[2 * pixel + 1]; }

// Odd parity in bit 7, as captions carry it.
char WithParity(unsigned char c) {
  c &= 0x7F;
  // The builtin gives 1 for an odd number of ones. 'Q' (0x51) has three and stays as it is; 'r'
  // (0x72) has four and becomes 0xF2.
  return char(__builtin_parity(c) ? c : c | 0x80);
}

TEST(Line21Captions, DefaultLineLayout) {
  CQMX2Line21Captioner captioner;
  const unsigned char* line = captioner.EncodeLine(0x01, char(0x80));
  EXPECT_EQ(captioner.EncodeLineLength(), 1440u);
  EXPECT_EQ(captioner.StartOffset(), 7u);
  EXPECT_EQ(captioner.DataStart(), 277u);
  struct Case {
    int pixel, luma;
  };
  // Clock cycles and data bits are 27 pixels wide: seven cycles run from 14 up to 203. Bits go out
  // lowest first, with bit n of the first byte starting at 276 + 27 * n and of the second at 492 +
  // 27 * n, so bit 7 of 0x80 rises at 681. Changing either byte moves the edges listed here.
  const Case cases[] = {
      // clang-format off
      {0, 16},    {13, 16},                              // black ahead of the clock
      {14, 16},   {15, 17},   {21, 74},   {27, 125},      // first clock cycle
      {41, 16},   {202, 17},                             // clock cycles meet, clock ends
      {203, 16},  {247, 16},                             // two low start bits
      {248, 36},  {249, 71},  {250, 106}, {251, 126},    // rise into the high start bit
      {275, 126},                                        // 25 full pixels of it
      {276, 126}, {277, 126}, {278, 126}, {279, 126},    // bit 0 of 0x01 is high: no fall
      {302, 126}, {303, 106}, {304, 71},  {305, 36},     // bit 1 low
      {306, 16},  {491, 16},                             // rest of the first byte
      {492, 16},  {495, 16},  {518, 16},                 // second byte: bits 0 to 6 low
      {680, 16},  {681, 36},  {682, 71},  {683, 106},    // bit 7 of 0x80 rises
      {684, 126}, {707, 126},
      {708, 106}, {709, 71},  {710, 36},                 // closing fall to black
      {711, 16},  {719, 16},
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(Luma(line, c.pixel), c.luma) << "pixel " << c.pixel;
  for (int p = 0; p < 720; ++p) EXPECT_EQ(line[2 * p], 128) << p;
}

TEST(Line21Captions, EveryOffsetAndByteRoundTrips) {
  // Some pairs have even parity, such as 0x00. The decoder must hand back all eight bits as sent,
  // without checking or stripping bit 7.
  const unsigned char pairs[][2] = {
      {0x00, 0x00}, {0xFF, 0xFF}, {0x80, 0x01}, {0x14, 0x2C},
      {0x94, 0x2C}, {0xC1, 0x62}, {0x55, 0xAA},
  };
  for (unsigned offset = 0; offset <= 16; ++offset) {
    CQMX2Line21Captioner encoder;
    ASSERT_TRUE(encoder.InitEncodeBuffer(offset));
    for (const auto& p : pairs) {
      const unsigned char* line = encoder.EncodeLine(char(p[0]), char(p[1]));
      // This is the last pixel of the closing fall, 36 when the final bit was high. At offset 16
      // it is pixel 719, the last of the line, which is why offset 17 no longer fits.
      EXPECT_EQ(Luma(line, int(offset) + 703), p[1] & 0x80 ? 36 : 16);  // the waveform's end
      // A new decoder has no knowledge of the offset used for encoding, so it must find the clock
      // from the line alone.
      CQMX2Line21Captioner decoder;
      unsigned char a = 0, b = 0;
      ASSERT_TRUE(decoder.DecodeLine(line, 1440, &a, &b)) << offset;
      EXPECT_EQ(a, p[0]) << offset;
      EXPECT_EQ(b, p[1]) << offset;
    }
  }
}

TEST(Line21Captions, StartOffsetThatDoesNotFitIsRefused) {
  CQMX2Line21Captioner captioner;
  EXPECT_FALSE(captioner.InitEncodeBuffer(17));
  // A refused offset leaves the data start at its default value.
  EXPECT_EQ(captioner.DataStart(), 277u);
  // EncodeLine still builds the default line.
  unsigned char a = 0, b = 0;
  EXPECT_TRUE(captioner.DecodeLine(captioner.EncodeLine('H', 'i'), 1440, &a, &b));
  EXPECT_EQ(a, 'H');
  EXPECT_EQ(b, 'i');
}

TEST(Line21Captions, LinesWithoutAFindableClockDecodeToFF) {
  CQMX2Line21Captioner encoder;
  const unsigned char* good = encoder.EncodeLine('A', 'B');
  struct Case {
    const char* what;
    int shift;  // pixels the waveform moves right (negative: left)
  };
  // The default offset is 7, so moving right by 10 corresponds to offset 17, one past the largest
  // the encoder accepts. A shift of 1000 leaves an entirely black line.
  const Case cases[] = {
      {"rising edge before pixel 11", -11},
      {"rising edge after pixel 30", 10},
      {"no clock at all", 1000},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> line(1440);
    for (int p = 0; p < 720; ++p) {
      // Pixels shifted in from outside the original line are black, with neutral chroma
      // throughout.
      const int from = p - c.shift;
      line[2 * p] = 128;
      line[2 * p + 1] = (from >= 0 && from < 720) ? good[2 * from + 1] : 16;
    }
    CQMX2Line21Captioner decoder;
    unsigned char a = 0, b = 0;
    // Starts as true so that the check below proves the flag was written. Without a clock the
    // function returns the line's own start, so the pointer alone does not signal failure.
    bool found = true;
    EXPECT_EQ(decoder.CheckDecodeClock(line.data(), 1440, &found), line.data()) << c.what;
    EXPECT_FALSE(found) << c.what;
    EXPECT_FALSE(decoder.DecodeLine(line.data(), 1440, &a, &b)) << c.what;
    EXPECT_EQ(a, 0xFF) << c.what;
    EXPECT_EQ(b, 0xFF) << c.what;
  }
  // Null outputs are simply not written.
  std::vector<unsigned char> black(1440, 16);
  EXPECT_FALSE(CQMX2Line21Captioner().DecodeLine(black.data(), 1440, nullptr, nullptr));
}

TEST(Line21Captions, DecodingReadsOnlyTheGivenLength) {
  CQMX2Line21Captioner encoder;
  const unsigned char* full = encoder.EncodeLine('O', 'K');
  // The last data bit's luma is at pixel 7 + 176 + 513 = 696.
  for (unsigned length : {1393u, 1000u, 100u, 0u}) {
    // The extra byte is zero and lies beyond the length given to the decoder, so it must not count
    // as data.
    auto cut = std::make_unique<unsigned char[]>(length + 1);
    std::memcpy(cut.get(), full, length);
    unsigned char a = 0, b = 0;
    EXPECT_FALSE(CQMX2Line21Captioner().DecodeLine(cut.get(), length, &a, &b)) << length;
    EXPECT_EQ(a, 0xFF);
  }
  // Luma of pixel 696 is byte 2 * 696 + 1 = 1393, so 1394 bytes are just enough and 1393 are one
  // too few.
  auto exact = std::make_unique<unsigned char[]>(1394);
  std::memcpy(exact.get(), full, 1394);
  unsigned char a = 0, b = 0;
  EXPECT_TRUE(CQMX2Line21Captioner().DecodeLine(exact.get(), 1394, &a, &b));
  EXPECT_EQ(a, 'O');
  EXPECT_EQ(b, 'K');
}

TEST(Line21Captions, TenBitLinesCarryTheSameCaption) {
  CQMX2Line21Captioner captioner;
  const unsigned char* line8 = captioner.EncodeLine(WithParity('Q'), WithParity('r'));
  std::vector<unsigned> line10(480);  // 720 pixels: 120 groups of four words
  ASSERT_TRUE(CQMX2Line21Captioner::Pack10BitLineData(line8, line10.data(), 720));
  // Samples widen from 8 to 10 bits by a shift of 2 and sit at bits 0, 10 and 20 of a word, which
  // gives shifts of 2, 12 and 22. Unpacking drops the two low zero bits, so the bytes return
  // unchanged.
  EXPECT_EQ(line10[0], (128u << 2) | (16u << 12) | (128u << 22));
  std::vector<unsigned char> back(1440);
  ASSERT_TRUE(CQMX2Line21Captioner::UnPackAndShift10BitLineData(line10.data(), back.data(), 720));
  EXPECT_EQ(0, std::memcmp(back.data(), line8, 1440));
  unsigned char a = 0, b = 0;
  EXPECT_TRUE(captioner.DecodeLine(back.data(), 1440, &a, &b));
  // WithParity returns char, which may be negative for 0xF2; the cast makes it comparable with the
  // unsigned output.
  EXPECT_EQ(a, uint8_t(WithParity('Q')));
  EXPECT_EQ(b, uint8_t(WithParity('r')));
}

TEST(Line21Captions, PartialGroupsStayInsideTheLines) {
  // Eight pixels: 16 samples, one whole group and a group of four samples.
  auto line8 = std::make_unique<unsigned char[]>(16);
  for (int i = 0; i < 16; ++i) line8[i] = uint8_t(10 * i + 3);
  // A group is four words for twelve samples, so 16 samples need two groups. The second starts at
  // word 4 with sample 12, whose value is 10 * 12 + 3 = 123.
  auto line10 = std::make_unique<unsigned[]>(8);
  ASSERT_TRUE(CQMX2Line21Captioner::Pack10BitLineData(line8.get(), line10.get(), 8));
  EXPECT_EQ(line10[4], (123u << 2) | (133u << 12) | (143u << 22));
  EXPECT_EQ(line10[5], 153u << 2);  // completed with zero samples
  EXPECT_EQ(line10[7], 0u);
  // Exactly 16 bytes: unpacking must stop after the four real samples of the second group and not
  // write its padding.
  auto back = std::make_unique<unsigned char[]>(16);
  ASSERT_TRUE(CQMX2Line21Captioner::UnPackAndShift10BitLineData(line10.get(), back.get(), 8));
  EXPECT_EQ(0, std::memcmp(back.get(), line8.get(), 16));
}

class Line21Ffmpeg : public ToolTest {};

// ffmpeg's EIA-608 reader finds our caption bytes in a frame holding the
// encoded line.
TEST_F(Line21Ffmpeg, ReadEia608DecodesOurLines) {
  SKIP_WITHOUT_TOOL("ffmpeg");
  // These bytes already have odd parity, so they are encoded without going through WithParity.
  const unsigned char pairs[][2] = {
      {0x94, 0x2C},
      {0xC1, 0x62},
      {0x80, 0x80},
      {0x20, 0x7F},
  };
  constexpr int kWidth = 720, kHeight = 486, kCaptionRow = 10;
  std::vector<unsigned char> video;
  for (const auto& p : pairs) {
    std::vector<unsigned char> frame(size_t(kWidth) * kHeight * 2);
    for (size_t i = 0; i < frame.size(); i += 2) {
      frame[i] = 128;
      frame[i + 1] = 16;
    }
    CQMX2Line21Captioner captioner;
    // The encoded length of 1440 equals one row of kWidth * 2 bytes, so the copy replaces just the
    // caption row of a black frame.
    std::memcpy(frame.data() + kCaptionRow * kWidth * 2,
                captioner.EncodeLine(char(p[0]), char(p[1])), captioner.EncodeLineLength());
    video.insert(video.end(), frame.begin(), frame.end());
  }
  WriteRaw("captions.uyvy", video);
  ASSERT_TRUE(
      Run("ffmpeg -v error -f rawvideo -pix_fmt uyvy422 -s 720x486 -r 30 -i captions.uyvy "
          "-vf readeia608,metadata=mode=print:file=meta.txt -f null -"));
  const std::string meta = ReadText("meta.txt");
  std::vector<std::string> codes;
  const std::string key = "lavfi.readeia608.0.cc=0x";
  // Searching on from at + 1 steps past the key just found. The four characters after a key are
  // the two bytes in hex, and the frames come in the order of the pairs.
  for (size_t at = meta.find(key); at != std::string::npos; at = meta.find(key, at + 1)) {
    codes.push_back(meta.substr(at + key.size(), 4));
  }
  // Must stop the test on a mismatch, because the loop below uses the same index for both lists.
  ASSERT_EQ(codes.size(), std::size(pairs)) << meta;
  for (size_t i = 0; i < codes.size(); ++i) {
    char expected[5];
    std::snprintf(expected, sizeof expected, "%02X%02X", pairs[i][0], pairs[i][1]);
    EXPECT_EQ(codes[i], expected) << i;
  }
  EXPECT_NE(meta.find("lavfi.readeia608.0.line=10"), std::string::npos) << meta;
}

}  // namespace
