// The format questions: the incoming signal, the frames the input and
// output paths delay, the 480-line picture in a 486-line frame buffer, and
// the frame-buffer formats each board captures and plays.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "card2_fixture.h"
#include "device/qmx2_board_caps.h"
#include "device/qmx2_signal_utils.h"

namespace {

using Card2FormatQueriesTest = Card2Test;

// The expected answers are -1 when the signal needed is not there, 0 when it matches the chosen
// format and 1 when it is a different one.
TEST_F(Card2FormatQueriesTest, IncomingVideoAgainstTheChosenFormat) {
  // Register 22: input 1 in the low byte, input 2 in the next (0x44
  // 1080i 29.97, 0x45 1080i 25, 0x14 525 lines); register 126 the HDMI
  // input; register 81 the analog input.
  struct Case {
    const char* what;
    QMX2BoardID board;
    const char* format;
    unsigned secondInput;  // row of the second input formats
    unsigned input;        // video input row
    uint32_t reg22, reg126;
    int32_t result;
  };
  // For input row 1 the case 0x4500 has nothing in the low byte and 0x45 in the next, a 1080i 25
  // signal against a 29.97 format, so 1. The 1080p format takes both bytes: 0x4444 gives 0, and
  // 0x0044 lacks the second link and gives -1. On the LS, 0x14 is only on input 1, so input 2 has
  // no signal.
  const Case cases[] = {
      {"no signal", BOARD_ID_TAVI3, "1920x1080 @ 29.97i", 0, 0, 0, 0, -1},
      {"the chosen format", BOARD_ID_TAVI3, "1920x1080 @ 29.97i", 0, 0, 0x44, 0, 0},
      {"another format", BOARD_ID_TAVI3, "1920x1080 @ 29.97i", 0, 0, 0x45, 0, 1},
      {"input 2", BOARD_ID_TAVI3, "1920x1080 @ 29.97i", 0, 1, 0x4500, 0, 1},
      {"1080p over two links", BOARD_ID_TAVI3, "1920x1080 @ 59.94p", 0, 0, 0x4444, 0, 0},
      {"1080p with a link missing", BOARD_ID_TAVI3, "1920x1080 @ 59.94p", 0, 0, 0x0044, 0, -1},
      {"1080p with links at another rate", BOARD_ID_TAVI3, "1920x1080 @ 59.94p", 0, 0, 0x4545, 0,
       1},
      {"HDMI", BOARD_ID_ZAZ, "1920x1080 @ 29.97i", 0, 1, 0, 0x40000001, 0},
      {"the LS's input 2", BOARD_ID_TAVILS, "720x486 @ 29.97i", 0, 1, 0x1400, 0, 0},
      {"the LS with nothing on input 2", BOARD_ID_TAVILS, "720x486 @ 29.97i", 0, 1, 0x14, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The card objects are destroyed before the simulated driver under them is reset, the same
    // order as in TearDown. Use then installs the next board alone.
    cards_.clear();
    cardsim::Reset();
    CQMX2Card2& card = Use(c.board);
    ChooseFormat(card, FormatRow(card, c.format));
    ChooseSecondFormats(card, c.secondInput, 0);
    ChooseVideoInput(card, c.input);
    // SetRegister writes to the board that Use has just installed, so it must come after Use.
    SetRegister(22, c.reg22);
    SetRegister(126, c.reg126);
    EXPECT_EQ(card.IsIncomingVideoValid(), c.result);
  }
  // A card that was never opened answers like one without a signal.
  CQMX2Card2 closed;
  EXPECT_EQ(closed.IsIncomingVideoValid(), -1);
}

// The delay is expected to depend on the primary format, the second input format and the name of
// the chosen video input. One card serves the whole table, as each case overwrites these three.
TEST_F(Card2FormatQueriesTest, InputDelayOfTheSecondaryInput) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  struct Case {
    const char* format;
    QMX2VideoFormat second;
    const char* input;
    int32_t delay;
  };
  // The fourth and the last case have the same formats and differ only in the input name: with "-
  // Secondary" the delay is 2, without it 0. The first and third share the primary format, and
  // only the second format moves the result from 0 to 1.
  const Case cases[] = {
      {"720x486 @ 29.97i", QMX2_FORMAT_720p_5994, "Single Link SDI 1 - Secondary", 0},
      {"720x576 @ 25.00i", QMX2_FORMAT_720p_5000, "Single Link SDI 1 - Secondary", 0},
      {"720x486 @ 29.97i", QMX2_FORMAT_625_5000, "Single Link SDI 1 - Secondary", 1},
      {"1280x720 @ 50.00p", QMX2_FORMAT_525_5994, "Single Link SDI 1 - Secondary", 2},
      {"1280x720 @ 59.94p", QMX2_FORMAT_720p_5000, "Single Link SDI 1 - Secondary", 2},
      {"720x486 @ 29.97i", QMX2_FORMAT_1080psf_2398, "Single Link SDI 1 - Secondary", 0},
      {"720x576 @ 25.00i", QMX2_FORMAT_1080psf_2398, "Single Link SDI 1 - Secondary", 1},
      {"1920x1080 @ 25.00i", QMX2_FORMAT_720p_5000, "Single Link SDI 1 - Secondary", 1},
      {"1280x720 @ 50.00p", QMX2_FORMAT_525_5994, "Single Link SDI 1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " / " + std::to_string(c.second) + " / " + c.input);
    ChooseFormat(card, FormatRow(card, c.format));
    // Written straight into the settings, because the card need not offer a row for each of these
    // pairings.
    EditSettings(card, [&](QMX2Card2Settings& s) {
      s.secondVideoInputFormat.videoFormat = c.second;
      // Clears the whole field first, so the shorter name in the last case has no bytes of the
      // longer one behind its terminator.
      std::memset(s.videoInput.name, 0, sizeof s.videoInput.name);
      std::strcpy(s.videoInput.name, c.input);
    });
    EXPECT_EQ(card.GetVideoInputFrameDelay(), c.delay);
  }
}

TEST_F(Card2FormatQueriesTest, OutputDelayOfTheSecondFormat) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  struct Case {
    const char* what;
    const char* format;
    QMX2VideoFormat second;
    // Rows chosen for the sync output, second output, SDI 1, SDI 2 and analog output. The
    // exception is sdi1Value, which is the output kind stored with the SDI 1 row.
    uint32_t sync, secondOutput, sdi1, sdi1Value, sdi2, analog;
    float delay;
  };
  // SDI 1 on row 2 or SDI 2 on row 1 is enough for a delay, but kind 3 on SDI 1 gives 0 even with
  // both set. On the analog path the limit depends on the primary format: row 3 counts for 1080i,
  // while SD still gives 0 at row 5 and 1 at row 6.
  const Case cases[] = {
      // clang-format off
      {"SD to 720p 59.94 on SDI 1", "720x486 @ 29.97i", QMX2_FORMAT_720p_5994, 1, 1, 2, 0, 0, 0, 1.0f},
      {"SD to 720p 50 on SDI 1", "720x486 @ 29.97i", QMX2_FORMAT_720p_5000, 1, 1, 2, 0, 0, 0, 2.0f},
      {"PAL to 720p 50", "720x576 @ 25.00i", QMX2_FORMAT_720p_5000, 1, 1, 2, 0, 0, 0, 1.0f},
      {"720p 50 to PAL", "1280x720 @ 50.00p", QMX2_FORMAT_625_5000, 1, 1, 0, 0, 1, 0, 2.0f},
      {"1080i 29.97 to 720p on SDI 2", "1920x1080 @ 29.97i", QMX2_FORMAT_720p_5994, 1, 1, 0, 0, 1, 0, 0.5f},
      {"1080i 25 to 720p 50", "1920x1080 @ 25.00i", QMX2_FORMAT_720p_5000, 1, 1, 2, 0, 0, 0, 0.5f},
      {"1080i 30 to 720p 60", "1920x1080 @ 30.00i", QMX2_FORMAT_720p_6000, 1, 1, 2, 0, 0, 0, 0.5f},
      {"1080i 29.97 to SD", "1920x1080 @ 29.97i", QMX2_FORMAT_525_5994, 1, 1, 2, 0, 0, 0, 1.0f},
      {"no sync output", "1920x1080 @ 29.97i", QMX2_FORMAT_720p_5994, 0, 1, 2, 0, 0, 0, 0.0f},
      {"no second output", "1920x1080 @ 29.97i", QMX2_FORMAT_720p_5994, 1, 0, 2, 0, 0, 0, 0.0f},
      {"no output path", "1920x1080 @ 29.97i", QMX2_FORMAT_720p_5994, 1, 1, 1, 0, 0, 0, 0.0f},
      {"SDI 1 value 3 turns both off", "1920x1080 @ 29.97i", QMX2_FORMAT_720p_5994, 1, 1, 2, 3, 1, 0, 0.0f},
      {"the analog path", "1920x1080 @ 29.97i", QMX2_FORMAT_720p_5994, 1, 1, 0, 0, 0, 3, 0.5f},
      {"the analog path of SD needs more", "720x486 @ 29.97i", QMX2_FORMAT_720p_5994, 1, 1, 0, 0, 0, 5, 0.0f},
      {"SD analog past 5", "720x486 @ 29.97i", QMX2_FORMAT_720p_5994, 1, 1, 0, 0, 0, 6, 1.0f},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChooseFormat(card, FormatRow(card, c.format));
    // Each field that the table varies is written for each case, so no choice carries over from
    // the case before.
    EditSettings(card, [&](QMX2Card2Settings& s) {
      s.secondVideoOutputFormat.videoFormat = c.second;
      s.secondVideoOutputFormatIndex = c.secondOutput;
      s.videoSyncOutputIndex = c.sync;
      s.sdi1OutputIndex = c.sdi1;
      s.sdi1Output.outputKind = c.sdi1Value;
      s.sdi2OutputIndex = c.sdi2;
      s.analogOutputIndex = c.analog;
    });
    // An exact comparison works here, because 0, 0.5, 1 and 2 have exact float values.
    EXPECT_EQ(card.GetVideoOutputFrameDelay(), c.delay);
  }
}

// The 486-line buffer has six lines more than the picture. Top-down the picture starts after four
// of them, bottom-up after two, and the rest lie behind it: 4 + 480 + 2 = 486.
TEST_F(Card2FormatQueriesTest, APictureOf480LinesInA486LineFrameBuffer) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  ChooseFormat(card, FormatRow(card, "720x480 @ 29.97i"));
  struct Case {
    QMX2FrameBufferFormat format;
    uint32_t pitch;  // bytes a line
  };
  // 720 pixels take two bytes each in the 8-bit YCbCr formats (1440) and four in ARGB (2880). In
  // 10-bit YCbCr they are 1440 samples, three to a 4-byte word, so 480 words or 1920 bytes.
  const Case cases[] = {{QMX2_FBF_10BIT_YCBCR, 1920},
                        {QMX2_FBF_8BIT_YCBCR, 1440},
                        {QMX2_FBF_ARGB, 2880},
                        {QMX2_FBF_8BIT_YCBCR_YUY2, 1440}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    uint32_t offset = 0;
    ASSERT_TRUE(
        card.GetVideoFormat2BufferOffset(QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN, c.format, offset));
    EXPECT_EQ(offset, 4 * c.pitch);
    ASSERT_TRUE(
        card.GetVideoFormat2BufferOffset(QMX2_FRAMEBUFFER_ORIENTATION_BOTTOMUP, c.format, offset));
    EXPECT_EQ(offset, 2 * c.pitch);
    // The size covers the border on both sides of the picture, so 6 * 1920 = 11520 bytes for
    // 10-bit YCbCr.
    EXPECT_EQ(card.GetVideoFormat2BufferOffsetSize(QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN, c.format),
              6 * c.pitch);
  }

  // Blackening: the six lines outside the picture, nothing else.
  struct Black {
    QMX2FrameBufferFormat format;
    QMX2VideoFrameBufferOrientation orientation;
    // Line numbers in memory order. Bottom-up swaps the border: two lines in front of the picture
    // and four behind it.
    std::vector<unsigned> lines;
  };
  const Black blacks[] = {
      {QMX2_FBF_10BIT_YCBCR, QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN, {0, 1, 2, 3, 484, 485}},
      {QMX2_FBF_8BIT_YCBCR, QMX2_FRAMEBUFFER_ORIENTATION_BOTTOMUP, {0, 1, 482, 483, 484, 485}},
      {QMX2_FBF_8BIT_YCBCR_YUY2, QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN, {0, 1, 2, 3, 484, 485}},
      {QMX2_FBF_ARGB, QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN, {0, 1, 2, 3, 484, 485}},
  };
  for (const Black& b : blacks) {
    SCOPED_TRACE(b.format);
    // linePitch counts 4-byte words, so it is multiplied by 4 to get bytes.
    const uint32_t pitch =
        GetFormatDescriptor(QMX2_STANDARD_525, b.format, false, false, false).linePitch * 4;
    // The fill value differs from black in each format tested, so untouched bytes can be told from
    // painted ones.
    std::vector<uint8_t> frame(486 * pitch, 0x77);
    ASSERT_TRUE(card.BlackenVideoFormat2BufferOffset(b.orientation, b.format, frame.data()));
    // The zeros are already the expected black line for ARGB. The YCbCr formats replace them
    // below, since zero is not black there.
    std::vector<uint8_t> black(pitch, 0);
    if (b.format == QMX2_FBF_8BIT_YCBCR || b.format == QMX2_FBF_8BIT_YCBCR_YUY2) {
      Make8BitBlackLine(black.data(), 720, b.format);
    } else if (b.format == QMX2_FBF_10BIT_YCBCR) {
      // Y 64, Cb and Cr 512 packed three samples a word.
      const uint32_t group[4] = {0x20010200, 0x04080040, 0x20010200, 0x04080040};
      // From the low bits up, 0x20010200 holds 512, 64, 512 and 0x04080040 holds 64, 512, 64. One
      // group is 16 bytes for six pixels, so 120 copies fill the 1920-byte line. The pitch must be
      // a multiple of 16, or the last copy would run past the end.
      for (uint32_t at = 0; at < pitch; at += 16) std::memcpy(&black[at], group, 16);
    }
    for (unsigned line = 0; line < 486; ++line) {
      const bool outside = std::find(b.lines.begin(), b.lines.end(), line) != b.lines.end();
      const uint8_t* l = &frame[size_t{line} * pitch];
      if (outside) {
        EXPECT_EQ(std::memcmp(l, black.data(), pitch), 0) << "line " << line;
      } else {
        // The first and last byte of a picture line are enough to show a black line that starts
        // too early or runs on too far.
        EXPECT_TRUE(l[0] == 0x77 && l[pitch - 1] == 0x77) << "line " << line;
      }
    }
  }
  // Compressed formats have no lines to paint; other pictures no border.
  std::vector<uint8_t> frame(16, 0x77);
  // The buffer has only 16 bytes, which is enough because nothing may be written. The call still
  // reports success.
  EXPECT_TRUE(card.BlackenVideoFormat2BufferOffset(QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN,
                                                   QMX2_FBF_8BIT_DVCPRO, frame.data()));
  EXPECT_EQ(frame[0], 0x77);
  EXPECT_FALSE(card.BlackenVideoFormat2BufferOffset(QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN,
                                                    QMX2_FBF_ARGB, nullptr));
  // A 486-line picture fills the buffer, so the border size is 0 and blackening succeeds without
  // touching the frame.
  ChooseFormat(card, FormatRow(card, "720x486 @ 29.97i"));
  EXPECT_EQ(
      card.GetVideoFormat2BufferOffsetSize(QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN, QMX2_FBF_ARGB),
      0u);
  EXPECT_TRUE(card.BlackenVideoFormat2BufferOffset(QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN,
                                                   QMX2_FBF_ARGB, frame.data()));
  EXPECT_EQ(frame[0], 0x77);
}

// Capture and playback are asked separately, as a board may play a frame-buffer format that it
// does not capture.
TEST_F(Card2FormatQueriesTest, FrameBufferFormatsEachBoardTakes) {
  struct Case {
    QMX2BoardID board;
    QMX2VideoFormat video;
    QMX2FrameBufferFormat buffer;
    bool in, out;
  };
  // Board, video format and buffer format all count: on TAVI3, 48-bit RGB is accepted at 1080i and
  // refused at 720p. For RUROVARUV the expected values come from QMX2BoardCanDoFrameBufferFormat,
  // so the answers must agree with that function, except that ARGB output is expected to be
  // refused whatever it says.
  const Case cases[] = {
      {BOARD_ID_TAVI2, QMX2_FORMAT_1080i_5994, QMX2_FBF_8BIT_DVCPRO, false, true},
      {BOARD_ID_TAVI3, QMX2_FORMAT_1080i_5994, QMX2_FBF_8BIT_DVCPRO, true, true},
      {BOARD_ID_TAVI3, QMX2_FORMAT_1080p_5994_B, QMX2_FBF_ARGB, false, true},
      {BOARD_ID_TAVI3, QMX2_FORMAT_1080p_5994_B, QMX2_FBF_8BIT_YCBCR, true, true},
      {BOARD_ID_TAVI3, QMX2_FORMAT_1080i_5994, QMX2_FBF_48BIT_RGB, true, true},
      {BOARD_ID_TAVI3, QMX2_FORMAT_720p_5994, QMX2_FBF_48BIT_RGB, false, false},
      {BOARD_ID_TAVILH, QMX2_FORMAT_1080i_5994, QMX2_FBF_48BIT_RGB, false, false},
      {BOARD_ID_TAVI2, QMX2_FORMAT_525_5994, QMX2_FBF_10BIT_DPX, false, false},
      {BOARD_ID_TAVILH, QMX2_FORMAT_525_5994, QMX2_FBF_24BIT_RGB, true, true},
      {BOARD_ID_TAVI2, QMX2_FORMAT_1080i_5994, QMX2_FBF_10BIT_DPX, true, true},
      {BOARD_ID_TAVI2, QMX2_FORMAT_1080i_5994, QMX2_FBF_10BIT_DPX_LITTLEENDIAN, false, false},
      {BOARD_ID_ZAZ, QMX2_FORMAT_1080i_5994, QMX2_FBF_10BIT_DPX_LITTLEENDIAN, true, true},
      {BOARD_ID_RUROVARUV, QMX2_FORMAT_1080i_5994, QMX2_FBF_ARGB,
       QMX2BoardCanDoFrameBufferFormat(BOARD_ID_RUROVARUV, QMX2_FBF_ARGB), false},
      {BOARD_ID_RUROVARUV, QMX2_FORMAT_1080i_5994, QMX2_FBF_8BIT_YCBCR_YUY2,
       QMX2BoardCanDoFrameBufferFormat(BOARD_ID_RUROVARUV, QMX2_FBF_8BIT_YCBCR_YUY2),
       QMX2BoardCanDoFrameBufferFormat(BOARD_ID_RUROVARUV, QMX2_FBF_8BIT_YCBCR_YUY2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.board) + " " + std::to_string(c.video) + " " +
                 std::to_string(c.buffer));
    cards_.clear();
    cardsim::Reset();
    CQMX2Card2& card = Use(c.board);
    EXPECT_EQ(card.CanInputFormat(c.video, c.buffer), c.in);
    EXPECT_EQ(card.CanOutputFormat(c.video, c.buffer), c.out);
  }
  // HDV output follows the board's HDV converter.
  cards_.clear();
  cardsim::Reset();
  CQMX2Card2& tavi3 = Use(BOARD_ID_TAVI3);
  // Only the 1080i answer is tied to the converter. 720p at 59.94 is expected to be refused on
  // this board in either case.
  EXPECT_EQ(tavi3.CanOutputFormat(QMX2_FORMAT_1080i_5994, QMX2_FBF_8BIT_HDV),
            QMX2BoardCanDoHDV(BOARD_ID_TAVI3));
  EXPECT_FALSE(tavi3.CanOutputFormat(QMX2_FORMAT_720p_5994, QMX2_FBF_8BIT_HDV));

  // Which formats are RGB.
  for (uint32_t b = 0; b <= 22; ++b) {
    // Ten of the values 0 to 22 count as RGB. They are written as numbers, so renumbering the
    // enumeration makes this fail even if the function follows it.
    const bool rgb = b == 2 || b == 3 || b == 4 || b == 6 || b == 7 || b == 12 || b == 13 ||
                     b == 15 || b == 16 || b == 20;
    // A static member, so no card is needed.
    EXPECT_EQ(CQMX2Card2::IsFrameBufferFormatRGB(QMX2FrameBufferFormat(b)), rgb) << b;
  }
}

TEST_F(Card2FormatQueriesTest, BottomUpDisplay) {
  struct Case {
    QMX2BoardID board;
    const char* format;
    QMX2FrameBufferFormat buffer;
    bool bottomUp;
  };
  // On ZAZ at 1080i the buffer format decides: 24-bit RGB gives false and ARGB true. With ARGB at
  // 720x486 the board decides: TAVI3 gives true and TAVI2 false.
  const Case cases[] = {
      {BOARD_ID_ZAZ, "1920x1080 @ 29.97i", QMX2_FBF_24BIT_RGB, false},
      {BOARD_ID_TAVILH, "1280x720 @ 59.94p", QMX2_FBF_24BIT_BGR, false},
      {BOARD_ID_TAVI3, "1920x1080 @ 29.97i", QMX2_FBF_24BIT_RGB, true},
      {BOARD_ID_ZAZ, "1920x1080 @ 29.97i", QMX2_FBF_ARGB, true},
      {BOARD_ID_TAVI3, "720x486 @ 29.97i", QMX2_FBF_ARGB, true},
      {BOARD_ID_ZAZ, "720x576 @ 25.00i", QMX2_FBF_ARGB, true},
      {BOARD_ID_TAVI2, "720x486 @ 29.97i", QMX2_FBF_ARGB, false},
      {BOARD_ID_TAVILH, "720x576 @ 25.00i", QMX2_FBF_ARGB, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.board));
    cards_.clear();
    cardsim::Reset();
    CQMX2Card2& card = Use(c.board);
    // The query takes only the buffer format, so the video format has to be in the settings before
    // it is asked.
    ChooseFormat(card, FormatRow(card, c.format));
    EXPECT_EQ(card.CanFormatDisplayBottom2Top(c.buffer), c.bottomUp);
  }
}

}  // namespace
