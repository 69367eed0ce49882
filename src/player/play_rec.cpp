/*
 * Holds the parts of one playback record and passes their ownership around. The setters for
 * frames, LUT, sound and display list take over the pointer they are given and close and delete
 * what it replaces, while the query methods lend the pointer and leave it with the record. The
 * time is different: Open makes it, and setting or querying it only passes values through that
 * object.
 */
#include "player/play_rec.h"

#include "foundation/util_close.h"
#include "foundation/util_time.h"
#include "frame/util_audio.h"
#include "frame/util_display_list.h"
#include "frame/util_frame.h"
#include "frame/util_lut.h"

CPlayRec::~CPlayRec() { Close(); }

bool CPlayRec::Open() {
  // A second Open keeps the time object and the value in it.
  if (!mTime) mTime = new CUtilTime();
  return true;
}

void CPlayRec::Close() {
  for (CUtilFrame*& frame : mFrames) CloseAndDelete(frame);
  CloseAndDelete(mLut);
  CloseAndDelete(mAudio);
  CloseAndDelete(mTime);
  CloseAndDelete(mDisplayList);
}

void CPlayRec::SetFrame(CUtilFrame* frame, unsigned index) {
  if (index >= kFrames) return;
  // Setting the same pointer again must not delete the frame about to be stored; null just empties
  // the place.
  if (mFrames[index] != frame) CloseAndDelete(mFrames[index]);
  mFrames[index] = frame;
}

CUtilFrame* CPlayRec::QueryFrame(unsigned index) {
  return index < kFrames ? mFrames[index] : nullptr;
}

void CPlayRec::SetLut(CUtilLut* lut) {
  if (mLut != lut) CloseAndDelete(mLut);
  mLut = lut;
}

CUtilLut* CPlayRec::QueryLut() { return mLut; }

void CPlayRec::SetAudio(CUtilAudio* audio) {
  if (mAudio != audio) CloseAndDelete(mAudio);
  mAudio = audio;
}

CUtilAudio* CPlayRec::QueryAudio() { return mAudio; }

void CPlayRec::CopyAudio(CPlayRec* source) {
  CUtilAudio* from = source ? source->QueryAudio() : nullptr;
  if (from == mAudio) return;  // a record copied onto itself keeps its sound
  CloseAndDelete(mAudio);
  if (!from) return;
  // The old sound is already gone here, so when Open or Copy fails the record ends up silent and
  // the wrapper disposes of the unfinished copy.
  CUtilClosed<CUtilAudio> copy(new CUtilAudio());
  if (copy->Open() && copy->Copy(from)) mAudio = copy.release();
}

void CPlayRec::SetDisplayList(CUtilDisplayList* list) {
  if (mDisplayList != list) CloseAndDelete(mDisplayList);
  mDisplayList = list;
}

CUtilDisplayList* CPlayRec::QueryDisplayList() { return mDisplayList; }

void CPlayRec::SetTime(CUtilTime* time) {
  // Unlike the other setters, this one does not keep the pointer, so the caller still owns its
  // time object.
  if (mTime && time) mTime->SetTime(time);
}

void CPlayRec::QueryTime(CUtilTime* time) {
  if (mTime && time) time->SetTime(mTime);
}

void CPlayRec::QueryTime(CUtilTime& time) { QueryTime(&time); }

void CPlayRec::QueryTime(long long* ticks) {
  if (ticks) *ticks = QueryTime();
}

long long CPlayRec::QueryTime() { return mTime ? mTime->QueryTime() : 0; }

void CPlayRec::SetFrameOffset(uint32_t offset) { mFrameOffset = offset; }
uint32_t CPlayRec::QueryFrameOffset() { return mFrameOffset; }
void CPlayRec::SetDuration(double seconds) { mDuration = seconds; }
double CPlayRec::QueryDuration() { return mDuration; }
void CPlayRec::SetOwner(int32_t task) { mOwner = task; }
int32_t CPlayRec::QueryOwner() { return mOwner; }
