#include "player/timeline.h"

#include <cstring>

namespace {

// Where the new-list record keeps what the streams ask for.
constexpr int kTimeScaleAt = 0;
constexpr int kSampleSizeAt = 4;
constexpr int kWidthAt = 56;
constexpr int kHeightAt = 60;
constexpr int kFieldTypeAt = 72;

}  // namespace

CTimeline::CTimeline() = default;
CTimeline::~CTimeline() = default;

void CTimeline::SetNewList(const void* record) {
  if (record == nullptr) return;
  std::lock_guard<std::mutex> hold(mLock);
  std::memcpy(mRecord, record, kNewListBytes);
}

int32_t CTimeline::Word(int offset) {
  std::lock_guard<std::mutex> hold(mLock);
  int32_t value;
  std::memcpy(&value, mRecord + offset, sizeof value);
  return value;
}

int CTimeline::QueryNativeWidth() { return Word(kWidthAt); }
int CTimeline::QueryNativeHeight() { return Word(kHeightAt); }
int CTimeline::QueryFieldType() { return Word(kFieldTypeAt); }

float CTimeline::QueryFramesPerSecond() {
  const int32_t scale = Word(kTimeScaleAt);
  const int32_t size = Word(kSampleSizeAt);
  return scale == 0 || size == 0 ? 0.0f : static_cast<float>(scale) / static_cast<float>(size);
}
