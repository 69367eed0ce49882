// PnMediaFileBase: the one interface through which the system reads and
// writes media files. Each file format has one handler class implementing
// all of it; callers create the handler they want with new, drive it only
// through these operations and destroy it through the virtual destructor.
//
// One handler serves one clip at a time:
//   closed --OpenMediaFile--> open for reading --Close--> closed
//   closed --CreateMediaFile--> open for writing --Close--> closed
// Open and create on an open handler answer 10002 and change nothing; a
// failed open or create leaves the handler closed. The delete operations
// work only when closed and act on the names of the last clip, which the
// handler keeps until the next open or create.
//
// Paths are narrow (UTF-8) or wide according to the wide-paths argument
// (the last one) of the open or create call. Text-out operations write into
// the caller's buffer, which holds kPnMediaTextChars elements; they return 1
// and write nothing for a null buffer, else 0 unless stated otherwise.
//
// Every outcome is a PnErr code (foundation/pn_err.h); nothing throws.
#pragma once

#include <cstdint>

#include "foundation/pn_err.h"
#include "foundation/pn_file.h"
#include "media/pn_media_formats.h"

// PnMediaFileID.
enum : int32_t { kPnMediaIdFile = 0, kPnMediaIdMovie = 1 };

// Access-mode bits, as the file layer takes them.
enum : int32_t {
  kPnAccessOpenExisting = 1,
  kPnAccessOpenAlways = 2,
  kPnAccessCreateNew = 4,
};
// File-flag bit the sequence handlers keep for themselves: keep every frame
// file open after its read or write (the file layer ignores it).
enum : int32_t { kPnFileKeepOpen = 0x80 };
// Open flags of OpenMediaFile: open the named file as a clip of one frame.
enum : int32_t { kPnOpenSingleFile = 1 };

// Size of every text buffer an operation writes into, in elements
// (characters for wide buffers, bytes for narrow ones).
enum : int32_t { kPnMediaTextChars = 4096 };

class PnMediaFileBase {
 public:
  PnMediaFileBase() = default;
  PnMediaFileBase(const PnMediaFileBase&) = delete;
  PnMediaFileBase& operator=(const PnMediaFileBase&) = delete;
  // A handler's destructor closes whatever is open and frees its buffers.
  virtual ~PnMediaFileBase() = default;

  virtual int32_t PnMediaFileID() = 0;

  // Reading. path: the clip (for sequences any frame file). openAudio asks
  // the sequence handlers to look for WAV side files, in the clip's own
  // folder and then in audioFolder. access needs bit 0; fileFlags go to the
  // file layer (bit 7: keep frame files open); openFlags bit 0 opens the
  // named file alone.
  virtual PnErr OpenMediaFile(const void* path, uint8_t openAudio, const void* audioFolder,
                              PnMediaReadFormat* format, int32_t access, int32_t fileFlags,
                              int32_t openFlags, uint8_t wide) = 0;
  virtual PnErr StartStreaming() = 0;
  virtual PnErr StopStreaming() = 0;
  virtual PnErr ReadImageFrame(PnImageReadFormat* request) = 0;
  virtual PnErr ReadAudioSample(PnAudioReadFormat* request) = 0;
  // The time code of a frame: the clip's start plus the frame number; -2
  // (record cleared) when the clip has none.
  virtual PnErr ReadFrameMetaData(int32_t frame, PnFrameMetaData* meta) = 0;
  virtual PnErr ReadFileMetaData(PnFileMetaData* meta) = 0;
  // A copy of the read format; 1 with the record cleared when nothing is open.
  virtual PnErr GetMediaReadFormat(PnMediaReadFormat* format) = 0;
  virtual PnErr GetAudioChannelDescription(int32_t track, int32_t channel, char* text) = 0;
  virtual PnErr GetAudioChannelDescription(int32_t track, int32_t channel, wchar_t* text) = 0;
  virtual PnErr ResetMediaProp(int32_t unused) = 0;

  // Writing. name: the clip name; startText: the number of the first frame
  // file ("000000" when null); folder and audioFolder: where the frame files
  // and the audio files go. Completes the caller's image and audio blocks.
  // With neither bit 1 nor bit 2 in access nothing is created and the
  // result is 0.
  virtual PnErr CreateMediaFile(const void* name, const void* startText, const void* folder,
                                const void* audioFolder, PnMediaWriteFormat* format,
                                int32_t access, int32_t fileFlags, uint8_t wide) = 0;
  virtual PnErr WriteImageFrame(PnImageWriteFormat* request) = 0;
  virtual PnErr WriteAudioSample(PnAudioWriteFormat* request) = 0;
  virtual PnErr WriteFrameMetaData(PnFrameMetaData* meta) = 0;
  virtual PnErr WriteFileMetaData(PnFileMetaData* meta) = 0;
  virtual PnErr GetMediaWriteFormat(PnMediaWriteFormat* format) = 0;
  virtual PnErr CancelAsyncWrite() = 0;
  virtual PnErr IsAsyncWriteComplete(int32_t unused) = 0;

  // Frames written so far while writing, frames found while reading.
  virtual int32_t GetTotalFrames() = 0;
  // Sample frames of an audio track; 0 without audio.
  virtual int64_t GetTotalSamples(int32_t track) = 0;
  // Path of the clip's first file; "None" when there is none.
  virtual PnErr GetVideoFileName(wchar_t* text) = 0;
  virtual PnErr GetVideoFileName(char* text) = 0;
  virtual void* GetVideoFileHandle() = 0;
  virtual PnErr GetAudioFileName(int32_t track, wchar_t* text) = 0;
  virtual PnErr GetAudioFileName(int32_t track, char* text) = 0;
  virtual void* GetAudioFileHandle(int32_t track) = 0;
  // Length of an audio track counted in video frames of the given rate.
  virtual int64_t GetTotalAudioFrames(int32_t track, PnTimeBase base) = 0;
  // On a clip open for reading: 0 releases its file handles, non-zero
  // takes them back.
  virtual PnErr QuietFile(uint8_t reopen) = 0;
  // Finishes the clip and releases it. The handler is closed afterwards
  // whatever the result; a non-zero result says something could not be
  // finished (a header, a side file, a file that would not close).
  virtual PnErr Close() = 0;
  // After Close: delete the files of the clip last created or opened.
  // -2 while a clip is open, and when a file that should be there could
  // not be deleted (or there was nothing to delete).
  virtual PnErr DeleteLastCreateFile() = 0;
  virtual PnErr DeleteLastOpenFile() = 0;

  // Descriptions: answer at any time, also before any clip.
  virtual PnErr GetMediaWriteTypeDescription(PnMediaWriteTypeDescription* out) = 0;
  virtual int32_t GetNumImageWriteFormats() = 0;
  virtual PnErr GetImageWriteFormatDescription(int32_t index,
                                               PnImageWriteFormatDescription* out) = 0;
  virtual int32_t GetNumAudioWriteFormats() = 0;
  virtual PnErr GetAudioWriteFormatDescription(int32_t index,
                                               PnAudioWriteFormatDescription* out) = 0;
  virtual int32_t GetMaxAudioWriteTracks(int32_t audioFormatIndex) = 0;
  virtual int32_t GetNumAudioWriteChannels(int32_t audioFormatIndex) = 0;
  // 1 when the handler stores file metadata inside the file itself.
  virtual int32_t CanWriteMetaData() = 0;
  virtual PnErr GetMetaDataWriteDescription(PnMetaDataWriteDescription* out) = 0;
  // Extensions without the dot, and the format's display name.
  virtual PnErr GetMediaImageExtension(char* text) = 0;
  virtual PnErr GetMediaImageExtension(wchar_t* text) = 0;
  virtual PnErr GetMediaAudioExtension(char* text) = 0;
  virtual PnErr GetMediaAudioExtension(wchar_t* text) = 0;
  virtual PnErr GetMediaName(char* text) = 0;
  virtual PnErr GetMediaName(wchar_t* text) = 0;

  // Kept for the handlers; every handler inherits these.
  virtual double SetUsageLevel(double level);
  virtual void SetDisplayResolution(int32_t width, int32_t height);
  virtual uint8_t QueryIsStereo3D();
  virtual int32_t QueryStereo3DView();
  virtual void SetStereo3DView(int32_t view);
  // Bytes a writer reserves for embedded metadata (the movie writer).
  virtual void SetMetadataSize(int32_t bytes);

 protected:
  double usageLevel_ = 0;
  int32_t displayWidth_ = 0;
  int32_t displayHeight_ = 0;
  uint8_t stereo3D_ = 0;
  int32_t stereoView_ = 0;
  int32_t metadataSize_ = 0;
};

namespace pn_media {
// For the text-out operations: 1 for a null buffer, else the text (cut to
// kPnMediaTextChars elements) and 0.
PnErr PutText(char* out, const char* text);
PnErr PutText(wchar_t* out, const char* text);
PnErr PutText(wchar_t* out, const wchar_t* text);
}  // namespace pn_media
