// One played frame's sound in the card's sample format.
//
// The player's audio builder opens one chunk per frame, fills it from the
// host's float channels and hangs it on the frame's play record; the card
// stream hands it, whole or in time slices, to the card's frame transfer.
#pragma once

#include <cstdint>

class CUtilAudio {
 public:
  static constexpr int kCapacity = 1048576;
  static constexpr int kSliceFrameBytes = 32;  // one sample frame of 8 channels

  CUtilAudio() = default;
  virtual ~CUtilAudio();
  CUtilAudio(const CUtilAudio&) = delete;
  CUtilAudio& operator=(const CUtilAudio&) = delete;

  // Allocates the 1 MiB buffer; a chunk that is already open keeps its buffer.
  virtual bool Open();
  virtual void Close();

  // Takes over another chunk's samples. Fails, leaving this chunk empty, when
  // either chunk is closed.
  virtual bool Copy(CUtilAudio* other);
  // Converts channelCount float channels of sampleCount samples. Fails,
  // leaving the chunk empty, when it is closed or the samples do not fit.
  // A null channel array only sets the size.
  virtual bool Copy(float** channels, int channelCount, int sampleCount);

  virtual int QueryInUseSize();
  virtual uint8_t* QueryBuffer();
  // Time slice `index` of `parts`: each holds whole 8-channel sample frames,
  // the last one the rest.
  virtual int QueryInUseSize(int parts, int index);
  virtual uint8_t* QueryBuffer(int parts, int index);

 private:
  uint8_t* buffer_ = nullptr;
  int32_t capacity_ = 0;
  int32_t inUse_ = 0;
};
