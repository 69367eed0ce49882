// The image-sequence engine. PnMediaSeq turns a single-image file format
// into clips: it names the numbered frame files, finds the rest of a
// sequence from any one of its files, reads and writes frames through a
// ring of five reusable file handles, keeps the clip's audio in WAV side
// files (PnMediaWAV) and writes the clip side-car (".qor", PnDataQOR) that
// carries pixel aspect, frame rate, field order and the clip metadata.
//
// Names. A created clip's first file is
//   folder "/" name "_" startText "." extension
// ("000000" without a start text; no "/" is added when the folder ends in
// one or is empty). Frame n of the clip is the first file's name with its
// number replaced by startCounter + n, written with as many digits as the
// number run has, and more when the number needs them: the run widens and
// nothing before it is ever overwritten (clip_999999 is followed by
// clip_1000000). A start text above 990000 keeps its name for the first
// file and counts the later frames from 900000. The side-car is the first
// file's name with the extension ".qor".
//
// Writing a new format: derive the handler from PnMediaSeqHandler (below),
// which supplies every PnMediaFileBase operation that is not about pixels
// and the create/open/close sequence; the handler supplies the hooks and
// its own WriteImageFrame and ReadImageFrame, built on the frame helpers of
// PnMediaSeq (SeqWriteFrame, SeqOpenFrameForRead, SeqDeliverFrame ...).
// Its row in pn_media_registry.inc gives it its name and extension and
// makes it known to the exporter, the output modules and the media cache.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pn_file_room.h"
#include "media/pn_media_file_base.h"
#include "media/pn_media_path.h"
#include "media/pn_media_registry.h"

class PnMediaWAV;

class PnMediaSeq : public PnMediaFileBase {
 public:
  static constexpr int kRingSize = 5;

  // format: the handler's row of the registry; its extension names the
  // frame files.
  explicit PnMediaSeq(const PnMediaFormat& format);

  // What every sequence answers alike. The clip as read or written:
  PnErr GetMediaReadFormat(PnMediaReadFormat* format) override;
  PnErr GetMediaWriteFormat(PnMediaWriteFormat* format) override;
  int32_t GetTotalFrames() override;
  PnErr ReadFrameMetaData(int32_t frame, PnFrameMetaData* meta) override;
  PnErr ReadFileMetaData(PnFileMetaData* meta) override;
  // Updates the metadata of a clip open for reading and its side-car.
  PnErr WriteFileMetaData(PnFileMetaData* meta) override;
  // 0: a frame's time code travels inside its write request.
  PnErr WriteFrameMetaData(PnFrameMetaData* meta) override;
  // Drops the sound of a clip open for reading and makes it one frame.
  PnErr ResetMediaProp(int32_t unused) override;
  PnErr QuietFile(uint8_t reopen) override;
  // The first frame file, its name and handle.
  PnErr GetVideoFileName(wchar_t* text) override;
  PnErr GetVideoFileName(char* text) override;
  void* GetVideoFileHandle() override;
  // Deletes the first frame file, its side-car and the audio files.
  PnErr DeleteLastCreateFile() override;
  // Deletes every frame file found at open, the side-car and the audio files.
  PnErr DeleteLastOpenFile() override;
  PnErr GetMediaWriteTypeDescription(PnMediaWriteTypeDescription* out) override;

  // The sound lies in WAV side files (PnMediaWAV): these answer as it does,
  // for its files, its formats and its extension.
  PnErr ReadAudioSample(PnAudioReadFormat* request) override;
  PnErr WriteAudioSample(PnAudioWriteFormat* request) override;
  int64_t GetTotalSamples(int32_t track) override;
  int64_t GetTotalAudioFrames(int32_t track, PnTimeBase base) override;
  PnErr GetAudioChannelDescription(int32_t track, int32_t channel, char* text) override;
  PnErr GetAudioChannelDescription(int32_t track, int32_t channel, wchar_t* text) override;
  PnErr GetAudioFileName(int32_t track, wchar_t* text) override;
  PnErr GetAudioFileName(int32_t track, char* text) override;
  void* GetAudioFileHandle(int32_t track) override;
  int32_t GetNumAudioWriteFormats() override;
  PnErr GetAudioWriteFormatDescription(int32_t index, PnAudioWriteFormatDescription* out) override;
  int32_t GetMaxAudioWriteTracks(int32_t index) override;
  int32_t GetNumAudioWriteChannels(int32_t index) override;
  PnErr GetMediaAudioExtension(char* text) override;
  PnErr GetMediaAudioExtension(wchar_t* text) override;

  // The engine's part of OpenMediaFile, called once the handler has read
  // the first file's header into its read-format copy (SeqReadFormat()):
  // finds the rest of the sequence and its sound.
  PnErr OpenMediaSeq(const void* path, uint8_t openAudio, const void* audioFolder,
                     PnMediaReadFormat* format, int32_t access, int32_t fileFlags,
                     int32_t openFlags, uint8_t wide);
  // Closes the clip; after writing at least one frame, writes the side-car.
  // The clip is closed whatever the result; a side-car, audio file or frame
  // file that could not be finished makes it non-zero. After a failed
  // write nothing more is written: the audio files and the side-car are
  // given up, the frames already written whole stay.
  PnErr CloseSeq();
  // The engine's part of CreateMediaFile, called once the handler has
  // checked the pixel format and completed the image block of its write
  // format copy (SeqWriteFormat()).
  PnErr CreateMediaSeq(const void* name, const void* startText, const void* folder,
                       const void* audioFolder, PnMediaWriteFormat* format, int32_t access,
                       int32_t fileFlags, uint8_t wide);
  // Finds the sequence the opened file belongs to: the run of numbered
  // names from its own number on, up to the first name nothing stands at.
  // A name that holds something no picture can be read from (a pipe, a
  // folder, a file that does not open) is a frame of the clip all the same,
  // which its reads then fail on: the clip does not end there unseen.
  // single: the file alone.
  PnErr FindSeq(const void* path, uint8_t wide, uint8_t single, int32_t frameCount);
  // The side-car of a clip whose first file (or any file) is `frame`: its
  // name with the extension ".qor". The one rule every format names
  // side-cars by.
  static PnMediaPath SideCarOf(const PnMediaPath& frame) { return frame.WithExtension(".qor"); }
  // Forgets the clip: names, flags, counters, audio handler. Returns 1.
  int32_t ResetVariables();

  // Writing behind. A capture hands its frames one after another and a new
  // frame file costs the disk more time than the capture has per frame;
  // two files written at once keep up where one does not. With write
  // behind on, a frame whose whole file image lies in the caller's buffer
  // (header room and pixels) and that goes to a ring file of its own (not
  // the first frame, not named by the caller, not kept open) is written on
  // a worker thread and stays in flight while the caller goes on: the next
  // such frame's worker starts before the call settles the one before it,
  // so two files are written at once and at most one frame is in flight
  // between calls. The caller keeps a frame's buffer untouched until it is
  // settled: by the next frame's call, FinishWrites or the close. Settling
  // puts the frames in place in order, on the caller's thread; a frame
  // whose write failed is given up with every frame after it and ends the
  // writing, as a failed frame always does, its failure reported by the
  // call that settles it.
  // All the bookkeeping (names, ring, counts, the disk-room check, putting
  // files in place) stays on the caller's thread; a worker only writes and
  // closes the one file it alone holds, and hands back its result.
  void SetWriteBehind(bool on) { writeBehind_ = on; }
  // Frames handed on whose file is still being written: 0 or 1.
  int32_t FramesInFlight() const { return inFlight_ ? 1 : 0; }
  // Waits for the frame in flight and puts it in place: 0, or the result
  // of its write (the writing then ends, its failure noted on this
  // thread). 0 when nothing is in flight.
  PnErr FinishWrites();

 protected:
  ~PnMediaSeq() override;

  // ---- for the handlers ----
  bool SeqOpenForReading() const { return openRead_; }
  bool SeqOpenForWriting() const { return openWrite_; }
  bool SeqHasVideo() const { return hasVideo_; }
  // The handler's copies of the clip's formats; null when not open.
  PnMediaReadFormat* SeqReadFormat() { return read_.get(); }
  PnMediaWriteFormat* SeqWriteFormat() { return write_.get(); }
  // Allocates a cleared copy (10003 when memory runs out).
  PnErr SeqAllocReadFormat();
  PnErr SeqAllocWriteFormat();
  void SeqFreeFormats();
  PnFile& SeqBaseFile() { return baseFile_; }
  const PnMediaPath& SeqBasePath() const { return base_; }
  int32_t SeqFramesWritten() const { return framesWritten_; }
  // The file flags every later frame file is opened with.
  int32_t& SeqFileFlags() { return fileFlags_; }
  void SeqSetKeepOpen(int32_t fileFlags) { keepOpen_ = (fileFlags & kPnFileKeepOpen) != 0; }

  // Takes a first frame's time code as the clip's start time code (the
  // side-car stores it). Does nothing after the first frame.
  void SeqTakeFirstTimeCode(const PnFrameMetaData& frame);
  // A request that already is a whole frame file of the clip (format,
  // size, rows, orientation, offset = header bytes, size = file bytes).
  static bool SeqIsCompleteImage(const PnImageWriteFormat& request, const PnImageFormatInfo& clip);
  // Where to build a frame file image of `size` bytes: the caller's output
  // buffer when it is exactly that size, else the engine's own, zeroed
  // when made and kept for the clip's later frames.
  uint8_t* SeqImageBuffer(const PnImageWriteFormat& request, uint32_t size);
  // Converts the request's pixels into the clip's geometry at dst (fit with
  // aspect kept, flipped when orientations differ, black around): 0 or the
  // converter's result; 1 when the source does not lie inside its buffer.
  static PnErr SeqConvertSource(PnImageWriteFormat& request, const PnImageFormatInfo& clip,
                                uint32_t dstFormat, uint8_t* dst);
  // Writes one frame file (header bytes then pixel bytes) to the file the
  // request goes to: the first frame without explicit name into the base
  // file, every other frame through the ring under its own name. Each
  // frame file is written whole (PnPendingFile): it appears under its name
  // once all of it is written. Counts the frame when the write succeeded;
  // returns the file layer's result. After a failed write the clip takes
  // no more frames or sound.
  // callerPixels: the pixels lie in the caller's buffer, not the engine's,
  // so the frame may be written behind (SetWriteBehind).
  PnErr SeqWriteFrame(const PnImageWriteFormat& request, const void* header, uint32_t headerBytes,
                      const void* pixels, uint32_t pixelBytes, bool callerPixels = false);
  // The frame number to read (beyond the clip or negative: frame 0).
  int32_t SeqClampFrame(int32_t frame) const;
  // Opens frame `frame` for reading (a ring slot, or the base file at its
  // start for a clip without numbers). A file that does not open gives the
  // file layer's result, its reason noted (pn_failure.h); the ring still
  // advances.
  PnErr SeqOpenFrameForRead(int32_t frame, PnFile*& file);
  // Closes a ring file unless keep open, and advances the ring.
  void SeqEndFrameRead(PnFile* file);
  // Delivers the frame of an open frame file: unconverted when the request
  // asks for the clip's own format, size, rows and orientation (a raw
  // region of rows, or the whole file with the data offset reported), else
  // converted from `sourceFormat` pixels at dataOffset into the request's
  // destination. A raw-region request with -1 in its rectangle only
  // reports the frame's geometry.
  PnErr SeqDeliverFrame(PnFile& file, PnImageReadFormat& request, const PnImageFormatInfo& clip,
                        uint32_t sourceFormat, uint64_t dataOffset, uint32_t bytesPerPixel);
  // The same for a frame whose pixels are already in memory (length bytes,
  // rows of the clip's bytes per row from the start): decoded frames.
  PnErr SeqDeliverFrame(const uint8_t* pixels, uint64_t length, PnImageReadFormat& request,
                        const PnImageFormatInfo& clip, uint32_t sourceFormat,
                        uint32_t bytesPerPixel);
  // Whether a later frame file's header (parsed into frame) fits the clip:
  // same pixel format, size, row length and orientation, and no more file
  // bytes than the clip's first file allows.
  static bool SeqFrameMatches(const PnImageFormatInfo& frame, const PnImageFormatInfo& clip);
  // The answer for frame `frame`, open as `file`, when its file holds no
  // whole picture of the clip's size and format (it is empty, cut short,
  // of another picture or no such file at all): the reason noted with the
  // file's name (pn_failure.h), and 100000. A frame the reader cannot give
  // is never passed off as a picture: the caller shows something else in
  // its place and can say which frame it was.
  PnErr SeqUnreadableFrame(int32_t frame, PnFile& file);
  // Writes one frame file: the header (headerLen bytes) at the start and
  // the request's pixels converted to dstFormat at the clip's header bytes,
  // rows of the clip's bytes per row, the rest zero; a request that already
  // is a whole frame file gets the header in front of its pixels.
  PnErr SeqWriteImage(PnImageWriteFormat& request, const PnImageFormatInfo& clip,
                      const uint8_t* header, uint32_t headerLen, uint32_t dstFormat);
  // Fills frame rate, field order and clip metadata from the side-car at
  // path when it opens (true); leaves the clip as it is otherwise.
  static bool SeqReadSideCar(const PnMediaPath& path, PnMediaReadFormat& clip);
  // Sets in a read format what a frame file's header does not tell: field
  // order, pixel aspect and frame rate unknown (the side-car may tell them
  // later), reserved values -1, stored pixels per row 0, not compressed.
  static void SeqMarkUnknowns(PnMediaReadFormat& clip);
  // A work buffer of at least size bytes (the request's scratch when big
  // enough); null when memory runs out.
  uint8_t* SeqScratch(PnImageReadFormat& request, uint64_t size);

 private:
  struct FrameSource;
  PnErr DeliverFrame(const FrameSource& source, PnImageReadFormat& request,
                     const PnImageFormatInfo& clip, uint32_t sourceFormat, uint64_t dataOffset,
                     uint32_t bytesPerPixel);
  PnMediaPath FramePath(int64_t number) const;
  // The file frame `frame` of an open clip is read from.
  PnMediaPath FrameFilePath(int32_t frame) const;
  PnMediaPath SideCarPath() const { return SideCarOf(base_); }
  PnErr WriteSideCar();
  PnErr DeleteAudio(bool created);
  void CloseRing(PnErr* result);
  struct InFlight;
  PnErr WriteBehind(PnFile& file, PnPendingFile& pending, const void* header, uint32_t headerBytes,
                    const void* pixels, uint32_t pixelBytes);
  int64_t FlightBytes() const;
  // Whether the sound files hold the room for the sound of the next frame
  // and the frame in flight (true without sound, or where no room is held).
  bool SoundRoomHeld();
  int64_t BaseFileEnd();

  std::unique_ptr<PnMediaReadFormat> read_;
  std::unique_ptr<PnMediaWriteFormat> write_;
  int32_t access_ = 0;
  int32_t fileFlags_ = 0;
  PnMediaPath base_;
  PnFile baseFile_;
  PnPendingFile basePending_;  // the first file, made at create, until its frame is in
  PnFileRoom finishRoom_;      // held with the first file for the side-cars
  bool writeFailed_ = false;
  std::unique_ptr<PnMediaWAV> audio_;
  bool openRead_ = false;
  bool openWrite_ = false;
  bool hasVideo_ = false;
  bool hasAudio_ = false;
  PnFile ring_[kRingSize];
  int32_t ringIndex_ = 0;
  const char* extension_;
  int64_t firstNumber_ = -1;
  int64_t startCounter_ = 0;
  int32_t digits_ = 0;
  int32_t framesWritten_ = 0;
  int32_t framesFound_ = 0;
  int32_t lastFrameCount_ = 0;
  bool keepOpen_ = false;
  bool wide_ = false;
  std::vector<uint8_t> imageBuffer_;
  std::vector<uint8_t> scratch_;
  bool writeBehind_ = false;
  // Last, so that it is the first to go: its worker still writes to a
  // ring file.
  std::unique_ptr<InFlight> inFlight_;
};

// The base of every image-sequence handler: PnMediaFileBase answered by the
// engine, with the create, open and close steps every format shares. A
// format supplies the hooks below and its own WriteImageFrame,
// ReadImageFrame and write-format table.
class PnMediaSeqHandler : public PnMediaSeq {
 public:
  // One row of the formats a handler writes.
  struct WriteFormatRow {
    uint32_t pixelFormat;
    const char* name;
    uint32_t orientation;
    uint32_t bits;
  };

  ~PnMediaSeqHandler() override;

  int32_t PnMediaFileID() override;
  // Checks the access mode, opens the path as the base file, lets the
  // handler parse it (ParseFirstFile) and finds the sequence.
  PnErr OpenMediaFile(const void* path, uint8_t openAudio, const void* audioFolder,
                      PnMediaReadFormat* format, int32_t access, int32_t fileFlags,
                      int32_t openFlags, uint8_t wide) override;
  // Copies the caller's write format, lets the handler complete the image
  // block (SetUpWriteImage) and creates the clip through the engine.
  PnErr CreateMediaFile(const void* name, const void* startText, const void* folder,
                        const void* audioFolder, PnMediaWriteFormat* format, int32_t access,
                        int32_t fileFlags, uint8_t wide) override;
  // ReleaseClip, then the engine's close (side-car included).
  PnErr Close() override;
  // From the handler's write-format table.
  int32_t GetNumImageWriteFormats() override;
  PnErr GetImageWriteFormatDescription(int32_t index, PnImageWriteFormatDescription* out) override;
  // What a sequence keeps beside its frames: (0, 0, (1, 0), zero pairs).
  // DPX answers otherwise.
  PnErr GetMetaDataWriteDescription(PnMetaDataWriteDescription* out) override;

 protected:
  // format: the handler's row of the registry (its name, and the
  // extension of its frame files); formats/count: the rows
  // GetImageWriteFormatDescription reports.
  PnMediaSeqHandler(const PnMediaFormat& format, const WriteFormatRow* formats,
                    int32_t formatCount);

  // The read path of every format: 100007 for a destination below the
  // clip's file bytes (unless a raw region is asked for); opens the frame
  // (a file that does not open gives the file layer's result);
  // check(file, dataOffset) looks at the frame's file again, and one that
  // does not hold a picture of the clip's kind fails (SeqUnreadableFrame);
  // deliver(file, dataOffset) gives the result, and a picture it finds cut
  // short or damaged fails the same way. Nothing is read when the clip is
  // not open for reading.
  template <typename Check, typename Deliver>
  PnErr ReadCheckedFrame(PnImageReadFormat* request, Check check, Deliver deliver) {
    if (!SeqOpenForReading() || !request) return kPnErrSuccess;
    const PnImageFormatInfo& clip = SeqReadFormat()->image;
    if (DestinationTooSmall(*request, clip)) return kPnErrBufferTooSmall;
    const int32_t frame = SeqClampFrame(request->frameNumber);
    PnFile* file = nullptr;
    PnErr r = SeqOpenFrameForRead(frame, file);
    if (r != kPnErrSuccess) return r;
    uint64_t dataOffset = 0;
    r = check(*file, dataOffset) ? deliver(*file, dataOffset) : kPnErrVideoFormatNotSupported;
    // What the frame's file holds failed (a read that met its end first
    // included); a request the caller got wrong is no fault of the frame.
    if (r == kPnErrVideoFormatNotSupported || r == kPnErrFailure) SeqUnreadableFrame(frame, *file);
    SeqEndFrameRead(file);
    return r;
  }

  // Completes the image block of a new clip of plain pixel rows, from the
  // write format row of its code and orientation: bits, both names, header
  // bytes, rows of bytesPerPixel x width rounded up to rowAlign bytes, image
  // bytes, and file bytes rounded up to 512. 100000 for a format the
  // handler does not write, an empty picture, a side above maxSide or a
  // file of 2 GiB or more.
  PnErr CompleteWriteImage(PnImageFormatInfo& image, uint32_t bytesPerPixel, uint32_t rowAlign,
                           uint32_t headerBytes, int32_t maxSide) const;

  // The row of the handler's write formats with this code and orientation;
  // null when it writes no such format.
  const WriteFormatRow* FindWriteFormat(uint32_t pixelFormat, uint32_t orientation) const;

  // ---- hooks ----
  // Completes the image block of the clip's write-format copy, which holds
  // the caller's block with its two reserved values set to -1: bits, both
  // names, header bytes, image bytes, stored pixels per row, bytes per row
  // and file bytes. 100000 for a format, orientation or size the handler
  // does not write; 10003 when memory runs out. Also prepares whatever the
  // handler keeps for writing (a header template).
  virtual PnErr SetUpWriteImage(PnMediaWriteFormat& clip) = 0;
  // Whether the clip keeps the caller's PnFileMetaData; a handler that
  // answers false starts the clip with empty metadata, which then holds
  // only the first frame's time code.
  virtual bool TakesWriteMetaData() const { return true; }
  // Reads the header of the file just opened as the base file (positioned
  // at its start) into the clip's read-format copy, and looks for the
  // side-car the handler reads. 0, or the reason the file is refused.
  virtual PnErr ParseFirstFile(PnFile& file, const PnMediaPath& path, PnMediaReadFormat& clip) = 0;
  // Frees what the handler kept for the clip; called by Close and before
  // every open and create.
  virtual void ReleaseClip() {}

 private:
  // A request for a whole frame whose destination cannot hold the clip's
  // file bytes.
  static bool DestinationTooSmall(const PnImageReadFormat& request, const PnImageFormatInfo& clip) {
    return !request.rawRegion && (request.destinationSize < 0 ||
                                  static_cast<uint32_t>(request.destinationSize) < clip.fileBytes);
  }
  // The checks and clean-up before an open or create: 10002 while a clip
  // is open, 1 without a format record.
  PnErr BeginClip(bool haveFormat, int32_t fileFlags);

  const WriteFormatRow* formats_;
  int32_t formatCount_;
};
