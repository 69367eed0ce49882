/*
 * Holds a copy of the host's sequence record and the segment tree built from it. Open makes the
 * root node, SetNewList stores the record, and Parse then rebuilds the tree from that record's
 * timeline; Interpolate and GetNextTime walk the result. Without a root those calls still return 0
 * and do no tree work, so Open has to come first. The time and aspect queries need only the record
 * and, for tick lengths, the host's suites.
 */
#include "player/timeline.h"

#include <cstring>

#include "foundation/sweet_pea.h"
#include "player/seg_db.h"

CTimeline::CTimeline() = default;

CTimeline::~CTimeline() { Close(); }

void CTimeline::Open(pmStdParms* parms, CSweetPea* suites, CSegPrefs* settings) {
  CUtilCritSecAuto lock(mLock);
  mParms = parms;
  mSuites = suites;
  mSettings = settings;
  // An existing root is kept, so a second Open replaces the three pointers but leaves the parsed
  // segments in place until Clear or Parse.
  if (!mRoot) mRoot.reset(CSegDb::Factory(kSegDbSequence));
}

void CTimeline::Close() {
  CUtilCritSecAuto lock(mLock);
  // Clear needs mSuites, and the destructor also comes through here, so the suites must outlive a
  // timeline that still has its tree.
  if (mRoot) mRoot->Clear(mSuites);
  mRoot.reset();
}

void CTimeline::SetQuality(int32_t quality) { mQuality = quality; }
int32_t CTimeline::QueryQuality() { return mQuality; }

void CTimeline::SetNewList(const pmNewListParms* record) {
  if (!record) return;
  CUtilCritSecAuto lock(mLock);
  // Only the record changes here; the tree keeps the earlier timeline's segments until Parse runs.
  std::memcpy(&mRecord, record, sizeof mRecord);
}

void CTimeline::Clear() {
  CUtilCritSecAuto lock(mLock);
  if (mRoot) mRoot->Clear(mSuites);
}

long CTimeline::Parse(pmStdParms* parms) {
  CUtilCritSecAuto lock(mLock);
  if (!mRoot) return 0;
  mRoot->Clear(mSuites);
  mRoot->Parse(0, mRecord.timelineData, parms ? parms : mParms, mSuites, mSettings, 0);
  return 0;
}

long CTimeline::Interpolate(CCompositor* compositor) {
  // Asked before this method takes mLock, because the query locks mLock itself and then calls into
  // the host.
  const PrTime ticksPerFrame = QueryTicksPerFrame();
  CUtilCritSecAuto lock(mLock);
  if (mRoot) mRoot->Interpolate(mParms, mSuites, 0, compositor, ticksPerFrame);
  return 0;
}

long CTimeline::GetNextTime(PrTime time, PrTime* next, bool* flag) {
  const PrTime ticksPerFrame = QueryTicksPerFrame();
  CUtilCritSecAuto lock(mLock);
  bool seen = false;
  PrTime found = kSegDbNoNextTime;
  if (mRoot) mRoot->GetNextTime(time, &found, &seen, ticksPerFrame);
  if (flag) *flag = seen;
  if (next) *next = found;
  return 0;
}

int32_t CTimeline::QueryPlayId() { return mRecord.playID; }
int32_t CTimeline::QueryNativeWidth() { return mRecord.width; }
int32_t CTimeline::QueryNativeHeight() { return mRecord.height; }

int32_t CTimeline::QueryFieldType() {
  CUtilCritSecAuto lock(mLock);
  return mRecord.fieldType;
}

void CTimeline::QueryTicksPerFrame(int32_t& scale, int32_t& sampleSize) {
  CUtilCritSecAuto lock(mLock);
  scale = mRecord.timeScale;
  sampleSize = mRecord.sampleSize;
}

PrTime CTimeline::QueryTicksPerFrame() {
  int32_t scale = 0, sampleSize = 0;
  QueryTicksPerFrame(scale, sampleSize);
  PrLegacySuite* legacy = mSuites ? mSuites->LegacySuite() : nullptr;
  PrTime ticks = 0;
  // 0 stands for "unknown", so callers must test it before dividing; Preroll refuses to play on
  // it.
  if (!legacy || legacy->GetTicksPerFrame(scale, sampleSize, &ticks) != kPrSuiteErrorNone) return 0;
  return ticks;
}

float CTimeline::QueryFramesPerSecond() {
  int32_t scale = 0, sampleSize = 0;
  QueryTicksPerFrame(scale, sampleSize);
  // A scale of 30000 with a sample size of 1001 gives about 29.97.
  return sampleSize > 0 ? float(scale) / float(sampleSize) : 0.0f;
}

double CTimeline::QuerySecondsPerFrame() {
  int32_t scale = 0, sampleSize = 0;
  QueryTicksPerFrame(scale, sampleSize);
  return scale > 0 ? double(sampleSize) / double(scale) : 0.0;
}

double CTimeline::QuerySeconds(PrTime ticks) {
  PrTimeSuite* time = mSuites ? mSuites->TimeSuite() : nullptr;
  PrTime perSecond = 0;
  // Without an answer from the host the ticks are still seconds of its
  // clock, never a frame rate.
  if (!time || time->GetTicksPerSecond(&perSecond) != kPrSuiteErrorNone || perSecond <= 0)
    perSecond = kHostTicksPerSecond;
  return double(ticks) / double(perSecond);
}

int32_t CTimeline::QueryPixelAspectNumerator() {
  // Both numbers must be nonzero for either to be used: 10/0 reads as 1/1, not 10/1.
  return mRecord.pixelAspectNumerator != 0 && mRecord.pixelAspectDenominator != 0
             ? mRecord.pixelAspectNumerator
             : 1;
}

int32_t CTimeline::QueryPixelAspectDenominator() {
  return mRecord.pixelAspectNumerator != 0 && mRecord.pixelAspectDenominator != 0
             ? mRecord.pixelAspectDenominator
             : 1;
}

void CTimeline::Log(std::string& out) {
  CUtilCritSecAuto lock(mLock);
  if (mRoot) mRoot->Log(out, 0);
}
