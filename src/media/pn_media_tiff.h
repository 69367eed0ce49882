// PnMediaTIF: TIFF image sequences, one file per frame: uncompressed chunky
// RGB or RGBA in a single strip, 8 bits per sample in either byte order or
// 16 bits little-endian. Files are written with a fixed 512-byte header (the
// byte-order mark, one image file directory of 15 or 16 entries and its
// value arrays) and the pixels at byte 512.
//
// Reading walks the chain of image file directories itself. Every offset
// a file gives is checked against its length before it is followed, the
// walk stops at a directory met twice or after kMaxDirectories, and the
// strip must lie inside the file. Bits per sample and, for 16-bit samples,
// byte order are taken from the directory.
#pragma once

#include <cstdint>
#include <memory>

#include "media/pn_media_seq.h"

class PnMediaTIF : public PnMediaSeqHandler {
 public:
  static constexpr uint32_t kHeaderBytes = 512;
  static constexpr int kMaxDirectories = 64;

  PnMediaTIF();
  ~PnMediaTIF() override;

  PnErr WriteImageFrame(PnImageWriteFormat* request) override;
  PnErr ReadImageFrame(PnImageReadFormat* request) override;

  // The 512-byte header of a clip from its completed image block, in the
  // byte order of its pixel format.
  static void SetUpHeader(const PnImageFormatInfo& clip, uint8_t* header);
  // Reads the directories of the file into the image block of format and
  // looks for the side-car (sideCar, when given). -2 for files that are
  // tiled, compressed, not RGB, planar, in more than one strip or hold more
  // than one image, and for a directory chain that loops or does not end;
  // 100000 for sizes and samples the handler does not read and for offsets
  // outside the file.
  static PnErr ParseHeader(PnFile& file, const PnMediaPath* sideCar, PnMediaReadFormat& format);

 protected:
  PnErr SetUpWriteImage(PnMediaWriteFormat& clip) override;
  PnErr ParseFirstFile(PnFile& file, const PnMediaPath& path, PnMediaReadFormat& clip) override;
  void ReleaseClip() override { header_.reset(); }

 private:
  std::unique_ptr<uint8_t[]> header_;
};
