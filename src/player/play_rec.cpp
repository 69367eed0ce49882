#include "player/play_rec.h"

#include "foundation/util_time.h"
#include "frame/util_audio.h"
#include "frame/util_display_list.h"
#include "frame/util_frame.h"
#include "frame/util_lut.h"

namespace {

template <typename T>
void Discard(T*& held) {
  if (held) {
    held->Close();
    delete held;
    held = nullptr;
  }
}

}  // namespace

CPlayRec::~CPlayRec() { Close(); }

bool CPlayRec::Open() {
  if (!mTime) mTime = new CUtilTime();
  return true;
}

void CPlayRec::Close() {
  for (CUtilFrame*& frame : mFrames) Discard(frame);
  Discard(mLut);
  Discard(mAudio);
  delete mTime;
  mTime = nullptr;
  delete mDisplayList;
  mDisplayList = nullptr;
}

void CPlayRec::SetFrame(CUtilFrame* frame, unsigned index) {
  if (index >= kFrames) return;
  if (mFrames[index] != frame) Discard(mFrames[index]);
  mFrames[index] = frame;
}

CUtilFrame* CPlayRec::QueryFrame(unsigned index) {
  return index < kFrames ? mFrames[index] : nullptr;
}

void CPlayRec::SetLut(CUtilLut* lut) {
  if (mLut != lut) Discard(mLut);
  mLut = lut;
}

CUtilLut* CPlayRec::QueryLut() { return mLut; }

void CPlayRec::SetAudio(CUtilAudio* audio) {
  if (mAudio != audio) Discard(mAudio);
  mAudio = audio;
}

CUtilAudio* CPlayRec::QueryAudio() { return mAudio; }

void CPlayRec::CopyAudio(CPlayRec* source) {
  CUtilAudio* from = source ? source->QueryAudio() : nullptr;
  if (from == mAudio) return;  // a record copied onto itself keeps its sound
  Discard(mAudio);
  if (!from) return;
  auto* copy = new CUtilAudio();
  if (copy->Open() && copy->Copy(from)) {
    mAudio = copy;
  } else {
    copy->Close();
    delete copy;
  }
}

void CPlayRec::SetDisplayList(CUtilDisplayList* list) {
  if (mDisplayList != list) delete mDisplayList;
  mDisplayList = list;
}

CUtilDisplayList* CPlayRec::QueryDisplayList() { return mDisplayList; }

void CPlayRec::SetTime(CUtilTime* time) {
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
