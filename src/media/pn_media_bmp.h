// PnMediaBMP: Windows bitmap image sequences, one file per frame: 24-bit
// ('bgr ') or 32-bit ('bgrA') uncompressed pixels in blue-green-red order,
// rows top-to-bottom (negative height) or bottom-to-top, behind a 512-byte
// header block (file header, 40-byte info header, zeros).
//
// Rows are written padded to a multiple of four bytes, as bitmap readers
// expect. Files written by earlier versions carry unpadded rows; their
// image-size field tells the row length, so both kinds read back.
//
// CreateHandle and DeleteHandle make and destroy a BMP handler through
// plain C entry points (the After Effects bundle exports them by name).
#pragma once

#include <cstdint>
#include <memory>

#include "media/pn_media_seq.h"

class PnMediaBMP : public PnMediaSeqHandler {
 public:
  static constexpr uint32_t kHeaderBytes = 512;
  // The smallest header that can be parsed: file header and info header.
  static constexpr uint32_t kMinHeader = 54;

  PnMediaBMP();
  ~PnMediaBMP() override;

  PnErr WriteImageFrame(PnImageWriteFormat* request) override;
  PnErr ReadImageFrame(PnImageReadFormat* request) override;

  // The 512-byte header block of a clip from its completed image block.
  static void SetUpHeader(const PnImageFormatInfo& clip, uint8_t* header);
  // Reads the first `size` bytes of a file of fileLength bytes into the
  // image block of format. 100000 for a file the handler does not read or
  // whose pixels do not lie inside it. first: the clip's first file, whose
  // allowance for later frames (file bytes) gets 512 bytes of room and
  // whose side-car (sideCar, when given) is read.
  static PnErr ParseHeader(const PnMediaPath* sideCar, const uint8_t* header, uint32_t size,
                           uint64_t fileLength, PnMediaReadFormat& format, bool first);

 protected:
  PnErr SetUpWriteImage(PnMediaWriteFormat& clip) override;
  PnErr ParseFirstFile(PnFile& file, const PnMediaPath& path, PnMediaReadFormat& clip) override;
  void ReleaseClip() override { header_.reset(); }

 private:
  // Re-reads the header of a later frame file: whether it matches the clip
  // (format, size, rows, orientation, no larger than the first file's
  // allowance); its pixel offset through dataOffset.
  bool FindReadOffset(PnFile& file, uint64_t& dataOffset);

  std::unique_ptr<uint8_t[]> header_;
};

// Not hidden like the rest of the layer: a bundle's own export list says
// whether its host sees them (the compositing host's bundle names them).
extern "C" {
// A new BMP handler, or null without memory.
__attribute__((visibility("default"))) PnMediaFileBase* CreateHandle();
// Destroys a handler made by CreateHandle; null is ignored. Returns 0.
__attribute__((visibility("default"))) int32_t DeleteHandle(PnMediaFileBase* handle);
}
