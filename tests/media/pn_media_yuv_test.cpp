// Raw 4:2:2 frame files: round trips through PnMediaFileBase, the frame
// sizes told by file length, reading regions, and ffmpeg decoding the
// frames we write.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/pn_data_qor.h"
#include "media/pn_media_yuv.h"
#include "media_test_util.h"

using namespace media_test;

namespace {

// A 'bgrA' picture whose colour changes from row to row only, so that
// 4:2:2 keeps it and a flip shows.
std::vector<uint8_t> BgraPicture(int w, int h) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p[(static_cast<size_t>(y) * w + x) * 4];
      // Bands are eight rows high and repeat after 32 rows. The green ramp below climbs over the
      // full height, from 30 to at most 189, so rows of different bands with equal blue and red
      // still differ and a flipped picture cannot match.
      const int band = (y / 8) % 4;
      px[0] = static_cast<uint8_t>(40 + 50 * band);      // B
      px[1] = static_cast<uint8_t>(30 + (y * 160) / h);  // G
      px[2] = static_cast<uint8_t>(200 - 40 * band);     // R
      px[3] = 255;
    }
  return p;
}

// Bytes run from 16 to 16 + 219 = 235, so a test can use a value above 235 as a filler that cannot
// be mistaken for picture data. The seed shifts the pattern by 13: byte 0 is 16 for seed 0 and 29
// for seed 1, which tells frames apart.
std::vector<uint8_t> YuvPicture(int w, int h, int seed) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 2);
  for (size_t i = 0; i < p.size(); ++i)
    p[i] = static_cast<uint8_t>(16 + (i * 7 + static_cast<size_t>(seed) * 13) % 220);
  return p;
}

PnMediaWriteFormat YuvFormat(int w, int h, uint32_t orientation = kPnTopToBottom,
                             uint32_t code = kPixFmt_2vuy) {
  return ImageFormat(code, w, h, orientation);
}

// One case of the round trip. sourceCode also picks the picture generator and the bytes per pixel:
// 2 for '2vuy', 4 otherwise. The file itself is top to bottom '2vuy' in each case, whatever the
// source is.
struct RoundTrip {
  const char* label;
  int width, height;
  uint32_t sourceCode;
  uint32_t sourceOrientation;
  int32_t sourceOffset;  // a non-zero offset makes the writer convert
};

class YuvRoundTrip : public MediaTest, public ::testing::WithParamInterface<RoundTrip> {};

// Writes two frames, closes, and reopens the sequence with the same object. '2vuy' sources must
// come back byte for byte, while 'bgrA' sources pass through two colour conversions and are
// compared with a tolerance.
TEST_P(YuvRoundTrip, FramesReadBackAsWritten) {
  const RoundTrip& c = GetParam();
  const bool yuv = c.sourceCode == kPixFmt_2vuy;
  const uint32_t srcPitch = static_cast<uint32_t>(c.width) * (yuv ? 2 : 4);
  const uint32_t fileBytes = static_cast<uint32_t>(c.width * c.height * 2);
  std::vector<std::vector<uint8_t>> sources;
  for (int k = 0; k < 2; ++k) {
    // The padding in front of the picture is part of the buffer handed over. If the writer ignored
    // sourceOffset, these bytes would land in the file and shift the picture.
    std::vector<uint8_t> s(static_cast<size_t>(c.sourceOffset), 0x55);
    const auto pic = yuv ? YuvPicture(c.width, c.height, k) : BgraPicture(c.width, c.height);
    s.insert(s.end(), pic.begin(), pic.end());
    sources.push_back(s);
  }
  std::unique_ptr<PnMediaFileBase> h(new PnMediaYUV());
  auto f = YuvFormat(c.width, c.height);
  ASSERT_EQ(h->CreateMediaFile("clip", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
  // The format passed to the create call must now hold the sizes of a bare frame. For 720 x 486
  // that is 1440 bytes per row and 699840 for both image and file, as there is no header.
  EXPECT_EQ(V(f.image.fileBytes), fileBytes);
  EXPECT_EQ(V(f.image.imageBytes), fileBytes);
  EXPECT_EQ(V(f.image.bytesPerRow), static_cast<uint32_t>(c.width * 2));
  EXPECT_EQ(V(f.image.headerBytes), 0u);
  EXPECT_STREQ(V(f.image.name), "8-bit YUV 4:2:2");
  for (const auto& s : sources) {
    auto w = WriteRequest(s, c.sourceCode, c.width, c.height, srcPitch, c.sourceOrientation,
                          c.sourceOffset);
    ASSERT_EQ(h->WriteImageFrame(&w), 0);
  }
  ASSERT_EQ(h->Close(), 0);
  // Each frame has its own numbered file, exactly as long as the picture; neither source padding
  // nor a header may add to it, since the length is what gives the frame size on opening.
  EXPECT_EQ(fs::file_size(dir_ / "clip_000000.yuv"), fileBytes);
  EXPECT_EQ(fs::file_size(dir_ / "clip_000001.yuv"), fileBytes);

  auto rf = EmptyRead();
  // Only the first file is named, yet both frames must be found.
  ASSERT_EQ(h->OpenMediaFile(Path("clip_000000.yuv").c_str(), 0, nullptr, &rf, 1, 13, 0, 0), 0);
  EXPECT_EQ(V(rf.frameCount), 2u);
  EXPECT_EQ(V(rf.image.width), c.width);
  EXPECT_EQ(V(rf.image.height), c.height);
  EXPECT_EQ(V(rf.image.pixelFormat), kPixFmt_2vuy);
  EXPECT_EQ(V(rf.nativeFormat), kPixFmt_2vuy);
  EXPECT_EQ(V(rf.timeScale), 30000u);  // from the side-car
  // This cannot come from the raw bytes either: without a side-car, FileLengthTellsTheFrameSize
  // gets kPnFieldUnknown.
  EXPECT_EQ(V(rf.image.fieldOrder), kPnFieldLowerFirst);
  for (int k = 0; k < 2; ++k) {
    const auto& s = sources[static_cast<size_t>(k)];
    const std::vector<uint8_t> pic(s.begin() + c.sourceOffset, s.end());
    if (yuv) {
      std::vector<uint8_t> dst(fileBytes);
      auto r = ReadRequest(dst, kPixFmt_2vuy, c.width, c.height, c.width * 2, kPnTopToBottom, k);
      ASSERT_EQ(h->ReadImageFrame(&r), 0);
      EXPECT_EQ(V(r.dataOffset), 0);
      EXPECT_TRUE(dst == pic) << "frame " << k;
    } else {
      // Back to 'bgrA' in the source's row order: the same colours.
      std::vector<uint8_t> dst(pic.size() + 64);
      auto r =
          ReadRequest(dst, kPixFmt_bgrA, c.width, c.height, c.width * 4, c.sourceOrientation, k);
      ASSERT_EQ(h->ReadImageFrame(&r), 0);
      int worst = 0;
      // Every fourth byte is alpha, which 4:2:2 does not store, so it is left out of the
      // comparison.
      for (size_t i = 0; i < pic.size(); ++i)
        if (i % 4 != 3) worst = std::max(worst, std::abs(int(dst[i]) - int(pic[i])));
      // Rounding to 8 bits on the way to YUV and back costs a few steps per channel.
      EXPECT_LE(worst, 3) << "frame " << k;
    }
  }
  EXPECT_EQ(h->Close(), 0);
}

// The label becomes part of the test name, so it must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    // clang-format off
    Frames, YuvRoundTrip,
    ::testing::Values(RoundTrip{"ntsc486_whole_file", 720, 486, kPixFmt_2vuy, kPnTopToBottom, 0},
                      RoundTrip{"ntsc480_offset_source", 720, 480, kPixFmt_2vuy, kPnTopToBottom, 64},
                      RoundTrip{"pal_from_bgra", 720, 576, kPixFmt_bgrA, kPnTopToBottom, 0},
                      RoundTrip{"hd720_from_bgra_bottom_up", 1280, 720, kPixFmt_bgrA, kPnBottomToTop, 0},
                      RoundTrip{"2k_whole_file", 2048, 1080, kPixFmt_2vuy, kPnTopToBottom, 0}),
    [](const auto& info) { return std::string(info.param.label); });
// clang-format on

class YuvTest : public MediaTest {};

TEST_F(YuvTest, FileLengthTellsTheFrameSize) {
  struct Case {
    uint64_t length;
    PnErr result;
    int width, height;
  };
  // Each accepted length is width * height * 2, for example 720 * 486 * 2 = 699840. The length
  // must match exactly: 691201 is one byte more than a 720 x 480 frame and is refused, as is an
  // empty file.
  const Case cases[] = {
      // clang-format off
      {691200, 0, 720, 480},    {699840, 0, 720, 486},     {829440, 0, 720, 576},
      {1843200, 0, 1280, 720},  {4147200, 0, 1920, 1080},  {4423680, 0, 2048, 1080},
      {6373376, 0, 2048, 1556}, {691201, kPnErrVideoFormatNotSupported, 0, 0},
      {0, kPnErrVideoFormatNotSupported, 0, 0},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::ofstream(Path("f_000000.yuv")).close();
    // Resizing fills the file with zeros; only its length matters here.
    fs::resize_file(dir_ / "f_000000.yuv", c.length);
    PnMediaYUV h;
    auto rf = EmptyRead();
    ASSERT_EQ(h.OpenMediaFile(Path("f_000000.yuv").c_str(), 0, nullptr, &rf, 1, 13, 0, 0),
              c.result);
    if (c.result) {
      EXPECT_EQ(h.Close(), kPnErrFailure);  // stays closed
      continue;
    }
    EXPECT_EQ(V(rf.image.width), c.width);
    EXPECT_EQ(V(rf.image.height), c.height);
    EXPECT_EQ(V(rf.image.bytesPerRow), static_cast<uint32_t>(c.width * 2));
    EXPECT_EQ(V(rf.image.fileBytes), c.length);
    EXPECT_EQ(V(rf.image.fieldOrder), kPnFieldUnknown);
    // No side-car lies beside this file, so the time scale stays unknown.
    EXPECT_EQ(V(rf.timeScale), UINT32_MAX);
    EXPECT_EQ(h.Close(), 0);
  }
}

TEST_F(YuvTest, WritesOnlyTopToBottom2vuy) {
  struct Case {
    const char* label;
    PnMediaWriteFormat f;
  };
  const Case cases[] = {
      {"bottom to top", YuvFormat(720, 486, kPnBottomToTop)},
      {"another pixel format", YuvFormat(720, 486, kPnTopToBottom, kPixFmt_bgrA)},
      {"no size", YuvFormat(0, 486)},
  };
  // Taken by value because CreateMediaFile needs a pointer to a format it may change, and the
  // table is const.
  for (Case c : cases) {
    SCOPED_TRACE(c.label);
    PnMediaYUV h;
    EXPECT_EQ(h.CreateMediaFile("clip", nullptr, dir_.c_str(), nullptr, &c.f, 4, 31, 0),
              kPnErrVideoFormatNotSupported);
    // A refused format must leave nothing behind in the directory.
    EXPECT_TRUE(Files().empty());
  }
  PnMediaYUV h;
  auto d = Zeroed<PnImageWriteFormatDescription>();
  EXPECT_EQ(h.GetNumImageWriteFormats(), 1);
  ASSERT_EQ(h.GetImageWriteFormatDescription(0, &d), 0);
  EXPECT_EQ(V(d.pixelFormat), kPixFmt_2vuy);
  EXPECT_STREQ(V(d.name), "8-bit YUV 4:2:2");
  EXPECT_EQ(V(d.orientation), kPnTopToBottom);
  EXPECT_EQ(V(d.oneFilePerFrame), 1);
  EXPECT_EQ(h.GetImageWriteFormatDescription(1, &d), kPnErrInvalidParameter);
  char text[kPnMediaTextChars];
  h.GetMediaName(text);
  EXPECT_STREQ(text, "YUV Sequence");
  h.GetMediaImageExtension(text);
  EXPECT_STREQ(text, "yuv");
  auto m = Zeroed<PnMetaDataWriteDescription>();
  ASSERT_EQ(h.GetMetaDataWriteDescription(&m), 0);
  EXPECT_EQ(V(m.pairs[0].flag), 1);
  EXPECT_EQ(h.CanWriteMetaData(), 0);
}

// The reel name is given for the whole clip and the time code with the frame; of these two, only
// the time code may reach the side-car.
TEST_F(YuvTest, SideCarHoldsOnlyTheFirstFramesTimeCode) {
  PnMediaYUV h;
  auto f = YuvFormat(720, 480);
  f.metaData.flags = kPnMetaReelName;
  std::strcpy(f.metaData.reelName, "REEL");
  ASSERT_EQ(h.CreateMediaFile("clip", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
  const auto pic = YuvPicture(720, 480, 0);
  auto w = WriteRequest(pic, kPixFmt_2vuy, 720, 480, 1440, kPnTopToBottom);
  w.frameMetaData.flags = kPnFrameMetaTimeCode;
  // The hour sits in the lowest byte, so the value read back below is plain 1.
  w.frameMetaData.timeCode = 0x00000001;  // 01:00:00:00
  w.frameMetaData.timeCodeType = kPnTimeCodeType30;
  w.frameMetaData.timeCodeScale = 30000;
  w.frameMetaData.timeCodeRate = 1001;
  ASSERT_EQ(h.WriteImageFrame(&w), 0);
  ASSERT_EQ(h.Close(), 0);
  PnDataQOR q;
  auto data = std::make_unique<PnQORFileData>();
  auto meta = Zeroed<PnFileMetaData>();
  ASSERT_EQ(q.OpenDataFile(Path("clip_000000.qor").c_str(), data.get(), &meta, 1, 30, 0), 0);
  EXPECT_EQ(V(meta.flags) & kPnMetaReelName, 0u);
  EXPECT_EQ(V(meta.flags) & kPnMetaTimeCode, kPnMetaTimeCode);
  EXPECT_EQ(V(meta.timeCode), 1u);
  EXPECT_EQ(V(meta.timeCodeRate), 1001u);
}

TEST_F(YuvTest, ReadingRegionsAndBuffersThatAreTooSmall) {
  PnMediaYUV h;
  auto f = YuvFormat(720, 480);
  ASSERT_EQ(h.CreateMediaFile("clip", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
  const auto pic = YuvPicture(720, 480, 3);
  auto w = WriteRequest(pic, kPixFmt_2vuy, 720, 480, 1440, kPnTopToBottom);
  ASSERT_EQ(h.WriteImageFrame(&w), 0);
  ASSERT_EQ(h.Close(), 0);
  auto rf = EmptyRead();
  ASSERT_EQ(h.OpenMediaFile(Path("clip_000000.yuv").c_str(), 0, nullptr, &rf, 1, 13, 0, 0), 0);

  // One byte short of the 720 * 480 * 2 = 691200 a whole frame needs.
  std::vector<uint8_t> small(691199);
  auto r = ReadRequest(small, kPixFmt_2vuy, 720, 480, 1440, kPnTopToBottom, 0);
  EXPECT_EQ(h.ReadImageFrame(&r), kPnErrBufferTooSmall);

  // Geometry only.
  std::vector<uint8_t> region(16 * 8 * 2, 0xEE);
  r = ReadRequest(region, kPixFmt_2vuy, 720, 480, 1440, kPnTopToBottom, 0);
  r.rawRegion = 1;
  // A dstX of -1 asks for the frame's geometry alone, so the call succeeds with a buffer of only
  // 256 bytes and must not touch it.
  r.dstX = -1;
  ASSERT_EQ(h.ReadImageFrame(&r), 0);
  EXPECT_EQ(V(r.dstWidth), 720);
  EXPECT_EQ(V(r.dstHeight), 480);
  EXPECT_EQ(V(r.dstBytesPerRow), 1440);
  EXPECT_TRUE(std::all_of(region.begin(), region.end(), [](uint8_t b) { return b == 0xEE; }));

  // Rows 100 to 102, pixels 10 to 17, into a 16 x 8 buffer at (4, 2),
  // top down and then bottom up.
  for (int sign : {1, -1}) {
    SCOPED_TRACE(sign);
    std::fill(region.begin(), region.end(), 0xEE);
    r = ReadRequest(region, kPixFmt_2vuy, 720, 480, 1440, kPnTopToBottom, 0);
    r.rawRegion = 1;
    r.dstX = 4, r.dstY = 2, r.dstPixelsPerRow = 16, r.dstRows = 8;
    // The sign of copyRows gives the direction in the destination; the source rows are 100 to 102
    // both times. Both x positions are even, which keeps the pixel pairs that share chroma
    // together.
    r.srcX = 10, r.srcFirstRow = 100, r.copyPixels = 8, r.copyRows = 3 * sign;
    ASSERT_EQ(h.ReadImageFrame(&r), 0);
    for (int i = 0; i < 3; ++i) {
      // Top down, source rows 100, 101, 102 land in rows 2, 3, 4; bottom up they land in 4, 3, 2.
      const int dstRow = 2 + (sign > 0 ? i : 2 - i);
      const uint8_t* got = &region[static_cast<size_t>(dstRow * 16 + 4) * 2];
      const uint8_t* want = &pic[static_cast<size_t>((100 + i) * 720 + 10) * 2];
      EXPECT_TRUE(std::equal(got, got + 16, want)) << "row " << i;
    }
    EXPECT_EQ(region[0], 0xEE);
    // Exactly 3 rows of 16 bytes may change, leaving 256 - 48 = 208 filler bytes. The count is
    // exact because 0xEE is 238, above any byte YuvPicture makes.
    EXPECT_EQ(std::count(region.begin(), region.end(), 0xEE),
              static_cast<long>(region.size() - 3 * 16));
  }
  // A rectangle outside the frame or the buffer is refused.
  r.srcFirstRow = 478;
  // The request still asks for three rows, and 478 to 480 runs one past the last row, 479.
  EXPECT_EQ(h.ReadImageFrame(&r), kPnErrInvalidParameter);
  // The source is valid again, so the destination alone is at fault: rows 6 to 8 in a buffer of 8
  // rows.
  r.srcFirstRow = 0, r.dstY = 6;
  EXPECT_EQ(h.ReadImageFrame(&r), kPnErrInvalidParameter);
}

// Checks the byte order and the colour conversion against an independent decoder, which a round
// trip through our own code cannot do.
TEST_F(YuvTest, FfmpegDecodesTheFramesWeWrite) {
  if (!HaveTool("ffmpeg"))
    GTEST_SKIP() << "ffmpeg is not installed: cannot decode our raw frames with it "
                    "(scripts/install-deps installs it)";
  const int w = 720, h = 486;
  // Eight vertical bars of known colours.
  const uint8_t bars[8][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                              {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};
  std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // 720 / 8 gives bars 90 pixels wide. Their edges fall on even pixels, so no chroma pair
      // mixes two colours.
      const uint8_t* c = bars[x / 90];
      uint8_t* p = &bgra[(static_cast<size_t>(y) * w + x) * 4];
      // The table is in red, green, blue order, the buffer in blue, green, red, alpha.
      p[0] = c[2], p[1] = c[1], p[2] = c[0], p[3] = 255;
    }
  PnMediaYUV writer;
  auto f = YuvFormat(w, h);
  ASSERT_EQ(writer.CreateMediaFile("bars", nullptr, dir_.c_str(), nullptr, &f, 4, 31, 0), 0);
  auto req = WriteRequest(bgra, kPixFmt_bgrA, w, h, w * 4, kPnTopToBottom);
  ASSERT_EQ(writer.WriteImageFrame(&req), 0);
  ASSERT_EQ(writer.Close(), 0);
  // A raw frame says nothing about itself, so ffmpeg is told the size and layout; uyvy422 is its
  // name for the byte order of '2vuy'.
  const ToolRun out =
      RunTool("ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt uyvy422 -s 720x486 -i '" +
              Path("bars_000000.yuv") + "' -f rawvideo -pix_fmt rgb24 '" + Path("out.rgb") + "'");
  ASSERT_EQ(out.status, 0) << out.out;
  const auto rgb = ReadBytes(dir_ / "out.rgb");
  // Exactly one decoded frame, 720 * 486 * 3 = 1049760 bytes.
  ASSERT_EQ(rgb.size(), static_cast<size_t>(w) * h * 3);
  for (int bar = 0; bar < 8; ++bar)
    for (int y : {0, h / 2, h - 1}) {
      // Samples the middle of the bar, for example x = 3 * 90 + 45 = 315 for bar 3, away from any
      // blending at the edges. The first, middle and last rows show that the whole height was
      // written.
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + bar * 90 + 45) * 3];
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(p[ch], bars[bar][ch], 4) << "bar " << bar << " row " << y << " channel " << ch;
    }
}

}  // namespace
