// The dummy stream: takes every record the engine feeds it, and answers
// the engine's questions as a card would, keeping the sequence's time, so
// that playing without a card runs the way playing to one does.
#include "player/av_stream_dummy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "cardsim/cardsim_hooks.h"
#include "foundation/pn_os.h"
#include "foundation/util_time.h"
#include "host/player_host.h"
#include "player/av_stream_mgr.h"
#include "player/play_rec.h"
#include "player/player.h"
#include "player/task_stream_qor.h"

extern "C" int32_t xPlayEntry(int32_t selector, pmStdParms* stdParms, void* privateData,
                              void* param);

namespace {

// Without a sequence the stream plays at 29.97: a frame every 33367 us.
constexpr int64_t kNtscFrameMicros = 33367;

struct Room {
  unsigned free = 99, dropped = 99, processed = 99, ring = 99;
};

Room Available(CAvStream& s) {
  Room r;
  EXPECT_EQ(s.QueryAvailableFrames(&r.free, &r.dropped, &r.processed, &r.ring), 0);
  return r;
}

void CacheOffset(CAvStream& s, unsigned offset) {
  CPlayRec rec;
  rec.Open();
  rec.SetFrameOffset(offset);
  s.Cache(&rec);
}

TEST(AvStreamDummy, CountsWhatItTakesSinceReset) {
  CAvStreamDummy s;
  s.Open(0, nullptr, nullptr);
  CacheOffset(s, 7);
  s.Reset();
  for (unsigned i = 0; i < 3; ++i) CacheOffset(s, i);
  EXPECT_EQ(s.QueryFramesOut(), 3u);
  s.Cache(nullptr);  // a record without a picture is taken all the same
  EXPECT_EQ(s.QueryFramesOut(), 4u);
}

TEST(AvStreamDummy, OneArgbLayoutInEitherRowOrder) {
  CAvStreamDummy s;
  EXPECT_TRUE(s.QuerySupportsRgb(1920, 1080));
  EXPECT_EQ(s.QueryLayoutCount(1920, 1080), 1);
  EXPECT_EQ(s.QueryLayoutFormat(0, 1920, 1080), 2);
  EXPECT_EQ(s.QueryLayoutPitch(2, 1920, 1080), 1920 * 8);
  EXPECT_TRUE(s.QuerySupportsBottomToTop(0, 1920, 1080));
  EXPECT_EQ(s.QueryFormatCount(), 0);
  EXPECT_EQ(s.QueryClosestMatch(1920, 1080, 29.97f, kAvStreamOrderInterlaced, false), -1);
}

// The engine feeds a stream while it has more room than one record takes,
// waits at preroll until the ring is nearly full, and reads the frame on
// output to know where playback is. Once playing, one frame leaves the
// ring every frame time, and a ring run dry shows its last frame again.
TEST(AvStreamDummy, FillsWhilePrerollingAndLetsAFrameGoEveryFrameTime) {
  CAvStreamDummy s;
  int64_t now = 1000000;
  s.SetClock([&now] { return now; });
  s.Reset();
  Room r = Available(s);
  EXPECT_EQ(r.ring, CAvStreamDummy::kRingSize);
  EXPECT_EQ(r.free, r.ring);

  // Preroll: records from frame 100 on fill the ring until one place is left.
  unsigned offset = 100;
  while (Available(s).free > unsigned(s.QueryCacheSpaceNeeded())) CacheOffset(s, offset++);
  EXPECT_EQ(offset, 109u);
  EXPECT_EQ(s.QueryFrameStamp(), 100u);  // the first record is what shows first

  // Playing: nothing leaves before a frame time has passed.
  s.Play();
  now += kNtscFrameMicros - 1;
  r = Available(s);
  EXPECT_EQ(r.free, 1u);
  EXPECT_EQ(r.processed, 0u);
  for (unsigned n = 1; n <= 20; ++n) {
    now += kNtscFrameMicros;
    r = Available(s);
    ASSERT_EQ(r.processed, n);
    EXPECT_EQ(s.QueryFrameStamp(), 99u + n);
    EXPECT_EQ(r.free, 2u);
    CacheOffset(s, offset++);
  }
  EXPECT_EQ(Available(s).dropped, 0u);
  // Two frame times at once take two frames; a dry ring counts drops.
  now += 2 * kNtscFrameMicros;
  EXPECT_EQ(Available(s).processed, 22u);
  now += 20 * kNtscFrameMicros;
  r = Available(s);
  EXPECT_EQ(r.processed, 29u);
  EXPECT_EQ(r.dropped, 13u);
  EXPECT_EQ(s.QueryFrameStamp(), offset - 1);
  EXPECT_EQ(s.QueryFramesOut(), 29u);
}

TEST(AvStreamDummy, DrainingWaitsForTheRingToPlayOut) {
  CAvStreamDummy s;
  int64_t now = 0;
  // A clock that moves a frame time with every look at it.
  s.SetClock([&now] { return now += kNtscFrameMicros; });
  s.Reset();
  for (unsigned f = 10; f < 15; ++f) CacheOffset(s, f);
  s.Play();
  CUtilTime shown(0, 1001);
  EXPECT_EQ(s.Stop(true, &shown), 14u);
  EXPECT_EQ(shown.QueryTime(), 14 * 1001);
  s.Reset();
  EXPECT_EQ(s.QueryFrameStamp(), 0u);
  EXPECT_EQ(Available(s).free, CAvStreamDummy::kRingSize);
}

// A whole play without a card, on the dummy stream's stepped clock: the
// play keeps the sequence's time (nothing moves while the clock stands)
// and ends by itself at its span's end.
TEST(AvStreamDummy, APlayWithoutACardKeepsTheSequencesTimeAndEndsAtItsSpansEnd) {
  cardsim::Reset();  // no board: the player plays to the dummy stream
  host::SequenceSpec spec;
  spec.frames = 60;
  host::PlayerHost host(spec);
  pmStartupRec startup{};
  ASSERT_EQ(xPlayEntry(playmod_Startup, host.StdParms(), nullptr, &startup), 0);
  pmNewListParms list = host.NewListRecord(3, host.Segments().AddTimeline({}));
  CPlayer* player = nullptr;
  ASSERT_EQ(xPlayEntry(playmod_NewList, host.StdParms(), &player, &list), 0);
  auto call = [&](int32_t selector, void* param) {
    return xPlayEntry(selector, host.StdParms(), player, param);
  };
  pmActivateRec activate{1, 2, 0, 0};
  ASSERT_EQ(call(playmod_Activate, &activate), 0);
  CAvStream* stream = nullptr;
  player->QueryStreams()->AcquireStream(0, &stream);
  auto* dummy = dynamic_cast<CAvStreamDummy*>(stream);
  ASSERT_NE(dummy, nullptr);
  const PrTime frame = spec.TicksPerFrame();
  pmPlayParms play{0, 59 * frame, 0, 0, 1.0f, 0, 0, 0};
  ASSERT_EQ(call(playmod_Preroll, &play), 0);
  // The clock the test steps, from the start of play (the still frame of
  // the preroll went out on the machine's).
  std::atomic<int64_t> now{0};
  dummy->SetClock([&now] { return now.load(); });
  ASSERT_EQ(call(playmod_Play, nullptr), 0);
  CTaskStreamQor* engine = player->QueryEngine();
  auto settle = [engine] {
    for (int wait = 0; wait < 20000 && !engine->QuerySettled(); ++wait) PnSleep(1);
  };
  // The clock stands: however long the engine works, the play stays at its
  // first frame.
  settle();
  PnSleep(50);
  pmPosRec position{};
  call(playmod_GetPos, &position);
  EXPECT_EQ(position.playing, 1);
  EXPECT_EQ(position.position, 0);
  unsigned processed = 0, dropped = 0;
  dummy->QueryAvailableFrames(nullptr, &dropped, &processed, nullptr);
  EXPECT_EQ(processed, 0u);

  // One frame time at a time, once the engine has done what it can: every
  // frame of the span leaves in order, the play lasting until the last has
  // gone; then it ends by itself.
  int64_t steps = 0;
  for (; steps < 200 && processed < 60; ++steps) {
    settle();
    ASSERT_TRUE(engine->QueryIsPlaying()) << "ended after " << processed << " frames";
    const unsigned before = processed;
    now += 33367;
    dummy->QueryAvailableFrames(nullptr, &dropped, &processed, nullptr);
    if (processed != before) {
      EXPECT_EQ(dummy->QueryFrameStamp(), before) << "step " << steps;
    }
  }
  EXPECT_EQ(steps, 60);
  EXPECT_EQ(processed, 60u);
  EXPECT_EQ(dropped, 0u);
  for (int wait = 0; wait < 20000 && engine->QueryIsPlaying(); ++wait) PnSleep(1);
  EXPECT_FALSE(engine->QueryIsPlaying());
  call(playmod_GetPos, &position);
  EXPECT_EQ(position.playing, 0);
  EXPECT_EQ(position.position, 59 * frame);

  EXPECT_EQ(call(playmod_Stop, nullptr), 0);
  activate.activate = 0;
  call(playmod_Activate, &activate);
  EXPECT_EQ(call(playmod_Close, nullptr), 0);
  EXPECT_EQ(xPlayEntry(playmod_Shutdown, host.StdParms(), nullptr, nullptr), 0);
  for (const std::string& problem : host.Problems()) ADD_FAILURE() << problem;
}

}  // namespace
