// CTimeline: the host's sequence as one play list sees it. It keeps the
// new-list record (time base, frame size, pixel aspect, field order, play
// id, timeline handle), the segment tree read from the host's video
// segment suite (seg_db.h), and answers the time conversions of the engine
// and the compositor.
//
// One lock serialises the record and the tree between the host's thread
// (new list, parse, status queries) and the engine's builders
// (interpolation).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/util_lock.h"
#include "hostsdk/pr_player.h"
#include "hostsdk/pr_std_parms.h"

class CCompositor;
class CSegDb;
class CSegPrefs;
class CSweetPea;

class CTimeline {
 public:
  // The host's clock when its time suite cannot tell its own: the rate
  // every host of this family counts in.
  static constexpr PrTime kHostTicksPerSecond = 254016000000;
  static constexpr int32_t kDefaultQuality = 2;

  CTimeline();
  virtual ~CTimeline();
  CTimeline(const CTimeline&) = delete;
  CTimeline& operator=(const CTimeline&) = delete;

  // Keeps the host's parameters, suites and the settings (none owned) and
  // makes the empty tree.
  virtual void Open(pmStdParms* parms, CSweetPea* suites, CSegPrefs* settings);
  // Gives the tree's host handles back and deletes it.
  virtual void Close();
  virtual void SetQuality(int32_t quality);
  // Keeps the new-list record (its first 84 bytes); nothing for null.
  virtual void SetNewList(const pmNewListParms* record);
  // Empties the tree, giving its host handles back.
  virtual void Clear();
  // Reads the tree afresh from the record's timeline. 0.
  virtual long Parse(pmStdParms* parms);
  // Walks the tree into the compositor at its time. 0.
  virtual long Interpolate(CCompositor* compositor);
  virtual int32_t QueryQuality();
  // The first time after `time` at which what plays may change
  // (kSegDbNoNextTime when none is known); flag tells whether a node
  // without boundaries was met. 0.
  virtual long GetNextTime(PrTime time, PrTime* next, bool* flag);
  virtual int32_t QueryPlayId();
  virtual int32_t QueryNativeWidth();
  virtual int32_t QueryNativeHeight();
  // Ticks of one frame, from the host's legacy suite; 0 when it cannot
  // tell.
  virtual PrTime QueryTicksPerFrame();
  // The time base: frames per second = scale / sample size.
  virtual void QueryTicksPerFrame(int32_t& scale, int32_t& sampleSize);
  // 0 for a time base without frames.
  virtual float QueryFramesPerSecond();
  virtual double QuerySecondsPerFrame();
  // Ticks as seconds at the host's clock.
  virtual double QuerySeconds(PrTime ticks);
  virtual int32_t QueryFieldType();
  // The record's pixel aspect; 1/1 when either number is 0.
  virtual int32_t QueryPixelAspectNumerator();
  virtual int32_t QueryPixelAspectDenominator();
  // One line per node of the tree.
  virtual void Log(std::string& out);

  // The tree's root (a sequence node), for inspection.
  CSegDb* QueryRoot() { return mRoot.get(); }

 private:
  pmNewListParms mRecord{};
  std::unique_ptr<CSegDb> mRoot;
  pmStdParms* mParms = nullptr;
  CSweetPea* mSuites = nullptr;
  CSegPrefs* mSettings = nullptr;
  CUtilCritSec mLock;
  int32_t mQuality = kDefaultQuality;
};
