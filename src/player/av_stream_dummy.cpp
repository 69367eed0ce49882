/*
 * Simulates a card's output timing in software: records go into a ring, and the clock decides when
 * each leaves. No thread drives it. AdvanceLocked catches up on elapsed frame times whenever a
 * caller caches, queries or drains, so the counts move only on such calls. Public calls that touch
 * the state share mLock, and Play fixes the frame time and start point that this catching up
 * divides by.
 */
#include "player/av_stream_dummy.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "device/qmx2_enums.h"
#include "foundation/pn_os.h"
#include "foundation/util_time.h"
#include "player/play_rec.h"
#include "player/timeline.h"

namespace {

// A sequence that cannot tell its rate plays at the NTSC one.
constexpr double kDefaultSecondsPerFrame = 1001.0 / 30000.0;
constexpr int kDrainPollMs = 1;

int64_t SteadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

CAvStreamDummy::CAvStreamDummy() : mClock(&SteadyMicros) {}

bool CAvStreamDummy::QuerySupportsRgb(int, int) { return true; }
int CAvStreamDummy::QueryLayoutCount(int, int) { return 1; }
int CAvStreamDummy::QueryLayoutFormat(int, int, int) { return QMX2_FBF_ARGB; }
int CAvStreamDummy::QueryLayoutPitch(int, int width, int) { return width * 8; }
bool CAvStreamDummy::QuerySupportsBottomToTop(int, int, int) { return true; }

void CAvStreamDummy::SetClock(Clock clock) {
  std::lock_guard lock(mLock);
  mClock = clock ? std::move(clock) : Clock(&SteadyMicros);
}

int64_t CAvStreamDummy::PeriodMicros() {
  double seconds = mTimeline ? mTimeline->QuerySecondsPerFrame() : 0.0;
  // Written as a negated test so that NaN falls back to the default rate along with zero and
  // negative values.
  if (!(seconds > 0)) seconds = kDefaultSecondsPerFrame;
  // At least 1, because AdvanceLocked divides by it. The default rate gives 33367 microseconds.
  return std::max<int64_t>(1, std::llround(seconds * 1e6));
}

void CAvStreamDummy::AdvanceLocked() {
  if (!mPlaying) return;
  // With a period of 33367, 100101 microseconds after Play gives 3: if mVerticals is 1, the loop
  // runs twice.
  const int64_t due = (mClock() - mStart) / mPeriod;
  for (; mVerticals < due; ++mVerticals) {
    if (mWaiting.empty()) {
      ++mDropped;
      continue;
    }
    mStamp = mWaiting.front();
    mWaiting.pop_front();
    ++mProcessed;
  }
}

unsigned CAvStreamDummy::QueryFramesOut() {
  std::lock_guard lock(mLock);
  return mFramesOut;
}

unsigned CAvStreamDummy::QueryFrameStamp() {
  std::lock_guard lock(mLock);
  AdvanceLocked();
  return mStamp;
}

void CAvStreamDummy::Reset() {
  std::lock_guard lock(mLock);
  mFramesOut = 0;
  mWaiting.clear();
  mStamp = 0;
  mProcessed = 0;
  mDropped = 0;
  mPlaying = false;
  mVerticals = 0;
}

bool CAvStreamDummy::Cache(CPlayRec* record) {
  std::lock_guard lock(mLock);
  AdvanceLocked();
  const unsigned offset = record ? record->QueryFrameOffset() : 0;
  // The frame a card would show first.
  if (mFramesOut == 0 && !mPlaying) mStamp = offset;
  // A full ring takes nothing, as a card's.
  if (mWaiting.size() < kRingSize) mWaiting.push_back(offset);
  // Counts the record even when the ring was full, so this can exceed the number of frames that
  // ever waited.
  ++mFramesOut;
  return true;
}

void CAvStreamDummy::Play() {
  std::lock_guard lock(mLock);
  mPlaying = true;
  // Records cached before Play stay in the ring; restarting mVerticals with mStart makes the first
  // of them leave one period from now.
  mPeriod = PeriodMicros();
  mStart = mClock();
  mVerticals = 0;
}

unsigned CAvStreamDummy::Stop(bool drain, CUtilTime* time) {
  std::unique_lock lock(mLock);
  if (drain && mPlaying) {
    unsigned lastProcessed = mProcessed;
    int stalledMs = 0;
    for (;;) {
      AdvanceLocked();
      if (time) time->SetTimeInFrames(mStamp);
      if (mWaiting.empty()) break;
      stalledMs = mProcessed != lastProcessed ? 0 : stalledMs + kDrainPollMs;
      if (stalledMs >= kDrainStallMs) break;
      lastProcessed = mProcessed;
      // The lock is dropped while sleeping so that other threads can query or cache during a
      // drain.
      lock.unlock();
      PnSleep(kDrainPollMs);
      lock.lock();
    }
  }
  mPlaying = false;
  mWaiting.clear();
  if (time) time->SetTimeInFrames(mStamp);
  return mStamp;
}

int CAvStreamDummy::QueryAvailableFrames(unsigned* free, unsigned* dropped, unsigned* processed,
                                         unsigned* ringSize) {
  std::lock_guard lock(mLock);
  AdvanceLocked();
  if (free) *free = kRingSize - unsigned(mWaiting.size());
  if (dropped) *dropped = mDropped;
  if (processed) *processed = mProcessed;
  if (ringSize) *ringSize = kRingSize;
  return 0;
}
