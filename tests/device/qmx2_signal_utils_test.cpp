/*
 * Checks line packing, line makers, frame layouts, frame fills, small conversions and a timecode
 * record against literal expected values, mostly as tables of cases run through one loop. Buffers
 * are pre-filled with marker values that the code under test cannot produce, so a test can tell
 * how far a call wrote. Layout numbers asserted for GetFormatDescriptor carry over into the size
 * and fill tests, which get their pitch and line count from that same lookup. Enum arguments are
 * often cast from plain numbers so that values outside the known range can be passed too. The
 * tests share no mutable state and can run in any order.
 */
#include "device/qmx2_signal_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "device/rp188.h"

// Found by argument lookup from the assertions below.
static std::ostream& operator<<(std::ostream& os, const QMX2FormatDescriptor& d) {
  // Prints lines, pixels, pitch and first active line in the same order as the Desc printer below,
  // so the two sides of a failed comparison can be read against each other.
  return os << "{" << d.numLines << ", " << d.numPixels << ", " << d.linePitch << ", "
            << d.firstActiveLine << "}";
}

namespace {

// ---------------------------------------------------------------------------
// 10-bit line packing

std::vector<uint32_t> RandomPackedWords(size_t n, uint32_t seed) {
  // The standard fixes the output of mt19937 for a given seed, so a failure repeats with the same
  // words on every run and platform.
  std::mt19937 rng(seed);
  std::vector<uint32_t> words(n);
  // Packing writes zeros to bits 30-31, so input with either bit set could not survive the round
  // trip.
  for (auto& w : words) w = rng() & 0x3FFFFFFF;  // bits 30-31 are always clear
  return words;
}

// 1920 pixels carry 3840 samples, three to a word, which gives 1280 words. That is also exactly
// 320 groups of 12 samples, so no padding is involved. The 0xDEADBEEF filler has bit 31 set and
// can never equal an expected word, so a word that packing skipped would show up.
TEST(QMX2LinePacking, UnpackThenPackReproducesAFullHDLine) {
  const std::vector<uint32_t> words = RandomPackedWords(1280, 1);
  std::vector<uint16_t> samples(3840);
  UnPackLineData(words.data(), samples.data(), 1920);
  std::vector<uint32_t> again(1280, 0xDEADBEEF);
  PackLineData(samples.data(), again.data(), 1920);
  EXPECT_EQ(again, words);
}

// Word w holds samples 3w, 3w+1 and 3w+2, starting from the low bits. The values 0x3F0 to 0x3FB
// are distinct and fit in 10 bits, so a swapped or shifted field cannot pass unnoticed.
TEST(QMX2LinePacking, SamplePositionsInTheWords) {
  std::vector<uint16_t> samples(12);
  for (int i = 0; i < 12; ++i) samples[i] = static_cast<uint16_t>(0x3F0 + i);
  std::vector<uint32_t> words(4);
  PackLineData(samples.data(), words.data(), 6);
  for (int w = 0; w < 4; ++w) {
    EXPECT_EQ(words[w] & 0x3FF, samples[3 * w]) << w;
    EXPECT_EQ((words[w] >> 10) & 0x3FF, samples[3 * w + 1]) << w;
    EXPECT_EQ((words[w] >> 20) & 0x3FF, samples[3 * w + 2]) << w;
    EXPECT_EQ(words[w] >> 30, 0u) << w;
  }
  EXPECT_EQ(words[0], 0x3F0u + (0x3F1u << 10) + (0x3F2u << 20));
}

// Both directions round up, by different units, and callers must leave room for it. Unpacking
// writes whole words of 3 samples: 7 pixels are 14 samples, so 5 words and 15 samples. Packing
// writes whole groups of 12 samples in 4 words: 14 samples need 2 groups, so 8 words. Zero pixels
// write nothing.
TEST(QMX2LinePacking, HowFarEachSideWrites) {
  struct Case {
    uint32_t pixels;
    size_t unpackedSamples;
    size_t packedWords;
  };
  const Case cases[] = {
      {0, 0, 0},          {1, 3, 4},  // one word unpacked; one whole group packed
      {3, 6, 4},          {6, 12, 4}, {7, 15, 8},
      {1280, 2562, 856},  // 720p: two samples past the line, eight words of padding
      {2048, 4098, 1368},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixels);
    const size_t room = 5000;
    std::vector<uint32_t> words = RandomPackedWords(room, 2);
    // An unpacked sample is at most 0x3FF, so the first 0xFFFF marks where writing stopped.
    std::vector<uint16_t> samples(room, 0xFFFF);
    UnPackLineData(words.data(), samples.data(), c.pixels);
    size_t written = 0;
    while (written < room && samples[written] != 0xFFFF) ++written;
    EXPECT_EQ(written, c.unpackedSamples);

    // The input is much longer than any line here because packing works in whole groups: 1280
    // pixels are 2560 samples, but the 214 groups written cover 2568.
    std::vector<uint16_t> in(room, 5);
    // Packed words have bits 30-31 clear, so none can equal this marker.
    std::vector<uint32_t> out(room, 0xFFFFFFFF);
    PackLineData(in.data(), out.data(), c.pixels);
    written = 0;
    while (written < room && out[written] != 0xFFFFFFFF) ++written;
    EXPECT_EQ(written, c.packedWords);
  }
}

TEST(QMX2LinePacking, VeryLongLinesPackToTheEnd) {
  // 40000 pixels are 80000 samples, more than a 16-bit counter can reach.
  const uint32_t pixels = 40000;
  // Rounds up to whole groups: (80000 + 11) / 12 is 6667, covering 80004 samples and 26668 words.
  // The sample buffer is sized for the padded count, so the last group is filled with 0x155 as
  // well and its final word can be compared exactly.
  const size_t groups = (2 * pixels + 11) / 12;
  std::vector<uint16_t> samples(12 * groups, 0x155);
  std::vector<uint32_t> words(4 * groups + 1, 0);
  PackLineData(samples.data(), words.data(), pixels);
  const uint32_t full = 0x155u | (0x155u << 10) | (0x155u << 20);
  EXPECT_EQ(words[4 * groups - 1], full);
  // The one extra word shows that packing stops after the last group.
  EXPECT_EQ(words[4 * groups], 0u);
}

// Samples are cut to their low 10 bits before being shifted into place: 0x407 becomes 7, 0xFFFF
// becomes 0x3FF and 0x801 becomes 1. Without the mask, the excess bits would spill into the
// neighbouring component.
TEST(QMX2LinePacking, OutOfRangeSamplesStayInTheirOwnField) {
  const std::vector<uint16_t> samples = {0x400 | 7, 0xFFFF, 0x801, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint32_t> words(4);
  PackLineData(samples.data(), words.data(), 6);
  EXPECT_EQ(words[0], 7u | (0x3FFu << 10) | (1u << 20));
}

TEST(QMX2LinePacking, DPXRepackAndUnpack) {
  // The smallest case shows both steps: 1 shifted left by 2 is 4, and swapping the bytes moves it
  // to the top, giving 0x04000000. The word is changed in place.
  uint32_t one = 1;
  RePackLineDataForYCbCrDPX(&one, 1);
  EXPECT_EQ(one, 0x04000000u);

  // Cb 0x200, Y 0x3AC, Cr 0x040 packed, then turned into big-endian DPX.
  uint32_t w = 0x200u | (0x3ACu << 10) | (0x040u << 20);
  RePackLineDataForYCbCrDPX(&w, 1);
  // DPX keeps its two spare bits at the bottom, so each component moves up by 2. The shifted word
  // is 0x103AC800, which becomes 0x00C83A10 after the byte swap.
  const uint32_t dpx = __builtin_bswap32((0x200u << 2) | (0x3ACu << 12) | (0x040u << 22));
  EXPECT_EQ(w, dpx);

  // Red sits at bit 22, green at 12 and blue at 2. The two spare low bits are set on purpose, to
  // show that they do not leak into blue.
  const uint32_t rgb = (0x3FFu << 22) | (0x155u << 12) | (0x001u << 2) | 3u;
  const uint32_t words[2] = {rgb, __builtin_bswap32(rgb)};
  // The alphas start at different non-zero values because unpacking must leave that field as the
  // caller set it. The last argument of the calls below selects the byte swap, so both pixels
  // should come out with equal colours.
  RGBAlpha10BitPixel px[2] = {{0, 0, 0, 77}, {0, 0, 0, 88}};
  UnPack10BitDPXtoRGBAlpha10BitPixel(px, words, 1, false);
  UnPack10BitDPXtoRGBAlpha10BitPixel(px + 1, words + 1, 1, true);
  for (const auto& p : px) {
    EXPECT_EQ(p.red, 0x3FF);
    EXPECT_EQ(p.green, 0x155);
    EXPECT_EQ(p.blue, 0x001);
  }
  EXPECT_EQ(px[0].alpha, 77);
  EXPECT_EQ(px[1].alpha, 88);

  // These two variants extract just the middle component, bits 12-21, as one 16-bit value per
  // word. Both inputs describe the same pixel, one of them byte-swapped, so both results are
  // 0x155.
  uint16_t middle[2] = {};
  UnPack10BitDPXtoForRP215(middle, words, 1);
  UnPack10BitDPXtoForRP215withEndianSwap(middle + 1, words + 1, 1);
  EXPECT_EQ(middle[0], 0x155);
  EXPECT_EQ(middle[1], 0x155);
}

TEST(QMX2LinePacking, MaskBlackensTheClearedComponents) {
  // Three pixels: a whole group and half of the next (Cb, Y only).
  const std::vector<uint16_t> line = {100, 200, 300, 400, 101, 201, 0xAAAA};
  // Bit 0 of the mask keeps luma, bit 1 keeps Cb and bit 2 keeps Cr. A component whose bit is
  // clear becomes black, which is 64 for luma and 512 for chroma. Masks of 7 and above leave the
  // line alone, including 8, whose low three bits are all clear. The seventh sample lies past the
  // three pixels and must keep 0xAAAA.
  struct Case {
    uint16_t mask;
    std::vector<uint16_t> want;
  };
  const Case cases[] = {
      {0, {512, 64, 512, 64, 512, 64, 0xAAAA}},
      {1, {512, 200, 512, 400, 512, 201, 0xAAAA}},  // luma kept
      {2, {100, 64, 512, 64, 101, 64, 0xAAAA}},     // Cb kept
      {4, {512, 64, 300, 64, 512, 64, 0xAAAA}},     // Cr kept
      {6, {100, 64, 300, 64, 101, 64, 0xAAAA}},
      {7, line},
      {8, line},
      {0xFFFF, line},
  };
  for (const auto& c : cases) {
    std::vector<uint16_t> samples = line;
    MaskYCbCrLine(samples.data(), c.mask, 3);
    EXPECT_EQ(samples, c.want) << "mask " << c.mask;
  }
}

// ---------------------------------------------------------------------------
// Line makers

TEST(QMX2LineMakers, TenBitLinesWriteTwoSamplesPerPixel) {
  // The same buffer goes through the three calls, so leftovers from one call test the length of
  // the next. After two white pixels, samples 4 and 5 still hold the third black pixel.
  std::vector<uint16_t> line(8, 0xAAAA);
  Make10BitBlackLine(line.data(), 3);
  EXPECT_EQ(line, (std::vector<uint16_t>{512, 64, 512, 64, 512, 64, 0xAAAA, 0xAAAA}));
  Make10BitWhiteLine(line.data(), 2);
  EXPECT_EQ(line, (std::vector<uint16_t>{512, 940, 512, 940, 512, 64, 0xAAAA, 0xAAAA}));
  // Luma is the first argument although chroma comes first in memory. Cb goes with even pixels and
  // Cr with odd ones.
  Make10BitLine(line.data(), 700, 300, 800, 4);
  EXPECT_EQ(line, (std::vector<uint16_t>{300, 700, 800, 700, 300, 700, 800, 700}));
}

TEST(QMX2LineMakers, EightBitByteOrderFollowsTheFormat) {
  // clang-format off
  struct Case { uint32_t format; std::vector<uint8_t> black, white, colour; };
  // Two pixels take four bytes, and the fifth stays 0xAA to show that the makers stop there.
  const std::vector<uint8_t> uyvyBlack = {128, 16, 128, 16, 0xAA}, yuy2Black = {16, 128, 16, 128, 0xAA};
  // clang-format on
  const Case cases[] = {
      {QMX2_FBF_8BIT_YCBCR, uyvyBlack, {128, 235, 128, 235, 0xAA}, {40, 90, 240, 90, 0xAA}},
      {QMX2_FBF_8BIT_YCBCR_YUY2, yuy2Black, {235, 128, 235, 128, 0xAA}, {90, 40, 90, 240, 0xAA}},
      // Every other format takes the YUY2 order.
      {QMX2_FBF_10BIT_YCBCR, yuy2Black, {235, 128, 235, 128, 0xAA}, {90, 40, 90, 240, 0xAA}},
      {QMX2_FBF_8BIT_DVCPRO, yuy2Black, {235, 128, 235, 128, 0xAA}, {90, 40, 90, 240, 0xAA}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const auto f = QMX2FrameBufferFormat(c.format);
    std::vector<uint8_t> line(5, 0xAA);
    // Luma is passed first here too: 90, 40, 240 becomes 40 90 240 90 in UYVY order and 90 40 90
    // 240 in YUY2 order.
    Make8BitBlackLine(line.data(), 2, f);
    EXPECT_EQ(line, c.black);
    Make8BitWhiteLine(line.data(), 2, f);
    EXPECT_EQ(line, c.white);
    Make8BitLine(line.data(), 90, 40, 240, 2, f);
    EXPECT_EQ(line, c.colour);
  }
}

// ---------------------------------------------------------------------------
// Frame layout

struct Desc {
  // Pitch is counted in 32-bit words, not bytes: 1920 pixels at two bytes each give 960. The first
  // active line is an index from the top of the buffer, so it is 0 when no extra lines precede the
  // picture.
  uint32_t lines, pixels, pitch, first;
};
// This sits beside Desc because the assertion templates find it through Desc's namespace. The
// descriptor has to be the left operand, which is why the calls under test come first in the
// assertions.
bool operator==(const QMX2FormatDescriptor& d, const Desc& e) {
  return d.numLines == e.lines && d.numPixels == e.pixels && d.linePitch == e.pitch &&
         d.firstActiveLine == e.first;
}
std::ostream& operator<<(std::ostream& os, const Desc& d) {
  return os << "{" << d.lines << ", " << d.pixels << ", " << d.pitch << ", " << d.first << "}";
}

TEST(QMX2FormatDescriptor, BaseTable) {
  // Pitch may exceed what the pixels need. A 1280-pixel line packs into 856 words but gets 864,
  // and a 2048-pixel line packs into 1368 but gets 1376. A combination without a layout returns
  // zeros in all four fields, as does a standard or format out of range.
  struct Case {
    uint32_t standard, format;
    Desc want;
  };
  const Case cases[] = {
      {QMX2_STANDARD_1080, 0, {1080, 1920, 1280, 0}},
      {QMX2_STANDARD_1080p, 0, {1080, 1920, 1280, 0}},
      {QMX2_STANDARD_720, 0, {720, 1280, 864, 0}},
      {QMX2_STANDARD_525, 0, {486, 720, 480, 0}},
      {QMX2_STANDARD_625, 0, {576, 720, 480, 0}},
      {QMX2_STANDARD_2K, 0, {1556, 2048, 1376, 0}},
      {QMX2_STANDARD_1080, 1, {1080, 1920, 960, 0}},
      {QMX2_STANDARD_525, 5, {486, 720, 360, 0}},
      {QMX2_STANDARD_2K, 5, {1556, 2048, 1024, 0}},
      {QMX2_STANDARD_720, 2, {720, 1280, 1280, 0}},
      {QMX2_STANDARD_625, 15, {576, 720, 720, 0}},
      {QMX2_STANDARD_2K, 20, {1556, 2048, 2048, 0}},
      {QMX2_STANDARD_1080, 8, {1080, 1920, 1280, 0}},
      {QMX2_STANDARD_2K, 8, {1556, 2048, 2048, 0}},
      {QMX2_STANDARD_1080, 9, {1080, 1280, 640, 0}},
      {QMX2_STANDARD_720, 9, {720, 960, 480, 0}},
      {QMX2_STANDARD_525, 9, {0, 0, 0, 0}},
      {QMX2_STANDARD_1080p, 10, {540, 960, 480, 0}},
      {QMX2_STANDARD_720, 10, {360, 640, 320, 0}},
      {QMX2_STANDARD_1080, 11, {1080, 1440, 720, 0}},
      {QMX2_STANDARD_2K, 11, {0, 0, 0, 0}},
      {QMX2_STANDARD_1080, 12, {1080, 1920, 1440, 0}},
      {QMX2_STANDARD_525, 13, {486, 720, 540, 0}},
      {QMX2_STANDARD_2K, 12, {1556, 2048, 1536, 0}},
      {QMX2_STANDARD_1080, 16, {1080, 1920, 2880, 0}},
      {QMX2_STANDARD_625, 16, {576, 720, 1080, 0}},
      {QMX2_STANDARD_2K, 16, {1556, 2048, 3072, 0}},
      {QMX2_STANDARD_1080, 17, {0, 0, 0, 0}},
      {QMX2_STANDARD_720, 19, {0, 0, 0, 0}},
      // Outside the table.
      {QMX2_STANDARD_UNKNOWN, 0, {0, 0, 0, 0}},
      {0xFFFFFFFF, 0, {0, 0, 0, 0}},
      {QMX2_STANDARD_1080, 21, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // The tall flag picks between amounts of VANC, so with VANC off both values must give the same
    // layout.
    for (bool tall : {false, true}) {
      EXPECT_EQ(GetFormatDescriptor(QMX2Standard(c.standard), QMX2FrameBufferFormat(c.format),
                                    false, false, tall),
                c.want)
          << "standard " << c.standard << " format " << c.format;
    }
  }
}

TEST(QMX2FormatDescriptor, VancAddsLinesAboveThePicture) {
  // The total line count comes from the standard and format, and the first active line is that
  // total minus the picture lines: 1112 - 1080 is 32. With half-height pictures it is 1112 - 540,
  // so 572. A missing layout has no picture lines, which makes it 1112 - 0. With VANC on, test the
  // width or pitch for zero, not the line count.
  struct Case {
    uint32_t standard, format;
    bool tall;
    Desc want;
  };
  const Case cases[] = {
      {QMX2_STANDARD_1080, 0, false, {1112, 1920, 1280, 32}},
      {QMX2_STANDARD_1080p, 1, false, {1112, 1920, 960, 32}},
      {QMX2_STANDARD_1080, 16, false, {1112, 1920, 2880, 32}},
      {QMX2_STANDARD_1080, 9, false, {1112, 1280, 640, 32}},
      // Four-byte pixels (and the DPX YCbCr layout) leave room for fewer lines.
      {QMX2_STANDARD_1080, 2, false, {1092, 1920, 1920, 12}},
      {QMX2_STANDARD_1080, 8, false, {1092, 1920, 1280, 12}},
      {QMX2_STANDARD_1080p, 12, false, {1092, 1920, 1440, 12}},
      {QMX2_STANDARD_1080, 20, false, {1092, 1920, 1920, 12}},
      {QMX2_STANDARD_720, 0, true, {740, 1280, 864, 20}},
      {QMX2_STANDARD_525, 0, false, {508, 720, 480, 22}},
      {QMX2_STANDARD_525, 0, true, {514, 720, 480, 28}},
      {QMX2_STANDARD_625, 1, false, {598, 720, 360, 22}},
      {QMX2_STANDARD_625, 1, true, {612, 720, 360, 36}},
      {QMX2_STANDARD_2K, 0, false, {1588, 2048, 1376, 32}},
      // A layout the table lacks keeps its zero width but gains the lines.
      {QMX2_STANDARD_1080, 17, false, {1112, 0, 0, 1112}},
      {QMX2_STANDARD_525, 9, true, {514, 0, 0, 514}},
      {QMX2_STANDARD_1080, 10, false, {1112, 960, 480, 572}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetFormatDescriptor(QMX2Standard(c.standard), QMX2FrameBufferFormat(c.format), true,
                                  false, c.tall),
              c.want)
        << "standard " << c.standard << " format " << c.format << " tall " << c.tall;
}

TEST(QMX2FormatDescriptor, Wide2KLines) {
  // The wide flag replaces the 1920-pixel layout with a 2048-pixel one while the 1080 line count
  // stays. Unlike the ordinary lookup, a format without a wide layout gives zeros throughout even
  // when VANC is on, so no extra lines are added to it.
  struct Case {
    uint32_t format;
    bool vanc;
    Desc want;
  };
  const Case cases[] = {
      {0, false, {1080, 2048, 1376, 0}},
      {1, false, {1080, 2048, 1024, 0}},
      {5, true, {1112, 2048, 1024, 32}},
      {2, true, {1092, 2048, 2048, 12}},
      {20, false, {1080, 2048, 2048, 0}},
      {12, false, {1080, 2048, 1536, 0}},
      {16, false, {1080, 2048, 3072, 0}},
      // Formats with no 2048-wide layout.
      {8, false, {0, 0, 0, 0}},
      {9, true, {0, 0, 0, 0}},
      {11, false, {0, 0, 0, 0}},
      {17, true, {0, 0, 0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetFormatDescriptor(QMX2_STANDARD_1080p, QMX2FrameBufferFormat(c.format), c.vanc,
                                  true, false),
              c.want)
        << "format " << c.format;
}

TEST(QMX2FrameSize, ActiveAndWriteSizes) {
  // Active size is lines x pitch x 4 bytes and includes any VANC lines. Write size rounds that up
  // to a multiple of 4096: 486 x 480 x 4 is 933120, which needs 228 blocks, or 933888. A size that
  // is already a multiple, such as 1843200, stays as it is, and zero stays zero.
  struct Case {
    uint32_t videoFormat, format;
    bool vanc, tall;
    uint32_t active, write;
  };
  const Case cases[] = {
      {QMX2_FORMAT_720p_5994, 1, false, false, 1843200, 1843200},
      {QMX2_FORMAT_1080i_5994, 0, false, false, 1080 * 1280 * 4, 1080 * 1280 * 4},
      {QMX2_FORMAT_1080i_5994, 0, true, false, 1112 * 1280 * 4, 1112 * 1280 * 4},
      {QMX2_FORMAT_1080p_2500, 2, true, false, 1092 * 1920 * 4, 2048 * 4096},
      {QMX2_FORMAT_525_5994, 0, false, false, 933120, 933888},
      {QMX2_FORMAT_525_5994, 1, true, true, 514 * 360 * 4, 741376},
      {QMX2_FORMAT_625_5000, 16, false, false, 576 * 1080 * 4, 2490368},
      {QMX2_FORMAT_2K_2398, 0, true, false, 1588 * 1376 * 4, 8740864},
      // The 2048-wide 1080 formats use the wide pitch.
      {QMX2_FORMAT_1080p_2K_2398, 0, false, false, 1080 * 1376 * 4, 5947392},
      {QMX2_FORMAT_1080psf_2K_2400, 1, false, false, 1080 * 1024 * 4, 1080 * 1024 * 4},
      {QMX2_FORMAT_1080p_2K_2400, 8, false, false, 0, 0},
      {QMX2_FORMAT_1080p_2K_2400, 9, false, false, 0, 0},
      {QMX2_FORMAT_1080p_2400, 8, false, false, 1080 * 1280 * 4, 1080 * 1280 * 4},
      // Nothing to size.
      {QMX2_FORMAT_UNKNOWN, 0, false, false, 0, 0},
      {30, 0, true, false, 0, 0},
      {QMX2_FORMAT_1080i_5000, 21, false, false, 0, 0},
      {QMX2_FORMAT_1080i_5000, 17, true, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "video format " << c.videoFormat << " format " << c.format);
    const auto v = QMX2VideoFormat(c.videoFormat);
    const auto f = QMX2FrameBufferFormat(c.format);
    EXPECT_EQ(GetVideoActiveSize(v, f, c.vanc, c.tall), c.active);
    EXPECT_EQ(GetVideoWriteSize(v, f, c.vanc, c.tall), c.write);
    EXPECT_EQ(GetVideoWriteSize(v, f, c.vanc, c.tall) % 4096, 0u);
  }
}

// ---------------------------------------------------------------------------
// Frame fills

// A frame exactly as large as its layout, followed by guard words.
struct GuardedFrame {
  static constexpr uint32_t kGuard = 0xC0FFEE00;
  static constexpr size_t kGuardWords = 64;
  // Widening the line count first makes the multiplication happen in size_t. The guard words
  // follow the last line directly, so even a layout of size zero has something to check.
  explicit GuardedFrame(const QMX2FormatDescriptor& d)
      : size(size_t{d.numLines} * d.linePitch), words(size + kGuardWords, kGuard) {}
  bool GuardIntact() const {
    for (size_t i = size; i < words.size(); ++i)
      if (words[i] != kGuard) return false;
    return true;
  }
  // Must stay declared before words. Members are initialised in declaration order, and the length
  // of words is computed from this one.
  size_t size;
  std::vector<uint32_t> words;
};

TEST(QMX2FrameFill, TenBitFillStaysInsideEveryLayout) {
  // One packed 10-bit line is as long as the line's pixels need; it must be
  // cut to the pitch of formats whose lines are shorter (8-bit, DVCPRO...).
  const YCbCr10BitPixel px{512, 64, 512, 0};
  // Samples run Cb, Y, Cr, Y and repeat, so the pattern spans word boundaries: the first word
  // holds Cb Y Cr and the second Y Cb Y.
  const uint32_t packedWord0 = 512u | (64u << 10) | (512u << 20);
  const uint32_t packedWord1 = 64u | (512u << 10) | (64u << 20);
  struct Case {
    uint32_t standard, format;
    bool vanc, wide;
    // The smaller of the packed line length and the pitch. For 720 with format 0 the packed 856 is
    // below the pitch of 864, while for 525 with format 1 the packed 480 is cut to 360.
    uint32_t wordsPerLine;
  };
  const Case cases[] = {
      {QMX2_STANDARD_1080, 0, false, false, 1280},
      {QMX2_STANDARD_1080, 1, false, false, 960},  // 8-bit: packed line is 1280 words
      {QMX2_STANDARD_1080, 9, true, false, 640},   // DVCPRO: 1280 pixels, 856 words packed
      {QMX2_STANDARD_720, 0, false, false, 856},   // 1280 pixels pack to 856 of 864 words
      {QMX2_STANDARD_720, 5, true, false, 640},
      {QMX2_STANDARD_525, 1, true, false, 360},
      {QMX2_STANDARD_625, 0, true, false, 480},
      {QMX2_STANDARD_1080p, 1, false, true, 1024},  // 2048 pixels pack to 1368 words
      {QMX2_STANDARD_2K, 0, false, false, 1368},
      {QMX2_STANDARD_1080, 2, false, false, 1280},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "standard " << c.standard << " format " << c.format);
    const auto s = QMX2Standard(c.standard);
    const auto f = QMX2FrameBufferFormat(c.format);
    const QMX2FormatDescriptor d = GetFormatDescriptor(s, f, c.vanc, c.wide, false);
    GuardedFrame frame(d);
    // Clears the frame but not the guard, so a word the fill leaves alone reads as 0 and can be
    // told from a written one.
    std::fill(frame.words.begin(), frame.words.begin() + frame.size, 0u);
    Fill10BitYCbCrVideoFrame(frame.words.data(), s, f, px, c.vanc, c.wide, false);
    EXPECT_TRUE(frame.GuardIntact());
    // The first, middle and last lines are sampled. An error in stepping from line to line grows
    // with the line number, so it would show in the later two.
    for (uint32_t line : {0u, d.numLines / 2, d.numLines - 1}) {
      const uint32_t* row = frame.words.data() + size_t{line} * d.linePitch;
      EXPECT_EQ(row[0], packedWord0) << line;
      EXPECT_EQ(row[1], packedWord1) << line;
      EXPECT_NE(row[c.wordsPerLine - 1], 0u) << line;
      // When the fill uses the full pitch, the next word belongs to the following line or to the
      // guard, so there is no gap to check.
      if (c.wordsPerLine < d.linePitch) {
        EXPECT_EQ(row[c.wordsPerLine], 0u) << line;
      }
    }
  }
}

TEST(QMX2FrameFill, EightBitFillWritesTwoBytesPerPixel) {
  // The three components differ and none is zero. The first byte therefore tells the byte order,
  // 0x80 for Cb first and 0x10 for luma first, and a zero byte means it was never written.
  const YCbCrPixel px{0x80, 0x10, 0x81, 0};
  struct Case {
    uint32_t standard, format;
    bool vanc, wide, tall;
    uint8_t first;
  };
  const Case cases[] = {
      {QMX2_STANDARD_1080, 1, false, false, false, 0x80},  // UYVY
      {QMX2_STANDARD_1080, 5, true, false, false, 0x10},   // YUY2
      {QMX2_STANDARD_525, 0, true, false, true, 0x10},     // 1440 bytes of a 1920-byte line
      {QMX2_STANDARD_1080p, 1, false, true, false, 0x80},
      {QMX2_STANDARD_720, 16, false, false, false, 0x10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "standard " << c.standard << " format " << c.format);
    const auto s = QMX2Standard(c.standard);
    const auto f = QMX2FrameBufferFormat(c.format);
    const QMX2FormatDescriptor d = GetFormatDescriptor(s, f, c.vanc, c.wide, c.tall);
    GuardedFrame frame(d);
    std::fill(frame.words.begin(), frame.words.begin() + frame.size, 0u);
    Fill8BitYCbCrVideoFrame(frame.words.data(), s, f, px, c.vanc, c.wide, c.tall);
    EXPECT_TRUE(frame.GuardIntact());
    // The bytes used depend on the width alone, at two per pixel whatever the format. 720 pixels
    // use 1440 bytes of a 1920-byte line, and the rest of the line must stay untouched.
    const size_t lineBytes = size_t{d.linePitch} * 4, used = size_t{d.numPixels} * 2;
    for (uint32_t line : {0u, d.numLines - 1}) {
      const auto* row = reinterpret_cast<const uint8_t*>(frame.words.data()) + line * lineBytes;
      EXPECT_EQ(row[0], c.first) << line;
      EXPECT_NE(row[used - 1], 0) << line;
      if (used < lineBytes) {
        EXPECT_EQ(row[used], 0) << line;
      }
    }
  }
}

TEST(QMX2FrameFill, NothingToFill) {
  // Sixteen words are far less than a real frame, so the calls below must return before writing a
  // line. They combine unknown standards, an unknown format and formats that have no layout for
  // the flags given.
  std::vector<uint32_t> frame(16, 7);
  const std::vector<uint32_t> before = frame;
  const YCbCrPixel p8{1, 2, 3, 4};
  const YCbCr10BitPixel p10{1, 2, 3, 4};
  // clang-format off
  Fill8BitYCbCrVideoFrame(frame.data(), QMX2_STANDARD_UNKNOWN, QMX2_FBF_8BIT_YCBCR, p8, false, false, false);
  Fill8BitYCbCrVideoFrame(frame.data(), QMX2_STANDARD_1080, QMX2FrameBufferFormat(21), p8, false, false, false);
  Fill8BitYCbCrVideoFrame(frame.data(), QMX2_STANDARD_1080, QMX2_FBF_10BIT_YCBCR_DPX, p8, false, true, false);
  Fill10BitYCbCrVideoFrame(frame.data(), QMX2Standard(9), QMX2_FBF_10BIT_YCBCR, p10, false, false, false);
  Fill10BitYCbCrVideoFrame(frame.data(), QMX2_STANDARD_1080, QMX2_FBF_PRORES, p10, true, false, false);
  Fill10BitYCbCrVideoFrame(frame.data(), QMX2_STANDARD_1080, QMX2_FBF_8BIT_HDV, p10, false, true, false);
  // clang-format on
  EXPECT_EQ(frame, before);
  // Standard and format are valid here, so the null pointer itself has to stop the fill.
  Fill8BitYCbCrVideoFrame(nullptr, QMX2_STANDARD_1080, QMX2_FBF_8BIT_YCBCR, p8, false, false,
                          false);
  Fill10BitYCbCrVideoFrame(nullptr, QMX2_STANDARD_1080, QMX2_FBF_10BIT_YCBCR, p10, false, false,
                           false);
}

// ---------------------------------------------------------------------------
// Conversions

TEST(QMX2Conversions, StandardFromScanGeometry) {
  // The progressive flag matters for codes 4 and 8, which give 0 when interlaced and 4 when
  // progressive. Codes without a standard, such as 5 or 255, give 6.
  struct Case {
    uint8_t code;
    bool progressive;
    uint32_t want;
  };
  const Case cases[] = {
      {0, false, 6}, {1, false, 2}, {1, true, 2},   {2, false, 3},  {3, false, 1}, {3, true, 1},
      {4, false, 0}, {4, true, 4},  {5, false, 6},  {7, true, 6},   {8, false, 0}, {8, true, 4},
      {9, false, 5}, {9, true, 5},  {10, false, 6}, {255, true, 6},
  };
  // The code is cast to int in the message because a stream prints a uint8_t as a character.
  for (const auto& c : cases)
    EXPECT_EQ(GetQMX2StandardFromScanGeometry(c.code, c.progressive), c.want)
        << int(c.code) << " " << c.progressive;
}

TEST(QMX2Conversions, FrameRateFromScaleAndDuration) {
  // A duration of 100 needs an exact scale, ignores the hint and falls back to 1. A duration of 0
  // returns the hint unchanged, even an unknown 99. Otherwise the hint picks a family and the
  // truncated quotient picks the rate within it: 30000 / 1001 is 29, which gives 3 with hint 3 but
  // 4 with hint 4.
  struct Case {
    // 64-bit on purpose. INT64_MAX cut to 32 bits would be -1 and land on the slowest rate instead
    // of the fastest, and INT64_MIN / -1 overflows in C++, so it cannot simply be divided.
    int64_t scale, duration;
    uint32_t hint, want;
  };
  const Case cases[] = {
      // clang-format off
      // Duration 100: the scale is the rate x 100.
      {1498, 100, 0, 14}, {1500, 100, 0, 13}, {2398, 100, 0, 7}, {2400, 100, 0, 6},
      {2500, 100, 0, 5},  {2997, 100, 0, 4},  {3000, 100, 0, 3}, {5000, 100, 0, 8},
      {5994, 100, 7, 2},  {6000, 100, 0, 1},  {1234, 100, 4, 1},
      // Duration 0: the hint.
      {30000, 0, 7, 7},   {0, 0, 99, 99},
      // Integer family.
      {25, 1, 1, 5},      {15, 1, 3, 13},     {16, 1, 5, 13},   {24, 1, 8, 6},
      {26, 1, 13, 5},     {30, 1, 6, 3},      {31, 1, 1, 3},    {50, 1, 3, 8},
      {51, 1, 3, 8},      {60, 1, 5, 1},      {30000, 1001, 3, 3}, {-5, 1, 1, 13},
      // The 1000/1001 family, from the truncated quotient.
      {30000, 1001, 4, 4}, {60000, 1001, 4, 2}, {24000, 1001, 2, 7}, {15000, 1001, 7, 14},
      {24, 1, 4, 7},       {25, 1, 4, 4},       {30, 1, 7, 4},
      {31, 1, 7, 2},       {32, 1, 14, 2},
      // Any other hint.
      {30000, 1001, 0, 1}, {25, 1, 9, 1},       {25, 1, 0xFFFFFFFF, 1},
      // Extreme quotients stay defined.
      {INT64_MAX, 1, 4, 2}, {INT64_MIN, -1, 1, 1}, {INT64_MIN, 1, 2, 14},
      // clang-format on
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetFrameRateFromScale(c.scale, c.duration, QMX2FrameRate(c.hint)), c.want)
        << c.scale << "/" << c.duration << " hint " << c.hint;
}

TEST(QMX2Conversions, ConverterModesBothWays) {
  // The table is read in both directions: a mode gives its two formats, and those formats must
  // give back the same mode. This works because no pair appears twice, so a new mode needs a pair
  // of its own.
  struct Case {
    uint32_t mode, in, out;
  };
  const Case cases[] = {
      // clang-format off
      {0, 2, 32},  {1, 1, 33},  {2, 4, 32},   {3, 17, 33}, {4, 32, 2},  {5, 32, 4},
      {6, 33, 1},  {7, 33, 17}, {8, 17, 1},   {9, 4, 2},   {10, 5, 3},  {11, 6, 34},
      {12, 6, 32}, {17, 1, 17}, {18, 2, 4},   {19, 3, 5},  {20, 6, 21}, {21, 21, 6},
      {22, 34, 6}, {23, 32, 32}, {24, 33, 33},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const auto mode = QMX2T2ConversionMode(c.mode);
    EXPECT_EQ(GetInputForConversionMode(mode), c.in);
    EXPECT_EQ(GetOutputForConversionMode(mode), c.out);
    EXPECT_EQ(GetConversionMode(QMX2VideoFormat(c.in), QMX2VideoFormat(c.out)), c.mode);
  }
  // Modes 13 to 16 are gaps inside the range and 25 onwards lies past its end. Both kinds report
  // format 0 on each side.
  for (uint32_t mode : {13u, 14u, 15u, 16u, 25u, 26u, 0xFFFFFFFFu}) {
    EXPECT_EQ(GetInputForConversionMode(QMX2T2ConversionMode(mode)), 0u) << mode;
    EXPECT_EQ(GetOutputForConversionMode(QMX2T2ConversionMode(mode)), 0u) << mode;
  }
  // 25, one past the last mode, is the answer when no mode fits. Equal input and output is no
  // exception by itself: 32 to 32 and 33 to 33 have modes, but this format paired with itself does
  // not.
  EXPECT_EQ(GetConversionMode(QMX2_FORMAT_1080i_5000, QMX2_FORMAT_1080i_5994), 25u);
  EXPECT_EQ(GetConversionMode(QMX2_FORMAT_1080i_5994, QMX2_FORMAT_1080i_5994), 25u);
  // The empty modes are not a conversion from nothing to nothing.
  EXPECT_EQ(GetConversionMode(QMX2_FORMAT_UNKNOWN, QMX2_FORMAT_UNKNOWN), 25u);
}

TEST(QMX2Conversions, SmpteLineNumbers) {
  // Standard 2 is the one row whose first field is not the top one. A standard without line
  // numbers gives zeros but still reports the top field first.
  struct Case {
    uint32_t standard, first, second;
    bool top;
  };
  const Case cases[] = {
      {0, 21, 584, true}, {1, 26, 27, true},    {2, 21, 283, false}, {3, 23, 336, true},
      {4, 42, 43, true},  {5, 211, 1201, true}, {6, 0, 0, true},     {0xFFFFFFFF, 0, 0, true},
  };
  for (const auto& c : cases) {
    const QMX2SmpteLineNumber n = GetSmpteLineNumber(QMX2Standard(c.standard));
    EXPECT_EQ(n.smpteFirstActiveLine, c.first) << c.standard;
    EXPECT_EQ(n.smpteSecondActiveLine, c.second) << c.standard;
    EXPECT_EQ(n.firstFieldTop, c.top) << c.standard;
  }
}

TEST(QMX2Conversions, SensorReadings) {
  EXPECT_EQ(ConvertFusionAnalogToTempCentigrade(330), 44);
  // The result is signed, and a reading of zero falls well below freezing.
  EXPECT_EQ(ConvertFusionAnalogToTempCentigrade(0), -286);
  EXPECT_EQ(ConvertFusionAnalogToMilliVolts(1000, 3), 3000u);
  // The product needs 64 bits: 0xFFFFFFFF x 2 would wrap to 0xFFFFFFFE in 32.
  EXPECT_EQ(ConvertFusionAnalogToMilliVolts(0xFFFFFFFF, 2), 0x1FFFFFFFEull);
}

// ---------------------------------------------------------------------------
// RP 188 record

TEST(RP188Record, ThreeLittleEndianWordsInOrder) {
  // The bytes are listed in memory order. On a little-endian host 01 00 02 AB reads as 0xAB020001,
  // so the fourth byte ends up in the top eight bits of DBB.
  const uint8_t bytes[12] = {0x01, 0x00, 0x02, 0xAB, 0x44, 0x33,
                             0x22, 0x11, 0x88, 0x77, 0x66, 0x55};
  RP188_STRUCT tc;
  // The copy length comes from the struct, so it must be exactly three 32-bit words with no
  // padding. A larger struct would read past the 12 bytes.
  std::memcpy(&tc, bytes, sizeof tc);
  EXPECT_EQ(tc.DBB, 0xAB020001u);
  EXPECT_EQ(tc.DBB >> 24, 0xABu);  // source byte
  EXPECT_EQ(tc.Bits0_31, 0x11223344u);
  EXPECT_EQ(tc.Bits32_63, 0x55667788u);
}

}  // namespace
