// Shared pieces of the media tests: a fresh folder per test, record
// builders, file helpers and the outside tools that judge our files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "media/pn_media_file_base.h"
#include "media/pn_media_registry.h"
#include "tool_runner.h"
#include "tool_test.h"

namespace media_test {

namespace fs = std::filesystem;

inline std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t LE32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
inline uint16_t LE16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// The shared per-test folder, with the wide paths and listing the media
// handlers' tests need.
class MediaTest : public ToolTest {
 protected:
  std::wstring WPath(const std::string& name) const { return (dir_ / name).wstring(); }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// A write format for an audio-only clip.
inline PnMediaWriteFormat AudioFormat(uint32_t code, uint32_t bits, uint32_t channels, float rate,
                                      uint32_t tracks = 1) {
  PnMediaWriteFormat f;
  std::memset(&f, 0, sizeof f);
  f.mediaType = kPnMediaAudio;
  f.audio.audioFormat = code;
  f.audio.bits = bits;
  f.audio.channels = channels;
  f.audio.sampleRate = rate;
  f.audio.tracks = tracks;
  f.timeScale = 25000;
  f.timeRate = 1000;
  return f;
}

// Fields of the packed records are read by value: a reference to one (as
// the test macros take) may be misaligned.
template <typename T>
T V(T v) {
  return v;
}

// A wide text field of a packed record, read byte-wise.
inline std::wstring WideText(const void* field, size_t chars) {
  std::wstring out;
  for (size_t i = 0; i < chars; ++i) {
    wchar_t c;
    std::memcpy(&c, static_cast<const uint8_t*>(field) + i * sizeof c, sizeof c);
    if (!c) break;
    out.push_back(c);
  }
  return out;
}

inline PnMediaReadFormat EmptyRead() {
  PnMediaReadFormat f;
  std::memset(&f, 0, sizeof f);
  return f;
}

template <typename T>
T Zeroed() {
  T v;
  std::memset(&v, 0, sizeof v);
  return v;
}

// A write format of a video-only clip, first file opened at create.
inline PnMediaWriteFormat ImageFormat(uint32_t code, int w, int h, uint32_t orientation) {
  auto f = Zeroed<PnMediaWriteFormat>();
  f.mediaType = kPnMediaVideo;
  f.image.pixelFormat = code;
  f.image.orientation = orientation;
  f.image.width = w;
  f.image.height = h;
  f.image.fieldOrder = kPnFieldLowerFirst;
  f.image.parNum = f.image.parDen = 1;
  f.openFirst = 1;
  f.timeScale = 30000;
  f.timeRate = 1001;
  return f;
}

// A request to write the picture in source (from `offset` on).
inline PnImageWriteFormat WriteRequest(const std::vector<uint8_t>& source, uint32_t code, int w,
                                       int h, uint32_t bytesPerRow, uint32_t orientation,
                                       int32_t offset = 0) {
  auto r = Zeroed<PnImageWriteFormat>();
  r.pixelFormat = code;
  r.width = w;
  r.height = static_cast<uint32_t>(h);
  r.bytesPerRow = bytesPerRow;
  r.orientation = orientation;
  r.matrix.type = kPnYUV601Video;
  r.frameNumber = -1;
  r.sourceOffset = offset;
  r.source = source.data();
  r.sourceSize = static_cast<uint32_t>(source.size());
  return r;
}

// A request to read frame `frame` converted into dst.
inline PnImageReadFormat ReadRequest(std::vector<uint8_t>& dst, uint32_t code, int w, int h,
                                     int32_t pitch, uint32_t orientation, int frame) {
  auto r = Zeroed<PnImageReadFormat>();
  r.pixelFormat = code;
  r.dstWidth = w;
  r.dstHeight = h;
  r.dstBytesPerRow = pitch;
  r.dstOrientation = orientation;
  r.matrix.type = kPnYUV601Video;
  r.frameNumber = frame;
  r.destination = dst.data();
  r.destinationSize = static_cast<int32_t>(dst.size());
  return r;
}

// A clip of the sequence format `f` written into `folder` as
// clip_000000 and on: `frames` frames of width x height, each one flat
// grey of its own shade, in the format's first codec; its first file.
inline fs::path WriteSequenceClip(const PnMediaFormat& f, const fs::path& folder, int width,
                                  int height, int frames) {
  fs::create_directories(folder);
  PnMediaWriteFormat format = ImageFormat(f.codecs[0].pixelFormat, width, height, kPnTopToBottom);
  std::unique_ptr<PnMediaFileBase> writer(f.create());
  EXPECT_EQ(writer->CreateMediaFile("clip", nullptr, folder.c_str(), nullptr, &format,
                                    kPnAccessCreateNew, kPnMediaWriteFileFlags, 0),
            0);
  for (int k = 0; k < frames; ++k) {
    const std::vector<uint8_t> picture(size_t(width) * height * 4, uint8_t(0x40 + 0x20 * k));
    PnImageWriteFormat request =
        WriteRequest(picture, kPixFmt_bgrA, width, height, width * 4, kPnTopToBottom);
    EXPECT_EQ(writer->WriteImageFrame(&request), 0);
  }
  EXPECT_EQ(writer->Close(), 0);
  return folder / (std::string("clip_000000.") + f.Extension());
}

}  // namespace media_test
