// DPX and Cineon files judged by outside tools: ImageMagick and ffmpeg read
// what we write (size, depth, byte order, time code, pixel values), and our
// readers read what they write.
#include <gtest/gtest.h>

#include <memory>

#include "film_test_util.h"
#include "media/pn_media_cineon.h"
#include "media/pn_media_dpx.h"

using namespace film_test;

namespace {

// ImageMagick's raw output without any colour transform: the file's own
// code values, scaled to 16 bits.
const char* kRawCodes = "-set colorspace sRGB";

bool HaveFfmpeg() { return HaveTool("ffmpeg") && HaveTool("ffprobe"); }

// A picture of mid-range 8-bit RGBA values that differ from pixel to pixel.
std::vector<uint8_t> Picture8(int w, int h) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < p.size(); ++i)
    p[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(i * 37 % 251);
  return p;
}

// Frame time codes from 10:01:02:03 on.
uint32_t TimeCode(int k) { return 0x03020110u + (static_cast<uint32_t>(k) << 24); }

class FilmTools : public MediaTest {
 protected:
  // Writes two frames of `pic` ('10RG', or 'rgba' for an 8-bit clip) to
  // clip_000000 and clip_000001, each with its time code.
  void WriteTwo(PnMediaFileBase& h, uint32_t code, int w, int ht, const std::vector<uint8_t>& pic,
                uint32_t sourceCode, uint8_t flags = 0) {
    auto f = VideoFormat(code, w, ht, kPnTopToBottom);
    ASSERT_EQ(h.CreateMediaFile("clip", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
    for (int k = 0; k < 2; ++k) {
      auto req = WriteRequest(pic, sourceCode, w, ht, static_cast<uint32_t>(w * 4), kPnTopToBottom);
      req.flags = flags;
      req.matrix.type = kPnYUV709Video;
      req.frameMetaData.flags = kPnFrameMetaTimeCode;
      req.frameMetaData.timeCode = TimeCode(k);
      ASSERT_EQ(h.WriteImageFrame(&req), 0);
    }
    ASSERT_EQ(h.Close(), 0);
  }
};

struct DpxCase {
  const char* label;
  uint32_t code;
  const char* endian;
  const char* depth;
};

class DpxWeWrite : public FilmTools, public ::testing::WithParamInterface<DpxCase> {};

TEST_P(DpxWeWrite, ImageMagickAndFfmpegReadThem) {
  if (!HaveMagick() || !HaveFfmpeg())
    GTEST_SKIP()
        << "ImageMagick (convert, identify) or ffmpeg (ffprobe) is not installed: cannot check "
           "our DPX files with them (scripts/install-deps installs both)";
  const DpxCase& c = GetParam();
  const int w = 37, h = 20;
  const bool eightBit = c.code == kPixFmt_rgba;
  const auto pic10 = Picture10(w, h);
  const auto pic = eightBit ? Picture8(w, h) : Bytes(pic10);
  PnMediaDPX dpx;
  // SMPTE-range pixels are given as they are, so the file holds the
  // source's codes.
  WriteTwo(dpx, c.code, w, h, pic, eightBit ? kPixFmt_rgba : kPixFmt_10RG,
           c.code == kPixFmt_11rQ ? kPnWriteSourceIsSmpteRange : 0);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const std::string path = Path("clip_00000" + std::to_string(k) + ".dpx");
    const std::string id = Identify(path);
    EXPECT_EQ(IdentifyValue(id, "Geometry"), "37x20+0+0") << id;
    EXPECT_EQ(IdentifyValue(id, "Endianness"), c.endian);
    EXPECT_EQ(IdentifyValue(id, "Depth"), c.depth);
    EXPECT_NE(
        id.find(std::string("dpx:television.time.code: ") + (k ? "10:01:02:04" : "10:01:02:03")),
        std::string::npos)
        << id;
    const std::string probe = Probe(path);
    EXPECT_EQ(StreamValue(probe, 0, "codec_name"), "dpx") << probe;
    EXPECT_EQ(StreamValue(probe, 0, "width"), "37");
    EXPECT_EQ(StreamValue(probe, 0, "height"), "20");
  }
  const std::string first = Path("clip_000000.dpx");
  if (eightBit) {
    EXPECT_EQ(FfmpegPixels(first, "rgba"), pic);
    EXPECT_EQ(MagickPixels(first, "rgba", 8, kRawCodes), pic);
  } else {
    EXPECT_EQ(WorstAgainstRgb48(pic10, FfmpegPixels(first, "rgb48le")), 0);
    EXPECT_EQ(WorstAgainstRgb48(pic10, MagickPixels(first, "rgb", 16, kRawCodes)), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DpxWeWrite,
                         ::testing::Values(DpxCase{"log_be", kPixFmt_10rb, "MSB", "10/16-bit"},
                                           DpxCase{"log_le", kPixFmt_10rl, "LSB", "10/16-bit"},
                                           DpxCase{"linear_be", kPixFmt_11rb, "MSB", "10/16-bit"},
                                           DpxCase{"linear_le", kPixFmt_11rl, "LSB", "10/16-bit"},
                                           DpxCase{"smpte_be", kPixFmt_11rQ, "MSB", "10/16-bit"},
                                           DpxCase{"rgba_le", kPixFmt_rgba, "LSB", "8-bit"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(FilmTools, FourTwoTwoRowsAreV210Rows) {
  if (!HaveMagick() || !HaveFfmpeg())
    GTEST_SKIP()
        << "ImageMagick or ffmpeg is not installed: cannot check our 10-bit 4:2:2 DPX files "
           "(scripts/install-deps installs both)";
  // Neither tool decodes 10-bit 4:2:2 DPX pixels, but ffmpeg decodes v210,
  // which has the same component order in little-endian words filled from
  // the bottom: each of our rows, its words turned round, must be a v210
  // row of the same width. 1280 and 2048 are the widths whose rows are not
  // a whole number of 48-pixel groups.
  for (int w : {720, 1280, 2048}) {
    SCOPED_TRACE(w);
    const int h = 4;  // ffmpeg's v210 decoder gives nothing for fewer rows
    const int pitch = (w + 47) / 48 * 128;
    // v210 source: Cb Y Cr Y ..., each component different.
    std::vector<uint8_t> src(static_cast<size_t>(pitch) * h, 0);
    std::vector<uint16_t> comps;
    for (int y = 0; y < h; ++y)
      for (int i = 0; i < 2 * w; ++i) {
        const uint32_t v = 64 + static_cast<uint32_t>(i * 5 + y * 97) % 877;
        comps.push_back(static_cast<uint16_t>(v));
        uint8_t* p = &src[static_cast<size_t>(y) * pitch + static_cast<size_t>(i / 3) * 4];
        uint32_t word;
        std::memcpy(&word, p, 4);
        word |= v << (10 * (i % 3));
        std::memcpy(p, &word, 4);
      }
    PnMediaDPX dpx;
    auto f = VideoFormat(kPixFmt_10yb, w, h, kPnTopToBottom);
    const std::string name = "yuv" + std::to_string(w);
    ASSERT_EQ(dpx.CreateMediaFile(name.c_str(), nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
    ASSERT_EQ(V(f.image.bytesPerRow), static_cast<uint32_t>(pitch));
    auto req = WriteRequest(src, kPixFmt_v210, w, h, static_cast<uint32_t>(pitch), kPnTopToBottom);
    ASSERT_EQ(dpx.WriteImageFrame(&req), 0);
    ASSERT_EQ(dpx.Close(), 0);
    const std::string path = Path(name + "_000000.dpx");
    const std::string id = Identify(path);
    EXPECT_EQ(IdentifyValue(id, "Geometry"), std::to_string(w) + "x4+0+0") << id;
    EXPECT_EQ(IdentifyValue(id, "Endianness"), "MSB");

    const auto file = ReadBytes(path);
    ASSERT_EQ(file.size(), (2048 + static_cast<size_t>(pitch) * h + 511) / 512 * 512);
    std::vector<uint8_t> v210(file.begin() + 2048,
                              file.begin() + 2048 + static_cast<long>(pitch) * h);
    for (size_t at = 0; at < v210.size(); at += 4) {
      const uint32_t word = BE32(v210, at);
      const uint32_t turned =
          (word >> 22 & 0x3FF) | (word >> 12 & 0x3FF) << 10 | (word >> 2 & 0x3FF) << 20;
      std::memcpy(&v210[at], &turned, 4);
    }
    WriteBytes(dir_ / "rows.v210", v210);
    const ToolRun out = RunTool("ffmpeg -nostdin -v error -y -f v210 -s " + std::to_string(w) +
                                "x4 -i " + Quote(Path("rows.v210")) +
                                " -f rawvideo -pix_fmt yuv422p10le " + Quote(Path("rows.yuv")));
    ASSERT_EQ(out.status, 0) << out.out;
    const auto planes = ReadBytes(dir_ / "rows.yuv");
    ASSERT_EQ(planes.size(), static_cast<size_t>(w) * h * 4);
    const auto sample = [&](size_t i) {
      return static_cast<uint16_t>(planes[2 * i] | planes[2 * i + 1] << 8);
    };
    const size_t lumaPlane = static_cast<size_t>(w) * h, chromaPlane = lumaPlane / 2;
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint16_t* row = &comps[static_cast<size_t>(y) * 2 * w];
        const size_t pair = static_cast<size_t>(y) * (w / 2) + x / 2;
        wrong += sample(static_cast<size_t>(y) * w + x) != row[2 * x + 1];
        wrong += sample(lumaPlane + pair) != row[4 * (x / 2)];
        wrong += sample(lumaPlane + chromaPlane + pair) != row[4 * (x / 2) + 2];
      }
    EXPECT_EQ(wrong, 0);
  }
}

struct MadeBy {
  const char* label;
  std::string command;  // {in} is a raw rgb48le picture, {out} the file to make
  const char* file;
  int width, height;
  uint32_t pixelFormat;
  bool magick;
};

class DpxTheyWrite : public FilmTools, public ::testing::WithParamInterface<MadeBy> {};

TEST_P(DpxTheyWrite, OurReaderReadsThem) {
  const MadeBy& c = GetParam();
  if (c.magick ? !HaveMagick() : !HaveFfmpeg())
    GTEST_SKIP()
        << (c.magick ? "ImageMagick" : "ffmpeg")
        << " is not installed: cannot make the files to read (scripts/install-deps installs it)";
  const auto pic = Picture10(c.width, c.height);
  WriteBytes(dir_ / "in.rgb48", ToRgb48(pic));
  std::string cmd = c.command;
  const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
  for (auto [key, value] : {std::pair<std::string, std::string>{"{in}", Quote(Path("in.rgb48"))},
                            {"{out}", Quote(Path(c.file))},
                            {"{size}", size}})
    cmd.replace(cmd.find(key), key.size(), value);
  const ToolRun out = RunTool(cmd);
  ASSERT_EQ(out.status, 0) << cmd << "\n" << out.out;

  std::unique_ptr<PnMediaFileBase> h;
  if (std::string(c.file).ends_with(".cin"))
    h = std::make_unique<PnMediaCIN>();
  else
    h = std::make_unique<PnMediaDPX>();
  auto rf = EmptyRead();
  ASSERT_EQ(h->OpenMediaFile(Path(c.file).c_str(), 0, nullptr, &rf, 1, 13, 0, 0), 0);
  EXPECT_EQ(V(rf.image.width), c.width);
  EXPECT_EQ(V(rf.image.height), c.height);
  EXPECT_EQ(V(rf.image.pixelFormat), c.pixelFormat);
  PnErr r = -1;
  const auto got = ReadPicture10(*h, c.width, c.height, kPnTopToBottom, 0, &r);
  EXPECT_EQ(r, 0);
  // What the tool put in the file, as the tool itself reads it back.
  const auto theirs = c.magick ? MagickPixels(Path(c.file), "rgb", 16, kRawCodes)
                               : FfmpegPixels(Path(c.file), "rgb48le");
  EXPECT_EQ(WorstAgainstRgb48(got, theirs), 0);
  EXPECT_LE(Worst(got, pic), 2);
  EXPECT_EQ(h->Close(), 0);
}

const std::string kFfmpeg =
    "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgb48le -s {size} -i {in} ";
const std::string kMagick = "convert -size {size} -depth 16 -endian LSB rgb:{in} ";

INSTANTIATE_TEST_SUITE_P(
    Tools, DpxTheyWrite,
    ::testing::Values(
        // clang-format off
        // ffmpeg's files have a generic header only: the pixels start at 1664.
        MadeBy{"ffmpeg_be", kFfmpeg + "-pix_fmt gbrp10be {out}", "ff_be.dpx", 64, 36, kPixFmt_11rb, false},
        MadeBy{"ffmpeg_le", kFfmpeg + "-pix_fmt gbrp10le {out}", "ff_le.dpx", 64, 36, kPixFmt_11rl, false},
        // A file shorter than a whole header.
        MadeBy{"ffmpeg_small", kFfmpeg + "-pix_fmt gbrp10le {out}", "ff_small.dpx", 8, 8, kPixFmt_11rl, false},
        MadeBy{"magick_dpx", kMagick + "-depth 10 {out}", "im.dpx", 45, 30, kPixFmt_11rb, true},
        MadeBy{"magick_cineon", kMagick + "-set colorspace Log -depth 10 {out}", "im.cin", 45, 30, kPixFmt_10rb,
               true}),
    [](const auto& info) { return std::string(info.param.label); });
// clang-format on

TEST_F(FilmTools, ImageMagickReadsOurCineonFiles) {
  if (!HaveMagick())
    GTEST_SKIP() << "ImageMagick is not installed: cannot check our Cineon files "
                    "(scripts/install-deps installs it)";
  for (uint32_t orientation : {kPnTopToBottom, kPnBottomToTop}) {
    SCOPED_TRACE(orientation);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    const int w = 37, h = 20;
    const auto pic = Picture10(w, h);
    PnMediaCIN cin;
    auto f = VideoFormat(kPixFmt_10rb, w, h, orientation);
    ASSERT_EQ(cin.CreateMediaFile("clip", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
    const auto bytes = Bytes(pic);
    auto req =
        WriteRequest(bytes, kPixFmt_10RG, w, h, static_cast<uint32_t>(w * 4), kPnTopToBottom);
    ASSERT_EQ(cin.WriteImageFrame(&req), 0);
    ASSERT_EQ(cin.Close(), 0);
    const std::string path = Path("clip_000000.cin");
    const std::string id = Identify(path);
    EXPECT_EQ(IdentifyValue(id, "Geometry"), "37x20+0+0") << id;
    EXPECT_EQ(IdentifyValue(id, "Endianness"), "MSB");
    EXPECT_EQ(IdentifyValue(id, "Depth"), "10/16-bit");
    // ImageMagick shows the rows in the file's order.
    const auto want = orientation == kPnBottomToTop ? Flipped(pic, w, h) : pic;
    EXPECT_EQ(WorstAgainstRgb48(want, MagickPixels(path, "rgb", 16, kRawCodes)), 0);
  }
}

}  // namespace
