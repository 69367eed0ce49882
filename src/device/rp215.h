// Finds the SMPTE RP 215 film-transfer ancillary packet (data identifier
// 0x51, secondary identifier 0x01) in the vertical ancillary lines at the top
// of a captured frame and, for 10-bit Y'CbCr frames, copies out its 215 user
// data bytes. The frame is in host memory, laid out as the card stores it
// with its ancillary lines.
#pragma once

#include <cstdint>

#include "device/qmx2_enums.h"

class CQMX2RP215Decoder {
 public:
  static constexpr int kPayloadBytes = 215;

  // Keeps the frame pointer; the frame must hold the ancillary layout of the
  // format (GetFormatDescriptor with vertical ancillary lines).
  CQMX2RP215Decoder(const uint32_t* frame, QMX2VideoFormat videoFormat,
                    QMX2FrameBufferFormat frameBufferFormat);
  ~CQMX2RP215Decoder() = default;

  // Searches the first 20 lines of a 10-bit Y'CbCr frame (the packet must
  // open the line's luma) or the first 30 lines of a 10-bit DPX RGB frame
  // (the packet anywhere in the green samples; the last one of the line
  // counts, and no payload is copied). Any other layout, or a video format
  // with no layout, finds nothing.
  bool Locate();
  // Does nothing: the payload comes with Locate.
  bool Extract() { return false; }

  int16_t Line() const { return line_; }
  int16_t Position() const { return position_; }
  const uint8_t* Payload() const { return payload_; }

 private:
  bool LocateYCbCr(uint32_t lines, uint32_t pixels, uint32_t pitch);
  bool LocateDpx(uint32_t lines, uint32_t pixels, uint32_t pitch);

  const uint32_t* frame_;
  QMX2VideoFormat videoFormat_;
  QMX2FrameBufferFormat frameBufferFormat_;
  int16_t line_ = -1;
  int16_t position_ = -1;
  uint8_t payload_[kPayloadBytes] = {};
};
