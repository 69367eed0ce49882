#include "player/timeline.h"

CTimeline::CTimeline() = default;
CTimeline::~CTimeline() = default;

void CTimeline::SetNewList(const pmNewListParms* record) {
  if (record == nullptr) return;
  std::lock_guard<std::mutex> hold(mLock);
  mRecord = *record;
}

int32_t CTimeline::QueryNativeWidth() {
  std::lock_guard<std::mutex> hold(mLock);
  return mRecord.width;
}

int32_t CTimeline::QueryNativeHeight() {
  std::lock_guard<std::mutex> hold(mLock);
  return mRecord.height;
}

int32_t CTimeline::QueryFieldType() {
  std::lock_guard<std::mutex> hold(mLock);
  return mRecord.fieldType;
}

float CTimeline::QueryFramesPerSecond() {
  std::lock_guard<std::mutex> hold(mLock);
  if (mRecord.timeScale == 0 || mRecord.sampleSize == 0) return 0.0f;
  return static_cast<float>(mRecord.timeScale) / static_cast<float>(mRecord.sampleSize);
}
