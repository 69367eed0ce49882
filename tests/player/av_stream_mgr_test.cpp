// The stream manager on the software card: a card stream for every board
// found, the dummy stream when there is none, and one card held at a time;
// and the leases its users hold streams by: every stream the playback
// engine takes goes back, whichever way the operation that took it ends
// (on the host's thread and on the engine's tasks alike).
#include "player/av_stream_mgr.h"

#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>

#include "card_stream_fixture.h"
#include "foundation/sweet_pea.h"
#include "foundation/util_time.h"
#include "host/player_host.h"
#include "player/task_stream_qor.h"

namespace card_stream {
namespace {

// A stream manager that keeps count of the streams it has handed out and
// not had back, by the thread that holds them. A release must give back a
// stream of the kind it names that its thread holds.
class CountingStreams : public CAvStreamMgr {
 public:
  long AcquireCurrentStream(CAvStream** out) override {
    const long result = CAvStreamMgr::AcquireCurrentStream(out);
    Take(false, out ? *out : nullptr);
    return result;
  }
  long AcquireGuiStream(CAvStream** out) override {
    CAvStreamMgr::AcquireGuiStream(out);
    Take(true, out ? *out : nullptr);
    return guiResult;
  }
  long ReleaseStream(CAvStream* stream) override {
    Give(false, stream);
    return CAvStreamMgr::ReleaseStream(stream);
  }
  long ReleaseGuiStream(CAvStream* stream) override {
    Give(true, stream);
    return CAvStreamMgr::ReleaseGuiStream(stream);
  }

  // Streams the thread holds (every thread for the default id).
  int Held(std::thread::id thread = {}) {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& [key, n] : held_)
      if (thread == std::thread::id{} || key.thread == thread) count += n;
    return count;
  }
  int Acquired() {
    std::lock_guard lock(mutex_);
    return acquired_;
  }
  int Mismatched() {
    std::lock_guard lock(mutex_);
    return mismatched_;
  }

  long guiResult = 0;

 private:
  struct Key {
    std::thread::id thread;
    bool gui;
    CAvStream* stream;
    bool operator<(const Key& o) const {
      return std::tie(thread, gui, stream) < std::tie(o.thread, o.gui, o.stream);
    }
  };
  void Take(bool gui, CAvStream* stream) {
    std::lock_guard lock(mutex_);
    ++held_[Key{std::this_thread::get_id(), gui, stream}];
    ++acquired_;
  }
  void Give(bool gui, CAvStream* stream) {
    std::lock_guard lock(mutex_);
    auto it = held_.find(Key{std::this_thread::get_id(), gui, stream});
    if (it == held_.end() || it->second == 0) {
      ++mismatched_;
      return;
    }
    if (--it->second == 0) held_.erase(it);
  }

  std::mutex mutex_;
  std::map<Key, int> held_;
  int acquired_ = 0;
  int mismatched_ = 0;
};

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
  CountingStreams manager_;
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

TEST_F(StreamManager, ALeaseGivesBackTheStreamItTookHoweverTheScopeEnds) {
  ASSERT_EQ(manager_.Open(&prefs_, &timeline_), 0);  // no board: the dummy stream
  CAvStream* current = nullptr;
  manager_.CAvStreamMgr::AcquireCurrentStream(&current);
  CAvStream* gui = nullptr;
  manager_.CAvStreamMgr::AcquireGuiStream(&gui);
  ASSERT_NE(current, nullptr);
  ASSERT_NE(gui, current);

  // An early return gives the streams back as the end of the scope does.
  manager_.guiResult = 7;
  auto use = [&](bool early) {
    CAvStreamLease card(&manager_, CAvStreamLease::kCurrent);
    CAvStreamLease monitor(&manager_, CAvStreamLease::kGui);
    EXPECT_EQ(card.QueryStream(), current);
    EXPECT_EQ(monitor.QueryStream(), gui);
    EXPECT_EQ(monitor.QueryResult(), 7);  // what the manager answered
    EXPECT_EQ(manager_.Held(), 2);
    if (early) return 1;
    return 0;
  };
  use(true);
  EXPECT_EQ(manager_.Held(), 0);
  use(false);
  EXPECT_EQ(manager_.Held(), 0);
  EXPECT_EQ(manager_.Acquired(), 4);
  EXPECT_EQ(manager_.Mismatched(), 0) << "a release named another stream or kind";

  // Without a manager a lease holds nothing and asks nothing.
  CAvStreamLease none(nullptr, CAvStreamLease::kGui);
  EXPECT_FALSE(none);
  EXPECT_EQ(none.QueryResult(), 0);
}

// The engine on the dummy stream, driven by the host's thread the way the
// player drives it: every operation, the deck's refusals included, leaves
// the host's thread holding no stream, and once the engine stops its tasks
// hold none either.
TEST_F(StreamManager, TheEngineGivesBackEveryStreamItTakes) {
  ASSERT_EQ(manager_.Open(&prefs_, &timeline_), 0);  // no board: the dummy stream
  host::SequenceSpec spec;
  spec.frames = 60;
  host::PlayerHost host(spec);
  CSweetPea suites;
  ASSERT_EQ(suites.Open(host.StdParms(), kSuiteFlagAll), 0);
  const pmNewListParms list = host.NewListRecord(7, host.Segments().AddTimeline({}));
  timeline_.Open(host.StdParms(), &suites, &prefs_);
  timeline_.SetNewList(&list);
  CUtilTime now;
  CTaskStreamQor engine;
  ASSERT_EQ(engine.Open(&manager_, &prefs_, &now, &suites, &timeline_), 0);
  const std::thread::id self = std::this_thread::get_id();
  const PrTime frame = timeline_.QueryTicksPerFrame();
  ASSERT_GT(frame, 0);

  EXPECT_EQ(engine.Update(), 0);
  EXPECT_EQ(manager_.Held(self), 0) << "Update";
  const PrTime at = 3 * frame;
  EXPECT_EQ(engine.Goto(&at, true), 0);
  EXPECT_EQ(manager_.Held(self), 0) << "Goto";

  // A deck that prerolls but will not start: Play refuses early.
  host.SetDeviceResult(2, kPrSuiteErrorFail);
  pmPlayParms play{0, 20 * frame, 0, 0, 1.0f, 1, 42, 0};
  EXPECT_EQ(engine.Preroll(&play, 7), 0);
  EXPECT_EQ(manager_.Held(self), 0) << "Preroll";
  EXPECT_EQ(engine.Play(nullptr, 7, nullptr), playmod_NoPlayer);
  EXPECT_EQ(manager_.Held(self), 0) << "a refused Play";
  EXPECT_EQ(engine.Stop(7), 0);
  EXPECT_EQ(manager_.Held(), 0) << "after Stop, on any thread";

  // A play the deck lets start, stopped while the tasks work.
  host.SetDeviceResult(2, kPrSuiteErrorNone);
  EXPECT_EQ(engine.Preroll(&play, 7), 0);
  EXPECT_EQ(engine.Play(nullptr, 7, nullptr), 0);
  EXPECT_EQ(engine.Stop(7), 0);
  EXPECT_EQ(manager_.Held(), 0) << "after a play, on any thread";

  EXPECT_EQ(engine.Close(), 0);
  EXPECT_EQ(manager_.Held(), 0);
  EXPECT_GT(manager_.Acquired(), 10);
  EXPECT_EQ(manager_.Mismatched(), 0);
  timeline_.Close();
  suites.Close();
  for (const std::string& problem : host.Problems()) ADD_FAILURE() << problem;
}

}  // namespace
}  // namespace card_stream
