// DV decoding and encoding, judged by ffmpeg's own DV codec: frames ffmpeg
// encodes must decode here as ffmpeg decodes them, and frames encoded here
// must be read by ffprobe and decode in ffmpeg to the picture we gave.
#include "frame/codec_dv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dv/dv_codec.h"
#include "tool_runner.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One coded format. Width and height are the coded raster, which for the HD sizes is narrower than
// the full picture. Raster alone does not settle the format: 720x480 gives 120000 bytes with flags
// 2 and 240000 with flags 266, so the flags must travel with the size.
struct DvSize {
  const char* name;
  int width, height;
  const char* ffmpegFormat;  // the planar layout ffmpeg codes this size in
  const char* rate;
  int frameBytes;
  uint32_t flags;  // what the movie writer passes our encoder
  const char* ffprobeRate;
};

// The position in this table is part of the file names: entry i becomes ffmpeg<i>.dv and
// ffmpeg<i>.uyvy. MakeFfmpegFrames looks for the file of the last entry, 7, and
// ByteOrdersAndPitches counts on entry 0 being DV25 525, so a change of length or order has to be
// followed there.
const DvSize kSizes[] = {
    {"DV25 525", 720, 480, "yuv411p", "30000/1001", 120000, 2, "30000/1001"},
    {"DV25 625", 720, 576, "yuv420p", "25", 144000, 2, "25/1"},
    {"DV50 525", 720, 480, "yuv422p", "30000/1001", 240000, 266, "30000/1001"},
    {"DV50 625", 720, 576, "yuv422p", "25", 288000, 266, "25/1"},
    {"DVCPRO HD 1080i60", 1280, 1080, "yuv422p", "30000/1001", 480000, 1026, "30000/1001"},
    {"DVCPRO HD 1080i50", 1440, 1080, "yuv422p", "25", 576000, 1026, "25/1"},
    {"DVCPRO HD 720p60", 960, 720, "yuv422p", "60000/1001", 240000, 1026, "60000/1001"},
    {"DVCPRO HD 720p50", 960, 720, "yuv422p", "50", 288000, 1090, "50/1"},
};

// A file that cannot be opened gives an empty vector, not an error, so it is the callers' checks
// on size or content that notice it.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the bytes are handed to
// the system before a tool is started on the file.
void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Mean and largest absolute difference of the luma and of the chroma bytes
// of two UYVY pictures.
struct Difference {
  double lumaMean = 0, chromaMean = 0;
  int lumaMax = 0;
};
// In UYVY the odd bytes are luma and the even ones chroma, so each kind has n / 2 samples. Only
// the length common to both pictures is compared. With an empty picture the means become 0 / 0, a
// NaN, which fails every EXPECT_LT made on them.
Difference Compare(const Bytes& a, const Bytes& b) {
  Difference d;
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int diff = std::abs(int(a[i]) - int(b[i]));
    if (i % 2 == 1) {
      d.lumaMean += diff;
      d.lumaMax = std::max(d.lumaMax, diff);
    } else {
      d.chromaMean += diff;
    }
  }
  d.lumaMean /= n / 2.0;
  d.chromaMean /= n / 2.0;
  return d;
}

// A test picture in UYVY: smooth colour ramps with a few hard edges.
Bytes MakePicture(int width, int height) {
  Bytes p(static_cast<size_t>(width) * 2 * height);
  for (int y = 0; y < height; ++y) {
    // Two pixels share one group of four bytes, so x moves by 2 and the width must be even.
    for (int x = 0; x < width; x += 2) {
      uint8_t* px = &p[(static_cast<size_t>(y) * width + x) * 2];
      // Squares of 64 pixels are bright where column plus row divides by 4: on the top row those
      // starting at x = 0, 256, 512 and so on. Each further row of squares shifts the pattern one
      // square to the left.
      const bool box = (x / 64 + y / 64) % 4 == 0;
      // The ramp runs from 16 to 215: at width 720 the last pair has 200 × 718 / 720 = 199, plus
      // 16. It cannot overflow the byte.
      const uint8_t luma = box ? 200 : uint8_t(16 + 200 * x / width);
      // Cb rises down the picture from 64 to 191 while Cr falls across it from 192 to 65, so
      // swapped chroma or swapped axes would show as a large difference.
      px[0] = uint8_t(64 + 128 * y / height);  // Cb
      px[1] = luma;
      px[2] = uint8_t(192 - 128 * x / width);  // Cr
      px[3] = luma;
    }
  }
  return p;
}

// ffmpeg starts slowly, so each step runs it once for every size together.
class CodecDvTools : public ::testing::Test {
 protected:
  // The folder belongs to the suite, not to one test, so that the costly ffmpeg output can be used
  // again. mkdtemp replaces the X's in the string itself; if it fails, dir_ stays empty.
  static void SetUpTestSuite() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qor-dv-XXXXXX").string();
    if (mkdtemp(tmpl.data()) != nullptr) dir_ = tmpl;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    // An empty dir_ means no folder was made and there is nothing to remove. The error code keeps
    // a failed removal from throwing out of the teardown.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  static std::string Path(const std::string& name) { return dir_ + "/" + name; }

  // ffmpeg's frame of its test source at every size, and ffmpeg's own
  // decode of each as UYVY: files ffmpeg<i>.dv and ffmpeg<i>.uyvy.
  static void MakeFfmpegFrames() {
    // The decoded picture of the last table entry marks the work as done, so whichever test comes
    // first makes the files and later ones return here.
    if (std::filesystem::exists(Path("ffmpeg7.uyvy"))) return;
    // The graph splits one source into a branch per size and scales each:
    // split=8[s0]...[s7];[s0]scale=720:480,format=yuv411p[o0] and so on. Each output below then
    // maps its own [o<i>].
    std::string graph = "[0:v]split=" + std::to_string(std::size(kSizes));
    for (size_t i = 0; i < std::size(kSizes); ++i) graph += "[s" + std::to_string(i) + "]";
    std::string outputs;
    for (size_t i = 0; i < std::size(kSizes); ++i) {
      const DvSize& s = kSizes[i];
      const std::string n = std::to_string(i);
      graph += ";[s" + n + "]scale=" + std::to_string(s.width) + ":" + std::to_string(s.height) +
               ",format=" + s.ffmpegFormat + "[o" + n + "]";
      // The rawvideo muxer adds no container, so a .dv file holds just the one coded frame and its
      // size can be checked against frameBytes.
      outputs += " -map '[o" + n + "]' -r " + s.rate + " -frames:v 1 -c:v dvvideo -f rawvideo '" +
                 Path("ffmpeg" + n + ".dv") + "'";
    }
    // The graph is quoted because its brackets and semicolons mean something to the shell.
    const ToolRun out = RunTool(
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 "
        "-filter_complex '" +
        graph + "'" + outputs);
    ASSERT_EQ(out.status, 0) << out.out;
    std::vector<std::string> names;
    for (size_t i = 0; i < std::size(kSizes); ++i) names.push_back("ffmpeg" + std::to_string(i));
    // An ASSERT inside a helper leaves only that helper. This wrapper, here and at the callers, is
    // what stops the outer function too.
    ASSERT_NO_FATAL_FAILURE(FfmpegDecode(names));
  }

  // ffmpeg decodes each <name>.dv to <name>.uyvy, in one run.
  static void FfmpegDecode(const std::vector<std::string>& names) {
    std::string inputs, outputs;
    // Input i is mapped to output i, so the order of names alone pairs each .dv with its .uyvy.
    for (size_t i = 0; i < names.size(); ++i) {
      inputs += " -i '" + Path(names[i] + ".dv") + "'";
      outputs += " -map " + std::to_string(i) + ":v -frames:v 1 -f rawvideo -pix_fmt uyvy422 '" +
                 Path(names[i] + ".uyvy") + "'";
    }
    const ToolRun out = RunTool("ffmpeg -nostdin -v error -y" + inputs + outputs);
    ASSERT_EQ(out.status, 0) << out.out;
  }

  static std::string dir_;
};
std::string CodecDvTools::dir_;

// The length is cut down to the largest frame size of the raster that fits. 720x480 has 120000 and
// 240000, so 239999 becomes 120000. A length below every size, as 100000, is kept, and so is any
// length for a raster DV does not have, as 640x480.
TEST(CodecDv, DecodeLengthDropsTrailingBytes) {
  struct Case {
    int width, height, length, decoded;
  } cases[] = {
      // clang-format off
      {720, 480, 120000, 120000},   {720, 480, 180000, 120000},  {720, 480, 239999, 120000},
      {720, 480, 240000, 240000},   {720, 480, 500000, 240000},  {720, 576, 150000, 144000},
      {720, 576, 290000, 288000},   {960, 720, 240000, 240000},  {960, 720, 250000, 240000},
      {960, 720, 288000, 288000},   {1280, 1080, 480001, 480000}, {1440, 1080, 600000, 576000},
      {720, 480, 100000, 100000},   {640, 480, 120000, 120000},  {640, 480, 999, 999},
      // More than 8388607 bytes past every size: the length is kept.
      {720, 480, 240000 + 8388608, 240000 + 8388608},
      {720, 480, 240000 + 8388607, 240000},
      // clang-format on
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Codec_DV_DecodeLength(c.width, c.height, c.length), c.decoded)
        << c.width << "x" << c.height << " " << c.length;
  }
}

TEST(CodecDv, RejectsWhatIsNoDvFrame) {
  // 144000 bytes is a real frame size for 720x576, so the refusal has to come from the content and
  // not from the length.
  Bytes garbage(144000, 0x5A), destination(720 * 2 * 576, 0xEE);
  int width = -1, height = -1;
  EXPECT_FALSE(Codec_Query_DV_Raster(garbage.data(), int(garbage.size()), &width, &height));
  EXPECT_FALSE(Codec_Query_DV_Raster(nullptr, 144000, &width, &height));
  // A failed query leaves the caller's width as it was.
  EXPECT_EQ(width, -1);
  Codec_Copy_DV_To_CbYCrY(destination.data(), 1440, garbage.data(), int(garbage.size()), 720, 576);
  Codec_Copy_DV_To_CbYCrY(destination.data(), 1440, nullptr, 144000, 720, 576);
  EXPECT_EQ(destination, Bytes(destination.size(), 0xEE));
}

TEST_F(CodecDvTools, FfmpegFramesOfEverySizeDecodeAsFfmpegDecodesThem) {
  SKIP_WITHOUT_TOOL("ffmpeg");
  ASSERT_NO_FATAL_FAILURE(MakeFfmpegFrames());
  for (size_t i = 0; i < std::size(kSizes); ++i) {
    const DvSize& s = kSizes[i];
    SCOPED_TRACE(s.name);
    Bytes coded = ReadFile(Path("ffmpeg" + std::to_string(i) + ".dv"));
    const Bytes reference = ReadFile(Path("ffmpeg" + std::to_string(i) + ".uyvy"));
    ASSERT_EQ(coded.size(), size_t(s.frameBytes));
    ASSERT_EQ(reference.size(), size_t(s.width) * 2 * s.height);

    int width = 0, height = 0;
    EXPECT_TRUE(Codec_Query_DV_Raster(coded.data(), int(coded.size()), &width, &height));
    EXPECT_EQ(width, s.width);
    EXPECT_EQ(height, s.height);

    // Trailing bytes after the frame, as the host delivers them, stay behind.
    Bytes withTail = coded;
    // For the first size this makes 124000 bytes, which is no frame length, so the decoder has to
    // find the end of the frame itself.
    withTail.resize(coded.size() + 4000, 0x33);
    // The marker fill turns rows the decoder leaves out into a large difference.
    Bytes picture(reference.size(), 0xEE);
    Codec_Copy_DV_To_CbYCrY(picture.data(), s.width * 2, withTail.data(), int(withTail.size()),
                            s.width, s.height);
    const Difference d = Compare(picture, reference);
    // Luma comes from the same decoder; chroma differs only by how each
    // side interpolates the coded chroma samples up to 4:2:2.
    EXPECT_LT(d.lumaMean, 0.01);
    EXPECT_LE(d.lumaMax, 1);
    EXPECT_LT(d.chromaMean, 1.0);
  }
}

TEST_F(CodecDvTools, ByteOrdersAndPitches) {
  SKIP_WITHOUT_TOOL("ffmpeg");
  ASSERT_NO_FATAL_FAILURE(MakeFfmpegFrames());
  const DvSize& s = kSizes[0];
  Bytes coded = ReadFile(Path("ffmpeg0.dv"));
  const Bytes reference = ReadFile(Path("ffmpeg0.uyvy"));
  const int row = s.width * 2;
  Bytes uyvy(reference.size()), yuy2(reference.size());
  Codec_Copy_DV_To_CbYCrY(uyvy.data(), row, coded.data(), int(coded.size()), s.width, s.height);
  Codec_Copy_DV_To_YCbYCr(yuy2.data(), row, coded.data(), int(coded.size()), s.width, s.height);
  // YUY2 holds the same samples with luma first, so the two decodes must agree exactly once each
  // pair of bytes is swapped; no tolerance is needed.
  for (size_t i = 0; i < uyvy.size(); i += 4) {
    ASSERT_EQ(yuy2[i + 0], uyvy[i + 1]);  // Y0
    ASSERT_EQ(yuy2[i + 1], uyvy[i + 0]);  // Cb
    ASSERT_EQ(yuy2[i + 2], uyvy[i + 3]);  // Y1
    ASSERT_EQ(yuy2[i + 3], uyvy[i + 2]);  // Cr
  }

  // A wider pitch leaves the padding alone.
  const int padded = row + 64;
  Bytes wide(static_cast<size_t>(padded) * s.height, 0xEE);
  Codec_Copy_DV_To_CbYCrY(wide.data(), padded, coded.data(), int(coded.size()), s.width, s.height);
  // Rows 0, 97, 194, 291 and 388 are sampled; the odd step takes in both even and odd lines, and
  // so both fields of an interlaced frame.
  for (int y = 0; y < s.height; y += 97) {
    EXPECT_EQ(0, std::memcmp(&wide[size_t(y) * padded], &uyvy[size_t(y) * row], row)) << y;
    // This is the first byte after the 1440 of the row, where writing too far would show first.
    EXPECT_EQ(wide[size_t(y) * padded + row], 0xEE);
  }

  // A raster that is not the frame's gets nothing written.
  Bytes other(size_t(720) * 2 * 576, 0xEE);
  // The coded frame is 720x480 but 720x576 is asked for. The pitch fits both, so only the height
  // can cause the refusal.
  Codec_Copy_DV_To_CbYCrY(other.data(), row, coded.data(), int(coded.size()), 720, 576);
  EXPECT_EQ(other, Bytes(other.size(), 0xEE));
  // Nor does a frame cut short.
  Codec_Copy_DV_To_CbYCrY(other.data(), row, coded.data(), 100000, s.width, s.height);
  EXPECT_EQ(other, Bytes(other.size(), 0xEE));
}

// Each size is encoded and written to a file, then ffprobe and ffmpeg run over all the files
// together. The last loop judges every stream in three ways: by ffprobe's report, by ffmpeg's
// decode, and by our own decoder and frame info.
TEST_F(CodecDvTools, FramesWeEncodeAreReadByFfprobeAndFfmpeg) {
  SKIP_WITHOUT_TOOL("ffmpeg");
  SKIP_WITHOUT_TOOL("ffprobe");
  struct Case {
    DvSize size;
    const char* aspect;  // the display shape ffprobe reports
  };
  std::vector<Case> cases;
  for (const DvSize& s : kSizes) cases.push_back({s, s.height >= 720 ? "16:9" : "4:3"});
  // The same raster and rate as entry 0 with only the wide flag added, so the reported shape must
  // come from that flag and not from the size.
  DvSize wide = kSizes[0];
  wide.name = "DV25 525 16:9";
  wide.flags |= kDVEncWide;
  cases.push_back({wide, "16:9"});

  DVEncoderHandle encoder = DVNewEnc();
  ASSERT_NE(encoder, nullptr);
  // 1048576 bytes leave room for the largest frame in the table, 576000.
  Bytes codedBuffer(1 << 20);
  std::vector<std::string> names;
  std::vector<Bytes> streams;
  std::string probes;
  for (size_t i = 0; i < cases.size(); ++i) {
    const DvSize& s = cases[i].size;
    SCOPED_TRACE(s.name);
    const Bytes picture = MakePicture(s.width, s.height);
    Bytes stream;
    // Two frames from one encoder handle are joined into a stream. For DV25 525 that makes 240000
    // bytes, also the length of one DV50 frame, so the length alone does not tell a reader which
    // format it has.
    for (int frame = 0; frame < 2; ++frame) {
      const int32_t n =
          DVCompressBuffer(encoder, picture.data(), s.width * 2, codedBuffer.data(),
                           int32_t(codedBuffer.size()), s.width, s.height, s.flags, kDVFourCC_UYVY);
      ASSERT_EQ(n, s.frameBytes);
      stream.insert(stream.end(), codedBuffer.begin(), codedBuffer.begin() + n);
    }
    names.push_back("ours" + std::to_string(i));
    WriteFile(Path(names.back() + ".dv"), stream);
    streams.push_back(stream);
    // Each probe runs in the background and writes to its own file, so the reports cannot mix.
    probes +=
        "ffprobe -v error -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,pix_fmt,r_frame_rate,display_aspect_ratio "
        "-of default=noprint_wrappers=1 '" +
        Path(names.back() + ".dv") + "' > '" + Path(names.back() + ".probe") + "' 2>&1 & ";
  }
  DVDoneEnc(encoder);
  // A bare wait ends with status 0 whatever the probes returned, so a failed probe is noticed only
  // by the lines missing from its report.
  const ToolRun out = RunTool(probes + "wait");
  ASSERT_EQ(out.status, 0) << out.out;
  ASSERT_NO_FATAL_FAILURE(FfmpegDecode(names));

  for (size_t i = 0; i < cases.size(); ++i) {
    const DvSize& s = cases[i].size;
    SCOPED_TRACE(s.name);
    const Bytes probeBytes = ReadFile(Path(names[i] + ".probe"));
    const std::string probe(probeBytes.begin(), probeBytes.end());
    for (const std::string& line :
         {std::string("codec_name=dvvideo"), "width=" + std::to_string(s.width),
          "height=" + std::to_string(s.height), std::string("pix_fmt=") + s.ffmpegFormat,
          std::string("r_frame_rate=") + s.ffprobeRate,
          std::string("display_aspect_ratio=") + cases[i].aspect}) {
      // The newline is part of the search, so that a longer value such as width=7200 cannot pass
      // for width=720.
      EXPECT_NE(probe.find(line + "\n"), std::string::npos) << line << " in\n" << probe;
    }
    const Bytes picture = MakePicture(s.width, s.height);
    const Difference theirs = Compare(ReadFile(Path(names[i] + ".uyvy")), picture);
    // The limit is looser than for decoding alone, because here the picture has been through lossy
    // coding and is compared with the source.
    EXPECT_LT(theirs.lumaMean, 2.0);
    EXPECT_LT(theirs.chromaMean, 2.0);

    // Our own decoder reads it back to the same picture.
    Bytes back(picture.size());
    Codec_Copy_DV_To_CbYCrY(back.data(), s.width * 2, streams[i].data(), int(streams[i].size()),
                            s.width, s.height);
    const Difference ours = Compare(back, picture);
    EXPECT_LT(ours.lumaMean, 2.0);
    EXPECT_LT(ours.chromaMean, 2.0);

    DVFrameInfo info{};
    // The caller states the size of the struct before the call.
    info.size = sizeof info;
    ASSERT_EQ(DVGetInfoEx(streams[i].data(), int32_t(streams[i].size()), &info, nullptr, nullptr),
              kDVErrNone);
    EXPECT_EQ(info.width, s.width);
    EXPECT_EQ(info.frameBytes, s.frameBytes);
    EXPECT_EQ(info.wide, std::string(cases[i].aspect) == "16:9" ? 1 : 0);
  }
}

TEST(CodecDvEncoder, FullRasterSourcesAreNarrowedToTheCodedWidth) {
  DVEncoderHandle encoder = DVNewEnc();
  ASSERT_NE(encoder, nullptr);
  Bytes coded(1 << 20);
  // A 1920-wide source row (pitch 3840) into a 1280-wide frame: a dark left
  // half and a bright right half stay so.
  Bytes full(size_t(3840) * 1080);
  // Even bytes are chroma, kept at the neutral 128. i % 3840 is the byte within the row, so values
  // below 1920 are the left 960 pixels.
  for (size_t i = 0; i < full.size(); i += 2) {
    full[i] = 128;
    full[i + 1] = (i % 3840) < 1920 ? 30 : 220;
  }
  // The width given is the coded 1280, while the pitch of 3840 has room for 1920 pixels. The test
  // expects the encoder to take the whole row and not just its first 1280 pixels, which would move
  // the edge to the right.
  const int32_t n = DVCompressBuffer(encoder, full.data(), 3840, coded.data(),
                                     int32_t(coded.size()), 1280, 1080, 1026, kDVFourCC_UYVY);
  ASSERT_EQ(n, 480000);
  Bytes back(size_t(2560) * 1080);
  Codec_Copy_DV_To_CbYCrY(back.data(), 2560, coded.data(), n, 1280, 1080);
  // Luma of pixel x lies at 2x + 1. On row 540, pixel 300 is in the dark half and pixel 1000 in
  // the bright half of the 1280, both well away from the edge at 640.
  EXPECT_NEAR(back[540 * 2560 + 2 * 300 + 1], 30, 4);
  EXPECT_NEAR(back[540 * 2560 + 2 * 1000 + 1], 220, 4);

  // The full rasters themselves are taken as the picture size, and coded
  // at the raster of their system.
  struct Case {
    int width, height;
    uint32_t flags;
    int codedWidth;
    int32_t frameBytes;
  };
  // The first two rows give the same picture size, and only the flags decide between 1280 and 1440
  // coded pixels.
  const Case cases[] = {
      {1920, 1080, 1026, 1280, 480000},
      {1920, 1080, 1090, 1440, 576000},  // the 50-Hz system
      {1280, 720, 1026, 960, 240000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const int32_t pitch = c.width * 2;
    Bytes picture(size_t(pitch) * size_t(c.height));
    for (size_t i = 0; i < picture.size(); i += 2) {
      picture[i] = 128;
      picture[i + 1] = int(i % size_t(pitch)) < c.width ? 30 : 220;
    }
    const int32_t bytes =
        DVCompressBuffer(encoder, picture.data(), pitch, coded.data(), int32_t(coded.size()),
                         c.width, c.height, c.flags, kDVFourCC_UYVY);
    ASSERT_EQ(bytes, c.frameBytes);
    DVFrameInfo info{};
    info.size = sizeof info;
    ASSERT_EQ(DVGetInfoEx(coded.data(), bytes, &info, nullptr, nullptr), kDVErrNone);
    EXPECT_EQ(info.width, c.codedWidth);
    EXPECT_EQ(info.height, c.height);
    const int32_t row = c.codedWidth * 2;
    Bytes decoded(size_t(row) * size_t(c.height));
    Codec_Copy_DV_To_CbYCrY(decoded.data(), row, coded.data(), bytes, c.codedWidth, c.height);
    // The samples are taken on the middle row at a quarter and three quarters of the coded width,
    // pixels 320 and 960 for 1280, so each sits in the centre of its half.
    const size_t middle = size_t(c.height / 2) * size_t(row);
    EXPECT_NEAR(decoded[middle + size_t(c.codedWidth / 4) * 2 + 1], 30, 4);
    EXPECT_NEAR(decoded[middle + size_t(c.codedWidth * 3 / 4) * 2 + 1], 220, 4);
  }
  DVDoneEnc(encoder);
}

TEST(CodecDvEncoder, RefusesWhatItCannotCode) {
  DVEncoderHandle encoder = DVNewEnc();
  ASSERT_NE(encoder, nullptr);
  Bytes picture = MakePicture(720, 576), coded(1 << 20);
  // Each row breaks one condition and keeps the others valid, so the result code belongs to that
  // condition: a 720-pixel row needs a pitch of 1440, and a 720x576 frame needs 144000 bytes of
  // room.
  struct Case {
    const char* what;
    int width, height, pitch, capacity;
    uint32_t fourcc;
    int32_t result;
  } cases[] = {
      {"a raster DV does not have", 720, 486, 1440, 1 << 20, kDVFourCC_UYVY, kDVErrRaster},
      {"a 1080-line raster DVCPRO HD does not have", 2048, 1080, 4096, 1 << 20, kDVFourCC_UYVY,
       kDVErrRaster},
      {"a pitch shorter than a row", 720, 576, 1000, 1 << 20, kDVFourCC_UYVY, kDVErrArgument},
      {"a coded buffer too small", 720, 576, 1440, 100000, kDVFourCC_UYVY, kDVErrArgument},
      {"an unknown byte order", 720, 576, 1440, 1 << 20, 0x76323130, kDVErrFourCC},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DVCompressBuffer(encoder, picture.data(), c.pitch, coded.data(), c.capacity, c.width,
                               c.height, 2, c.fourcc),
              c.result)
        << c.what;
  }
  EXPECT_EQ(DVCompressBuffer(nullptr, picture.data(), 1440, coded.data(), 1 << 20, 720, 576, 2,
                             kDVFourCC_UYVY),
            kDVErrArgument);
  // The encoder goes on working after refusals, with YUY2 input too.
  EXPECT_EQ(DVCompressBuffer(encoder, picture.data(), 1440, coded.data(), 1 << 20, 720, 576, 2,
                             kDVFourCC_YUY2),
            144000);
  DVDoneEnc(encoder);
  // Both closing calls must accept a null handle.
  DVDoneEnc(nullptr);
  DVDoneDec(nullptr);
}

}  // namespace
