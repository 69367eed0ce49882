// PnMediaCIN: Cineon image sequences (version 4.5 headers), one big-endian
// file per frame with a 2048-byte header and 10-bit RGB pixels, three to a
// 32-bit word. The header has no time code: a clip's start time code (its
// first frame's) travels in the side-car with frame rate, field order and
// the clip metadata.
#pragma once

#include "media/pn_media_film.h"

class PnMediaCIN : public PnMediaFilmSeq {
 public:
  PnMediaCIN();
  ~PnMediaCIN() override;

  // Cineon files carry none of the clip metadata: all zero.
  PnErr GetMetaDataWriteDescription(PnMetaDataWriteDescription* out) override;

 protected:
  PnErr SetUpWriteImage(PnMediaWriteFormat& clip) override;
  PnErr ParseHeader(const PnMediaPath* path, const uint8_t* header, uint64_t fileLength,
                    PnMediaReadFormat& format, bool first) override;

 private:
  void SetUpHeader(const PnMediaWriteFormat& clip);
};
