// The play record: what it owns, what it refuses to take, and its time.
#include "player/play_rec.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/util_time.h"
#include "frame/util_audio.h"
#include "frame/util_display_list.h"
#include "frame/util_frame.h"
#include "frame/util_lut.h"
#include "player/linked_list.h"

namespace {

// A frame that counts its closing and its destruction.
struct Ledger {
  // The counts live outside the frame, because a deleted frame can no longer be asked.
  int closed = 0;
  int destroyed = 0;
};

class CountedFrame : public CUtilFrame {
 public:
  // Keeps a reference, so the ledger must outlive the frame. The tests declare it before the
  // record that deletes the frames.
  explicit CountedFrame(Ledger& ledger) : ledger_(ledger) {}
  ~CountedFrame() override { ++ledger_.destroyed; }
  // Counts, then lets the base class do the real closing. A call from the base destructor would
  // not arrive here, so the count shows closings made while the frame was whole.
  void Close() override {
    ++ledger_.closed;
    CUtilFrame::Close();
  }

 private:
  Ledger& ledger_;
};

TEST(PlayRec, OwnsWhatItHoldsAndDropsWhatItReplaces) {
  Ledger ledger;
  auto* first = new CountedFrame(ledger);
  {
    CPlayRec rec;
    rec.Open();
    rec.SetFrame(first, 0);
    rec.SetFrame(new CountedFrame(ledger), 1);
    EXPECT_EQ(rec.QueryFrame(0), first);
    // If the record dropped the old frame without comparing the pointers, it would keep a deleted
    // one.
    rec.SetFrame(first, 0);  // the same frame again stays
    EXPECT_EQ(ledger.destroyed, 0);
    rec.SetFrame(new CountedFrame(ledger), 0);
    EXPECT_EQ(ledger.destroyed, 1);
    EXPECT_EQ(ledger.closed, 1);
    rec.SetLut(new CUtilLut());
    rec.SetDisplayList(new CUtilDisplayList());
    auto* audio = new CUtilAudio();
    audio->Open();
    rec.SetAudio(audio);
  }
  // The record's end closes and deletes both remaining frames (the sanitizer
  // build checks the LUT, list and sound).
  EXPECT_EQ(ledger.destroyed, 3);
  // One closing from the replacement and two from the record's end, so no frame is closed twice.
  EXPECT_EQ(ledger.closed, 3);
}

TEST(PlayRec, AFrameAtAnIndexAboveOneIsNotTaken) {
  Ledger ledger;
  // Lives on the stack, so a record that took it would delete memory that did not come from new.
  CountedFrame outside(ledger);
  CPlayRec rec;
  rec.SetFrame(&outside, 2);
  EXPECT_EQ(rec.QueryFrame(2), nullptr);
  EXPECT_EQ(rec.QueryFrame(0), nullptr);
  EXPECT_EQ(rec.QueryFrame(1), nullptr);
  rec.Close();
  EXPECT_EQ(ledger.closed, 0);  // the record never took it
}

TEST(PlayRec, CopyAudioCopiesTheSoundOrClearsIt) {
  float left[4] = {0.5f, -0.5f, 0.25f, 0};
  float* channels[1] = {left};
  CPlayRec withSound, target;
  auto* audio = new CUtilAudio();
  ASSERT_TRUE(audio->Open());
  ASSERT_TRUE(audio->Copy(channels, 1, 4));
  withSound.SetAudio(audio);

  // The copy must be a sound object of its own with equal bytes. Each record deletes what it
  // holds, so a shared pointer would be deleted twice.
  target.CopyAudio(&withSound);
  ASSERT_NE(target.QueryAudio(), nullptr);
  EXPECT_NE(target.QueryAudio(), audio);
  ASSERT_EQ(target.QueryAudio()->QueryInUseSize(), audio->QueryInUseSize());
  EXPECT_EQ(std::memcmp(target.QueryAudio()->QueryBuffer(), audio->QueryBuffer(),
                        size_t(audio->QueryInUseSize())),
            0);

  CPlayRec silent;
  // The target holds a sound at this point, so copying from a silent record has to drop it.
  target.CopyAudio(&silent);
  EXPECT_EQ(target.QueryAudio(), nullptr);
}

TEST(PlayRec, TimeIsTheRecordsOwnFromOpenOn) {
  CPlayRec never;
  // Not 0, so the check below proves that the query wrote its answer.
  long long ticks = 99;
  never.QueryTime(&ticks);
  EXPECT_EQ(ticks, 0);
  CUtilTime t(1001, 30000);
  never.SetTime(&t);  // nothing to set before Open
  EXPECT_EQ(never.QueryTime(), 0);

  CPlayRec rec;
  ASSERT_TRUE(rec.Open());
  rec.SetTime(&t);
  CUtilTime out;
  rec.QueryTime(out);
  EXPECT_EQ(out.QueryTime(), 1001);
  rec.QueryTime(&ticks);
  EXPECT_EQ(ticks, 1001);
  rec.SetFrameOffset(42);
  rec.SetDuration(1.0 / 25);
  rec.SetOwner(3);
  EXPECT_EQ(rec.QueryFrameOffset(), 42u);
  EXPECT_DOUBLE_EQ(rec.QueryDuration(), 0.04);
  EXPECT_EQ(rec.QueryOwner(), 3);
  EXPECT_EQ(CPlayRec().QueryOwner(), -1);
}

// The links are kept in the records themselves. The records are locals here, so the list must only
// unlink them and not delete them.
TEST(LinkedList, NewestAtTheHeadOldestOutFirst) {
  LinkedList list;
  CPlayRec a, b, c;
  list.PushHead(&a);
  list.PushHead(&b);
  list.PushHead(&c);
  EXPECT_EQ(list.QueryCount(), 3);
  EXPECT_EQ(list.QueryHead(), &c);
  // The order is c, b, a. Taking out the middle one must join its neighbours in both directions.
  list.Unlink(&b);
  EXPECT_EQ(c.QueryNext(), &a);
  EXPECT_EQ(a.QueryPrevious(), &c);
  EXPECT_EQ(list.PopTail(), &a);
  EXPECT_EQ(list.PopTail(), &c);
  EXPECT_EQ(list.PopTail(), nullptr);
  EXPECT_EQ(list.QueryCount(), 0);
  EXPECT_EQ(list.QueryHead(), nullptr);
}

}  // namespace
