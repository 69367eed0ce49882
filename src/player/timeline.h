// CTimeline: the host's sequence as one play list sees it. So far it keeps
// the host's new-list record and answers what the output streams ask of
// the sequence (frame size, rate, field order); the segment tree and the
// host's render graph come with it later.
#pragma once

#include <cstdint>
#include <mutex>

#include "hostsdk/pr_player.h"

class CTimeline {
 public:
  CTimeline();
  virtual ~CTimeline();
  CTimeline(const CTimeline&) = delete;
  CTimeline& operator=(const CTimeline&) = delete;

  // Keeps the new-list record (its first 84 bytes); nothing for null.
  virtual void SetNewList(const pmNewListParms* record);
  virtual int32_t QueryNativeWidth();
  virtual int32_t QueryNativeHeight();
  // Frames per second = time scale / sample size; 0 for a time base
  // without frames.
  virtual float QueryFramesPerSecond();
  // 0 progressive, 1 upper field first, 2 lower field first.
  virtual int32_t QueryFieldType();

 private:
  std::mutex mLock;
  pmNewListParms mRecord{};
};
