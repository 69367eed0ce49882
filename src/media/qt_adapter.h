// Our layer around libquicktime. The movie handler reaches the library only
// through this: it opens movies by narrow or wide path, creates tracks from
// our own codec descriptions, stores frames and samples exactly as handed
// over, and adds what the library's interface lacks (the "XMP_" reservation,
// audio chunk tables, stored codes with zero bytes) with the atom tools of
// qt_atoms.h over the finished file.
//
// The library never loads a codec module on our behalf: its codec registry
// is never initialised (no plug-in folder scanned, the user's codec file
// neither read nor rewritten, the environment left alone), and every track
// we create names a pass-through codec that lives in our own code. The
// library only writes; movies are read by PnMovieReader (movie_reader.h).
// Library messages go to the silent debug log.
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

  // Creates a movie for writing (old QuickTime layout, no "ftyp" atom).
  // Null when the file cannot be created or reading is asked for: movies
  // are read through PnMovieReader (movie_reader.h), never by the library.
  static std::unique_ptr<PnQtMovie> Open(const char* utf8Path, bool read, bool write);
  static std::unique_ptr<PnQtMovie> Open(const wchar_t* path, bool read, bool write);

  // Finishes the movie (header, stored codes, reservation) and releases
  // the library handle. 0, or -1 when anything failed.
  int Close();
  // Writing: releases the library handle without writing anything more
  // (the movie is being given up after a failed write). 0.
  int Abandon();
  bool IsOpen() const { return file_ != nullptr; }
  bool IsWriting() const { return write_; }
  const std::string& Path() const { return path_; }
  // The library's handle of the open movie, null when closed.
  void* LibraryHandle() const { return file_; }
  // The descriptor of the file the library writes, -1 when closed.
  int Descriptor() const;

  // --- writing -----------------------------------------------------------
  void SetXmpSize(int bytes) { xmpSize_ = bytes < 0 ? 0 : bytes; }
  int XmpSize() const { return xmpSize_; }
  // `code` is stored as its four bytes; `depth` is the description's depth.
  // Returns 0, or -1 (not writing, a second video track, bad size).
  int AddVideoTrack(int width, int height, int frameDuration, int timeScale, uint32_t code,
                    uint16_t depth);
  int SetField(int fields, int detail);
  int SetPixelAspect(int width, int height);
  // Returns the new audio track's index, or -1. A little-endian spelling
  // of 24- or 32-bit PCM ('42ni', '23ni', '23lf') is stored as the
  // big-endian code whose description flags the samples little-endian,
  // the form other programs read (and PnMovieReader gives back as the
  // spelling).
  int AddAudioTrack(int channels, int sampleRate, int bits, const std::string& description,
                    uint32_t code);
  // A time-code track of the first video track, drop-frame or not.
  int AddTimecodeTrack(int framesPerSecond, bool dropFrame);
  bool HasTimecodeTrack() const { return timecode_; }
  // Time code (a frame count) of the next frame written.
  int WriteTimecode(uint32_t frame);
  int WriteFrame(const void* data, int64_t bytes);
  // One chunk of `sampleFrames` sample frames of track `track`.
  int WriteAudio(int track, const void* data, int64_t sampleFrames);

 private:
  PnQtMovie() = default;
  static std::unique_ptr<PnQtMovie> OpenUtf8(const std::string& path, bool read, bool write);

  struct CodecDescription;
  quicktime_s* file_ = nullptr;
  std::string path_;
  bool write_ = false;
  bool timecode_ = false;
  int xmpSize_ = 0;
  int videoTracks_ = 0;
  struct AudioTrack {
    int rate;
    bool littleEndian;  // samples under a big-endian code
  };
  std::vector<AudioTrack> audioTracks_;  // in order
  uint32_t videoCode_ = 0;
  uint16_t videoDepth_ = 0;
  bool patchVideoCode_ = false;
  std::vector<std::unique_ptr<CodecDescription>> codecs_;
};

// The entry points the movie handler knows the library by.
PnQtMovie* quicktime_open2(const wchar_t* path, int rd, int wr);
int lqt_set_xmp_size(PnQtMovie* file, int bytes);

// True when no codec module of the library is mapped into this process
// (the proof that our use of the library loads none).
bool PnQtNoCodecModuleLoaded();
