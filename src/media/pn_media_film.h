// What DPX and Cineon sequences share: a fixed header of 2048 bytes in
// front of 32-bit packed pixels, files padded to whole 512-byte blocks, a
// header template per clip that each frame is written with, and the check
// of every later frame's header against the clip's first.
//
// Headers come from outside: every offset and size a file states is
// checked in 64-bit arithmetic against the file's real length before a
// byte is read at it, so a damaged or hostile file is refused (or, for a
// later frame of an open clip, read as black) and never read out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/pn_media_io.h"
#include "media/pn_media_seq.h"

namespace pn_media {

// Fields of a header held in a buffer, in one byte order. Writers fill a
// zeroed template; readers get zeros for anything past the bytes the file
// had.
class FilmHeader {
 public:
  static constexpr uint32_t kSize = 2048;

  FilmHeader(uint8_t* bytes, bool bigEndian) : b_(bytes), big_(bigEndian) {}
  // A header that is only read.
  FilmHeader(const uint8_t* bytes, bool bigEndian)
      : b_(const_cast<uint8_t*>(bytes)), big_(bigEndian) {}

  bool BigEndian() const { return big_; }
  void U8(size_t at, uint8_t v) { b_[at] = v; }
  void U16(size_t at, uint16_t v) { big_ ? PutBE16(b_ + at, v) : PutLE16(b_ + at, v); }
  void U32(size_t at, uint32_t v) { big_ ? PutBE32(b_ + at, v) : PutLE32(b_ + at, v); }
  void F32(size_t at, float v);
  // Text in a field of `size` bytes, zero-filled after it (cut to fit).
  void Text(size_t at, size_t size, const char* text);
  void Fill(size_t at, size_t size, uint8_t v);

  uint8_t GetU8(size_t at) const { return b_[at]; }
  uint16_t GetU16(size_t at) const { return big_ ? GetBE16(b_ + at) : GetLE16(b_ + at); }
  uint32_t GetU32(size_t at) const { return big_ ? GetBE32(b_ + at) : GetLE32(b_ + at); }
  float GetF32(size_t at) const;

 private:
  uint8_t* b_;
  bool big_;
};

// 0 for top-to-bottom and bottom-to-top clips; anything else cannot be
// written.
inline bool FilmOrientationWritable(uint32_t orientation) { return orientation <= 1; }

}  // namespace pn_media

// The base of the DPX and Cineon handlers.
class PnMediaFilmSeq : public PnMediaSeqHandler {
 public:
  ~PnMediaFilmSeq() override;

  // Writes one frame: the clip's header template (stamped for this frame)
  // and the request's pixels converted into the clip's format.
  PnErr WriteImageFrame(PnImageWriteFormat* request) override;
  // Reads one frame. A frame file that is missing, or whose header does
  // not match the clip's, reads as zeros with result 0.
  PnErr ReadImageFrame(PnImageReadFormat* request) override;

 protected:
  // What the first frame's allowance exceeds its own file by: later frames
  // may carry larger headers.
  static constexpr uint32_t kLaterHeaderRoom = 2048;

  PnMediaFilmSeq(const PnMediaFormat& format, const WriteFormatRow* formats, int32_t formatCount);

  // ---- for the formats ----
  // The header template of the clip being written (kSize bytes, zeroed by
  // NewTemplate); null when none.
  uint8_t* Template() { return template_.get(); }
  // A zeroed template; null when memory runs out.
  uint8_t* NewTemplate();
  void ReleaseClip() override;
  // Completes the file sizes of a write image block whose imageBytes are
  // set: file bytes rounded to 512. The padding is returned; false when the
  // file would be too large to write.
  static bool CompleteFileBytes(PnImageFormatInfo& image, uint32_t* padding);
  // Completes a read format from a header's width and height (already in
  // its image block): 10-bit components in 32-bit pixels without row
  // padding, nothing known of field order, pixel aspect and frame rate.
  // False when the size is out of range or the pixels do not lie inside a
  // file of `fileLength` bytes; `first` adds the room later frames may use.
  static bool CompleteReadFormat(PnMediaReadFormat& format, uint32_t dataOffset,
                                 uint64_t fileLength, bool first);

  // ---- hooks ----
  // Puts what belongs to this frame into the template (its time code);
  // called before the frame is written.
  virtual void StampFrame(const PnImageWriteFormat& request) { (void)request; }
  // The pixel format the frame is converted to.
  virtual uint32_t TargetFormat(const PnImageWriteFormat& request);
  // Reads a header (`bytes` of it present, the rest zero) of a file of
  // `fileLength` bytes into `format`. first: the clip's first file (the
  // byte order is learnt, the side-car looked for); else a later frame
  // checked against the clip. 0, or the reason the file is refused.
  virtual PnErr ParseHeader(const PnMediaPath* path, const uint8_t* header, uint64_t fileLength,
                            PnMediaReadFormat& format, bool first) = 0;

 private:
  PnErr ParseFirstFile(PnFile& file, const PnMediaPath& path, PnMediaReadFormat& clip) final;
  // Reads and checks the header of a later frame file; the frame's data
  // offset, or false when the frame does not belong to the clip.
  bool FindReadOffset(PnFile& file, uint64_t* dataOffset);
  static PnErr ReadHeader(PnFile& file, uint8_t* header, uint64_t* length);

  std::unique_ptr<uint8_t[]> template_;
};
