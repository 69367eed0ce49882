// The player object: one host play list, its streams, its settings and its
// engine.
#include "player/player.h"

#include <cstring>

#include "foundation/util_close.h"
#include "player/av_stream_mgr.h"
#include "player/compositor.h"
#include "player/dialog_player.h"
#include "player/task_stream_qor.h"

namespace {

// The quality a new sequence plays at until the host says otherwise.
constexpr int32_t kInitialQuality = 2;

}  // namespace

CPlayer::CPlayer() = default;

CPlayer::~CPlayer() { Close(); }

PlugMemoryFuncs* CPlayer::MemoryFuncs(pmStdParms* stdParms) {
  // The three functions are checked as a set because callers use them without testing each one
  // again.
  if (!stdParms || !stdParms->piSuites) return nullptr;
  PlugMemoryFuncs* memory = stdParms->piSuites->memFuncs;
  if (!memory || !memory->newPtr || !memory->getPtrSize || !memory->disposePtr) return nullptr;
  return memory;
}

void CPlayer::ShowCurrentTime() {
  if (mEngine) mEngine->GotoCurrentTime(false, mCurrentTime, true);
}

// ---- Life ---------------------------------------------------------------------------------

int32_t CPlayer::Open(pmStdParms* stdParms, const pmNewListParms* record) {
  // Opening an open player closes it first. The failure paths below must undo their own steps,
  // because Close returns at once while mOpen is false.
  Close();
  OpenPlatform();
  // QueryPlayId reads this copy, so it has to be filled before anything is stopped or played by
  // id. A null record leaves the previous contents.
  if (record) std::memcpy(&mNewList, record, sizeof mNewList);
  mStreams = new CAvStreamMgr();
  mStreams->Open(&mSettings, &mTimeline);
  // Every suite of the set, or none: a player without one of them could
  // not keep its promises to the host later, so it does not start at all.
  if (mSuites.Open(stdParms, kSuiteFlagAll) != 0) {
    CloseAndDelete(mStreams);
    ClosePlatform();
    return -1;
  }
  PrTime ticks = 0;
  PrTimeSuite* time = mSuites.TimeSuite();
  // A missing suite, a failed call or a rate of zero or less all fall back to the timeline's
  // constant, so the current time starts at 0 with a positive tick rate.
  if (!time || !time->GetTicksPerSecond || time->GetTicksPerSecond(&ticks) != kPrSuiteErrorNone ||
      ticks <= 0)
    ticks = CTimeline::kHostTicksPerSecond;
  mCurrentTime.SetTime(0LL, static_cast<long long>(ticks));
  mTimeline.Open(stdParms, &mSuites, &mSettings);
  mTimeline.SetQuality(kInitialQuality);
  mEngine = new CTaskStreamQor();
  // The engine receives the addresses of the streams, settings, current time, suites and timeline,
  // so all of them must exist before it and outlive it.
  if (mEngine->Open(mStreams, &mSettings, &mCurrentTime, &mSuites, &mTimeline) != 0) {
    CloseAndDelete(mEngine);
    mTimeline.Close();
    mSuites.Close();
    CloseAndDelete(mStreams);
    ClosePlatform();
    return -1;
  }
  mEvent.Open(true, false, kEventName);
  // Set last, so that operations testing mOpen can use the engine and the streams without null
  // checks.
  mOpen = true;
  return 0;
}

int32_t CPlayer::Close() {
  // Makes a repeated Close harmless, including the one from the destructor after an explicit
  // Close.
  if (!mOpen) return 0;
  mOpen = false;
  mEvent.Close();
  // The engine goes before the timeline, suites and streams, since it was opened with pointers to
  // them.
  CloseAndDelete(mEngine);
  mTimeline.Close();
  mSuites.Close();
  CloseAndDelete(mStreams);
  ClosePlatform();
  mPlaying = false;
  mActivated = false;
  return 0;
}

int32_t CPlayer::OpenPlatform() {
  if (!mPlatform) mPlatform = new uint8_t[1]{0};
  return 0;
}

int32_t CPlayer::ClosePlatform() {
  // Deleting null is allowed, so this may run without a matching OpenPlatform.
  delete[] mPlatform;
  mPlatform = nullptr;
  return 0;
}

int32_t CPlayer::NewList(pmStdParms* stdParms, const pmNewListParms* record, const char*) {
  // A player that could not open has no streams to play to.
  if (!mOpen) return playmod_ErrDriver;
  // Playback is stopped before the timeline it was opened with is cleared.
  mEngine->Stop(QueryPlayId());
  mTimeline.Clear();
  mTimeline.SetNewList(record);
  PlugMemoryFuncs* memory = MemoryFuncs(stdParms);
  if (record && record->settingsBlock && memory) {
    const uint32_t size = memory->getPtrSize(record->settingsBlock);
    // A block that does not deserialize falls through to the default settings below, as does a
    // missing record, block or set of memory functions.
    if (mSettings.Deserialize(record->settingsBlock, int(size))) {
      const int streams = mStreams->QueryStreamCount();
      if (streams < 1) return playmod_ErrDriver;
      // The stored card index may exceed the streams present now: with 2 streams, a stored 3
      // becomes 0 while a stored 1 is kept.
      if (mSettings.QueryCardCurrent() >= streams) mSettings.SetCardCurrent(0);
      return playmod_ErrNone;
    }
  }
  mSettings.SetDefault(mStreams, &mTimeline);
  return playmod_ErrNone;
}

// ---- Settings -----------------------------------------------------------------------------

int32_t CPlayer::GetFilePrefs(pmStdParms* stdParms, void*, pmFilePrefsRec* record) {
  if (!mActivated || !mOpen) return playmod_NoPlayer;
  mEngine->Stop(QueryPlayId());
  PlugMemoryFuncs* memory = MemoryFuncs(stdParms);
  if (!record || !memory) return playmod_NoPlayer;
  const uint32_t needed = uint32_t(mSettings.QuerySerializationSize());
  char* block = record->settingsBlock;
  // A block that is large enough is reused. A smaller one, say 64 bytes when 96 are needed, is
  // disposed of and cleared in the record too, so that a failed allocation leaves the host no
  // pointer to freed memory.
  if (block && memory->getPtrSize(block) < needed) {
    memory->disposePtr(block);
    block = record->settingsBlock = nullptr;
  }
  if (!block) block = record->settingsBlock = memory->newPtr(needed);
  if (!block) return playmod_NoPlayer;
  // Written before the dialog opens, so that after a cancel the block still holds the player's
  // current settings.
  mSettings.Serialize(block, int(needed));

  // The dialog edits a copy. Even a confirmed change goes only into the host's block here;
  // mSettings changes when the block comes back through SetFilePrefs.
  CSegPrefs edited;
  edited.Copy(&mSettings);
  CDialogPlayer dialog;
  const bool confirmed = dialog.Open(&edited, mStreams);
  dialog.Close();
  if (!confirmed) return playmod_ErrNone;
  edited.Serialize(block, int(needed));
  return playmod_BroadcastPrefs;
}

int32_t CPlayer::SetFilePrefs(pmStdParms* stdParms, char* block) {
  if (!mOpen) return playmod_ErrNone;
  mEngine->Stop(QueryPlayId());
  PlugMemoryFuncs* memory = MemoryFuncs(stdParms);
  // A null block, missing memory functions or a block that does not deserialize resets the player
  // to the defaults, and the call still answers success.
  if (!block || !memory || !mSettings.Deserialize(block, int(memory->getPtrSize(block))))
    mSettings.SetDefault(mStreams, &mTimeline);
  // Before activation the settings are only stored; the picture is shown again and the host
  // notified only while the player is activated.
  if (mActivated) {
    ShowCurrentTime();
    PrPlayModuleRenderSuite* render = mSuites.RenderSuite();
    if (render && render->PlayerSettingsChanged) render->PlayerSettingsChanged(QueryPlayId());
  }
  return playmod_ErrNone;
}

int32_t CPlayer::PushPlayerSettings(pmStdParms*, const void* p) {
  // Copies exactly kPushedSettingsBytes, so the caller must supply at least 8 readable bytes; null
  // keeps the earlier ones.
  if (p) std::memcpy(mPushedSettings, p, sizeof mPushedSettings);
  return playmod_ErrNone;
}

// ---- The host's display ------------------------------------------------------------------

int32_t CPlayer::GetInfo(pmStdParms*, const void* record) {
  if (!record) return playmod_Unsupported;
  // The source must hold at least kHostInfoBytes, that is 32 bytes.
  std::memcpy(mHostInfo, record, sizeof mHostInfo);
  return playmod_ErrNone;
}

int32_t CPlayer::Update(pmStdParms*, void*) { return mEngine ? int32_t(mEngine->Update()) : 0; }
int32_t CPlayer::DisplayMoving(pmStdParms* stdParms, void* p) { return Update(stdParms, p); }
int32_t CPlayer::DisplayChanged(pmStdParms* stdParms, void* p) { return Update(stdParms, p); }

int32_t CPlayer::SetDisp(pmStdParms*, pmDisplayPos* record) {
  if (record && mStreams) mStreams->SetDisp(record);
  return playmod_ErrNone;
}

int32_t CPlayer::SetView(pmStdParms*, void* record) {
  if (record && mStreams) mStreams->SetView(record);
  return playmod_ErrNone;
}

int32_t CPlayer::SetVideoDisplayType(pmStdParms*, pmVideoDisplayType* record) {
  if (!mStreams) return playmod_Unsupported;
  return mStreams->SetDispType(record) != 0 ? playmod_Unsupported : playmod_ErrNone;
}

int32_t CPlayer::AdornSafeAreas(pmStdParms*, const pmSafeAreasRec* record) {
  if (mEngine) mEngine->SetSafe(record);
  return playmod_ErrNone;
}

int32_t CPlayer::SetDisplayStateProperties(pmStdParms*, const pmDisplayStateRec* record) {
  return mEngine ? int32_t(mEngine->SetDisplayStateProperties(record)) : 0;
}

int32_t CPlayer::UpdateMarkers(pmStdParms*, void*) { return playmod_ErrNone; }
int32_t CPlayer::AllowSetPositionDuringPlayback(pmStdParms*, void*) { return playmod_ErrNone; }

// ---- Playing -----------------------------------------------------------------------------------

int32_t CPlayer::Stop(pmStdParms*, void*) {
  if (mEngine) mEngine->Stop(QueryPlayId());
  mPlaying = false;
  return playmod_ErrNone;
}

int32_t CPlayer::PlayIdle(pmStdParms*, void*) {
  if (mEngine) mEngine->Idle();
  return playmod_ErrNone;
}

int32_t CPlayer::PutFrame(pmStdParms*, const pmPutFrameRec* record) {
  return mEngine ? int32_t(mEngine->PutFrame(record)) : 0;
}

int32_t CPlayer::PutFrameRequest(pmStdParms*, pmPutFrameRequestRec* record) {
  return mEngine ? int32_t(mEngine->PutFrameRequest(record)) : playmod_NoPlayer;
}

int32_t CPlayer::SetQuality(pmStdParms*, intptr_t quality) {
  mTimeline.SetQuality(int32_t(quality));
  return playmod_ErrNone;
}

int32_t CPlayer::SetPlaybackSpeed(pmStdParms*, const float* speed) {
  if (!speed || !mEngine) return playmod_UnsupportedPlaybackSpeed;
  float accepted = 0;
  // The comparison below is exact: if 2.0 is asked for and the engine reports 1.0, the host is
  // told the speed is unsupported. Because accepted starts at 0, an engine that leaves it
  // unwritten refuses every speed but 0.
  mEngine->SetSpeed(*speed, &accepted);
  return accepted != *speed ? playmod_UnsupportedPlaybackSpeed : playmod_ErrNone;
}

int32_t CPlayer::Play(pmStdParms*, void* p) {
  if (!mEngine) return playmod_NoPlayer;
  const int32_t result = int32_t(mEngine->Play(p, QueryPlayId(), &mEvent));
  // A failed start leaves the flag as it was, so a successful Preroll still counts as playing
  // after a Play that fails.
  if (result == 0) mPlaying = true;
  return result;
}

int32_t CPlayer::Preroll(pmStdParms*, pmPlayParms* record) {
  if (!mEngine) return playmod_NoPlayer;
  const int32_t result = int32_t(mEngine->Preroll(record, QueryPlayId()));
  if (result == 0) mPlaying = true;
  return result;
}

int32_t CPlayer::SetPos(pmStdParms*, const PrTime* position) {
  if (mEngine) mEngine->Goto(position, mActivated);
  return playmod_ErrNone;
}

int32_t CPlayer::GetPos(pmStdParms*, pmPosRec* out) {
  if (!out) return playmod_ErrNone;
  out->position = mCurrentTime.QueryTime();
  // Asks the engine rather than mPlaying, which records only the host's requests and stays set
  // until Stop or Close.
  out->playing = mEngine && mEngine->QueryIsPlaying() ? 1 : 0;
  return playmod_ErrNone;
}

int32_t CPlayer::Step(pmStdParms*, const PrTime* delta) {
  if (mEngine) mEngine->Step(delta);
  return playmod_ErrNone;
}

int32_t CPlayer::EnterScrub(pmStdParms*, void* p) {
  if (mEngine) mEngine->EnterScrub(QueryPlayId(), p);
  return playmod_ErrNone;
}

int32_t CPlayer::LeaveScrub(pmStdParms*, void*) {
  if (mEngine) mEngine->LeaveScrub(QueryPlayId());
  return playmod_ErrNone;
}

// ---- The card and the sequence --------------------------------------------------------------

int32_t CPlayer::Activate(pmStdParms*, const pmActivateRec* record) {
  if (!record || !mOpen) return playmod_NoPlayer;
  // Playback stops before the card is either claimed or given back.
  mEngine->Stop(QueryPlayId());
  if (record->activate == 0) {
    mStreams->Deactivate();
    mActivated = false;
    return playmod_ErrNone;
  }
  if (!mStreams->Activate()) {
    // A refused claim also ends an earlier activation, after which GetFilePrefs answers
    // playmod_NoPlayer.
    mActivated = false;
    return playmod_NoPlayer;
  }
  ShowCurrentTime();
  mActivated = true;
  return playmod_ErrNone;
}

int32_t CPlayer::VideoSequenceHasChanged(pmStdParms* stdParms, void*) {
  // Playback must not run on while Parse rebuilds the sequence; the result of Parse goes to the
  // host unchanged.
  if (mEngine) mEngine->Stop(QueryPlayId());
  return int32_t(mTimeline.Parse(stdParms));
}

int32_t CPlayer::GetRTStatusForTime(pmStdParms*, pmRTStatusRec* record) {
  if (!record) return playmod_ErrNone;
  // The pessimistic answer is set first and stands when Interpolate fails.
  record->status = kRtPlaycodeNotRealTime;
  // Times before the sequence starts need no composition: for time -1 the host gets real time and
  // 0 as the next time to ask about.
  if (record->time < 0) {
    record->nextTime = 0;
    record->status = kRtPlaycodeRealTime;
    return playmod_ErrNone;
  }
  {
    // The inner block ends the lifetime of the compositor and then of the lease before the
    // timeline is asked for the next time.
    CAvStreamLease stream(mStreams, CAvStreamLease::kCurrent);
    CCompositor compositor;
    compositor.Open(record->time, &mSettings, &mSuites, &mTimeline, stream.QueryStream());
    // An override reported by the compositor wins over the playcode it worked out.
    if (mTimeline.Interpolate(&compositor) == 0)
      record->status =
          compositor.QueryRtOverride() ? kRtPlaycodeNotRealTime : compositor.QueryRtPlaycode();
    compositor.Close();
  }
  PrTime next = 0;
  bool flag = false;
  // Only this call decides the returned code; a failed interpolation shows in the status alone.
  const int32_t result = int32_t(mTimeline.GetNextTime(record->time, &next, &flag));
  record->nextTime = next;
  return result;
}
