/*
 * Moves DPX and Cineon frames between files and callers, leaving the field layout of each header
 * to the derived handler. For writing, one header template lives from NewTemplate to ReleaseClip;
 * each frame stamps it and passes it to the sequence engine together with the pixels. For reading,
 * the first file's header sets up the clip, and later files go through the same parser and must
 * match that clip before their pixels are delivered.
 */
#include "media/pn_media_film.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "media/pn_media_io.h"

using namespace pn_media;

// ---- header fields ----

void FilmHeader::F32(size_t at, float v) {
  // The float's bit pattern goes through U32, so it follows the header's byte order: 1.0 is
  // 0x3F800000, stored big-endian as 3F 80 00 00.
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  U32(at, bits);
}

float FilmHeader::GetF32(size_t at) const {
  const uint32_t bits = GetU32(at);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void FilmHeader::Text(size_t at, size_t size, const char* text) {
  std::memset(b_ + at, 0, size);
  // A text that fills the field has no terminating zero: "ABCDE" in a field of 4 is stored as
  // "ABCD". A null text leaves the field all zeros.
  if (text) std::memcpy(b_ + at, text, std::min(std::strlen(text), size));
}

void FilmHeader::Fill(size_t at, size_t size, uint8_t v) { std::memset(b_ + at, v, size); }

// ---- handler ----

PnMediaFilmSeq::PnMediaFilmSeq(const PnMediaFormat& format, const WriteFormatRow* formats,
                               int32_t formatCount)
    : PnMediaSeqHandler(format, formats, formatCount) {}

PnMediaFilmSeq::~PnMediaFilmSeq() = default;

uint8_t* PnMediaFilmSeq::NewTemplate() {
  // Replacing the template frees the previous one, so pointers from an earlier Template() call
  // become invalid.
  template_.reset(new (std::nothrow) uint8_t[FilmHeader::kSize]());
  return template_.get();
}

void PnMediaFilmSeq::ReleaseClip() { template_.reset(); }

uint32_t PnMediaFilmSeq::TargetFormat(const PnImageWriteFormat&) {
  return SeqWriteFormat()->image.pixelFormat;
}

bool PnMediaFilmSeq::CompleteFileBytes(PnImageFormatInfo& image, uint32_t* padding) {
  // With 4000 image bytes, 2048 + 4000 = 6048 rounds up to 6144, leaving 96 bytes of padding. On
  // failure the image block is unchanged.
  const uint64_t file = RoundUp512(FilmHeader::kSize + uint64_t{image.imageBytes});
  // Frames are written in one call whose count is an int.
  if (file > static_cast<uint64_t>(INT32_MAX)) return false;
  image.headerBytes = FilmHeader::kSize;
  image.fileBytes = static_cast<uint32_t>(file);
  if (padding) *padding = static_cast<uint32_t>(file - FilmHeader::kSize - image.imageBytes);
  return true;
}

bool PnMediaFilmSeq::CompleteReadFormat(PnMediaReadFormat& format, uint32_t dataOffset,
                                        uint64_t fileLength, bool first) {
  PnImageFormatInfo& image = format.image;
  if (image.width < 1 || image.width > kMaxImageSide || image.height < 1 ||
      image.height > kMaxImageSide)
    return false;
  const uint64_t rowBytes = static_cast<uint64_t>(image.width) * 4;
  const uint64_t imageBytes = rowBytes * static_cast<uint64_t>(image.height);
  const uint64_t end = static_cast<uint64_t>(dataOffset) + imageBytes;
  const uint64_t allowance = end + (first ? kLaterHeaderRoom : 0);
  // Only the real end of the pixels must lie inside the file; the allowance may exceed it. Pixels
  // of 4000 bytes at offset 2048 need 6048 bytes, while a first file records 8096. The INT32_MAX
  // limit also makes the narrowing casts below lossless.
  if (end > fileLength || allowance > static_cast<uint64_t>(INT32_MAX)) return false;
  image.bytesPerRow = static_cast<uint32_t>(rowBytes);
  image.imageBytes = static_cast<uint32_t>(imageBytes);
  image.headerBytes = dataOffset;
  image.fileBytes = static_cast<uint32_t>(allowance);
  SeqMarkUnknowns(format);
  image.bits = 10;
  return true;
}

// ---- writing ----

PnErr PnMediaFilmSeq::WriteImageFrame(PnImageWriteFormat* request) {
  if (!SeqOpenForWriting() || !request || !SeqHasVideo() || !template_) return kPnErrFailure;
  // Stamping must precede SeqWriteImage, which is given this same template. The template is shared
  // by all frames, so a stamped field keeps its value until it is overwritten.
  StampFrame(*request);
  SeqTakeFirstTimeCode(request->frameMetaData);
  return SeqWriteImage(*request, SeqWriteFormat()->image, template_.get(), FilmHeader::kSize,
                       TargetFormat(*request));
}

// ---- reading ----

PnErr PnMediaFilmSeq::ReadHeader(PnFile& file, uint8_t* header, uint64_t* length) {
  // A file shorter than a whole header (a small picture behind a generic
  // header only) reads zeros for the rest.
  std::memset(header, 0, FilmHeader::kSize);
  *length = FileLength(file);
  return ReadHead(file, header, FilmHeader::kSize) ? kPnErrSuccess : kPnErrVideoFormatNotSupported;
}

PnErr PnMediaFilmSeq::ParseFirstFile(PnFile& file, const PnMediaPath& path,
                                     PnMediaReadFormat& clip) {
  uint8_t header[FilmHeader::kSize];
  uint64_t length = 0;
  const PnErr r = ReadHeader(file, header, &length);
  return r ? r : ParseHeader(&path, header, length, clip, true);
}

bool PnMediaFilmSeq::FindReadOffset(PnFile& file, uint64_t* dataOffset) {
  uint8_t header[FilmHeader::kSize];
  uint64_t length = 0;
  if (ReadHeader(file, header, &length) != kPnErrSuccess) return false;
  auto frame = std::make_unique<PnMediaReadFormat>();
  if (ParseHeader(nullptr, header, length, *frame, false) != kPnErrSuccess) return false;
  // Parsing alone does not admit a later frame; its image block must also match the open clip's.
  // The offset is stored only after both checks pass, and comes from this frame's own header, so
  // it may differ between files.
  if (!SeqFrameMatches(frame->image, SeqReadFormat()->image)) return false;
  *dataOffset = frame->image.headerBytes;
  return true;
}

PnErr PnMediaFilmSeq::ReadImageFrame(PnImageReadFormat* request) {
  return ReadCheckedFrame(
      request, [&](PnFile& file, uint64_t& offset) { return FindReadOffset(file, &offset); },
      [&](PnFile& file, uint64_t offset) {
        const PnImageFormatInfo& clip = SeqReadFormat()->image;
        return SeqDeliverFrame(file, *request, clip, clip.pixelFormat, offset, 4);
      });
}
