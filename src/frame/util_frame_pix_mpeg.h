// CUtilFramePixMpeg (frame kind 2): a host planar 4:2:0 picture converted
// into an owned 'uyvy' buffer. The frame takes the picture over: it gives
// it back to the host as soon as it has converted it.
#pragma once

#include "frame/util_frame.h"

class CUtilFramePixMpeg : public CUtilFrame {
 public:
  CUtilFramePixMpeg() = default;
  ~CUtilFramePixMpeg() override = default;

  using CUtilFrame::Open;
  // `picture` is a PPixHand; the other two arguments are not used. False
  // for a null picture, and (after disposing of it) when the host cannot
  // give its planes or no buffer can be had.
  bool Open(void* picture, int unused, bool unusedFlag) override;
};
