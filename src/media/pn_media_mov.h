// PnMediaMOV: QuickTime movies. Writes one video track of frames stored
// already encoded (uncompressed RGB and YUV layouts as they are, DV25, DV50
// and DVCPRO HD through the DV encoder), up to 16 PCM audio tracks inside
// the movie and a time-code track; reads such movies (and DV, PCM and
// uncompressed movies of other programs) back. Movies are written through
// the movie library (PnQtMovie, qt_adapter.h) and read through FFmpeg's
// movie demuxer (PnMovieReader, movie_reader.h).
//
// Media types of CreateMediaFile: 1 a movie with only its video track, 2 a
// movie with only audio tracks, 4 and 8 video and audio tracks in the movie.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dv/dv_codec.h"
#include "frame/pn_image_convert.h"
#include "foundation/pn_file_room.h"
#include "media/pn_media_file_base.h"
#include "media/movie_reader.h"
#include "media/pn_media_path.h"
#include "media/qt_adapter.h"

class CUtilDynamicCineform;

class PnMediaMOV : public PnMediaFileBase {
 public:
  static constexpr int kMaxTracks = 16;
  static constexpr int kNumAudioFormats = 16;
  static constexpr int kCodedFrameBytes = 1 << 20;
  static constexpr int kCineformFrameBytes = 4 << 20;
  static constexpr int kChunkBufferBytes = 1 << 20;

  PnMediaMOV();
  ~PnMediaMOV() override;

  // 1: a movie.
  int32_t PnMediaFileID() override;

  // Reading (pn_media_mov_read.cpp).
  PnErr OpenMediaFile(const void* path, uint8_t openAudio, const void* audioFolder,
                      PnMediaReadFormat* format, int32_t access, int32_t fileFlags,
                      int32_t openFlags, uint8_t wide) override;
  PnErr ReadImageFrame(PnImageReadFormat* request) override;
  PnErr ReadAudioSample(PnAudioReadFormat* request) override;
  // The record cleared and -2: the movie's time code is not read back.
  PnErr ReadFrameMetaData(int32_t frame, PnFrameMetaData* meta) override;
  PnErr ReadFileMetaData(PnFileMetaData* meta) override;
  PnErr GetMediaReadFormat(PnMediaReadFormat* format) override;
  PnErr GetAudioChannelDescription(int32_t track, int32_t channel, char* text) override;
  PnErr GetAudioChannelDescription(int32_t track, int32_t channel, wchar_t* text) override;
  int64_t GetTotalAudioFrames(int32_t track, PnTimeBase base) override;
  // 0 closes the movie, non-zero opens it again as it was opened.
  PnErr QuietFile(uint8_t reopen) override;
  // Nothing to reset: 0.
  PnErr ResetMediaProp(int32_t unused) override;

  // Writing.
  PnErr CreateMediaFile(const void* name, const void* startText, const void* folder,
                        const void* audioFolder, PnMediaWriteFormat* format, int32_t access,
                        int32_t fileFlags, uint8_t wide) override;
  PnErr WriteImageFrame(PnImageWriteFormat* request) override;
  PnErr WriteAudioSample(PnAudioWriteFormat* request) override;
  // 0: a frame's time code travels inside its write request.
  PnErr WriteFrameMetaData(PnFrameMetaData* meta) override;
  // -2: the movie takes its metadata at create only.
  PnErr WriteFileMetaData(PnFileMetaData* meta) override;
  PnErr GetMediaWriteFormat(PnMediaWriteFormat* format) override;
  // 0 once frame `frame` is written, -2 before.
  PnErr IsAsyncWriteComplete(int32_t frame) override;
  PnErr Close() override;

  int32_t GetTotalFrames() override;
  int64_t GetTotalSamples(int32_t track) override;
  // The movie's path; the wide form names only a movie given a wide path.
  PnErr GetVideoFileName(wchar_t* text) override;
  PnErr GetVideoFileName(char* text) override;
  void* GetVideoFileHandle() override;
  // Empty: the sound has no file of its own.
  PnErr GetAudioFileName(int32_t track, wchar_t* text) override;
  PnErr GetAudioFileName(int32_t track, char* text) override;
  PnErr DeleteLastCreateFile() override;
  PnErr DeleteLastOpenFile() override;
  PnErr GetMediaWriteTypeDescription(PnMediaWriteTypeDescription* out) override;
  int32_t GetNumImageWriteFormats() override;
  PnErr GetImageWriteFormatDescription(int32_t index, PnImageWriteFormatDescription* out) override;
  int32_t GetNumAudioWriteFormats() override;
  PnErr GetAudioWriteFormatDescription(int32_t index, PnAudioWriteFormatDescription* out) override;
  int32_t GetMaxAudioWriteTracks(int32_t audioFormatIndex) override;
  int32_t GetNumAudioWriteChannels(int32_t audioFormatIndex) override;
  int32_t CanWriteMetaData() override;
  PnErr GetMetaDataWriteDescription(PnMetaDataWriteDescription* out) override;

  // The frame rate a create keeps for the movie (exact NTSC pairs stay as
  // they are); exposed for tests.
  static void NormaliseRate(uint32_t& timeScale, uint32_t& timeRate);

 private:
  void Reset();
  template <typename Char>
  PnErr DescribeChannel(int32_t track, int32_t channel, Char* text) const;
  // The parts of a create: the completed image and sound blocks of the
  // write format (refusals before anything is made), then the movie under
  // its temporary name with its tracks (given up again on a failure).
  PnErr SetUpVideo(const PnImageFormatInfo& image);
  PnErr SetUpAudio(const PnAudioFormatInfo& audio);
  PnErr StartMovie();
  PnErr AddTracks();
  PnErr OpenMovieForRead();
  PnErr FillReadFormat();
  // Fetches frame `frame` into `target` (decoded for DV and CineForm).
  PnErr FetchFrame(int32_t frame, uint8_t* target, int32_t targetSize, int32_t pitch, int32_t width,
                   int32_t height);
  PnErr StoreFrame(const uint8_t* source, int32_t sourcePitch, bool precompressed,
                   int32_t sourceSize, bool fullRaster);
  int BytesPerFrame(int track) const;
  // Notes that the movie library failed to write (the system's error
  // number as it left it) and stops the writing.
  void WriteFailed(int osError);
  // Whether `bytes` more can go into the movie and leave room on its disk
  // to finish it (the index grows with every frame). The room is held for
  // the movie's file ahead of the library's writes where the file system
  // can hold it, so that a disk another program fills never fails a write
  // inside the library. When there is no room, the disk is noted as full
  // and the writing stops before anything of the write is made: the movie
  // is then finished at Close with what it holds.
  bool RoomFor(int64_t bytes);
  // The sound of one frame, every track, rounded up: a picture is only
  // begun with room for its sound too.
  int64_t SoundBytesPerFrame() const;
  PnErr ReadChunk(int track, int chunk);

  // Open state.
  bool openRead_ = false;
  bool openWrite_ = false;
  bool hasVideo_ = false;
  bool hasAudio_ = false;
  int32_t framesWritten_ = 0;
  std::unique_ptr<PnQtMovie> movie_;       // writing
  std::unique_ptr<PnMovieReader> reader_;  // reading
  PnMediaReadFormat read_{};
  PnMediaWriteFormat write_{};
  uint32_t timeScale_ = 0, timeRate_ = 0;
  bool fiftyHertz_ = false;
  uint32_t storedCode_ = 0;

  // Last open or create, kept for QuietFile and the delete operations.
  PnMediaPath moviePath_;
  // Writing: the movie is made under a temporary name beside moviePath_
  // and takes its name at Close, once complete; a failed write stops the
  // writing and the movie is given up at Close.
  PnPendingFile moviePending_;
  bool writeFailed_ = false;
  bool diskFull_ = false;        // the writing stopped with room left to finish
  int64_t bytesHandedOver_ = 0;  // frame and sound bytes given to the library
  PnFileRoom room_;              // held for the movie's file
  PnMediaPath openAudioFolder_;
  uint8_t openAudio_ = 0;
  int32_t openAccess_ = 0, openFileFlags_ = 0, openFlags_ = 0;
  bool lastWasCreate_ = false;

  // Codecs and their buffers.
  DVEncoderHandle dvEncoder_ = nullptr;
  DVDecoderHandle dvDecoder_ = nullptr;
  std::unique_ptr<CUtilDynamicCineform> cineform_;
  std::vector<uint8_t> coded_;
  std::vector<uint8_t> convert_;
  PnImageConvert converter_;

  // Audio reading: per track the byte start of each chunk, the read
  // positions, and the chunk held in the chunk buffer.
  std::vector<std::vector<uint64_t>> chunkStarts_;
  uint64_t audioPositions_[kMaxTracks] = {};
  std::vector<uint8_t> chunk_;
  int chunkTrack_ = -1, chunkIndex_ = -1;
  int64_t chunkBytes_ = 0;

  PnAudioWriteFormatDescription audioFormats_[kNumAudioFormats]{};
};
