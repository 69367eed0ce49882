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
  if (!format) return kPnErrSuccess;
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
  image.imageBytes = image.fileBytes = static_cast<uint32_t>(width_ * height_ * 4);
  image.headerBytes = 0;
  image.storedPixelsPerRow = static_cast<uint32_t>(width_ * 4);
  image.bytesPerRow = static_cast<uint32_t>(width_ * 4);
  format->compressed = 0;
  format->nativeFormat = kPixFmt_bgrA;
  format->frameCount = static_cast<uint32_t>(totalFrames_);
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
  workBuffer_ = nullptr;
  return kPnErrSuccess;
}

int64_t PnMediaRed::GetTotalSamples(int32_t) { return 0; }
void* PnMediaRed::GetAudioFileHandle(int32_t) { return nullptr; }
int64_t PnMediaRed::GetTotalAudioFrames(int32_t, PnTimeBase) { return 0; }
int32_t PnMediaRed::GetNumImageWriteFormats() { return 0; }
int32_t PnMediaRed::GetNumAudioWriteFormats() { return 0; }
int32_t PnMediaRed::GetMaxAudioWriteTracks(int32_t) { return 0; }
int32_t PnMediaRed::GetNumAudioWriteChannels(int32_t) { return 0; }
int32_t PnMediaRed::CanWriteMetaData() { return 0; }

// Everything else is not offered, and writes nothing.
PnErr PnMediaRed::StartStreaming() { return kNo; }
PnErr PnMediaRed::StopStreaming() { return kNo; }
PnErr PnMediaRed::ReadAudioSample(PnAudioReadFormat*) { return kNo; }
PnErr PnMediaRed::ReadFrameMetaData(int32_t, PnFrameMetaData*) { return kNo; }
PnErr PnMediaRed::ReadFileMetaData(PnFileMetaData*) { return kNo; }
PnErr PnMediaRed::GetAudioChannelDescription(int32_t, int32_t, char*) { return kNo; }
PnErr PnMediaRed::GetAudioChannelDescription(int32_t, int32_t, wchar_t*) { return kNo; }
PnErr PnMediaRed::ResetMediaProp(int32_t) { return kNo; }
PnErr PnMediaRed::CreateMediaFile(const void*, const void*, const void*, const void*,
                                  PnMediaWriteFormat*, int32_t, int32_t, uint8_t) {
  return kNo;
}
PnErr PnMediaRed::WriteImageFrame(PnImageWriteFormat*) { return kNo; }
PnErr PnMediaRed::WriteAudioSample(PnAudioWriteFormat*) { return kNo; }
PnErr PnMediaRed::WriteFrameMetaData(PnFrameMetaData*) { return kNo; }
PnErr PnMediaRed::WriteFileMetaData(PnFileMetaData*) { return kNo; }
PnErr PnMediaRed::GetMediaWriteFormat(PnMediaWriteFormat*) { return kNo; }
PnErr PnMediaRed::CancelAsyncWrite() { return kNo; }
PnErr PnMediaRed::IsAsyncWriteComplete(int32_t) { return kNo; }
PnErr PnMediaRed::GetVideoFileName(wchar_t*) { return kNo; }
PnErr PnMediaRed::GetVideoFileName(char*) { return kNo; }
PnErr PnMediaRed::GetAudioFileName(int32_t, wchar_t*) { return kNo; }
PnErr PnMediaRed::GetAudioFileName(int32_t, char*) { return kNo; }
PnErr PnMediaRed::DeleteLastCreateFile() { return kNo; }
PnErr PnMediaRed::DeleteLastOpenFile() { return kNo; }
PnErr PnMediaRed::GetMediaWriteTypeDescription(PnMediaWriteTypeDescription*) { return kNo; }
PnErr PnMediaRed::GetImageWriteFormatDescription(int32_t, PnImageWriteFormatDescription*) { return kNo; }
PnErr PnMediaRed::GetAudioWriteFormatDescription(int32_t, PnAudioWriteFormatDescription*) { return kNo; }
PnErr PnMediaRed::GetMetaDataWriteDescription(PnMetaDataWriteDescription*) { return kNo; }
PnErr PnMediaRed::GetMediaImageExtension(char*) { return kNo; }
PnErr PnMediaRed::GetMediaImageExtension(wchar_t*) { return kNo; }
PnErr PnMediaRed::GetMediaAudioExtension(char*) { return kNo; }
PnErr PnMediaRed::GetMediaAudioExtension(wchar_t*) { return kNo; }
PnErr PnMediaRed::GetMediaName(char*) { return kNo; }
PnErr PnMediaRed::GetMediaName(wchar_t*) { return kNo; }
