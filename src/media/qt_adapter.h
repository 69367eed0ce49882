// Our layer around libquicktime. The movie handler reaches the library only
// through this: it opens movies by narrow or wide path, creates tracks from
// our own codec descriptions, stores frames and samples exactly as handed
// over, and adds what the library's interface lacks (the "XMP_" reservation,
// audio chunk tables, stored codes with zero bytes) with the atom tools of
// qt_atoms.h over the finished file.
//
// The library never loads a codec module on our behalf: its codec registry
// is initialised empty once per process (no plug-in folder scanned, the
// user's codec file neither read nor rewritten), and every track we create
// names a pass-through codec that lives in our own code. Reading returns the
// stored bytes. Library messages go to the silent debug log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/qt_atoms.h"

struct quicktime_s;

class PnQtMovie {
 public:
  PnQtMovie(const PnQtMovie&) = delete;
  PnQtMovie& operator=(const PnQtMovie&) = delete;
  ~PnQtMovie();

  // Opens a movie for reading or creates one for writing (old QuickTime
  // layout, no "ftyp" atom). Null when the file cannot be opened, when both
  // or neither direction is asked for, or (reading) when its atoms cannot be
  // parsed.
  static std::unique_ptr<PnQtMovie> Open(const char* utf8Path, bool read, bool write);
  static std::unique_ptr<PnQtMovie> Open(const wchar_t* path, bool read, bool write);

  // Writing: finishes the movie (header, stored codes, reservation) and
  // releases the library handle. 0, or -1 when anything failed. Reading:
  // releases the handle, 0.
  int Close();
  // Writing: releases the library handle without writing anything more
  // (the movie is being given up after a failed write). 0.
  int Abandon();
  bool IsOpen() const { return file_ != nullptr; }
  bool IsWriting() const { return write_; }
  const std::string& Path() const { return path_; }
  // The library's handle of the open movie, null when closed.
  void* LibraryHandle() const { return file_; }

  // --- writing -----------------------------------------------------------
  void SetXmpSize(int bytes) { xmpSize_ = bytes < 0 ? 0 : bytes; }
  int XmpSize() const { return xmpSize_; }
  // `code` is stored as its four bytes; `depth` is the description's depth.
  // Returns 0, or -1 (not writing, a second video track, bad size).
  int AddVideoTrack(int width, int height, int frameDuration, int timeScale, uint32_t code,
                    uint16_t depth);
  int SetField(int fields, int detail);
  int SetPixelAspect(int width, int height);
  // Returns the new audio track's index, or -1.
  int AddAudioTrack(int channels, int sampleRate, int bits, const std::string& description,
                    uint32_t code);
  int AddTimecodeTrack(int framesPerSecond);
  bool HasTimecodeTrack() const { return timecode_; }
  // Time code (a frame count) of the next frame written.
  int WriteTimecode(uint32_t frame);
  int WriteFrame(const void* data, int64_t bytes);
  // One chunk of `sampleFrames` sample frames of track `track`.
  int WriteAudio(int track, const void* data, int64_t sampleFrames);

  // --- reading -----------------------------------------------------------
  const qor::qt::QtMovieLayout& Layout() const { return layout_; }
  int VideoTracks() const;
  int AudioTracks() const;
  // Stored code of the first sample description, exactly as stored.
  uint32_t VideoCode(int track) const;
  int VideoWidth(int track) const;
  int VideoHeight(int track) const;
  int VideoDepth(int track) const;
  int64_t VideoLength(int track) const;
  bool GetField(int track, int* fields, int* detail) const;
  bool GetPixelAspect(int track, int* width, int* height) const;
  // Bytes of one stored frame, -1 for a frame that does not exist.
  int64_t FrameSize(int track, int64_t frame) const;
  // Reads one stored frame; -1 when it does not exist or is larger than
  // `capacity` (nothing is written then), else its size.
  int64_t ReadFrame(int track, int64_t frame, void* buffer, int64_t capacity);

  uint32_t AudioCode(int track) const;
  int AudioChannels(int track) const;
  int AudioSampleRate(int track) const;
  int AudioBits(int track) const;
  // Sample frames of the track.
  int64_t AudioLength(int track) const;
  // Reads the stored bytes of one chunk, given the bytes of one sample
  // frame. -1 for a chunk that does not exist, is larger than `capacity` or
  // cannot be read whole, else the bytes read.
  int64_t ReadAudioChunk(int track, int chunk, int bytesPerFrame, void* buffer,
                         int64_t capacity);

 private:
  PnQtMovie() = default;
  static std::unique_ptr<PnQtMovie> OpenUtf8(const std::string& path, bool read, bool write);
  const qor::qt::QtTrackLayout* AudioLayout(int track) const;
  const qor::qt::QtTrackLayout* VideoLayout(int track) const;

  struct CodecDescription;
  quicktime_s* file_ = nullptr;
  std::string path_;
  bool write_ = false;
  bool timecode_ = false;
  int xmpSize_ = 0;
  int videoTracks_ = 0;
  int audioTracks_ = 0;
  uint32_t videoCode_ = 0;
  uint16_t videoDepth_ = 0;
  bool patchVideoCode_ = false;
  std::vector<std::unique_ptr<CodecDescription>> codecs_;
  qor::qt::QtMovieLayout layout_;
  int readFd_ = -1;
};

// The entry points the movie handler knows the library by.
PnQtMovie* quicktime_open2(const wchar_t* path, int rd, int wr);
int lqt_set_xmp_size(PnQtMovie* file, int bytes);
void quicktime_frame_rate2(PnQtMovie* file, int track, int* timeScale, int* frameDuration);
int lqt_get_audio_chunk_count(PnQtMovie* file, int track);
int lqt_get_audio_sample_count(PnQtMovie* file, int track, int chunk);

// True when no codec module of the library is mapped into this process
// (the proof that our use of the library loads none).
bool PnQtNoCodecModuleLoaded();
