// The arithmetic of an export: which frames a time range holds, how many
// samples each frame carries, and the pixel aspect written. Exact integer
// arithmetic, so no frame or sample is lost to rounding.
#include "exporter/export_plan.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kTicks = 254016000000;  // the host's ticks per second

TEST(ExportPlan, ARangeKeepsItsLastFrameAtEveryRate) {
  // A range of n whole frames ends at n x the frame's ticks; it must count
  // n frames, also at the NTSC rates where floating point falls short.
  const Ratio rates[] = {{30000, 1001}, {24000, 1001}, {60000, 1001}, {15000, 1001},
                         {25, 1},       {30, 1},       {25, 2},       {1, 1}};
  for (const Ratio& r : rates) {
    const int64_t frameTicks = kTicks * r.denominator / r.numerator;
    for (int64_t n : {1, 30, 60, 48, 1799, 107892}) {
      EXPECT_EQ(FrameOfTime(n * frameTicks, kTicks, r), n) << r.numerator << "/" << r.denominator;
      EXPECT_EQ(FrameOfTime(n * frameTicks - 1, kTicks, r), n - 1);
    }
  }
  EXPECT_EQ(FrameOfTime(0, kTicks, {30000, 1001}), 0);
}

TEST(ExportPlan, SamplesFollowTheCadenceOfTheRate) {
  const Ratio ntsc{30000, 1001};
  // 1601.6 samples a frame at 48 kHz: 1602, 1601, 1602, 1601, 1602 counted
  // from time 0 (frame 0 ends at sample 1601.6, so it holds 1601).
  const int64_t first[] = {1601, 1602, 1601, 1602, 1602, 1601, 1602, 1601, 1602, 1602};
  int64_t total = 0;
  for (int64_t f = 0; f < 10; ++f) {
    EXPECT_EQ(SamplesOfFrame(f, 48000, ntsc), first[f]) << f;
  }
  // Over any span the counts add up to the exact share: 30000 frames of
  // 29.97 are 1001 s of sound.
  for (int64_t f = 0; f < 30000; ++f) total += SamplesOfFrame(f, 48000, ntsc);
  EXPECT_EQ(total, 48000 * 1001);
  // Frame 325 ends exactly on sample 520520; floating point lands just
  // below it and gives frame 324 a sample too few.
  EXPECT_EQ(SamplesOfFrame(324, 48000, ntsc), 520520 - 518918);
  EXPECT_EQ(SamplesOfFrame(7, 48000, {25, 1}), 1920);
  EXPECT_EQ(SamplesOfFrame(0, 96000, {1, 1}), 96000);
  EXPECT_EQ(MaxSamplesPerFrame(48000, ntsc), 1602);
  EXPECT_EQ(MaxSamplesPerFrame(96000, {1, 1}), 96000);
}

TEST(ExportPlan, AnamorphicSizesCarryTheirOwnPixelAspect) {
  struct Case {
    FrameSize size;
    Ratio chosen, written;
  };
  const Case cases[] = {
      {{1440, 1080}, {1, 1}, {4, 3}}, {{1440, 1080}, {4, 3}, {4, 3}},
      {{960, 720}, {1, 1}, {4, 3}},   {{1280, 1080}, {15, 10}, {3, 2}},
      {{1920, 1080}, {1, 1}, {1, 1}}, {{720, 486}, {10, 11}, {10, 11}},
  };
  for (const Case& c : cases) {
    const Ratio r = WrittenPixelAspect(c.size, c.chosen);
    EXPECT_EQ(r.numerator, c.written.numerator) << c.size.width << "x" << c.size.height;
    EXPECT_EQ(r.denominator, c.written.denominator) << c.size.width << "x" << c.size.height;
  }
}

TEST(ExportPlan, FrameFilesAreNumberedOnFromTheName) {
  struct Case {
    const wchar_t* fileName;
    int64_t frames;
    const wchar_t* name;  // the clip name without its number
    const wchar_t* startText;
    const wchar_t* lastFile;  // of frames - 1 files
  };
  const Case cases[] = {
      {L"shot0100", 49, L"shot", L"0100", L"/out/shot0147.dpx"},
      {L"shot", 49, L"shot", L"00", L"/out/shot47.dpx"},    // digits enough for the count
      {L"roll99", 4, L"roll", L"99", L"/out/roll101.dpx"},  // outgrows its digits
      {L"take_7", 2, L"take_", L"7", L"/out/take_7.dpx"},
  };
  for (const Case& c : cases) {
    const FrameFileNames names = PlanFrameFileNames(L"/out", c.fileName, L"dpx", c.frames);
    EXPECT_EQ(names.name, c.name);
    EXPECT_EQ(names.StartText(), c.startText);
    EXPECT_EQ(names.Name(c.frames - 2), c.lastFile);
  }
}

}  // namespace
