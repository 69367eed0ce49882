// PnMediaFileBase: the one interface through which the system reads and
// writes media files. Each file format has one handler class, which
// overrides the operations it does (the rest answer "unsupported"); the
// format registry (pn_media_registry.h) makes the handler of a format with
// new, callers drive it only through these operations and destroy it
// through the virtual destructor.
//
// Where things live: this interface and its records (pn_media_formats.h);
// the registry of formats (pn_media_registry.inc); the image-sequence
// engine every sequence handler derives from (pn_media_seq.h), with DPX and
// Cineon sharing their film header code (pn_media_film.h); one file per
// format (pn_media_dpx, _cineon, _bmp, _tga, _tiff, _yuv, _wav, _mov with
// its tables and read road, _red); the movie library's adapter and atom
// tools (qt_adapter.h, qt_atoms.h) and FFmpeg's demuxer behind
// movie_reader.h; paths as callers give them (pn_media_path.h).
//
// Adding a format: a handler file deriving from this class (or from
// PnMediaSeqHandler for an image sequence) that overrides what the format
// does, and its row in pn_media_registry.inc.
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
#include "media/pn_media_path.h"

struct PnMediaFormat;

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
// The file flags every caller creates a clip with: uncached, written and
// read, and two bits the file layer keeps in the handle unread.
enum : int32_t { kPnMediaWriteFileFlags = 31 };
// Open flags of OpenMediaFile: open the named file as a clip of one frame.
enum : int32_t { kPnOpenSingleFile = 1 };

// Size of every text buffer an operation writes into, in elements
// (characters for wide buffers, bytes for narrow ones).
enum : int32_t { kPnMediaTextChars = 4096 };

class PnMediaFileBase {
 public:
  // format: the handler's row of the format registry (pn_media_registry.h),
  // which answers GetMediaName and the extensions; null for a handler that
  // has none.
  explicit PnMediaFileBase(const PnMediaFormat* format = nullptr) : format_(format) {}
  PnMediaFileBase(const PnMediaFileBase&) = delete;
  PnMediaFileBase& operator=(const PnMediaFileBase&) = delete;
  // A handler's destructor closes whatever is open and frees its buffers.
  virtual ~PnMediaFileBase() = default;

  // Every operation but this one has an answer here for a handler that
  // does not do it: -1 (kPnErrUnsupportedRequest) with nothing written,
  // 0 for a count or length, null for a handle. A handler overrides what it
  // does. The streaming and asynchronous-write operations answer 0: a
  // handler that writes as it is called has nothing to start or wait for.
  virtual int32_t PnMediaFileID() = 0;

  // Reading. path: the clip (for sequences any frame file). openAudio asks
  // the sequence handlers to look for WAV side files, in the clip's own
  // folder and then in audioFolder. access needs bit 0; fileFlags go to the
  // file layer (bit 7: keep frame files open); openFlags bit 0 opens the
  // named file alone.
  virtual PnErr OpenMediaFile(const void* path, uint8_t openAudio, const void* audioFolder,
                              PnMediaReadFormat* format, int32_t access, int32_t fileFlags,
                              int32_t openFlags, uint8_t wide);
  virtual PnErr StartStreaming() { return kPnErrSuccess; }
  virtual PnErr StopStreaming() { return kPnErrSuccess; }
  virtual PnErr ReadImageFrame(PnImageReadFormat*) { return kPnErrUnsupportedRequest; }
  virtual PnErr ReadAudioSample(PnAudioReadFormat*) { return kPnErrUnsupportedRequest; }
  // The time code of a frame: the clip's start plus the frame number; -2
  // (record cleared) when the clip has none.
  virtual PnErr ReadFrameMetaData(int32_t, PnFrameMetaData*) { return kPnErrUnsupportedRequest; }
  virtual PnErr ReadFileMetaData(PnFileMetaData*) { return kPnErrUnsupportedRequest; }
  // A copy of the read format; 1 with the record cleared when nothing is open.
  virtual PnErr GetMediaReadFormat(PnMediaReadFormat*) { return kPnErrUnsupportedRequest; }
  // clang-format off
  virtual PnErr GetAudioChannelDescription(int32_t, int32_t, char*) { return kPnErrUnsupportedRequest; }
  virtual PnErr GetAudioChannelDescription(int32_t, int32_t, wchar_t*) { return kPnErrUnsupportedRequest; }
  // clang-format on
  virtual PnErr ResetMediaProp(int32_t) { return kPnErrUnsupportedRequest; }

  // Writing. name: the clip name; startText: the number of the first frame
  // file ("000000" when null); folder and audioFolder: where the frame files
  // and the audio files go. Completes the caller's image and audio blocks.
  // With neither bit 1 nor bit 2 in access nothing is created and the
  // result is 0.
  virtual PnErr CreateMediaFile(const void* name, const void* startText, const void* folder,
                                const void* audioFolder, PnMediaWriteFormat* format, int32_t access,
                                int32_t fileFlags, uint8_t wide);
  virtual PnErr WriteImageFrame(PnImageWriteFormat*) { return kPnErrUnsupportedRequest; }
  virtual PnErr WriteAudioSample(PnAudioWriteFormat*) { return kPnErrUnsupportedRequest; }
  virtual PnErr WriteFrameMetaData(PnFrameMetaData*) { return kPnErrUnsupportedRequest; }
  virtual PnErr WriteFileMetaData(PnFileMetaData*) { return kPnErrUnsupportedRequest; }
  virtual PnErr GetMediaWriteFormat(PnMediaWriteFormat*) { return kPnErrUnsupportedRequest; }
  virtual PnErr CancelAsyncWrite() { return kPnErrSuccess; }
  virtual PnErr IsAsyncWriteComplete(int32_t) { return kPnErrSuccess; }

  // Frames written so far while writing, frames found while reading.
  virtual int32_t GetTotalFrames() { return 0; }
  // Sample frames of an audio track; 0 without audio.
  virtual int64_t GetTotalSamples(int32_t) { return 0; }
  // Path of the clip's first file; "None" when there is none.
  virtual PnErr GetVideoFileName(wchar_t*) { return kPnErrUnsupportedRequest; }
  virtual PnErr GetVideoFileName(char*) { return kPnErrUnsupportedRequest; }
  virtual void* GetVideoFileHandle() { return nullptr; }
  virtual PnErr GetAudioFileName(int32_t, wchar_t*) { return kPnErrUnsupportedRequest; }
  virtual PnErr GetAudioFileName(int32_t, char*) { return kPnErrUnsupportedRequest; }
  virtual void* GetAudioFileHandle(int32_t) { return nullptr; }
  // Length of an audio track counted in video frames of the given rate.
  virtual int64_t GetTotalAudioFrames(int32_t, PnTimeBase) { return 0; }
  // On a clip open for reading: 0 releases its file handles, non-zero
  // takes them back.
  virtual PnErr QuietFile(uint8_t) { return kPnErrUnsupportedRequest; }
  // Finishes the clip and releases it. The handler is closed afterwards
  // whatever the result; a non-zero result says something could not be
  // finished (a header, a side file, a file that would not close).
  virtual PnErr Close() { return kPnErrUnsupportedRequest; }
  // After Close: delete the files of the clip last created or opened.
  // -2 while a clip is open, and when a file that should be there could
  // not be deleted (or there was nothing to delete).
  virtual PnErr DeleteLastCreateFile() { return kPnErrUnsupportedRequest; }
  virtual PnErr DeleteLastOpenFile() { return kPnErrUnsupportedRequest; }

  // Descriptions: answer at any time, also before any clip.
  virtual PnErr GetMediaWriteTypeDescription(PnMediaWriteTypeDescription*) {
    return kPnErrUnsupportedRequest;
  }
  virtual int32_t GetNumImageWriteFormats() { return 0; }
  virtual PnErr GetImageWriteFormatDescription(int32_t, PnImageWriteFormatDescription*) {
    return kPnErrUnsupportedRequest;
  }
  virtual int32_t GetNumAudioWriteFormats() { return 0; }
  virtual PnErr GetAudioWriteFormatDescription(int32_t, PnAudioWriteFormatDescription*) {
    return kPnErrUnsupportedRequest;
  }
  virtual int32_t GetMaxAudioWriteTracks(int32_t) { return 0; }
  virtual int32_t GetNumAudioWriteChannels(int32_t) { return 0; }
  // 1 when the handler stores file metadata inside the file itself.
  virtual int32_t CanWriteMetaData() { return 0; }
  virtual PnErr GetMetaDataWriteDescription(PnMetaDataWriteDescription*) {
    return kPnErrUnsupportedRequest;
  }
  // Extensions without the dot, and the format's display name: the row's
  // name and extension (the sound of a clip is in the clip's own files)
  // for a handler that has a row.
  virtual PnErr GetMediaImageExtension(char* text);
  virtual PnErr GetMediaImageExtension(wchar_t* text);
  virtual PnErr GetMediaAudioExtension(char* text);
  virtual PnErr GetMediaAudioExtension(wchar_t* text);
  virtual PnErr GetMediaName(char* text);
  virtual PnErr GetMediaName(wchar_t* text);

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

  // The extension and name of the handler's row; null without one.
  const char* RowExtension() const;
  const char* RowName() const;

 private:
  const PnMediaFormat* format_;
};

namespace pn_media {
// For the text-out operations: 1 for a null buffer, else the text (cut to
// kPnMediaTextChars elements) and 0.
PnErr PutText(char* out, const char* text);
PnErr PutText(wchar_t* out, const char* text);
PnErr PutText(wchar_t* out, const wchar_t* text);
// A clip's file name for GetVideoFileName and GetAudioFileName: "None" for
// an empty path, "Cannot Display Name" when the path has no form of the
// buffer's kind (a wide path shown narrow must fit in 250 bytes).
PnErr PutPath(char* out, const PnMediaPath& path);
PnErr PutPath(wchar_t* out, const PnMediaPath& path);
// GetAudioChannelDescription's words for channel `channel` of a track of
// `channels` channels: "Stereo (Left)", "Stereo (Right)", "Mono" or
// "Unknown", and 0. A track that is not there (known false) is "Unknown"
// with 1; a null buffer gets nothing and 1.
template <typename Char>
PnErr PutChannelDescription(Char* out, bool known, uint32_t channels, int32_t channel) {
  if (!out) return kPnErrInvalidParameter;
  if (!known) return PutText(out, "Unknown"), kPnErrInvalidParameter;
  return PutText(out, channels == 2   ? (channel == 0 ? "Stereo (Left)" : "Stereo (Right)")
                      : channels == 1 ? "Mono"
                                      : "Unknown");
}
}  // namespace pn_media
