// The engine's host-facing operations: preroll, play and stop, positions
// and still frames, pictures the host puts, and the host's sound.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/pn_os.h"
#include "foundation/sweet_pea.h"
#include "foundation/util_close.h"
#include "foundation/util_event.h"
#include "foundation/util_time.h"
#include "player/av_stream.h"
#include "frame/pixel_format_codes.h"
#include "frame/util_frame.h"
#include "hostsdk/pr_suites.h"
#include "player/av_stream_mgr.h"
#include "player/av_stream_window.h"
#include "player/play_rec.h"
#include "player/seg_prefs.h"
#include "player/task_stream_qor.h"
#include "player/timeline.h"

namespace {

// The sound blocks the host hands the player.
constexpr int32_t kAudioBufferSamples = 32768;
// The card's ring is ready for play with at most this many places free.
constexpr unsigned kPrerollFree = 1;

// The host's deck, by operation number (0 prepare, 1 preroll, 2 start,
// 3 stop); kPrSuiteErrorNone when the host has no deck suite.
PrSuiteError DeviceOperation(CSweetPea* suites, int operation, int32_t handle) {
  PrPlayModuleDeviceControlSuite* device =
      suites ? suites->PlayModuleDeviceControlSuite() : nullptr;
  if (!device) return kPrSuiteErrorNone;
  PrSuiteError (*const calls[4])(int32_t) = {device->PrepareDevice, device->PrerollDevice,
                                             device->StartDevice, device->StopDevice};
  return calls[operation] ? calls[operation](handle) : kPrSuiteErrorNone;
}

// Tells the host why an operation was refused, through its error suite
// (nothing when the host has none).
void ReportToHost(CSweetPea* suites, const char* text) {
  SPBasicSuite* basic = suites ? suites->LinkedBasicSuite() : nullptr;
  const void* suite = nullptr;
  if (!basic || !basic->AcquireSuite ||
      basic->AcquireSuite(kPrErrorSuiteName, kPrErrorSuiteVersion, &suite) != kSPNoError || !suite)
    return;
  const auto* errors = static_cast<const PrErrorSuite*>(suite);
  if (errors->SetErrorString) errors->SetErrorString(text, 0);
  if (basic->ReleaseSuite) basic->ReleaseSuite(kPrErrorSuiteName, kPrErrorSuiteVersion);
}

// The card stream and the monitor view, held for one host operation; the
// operation answers what the monitor view's acquisition answered.
struct Outputs {
  explicit Outputs(CAvStreamMgr* streams)
      : card(streams, CAvStreamLease::kCurrent), gui(streams, CAvStreamLease::kGui) {}
  CAvStreamLease card;
  CAvStreamLease gui;
};

}  // namespace

bool CTaskStreamQor::QueryIsPlaying() { return mPlaying; }

void CTaskStreamQor::QueryDroppedFrames(Statistics* out) {
  if (!out) return;
  out->cardDropped = mCardDropped;
  out->repeats = mRepeats;
  out->missingAudio = mMissingAudio;
  out->lowBandwidth = mLowBandwidth;
}

long CTaskStreamQor::EnterScrub(int32_t, void* p) {
  mScrubbing = true;
  mScrubAudioSuppressed = p != nullptr;
  return 0;
}

long CTaskStreamQor::LeaveScrub(int32_t) {
  mScrubbing = false;
  mScrubAudioSuppressed = false;
  return 0;
}

void CTaskStreamQor::SetSafe(const pmSafeAreasRec* record) {
  if (record) std::memcpy(&mSafe, record, sizeof mSafe);
}

long CTaskStreamQor::SetDisplayStateProperties(const pmDisplayStateRec* record) {
  if (!record || record->state < 0 || record->state > 2) return 0;
  DisplayState& state = mDisplayStates[record->state];
  std::memcpy(state.bytes, record, sizeof state.bytes);
  state.value = record->value;
  return 0;
}

void CTaskStreamQor::SetSpeed(float requested, float* accepted) {
  if (!accepted) return;
  const double rounded = std::round(double(requested));  // half away from zero
  int speed = rounded > kMaxSpeed ? kMaxSpeed : rounded < -kMaxSpeed ? -kMaxSpeed : int(rounded);
  if (speed == 0) speed = 1;
  mSpeed = speed;
  *accepted = float(speed);
  AudioCmd(kAudioSpeed);
}

long CTaskStreamQor::Idle() {
  TellHostOfUnreadFrames();
  return 0;
}

void CTaskStreamQor::TellHostOfUnreadFrames() {
  std::vector<std::string> texts;
  {
    CUtilCritSecAuto hold(QueryCritSec(kLockUnread));
    texts.swap(mUnreadToTell);
  }
  for (const std::string& text : texts) ReportToHost(mSuites, text.c_str());
}

// ---- Play and stop ------------------------------------------------------------------------

long CTaskStreamQor::Stop(int32_t) {
  StopDeck();
  const bool wasPlaying = mPlaying.exchange(false);
  ++mStopEpoch;
  WaitForIdleTasks();

  long result = 0;
  {
    Outputs out(mStreams);
    result = out.gui.QueryResult();
    const unsigned stamp = out.card ? out.card->Stop(false, nullptr) : 0;
    AudioCmd(kAudioStop);
    if (wasPlaying && out.gui) {
      // The monitor keeps the frame after the one the card last showed.
      const unsigned frame = stamp > 0 ? stamp + 1 : 0;
      out.gui->Play(frame, mSuites);
      if (mCurrentTime)
        mCurrentTime->SetTime(static_cast<long long>(int64_t(frame) * TicksPerFrame()));
    }
    if (out.gui) out.gui->Stop(false, nullptr);
  }
  ClearQueues();
  mSpeed = 1;
  TellHostOfUnreadFrames();
  return result;
}

long CTaskStreamQor::Preroll(pmPlayParms* record, int32_t playId) {
  if (!record) return playmod_NoPlayer;
  std::memcpy(&mPlay, record, sizeof mPlay);
  mPlayId = playId;
  mDeviceControl = false;
  const PrTime ticksPerFrame = TicksPerFrame();
  if (ticksPerFrame <= 0) {
    // A sequence whose frame the host cannot measure cannot be played.
    std::memset(&mPlay, 0, sizeof mPlay);
    return playmod_ErrDriver;
  }
  ForgetUnreadFrames();
  GotoCurrentTime(false, CUtilTime(record->current, 1), true);
  if (record->deviceControl != 0) {
    if (DeviceOperation(mSuites, 0, record->deviceHandle) != kPrSuiteErrorNone ||
        DeviceOperation(mSuites, 1, record->deviceHandle) != kPrSuiteErrorNone) {
      std::memset(&mPlay, 0, sizeof mPlay);
      return playmod_NoPlayer;
    }
    mDeviceControl = true;
  }

  ClearMonitorSlot();
  ClearStatistics();
  Outputs out(mStreams);
  if (out.card) out.card->Reset();
  if (out.gui) out.gui->Reset();

  mPlayTicksPerFrame = ticksPerFrame;
  mStartFrame = mPlay.start / ticksPerFrame;
  mEndFrame = mPlay.end / ticksPerFrame;
  mCurrentFrame = mPlay.current / ticksPerFrame;
  mSoundTaken = 0;
  mMonitorShown = -1;
  mMonitorFinal = false;
  for (TaskRecord& task : mTasks) {
    task.nextTime = mPlay.current;
    task.count = 0;
    task.repeatsSeen = 0;
    task.spare = 5;
  }
  AudioCmd(kAudioPrepare);
  float accepted = 1;
  SetSpeed(mPlay.speed, &accepted);
  record->speed = accepted;
  mPlay.speed = accepted;
  mPlaying = true;

  // The ring and the queues fill ahead of the start, for at most about a
  // second each.
  for (int poll = 0; out.card && poll < kPrerollPolls; ++poll) {
    unsigned free = 0;
    out.card->QueryAvailableFrames(&free, nullptr, nullptr, nullptr);
    if (free <= kPrerollFree) break;
    PnSleep(kPrerollPollMs);
  }
  for (int poll = 0; poll < kPrerollPolls; ++poll) {
    if (std::min(QueryVideoQueued(), QueryAudioQueued()) >= kPrerollQueued) break;
    PnSleep(kPrerollPollMs);
  }
  return out.gui.QueryResult();
}

long CTaskStreamQor::Play(void*, int32_t, CUtilEvent* event) {
  Outputs out(mStreams);
  if (mDeviceControl) {
    if (event) event->Reset();
    if (DeviceOperation(mSuites, 2, mPlay.deviceHandle) != kPrSuiteErrorNone)
      return playmod_NoPlayer;
    // The deck tells through the event that it rolls. The host's thread
    // waits here, so only briefly; a deck that has not said so by then is
    // played along with anyway.
    if (event) event->Wait(kDeviceStartWaitMs);
  }
  if (out.card) out.card->Play();
  if (out.gui) out.gui->Play(CAvStreamWindow::kNoOffset, mSuites);
  AudioCmd(kAudioPlay);
  return out.gui.QueryResult();
}

// ---- Positions and still frames --------------------------------------------------------------

long CTaskStreamQor::Goto(const PrTime* position, bool redraw) {
  if (!position) return 0;
  const CUtilTime time(*position, mTicksPerSecond);
  if (redraw) return GotoCurrentTime(true, time, true);
  if (mCurrentTime) mCurrentTime->SetTime(static_cast<long long>(*position));
  return 0;
}

long CTaskStreamQor::Step(const PrTime* delta) {
  if (!delta) return 0;
  const long long now = mCurrentTime ? mCurrentTime->QueryTime() : 0;
  return GotoCurrentTime(true, CUtilTime(now + *delta, mTicksPerSecond), true);
}

long CTaskStreamQor::GotoCurrentTime(bool, const CUtilTime& time, bool toCard) {
  if (mPlaying) return 0;
  Stop(mPlayId);
  ClearStatistics();
  Outputs out(mStreams);
  CAvStream* const card = out.card.QueryStream();
  AudioCmd(kAudioPrepare);
  const PrTime at = time.QueryTime();

  CUtilClosed<CPlayRec> record(new CPlayRec());
  record->Open();
  BuildRecord(record.get(), card, at, kBuildStill, 1.0);
  if (toCard && card) {
    card->Reset();
    card->Cache(record.get());
    if (mScrubbing) {
      // A scrubbed frame carries the sound of its own frame time.
      CUtilClosed<CPlayRec> sound(new CPlayRec());
      sound->Open();
      BuildRecord(sound.get(), card, at, kBuildSound, 1.0);
      record->CopyAudio(sound.get());
      card->Cache(record.get());
    }
    card->Play();
    card->Stop(true, nullptr);
  }
  ShowOnMonitor(out.gui.QueryStream(), record.get());
  if (toCard) {
    AudioCmd(kAudioPlay);
    AudioCmd(kAudioStop);
  }
  record.reset();
  if (mCurrentTime) mCurrentTime->SetTime(static_cast<long long>(at));
  TellHostOfUnreadFrames();
  return out.gui.QueryResult();
}

void CTaskStreamQor::ShowOnMonitor(CAvStream* gui, CPlayRec* record) {
  if (!gui) return;
  gui->Reset();
  gui->Cache(record);
  gui->Play(CAvStreamWindow::kNoOffset, mSuites);
  gui->Stop(false, nullptr);
}

long CTaskStreamQor::Update() {
  CAvStreamLease gui(mStreams, CAvStreamLease::kGui);
  if (gui) gui->Redraw(mSuites);
  return gui.QueryResult();
}

// ---- The host's pictures ------------------------------------------------------------------

long CTaskStreamQor::PutFrame(const pmPutFrameRec* record) {
  ClearStatistics();
  if (!record) return 0;
  CUtilFrameOwner frame = MakeUtilFrame(kUtilFrameTypePix, mSuites);
  // The picture stays the host's: the frame only reads it.
  if (!frame || !frame->Open(static_cast<void*>(record->picture), 0, false)) return 0;
  Outputs out(mStreams);
  CAvStream* const card = out.card.QueryStream();
  Stop(mPlayId);

  // The card shows frames of its format's size (or the few sizes its
  // scaler fits to it): any other picture would not fit its frame buffer,
  // or would land there as rows of the wrong length.
  bool toCard = (record->flags & kPmPutFrameCard) && card;
  long refused = 0;
  if (toCard && !ShowsSize(card, frame->QueryWidth(), frame->QueryHeight())) {
    char reason[160];
    std::snprintf(reason, sizeof reason, "The picture is %dx%d; the card shows pictures of %dx%d.",
                  frame->QueryWidth(), frame->QueryHeight(), card->QueryXResolution(-1),
                  card->QueryYResolution(-1));
    ReportToHost(mSuites, reason);
    toCard = false;
    refused = playmod_ErrDriver;
  }
  if (toCard && mTimeline) {
    // The card's closest layout for the sequence's size; a picture not
    // already in it is copied into it.
    UtilFrameLayout layouts[kMaxLayouts];
    const int count = card->QueryLayouts(mTimeline->QueryNativeWidth(),
                                         mTimeline->QueryNativeHeight(), layouts, kMaxLayouts);
    bool exact = false;
    const int layout = frame->FindClosestLayout(layouts, count, &exact);
    if (layout >= 0 && !exact) ToCardLayout(frame, card, layouts[layout].format);
  }
  auto* shown = new CPlayRec();
  shown->Open();
  shown->SetFrame(frame.release(), 0);
  long answer = out.gui.QueryResult();
  if (toCard) {
    card->Reset();
    if (card->Cache(shown)) {
      card->Play();
      card->Stop(true, nullptr);
    } else {
      // The card keeps what it showed; the host hears why its picture is
      // not there.
      ReportToHost(mSuites, "The card did not take the picture: its transfer failed.");
      refused = playmod_ErrDriver;
    }
  }
  if ((record->flags & kPmPutFrameMonitor) && out.gui) {
    ShowOnMonitor(out.gui.QueryStream(), shown);
    answer = 0;
  }
  CloseAndDelete(shown);
  return refused != 0 ? refused : answer;
}

long CTaskStreamQor::PutFrameRequest(pmPutFrameRequestRec* record) {
  if (!record) return playmod_NoPlayer;
  record->pixelFormat = kPixFmt_bgra;
  record->word276 = 1;
  record->word280 = 3;
  if (!(record->flags & (kPmPutFrameMonitor | kPmPutFrameCard))) return playmod_NoPlayer;
  record->width = mTimeline ? mTimeline->QueryNativeWidth() : 0;
  record->height = mTimeline ? mTimeline->QueryNativeHeight() : 0;
  return 0;
}

// ---- The host's sound ------------------------------------------------------------------

long CTaskStreamQor::AudioCmd(int command) {
  if (mScrubAudioSuppressed) return 0;
  PrPlayModuleAudioSuite* audio = mSuites ? mSuites->PlayModuleAudioSuite() : nullptr;
  if (!audio) return 0;
  const PrTime ticksPerFrame = TicksPerFrame();
  PrPlayAudioRange range{};
  if (mScrubbing) {
    const PrTime now = mCurrentTime ? mCurrentTime->QueryTime() : 0;
    range = PrPlayAudioRange{now, now + ticksPerFrame, now, 0};
  } else {
    range = PrPlayAudioRange{mPlay.start, mPlay.end, mPlay.current, mPlay.loop};
  }
  const int device = mSettings ? mSettings->QueryCard(kCardAudioDevice) : 0;
  const float speed = float(mSpeed.load());
  const int32_t scrubbing = mScrubbing ? 1 : 0;
  switch (command) {
    case kAudioPrepare:
      if (device == 1)
        return audio->PrepareHostAudio ? audio->PrepareHostAudio(mPlayId, 0, 0, scrubbing, 0) : 0;
      if (device == 0) {
        PrPlayAudioFormat format{};
        format.sampleRate =
            mStreams ? mStreams->QueryAudioRate(mStreams->QueryStreamCurrent()) : 0.0f;
        format.bufferSamples = kAudioBufferSamples;
        if (audio->PreparePlayerAudio) audio->PreparePlayerAudio(mPlayId, scrubbing, &format);
        if (audio->StartAudioRange) audio->StartAudioRange(mPlayId, &range, 0, speed);
      }
      return 0;
    case kAudioStop:
      if (audio->StopAudio) audio->StopAudio(mPlayId);
      return 0;
    case kAudioPlay:
      if (device == 1 && audio->StartAudioRange) audio->StartAudioRange(mPlayId, &range, 0, speed);
      return 0;
    case kAudioSpeed:
      if (audio->SetAudioSpeed) audio->SetAudioSpeed(mPlayId, speed);
      return 0;
    default: return 0;
  }
}
