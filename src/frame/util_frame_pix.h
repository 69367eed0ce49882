// CUtilFramePix (frame kind 1): a frame over a host picture (PPix), without
// copying. The pixels stay the host's and are valid while the picture is.
#pragma once

#include "frame/util_frame.h"
#include "hostsdk/pr_types.h"

class CUtilFramePix : public CUtilFrame {
 public:
  CUtilFramePix() = default;
  ~CUtilFramePix() override;

  using CUtilFrame::Open;
  // Wraps `picture` (a PPixHand); the integer is not used. With
  // ownsPicture, Close gives the picture back to the host. False for a null
  // picture, without the host's PPix suite, or when the host cannot tell
  // the picture's size, row bytes or pixels.
  bool Open(void* picture, int unused, bool ownsPicture) override;
  void Close() override;

 private:
  PPixHand mPicture = nullptr;
  bool mOwnsPicture = false;
};
