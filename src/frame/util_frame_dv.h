// CUtilFrameDv (frame kind 5): one compressed DV25, DV50 or DVCPRO HD frame
// decoded into an owned 'uyvy' buffer of the picture's own size.
#pragma once

#include "dv/dv_codec.h"
#include "frame/util_frame.h"

class CUtilFrameDv : public CUtilFrame {
 public:
  CUtilFrameDv() = default;
  ~CUtilFrameDv() override;

  using CUtilFrame::Open;
  // Decodes `length` bytes at `data`; the flag is not used. False when no
  // decoder can be made, the frame's raster is not one of the DV rasters,
  // or the decoder refuses the frame.
  bool Open(void* data, int length, bool unused) override;
  // Ends the decoder; the pixels stay until the frame is destroyed.
  void Close() override;

 private:
  DVDecoderHandle mDecoder = nullptr;
};
