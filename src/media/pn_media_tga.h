// PnMediaTGA: Truevision TGA image sequences, one file per frame: 24-bit
// ('bgr ') or 32-bit ('bgrA') pixels in blue-green-red(-alpha) order, rows
// top-to-bottom or bottom-to-top. Files are written uncompressed (image
// type 2) with a 110-byte identification field, pixels at byte 128; files
// are read uncompressed or run-length encoded (type 10).
//
// Run-length frames are decoded from what was read of the file and never
// beyond it: data that ends before the picture is complete is an error, not
// a read past the buffer. A clip's allowance for its frame files (file
// bytes) covers the largest valid encoding of its picture.
#pragma once

#include <cstdint>
#include <vector>

#include "media/pn_media_seq.h"

class PnMediaTGA : public PnMediaSeqHandler {
 public:
  // The fixed header, and where the pixels of the files we write start.
  static constexpr uint32_t kFieldBytes = 18;
  static constexpr uint32_t kHeaderBytes = 128;
  // Room a first file's allowance leaves for the trailing areas (extension
  // area, footer) of later frames.
  static constexpr uint32_t kRoom = 4180;

  PnMediaTGA();
  ~PnMediaTGA() override;

  PnErr WriteImageFrame(PnImageWriteFormat* request) override;
  PnErr ReadImageFrame(PnImageReadFormat* request) override;

  // The 18-byte header of a clip from its completed image block.
  static void SetUpHeader(const PnImageFormatInfo& clip, uint8_t* header);
  // Reads the first `size` bytes of a file of fileLength bytes into
  // format. first: the clip's first file, which sets runLength, gets room
  // in its allowance and reads the side-car (sideCar, when given); a later
  // file whose encoding differs from runLength gives -2. 100000 for a file
  // the handler does not read.
  static PnErr ParseHeader(const PnMediaPath* sideCar, const uint8_t* header, uint32_t size,
                           uint64_t fileLength, PnMediaReadFormat& format, bool first,
                           uint8_t& runLength);
  // Decodes run-length packets from source (length bytes) into pixels
  // pixels of bpp bytes at destination, and never more. 0; 100000 when the
  // data ends before the picture is complete.
  static PnErr UnCompressRLE(const uint8_t* source, uint64_t length, uint8_t* destination,
                             uint64_t pixels, uint32_t bpp);

 protected:
  PnErr SetUpWriteImage(PnMediaWriteFormat& clip) override;
  PnErr ParseFirstFile(PnFile& file, const PnMediaPath& path, PnMediaReadFormat& clip) override;
  void ReleaseClip() override;

 private:
  // Re-reads the header of a frame file: whether it matches the clip; its
  // pixel offset through dataOffset.
  bool FindReadOffset(PnFile& file, uint64_t& dataOffset);
  // Reads and decodes a run-length frame, then delivers it as asked.
  PnErr ReadRunLength(PnFile& file, uint64_t dataOffset, PnImageReadFormat& request);

  uint8_t header_[kFieldBytes] = {};
  uint8_t runLength_ = 0;
  std::vector<uint8_t> encoded_;
  std::vector<uint8_t> decoded_;
};
