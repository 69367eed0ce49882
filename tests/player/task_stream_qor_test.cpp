// The playback engine and the streams it holds: every stream the engine
// takes from the stream manager goes back to it, whichever way the
// operation that took it ends (the host's thread and the engine's tasks
// alike).
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>
#include <tuple>

#include "card_stream_fixture.h"
#include "foundation/sweet_pea.h"
#include "foundation/util_time.h"
#include "host/player_host.h"
#include "player/av_stream_mgr.h"
#include "player/seg_prefs.h"
#include "player/task_stream_qor.h"
#include "player/timeline.h"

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

class StreamLease : public SoftCardTest {
 protected:
  void SetUp() override {
    SoftCardTest::SetUp();
    prefs_.SetDefault(nullptr, nullptr);
    SetSequence(timeline_, 1920, 1080, 30000, 1001, 1);
    ASSERT_EQ(streams_.Open(&prefs_, &timeline_), 0);  // no board: the dummy stream
  }
  void TearDown() override {
    streams_.Close();
    SoftCardTest::TearDown();
  }

  CSegPrefs prefs_;
  CTimeline timeline_;
  CountingStreams streams_;
};

TEST_F(StreamLease, GivesBackTheStreamItTookHoweverTheScopeEnds) {
  CAvStream* current = nullptr;
  streams_.CAvStreamMgr::AcquireCurrentStream(&current);
  CAvStream* gui = nullptr;
  streams_.CAvStreamMgr::AcquireGuiStream(&gui);
  ASSERT_NE(current, nullptr);
  ASSERT_NE(gui, current);

  // An early return gives the streams back as the end of the scope does.
  streams_.guiResult = 7;
  auto use = [&](bool early) {
    CAvStreamLease card(&streams_, CAvStreamLease::kCurrent);
    CAvStreamLease monitor(&streams_, CAvStreamLease::kGui);
    EXPECT_EQ(card.QueryStream(), current);
    EXPECT_EQ(monitor.QueryStream(), gui);
    EXPECT_EQ(monitor.QueryResult(), 7);  // what the manager answered
    EXPECT_EQ(streams_.Held(), 2);
    if (early) return 1;
    return 0;
  };
  use(true);
  EXPECT_EQ(streams_.Held(), 0);
  use(false);
  EXPECT_EQ(streams_.Held(), 0);
  EXPECT_EQ(streams_.Acquired(), 4);
  EXPECT_EQ(streams_.Mismatched(), 0) << "a release named another stream or kind";

  // Without a manager a lease holds nothing and asks nothing.
  CAvStreamLease none(nullptr, CAvStreamLease::kGui);
  EXPECT_FALSE(none);
  EXPECT_EQ(none.QueryResult(), 0);
}

// The engine on the dummy stream, driven by the host's thread the way the
// player drives it: every operation, the deck's refusals included, leaves
// the host's thread holding no stream, and once the engine stops its tasks
// hold none either.
TEST_F(StreamLease, TheEngineGivesBackEveryStreamItTakes) {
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
  ASSERT_EQ(engine.Open(&streams_, &prefs_, &now, &suites, &timeline_), 0);
  const std::thread::id self = std::this_thread::get_id();
  const PrTime frame = timeline_.QueryTicksPerFrame();
  ASSERT_GT(frame, 0);

  EXPECT_EQ(engine.Update(), 0);
  EXPECT_EQ(streams_.Held(self), 0) << "Update";
  const PrTime at = 3 * frame;
  EXPECT_EQ(engine.Goto(&at, true), 0);
  EXPECT_EQ(streams_.Held(self), 0) << "Goto";

  // A deck that prerolls but will not start: Play refuses early.
  host.SetDeviceResult(2, kPrSuiteErrorFail);
  pmPlayParms play{0, 20 * frame, 0, 0, 1.0f, 1, 42, 0};
  EXPECT_EQ(engine.Preroll(&play, 7), 0);
  EXPECT_EQ(streams_.Held(self), 0) << "Preroll";
  EXPECT_EQ(engine.Play(nullptr, 7, nullptr), playmod_NoPlayer);
  EXPECT_EQ(streams_.Held(self), 0) << "a refused Play";
  EXPECT_EQ(engine.Stop(7), 0);
  EXPECT_EQ(streams_.Held(), 0) << "after Stop, on any thread";

  // A play the deck lets start, stopped while the tasks work.
  host.SetDeviceResult(2, kPrSuiteErrorNone);
  EXPECT_EQ(engine.Preroll(&play, 7), 0);
  EXPECT_EQ(engine.Play(nullptr, 7, nullptr), 0);
  EXPECT_EQ(engine.Stop(7), 0);
  EXPECT_EQ(streams_.Held(), 0) << "after a play, on any thread";

  EXPECT_EQ(engine.Close(), 0);
  EXPECT_EQ(streams_.Held(), 0);
  EXPECT_GT(streams_.Acquired(), 10);
  EXPECT_EQ(streams_.Mismatched(), 0);
  timeline_.Close();
  suites.Close();
  for (const std::string& problem : host.Problems()) ADD_FAILURE() << problem;
}

}  // namespace
}  // namespace card_stream
