#include "device/rp215.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "device/qmx2_signal_utils.h"

namespace {

// Ancillary data flag, then DID 0x51 and SDID 0x01 with their parity bits.
constexpr uint16_t kHeader[5] = {0x000, 0x3FF, 0x3FF, 0x151, 0x101};

constexpr uint32_t kYCbCrLinesSearched = 20;
constexpr uint32_t kDpxLinesSearched = 30;
// Header (5 words), data count, then the user data words.
constexpr uint32_t kPacketWords = 6 + CQMX2RP215Decoder::kPayloadBytes;

}  // namespace

CQMX2RP215Decoder::CQMX2RP215Decoder(const uint32_t* frame, QMX2VideoFormat videoFormat,
                                     QMX2FrameBufferFormat frameBufferFormat)
    : frame_(frame), videoFormat_(videoFormat), frameBufferFormat_(frameBufferFormat) {}

bool CQMX2RP215Decoder::Locate() {
  if (frame_ == nullptr) return false;
  if (frameBufferFormat_ != QMX2_FBF_10BIT_YCBCR && frameBufferFormat_ != QMX2_FBF_10BIT_DPX) {
    return false;
  }
  const QMX2FormatDescriptor d = GetFormatDescriptor(GetQMX2StandardFromVideoFormat(videoFormat_),
                                                     frameBufferFormat_, true, false, false);
  if (d.numPixels == 0 || d.linePitch == 0) return false;  // no layout to search
  return frameBufferFormat_ == QMX2_FBF_10BIT_YCBCR
             ? LocateYCbCr(std::min(d.numLines, kYCbCrLinesSearched), d.numPixels, d.linePitch)
             : LocateDpx(std::min(d.numLines, kDpxLinesSearched), d.numPixels, d.linePitch);
}

bool CQMX2RP215Decoder::LocateYCbCr(uint32_t lines, uint32_t pixels, uint32_t pitch) {
  // The packet's words ride in the luma samples (every second one).
  if (2 * pixels < 2 * kPacketWords) return false;
  // The unpacker writes whole words of three samples, up to two past the
  // line's 2 x pixels.
  std::vector<uint16_t> samples(3 * ((2 * size_t(pixels) + 2) / 3));
  for (uint32_t line = 0; line < lines; ++line) {
    UnPackLineData(frame_ + size_t(line) * pitch, samples.data(), pixels);
    bool match = true;
    for (int i = 0; i < 5 && match; ++i) match = samples[size_t(2 * i + 1)] == kHeader[i];
    if (!match) continue;
    for (int i = 0; i < kPayloadBytes; ++i) payload_[i] = uint8_t(samples[size_t(13 + 2 * i)]);
    line_ = int16_t(line);
    position_ = 0;
    std::printf("found l(%d) p(%d)\n", int(line), 0);
    return true;
  }
  return false;
}

bool CQMX2RP215Decoder::LocateDpx(uint32_t lines, uint32_t pixels, uint32_t pitch) {
  if (pixels < kPayloadBytes + 1) return false;  // a packet start needs 216 words after it
  std::vector<uint16_t> green(pixels);
  for (uint32_t line = 0; line < lines; ++line) {
    UnPack10BitDPXtoForRP215withEndianSwap(green.data(), frame_ + size_t(line) * pitch, pixels);
    bool found = false;
    for (uint32_t j = 0; j + kPayloadBytes + 1 <= pixels; ++j) {
      if (std::equal(kHeader, kHeader + 5, green.begin() + j)) {
        line_ = int16_t(line);
        position_ = int16_t(j);
        found = true;
      }
    }
    if (found) return true;
  }
  return false;
}
