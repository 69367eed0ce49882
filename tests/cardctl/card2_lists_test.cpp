// What the golden dumps cannot show: the last-error texts the lists leave,
// the defaults of board types the software card does not open as, what the
// input carries, and whether a second format is in use.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "card2_fixture.h"

namespace {

using Card2ListsTest = Card2Test;

// The buffer starts empty and the call's result is ignored, so a card that writes nothing gives an
// empty string.
std::string LastError(CQMX2Card2& card) {
  char text[256] = "";
  card.GetLastError(text);
  return text;
}

// Row indices of the Tavi 3's list.
constexpr unsigned kTavi3Row1080i2997 = 15;
// These are positions counted from zero, so a row inserted ahead of one of them in the list shifts
// it. They serve both to choose a format and to check the index a default returns.
constexpr unsigned kTavi3Row720p50 = 24;
constexpr unsigned kTavi3Row486 = 32;
constexpr unsigned kTavi3Row1080p5994 = 7;

// The last error is not tied to the return value. Several calls past a list return true with a
// fallback row, others return false, and both kinds must leave the text. Each lambda therefore
// checks the result and the description together, and the loop checks the error afterwards.
TEST_F(Card2ListsTest, RowsPastTheListLeaveTheSettingsNameAsLastError) {
  struct Case {
    const char* what;
    QMX2BoardID board;
    std::function<bool(CQMX2Card2&)> call;  // the call and its expected result
    const char* error;
  };
  const Case cases[] = {
      {"RGB level 5", BOARD_ID_TAVI3,
       [](CQMX2Card2& c) {
         // The call succeeds with a fallback row. As the description starts zeroed, a level of 0
         // alone would prove nothing; the name shows that the row was filled.
         QMX2RGBLevelDescription d{};
         return c.GetRGBLevelDescription(5, d) && Text(d.name) == "CGR" && d.level == 0;
       },
       "RGB Level Format Not Found"},
      {"video limiter 3", BOARD_ID_TAVI3,
       [](CQMX2Card2& c) {
         QMX2VideoLimiterDescription d{};
         return c.GetVideoLimiterDescription(3, d) && Text(d.name) == "All Values";
       },
       "Video Limit Format Not Found"},
      {"audio level on a board without one", BOARD_ID_TAVI_HD,
       [](CQMX2Card2& c) {
         QMX2AudioLevelDescription d{};
         return c.GetAudioLevelDescription(1, d) && Text(d.name) == "Gain @ 6 dB";
       },
       "Audio Level Not Found"},
      {"reference 4 on a three-row board", BOARD_ID_TAVI_HD,
       [](CQMX2Card2& c) {
         // Indices count from zero, so index 3 asks for the fourth reference. The answer is named
         // "Free Run" but carries the requested number as its source.
         QMX2ReferenceDescription d{};
         return c.GetReferenceDescription(3, d) && Text(d.name) == "Free Run" && d.source == 3;
       },
       "Reference Input Format Not Found"},
      {"sync output 1 on a one-output board", BOARD_ID_TAVI_HD,
       [](CQMX2Card2& c) {
         // Unlike the reference case on the same board, this one returns false, yet it still fills
         // in a name that can be shown.
         QMX2VideoSyncOutputDescription d{};
         return !c.GetVideoSyncOutputDescription(1, d) &&
                Text(d.name) == "Not a Valid Video Sync Output.";
       },
       "SDI Format Not Found"},
      {"second input past the list", BOARD_ID_TAVI3,
       [](CQMX2Card2& c) {
         QMX2SecondVideoInputFormatDescription d{};
         return c.GetSecondVideoInputFormatDescription(9, d) && Text(d.name) == "Not Available";
       },
       "Second Video Format Not Found"},
      {"second output on a converter board the lists do not know", BOARD_ID_VELL,
       [](CQMX2Card2& c) {
         // Even index 0 misses on this board. The second output answers true with "Not Available",
         // while the conversion call further down answers false with the same name.
         QMX2SecondVideoOutputFormatDescription d{};
         return c.GetSecondVideoOutputFormatDescription(0, d) && Text(d.name) == "Not Available";
       },
       "Second Video Format Not Found"},
      {"conversion on a converter board the lists do not know", BOARD_ID_RZ1,
       [](CQMX2Card2& c) {
         QMX2ConvertVideoModeDescription d{};
         return !c.GetConvertVideoModeDescription(0, d) && Text(d.name) == "Not Available";
       },
       "Convert Video Mode Not Found"},
      {"conversion past the down list", BOARD_ID_TAVILH,
       [](CQMX2Card2& c) {
         QMX2ConvertVideoModeDescription d{};
         return !c.GetConvertVideoModeDescription(3, d);
       },
       "Convert Video Mode Not Found"},
      {"SDI 1 past the list", BOARD_ID_TAVI3,
       [](CQMX2Card2& c) {
         QMX2SDIOutputDescription d{};
         return !c.GetSDI1OutputDescription(2, d) && Text(d.name) == "Not a Valid SDI Output.";
       },
       "SDI Format Not Found"},
      {"analog past the list", BOARD_ID_TAVI3,
       [](CQMX2Card2& c) {
         QMX2AnalogOutputDescription d{};
         return !c.GetAnalogOutputDescription(3, d);
       },
       "Analog Format Not Found"},
      {"a name no row has", BOARD_ID_TAVI_SD,
       [](CQMX2Card2& c) {
         // The index starts at 99 to show that a failed search still writes it. The 2 it receives
         // is also the row the default format test expects for this board.
         QMX2VideoFormatDescription d{};
         std::strcpy(d.name, "1920x1080 @ 29.97i");
         unsigned index = 99;
         return !c.GetVideoFormatDescriptionNum(d, index) && index == 2;
       },
       "Video Format Not Found"},
      {"a format code without a name", BOARD_ID_TAVI3,
       [](CQMX2Card2& c) {
         char text[64];
         return !c.GetVideoFormatName(QMX2_FORMAT_1080p_5994_A, text) &&
                std::string(text) == "Unknown Video Format";
       },
       "Video Format Not Found"},
      {"SD dual-link carry-over from video and key", BOARD_ID_TAVI_HD22,
       [](CQMX2Card2& c) {
         // The previous-output call works from the stored settings, so the output kind has to be
         // changed before it is made. The failure comes from that combination on this board, and
         // the text blames the board type.
         EditSettings(c, [](QMX2Card2Settings& s) { s.sdi1Output.outputKind = 3; });
         QMX2SDIOutputDescription d{};
         unsigned index = 0;
         return !c.FillSDI1OutputPrev(index, d);
       },
       "Unknown Board Type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The card list is emptied before the simulator is reset, so no card of the previous row is
    // carried over the reset. A new card also keeps an earlier row's error from passing for this
    // one's.
    cards_.clear();
    cardsim::Reset();
    CQMX2Card2& card = Use(c.board);
    EXPECT_TRUE(c.call(card));
    EXPECT_EQ(LastError(card), c.error);
  }
}

// The software card opens every board as one type; a test subclass sets
// the identity's type to see the defaults of the others.
class TypedCard2 : public CQMX2Card2 {
 public:
  // Call this after OpenCard2, because opening records the board's own type in the identity and
  // would replace a value set earlier.
  void SetBoardType(uint32_t type) { identity_.boardType = type; }
};

// The default depends on both board and type. The Tavi 3 moves from row 15 to row 32 when its type
// becomes BOARDTYPE_TSD, while BOARD_ID_TAVILS gets its 486-line row 2 even as BOARDTYPE_THD. The
// two types without a default must fail and set the index to 0.
TEST_F(Card2ListsTest, DefaultVideoFormatByBoardType) {
  struct Case {
    QMX2BoardID board;
    uint32_t type;
    bool result;
    const char* name;
    QMX2VideoFormat format;
    unsigned index;
    const char* error;
  };
  // A failed default still carries the 1080i 29.97 values.
  const Case cases[] = {
      {BOARD_ID_TAVI3, BOARDTYPE_QORTAVI, true, "1920x1080 @ 29.97i", QMX2_FORMAT_1080i_5994,
       kTavi3Row1080i2997, ""},
      {BOARD_ID_TAVI3, BOARDTYPE_THD, true, "1920x1080 @ 29.97i", QMX2_FORMAT_1080i_5994,
       kTavi3Row1080i2997, ""},
      {BOARD_ID_TAVI3, BOARDTYPE_TSD, true, "720x486 @ 29.97i", QMX2_FORMAT_525_5994, kTavi3Row486,
       ""},
      {BOARD_ID_TAVILS, BOARDTYPE_THD, true, "720x486 @ 29.97i", QMX2_FORMAT_525_5994, 2, ""},
      {BOARD_ID_TAVI_SD, BOARDTYPE_TSD, true, "720x486 @ 29.97i", QMX2_FORMAT_525_5994, 2, ""},
      {BOARD_ID_TAVI3, BOARDTYPE_HDQMX, false, "Not a Valid Board ID.", QMX2_FORMAT_1080i_5994, 0,
       "Unknown Board Type"},
      {BOARD_ID_TAVI3, BOARDTYPE_RZ1, false, "Not a Valid Board ID.", QMX2_FORMAT_1080i_5994, 0,
       "Unknown Board Type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.board) + " type " + std::to_string(c.type));
    cardsim::Reset();
    Install(c.board);
    // This card is a local of the subclass and not one the fixture opens, so the test installs the
    // board, opens the card and closes it by itself.
    TypedCard2 card;
    ASSERT_TRUE(card.OpenCard2(1, &info_, 0));
    card.SetBoardType(c.type);
    QMX2VideoFormatDescription desc{};
    // No row expects 77, so an index left untouched shows up, also where the expected value is 0.
    unsigned index = 77;
    EXPECT_EQ(card.FillVideoFormatDefault(index, desc), c.result);
    EXPECT_EQ(Text(desc.name), c.name);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(Val(desc.videoFormat), c.format);
    // An empty error text marks a row that succeeds; its last error is not compared.
    if (*c.error) {
      EXPECT_EQ(LastError(card), c.error);
    }
    card.CloseCard2();
  }
}

TEST_F(Card2ListsTest, FormatsOfRowsTheListsShare) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  QMX2VideoFormatDescription d{};
  // The 480-line picture on the 486-line raster.
  ASSERT_TRUE(card.GetVideoFormatDescription(34, d));
  EXPECT_EQ(Text(d.name), "720x480 @ 29.97i");
  EXPECT_EQ(Val(d.width), 720u);
  EXPECT_EQ(Val(d.height), 480u);
  // The raster keeps 486 lines while the picture has 480, so code that sizes a buffer must not
  // take one height for the other.
  EXPECT_EQ(Val(d.rasterHeight), 486u);
  // The aspect pair is stored unreduced: 640 over 720 is 8/9.
  EXPECT_EQ(Val(d.aspectNumerator), 640);
  EXPECT_EQ(Val(d.aspectDenominator), 720u);
  // 23.976 frames taken from a 59.94 raster.
  ASSERT_TRUE(card.GetVideoFormatDescription(29, d));
  EXPECT_EQ(Text(d.name), "1280x720 @ 23.976p");
  EXPECT_EQ(Val(d.videoFormat), QMX2_FORMAT_720p_5994);
  // Rates are a time scale divided by a frame duration. The picture runs at 24000 / 1001 = 23.976
  // and the card at 60000 / 1001 = 59.94, which makes 2.5 card frames for each picture frame.
  EXPECT_EQ(Val(d.timeScale), 24000.0);
  EXPECT_EQ(Val(d.frameDuration), 1001.0);
  EXPECT_EQ(Val(d.cardTimeScale), 60000.0);
  EXPECT_EQ(Val(d.cardFrameDuration), 1001.0);
  EXPECT_EQ(Val(d.subRate), 1);
  EXPECT_EQ(Val(d.cadence), 1u);
  // Past the list: the 486-line values under another name.
  EXPECT_FALSE(card.GetVideoFormatDescription(36, d));
  // The description still held the values of row 29, so the 525-line format shows that the failed
  // call overwrote it.
  EXPECT_EQ(Text(d.name), "Unknown format");
  EXPECT_EQ(Val(d.videoFormat), QMX2_FORMAT_525_5994);
}

// On the Tavi 3 the call hands back the chosen second input and output formats, and the flag is a
// separate answer. With second input format 4 it is false on video input 0 but true on input 3,
// while format 7 sets it on input 0 as well. The uncovered board reports 0 for the input although
// format 1 was chosen, and the call still returns true.
TEST_F(Card2ListsTest, SecondFormatInUse) {
  struct Case {
    const char* what;
    QMX2BoardID board;
    unsigned format, secondInput, secondOutput, videoInput;
    uint32_t input, output;
    bool flag;
  };
  const Case cases[] = {
      {"nothing chosen", BOARD_ID_TAVI3, kTavi3Row486, 0, 0, 0, 0, 0, false},
      {"converted at the input, primary input", BOARD_ID_TAVI3, kTavi3Row486, 4, 0, 0, 4, 0, false},
      {"converted at the input, secondary input", BOARD_ID_TAVI3, kTavi3Row486, 4, 0, 3, 4, 0,
       true},
      {"converted at the output", BOARD_ID_TAVI3, kTavi3Row486, 7, 0, 0, 7, 0, true},
      {"second output only", BOARD_ID_TAVI3, kTavi3Row720p50, 0, 2, 0, 0, 2, false},
      {"720p 50 from 1080i 25 at the input", BOARD_ID_TAVI3, kTavi3Row720p50, 1, 0, 0, 1, 0, false},
      {"a board the rule does not cover", BOARD_ID_TAVILH, 24, 1, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cards_.clear();
    cardsim::Reset();
    CQMX2Card2& card = Use(c.board);
    ChooseFormat(card, c.format);
    ChooseSecondFormats(card, c.secondInput, c.secondOutput);
    ChooseVideoInput(card, c.videoInput);
    // Starting from 9, 9 and true means that a call which leaves its outputs alone cannot pass for
    // "nothing chosen", where 0, 0 and false are expected.
    uint32_t input = 9, output = 9;
    bool flag = true;
    EXPECT_TRUE(card.GetSecondFormatInfo(input, output, flag));
    EXPECT_EQ(input, c.input);
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(flag, c.flag);
  }
}

// The call reads what arrives on the chosen input and compares it with the format that input
// should carry. That is normally the chosen format, but on the secondary input it is the second
// format. A 1080p 59.94 format needs a signal on both links.
TEST_F(Card2ListsTest, IncomingVideoAgainstTheChosenFormat) {
  // Register 22 reports input 1 in its low byte and input 2 in the next:
  // 0x44 is 1080i 29.97, 0x45 1080i 25, 0x14 525 lines. Register 126 is
  // the HDMI input (standard in bits 24-26, rate in 28-31, lock in bit 0).
  struct Case {
    const char* what;
    QMX2BoardID board;
    unsigned format, secondInput, videoInput;
    uint32_t reg22, reg126;
    // The result is -1 when no usable signal is found, 0 when it matches and 1 when it is another
    // format. In the last case the text names the format that arrived.
    int result;
    const char* text;
  };
  // With 0x4400 the low byte is empty and the next holds 0x44, so input index 1 sees 1080i 29.97.
  // Over two links 0x4444 fills both bytes and matches, 0x44 alone counts as not detected, and
  // 0x4545 is detected but named as 25. For HDMI, 0x40000001 has the lock bit set, 4 in the rate
  // bits and 0 in the standard bits.
  const Case cases[] = {
      {"no signal", BOARD_ID_TAVI3, kTavi3Row1080i2997, 0, 0, 0, 0, -1, "Video Input Not Detected"},
      {"the chosen format", BOARD_ID_TAVI3, kTavi3Row1080i2997, 0, 0, 0x44, 0, 0,
       "Video Input Valid"},
      {"another format", BOARD_ID_TAVI3, kTavi3Row1080i2997, 0, 0, 0x45, 0, 1,
       "1920x1080 @ 25.00i/sF"},
      {"input 2 chosen", BOARD_ID_TAVI3, kTavi3Row1080i2997, 0, 1, 0x4400, 0, 0,
       "Video Input Valid"},
      {"secondary input carries the second format", BOARD_ID_TAVI3, kTavi3Row486, 1, 3, 0x44, 0, 0,
       "Video Input Valid"},
      {"1080p 59.94 over two links", BOARD_ID_TAVI3, kTavi3Row1080p5994, 0, 0, 0x4444, 0, 0,
       "Video Input Valid"},
      {"1080p 59.94 with one link missing", BOARD_ID_TAVI3, kTavi3Row1080p5994, 0, 0, 0x44, 0, -1,
       "Video Input Not Detected"},
      {"1080p 59.94 with links at 25", BOARD_ID_TAVI3, kTavi3Row1080p5994, 0, 0, 0x4545, 0, 1,
       "1920x1080 @ 25.00i/sF"},
      {"HDMI on the ZAz", BOARD_ID_ZAZ, 13, 0, 1, 0, 0x40000001, 0, "Video Input Valid"},
      {"the LS's second input", BOARD_ID_TAVILS, 2, 0, 1, 0x1400, 0, 0, "Video Input Valid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cards_.clear();
    cardsim::Reset();
    CQMX2Card2& card = Use(c.board);
    ChooseFormat(card, c.format);
    ChooseSecondFormats(card, c.secondInput, 0);
    ChooseVideoInput(card, c.videoInput);
    // Both registers are written for each row, and a zero means nothing arrives there. The HDMI
    // row leaves register 22 at zero, so its match can only come from register 126.
    SetRegister(22, c.reg22);
    SetRegister(126, c.reg126);
    char text[64] = "";
    EXPECT_EQ(card.GetIncomingVideoName(text), c.result);
    EXPECT_STREQ(text, c.text);
  }
}

}  // namespace
