// A settings record applied setter by setter on one software card, saved,
// and replayed on a fresh card of the same board: both cards end with the
// same registers, routing and settings. Also what a replay refuses to take
// from a record made elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "card2_fixture.h"

namespace {

using Card2ReplayTest = Card2Test;

// Every register a card object writes: the hardware registers (the line
// counter moves by itself) and the driver-held ones.
std::map<uint32_t, uint32_t> RegisterDump(int board) {
  std::map<uint32_t, uint32_t> dump;
  for (uint32_t reg = 0; reg < 2048; ++reg) {
    if (reg != RegLineCount) dump[reg] = cardsim::GetRegister(board, reg);
  }
  for (uint32_t reg = 10000; reg < 10300; ++reg) dump[reg] = cardsim::GetRegister(board, reg);
  return dump;
}

std::string Differences(const std::map<uint32_t, uint32_t>& a,
                        const std::map<uint32_t, uint32_t>& b) {
  std::string out;
  for (const auto& [reg, value] : a) {
    const uint32_t other = b.at(reg);
    if (value != other) {
      char line[96];
      std::snprintf(line, sizeof line, "register %u: %08x vs %08x\n", reg, value, other);
      out += line;
    }
  }
  return out;
}

// A user's session on one board: the use the card is set up for, and the
// choices made one after the other.
struct Session {
  const char* what;
  QMX2BoardID board;
  bool captureUse;
  std::function<void(CQMX2Card2&)> choose;
};

std::vector<uint32_t> ReverseLut() {
  std::vector<uint32_t> table(1024);
  for (uint32_t i = 0; i < 1024; ++i) table[i] = 1023 - i;
  return table;
}

const Session kSessions[] = {
    {"Tavi 3 playing 486 lines with a 1080i second output", BOARD_ID_TAVI3, false,
     [](CQMX2Card2& c) {
       EXPECT_TRUE(c.SetVideoFormat2(FormatRow(c, "720x486 @ 29.97i"), true));
       EXPECT_TRUE(c.SetSecondVideoOutputFormat(1, true));
       EXPECT_TRUE(c.SetConvertVideoMode(2));
       EXPECT_TRUE(c.SetSDI1Output(2));
       EXPECT_TRUE(c.SetSDI2Output(1));
       EXPECT_TRUE(c.SetAnalogOutput(7));
       EXPECT_TRUE(c.SetReference(2));
       EXPECT_TRUE(c.SetVideoLimiter(2));
       EXPECT_TRUE(c.SetRGBLevel(1));
       EXPECT_TRUE(c.SetVOffset(3));
       EXPECT_TRUE(c.SetHOffset(5));
       EXPECT_TRUE(c.SetAudioLevel(1));
       const auto table = ReverseLut();
       uint32_t packed[1536];
       c.BuildQORLut(table.data(), table.data(), table.data(), packed);
       EXPECT_TRUE(c.EnableLUT(true, packed));
       EXPECT_TRUE(c.SetOverlayVFG(2));
       EXPECT_TRUE(c.SetOverlayVBG(1));
       EXPECT_TRUE(c.SetOverlayMixer(40.0f));
     }},
    {"Tavi 3 playing 1080i with the overlay keyed", BOARD_ID_TAVI3, false,
     [](CQMX2Card2& c) {
       EXPECT_TRUE(c.SetVideoFormat2(FormatRow(c, "1920x1080 @ 25.00i"), true));
       EXPECT_TRUE(c.SetSecondVideoOutputFormat(2, true));
       EXPECT_TRUE(c.SetSDI1Output(2));
       EXPECT_TRUE(c.SetOverlayMixer(25.0f));
       EXPECT_TRUE(c.SetOverlayBG(true));
       EXPECT_TRUE(c.EnableOverlay(true, nullptr, 0, 0, QMX2_FBF_ARGB, {}));
     }},
    {"Tavi 3 capturing a converted SD input", BOARD_ID_TAVI3, true,
     [](CQMX2Card2& c) {
       EXPECT_TRUE(c.SetVideoFormat2(FormatRow(c, "1920x1080 @ 29.97i"), true));
       EXPECT_TRUE(c.SetSecondVideoInputFormat(2, true));  // 720x486 (I)
       EXPECT_TRUE(c.SetVideoInput(4));                    // SDI 2, secondary
       EXPECT_TRUE(c.SetTimeCodeInput(2));
     }},
    {"ZAz capturing from its component input", BOARD_ID_ZAZ, true,
     [](CQMX2Card2& c) {
       EXPECT_TRUE(c.SetVideoFormat2(FormatRow(c, "720x576 @ 25.00i"), true));
       EXPECT_TRUE(c.SetVideoInput(5));
       EXPECT_TRUE(c.SetAudioInput(2));
       EXPECT_TRUE(c.SetTimeCodeInput(1));
     }},
    {"ZAz playing 720p to HDMI", BOARD_ID_ZAZ, false,
     [](CQMX2Card2& c) {
       EXPECT_TRUE(c.SetVideoFormat2(FormatRow(c, "1280x720 @ 59.94p"), true));
       EXPECT_TRUE(c.SetSecondVideoOutputFormat(1, true));
       EXPECT_TRUE(c.SetSDI2Output(1));
       EXPECT_TRUE(c.SetAnalogOutput(4));
       EXPECT_TRUE(c.SetReference(3));
     }},
    {"Tavi LH capturing composite NTSC-J", BOARD_ID_TAVILH, true,
     [](CQMX2Card2& c) {
       EXPECT_TRUE(c.SetVideoFormat2(FormatRow(c, "720x486 @ 29.97i"), true));
       EXPECT_TRUE(c.SetVideoInput(5));
       EXPECT_TRUE(c.SetAudioInput(3));
     }},
    {"RuRovaruv playing 1080i down-converted", BOARD_ID_RUROVARUV, false,
     [](CQMX2Card2& c) {
       EXPECT_TRUE(c.SetVideoFormat2(FormatRow(c, "1920x1080 @ 29.97i"), true));
       EXPECT_TRUE(c.SetSecondVideoOutputFormat(1, true));
       EXPECT_TRUE(c.SetSDI1Output(1));
       EXPECT_TRUE(c.SetSDI2Output(1));
     }},
    {"Tavi 2 playing 720p in dual link", BOARD_ID_TAVI2, false,
     [](CQMX2Card2& c) {
       EXPECT_TRUE(c.SetVideoFormat2(FormatRow(c, "1280x720 @ 59.94p"), true));
       EXPECT_TRUE(c.SetSDI1Output(1));
       EXPECT_TRUE(c.SetAnalogOutput(1));
     }},
    {"HD22 switching dual link on", BOARD_ID_TAVI_HD22, false,
     [](CQMX2Card2& c) {
       EXPECT_TRUE(c.SetVideoFormat2(FormatRow(c, "2048x1080 @ 24.00p"), true));
       EXPECT_TRUE(c.SetSDI1Output(1));
       EXPECT_TRUE(c.SetSDI2Output(1));
     }},
};

TEST_F(Card2ReplayTest, AStoredRecordReplaysToTheSameCard) {
  for (const Session& session : kSessions) {
    SCOPED_TRACE(session.what);
    cardsim::Reset();
    cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
    Install(session.board);
    SetRegister(RegAudControl, kEmbeddedAudioBit | kAESAudioBit);
    CQMX2Card2& chosen = Open();
    // Both cards start from a replay: this one of its defaults, which puts
    // it into the session's use.
    ASSERT_TRUE(chosen.SetQMX2Card2Settings(Settings(chosen).get(), true, session.captureUse));
    session.choose(chosen);
    const auto record = Settings(chosen);

    CQMX2Card2& fresh = OpenTwin();
    cardsim::SetRegister(twin_, RegAudControl, kEmbeddedAudioBit | kAESAudioBit);
    ASSERT_TRUE(fresh.SetQMX2Card2Settings(record.get(), true, session.captureUse))
        << LastErrorText(fresh);

    EXPECT_EQ(Differences(RegisterDump(board_), RegisterDump(twin_)), "");
    const auto replayed = Settings(fresh);
    EXPECT_EQ(std::memcmp(record.get(), replayed.get(), sizeof *record), 0);
    for (QMX2FrameBufferFormat format :
         {QMX2_FBF_10BIT_YCBCR, QMX2_FBF_RGBA, QMX2_FBF_8BIT_DVCPRO}) {
      CPyra2Routing a, b;
      chosen.BuildRoutingTableForOutput2(a, format, true);
      fresh.BuildRoutingTableForOutput2(b, format, true);
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "output table, format " << format;
      a.clear();
      b.clear();
      chosen.BuildRoutingTableForInput2(a, format);
      fresh.BuildRoutingTableForInput2(b, format);
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "input table, format " << format;
    }
    cards_.clear();
  }
}

// Every list a record holds an index of (beside the primary format's): the
// index, the rows the board offers, and the setter that takes one.
struct ChosenList {
  const char* what;
  size_t index;  // where the record holds it (the record is packed)
  int (CQMX2Card2::*count)();
  bool (*set)(CQMX2Card2&, unsigned);
};
const ChosenList kChosenLists[] = {
    {"second input format", offsetof(QMX2Card2Settings, secondVideoInputFormatIndex),
     &CQMX2Card2::GetNumberofSecondVideoInputFormats,
     [](CQMX2Card2& c, unsigned i) { return c.SetSecondVideoInputFormat(i, true); }},
    {"second output format", offsetof(QMX2Card2Settings, secondVideoOutputFormatIndex),
     &CQMX2Card2::GetNumberofSecondVideoOutputFormats,
     [](CQMX2Card2& c, unsigned i) { return c.SetSecondVideoOutputFormat(i, true); }},
    {"conversion mode", offsetof(QMX2Card2Settings, convertVideoModeIndex),
     &CQMX2Card2::GetNumberofConvertVideoModes,
     [](CQMX2Card2& c, unsigned i) { return c.SetConvertVideoMode(i); }},
    {"video input", offsetof(QMX2Card2Settings, videoInputIndex),
     &CQMX2Card2::GetNumberofVideoInputs,
     [](CQMX2Card2& c, unsigned i) { return c.SetVideoInput(i); }},
    {"SDI 1 output", offsetof(QMX2Card2Settings, sdi1OutputIndex),
     &CQMX2Card2::GetNumberofSDI1Outputs,
     [](CQMX2Card2& c, unsigned i) { return c.SetSDI1Output(i); }},
    {"SDI 2 output", offsetof(QMX2Card2Settings, sdi2OutputIndex),
     &CQMX2Card2::GetNumberofSDI2Outputs,
     [](CQMX2Card2& c, unsigned i) { return c.SetSDI2Output(i); }},
    {"analog output", offsetof(QMX2Card2Settings, analogOutputIndex),
     &CQMX2Card2::GetNumberofAnalogOutputs,
     [](CQMX2Card2& c, unsigned i) { return c.SetAnalogOutput(i); }},
    {"sync output", offsetof(QMX2Card2Settings, videoSyncOutputIndex),
     &CQMX2Card2::GetNumberofVideoSyncOutputs,
     [](CQMX2Card2& c, unsigned i) { return c.SetVideoSyncOutput(i); }},
    {"time-code input", offsetof(QMX2Card2Settings, timeCodeInputIndex),
     &CQMX2Card2::GetNumberofTimeCodeInputs,
     [](CQMX2Card2& c, unsigned i) { return c.SetTimeCodeInput(i); }},
    {"audio input", offsetof(QMX2Card2Settings, audioInputIndex),
     &CQMX2Card2::GetNumberofAudioInputs,
     [](CQMX2Card2& c, unsigned i) { return c.SetAudioInput(i); }},
    {"reference", offsetof(QMX2Card2Settings, referenceIndex), &CQMX2Card2::GetNumberofReferences,
     [](CQMX2Card2& c, unsigned i) { return c.SetReference(i); }},
    {"video limiter", offsetof(QMX2Card2Settings, videoLimiterIndex),
     &CQMX2Card2::GetNumberofVideoLimiters,
     [](CQMX2Card2& c, unsigned i) { return c.SetVideoLimiter(i); }},
    {"RGB level", offsetof(QMX2Card2Settings, rgbLevelIndex), &CQMX2Card2::GetNumberofRGBLevels,
     [](CQMX2Card2& c, unsigned i) { return c.SetRGBLevel(i); }},
    {"audio level", offsetof(QMX2Card2Settings, audioLevelIndex),
     &CQMX2Card2::GetNumberofAudioLevels,
     [](CQMX2Card2& c, unsigned i) { return c.SetAudioLevel(i); }},
    {"overlay foreground", offsetof(QMX2Card2Settings, overlayForegroundIndex),
     &CQMX2Card2::GetNumberofOverlayVFGOptions,
     [](CQMX2Card2& c, unsigned i) { return c.SetOverlayVFG(i); }},
    {"overlay background", offsetof(QMX2Card2Settings, overlayBackgroundIndex),
     &CQMX2Card2::GetNumberofOverlayVBGOptions,
     [](CQMX2Card2& c, unsigned i) { return c.SetOverlayVBG(i); }},
};

void PutIndex(QMX2Card2Settings& s, size_t at, uint32_t index) {
  std::memcpy(reinterpret_cast<char*>(&s) + at, &index, sizeof index);
}

// A record the host hands over may come from another board, another
// version or a damaged project: one that does not fit this board is
// refused whole, whether taken as it is or replayed, and neither the
// settings nor the card change.
TEST_F(Card2ReplayTest, ARecordThatDoesNotFitTheBoardIsRefusedWhole) {
  Install(BOARD_ID_TAVI3);
  SetRegister(RegAudControl, kEmbeddedAudioBit | kAESAudioBit);
  CQMX2Card2& card = Open();
  // 1080i with a second output: every list has rows.
  ASSERT_TRUE(card.SetVideoFormat2(FormatRow(card, "1920x1080 @ 29.97i"), true));
  ASSERT_TRUE(card.SetSecondVideoOutputFormat(1, true));
  ASSERT_TRUE(card.SetReference(2));
  const auto before = Settings(card);
  auto past = [&card](int (CQMX2Card2::*count)()) { return uint32_t((card.*count)()); };

  struct Damage {
    std::string what;
    std::function<void(QMX2Card2Settings&)> apply;
  };
  std::vector<Damage> damages = {
      // clang-format off
      {"format index past the list",
       [&](QMX2Card2Settings& s) { s.videoFormatIndex = past(&CQMX2Card2::GetNumberofVideoFormats); }},
      {"another row at the stored index", [](QMX2Card2Settings& s) { s.videoFormatIndex ^= 1; }},
      {"a raster wider than the row's", [](QMX2Card2Settings& s) { s.videoFormat.rasterWidth = 8192; }},
      {"a raster taller than the row's",
       [](QMX2Card2Settings& s) { s.videoFormat.rasterHeight = 8192; }},
      {"a picture of another size", [](QMX2Card2Settings& s) { s.videoFormat.height = 1; }},
      {"a clip rate of another row", [](QMX2Card2Settings& s) { s.videoFormat.timeScale = 24000.0; }},
      {"a frame duration of none", [](QMX2Card2Settings& s) { s.videoFormat.frameDuration = 0.0; }},
      {"an overlay wider than the raster", [](QMX2Card2Settings& s) { s.overlayWidth = 1921; }},
      {"an overlay taller than the raster", [](QMX2Card2Settings& s) { s.overlayHeight = 1081; }},
      {"no card frame-buffer format", [](QMX2Card2Settings& s) { s.overlayFrameBufferFormat = 99; }},
      {"no orientation", [](QMX2Card2Settings& s) { s.overlayOrientation = 2; }},
      {"an input kind past HDMI", [](QMX2Card2Settings& s) { s.videoInput.inputKind = 8; }},
      {"an input kind of 999", [](QMX2Card2Settings& s) { s.videoInput.inputKind = 999; }},
      {"an input NTSC-J flag of 2", [](QMX2Card2Settings& s) { s.videoInput.ntscJ = 2; }},
      {"an SDI 1 kind no output has", [](QMX2Card2Settings& s) { s.sdi1Output.outputKind = 1; }},
      {"an SDI 1 kind of 999", [](QMX2Card2Settings& s) { s.sdi1Output.outputKind = 999; }},
      {"an SDI 2 kind past HDMI", [](QMX2Card2Settings& s) { s.sdi2Output.outputKind = 6; }},
      {"an analog kind past XVGA", [](QMX2Card2Settings& s) { s.analogOutput.analogKind = 5; }},
      {"an analog kind of 999", [](QMX2Card2Settings& s) { s.analogOutput.analogKind = 999; }},
      {"an analog NTSC-J flag of 2", [](QMX2Card2Settings& s) { s.analogOutput.ntscJ = 2; }},
      {"a time-code source of 2", [](QMX2Card2Settings& s) { s.timeCodeInput.source = 2; }},
      // clang-format on
  };
  // Every chosen index, at 999 and just past its list as this record
  // shapes it.
  for (const ChosenList& c : kChosenLists) {
    const uint32_t count = past(c.count);
    ASSERT_GT(count, 0u) << c.what;
    damages.push_back({std::string(c.what) + " at 999",
                       [c](QMX2Card2Settings& s) { PutIndex(s, c.index, 999); }});
    damages.push_back({std::string(c.what) + " past its list",
                       [c, count](QMX2Card2Settings& s) { PutIndex(s, c.index, count); }});
  }

  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    auto record = Settings(card);
    record->referenceIndex = 3;  // a change that must not get through
    damage.apply(*record);
    EXPECT_FALSE(card.FillQMX2Card2Settings(record.get()));
    EXPECT_EQ(LastErrorText(card), "Settings Record Not Valid");
    EXPECT_EQ(std::memcmp(Settings(card).get(), before.get(), sizeof *before), 0);
    for (bool captureUse : {false, true}) {
      const auto registers = RegisterDump(board_);
      EXPECT_FALSE(card.SetQMX2Card2Settings(record.get(), true, captureUse));
      EXPECT_EQ(LastErrorText(card), "Settings Record Not Valid");
      EXPECT_EQ(Differences(registers, RegisterDump(board_)), "");
      EXPECT_EQ(std::memcmp(Settings(card).get(), before.get(), sizeof *before), 0);
    }
  }

  // An overlay as large as the raster, and the record as it was, are taken.
  auto record = Settings(card);
  record->overlayWidth = 1920;
  record->overlayHeight = 1080;
  EXPECT_TRUE(card.FillQMX2Card2Settings(record.get()));
  EXPECT_TRUE(card.FillQMX2Card2Settings(before.get()));
  EXPECT_TRUE(card.SetQMX2Card2Settings(before.get(), true, false)) << LastErrorText(card);
}

// Under a record's own choices a list may offer nothing on its board (no
// second formats or conversion modes where the converter takes none, no
// analog modes at 1080p 50 to 60, no overlay without a mixer): the one
// index such a list has is 0. A record holding any other, or an index past
// a list that has rows, is refused whole, whether taken as it is or
// replayed, and the replay refuses it before anything reaches the card.
TEST_F(Card2ReplayTest, AnIndexOutsideItsListIsRefusedBeforeAnythingReachesTheCard) {
  const QMX2BoardID boards[] = {BOARD_ID_TAVI3,     BOARD_ID_TAVI2,  BOARD_ID_ZAZ,
                                BOARD_ID_RUROVARUV, BOARD_ID_TAVILH, BOARD_ID_TAVILS,
                                BOARD_ID_TAVI_HD22};
  std::vector<std::string> taken;
  size_t emptyCases = 0;
  for (QMX2BoardID board : boards) {
    cards_.clear();
    cardsim::Reset();
    cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
    Install(board);
    SetRegister(RegAudControl, kEmbeddedAudioBit | kAESAudioBit);
    CQMX2Card2& card = Open();
    const unsigned formats = unsigned(std::max(card.GetNumberofVideoFormats(), 0));
    for (unsigned f = 0; f < formats; ++f) {
      ASSERT_TRUE(card.SetVideoFormat2(f, true)) << LastErrorText(card);
      const auto before = Settings(card);
      for (const ChosenList& c : kChosenLists) {
        const uint32_t count = uint32_t(std::max((card.*c.count)(), 0));
        std::vector<uint32_t> outside = {999, 0xFFFFFFFF};
        outside.push_back(count == 0 ? 1 : count);
        emptyCases += count == 0 ? outside.size() : 0;
        for (uint32_t index : outside) {
          auto record = Settings(card);
          PutIndex(*record, c.index, index);
          const std::string what = testing::PrintToString(
              testing::Message() << std::hex << board << std::dec << ", format " << f << ", "
                                 << c.what << " " << index << " of " << count);
          const bool filled = card.FillQMX2Card2Settings(record.get());
          if (filled) {
            ASSERT_TRUE(card.FillQMX2Card2Settings(before.get()));
          }
          cardsim::ClearCallLog();
          const bool replayed = card.SetQMX2Card2Settings(record.get(), true, f % 2 == 0);
          const size_t writes = cardsim::CallsOf(CARDSIM_METHOD_WRITE_REGISTER, board_).size();
          const bool unchanged =
              std::memcmp(Settings(card).get(), before.get(), sizeof *before) == 0;
          if (filled || replayed || writes != 0 || !unchanged) {
            taken.push_back(what + (filled ? ": taken" : "") + (replayed ? ": replayed" : "") +
                            (writes ? ": " + std::to_string(writes) + " writes" : "") +
                            (unchanged ? "" : ": settings changed"));
            if (!unchanged) {
              ASSERT_TRUE(card.FillQMX2Card2Settings(before.get()));
            }
          } else {
            EXPECT_EQ(LastErrorText(card), "Settings Record Not Valid") << what;
          }
        }
      }
    }
  }
  EXPECT_GT(emptyCases, 0u) << "no list was empty: the table tries nothing it means to";
  std::string first;
  for (size_t i = 0; i < taken.size() && i < 20; ++i) first += taken[i] + "\n";
  EXPECT_TRUE(taken.empty()) << taken.size() << " records outside their lists got through:\n"
                             << first;
}

// The ZAz's lists name XVGA modes its analog converter does not have: no
// setter records one, and a record holding one (made elsewhere) is refused
// whole rather than failing at the analog output half-way through.
TEST_F(Card2ReplayTest, ARecordOfAnAnalogModeTheConverterLacksIsRefusedWhole) {
  CQMX2Card2& card = Use(BOARD_ID_ZAZ);
  ASSERT_TRUE(card.SetVideoFormat2(FormatRow(card, "1920x1080 @ 29.97i"), true));
  const auto before = Settings(card);
  QMX2AnalogOutputDescription xvga{};
  ASSERT_TRUE(card.GetAnalogOutputDescription(2, xvga));
  ASSERT_EQ(Text(xvga.name), "Component XVGA");
  EXPECT_FALSE(card.SetAnalogOutput(2));
  EXPECT_EQ(LastErrorText(card), "Set Analog Output Failed");
  auto record = Settings(card);
  record->analogOutput = xvga;
  record->analogOutputIndex = 2;
  EXPECT_FALSE(card.FillQMX2Card2Settings(record.get()));
  cardsim::ClearCallLog();
  EXPECT_FALSE(card.SetQMX2Card2Settings(record.get(), true, false));
  EXPECT_EQ(LastErrorText(card), "Settings Record Not Valid");
  EXPECT_TRUE(cardsim::CallsOf(CARDSIM_METHOD_WRITE_REGISTER, board_).empty());
  EXPECT_EQ(std::memcmp(Settings(card).get(), before.get(), sizeof *before), 0);
}

// Whatever the setters record is a record the board takes back: every row
// of every list, one after the other, under every primary format, on the
// boards whose lists hang on each other and on boards of each simpler kind.
TEST_F(Card2ReplayTest, EveryRecordTheSettersMakeFitsTheBoard) {
  const QMX2BoardID boards[] = {BOARD_ID_TAVI3,     BOARD_ID_TAVI2,   BOARD_ID_ZAZ,
                                BOARD_ID_RUROVARUV, BOARD_ID_TAVILH,  BOARD_ID_TAVILS,
                                BOARD_ID_TAVI_HD22, BOARD_ID_TAVI_SD, BOARD_ID_TAVIX};
  for (QMX2BoardID board : boards) {
    for (bool captureUse : {false, true}) {
      SCOPED_TRACE(testing::Message() << std::hex << board << (captureUse ? " capture" : " play"));
      cards_.clear();
      cardsim::Reset();
      cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
      Install(board);
      SetRegister(RegAudControl, kEmbeddedAudioBit | kAESAudioBit);
      SetRegister(72, kSerialControlBit);
      CQMX2Card2& card = Open();
      // A board without formats has nothing to replay; its defaults fit.
      if (card.GetNumberofVideoFormats() > 0) {
        ASSERT_TRUE(card.SetQMX2Card2Settings(Settings(card).get(), true, captureUse))
            << LastErrorText(card);
      }
      auto fits = [&card](const std::string& after) {
        const auto record = Settings(card);
        EXPECT_TRUE(card.FillQMX2Card2Settings(record.get())) << "after " << after;
      };
      fits("the defaults");
      const unsigned formats = unsigned(std::max(card.GetNumberofVideoFormats(), 0));
      for (unsigned f = 0; f < formats; ++f) {
        card.SetVideoFormat2(f, true);
        fits("format " + std::to_string(f));
        for (const ChosenList& list : kChosenLists) {
          const unsigned rows = unsigned(std::max((card.*list.count)(), 0));
          for (unsigned i = 0; i < rows; ++i) {
            list.set(card, i);
            fits("format " + std::to_string(f) + ", " + list.what + " " + std::to_string(i));
          }
        }
      }
    }
  }
}

// Replaying takes each row from the board's own list by its index: what a
// record says beside the values the check compares does not reach the
// settings.
TEST_F(Card2ReplayTest, AReplayRecordsTheBoardsRowsNotTheRecords) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  auto record = Settings(card);
  const unsigned row = FormatRow(card, "1920x1080 @ 25.00i");
  QMX2VideoFormatDescription expected{};
  ASSERT_TRUE(card.GetVideoFormatDescription(row, expected));
  record->videoFormat = expected;
  record->videoFormatIndex = row;
  std::memcpy(record->videoFormat.name, "Renamed by hand\0\0", 17);
  std::memcpy(record->reference.name, "Somewhere", 10);
  ASSERT_TRUE(card.SetQMX2Card2Settings(record.get(), false, false)) << LastErrorText(card);
  const auto s = Settings(card);
  EXPECT_EQ(std::memcmp(&s->videoFormat, &expected, sizeof expected), 0);
  EXPECT_EQ(Text(s->reference.name), "Free Run");
}

// A record the board takes may still hold a choice a setter turns down:
// the ZAz without the serial port counts a fourth time-code row that no
// setter takes. The replay stops there; what follows is not applied.
TEST_F(Card2ReplayTest, AReplayStopsAtTheFirstSetterThatFails) {
  CQMX2Card2& card = Use(BOARD_ID_ZAZ);
  ASSERT_EQ(card.GetNumberofTimeCodeInputs(), 4);
  const auto before = Settings(card);
  auto record = Settings(card);
  record->timeCodeInputIndex = 3;
  record->rgbLevelIndex = 1;  // the setters after it are not reached
  record->lutEnable = 1;
  record->overlayEnable = 1;
  EXPECT_TRUE(card.FillQMX2Card2Settings(record.get()));
  ASSERT_TRUE(card.FillQMX2Card2Settings(before.get()));
  EXPECT_FALSE(card.SetQMX2Card2Settings(record.get(), true, true));
  const auto s = Settings(card);
  EXPECT_EQ(Val(s->timeCodeInputIndex), 0u);
  EXPECT_EQ(Val(s->rgbLevelIndex), 0u);
  EXPECT_FALSE(card.IsLUTEnabled());
  EXPECT_FALSE(card.IsOverlayEnabled());

  // A closed board, or no record, is no board to apply to.
  EXPECT_FALSE(card.SetQMX2Card2Settings(nullptr, true, false));
  EXPECT_EQ(LastErrorText(card), "Board Not Opened");
  CQMX2Card2 closed;
  EXPECT_FALSE(closed.SetQMX2Card2Settings(record.get(), true, false));
  EXPECT_EQ(LastErrorText(closed), "Board Not Opened");
}

TEST_F(Card2ReplayTest, TheMixerLevelIsTakenOnlyAsAPercentage) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  ASSERT_TRUE(card.EnableOverlay(true, nullptr, 0, 0, QMX2_FBF_ARGB, {}));
  ASSERT_TRUE(card.SetOverlayMixer(40.0f));
  const float levels[] = {150.0f, -1.0f, std::nanf(""), 100.5f};
  for (float level : levels) {
    SCOPED_TRACE(level);
    auto record = Settings(card);
    record->mixerLevel = level;
    ASSERT_TRUE(card.SetQMX2Card2Settings(record.get(), false, false));
    float kept = 0;
    ASSERT_TRUE(card.GetOverlayMixer(kept));
    EXPECT_EQ(kept, 40.0f);
    EXPECT_EQ(cardsim::GetRegister(board_, RegMixerCoefficient), 26214u);  // 40 %
  }
  auto record = Settings(card);
  record->mixerLevel = 75.0f;
  ASSERT_TRUE(card.SetQMX2Card2Settings(record.get(), false, false));
  EXPECT_EQ(cardsim::GetRegister(board_, RegMixerCoefficient), 49151u);
}

TEST_F(Card2ReplayTest, AudioChoicesAreReplayedOnlyWhenAsked) {
  Install(BOARD_ID_TAVI3);
  SetRegister(RegAudControl, kEmbeddedAudioBit | kAESAudioBit);
  CQMX2Card2& card = Open();
  auto record = Settings(card);
  record->audioInputIndex = 3;  // AES at 96 kHz
  record->audioLevelIndex = 1;
  ASSERT_TRUE(card.SetQMX2Card2Settings(record.get(), false, true));
  auto s = Settings(card);
  EXPECT_EQ(Val(s->audioInputIndex), 0u);
  EXPECT_EQ(Val(s->audioLevelIndex), 0u);
  ASSERT_TRUE(card.SetQMX2Card2Settings(record.get(), true, true));
  s = Settings(card);
  EXPECT_EQ(Val(s->audioInputIndex), 3u);
  EXPECT_EQ(Val(s->audioInput.sampleRate), 96000.0f);
  EXPECT_EQ(Val(s->audioLevelIndex), 1u);
  // The replay takes the every-frame tasks over from the driver.
  EXPECT_EQ(cardsim::GetRegister(board_, 10022), 0x80000000u);
}

}  // namespace
