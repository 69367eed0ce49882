// PnMediaYUV: sequences of raw 8-bit 4:2:2 frames ('2vuy' byte order: Cb,
// Y0, Cr, Y1), one frame per file with no header at all; a file being read
// is recognised by its length, which must be that of one of the standard
// frame sizes.
#pragma once

#include "media/pn_media_seq.h"

class PnMediaYUV : public PnMediaSeqHandler {
 public:
  PnMediaYUV();
  ~PnMediaYUV() override;

  PnErr WriteImageFrame(PnImageWriteFormat* request) override;
  PnErr ReadImageFrame(PnImageReadFormat* request) override;

  // Fills the read format for a file of `length` bytes; 100000 when no
  // frame size has that length. The side-car beside path, when there is
  // one, supplies frame rate, field order and the clip metadata.
  static PnErr ParseHeader(const PnMediaPath& path, uint64_t length, PnMediaReadFormat& format);

 protected:
  PnErr SetUpWriteImage(PnMediaWriteFormat& clip) override;
  bool TakesWriteMetaData() const override { return false; }
  PnErr ParseFirstFile(PnFile& file, const PnMediaPath& path, PnMediaReadFormat& clip) override;
};
