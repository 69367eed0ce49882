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
  // Opens nothing: -2.
  PnErr OpenMediaFile(const void* path, uint8_t openAudio, const void* audioFolder,
                      PnMediaReadFormat* format, int32_t access, int32_t fileFlags,
                      int32_t openFlags, uint8_t wide) override;
  // The fixed description, whatever happened before.
  PnErr GetMediaReadFormat(PnMediaReadFormat* format) override;
  int32_t GetTotalFrames() override;
  void* GetVideoFileHandle() override;
  // Nothing to read, to quieten or to close: 0.
  PnErr ReadImageFrame(PnImageReadFormat* request) override;
  PnErr QuietFile(uint8_t reopen) override;
  PnErr Close() override;
  // Not even the answers every other handler gives: it streams and writes
  // nothing (-1).
  PnErr StartStreaming() override;
  PnErr StopStreaming() override;
  PnErr CancelAsyncWrite() override;
  PnErr IsAsyncWriteComplete(int32_t unused) override;
  // Everything else is the interface's "unsupported"; it has no row, so
  // it has no name or extension either.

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
