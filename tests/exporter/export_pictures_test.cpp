// The pictures an export writes, judged by ffmpeg and ImageMagick against
// the host's source: RGB movies of every depth decode to the picture the
// Y'CbCr movie shows, v210 rows keep every column, the little-endian and
// SMPTE-range DPX layouts hold what their headers say, and the matrix,
// level and range settings change the stored values as they should.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "export_files.h"
#include "exporter/export_picture.h"
#include "exporter/exporter_tables.h"
#include "frame/pixel_format_codes.h"
#include "frame/util_frame.h"

namespace {

using namespace export_files;

// Peak signal-to-noise ratio of two 8-bit images, in dB.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

uint32_t BigEndianWord(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
         bytes[at + 3];
}

class ExportPicturesTest : public ExportTest {
 protected:
  static host::SequenceSpec Hd(int64_t frames) {
    host::SequenceSpec s = Small(frames);
    s.width = 1280;
    s.height = 720;
    return s;
  }

  // ffmpeg's RGB of frame 0 of a file, read through a filter chain.
  std::vector<uint8_t> DecodeRgb(const fs::path& file, const std::string& filter = "",
                                 const char* pixFmt = "rgb24") {
    return Decode(file, pixFmt, 0, filter);
  }
};

// The lossless RGB codecs (8-bit RGB and ARGB as 'raw ', 8-bit BGRA and
// 16-bit 'b48r') hold the source exactly, and the Y'CbCr movie decodes to
// the same picture.
TEST_F(ExportPicturesTest, RgbMoviesDecodeToTheSamePictureAsThe2vuyMovie) {
  REQUIRE_TOOLS("ffmpeg", "ffprobe");
  const fs::path yuv = dir_ / "yuv.mov";
  // 601 CGR: the host's full-range RGB into studio-range BT.601.
  ASSERT_EQ(Export("MooV", yuv,
                   {{"ADBEVideoCodec", Code("2vuy")},
                    {"QORVideoResolution", 0},
                    {"QORSdMatrixId", 1},
                    {"QORFrameRate", 14}},
                   Small(1), true, false),
            0);
  const auto yuvPicture = DecodeRgb(yuv, "scale=in_color_matrix=bt601:in_range=tv");
  const auto source = SourceRgb(720, 480, 0);
  EXPECT_GT(Psnr(yuvPicture, source), 40.0);
  struct Case {
    const char* codec;
    const char* tag;
    const char* pixFmt;
  };
  const Case cases[] = {{"RGB ", "b48r", "rgb48be"},
                        {"rgb ", "raw ", "rgb24"},
                        {"argB", "raw ", "argb"},
                        {"bgrA", "BGRA", "bgra"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    const fs::path out = dir_ / (std::string(c.pixFmt) + ".mov");
    ASSERT_EQ(
        Export("MooV", out,
               {{"ADBEVideoCodec", Code(c.codec)}, {"QORVideoResolution", 0}, {"QORFrameRate", 14}},
               Small(1), true, false),
        0);
    const ToolRun probe =
        RunTool("ffprobe -v error -show_entries stream=codec_tag_string,pix_fmt -of default=nw=1 " +
                Quote(out.string()));
    EXPECT_EQ(probe.out, std::string("codec_tag_string=") + c.tag + "\npix_fmt=" + c.pixFmt + "\n");
    std::vector<uint8_t> picture;
    if (std::string(c.codec) == "RGB ") {
      // Full 16-bit scale: each 8-bit source value v is v x 257.
      const auto words = DecodeRgb(out, "", "rgb48le");
      ASSERT_EQ(words.size(), 2 * source.size());
      int bad = 0;
      picture.resize(source.size());
      for (size_t i = 0; i < source.size(); ++i) {
        const int w = words[2 * i] | words[2 * i + 1] << 8;
        bad += w != source[i] * 257;
        picture[i] = uint8_t((w + 128) / 257);
      }
      EXPECT_EQ(bad, 0);
    } else {
      picture = DecodeRgb(out);
    }
    Compare(picture, source, 1, 0.01, c.codec);
    EXPECT_GT(Psnr(picture, yuvPicture), 40.0);
  }
}

// A 1280-pixel v210 row is 213 whole groups and one of two pixels: every
// column reaches the movie, from the host's v210 and from its RGB alike.
TEST_F(ExportPicturesTest, V210MovieAt1280KeepsEveryColumn) {
  REQUIRE_TOOLS("ffmpeg");
  const auto source = SourceRgb(1280, 720, 0);
  for (int renderYuv : {0, 1}) {
    SCOPED_TRACE(renderYuv ? "host v210" : "host RGB");
    const fs::path out = dir_ / ("v210-" + std::to_string(renderYuv) + ".mov");
    // clang-format off
    ASSERT_EQ(Export("MooV", out, {{"ADBEVideoCodec", Code("v219")}, {"QORVideoResolution", 4}, {"QORFrameRate", 14},
                                   {"QORHdMatrixId", 3}, {"QORRenderYuvId", renderYuv}},
                     Hd(1), true, false),
              0);
    // clang-format on
    const auto picture = DecodeRgb(out, "scale=in_color_matrix=bt709:in_range=tv");
    ASSERT_EQ(picture.size(), source.size());
    for (int x = 0; x < 1280; ++x) {
      double sum = 0;
      for (int y = 0; y < 720; ++y)
        for (int k = 0; k < 3; ++k) {
          const size_t i = (size_t(y) * 1280 + size_t(x)) * 3 + size_t(k);
          sum += std::abs(int(picture[i]) - int(source[i]));
        }
      ASSERT_LT(sum / (720 * 3), 3.0) << "column " << x;
    }
  }
}

// '10rl' and '11rl': little-endian 10-bit DPX, log and linear, which
// ImageMagick reads as the picture.
TEST_F(ExportPicturesTest, LittleEndianDpxSequencesReadInImageMagick) {
  REQUIRE_TOOLS("identify", "convert");
  for (const char* codec : {"10rl", "11rl"}) {
    SCOPED_TRACE(codec);
    const fs::path first = dir_ / codec / "clip0000.dpx";
    fs::create_directories(first.parent_path());
    ASSERT_EQ(
        Export("DPX ", first,
               {{"ADBEVideoCodec", Code(codec)}, {"QORVideoResolution", 0}, {"QORFrameRate", 14}},
               Small(2), true, false),
        0);
    EXPECT_TRUE(fs::exists(first.parent_path() / "clip0001.dpx"));
    const ToolRun id =
        RunTool("identify -format '%w %h %z %[dpx:image.element[0].transfer-characteristic]\\n' " +
                Quote(first.string()));
    EXPECT_EQ(id.out,
              std::string("720 480 10 ") + (codec[1] == '0' ? "Logarithmic" : "Linear") + "\n");
    const ToolRun endian =
        RunTool("identify -verbose " + Quote(first.string()) + " | grep Endianness");
    EXPECT_NE(endian.out.find("LSB"), std::string::npos) << endian.out;
    Compare(ImageRgb(first), SourceRgb(720, 480, 0), 1, 1.0, codec);
  }
}

// DVCPRO HD of a full-raster picture (1920 x 1080, 1280 x 720) is coded at
// the raster of its system, which ffmpeg decodes and shows at the full
// raster again.
TEST_F(ExportPicturesTest, DvcproHdOfFullRasterPicturesIsCodedAtItsSystemsRaster) {
  REQUIRE_TOOLS("ffmpeg", "ffprobe");
  struct Case {
    int32_t resolution, frameRate;
    int width, height;
    int64_t rateNumerator, rateDenominator;
    const char* stored;  // tag, coded raster and aspect as ffprobe reads them
  };
  const Case cases[] = {
      {7, 14, 1920, 1080, 30000, 1001, "dvh6,1280,1080,3:2"},
      {7, 16, 1920, 1080, 50, 1, "dvh5,1440,1080,4:3"},  // the 50-Hz system
      {4, 17, 1280, 720, 60000, 1001, "dvhp,960,720,4:3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const fs::path out = dir_ / ("dvhd-" + std::to_string(c.frameRate) + ".mov");
    host::SequenceSpec seq = Small(2);
    seq.width = c.width, seq.height = c.height;
    seq.rateNumerator = c.rateNumerator, seq.rateDenominator = c.rateDenominator;
    // clang-format off
    ASSERT_EQ(Export("MooV", out, {{"ADBEVideoCodec", Code("dvhd")}, {"QORVideoResolution", c.resolution},
                                   {"QORFrameRate", c.frameRate}, {"QORHdMatrixId", 3}},
                     seq, true, false),
              0);
    // clang-format on
    const ToolRun probe = RunTool(
        "ffprobe -v error -count_frames -show_entries "
        "stream=codec_tag_string,width,height,sample_aspect_ratio,nb_read_frames -of csv=p=0 " +
        Quote(out.string()));
    EXPECT_EQ(probe.out, std::string(c.stored) + ",2\n");
    const auto picture =
        DecodeRgb(out, "scale=" + std::to_string(c.width) + ":" + std::to_string(c.height) +
                           ":in_color_matrix=bt709:in_range=tv");
    EXPECT_GT(Psnr(picture, SourceRgb(c.width, c.height, 0)), 33.0);
  }
}

// Every codec the TIFF type offers, either way up: the byte order, depth
// and samples the header says, read by tiffinfo and ImageMagick, and the
// picture as ImageMagick decodes it.
TEST_F(ExportPicturesTest, EveryOfferedTiffCodecIsReadRightByTheImageTools) {
  REQUIRE_TOOLS("identify", "convert", "tiffinfo");
  StartInstance("TIFF");
  std::vector<int32_t> offered;
  for (const host::StoredChoice& c : Param("ADBEVideoCodec").choices)
    offered.push_back(c.value.intValue);
  session_->EndInstance();
  ASSERT_EQ(offered.size(), 5u);
  const auto source = SourceRgb(720, 480, 0);
  for (const int32_t codec : offered) {
    const std::string name = host::PixelCodeText(uint32_t(codec));
    const bool bigEndian = name == "rg2b" || name == "rgbb";
    const bool alpha = name == "rgba" || name == "rgbb";
    const bool wide = name == "RGB ";
    for (int bottomToTop : {0, 1}) {
      SCOPED_TRACE(name + (bottomToTop ? " bottom to top" : " top to bottom"));
      const fs::path first =
          dir_ / (std::to_string(codec) + "-" + std::to_string(bottomToTop)) / "clip0000.tif";
      fs::create_directories(first.parent_path());
      // clang-format off
      ASSERT_EQ(Export("TIFF", first, {{"ADBEVideoCodec", codec}, {"QORVideoResolution", 0}, {"QORFrameRate", 14},
                                       {"QORBottomToTop", bottomToTop}},
                       Small(1), true, false),
                0);
      // clang-format on
      const ToolRun info = RunTool("tiffinfo " + Quote(first.string()));
      ASSERT_EQ(info.status, 0) << info.out;
      EXPECT_NE(info.out.find("Image Width: 720 Image Length: 480"), std::string::npos) << info.out;
      EXPECT_NE(info.out.find(std::string("Bits/Sample: ") + (wide ? "16" : "8")),
                std::string::npos)
          << info.out;
      EXPECT_NE(info.out.find(std::string("Samples/Pixel: ") + (alpha ? "4" : "3")),
                std::string::npos)
          << info.out;
      EXPECT_NE(info.out.find(bottomToTop ? "row 0 bottom" : "row 0 top"), std::string::npos)
          << info.out;
      const ToolRun id =
          RunTool("identify -format '%[tiff:endian] %z\\n' " + Quote(first.string()));
      EXPECT_EQ(id.out, std::string(bigEndian ? "msb" : "lsb") + (wide ? " 16\n" : " 8\n"));
      Compare(ImageRgb(first), source, wide ? 1 : 0, wide ? 1.0 : 0.0, name);
      if (alpha) {
        const fs::path raw = dir_ / "alpha.raw";
        ASSERT_EQ(RunTool("convert " + Quote(first.string()) +
                          " -alpha extract -depth 8 gray:" + Quote(raw.string()))
                      .status,
                  0);
        const auto a = ReadAll(raw);
        EXPECT_EQ(std::count(a.begin(), a.end(), uint8_t(255)), 720 * 480) << "opaque";
      }
    }
  }
}

// '11rQ' promises black at 64 and white at 940 and holds them: each value
// is the full-range one mapped into 64..940. With "Assume SMPTE RGB" the
// host's RGB is taken as already in that range and stored as it is.
TEST_F(ExportPicturesTest, SmpteRangeDpxHoldsTheLevelsItsHeaderGives) {
  const auto exportDpx = [&](const char* name, std::vector<Setting> settings) {
    const fs::path first = dir_ / name / "clip0000.dpx";
    fs::create_directories(first.parent_path());
    settings.push_back({"QORVideoResolution", 0});
    settings.push_back({"QORBottomToTop", 0});
    EXPECT_EQ(Export("DPX ", first, settings, Small(1), true, false), 0);
    return ReadAll(first);
  };
  const auto full = exportDpx("full", {{"ADBEVideoCodec", Code("11rb")}});
  const auto smpte = exportDpx("smpte", {{"ADBEVideoCodec", Code("11rQ")}});
  const auto assumed = exportDpx("assumed", {{"ADBEVideoCodec", Code("11rQ")}, {"QORSmpteRgb", 1}});
  ASSERT_EQ(full.size(), smpte.size());
  ASSERT_EQ(full.size(), assumed.size());
  EXPECT_EQ(BigEndianWord(smpte, 784), 64u);
  EXPECT_EQ(BigEndianWord(smpte, 792), 940u);
  EXPECT_EQ(BigEndianWord(full, 792), 1023u);
  int bad = 0;
  for (size_t at = 2048; at + 4 <= 2048 + size_t(720) * 480 * 4; at += 4) {
    const uint32_t f = BigEndianWord(full, at), s = BigEndianWord(smpte, at);
    for (int shift : {22, 12, 2}) {
      const uint32_t v8 = ((f >> shift) & 0x3FF) >> 2;  // the 8-bit source value
      bad += ((s >> shift) & 0x3FF) != 64 + (v8 * 876 + 127) / 255;
    }
    bad += BigEndianWord(assumed, at) != f;
  }
  EXPECT_EQ(bad, 0);
}

// The matrix chosen is the matrix stored: each of the four decodes to the
// source only when read with its own standard and range.
TEST_F(ExportPicturesTest, MatrixChoicesChangeTheStoredValues) {
  REQUIRE_TOOLS("ffmpeg");
  struct Case {
    int32_t matrix;
    const char* own;    // ffmpeg's reading with the matching standard and range
    const char* other;  // and with the other standard
  };
  const Case cases[] = {
      {0, "bt601:in_range=pc", "bt709:in_range=pc"},  // 601 SMPTE
      {1, "bt601:in_range=tv", "bt709:in_range=tv"},  // 601 CGR
      {2, "bt709:in_range=pc", "bt601:in_range=pc"},  // 709 SMPTE
      {3, "bt709:in_range=tv", "bt601:in_range=tv"},  // 709 CGR
  };
  const auto source = SourceRgb(720, 480, 0);
  std::vector<std::vector<uint8_t>> stored;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.matrix);
    const fs::path out = dir_ / ("m" + std::to_string(c.matrix) + ".mov");
    // clang-format off
    ASSERT_EQ(Export("MooV", out, {{"ADBEVideoCodec", Code("2vuy")}, {"QORVideoResolution", 0}, {"QORFrameRate", 14},
                                   {"QORSdMatrixId", c.matrix}},
                     Small(1), true, false),
              0);
    // clang-format on
    const double own = Psnr(DecodeRgb(out, std::string("scale=in_color_matrix=") + c.own), source);
    const double other =
        Psnr(DecodeRgb(out, std::string("scale=in_color_matrix=") + c.other), source);
    EXPECT_GT(own, 38.0);
    EXPECT_GT(own, other + 6.0);
    stored.push_back(ReadAll(out));
  }
  for (size_t i = 1; i < stored.size(); ++i) EXPECT_NE(stored[i], stored[0]) << i;
}

// Pictures into Y'CbCr keep to legal levels unless super whites or blacks
// are allowed, from the host's RGB and from its own Y'CbCr alike.
TEST(ExportPicture, LevelsStayLegalUnlessSuperWhitesOrBlacksAreAllowed) {
  const int w = 4, h = 2;
  struct Frame {
    CUtilFrame* f;
    ~Frame() {
      if (f) f->Close(), delete f;
    }
  };
  const auto settingsFor = [](uint32_t codec, bool white, bool black) {
    int32_t v[kParamCount] = {};
    v[kParamCodec] = int32_t(codec);
    v[kParamSdMatrix] = 0;  // 601 SMPTE: RGB 0 and 255 give luma 0 and 255
    v[kParamSdSuperWhites] = white;
    v[kParamSdSuperBlacks] = black;
    return ReadPictureSettings(v, FrameSize{w, h}, true);
  };
  // White and black pixels as the host's BGRA and as its UYVY.
  Frame bgra{CUtilFrame::Factory(kUtilFrameTypePlain, nullptr)};
  bgra.f->SetFormat(kPixFmt_bgra);
  ASSERT_TRUE(bgra.f->OpenRaw(w, h, 4 * w, 0));
  Frame uyvy{CUtilFrame::Factory(kUtilFrameTypePlain, nullptr)};
  uyvy.f->SetFormat(kPixFmt_uyvy);
  ASSERT_TRUE(uyvy.f->OpenRaw(w, h, 2 * w, 0));
  for (int y = 0; y < h; ++y) {
    auto* p = static_cast<uint8_t*>(bgra.f->QueryBuffer()) + y * 4 * w;
    for (int x = 0; x < w; ++x) std::memset(p + 4 * x, x < 2 ? 255 : 0, 4);
    const uint8_t pairs[8] = {128, 250, 128, 250, 128, 4, 128, 4};
    std::memcpy(static_cast<uint8_t*>(uyvy.f->QueryBuffer()) + y * 2 * w, pairs, 8);
  }
  struct Case {
    bool white, black;
    uint8_t top, bottom;  // luma of the white and the black pixels
  };
  const Case cases[] = {
      {false, false, 235, 16}, {true, false, 255, 16}, {false, true, 235, 0}, {true, true, 255, 0}};
  for (CUtilFrame* host : {bgra.f, uyvy.f}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.white) + std::to_string(c.black));
      const PictureSettings s = settingsFor(kPixFmt_2vuy, c.white, c.black);
      Frame file{CUtilFrame::Factory(kUtilFrameTypePelion, nullptr)};
      ASSERT_TRUE(file.f->Open(w, h, 2 * w, int(kPixFmt_2vuy), 0));
      ASSERT_TRUE(ConvertPicture(s, host, file.f));
      const auto* p = static_cast<const uint8_t*>(file.f->QueryBuffer());
      const bool fromRgb = host == bgra.f;
      // The host's own Y'CbCr has luma 250 and 4: only the limits move it.
      EXPECT_EQ(p[1], fromRgb ? c.top : (c.white ? 250 : 235));
      EXPECT_EQ(p[5], fromRgb ? c.bottom : (c.black ? 4 : 16));
    }
  }
}

// What each setting asks of the host and hands the writer.
TEST(ExportPicture, SettingsChooseHostFormatsAndWrittenLayout) {
  int32_t v[kParamCount] = {};
  v[kParamCodec] = int32_t(kPixFmt_v219);
  uint32_t formats[6] = {};
  auto s = ReadPictureSettings(v, FrameSize{1920, 1080}, true);
  ASSERT_EQ(HostFormatsFor(s, formats, 6), 3);
  EXPECT_EQ(formats[0], kPixFmt_bgra);  // RGB first: converted with the chosen matrix
  v[kParamRenderYuv] = 1;
  s = ReadPictureSettings(v, FrameSize{1920, 1080}, true);
  ASSERT_EQ(HostFormatsFor(s, formats, 6), 3);
  EXPECT_EQ(formats[0], kPixFmt_v210);
  EXPECT_EQ(formats[2], kPixFmt_bgra);
  // The HD settings above 799 pixels, the SD ones below.
  v[kParamHdMatrix] = 3, v[kParamSdMatrix] = 1;
  EXPECT_EQ(ReadPictureSettings(v, FrameSize{1280, 720}, true).matrix.type, 3);
  EXPECT_EQ(ReadPictureSettings(v, FrameSize{720, 486}, true).matrix.type, 1);
  // SMPTE-range RGB assumed: handed over as full range, flagged.
  v[kParamCodec] = int32_t(kPixFmt_11rQ), v[kParamSmpteRgb] = 1;
  s = ReadPictureSettings(v, FrameSize{720, 486}, false);
  EXPECT_EQ(WrittenPixelFormat(s), kPixFmt_11rb);
  EXPECT_NE(WrittenFlags(s), 0);
  // Bottom to top: sequences only, and only for the codecs it applies to.
  v[kParamBottomToTop] = 1;
  EXPECT_TRUE(ReadPictureSettings(v, FrameSize{720, 486}, false).bottomToTop);
  EXPECT_FALSE(ReadPictureSettings(v, FrameSize{720, 486}, true).bottomToTop);
  v[kParamCodec] = int32_t(kPixFmt_2vuy);
  EXPECT_FALSE(ReadPictureSettings(v, FrameSize{720, 486}, false).bottomToTop);
}

}  // namespace
