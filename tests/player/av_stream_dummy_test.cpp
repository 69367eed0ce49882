// The dummy stream: takes every record the engine feeds it, and answers
// the engine's questions as a card that keeps up would, so that playing
// without a card runs the way playing to one does.
#include "player/av_stream_dummy.h"

#include <gtest/gtest.h>

#include "foundation/util_time.h"
#include "player/play_rec.h"

namespace {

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
// output to know where playback is.
TEST(AvStreamDummy, FillsWhilePrerollingAndKeepsUpWhilePlaying) {
  CAvStreamDummy s;
  s.Reset();
  Room r = Available(s);
  EXPECT_EQ(r.ring, CAvStreamDummy::kRingSize);
  EXPECT_EQ(r.free, r.ring);
  EXPECT_GT(r.free, unsigned(s.QueryCacheSpaceNeeded()));  // the engine may feed it at once

  // Preroll: records from frame 100 on fill the ring until one place is left.
  unsigned offset = 100;
  while (Available(s).free > unsigned(s.QueryCacheSpaceNeeded())) CacheOffset(s, offset++);
  r = Available(s);
  EXPECT_EQ(r.free, 1u);
  EXPECT_EQ(offset, 109u);
  EXPECT_EQ(s.QueryFrameStamp(), 100u);  // the first record is what shows first

  // Playing: every record is taken at once, nothing dropped, and the frame on
  // output follows the records.
  s.Play();
  for (int i = 0; i < 50; ++i) {
    r = Available(s);
    ASSERT_GT(r.free, unsigned(s.QueryCacheSpaceNeeded()));
    EXPECT_EQ(r.dropped, 0u);
    EXPECT_EQ(r.processed, 0u);  // nothing shown: the low-bandwidth guard stays quiet
    CacheOffset(s, offset++);
    EXPECT_EQ(s.QueryFrameStamp(), offset - 1);
  }
  EXPECT_EQ(s.QueryFramesOut(), 59u);

  CUtilTime now(0, 1001);
  EXPECT_EQ(s.Stop(true, &now), offset - 1);
  EXPECT_EQ(now.QueryTime(), int64_t(offset - 1) * 1001);
  s.Reset();
  EXPECT_EQ(s.QueryFrameStamp(), 0u);
  EXPECT_EQ(Available(s).free, CAvStreamDummy::kRingSize);
}

}  // namespace
