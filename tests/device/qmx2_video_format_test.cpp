// Video formats and frame buffers on the software card: what SetVideoFormat
// leaves in the registers (standard, geometry, rate, dual link, output
// timing, colour-space converter, LUT), the frame layout the card object
// keeps, vertical-ancillary geometries, frame numbers and frame memory.
#include <cstdint>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "device/qmx2_enum_strings.h"
#include "device/qmx2_signal_utils.h"

namespace {

using FormatTest = BoardTest;

// Takes a plain number so that loops can probe values with no enumerator. A value counts as a
// raster only if the standard lookup knows it.
bool NamesARaster(uint32_t f) {
  return GetQMX2StandardFromVideoFormat(QMX2VideoFormat(f)) != QMX2_STANDARD_UNKNOWN;
}

// The SD formats are the numbers 32 to 35, both ends included. The values on either side, 31 and
// 36, name no raster and are refused further down.
bool IsSD(uint32_t f) { return f >= 32 && f <= 35; }

// The boards whose behaviour differs: routing or not, offsets reset by
// table or a fixed timing word, colour correction and converters on one
// or two channels, frame sizes that change with the geometry.
const QMX2BoardID kBoards[] = {BOARD_ID_TAVI3,  BOARD_ID_TAVI2,  BOARD_ID_TAVIHS,
                               BOARD_ID_TAVILH, BOARD_ID_TAVILS, BOARD_ID_TAVI_HD22,
                               BOARD_ID_ZAZ,    BOARD_ID_VELL,   BOARD_ID_MARLO22};

// Each board is opened once and then taken through its formats in rising order, so every format
// after the first is set over the registers the previous one left. Most checks read the registers
// raw, which keeps them independent of the card's own getters.
TEST_F(FormatTest, EveryFormatABoardTakesRoundTripsWithItsSideEffects) {
  for (QMX2BoardID id : kBoards) {
    SCOPED_TRACE(QMX2BoardIDString(id));
    ASSERT_TRUE(Use(id));
    // Automatic gamma and matrix; the driver keeps SMPTE range as 2.
    Put(10027, 1);
    // These driver settings are written once per board, before the loop, so the converter and LUT
    // checks below also expect them to outlast each format change.
    Put(10026, 0);
    Put(10029, 2);
    int tried = 0;
    // Both filters are needed ahead of the ASSERT_TRUE on SetVideoFormat: the board must list the
    // format, and the format must have a standard, since one without a standard is refused.
    for (uint32_t f = 0; f < 80; ++f) {
      if (!QMX2BoardCanDoVideoFormat(id, QMX2VideoFormat(f)) || !NamesARaster(f)) continue;
      SCOPED_TRACE(QMX2VideoFormatString(QMX2VideoFormat(f)));
      ++tried;
      // The false asks for the timing not to be kept, which is why the nominal or fixed timing
      // word is expected below whatever the previous format had.
      ASSERT_TRUE(card_.SetVideoFormat(QMX2VideoFormat(f), false));
      QMX2VideoFormat back = QMX2_FORMAT_UNKNOWN;
      ASSERT_TRUE(card_.GetVideoFormat(&back));
      EXPECT_EQ(back, f);

      // Output timing: reset to the nominal timing on the boards that keep
      // it as offsets, the fixed word elsewhere.
      const uint32_t timing = Raw(14);
      // Register 14 holds the vertical timing in its upper 16 bits and the horizontal in its lower
      // 16. The offset starts at 7 so that a getter that succeeds without storing anything is
      // noticed.
      if (id == BOARD_ID_TAVIHS || id == BOARD_ID_TAVILH || id == BOARD_ID_TAVILS) {
        int h = 0, minH = 0, maxH = 0, v = 0, minV = 0, maxV = 0;
        ASSERT_TRUE(card_.GetNominalMinMaxHV(&h, &minH, &maxH, &v, &minV, &maxV));
        EXPECT_EQ(timing, (uint32_t(v) << 16) | uint32_t(h));
        int offset = 7;
        EXPECT_TRUE(card_.GetVideoHOffset(&offset));
        EXPECT_EQ(offset, 0);
      } else {
        // The fixed word is 2048 in the vertical half (0x0800) and 4096 in the horizontal half
        // (0x1000).
        EXPECT_EQ(timing, 0x08001000u);
      }

      // Colour-space converter: Rec. 601 for SD, Rec. 709 for HD; the
      // driver's non-zero range sets the black-range bit.
      if (QMX2BoardCanDoProgrammableCSC(id)) {
        // Bit 30 of register 142 tells the two matrices apart, 1 for Rec. 601 and 0 for Rec. 709;
        // the black-range bit is bit 31 of register 143.
        EXPECT_EQ((Raw(142) >> 30) & 1, IsSD(f) ? 1u : 0u);
        EXPECT_EQ(Raw(143) >> 31, 1u);
      } else {
        // A board without the converter must show both registers at zero, even though the
        // automatic matrix setting is on for it too.
        EXPECT_EQ(Raw(142), 0u);
        EXPECT_EQ(Raw(143), 0u);
      }

      // LUT: video-range gamma 2.2 for SD, video-range Rec. 709 for HD;
      // the last table loaded is the second bank of the last channel.
      if (QMX2BoardCanDoColorCorrection(id)) {
        EXPECT_EQ(Raw(10028), IsSD(f) ? 5u : 6u);
        // The top two bits of register 0 name the bank loaded last: 1 is the second bank of
        // channel 1, and 3 is the second bank of channel 2.
        EXPECT_EQ(Raw(0) >> 30, QMX2BoardHasColorSpaceConverterOnChannel2(id) ? 3u : 1u);
      } else {
        EXPECT_EQ(Raw(10028), 0u);
      }
    }
    // Guards against a board passing because the filters skipped everything: at least two formats
    // must really have been set.
    EXPECT_GE(tried, 2);
  }
}

// Decodes register 0 by hand after each call: standard in bits 7 to 9, geometry in bits 3 to 6,
// rate in bits 0 to 2 plus bit 22, and dual link in bit 15.
TEST_F(FormatTest, FormatsAreProgrammedAsTheirStandardGeometryRateAndLinks) {
  struct Case {
    QMX2VideoFormat format;
    uint32_t standard, geometry, rate, smpte372;
  };
  // The two B formats are stored as standard 0 at half their rate with the dual-link bit set:
  // 1080p 59.94 B gets rate 4, the same code as 1080p 29.97 in the last row.
  const Case cases[] = {
      // clang-format off
      {QMX2_FORMAT_1080p_5994_B, 0, 0, 4, 1},  {QMX2_FORMAT_1080p_5000_B, 0, 0, 5, 1},
      {QMX2_FORMAT_720p_2500, 1, 1, 5, 0},     {QMX2_FORMAT_1080p_2K_2398, 4, 10, 7, 0},
      {QMX2_FORMAT_1080psf_2K_2400, 0, 10, 6, 0}, {QMX2_FORMAT_720p_5000, 1, 1, 8, 0},
      {QMX2_FORMAT_525_2398, 2, 2, 7, 0},      {QMX2_FORMAT_625_5000, 3, 3, 5, 0},
      {QMX2_FORMAT_2K_1498, 5, 11, 14, 0},     {QMX2_FORMAT_1080p_2997, 4, 0, 4, 0},
      // clang-format on
  };
  ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  for (const Case& c : cases) {
    SCOPED_TRACE(QMX2VideoFormatString(c.format));
    // Eight of the ten cases expect bit 15 clear, so they fail if SetVideoFormat sets the bit when
    // needed but doesn't clear it otherwise.
    Put(0, 0x8000);  // a dual-link bit left over
    ASSERT_TRUE(card_.SetVideoFormat(c.format, false));
    const uint32_t r = Raw(0);
    EXPECT_EQ((r >> 7) & 7, c.standard);
    EXPECT_EQ((r >> 3) & 0xF, c.geometry);
    // The rate code is four bits wide but split, its top bit living in bit 22. For 720p 50 the low
    // bits are 0 and bit 22 is set, giving 8; for 2K 14.98 it is 6 plus 8, which is 14.
    EXPECT_EQ((r & 7) | (((r >> 22) & 1) << 3), c.rate);
    EXPECT_EQ((r >> 15) & 1, c.smpte372);
  }
}

TEST_F(FormatTest, FormatsThatNameNoRasterAreRefusedWithoutAWrite) {
  ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  // A valid format goes in first so that register 0 holds a known state, and the log is cleared
  // afterwards so that Writes counts only what the refused calls do.
  ASSERT_TRUE(card_.SetVideoFormat(QMX2_FORMAT_1080i_5000, false));
  const uint32_t before = Raw(0);
  cardsim::ClearCallLog();
  // The values cover zero, gaps between the named formats and numbers far past them, up to all
  // ones. Each is tried with and without keeping the timing, since both paths must refuse before
  // touching the card.
  for (uint32_t f : {0u, 26u, 31u, 36u, 63u, 68u, 71u, 72u, 1000u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(card_.SetVideoFormat(QMX2VideoFormat(f), false)) << f;
    EXPECT_FALSE(card_.SetVideoFormat(QMX2VideoFormat(f), true)) << f;
  }
  EXPECT_EQ(Writes(), 0u);
  EXPECT_EQ(Raw(0), before);
  // A refused format must not load an FPGA design either, which a count of register writes alone
  // would not show.
  EXPECT_TRUE(cardsim::CallsOf(CARDSIM_METHOD_PROGRAM_BITFILE).empty());

  CQMX2Card closed;
  EXPECT_FALSE(closed.SetVideoFormat(QMX2_FORMAT_1080i_5000, false));
}

TEST_F(FormatTest, GetVideoFormatNamesWhatTheRegistersHoldOrFails) {
  ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  struct Case {
    uint32_t reg0;
    QMX2VideoFormat expected;
  };
  // The fourth row has rate bits 0 to 2 at zero and only bit 22 set, so it reads as rate 8, 720p
  // 50. The first two rows differ only in bit 15, which turns 1080i 59.94 into 1080p 59.94 B.
  const Case cases[] = {
      {(0u << 7) | 4, QMX2_FORMAT_1080i_5994},
      {(0u << 7) | 4 | 0x8000, QMX2_FORMAT_1080p_5994_B},
      {(4u << 7) | (10u << 3) | 6, QMX2_FORMAT_1080p_2K_2400},
      {(1u << 7) | 0x400000, QMX2_FORMAT_720p_5000},
      {(2u << 7) | 5, QMX2_FORMAT_UNKNOWN},  // 525 at 25
      {(6u << 7) | 4, QMX2_FORMAT_UNKNOWN},  // no standard
      {(5u << 7) | 4, QMX2_FORMAT_UNKNOWN},
  };
  for (const Case& c : cases) {
    Put(0, c.reg0);
    // Starts as a real format, so the UNKNOWN rows pass only if the failing call overwrites the
    // caller's variable.
    QMX2VideoFormat f = QMX2_FORMAT_525_2400;
    EXPECT_EQ(card_.GetVideoFormat(&f), c.expected != QMX2_FORMAT_UNKNOWN) << std::hex << c.reg0;
    EXPECT_EQ(f, c.expected);
  }
  // A state half read names no format.
  Put(0, 4);
  // Lets two register reads through and fails the third. Register 0 holds 4, which would otherwise
  // read as 1080i 59.94, so a result built from partial reads would show up.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_READ_REGISTER, CARDSIM_ERROR_GENERAL, 1, 2);
  QMX2VideoFormat f = QMX2_FORMAT_525_2400;
  EXPECT_FALSE(card_.GetVideoFormat(&f));
  EXPECT_EQ(f, QMX2_FORMAT_UNKNOWN);
}

// Starting from 525 makes a skipped write visible: standard 2 must survive while geometry 1 and
// rate 8 (low bits 0, bit 22 set) arrive from 720p 50.
TEST_F(FormatTest, FailedWritesFailTheCallAndTheRestIsStillWritten) {
  ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  ASSERT_TRUE(card_.SetVideoFormat(QMX2_FORMAT_525_5994, false));
  // The first write (the standard) fails; geometry, rate and timing follow.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, CARDSIM_ERROR_GENERAL);
  Printed([&] { EXPECT_FALSE(card_.SetVideoFormat(QMX2_FORMAT_720p_5000, false)); });
  const uint32_t r = Raw(0);
  EXPECT_EQ((r >> 7) & 7, 2u) << "the standard stayed";
  EXPECT_EQ((r >> 3) & 0xF, 1u);
  EXPECT_EQ(r & 7, 0u);
  EXPECT_EQ((r >> 22) & 1, 1u);

  // The timing word.
  Put(14, 0);
  // Skips five writes and fails the sixth, which is the timing word on this board. The count
  // depends on the order and number of writes in SetVideoFormat, so it has to change along with
  // them.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, CARDSIM_ERROR_GENERAL, 1, 5);
  Printed([&] { EXPECT_FALSE(card_.SetVideoFormat(QMX2_FORMAT_720p_5000, false)); });
  EXPECT_EQ(Raw(14), 0u);
  // The injected failure covers one write only, so the same call now succeeds and fills in the
  // timing word that was missed.
  EXPECT_TRUE(card_.SetVideoFormat(QMX2_FORMAT_720p_5000, false));
  EXPECT_EQ(Raw(14), 0x08001000u);
}

// It is the offset that is carried over, not the register value. On the HS board 720p 59.94 has a
// horizontal nominal of 1263, so an offset of 12 becomes 1251 there; on the routing board, which
// counts the other way, 4096 becomes 4108.
TEST_F(FormatTest, KeepingTheTimingCarriesTheOffsetsIntoTheNewFormat) {
  for (QMX2BoardID id : {BOARD_ID_TAVIHS, BOARD_ID_TAVI3, BOARD_ID_TAVILH}) {
    SCOPED_TRACE(QMX2BoardIDString(id));
    ASSERT_TRUE(Use(id));
    ASSERT_TRUE(card_.SetVideoFormat(QMX2_FORMAT_1080i_5000, false));
    // The two offsets differ in size and sign, so swapping the halves of the register or losing
    // the sign would be seen.
    ASSERT_TRUE(card_.SetVideoHOffset(12));
    ASSERT_TRUE(card_.SetVideoVOffset(-1));
    ASSERT_TRUE(card_.SetVideoFormat(QMX2_FORMAT_720p_5994, true));
    int h = 0, v = 0;
    ASSERT_TRUE(card_.GetVideoHOffset(&h));
    ASSERT_TRUE(card_.GetVideoVOffset(&v));
    EXPECT_EQ(h, 12);
    EXPECT_EQ(v, -1);
    // Without keeping, the timing goes back to nominal (the fixed word is
    // the nominal timing of the boards that use it).
    ASSERT_TRUE(card_.SetVideoFormat(QMX2_FORMAT_1080i_5000, false));
    ASSERT_TRUE(card_.GetVideoHOffset(&h));
    ASSERT_TRUE(card_.GetVideoVOffset(&v));
    EXPECT_EQ(h, 0);
    EXPECT_EQ(v, 0);
  }
}

// This board has no nominal timing, so there is no offset to work out or carry over. Asking to
// keep the timing must still succeed, and must leave register 14 exactly as it was.
TEST_F(FormatTest, ABoardWithoutNominalTimingKeepsItsTimingWord) {
  ASSERT_TRUE(Use(BOARD_ID_TESK));
  ASSERT_TRUE(card_.SetVideoFormat(QMX2_FORMAT_1080i_5000, false));
  Put(14, 0x01230456);
  EXPECT_TRUE(card_.SetVideoFormat(QMX2_FORMAT_720p_5994, true));
  EXPECT_EQ(Raw(14), 0x01230456u);
  QMX2VideoFormat back = QMX2_FORMAT_UNKNOWN;
  ASSERT_TRUE(card_.GetVideoFormat(&back));
  EXPECT_EQ(back, QMX2_FORMAT_720p_5994);
}

// ---- Geometry, frame-buffer formats and the frame layout ----------------------

TEST_F(FormatTest, GeometryChangesResizeFramesAroundSuspendedAudio) {
  ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  // Sizes and counts are compared with these starting values, so the test holds whatever the
  // board's basic frame size is.
  const uint32_t basic = card_.GetFrameBufferSize();
  const uint32_t count = card_.GetNumberFrameBuffers();
  cardsim::ClearCallLog();
  ASSERT_TRUE(card_.SetFrameGeometry(QMX2_FG_2048x1080, true));
  // Frame memory stays the same size, so doubling the frame halves the number of frames.
  EXPECT_EQ(card_.GetFrameBufferSize(), 2 * basic);
  EXPECT_EQ(card_.GetNumberFrameBuffers(), count / 2);
  const auto suspend = cardsim::CallsOf(CARDSIM_METHOD_SUSPEND_AUDIO);
  const auto resume = cardsim::CallsOf(CARDSIM_METHOD_RESUME_AUDIO);
  ASSERT_EQ(suspend.size(), 1u);
  ASSERT_EQ(resume.size(), 1u);
  // The resume call carries the new frame size, so the layout has to be worked out before audio is
  // resumed.
  EXPECT_EQ(resume[0].scalarsIn[0], 2 * basic);

  // Without suspending, or without a size change, audio is left alone.
  cardsim::ClearCallLog();
  // The first call does change the size, back from 2048x1080, but passes false; the second passes
  // true but changes nothing. Neither may suspend audio.
  ASSERT_TRUE(card_.SetFrameGeometry(QMX2_FG_1920x1080, false));
  EXPECT_EQ(card_.GetFrameBufferSize(), basic);
  ASSERT_TRUE(card_.SetFrameGeometry(QMX2_FG_1920x1080, true));
  EXPECT_TRUE(cardsim::CallsOf(CARDSIM_METHOD_SUSPEND_AUDIO).empty());

  // A geometry the board did not take leaves the layout as it was.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, CARDSIM_ERROR_GENERAL);
  // The log has not been cleared since the two calls above, so the single resume counted below
  // belongs to this failed call: audio must be resumed on the error path too.
  Printed([&] { EXPECT_FALSE(card_.SetFrameGeometry(QMX2_FG_2048x1556, true)); });
  EXPECT_EQ(card_.GetFrameBufferSize(), basic);
  EXPECT_EQ(card_.GetNumberFrameBuffers(), count);
  EXPECT_EQ(cardsim::CallsOf(CARDSIM_METHOD_RESUME_AUDIO).size(), 1u) << "audio comes back";

  // A board whose frames never change size.
  ASSERT_TRUE(Use(BOARD_ID_TAVI2));
  const uint32_t fixed = card_.GetFrameBufferSize();
  ASSERT_TRUE(card_.SetFrameGeometry(QMX2_FG_2048x1080, true));
  EXPECT_EQ(card_.GetFrameBufferSize(), fixed);
  EXPECT_FALSE(card_.IsBufferSizeChangeRequired(QMX2_CHANNEL1, QMX2_FG_1920x1080, QMX2_FG_2048x1080,
                                                QMX2_FBF_10BIT_YCBCR));
}

TEST_F(FormatTest, FrameBufferFormatsAndTheLargestInUse) {
  ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  const uint32_t basic = card_.GetFrameBufferSize();
  cardsim::ClearCallLog();
  // Channel 2 cannot take the quarter-resolution format; channel 1 can.
  EXPECT_FALSE(card_.SetFrameBufferFormat(QMX2_CHANNEL2, QMX2_FBF_8BIT_QREZ, true));
  EXPECT_EQ(Writes(), 0u);
  EXPECT_TRUE(card_.SetFrameBufferFormat(QMX2Channel(3), QMX2_FBF_8BIT_QREZ, true));
  EXPECT_TRUE(card_.SetFrameBufferFormat(QMX2_CHANNEL1, QMX2_FBF_8BIT_QREZ, true));
  // The mask 0x5E picks out the format field: bits 1 to 4 hold its low four bits and bit 6 its
  // fifth. The quarter-resolution code, 10, fits in the low four.
  EXPECT_EQ(Raw(1) & 0x5E, 10u << 1);

  // 48-bit RGB on channel 2: bit 6 set, the frames double.
  ASSERT_TRUE(card_.SetFrameBufferFormat(QMX2_CHANNEL2, QMX2_FBF_48BIT_RGB, true));
  // With bits 1 to 4 clear and bit 6 set, the format code is 16.
  EXPECT_EQ(Raw(5) & 0x5E, 0x40u);
  QMX2FrameBufferFormat format{};
  ASSERT_TRUE(card_.GetFrameBufferFormat(QMX2_CHANNEL2, &format));
  EXPECT_EQ(format, QMX2_FBF_48BIT_RGB);
  EXPECT_EQ(card_.GetFrameBufferSize(), 2 * basic);
  // Channel 1 still holds the quarter-resolution format, so the answer has to come from comparing
  // both channels. GetFrameInfo below, by contrast, reports channel 1's own format.
  ASSERT_TRUE(card_.GetLargestFrameBufferFormatInUse(&format));
  EXPECT_EQ(format, QMX2_FBF_48BIT_RGB);
  EXPECT_TRUE(card_.IsBufferSizeChangeRequired(QMX2_CHANNEL1, QMX2_FG_1920x1080,
                                               QMX2_FBF_10BIT_YCBCR, QMX2_FBF_48BIT_RGB));
  QMX2FrameGeometry geometry{};
  ASSERT_TRUE(card_.GetFrameInfo(QMX2_CHANNEL1, &geometry, &format));
  EXPECT_EQ(geometry, QMX2_FG_1920x1080);
  EXPECT_EQ(format, QMX2_FBF_8BIT_QREZ);

  // A format the board did not take keeps the layout.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, CARDSIM_ERROR_GENERAL);
  Printed(
      [&] { EXPECT_FALSE(card_.SetFrameBufferFormat(QMX2_CHANNEL2, QMX2_FBF_10BIT_YCBCR, true)); });
  EXPECT_EQ(card_.GetFrameBufferSize(), 2 * basic);
}

TEST_F(FormatTest, WhatTheStandardImplies) {
  struct Case {
    uint32_t reg0;
    int width, height;
    unsigned lines;
    bool sd, progressive, known;
  };
  // For the 2K standard the frame height and the active line count differ, 1588 against 1556. Bit
  // 15 alone makes standard 0 progressive, and geometry 10 widens it to 2048 without changing the
  // lines.
  const Case cases[] = {
      {(0u << 7), 1920, 1080, 1080, false, false, true},
      {(0u << 7) | (10u << 3), 2048, 1080, 1080, false, false, true},
      {(0u << 7) | 0x8000, 1920, 1080, 1080, false, true, true},
      {(1u << 7), 1280, 720, 720, false, true, true},
      {(2u << 7), 720, 486, 486, true, false, true},
      {(3u << 7), 720, 576, 576, true, false, true},
      {(4u << 7), 1920, 1080, 1080, false, true, true},
      {(5u << 7), 2048, 1588, 1556, false, false, true},
      {(6u << 7), 0, 0, 0, false, false, false},
      {(7u << 7), 0, 0, 0, false, false, false},
  };
  ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  Put(17, 0x200);  // the FPGA holds its design
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reg0);
    Put(0, c.reg0);
    SIZE size{-1, -1};
    unsigned lines = 0;
    // Starts as the opposite of the expected answer, so a call that stores nothing fails the
    // check.
    bool sd = true, progressive = !c.progressive;
    EXPECT_EQ(card_.GetActiveFramebufferSize(&size), c.known);
    EXPECT_EQ(card_.GetNumberActiveLines(&lines), c.known);
    if (c.known) {
      EXPECT_EQ(size.cx, c.width);
      EXPECT_EQ(size.cy, c.height);
      EXPECT_EQ(lines, c.lines);
    }
    // Unlike the size queries, these two succeed even for the unknown standards 6 and 7, and
    // answer false.
    EXPECT_TRUE(card_.IsSDStandard(&sd));
    EXPECT_EQ(sd, c.sd);
    EXPECT_TRUE(card_.IsProgressiveStandard(&progressive));
    EXPECT_EQ(progressive, c.progressive);
  }
  // Without a design in the FPGA there is no picture.
  Put(17, 0);
  // Register 0 at zero is the first row above, a valid 1920x1080 picture, so the missing design
  // bit alone causes the failure. The size must also be cleared to 0 by 0, not left at 5.
  Put(0, 0);
  SIZE size{5, 5};
  EXPECT_FALSE(card_.GetActiveFramebufferSize(&size));
  EXPECT_EQ(size.cx, 0);
  EXPECT_EQ(size.cy, 0);
}

TEST_F(FormatTest, ProgrammedFpgaAndWriteMode) {
  struct Case {
    QMX2BoardID id;
    uint32_t reg17;
    bool programmed;
  };
  // 0xFDFF sets every one of the low 16 bits except bit 9, the bit that counts. The last two
  // boards report a programmed FPGA even with register 17 at zero. HDQMX has to stay last, because
  // the write-mode refusal below runs on the board this loop leaves open.
  for (const Case& c : {Case{BOARD_ID_TAVI3, 0x200, true}, Case{BOARD_ID_TAVI3, 0xFDFF, false},
                        Case{BOARD_ID_PYRAX, 0, true}, Case{BOARD_ID_HDQMX, 0, true}}) {
    ASSERT_TRUE(Use(c.id));
    Put(17, c.reg17);
    EXPECT_EQ(card_.IsXilinxProgrammed(), c.programmed) << QMX2BoardIDString(c.id);
  }
  // The identifier-0 board refuses the write mode; others take bits 20-21.
  cardsim::ClearCallLog();
  EXPECT_FALSE(card_.SetRegisterWritemode(QMX2RegWriteMode(1)));
  EXPECT_EQ(Writes(), 0u);
  ASSERT_TRUE(Use(BOARD_ID_TAVI2));
  EXPECT_TRUE(card_.SetRegisterWritemode(QMX2RegWriteMode(2)));
  // Mode 2 shifted up to bit 20 is 0x200000.
  EXPECT_EQ(Raw(0), 0x200000u);
  QMX2RegWriteMode mode{};
  EXPECT_TRUE(card_.GetRegisterWritemode(&mode));
  EXPECT_EQ(mode, 2u);
  CQMX2Card closed;
  EXPECT_FALSE(closed.IsXilinxProgrammed());
  EXPECT_FALSE(closed.SetRegisterWritemode(QMX2RegWriteMode(1)));
}

TEST_F(FormatTest, AncillaryGeometriesByStandard) {
  struct Case {
    bool enable, tall;
    QMX2Standard standard;
    QMX2FrameGeometry given, chosen;
  };
  const Case cases[] = {
      {true, false, QMX2_STANDARD_720, QMX2_FG_1280x720, QMX2_FG_1280x740},
      {false, false, QMX2_STANDARD_720, QMX2_FG_1280x740, QMX2_FG_1280x720},
      {true, true, QMX2_STANDARD_525, QMX2_FG_1920x1080, QMX2_FG_720x514},
      {true, false, QMX2_STANDARD_525, QMX2_FG_720x486, QMX2_FG_720x508},
      {false, true, QMX2_STANDARD_525, QMX2_FG_720x514, QMX2_FG_720x486},
      {true, true, QMX2_STANDARD_625, QMX2_FG_720x576, QMX2_FG_720x612},
      {true, false, QMX2_STANDARD_625, QMX2_FG_720x576, QMX2_FG_720x598},
      {true, false, QMX2_STANDARD_2K, QMX2_FG_2048x1556, QMX2_FG_2048x1588},
      {true, false, QMX2_STANDARD_1080, QMX2_FG_1920x1080, QMX2_FG_1920x1112},
      {false, false, QMX2_STANDARD_1080p, QMX2_FG_1920x1112, QMX2_FG_1920x1080},
      {true, false, QMX2_STANDARD_1080p, QMX2_FG_2048x1080, QMX2_FG_2048x1112},
      {false, false, QMX2_STANDARD_1080, QMX2_FG_2048x1112, QMX2_FG_2048x1080},
      // Turning the lines off, and asking for the tall form where there is none.
      {false, true, QMX2_STANDARD_625, QMX2_FG_720x612, QMX2_FG_720x576},
      {false, false, QMX2_STANDARD_2K, QMX2_FG_2048x1588, QMX2_FG_2048x1556},
      {true, true, QMX2_STANDARD_720, QMX2_FG_1280x720, QMX2_FG_1280x740},
      {true, true, QMX2_STANDARD_2K, QMX2_FG_2048x1556, QMX2_FG_2048x1588},
      {true, true, QMX2_STANDARD_1080p, QMX2_FG_1920x1080, QMX2_FG_1920x1112},
      // A geometry of neither HD width takes the wide one.
      {true, false, QMX2_STANDARD_1080, QMX2_FG_720x486, QMX2_FG_2048x1112},
      {false, false, QMX2_STANDARD_1080p, QMX2_FG_1280x720, QMX2_FG_2048x1080},
  };
  for (QMX2BoardID id : {BOARD_ID_TAVI3, BOARD_ID_TAVIHS}) {
    ASSERT_TRUE(Use(id));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.standard) + "/" + std::to_string(c.given));
      // Clears the limit bits left by the previous case, so the value read from register 9 belongs
      // to this call.
      Put(9, 0);
      ASSERT_TRUE(card_.SetEnableVANCData(c.enable, c.tall, c.standard, c.given));
      EXPECT_EQ((Raw(0) >> 3) & 0xF, uint32_t(c.chosen));
      // Only the boards without routing limit the video for the extra lines.
      EXPECT_EQ((Raw(9) >> 11) & 3, id == BOARD_ID_TAVIHS && c.enable ? 1u : 0u);
      // Read back under the standard.
      Put(0, (Raw(0) & ~0x380u) | (uint32_t(c.standard) << 7));
      bool enabled = !c.enable, tall = !c.tall;
      ASSERT_TRUE(card_.GetEnableVANCData(&enabled, &tall));
      EXPECT_EQ(enabled, c.enable);
      // Only 525 and 625 have a separate tall geometry. For 720 the tall request ends at 1280x740,
      // the same as the ordinary one, so it cannot be told apart on reading back and tall comes
      // out false.
      EXPECT_EQ(tall, c.enable && c.tall && c.standard != QMX2_STANDARD_720 &&
                          c.standard != QMX2_STANDARD_2K && c.standard != QMX2_STANDARD_1080 &&
                          c.standard != QMX2_STANDARD_1080p);
    }
  }
  EXPECT_FALSE(card_.SetEnableVANCData(true, false, QMX2_STANDARD_UNKNOWN, QMX2_FG_1920x1080));
  Put(0, 6u << 7);
  // Starts true because the failing call must still set it to false.
  bool enabled = true;
  EXPECT_FALSE(card_.GetEnableVANCData(&enabled));
  EXPECT_FALSE(enabled);
  // The two-argument form takes standard and geometry from the card.
  Put(0, (3u << 7) | (3u << 3));
  ASSERT_TRUE(card_.SetEnableVANCData(true, true));
  // Standard 3 with geometry 3 is 625 at 720x576, whose tall form has 612 lines.
  EXPECT_EQ((Raw(0) >> 3) & 0xF, uint32_t(QMX2_FG_720x612));
}

// ---- Frame numbers and memory ------------------------------------------------------

TEST_F(FormatTest, FlipFlopSwapsAccessAndOutputFrames) {
  // Registers 2 and 3 are the access and output frames of channel 1, and 6 and 7 those of channel
  // 2. Four different values make a mix-up between the channels visible.
  ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  Put(2, 3);
  Put(3, 5);
  Put(6, 8);
  Put(7, 1);
  ASSERT_TRUE(card_.FlipFlopPage(QMX2_CHANNEL1));
  EXPECT_EQ(Raw(2), 5u);
  EXPECT_EQ(Raw(3), 3u);
  // A channel value of 4 works on registers 6 and 7, the same pair as channel 2.
  ASSERT_TRUE(card_.FlipFlopPage(QMX2Channel(4)));
  EXPECT_EQ(Raw(6), 1u);
  EXPECT_EQ(Raw(7), 8u);
  // A failed read stops the swap before any write.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_READ_REGISTER, CARDSIM_ERROR_GENERAL, 1, 1);
  EXPECT_FALSE(card_.FlipFlopPage(QMX2_CHANNEL1));
  EXPECT_EQ(Raw(2), 5u);
  EXPECT_EQ(Raw(3), 3u);

  const uint64_t frames = cardsim::FramesStepped(board_);
  // The last argument chooses whether to wait for a vertical. The simulated card counts the frames
  // stepped, so the wait shows as exactly one more, and the later call with false adds none.
  EXPECT_TRUE(card_.SetPCIAccessFrame(QMX2_CHANNEL2, 4, true));
  EXPECT_EQ(Raw(6), 4u);
  EXPECT_EQ(cardsim::FramesStepped(board_), frames + 1) << "one vertical waited for";
  EXPECT_TRUE(card_.SetPCIAccessFrame(QMX2_CHANNEL1, 9, false));
  EXPECT_EQ(cardsim::FramesStepped(board_), frames + 1);
}

TEST_F(FormatTest, FrameAddressesComeOnlyFromAWindowThatExists) {
  ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  auto* memory = reinterpret_cast<unsigned*>(cardsim::FrameMemory(board_));
  unsigned* p = nullptr;
  ASSERT_TRUE(card_.GetBaseAddress(&p));
  EXPECT_EQ(p, memory);
  // Channel 2's address follows its access frame in register 6: frame 3 starts three frame sizes
  // into the memory.
  Put(6, 3);
  ASSERT_TRUE(card_.GetBaseAddress(QMX2_CHANNEL2, &p));
  EXPECT_EQ(reinterpret_cast<uint8_t*>(p),
            reinterpret_cast<uint8_t*>(memory) + 3ull * card_.GetFrameBufferSize());
  // Frames count from 0, so the number of frames is itself the first invalid frame number.
  Put(2, card_.GetNumberFrameBuffers());  // past the last frame: frame 0
  ASSERT_TRUE(card_.GetBaseAddress(QMX2_CHANNEL1, &p));
  EXPECT_EQ(p, memory);
  unsigned* reg = nullptr;
  // The offset counts registers, not bytes.
  ASSERT_TRUE(card_.GetRegisterBaseAddress(512, &reg));
  EXPECT_EQ(reg, card_.GetRegisterWindow() + 512);
  ASSERT_TRUE(card_.GetPyra2FlashBaseAddress(&reg));
  EXPECT_EQ(reinterpret_cast<uint8_t*>(reg), cardsim::FlashMemory(board_));

  // The older boards show each channel through a window of its own.
  ASSERT_TRUE(Use(BOARD_ID_TAVI_HD_MM));
  memory = reinterpret_cast<unsigned*>(cardsim::FrameMemory(board_));
  ASSERT_TRUE(card_.GetBaseAddress(QMX2_CHANNEL2, &p));
  EXPECT_EQ(reinterpret_cast<uint8_t*>(p),
            reinterpret_cast<uint8_t*>(memory) + QMX2BoardGetCh2Offset(BOARD_ID_TAVI_HD_MM));

  // Boards that are neither addressable directly nor windowed per channel
  // have no address to give.
  for (QMX2BoardID id : {BOARD_ID_TAVIR_MM, BOARD_ID_VELL, BOARD_ID_TAVI_HD2}) {
    ASSERT_TRUE(Use(id));
    p = reinterpret_cast<unsigned*>(&p);
    EXPECT_FALSE(card_.GetBaseAddress(QMX2_CHANNEL1, &p)) << QMX2BoardIDString(id);
    EXPECT_FALSE(card_.GetBaseAddress(QMX2_CHANNEL2, &p));
    // The form without a channel still works on these boards, as it gives the start of the memory
    // and needs no frame position.
    EXPECT_TRUE(card_.GetBaseAddress(&p));
    EXPECT_NE(p, nullptr);
  }

  // Mapping failures.
  ASSERT_TRUE(Use(BOARD_ID_TAVI3));
  // The three failures match the three calls below, one mapping each. The board is opened afresh
  // just before, so no earlier mapping can satisfy them.
  cardsim::InjectFailure(board_, cardsim::kTargetMapMemory, CARDSIM_ERROR_NO_MEMORY, 3);
  EXPECT_FALSE(card_.GetBaseAddress(QMX2_CHANNEL1, &p));
  EXPECT_FALSE(card_.GetRegisterBaseAddress(0, &p));
  EXPECT_FALSE(card_.GetPyra2FlashBaseAddress(&p));
  CQMX2Card closed;
  EXPECT_FALSE(closed.GetBaseAddress(QMX2_CHANNEL1, &p));
}

// No board is opened here, as size and comparison depend on the format number alone. 720p 25 has
// size 0 even though SetVideoFormat accepts it, so a size of 0 does not mean that a format is
// invalid.
TEST_F(FormatTest, FormatSizesAndTheirComparison) {
  struct Case {
    QMX2VideoFormat format;
    int size;
  };
  const Case cases[] = {{QMX2_FORMAT_1080i_5000, 1080}, {QMX2_FORMAT_1080p_6000_A, 1080},
                        {QMX2_FORMAT_720p_2398, 720},   {QMX2_FORMAT_720p_2500, 0},
                        {QMX2_FORMAT_525_2400, 525},    {QMX2_FORMAT_625_5000, 625},
                        {QMX2_FORMAT_2K_1498, 1556},    {QMX2VideoFormat(26), 0},
                        {QMX2VideoFormat(1u << 31), 0}};
  for (const Case& c : cases) EXPECT_EQ(card_.FormatSize(c.format), c.size) << c.format;
  // The result is the sign of the size difference: 525 against 1080 gives -1, while 1080i and
  // 1080p are equal because scan and rate play no part.
  EXPECT_EQ(card_.FormatCompare(QMX2_FORMAT_525_5994, QMX2_FORMAT_1080i_5000), -1);
  EXPECT_EQ(card_.FormatCompare(QMX2_FORMAT_1080i_5000, QMX2_FORMAT_1080p_2398), 0);
  EXPECT_EQ(card_.FormatCompare(QMX2_FORMAT_2K_2400, QMX2_FORMAT_720p_5000), 1);
}

}  // namespace
