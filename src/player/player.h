// CPlayer: the object behind one of the host's play lists. The entry makes
// it at playmod_NewList, hands it the host's player selectors and deletes
// it at playmod_Close. It owns the output streams, the host's suites, the
// sequence, the settings, the current time, the deck's event and the
// playback engine; most selectors are one call into one of them.
//
// Every operation takes the host's standard parameters and the selector's
// parameter and answers a host result code (playmod_...).
#pragma once

#include <cstdint>

#include "foundation/sweet_pea.h"
#include "foundation/util_event.h"
#include "foundation/util_time.h"
#include "hostsdk/pr_player.h"
#include "hostsdk/pr_std_parms.h"
#include "player/seg_prefs.h"
#include "player/timeline.h"

class CAvStreamMgr;
class CTaskStreamQor;

class CPlayer {
 public:
  // The event the host's deck signals when it rolls.
  static constexpr char kEventName[] = "PPro Pyra Print";
  static constexpr int kHostInfoBytes = 32;
  static constexpr int kPushedSettingsBytes = 8;

  CPlayer();
  virtual ~CPlayer();
  CPlayer(const CPlayer&) = delete;
  CPlayer& operator=(const CPlayer&) = delete;

  // Makes the streams, takes the host's suites, opens the sequence and
  // starts the engine. 0; -1 with nothing held when the host lacks one of
  // the suites (or the engine cannot start).
  virtual int32_t Open(pmStdParms* stdParms, const pmNewListParms* record);
  // Undoes Open in reverse order. 0.
  virtual int32_t Close();
  // The host's play list and the settings it kept for the player. 0, or
  // playmod_ErrDriver when there is no output stream at all.
  virtual int32_t NewList(pmStdParms* stdParms, const pmNewListParms* record, const char* classId);
  // The settings dialog over the host's settings block: playmod_BroadcastPrefs
  // when the user confirmed, 0 when cancelled, 99 before activation or
  // without a block.
  virtual int32_t GetFilePrefs(pmStdParms* stdParms, void* list, pmFilePrefsRec* record);
  virtual int32_t GetInfo(pmStdParms* stdParms, const void* record);
  virtual int32_t Update(pmStdParms* stdParms, void* p);
  virtual int32_t Stop(pmStdParms* stdParms, void* p);
  virtual int32_t PlayIdle(pmStdParms* stdParms, void* p);
  virtual int32_t SetDisp(pmStdParms* stdParms, pmDisplayPos* record);
  virtual int32_t UpdateMarkers(pmStdParms* stdParms, void* p);
  // The host hands back the settings block it stores (after GetFilePrefs).
  virtual int32_t SetFilePrefs(pmStdParms* stdParms, char* block);
  virtual int32_t PutFrame(pmStdParms* stdParms, const pmPutFrameRec* record);
  virtual int32_t SetQuality(pmStdParms* stdParms, intptr_t quality);
  virtual int32_t SetPlaybackSpeed(pmStdParms* stdParms, const float* speed);
  virtual int32_t Play(pmStdParms* stdParms, void* p);
  virtual int32_t SetPos(pmStdParms* stdParms, const PrTime* position);
  virtual int32_t GetPos(pmStdParms* stdParms, pmPosRec* out);
  virtual int32_t Step(pmStdParms* stdParms, const PrTime* delta);
  virtual int32_t Preroll(pmStdParms* stdParms, pmPlayParms* record);
  virtual int32_t AdornSafeAreas(pmStdParms* stdParms, const pmSafeAreasRec* record);
  virtual int32_t EnterScrub(pmStdParms* stdParms, void* p);
  virtual int32_t LeaveScrub(pmStdParms* stdParms, void* p);
  virtual int32_t SetView(pmStdParms* stdParms, void* record);
  virtual int32_t PutFrameRequest(pmStdParms* stdParms, pmPutFrameRequestRec* record);
  virtual int32_t SetVideoDisplayType(pmStdParms* stdParms, pmVideoDisplayType* record);
  virtual int32_t DisplayMoving(pmStdParms* stdParms, void* p);
  virtual int32_t DisplayChanged(pmStdParms* stdParms, void* p);
  virtual int32_t PushPlayerSettings(pmStdParms* stdParms, const void* p);
  // Claims the card for the host's process (or gives it back). 0, or 99
  // for a null record or a claim refused.
  virtual int32_t Activate(pmStdParms* stdParms, const pmActivateRec* record);
  virtual int32_t AllowSetPositionDuringPlayback(pmStdParms* stdParms, void* p);
  virtual int32_t VideoSequenceHasChanged(pmStdParms* stdParms, void* p);
  virtual int32_t GetRTStatusForTime(pmStdParms* stdParms, pmRTStatusRec* record);
  virtual int32_t SetDisplayStateProperties(pmStdParms* stdParms, const pmDisplayStateRec* record);
  virtual int32_t OpenPlatform();
  virtual int32_t ClosePlatform();

  // ---- Inspection (the stand-in host's counts and the tests) ----
  bool QueryActivated() const { return mActivated; }
  bool QueryPlaying() const { return mPlaying; }
  CTaskStreamQor* QueryEngine() { return mEngine; }
  CAvStreamMgr* QueryStreams() { return mStreams; }
  CSegPrefs& QuerySettings() { return mSettings; }
  CTimeline& QueryTimeline() { return mTimeline; }
  int32_t QueryPlayId() const { return mNewList.playID; }

 private:
  // The host's memory functions, or null.
  static PlugMemoryFuncs* MemoryFuncs(pmStdParms* stdParms);
  // Shows the current time again on the card and the monitor.
  void ShowCurrentTime();

  uint8_t mPushedSettings[kPushedSettingsBytes] = {1, 0, 0, 0, 0, 0, 0, 0};
  uint8_t mHostInfo[kHostInfoBytes] = {};
  pmNewListParms mNewList{};
  CSweetPea mSuites;
  CTimeline mTimeline;
  CSegPrefs mSettings;
  CUtilTime mCurrentTime;
  CUtilEvent mEvent;
  CTaskStreamQor* mEngine = nullptr;
  CAvStreamMgr* mStreams = nullptr;
  uint8_t* mPlatform = nullptr;
  bool mPlaying = false;
  bool mActivated = false;
  bool mOpen = false;
};
