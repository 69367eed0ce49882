// CPlayRec: one unit of the playback engine's work: the picture (two for
// stereoscopic output), LUT, sound, time and overlay of one frame time.
// Builders fill records, the engine's queues hold them, the output streams
// consume them. A record owns everything it holds.
#pragma once

#include <cstdint>

#include "player/linked_list.h"

class CUtilAudio;
class CUtilDisplayList;
class CUtilFrame;
class CUtilLut;
class CUtilTime;

class CPlayRec : public LinkedListItem {
 public:
  static constexpr int kFrames = 2;  // index 1 is the second eye

  CPlayRec() = default;
  ~CPlayRec() override;

  // Makes the record's time; true.
  virtual bool Open();
  // Closes and deletes everything held.
  virtual void Close();

  // Index 0 or 1 (an index above 1 is ignored and the frame not taken);
  // the frame held there before is closed and deleted.
  virtual void SetFrame(CUtilFrame* frame, unsigned index);
  virtual CUtilFrame* QueryFrame(unsigned index);
  virtual void SetLut(CUtilLut* lut);
  virtual CUtilLut* QueryLut();
  virtual void SetAudio(CUtilAudio* audio);
  virtual CUtilAudio* QueryAudio();
  // Replaces the sound held by a copy of the source's (none when the
  // source holds none).
  virtual void CopyAudio(CPlayRec* source);
  virtual void SetDisplayList(CUtilDisplayList* list);
  virtual CUtilDisplayList* QueryDisplayList();
  // The record's time (nothing before Open).
  virtual void SetTime(CUtilTime* time);
  virtual void QueryTime(CUtilTime* time);
  virtual void QueryTime(CUtilTime& time);
  // The ticks; 0 before Open.
  virtual void QueryTime(long long* ticks);
  virtual long long QueryTime();
  virtual void SetFrameOffset(uint32_t offset);
  virtual uint32_t QueryFrameOffset();
  virtual void SetDuration(double seconds);
  virtual double QueryDuration();
  virtual void SetOwner(int32_t task);
  virtual int32_t QueryOwner();

 private:
  CUtilFrame* mFrames[kFrames] = {};
  CUtilLut* mLut = nullptr;
  CUtilAudio* mAudio = nullptr;
  CUtilTime* mTime = nullptr;
  CUtilDisplayList* mDisplayList = nullptr;
  double mDuration = 0;
  int32_t mOwner = -1;
  uint32_t mFrameOffset = 0;
};
