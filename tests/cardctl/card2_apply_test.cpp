// The setters of the capture card object: where each acts, what it records
// and what it leaves alone, and the card programming of the smaller
// settings (reference, colour-space converters, audio, time code, offsets,
// conversion, pass-through and the video processor).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "card2_fixture.h"

namespace {

using Card2ApplyTest = Card2Test;

// A copy of the complete settings record as raw bytes. Comparing two of them catches a change in
// any field, including those a test does not think to name.
std::vector<uint8_t> Bytes(CQMX2Card2& card) {
  auto s = std::make_unique<QMX2Card2Settings>();
  EXPECT_TRUE(card.GetQMX2Card2Settings(s.get()));
  const auto* p = reinterpret_cast<const uint8_t*>(s.get());
  return std::vector<uint8_t>(p, p + sizeof *s);
}

// Puts the card into capture use the way the capture plug-in does: by
// applying its settings for capture.
void EnterCaptureUse(CQMX2Card2& card) {
  // The card's own current settings are applied, so the use is what changes. The last argument
  // selects it: true for capture, false for playback.
  ASSERT_TRUE(card.SetQMX2Card2Settings(Settings(card).get(), false, true));
}

// Counts the register writes since the log was last cleared, so a test clears the log just before
// the call it wants to judge. Reads and other calls are not counted.
size_t Writes(int board) { return cardsim::CallsOf(CARDSIM_METHOD_WRITE_REGISTER, board).size(); }

// A description record and its index as bytes, to compare what a setter
// stored with what its list describes.
template <typename Desc>
std::string Row(const Desc& desc, uint32_t index) {
  // The whole record is compared, not only its name, so a row stored with the right text but a
  // wrong value is caught. The index is appended to tell apart rows that are otherwise alike.
  std::string bytes(reinterpret_cast<const char*>(&desc), sizeof desc);
  bytes.append(reinterpret_cast<const char*>(&index), sizeof index);
  return bytes;
}

// The stored row of a setting, and row i of its list.
template <typename Desc>
struct RowAccess {
  // Two ways to the same bytes: `stored` takes them from the settings record and `listed` asks the
  // card to describe the row. A setter is right when both give the same string.
  std::function<std::string(const QMX2Card2Settings&)> stored;
  std::function<std::string(CQMX2Card2&, unsigned)> listed;
};

// Binds one setting's field, its index and its describing method into two functions of a common
// type, so settings with different description records can share one table. They capture the
// member pointers by value and so stay valid after this returns.
template <typename Desc>
RowAccess<Desc> Access(Desc QMX2Card2Settings::*field, uint32_t QMX2Card2Settings::*index,
                       bool (CQMX2Card2::*describe)(unsigned, Desc&)) {
  // The index fields are not aligned: read them as bytes.
  return {[=](const QMX2Card2Settings& s) {
            uint32_t i = 0;
            std::memcpy(&i, &(s.*index), sizeof i);
            // The field is copied first, so Row receives a separate object and not a reference
            // into the packed record.
            return Row(Desc(s.*field), i);
          },
          [=](CQMX2Card2& c, unsigned i) {
            // The record starts zeroed, so bytes the describing method leaves alone have a known
            // value in the comparison.
            Desc d{};
            (c.*describe)(i, d);
            return Row(d, i);
          }};
}

// One row of the table that drives the first test. The description type is hidden behind the
// std::function members, which lets all settings stand in one vector.
struct SetterCase {
  const char* what;
  QMX2BoardID board;
  // When the setter acts: in either use, only in playback, or only in capture. In the other use it
  // must answer true and do nothing.
  enum Use { kAlways, kPlayback, kCapture } use;
  unsigned index;        // a row the setter takes
  // 0 means that the past-the-list check is left out for this setter.
  unsigned pastList;     // an index past its list
  const char* notFound;  // the text it leaves then (null: none)
  std::function<bool(CQMX2Card2&, unsigned)> set;
  std::function<std::string(const QMX2Card2Settings&)> stored;
  std::function<std::string(CQMX2Card2&, unsigned)> listed;
};

// The description type is deduced from the `access` argument, so rows in the table need not spell
// it out.
template <typename Desc>
SetterCase Case(const char* what, QMX2BoardID board, SetterCase::Use use, unsigned index,
                unsigned pastList, const char* notFound,
                std::function<bool(CQMX2Card2&, unsigned)> set, RowAccess<Desc> access) {
  // The values are matched to the struct by position, so a member added to or moved in SetterCase
  // has to be added or moved here too.
  return {what,     board,          use,           index,        pastList,
          notFound, std::move(set), access.stored, access.listed};
}

using S = QMX2Card2Settings;
using C = CQMX2Card2;

// Within a row, the field and the describing method must use the same description type, or Access
// does not compile. What the compiler cannot check is that the setter belongs to that field, so
// take care when copying a row.
std::vector<SetterCase> SetterCases() {
  return {
      Case(
          "reference", BOARD_ID_TAVI3, SetterCase::kPlayback, 3, 4,
          "Reference Input Format Not Found", [](C& c, unsigned i) { return c.SetReference(i); },
          Access(&S::reference, &S::referenceIndex, &C::GetReferenceDescription)),
      Case(
          "RGB level", BOARD_ID_ZAZ, SetterCase::kAlways, 1, 2, "RGB Level Format Not Found",
          [](C& c, unsigned i) { return c.SetRGBLevel(i); },
          Access(&S::rgbLevel, &S::rgbLevelIndex, &C::GetRGBLevelDescription)),
      Case(
          "video limiter", BOARD_ID_TAVI_HD, SetterCase::kPlayback, 2, 3,
          "Video Limit Format Not Found", [](C& c, unsigned i) { return c.SetVideoLimiter(i); },
          Access(&S::videoLimiter, &S::videoLimiterIndex, &C::GetVideoLimiterDescription)),
      Case(
          "audio level", BOARD_ID_TAVILH, SetterCase::kAlways, 1, 0, nullptr,
          [](C& c, unsigned i) { return c.SetAudioLevel(i); },
          Access(&S::audioLevel, &S::audioLevelIndex, &C::GetAudioLevelDescription)),
      Case(
          "sync output", BOARD_ID_TAVI2, SetterCase::kPlayback, 1, 0, nullptr,
          [](C& c, unsigned i) { return c.SetVideoSyncOutput(i); },
          Access(&S::videoSyncOutput, &S::videoSyncOutputIndex, &C::GetVideoSyncOutputDescription)),
      Case(
          "time-code input", BOARD_ID_TAVI3, SetterCase::kCapture, 2, 3, nullptr,
          [](C& c, unsigned i) { return c.SetTimeCodeInput(i); },
          Access(&S::timeCodeInput, &S::timeCodeInputIndex, &C::GetTimeCodeInputDescription)),
      Case(
          "analog output", BOARD_ID_TAVI3, SetterCase::kAlways, 2, 3, "Analog Format Not Found",
          [](C& c, unsigned i) { return c.SetAnalogOutput(i); },
          Access(&S::analogOutput, &S::analogOutputIndex, &C::GetAnalogOutputDescription)),
      Case(
          "second output format", BOARD_ID_TAVI3, SetterCase::kPlayback, 1, 3,
          "Second Video Format Not Found",
          [](C& c, unsigned i) { return c.SetSecondVideoOutputFormat(i, false); },
          Access(&S::secondVideoOutputFormat, &S::secondVideoOutputFormatIndex,
                 &C::GetSecondVideoOutputFormatDescription)),
      Case(
          "second input format", BOARD_ID_ZAZ, SetterCase::kCapture, 3, 5,
          "Second Video Format Not Found",
          [](C& c, unsigned i) { return c.SetSecondVideoInputFormat(i, false); },
          Access(&S::secondVideoInputFormat, &S::secondVideoInputFormatIndex,
                 &C::GetSecondVideoInputFormatDescription)),
      Case(
          "video input", BOARD_ID_TAVI3, SetterCase::kCapture, 1, 3, "Video Input Format Not Found",
          [](C& c, unsigned i) { return c.SetVideoInput(i); },
          Access(&S::videoInput, &S::videoInputIndex, &C::GetVideoInputDescription)),
      Case(
          "primary format", BOARD_ID_TAVILH, SetterCase::kAlways, 24, 31, "Video Format Not Found",
          [](C& c, unsigned i) { return c.SetVideoFormat2(i, false); },
          Access(&S::videoFormat, &S::videoFormatIndex, &C::GetVideoFormatDescription)),
      Case(
          "SDI 1 output", BOARD_ID_TAVI_HD22, SetterCase::kAlways, 1, 0, nullptr,
          [](C& c, unsigned i) { return c.SetSDI1Output(i); },
          Access(&S::sdi1Output, &S::sdi1OutputIndex, &C::GetSDI1OutputDescription)),
  };
}

TEST_F(Card2ApplyTest, EachSetterActsOnlyInItsUseAndRecordsTheRowItsListDescribes) {
  for (const SetterCase& c : SetterCases()) {
    SCOPED_TRACE(c.what);
    // Each case starts from a reset simulator and a newly installed board, so no register or
    // setting carries over from the case before.
    cardsim::Reset();
    Install(c.board);
    // A newly opened card is not in capture use. The capture-only setters are therefore tried in
    // the wrong use at once, while the playback-only ones need the switch that follows.
    CQMX2Card2& card = Open();

    // Where it does not act it answers true and touches nothing.
    if (c.use == SetterCase::kPlayback) EnterCaptureUse(card);
    if (c.use != SetterCase::kAlways) {
      const auto before = Bytes(card);
      // The log is cleared after the snapshot, so only what the setter itself writes is counted.
      cardsim::ClearCallLog();
      // Answering true matters as much as doing nothing: callers apply a setting without first
      // asking which use the card is in.
      EXPECT_TRUE(c.set(card, c.index));
      EXPECT_EQ(Writes(board_), 0u);
      EXPECT_TRUE(Bytes(card) == before);
    }
    if (c.use == SetterCase::kCapture) EnterCaptureUse(card);
    if (c.use == SetterCase::kPlayback) {
      // Back to playback, since the card was put into capture use above for the check that nothing
      // happens.
      ASSERT_TRUE(card.SetQMX2Card2Settings(Settings(card).get(), false, false));
    }

    // Where it acts it records the row of its list at the index.
    EXPECT_TRUE(c.set(card, c.index)) << LastErrorText(card);
    // The row is listed after the setter has run, by the same card, so both sides come from the
    // same state of the lists.
    EXPECT_EQ(c.stored(*Settings(card)), c.listed(card, c.index));

    // Past the list it fails and the settings keep the previous choice.
    if (c.pastList != 0) {
      // A new snapshot is needed, because the successful call above has changed the settings.
      const auto before = Bytes(card);
      EXPECT_FALSE(c.set(card, c.pastList));
      // Some setters fail without a text that the table pins down; for those only the result and
      // the settings are checked.
      if (c.notFound) {
        EXPECT_EQ(LastErrorText(card), c.notFound);
      }
      EXPECT_TRUE(Bytes(card) == before);
    }
    // The opened card is given up before the closed one is tried and before the next pass resets
    // the simulator. `card` must not be used after this.
    cards_.clear();

    // On a closed card in its use: "Board Not Opened" (a card never opened
    // has no converter, so the second formats do not act there).
    if (std::strstr(c.what, "second")) continue;
    CQMX2Card2 closed;
    if (c.use == SetterCase::kCapture) {
      // The call fails, having neither settings nor a board, yet it still leaves the object in
      // capture use. Without it a capture-only setter would answer true at once and never reach
      // the "Board Not Opened" error.
      EXPECT_FALSE(closed.SetQMX2Card2Settings(nullptr, false, true));
    }
    EXPECT_FALSE(c.set(closed, c.index));
    EXPECT_EQ(LastErrorText(closed), "Board Not Opened");
  }
}

TEST_F(Card2ApplyTest, SettersForWhatTheBoardLacksAnswerTrueAndTouchNothing) {
  struct Case {
    const char* what;
    QMX2BoardID board;
    std::function<bool(CQMX2Card2&)> set;
  };
  // Each row pairs a setter with a board where it has nothing to act on. The answer is true in all
  // of them, even for an audio level past the list, where other setters fail.
  const Case cases[] = {
      {"overlay foreground without a mixer", BOARD_ID_TAVI2,
       [](CQMX2Card2& c) { return c.SetOverlayVFG(2); }},
      {"overlay background without a mixer", BOARD_ID_TAVILH,
       [](CQMX2Card2& c) { return c.SetOverlayVBG(1); }},
      {"overlay background choice without a mixer", BOARD_ID_TAVI2,
       [](CQMX2Card2& c) { return c.SetOverlayBG(true); }},
      {"conversion without a converter", BOARD_ID_TAVI_HD,
       [](CQMX2Card2& c) { return c.SetConvertVideoMode(2); }},
      {"second output without a converter", BOARD_ID_TAVI_HD,
       [](CQMX2Card2& c) { return c.SetSecondVideoOutputFormat(1, true); }},
      {"analog output without one", BOARD_ID_TAVI_HD,
       [](CQMX2Card2& c) { return c.SetAnalogOutput(1); }},
      {"audio input without audio", BOARD_ID_HDQMX2,
       [](CQMX2Card2& c) { return c.SetAudioInput(1); }},
      {"audio level past the list", BOARD_ID_TAVI3,
       [](CQMX2Card2& c) { return c.SetAudioLevel(5); }},
      {"audio input with nothing present", BOARD_ID_TAVI3,
       [](CQMX2Card2& c) { return c.SetAudioInput(2); }},
      {"SDI standard on a board without crosspoints", BOARD_ID_TAVI_HD,
       [](CQMX2Card2& c) {
         // This call reports nothing, so the lambda answers true itself and the row rests on the
         // two checks that follow: no register written and no setting changed.
         c.SetSDIControlReg(1, true);
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cardsim::Reset();
    CQMX2Card2& card = Use(c.board);
    // Snapshot and log are taken after the card is open, so what opening writes is not held
    // against the setter.
    const auto before = Bytes(card);
    cardsim::ClearCallLog();
    EXPECT_TRUE(c.set(card));
    EXPECT_EQ(Writes(board_), 0u);
    EXPECT_TRUE(Bytes(card) == before);
    cards_.clear();
  }
  cardsim::Reset();
  CQMX2Card2& tavi3 = Use(BOARD_ID_TAVI3);
  // Though the call answers true, it does leave an error text. A caller that looks only at the
  // result will not notice the bad index.
  tavi3.SetAudioLevel(5);
  EXPECT_EQ(LastErrorText(tavi3), "Audio Level Not Found");
}

TEST_F(Card2ApplyTest, AudioInputsProgramRateConnectorAndSource) {
  struct Case {
    QMX2BoardID board;
    unsigned index;
    const char* name;
    float rate;
    uint32_t source;    // register 25
    int xlr;            // register 24 bit 26, -1: not written
    // The channel count expected after the input is chosen. It depends on the input as well as the
    // board: the Tavi 3 has 16 for embedded audio but 8 for AES/EBU.
    unsigned channels;  // 6, 8 or 16
  };
  const Case cases[] = {
      {BOARD_ID_TAVI3, 0, "Embedded SDI", 48000.0f, 5, -1, 16},
      {BOARD_ID_TAVI3, 1, "Digital AES/EBU", 48000.0f, 0, 1, 8},
      {BOARD_ID_TAVI3, 2, "Digital AES/EBU", 48000.0f, 0, 0, 8},
      {BOARD_ID_TAVI3, 3, "Digital AES/EBU - XLR (96)", 96000.0f, 0, 1, 8},
      {BOARD_ID_TAVI3, 4, "Digital AES/EBU - BNC (96)", 96000.0f, 0, 0, 8},
      {BOARD_ID_TAVILS, 3, "Analog", 48000.0f, 9, -1, 8},
      {BOARD_ID_ZAZ, 0, "Embedded SDI", 48000.0f, 0x4321, -1, 8},
      {BOARD_ID_ZAZ, 1, "Embedded HDMI", 48000.0f, 0x10000A, -1, 8},
      {BOARD_ID_ZAZ, 3, "Digital AES/EBU - BNC", 48000.0f, 0, 0, 8},
      {BOARD_ID_ZAZ, 4, "Analog", 48000.0f, 0x9999, -1, 8},
      {BOARD_ID_TAVI_HD, 0, "Embedded SDI", 48000.0f, 0x4321, -1, 6},
      {BOARD_ID_TAVI_HD, 1, "Digital AES/EBU", 48000.0f, 0, -1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
    cardsim::Reset();
    Install(c.board);
    // Bit 26 starts as the opposite of what is expected: set where the input must clear it, clear
    // where it must set it. A setter that never touched the bit would fail either way.
    const uint32_t present = kEmbeddedAudioBit | kAESAudioBit | (c.xlr == 0 ? 1u << 26 : 0u);
    // The presence bits are set before the card is opened, so the card finds both embedded and AES
    // audio connected. With nothing present the setter does nothing, as the test before this one
    // shows.
    SetRegister(RegAudControl, present);
    CQMX2Card2& card = Open();
    ASSERT_TRUE(card.SetAudioInput(c.index)) << LastErrorText(card);
    const auto s = Settings(card);
    EXPECT_EQ(Text(s->audioInput.name), c.name);
    EXPECT_EQ(Val(s->audioInput.sampleRate), c.rate);
    EXPECT_EQ(Val(s->audioInputIndex), c.index);
    const uint32_t control = cardsim::GetRegister(board_, RegAudControl);
    EXPECT_EQ(cardsim::GetRegister(board_, RegAudSourceSelect), c.source);
    // The rate is a single bit, set for 96 kHz and clear for 48 kHz. It is checked for every
    // input, including those that offer only 48 kHz.
    EXPECT_EQ((control >> 18) & 1, c.rate == 96000.0f ? 1u : 0u);
    // For inputs without a connector choice the bit is not checked at all.
    if (c.xlr >= 0) {
      EXPECT_EQ((control >> 26) & 1, unsigned(c.xlr));
    }
    unsigned channels = 0;
    card.GetNumberAudioChannels(&channels, QMX2_CHANNEL1);
    EXPECT_EQ(channels, c.channels);
    cards_.clear();
  }
}

TEST_F(Card2ApplyTest, TimeCodeInputsSetTheRP188ReadersOfBothChannels) {
  // The Tavi 3 with the serial port under the card's control: "RS422", the
  // three embedded codes, and the external port the count does not show.
  Install(BOARD_ID_TAVI3);
  // Set before the card is opened. With the serial port under the card's control, row 0 is "RS422"
  // and the embedded codes begin at row 1.
  SetRegister(72, kSerialControlBit);
  CQMX2Card2& card = Open();
  // The time-code setter acts only in capture use; without this it would answer true and program
  // nothing.
  EnterCaptureUse(card);
  for (unsigned index : {1u, 2u, 3u}) {
    ASSERT_TRUE(card.SetTimeCodeInput(index));
    // The top byte of each channel's reader register takes the row number less one, because row 0
    // is not an embedded code: row 1 gives 0, row 3 gives 2.
    EXPECT_EQ(cardsim::GetRegister(board_, 29) >> 24, index - 1);
    EXPECT_EQ(cardsim::GetRegister(board_, 64) >> 24, index - 1);
    EXPECT_EQ(cardsim::GetRegister(board_, 0) & (3u << 28), 0u);
  }
  // The last index of the loop was 3, so the third embedded code is the one recorded.
  EXPECT_EQ(Text(Settings(card)->timeCodeInput.name), "Embedded  VITC #2 (RP188)");
  EXPECT_FALSE(card.SetTimeCodeInput(4));

  // The ZAz and the RuRovaruv list the external LTC port at index 4. The
  // RuRovaruv turns its port into the RP 188 reader's source (register 95
  // = 16); neither touches the RP 188 readers' own set-up.
  for (QMX2BoardID id : {BOARD_ID_ZAZ, BOARD_ID_RUROVARUV}) {
    SCOPED_TRACE(id);
    cards_.clear();
    cardsim::Reset();
    Install(id);
    SetRegister(72, kSerialControlBit);
    CQMX2Card2& c = Open();
    EnterCaptureUse(c);
    // An embedded code is chosen first, so the readers hold a setting of their own. Their
    // registers are then saved and must be the same after the external port is chosen.
    ASSERT_TRUE(c.SetTimeCodeInput(2));
    const uint32_t ch1 = cardsim::GetRegister(board_, 29), ch2 = cardsim::GetRegister(board_, 64);
    ASSERT_TRUE(c.SetTimeCodeInput(4)) << LastErrorText(c);
    EXPECT_EQ(cardsim::GetRegister(board_, 95), id == BOARD_ID_RUROVARUV ? 16u : 0u);
    EXPECT_EQ(cardsim::GetRegister(board_, 29), ch1);
    EXPECT_EQ(cardsim::GetRegister(board_, 64), ch2);
    const auto s = Settings(c);
    EXPECT_EQ(Text(s->timeCodeInput.name), "External LTC Port");
    // The external port is recorded with the RP 188 source on both boards, so the source alone
    // does not tell it from an embedded code; the index and name do.
    EXPECT_EQ(Val(s->timeCodeInput.source), uint32_t(QMX2_TIMECODE_RP188));
    EXPECT_EQ(Val(s->timeCodeInputIndex), 4u);
    EXPECT_TRUE(c.IsExternalLTCSelected());
  }
}

TEST_F(Card2ApplyTest, ColourSpaceSetUpFollowsFormatAndLevel) {
  CQMX2Card2& tavi3 = Use(BOARD_ID_TAVI3);
  // The format comes before the level: this one needs two links, and the converter bits checked
  // below depend on the format as well as on the level.
  ASSERT_TRUE(tavi3.SetVideoFormat2(FormatRow(tavi3, "1920x1080 @ 59.94p"), false));
  ASSERT_TRUE(tavi3.SetRGBLevel(1));
  // Reads the register at the moment of the call, so the same helper serves before and after each
  // change.
  auto reg = [this](uint32_t r) { return cardsim::GetRegister(board_, r); };
  EXPECT_EQ((reg(0) >> 15) & 1, 1u);  // SMPTE 372 for the two links
  EXPECT_EQ((reg(5) >> 7) & 1, 0u);   // channel 2 carries the second link
  for (uint32_t r : {129u, 130u}) EXPECT_EQ((reg(r) >> 7) & 1, 1u) << r;
  for (uint32_t r : {143u, 148u}) EXPECT_EQ(reg(r) >> 31, 1u) << r;
  for (uint32_t r : {142u, 147u}) EXPECT_EQ(reg(r) >> 31, 0u) << r;
  // Bit 24 of both channels' registers follows the RGB level: set for level 1 here, clear for
  // level 0 in the second half.
  for (uint32_t r : {1u, 5u}) EXPECT_EQ((reg(r) >> 24) & 1, 1u) << r;
  // Bit 30 selects the matrix: clear for an HD format, set for an SD one as with 720x486 below.
  EXPECT_EQ((reg(142) >> 30) & 1, 0u);  // the HD matrix

  // The same card goes on to a single-link SD format, so the bits set for two links have to be
  // taken back, not just left unset.
  ASSERT_TRUE(tavi3.SetVideoFormat2(FormatRow(tavi3, "720x486 @ 29.97i"), false));
  ASSERT_TRUE(tavi3.SetRGBLevel(0));
  EXPECT_EQ((reg(0) >> 15) & 1, 0u);
  EXPECT_EQ((reg(5) >> 7) & 1, 1u);  // no overlay: channel 2 off
  EXPECT_EQ((reg(142) >> 30) & 1, 1u);
  EXPECT_EQ((reg(147) >> 30) & 1, 1u);
  for (uint32_t r : {1u, 5u}) EXPECT_EQ((reg(r) >> 24) & 1, 0u) << r;

  // Boards without a second link leave SMPTE 372 and the SDI outputs alone.
  cards_.clear();
  cardsim::Reset();
  CQMX2Card2& hd = Use(BOARD_ID_TAVI_HD);
  // Clears what opening the card has written, so the loop sees the writes of SetUpCSC alone.
  cardsim::ClearCallLog();
  EXPECT_TRUE(hd.SetUpCSC(QMX2_RGBLEVEL_SMPTE));
  // Checks where the writes went rather than what the other registers hold, so even a write that
  // changed nothing would be caught. Only registers 1 and 5 may be written.
  for (const auto& call : cardsim::CallsOf(CARDSIM_METHOD_WRITE_REGISTER, board_)) {
    EXPECT_TRUE(call.scalarsIn[0] == 1 || call.scalarsIn[0] == 5) << call.scalarsIn[0];
  }
  EXPECT_EQ((cardsim::GetRegister(board_, 5) >> 7) & 1, 1u);
}

TEST_F(Card2ApplyTest, OffsetsAreRecordedAsTheCardReadsThemBack) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  // A format is set first, so the offsets are applied to a known output timing.
  ASSERT_TRUE(card.SetVideoFormat2(FormatRow(card, "1920x1080 @ 29.97i"), false));
  ASSERT_TRUE(card.SetVOffset(4)) << LastErrorText(card);
  ASSERT_TRUE(card.SetHOffset(6));
  int v = 0, h = 0;
  // GetVideoVOffset asks the card and GetVOffset the settings record. Both are read because the
  // record must hold what the card took, not what was asked for.
  card.GetVideoVOffset(&v);
  card.GetVideoHOffset(&h);
  unsigned stored = 0;
  card.GetVOffset(stored);
  EXPECT_EQ(stored, unsigned(v));
  card.GetHOffset(stored);
  // The horizontal offset is compared only with the card's own value, not with the 6 that was
  // asked for; the vertical one must also be exactly 4.
  EXPECT_EQ(stored, unsigned(h));
  EXPECT_EQ(v, 4);

  // While capturing the output timing goes back to nominal, unrecorded.
  EnterCaptureUse(card);
  // The call answers true, but the card's offset goes to 0, not to 9, and the record keeps the 4
  // chosen in playback.
  ASSERT_TRUE(card.SetVOffset(9));
  card.GetVideoVOffset(&v);
  EXPECT_EQ(v, 0);
  card.GetVOffset(stored);
  EXPECT_EQ(stored, 4u);
}

TEST_F(Card2ApplyTest, ConversionModesGoToTheConverter) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  // No second format: nothing to convert; row 0 is taken as "Not Available".
  ASSERT_TRUE(card.SetConvertVideoMode(0));
  EXPECT_EQ(Text(Settings(card)->convertVideoMode.name), "Not Available");
  // Without a second format row 0 is the only one taken, so row 1 is already past the list.
  EXPECT_FALSE(card.SetConvertVideoMode(1));
  EXPECT_EQ(LastErrorText(card), "Convert Video Mode Not Found");

  // 720x486 with a 1080i second output: the up-conversion list.
  ASSERT_TRUE(card.SetVideoFormat2(FormatRow(card, "720x486 @ 29.97i"), true));
  // Both formats are set before the mode, because the pair decides which list of modes the index
  // refers to.
  ASSERT_TRUE(card.SetSecondVideoOutputFormat(1, true));
  ASSERT_TRUE(card.SetConvertVideoMode(3));  // "Zoom Letterbox": up 3, down 1
  const uint32_t control = cardsim::GetRegister(board_, RegT2ConversionControl);
  // The up-conversion mode is a three-bit field from bit 8 and the down-conversion mode a two-bit
  // field from bit 4. One row of the list sets both.
  EXPECT_EQ((control >> 8) & 7, 3u);
  EXPECT_EQ((control >> 4) & 3, 1u);
  EXPECT_EQ((control >> 20) & 7, 0u);
  EXPECT_EQ(Text(Settings(card)->convertVideoMode.name), "Zoom Letterbox");
}

TEST_F(Card2ApplyTest, PassThroughTurnsOnceAndLoopsTheInputToTheOutputs) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI_HD);
  ASSERT_TRUE(card.PassThru(true));
  EXPECT_EQ(cardsim::GetRegister(board_, RegVidProcControl), 5u);
  EXPECT_EQ(cardsim::GetRegister(board_, RegVidProcXptControl), 0x22u);
  EXPECT_EQ(cardsim::GetRegister(board_, RegMixerCoefficient), 0x10000u);
  EXPECT_EQ((cardsim::GetRegister(board_, RegAudControl) >> 3) & 1, 1u);
  cardsim::ClearCallLog();
  // Asking for the state the card is already in fails and writes nothing. The false means "no
  // change", not that pass-through is off, as the next checks show.
  EXPECT_FALSE(card.PassThru(true));
  EXPECT_EQ(Writes(board_), 0u);
  EXPECT_TRUE(card.IsPassThruEnabled());
  ASSERT_TRUE(card.PassThru(false));
  // Turning it off clears the crosspoints set above, so the input no longer reaches the outputs.
  EXPECT_EQ(cardsim::GetRegister(board_, RegVidProcXptControl), 0u);
  EXPECT_FALSE(card.PassThru(false));
}

TEST_F(Card2ApplyTest, VideoProcessorFieldsChangeOneAtATime) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  // The upper halves are filled with marks that no call below may disturb. The low halves start at
  // 0, so the expected values show exactly the bits each setter writes.
  SetRegister(RegVidProcControl, 0xABCD0000);
  SetRegister(RegVidProcXptControl, 0xFFFF0000);
  card.SetCh1VidProcMode(QMX2_CH1VIDPROC_MODE1);
  EXPECT_EQ(cardsim::GetRegister(board_, RegVidProcControl), 0xABCD0009u);
  EXPECT_EQ(card.GetCh1VidProcMode(), 1u);
  // 7 is taken as the remaining mode: the low six bits are cleared, and that pattern reads back as
  // mode 2, not as 7.
  card.SetCh1VidProcMode(QMX2Ch1VidProcMode(7));
  EXPECT_EQ(cardsim::GetRegister(board_, RegVidProcControl) & 0x3F, 0u);
  EXPECT_EQ(card.GetCh1VidProcMode(), 2u);
  card.SetCh2OutputMode(QMX2Ch2OutputMode(2));
  EXPECT_EQ(card.GetCh2OutputMode(), 2u);
  card.SetBackgroundKeyCrosspoint(QMX2Crosspoint(3));
  card.SetForegroundVideoCrosspoint(QMX2Crosspoint(1));
  // Each crosspoint has four bits of its own: the background key 3 sits in bits 12 to 15 and the
  // foreground video 1 in bits 0 to 3. Setting the second must not clear the first.
  EXPECT_EQ(cardsim::GetRegister(board_, RegVidProcXptControl), 0xFFFF3001u);
  EXPECT_EQ(card.GetBackgroundKeyCrosspoint(), 3u);
  EXPECT_EQ(card.GetForegroundVideoCrosspoint(), 1u);
  card.DisableVidProc();
  // Disabling rewrites only the low half, from 3001 to 1010, so both crosspoints chosen above are
  // replaced while the marks stay.
  EXPECT_EQ(cardsim::GetRegister(board_, RegVidProcXptControl), 0xFFFF1010u);
  EXPECT_EQ(cardsim::GetRegister(board_, RegVidProcControl) & 0x3F, 5u);
}

}  // namespace
