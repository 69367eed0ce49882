// CTimeline: the host's play list as the player sees it. So far it holds
// the host's new-list record and answers what the output streams ask of
// the sequence (frame size, rate, field order); the segment tree and the
// host's render graph come with it later.
#pragma once

#include <cstdint>
#include <mutex>

class CTimeline {
 public:
  // The bytes of the host's new-list record that the player keeps.
  static constexpr int kNewListBytes = 84;

  CTimeline();
  virtual ~CTimeline();
  CTimeline(const CTimeline&) = delete;
  CTimeline& operator=(const CTimeline&) = delete;

  // Copies the host's new-list record (a pmNewListParms); null changes
  // nothing.
  virtual void SetNewList(const void* record);
  virtual int QueryNativeWidth();
  virtual int QueryNativeHeight();
  // Time scale over sample size; 0 while either is not set.
  virtual float QueryFramesPerSecond();
  // 0 progressive, 1 upper field first, 2 lower field first.
  virtual int QueryFieldType();

 private:
  int32_t Word(int offset);

  std::mutex mLock;
  uint8_t mRecord[kNewListBytes] = {};
};
