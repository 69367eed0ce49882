// TGA sequences: round trips of every written format, the header, run-
// length decoding (damaged data included), files we refuse, and ImageMagick
// and ffmpeg reading what we write and writing what we read.
#include "media/pn_media_tga.h"

#include <gtest/gtest.h>

#include "foundation/pn_failure.h"
#include "image_seq_test_util.h"
#include "media/pn_media_io.h"

using namespace media_test;

namespace {

// Clips are written through PnMediaTGA and read back, and their headers, pixels and error codes
// are compared with values worked out here. One case table feeds both the round trip and the check
// by outside tools, so a format added to it is tried in both. The clips written here are plain, so
// compressed input is built by hand in RunLengthFile, and the decoder is also called directly on
// single packets. Files go under the fixture's dir_.
int Bpp(uint32_t code) { return code == kPixFmt_bgrA ? 4 : 3; }

struct TgaCase {
  const char* label;
  uint32_t code;
  uint32_t orientation;
  int width, height;
};

// Both pixel codes in both row orders. Small odd sizes make padding visible: a 5-pixel row of 3
// bytes is 15 bytes, not a multiple of 4.
const TgaCase kTgaCases[] = {
    {"rgb_b2t", kPixFmt_bgr_, kPnBottomToTop, 5, 3},
    {"rgba_b2t", kPixFmt_bgrA, kPnBottomToTop, 7, 2},
    {"rgb_t2b", kPixFmt_bgr_, kPnTopToBottom, 9, 4},
    {"rgba_t2b_720x486", kPixFmt_bgrA, kPnTopToBottom, 720, 486},
};

class TgaRoundTrip : public MediaTest, public ::testing::WithParamInterface<TgaCase> {};

TEST_P(TgaRoundTrip, FramesReadBackAsWritten) {
  const TgaCase& c = GetParam();
  const int bpp = Bpp(c.code);
  const uint32_t rowBytes = static_cast<uint32_t>(c.width * bpp);
  PnMediaTGA h;
  PnMediaReadFormat rf;
  std::vector<std::vector<uint8_t>> pictures;
  // clang-format off
  const SeqRoundTrip clip{"tga", c.code, c.code, c.width, c.height, bpp, c.orientation,
                          128, rowBytes, 128 + rowBytes * static_cast<uint32_t>(c.height) + 4180, true};
  // clang-format on
  ASSERT_NO_FATAL_FAILURE(RoundTripTwoFrames(h, dir_, clip, &rf, &pictures));
  const auto file = ReadBytes(dir_ / "clip_000001.tga");
  ASSERT_GT(file.size(), 17u);
  // Bit 5 of the descriptor byte, value 32, marks the top row as stored first. The whole byte is
  // compared, so a stray bit elsewhere in it fails too.
  EXPECT_EQ(file[17], c.orientation == kPnTopToBottom ? 32 : 0);
  EXPECT_EQ(file[16], bpp * 8);
  EXPECT_EQ(h.Close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, TgaRoundTrip, ::testing::ValuesIn(kTgaCases),
                         [](const auto& info) { return std::string(info.param.label); });

class TgaTest : public MediaTest {};

// The first 128 bytes are checked in full: the 18-byte header, then 110 zero bytes. The first
// stored row is then compared with the source picture, to prove that the row order is the one the
// descriptor states.
TEST_F(TgaTest, HeadersOfTheWrittenFiles) {
  struct Case {
    uint32_t code, orientation;
    int width, height;
    size_t fileSize;
    uint8_t depth, descriptor;
  };
  // Both sizes are multiples of 512. The first picture needs 128 + 1920 * 1080 * 3 = 6220928 bytes
  // and the file is 384 longer, 12151 * 512. The second, 128 + 720 * 486 * 4 = 1399808, is already
  // 2734 * 512.
  const Case cases[] = {
      {kPixFmt_bgr_, kPnTopToBottom, 1920, 1080, 6221312, 24, 32},
      {kPixFmt_bgrA, kPnBottomToTop, 720, 486, 1399808, 32, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const fs::path dir = dir_ / std::to_string(c.width);
    PnMediaTGA h;
    WriteClip(h, dir, ImageFormat(c.code, c.width, c.height, c.orientation),
              {Pattern(c.width, c.height, c.depth / 8, 0)}, c.code, c.depth / 8);
    const auto file = ReadBytes(dir / "clip_000000.tga");
    ASSERT_EQ(file.size(), c.fileSize);
    // Byte 0 is the length of the identification field, which puts the pixels at 18 + 110 = 128.
    // Byte 2 is type 2, plain true colour. Width and height are little-endian: 1920 is 0x0780,
    // stored as 0x80, 0x07.
    const uint8_t head[18] = {110,
                              0,
                              2,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              static_cast<uint8_t>(c.width),
                              static_cast<uint8_t>(c.width >> 8),
                              static_cast<uint8_t>(c.height),
                              static_cast<uint8_t>(c.height >> 8),
                              c.depth,
                              c.descriptor};
    EXPECT_TRUE(std::equal(head, head + 18, file.begin()));
    EXPECT_TRUE(
        std::all_of(file.begin() + 18, file.begin() + 128, [](uint8_t b) { return b == 0; }));
    // The first row stored is the top one only in a top-to-bottom clip.
    const int firstRow = c.orientation == kPnTopToBottom ? 0 : c.height - 1;
    const auto picture = Pattern(c.width, c.height, c.depth / 8, 0);
    const size_t row = static_cast<size_t>(c.width) * c.depth / 8;
    EXPECT_TRUE(std::equal(file.begin() + 128, file.begin() + 128 + static_cast<long>(row),
                           picture.begin() + static_cast<long>(firstRow * row)));
  }
}

// A packet's first byte holds the count less one in its low seven bits. The high bit marks a run
// of one repeated pixel; without it, that many pixels follow. So 0x83 is a run of 4 and 0x02 three
// literal pixels. A packet that overshoots is cut to the pixels still needed before its data is
// measured: 0x05 promises 6 pixels, brings 2, and still succeeds for a picture of 2.
TEST_F(TgaTest, RunLengthPackets) {
  struct Case {
    const char* label;
    std::vector<uint8_t> data;
    uint64_t pixels;
    PnErr result;
    std::vector<uint8_t> want;  // 3 bytes per pixel
  };
  const Case cases[] = {
      // clang-format off
      {"run of four", {0x83, 1, 2, 3}, 4, 0, {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}},
      {"three literal pixels", {0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"run and literal", {0x81, 9, 9, 9, 0x00, 4, 5, 6}, 3, 0, {9, 9, 9, 9, 9, 9, 4, 5, 6}},
      {"run longer than the picture stops at its end", {0xFF, 7, 7, 7}, 2, 0, {7, 7, 7, 7, 7, 7}},
      {"literal longer than the picture", {0x05, 1, 2, 3, 4, 5, 6}, 2, 0, {1, 2, 3, 4, 5, 6}},
      {"data ends in a run's pixel", {0x83, 1, 2}, 4, kPnErrVideoFormatNotSupported, {}},
      {"data ends inside literals", {0x02, 1, 2, 3, 4}, 3, kPnErrVideoFormatNotSupported, {}},
      {"data ends before the picture does", {0x80, 1, 2, 3}, 3, kPnErrVideoFormatNotSupported, {}},
      {"no data", {}, 1, kPnErrVideoFormatNotSupported, {}},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // One guard pixel after the picture shows nothing is written past it.
    std::vector<uint8_t> dst((c.pixels + 1) * 3, 0xEE);
    // An empty vector may return a null data pointer, so the no-data case passes a real address
    // with length 0.
    const uint8_t none = 0;
    const uint8_t* data = c.data.empty() ? &none : c.data.data();
    EXPECT_EQ(PnMediaTGA::UnCompressRLE(data, c.data.size(), dst.data(), c.pixels, 3), c.result);
    EXPECT_TRUE(std::all_of(dst.end() - 3, dst.end(), [](uint8_t b) { return b == 0xEE; }));
    if (c.result == 0) {
      EXPECT_TRUE(std::equal(c.want.begin(), c.want.end(), dst.begin()));
    }
  }
}

// A type 10 file: the pixels (bottom row first) in literal packets of at
// most `literal` pixels, runs of equal pixels in run packets.
std::vector<uint8_t> RunLengthFile(const std::vector<uint8_t>& pixels, int w, int h, int bpp,
                                   int literal) {
  // The zeroed header means no identification field, so packets start at byte 18, and a descriptor
  // of 0, which is bottom row first.
  std::vector<uint8_t> f(18, 0);
  f[2] = 10;
  pn_media::PutLE16(&f[12], static_cast<uint16_t>(w));
  pn_media::PutLE16(&f[14], static_cast<uint16_t>(h));
  f[16] = static_cast<uint8_t>(bpp * 8);
  const size_t n = pixels.size() / static_cast<size_t>(bpp);
  auto px = [&](size_t i) { return pixels.begin() + static_cast<long>(i) * bpp; };
  for (size_t i = 0; i < n;) {
    size_t run = 1;
    // The count is stored less one in seven bits, hence the limit of 128. With literal at 1 no
    // runs are sought, which forces a packet per pixel.
    while (literal > 1 && i + run < n && run < 128 && std::equal(px(i), px(i) + bpp, px(i + run)))
      ++run;
    if (run > 1) {
      // 300 equal pixels become runs of 128, 128 and 44, with first bytes 0xFF, 0xFF and 0xAB.
      f.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
      f.insert(f.end(), px(i), px(i) + bpp);
    } else {
      // A literal packet takes its pixels without looking for runs among them, so a run that
      // begins inside it is noticed from the next packet on. The end of the picture shortens the
      // last packet.
      run = std::min<size_t>(static_cast<size_t>(literal), n - i);
      f.push_back(static_cast<uint8_t>(run - 1));
      f.insert(f.end(), px(i), px(i + run));
    }
    i += run;
  }
  return f;
}

// Covers three reads of a compressed clip: unchanged into the caller's buffer, converted, and a
// raw region. Each needs the decoder, as a pixel's place in the file depends on the packets before
// it.
TEST_F(TgaTest, RunLengthClipsDecodeForEveryKindOfRead) {
  // Runs and literals, and the worst encoding (a packet per pixel), which
  // is larger than the plain picture.
  const int w = 200, h = 120;
  std::vector<uint8_t> picture = Pattern(w, h, 3, 3);
  std::fill(picture.begin(), picture.begin() + 3 * 300, 0x42);  // a long run
  for (int literal : {128, 1}) {
    SCOPED_TRACE(literal);
    WriteBytes(dir_ / "rle_000000.tga", RunLengthFile(picture, w, h, 3, literal));
    // The second frame uses the opposite encoding, so the two files differ in length: a packet per
    // pixel gives 18 + 24000 * 4 = 96018 bytes. The swap on the second pass opens the clip on the
    // larger file too.
    WriteBytes(dir_ / "rle_000001.tga", RunLengthFile(picture, w, h, 3, literal == 1 ? 128 : 1));
    PnMediaTGA t;
    auto rf = EmptyRead();
    ASSERT_EQ(t.OpenMediaFile(Path("rle_000000.tga").c_str(), 0, nullptr, &rf, 1, 13, 0, 0), 0);
    EXPECT_EQ(V(rf.compressed), 1);
    EXPECT_EQ(V(rf.image.pixelFormat), kPixFmt_bgr_);
    EXPECT_STREQ(rf.image.name, "8-bit RGB - RLE Encoded ");
    EXPECT_EQ(V(rf.image.orientation), kPnBottomToTop);
    ASSERT_EQ(V(rf.frameCount), 2u);
    for (int k = 0; k < 2; ++k) {
      // In the clip's own geometry: decoded straight into the buffer.
      std::vector<uint8_t> same(V(rf.image.fileBytes));
      auto r = ReadRequest(same, kPixFmt_bgr_, w, h, w * 3, kPnBottomToTop, k);
      ASSERT_EQ(t.ReadImageFrame(&r), 0);
      // Offset 0 although the file has an 18-byte header: the decoded picture begins at the start
      // of the buffer.
      EXPECT_EQ(V(r.dataOffset), 0);
      EXPECT_TRUE(std::equal(picture.begin(), picture.end(), same.begin())) << "frame " << k;
      // Converted: top row first, as 'bgrA'.
      const auto bgra = ReadFrame(t, rf, kPixFmt_bgrA, 4, k);
      // The top row is the last one stored, so its first byte is at 119 * 600 = 71400 in the
      // picture.
      EXPECT_EQ(bgra[0], picture[static_cast<size_t>((h - 1) * w * 3)]);
      EXPECT_EQ(bgra[3], 255);
    }
    // A raw region is cut from the decoded rows, not from the packets.
    std::vector<uint8_t> region(4 * 2 * 3, 0xEE);
    // The request still describes the whole 200 x 120 picture; the fields set next narrow it to a
    // block of 4 x 2 pixels, 24 bytes.
    auto r = ReadRequest(region, kPixFmt_bgr_, w, h, w * 3, kPnBottomToTop, 0);
    r.rawRegion = 1;
    r.dstX = 0, r.dstY = 0, r.dstPixelsPerRow = 4, r.dstRows = 2;
    r.srcX = 10, r.srcFirstRow = 50, r.copyPixels = 4, r.copyRows = 2;
    ASSERT_EQ(t.ReadImageFrame(&r), 0);
    for (int y = 0; y < 2; ++y) {
      // Rows count in stored order, bottom first. Row 50, pixel 10 starts at (50 * 200 + 10) * 3 =
      // 30030.
      const auto want = picture.begin() + ((50 + y) * w + 10) * 3;
      EXPECT_TRUE(std::equal(want, want + 12, region.begin() + y * 12)) << "row " << y;
    }
    EXPECT_EQ(t.Close(), 0);
  }
}

// Frame 0 is whole so that the clip opens. Opening still counts three frames; the faults in frames
// 1 and 2 come to light when those are read, with or without a conversion.
TEST_F(TgaTest, DamagedRunLengthDataAndAPlainFrameInARunLengthSequenceFailNamingTheirFile) {
  const int w = 16, h = 8;
  const auto picture = Pattern(w, h, 4, 6);
  auto rle = RunLengthFile(picture, w, h, 4, 128);
  rle[16] = 32;
  WriteBytes(dir_ / "cut_000000.tga", rle);
  rle.resize(rle.size() - 40);  // the last packets are missing
  WriteBytes(dir_ / "cut_000001.tga", rle);
  // A plain file in a run-length sequence.
  PnMediaTGA plain;
  WriteClip(plain, dir_ / "p", ImageFormat(kPixFmt_bgrA, w, h, kPnBottomToTop), {picture},
            kPixFmt_bgrA, 4);
  fs::copy_file(dir_ / "p" / "clip_000000.tga", dir_ / "cut_000002.tga");

  PnMediaTGA t;
  auto rf = EmptyRead();
  ASSERT_EQ(t.OpenMediaFile(Path("cut_000000.tga").c_str(), 0, nullptr, &rf, 1, 13, 0, 0), 0);
  EXPECT_STREQ(rf.image.name, "8-bit RGBA - RLE Encoded");
  ASSERT_EQ(V(rf.frameCount), 3u);
  for (bool convert : {false, true}) {
    SCOPED_TRACE(convert);
    std::vector<uint8_t> dst(V(rf.image.fileBytes), 0xAB);
    for (int frame : {1, 2}) {
      SCOPED_TRACE(frame);
      auto r = ReadRequest(dst, convert ? kPixFmt_rgba : kPixFmt_bgrA, w, h, w * 4, kPnBottomToTop,
                           frame);
      // Clears the text of the previous read, so the comparison below sees what this one left.
      PnClearLastFailure();
      EXPECT_EQ(t.ReadImageFrame(&r), kPnErrVideoFormatNotSupported);
      EXPECT_EQ(PnLastFailureText(),
                "Cannot read " + Path("cut_00000" + std::to_string(frame) + ".tga") +
                    ": it holds no whole picture of the clip's size and format.");
    }
  }
}

// Each file differs from a valid one in one byte or in its length, so a refusal can be traced to
// that change. A refused open must also leave the handler with nothing to close.
TEST_F(TgaTest, RefusesFilesItDoesNotRead) {
  struct Case {
    const char* label;
    size_t at;
    uint8_t value;
    size_t length;
  };
  // A plain 4 x 2, 24-bit file of 18 + 24 bytes, one byte changed.
  const Case cases[] = {
      {"right to left", 17, 0x10, 42},
      {"top right", 17, 0x30, 42},
      {"16 bits per pixel", 16, 16, 42},
      {"colour mapped", 2, 1, 42},
      {"run-length colour mapped", 2, 9, 42},
      {"width 0", 12, 0, 42},
      {"identification beyond the file", 0, 200, 42},
      {"pixels cut short", 0, 0, 41},
      {"header cut short", 0, 0, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A whole file is 18 + 4 * 2 * 3 = 42 bytes. The cases that are cut short set byte 0 to the 0
    // it already holds, so their length is the fault.
    std::vector<uint8_t> f(42, 0);
    f[2] = 2, f[12] = 4, f[14] = 2, f[16] = 24;
    f[c.at] = c.value;
    f.resize(c.length);
    WriteBytes(dir_ / "bad.tga", f);
    PnMediaTGA t;
    auto rf = EmptyRead();
    EXPECT_EQ(t.OpenMediaFile(Path("bad.tga").c_str(), 0, nullptr, &rf, 1, 13, 0, 0),
              kPnErrVideoFormatNotSupported);
    EXPECT_EQ(t.Close(), kPnErrFailure);
  }
  // A run-length file declares no more pixels than its packets can give:
  // 4 packets of 128 pixels each make 512, never 8192 x 8192.
  for (const int width : {256, 257, 8192}) {
    SCOPED_TRACE(width);
    std::vector<uint8_t> f(18, 0);
    // The width is split into low and high byte, so 257 is 1, 1. At height 2 a width of 256 needs
    // exactly the 512 pixels present, and 257 needs 514.
    f[2] = 10, f[12] = uint8_t(width), f[13] = uint8_t(width >> 8), f[14] = 2, f[16] = 32;
    if (width == 8192) f[14] = 0, f[15] = 0x20;
    // Each packet is a run of 128 pixels in 5 bytes, so a small file can stand for a large
    // picture.
    for (int packet = 0; packet < 4; ++packet) f.insert(f.end(), {0xFF, 1, 2, 3, 4});
    WriteBytes(dir_ / "runs.tga", f);
    PnMediaTGA t;
    auto rf = EmptyRead();
    EXPECT_EQ(t.OpenMediaFile(Path("runs.tga").c_str(), 0, nullptr, &rf, 1, 13, 0, 0),
              width == 256 ? kPnErrSuccess : kPnErrVideoFormatNotSupported);
  }
  // Sizes the header cannot hold are not written.
  PnMediaTGA t;
  auto f = ImageFormat(kPixFmt_bgr_, 70000, 2, kPnTopToBottom);
  EXPECT_EQ(t.CreateMediaFile("clip", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0),
            kPnErrVideoFormatNotSupported);
  // The size fits here, so it is the pixel code that is refused.
  f = ImageFormat(kPixFmt_rgb_, 8, 2, kPnTopToBottom);
  EXPECT_EQ(t.CreateMediaFile("clip", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0),
            kPnErrVideoFormatNotSupported);
  char text[kPnMediaTextChars];
  t.GetMediaName(text);
  EXPECT_STREQ(text, "TGA Sequence");
  EXPECT_EQ(t.GetNumImageWriteFormats(), 4);
}

// ---- independent tools ----

class TgaToolTest : public MediaTest {
 protected:
  // GTEST_SKIP returns from SetUp, so without the tools the base fixture is not set up. TearDown
  // runs even then and has to cope with that.
  void SetUp() override {
    if (!HaveMagick() || !HaveTool("ffprobe") || !HaveTool("ffmpeg"))
      GTEST_SKIP()
          << "ImageMagick (convert, identify) or ffmpeg (ffprobe) is not installed: cannot check "
             "our TGA files against them (scripts/install-deps installs imagemagick and ffmpeg)";
    MediaTest::SetUp();
  }
};

TEST_F(TgaToolTest, ImageMagickAndFfmpegReadWhatWeWrite) {
  for (const TgaCase& c : kTgaCases) {
    SCOPED_TRACE(c.label);
    const int bpp = Bpp(c.code);
    const int w = std::min(c.width, 64), h = std::min(c.height, 48);
    const auto picture = Pattern(w, h, bpp, 5);
    const fs::path dir = dir_ / c.label;
    PnMediaTGA t;
    WriteClip(t, dir, ImageFormat(c.code, w, h, c.orientation), {picture}, c.code, bpp);
    const std::string file = (dir / "clip_000000.tga").string();

    const std::string id = Identify(file);
    EXPECT_EQ(IdentifyValue(id, "Geometry"), std::to_string(w) + "x" + std::to_string(h) + "+0+0")
        << id;
    EXPECT_EQ(IdentifyValue(id, "Depth"), "8-bit");
    EXPECT_EQ(IdentifyValue(id, "Compression"), "None");
    const auto probe = Probe(file);
    EXPECT_EQ(StreamValue(probe, 0, "codec_name"), "targa") << probe;
    EXPECT_EQ(StreamValue(probe, 0, "width"), std::to_string(w));
    EXPECT_EQ(StreamValue(probe, 0, "height"), std::to_string(h));
    EXPECT_EQ(StreamValue(probe, 0, "pix_fmt"), bpp == 4 ? "bgra" : "bgr24");
    // ffmpeg hands back the top row first in the file's channel order, so its output equals the
    // picture. ImageMagick is asked for red first, hence the swap in the check after it.
    EXPECT_TRUE(FfmpegPixels(file, bpp == 4 ? "bgra" : "bgr24") == picture);
    // ImageMagick keeps a bottom-left file's rows as stored and notes the
    // orientation: -auto-orient puts them the right way up.
    EXPECT_TRUE(MagickPixels(file, bpp == 4 ? "rgba" : "rgb", 8, "-auto-orient") ==
                SwapRedBlue(picture, bpp));
  }
}

TEST_F(TgaToolTest, WeReadWhatImageMagickAndFfmpegWrite) {
  const int w = 40, h = 30;
  std::vector<uint8_t> rgb = Pattern(w, h, 3, 8);
  std::fill(rgb.begin(), rgb.begin() + 3 * 100, 0x10);  // something to encode as runs
  WriteBytes(dir_ / "src.rgb", rgb);
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  // ImageMagick writes its rows top first: it must say so in the header.
  const std::string im =
      "convert -size " + size + " -depth 8 rgb:" + Quote(Path("src.rgb")) + " -orient TopLeft";
  // ffmpeg's TGA writer uses run-length packets unless told -rle 0, which is how the plain case is
  // made.
  const std::string ff = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgb24 -s " + size +
                         " -i " + Quote(Path("src.rgb"));
  struct Case {
    const char* label;
    const char* file;
    std::string command;
    uint8_t compressed;
    uint32_t code;
  };
  const Case cases[] = {
      // clang-format off
      {"imagemagick run-length", "im_rle.tga", im + " -compress RLE " + Quote(Path("im_rle.tga")), 1,
       kPixFmt_bgr_},
      {"imagemagick plain", "im.tga", im + " -compress none " + Quote(Path("im.tga")), 0, kPixFmt_bgr_},
      {"ffmpeg run-length", "ff_rle.tga", ff + " -pix_fmt bgr24 " + Quote(Path("ff_rle.tga")), 1,
       kPixFmt_bgr_},
      {"ffmpeg run-length 32-bit", "ff_rle32.tga", ff + " -pix_fmt bgra " + Quote(Path("ff_rle32.tga")), 1,
       kPixFmt_bgrA},
      {"ffmpeg plain 32-bit", "ff32.tga", ff + " -pix_fmt bgra -rle 0 " + Quote(Path("ff32.tga")), 0,
       kPixFmt_bgrA},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A tool that fails must end the test here, or the reader would be blamed for a file that was
    // never written.
    const ToolRun out = RunTool(c.command);
    ASSERT_EQ(out.status, 0) << out.out;
    PnMediaTGA t;
    auto rf = EmptyRead();
    ASSERT_EQ(t.OpenMediaFile(Path(c.file).c_str(), 0, nullptr, &rf, 1, 13, 0, 0), 0);
    EXPECT_EQ(V(rf.compressed), c.compressed);
    EXPECT_EQ(V(rf.image.pixelFormat), c.code);
    const int bpp = Bpp(c.code);
    std::vector<uint8_t> want;
    // The source is red first and the file blue first, so 1, 2, 3 is expected as 3, 2, 1. A 32-bit
    // file adds an opaque alpha, since the source had none.
    for (size_t i = 0; i < rgb.size(); i += 3) {
      want.insert(want.end(), {rgb[i + 2], rgb[i + 1], rgb[i]});
      if (bpp == 4) want.push_back(255);
    }
    EXPECT_TRUE(ReadFrame(t, rf, c.code, bpp, 0) == want);
  }
}

}  // namespace
