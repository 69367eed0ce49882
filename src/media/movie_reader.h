// Reading QuickTime movies. The movie's structure is parsed by FFmpeg's
// movie demuxer (libavformat), which is fuzzed continuously and knows the
// sound and picture descriptions other programs write (version 1 and 2
// sound descriptions, 'enda' little-endian flags, 64-bit chunk offsets,
// field and pixel-aspect atoms). It reads the file only through our own
// file handle, never by a path it could interpret, follows no data
// reference to other files, applies no edit list and decodes nothing.
//
// Before the demuxer sees a file, our own atom walk (qt_atoms.h) must accept
// it: a movie atom inside the file, every table inside its atom and every
// declared sample count backed by bytes of the file, so that what the
// demuxer builds from the tables is bounded by the file's size.
//
// At open the demuxer's view is copied out (per track: codes, sizes, and
// where each stored frame or audio chunk lies) and the demuxer is closed;
// frames and samples are then read with plain reads of the file, each
// checked to lie inside it. Nothing is decoded: reading returns the
// stored bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PnMovieReader {
 public:
  PnMovieReader(const PnMovieReader&) = delete;
  PnMovieReader& operator=(const PnMovieReader&) = delete;
  ~PnMovieReader();

  // Null when the file cannot be opened or is no movie we can read.
  static std::unique_ptr<PnMovieReader> Open(const char* utf8Path);
  static std::unique_ptr<PnMovieReader> Open(const wchar_t* path);

  const std::string& Path() const { return path_; }
  // What the demuxer complained of while reading the movie's structure
  // ("overread end of atom 'dref' by 8 bytes"), its lines joined by "; ";
  // empty when it had nothing to say. The demuxer's messages never reach
  // the standard error: a failed open notes them as the thread's last
  // failure ("Cannot read the movie ...: ..."), a movie read in spite of
  // them notes them as its damage ("The movie ... is damaged: ...").
  const std::string& Complaints() const { return complaints_; }

  int VideoTracks() const { return int(video_.size()); }
  int AudioTracks() const { return int(audio_.size()); }

  // --- video track n ---
  // Code of the first sample description, exactly as stored.
  uint32_t VideoCode(int track) const;
  // Depth of the first sample description (24 and 32 tell 'raw ' RGB from
  // ARGB).
  int VideoDepth(int track) const;
  int VideoWidth(int track) const;
  int VideoHeight(int track) const;
  // Stored frames.
  int64_t VideoLength(int track) const;
  // The field atom as stored (fields 1 or 2, detail 0, 1, 6, 9 or 14);
  // false when the movie has none.
  bool GetField(int track, int* fields, int* detail) const;
  // The pixel-aspect atom (in lowest terms); false when there is none.
  bool GetPixelAspect(int track, int* width, int* height) const;
  // Time scale of the track's media and duration of its first frame (of
  // the whole track when it has one frame); 0 and 0 for no such track.
  void FrameRate(int track, int* timeScale, int* frameDuration) const;
  // Bytes of one stored frame; -1 for a frame that does not exist or does
  // not lie inside the file.
  int64_t FrameSize(int track, int64_t frame) const;
  // Reads one stored frame; -1 when it does not exist, does not lie inside
  // the file or is larger than `capacity` (nothing is written then), else
  // its size.
  int64_t ReadFrame(int track, int64_t frame, void* buffer, int64_t capacity);

  // --- audio track n ---
  // Code of the first sample description as stored, except that a
  // big-endian code ('in24', 'in32', 'fl32') whose 'enda' atom flags the
  // samples little-endian comes back in its little-endian spelling ('42ni',
  // '23ni', '23lf'). 0 when the code names PCM of another sample size than
  // the track holds.
  uint32_t AudioCode(int track) const;
  int AudioChannels(int track) const;
  int AudioSampleRate(int track) const;
  // Sample frames of the track.
  int64_t AudioLength(int track) const;
  // The track's samples lie in runs of consecutive sample frames ("chunks"
  // here: a stored chunk, or a part of one).
  int AudioChunkCount(int track) const;
  int64_t AudioChunkSamples(int track, int chunk) const;
  // Whether the chunk's bytes, given the bytes of one sample frame, lie
  // inside the file (asked before a buffer is made for them).
  bool AudioChunkInFile(int track, int chunk, int bytesPerFrame) const;
  // Reads one chunk, given the bytes of one sample frame. -1 for a chunk
  // that does not exist, does not lie inside the file or is larger than
  // `capacity`, else the bytes read.
  int64_t ReadAudioChunk(int track, int chunk, int bytesPerFrame, void* buffer, int64_t capacity);

 private:
  struct Stored {
    int64_t offset;
    int64_t size;  // bytes
  };
  // A run of sample frames: `before` frames into the stored chunk that
  // starts at `chunkOffset`.
  struct Run {
    int64_t chunkOffset;
    int64_t before;
    int64_t samples;
  };
  struct Video {
    uint32_t code = 0;
    int depth = 0;
    int width = 0, height = 0;
    int fields = 0, detail = 0;
    int aspectWidth = 0, aspectHeight = 0;
    int timeScale = 0, firstDuration = 0;
    std::vector<Stored> frames;
  };
  struct Audio {
    uint32_t code = 0;
    int channels = 0, sampleRate = 0;
    int64_t length = 0;
    std::vector<Run> chunks;
  };

  PnMovieReader() = default;
  static std::unique_ptr<PnMovieReader> OpenNative(const std::string& path);
  bool Demux();
  bool Inside(int64_t offset, int64_t bytes) const;
  // Where a chunk's bytes lie: false when not inside the file.
  bool ChunkBytes(int track, int chunk, int bytesPerFrame, int64_t& offset, int64_t& bytes) const;
  bool ReadAt(int64_t offset, void* buffer, int64_t bytes) const;
  const Video* VideoTrack(int track) const;
  const Audio* AudioTrack(int track) const;

  std::string path_;
  std::string complaints_;
  int fd_ = -1;
  int64_t fileSize_ = 0;
  std::vector<Video> video_;
  std::vector<Audio> audio_;
};

// The queries the movie handler knows the library by, answered by the reader.
void quicktime_frame_rate2(const PnMovieReader* file, int track, int* timeScale,
                           int* frameDuration);
int lqt_get_audio_chunk_count(const PnMovieReader* file, int track);
int lqt_get_audio_sample_count(const PnMovieReader* file, int track, int chunk);
