// PnMediaRed: the place kept for clips of RED digital cinema cameras. It
// decodes nothing: opening always fails, it writes nothing, and it answers
// the read-format query with a fixed description of a 1920 x 1080 frame.
#pragma once

#include "media/pn_media_file_base.h"

class PnMediaRed : public PnMediaFileBase {
 public:
  PnMediaRed();
  ~PnMediaRed() override;

  int32_t PnMediaFileID() override;
  PnErr OpenMediaFile(const void* path, uint8_t openAudio, const void* audioFolder,
                      PnMediaReadFormat* format, int32_t access, int32_t fileFlags,
                      int32_t openFlags, uint8_t wide) override;
  PnErr StartStreaming() override;
  PnErr StopStreaming() override;
  PnErr ReadImageFrame(PnImageReadFormat* request) override;
  PnErr ReadAudioSample(PnAudioReadFormat* request) override;
  PnErr ReadFrameMetaData(int32_t frame, PnFrameMetaData* meta) override;
  PnErr ReadFileMetaData(PnFileMetaData* meta) override;
  PnErr GetMediaReadFormat(PnMediaReadFormat* format) override;
  PnErr GetAudioChannelDescription(int32_t track, int32_t channel, char* text) override;
  PnErr GetAudioChannelDescription(int32_t track, int32_t channel, wchar_t* text) override;
  PnErr ResetMediaProp(int32_t unused) override;
  PnErr CreateMediaFile(const void* name, const void* startText, const void* folder,
                        const void* audioFolder, PnMediaWriteFormat* format, int32_t access,
                        int32_t fileFlags, uint8_t wide) override;
  PnErr WriteImageFrame(PnImageWriteFormat* request) override;
  PnErr WriteAudioSample(PnAudioWriteFormat* request) override;
  PnErr WriteFrameMetaData(PnFrameMetaData* meta) override;
  PnErr WriteFileMetaData(PnFileMetaData* meta) override;
  PnErr GetMediaWriteFormat(PnMediaWriteFormat* format) override;
  PnErr CancelAsyncWrite() override;
  PnErr IsAsyncWriteComplete(int32_t unused) override;
  int32_t GetTotalFrames() override;
  int64_t GetTotalSamples(int32_t track) override;
  PnErr GetVideoFileName(wchar_t* text) override;
  PnErr GetVideoFileName(char* text) override;
  void* GetVideoFileHandle() override;
  PnErr GetAudioFileName(int32_t track, wchar_t* text) override;
  PnErr GetAudioFileName(int32_t track, char* text) override;
  void* GetAudioFileHandle(int32_t track) override;
  int64_t GetTotalAudioFrames(int32_t track, PnTimeBase base) override;
  PnErr QuietFile(uint8_t reopen) override;
  PnErr Close() override;
  PnErr DeleteLastCreateFile() override;
  PnErr DeleteLastOpenFile() override;
  PnErr GetMediaWriteTypeDescription(PnMediaWriteTypeDescription* out) override;
  int32_t GetNumImageWriteFormats() override;
  PnErr GetImageWriteFormatDescription(int32_t index, PnImageWriteFormatDescription* out) override;
  int32_t GetNumAudioWriteFormats() override;
  PnErr GetAudioWriteFormatDescription(int32_t index, PnAudioWriteFormatDescription* out) override;
  int32_t GetMaxAudioWriteTracks(int32_t index) override;
  int32_t GetNumAudioWriteChannels(int32_t index) override;
  int32_t CanWriteMetaData() override;
  PnErr GetMetaDataWriteDescription(PnMetaDataWriteDescription* out) override;
  PnErr GetMediaImageExtension(char* text) override;
  PnErr GetMediaImageExtension(wchar_t* text) override;
  PnErr GetMediaAudioExtension(char* text) override;
  PnErr GetMediaAudioExtension(wchar_t* text) override;
  PnErr GetMediaName(char* text) override;
  PnErr GetMediaName(wchar_t* text) override;

 private:
  int32_t totalFrames_ = 0;
  void* fileHandle_ = nullptr;
  int32_t timeScale_ = 24000;
  int32_t timeRate_ = 1001;
  uint8_t* workBuffer_ = nullptr;
  int32_t parNum_ = 2;
  int32_t parDen_ = 1;
  int32_t width_ = 1920;
  int32_t height_ = 1080;
};
