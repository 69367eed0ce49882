// The player entry's own selectors and the player's answers that need no
// playing: formats, names, a player that cannot be made, settings kept by
// the host, speeds and the settings dialog's lists.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "card_stream_fixture.h"
#include "host/player_host.h"
#include "media/pn_media_registry.h"
#include "player/av_stream_mgr.h"
#include "player/dialog_player.h"
#include "player/player.h"
#include "player/task_stream_qor.h"
#include "ui/test_hooks.h"

// The one entry through which a host drives the player: the selector says what to do. The private
// data is the player itself, except for playmod_NewList, which gets the place to store the new
// one.
extern "C" int32_t xPlayEntry(int32_t selector, pmStdParms* stdParms, void* privateData,
                              void* param);

namespace card_stream {
namespace {

// A text field of a packed record, read unit by unit (it may lie at an
// odd address).
std::string Narrow(const void* record, size_t offset, size_t units) {
  std::string out;
  // Ends at a zero unit or after the given number of units, so a field filled to its last unit
  // without a terminator is read whole and no further.
  for (size_t i = 0; i < units; ++i) {
    prUTF16Char unit = 0;
    std::memcpy(&unit, static_cast<const char*>(record) + offset + 2 * i, 2);
    if (!unit) break;
    // Keeps only the low byte, which is enough for the plain ASCII texts compared here.
    out += char(unit);
  }
  return out;
}

TEST(PlayerEntry, StartupNamesThePlayerAndGivesItsClassOnlyToNewerHosts) {
  host::PlayerHost host;
  // The two versions on either side of the change: the class is given from 800 on.
  for (int32_t version : {799, 800}) {
    host.SetInterfaceVersion(version);
    pmStartupRec startup{};
    // Filled with a mark so that an untouched field can be told from one the player wrote.
    std::memset(startup.classID, 'x', sizeof startup.classID);
    EXPECT_EQ(xPlayEntry(playmod_Startup, host.StdParms(), nullptr, &startup), 0);
    EXPECT_EQ(Narrow(&startup, offsetof(pmStartupRec, name), 10), "QOR");
    // Both sides must agree: at 799 the mark is still there, at 800 it has been replaced.
    EXPECT_EQ(startup.classID[0] == 'x', version == 799) << version;
    if (version == 800) {
      EXPECT_STREQ(startup.classID, "f82ba295-c52d-413d-a8d7-5a86d976fe10");
    }
    EXPECT_EQ(xPlayEntry(playmod_Shutdown, host.StdParms(), nullptr, nullptr), 0);
  }
}

TEST(PlayerEntry, FormatsByIndex) {
  // The host's codes of the formats the player announces, first character
  // most significant: file type, subtype, class.
  struct Format {
    uint32_t fileType, subtype, classId;
  };
  // The order matters, since a format's position is the index by which the host asks for it.
  constexpr Format kFormats[] = {
      {0x4D6F6F56, 0x32767579, 0x504E4D56},  // 'MooV' '2vuy' 'PNMV'
      {0x44505820, 0x31307262, 0x504E4450},  // 'DPX ' '10rb' 'PNDP'
      {0x43494E20, 0x31307262, 0x504E434E},  // 'CIN ' '10rb' 'PNCN'
      {0x54494646, 0x72676220, 0x504E5446},  // 'TIFF' 'rgb ' 'PNTF'
      {0x54504943, 0x62677220, 0x504E5447},  // 'TPIC' 'bgr ' 'PNTG'
      {0x59555620, 0x32767579, 0x504E5956},  // 'YUV ' '2vuy' 'PNYV'
      {0x44494242, 0x62677220, 0x504E4250},  // 'DIBB' 'bgr ' 'PNBP'
  };
  // The list ends after the registry's last played format.
  intptr_t played = 0;
  while (PnMediaPlayedFormat(int(played))) ++played;
  // The registry may list more formats than this table. Those beyond it are checked only for the
  // fields that are common to each format.
  ASSERT_GE(played, intptr_t(std::size(kFormats)));
  // Runs from one before the first format to one past the last, so both ends are seen to be
  // refused.
  for (intptr_t index = -1; index <= played; ++index) {
    SCOPED_TRACE(index);
    pmFormatInfoRec format{};
    // The index travels as the value of the last pointer, which is not an address to be read. The
    // record to fill takes the place of the private data.
    const int32_t result =
        xPlayEntry(playmod_GetIndFormat, nullptr, &format, reinterpret_cast<void*>(index));
    // These two words are filled in even when the index is refused.
    EXPECT_EQ(format.word3, 4);
    EXPECT_EQ(format.word6, 1100);
    if (index < 0 || index == played) {
      EXPECT_EQ(result, playmod_BadFormatIndex);
      EXPECT_EQ(format.fileType, 0u);
      continue;
    }
    ASSERT_EQ(result, 0);
    EXPECT_EQ(format.word4, 1);
    EXPECT_EQ(format.word5, 0x27F880);
    if (index < intptr_t(std::size(kFormats))) {
      const Format& f = kFormats[index];
      EXPECT_EQ(format.fileType, f.fileType);
      EXPECT_EQ(format.subtype, f.subtype);
      EXPECT_EQ(format.classID, f.classId);
    }
  }
}

TEST(PlayerEntry, AudioDeviceAndChannelNames) {
  pmAudioInfoRec info{};
  EXPECT_EQ(xPlayEntry(playmod_GetAudioInfo, nullptr, nullptr, &info), 0);
  EXPECT_EQ(info.channels, 8);
  EXPECT_EQ(Narrow(&info, offsetof(pmAudioInfoRec, deviceName), 256),
            "QOR Player Virtual Audio Device");
  // Indexes count from 0 and names from 1. The last index is one below the largest 32-bit value,
  // so adding 1 does not overflow. The name would be Out 2147483647, and its first ten characters
  // fill the field with no room for a terminator.
  for (const auto& [index, name] : {std::pair<int32_t, const char*>{0, "Out 1"},
                                    {7, "Out 8"},
                                    // Cut to the record's ten units, never past them.
                                    {2147483646, "Out 214748"}}) {
    pmAudioChannelInfoRec channel{};
    // The record carries the question as well as the answer: the index goes in and the name comes
    // back.
    channel.channelIndex = index;
    EXPECT_EQ(xPlayEntry(playmod_GetAudioChannelInfo, nullptr, nullptr, &channel), 0);
    EXPECT_EQ(Narrow(&channel, offsetof(pmAudioChannelInfoRec, name), 10), name);
  }
}

// Without a player the answer is the same whatever the selector, and no null pointer is followed.
TEST(PlayerEntry, SelectorsWithoutAPlayer) {
  host::PlayerHost host;
  for (int32_t selector : std::vector<int32_t>{playmod_Close, playmod_GetFilePrefs, playmod_Play,
                                               playmod_Open, 66, 1000})
    EXPECT_EQ(xPlayEntry(selector, host.StdParms(), nullptr, nullptr), playmod_NoPlayer)
        << selector;
}

// Makes a player through the entry as a host would, and on the way down closes it and turns each
// problem the host noted into a test failure.
class PlayerObject : public SoftCardTest {
 protected:
  void TearDown() override {
    if (player_) {
      // Closed before the host is asked for problems, so that those arising from the closing are
      // reported too.
      EXPECT_EQ(xPlayEntry(playmod_Close, host_.StdParms(), player_, nullptr), 0);
    }
    for (const std::string& problem : host_.Problems()) ADD_FAILURE() << problem;
    SoftCardTest::TearDown();
  }
  // A null block means there are no stored settings. The entry stores the new player in player_,
  // which Call then passes back as the private data.
  int32_t NewList(char* block = nullptr) {
    list_ = host_.NewListRecord(3, host_.Segments().AddTimeline({}), block);
    return xPlayEntry(playmod_NewList, host_.StdParms(), &player_, &list_);
  }
  int32_t Call(int32_t selector, void* param) {
    return xPlayEntry(selector, host_.StdParms(), player_, param);
  }

  host::PlayerHost host_;
  pmNewListParms list_{};
  CPlayer* player_ = nullptr;
};

TEST_F(PlayerObject, AHostWithoutOneOfTheSuitesGetsNoPlayerAndKeepsNothingLent) {
  AddBoard(BOARD_ID_TAVI3);
  host_.Broker().Refuse(kPrTimeSuiteName, kPrTimeSuiteVersion);
  // A pointer that is not null, so the check below proves that the entry cleared it. It also keeps
  // TearDown from closing something that is not a player.
  player_ = reinterpret_cast<CPlayer*>(this);
  EXPECT_EQ(NewList(), playmod_ErrDriver);
  EXPECT_EQ(player_, nullptr);
  // Suites taken before the refused one must have been given back.
  EXPECT_EQ(host_.Broker().OutstandingTotal(), 0);
}

TEST_F(PlayerObject, StoredSettingsNamingAMissingCardStartOnTheFirst) {
  AddBoard(BOARD_ID_TAVI3);
  CSegPrefs stored;
  stored.SetDefault(nullptr, nullptr);
  // Only one board is present, so the valid card number is 0 and 3 names none.
  stored.SetCardCurrent(3);
  stored.FlipOverlay(kOverlayEnabled);
  char* block = host_.Memory().Allocate(CSegPrefs::kSerializationSize);
  // Serialize answers the number of bytes it wrote.
  ASSERT_EQ(stored.Serialize(block, CSegPrefs::kSerializationSize), 324);
  ASSERT_EQ(NewList(block), 0);
  EXPECT_EQ(player_->QuerySettings().QueryCardCurrent(), 0);
  // The overlay choice survives, so only the card number was corrected and the stored settings
  // were not replaced by the defaults.
  EXPECT_TRUE(player_->QuerySettings().QueryOverlay(kOverlayEnabled));
  host_.Memory().Dispose(block);
}

TEST_F(PlayerObject, SpeedsAndQuestionsBeforeActivation) {
  AddBoard(BOARD_ID_TAVI3);
  ASSERT_EQ(NewList(), 0);
  struct Case {
    float requested;
    int32_t result;
    int speed;
  };
  // The results fit rounding to the nearest whole speed, a limit of 5 in either direction and 1 in
  // place of 0. So 2.5 gives 3, -7.2 gives -5, and 0.4 rounds to 0 and becomes 1. The answer is 0
  // when the request is met exactly and 16 when another speed is set.
  for (const Case& c : {Case{0.0f, 16, 1}, Case{2.0f, 0, 2}, Case{7.0f, 16, 5}, Case{0.4f, 16, 1},
                        Case{-7.2f, 16, -5}, Case{2.5f, 16, 3}, Case{-1.0f, 0, -1}}) {
    float speed = c.requested;
    EXPECT_EQ(Call(playmod_SetPlaybackSpeed, &speed), c.result) << c.requested;
    EXPECT_EQ(player_->QueryEngine()->QuerySpeed(), c.speed) << c.requested;
  }
  EXPECT_EQ(Call(playmod_SetPlaybackSpeed, nullptr), playmod_UnsupportedPlaybackSpeed);

  pmFilePrefsRec prefs{};
  EXPECT_EQ(Call(playmod_GetFilePrefs, &prefs), playmod_NoPlayer);
  const char* untouched = prefs.settingsBlock;
  EXPECT_EQ(untouched, nullptr);

  pmRTStatusRec status{};
  status.time = -1;
  // Not 0, so the check below shows that the player wrote the field.
  status.nextTime = 99;
  EXPECT_EQ(Call(playmod_GetRTStatusForTime, &status), 0);
  EXPECT_EQ(status.status, 0);
  EXPECT_EQ(status.nextTime, 0);

  pmPutFrameRequestRec request{};
  EXPECT_EQ(Call(playmod_PutFrameRequest, &request), playmod_NoPlayer);
  // Only the flags differ between the two calls: with 0 the request needs an active player, with 2
  // it is answered at once with a size and a format.
  request.flags = 2;
  EXPECT_EQ(Call(playmod_PutFrameRequest, &request), 0);
  EXPECT_EQ(request.width, 1920);
  EXPECT_EQ(request.pixelFormat, 0x61726762u);
}

// ---- The settings dialog ----------------------------------------------------------------

class PlayerDialog : public SoftCardTest {
 protected:
  // The board and the settings must be in place before the streams open, because the dialog works
  // on both.
  void SetUp() override {
    SoftCardTest::SetUp();
    ui::test::Reset();
    AddBoard(BOARD_ID_TAVI3);
    prefs_.SetDefault(nullptr, nullptr);
    SetSequence(timeline_, 1920, 1080, 30000, 1001, 1);
    ASSERT_EQ(streams_.Open(&prefs_, &timeline_), 0);
  }
  void TearDown() override {
    streams_.Close();
    SoftCardTest::TearDown();
  }
  // Controls are asked for by number, so the id is translated first.
  int State(int id) { return dialog_.QueryControlState(dialog_.QueryControlNum(id)); }

  CSegPrefs prefs_;
  CTimeline timeline_;
  CAvStreamMgr streams_;
  CDialogPlayer dialog_;
};

TEST_F(PlayerDialog, DualLinkMovesBothSdiOutputsTogether) {
  prefs_.SetCard(kCardSharedOutput, kSharedOutputDualLink);
  // The events are queued beforehand because Open returns only when the dialog has ended. The last
  // click is what ends it.
  ui::test::Post({ui::test::Call([&] { EXPECT_EQ(dialog_.DoCommand(kPlayerDlgSdi2, 4), 0); }),
                  ui::test::Click(kPlayerDlgOk)});
  EXPECT_TRUE(dialog_.Open(&prefs_, &streams_));
  // The command named only the second output, yet the first has moved with it.
  EXPECT_EQ(prefs_.QueryCard(kCardSdi1Output), 4);
  EXPECT_EQ(prefs_.QueryCard(kCardSdi2Output), 4);
}

// A board's shared-output list holds only the modes it supports, so the
// list's positions are not the modes' values: the choice is kept by name.
TEST_F(PlayerDialog, SharedOutputKeepsTheChosenModeNotItsPlaceInTheList) {
  // The fixture's board is exchanged for another, so the streams are closed before the simulated
  // cards are reset and opened again afterwards.
  streams_.Close();
  cardsim::Reset();
  AddBoard(BOARD_ID_VELL);  // "Normal", "Video + Key"
  ASSERT_EQ(streams_.Open(&prefs_, &timeline_), 0);
  ui::test::Post({ui::test::Call([&] {
                    ASSERT_EQ(dialog_.QueryListControlCount(kPlayerDlgSharedOutput), 2);
                    char name[kDialogTextSize];
                    dialog_.QueryListControlString(kPlayerDlgSharedOutput, 1, name);
                    EXPECT_STREQ(name, "Video + Key");
                    EXPECT_EQ(dialog_.DoCommand(kPlayerDlgSharedOutput, 1), 0);
                    EXPECT_EQ(prefs_.QueryCard(kCardSharedOutput), kSharedOutputVideoPlusKey);
                    // The list shows the mode kept at its place.
                    EXPECT_EQ(dialog_.QueryControlValue(kPlayerDlgSharedOutput), 1);
                    // Back to the first choice, and a place past the list's end.
                    dialog_.DoCommand(kPlayerDlgSharedOutput, 0);
                    EXPECT_EQ(prefs_.QueryCard(kCardSharedOutput), 0);
                    // The list has two entries, at 0 and 1, so 2 is one past its end and must
                    // leave the setting as it was.
                    dialog_.DoCommand(kPlayerDlgSharedOutput, 2);
                    EXPECT_EQ(prefs_.QueryCard(kCardSharedOutput), 0);
                  }),
                  ui::test::Click(kPlayerDlgOk)});
  EXPECT_TRUE(dialog_.Open(&prefs_, &streams_));
  EXPECT_EQ(prefs_.QueryCard(kCardSharedOutput), 0);

  // On a board that lists every mode, each place is its own mode.
  streams_.Close();
  cardsim::Reset();
  AddBoard(BOARD_ID_TAVI3);
  ASSERT_EQ(streams_.Open(&prefs_, &timeline_), 0);
  for (int mode : {kSharedOutputDualLink, kSharedOutputStereo3d, kSharedOutputVideoPlusKey}) {
    // Queued anew for each round, since each dialog uses up its events. The call runs inside Open
    // in the same round, so the captured mode is still the current one.
    ui::test::Post({ui::test::Call([&] { dialog_.DoCommand(kPlayerDlgSharedOutput, mode); }),
                    ui::test::Click(kPlayerDlgOk)});
    EXPECT_TRUE(dialog_.Open(&prefs_, &streams_));
    EXPECT_EQ(prefs_.QueryCard(kCardSharedOutput), mode);
  }
}

TEST_F(PlayerDialog, StereoDisablesTheSecondFormatChoicesAndCancelAnswersFalse) {
  prefs_.SetCard(kCardSharedOutput, kSharedOutputStereo3d);
  ui::test::Post({ui::test::Call([&] {
                    EXPECT_EQ(State(kPlayerDlgSecondary), kDialogCtrlDisabled);
                    EXPECT_EQ(State(kPlayerDlgConversion), kDialogCtrlDisabled);
                    EXPECT_EQ(State(kPlayerDlgSdi1), kDialogCtrlShown);
                    // This board has no HDMI output to set up.
                    EXPECT_EQ(streams_.QueryHdmiProtocolCount(0), 0);
                    EXPECT_EQ(State(kPlayerDlgProtocol), kDialogCtrlDisabled);
                    char text[kDialogTextSize];
                    dialog_.QueryStaticString(kPlayerDlgFirmware, text);
                    // rfind from position 0 tests for a prefix. The firmware text after it depends
                    // on the board.
                    EXPECT_EQ(std::string(text).rfind("FW: ", 0), 0u);
                  }),
                  ui::test::Click(int(kPlayerDlgOverlayFirst) + int(kOverlayTimecode)),
                  ui::test::Click(kPlayerDlgCancel)});
  // Cancel answers false even though a setting was clicked before it.
  EXPECT_FALSE(dialog_.Open(&prefs_, &streams_));
  // No queued event was lost, so the overlay click before Cancel did reach its control.
  EXPECT_EQ(ui::test::DroppedEvents(), 0);
}

}  // namespace
}  // namespace card_stream
