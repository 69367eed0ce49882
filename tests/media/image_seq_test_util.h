// Pieces the tests of the RGB image-sequence handlers (BMP, TGA, TIFF)
// share: patterned pictures, writing and reading whole clips, the round
// trip of a two-frame clip (film_test_util.h has the one of the 10-bit
// film formats, DPX and Cineon), and decoding
// files with ImageMagick and ffmpeg to compare pixels.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media_test_util.h"

namespace media_test {

// A picture whose every byte differs from its neighbours, packed rows
// top to bottom, `bpp` bytes per pixel.
inline std::vector<uint8_t> Pattern(int w, int h, int bpp, int seed) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * bpp);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < bpp; ++c)
        p[(static_cast<size_t>(y) * w + x) * bpp + c] =
            static_cast<uint8_t>(x * 7 + y * 31 + c * 67 + seed * 11);
  return p;
}

// The same pixels with the first and third byte of each swapped (blue-
// green-red to red-green-blue and back).
inline std::vector<uint8_t> SwapRedBlue(std::vector<uint8_t> p, int bpp) {
  for (size_t i = 0; i + 2 < p.size(); i += static_cast<size_t>(bpp)) std::swap(p[i], p[i + 2]);
  return p;
}

// Writes each picture (packed, top to bottom, in `code`) as one frame of a
// new clip "clip" in dir (made when missing); the clip's format is f,
// which the handler completes.
inline void WriteClip(PnMediaFileBase& handler, const fs::path& dir, PnMediaWriteFormat& f,
                      const std::vector<std::vector<uint8_t>>& pictures, uint32_t code, int bpp) {
  fs::create_directories(dir);
  ASSERT_EQ(handler.CreateMediaFile("clip", nullptr, dir.c_str(), nullptr, &f, 4, 31, 0), 0);
  for (const auto& p : pictures) {
    auto w = WriteRequest(p, code, f.image.width, f.image.height,
                          static_cast<uint32_t>(f.image.width * bpp), kPnTopToBottom);
    ASSERT_EQ(handler.WriteImageFrame(&w), 0);
  }
  ASSERT_EQ(handler.Close(), 0);
}

inline void WriteClip(PnMediaFileBase& handler, const fs::path& dir, PnMediaWriteFormat&& f,
                      const std::vector<std::vector<uint8_t>>& pictures, uint32_t code, int bpp) {
  WriteClip(handler, dir, f, pictures, code, bpp);
}

// Frame k of the open clip converted to `code`, packed, top to bottom.
inline std::vector<uint8_t> ReadFrame(PnMediaFileBase& handler, const PnMediaReadFormat& clip,
                                      uint32_t code, int bpp, int k, PnErr* result = nullptr) {
  const int w = clip.image.width, h = clip.image.height;
  std::vector<uint8_t> dst(
      std::max<size_t>(static_cast<size_t>(w) * h * bpp, clip.image.fileBytes));
  auto r = ReadRequest(dst, code, w, h, w * bpp, kPnTopToBottom, k);
  const PnErr got = handler.ReadImageFrame(&r);
  if (result) *result = got;
  // A request in the clip's own geometry gets the file as it is, pixels at
  // the reported offset.
  dst.erase(dst.begin(), dst.begin() + std::max(0, V(r.dataOffset)));
  dst.resize(static_cast<size_t>(w) * h * bpp);
  return dst;
}

// What a round trip through an RGB image-sequence format expects.
struct SeqRoundTrip {
  const char* extension;  // of the frame files, "bmp"
  uint32_t code;          // written in
  uint32_t readCode;      // what the files read back as
  int width, height, bpp;
  uint32_t orientation;
  uint32_t headerBytes;    // before the pixels of a written file
  uint32_t bytesPerRow;    // of a stored row, padding included
  uint32_t readFileBytes;  // the largest frame file the reader allows for
  bool nameKept = false;   // the reader names the format as the writer did
};

// Writes two patterned frames as a new clip "clip" in dir and opens it
// again (left open, its read format in *rf, the pictures in *pictures).
// Checks the sizes the writer completes (files padded to 512 bytes), what
// the reader reports (frame count, format, geometry, and the rate and field
// order the side-car kept), and that both frames read back as written. The
// format's own header checks are the caller's.
inline void RoundTripTwoFrames(PnMediaFileBase& h, const fs::path& dir, const SeqRoundTrip& c,
                               PnMediaReadFormat* rf, std::vector<std::vector<uint8_t>>* pictures) {
  *pictures = {Pattern(c.width, c.height, c.bpp, 1), Pattern(c.width, c.height, c.bpp, 2)};
  auto f = ImageFormat(c.code, c.width, c.height, c.orientation);
  WriteClip(h, dir, f, *pictures, c.code, c.bpp);
  const uint32_t imageBytes = c.bytesPerRow * static_cast<uint32_t>(c.height);
  const uint32_t fileBytes = (c.headerBytes + imageBytes + 511) / 512 * 512;
  EXPECT_EQ(V(f.image.headerBytes), c.headerBytes);
  EXPECT_EQ(V(f.image.bytesPerRow), c.bytesPerRow);
  EXPECT_EQ(V(f.image.imageBytes), imageBytes);
  EXPECT_EQ(V(f.image.fileBytes), fileBytes);
  for (const char* name : {"clip_000000.", "clip_000001."})
    EXPECT_EQ(fs::file_size(dir / (name + std::string(c.extension))), fileBytes) << name;

  *rf = EmptyRead();
  const std::string first = (dir / ("clip_000000." + std::string(c.extension))).string();
  ASSERT_EQ(h.OpenMediaFile(first.c_str(), 0, nullptr, rf, 1, 13, 0, 0), 0);
  EXPECT_EQ(V(rf->frameCount), 2u);
  EXPECT_EQ(V(rf->compressed), 0);
  EXPECT_EQ(V(rf->image.pixelFormat), c.readCode);
  EXPECT_EQ(V(rf->nativeFormat), c.readCode);
  EXPECT_EQ(V(rf->image.orientation), c.orientation);
  EXPECT_EQ(V(rf->image.width), c.width);
  EXPECT_EQ(V(rf->image.height), c.height);
  EXPECT_EQ(V(rf->image.bytesPerRow), c.bytesPerRow);
  EXPECT_EQ(V(rf->image.headerBytes), c.headerBytes);
  EXPECT_EQ(V(rf->image.fileBytes), c.readFileBytes);
  if (c.nameKept) {
    EXPECT_STREQ(rf->image.name, f.image.name);
  }
  EXPECT_EQ(V(rf->timeScale), 30000u);
  EXPECT_EQ(V(rf->timeRate), 1001u);
  EXPECT_EQ(V(rf->image.fieldOrder), kPnFieldLowerFirst);
  for (int k = 0; k < 2; ++k) {
    PnErr r = -1;
    EXPECT_TRUE(ReadFrame(h, *rf, c.readCode, c.bpp, k, &r) == (*pictures)[static_cast<size_t>(k)])
        << "frame " << k;
    EXPECT_EQ(r, 0);
  }
}

inline bool HaveMagick() {
  return RunTool("convert -version").out.find("ImageMagick") != std::string::npos &&
         HaveTool("identify");
}

// What `identify -verbose` says of a file.
inline std::string Identify(const std::string& path) {
  return RunTool("identify -verbose " + Quote(path)).out;
}

// The value of "  Key: value" in identify's output ("" when absent).
inline std::string IdentifyValue(const std::string& text, const std::string& key) {
  const std::string want = "\n  " + key + ": ";
  const size_t k = text.find(want);
  if (k == std::string::npos) return "";
  const size_t from = k + want.size();
  return text.substr(from, text.find('\n', from) - from);
}

// The file's pixels as ImageMagick decodes them, in `map` ("rgb", "rgba")
// at `depth` bits per sample (16-bit samples little-endian). options go
// after the input file.
inline std::vector<uint8_t> MagickPixels(const std::string& path, const std::string& map,
                                         int depth = 8, const std::string& options = "") {
  const std::string out = path + "." + map;
  RunTool("convert " + Quote(path) + " " + options + " -endian LSB -depth " +
          std::to_string(depth) + " " + map + ":" + Quote(out));
  return ReadBytes(out);
}

// The file's pixels as ffmpeg decodes them, in its pixel format pixFmt.
inline std::vector<uint8_t> FfmpegPixels(const std::string& path, const std::string& pixFmt) {
  const std::string out = path + "." + pixFmt;
  RunTool("ffmpeg -nostdin -v error -y -i " + Quote(path) + " -f rawvideo -pix_fmt " + pixFmt +
          " " + Quote(out));
  return ReadBytes(out);
}

// ffprobe's description of a file's streams ([STREAM] blocks of
// key=value lines, for StreamValue).
inline std::string Probe(const std::string& path) {
  return RunTool("ffprobe -v error -show_streams " + Quote(path), false).out;
}

}  // namespace media_test
