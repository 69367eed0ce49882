// PnMediaWAV: uncompressed WAV audio, one clip as up to 16 mono or stereo
// tracks, one file per track (name.wav, name_A2.wav, name_A3.wav ...), in
// 16-, 24- or 32-bit integer PCM or 32-bit float at 48 or 96 kHz. Each track
// file may carry the clip's PnFileMetaData as a 4096-byte trailer after the
// data chunk. It has no video. The image-sequence engine keeps a clip's
// audio side files through it.
#pragma once

#include <cstdint>
#include <memory>

#include <string>

#include "foundation/pn_file_room.h"
#include "media/pn_media_file_base.h"
#include "media/pn_media_path.h"

class PnMediaWAV : public PnMediaFileBase {
 public:
  static constexpr int kMaxTracks = 16;
  static constexpr int kNumWriteFormats = 16;

  PnMediaWAV();
  ~PnMediaWAV() override;

  int32_t PnMediaFileID() override;

  // Reading: path in search mode (openAudio non-zero) is the clip name
  // without extension, looked for in audioFolder; otherwise the one track
  // file.
  PnErr OpenMediaFile(const void* path, uint8_t openAudio, const void* audioFolder,
                      PnMediaReadFormat* format, int32_t access, int32_t fileFlags,
                      int32_t openFlags, uint8_t wide) override;
  PnErr ReadAudioSample(PnAudioReadFormat* request) override;
  PnErr GetMediaReadFormat(PnMediaReadFormat* format) override;
  PnErr ReadFrameMetaData(int32_t frame, PnFrameMetaData* meta) override;
  PnErr ReadFileMetaData(PnFileMetaData* meta) override;
  // Merges into the metadata of a clip open for reading (a later
  // ReadFileMetaData returns it); nothing is written to any file, so the
  // result is always -2.
  PnErr WriteFileMetaData(PnFileMetaData* meta) override;
  PnErr QuietFile(uint8_t reopen) override;
  // Nothing to reset: 0.
  PnErr ResetMediaProp(int32_t unused) override;

  // Writing: name is the clip name; the tracks go into audioFolder.
  // startText and folder are not used. Each track file is written whole:
  // it takes its name at Close, once complete. An existing file of a
  // track's name is replaced then when the access mode is open-or-create
  // (bit 1), and refused here otherwise.
  PnErr CreateMediaFile(const void* name, const void* startText, const void* folder,
                        const void* audioFolder, PnMediaWriteFormat* format, int32_t access,
                        int32_t fileFlags, uint8_t wide) override;
  // A write the disk has no room for is refused before any of it is
  // written, and so is every later one: the tracks end where they stand,
  // and Close finishes them with what they hold. Room is held for every
  // track ahead of its samples (and for its trailer) where the file system
  // holds room for files; elsewhere a write that fails for lack of room is
  // taken back from its track, which ends as it stood before it.
  PnErr WriteAudioSample(PnAudioWriteFormat* request) override;
  // Writing: holds room on the disk for `bytes` more samples of every
  // track, beyond what each holds, and for finishing the tracks. 0, or
  // kPnErrFailure with the full disk noted; the writes the room was held
  // for before go on either way. A caller that writes its pictures
  // elsewhere asks for the room of a picture's sound before it writes the
  // picture, so that no picture is kept without its sound.
  PnErr HoldRoom(int64_t bytes);
  PnErr GetMediaWriteFormat(PnMediaWriteFormat* format) override;
  // Writing: completes the track files and puts them in place; after a
  // write that failed for another reason than room they are given up
  // instead and the result is -2.
  PnErr Close() override;
  // Closes a clip open for writing without finishing it: its track files
  // are given up (an older file of their names stays as it was). Any
  // other clip is closed as by Close.
  PnErr Abandon();
  PnErr DeleteLastCreateFile() override;
  PnErr DeleteLastOpenFile() override;

  // A WAV file has no pictures: 2 for a read, -2 for a write; "None" for
  // the name of the video file; "wav" written as the image extension but
  // -1 answered.
  PnErr ReadImageFrame(PnImageReadFormat* request) override;
  PnErr WriteImageFrame(PnImageWriteFormat* request) override;
  PnErr GetVideoFileName(wchar_t* text) override;
  PnErr GetVideoFileName(char* text) override;
  PnErr GetMediaImageExtension(char* text) override;
  PnErr GetMediaImageExtension(wchar_t* text) override;

  // The tracks.
  int64_t GetTotalSamples(int32_t track) override;
  int64_t GetTotalAudioFrames(int32_t track, PnTimeBase base) override;
  PnErr GetAudioChannelDescription(int32_t track, int32_t channel, char* text) override;
  PnErr GetAudioChannelDescription(int32_t track, int32_t channel, wchar_t* text) override;
  PnErr GetAudioFileName(int32_t track, wchar_t* text) override;
  PnErr GetAudioFileName(int32_t track, char* text) override;
  void* GetAudioFileHandle(int32_t track) override;

  // What it writes.
  PnErr GetMediaWriteTypeDescription(PnMediaWriteTypeDescription* out) override;
  int32_t GetNumAudioWriteFormats() override;
  PnErr GetAudioWriteFormatDescription(int32_t index, PnAudioWriteFormatDescription* out) override;
  int32_t GetMaxAudioWriteTracks(int32_t audioFormatIndex) override;
  int32_t GetNumAudioWriteChannels(int32_t audioFormatIndex) override;
  PnErr GetMetaDataWriteDescription(PnMetaDataWriteDescription* out) override;

  // Sample frames that lie before video frame `frame` at a frame rate of
  // timeScale / timeRate, following the five-frame cadences of the NTSC
  // rates. 96 kHz doubles every count.
  static int64_t SampleFramesBefore(int64_t frame, uint32_t timeScale, uint32_t timeRate,
                                    bool rate96k);
  // The most bytes of one track's sound one video frame at timeScale /
  // timeRate holds (rounded up, a sample frame to spare).
  static int64_t BytesPerFrameAtMost(const PnAudioFormatInfo& audio, uint32_t timeScale,
                                     uint32_t timeRate);
  // The file name of a clip's track (0 to kMaxTracks - 1): name.wav for the
  // first, name_A2.wav, name_A3.wav ... for the others.
  static std::string TrackFileName(const std::string& clipName, int track);

 private:
  struct Track {
    PnMediaPath path;  // kept after Close for the delete operations
    PnFile file;
    PnPendingFile pending;      // writing: the file until it is whole
    PnFileRoom room;            // writing: held ahead of the samples
    uint64_t bytesWritten = 0;  // writing
    uint64_t position = 0;      // reading: where the file stands
    uint64_t dataStart = 0;
    uint64_t dataEnd = 0;  // reading: end of the samples, inside the file
    int64_t sampleFrames = 0;
    int32_t lastFrame = kNoFrame;
    uint32_t lastScale = kNoRate;
    uint32_t lastRate = kNoRate;
  };
  static constexpr int32_t kNoFrame = -10;
  static constexpr uint32_t kNoRate = static_cast<uint32_t>(-10);

  // What one track file's header says.
  struct Header {
    uint32_t code = 0;
    const char* name = "";
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t bits = 0;
    uint32_t blockAlign = 0;
    uint64_t dataStart = 0;
    uint64_t dataEnd = 0;
  };

  void ForgetClip();
  template <typename Char>
  PnErr DescribeChannel(int32_t track, int32_t channel, Char* text) const;
  // folder/name.wav, or folder/name_A<suffix>.wav for a suffix above 0.
  PnMediaPath TrackPath(const PnMediaPath& folder, const PnMediaPath& name, int suffix) const;
  PnErr OpenTrack(int track, const PnMediaPath& path);
  static bool ParseHeader(PnFile& file, Header& header);
  void ReadTrailer();
  PnErr CloseWriting();
  // Takes back what a failed write left of itself at the end of a track.
  static void CutBack(Track& track);
  PnErr CloseReading();
  PnErr DeleteFiles();

  std::unique_ptr<PnMediaReadFormat> read_;
  std::unique_ptr<PnMediaWriteFormat> write_;
  bool openRead_ = false;
  bool openWrite_ = false;
  bool audioValid_ = false;
  bool wide_ = false;
  Track tracks_[kMaxTracks];
  int32_t trackCount_ = 0;
  int32_t writeCalls_ = 0;
  bool writeFailed_ = false;  // writing stopped at a failed write
  // Writing stopped where the disk had no more room: the tracks are kept.
  bool diskFull_ = false;
};

// The WAV track header for an audio block: 44 bytes for 16-bit samples
// (plain PCM format chunk), 68 for the others (extensible format chunk).
// The RIFF and data sizes are those of dataBytes of samples, clamped to
// 32 bits. Returns the header size.
int PnBuildWavHeader(const PnAudioFormatInfo& audio, uint64_t dataBytes, uint8_t header[68]);
