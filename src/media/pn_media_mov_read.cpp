// The movie handler's read road: opening a movie, describing it, and
// delivering its frames and its PCM audio.
#include <algorithm>
#include <cstring>
#include <new>

#include "frame/dynamic_cineform.h"
#include "frame/pn_audio_convert.h"
#include "hostsdk/four_cc.h"
#include "media/pn_media_io.h"
#include "media/pn_media_mov.h"
#include "media/pn_media_mov_tables.h"

using pn_media::PutText;
using qor::qt::Code;

namespace {

// The CineForm library spells its codes as multi-character constants.
constexpr int32_t Multichar(const char (&s)[5]) { return int32_t(FourCCType(s)); }

// A foreign movie can hold larger chunks than our own; the chunk buffer
// grows for them up to this, larger ones are refused.
constexpr int64_t kMaxChunkBytes = 64ll << 20;

// A table row decides first. The two codes named below count as 10 bits when they have no row, and
// a code known to neither counts as 8.
uint32_t BitsOf(uint32_t internal) {
  if (const auto* row = pn_mov::FindImageFormat(internal)) return row->bits;
  if (internal == PnFourCC("10RG") || internal == PnFourCC("V219")) return 10;
  return 8;
}

}  // namespace

// Refuses while anything is open, before Reset() can touch the open file. It then remembers the
// arguments for QuietFile, has OpenMovieForRead() fill read_, and last makes the decoder that
// FetchFrame() will use. Uncompressed and audio-only movies need no decoder and are done once
// read_ is copied out.
PnErr PnMediaMOV::OpenMediaFile(const void* path, uint8_t openAudio, const void* audioFolder,
                                PnMediaReadFormat* format, int32_t access, int32_t fileFlags,
                                int32_t openFlags, uint8_t wide) {
  if (openRead_ || openWrite_) return kPnErrHandleAlreadyOpen;
  if (!format) return kPnErrInvalidParameter;
  Reset();
  moviePath_ = PnMediaPath(path, wide != 0);
  openAudioFolder_ = PnMediaPath(audioFolder, wide != 0);
  openAudio_ = openAudio;
  openAccess_ = access;
  openFileFlags_ = fileFlags;
  openFlags_ = openFlags;
  // QuietFile does not reopen after a create, so an open has to clear this mark.
  lastWasCreate_ = false;
  if (!(access & kPnAccessOpenExisting) || moviePath_.Empty()) return kPnErrOpenVideoFile;

  PnErr r = OpenMovieForRead();
  if (r != kPnErrSuccess) {
    Reset();
    return r;
  }
  *format = read_;
  // Set before the decoders are made, so that the Close() in the CineForm branch meets a file that
  // counts as open.
  openRead_ = true;

  const uint32_t internal = read_.image.pixelFormat;
  // For DV, coded_ takes one compressed frame at a time. FetchFrame() reads into it and decodes
  // from there into the caller's buffer.
  if (pn_mov::IsDVCode(internal)) {
    coded_.resize(kCodedFrameBytes);
    dvDecoder_ = DVNewDec();
    return dvDecoder_ ? kPnErrSuccess : kPnErrInvalidParameter;
  }
  if (internal == PnFourCC("CFHD")) {
    cineform_ = std::make_unique<CUtilDynamicCineform>();
    if (!cineform_->Open(kCineformDecoderAlt)) {
      // Without the decoder the clip is of no use: a failed open leaves
      // nothing open.
      Close();
      return kPnErrOpenVideoFile;
    }
    coded_.resize(kCineformFrameBytes);
    // The decoder is asked once, here, while it is freshly open.
    stereo3D_ = cineform_->QueryIsStereo3D() ? 1 : 0;
  }
  return kPnErrSuccess;
}

// Opens the reader by the form in which the path was given and needs at least one video or audio
// track. On failure the reader and the flags are left as they are: the caller must Reset().
PnErr PnMediaMOV::OpenMovieForRead() {
  reader_ = moviePath_.IsWide() ? PnMovieReader::Open(moviePath_.Wide().c_str())
                                : PnMovieReader::Open(moviePath_.Narrow().c_str());
  if (!reader_) return kPnErrOpenVideoFile;
  hasVideo_ = reader_->VideoTracks() > 0;
  hasAudio_ = reader_->AudioTracks() > 0;
  if (!hasVideo_ && !hasAudio_) return kPnErrOpenVideoFile;
  return FillReadFormat();
}

// Builds read_ from the movie's headers. The picture comes from video track 0 and the sound format
// from audio track 0, while lengths and chunk tables are taken per track. Needs reader_, hasVideo_
// and hasAudio_ set beforehand, and fills chunkStarts_ for ReadAudioSample() on the way.
PnErr PnMediaMOV::FillReadFormat() {
  PnMediaReadFormat& f = read_;
  f = PnMediaReadFormat{};
  f.mediaType = hasVideo_ && hasAudio_ ? kPnMediaMovieWithAudio
                : hasVideo_            ? kPnMediaVideo
                                       : kPnMediaAudio;
  // All bits set means "no frame rate". It stays so for an audio-only movie or one whose rate is
  // not positive, and ReadAudioSample() tests for it.
  f.timeScale = f.timeRate = 0xFFFFFFFFu;
  if (hasVideo_) {
    // The code as stored is kept beside the internal one, since the DVCPRO HD raster is looked up
    // by it further down. Code and depth together choose the internal layout; 0 means the layout
    // is not known and the open is refused.
    storedCode_ = reader_->VideoCode(0);
    const uint32_t internal = pn_mov::InternalVideoCode(storedCode_, reader_->VideoDepth(0));
    if (!internal) return kPnErrOpenVideoFile;
    PnImageFormatInfo& image = f.image;
    image.pixelFormat = internal;
    image.orientation = kPnTopToBottom;
    int fields = 0, detail = 0;
    // The order counts only for two fields: 2 with detail 14 gives lower first, while 2 with an
    // unlisted detail, or one field with detail 14, gives progressive.
    reader_->GetField(0, &fields, &detail);
    image.fieldOrder = fields == 2 && (detail == 1 || detail == 9)    ? kPnFieldUpperFirst
                       : fields == 2 && (detail == 6 || detail == 14) ? kPnFieldLowerFirst
                                                                      : kPnFieldProgressive;
    image.width = reader_->VideoWidth(0);
    image.height = reader_->VideoHeight(0);
    // A movie's picture is bounded like every image file's, and a DV frame
    // decodes to at most the DVCPRO HD raster: no size a header states
    // makes a reader or its caller allocate without bound.
    if (image.width <= 0 || image.height <= 0 || image.width > pn_media::kMaxImageSide ||
        image.height > pn_media::kMaxImageSide)
      return kPnErrOpenVideoFile;
    if (pn_mov::IsDVCode(internal) && (image.width > 1920 || image.height > 1080))
      return kPnErrOpenVideoFile;
    int pw = 0, ph = 0;
    if (reader_->GetPixelAspect(0, &pw, &ph) && pw > 0 && ph > 0) {
      image.parNum = pw;
      image.parDen = ph;
    } else {
      // -1 in both says that the movie states no usable pixel aspect.
      image.parNum = image.parDen = -1;
    }
    image.reserved[0] = image.reserved[1] = -1;
    image.bits = BitsOf(internal);
    // Two bytes a pixel, the size of a decoded 4:2:2 picture: 1920 x 1080 gives 4,147,200. The
    // product is 64-bit so that it can be compared with the 32-bit limit before it is narrowed.
    const uint64_t coded = uint64_t(image.width) * 2 * uint64_t(image.height);
    // Compressed movies are described by the picture they decode to, because that is what the
    // caller's buffer has to hold; the stored frame size plays no part.
    if (pn_mov::IsDVCode(internal) || internal == PnFourCC("CFHD")) {
      if (coded > uint64_t(INT32_MAX)) return kPnErrOpenVideoFile;
      image.bytesPerRow = uint32_t(image.width) * 2;
      image.imageBytes = image.fileBytes = uint32_t(coded);
    } else {
      // For uncompressed movies the first stored frame decides, so row padding is counted in:
      // 5,529,600 bytes at 1080 rows give 5120 bytes a row. Later frames may differ, which
      // ReadImageFrame() allows for.
      const int64_t first = reader_->FrameSize(0, 0);
      if (first > 0) {
        if (first > INT32_MAX) return kPnErrOpenVideoFile;
        image.imageBytes = image.fileBytes = uint32_t(first);
        image.bytesPerRow = uint32_t(first / image.height);
      } else {
        // A movie without frames: the layout's own row size.
        const auto* row = pn_mov::FindImageFormat(internal);
        // A layout without a table row is taken as two bytes a pixel.
        uint64_t rowBytes =
            row ? uint64_t(image.width) * row->bppNum / row->bppDen : uint64_t(image.width) * 2;
        // This layout pads its rows to whole groups of 48 pixels, 128 bytes each: a width of 1280
        // rounds up to 1296 and gives 3456 bytes, not the 3413 of the bare width.
        if (row && row->kind == pn_mov::kPadded422)
          rowBytes = uint64_t((image.width + 47) / 48 * 48) * 8 / 3;
        if (rowBytes * uint64_t(image.height) > uint64_t(INT32_MAX)) return kPnErrOpenVideoFile;
        image.bytesPerRow = uint32_t(rowBytes);
        image.imageBytes = image.fileBytes = uint32_t(rowBytes * uint32_t(image.height));
      }
    }
    // DVCPRO HD is coded at a narrower raster than the stored picture size.
    if (const pn_mov::CodedRaster* coded = pn_mov::DVCProHDCodedRaster(storedCode_, image.height)) {
      // From here width and row size are those the decoder delivers, and the pixel aspect carries
      // the difference to the shown width.
      image.width = coded->width;
      image.parNum = coded->parNum;
      image.parDen = coded->parDen;
      image.bytesPerRow = uint32_t(image.width) * 2;
      const uint64_t decoded = uint64_t(image.bytesPerRow) * uint32_t(image.height);
      // The frame size is raised when needed but not lowered. With a coded width of 1440 at 1080
      // rows the decoded picture is 3,110,400 bytes, yet the 4,147,200 of a 1920 wide stored
      // picture remain the size asked of callers.
      if (decoded > image.fileBytes) image.imageBytes = image.fileBytes = uint32_t(decoded);
    }
    f.frameCount = uint32_t(std::min<int64_t>(reader_->VideoLength(0), UINT32_MAX));
    int scale = 0, duration = 0;
    // Frames per second are scale over duration, so 30000 and 1001 mean 29.97. timeRate therefore
    // holds the duration of a frame, not a frequency.
    quicktime_frame_rate2(reader_.get(), 0, &scale, &duration);
    if (scale > 0 && duration > 0) {
      f.timeScale = uint32_t(scale);
      f.timeRate = uint32_t(duration);
    }
  }
  if (hasAudio_) {
    PnAudioFormatInfo& audio = f.audio;
    bool bigEndian = false;
    uint32_t code = 0, bits = 0;  // the record is packed: no references into it
    pn_mov::AudioFromStoredCode(reader_->AudioCode(0), code, bits, bigEndian);
    audio.audioFormat = code;
    audio.bits = bits;
    audio.bigEndian = bigEndian ? 1 : 0;
    audio.channels = uint32_t(reader_->AudioChannels(0));
    audio.sampleRate = float(reader_->AudioSampleRate(0));
    // Tracks past the sixteenth are left out, because audioPositions_ has kMaxTracks places.
    audio.tracks = uint32_t(std::min(reader_->AudioTracks(), int(kMaxTracks)));
    audio.bytesPerSampleFrame = audio.bits * audio.channels / 8;
    chunkStarts_.resize(audio.tracks);
    for (uint32_t t = 0; t < audio.tracks; ++t) {
      f.audioLengths[t] = reader_->AudioLength(int(t));
      const int bpf = BytesPerFrame(int(t));
      const int chunks = lqt_get_audio_chunk_count(reader_.get(), int(t));
      auto& starts = chunkStarts_[t];
      // One entry more than there are chunks: the last holds the track's total bytes, and a
      // chunk's size is the difference of two neighbours. Chunks of 1000 and 500 sample frames at
      // 4 bytes give 0, 4000, 6000.
      starts.resize(size_t(chunks) + 1);
      uint64_t at = 0;
      for (int c = 0; c < chunks; ++c) {
        starts[size_t(c)] = at;
        at += uint64_t(lqt_get_audio_sample_count(reader_.get(), int(t), c)) * uint64_t(bpf);
      }
      starts[size_t(chunks)] = at;
    }
  }
  return kPnErrSuccess;
}

// Bytes of one sample across all channels, from the track's own stored code: 24 bits and 2
// channels give 6. Returns 0 without a reader or for a code that is not known, which
// ReadAudioSample() refuses before it divides by it.
int PnMediaMOV::BytesPerFrame(int track) const {
  uint32_t format = 0, bits = 0;
  bool bigEndian = false;
  if (!reader_ || !pn_mov::AudioFromStoredCode(reader_->AudioCode(track), format, bits, bigEndian))
    return 0;
  return int(bits) / 8 * reader_->AudioChannels(track);
}

// With no movie open for reading this still succeeds and hands out a cleared record.
PnErr PnMediaMOV::GetMediaReadFormat(PnMediaReadFormat* format) {
  if (!format) return kPnErrInvalidParameter;
  *format = openRead_ ? read_ : PnMediaReadFormat{};
  return kPnErrSuccess;
}

PnErr PnMediaMOV::ReadFrameMetaData(int32_t, PnFrameMetaData* meta) {
  if (meta) std::memset(meta, 0, sizeof *meta);
  return kPnErrFailure;
}

// Shared by the narrow and the wide form. The track is checked here and passed on as a flag; the
// channel goes to PutChannelDescription() as it came, together with the channel count.
template <typename Char>
PnErr PnMediaMOV::DescribeChannel(int32_t track, int32_t channel, Char* text) const {
  const bool known = openRead_ && hasAudio_ && track >= 0 && uint32_t(track) < read_.audio.tracks;
  return pn_media::PutChannelDescription(text, known, read_.audio.channels, channel);
}

PnErr PnMediaMOV::GetAudioChannelDescription(int32_t track, int32_t channel, char* text) {
  return DescribeChannel(track, channel, text);
}

PnErr PnMediaMOV::GetAudioChannelDescription(int32_t track, int32_t channel, wchar_t* text) {
  return DescribeChannel(track, channel, text);
}

// The length of a track counted in video frames of the given time base. A track number below
// kMaxTracks but past the movie's tracks finds a length of 0 in read_. The sample rate is that of
// the first track.
int64_t PnMediaMOV::GetTotalAudioFrames(int32_t track, PnTimeBase base) {
  if (!openRead_ || !hasAudio_ || track < 0 || track >= kMaxTracks || base.timeRate == 0) return 0;
  PnAudioConvert convert;
  return convert.ConvertSamplesToFrames(uint64_t(read_.audioLengths[track]), read_.audio.sampleRate,
                                        int(base.timeScale), int(base.timeRate));
}

PnErr PnMediaMOV::QuietFile(uint8_t reopen) {
  if (!reopen) {
    // A movie being written is left alone: quieting closes a reading one and nothing else.
    if (openRead_) Close();
    return kPnErrSuccess;
  }
  // Already open, last created or never opened: there is nothing to reopen, and that counts as
  // success.
  if (openRead_ || openWrite_ || lastWasCreate_ || moviePath_.Empty()) return kPnErrSuccess;
  // Reopen from what the last open remembered (copies: the open resets them).
  const PnMediaPath path = moviePath_, folder = openAudioFolder_;
  const bool wide = path.IsWide();
  PnMediaReadFormat format{};
  // These pointers lead into the local copies, which must live until OpenMediaFile() returns. One
  // wide flag covers both paths, so the folder is given in the form of the movie's path.
  const void* p = wide ? static_cast<const void*>(path.Wide().c_str()) : path.Narrow().c_str();
  const void* a = folder.Empty() ? nullptr
                  : wide         ? static_cast<const void*>(folder.Wide().c_str())
                                 : folder.Narrow().c_str();
  return OpenMediaFile(p, openAudio_, a, &format, openAccess_, openFileFlags_, openFlags_,
                       wide ? 1 : 0);
}

// --- frames -----------------------------------------------------------------

PnErr PnMediaMOV::ReadImageFrame(PnImageReadFormat* request) {
  if (!request) return kPnErrInvalidParameter;
  if (!openRead_ || !hasVideo_) return kPnErrFailure;
  const PnImageFormatInfo& image = read_.image;
  // A raw region request may be delivered into the scratch, so its destination is not measured
  // here. For other requests the destination must hold a whole stored frame, even when a smaller
  // converted picture is asked for.
  if (request->rawRegion != 1 &&
      (request->destinationSize < 0 || uint32_t(request->destinationSize) < image.fileBytes))
    return kPnErrBufferTooSmall;
  // Must come before the clamp, whose upper bound would otherwise lie below zero or wrap.
  if (read_.frameCount == 0) return kPnErrFailure;
  // Frame numbers outside the movie give its nearest end: in a movie of 100 frames, -5 reads frame
  // 0 and 100 reads frame 99.
  const int32_t frame = std::clamp<int64_t>(request->frameNumber, 0, read_.frameCount - 1);

  const uint32_t want = request->pixelFormat;
  const uint32_t internal = image.pixelFormat;
  // No conversion is needed when code, size, row size and orientation all agree with read_. A
  // wanted code of 0 is kept from matching in case PrecompressedCode() answers 0 for a layout.
  const bool direct =
      (want == internal || (want != 0 && want == pn_mov::PrecompressedCode(internal))) &&
      request->dstWidth == image.width && request->dstHeight == image.height &&
      request->dstBytesPerRow == int32_t(image.bytesPerRow) &&
      request->dstOrientation == kPnTopToBottom;
  if (direct) {
    request->dataOffset = 0;
    // Here the frame is left in the caller's scratch and the destination stays untouched.
    if (request->rawRegion == 1) {
      if (!request->scratch || request->scratchSize < 0 ||
          uint32_t(request->scratchSize) < image.fileBytes)
        return kPnErrBufferTooSmall;
      return FetchFrame(frame, request->scratch, request->scratchSize, int32_t(image.bytesPerRow),
                        image.width, image.height);
    }
    return FetchFrame(frame, request->destination, request->destinationSize,
                      int32_t(image.bytesPerRow), image.width, image.height);
  }

  // Converted: the destination must hold every row the conversion writes.
  if (!request->destination || request->dstWidth <= 0 || request->dstHeight <= 0 ||
      request->dstBytesPerRow == 0)
    return kPnErrInvalidParameter;
  // A negative row size still takes up its absolute value in memory: -3840 at 1080 rows needs
  // 4,147,200 bytes.
  const int64_t pitch = request->dstBytesPerRow < 0 ? -int64_t(request->dstBytesPerRow)
                                                    : int64_t(request->dstBytesPerRow);
  if (request->destinationSize < 0 || pitch * request->dstHeight > request->destinationSize)
    return kPnErrBufferTooSmall;
  // The scratch holds the stored frame whole, even a foreign frame larger
  // than the first one.
  int64_t need = image.fileBytes;
  // DV and CineForm are left out because their stored size is the compressed one; their decoded
  // size is fileBytes already.
  if (!pn_mov::IsDVCode(internal) && internal != PnFourCC("CFHD"))
    need = std::max(need, reader_->FrameSize(0, frame));
  uint8_t* scratch = request->scratch;
  int32_t scratchSize = request->scratchSize;
  // The caller's scratch is used when its size is exactly fileBytes and this frame fits.
  // Otherwise, even for a larger scratch, the handler's own buffer is taken, cleared first so that
  // nothing of an earlier frame shows.
  if (!scratch || scratchSize < 0 || int64_t(scratchSize) < need ||
      uint32_t(scratchSize) != image.fileBytes) {
    try {
      convert_.assign(size_t(need), 0);
    } catch (const std::bad_alloc&) {
      return kPnErrOutOfMemory;
    }
    scratch = convert_.data();
    scratchSize = int32_t(need);
  }
  PnErr r = FetchFrame(frame, scratch, scratchSize, int32_t(image.bytesPerRow), image.width,
                       image.height);
  if (r != kPnErrSuccess) return r;
  // The converter gets a copy, so the caller's matrix stays as it was given.
  PnYUVMatrix matrix = request->matrix;
  const PnFillPixel black = 0;
  // Set as soon as one side gets smaller, even if the other grows.
  const uint8_t shrink = request->dstWidth < image.width || request->dstHeight < image.height;
  // DV and CineForm frames arrive decoded as 8-bit 4:2:2 in UYVY order.
  const uint32_t from =
      pn_mov::IsDVCode(internal) || internal == PnFourCC("CFHD") ? PnFourCC("2vuy") : internal;
  // Any orientation other than top to bottom asks for the flip, since stored frames are described
  // as top to bottom.
  r = converter_.Convert(scratch, image.width, image.height, from, int(image.bytesPerRow),
                         request->destination, request->dstWidth, request->dstHeight, want,
                         request->dstBytesPerRow, shrink, &matrix,
                         request->dstOrientation != kPnTopToBottom, &black);
  request->dataOffset = 0;
  return r;
}

// DV and CineForm frames are read into coded_ and decoded into `target`; other frames are read
// straight into `target`. The caller passes the size and row size of read_, not those of the
// picture it wants in the end.
PnErr PnMediaMOV::FetchFrame(int32_t frame, uint8_t* target, int32_t targetSize, int32_t pitch,
                             int32_t width, int32_t height) {
  // Checked for all three ways before anything is read, because the decoders are given a row size
  // and a height but no buffer size.
  if (!target || targetSize < 0 || int64_t(pitch) * height > targetSize)
    return kPnErrBufferTooSmall;
  const uint32_t internal = read_.image.pixelFormat;
  if (pn_mov::IsDVCode(internal)) {
    if (!dvDecoder_) return kPnErrFailure;
    const int64_t n = reader_->ReadFrame(0, frame, coded_.data(), int64_t(coded_.size()));
    if (n <= 0) return kPnErrFailure;
    DVFrameInfo info{};
    info.size = sizeof info;
    DVGetInfoEx(coded_.data(), int32_t(n), &info, nullptr, nullptr);
    DVDecompressBuffer(dvDecoder_, coded_.data(), int32_t(n), target, pitch, width, height, 0,
                       kDVFourCC_UYVY, 0, nullptr);
    return kPnErrSuccess;
  }
  if (internal == PnFourCC("CFHD")) {
    if (!cineform_) return kPnErrFailure;
    const int64_t n = reader_->ReadFrame(0, frame, coded_.data(), int64_t(coded_.size()));
    if (n <= 0) return kPnErrFailure;
    const auto size = static_cast<unsigned long>(n);
    CFHD_PixelFormat formats[16];
    int count = 0;
    cineform_->GetOutputFormats(coded_.data(), size, formats, 16, &count);
    cineform_->InitSampleMetadata(2, coded_.data(), size);
    int outWidth = 0, outHeight = 0;
    CFHD_PixelFormat outFormat = 0;
    // Asks for 8-bit 4:2:2 at the size in read_, which is the layout ReadImageFrame() names as its
    // conversion source.
    cineform_->PrepareToDecode(width, height, Multichar("2vuy"), 1, 0, coded_.data(), size,
                               &outWidth, &outHeight, &outFormat);
    // Views 1 to 3 are chosen for this frame between preparing and decoding; with other values the
    // decoder's active metadata is not touched.
    if (stereoView_ >= 1 && stereoView_ <= 3) {
      uint32_t view = uint32_t(stereoView_), mix = 0;
      cineform_->SetActiveMetadata(uint32_t(Multichar("CACT")), 2, &view, 4);
      cineform_->SetActiveMetadata(uint32_t(Multichar("CMIX")), 2, &mix, 4);
    }
    cineform_->DecodeSample(coded_.data(), size, target, pitch);
    return kPnErrSuccess;
  }
  const int64_t n = reader_->ReadFrame(0, frame, target, targetSize);
  // The frame's size tells the two failures apart: one larger than the buffer is a matter for the
  // caller, the rest are read errors.
  if (n < 0)
    return reader_->FrameSize(0, frame) > targetSize ? kPnErrBufferTooSmall : kPnErrFailure;
  // Swapped in place, and just over the bytes read, so direct and converted requests both see the
  // same word order.
  if (pn_mov::StoresBigEndianWords(internal)) pn_mov::SwapWords16(target, size_t(n));
  return kPnErrSuccess;
}

// --- audio ------------------------------------------------------------------

PnErr PnMediaMOV::ReadChunk(int track, int chunk) {
  // One chunk is held at a time, so a run of small reads within a chunk goes to the file once.
  if (track == chunkTrack_ && chunk == chunkIndex_) return kPnErrSuccess;
  const auto& starts = chunkStarts_[size_t(track)];
  const int64_t bytes = int64_t(starts[size_t(chunk) + 1] - starts[size_t(chunk)]);
  // Both checks stand before the buffer grows, so a chunk size that a header merely claims does
  // not lead to an allocation.
  if (bytes > kMaxChunkBytes || !reader_->AudioChunkInFile(track, chunk, BytesPerFrame(track)))
    return kPnErrFailure;
  try {
    // The buffer has at least kChunkBufferBytes and does not shrink, so switching between tracks
    // does not allocate again and again.
    if (chunk_.size() < size_t(std::max<int64_t>(bytes, kChunkBufferBytes)))
      chunk_.resize(size_t(std::max<int64_t>(bytes, kChunkBufferBytes)));
  } catch (const std::bad_alloc&) {
    return kPnErrOutOfMemory;
  }
  // The read overwrites the buffer, so the old chunk is forgotten first. Otherwise a failed read
  // would leave its number standing over damaged bytes, and the next call would take them as good.
  chunkTrack_ = chunkIndex_ = -1;
  // Fewer bytes than the table states count as a failure, not as a short chunk.
  if (reader_->ReadAudioChunk(track, chunk, BytesPerFrame(track), chunk_.data(),
                              int64_t(chunk_.size())) != bytes)
    return kPnErrFailure;
  chunkTrack_ = track;
  chunkIndex_ = chunk;
  chunkBytes_ = bytes;
  return kPnErrSuccess;
}

// Turns a video frame number into a byte position in the track, copies from there across as many
// chunks as the destination needs, and fills the rest with zeros. A position past the end is no
// error: the whole buffer is then silence.
PnErr PnMediaMOV::ReadAudioSample(PnAudioReadFormat* request) {
  if (!request || !openRead_ || !hasAudio_ || request->track < 0 ||
      uint32_t(request->track) >= read_.audio.tracks)
    return kPnErrInvalidParameter;
  if (!request->destination || request->destinationSize < 0) return kPnErrInvalidParameter;
  const int track = request->track;
  const int64_t bpf = BytesPerFrame(track);
  if (bpf <= 0) return kPnErrFailure;

  uint64_t position;
  // -1 goes on where the last successful read of this track ended; positions are kept per track,
  // in bytes.
  if (request->frame == -1) {
    position = audioPositions_[track];
  } else {
    if (request->frame < 0) return kPnErrInvalidParameter;
    // The movie's own frame rate; an audio-only movie has none, so the
    // caller's video rate counts.
    uint64_t scale = read_.timeScale, rate = read_.timeRate;
    if (read_.timeScale == 0xFFFFFFFFu || read_.timeRate == 0xFFFFFFFFu) {
      scale = request->timeScale;
      rate = request->timeRate;
    }
    if (scale == 0) return kPnErrFailure;
    // Whole sample frames, so that a read never starts inside a sample.
    const uint64_t sampleRate = uint64_t(reader_->AudioSampleRate(track));
    // Frame times rate over scale is the time in seconds. At 48000 Hz and 30000/1001, frame 1
    // falls on 1601.6 and is cut to 1601, byte 6404 at 4 bytes a sample frame. The 128-bit product
    // keeps large frame numbers from overflowing.
    const unsigned __int128 frames =
        (unsigned __int128)sampleRate * uint64_t(request->frame) * rate / scale;
    position = uint64_t(frames) * uint64_t(bpf);
  }

  const auto& starts = chunkStarts_[size_t(track)];
  const uint64_t total = starts.back();
  // Cut to whole sample frames: 1000 bytes at 6 bytes each give 996, and the last 4 bytes are
  // cleared below.
  const int64_t wanted = request->destinationSize / bpf * bpf;
  uint8_t* out = request->destination;
  int64_t done = 0;
  uint64_t at = position;
  while (done < wanted && at < total) {
    // The chunk holding `at`: the last whose start is not after it.
    const size_t c =
        size_t(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
    // With starts 0, 4000, 4000, 6000 and `at` 4000 the search gives chunk 2: the empty chunk 1 is
    // passed over, so each round copies something.
    if (c + 1 >= starts.size()) break;
    if (starts[c + 1] <= at) break;
    const PnErr r = ReadChunk(track, int(c));
    // The track's position is not moved on a failure, so the same read can be tried again, though
    // part of the destination may be filled already.
    if (r != kPnErrSuccess) return r;
    const uint64_t offset = at - starts[c];
    // Up to the end of this chunk or of the request, whichever is nearer; the next round takes up
    // at the following chunk.
    const int64_t n = std::min<int64_t>(wanted - done, int64_t(starts[c + 1] - at));
    std::memcpy(out + done, chunk_.data() + offset, size_t(n));
    done += n;
    at += uint64_t(n);
  }
  // Past the end of the track there is silence.
  if (done < request->destinationSize)
    std::memset(out + done, 0, size_t(request->destinationSize - done));
  // Moves on by the amount asked for, not the amount found, so reads that continue past the end
  // keep step with the picture.
  audioPositions_[track] = position + uint64_t(wanted);
  return kPnErrSuccess;
}
