// A minimal image-sequence format built on the engine's extension points,
// so the engine's naming, discovery, ring, side files and side-car can be
// tested on frames of a few bytes: a 16-byte header ("TST1", width, height,
// orientation, little-endian) followed by 'bgrA' rows.
#pragma once

#include <cstring>
#include <memory>

#include "foundation/pn_data_qor.h"
#include "media/pn_media_io.h"
#include "media/pn_media_seq.h"

// Stores each frame as one file, a header followed by raw rows, and leaves the opening of files
// and the conversion of pixels to the base class's Seq functions. SetUpWriteImage works out the
// sizes of a clip to be written, ParseFirstFile recovers the same sizes from a frame's header, and
// the two frame methods then work from the format the base class holds. The header offsets in
// MakeHeader and ParseFirstFile must stay in step, or frames written here are no longer read back
// with the right shape.
class TestSeqHandler : public PnMediaSeqHandler {
 public:
  static constexpr uint32_t kHeader = 16;

  TestSeqHandler() : PnMediaSeqHandler(kRow, kFormats, 2) {}

  PnErr WriteImageFrame(PnImageWriteFormat* request) override {
    if (!SeqOpenForWriting() || !request || !SeqHasVideo()) return kPnErrFailure;
    const PnImageFormatInfo& clip = SeqWriteFormat()->image;
    SeqTakeFirstTimeCode(request->frameMetaData);
    uint8_t header[kHeader];
    MakeHeader(clip, header);
    // A source that is already complete has 16 bytes of its own header in front. They are skipped
    // and the new header goes out instead, so only the rows come from the caller.
    if (SeqIsCompleteImage(*request, clip))
      return SeqWriteFrame(*request, header, kHeader, request->source + kHeader, clip.imageBytes);
    uint8_t* image = SeqImageBuffer(*request, clip.imageBytes);
    if (!image) return kPnErrOutOfMemory;
    const PnErr r = SeqConvertSource(*request, clip, clip.pixelFormat, image);
    return r ? r : SeqWriteFrame(*request, header, kHeader, image, clip.imageBytes);
  }

  PnErr ReadImageFrame(PnImageReadFormat* request) override {
    if (!SeqOpenForReading() || !request) return kPnErrSuccess;
    const PnImageFormatInfo& clip = SeqReadFormat()->image;
    PnFile* file = nullptr;
    const PnErr opened = SeqOpenFrameForRead(SeqClampFrame(request->frameNumber), file);
    if (opened) return opened;
    // The result is kept, not returned at once, so that SeqEndFrameRead also runs after a failed
    // delivery.
    const PnErr r = SeqDeliverFrame(*file, *request, clip, clip.pixelFormat, kHeader, 4);
    SeqEndFrameRead(file);
    return r;
  }

  int released = 0;

 protected:
  PnErr SetUpWriteImage(PnMediaWriteFormat& clip) override {
    PnImageFormatInfo& image = clip.image;
    // Sizes must be positive before the casts below, where a negative width would become a huge
    // row length.
    if (image.pixelFormat != kPixFmt_bgrA || image.orientation > 1 || image.width <= 0 ||
        image.height <= 0)
      return kPnErrVideoFormatNotSupported;
    image.bits = 8;
    pn_media::SetNames(image.name, image.wideName, kPnMediaNameChars, "8-bit BGRA");
    image.headerBytes = kHeader;
    image.bytesPerRow = static_cast<uint32_t>(image.width) * 4;
    image.storedPixelsPerRow = static_cast<uint32_t>(image.width);
    // For 16 x 8 pixels a row is 64 bytes, the image 512 and the file 528.
    image.imageBytes = image.bytesPerRow * static_cast<uint32_t>(image.height);
    image.fileBytes = kHeader + image.imageBytes;
    return kPnErrSuccess;
  }

  PnErr ParseFirstFile(PnFile& file, const PnMediaPath& path, PnMediaReadFormat& clip) override {
    uint8_t h[kHeader];
    if (file.ReadPnFile(h, kHeader, nullptr) || std::memcmp(h, "TST1", 4))
      return kPnErrVideoFormatNotSupported;
    PnImageFormatInfo& image = clip.image;
    image.pixelFormat = clip.nativeFormat = kPixFmt_bgrA;
    image.width = static_cast<int32_t>(pn_media::GetLE32(h + 4));
    image.height = static_cast<int32_t>(pn_media::GetLE32(h + 8));
    image.orientation = pn_media::GetLE32(h + 12);
    image.bytesPerRow = static_cast<uint32_t>(image.width) * 4;
    image.imageBytes = image.bytesPerRow * static_cast<uint32_t>(image.height);
    image.headerBytes = kHeader;
    image.fileBytes = kHeader + image.imageBytes;
    image.fieldOrder = kPnFieldUnknown;
    image.bits = 8;
    // These values stay when no side-car can be opened, which is not an error: the frame is still
    // readable without its rate.
    clip.timeScale = clip.timeRate = UINT32_MAX;
    const PnMediaPath sideCar = SideCarOf(path);
    auto data = std::make_unique<PnQORFileData>();
    PnDataQOR q;
    // The path goes in as an untyped pointer, so the last argument must tell its character width
    // from the same IsWide answer.
    if (q.OpenDataFile(sideCar.IsWide() ? static_cast<const void*>(sideCar.Wide().c_str())
                                        : sideCar.Narrow().c_str(),
                       data.get(), &clip.metaData, 1, 30, sideCar.IsWide()) == 0) {
      clip.timeScale = static_cast<uint32_t>(data->timeScale);
      clip.timeRate = static_cast<uint32_t>(data->timeRate);
      image.fieldOrder = data->fieldType;
      q.Close();
    }
    return kPnErrSuccess;
  }

  void ReleaseClip() override { ++released; }

 private:
  static void MakeHeader(const PnImageFormatInfo& clip, uint8_t* h) {
    std::memcpy(h, "TST1", 4);
    pn_media::PutLE32(h + 4, static_cast<uint32_t>(clip.width));
    pn_media::PutLE32(h + 8, static_cast<uint32_t>(clip.height));
    pn_media::PutLE32(h + 12, clip.orientation);
  }

  static constexpr PnMediaFormat kRow{
      .key = "TST", .name = "Test Sequence", .extensions = {"tst"}, .sequence = true};
  // Both rows have the same pixel format and differ in row order. The constructor is given their
  // number as 2, which must follow this table.
  static constexpr WriteFormatRow kFormats[] = {
      {kPixFmt_bgrA, "8-bit BGRA T2B", kPnTopToBottom, 8},
      {kPixFmt_bgrA, "8-bit BGRA B2T", kPnBottomToTop, 8},
  };
};
