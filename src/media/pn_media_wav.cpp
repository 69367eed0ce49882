/*
 * Reads and writes sound as WAV files, one file per track, the later ones marked "_A2", "_A3" and
 * so on. CreateMediaFile makes the files with open-ended sizes, WriteAudioSample appends once
 * HoldRoom has found space for all tracks, and CloseWriting fills in the sizes, adds the metadata
 * trailer and gives the files their names. OpenMediaFile parses the tracks and the trailer, and
 * ReadAudioSample turns a video frame number into a sample position through SampleFramesBefore.
 * Both directions share tracks_, which keeps its paths after closing so that DeleteFiles can find
 * the files.
 */
#include "media/pn_media_wav.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/pn_failure.h"

#include "frame/pn_audio_convert.h"
#include "media/pn_media_io.h"
#include "media/pn_media_metadata.h"
#include "media/pn_media_registry.h"

using namespace pn_media;

namespace {

// The record goes to disk as it lies in memory, so its size and layout are the file format. The
// assertion also backs the fixed offsets 4088 and 4092 in IsTrailer.
constexpr uint32_t kTrailerSize = sizeof(PnFileMetaData);
static_assert(kTrailerSize == 4096);

// The sub-format GUIDs of the extensible format chunk, as stored.
constexpr uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// The first two bytes of the sub-format GUID; with the 14 of kGuidTail they make up its 16.
constexpr uint16_t kGuidPcm = 1;
constexpr uint16_t kGuidFloat = 3;

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagExtensible = 0xFFFE;
// Speaker positions of the channel mask.
constexpr uint32_t kMaskFrontCentre = 0x4;
constexpr uint32_t kMaskFrontLeftRight = 0x3;

struct WriteFormatRow {
  uint32_t code;
  const char* name;
  uint32_t channels;
  uint32_t rate;
  uint32_t bits;
};

// The order of the rows is computed with, not searched: CreateMediaFile takes 8 for 96 kHz, plus 4
// for stereo, plus the CodeColumn. 24-bit stereo at 96 kHz is 8 + 4 + 1 = 13. A new row in the
// middle would give clips the wrong name.
constexpr WriteFormatRow kWriteFormats[PnMediaWAV::kNumWriteFormats] = {
    {kPnAudio16au, "48kHz 16-bit PCM Mono", 1, 48000, 16},
    {kPnAudio24au, "48kHz 24-bit PCM Mono", 1, 48000, 24},
    {kPnAudio32au, "48kHz 32-bit PCM Mono", 1, 48000, 32},
    {kPnAudio32af, "48kHz 32-bit Float Mono", 1, 48000, 32},
    {kPnAudio16au, "48kHz 16-bit PCM Stereo", 2, 48000, 16},
    {kPnAudio24au, "48kHz 24-bit PCM Stereo", 2, 48000, 24},
    {kPnAudio32au, "48kHz 32-bit PCM Stereo", 2, 48000, 32},
    {kPnAudio32af, "48kHz 32-bit Float Stereo", 2, 48000, 32},
    {kPnAudio16au, "96kHz 16-bit PCM Mono", 1, 96000, 16},
    {kPnAudio24au, "96kHz 24-bit PCM Mono", 1, 96000, 24},
    {kPnAudio32au, "96kHz 32-bit PCM Mono", 1, 96000, 32},
    {kPnAudio32af, "96kHz 32-bit Float Mono", 1, 96000, 32},
    {kPnAudio16au, "96kHz 16-bit PCM Stereo", 2, 96000, 16},
    {kPnAudio24au, "96kHz 24-bit PCM Stereo", 2, 96000, 24},
    {kPnAudio32au, "96kHz 32-bit PCM Stereo", 2, 96000, 32},
    {kPnAudio32af, "96kHz 32-bit Float Stereo", 2, 96000, 32},
};

// The bits each code is written with; 0 for codes we do not write.
uint32_t BitsOfCode(uint32_t code) {
  if (code == kPnAudio16au) return 16;
  if (code == kPnAudio24au) return 24;
  if (code == kPnAudio32au || code == kPnAudio32af) return 32;
  return 0;
}

// Place of a code within its group of four rows in kWriteFormats. An unknown code would also give
// 3, the float column, so BitsOfCode must have accepted it first.
int CodeColumn(uint32_t code) {
  return code == kPnAudio16au ? 0 : code == kPnAudio24au ? 1 : code == kPnAudio32au ? 2 : 3;
}

// How far room is held ahead of a track's samples, so that holding it is
// rare: seconds of sound.
constexpr int64_t kHoldAhead = 1 << 20;

// The version opens the record, and size and marker fill its last 8 bytes. All three have to
// match, which makes it unlikely that samples at the end of a file pass for a trailer. Both
// layouts of the record are recognised by this test; ReadTrailer tells them apart.
bool IsTrailer(const uint8_t* p) {
  return GetLE32(p) == kPnFileMetaDataVersion && GetLE32(p + 4088) == kPnFileMetaDataSize &&
         GetLE32(p + 4092) == kPnFileMetaDataMarker;
}

// Takes a trailer in the older layout, whose fields sat at their natural
// alignment, into the current record.
void ConvertOldTrailer(const uint8_t* old, PnFileMetaData& meta) {
  // Fields without a row in the table stay zero, and the record gets a current header instead of
  // the old one.
  std::memset(&meta, 0, sizeof meta);
  PnSetFileMetaDataHeader(&meta);
  uint8_t* cur = reinterpret_cast<uint8_t*>(&meta);
  struct Move {
    // Byte offsets in the old and the current record, and the bytes to move. The current fields
    // are packed: the single byte at 36 was followed by three bytes of padding, so the next field
    // moves from 40 to 35.
    uint16_t from, to, size;
  };
  static constexpr Move kMoves[] = {
      // clang-format off
      {4, 4, 4},       {112, 107, 32},  {24, 22, 4},     {28, 26, 4},    {32, 30, 4},
      {36, 34, 1},     {40, 35, 4},     {44, 39, 4},     {408, 403, 18}, {428, 421, 4},
      {432, 425, 4},   {436, 429, 18},  {456, 447, 4},   {460, 451, 4},  {464, 455, 40},
      {504, 495, 40},  {544, 535, 256}, {800, 791, 4},
      // clang-format on
  };
  // Copied as bytes because targets such as 35 and 39 are not aligned for a 4-byte access.
  for (const Move& m : kMoves) std::memcpy(cur + m.to, old + m.from, m.size);
}

}  // namespace

// Writes the header for dataBytes of samples and returns its length: 12 + 8 + 16 + 8 = 44 bytes
// for 16-bit sound, 68 with the 40-byte extensible format chunk used for the other depths. The
// buffer must have room for 68 in both cases, since all of it is cleared. Sizes beyond 32 bits are
// held at UINT32_MAX. CreateMediaFile relies on that for its provisional header, and CloseWriting
// takes the final sizes from here.
int PnBuildWavHeader(const PnAudioFormatInfo& audio, uint64_t dataBytes, uint8_t header[68]) {
  const bool plain = audio.bits == 16;
  const uint32_t fmtSize = plain ? 16 : 40;
  const uint32_t headerSize = 12 + 8 + fmtSize + 8;
  // Bytes of one sample frame, all channels together: 24 * 2 / 8 = 6 for 24-bit stereo, which
  // makes 6 * 48000 = 288000 bytes per second below.
  const uint32_t blockAlign = audio.bits * audio.channels / 8;
  const uint32_t rate = static_cast<uint32_t>(audio.sampleRate);
  std::memset(header, 0, 68);
  std::memcpy(header, "RIFF", 4);
  PutLE32(header + 4,
          static_cast<uint32_t>(std::min<uint64_t>(headerSize - 8 + dataBytes, UINT32_MAX)));
  std::memcpy(header + 8, "WAVE", 4);
  std::memcpy(header + 12, "fmt ", 4);
  PutLE32(header + 16, fmtSize);
  uint8_t* f = header + 20;
  PutLE16(f, plain ? kTagPcm : kTagExtensible);
  PutLE16(f + 2, static_cast<uint16_t>(audio.channels));
  PutLE32(f + 4, rate);
  PutLE32(f + 8, blockAlign * rate);
  PutLE16(f + 12, static_cast<uint16_t>(blockAlign));
  PutLE16(f + 14, static_cast<uint16_t>(audio.bits));
  if (!plain) {
    // Length of the extension: the 40-byte chunk less the 18 bytes up to and including this field.
    PutLE16(f + 16, 22);
    PutLE16(f + 18, static_cast<uint16_t>(audio.bits));
    PutLE32(f + 20, audio.channels == 1 ? kMaskFrontCentre : kMaskFrontLeftRight);
    PutLE16(f + 24, audio.audioFormat == kPnAudio32af ? kGuidFloat : kGuidPcm);
    std::memcpy(f + 26, kGuidTail, sizeof kGuidTail);
  }
  uint8_t* d = header + 20 + fmtSize;
  std::memcpy(d, "data", 4);
  PutLE32(d + 4, static_cast<uint32_t>(std::min<uint64_t>(dataBytes, UINT32_MAX)));
  return static_cast<int>(headerSize);
}

PnMediaWAV::PnMediaWAV() : PnMediaFileBase(&PnMediaFormatOf(PnMediaFormatId::WAV)) {}

PN_MEDIA_FACTORY(WAV, PnMediaWAV)

PnMediaWAV::~PnMediaWAV() { Close(); }

// Returns the object to its unused state, including the track paths. The closing functions do not
// call it, because the paths must outlive them for DeleteFiles; the next create or open clears
// them.
void PnMediaWAV::ForgetClip() {
  read_.reset();
  write_.reset();
  for (Track& t : tracks_) t = Track();
  trackCount_ = 0;
  writeCalls_ = 0;
  writeFailed_ = diskFull_ = false;
  openRead_ = openWrite_ = audioValid_ = false;
}

// Here track counts from 0 while the number in the name counts from 1: track 0 has no suffix,
// track 1 gets "_A2". CreateMediaFile gives TrackPath numbers that follow the same rule.
std::string PnMediaWAV::TrackFileName(const std::string& clipName, int track) {
  std::string name = clipName;
  if (track > 0) name += "_A" + std::to_string(track + 1);
  return name + "." + PnMediaFormatOf(PnMediaFormatId::WAV).Extension();
}

// An upper bound for sizing buffers: the samples of a frame rounded up, plus one. At 48 kHz and
// 30000/1001 a frame has 1601.6 samples, so the result is 1602 + 1 = 1603 sample frames, or 6412
// bytes in 16-bit stereo. SampleFramesBefore gives such a frame 1601 or 1602. A zero timeScale
// returns 0 instead of dividing by it.
int64_t PnMediaWAV::BytesPerFrameAtMost(const PnAudioFormatInfo& audio, uint32_t timeScale,
                                        uint32_t timeRate) {
  if (timeScale == 0) return 0;
  const double samples = std::ceil(double(audio.sampleRate) * timeRate / timeScale) + 1;
  return int64_t(samples) * int64_t(audio.bytesPerSampleFrame);
}

// The suffix is the number to print after "_A", not a track index; 0 or less prints none. Creating
// and opening both build their names here, so a change affects which existing files are found.
PnMediaPath PnMediaWAV::TrackPath(const PnMediaPath& folder, const PnMediaPath& name,
                                  int suffix) const {
  PnMediaPath path(nullptr, wide_);
  path.Append(folder);
  // An empty folder leaves the name as it is (relative or complete).
  if (!path.Empty() && path.At(path.Length() - 1) != U'/') path.Append("/");
  path.Append(name);
  if (suffix > 0) {
    char text[16];
    std::snprintf(text, sizeof text, "_A%d", suffix);
    path.Append(text);
  }
  path.Append(".");
  path.Append(RowExtension());
  return path;
}

// ---- creating and writing ----

PnErr PnMediaWAV::CreateMediaFile(const void* name, const void*, const void*,
                                  const void* audioFolder, PnMediaWriteFormat* format,
                                  int32_t access, int32_t fileFlags, uint8_t wide) {
  // Refused before ForgetClip runs, which would otherwise drop the tracks of a clip still open.
  if (openRead_ || openWrite_) return kPnErrHandleAlreadyOpen;
  if (!format) return kPnErrInvalidParameter;
  ForgetClip();
  write_.reset(new (std::nothrow) PnMediaWriteFormat());
  if (!write_) return kPnErrOutOfMemory;
  wide_ = wide != 0;
  if (!(access & (kPnAccessOpenAlways | kPnAccessCreateNew))) {
    write_.reset();  // nothing asked to be created
    return kPnErrSuccess;
  }
  PnMediaWriteFormat& w = *write_;
  w.mediaType = format->mediaType;
  w.metaData = format->metaData;
  w.timeScale = format->timeScale;
  w.timeRate = format->timeRate;
  if (w.mediaType != kPnMediaAudio) {
    write_.reset();
    return kPnErrInvalidParameter;
  }
  w.audio = format->audio;
  PnAudioFormatInfo& a = w.audio;
  const uint32_t bits = BitsOfCode(a.audioFormat);
  // The code and the bit depth have to agree, as later steps use either one: the header's layout
  // follows from the bits, its sub-format from the code.
  if (!bits || a.bits != bits || (a.channels != 1 && a.channels != 2) || a.bigEndian ||
      (a.sampleRate != 48000.0f && a.sampleRate != 96000.0f)) {
    write_.reset();
    return kPnErrAudioDataNotSupported;
  }
  const uint32_t tracks = a.tracks;
  // A request for 0 tracks makes one, and one for too many is cut to kMaxTracks. The caller learns
  // the number through format->audio at the end.
  a.tracks = std::clamp<uint32_t>(tracks, 1, kMaxTracks);
  a.bytesPerSampleFrame = a.bits * a.channels / 8;
  const int row =
      (a.sampleRate == 48000.0f ? 0 : 8) + (a.channels == 2 ? 4 : 0) + CodeColumn(a.audioFormat);
  SetNames(a.name, a.wideName, kPnMediaNameChars, kWriteFormats[row].name);

  // The sizes stay at their largest until Close, so a file cut short by a
  // crash still reads to its end.
  uint8_t header[68];
  const int headerSize = PnBuildWavHeader(a, UINT32_MAX, header);
  const PnMediaPath folder(audioFolder, wide_);
  const PnMediaPath clip(name, wide_);
  PnErr result = kPnErrSuccess;
  int made = 0;
  // After a break, made is the number of files to undo. A file that could not be begun is not
  // counted; one whose header failed is, through the extra increment.
  for (; made < static_cast<int>(a.tracks); ++made) {
    Track& t = tracks_[made];
    // The second track, index 1, gets the number 2, so "_A1" is not written.
    t.path = TrackPath(folder, clip, made == 0 ? 0 : made + 1);
    if (t.path.BeginWhole(t.pending, t.file, access, fileFlags | kPnFileWrite | kPnFileRead) != 0) {
      result = kPnErrCreateAudioFile;
      break;
    }
    if (t.file.WritePnFile(header, headerSize, nullptr) != 0) {
      result = kPnErrCreateAudioFile;
      ++made;  // this file was made and must go again
      break;
    }
    t.dataStart = static_cast<uint64_t>(headerSize);
  }
  if (result != kPnErrSuccess) {
    // One failed track takes back the files made before it, so that no partial set of tracks is
    // left behind.
    for (int i = 0; i < made; ++i) {
      tracks_[i].file.ClosePnFile();
      tracks_[i].pending.Discard();
    }
    ForgetClip();
    return result;
  }
  trackCount_ = static_cast<int32_t>(a.tracks);
  openWrite_ = true;
  audioValid_ = true;
  format->audio = a;
  return kPnErrSuccess;
}

PnErr PnMediaWAV::WriteAudioSample(PnAudioWriteFormat* request) {
  if (!openWrite_ || !audioValid_ || !request) return kPnErrInvalidParameter;
  // The counter rises only after a successful write, so the time code can be taken only until the
  // first samples are in. It goes into the clip's metadata, which CloseWriting appends to each
  // track.
  if (writeCalls_ == 0 && (request->frameMetaData.flags & kPnFrameMetaTimeCode))
    PnMediaTakeTimeCode(request->frameMetaData, write_->metaData);
  const int32_t t = request->track;
  if (t < 0 || t >= trackCount_) return kPnErrInvalidParameter;
  if (request->byteCount < 0 || (request->byteCount > 0 && !request->samples))
    return kPnErrInvalidParameter;
  Track& track = tracks_[t];
  // Once writeFailed_ or diskFull_ is set, further writes to any track fail until a new clip
  // begins.
  if (!track.file.GetPnFileHandle() || writeFailed_ || diskFull_) return kPnErrFailure;
  // Every track's room at once: a disk that fills ends all tracks at the
  // same sound, not one a write behind the others.
  if (HoldRoom(request->byteCount) != kPnErrSuccess) {
    diskFull_ = true;
    return kPnErrFailure;
  }
  if (track.file.WritePnFile(request->samples, request->byteCount, nullptr) != 0) {
    // Saved at once, because the calls inside CutBack can change errno before PnIsNoRoom looks at
    // it.
    const int error = errno;
    // Part of the block may have reached the disk. Cutting it off keeps the file's length at
    // dataStart + bytesWritten, on which the sizes written at Close depend.
    CutBack(track);
    // Nothing more is written. A disk without room keeps what the tracks
    // hold; any other failure gives the files up at Close.
    if (PnIsNoRoom(error)) {
      diskFull_ = true;
    } else {
      writeFailed_ = true;
    }
    return kPnErrFailure;
  }
  ++writeCalls_;
  // Counts whole successful writes only; the final header, CutBack and HoldRoom all work from this
  // number.
  track.bytesWritten += static_cast<uint64_t>(request->byteCount);
  return kPnErrSuccess;
}

// Asks for room for this many more bytes on each track, whichever one is about to be written, and
// for the trailer at the end. Only a definite lack of room is an error; where room cannot be held
// for another reason, writing goes on.
PnErr PnMediaWAV::HoldRoom(int64_t bytes) {
  if (!openWrite_) return kPnErrInvalidParameter;
  for (int i = 0; i < trackCount_; ++i) {
    Track& t = tracks_[i];
    // With a 44-byte header, 192000 bytes written and 6408 to come, the track must reach 44 +
    // 192000 + 6408 + 4096 = 202548. A negative byte count is taken as 0.
    const int64_t end =
        int64_t(t.dataStart + t.bytesWritten) + std::max<int64_t>(0, bytes) + int64_t(kTrailerSize);
    if (t.room.HoldTo(t.file, end, kHoldAhead) == PnFileRoom::Hold::kNoRoom) {
      PnNoteFileFailure(PnFileStep::kWrite, t.room.OsError(), t.pending.FinalPath());
      return kPnErrFailure;
    }
  }
  return kPnErrSuccess;
}

// Shortens the file to the samples that were written completely and puts the position there. An
// interrupted truncation is tried again; other errors are not reported.
void PnMediaWAV::CutBack(Track& track) {
  const int fd = PnFileDescriptor(track.file.GetPnFileHandle());
  const off_t end = static_cast<off_t>(track.dataStart + track.bytesWritten);
  if (fd < 0) return;
  while (::ftruncate(fd, end) != 0 && errno == EINTR) {
  }
  ::lseek(fd, end, SEEK_SET);
}

// Finishes the tracks one by one, so that a failure in one does not keep the others from being
// closed and named. After writeFailed_ the whole clip is given up, but after diskFull_ the files
// are completed with the samples they hold.
PnErr PnMediaWAV::CloseWriting() {
  if (writeFailed_) {
    Abandon();
    return kPnErrFailure;
  }
  PnErr result = kPnErrSuccess;
  // Keeps the first error while the loop carries on with the remaining tracks.
  const auto keep = [&result](PnErr r) {
    if (r != kPnErrSuccess && result == kPnErrSuccess) result = r;
  };
  PnFileMetaData& meta = write_->metaData;
  if (meta.flags) PnSetFileMetaDataHeader(&meta);  // so that our reader takes it back
  for (int i = 0; i < trackCount_; ++i) {
    Track& t = tracks_[i];
    uint8_t header[68];
    // Built anew for each track, since tracks may hold different amounts of sound. Only size
    // fields are copied from it: the RIFF size at 4, the format chunk's size at 16 and the data
    // size in the 4 bytes before the samples, at 40 or 64. None of them counts the trailer.
    PnBuildWavHeader(write_->audio, t.bytesWritten, header);
    PnErr r = kPnErrSuccess;
    if (WriteAt(t.file, 4, header + 4, 4) != 0 || WriteAt(t.file, 16, header + 16, 4) != 0 ||
        WriteAt(t.file, t.dataStart - 4, header + t.dataStart - 4, 4) != 0)
      r = kPnErrFailure;
    // The metadata trailer follows the samples. A disk without room for it
    // (where no room could be held) keeps the samples without it.
    if (r == kPnErrSuccess && meta.flags &&
        (t.file.SeekPnFile(0, 0, 0, kPnSeekEnd) != 0 ||
         t.file.WritePnFile(&meta, kTrailerSize, nullptr) != 0)) {
      if (PnIsNoRoom(errno)) {
        // Takes away a partly written trailer. The result becomes a failure, but r stays a
        // success, so the file is still given its name below.
        CutBack(t);
        keep(kPnErrFailure);
      } else {
        r = kPnErrFailure;
      }
    }
    // Has to come before the close, as it works on the open file.
    t.room.GiveBack(t.file);
    const PnErr closed = t.file.ClosePnFile();
    if (r == kPnErrSuccess) r = closed;
    // Whole: the file takes its name; otherwise it goes.
    if (r == kPnErrSuccess) r = t.pending.Place();
    if (r != kPnErrSuccess) t.pending.Discard();
    keep(r);
  }
  read_.reset();
  write_.reset();
  openWrite_ = audioValid_ = false;
  return result;
}

// Gives up the clip being written and removes its files. The destructor calls Close, which
// completes the files instead, so a clip that is not wanted must be abandoned before that. With
// nothing being written this is the same as Close.
PnErr PnMediaWAV::Abandon() {
  if (!openWrite_) return Close();
  for (int i = 0; i < trackCount_; ++i) {
    tracks_[i].file.ClosePnFile();
    tracks_[i].pending.Discard();
  }
  read_.reset();
  write_.reset();
  openWrite_ = audioValid_ = false;
  return kPnErrSuccess;
}

// ---- opening and reading ----

bool PnMediaWAV::ParseHeader(PnFile& file, Header& h) {
  // Fills h and returns true only for sound this class can play: 48 or 96 kHz, one or two
  // channels, 16-bit PCM in the plain form, 24-bit PCM, 32-bit PCM or 32-bit float in the
  // extensible form. The reads up to the end of the format chunk follow on from each other, so
  // that chunk must come first, at byte 12.
  const uint64_t length = FileLength(file);
  uint8_t riff[12];
  if (ReadAt(file, 0, riff, 12) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return false;
  uint8_t chunk[8];
  if (file.ReadPnFile(chunk, 8, nullptr) != 0 || std::memcmp(chunk, "fmt ", 4) != 0) return false;
  const uint32_t fmtSize = GetLE32(chunk + 4);
  // Also keeps the read below within the 40 bytes of f. The 18-byte form differs from the 16-byte
  // one by a length field and is treated alike.
  if (fmtSize != 16 && fmtSize != 18 && fmtSize != 40) return false;
  uint8_t f[40];
  if (file.ReadPnFile(f, static_cast<int>(fmtSize), nullptr) != 0) return false;
  const uint16_t tag = GetLE16(f);
  h.channels = GetLE16(f + 2);
  h.rate = GetLE32(f + 4);
  h.blockAlign = GetLE16(f + 12);
  h.bits = GetLE16(f + 14);
  if ((h.channels != 1 && h.channels != 2) || (h.rate != 48000 && h.rate != 96000)) return false;
  const bool k48 = h.rate == 48000;
  if (fmtSize != 40) {
    if (tag != kTagPcm || h.bits != 16) return false;
    h.code = kPnAudio16au;
    h.name = k48 ? "48kHz 16-bit PCM" : "96kHz 16-bit PCM";
  } else {
    if (tag != kTagExtensible || (h.bits != 24 && h.bits != 32)) return false;
    const uint16_t sub = GetLE16(f + 24);
    if (std::memcmp(f + 26, kGuidTail, sizeof kGuidTail) != 0) return false;
    // Float with 24 bits fits neither branch and is refused.
    if (sub == kGuidFloat && h.bits == 32) {
      h.code = kPnAudio32af;
      h.name = k48 ? "48kHz 32-bit Float" : "96kHz 32-bit Float";
    } else if (sub == kGuidPcm) {
      h.code = h.bits == 32 ? kPnAudio32au : kPnAudio24au;
      h.name = h.bits == 32 ? (k48 ? "48kHz 32-bit PCM" : "96kHz 32-bit PCM")
                            : (k48 ? "48kHz 24-bit PCM" : "96kHz 24-bit PCM");
    } else {
      return false;
    }
  }
  // The block must be whole samples of every channel: it divides the data
  // into sample frames.
  if (h.blockAlign != h.bits / 8 * h.channels) return false;
  // The samples follow in the "data" chunk. Chunks in between (the
  // "fact" chunk that tools write for float samples, "LIST" text) are
  // stepped over, as long as they lie inside the file.
  uint64_t at = 12 + 8 + fmtSize;
  // Gives up after 64 chunks without "data", so that a file made of tiny chunks does not keep the
  // loop busy.
  for (int chunks = 0;; ++chunks) {
    if (chunks == 64 || at + 8 > length || ReadAt(file, at, chunk, 8) != 0) return false;
    at += 8;
    if (std::memcmp(chunk, "data", 4) == 0) break;
    // Chunks start at even positions: one of 7 bytes is followed by a padding byte, so 8 are
    // skipped.
    at += GetLE32(chunk + 4) + (GetLE32(chunk + 4) & 1);
  }
  h.dataStart = at;
  uint64_t dataSize = GetLE32(chunk + 4);
  // The samples end where the header says, but never past the file, nor
  // inside a metadata trailer that follows them.
  uint64_t limit = length - h.dataStart;
  // The tail is read only if the stated samples reach into the last 4096 bytes. A properly closed
  // file with 192000 bytes from 44 on and a trailer is 196140 long; its samples end at 192044,
  // just where the tail begins, and the read is saved. With the open-ended size of an unfinished
  // header the tail is looked at, and a trailer found there is left out of the sound.
  if (h.dataStart + dataSize > length - std::min<uint64_t>(length, kTrailerSize) &&
      limit >= kTrailerSize) {
    uint8_t tail[kTrailerSize];
    if (ReadAt(file, length - kTrailerSize, tail, kTrailerSize) == 0 && IsTrailer(tail))
      limit -= kTrailerSize;
  }
  dataSize = std::min(dataSize, limit);
  h.dataEnd = h.dataStart + dataSize;
  // At least one whole sample frame is required, so an empty file does not open.
  return dataSize / h.blockAlign > 0;
}

// Opens and checks one track and leaves it at its first sample. A file that cannot be opened and
// one that is not acceptable give different errors; OpenMediaFile tries "_A1" only after the first
// kind. On failure the file is closed and the track's path stays empty.
PnErr PnMediaWAV::OpenTrack(int index, const PnMediaPath& path) {
  Track& t = tracks_[index];
  if (path.Open(t.file, kPnOpenExisting, kPnFileRead) != 0) return kPnErrOpenAudioFile;
  Header h;
  if (!ParseHeader(t.file, h)) {
    t.file.ClosePnFile();
    return kPnErrFailure;
  }
  PnAudioFormatInfo& a = read_->audio;
  // The first track sets the clip's format and the later ones must match it, because read_ has one
  // audio block for all. Their lengths may differ.
  if (index == 0) {
    a.audioFormat = h.code;
    SetNames(a.name, a.wideName, kPnMediaNameChars, h.name);
    a.channels = h.channels;
    a.sampleRate = static_cast<float>(h.rate);
    a.bits = h.bits;
    a.bigEndian = 0;
    a.bytesPerSampleFrame = h.blockAlign;
  } else if (h.code != a.audioFormat || h.channels != a.channels ||
             static_cast<float>(h.rate) != a.sampleRate || h.bits != a.bits ||
             h.blockAlign != a.bytesPerSampleFrame) {
    t.file.ClosePnFile();
    return kPnErrFailure;
  }
  t.path = path;
  t.dataStart = h.dataStart;
  t.dataEnd = h.dataEnd;
  t.position = h.dataStart;
  t.sampleFrames = static_cast<int64_t>((h.dataEnd - h.dataStart) / h.blockAlign);
  if (SeekTo(t.file, t.position) != 0) {
    t.file.ClosePnFile();
    return kPnErrFailure;
  }
  return kPnErrSuccess;
}

// Without openAudio, path names one complete file and audioFolder is not used. With it, path is a
// name without extension, looked up in audioFolder, and the files of further tracks are opened as
// far as their numbers go on. The files found must fit together, and one is enough for success.
PnErr PnMediaWAV::OpenMediaFile(const void* path, uint8_t openAudio, const void* audioFolder,
                                PnMediaReadFormat* format, int32_t access, int32_t, int32_t,
                                uint8_t wide) {
  if (openRead_ || openWrite_) return kPnErrHandleAlreadyOpen;
  if (!format) return kPnErrInvalidParameter;
  ForgetClip();
  read_.reset(new (std::nothrow) PnMediaReadFormat());
  if (!read_) return kPnErrOutOfMemory;
  wide_ = wide != 0;
  if (!(access & kPnAccessOpenExisting) || !path) {
    ForgetClip();
    return kPnErrOpenAudioFile;
  }
  read_->mediaType = kPnMediaAudio;
  read_->timeScale = read_->timeRate = UINT32_MAX;

  int found = 0;
  if (!openAudio) {
    if (OpenTrack(0, PnMediaPath(path, wide_)) == kPnErrSuccess) found = 1;
  } else {
    const PnMediaPath folder(audioFolder, wide_);
    PnMediaPath name(path, wide_);
    // A name that already ends in "_A" and a digit is the first track of
    // its run: the later tracks count on from that digit.
    const size_t len = name.Length();
    const bool numbered = len >= 3 && name.At(len - 3) == U'_' && name.At(len - 2) == U'A' &&
                          name.At(len - 1) >= U'0' && name.At(len - 1) <= U'9';
    int next;  // the "_A" number of the second track
    if (numbered) {
      // For "take_A3" the first track is that file itself; the name is then cut to "take" and the
      // search goes on with "take_A4". After a 9 comes "_A10".
      next = static_cast<int>(name.At(len - 1) - U'0') + 1;
      if (OpenTrack(0, TrackPath(folder, name, 0)) == kPnErrSuccess) found = 1;
      name.Truncate(len - 3);
    } else {
      next = 2;
      const PnErr first = OpenTrack(0, TrackPath(folder, name, 0));
      if (first == kPnErrSuccess)
        found = 1;
      else if (first == kPnErrOpenAudioFile &&
               OpenTrack(0, TrackPath(folder, name, 1)) == kPnErrSuccess)
        found = 1;  // name_A1.wav stands for a missing name.wav
    }
    // Ends at the first number that is missing or does not match, so files after a gap are not
    // found.
    while (found > 0 && found < kMaxTracks &&
           OpenTrack(found, TrackPath(folder, name, next)) == kPnErrSuccess) {
      ++found;
      ++next;
    }
  }
  if (found == 0) {
    ForgetClip();
    return kPnErrOpenAudioFile;
  }
  trackCount_ = found;
  read_->audio.tracks = static_cast<uint32_t>(found);
  for (int i = 0; i < found; ++i) read_->audioLengths[i] = tracks_[i].sampleFrames;
  // Must be set before ReadTrailer, because QuietFile does nothing while the clip does not count
  // as open.
  openRead_ = true;
  audioValid_ = true;
  ReadTrailer();
  *format = *read_;
  return kPnErrSuccess;
}

// Takes the metadata from the first track only. The tracks' own files are closed meanwhile, and
// QuietFile puts each back at its stored position afterwards. Without a trailer the metadata stays
// as it is.
void PnMediaWAV::ReadTrailer() {
  QuietFile(0);
  PnFile f;
  uint8_t tail[kTrailerSize];
  if (tracks_[0].path.Open(f, kPnOpenExisting, kPnFileRead) == 0) {
    const uint64_t length = FileLength(f);
    // The trailer must lie wholly behind the start of the samples, so a very short file is not
    // searched.
    if (length >= tracks_[0].dataStart + kTrailerSize &&
        ReadAt(f, length - kTrailerSize, tail, kTrailerSize) == 0 && IsTrailer(tail)) {
      const auto* host = tail + offsetof(PnFileMetaData, hostMetaData);
      // The host part has a version and size of its own at the place where the current layout
      // keeps it. If they are not there, the record is in the older layout and is converted.
      if (GetLE32(host) == kPnHostMetaDataVersion && GetLE32(host + 4) == kPnHostMetaDataSize)
        std::memcpy(&read_->metaData, tail, kTrailerSize);
      else
        ConvertOldTrailer(tail, read_->metaData);
    }
    f.ClosePnFile();
  }
  QuietFile(1);
}

PnErr PnMediaWAV::ReadAudioSample(PnAudioReadFormat* request) {
  if (!openRead_ || !audioValid_ || !request) return kPnErrSuccess;
  const int32_t index = request->track;
  if (index < 0 || index >= trackCount_) return kPnErrInvalidParameter;
  Track& t = tracks_[index];
  if (!t.file.GetPnFileHandle()) return kPnErrInvalidParameter;
  if (request->destinationSize < 0 || (request->destinationSize > 0 && !request->destination))
    return kPnErrInvalidParameter;
  uint8_t* dst = request->destination;
  const uint64_t want = static_cast<uint64_t>(request->destinationSize);
  // A failed read still fills the buffer with silence, so the caller does not play what was in it
  // before.
  const auto fail = [&] {
    if (want) std::memset(dst, 0, want);
    t.lastFrame = kNoFrame;  // the position is unknown now: the next read seeks
    return kPnErrFailure;
  };
  // The same frame number means another position in a new time base, so reading on from the last
  // frame is no longer valid.
  if (request->timeScale != t.lastScale || request->timeRate != t.lastRate) {
    t.lastScale = request->timeScale;
    t.lastRate = request->timeRate;
    t.lastFrame = kNoFrame;
  }
  const int32_t frame = request->frame;
  if (frame < -1) return fail();
  // The frame after the last one is read from where that read ended, without a seek. For the sound
  // to stay in step, the caller must therefore ask for each frame's own number of samples. Frame
  // -1 reads on in any case.
  if (frame != -1 && !(t.lastFrame != kNoFrame && frame == t.lastFrame + 1)) {
    const int64_t before = SampleFramesBefore(frame, request->timeScale, request->timeRate,
                                              read_->audio.sampleRate == 96000.0f);
    // Frame 3 at 30000/1001 has 4805 sample frames before it at 48 kHz; in 16-bit stereo behind a
    // 44-byte header that is 44 + 4 * 4805 = 19264.
    const uint64_t offset =
        t.dataStart + read_->audio.bytesPerSampleFrame * static_cast<uint64_t>(before);
    if (offset > t.dataEnd || SeekTo(t.file, offset) != 0) return fail();
    t.position = offset;
  }
  // Only the samples are read: a request that runs past them gets silence
  // for the rest, one that starts past them fails.
  const uint64_t available = t.position < t.dataEnd ? t.dataEnd - t.position : 0;
  const uint64_t count = std::min(want, available);
  if (want && !count) return fail();
  if (count && t.file.ReadPnFile(dst, static_cast<int>(count), nullptr) != 0) return fail();
  if (count < want) std::memset(dst + count, 0, want - count);
  t.position += count;
  // A read with -1 counts as the next frame if the last one is known, so asking for the following
  // number afterwards still needs no seek.
  if (frame >= 0)
    t.lastFrame = frame;
  else if (t.lastFrame != kNoFrame)
    ++t.lastFrame;  // read on: the frame after the last one
  return kPnErrSuccess;
}

// Number of sample frames before video frame f at scale/rate frames per second. Where a frame has
// a whole number of samples this is a product; otherwise a pattern of five frames repeats. At 48
// kHz and 30000/1001, frame 7 is one full five and 2 more: 8008 + 3203 = 11211. Negative frames
// give 0.
int64_t PnMediaWAV::SampleFramesBefore(int64_t f, uint32_t scale, uint32_t rate, bool k96) {
  struct Row {
    uint32_t scale, rate;
    // Not zero in linear rows; 0 sends the row to perFive and steps.
    int64_t perFrame;  // linear rows
    int64_t perFive;   // cadence rows
    // Samples before each frame of the five, summed up, not the length of each frame.
    int64_t steps[5];
  };
  static constexpr Row kRows48[] = {
      {15000, 1000, 3200, 0, {}},
      {15000, 1001, 0, 16016, {0, 3204, 6407, 9610, 12813}},
      {24000, 1000, 2000, 0, {}},
      {24000, 1001, 2002, 0, {}},
      {25000, 1000, 1920, 0, {}},
      {30000, 1000, 1600, 0, {}},
      {30000, 1001, 0, 8008, {0, 1602, 3203, 4805, 6406}},
      {50000, 1000, 960, 0, {}},
      {60000, 1000, 800, 0, {}},
  };
  // For rates without a row of their own, 60000/1001 among them: 800.8 samples per frame, 4004 in
  // five.
  static constexpr int64_t kOther48[5] = {0, 800, 1601, 2402, 3203};
  static constexpr int64_t kSteps96[3][5] = {
      {0, 6408, 12815, 19222, 25629},  // 15000/1001
      {0, 3204, 6407, 9610, 12813},    // 30000/1001
      {0, 1602, 3203, 4805, 6406},     // the others
  };
  if (f < 0) return 0;
  const int64_t mul = k96 ? 2 : 1;
  const int64_t fives = f / 5;
  const int64_t rest = f % 5;
  // A rate given in other units (25/1 for 25000/1000) is the same row.
  for (const Row& r : kRows48) {
    // Compares the fractions by cross-multiplying: 25/1 fits 25000/1000 since 25 * 1000 = 1 *
    // 25000. The products need 64 bits.
    if (static_cast<uint64_t>(scale) * r.rate != static_cast<uint64_t>(rate) * r.scale) continue;
    if (r.perFrame) return r.perFrame * mul * f;
    // The 96 kHz steps are not twice those of 48 kHz, because rounding falls differently: 3203
    // becomes 6407, not 6406. Only two rows have a cadence, so testing for 15000 is enough; a
    // third would need its own steps here.
    const int64_t* steps = !k96 ? r.steps : r.scale == 15000 ? kSteps96[0] : kSteps96[1];
    return r.perFive * mul * fives + steps[rest];
  }
  const int64_t* steps = k96 ? kSteps96[2] : kOther48;
  return 4004 * mul * fives + steps[rest];
}

// Closes the remaining tracks even after an error and returns the first one. The paths stay in
// tracks_.
PnErr PnMediaWAV::CloseReading() {
  PnErr result = kPnErrSuccess;
  for (int i = 0; i < trackCount_; ++i)
    if (tracks_[i].file.GetPnFileHandle()) {
      const PnErr r = tracks_[i].file.ClosePnFile();
      if (result == kPnErrSuccess) result = r;
    }
  read_.reset();
  openRead_ = audioValid_ = false;
  return result;
}

PnErr PnMediaWAV::Close() {
  if (openWrite_) return CloseWriting();
  if (openRead_) return CloseReading();
  return kPnErrFailure;
}

// With reopen 0 this lets go of the files of a clip being read without closing the clip, and
// otherwise opens them again at their stored positions. In between, ReadAudioSample refuses its
// requests for want of a handle. A track that fails does not stop the others.
PnErr PnMediaWAV::QuietFile(uint8_t reopen) {
  if (!openRead_) return kPnErrFailure;
  PnErr result = kPnErrSuccess;
  for (int i = 0; i < trackCount_; ++i) {
    Track& t = tracks_[i];
    if (!reopen) {
      if (t.file.GetPnFileHandle() && t.file.ClosePnFile() != 0) result = kPnErrFailure;
    } else if (!t.file.GetPnFileHandle()) {
      if (t.path.Open(t.file, kPnOpenExisting, kPnFileRead) != 0 ||
          SeekTo(t.file, t.position) != 0) {
        t.file.ClosePnFile();
        result = kPnErrFailure;
      }
    }
  }
  return result;
}

// ---- metadata ----

PnErr PnMediaWAV::ReadFrameMetaData(int32_t frame, PnFrameMetaData* meta) {
  if (!openRead_) {
    if (meta) std::memset(meta, 0, sizeof *meta);
    return kPnErrFailure;
  }
  return PnMediaFrameTimeCode(read_->metaData, frame, meta);
}

PnErr PnMediaWAV::ReadFileMetaData(PnFileMetaData* meta) {
  if (!meta) return kPnErrInvalidParameter;
  if (openRead_) {
    *meta = read_->metaData;
    return kPnErrSuccess;
  }
  if (openWrite_) {
    *meta = write_->metaData;
    return kPnErrSuccess;
  }
  return kPnErrFailure;
}

PnErr PnMediaWAV::WriteFileMetaData(PnFileMetaData* meta) {
  // Changes only the copy in memory, which ReadFileMetaData returns from then on. Nothing goes to
  // the file, and the caller gets a failure in either case.
  if (openRead_ && meta) PnMergeFileMetaData(&read_->metaData, meta);
  return kPnErrFailure;
}

PnErr PnMediaWAV::GetMediaReadFormat(PnMediaReadFormat* format) {
  if (!format) return kPnErrInvalidParameter;
  if (!read_) {
    std::memset(format, 0, sizeof *format);
    return kPnErrInvalidParameter;
  }
  *format = *read_;
  return kPnErrSuccess;
}

PnErr PnMediaWAV::GetMediaWriteFormat(PnMediaWriteFormat* format) {
  if (!format) return kPnErrInvalidParameter;
  if (!write_) {
    std::memset(format, 0, sizeof *format);
    return kPnErrInvalidParameter;
  }
  *format = *write_;
  return kPnErrSuccess;
}

// ---- deleting ----

PnErr PnMediaWAV::DeleteFiles() {
  // Works on the paths that the last clip left in tracks_, so it has to follow Close and come
  // before the next create or open. Each path is cleared even if its file could not be deleted, so
  // a second call does not try again; finding no path at all is a failure.
  if (openRead_ || openWrite_) return kPnErrFailure;
  bool any = false;
  bool failed = false;
  for (Track& t : tracks_) {
    if (t.path.Empty()) continue;
    any = true;
    if (t.path.Delete() != 0) failed = true;
    t.path = PnMediaPath();
  }
  return any && !failed ? kPnErrSuccess : kPnErrFailure;
}

PnErr PnMediaWAV::DeleteLastCreateFile() { return DeleteFiles(); }
PnErr PnMediaWAV::DeleteLastOpenFile() { return DeleteFiles(); }

// ---- queries ----

int32_t PnMediaWAV::PnMediaFileID() { return kPnMediaIdFile; }
PnErr PnMediaWAV::ReadImageFrame(PnImageReadFormat*) { return kPnErrParameterNotSupported; }
PnErr PnMediaWAV::WriteImageFrame(PnImageWriteFormat*) { return kPnErrFailure; }
PnErr PnMediaWAV::ResetMediaProp(int32_t) { return kPnErrSuccess; }
PnErr PnMediaWAV::GetVideoFileName(wchar_t* text) { return PutText(text, "None"); }
PnErr PnMediaWAV::GetVideoFileName(char* text) { return PutText(text, "None"); }

int64_t PnMediaWAV::GetTotalSamples(int32_t track) {
  if (track < 0 || track >= trackCount_) return 0;
  // While writing, the count comes from the bytes so far: 192000 bytes in 16-bit stereo are 48000
  // sample frames. After closing the result is 0.
  if (openWrite_)
    return static_cast<int64_t>(tracks_[track].bytesWritten / write_->audio.bytesPerSampleFrame);
  if (openRead_) return tracks_[track].sampleFrames;
  return 0;
}

PnErr PnMediaWAV::GetAudioFileName(int32_t track, wchar_t* text) {
  // Checked against the size of the array, not the open state, so names remain available after
  // closing. A track that was not used gives an empty path.
  return PutPath(text, track >= 0 && track < kMaxTracks ? tracks_[track].path : PnMediaPath());
}

PnErr PnMediaWAV::GetAudioFileName(int32_t track, char* text) {
  return PutPath(text, track >= 0 && track < kMaxTracks ? tracks_[track].path : PnMediaPath());
}

void* PnMediaWAV::GetAudioFileHandle(int32_t track) {
  if (track < 0 || track >= kMaxTracks) return nullptr;
  return tracks_[track].file.GetPnFileHandle();
}

template <typename Char>
PnErr PnMediaWAV::DescribeChannel(int32_t track, int32_t channel, Char* text) const {
  // Channels are described only for a clip open for reading; in other cases the count passed on is
  // 0.
  const bool known = openRead_ && audioValid_ && track >= 0 && track < trackCount_;
  return PutChannelDescription(text, known, known ? read_->audio.channels : 0, channel);
}

PnErr PnMediaWAV::GetAudioChannelDescription(int32_t track, int32_t channel, wchar_t* text) {
  return DescribeChannel(track, channel, text);
}

PnErr PnMediaWAV::GetAudioChannelDescription(int32_t track, int32_t channel, char* text) {
  return DescribeChannel(track, channel, text);
}

PnErr PnMediaWAV::GetMediaWriteTypeDescription(PnMediaWriteTypeDescription* out) {
  if (!out) return kPnErrInvalidParameter;
  *out = {0, 1, 0, 0};
  return kPnErrSuccess;
}

int32_t PnMediaWAV::GetNumAudioWriteFormats() { return kNumWriteFormats; }

PnErr PnMediaWAV::GetAudioWriteFormatDescription(int32_t index,
                                                 PnAudioWriteFormatDescription* out) {
  if (!out || index < 0 || index >= kNumWriteFormats) return kPnErrInvalidParameter;
  const WriteFormatRow& r = kWriteFormats[index];
  std::memset(out, 0, sizeof *out);
  out->audioFormat = r.code;
  SetNames(out->name, out->wideName, kPnMediaNameChars, r.name);
  out->channels = r.channels;
  out->sampleRate = static_cast<float>(r.rate);
  out->bits = r.bits;
  out->bigEndian = 0;
  out->maxTracks = kMaxTracks;
  return kPnErrSuccess;
}

int32_t PnMediaWAV::GetMaxAudioWriteTracks(int32_t index) {
  return index >= 0 && index < kNumWriteFormats ? kMaxTracks : 0;
}

int32_t PnMediaWAV::GetNumAudioWriteChannels(int32_t index) {
  return index >= 0 && index < kNumWriteFormats
             ? static_cast<int32_t>(kWriteFormats[index].channels)
             : 1;
}

PnErr PnMediaWAV::GetMetaDataWriteDescription(PnMetaDataWriteDescription* out) {
  return PnMediaDescribeMetaData(PnMetaDataWrites::kNone, out);
}

PnErr PnMediaWAV::GetMediaImageExtension(char* text) {
  // The text is filled in even though the result is an error: kPnErrUnsupportedRequest means the
  // extension was delivered, kPnErrInvalidParameter that it was not.
  return PutText(text, RowExtension()) == kPnErrSuccess ? kPnErrUnsupportedRequest
                                                        : kPnErrInvalidParameter;
}
PnErr PnMediaWAV::GetMediaImageExtension(wchar_t* text) {
  return PutText(text, RowExtension()) == kPnErrSuccess ? kPnErrUnsupportedRequest
                                                        : kPnErrInvalidParameter;
}

int64_t PnMediaWAV::GetTotalAudioFrames(int32_t track, PnTimeBase base) {
  // Unlike GetTotalSamples this gives 0 while writing, since it uses the length found when the
  // track was opened.
  if (track < 0 || track >= trackCount_ || !openRead_) return 0;
  PnAudioConvert cadence;
  // The cadence names the frame rate's numerator "rate" and its
  // denominator "scale".
  return cadence.ConvertSamplesToFrames(static_cast<uint64_t>(tracks_[track].sampleFrames),
                                        read_->audio.sampleRate, static_cast<int>(base.timeScale),
                                        static_cast<int>(base.timeRate));
}
