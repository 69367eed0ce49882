/*
 * Checks the converters that work on one video line at a time: Y'CbCr to RGB and back, the packed
 * word layouts, byte reorderings, the cubic resampler and two line filters. The first tests use
 * literal samples whose results can be worked out by hand. The LineConvertFfmpeg tests write a raw
 * frame of flat-coloured lines, let ffmpeg's scaler convert it, and compare one pixel per line
 * with the converters' own result, within two codes. They share the files in.raw and out.raw, so a
 * result has to be read before the next scaler run replaces it.
 */
#include "device/qmx2_line_convert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tool_test.h"

namespace {

struct Rgb3 {
  int r, g, b;
};

// ---------------------------------------------------------------------------
// Y'CbCr to RGB

TEST(LineToRgb, BlackAndWhiteAtEveryDepthAndMatrix) {
  for (bool sd : {true, false}) {
    SCOPED_TRACE(sd ? "SD" : "HD");
    // Samples run Cb, Y, Cr, Y for two pixels. With neutral chroma 512, luma 64 makes pixels 0 and
    // 1 black and 940 makes pixels 2 and 3 white, whichever matrix is used.
    const uint16_t line10[8] = {512, 64, 512, 64, 512, 940, 512, 940};
    RGBAlphaPixel rgb8[4];
    RGBAlpha10BitPixel rgb10[4];
    RGBAlpha16BitPixel rgb16[4];
    ConvertLinetoRGB(line10, rgb8, 4, sd);
    ConvertLineto10BitRGB(line10, rgb10, 4, sd);
    ConvertLineto16BitRGB(line10, rgb16, 4, sd);
    for (int i : {0, 1}) {
      EXPECT_EQ(rgb8[i].red + rgb8[i].green + rgb8[i].blue, 0);
      EXPECT_EQ(rgb10[i].red + rgb10[i].green + rgb10[i].blue, 0);
    }
    for (int i : {2, 3}) {
      EXPECT_EQ(rgb8[i].red, 255);
      EXPECT_EQ(rgb8[i].green, 255);
      EXPECT_EQ(rgb8[i].blue, 255);
      EXPECT_EQ(rgb8[i].alpha, 255);  // alpha carries green
      // Ten-bit white comes out as 1020, which is 255 * 4, and not as 1023. The 16-bit form holds
      // the same 1020 moved up six bits, 65280, in its colour fields.
      EXPECT_EQ(rgb10[i].red, 1020);
      EXPECT_EQ(rgb10[i].blue, 1020);
      EXPECT_EQ(rgb10[i].alpha, 1020);
      EXPECT_EQ(rgb16[i].red, 1020 << 6);
      EXPECT_EQ(rgb16[i].green, 1020 << 6);
      EXPECT_EQ(rgb16[i].alpha, 1020);  // unshifted
    }
    // The same check from bytes, where white is 235 and black 16. Both pixels share the one chroma
    // pair, so the difference between them comes from luma alone.
    const uint8_t line8[4] = {128, 235, 128, 16};
    ConvertLinetoRGB(line8, rgb8, 2, sd);
    EXPECT_EQ(rgb8[0].red, 255);
    EXPECT_EQ(rgb8[1].red, 0);
  }
}

TEST(LineToRgb, OddPixelTakesTheMeanOfNeighbouringChroma) {
  // Pair 0 has Cr 512 (no red), pair 1 Cr 960. Pixel 1 sits between them,
  // pixel 3 (last pair) keeps its own chroma, like pixel 2.
  const uint16_t line[8] = {512, 500, 512, 500, 512, 500, 960, 500};
  RGBAlpha10BitPixel rgb[4];
  ConvertLineto10BitRGB(line, rgb, 4, true);
  // Luma is 500 throughout, so red can differ only through Cr: 512 for pixel 0, the mean for pixel
  // 1, 960 for pixel 2.
  EXPECT_LT(rgb[0].red, rgb[1].red);
  EXPECT_LT(rgb[1].red, rgb[2].red);
  EXPECT_EQ(rgb[2].red, rgb[3].red);
  RGBAlpha10BitPixel mid[2];
  const uint16_t averaged[4] = {512, 500, 736, 500};  // (512 + 960) / 2
  ConvertLineto10BitRGB(averaged, mid, 2, true);
  // Equality is exact because the mean of 736 is taken on the chroma samples before the matrix is
  // applied. Averaging two finished red values could round or clamp differently.
  EXPECT_EQ(rgb[1].red, mid[0].red);
  // A two-pixel line: the odd pixel has no next pair and uses its own.
  ConvertLineto10BitRGB(line + 4, mid, 2, true);
  // Starting at line + 4 makes the Cr 960 pair the whole line, so both pixels must use 960.
  EXPECT_EQ(mid[0].red, mid[1].red);
}

// ---------------------------------------------------------------------------
// RGB to Y'CbCr

TEST(LineToYCbCr, WhiteBlackAndTheStartPixel) {
  const RGBAlphaPixel pixels[4] = {
      {255, 255, 255, 0}, {255, 255, 255, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  for (bool sd : {true, false}) {
    uint8_t out8[8];
    // The fourth argument is the pixel to start from, here 0, so all four pixels are converted
    // into two Cb, Y, Cr, Y groups.
    ConvertLineToYCbCr422(pixels, out8, 4, 0, sd);
    const uint8_t expected8[8] = {128, 235, 128, 235, 128, 16, 128, 16};
    EXPECT_EQ(0, std::memcmp(out8, expected8, 8)) << sd;
    uint16_t out10[8];
    ConvertLineToYCbCr422(pixels, out10, 4, 0, sd);
    EXPECT_EQ(out10[0], 512);
    // Ten-bit white luma may be one code off 940, while neutral chroma and black must be exact.
    EXPECT_NEAR(out10[1], 940, 1);
    EXPECT_EQ(out10[5], 64);
  }
  // Starting at pixel 3 writes pair 1 only (its even pixel included).
  uint8_t out[8];
  // The 0xAA filling shows which bytes were left alone. Start pixel 3 is odd and shares its chroma
  // with pixel 2, so writing begins at the pair's first byte, offset 4, and bytes 0 to 3 keep the
  // filling.
  std::memset(out, 0xAA, sizeof out);
  ConvertLineToYCbCr422(pixels, out, 4, 3, true);
  const uint8_t expected[8] = {0xAA, 0xAA, 0xAA, 0xAA, 128, 16, 128, 16};
  EXPECT_EQ(0, std::memcmp(out, expected, 8));
}

// ---------------------------------------------------------------------------
// Reorderings and packings

TEST(LinePacking, WordLayoutsOfTheCardFormats) {
  // Fields are given as blue, green, red, alpha, so px[0] is full red with an alpha of 7. That
  // alpha must not turn up in the packed words, which have room for three colours of ten bits.
  RGBAlpha10BitPixel px[2] = {{0, 0, 1023, 7}, {1, 2, 3, 0}};
  uint32_t w[2];

  RGBAlpha10BitPixel dpx[2] = {px[0], px[1]};
  // Packing is done in place: the two 32-bit words end up side by side in the first eight bytes of
  // the array, which is why they are copied out from there. In this layout red starts at bit 22,
  // green at bit 12 and blue at bit 2.
  PackRGB10BitFor10BitDPX(dpx, 2, false);
  std::memcpy(w, dpx, 8);
  EXPECT_EQ(w[0], 0xFFC00000u);
  EXPECT_EQ(w[1], (3u << 22) | (2u << 12) | (1u << 2));
  RGBAlpha10BitPixel dpxBig[1] = {px[0]};
  // With the last argument true the same word, 0xFFC00000, is stored most significant byte first,
  // so the check compares bytes and not a word value.
  PackRGB10BitFor10BitDPX(dpxBig, 1, true);
  const uint8_t big[4] = {0xFF, 0xC0, 0x00, 0x00};
  EXPECT_EQ(0, std::memcmp(dpxBig, big, 4));

  RGBAlpha10BitPixel rgb[2] = {px[0], px[1]};
  // The card's RGB order is the other way round and has no gap at the bottom: red at bit 0, green
  // at bit 10, blue at bit 20.
  PackRGB10BitFor10BitRGB(rgb, 2);
  std::memcpy(w, rgb, 8);
  EXPECT_EQ(w[0], 1023u);
  EXPECT_EQ(w[1], 3u | (2u << 10) | (1u << 20));

  RGBAlpha10BitPixel packed[1] = {{0x155, 0x2AA, 0x3FF, 0}};
  // One byte for each colour, blue first, then a fourth byte that collects the two bits left over
  // from each: 1 for blue in bits 0-1, 2 for green in bits 2-3 and 3 for red in bits 4-5.
  PackRGB10BitFor10BitRGBPacked(packed, 1);
  const uint8_t packedBytes[4] = {0x55, 0xAA, 0xFF, (3 << 4) | (2 << 2) | 1};
  EXPECT_EQ(0, std::memcmp(packed, packedBytes, 4));

  // Values past ten bits are clamped, never spilled into the next field.
  RGBAlpha10BitPixel over[1] = {{0, 1030, 0, 0}};
  PackRGB10BitFor10BitRGB(over, 1);
  std::memcpy(w, over, 4);
  // Unclamped, 1030 << 10 would set bit 20, the lowest bit of blue, and leave green at 6.
  EXPECT_EQ(w[0], 1023u << 10);

  const uint16_t ycbcr[4] = {300, 400, 500, 600};
  uint32_t keyed[2];
  // Each pixel becomes one word with its luma at bit 0, its own chroma sample at bit 10 and the
  // constant 940 at bit 20. Chroma is carried over without interpolation: pixel 0 takes 300 and
  // pixel 1 takes 500.
  ConvertLineto10BitYCbCrA(ycbcr, keyed, 2);
  EXPECT_EQ(keyed[0], 400u | (300u << 10) | (940u << 20));
  EXPECT_EQ(keyed[1], 600u | (500u << 10) | (940u << 20));

  const RGBAlphaPixel bytes[1] = {{1, 2, 3, 4}};
  // This overload takes byte pixels and writes words with blue at bit 22 and red at bit 2, the
  // reverse of the DPX order above.
  ConvertLineto10BitRGB(bytes, w, 1);
  EXPECT_EQ(w[0], (1u << 22) + (2u << 12) + (3u << 2));
  RGBAlpha10BitPixel wide[1];
  // Widening to ten-bit records multiplies by four, alpha included: blue 1 gives 4 and alpha 4
  // gives 16.
  ConvertRGBLineto10BitRGB(bytes, wide, 1);
  EXPECT_EQ(wide[0].blue, 4);
  EXPECT_EQ(wide[0].alpha, 16);

  const uint16_t tenBit[4] = {1023, 64, 512, 3};
  uint8_t eight[4];
  // Ten bits become eight by dropping the two lowest. There is no rounding: 3 gives 0, and 1023
  // gives 255 where rounding up would reach 256 and no longer fit a byte.
  ConvertLineto8BitYCbCr(tenBit, eight, 2);
  EXPECT_EQ(eight[0], 255);
  EXPECT_EQ(eight[1], 16);
  EXPECT_EQ(eight[2], 128);
  EXPECT_EQ(eight[3], 0);
}

TEST(LinePacking, ByteOrdersInPlace) {
  // One reordering that works on a single buffer: the converter, the line before it and the line
  // expected afterwards.
  struct Case {
    const char* what;
    void (*convert)(uint8_t*, uint32_t);
    std::vector<uint8_t> in, out;
  };
  const Case cases[] = {
      {"YUY2", Convert8BitYCbCrToYUY2, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 1, 4, 3, 6, 5, 8, 7}},
      {"RGBA", ConvertARGBYCbCrToRGBA, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}},
      {"ABGR", ConvertARGBYCbCrToABGR, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4, 7, 6, 5, 8}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> line = c.in;
    // The count is in pixels, so the same eight bytes are four pixels at two bytes each for YUY2
    // and two pixels at four bytes each for the others. Comparing through std::string compares the
    // text and not the two pointers.
    c.convert(line.data(), c.what == std::string("YUY2") ? 4 : 2);
    EXPECT_EQ(line, c.out) << c.what;
  }
  // Four bytes to three, in place.
  uint8_t line[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Source and target are the same buffer. Going forward works because output advances three bytes
  // per pixel and input four, but within pixel 0 the first byte must be read before it is
  // overwritten, as it is needed again for the third output byte.
  ConvertARGBToRGB(line, line, 2);
  const uint8_t rgb[6] = {3, 2, 1, 7, 6, 5};
  EXPECT_EQ(0, std::memcmp(line, rgb, 6));
  uint8_t line2[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ConvertARGBToBGR(line2, line2, 2);
  const uint8_t bgr[6] = {1, 2, 3, 5, 6, 7};
  EXPECT_EQ(0, std::memcmp(line2, bgr, 6));
  // 16-bit: red, green, blue from both forms, the record form in place.
  RGBAlpha16BitPixel px16[2] = {{10, 20, 30, 40}, {50, 60, 70, 80}};
  uint16_t ex[6];
  // This call has to come first: the one after it writes its result over px16, which is the input
  // of both.
  Convert16BitARGBTo16BitRGBEx(reinterpret_cast<const uint16_t*>(px16), ex, 2);
  Convert16BitARGBTo16BitRGB(px16, reinterpret_cast<uint16_t*>(px16), 2);
  const uint16_t rgb16[6] = {30, 20, 10, 70, 60, 50};
  EXPECT_EQ(0, std::memcmp(ex, rgb16, sizeof rgb16));
  EXPECT_EQ(0, std::memcmp(px16, rgb16, sizeof rgb16));
}

// ---------------------------------------------------------------------------
// Resampling and filters

TEST(ReSample, KernelTable) {
  // Weights are fixed point with 65536 as one, and the table has 32 entries per input sample with
  // its centre at 64. Entry 48 is half a sample off centre, 36864 / 65536 = 0.5625, and entry 16
  // is one and a half samples off, -0.0625.
  EXPECT_EQ(QMX2CubicTableEntry(64), 65536);
  EXPECT_EQ(QMX2CubicTableEntry(48), 36864);
  EXPECT_EQ(QMX2CubicTableEntry(16), -4096);
  // Entries 32 and 96 lie one whole sample from the centre, 0 and 128 two. Zero weight there means
  // an output that falls exactly on an input sample takes nothing from its neighbours.
  for (int k : {0, 32, 96, 128}) EXPECT_EQ(QMX2CubicTableEntry(k), 0) << k;
  // The four taps of every phase sum to one, so flat lines stay flat.
  for (int h = 0; h < 32; ++h) {
    // h is the phase between two input samples in 32nds. At h = 16 the first two taps are entries
    // 16 and 48, -4096 + 36864 = 32768, and the other two must supply the same again.
    EXPECT_EQ(QMX2CubicTableEntry(32 - h) + QMX2CubicTableEntry(64 - h) +
                  QMX2CubicTableEntry(96 - h) + QMX2CubicTableEntry(128 - h),
              65536)
        << h;
  }
}

// The input lives in a block of exactly its elements: nothing may be read or
// written around it, and it must come back unchanged.
TEST(ReSample, SameWidthReproducesTheLineWithoutTouchingIt) {
  constexpr int kWidth = 37;
  // Heap blocks without any slack let a memory checker catch a read at index -1 or 37, which the
  // comparisons below could not show.
  auto in = std::make_unique<int16_t[]>(kWidth);
  auto px = std::make_unique<RGBAlphaPixel[]>(kWidth);
  for (int i = 0; i < kWidth; ++i) {
    // Neighbouring values differ by 97, or jump back when they pass 1023, so a result shifted by
    // one pixel cannot pass for the right one.
    in[i] = int16_t((i * 97) % 1024);
    px[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 5), uint8_t(i * 3)};
  }
  auto out = std::make_unique<int16_t[]>(kWidth);
  auto pxOut = std::make_unique<RGBAlphaPixel[]>(kWidth);
  // The arguments after the buffers are the first input pixel, the end of the input range, the
  // input width and the output width. Both overloads, samples and byte pixels, must return the
  // line exactly when the widths are equal.
  ReSampleLine(in.get(), out.get(), 0, kWidth, kWidth, kWidth);
  ReSampleLine(px.get(), pxOut.get(), 0, kWidth, kWidth, kWidth);
  for (int i = 0; i < kWidth; ++i) {
    EXPECT_EQ(out[i], int16_t((i * 97) % 1024)) << i;
    EXPECT_EQ(in[i], int16_t((i * 97) % 1024)) << i;
    EXPECT_EQ(0, std::memcmp(&pxOut[i], &px[i], 4)) << i;
  }
}

TEST(ReSample, RampsStayRampsAndStepsStayInRange) {
  // Doubling a ramp: the cubic kernel reproduces straight lines.
  constexpr int kIn = 64, kOut = 128;
  std::vector<int16_t> ramp(kIn), up(kOut);
  for (int i = 0; i < kIn; ++i) ramp[size_t(i)] = int16_t(100 + 8 * i);
  ReSampleLine(ramp.data(), up.data(), 0, kIn, kIn, kOut);
  // Output i lies at input position i / 2, so the slope of 8 becomes 4: i = 10 gives 140. Pixels
  // near the ends are left out, because there the four taps reach past the line and the ramp has
  // no further samples.
  for (int i = 2; i < kOut - 4; ++i) EXPECT_NEAR(up[size_t(i)], 100 + 4 * i, 1) << i;

  // A hard step from 0 to 1023 rings past both ends; the results clamp to
  // the 10-bit range instead of wrapping round.
  std::vector<int16_t> step(kIn), out(kOut);
  for (int i = 0; i < kIn; ++i) step[size_t(i)] = i < kIn / 2 ? 0 : 1023;
  ReSampleLine(step.data(), out.data(), 0, kIn, kIn, kOut);
  for (int i = 0; i < kOut; ++i) {
    EXPECT_GE(out[size_t(i)], 0) << i;
    EXPECT_LE(out[size_t(i)], 1023) << i;
    // The step falls between inputs 31 and 32, near output 64. Outputs 61 to 67 are checked for
    // range alone. Output 65, at input 32.5, shows why clamping is needed: weights of -1/16, 9/16,
    // 9/16 and -1/16 on 0, 1023, 1023, 1023 give about 1087.
    if (i < kOut / 2 - 3) {
      EXPECT_EQ(out[size_t(i)], 0) << i;
    } else if (i > kOut / 2 + 3) {
      EXPECT_EQ(out[size_t(i)], 1023) << i;
    }
  }

  // Only the positions of the asked input pixels are written.
  std::vector<int16_t> part(kOut, -1);
  // Inputs 16 to 31 correspond to outputs 32 to 63 at this ratio. The filling of -1 cannot be
  // mistaken for a result, since the ramp starts at 100.
  ReSampleLine(ramp.data(), part.data(), 16, 32, kIn, kOut);
  for (int i = 0; i < kOut; ++i) EXPECT_EQ(part[size_t(i)] != -1, i >= 32 && i < 64) << i;
}

TEST(ReSample, YCbCrLineInPlace) {
  // 1920 to 1280 in one buffer: a flat grey stays flat, a luma ramp stays a
  // ramp, and chroma keeps its own values.
  std::vector<int16_t> line(3840);
  for (int i = 0; i < 1920; ++i) {
    // Luma climbs from 64 at pixel 0 to 940 at pixel 1919.
    line[size_t(2 * i + 1)] = int16_t(64 + i * 876 / 1919);
    line[size_t(2 * i)] = int16_t((i & 1) ? 700 : 300);  // Cr 700, Cb 300
  }
  ReSampleYCbCrSampleLine(line.data(), line.data(), 1920, 1280);
  for (int j = 0; j < 640; ++j) {
    // Cb and Cr alternate from pixel to pixel, so each has to be resampled from its own samples. A
    // filter run over neighbouring chroma samples would blend 300 and 700 into values between
    // them.
    EXPECT_EQ(line[size_t(4 * j)], 300) << j;
    EXPECT_EQ(line[size_t(4 * j + 2)], 700) << j;
  }
  for (int i = 1; i < 1276; ++i) {
    // Output i sits at input 1.5 * i: pixel 100 reads the ramp at 150, about 132. The tolerance
    // covers the truncation in the input ramp as well as the filter's own rounding.
    EXPECT_NEAR(line[size_t(2 * i + 1)], 64 + (i * 1.5) * 876 / 1919, 2) << i;
  }
  // Upscaling 720 to 1920 out of place fills all 1920 pixels.
  std::vector<int16_t> sd(1440), hd(3840, -1);
  for (int i = 0; i < 720; ++i) {
    sd[size_t(2 * i)] = 512;
    sd[size_t(2 * i + 1)] = 940;
  }
  // The target starts out as -1, so a sample that is never written fails the comparison.
  ReSampleYCbCrSampleLine(sd.data(), hd.data(), 720, 1920);
  for (int i = 0; i < 1920; ++i) {
    EXPECT_EQ(hd[size_t(2 * i + 1)], 940) << i;
    EXPECT_EQ(hd[size_t(2 * i)], 512) << i;
  }
}

TEST(LineFilters, VerticalFilterAndFieldInterpolation) {
  const RGBAlphaPixel above[1] = {{255, 3, 0, 100}}, line[1] = {{255, 3, 101, 100}},
                      below[1] = {{255, 3, 0, 0}};
  RGBAlphaPixel out[1];
  // The current line counts half and its two neighbours a quarter each, every share truncated
  // before adding. Flat 255 therefore becomes 253. Alpha is 100 / 2 + 100 / 4 + 0 = 75.
  VerticalFilterLine(above, line, below, out, 1);
  EXPECT_EQ(out[0].blue, 127 + 63 + 63);
  EXPECT_EQ(out[0].green, 1);  // 3/2 + 3/4 + 3/4, each truncated
  EXPECT_EQ(out[0].red, 50);
  EXPECT_EQ(out[0].alpha, 75);
  // Here the two lines are added first and then halved, so 255 and 255 stay 255, where truncating
  // each half would give 254. Red is (101 + 0) / 2 = 50.
  FieldInterpolateLine(line, below, out, 1);
  EXPECT_EQ(out[0].blue, 255);
  EXPECT_EQ(out[0].red, 50);
  EXPECT_EQ(out[0].alpha, 50);
}

// ---------------------------------------------------------------------------
// ffmpeg's scaler as the judge of the matrices.

class LineConvertFfmpeg : public ToolTest {
 protected:
  static constexpr int kWidth = 16;
  // An even pixel well inside the line: its chroma is the pair's own sample, and kProbe / 2 gives
  // the index of that pair in a chroma plane.
  static constexpr int kProbe = 6;  // the pixel compared on each flat line

  // Skipping in SetUp keeps the test body from running, so a machine without ffmpeg reports
  // skipped tests and not failures.
  void SetUp() override {
    ToolTest::SetUp();
    if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed; run scripts/install-deps";
  }

  // Runs ffmpeg's scaler over a raw file of flat lines.
  void Scale(const std::string& inFmt, int lines, const std::string& filter,
             const std::string& outFmt) {
    // A failed ASSERT leaves this helper but not the calling test. The tests therefore assert the
    // size of what they read from out.raw before they index into it.
    ASSERT_TRUE(
        Run("ffmpeg -v error -f rawvideo -pix_fmt " + inFmt + " -s " + std::to_string(kWidth) +
            "x" + std::to_string(lines) + " -i in.raw -vf scale=" + filter +
            ":flags=accurate_rnd+full_chroma_int -pix_fmt " + outFmt + " -f rawvideo -y out.raw"));
  }
  static const char* Matrix(bool sd) { return sd ? "bt601" : "bt709"; }
};

TEST_F(LineConvertFfmpeg, EightBitYCbCrToRgb) {
  // Six luma levels with every pairing of five Cb and five Cr levels give 150 lines, each filled
  // with one colour so that chroma interpolation has no effect on the result.
  const int ys[] = {16, 60, 110, 160, 210, 235}, cs[] = {16, 70, 128, 186, 240};
  std::vector<uint8_t> frame;
  for (int y : ys)
    for (int cb : cs)
      for (int cr : cs)
        for (int p = 0; p < kWidth / 2; ++p)
          frame.insert(frame.end(), {uint8_t(cb), uint8_t(y), uint8_t(cr), uint8_t(y)});
  // A line takes two bytes per pixel, 32 bytes, so the 4800 bytes of the frame make 150 lines.
  const int lines = int(frame.size()) / (2 * kWidth);
  WriteRaw("in.raw", frame);
  for (bool sd : {true, false}) {
    SCOPED_TRACE(Matrix(sd));
    Scale("uyvy422", lines,
          std::string("in_color_matrix=") + Matrix(sd) + ":in_range=tv:out_range=pc", "bgra");
    const auto ref = ReadRaw<uint8_t>("out.raw");
    ASSERT_EQ(ref.size(), size_t(lines) * kWidth * 4);
    std::vector<RGBAlphaPixel> ours(kWidth);
    for (int l = 0; l < lines; ++l) {
      ConvertLinetoRGB(frame.data() + size_t(l) * kWidth * 2, ours.data(), kWidth, sd);
      const uint8_t* theirs = ref.data() + (size_t(l) * kWidth + kProbe) * 4;
      EXPECT_NEAR(ours[kProbe].blue, theirs[0], 2) << "line " << l;
      EXPECT_NEAR(ours[kProbe].green, theirs[1], 2) << "line " << l;
      EXPECT_NEAR(ours[kProbe].red, theirs[2], 2) << "line " << l;
    }
  }
}

TEST_F(LineConvertFfmpeg, TenBitYCbCrToEightAndTenBitRgb) {
  const int ys[] = {64, 233, 401, 650, 877, 940}, cs[] = {64, 300, 512, 701, 960};
  // The same samples are kept in two arrangements: interleaved lines for the converters and
  // separate planes for ffmpeg. Each line adds 16 luma samples and 8 of each chroma.
  std::vector<std::vector<uint16_t>> lines;
  std::vector<uint16_t> yPlane, uPlane, vPlane;
  for (int y : ys)
    for (int cb : cs)
      for (int cr : cs) {
        std::vector<uint16_t> line;
        for (int p = 0; p < kWidth / 2; ++p)
          line.insert(line.end(), {uint16_t(cb), uint16_t(y), uint16_t(cr), uint16_t(y)});
        lines.push_back(line);
        yPlane.insert(yPlane.end(), kWidth, uint16_t(y));
        uPlane.insert(uPlane.end(), kWidth / 2, uint16_t(cb));
        vPlane.insert(vPlane.end(), kWidth / 2, uint16_t(cr));
      }
  // The planar format wants all luma first, then all Cb, then all Cr: 2400, 1200 and 1200 samples
  // for the 150 lines.
  std::vector<uint16_t> planar = yPlane;
  planar.insert(planar.end(), uPlane.begin(), uPlane.end());
  planar.insert(planar.end(), vPlane.begin(), vPlane.end());
  WriteRaw("in.raw", planar);
  const int count = int(lines.size());
  for (bool sd : {true, false}) {
    SCOPED_TRACE(Matrix(sd));
    const std::string filter =
        std::string("in_color_matrix=") + Matrix(sd) + ":in_range=tv:out_range=pc";
    Scale("yuv422p10le", count, filter, "bgra");
    const auto ref8 = ReadRaw<uint8_t>("out.raw");
    // This run overwrites out.raw, which is why the 8-bit reference is already in ref8.
    Scale("yuv422p10le", count, filter, "gbrp10le");
    const auto ref10 = ReadRaw<uint16_t>("out.raw");
    ASSERT_EQ(ref8.size(), size_t(count) * kWidth * 4);
    ASSERT_EQ(ref10.size(), size_t(count) * kWidth * 3);
    const size_t plane = size_t(count) * kWidth;  // planes G, B, R
    std::vector<RGBAlphaPixel> ours8(kWidth);
    std::vector<RGBAlpha10BitPixel> ours10(kWidth);
    for (int l = 0; l < count; ++l) {
      ConvertLinetoRGB(lines[size_t(l)].data(), ours8.data(), kWidth, sd);
      ConvertLineto10BitRGB(lines[size_t(l)].data(), ours10.data(), kWidth, sd);
      const uint8_t* t8 = ref8.data() + (size_t(l) * kWidth + kProbe) * 4;
      EXPECT_NEAR(ours8[kProbe].blue, t8[0], 2) << "line " << l;
      EXPECT_NEAR(ours8[kProbe].green, t8[1], 2) << "line " << l;
      EXPECT_NEAR(ours8[kProbe].red, t8[2], 2) << "line " << l;
      // Each plane holds 2400 samples, so the same offset is used three times: plain for green,
      // plus 2400 for blue and plus 4800 for red.
      const size_t at = size_t(l) * kWidth + kProbe;
      EXPECT_NEAR(ours10[kProbe].green, ref10[at], 2) << "line " << l;
      EXPECT_NEAR(ours10[kProbe].blue, ref10[plane + at], 2) << "line " << l;
      EXPECT_NEAR(ours10[kProbe].red, ref10[2 * plane + at], 2) << "line " << l;
    }
  }
}

TEST_F(LineConvertFfmpeg, RgbToEightAndTenBitYCbCr) {
  // Five levels per colour give 125 combinations, one flat line of 16 pixels for each.
  const int levels[] = {0, 50, 128, 200, 255};
  std::vector<RGBAlphaPixel> frame;
  for (int r : levels)
    for (int g : levels)
      for (int b : levels)
        frame.insert(frame.end(), kWidth, RGBAlphaPixel{uint8_t(b), uint8_t(g), uint8_t(r), 255});
  const int count = int(frame.size()) / kWidth;
  WriteRaw("in.raw", frame);
  for (bool sd : {true, false}) {
    SCOPED_TRACE(Matrix(sd));
    const std::string filter = std::string("out_color_matrix=") + Matrix(sd) + ":out_range=tv";
    Scale("bgra", count, filter, "uyvy422");
    const auto ref8 = ReadRaw<uint8_t>("out.raw");
    Scale("bgra", count, filter, "yuv422p10le");
    const auto ref10 = ReadRaw<uint16_t>("out.raw");
    ASSERT_EQ(ref8.size(), size_t(count) * kWidth * 2);
    ASSERT_EQ(ref10.size(), size_t(count) * kWidth * 2);
    // The reference has 2000 luma samples followed by 1000 Cb and 1000 Cr, since two pixels share
    // a chroma pair.
    const size_t yPlane = size_t(count) * kWidth, cPlane = yPlane / 2;
    std::vector<uint8_t> ours8(kWidth * 2);
    std::vector<uint16_t> ours10(kWidth * 2);
    for (int l = 0; l < count; ++l) {
      const RGBAlphaPixel* line = frame.data() + size_t(l) * kWidth;
      ConvertLineToYCbCr422(line, ours8.data(), kWidth, 0, sd);
      ConvertLineToYCbCr422(line, ours10.data(), kWidth, 0, sd);
      const uint8_t* t8 = ref8.data() + size_t(l) * kWidth * 2;
      // The four bytes from 2 * kProbe on are the Cb, Y, Cr, Y of pixels 6 and 7, so this covers
      // the whole pair.
      for (int s = 0; s < 4; ++s)
        EXPECT_NEAR(ours8[size_t(2 * kProbe + s)], t8[2 * kProbe + s], 2)
            << "line " << l << " sample " << s;
      const size_t pair = size_t(l) * (kWidth / 2) + kProbe / 2;
      EXPECT_NEAR(ours10[2 * kProbe + 1], ref10[size_t(l) * kWidth + kProbe], 2) << "line " << l;
      EXPECT_NEAR(ours10[2 * kProbe], ref10[yPlane + pair], 2) << "line " << l;
      EXPECT_NEAR(ours10[2 * kProbe + 2], ref10[yPlane + cPlane + pair], 2) << "line " << l;
    }
  }
}

}  // namespace
