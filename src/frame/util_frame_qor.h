// CUtilFrameQor (frame kind 4): a frame in a card frame-buffer format, sized
// from a card output stream's current video format.
#pragma once

#include "frame/util_frame.h"

class CUtilFrameQor : public CUtilFrame {
 public:
  CUtilFrameQor() = default;
  ~CUtilFrameQor() override = default;

  using CUtilFrame::Open;
  // `stream` is the output stream as a CAvStreamLayout*; `format` the card
  // frame-buffer format. False when the stream gives no usable size or
  // pitch for the format (no card, or no video format set).
  bool Open(void* stream, int format) override;
};
