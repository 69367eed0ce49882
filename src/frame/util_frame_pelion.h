// CUtilFramePelion (frame kind 6): a media-library picture in its own
// aligned buffer, of any pixel-format code.
#pragma once

#include "frame/util_frame.h"

class CUtilFramePelion : public CUtilFrame {
 public:
  CUtilFramePelion() = default;
  ~CUtilFramePelion() override = default;

  using CUtilFrame::Open;
  // An owned buffer of max(height x pitch, minimumBytes) bytes in `format`.
  bool Open(int width, int height, int pitch, unsigned int format, int minimumBytes) override;
  // The same, with the pixels at the very start of the buffer (the media
  // cache reads a whole stored frame into QueryBuffer2 and then points the
  // pixels at the picture inside it with SetBitmapOffset).
  bool Open(int width, int height, int pitch, unsigned int format, int minimumBytes,
            bool bottomToTop) override;
};
