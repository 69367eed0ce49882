// The stream manager on the software card: a card stream for every board
// found, the dummy stream when there is none, and one card held at a time.
#include "player/av_stream_mgr.h"

#include <unistd.h>

#include <string>

#include "card_stream_fixture.h"

namespace card_stream {
namespace {

class StreamManager : public SoftCardTest {
 protected:
  void SetUp() override {
    SoftCardTest::SetUp();
    prefs_.SetDefault(nullptr, nullptr);
    SetSequence(timeline_, 1920, 1080, 30000, 1001, 1);
  }
  void TearDown() override {
    manager_.Close();
    SoftCardTest::TearDown();
  }
  std::string Name(int stream) {
    char text[64] = "";
    manager_.QueryStreamName(text, sizeof text, stream);
    return text;
  }
  bool Holds(int board) {
    const cardsim::StreamOwner owner = cardsim::GetStreamOwner(board);
    return owner.applicationCode == CAvStreamQmx2::kApplicationCode &&
           owner.processId == ::getpid();
  }

  CSegPrefs prefs_;
  CTimeline timeline_;
  CAvStreamMgr manager_;
};

TEST_F(StreamManager, OpensACardStreamForEveryBoardFound) {
  const QMX2BoardID ids[] = {BOARD_ID_TAVI3, BOARD_ID_ZAZ, BOARD_ID_TAVILH};
  for (size_t i = 0; i < std::size(ids); ++i) AddBoard(ids[i], kClassNames[i]);
  ASSERT_EQ(manager_.Open(&prefs_, &timeline_), 0);
  ASSERT_EQ(manager_.QueryStreamCount(), 3);
  // Boards are numbered across the driver's class names in their order.
  EXPECT_EQ(Name(0), "Tavi 3  0");
  EXPECT_EQ(Name(1), "Tavi ZAz  1");
  EXPECT_EQ(Name(2), "Tavi LH  2");
  for (int i = 0; i < 3; ++i) {
    CAvStream* stream = nullptr;
    manager_.AcquireStream(i, &stream);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->QueryAvType(), kAvStreamTypeCard);
    int id = 0;
    manager_.QueryIdentifiers(i, nullptr, &id, nullptr, nullptr);
    EXPECT_EQ(static_cast<QMX2BoardID>(id), ids[i]);
    EXPECT_GT(manager_.QueryFormatCount(i), 0);
  }
  CAvStream* gui = nullptr;
  manager_.AcquireGuiStream(&gui);
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(gui->QueryAvType(), kAvStreamTypeWindow);
}

TEST_F(StreamManager, PlaysToTheDummyStreamWithoutABoard) {
  ASSERT_EQ(manager_.Open(&prefs_, &timeline_), 0);
  ASSERT_EQ(manager_.QueryStreamCount(), 1);
  CAvStream* stream = nullptr;
  manager_.AcquireCurrentStream(&stream);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->QueryAvType(), kAvStreamTypeDummy);
  EXPECT_TRUE(manager_.Activate());
  EXPECT_EQ(manager_.QueryFormatCount(), 0);
}

TEST_F(StreamManager, TakesAtMostSixteenBoards) {
  for (int i = 0; i < 18; ++i) AddBoard(BOARD_ID_TAVI3, kClassNames[i % 8]);
  ASSERT_EQ(manager_.Open(&prefs_, &timeline_), 0);
  EXPECT_EQ(manager_.QueryStreamCount(), CAvStreamMgr::kMaxStreams);
  EXPECT_EQ(Name(15), "Tavi 3  15");
  EXPECT_EQ(Name(16), "");
}

TEST_F(StreamManager, ActivatingOneCardGivesBackTheOthers) {
  const int first = AddBoard(BOARD_ID_TAVI3, kClassNames[0]);
  const int second = AddBoard(BOARD_ID_TAVI3, kClassNames[1]);
  ASSERT_EQ(manager_.Open(&prefs_, &timeline_), 0);

  prefs_.SetCardCurrent(0);
  ASSERT_TRUE(manager_.Activate());
  EXPECT_TRUE(Holds(first));
  EXPECT_FALSE(Holds(second));

  prefs_.SetCardCurrent(1);
  ASSERT_TRUE(manager_.Activate());
  EXPECT_FALSE(Holds(first));
  EXPECT_TRUE(Holds(second));

  manager_.Deactivate();
  EXPECT_FALSE(Holds(first));
  EXPECT_FALSE(Holds(second));
}

TEST_F(StreamManager, ACurrentCardPastTheStreamsNamesNone) {
  for (int i = 0; i < 3; ++i) AddBoard(BOARD_ID_TAVI3, kClassNames[i]);
  ASSERT_EQ(manager_.Open(&prefs_, &timeline_), 0);
  prefs_.SetCardCurrent(0);
  ASSERT_TRUE(manager_.Activate());

  prefs_.SetCardCurrent(5);
  EXPECT_EQ(manager_.QueryStreamCurrent(), 3);
  CAvStream* stream = reinterpret_cast<CAvStream*>(1);
  manager_.AcquireCurrentStream(&stream);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(manager_.QueryFormatCount(), 0);
  char text[64] = "old";
  manager_.QueryFormatName(text, sizeof text, 0, 5);
  EXPECT_STREQ(text, "");
  // Activation deactivates every stream and leaves the player without a
  // card rather than failing.
  EXPECT_TRUE(manager_.Activate());
  for (int board = 0; board < 3; ++board) EXPECT_FALSE(Holds(board));

  prefs_.SetCardCurrent(-2);
  EXPECT_EQ(manager_.QueryStreamCurrent(), 0);
}

TEST_F(StreamManager, ForwardsTheDialogsQueriesToTheStreamTheyName) {
  AddBoard(BOARD_ID_TAVI3, kClassNames[0]);
  AddBoard(BOARD_ID_ZAZ, kClassNames[1]);
  ASSERT_EQ(manager_.Open(&prefs_, &timeline_), 0);
  EXPECT_EQ(manager_.QueryHdmiProtocolCount(0), 0);
  EXPECT_EQ(manager_.QueryHdmiProtocolCount(1), 3);
  EXPECT_EQ(manager_.QuerySharedOutputCount(0), 4);
  EXPECT_EQ(manager_.QueryReferenceCount(0), 4);
  EXPECT_EQ(manager_.QueryAudioRate(0), 48000.0f);
  EXPECT_TRUE(manager_.QueryColorCorrection(0));
  bool scaled = true;
  EXPECT_FALSE(manager_.QueryScale(7, 1440, 1080, 1920, 1080, &scaled));
  EXPECT_FALSE(scaled);

  // The current format's name once the card runs one.
  prefs_.SetCardCurrent(0);
  ASSERT_TRUE(manager_.Activate());
  char text[64];
  manager_.QueryFormatName(text, sizeof text);
  EXPECT_STREQ(text, "1920x1080i @ 29.97");
  EXPECT_EQ(manager_.QueryInterlaced(0), 2);
  manager_.Deactivate();
}

}  // namespace
}  // namespace card_stream
