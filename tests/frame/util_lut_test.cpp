// The colour LUT: the effect operations on its three 10-bit curves, and
// the tables it exports for the preview and, word for word, for the card.
#include "frame/util_lut.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A LUT opened and reset, as the compositor makes one.
struct Lut : CUtilLut {
  // Open comes before Reset because a LUT that was never opened ignores its operations; Reset then
  // gives the straight 0 to 1023 curves the tests start from.
  Lut() {
    Open();
    Reset();
  }
  // Fetches the three curve pointers on every call, so it sees the latest operation. Channel is 0
  // to 2 and level 0 to 1023; neither is checked.
  float At(int channel, int level) {
    float* c[3];
    QueryBasePointers(&c[0], &c[1], &c[2]);
    return c[channel][level];
  }
  // The words start as all ones so that one the export skips is noticed: a card word has bits 0 to
  // 5 and 16 to 21 clear and can't equal 0xFFFFFFFF.
  std::vector<uint32_t> CardWords() {
    std::vector<uint32_t> words(kQorLutBytes / 4, 0xFFFFFFFF);
    BuildQorLut(words.data(), kQorLutBytes);
    return words;
  }
};

// The card's word from two levels, built apart from the LUT's own code.
uint32_t CardWord(uint32_t even, uint32_t odd) { return (even & 0x3FF) << 6 | (odd & 0x3FF) << 22; }

TEST(UtilLut, ResetCurvesExportAsIdentity) {
  Lut lut;
  unsigned char r[256], g[256], b[256];
  lut.Build8Bit(r, g, b);
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(r[i] == i && g[i] == i && b[i] == i) << i;
  unsigned short r10[1024], g10[1024], b10[1024];
  lut.Build10Bit(r10, g10, b10);
  unsigned int r32[1024], g32[1024], b32[1024];
  lut.Build10Bit(r32, g32, b32);
  for (int i = 0; i < 1024; ++i) ASSERT_TRUE(r10[i] == i && b10[i] == i && g32[i] == unsigned(i));

  const std::vector<uint32_t> words = lut.CardWords();
  // Levels 0 and 1 share the first word, the odd one in the upper half: 1 << 22 is 4194304.
  EXPECT_EQ(words[0], 4194304u);
  EXPECT_EQ(words[1], (2u << 6) + (3u << 22));
  EXPECT_EQ(words[512], 4194304u);  // green starts over at level 0
  // The product is taken before the remainder, so each channel's 512 words count from level 0
  // again: k = 513 gives 1026 % 1024 = 2, the pair 2 and 3.
  for (int k = 0; k < 1536; ++k) ASSERT_EQ(words[k], CardWord(2 * k % 1024, 2 * k % 1024 + 1)) << k;
}

TEST(UtilLut, WeightCurvesSplitEveryLevel) {
  const float* s = CUtilLut::Shadows();
  const float* m = CUtilLut::Midtones();
  const float* h = CUtilLut::Highlights();
  EXPECT_FLOAT_EQ(s[0], 1.0f);
  EXPECT_FLOAT_EQ(h[1023], 1.0f);
  EXPECT_FLOAT_EQ(m[0], 0.0f);
  for (int i = 0; i < 1024; ++i) ASSERT_NEAR(s[i] + m[i] + h[i], 1.0f, 1e-5f) << i;
  // These compare addresses, not values: the three curves must lie back to back in one block, 1024
  // floats each.
  EXPECT_EQ(m, s + 1024);
  EXPECT_EQ(h, s + 2048);
}

TEST(UtilLut, ContrastFunction) {
  Lut lut;
  EXPECT_FLOAT_EQ(lut.ContrastFunction(100, 50, 511.5f), 0.0f);
  // A positive contrast c multiplies the distance from the pivot by 1 / (1 - c / 100): at 50, (300
  // - 511.5) x 2 + 511.5 = 88.5. The same sum gives -311.5 for 100 and 1288.5 for 900, hence the
  // clamped results around this line.
  EXPECT_FLOAT_EQ(lut.ContrastFunction(300, 50, 511.5f), 88.5f);
  EXPECT_FLOAT_EQ(lut.ContrastFunction(900, 50, 511.5f), 1023.0f);
  EXPECT_FLOAT_EQ(lut.ContrastFunction(321, 0, 511.5f), 321.0f);
  // At 100 that gain would be infinite, so the function becomes a step at the pivot: 0 below it,
  // 1023 above.
  EXPECT_FLOAT_EQ(lut.ContrastFunction(400, 100, 511.5f), 0.0f);
  EXPECT_FLOAT_EQ(lut.ContrastFunction(600, 100, 511.5f), 1023.0f);
  EXPECT_FLOAT_EQ(lut.ContrastFunction(300, -50, 400), 350.0f);  // 0.5 x 300 + 0.5 x 400
  EXPECT_FLOAT_EQ(lut.ContrastFunction(77, -100, 400), 400.0f);
  // Contrast beyond 100 either way yields 0 whatever the level and pivot.
  EXPECT_FLOAT_EQ(lut.ContrastFunction(77, 150, 400), 0.0f);
  EXPECT_FLOAT_EQ(lut.ContrastFunction(77, -150, 400), 0.0f);
}

TEST(UtilLut, GammaBalanceArithmeticAndInvert) {
  {
    Lut lut;
    // Gamma is given in tenths, so 10 is an exponent of 1 and 20 squares the level: 1024 x (512 /
    // 1024)^2 = 256.
    float p[1] = {10};
    lut.ApplyGamma(p);
    for (int i = 0; i < 1024; i += 7) ASSERT_NEAR(lut.At(1, i), i, 1e-3) << i;
    float q[1] = {20};
    lut.ApplyGamma(q);
    EXPECT_NEAR(lut.At(0, 512), 256.0f, 1e-3);
  }
  {
    Lut lut;
    float unity[3] = {255, 255, 255};
    lut.ApplyBalance(unity);
    EXPECT_EQ(lut.At(2, 700), 700.0f);
    // A gain of 255 is unity, so these double red, halve green and clear blue. Level 511 is the
    // last that doubles without clamping, to 1022; 512 would reach 1024.
    float gains[3] = {510, 127.5f, 0};
    lut.ApplyBalance(gains);
    EXPECT_EQ(lut.At(0, 300), 600.0f);
    EXPECT_EQ(lut.At(0, 511), 1022.0f);
    EXPECT_EQ(lut.At(0, 512), 1023.0f);
    EXPECT_EQ(lut.At(1, 800), 400.0f);
    EXPECT_EQ(lut.At(2, 800), 0.0f);
  }
  // Arithmetic on entry 600 with red 255 (1023), green 51 (204.6), blue 0.
  struct Case {
    int op;
    float red, green, blue;
  } cases[] = {
      // clang-format off
      {0, 600 & 1023, 600 & 204, 0},  {1, 1023, 600 | 204, 600},   {2, 600 ^ 1023, 600 ^ 204, 600},
      {3, 1023, 804, 600},            {4, 0, 396, 600},            {6, 600, 204.6f, 0},
      {7, 1023, 600, 600},            {8, 0, 600, 600},            {9, 600, 0, 0},
      {11, 600, 600 * 204.6f / 1023, 0}, {10, 600, 600, 600},      {99, 600, 600, 600},
      // clang-format on
  };
  // Operations change the curves in place, so each case needs its own LUT. The bitwise, add and
  // subtract cases use the colour cut to a whole number (600 + 204 = 804), while minimum and
  // multiply keep 204.6. Codes 10 and 99 leave the entry at 600.
  for (const Case& c : cases) {
    Lut lut;
    float p[4] = {float(c.op), 255, 51, 0};
    lut.ApplyArithmetic(p);
    EXPECT_NEAR(lut.At(0, 600), c.red, 1e-2) << c.op;
    EXPECT_NEAR(lut.At(1, 600), c.green, 1e-2) << c.op;
    EXPECT_NEAR(lut.At(2, 600), c.blue, 1e-2) << c.op;
  }
  {
    Lut lut;
    float blend[4] = {5, 0, 255, 0};  // f = 1 for red, 0 for green (full invert)
    lut.ApplyArithmetic(blend);
    // A colour of 0 keeps the level and 255 inverts it fully, so green 100 becomes 1023 - 100 =
    // 923.
    EXPECT_NEAR(lut.At(0, 100), 100, 1e-3);
    EXPECT_NEAR(lut.At(1, 100), 923, 1e-3);
  }
  {
    Lut lut;
    float none[2] = {3, 0};
    lut.ApplyInvert(none);
    EXPECT_EQ(lut.At(0, 10), 10.0f);
    // The first value picks what is inverted: 1 takes green and spares red, while 0 takes all
    // three channels. The second is how much of the original is kept, in percent.
    float greenOnly[2] = {1, 0};
    lut.ApplyInvert(greenOnly);
    EXPECT_EQ(lut.At(0, 10), 10.0f);
    EXPECT_EQ(lut.At(1, 10), 1013.0f);
    float keep[2] = {0, 100};
    lut.ApplyInvert(keep);
    // Blue is read here because green was already inverted above; without the 100, this entry
    // would be 1013.
    EXPECT_EQ(lut.At(2, 10), 10.0f);
  }
}

TEST(UtilLut, FullInvertReachesTheCardWordForWord) {
  Lut lut;
  float invert[2] = {0, 0};
  lut.ApplyInvert(invert);
  for (int i = 0; i < 1024; i += 51) ASSERT_EQ(lut.At(1, i), 1023.0f - i);
  const std::vector<uint32_t> words = lut.CardWords();
  for (int k = 0; k < 1536; ++k)
    ASSERT_EQ(words[k], CardWord(1023 - 2 * k % 1024, 1023 - (2 * k % 1024 + 1))) << k;
  // A block smaller than the layout is left as it is.
  std::vector<uint32_t> shortBlock(CUtilLut::kQorLutBytes / 4, 0xFFFFFFFF);
  // Only the stated size is short. The buffer itself has full length, so a write that ignored the
  // size would stay in bounds and show in the comparison.
  lut.BuildQorLut(shortBlock.data(), CUtilLut::kQorLutBytes - 4);
  EXPECT_EQ(shortBlock, std::vector<uint32_t>(CUtilLut::kQorLutBytes / 4, 0xFFFFFFFF));
  unsigned char r[256], g[256], b[256];
  lut.Build8Bit(r, g, b);
  EXPECT_EQ(r[0], 255);
  EXPECT_EQ(g[255], 0);  // entry 1020 is 3, a quarter of it 0
  // The 8-bit table takes every fourth entry and drops the fraction: entry 400 is 623, and 623 / 4
  // = 155.75 gives 155.
  EXPECT_EQ(b[100], 155);
}

TEST(UtilLut, GammaAndBalanceChainReachesTheCardWordForWord) {
  // The compositor applies one operation per effect in order; the card gets
  // the final curves. Expected levels are computed here from the formulas.
  Lut lut;
  float gamma[1] = {15};
  float balance[3] = {200, 255, 300};
  lut.ApplyGamma(gamma);
  lut.ApplyBalance(balance);
  const float gains[3] = {200, 255, 300};
  // Keeps the clamp between the two operations and cuts to a whole number only at the end. Red at
  // level 512 is 362.04 after gamma and 283.95 after balance, so the card gets 283, not 284.
  // Because of that cut, a tiny change in precision or order here can alter a word.
  auto expected = [&](int channel, int level) {
    float y = static_cast<float>(1024.0 * std::pow(level / 1024.0, 1.5));
    y = std::min(y, 1023.0f);
    y = std::min(std::max(y * gains[channel] / 255.0f, 0.0f), 1023.0f);
    return static_cast<uint32_t>(y);
  };
  const std::vector<uint32_t> words = lut.CardWords();
  for (int k = 0; k < 1536; ++k) {
    const int channel = k / 512, level = 2 * (k % 512);
    ASSERT_EQ(words[k], CardWord(expected(channel, level), expected(channel, level + 1))) << k;
  }
}

TEST(UtilLut, LogMapsTheFilmRangeOntoTheFullRange) {
  std::array<float, 24> p{};
  p[1] = 95, p[2] = 685, p[3] = 1.7f, p[4] = 0.6f;
  // The parameters are a master group from index 1 and one group per channel from 6, 12 and 18,
  // each starting with the black and white levels.
  for (int base : {6, 12, 18}) p[base] = 95, p[base + 1] = 685, p[base + 2] = 1, p[base + 3] = 0.6f;
  Lut toLinear;
  p[0] = 0;
  toLinear.ApplyLog(p.data());
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(toLinear.At(c, 685), 1023, 0.05) << c;
    EXPECT_NEAR(toLinear.At(c, 95), 0, 0.05) << c;
    EXPECT_EQ(toLinear.At(c, 40), 0.0f) << c;
    EXPECT_EQ(toLinear.At(c, 900), 1023.0f) << c;  // above white: clamped
  }
  EXPECT_LT(toLinear.At(0, 300), toLinear.At(0, 400));
  // Linear to log undoes it inside the film range.
  p[0] = 1;
  // Runs on the curves the first pass left, so the result is the round trip. Levels outside 95 to
  // 685 were clamped and can't come back, which is why the loop stays within 120 to 679.
  toLinear.ApplyLog(p.data());
  for (int i = 120; i < 680; i += 37) EXPECT_NEAR(toLinear.At(1, i), i, 0.5) << i;
}

TEST(UtilLut, NeutralZoneOperationsLeaveTheCurves) {
  std::array<float, 80> gamma{};
  std::array<float, 80> brightness{};
  for (int z = 0; z <= 3; ++z)
    for (int c = 0; c <= 3; ++c) {
      // Four zones of 20 floats, each with four groups of 5: zone or group 0 acts on all, groups 1
      // to 3 on one channel. In the gamma block, offsets 1, 2 and 3 hold gamma, gain and offset.
      // The highest index used is 78.
      const int at = 20 * z + 5 * c;
      gamma[at + 1] = 1, gamma[at + 2] = 1, gamma[at + 3] = 0;
      brightness[at + 1] = 0, brightness[at + 2] = 0, brightness[at + 3] = 0.5f;
    }
  std::array<float, 24> balance{};
  Lut lut;
  lut.ApplyGamma2(gamma.data());
  for (int i = 0; i < 1024; i += 13) ASSERT_NEAR(lut.At(0, i), i, 0.05) << i;
  lut.ApplyBalance2(balance.data());
  for (int i = 0; i < 1024; i += 13) ASSERT_NEAR(lut.At(1, i), i, 0.05) << i;
  // A new LUT, because brightness truncates: a level the earlier operations left at 299.99 would
  // drop to 299.
  Lut fresh;
  fresh.ApplyBrightness2(brightness.data());
  for (int i = 0; i < 1024; ++i) {
    const float v = fresh.At(2, i);
    ASSERT_NEAR(v, i, 1.01) << i;
    ASSERT_LE(v, float(i) + 1e-3f) << i;  // levels are truncated first
  }
}

TEST(UtilLut, ZoneAndBrightnessOperationsMoveTheLevels) {
  {  // All-zone balance of +50 %: every level gains half.
    std::array<float, 24> balance{};
    balance[1] = 50;
    Lut lut;
    lut.ApplyBalance2(balance.data());
    // The value is a percentage added to unity: 400 x 1.5 = 600, while 1000 would reach 1500 and
    // is clamped.
    EXPECT_NEAR(lut.At(0, 400), 600, 0.1);
    EXPECT_EQ(lut.At(2, 1000), 1023.0f);
  }
  {  // Red gain 2 on every zone in the gamma operation.
    std::array<float, 80> gamma{};
    for (int z = 0; z <= 3; ++z)
      for (int c = 0; c <= 3; ++c) gamma[20 * z + 5 * c + 1] = 1, gamma[20 * z + 5 * c + 2] = 1;
    // Zone 0, group 1, gain: red alone doubles, in all zones.
    gamma[5 + 2] = 2;
    Lut lut;
    lut.ApplyGamma2(gamma.data());
    EXPECT_NEAR(lut.At(0, 300), 600, 0.1);
    EXPECT_NEAR(lut.At(1, 300), 300, 0.1);
  }
  {  // An offset below black with a gamma keeps the darkest levels black.
    std::array<float, 80> gamma{};
    for (int z = 0; z <= 3; ++z)
      for (int c = 0; c <= 3; ++c) gamma[20 * z + 5 * c + 1] = 1, gamma[20 * z + 5 * c + 2] = 1;
    gamma[1] = 1.5f;
    // The offset is in percent of 1023, here -102.3. Level 50 becomes negative, and a fractional
    // power of a negative number is NaN, so it has to be held at 0 before the power is taken.
    // Level 600 ends near 633.
    gamma[3] = -10;
    Lut lut;
    lut.ApplyGamma2(gamma.data());
    EXPECT_EQ(lut.At(0, 0), 0.0f);
    EXPECT_EQ(lut.At(1, 50), 0.0f);
    EXPECT_NEAR(lut.At(2, 600), 1024 * std::pow((600 - 102.3) / 1024, 1 / 1.5), 0.5);
  }
  {  // Brightness +100 with no contrast: whiteLevel x 0.004 added.
    Lut lut;
    float p[2] = {100, 0};
    lut.ApplyBrightness(p);
    EXPECT_NEAR(lut.At(0, 500), 500 + 1023 * 0.004f, 1e-3);
  }
}

TEST(UtilLut, CopyTakesTheTableAndWhiteLevel) {
  Lut source;
  float invert[2] = {0, 0};
  source.ApplyInvert(invert);
  source.SetWhiteLevel(940);
  CUtilLut copy;
  // The target was never opened, so Copy itself has to provide its table. Null is accepted for
  // curve pointers the caller doesn't want.
  copy.Copy(&source);
  EXPECT_EQ(copy.QueryWhiteLevel(), 940.0f);
  float* r;
  copy.QueryBasePointers(&r, nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[0], 1023.0f);
  source.Reset();
  EXPECT_EQ(r[0], 1023.0f);  // deep
  // Copying from null changes nothing: entry 5 is still the inverted 1023 - 5, read through the
  // pointer taken earlier.
  copy.Copy(nullptr);
  EXPECT_EQ(r[5], 1018.0f);
  // A LUT that was never opened: operations and exports do nothing.
  CUtilLut closed;
  float gamma[1] = {20};
  closed.ApplyGamma(gamma);
  unsigned char t[256];
  // Identity curves would put 100 in entry 100, so a remaining 7 shows that nothing was written.
  std::memset(t, 7, sizeof t);
  closed.Build8Bit(t, t, t);
  EXPECT_EQ(t[100], 7);
}

}  // namespace
