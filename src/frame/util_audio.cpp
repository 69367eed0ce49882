/*
 * Keeps one frame's converted samples in a single heap buffer together with a count of the bytes
 * in use. Open must succeed before either Copy can store anything, and both copies zero the count
 * first, so a failed one leaves the chunk empty. The slice queries derive size and start from that
 * same count, so consecutive slices join without gaps.
 */
#include "frame/util_audio.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "frame/audio_sample_convert.h"

CUtilAudio::~CUtilAudio() { Close(); }

bool CUtilAudio::Open() {
  if (buffer_ != nullptr) {
    // Reopening keeps the allocation but drops the samples held.
    inUse_ = 0;
    return true;
  }
  buffer_ = new (std::nothrow) uint8_t[kCapacity];
  if (buffer_ == nullptr) return false;
  capacity_ = kCapacity;
  inUse_ = 0;
  return true;
}

void CUtilAudio::Close() {
  delete[] buffer_;
  buffer_ = nullptr;
  capacity_ = 0;
  inUse_ = 0;
}

bool CUtilAudio::Copy(CUtilAudio* other) {
  inUse_ = 0;
  if (other == nullptr || buffer_ == nullptr) return false;
  const uint8_t* source = other->QueryBuffer();
  const int bytes = other->QueryInUseSize();
  if (source == nullptr || bytes < 0 || bytes > capacity_) return false;
  if (bytes > 0 && source != buffer_) std::memcpy(buffer_, source, static_cast<size_t>(bytes));
  inUse_ = bytes;
  return true;
}

bool CUtilAudio::Copy(float** channels, int channelCount, int sampleCount) {
  inUse_ = 0;
  // The 64-bit product lets the capacity test reject big requests: 65536 channels of 65536 samples
  // give 17179869184, where 32 bits would wrap to 0.
  const int64_t bytes = int64_t{channelCount} * 4 * sampleCount;
  if (buffer_ == nullptr || channelCount < 0 || sampleCount < 0 || bytes > capacity_) return false;
  inUse_ = static_cast<int32_t>(bytes);
  AudChunk_Copy_Float_To_Qor(channels, buffer_, channelCount, sampleCount);
  return true;
}

int CUtilAudio::QueryInUseSize() { return inUse_; }

uint8_t* CUtilAudio::QueryBuffer() { return buffer_; }

int CUtilAudio::QueryInUseSize(int parts, int index) {
  const int inUse = QueryInUseSize();
  if (parts < 1) parts = 1;  // one slice: the whole chunk
  if (index < 0) return 0;
  // Rounds down to whole sample frames: 6400 bytes in 3 parts are 200 frames, so 66 frames or 2112
  // bytes each, and the last slice gets 2176.
  const int sliceBytes = kSliceFrameBytes * ((inUse / kSliceFrameBytes) / parts);
  if (index < parts - 1) return sliceBytes;
  // The last slice takes the rest; an index past it may be left with nothing.
  return static_cast<int>(std::max<int64_t>(0, inUse - int64_t{index} * sliceBytes));
}

uint8_t* CUtilAudio::QueryBuffer(int parts, int index) {
  uint8_t* buffer = QueryBuffer();
  if (buffer == nullptr || index <= 0) return buffer;
  // Slices never start past the samples held.
  const int64_t offset = int64_t{index} * QueryInUseSize(parts, 0);
  return buffer + std::min<int64_t>(offset, QueryInUseSize());
}
