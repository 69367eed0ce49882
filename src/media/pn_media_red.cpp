/*
 * Answers the media handler interface without touching a file. The format query is filled from the
 * member defaults, which no method here changes, so it gives the same result before and after the
 * failed open or a Close.
 */
#include "media/pn_media_red.h"

#include <cstring>

#include "media/pn_media_io.h"

namespace {
constexpr PnErr kNo = kPnErrUnsupportedRequest;
}

PnMediaRed::PnMediaRed() = default;
PnMediaRed::~PnMediaRed() { delete[] workBuffer_; }

int32_t PnMediaRed::PnMediaFileID() { return kPnMediaIdMovie; }

PnErr PnMediaRed::OpenMediaFile(const void*, uint8_t, const void*, PnMediaReadFormat*, int32_t,
                                int32_t, int32_t, uint8_t) {
  return kPnErrFailure;
}

PnErr PnMediaRed::GetMediaReadFormat(PnMediaReadFormat* format) {
  // A null format is accepted and still reports success.
  if (!format) return kPnErrSuccess;
  // Clears the fields that are not set below.
  std::memset(format, 0, sizeof *format);
  PnImageFormatInfo& image = format->image;
  format->mediaType = kPnMediaVideo;
  image.pixelFormat = kPixFmt_bgrA;
  image.orientation = kPnTopToBottom;
  image.fieldOrder = kPnFieldProgressive;
  image.width = width_;
  image.height = height_;
  image.parNum = parNum_;
  image.parDen = parDen_;
  image.bits = 8;
  // 1920 * 1080 * 4 gives 8294400 bytes, at four bytes a pixel and 7680 a row with no padding.
  image.imageBytes = image.fileBytes = static_cast<uint32_t>(width_ * height_ * 4);
  image.headerBytes = 0;
  image.storedPixelsPerRow = static_cast<uint32_t>(width_ * 4);
  image.bytesPerRow = static_cast<uint32_t>(width_ * 4);
  format->compressed = 0;
  format->nativeFormat = kPixFmt_bgrA;
  format->frameCount = static_cast<uint32_t>(totalFrames_);
  // 24000 over 1001 is about 23.976 frames per second.
  format->timeScale = static_cast<uint32_t>(timeScale_);
  format->timeRate = static_cast<uint32_t>(timeRate_);
  return kPnErrSuccess;
}

int32_t PnMediaRed::GetTotalFrames() { return totalFrames_; }
void* PnMediaRed::GetVideoFileHandle() { return fileHandle_; }
PnErr PnMediaRed::ReadImageFrame(PnImageReadFormat*) { return kPnErrSuccess; }
PnErr PnMediaRed::QuietFile(uint8_t) { return kPnErrSuccess; }

PnErr PnMediaRed::Close() {
  delete[] workBuffer_;
  // Reset so that a second Close, or the destructor after it, deletes null, which does nothing.
  workBuffer_ = nullptr;
  return kPnErrSuccess;
}

PnErr PnMediaRed::StartStreaming() { return kNo; }
PnErr PnMediaRed::StopStreaming() { return kNo; }
PnErr PnMediaRed::CancelAsyncWrite() { return kNo; }
PnErr PnMediaRed::IsAsyncWriteComplete(int32_t) { return kNo; }
