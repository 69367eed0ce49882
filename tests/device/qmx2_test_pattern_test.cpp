// Test patterns rendered into the software card: settings, the shapes the
// computed patterns must have, the stored family's levels and layouts, the
// paths into the card (DMA, mapped frame buffer, caller's buffer) and every
// way a render can fail.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "test_pattern_fixture.h"

namespace {

// Renders test patterns into the simulated card and checks single samples, whole frames, the call
// log and the registers. A test picks settings on pattern_, calls DownloadTestPattern, takes the
// result with Frame() and has Samples() unpack a line of 10-bit words into Cb, Y, Cr, Y order.
// Luma of pixel x is thus at 2x + 1, and the chroma of its pair at 4(x / 2) and two further on.
// Settings stay on pattern_ between renders, and ClearFrame() keeps an earlier picture from
// passing for a new one. Line pitch here counts 32-bit words: 5120 bytes a line.
constexpr uint32_t k1080Pitch = 1280;

TEST_F(TestPatternTest, SettingsAndTheList) {
  // The order matters as much as the names: a pattern's position in this list is the number that
  // DownloadTestPattern takes.
  const std::vector<const char*>& list = pattern_->GetTestPatternList();
  const char* names[] = {"100% ColorBars", "75% ColorBars", "Ramp",       "Multiburst",
                         "Linesweep",      "Check Field",   "Flat Field", "Multi Pattern",
                         "Black",          "Border",        "Slant Ramp", "Vertical Sweep",
                         "Zone Plate"};
  ASSERT_EQ(list.size(), 13u);
  for (size_t i = 0; i < 13; ++i) EXPECT_STREQ(list[i], names[i]);
  EXPECT_EQ(pattern_->GetSignalMask(), 7);
  EXPECT_EQ(pattern_->GetTestPatternFrameBufferFormat(), QMX2_FBF_10BIT_YCBCR);
  EXPECT_TRUE(pattern_->GetDMAEnable());
  EXPECT_TRUE(pattern_->GetFlipEnable());
  EXPECT_FALSE(pattern_->GetDualLinkTestPatternOutputEnable());
  // A channel value of 3 does not stick; channel 1 is what the getter reports afterwards.
  pattern_->SetChannel(QMX2Channel(3));
  EXPECT_EQ(pattern_->GetChannel(), QMX2_CHANNEL1);
  pattern_->SetChannel(QMX2_CHANNEL2);
  EXPECT_EQ(pattern_->GetChannel(), QMX2_CHANNEL2);
  // Three bits of the mask are kept: bit 0 for luma, bit 1 for Cb, bit 2 for Cr. 0xFFF9 ends in
  // 001, so luma alone remains.
  pattern_->SetSignalMask(0xFFF9);
  EXPECT_EQ(pattern_->GetSignalMask(), 1);
}

TEST_F(TestPatternTest, PatternsAreFoundByExactName) {
  UseFormat(QMX2_FORMAT_720p_5994);
  ASSERT_TRUE(pattern_->DownloadTestPattern(12));
  const std::vector<uint32_t> byNumber = Frame();
  // Without this the comparison below would pass on the picture already in the frame.
  ClearFrame();
  ASSERT_TRUE(pattern_->DownloadTestPattern("Zone Plate"));
  EXPECT_EQ(Frame(), byNumber);
  ClearFrame();
  // Neither a different case nor a mere beginning of a name matches, and a null name is refused as
  // well. The frame was cleared just before, so one check at the end covers all three.
  EXPECT_FALSE(pattern_->DownloadTestPattern("zone plate"));
  EXPECT_FALSE(pattern_->DownloadTestPattern("Zone"));
  EXPECT_FALSE(pattern_->DownloadTestPattern(static_cast<const char*>(nullptr)));
  EXPECT_EQ(Frame(), std::vector<uint32_t>(byNumber.size(), 0)) << "nothing rendered";
}

TEST_F(TestPatternTest, PatternNumbersAbove12RenderNothingAndFail) {
  cardsim::ClearCallLog();
  // 13 is the first number past the list and 0xFFFF the largest the parameter holds. The empty
  // call log shows that they are turned away before any transfer.
  EXPECT_FALSE(pattern_->DownloadTestPattern(uint16_t(13)));
  EXPECT_FALSE(pattern_->DownloadTestPattern(uint16_t(0xFFFF)));
  EXPECT_TRUE(cardsim::CallsOf(CARDSIM_METHOD_DMA_TRANSFER, board_).empty());
}

// The 10-bit slant ramp climbs one code a pixel, repeats after 877 pixels
// and moves one pixel a line.
TEST_F(TestPatternTest, SlantRampRepeatsAfter877PixelsAndShiftsALine) {
  ASSERT_TRUE(pattern_->DownloadTestPattern(10));
  const std::vector<uint32_t> frame = Frame();
  for (uint32_t n : {0u, 1u, 500u, 1079u}) {
    const std::vector<uint16_t> line = Samples(frame, n, 1920, k1080Pitch);
    // The last line has no successor, so it is paired with itself to stay inside the frame, and
    // the comparison below is skipped for it.
    const std::vector<uint16_t> next = Samples(frame, n + (n < 1079 ? 1 : 0), 1920, k1080Pitch);
    // The bound keeps x + 877 inside the line, and the step of 97 samples it without checking
    // every pixel.
    for (uint32_t x = 0; x + 877 < 1920; x += 97) {
      const uint16_t y = line[2 * x + 1];
      EXPECT_EQ(y, 64 + (n % 876 + x) % 877) << n << " " << x;
      EXPECT_EQ(line[2 * (x + 877) + 1], y);
      if (n < 1079) {
        EXPECT_EQ(next[2 * x + 1], line[2 * (x + 1) + 1]);
      }
    }
  }
}

TEST_F(TestPatternTest, BorderEdgesFollowTheSignalMask) {
  // All components first, then luma alone. The second render draws over the first, so the chroma
  // must be put back to 512.
  for (uint16_t mask : {uint16_t(7), uint16_t(1)}) {
    SCOPED_TRACE(mask);
    pattern_->SetSignalMask(mask);
    ASSERT_TRUE(pattern_->DownloadTestPattern(9));
    const std::vector<uint32_t> frame = Frame();
    const std::vector<uint16_t> top = Samples(frame, 0, 1920, k1080Pitch);
    const std::vector<uint16_t> edge = Samples(frame, 500, 1920, k1080Pitch);
    // The border has its own chroma, 448 and 960; a component that is masked out falls back to the
    // neutral 512.
    const uint16_t y = 940, cb = mask & 2 ? 448 : 512, cr = mask & 4 ? 960 : 512;
    EXPECT_EQ(top[1000 * 2 + 1], y);
    EXPECT_EQ(top[1000 * 2], cb);
    EXPECT_EQ(edge[0], cb);
    EXPECT_EQ(edge[1], y);
    EXPECT_EQ(edge[2], cr);
    EXPECT_EQ(edge[1001], 64) << "inside is black";
    EXPECT_EQ(edge[3839], y);
    // Sample 3837 is the luma of pixel 1918. With chroma on, the right edge covers the whole last
    // pair, since two pixels share one Cb and Cr; with luma alone it is one pixel wide.
    EXPECT_EQ(edge[3837], mask == 1 ? 64 : y) << "second-to-last luma";
    EXPECT_EQ(Samples(frame, 1079, 1920, k1080Pitch)[101], y);
  }
}

// One expected sample: pixel counts luma positions, while cb and cr are those of the pair the
// pixel belongs to.
struct LevelCase {
  const char* name;
  uint16_t pattern;
  uint32_t line;
  uint32_t pixel;
  uint16_t cb, y, cr;
};

// Levels of the stored family in 1080, at the middle of each run.
TEST_F(TestPatternTest, StoredPatternsCarryTheirLevels) {
  // Bars are 1920 / 8 = 240 pixels wide, so their middles lie at 120, 360 and so on. Cases of one
  // pattern stand together because the loop renders again whenever the pattern changes.
  const LevelCase cases[] = {
      {"100% white", 0, 540, 120, 512, 940, 512},
      {"100% yellow", 0, 540, 360, 64, 877, 553},
      {"100% cyan", 0, 540, 600, 615, 754, 64},
      {"100% green", 0, 540, 840, 167, 690, 105},
      {"100% magenta", 0, 540, 1080, 857, 314, 919},
      {"100% red", 0, 540, 1320, 409, 250, 960},
      {"100% blue", 0, 540, 1560, 960, 127, 471},
      {"100% black", 0, 540, 1800, 512, 64, 512},
      {"75% yellow", 1, 10, 360, 176, 674, 543},
      {"75% blue", 1, 10, 1560, 848, 111, 481},
      {"check C' line 0", 5, 0, 100, 768, 408, 768},
      {"check C line 1", 5, 1, 0, 768, 408, 768},
      {"check C", 5, 300, 960, 768, 408, 768},
      {"check D", 5, 543, 960, 512, 272, 512},
      {"check D last", 5, 1079, 1900, 512, 272, 512},
      {"flat", 6, 700, 1000, 512, 502, 512},
      {"multi bars 100%", 7, 100, 360, 64, 877, 553},
      {"multi bars 75%", 7, 300, 360, 176, 674, 543},
      {"multi PLUGE grey", 7, 1000, 480, 512, 502, 512},
      {"multi PLUGE 4", 7, 1000, 1040, 512, 4, 512},
      {"multi PLUGE 64", 7, 1000, 1360, 512, 64, 512},
      {"multi PLUGE 124", 7, 1000, 1680, 512, 124, 512},
      {"ramp start", 2, 5, 0, 64, 64, 64},
      {"ramp end", 2, 5, 1918, 960, 940, 960},
  };
  // Not a valid pattern number, so the first case is sure to render.
  uint16_t rendered = 0xFFFF;
  std::vector<uint32_t> frame;
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.pattern != rendered) {
      ASSERT_TRUE(pattern_->DownloadTestPattern(c.pattern));
      frame = Frame();
      rendered = c.pattern;
    }
    const std::vector<uint16_t> line = Samples(frame, c.line, 1920, k1080Pitch);
    // Each pair takes four samples. Pixel 1320 gives 2640 for Cb, 2641 for its luma and 2642 for
    // Cr; an odd pixel finds the chroma of the even one before it.
    const uint32_t pair = c.pixel / 2 * 4;
    EXPECT_EQ(line[pair], c.cb);
    EXPECT_EQ(line[2 * c.pixel + 1], c.y);
    EXPECT_EQ(line[pair + 2], c.cr);
  }
  // C' differs from C in its first luma sample only.
  ASSERT_TRUE(pattern_->DownloadTestPattern(5));
  frame = Frame();
  EXPECT_EQ(Samples(frame, 0, 1920, k1080Pitch)[1], 400);
  EXPECT_EQ(Samples(frame, 1, 1920, k1080Pitch)[1], 408);
  EXPECT_EQ(Samples(frame, 2, 1920, k1080Pitch)[1], 400);
}

TEST_F(TestPatternTest, SignalMaskBlacksOutTheOtherComponents) {
  pattern_->SetSignalMask(1);
  // A plain 0 would convert equally well to a number and to a null name; the cast selects the
  // overload that takes a number.
  ASSERT_TRUE(pattern_->DownloadTestPattern(uint16_t(0)));
  const std::vector<uint16_t> line = Samples(Frame(), 540, 1920, k1080Pitch);
  // Stepping by pairs makes 2x the Cb and 2x + 2 the Cr sample, so all chroma of the line is
  // covered.
  for (uint32_t x = 0; x < 1920; x += 2) {
    EXPECT_EQ(line[2 * x], 512);
    EXPECT_EQ(line[2 * x + 2], 512);
  }
  // Pixel 360 lies in the yellow bar, whose luma is 877 with or without chroma.
  EXPECT_EQ(line[2 * 360 + 1], 877) << "luma stays";
}

TEST_F(TestPatternTest, AncillaryLinesAreBlackAndThePictureStartsBelowThem) {
  UseFormat(QMX2_FORMAT_1080i_5994, QMX2_FG_1920x1112);
  uint32_t width = 0, lines = 0, pitch = 0, first = 0;
  // The size covers the ancillary lines too. The picture takes 1080 of the 1112 lines, which puts
  // its first line at 1112 - 1080 = 32.
  EXPECT_EQ(pattern_->GetPatternBufferSize(&width, &lines, &pitch, &first), 1112u * 5120);
  EXPECT_EQ(width, 1920u);
  EXPECT_EQ(lines, 1112u);
  EXPECT_EQ(pitch, 5120u);
  EXPECT_EQ(first, 32u);
  ASSERT_TRUE(pattern_->DownloadTestPattern(6));
  const std::vector<uint32_t> frame = Frame();
  EXPECT_EQ(Samples(frame, 31, 1920, k1080Pitch)[1001], 64);
  EXPECT_EQ(Samples(frame, 32, 1920, k1080Pitch)[1001], 502);
  EXPECT_EQ(Samples(frame, 1111, 1920, k1080Pitch)[1001], 502);
}

TEST_F(TestPatternTest, BlackIsBlackInEveryLayout) {
  for (QMX2FrameBufferFormat f :
       {QMX2_FBF_10BIT_YCBCR, QMX2_FBF_8BIT_YCBCR, QMX2_FBF_ARGB, QMX2_FBF_48BIT_RGB}) {
    SCOPED_TRACE(f);
    ClearFrame();
    // RGB black is all zeros, the same as a cleared frame, so the start of the frame is filled
    // with other bytes to show that black is really written.
    std::memset(cardsim::FrameMemory(board_), 0x5A, 1 << 20);
    pattern_->SetTestPatternFrameBufferFormat(f);
    ASSERT_TRUE(pattern_->DownloadTestPattern(8));
    const std::vector<uint32_t> frame = Frame();
    if (f == QMX2_FBF_10BIT_YCBCR) {
      const std::vector<uint16_t> line = Samples(frame, 0, 1920, k1080Pitch);
      for (uint32_t s = 0; s < 3840; ++s) EXPECT_EQ(line[s], s % 2 ? 64 : 512);
    } else if (f == QMX2_FBF_8BIT_YCBCR) {
      const auto* b = reinterpret_cast<const uint8_t*>(frame.data());
      // The 8-bit levels are the 10-bit ones divided by four: 512 becomes 128 and 64 becomes 16,
      // with chroma at the even bytes.
      for (uint32_t s = 0; s < 3840; ++s) EXPECT_EQ(b[s], s % 2 ? 16 : 128);
    } else {
      // Black in the RGB layouts means zero in the alpha byte as well. ASSERT stops at the first
      // wrong word, where EXPECT could report millions.
      for (uint32_t w : frame) ASSERT_EQ(w, 0u);
    }
  }
}

// Without the page flip, black goes to the frame on output.
TEST_F(TestPatternTest, BlackWithoutFlipGoesToTheOutputFrame) {
  pattern_->SetFlipEnable(false);
  cardsim::SetRegister(board_, 3, 2);  // channel 1 output frame
  ASSERT_TRUE(pattern_->DownloadTestPattern(8));
  const auto calls = cardsim::CallsOf(CARDSIM_METHOD_DMA_TRANSFER, board_);
  ASSERT_EQ(calls.size(), 1u);
  // The transfer must go to the frame named in register 3, and that register must still name it
  // afterwards.
  EXPECT_EQ(calls[0].scalarsIn[2], 2u) << "frame";
  EXPECT_EQ(calls[0].scalarsIn[0], 7u) << "engine";
  EXPECT_EQ(cardsim::GetRegister(board_, 3), 2u) << "no page flip";
}

// The picture the mapped frame buffer gets is the one DMA delivers; the
// caller's buffer gets it too, without the card being touched.
TEST_F(TestPatternTest, EveryPathDeliversTheSamePicture) {
  UseFormat(QMX2_FORMAT_720p_5994);
  pattern_->SetTestPatternFrameBufferFormat(QMX2_FBF_RGBA);
  ASSERT_TRUE(pattern_->DownloadTestPattern(11));
  const std::vector<uint32_t> byDma = Frame();
  ClearFrame();
  // Switches to the mapped frame buffer. The empty DMA log below proves that the second picture
  // really took the other path.
  pattern_->SetDMAEnable(false);
  cardsim::ClearCallLog();
  ASSERT_TRUE(pattern_->DownloadTestPattern(11));
  EXPECT_EQ(Frame(), byDma);
  EXPECT_TRUE(cardsim::CallsOf(CARDSIM_METHOD_DMA_TRANSFER, board_).empty());

  pattern_->SetTestPatternFrameBufferFormat(QMX2_FBF_8BIT_YCBCR);
  const uint32_t ch1Control = cardsim::GetRegister(board_, 1);
  // Cleared before the format is set, so the check for no register writes covers the setter as
  // well as the render. The format is switched away and back so that the setter has a change to
  // make.
  cardsim::ClearCallLog();
  pattern_->SetTestPatternFrameBufferFormat(QMX2_FBF_RGBA);
  // The render call gets a bare pointer and no size, so the buffer must hold a whole frame; the
  // frame read earlier supplies the word count.
  std::vector<uint32_t> buffer(byDma.size());
  ASSERT_TRUE(pattern_->RenderTestPatternToBuffer(11, buffer.data()));
  EXPECT_EQ(buffer, byDma);
  EXPECT_EQ(cardsim::GetRegister(board_, 1), ch1Control);
  EXPECT_TRUE(cardsim::CallsOf(CARDSIM_METHOD_WRITE_REGISTER, board_).empty());

  ClearFrame();
  // DMA is still switched off from above when the finished buffer is sent to the card.
  ASSERT_TRUE(pattern_->DownloadTestPatternBuffer(buffer.data(), 0));
  EXPECT_EQ(Frame(), byDma);
}

TEST_F(TestPatternTest, RendersThatCannotBeDoneFail) {
  struct Case {
    const char* name;
    // Brings about the failure just before the render, on the freshly made pattern_.
    std::function<void()> arrange;
    uint16_t pattern;
  };
  const Case cases[] = {
      {"the DMA fails",
       [this] {
         cardsim::InjectFailure(board_, CARDSIM_METHOD_DMA_TRANSFER, CARDSIM_ERROR_GENERAL);
       },
       6},
      {"the frame buffer cannot be mapped",
       [this] {
         pattern_->SetDMAEnable(false);
         // An existing mapping would let the render go on without mapping again, and the planted
         // failure would never be met.
         pattern_->UnmapFrameBuffers();
         cardsim::InjectFailure(board_, cardsim::kTargetMapMemory, CARDSIM_ERROR_GENERAL, -1);
       },
       12},
      {"a compressed format",
       [this] { pattern_->SetTestPatternFrameBufferFormat(QMX2_FBF_PRORES); }, 10},
      {"48-bit RGB in the 2048-wide geometry",
       [this] {
         pattern_->SetFrameGeometry(QMX2_FG_2048x1080, false);
         pattern_->SetTestPatternFrameBufferFormat(QMX2_FBF_48BIT_RGB);
       },
       9},
      {"QRez in 525",
       [this] {
         UseFormat(QMX2_FORMAT_525_5994);
         pattern_->SetTestPatternFrameBufferFormat(QMX2_FBF_8BIT_QREZ);
       },
       0},
      {"an unknown standard", [this] { cardsim::SetRegister(board_, 0, 7 << 7); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object drops settings left by the case before, such as DMA being off or an unusual
    // format. The board is not rebuilt in this loop, so registers written by a case are not reset
    // here.
    pattern_ = std::make_unique<CQMX2TestPattern>(0, false, 0xCE, false, nullptr, QMX2_CHANNEL1);
    ASSERT_TRUE(pattern_->BoardOpened());
    ClearFrame();
    c.arrange();
    EXPECT_FALSE(pattern_->DownloadTestPattern(c.pattern));
    // Some failures are planted without a limit and would otherwise spill into the next case.
    cardsim::ClearFailures();
    // A sample from the start of the frame, 4096 words, which ClearFrame() had set to zero before
    // the attempt.
    for (uint32_t w : FrameWords(4096)) ASSERT_EQ(w, 0u) << "nothing drawn";
  }
}

// QRez holds the whole picture at half size: the eight bars across the
// whole width, on every one of the 540 lines.
TEST_F(TestPatternTest, QRezRendersTheWholePicture) {
  pattern_->SetTestPatternFrameBufferFormat(QMX2_FBF_8BIT_QREZ);
  // Half of 1920 by 1080 in each direction. The pitch is in bytes here, as the lines are addressed
  // through a byte pointer.
  uint32_t width = 0, lines = 0, pitch = 0;
  pattern_->GetPatternBufferSize(&width, &lines, &pitch, nullptr);
  ASSERT_EQ(width, 960u);
  ASSERT_EQ(lines, 540u);
  ClearFrame();
  ASSERT_TRUE(pattern_->DownloadTestPattern(uint16_t(0)));
  const std::vector<uint32_t> frame = Frame();
  const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data());
  // First, middle and last line. Bars are 960 / 8 = 120 pixels wide, so pixels 60, 420 and 900 are
  // the middles of the first, fourth and eighth bar.
  for (uint32_t n : {0u, 270u, 539u}) {
    const uint8_t* line = bytes + size_t(n) * pitch;
    // YUY2: luma at even bytes.
    EXPECT_EQ(line[2 * 60], 940 >> 2) << "white at the left, line " << n;
    EXPECT_EQ(line[2 * 420], 690 >> 2) << "green in the middle";
    EXPECT_EQ(line[2 * 900], 64 >> 2) << "black at the right";
  }
  ASSERT_TRUE(pattern_->DownloadTestPattern(5));
  const std::vector<uint32_t> check = Frame();
  const auto* c = reinterpret_cast<const uint8_t*>(check.data());
  EXPECT_EQ(c[2 * 10], 408 >> 2) << "line 0 is written";
  EXPECT_EQ(c[539 * pitch + 2 * 10], 272 >> 2) << "so is the last";
}

TEST_F(TestPatternTest, ZonePlateAndSweepShapes) {
  ASSERT_TRUE(pattern_->DownloadTestPattern(12));
  std::vector<uint32_t> frame = Frame();
  // 502 is halfway between 64 and 940, the value for a sine of 0.
  EXPECT_EQ(Samples(frame, 540, 1920, k1080Pitch)[2 * 960 + 1], 502) << "sin 0 at the centre";
  // Symmetric about the centre.
  EXPECT_EQ(Samples(frame, 540, 1920, k1080Pitch)[2 * 900 + 1],
            Samples(frame, 540, 1920, k1080Pitch)[2 * 1020 + 1]);
  // 40 lines above and below the centre, as the check before it takes 60 pixels to either side.
  EXPECT_EQ(Samples(frame, 500, 1920, k1080Pitch)[2 * 960 + 1],
            Samples(frame, 580, 1920, k1080Pitch)[2 * 960 + 1]);
  pattern_->SetSignalMask(0);
  ASSERT_TRUE(pattern_->DownloadTestPattern(12));
  frame = Frame();
  // With every component masked, luma rests at the middle level 502 and not at black, and chroma
  // at 512.
  for (uint16_t s : Samples(frame, 100, 1920, k1080Pitch)) EXPECT_TRUE(s == 502 || s == 512);

  // The mask is kept on pattern_, so it has to be restored before the sweep is rendered.
  pattern_->SetSignalMask(7);
  ASSERT_TRUE(pattern_->DownloadTestPattern(11));
  frame = Frame();
  // The marker strip: white every tenth of the picture, black between.
  EXPECT_EQ(Samples(frame, 0, 1920, k1080Pitch)[1], 940);
  EXPECT_EQ(Samples(frame, 108, 1920, k1080Pitch)[1], 940);
  EXPECT_EQ(Samples(frame, 109, 1920, k1080Pitch)[1], 740);
  EXPECT_EQ(Samples(frame, 110, 1920, k1080Pitch)[1], 260);
  EXPECT_EQ(Samples(frame, 150, 1920, k1080Pitch)[1], 64);
  // The top line carries half a cycle, from -pi/2 at the left towards +pi/2 at the right. At pixel
  // 1000 of 1920 the angle is about 0.065, just past the middle.
  EXPECT_EQ(
      Samples(frame, 0, 1920, k1080Pitch)[2 * 1000 + 1],
      CQMX2TestPattern::MakeSineWaveVideo(-1.5707963267949 + 3.1415926535898 * 1000 / 1920, false));
}

TEST_F(TestPatternTest, APictureIsCentredOnBlack) {
  std::vector<uint32_t> picture(100 * 50);
  // Each pixel gets its own value, and the high byte keeps even the first one from looking like
  // black.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = 0x01000000u + uint32_t(i);
  ASSERT_TRUE(
      pattern_->DownloadRGBPicture(reinterpret_cast<const char*>(picture.data()), 100, 50, 400));
  // The call switches the pattern object to the picture's format, which stays set afterwards.
  EXPECT_EQ(pattern_->GetTestPatternFrameBufferFormat(), QMX2_FBF_RGBA);
  const std::vector<uint32_t> frame = FrameWords(1920 * 1080);
  // This format takes one word a pixel, so a line is 1920 words here and not k1080Pitch.
  auto at = [&](uint32_t line, uint32_t x) { return frame[size_t(line) * 1920 + x]; };
  EXPECT_EQ(at(515, 910), picture[0]);
  EXPECT_EQ(at(564, 1009), picture[49 * 100 + 99]);
  EXPECT_EQ(at(514, 910), 0u);
  EXPECT_EQ(at(515, 909), 0u);
  EXPECT_EQ(at(565, 1009), 0u);
  EXPECT_EQ(at(515, 1010), 0u);
}

}  // namespace
