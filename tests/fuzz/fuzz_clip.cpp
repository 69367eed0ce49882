/*
 * Drives a media reader through one clip made from fuzz input. ReadInputAs stores the bytes under
 * a name that suits the format, creates its handler and passes both to ReadClip, which opens the
 * clip and hands the reported layout to the frame and audio passes. Results of individual reads
 * are ignored, since a refusal is a valid answer to a broken file; what counts is a crash, a
 * sanitizer report or the deliberate trap on an oversized frame. The passes cap their loops and
 * buffers, because the counts come from the input.
 */
#include "fuzz_clip.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "frame/pixel_format_codes.h"
#include "media/pn_media_file_base.h"

namespace qor_fuzz {
namespace {

// A frame larger than this is no promise a reader may make for the small
// files fuzzing gives it: each reader checks what a header declares
// against the file before it reports it.
constexpr uint64_t kMaxFrameBytes = 64ull << 20;

// The media cache's request: the clip's own layout, size and row order.
PnImageReadFormat OwnLayout(const PnImageFormatInfo& image, int32_t frame,
                            std::vector<uint8_t>& buffer) {
  // The buffer is not resized here: the caller gives it the clip's frame size first. The request
  // keeps a bare pointer into it, so it must stay alive and unresized until the read is done.
  PnImageReadFormat r{};
  r.pixelFormat = image.pixelFormat;
  r.dstWidth = image.width;
  r.dstHeight = image.height;
  r.dstBytesPerRow = static_cast<int32_t>(image.bytesPerRow);
  r.dstOrientation = image.orientation;
  r.frameNumber = frame;
  r.destination = buffer.data();
  r.destinationSize = static_cast<int32_t>(buffer.size());
  return r;
}

// A display conversion: half size, 8-bit BGRA, rows the other way round.
PnImageReadFormat Converted(const PnImageFormatInfo& image, int32_t frame,
                            std::vector<uint8_t>& buffer) {
  PnImageReadFormat r{};
  // Halving a one-pixel side would give 0, so each side is at least 1. A 1920 x 1080 frame becomes
  // 960 x 540 with 3840 bytes per row.
  const int32_t width = std::max(1, image.width / 2), height = std::max(1, image.height / 2);
  buffer.assign(static_cast<size_t>(width) * 4 * static_cast<size_t>(height), 0);
  r.pixelFormat = PnFourCC("bgrA");
  r.dstWidth = width;
  r.dstHeight = height;
  r.dstBytesPerRow = width * 4;
  r.dstOrientation = image.orientation == kPnTopToBottom ? kPnBottomToTop : kPnTopToBottom;
  r.frameNumber = frame;
  // Taken after the assign above, which may move the buffer's memory.
  r.destination = buffer.data();
  r.destinationSize = static_cast<int32_t>(buffer.size());
  return r;
}

void ReadFrames(PnMediaFileBase& handler, const PnMediaReadFormat& format) {
  const PnImageFormatInfo image = format.image;
  if (image.width <= 0 || image.height <= 0) return;
  // Trapping makes the fuzzer record the input as a finding. A 4096 x 4096 frame at 4 bytes per
  // pixel just meets the limit; one more column exceeds it. The product is formed in 64 bits
  // because 32 could overflow.
  if (image.fileBytes > kMaxFrameBytes ||
      static_cast<uint64_t>(image.width) * image.height * 4 > kMaxFrameBytes)
    __builtin_trap();
  // At least one byte, so that a frame size of 0 still yields a real destination.
  std::vector<uint8_t> own(std::max<size_t>(image.fileBytes, 1)), shown;
  const uint32_t frameCount = format.frameCount;  // packed: read by value
  const int32_t frames = static_cast<int32_t>(std::min<uint32_t>(frameCount, kMaxFrames));
  // Frame 0 is requested even when the clip reports no frames.
  for (int32_t f = 0; f < std::max(frames, 1); ++f) {
    PnImageReadFormat r = OwnLayout(image, f, own);
    handler.ReadImageFrame(&r);
    if (f < kMaxConvertedFrames) {
      PnImageReadFormat c = Converted(image, f, shown);
      handler.ReadImageFrame(&c);
    }
    PnFrameMetaData meta{};
    handler.ReadFrameMetaData(f, &meta);
  }
  // One past the end, and the geometry query of a raw region.
  PnImageReadFormat past = OwnLayout(image, static_cast<int32_t>(frameCount), own);
  // Uses the clip's full count, not the capped one: frames count from 0, so this index is just
  // past the end even in a long clip.
  handler.ReadImageFrame(&past);
  PnImageReadFormat region = OwnLayout(image, 0, own);
  region.rawRegion = 1;
  region.dstX = -1;
  handler.ReadImageFrame(&region);
}

void ReadAudio(PnMediaFileBase& handler, const PnMediaReadFormat& format) {
  const uint32_t declared = format.audio.tracks, frameBytes = format.audio.bytesPerSampleFrame;
  const uint32_t tracks = std::min<uint32_t>(declared, 16);
  // Multiplied in 64 bits, then capped at 1 MiB, so a huge declared sample size neither wraps nor
  // exhausts memory.
  const uint64_t perFrame = std::min<uint64_t>(uint64_t{frameBytes} * 1602, 1u << 20);
  if (tracks == 0 || perFrame == 0) return;
  std::vector<uint8_t> samples(perFrame);
  const PnTimeBase base{30000, 1001};
  for (uint32_t t = 0; t < tracks; ++t) {
    const int32_t track = static_cast<int32_t>(t);
    char text[kPnMediaTextChars];
    handler.GetAudioChannelDescription(track, 0, text);
    handler.GetAudioChannelDescription(track, 1, text);
    handler.GetTotalSamples(track);
    // One frame more than the track reports, so the read past the end is tried too, unless the cap
    // cuts it off.
    const int64_t frames =
        std::min<int64_t>(handler.GetTotalAudioFrames(track, base) + 1, kMaxAudioFrames);
    for (int64_t f = 0; f < frames; ++f) {
      PnAudioReadFormat r{};
      r.track = track;
      r.timeScale = base.timeScale;
      r.timeRate = base.timeRate;
      // Names the frame at the start and the middle and passes -1 otherwise, so both kinds of
      // request are tried: of 10 frames, 0 and 5 are named.
      r.frame = f == 0 || f == frames / 2 ? static_cast<int32_t>(f) : -1;
      r.destination = samples.data();
      r.destinationSize = static_cast<int32_t>(samples.size());
      handler.ReadAudioSample(&r);
    }
  }
}

}  // namespace

std::wstring Wide(const std::string& path) { return std::filesystem::path(path).wstring(); }

std::string ClipFileName(const PnMediaFormat& format) {
  return std::string(format.sequence ? "clip_000000." : "clip.") + format.Extension();
}

void ReadInputAs(PnMediaFormatId id, const uint8_t* data, size_t size) {
  const PnMediaFormat& format = PnMediaFormatOf(id);
  const std::string path = PutFile(ClipFileName(format), data, size);
  // The handler belongs to this function and is destroyed on return, after ReadClip has closed it
  // or failed to open it.
  std::unique_ptr<PnMediaFileBase> handler(format.create());
  if (!handler) std::abort();
  ReadClip(*handler, path);
}

bool ReadClip(PnMediaFileBase& handler, const std::string& path) {
  const std::wstring wide = Wide(path);
  auto format = std::make_unique<PnMediaReadFormat>();
  if (handler.OpenMediaFile(wide.c_str(), 0, nullptr, format.get(), kPnAccessOpenExisting, 13, 0,
                            1) != kPnErrSuccess)
    return false;
  handler.GetMediaReadFormat(format.get());
  if (format->mediaType != kPnMediaAudio) ReadFrames(handler, *format);
  ReadAudio(handler, *format);
  auto meta = std::make_unique<PnFileMetaData>();
  handler.ReadFileMetaData(meta.get());
  handler.GetTotalFrames();
  wchar_t name[kPnMediaTextChars];
  handler.GetVideoFileName(name);
  // Playback leaves an idle clip quiet and takes it back later.
  handler.QuietFile(0);
  const PnImageFormatInfo image = format->image;
  // The size is tested again because ReadFrames returns before its own limit when the height is
  // not positive, so an oversized value can still arrive here.
  if (handler.QuietFile(1) == kPnErrSuccess && format->mediaType != kPnMediaAudio &&
      image.width > 0 && image.fileBytes <= kMaxFrameBytes) {
    std::vector<uint8_t> own(std::max<size_t>(image.fileBytes, 1));
    PnImageReadFormat r = OwnLayout(image, 0, own);
    handler.ReadImageFrame(&r);
  }
  handler.Close();
  return true;
}

}  // namespace qor_fuzz
