// The engine's life, its five tasks and their turns.
#include "player/task_stream_qor.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "foundation/pn_os.h"
#include "foundation/sweet_pea.h"
#include "foundation/util_close.h"
#include "foundation/util_time.h"
#include "player/av_stream.h"
#include "player/av_stream_mgr.h"
#include "player/media_cache.h"
#include "player/play_rec.h"
#include "player/seg_prefs.h"
#include "player/timeline.h"

namespace {

// Priority weights of the tasks.
constexpr int kWeights[CTaskStreamQor::kTasks] = {10000, 10000, 100, 10000, 100};
// Sleeps after a turn.
constexpr int kBuilderSleepMs = 5;
constexpr int kBuilderBusySleepMs = 1;
constexpr int kFeederStoppedSleepMs = 5;
// A feeder turn that found no room waits this long before it looks again:
// the ring moves once a frame (16 ms and more), and a feeder that only
// polled would take a whole processor from the builders.
constexpr int kFeederPollSleepMs = 1;
constexpr int kMonitorSleepMs = 5;
constexpr int kFlusherSleepMs = 100;
// How long Open waits for a started task to report idle.
constexpr int kStartupWaitMs = 5000;
// A transfer made while the ring holds this few frames goes in
// low-bandwidth mode.
constexpr unsigned kLowBandwidthLevel = 5;
// A frame goes out again only while the ring holds this few frames or
// fewer once it is in: above, the card shows what it holds for long enough
// that the next picture is better waited for than a frame shown twice and
// one skipped. It lies above the low-bandwidth level, so that bridging a
// builder that stays behind keeps whole frames going out.
constexpr unsigned kRepeatLevel = 7;

}  // namespace

CTaskStreamQor::CTaskStreamQor() {
  mThreadCount = kTasks;
  mCritSecCount = kLocks;
}

CTaskStreamQor::~CTaskStreamQor() { Close(); }

// ---- Life ----------------------------------------------------------------------------

long CTaskStreamQor::Open(CAvStreamMgr* streams, CSegPrefs* settings, CUtilTime* currentTime,
                          CSweetPea* suites, CTimeline* timeline) {
  Close();
  mStreams = streams;
  mSettings = settings;
  mCurrentTime = currentTime;
  mSuites = suites;
  mTimeline = timeline;
  mTicksPerSecond = CTimeline::kHostTicksPerSecond;
  PrTime ticks = 0;
  if (PrTimeSuite* time = suites ? suites->TimeSuite() : nullptr;
      time && time->GetTicksPerSecond && time->GetTicksPerSecond(&ticks) == kPrSuiteErrorNone &&
      ticks > 0)
    mTicksPerSecond = ticks;
  mCache = new CMediaCache();
  mCache->Open();
  mRun = true;
  mPlaying = false;
  long result = 0;
  for (int task = 0; task < kTasks; ++task) {
    mTasks[task].state = kTaskStarting;
    result = Startup(kWeights[task], false, task);
    if (result != 0) break;
    const unsigned start = GetTickCount();
    while (mTasks[task].state == kTaskStarting && GetTickCount() - start < unsigned(kStartupWaitMs))
      PnSleep(1);
  }
  if (result != 0) Close();
  return result;
}

long CTaskStreamQor::Close() {
  if (mCache == nullptr) return 0;  // not open
  Stop(mPlayId);
  mRun = false;
  for (int task = 0; task < kTasks; ++task) Shutdown(task);
  ClearQueues();
  ClearMonitorSlot();
  CloseAndDelete(mCache);
  return 0;
}

// ---- The tasks ---------------------------------------------------------------------

int CTaskStreamQor::Entry() { return RunTask(kTaskVideo); }
int CTaskStreamQor::Entry2() { return RunTask(kTaskFeeder); }
int CTaskStreamQor::Entry3() { return RunTask(kTaskMonitor); }
int CTaskStreamQor::Entry4() { return RunTask(kTaskAudio); }
int CTaskStreamQor::Entry5() { return RunTask(kTaskFlusher); }

int CTaskStreamQor::RunTask(int task) {
  TaskRecord& record = mTasks[task];
  record.idleEpoch = mStopEpoch.load();
  record.state = kTaskIdle;
  while (mRun && !QueryTimeToShutdown(task)) {
    int sleepMs = kBuilderSleepMs;
    if (task == kTaskFlusher) {
      // The flusher keeps no part in playing: it only closes readers while
      // nothing plays, and never reports itself busy.
      sleepMs = kFlusherSleepMs;
      TurnFlusher();
    } else {
      // The generation is read before the playing flag: a task that has
      // seen the generation a Stop made has also seen it stop.
      const uint64_t epoch = mStopEpoch.load();
      if (mPlaying) {
        record.state = kTaskWorking;
        switch (task) {
          case kTaskVideo:
          case kTaskAudio: TurnBuilder(task, sleepMs); break;
          case kTaskFeeder: TurnFeeder(sleepMs); break;
          default:
            sleepMs = kMonitorSleepMs;
            TurnMonitor();
            break;
        }
      } else {
        // A play that ended by itself shows its last frame on the monitor.
        if (task == kTaskMonitor && mMonitorFinal.exchange(false)) TurnMonitor();
        record.idleEpoch = epoch;
        record.state = kTaskIdle;
      }
    }
    if (sleepMs > 0)
      Sleep(sleepMs);
    else
      std::this_thread::yield();
  }
  record.state = kTaskIdle;
  record.idleEpoch = ~uint64_t{0};
  return 0;
}

bool CTaskStreamQor::WaitForIdleTasks() {
  const uint64_t epoch = mStopEpoch.load();
  const unsigned start = GetTickCount();
  for (;;) {
    bool idle = true;
    for (int task = 0; task < kTasks; ++task) {
      if (task == kTaskFlusher) continue;
      if (mTasks[task].idleEpoch.load() < epoch) {
        idle = false;
        PnSleep(1);
      }
    }
    if (idle) return true;
    if (GetTickCount() - start >= unsigned(kStopWaitMs)) return false;
  }
}

// ---- Shared helpers ------------------------------------------------------------------

PrTime CTaskStreamQor::TicksPerFrame() {
  // While playing, the span's frame as the preroll measured it: the tasks
  // ask on every turn, and the host's answer cannot change mid-play.
  if (mPlaying && mPlayTicksPerFrame > 0) return mPlayTicksPerFrame;
  return mTimeline ? std::max<PrTime>(mTimeline->QueryTicksPerFrame(), 0) : 0;
}

bool CTaskStreamQor::PastSpan(PrTime time) {
  return mSpeed < 0 ? time < mPlay.start : time > mPlay.end;
}

bool CTaskStreamQor::VideoSpanBuilt() {
  return mPlay.loop == 0 && PastSpan(mTasks[kTaskVideo].nextTime);
}

void CTaskStreamQor::ClearQueues() {
  CUtilCritSecAuto hold(QueryCritSec(kLockQueues));
  for (LinkedList* queue : {&mVideoQueue, &mAudioQueue})
    while (auto* record = static_cast<CPlayRec*>(queue->PopTail())) CloseAndDelete(record);
}

int CTaskStreamQor::QueryQueued(const LinkedList& queue) {
  CUtilCritSecAuto hold(QueryCritSec(kLockQueues));
  return queue.QueryCount();
}

void CTaskStreamQor::PushQueued(LinkedList& queue, CPlayRec* record) {
  CUtilCritSecAuto hold(QueryCritSec(kLockQueues));
  queue.PushHead(record);
}

void CTaskStreamQor::ClearMonitorSlot() {
  CPlayRec* record = TakeFromMonitor();
  CloseAndDelete(record);
}

void CTaskStreamQor::HandToMonitor(CPlayRec* record) {
  CPlayRec* replaced = nullptr;
  {
    CUtilCritSecAuto hold(QueryCritSec(kLockMonitor));
    replaced = mMonitorSlot;
    mMonitorSlot = record;
    mNewFrame = true;
  }
  CloseAndDelete(replaced);
}

CPlayRec* CTaskStreamQor::TakeFromMonitor() {
  CUtilCritSecAuto hold(QueryCritSec(kLockMonitor));
  CPlayRec* record = mMonitorSlot;
  mMonitorSlot = nullptr;
  mNewFrame = false;
  return record;
}

void CTaskStreamQor::ClearStatistics() {
  mCardDropped = 0;
  mRepeats = 0;
  mMissingAudio = 0;
  mLowBandwidth = 0;
}

void CTaskStreamQor::SetClipName(const CUtilString& name) {
  CUtilCritSecAuto hold(QueryCritSec(kLockClipName));
  mClipName.Copy(name);
}

CUtilString CTaskStreamQor::QueryClipName() {
  CUtilCritSecAuto hold(QueryCritSec(kLockClipName));
  return CUtilString(mClipName);
}

void CTaskStreamQor::NoteUnreadFrame(const std::string& text) {
  CUtilCritSecAuto hold(QueryCritSec(kLockUnread));
  // A frame is built again (a preroll's still, a frame sent twice): the
  // host hears of it once.
  if (mUnreadSeen.size() > kUnreadFramesTold || !mUnreadSeen.insert(text).second) return;
  mUnreadToTell.push_back(mUnreadSeen.size() > kUnreadFramesTold
                              ? "More frames of clips could not be read; the host's pictures "
                                "of their times are shown instead."
                              : text);
}

void CTaskStreamQor::ForgetUnreadFrames() {
  CUtilCritSecAuto hold(QueryCritSec(kLockUnread));
  mUnreadSeen.clear();
  mUnreadToTell.clear();
}

// ---- Turns ------------------------------------------------------------------------------

void CTaskStreamQor::TurnBuilder(int task, int& sleepMs) {
  LinkedList& queue = task == kTaskVideo ? mVideoQueue : mAudioQueue;
  const int queued = QueryQueued(queue);
  if (queued >= kQueueLimit) return;
  if (queued <= kQueueLow) sleepMs = kBuilderBusySleepMs;
  const PrTime ticksPerFrame = TicksPerFrame();
  if (ticksPerFrame <= 0) return;

  TaskRecord& self = mTasks[task];
  const int speed = mSpeed;
  PrTime next = self.nextTime;
  if (mPlay.loop != 0) {
    // Playing forwards the span ends before its end; backwards it wraps
    // from its start to the last frame before the end.
    if (speed >= 0 && next >= mPlay.end) next = mPlay.start;
    if (speed < 0 && next < mPlay.start) next = std::max(mPlay.start, mPlay.end - ticksPerFrame);
  } else if (PastSpan(next)) {
    return;
  }

  auto* record = new CPlayRec();
  record->Open();
  record->SetOwner(task);
  const double throttle = (kQueueLimit - queued) * 0.0625;
  {
    CAvStreamLease stream(mStreams, CAvStreamLease::kCurrent);
    BuildRecord(record, stream.QueryStream(), next, task == kTaskVideo ? kBuildVideo : kBuildSound,
                throttle);
  }
  PushQueued(queue, record);

  // The frames a record moves on: the speed, and for the pictures the
  // frames the card showed twice meanwhile, so that the pictures catch up.
  int64_t step = speed;
  if (task == kTaskVideo) {
    const uint32_t repeats = mRepeats;
    step += (speed < 0 ? -1 : 1) * int64_t(repeats - self.repeatsSeen);
    self.repeatsSeen = repeats;
  }
  if (mPlay.loop == 0) {
    if (step > 0) {
      // The last frame before the end is not skipped over.
      const PrTime last = mPlay.end - ticksPerFrame;
      if (next < last && last < next + step * ticksPerFrame)
        step = std::max<int64_t>(1, (last - next) / ticksPerFrame);
    } else if (step < 0) {
      // Backwards, the span's first frame is the last one shown.
      if (next + step * ticksPerFrame < mPlay.start && mPlay.start < next)
        step = -std::max<int64_t>(1, (next - mPlay.start) / ticksPerFrame);
    }
  }
  self.nextTime = next + step * ticksPerFrame;
  ++self.count;
}

void CTaskStreamQor::TurnFeeder(int& sleepMs) {
  sleepMs = 0;
  if (StopOnTrouble()) {
    sleepMs = kFeederStoppedSleepMs;
    return;
  }
  CAvStreamLease stream(mStreams, CAvStreamLease::kCurrent);
  if (!stream) {
    sleepMs = kFeederStoppedSleepMs;
    return;
  }
  Ring ring = QueryRing(stream.QueryStream());
  unsigned stamp = stream->QueryFrameStamp();
  const PrTime ticksPerFrame = TicksPerFrame();
  const int speed = mSpeed;
  // Only a card that has started can reach the end: a span shorter than
  // the ring is all sent during the preroll, and must still be shown.
  if (ring.processed != 0 && SpanSent(speed)) {
    stamp = EndSpan(stream.QueryStream(), ticksPerFrame, speed);
    ring.free = 0;
  }
  if (mCurrentTime) mCurrentTime->SetTime(static_cast<long long>(int64_t(stamp) * ticksPerFrame));

  const unsigned needed = unsigned(std::max(stream->QueryCacheSpaceNeeded(), 0));
  if (needed >= ring.free) {
    if (mPlaying) sleepMs = kFeederPollSleepMs;
    return;
  }
  CPlayRec* sound = nullptr;
  CPlayRec* record = TakePicture(ring, sound);
  if (!record) {
    sleepMs = kFeederPollSleepMs;
    return;
  }
  if (mPlay.loop == 0 && PastSpan(record->QueryTime())) {
    CloseAndDelete(record);
    CloseAndDelete(sound);
  } else {
    Send(stream.QueryStream(), record, sound, ring, needed, sleepMs);
    HandToMonitor(record);
  }
  mFeederHolding = false;
}

bool CTaskStreamQor::StopOnTrouble() {
  if (!mSettings || !mSettings->QueryGeneral(kGeneralStopOnDroppedFrame) ||
      !(mCardDropped || mRepeats || mMissingAudio || mLowBandwidth))
    return false;
  mPlaying = false;
  StopDeck();
  return true;
}

bool CTaskStreamQor::SpanSent(int speed) {
  // The span is over once the frames sent (repeats included) cover it at
  // the speed, in the direction of play.
  if (mPlay.loop != 0) return false;
  const int64_t spanFrames = speed < 0 ? mCurrentFrame - mStartFrame : mEndFrame - mCurrentFrame;
  return mTasks[kTaskFeeder].count * std::abs(int64_t(speed)) > spanFrames;
}

unsigned CTaskStreamQor::EndSpan(CAvStream* stream, PrTime ticksPerFrame, int speed) {
  CUtilTime shown(0, ticksPerFrame);
  stream->Stop(true, &shown);
  StopDeck();
  const unsigned stamp = unsigned(speed < 0 ? mStartFrame : mEndFrame);
  if (mCurrentTime) mCurrentTime->SetTime(static_cast<long long>(int64_t(stamp) * ticksPerFrame));
  mMonitorFinal = true;
  mPlaying = false;
  return stamp;
}

CTaskStreamQor::Ring CTaskStreamQor::QueryRing(CAvStream* stream) {
  Ring ring;
  stream->QueryAvailableFrames(&ring.free, &ring.dropped, &ring.processed, &ring.size);
  return ring;
}

CPlayRec* CTaskStreamQor::TakePicture(const Ring& ring, CPlayRec*& sound) {
  // The sound of the next transfer. Until the card runs, and while its
  // ring holds enough to wait on, a picture whose sound is not built yet
  // waits for it: a frame sent without its sound stays silent.
  const unsigned level = ring.size - std::min(ring.free, ring.size);
  const bool mayWait = ring.processed == 0 || level > kLowBandwidthLevel;
  CUtilCritSecAuto hold(QueryCritSec(kLockQueues));
  auto* record = static_cast<CPlayRec*>(mVideoQueue.QueryTail());
  sound = record ? TakeSound(mTasks[kTaskFeeder].count) : nullptr;
  if (!record || (!sound && mayWait && !AudioSpanBuilt())) return nullptr;
  mVideoQueue.Unlink(record);
  mFeederHolding = true;
  return record;
}

void CTaskStreamQor::Send(CAvStream* stream, CPlayRec* record, CPlayRec* sound, Ring& ring,
                          unsigned needed, int& sleepMs) {
  TaskRecord& self = mTasks[kTaskFeeder];
  while (mRun) {
    // Every transfer carries the sound of its own place in the play, a
    // frame sent again included: the sound runs on whatever the pictures do.
    if (!sound) {
      CUtilCritSecAuto hold(QueryCritSec(kLockQueues));
      sound = TakeSound(self.count);
    }
    const bool noAudio = sound == nullptr;
    if (sound) {
      record->CopyAudio(sound);
      CloseAndDelete(sound);
      sound = nullptr;
    } else {
      record->SetAudio(nullptr);
    }
    const unsigned held = ring.size - std::min(ring.free, ring.size);
    const bool lowBandwidth = ring.processed != 0 && held <= kLowBandwidthLevel;
    if (lowBandwidth) {
      stream->SetLowBandwidth(true);
      ++mLowBandwidth;
    }
    stream->Cache(record);
    stream->SetLowBandwidth(false);
    ++self.count;
    ring = QueryRing(stream);

    if (noAudio) ++mMissingAudio;
    if (ring.processed == 0) break;  // the card has not started
    if (!mPlaying) {
      sleepMs = kFeederStoppedSleepMs;
      break;
    }
    if (ring.dropped != 0) mCardDropped = ring.dropped;
    if (needed > ring.free) break;
    if (QueryQueued(mVideoQueue) > 1) break;
    // Judged by what the ring holds with this frame's transfers in, not by
    // what it held when the card was last asked: the verticals the card
    // took meanwhile do not make a full ring a low one.
    if (held + needed > kRepeatLevel) break;
    // Sending a frame again only bridges a builder that fell behind: once
    // the whole span is built, the last frames go out once each and the
    // span ends with its own last frame.
    if (VideoSpanBuilt()) break;
    ++mRepeats;
  }
  CloseAndDelete(sound);
}

void CTaskStreamQor::StopDeck() {
  if (!mDeviceControl.exchange(false)) return;
  PrPlayModuleDeviceControlSuite* device =
      mSuites ? mSuites->PlayModuleDeviceControlSuite() : nullptr;
  if (device && device->StopDevice) device->StopDevice(mPlay.deviceHandle);
}

CPlayRec* CTaskStreamQor::TakeSound(int64_t transfer) {
  // The sound queue holds consecutive records, the oldest at its tail: the
  // tail is record number mSoundTaken. Records of transfers that went out
  // without them are too late for any picture and go.
  for (;;) {
    auto* sound = static_cast<CPlayRec*>(mAudioQueue.QueryTail());
    if (!sound || mSoundTaken > transfer) return nullptr;
    mAudioQueue.Unlink(sound);
    if (mSoundTaken++ == transfer) return sound;
    CloseAndDelete(sound);
  }
}

bool CTaskStreamQor::AudioSpanBuilt() {
  return mPlay.loop == 0 && PastSpan(mTasks[kTaskAudio].nextTime);
}

void CTaskStreamQor::TurnMonitor() {
  CAvStreamLease gui(mStreams, CAvStreamLease::kGui);
  CPlayRec* record = TakeFromMonitor();
  if (gui) {
    if (record) gui->Cache(record);
    // The monitor follows the frame on output, also once every record of
    // the span is sent and the card plays out what it holds.
    const PrTime ticksPerFrame = TicksPerFrame();
    const long long now = mCurrentTime ? mCurrentTime->QueryTime() : 0;
    const int64_t frame = ticksPerFrame > 0 ? now / ticksPerFrame : 0;
    if (record || frame != mMonitorShown) {
      gui->Play(unsigned(frame), mSuites);
      mMonitorShown = frame;
      ++mTasks[kTaskMonitor].count;
    }
  }
  CloseAndDelete(record);
}

void CTaskStreamQor::TurnFlusher() {
  if (!mPlaying && mCache) mCache->FlushOlder(kIdleReaderMs);
}

// ---- Inspection ----------------------------------------------------------------------------

CTaskStreamQor::TaskView CTaskStreamQor::QueryTask(int task) {
  TaskView view{};
  if (task < 0 || task >= kTasks) return view;
  view.state = mTasks[task].state;
  view.nextTime = mTasks[task].nextTime;
  view.count = mTasks[task].count;
  view.repeatsSeen = mTasks[task].repeatsSeen;
  return view;
}

int CTaskStreamQor::QueryVideoQueued() { return QueryQueued(mVideoQueue); }
int CTaskStreamQor::QueryAudioQueued() { return QueryQueued(mAudioQueue); }

bool CTaskStreamQor::QuerySettled() {
  return QueryBuilderSettled(kTaskVideo) && QueryBuilderSettled(kTaskAudio) &&
         QueryFeederSettled() && QueryMonitorSettled();
}

bool CTaskStreamQor::QueryMonitorSettled() {
  if (!mPlaying) return true;
  bool pending = false;
  {
    CUtilCritSecAuto hold(QueryCritSec(kLockMonitor));
    pending = mNewFrame;
  }
  const PrTime ticksPerFrame = TicksPerFrame();
  const long long now = mCurrentTime ? mCurrentTime->QueryTime() : 0;
  return !pending && (ticksPerFrame <= 0 || mMonitorShown == now / ticksPerFrame);
}

bool CTaskStreamQor::QueryBuilderSettled(int task) {
  if (!mPlaying || (task != kTaskVideo && task != kTaskAudio)) return true;
  const int queued = QueryQueued(task == kTaskVideo ? mVideoQueue : mAudioQueue);
  // A builder is done for now with a full queue, or with its span built.
  return queued >= kQueueLimit || (mPlay.loop == 0 && PastSpan(mTasks[task].nextTime));
}

bool CTaskStreamQor::QueryFeederSettled() {
  if (!mPlaying) return true;
  // One look at both queues and the feeder's hands: the feeder takes a
  // record off the queue and says it holds one under the same lock.
  int video = 0;
  bool holding = false, soundReady = false;
  {
    CUtilCritSecAuto hold(QueryCritSec(kLockQueues));
    video = mVideoQueue.QueryCount();
    holding = mFeederHolding;
    soundReady = mSoundTaken + mAudioQueue.QueryCount() > mTasks[kTaskFeeder].count;
  }
  if (holding) return false;
  // The feeder has nothing to do once the pictures are all sent.
  if (video == 0) return true;
  CAvStreamLease stream(mStreams, CAvStreamLease::kCurrent);
  if (!stream) return true;
  const Ring ring = QueryRing(stream.QueryStream());
  const unsigned needed = unsigned(std::max(stream->QueryCacheSpaceNeeded(), 0));
  // It waits for the card while the ring holds what it keeps there, and
  // for the sound of its next transfer while it may.
  if (needed >= ring.free) return true;
  const unsigned level = ring.size - std::min(ring.free, ring.size);
  return !soundReady && (ring.processed == 0 || level > kLowBandwidthLevel) && !AudioSpanBuilt();
}
