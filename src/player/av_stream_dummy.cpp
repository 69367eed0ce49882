#include "player/av_stream_dummy.h"

#include "device/qmx2_enums.h"
#include "foundation/util_time.h"
#include "player/play_rec.h"

bool CAvStreamDummy::QuerySupportsRgb(int, int) { return true; }
int CAvStreamDummy::QueryLayoutCount(int, int) { return 1; }
int CAvStreamDummy::QueryLayoutFormat(int, int, int) { return QMX2_FBF_ARGB; }
int CAvStreamDummy::QueryLayoutPitch(int, int width, int) { return width * 8; }
bool CAvStreamDummy::QuerySupportsBottomToTop(int, int, int) { return true; }

unsigned CAvStreamDummy::QueryFramesOut() { return mFramesOut; }
unsigned CAvStreamDummy::QueryFrameStamp() { return mStamp; }

void CAvStreamDummy::Reset() {
  mFramesOut = 0;
  mWaiting = 0;
  mStamp = 0;
  mPlaying = false;
}

void CAvStreamDummy::Cache(CPlayRec* record) {
  const unsigned offset = record ? record->QueryFrameOffset() : 0;
  if (mPlaying) {
    mStamp = offset;
  } else {
    if (mFramesOut == 0) mStamp = offset;  // the frame a card would show first
    if (mWaiting < kRingSize) ++mWaiting;
  }
  ++mFramesOut;
}

void CAvStreamDummy::Play() {
  mPlaying = true;
  mWaiting = 0;
}

unsigned CAvStreamDummy::Stop(bool, CUtilTime* time) {
  mPlaying = false;
  mWaiting = 0;
  const unsigned stamp = mStamp;
  if (time) time->SetTimeInFrames(stamp);
  return stamp;
}

int CAvStreamDummy::QueryAvailableFrames(unsigned* free, unsigned* dropped, unsigned* processed,
                                         unsigned* ringSize) {
  if (free) *free = kRingSize - mWaiting;
  if (dropped) *dropped = 0;
  if (processed) *processed = 0;
  if (ringSize) *ringSize = kRingSize;
  return 0;
}
