// Choosing the primary and second formats, the video input and the outputs:
// what each programs, and what a change carries over into the settings
// that hang on it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "card2_fixture.h"

namespace {

using Card2SelectTest = Card2Test;

// Writes the card's own settings back with other flags. It returns void because ASSERT_TRUE needs
// that, and a failure here leaves only this helper: the calling test is marked as failed but runs
// on.
void EnterCaptureUse(CQMX2Card2& card) {
  ASSERT_TRUE(card.SetQMX2Card2Settings(Settings(card).get(), false, true));
}

// The registers written since the call log was cleared, in order.
std::vector<uint32_t> WrittenRegisters(int board) {
  std::vector<uint32_t> regs;
  for (const auto& call : cardsim::CallsOf(CARDSIM_METHOD_WRITE_REGISTER, board)) {
    // The first scalar of a register write is the register number.
    regs.push_back(static_cast<uint32_t>(call.scalarsIn[0]));
  }
  return regs;
}

// Looks at the whole log since it was last cleared, so a test has to clear the log just before the
// call it wants to judge.
bool Wrote(int board, uint32_t reg) {
  for (uint32_t r : WrittenRegisters(board))
    if (r == reg) return true;
  return false;
}

TEST_F(Card2SelectTest, TheSameFormatAgainOnlySetsTheWriteMode) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  const unsigned row = FormatRow(card, "1920x1080 @ 29.97i");
  ASSERT_TRUE(card.SetVideoFormat2(row, true));
  ASSERT_TRUE(card.SetAnalogOutput(1));
  cardsim::ClearCallLog();
  ASSERT_TRUE(card.SetVideoFormat2(row, true));
  // The complete list is compared, so one extra write fails the test. A cascade would add the
  // writes of the inputs and outputs to the one for register 0.
  EXPECT_EQ(WrittenRegisters(board_), std::vector<uint32_t>{0});
  EXPECT_EQ((cardsim::GetRegister(board_, 0) >> 20) & 3, 1u);  // interlaced
  EXPECT_EQ(Val(Settings(card)->analogOutputIndex), 1u);       // no cascade
}

// Each case sets the format `from`, makes one choice, changes to the format `to` and looks at what
// became of the choice. A choice is carried over by what it is and not by its row, since the same
// input or output may sit on another row of the new list.
TEST_F(Card2SelectTest, ANewFormatResetsSecondFormatsAndCarriesTheOtherChoicesOver) {
  struct Case {
    const char* what;
    QMX2BoardID board;
    bool capture;
    const char* from;
    std::function<void(CQMX2Card2&)> choose;  // under `from`
    const char* to;
    std::function<void(const QMX2Card2Settings&)> check;  // under `to`
  };
  const Case cases[] = {
      {"analog RGB stays RGB from 1080i to 720p", BOARD_ID_TAVI3, false, "1920x1080 @ 29.97i",
       [](CQMX2Card2& c) { ASSERT_TRUE(c.SetAnalogOutput(1)); }, "1280x720 @ 59.94p",
       [](const QMX2Card2Settings& s) {
         EXPECT_EQ(Text(s.analogOutput.name), "Component RGB");
         // The name stays the same while the DAC mode follows the new raster, so the mode has to
         // be looked up again and not copied.
         EXPECT_EQ(Val(s.analogOutput.dacMode), 11u);
         EXPECT_EQ(Val(s.analogOutputIndex), 1u);
       }},
      {"the second output goes back to its default", BOARD_ID_TAVI3, false, "1920x1080 @ 29.97i",
       [](CQMX2Card2& c) { ASSERT_TRUE(c.SetSecondVideoOutputFormat(1, true)); },
       "1920x1080 @ 25.00i",
       [](const QMX2Card2Settings& s) {
         EXPECT_EQ(Val(s.secondVideoOutputFormatIndex), 0u);
         EXPECT_EQ(Text(s.secondVideoOutputFormat.name), "None");
         EXPECT_EQ(Val(s.secondVideoOutputFormat.videoFormat), 33u);
         EXPECT_EQ(Text(s.sdi1Output.name), "Single Link SDI");
       }},
      {"dual link stays on on an HD22", BOARD_ID_TAVI_HD22, false, "1920x1080 @ 29.97i",
       [](CQMX2Card2& c) { ASSERT_TRUE(c.SetSDI1Output(1)); }, "1280x720 @ 50.00p",
       [](const QMX2Card2Settings& s) {
         EXPECT_EQ(Text(s.sdi1Output.name), "Dual Link SDI");
         EXPECT_EQ(Val(s.sdi1OutputIndex), 1u);
       }},
      {"composite has no HD row: the default input", BOARD_ID_ZAZ, true, "720x576 @ 25.00i",
       [](CQMX2Card2& c) { ASSERT_TRUE(c.SetVideoInput(2)); }, "1920x1080 @ 25.00i",
       [](const QMX2Card2Settings& s) {
         // The choice was row 2. With no counterpart in the new list the input falls back to row
         // 0, and the format change still succeeds.
         EXPECT_EQ(Text(s.videoInput.name), "Single Link SDI");
         EXPECT_EQ(Val(s.videoInputIndex), 0u);
       }},
      {"component SMPTE becomes the LH's HD component", BOARD_ID_TAVILH, true, "720x486 @ 29.97i",
       [](CQMX2Card2& c) { ASSERT_TRUE(c.SetVideoInput(4)); }, "1920x1080 @ 25.00i",
       [](const QMX2Card2Settings& s) {
         EXPECT_EQ(Text(s.videoInput.name), "Component");
         EXPECT_EQ(Val(s.videoInput.inputKind), 6u);
         // The input moves from row 4 of the 486-line list to row 1 of the 1080i list. Keeping the
         // old index would select something else or nothing.
         EXPECT_EQ(Val(s.videoInputIndex), 1u);
       }},
      {"NTSC-J carries over between 525-line rows", BOARD_ID_TAVILS, true, "720x486 @ 29.97i",
       [](CQMX2Card2& c) { ASSERT_TRUE(c.SetVideoInput(6)); }, "720x480 @ 29.97i",
       [](const QMX2Card2Settings& s) {
         EXPECT_EQ(Text(s.videoInput.name), "S-Video NTSC-J");
         EXPECT_EQ(Val(s.videoInput.ntscJ), 1u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cardsim::Reset();
    cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
    CQMX2Card2& card = Use(c.board);
    // Comes before the first format, so both format changes run in capture use.
    if (c.capture) EnterCaptureUse(card);
    ASSERT_TRUE(card.SetVideoFormat2(FormatRow(card, c.from), true)) << LastErrorText(card);
    // The asserts in these lambdas leave only the lambda. After a failed choice the round still
    // goes on to the second format.
    c.choose(card);
    ASSERT_TRUE(card.SetVideoFormat2(FormatRow(card, c.to), true)) << LastErrorText(card);
    // The settings object is a temporary that lives until the end of this statement, so a check
    // must not keep a reference to it.
    c.check(*Settings(card));
    cards_.clear();
  }
}

// The failure is placed at the video input so that steps after it remain to be checked. The call
// returns false, yet the primary format, the SDI and sync outputs and the analog output must all
// be those of the new format.
TEST_F(Card2SelectTest, ACascadeAppliesEveryStepAndReportsTheOneThatFailed) {
  // The LH's component input carries over to 1080i, and the digitiser's
  // processing amplifier then fails to come back; the rest of the cascade
  // is applied all the same.
  CQMX2Card2& card = Use(BOARD_ID_TAVILH);
  EnterCaptureUse(card);
  ASSERT_TRUE(card.SetVideoFormat2(FormatRow(card, "720x486 @ 29.97i"), true));
  ASSERT_TRUE(card.SetVideoInput(4));    // component SMPTE
  ASSERT_TRUE(card.SetAnalogOutput(5));  // component RGB
  cardsim::InjectFailure(board_, CARDSIM_METHOD_RESTORE_PROCAMP, CARDSIM_ERROR_GENERAL);
  EXPECT_FALSE(card.SetVideoFormat2(FormatRow(card, "1920x1080 @ 25.00i"), true));
  // The steps that succeed after the failed one must not replace its error text.
  EXPECT_EQ(LastErrorText(card), "Set Video Input Format Failed");
  const auto s = Settings(card);
  EXPECT_EQ(Text(s->videoFormat.name), "1920x1080 @ 25.00i");
  EXPECT_EQ(Text(s->sdi1Output.name), "Single Link SDI");
  EXPECT_EQ(Text(s->videoSyncOutput.name), "Primary");
  // The analog output after the failed step took its RGB over to 1080i.
  EXPECT_EQ(Text(s->analogOutput.name), "Component RGB");
  // 1080i has its own RGB mode, so the mode shows that the step ran for the new raster; the name
  // alone would be the same without it.
  EXPECT_EQ(Val(s->analogOutput.dacMode), QMX2_DAC_1080i_RGB);
}

// Every format each board lists sets with its cascade, for output and for
// capture, coming from the format before it in the list: the card runs the
// row's format and the settings hold the row.
TEST_F(Card2SelectTest, EveryListedFormatSetsWithItsCascade) {
  // A new board belongs in this list. Each entry runs twice, once for playback and once for
  // capture, which makes 44 passes for the 22 boards.
  const QMX2BoardID boards[] = {
      BOARD_ID_TAVI3,     BOARD_ID_ZAZ,          BOARD_ID_TAVI2,    BOARD_ID_RUROVARUV,
      BOARD_ID_TAVILH,    BOARD_ID_TAVILS,       BOARD_ID_TAVIHS,   BOARD_ID_TAVIHS2,
      BOARD_ID_TAVI_HD22, BOARD_ID_TAVI_HD22_MM, BOARD_ID_TAVI_HD,  BOARD_ID_TAVI_HD_MM,
      BOARD_ID_TAVI_HD2,  BOARD_ID_TAVIR,        BOARD_ID_TAVIR_MM, BOARD_ID_HDQMX,
      BOARD_ID_HDQMX2,    BOARD_ID_HDQMX2_MM,    BOARD_ID_TAVI_SD,  BOARD_ID_TAVI_SD_MM,
      BOARD_ID_TAVI_SD22, BOARD_ID_TAVI_SD22_MM,
  };
  for (QMX2BoardID board : boards) {
    for (bool capture : {false, true}) {
      SCOPED_TRACE(testing::Message() << std::hex << board << (capture ? " capture" : " play"));
      // Done at the start of the pass, ahead of Reset, so the card of the pass before is gone when
      // the simulator is reset.
      cards_.clear();
      cardsim::Reset();
      cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
      CQMX2Card2& card = Use(board);
      if (capture) EnterCaptureUse(card);
      const int formats = card.GetNumberofVideoFormats();
      // Keeps the loop from passing without testing a format, and makes the cast to unsigned below
      // valid.
      ASSERT_GT(formats, 0);
      for (unsigned f = 0; f < unsigned(formats); ++f) {
        QMX2VideoFormatDescription row{};
        ASSERT_TRUE(card.GetVideoFormatDescription(f, row));
        SCOPED_TRACE(Text(row.name));
        EXPECT_TRUE(card.SetVideoFormat2(f, true)) << LastErrorText(card);
        // Starts as unknown, so a getter that reports success without filling it in does not match
        // a real format.
        QMX2VideoFormat onCard = QMX2_FORMAT_UNKNOWN;
        ASSERT_TRUE(card.GetVideoFormat(&onCard));
        EXPECT_EQ(onCard, row.videoFormat);
        const auto s = Settings(card);
        EXPECT_EQ(Val(s->videoFormatIndex), f);
        // Compares byte for byte, so the settings must hold the complete row, including fields
        // this test does not name.
        EXPECT_EQ(std::memcmp(&s->videoFormat, &row, sizeof row), 0);
      }
    }
  }
}

TEST_F(Card2SelectTest, SecondFormatsSetTheConverterMode) {
  // The converter's mode, as the standards it converts between (register
  // 131: input standard bits 0-2, output standard bits 12-14).
  struct Case {
    QMX2BoardID board;
    const char* primary;
    // Decides which end of the converter the second format is on. For an output it converts from
    // the primary to the second format; for an input it converts from the second format to the
    // primary. That is why 1280x720 with input row 1 expects from 0 (1080) to 1 (720).
    bool input;
    // A row of the second-format list, which depends on the primary: output row 1 is a 1080 format
    // under 720x486 but a 625-line one under 1920x1080 @ 25.00i.
    unsigned index;
    uint32_t from, to;  // 0 1080, 1 720, 2 525, 3 625
  };
  const Case cases[] = {
      {BOARD_ID_TAVI3, "720x486 @ 29.97i", false, 1, 2, 0},    // mode 4
      {BOARD_ID_TAVI3, "720x486 @ 29.97i", false, 3, 2, 2},    // mode 23
      {BOARD_ID_TAVI3, "1920x1080 @ 29.97i", false, 2, 0, 1},  // mode 18
      {BOARD_ID_ZAZ, "1920x1080 @ 25.00i", false, 1, 0, 3},    // mode 1
      {BOARD_ID_TAVI3, "1280x720 @ 59.94p", true, 1, 0, 1},    // mode 18
      {BOARD_ID_TAVI3, "1280x720 @ 29.97p", true, 1, 1, 0},    // mode 9
      {BOARD_ID_TAVI2, "1920x1080 @ 25.00i", true, 2, 0, 3},   // mode 1
      {BOARD_ID_TAVI3, "720x576 @ 25.00i", true, 4, 3, 0},     // mode 6
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.primary) + (c.input ? " input " : " output ") +
                 std::to_string(c.index));
    cardsim::Reset();
    CQMX2Card2& card = Use(c.board);
    if (c.input) EnterCaptureUse(card);
    ASSERT_TRUE(card.SetVideoFormat2(FormatRow(card, c.primary), true));
    const bool set = c.input ? card.SetSecondVideoInputFormat(c.index, false)
                             : card.SetSecondVideoOutputFormat(c.index, false);
    ASSERT_TRUE(set) << LastErrorText(card);
    // For 1920x1080 @ 25.00i with output row 1 the two fields together are 0x3000: the low three
    // bits give 0 and bits 12-14 give 3.
    const uint32_t control = cardsim::GetRegister(board_, RegT2ConversionControl);
    EXPECT_EQ(control & 7, c.from);
    EXPECT_EQ((control >> 12) & 7, c.to);
    cards_.clear();
  }

  // Row 0 records "None" and leaves the converter alone.
  cardsim::Reset();
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  // The log is checked here and not the register's value, because writing the same value again
  // would leave the value unchanged.
  cardsim::ClearCallLog();
  ASSERT_TRUE(card.SetSecondVideoOutputFormat(0, false));
  EXPECT_FALSE(Wrote(board_, RegT2ConversionControl));
  EXPECT_EQ(Text(Settings(card)->secondVideoOutputFormat.name), "None");
}

TEST_F(Card2SelectTest, VideoInputsTakeTheirReferenceAudioPairAndHalf) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  EnterCaptureUse(card);
  ASSERT_TRUE(card.SetVideoFormat2(FormatRow(card, "1920x1080 @ 29.97i"), true));
  // Row 4 exists only once a second input format has split the list into halves. The same call
  // succeeds further down.
  EXPECT_FALSE(card.SetVideoInput(4));
  EXPECT_EQ(LastErrorText(card), "Video Input Format Not Found");

  // A converted 486-line input: the list has Primary and Secondary halves.
  ASSERT_TRUE(card.SetSecondVideoInputFormat(2, true));
  ASSERT_TRUE(card.SetVideoInput(1));
  // Settings returns the state at the time of the call, so `s` has to be fetched again after each
  // setter.
  auto s = Settings(card);
  EXPECT_EQ(Text(s->videoInput.name), "Single Link SDI 2 - Primary");
  EXPECT_EQ((cardsim::GetRegister(board_, 0) >> 10) & 7, 2u);  // reference: input 2
  // Cleared between the two inputs, so the writes checked below belong to the move from row 1
  // (Primary) to row 4 (Secondary).
  cardsim::ClearCallLog();
  ASSERT_TRUE(card.SetVideoInput(4));
  s = Settings(card);
  EXPECT_EQ(Text(s->videoInput.name), "Single Link SDI 2 - Secondary");
  EXPECT_EQ(Val(s->videoInput.inputKind), 1u);
  EXPECT_EQ((cardsim::GetRegister(board_, RegAudSourceSelect) >> 16) & 1, 1u);
  // Moving to the other half re-selects the outputs, the time code and the
  // audio input.
  EXPECT_TRUE(Wrote(board_, RegT2SDIOut1Control));
  EXPECT_TRUE(Wrote(board_, RegT2SDIOut2Control));
  EXPECT_TRUE(Wrote(board_, 29));  // RP 188 source
  EXPECT_EQ(Text(s->sdi1Output.name), "Single Link SDI - Primary");
  cardsim::ClearCallLog();
  // Rows 3 and 4 are both in the Secondary half, so only the input changes and the first output's
  // control register must not be written.
  ASSERT_TRUE(card.SetVideoInput(3));  // the same half: outputs stay
  EXPECT_FALSE(Wrote(board_, RegT2SDIOut1Control));

  // A 2K raster has one input, whatever was asked.
  ASSERT_TRUE(card.SetVideoFormat2(FormatRow(card, "2048x1556 @ 15.00sF"), false));
  ASSERT_TRUE(card.SetVideoInput(0));
  s = Settings(card);
  EXPECT_EQ(Text(s->videoInput.name), "HSDL");
  EXPECT_EQ(Val(s->videoInput.inputKind), 2u);
}

TEST_F(Card2SelectTest, AnalogInputsSetTheDigitiser) {
  cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
  CQMX2Card2& zaz = Use(BOARD_ID_ZAZ);
  EnterCaptureUse(zaz);
  ASSERT_TRUE(zaz.SetVideoFormat2(FormatRow(zaz, "720x486 @ 29.97i"), true));
  ASSERT_TRUE(zaz.SetVideoInput(9));
  auto s = Settings(zaz);
  EXPECT_EQ(Text(s->videoInput.name), "Component SMPTE NTSC-J");
  EXPECT_EQ(Val(s->videoInput.ntscJ), 1u);
  // The digitiser's mode sits in a different place on each board: here in bits 0-4 of register 82,
  // on the LH below in bits 16-20 of register 128.
  EXPECT_EQ(cardsim::GetRegister(board_, 82) & 0x1F, 5u);
  EXPECT_EQ((cardsim::GetRegister(board_, 0) >> 10) & 7, 4u);  // reference: analog input

  cards_.clear();
  cardsim::Reset();
  cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
  CQMX2Card2& lh = Use(BOARD_ID_TAVILH);
  EnterCaptureUse(lh);
  ASSERT_TRUE(lh.SetVideoFormat2(FormatRow(lh, "720x576 @ 25.00i"), true));
  ASSERT_TRUE(lh.SetVideoInput(2));
  s = Settings(lh);
  EXPECT_EQ(Text(s->videoInput.name), "S-Video");
  EXPECT_EQ(Val(s->videoInput.inputKind), 4u);
  EXPECT_EQ((cardsim::GetRegister(board_, 128) >> 16) & 0x1F, 10u);
  EXPECT_EQ((cardsim::GetRegister(board_, 1) >> 15) & 1, 1u);  // analog input selected
  // Going back to row 0 must clear the bit again, or the card would stay on the analog input.
  ASSERT_TRUE(lh.SetVideoInput(0));
  EXPECT_EQ((cardsim::GetRegister(board_, 1) >> 15) & 1, 0u);
}

TEST_F(Card2SelectTest, SDIOutputsFollowEachOther) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  ASSERT_TRUE(card.SetVideoFormat2(FormatRow(card, "1920x1080 @ 29.97i"), true));
  // Without a second format and video and key, row 2 has nothing to offer.
  const auto before = Settings(card);
  cardsim::ClearCallLog();
  // A row that offers nothing is not an error: the call succeeds, keeps the current choice and
  // still writes the output's control register.
  EXPECT_TRUE(card.SetSDI1Output(2));
  EXPECT_EQ(Text(Settings(card)->sdi1Output.name), Text(before->sdi1Output.name));
  EXPECT_TRUE(Wrote(board_, RegT2SDIOut1Control));

  // Dual link takes both outputs.
  ASSERT_TRUE(card.SetSDI1Output(1));
  auto s = Settings(card);
  EXPECT_EQ(Text(s->sdi1Output.name), "Dual Link SDI");
  EXPECT_EQ(Text(s->sdi2Output.name), "Dual Link");
  EXPECT_EQ(Val(s->sdi2Output.outputKind), 2u);

  // In usage mode 2 video and key pair the outputs.
  cards_.clear();
  cardsim::Reset();
  // Install and Open are called separately here because the usage mode is an argument of Open.
  Install(BOARD_ID_TAVI3);
  CQMX2Card2& mode2 = Open(2);
  ASSERT_TRUE(mode2.SetVideoFormat2(FormatRow(mode2, "1920x1080 @ 29.97i"), true));
  // The row that had nothing to offer above is video and key in this mode. SDI 1 carries the
  // video, and SDI 2, asked for row 0, takes the key.
  ASSERT_TRUE(mode2.SetSDI1Output(2));
  ASSERT_TRUE(mode2.SetSDI2Output(0));
  s = Settings(mode2);
  EXPECT_EQ(Text(s->sdi1Output.name), "Video + Key (V)");
  EXPECT_EQ(Text(s->sdi2Output.name), "Video + Key (K)");
  EXPECT_EQ(Val(s->sdi2Output.outputKind), 3u);
}

// On the dual-link switch boards the SDI choices only switch the second
// link; on the LH each output picks the primary or the second format.
TEST_F(Card2SelectTest, SwitchedOutputsOnTheDualLinkBoardsAndTheLH) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI_HD22);
  ASSERT_TRUE(card.SetVideoFormat2(FormatRow(card, "2048x1080 @ 24.00p"), true));
  // Bit 27 of register 0 switches the second link. The lambda reads the register at each call, so
  // it shows the state after the latest setter.
  auto dualLinkBit = [&] { return (cardsim::GetRegister(board_, 0) >> 27) & 1; };
  ASSERT_TRUE(card.SetSDI1Output(1));
  EXPECT_EQ(dualLinkBit(), 1u);
  ASSERT_TRUE(card.SetSDI2Output(1));
  auto s = Settings(card);
  EXPECT_EQ(Text(s->sdi1Output.name), "Dual Link SDI");
  EXPECT_EQ(Text(s->sdi2Output.name), "Dual Link SDI");
  EXPECT_EQ(Val(s->sdi2OutputIndex), 1u);
  EXPECT_EQ(Val(s->sdi2Output.outputKind), 2u);
  // Rows past the two change nothing.
  EXPECT_TRUE(card.SetSDI1Output(2));
  // Compares the complete settings, since a row past the end must succeed without touching any
  // field.
  EXPECT_EQ(std::memcmp(Settings(card).get(), s.get(), sizeof *s), 0);
  ASSERT_TRUE(card.SetSDI1Output(0));
  EXPECT_EQ(dualLinkBit(), 0u);
  EXPECT_EQ(Text(Settings(card)->sdi1Output.name), "Single Link SDI");
  // A switch the card refuses is reported and not recorded.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, 0xE00002BC, -1);
  EXPECT_FALSE(card.SetSDI2Output(0));
  cardsim::ClearFailures();
  EXPECT_EQ(LastErrorText(card), "Failed to Turn DualLink Off");
  // The index is still the 1 chosen earlier; SetSDI1Output(0) left it alone, and the refused call
  // must not turn it into 0.
  EXPECT_EQ(Val(Settings(card)->sdi2OutputIndex), 1u);
  // The 2K film link is named as such on the second output.
  ASSERT_TRUE(card.SetVideoFormat2(FormatRow(card, "2048x1556 @ 15.00sF"), false));
  ASSERT_TRUE(card.SetSDI2Output(1));
  EXPECT_EQ(Text(Settings(card)->sdi2Output.name), "HSDL");

  cards_.clear();
  cardsim::Reset();
  CQMX2Card2& lh = Use(BOARD_ID_TAVILH);
  ASSERT_TRUE(lh.SetVideoFormat2(FormatRow(lh, "1920x1080 @ 29.97i"), true));
  // Without a second format there is nothing to pick from, so row 1 succeeds but still gives the
  // plain single link. The same call after the second format is set selects the Secondary half.
  ASSERT_TRUE(lh.SetSDI1Output(1));
  EXPECT_EQ(Text(Settings(lh)->sdi1Output.name), "Single Link SDI");
  ASSERT_TRUE(lh.SetSecondVideoOutputFormat(1, true));
  ASSERT_TRUE(lh.SetSDI1Output(1));
  ASSERT_TRUE(lh.SetSDI2Output(0));
  s = Settings(lh);
  EXPECT_EQ(Text(s->sdi1Output.name), "Single Link SDI - Secondary");
  EXPECT_EQ(Val(s->sdi1OutputIndex), 1u);
  EXPECT_EQ(Text(s->sdi2Output.name), "Single Link SDI - Primary");
  // Bits 4-5 hold the half an output shows, 0 for Primary and 1 for Secondary. Each output has its
  // own register, so the two can differ.
  EXPECT_EQ((cardsim::GetRegister(board_, RegT2SDIOut1Control) >> 4) & 3, 1u);
  EXPECT_EQ((cardsim::GetRegister(board_, RegT2SDIOut2Control) >> 4) & 3, 0u);
}

TEST_F(Card2SelectTest, SDIStandardsFollowTheRasterOrTheSecondFormat) {
  struct Case {
    const char* primary;
    unsigned secondOutput;  // 0: none
    // Row 2 puts the second format on SDI 1, so the standard must then follow that format and not
    // the primary one.
    unsigned sdi1;          // row of SDI 1
    // The standard depends on the scan as well as the size: 1920x1080 gives 0 when interlaced and
    // 4 when progressive. The 2048-wide progressive raster gives 12, which is the same 4 with bit
    // 3 added.
    uint32_t value;         // register 129 bits 0-3
  };
  const Case cases[] = {
      {"1920x1080 @ 23.976p", 0, 0, 4}, {"2048x1080 @ 24.00p", 0, 0, 12},
      {"1920x1080 @ 29.97i", 0, 0, 0},  {"1280x720 @ 50.00p", 0, 0, 1},
      {"720x576 @ 25.00i", 0, 0, 3},    {"2048x1556 @ 15.00sF", 0, 0, 5},
      {"720x486 @ 29.97i", 1, 2, 0},    // SDI 1 shows the 1080i second format
      {"1920x1080 @ 29.97i", 1, 2, 2},  // ... or the 486-line one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.primary);
    cardsim::Reset();
    CQMX2Card2& card = Use(BOARD_ID_TAVI3);
    ASSERT_TRUE(card.SetVideoFormat2(FormatRow(card, c.primary), true));
    // Zero leaves the second format at its default, so SDI 1 has only the primary raster to
    // follow.
    if (c.secondOutput) {
      ASSERT_TRUE(card.SetSecondVideoOutputFormat(c.secondOutput, true));
    }
    ASSERT_TRUE(card.SetSDI1Output(c.sdi1));
    EXPECT_EQ(cardsim::GetRegister(board_, RegT2SDIOut1Control) & 0xF, c.value);
    // Outputs count from 0 here, so 1 is the second one. Its standard must match that of SDI 1,
    // including in the cases where SDI 1 shows the second format.
    card.SetSDIControlReg(1, true);
    EXPECT_EQ(cardsim::GetRegister(board_, RegT2SDIOut2Control) & 0xF,
              cardsim::GetRegister(board_, RegT2SDIOut1Control) & 0xF);
    cards_.clear();
  }
}

}  // namespace
