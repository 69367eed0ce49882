// Renders through the output modules, judged by independent tools: the
// files hold the host's pictures and sound, at the right size, rate and
// aspect, and the write road's refusals are reported.
#include <filesystem>
#include <map>

#include "ae_fixture.h"

namespace {

namespace fs = std::filesystem;

class AeRenderTest : public AeOutputTest {
 protected:
  // A movie of one frame of the test's own pixels; the pixels stay the
  // host's, untouched.
  void WriteOneFrame(const host::AeModule& m, AEIO_OutSpecH out, std::vector<uint8_t>& bytes,
                     int32_t width, int32_t height, int32_t rowBytes) {
    const std::vector<uint8_t> before = bytes;
    PF_EffectWorld world{};
    world.data = bytes.data();
    world.rowbytes = rowBytes;
    world.width = width;
    world.height = height;
    ASSERT_EQ(m.callbacks.AEIO_StartAdding(&basic_, out, 0), A_Err_NONE);
    EXPECT_EQ(m.callbacks.AEIO_AddFrame(&basic_, out, 0, 1, &world, nullptr, 0, nullptr),
              A_Err_NONE);
    ASSERT_EQ(m.callbacks.AEIO_EndAdding(&basic_, out, 0), A_Err_NONE);
    EXPECT_EQ(bytes, before);
  }

  // Stream values of a file as "key=value" lines; the first stream that
  // has a key gives its value.
  std::map<std::string, std::string> Probe(const std::string& file, const char* entries) {
    return KeyValues(RunTool("ffprobe -v error -show_entries stream=" + std::string(entries) +
                                 " -of default=nw=1 " + Quote(file),
                             false)
                         .out);
  }
};

// MOV: the movie holds every frame and all the sound, exactly for a
// lossless format, and in the right order.
TEST_F(AeRenderTest, MovieHoldsThePicturesAndTheSound) {
  REQUIRE_TOOL("ffprobe");
  REQUIRE_TOOL("ffmpeg");
  REQUIRE_TOOL("sox");
  struct Case {
    int32_t format;
    const char* tag;
    double meanLimit;
    int maxLimit;
  };
  const Case cases[] = {
      {0, "24BG", 0.0, 0},  // 8-bit RGB: lossless
      {1, "raw ", 0.0, 0},  // 8-bit RGB and ARGB: uncompressed, told apart by depth
      {3, "raw ", 0.0, 0},
      {9, "2vuy", 3.0, 60},  // 8-bit 4:2:2: chroma shared by pixel pairs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    host::AeModule* m = Register("MOV");
    const host::AeOutputSettings s = Settings(std::string("clip") + c.tag + ".mov");
    AEIO_OutSpecH out = NewOutput(*m, s);
    SetFormat(out, c.format);
    const host::AeRenderReport report = Render(*m, out);
    ASSERT_EQ(report.result, A_Err_NONE) << report.failedCall;
    ASSERT_TRUE(fs::exists(s.path));

    // The video stream comes first.
    auto probe = Probe(s.path,
                       "codec_type,codec_tag_string,width,height,r_frame_rate,nb_frames,"
                       "sample_rate,channels,bits_per_sample");
    EXPECT_EQ(probe["codec_type"], "video");
    EXPECT_EQ(probe["codec_tag_string"], c.tag);
    EXPECT_EQ(probe["width"], "64");
    EXPECT_EQ(probe["height"], "48");
    EXPECT_EQ(probe["r_frame_rate"], "30000/1001");
    EXPECT_EQ(probe["nb_frames"], "3");
    EXPECT_EQ(probe["sample_rate"], "48000");
    EXPECT_EQ(probe["channels"], "2");
    EXPECT_EQ(probe["bits_per_sample"], "16");

    const std::string frames = FfmpegFrames("-i " + Quote(s.path), "rgb24");
    ASSERT_EQ(frames.size(), 3u * 64 * 48 * 3);
    for (int64_t f = 0; f < 3; ++f) {
      const std::string rgb = FrameOf(frames, size_t(f), 64 * 48 * 3);
      const PictureDiff own = CompareRgb8(rgb, 64, 48, f);
      EXPECT_LE(own.mean, c.meanLimit) << "frame " << f;
      EXPECT_LE(own.max, c.maxLimit) << "frame " << f;
      // The next frame's picture (another number) is clearly not it.
      EXPECT_GT(CompareRgb8(rgb, 64, 48, f + 1).mean, own.mean + 2) << "frame " << f;
    }
    EXPECT_EQ(FfmpegSamples16(s.path), HostSamples16(s));
  }
}

// 96 kHz sound keeps its rate in the movie, and with it the length of the
// pictures; the samples are the host's.
TEST_F(AeRenderTest, SoundAt96kHzKeepsItsRateAndLength) {
  REQUIRE_TOOL("ffprobe");
  REQUIRE_TOOL("ffmpeg");
  host::AeModule* m = Register("MOV");
  host::AeOutputSettings s = Settings("clip96.mov");
  s.frames = 30;
  s.soundRate = 96000;
  AEIO_OutSpecH out = NewOutput(*m, s);
  const host::AeRenderReport report = Render(*m, out);
  ASSERT_EQ(report.result, A_Err_NONE) << report.failedCall;
  EXPECT_EQ(RunTool("ffprobe -v error -show_entries stream=codec_type,sample_rate,duration "
                    "-of csv=p=0 " +
                        Quote(s.path),
                    false)
                .out,
            "video,1.001000\naudio,96000,1.001000\n");
  EXPECT_EQ(FfmpegSamples16(s.path), HostSamples16(s));
}

// Every sample size, rate and channel count the modules take, inside a
// movie and beside a sequence: ffprobe reads the stored form and ffmpeg
// decodes the host's samples exactly.
TEST_F(AeRenderTest, SoundOfEverySizeIsReadByOtherPrograms) {
  REQUIRE_TOOL("ffprobe");
  REQUIRE_TOOL("ffmpeg");
  struct Case {
    const char* type;
    double rate;
    int16_t channels;
    int32_t sampleSize;
    const char* codec;  // as ffprobe names it
  };
  const Case cases[] = {
      {"MOV", 48000, 2, 4, "pcm_s32le"}, {"MOV", 96000, 2, 4, "pcm_s32le"},
      {"MOV", 48000, 1, 4, "pcm_s32le"}, {"MOV", 96000, 1, 2, "pcm_s16le"},
      {"DPX", 48000, 2, 4, "pcm_s32le"}, {"DPX", 96000, 1, 4, "pcm_s32le"},
  };
  fs::create_directories(Path("seq"));
  for (const Case& c : cases) {
    const std::string name = std::string(c.type) + "_" + std::to_string(int(c.rate)) + "_" +
                             std::to_string(c.channels) + "_" + std::to_string(c.sampleSize * 8);
    SCOPED_TRACE(name);
    host::AeModule* m = Register(c.type);
    const bool movie = std::string(c.type) == "MOV";
    host::AeOutputSettings s = Settings(movie ? name + ".mov" : "seq/" + name + "_[##].dpx");
    s.soundRate = c.rate;
    s.soundChannels = c.channels;
    s.soundSampleSize = c.sampleSize;
    AEIO_OutSpecH out = NewOutput(*m, s);
    const host::AeRenderReport report = Render(*m, out);
    ASSERT_EQ(report.result, A_Err_NONE) << report.failedCall;
    const std::string sound = movie ? s.path : Path("seq/" + name + ".wav");
    EXPECT_EQ(RunTool("ffprobe -v error -select_streams a -show_entries "
                      "stream=codec_name,sample_rate,channels -of csv=p=0 " +
                          Quote(sound),
                      false)
                  .out,
              std::string(c.codec) + "," + std::to_string(int(c.rate)) + "," +
                  std::to_string(c.channels) + "\n");
    const std::string format = c.sampleSize == 2 ? "s16le" : "s32le";
    const std::string decoded = RunTool("ffmpeg -v error -i " + Quote(sound) + " -f " + format +
                                            " -acodec pcm_" + format + " -",
                                        false)
                                    .out;
    const std::vector<uint8_t> sent = host::AeSound(
        s, 0, host::AeSamplesBefore(s.frames, s.soundRate, s.rateNumerator, s.rateDenominator));
    ASSERT_FALSE(sent.empty());
    EXPECT_TRUE(decoded.size() == sent.size() &&
                std::memcmp(decoded.data(), sent.data(), sent.size()) == 0)
        << decoded.size() << " bytes decoded of " << sent.size();
  }
}

// DVCPRO HD of a full-raster render is coded at the raster of its system,
// which ffmpeg shows at the full raster again.
TEST_F(AeRenderTest, DvcproHdOfAFullRasterRenderIsCodedAtItsSystemsRaster) {
  REQUIRE_TOOL("ffprobe");
  REQUIRE_TOOL("ffmpeg");
  host::AeModule* m = Register("MOV");
  host::AeOutputSettings s = Settings("dvhd.mov");
  s.width = 1280, s.height = 720;
  s.rateNumerator = 60000, s.rateDenominator = 1001;
  s.soundChannels = 0;
  AEIO_OutSpecH out = NewOutput(*m, s);
  SetFormat(out, 14);  // "QOR DVCProHD"
  const host::AeRenderReport report = Render(*m, out);
  ASSERT_EQ(report.result, A_Err_NONE)
      << report.failedCall << " " << ::testing::PrintToString(Messages());
  auto probe = Probe(s.path, "codec_tag_string,width,height,sample_aspect_ratio,nb_frames");
  EXPECT_EQ(probe["codec_tag_string"], "dvhp");
  EXPECT_EQ(probe["width"], "960");
  EXPECT_EQ(probe["height"], "720");
  EXPECT_EQ(probe["sample_aspect_ratio"], "4:3");
  EXPECT_EQ(probe["nb_frames"], "3");
  const std::string frames = FfmpegFrames(
      "-i " + Quote(s.path) + " -vf scale=1280:720:in_color_matrix=bt709:in_range=tv", "rgb24");
  for (int64_t f = 0; f < 3; ++f) {
    const std::string rgb = FrameOf(frames, size_t(f), size_t(1280) * 720 * 3);
    EXPECT_LE(CompareRgb8(rgb, 1280, 720, f).mean, 3.0) << "frame " << f;
  }
}

// A time base chosen in the settings paces the file's frames; the sound
// keeps with them: it lasts as long as they play, each tone slowed (or
// sped) by the same ratio, in the movie and in a sequence's WAV alike.
TEST_F(AeRenderTest, SoundKeepsWithTheFramesAtAChosenTimeBase) {
  REQUIRE_TOOL("ffprobe");
  REQUIRE_TOOL("ffmpeg");
  struct Case {
    const char* type;
    const char* file;
    uint32_t scale, rate;  // the time base chosen
  };
  const Case cases[] = {
      {"MOV", "slow.mov", 25000, 1000},  // 29.97 frames played at 25: longer
      {"MOV", "fast.mov", 60000, 1000},  // played at 60: shorter
      {"MOV", "film.mov", 24000, 1000},           {"MOV", "thirty.mov", 30000, 1000},
      {"DPX", "seq/shot_[###].dpx", 24000, 1001}, {"DPX", "seq/pal_[###].dpx", 50000, 1000},
  };
  fs::create_directories(Path("seq"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    host::AeModule* m = Register(c.type);
    host::AeOutputSettings s = Settings(c.file);
    s.frames = 8;
    AEIO_OutSpecH out = NewOutput(*m, s);
    std::vector<uint8_t> r = Record(out);
    Put32(r, ae_record::kTimeScale, int32_t(c.scale));
    Put32(r, ae_record::kTimeRate, int32_t(c.rate));
    r[ae_record::kTimebaseChosen] = 1;
    SetRecord(out, r);
    const host::AeRenderReport report = Render(*m, out);
    ASSERT_EQ(report.result, A_Err_NONE) << report.failedCall;

    const double frames = 8.0 * c.rate / c.scale;  // seconds the frames play
    const std::string file = c.file;
    const std::string sound =
        std::string(c.type) == "MOV" ? s.path : Path(file.substr(0, file.find("_[")) + ".wav");
    const auto audio = KeyValues(
        RunTool("ffprobe -v error -select_streams a -show_entries stream=sample_rate,duration_ts "
                "-of default=nw=1 " +
                    Quote(sound),
                false)
            .out);
    EXPECT_EQ(audio.at("sample_rate"), "48000");
    // Every sample of the time the frames play, to the last.
    EXPECT_EQ(std::stoll(audio.at("duration_ts")), 8LL * 48000 * c.rate / c.scale);
    if (std::string(c.type) == "MOV") {
      const auto video =
          KeyValues(RunTool("ffprobe -v error -select_streams v -show_entries stream=duration -of "
                            "default=nw=1 " +
                                Quote(s.path),
                            false)
                        .out);
      EXPECT_NEAR(std::stod(video.at("duration")), frames, 1e-6);
    }
    // Sample j of the file is the render's sound at j x file fps / render
    // fps: each tone at its frequency times render fps / file fps. Past the
    // host's last sample the sound holds it.
    const std::vector<int16_t> samples = FfmpegSamples16(sound);
    const double at = double(c.scale) / c.rate * 1001.0 / 30000.0;
    const int64_t rendered =
        host::AeSamplesBefore(s.frames, s.soundRate, s.rateNumerator, s.rateDenominator);
    int worst = 0;
    for (size_t j = 0; j < samples.size() / 2 && double(j) * at + 1 < double(rendered); ++j) {
      for (int ch = 0; ch < 2; ++ch) {
        const double t = double(j) * at / 48000.0;
        const double want =
            host::kToneAmplitude * std::sin(2 * M_PI * host::ToneFrequency(ch) * t) * 32767.0;
        worst =
            std::max(worst, std::abs(int(samples[j * 2 + size_t(ch)]) - int(std::lround(want))));
      }
    }
    EXPECT_LT(worst, 40);
  }
}

// Sequences: one file per frame under the name the host gives it, the
// sound beside them in WAV.
TEST_F(AeRenderTest, YuvSequenceHoldsThePicturesAndTheSound) {
  REQUIRE_TOOL("ffmpeg");
  REQUIRE_TOOL("soxi");
  host::AeModule* m = Register("YUV");
  host::AeOutputSettings s = Settings("seq/shot_[####].yuv");
  fs::create_directories(Path("seq"));
  AEIO_OutSpecH out = NewOutput(*m, s);
  const host::AeRenderReport report = Render(*m, out);
  ASSERT_EQ(report.result, A_Err_NONE) << report.failedCall;
  ASSERT_EQ(report.frameFiles.size(), 3u);
  std::string files;
  for (int64_t f = 0; f < 3; ++f) {
    const std::string file = Path("seq/shot_000" + std::to_string(f) + ".yuv");
    ASSERT_EQ(report.frameFiles[size_t(f)], file);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 64u * 48 * 2);
    files += " " + Quote(file);
  }
  const std::string frames = RunTool("cat" + files +
                                         " | ffmpeg -v error -f rawvideo -pix_fmt uyvy422"
                                         " -s 64x48 -i - -f rawvideo -pix_fmt rgb24 -",
                                     false)
                                 .out;
  for (int64_t f = 0; f < 3; ++f) {
    const std::string rgb = FrameOf(frames, size_t(f), 64 * 48 * 3);
    const PictureDiff d = CompareRgb8(rgb, 64, 48, f);
    EXPECT_LE(d.mean, 3.0) << f;
    EXPECT_GT(CompareRgb8(rgb, 64, 48, f + 1).mean, d.mean + 2) << f;
  }
  // The clip's sound goes beside the frames under the frames' clip name,
  // where a reader of the frames finds it.
  const std::string wav = Path("seq/shot.wav");
  ASSERT_TRUE(fs::exists(wav));
  EXPECT_EQ(RunTool("soxi -r " + Quote(wav)).out, "48000\n");
  EXPECT_EQ(RunTool("soxi -c " + Quote(wav)).out, "2\n");
  EXPECT_EQ(RunTool("soxi -b " + Quote(wav)).out, "16\n");
  EXPECT_EQ(SoxSamples16(wav), HostSamples16(s));
}

// Odd widths of every 8- and 10-bit 4:2:2 format: rows of whole pixel
// pairs that ffmpeg decodes to the host's picture, the last column too
// (its pixel's own colour).
TEST_F(AeRenderTest, OddWidthsOf422FormatsDecode) {
  REQUIRE_TOOL("ffmpeg");
  struct Case {
    const char* type;
    int32_t format;      // in the movie module's list
    const char* pixFmt;  // of a raw frame, for ffmpeg
    int32_t width, height;
  };
  const Case cases[] = {
      {"MOV", 9, nullptr, 721, 487},  {"MOV", 10, nullptr, 721, 487},
      {"MOV", 11, nullptr, 721, 487}, {"MOV", 9, nullptr, 65, 49},
      {"MOV", 10, nullptr, 1, 1},     {"YUV", 0, "uyvy422", 721, 487},
      {"YUV", 0, "uyvy422", 1, 1},
  };
  fs::create_directories(Path("seq"));
  for (const Case& c : cases) {
    const std::string name = std::string(c.type) + std::to_string(c.format) + "_" +
                             std::to_string(c.width) + "x" + std::to_string(c.height);
    SCOPED_TRACE(name);
    host::AeModule* m = Register(c.type);
    host::AeOutputSettings s = Settings(c.pixFmt ? "seq/" + name + "_[#].yuv" : name + ".mov");
    s.width = c.width, s.height = c.height, s.frames = 2, s.soundChannels = 0;
    AEIO_OutSpecH out = NewOutput(*m, s);
    SetFormat(out, c.format);
    const host::AeRenderReport report = Render(*m, out);
    ASSERT_EQ(report.result, A_Err_NONE) << report.failedCall;
    std::string input = "-i " + Quote(s.path);
    if (c.pixFmt) {
      // The raw frames one after the other, as ffmpeg reads raw video.
      const std::string all = Path(name + ".raw");
      ASSERT_EQ(RunTool("cat " + Quote(Path("seq/" + name + "_0.yuv")) + " " +
                        Quote(Path("seq/" + name + "_1.yuv")) + " > " + Quote(all))
                    .status,
                0);
      input = "-f rawvideo -pix_fmt " + std::string(c.pixFmt) + " -s " + std::to_string(c.width) +
              "x" + std::to_string(c.height) + " -i " + Quote(all);
    }
    const std::string frames = FfmpegFrames(input, "rgb24");
    const size_t bytes = size_t(c.width) * size_t(c.height) * 3;
    ASSERT_EQ(frames.size(), 2 * bytes);
    for (int64_t f = 0; f < 2; ++f) {
      const std::string rgb = FrameOf(frames, size_t(f), bytes);
      EXPECT_LE(CompareRgb8(rgb, c.width, c.height, f).mean, 3.0) << "frame " << f;
      // The last column alone, against the host's.
      const host::SyntheticPicture picture(c.width, c.height, f);
      double sum = 0;
      for (int32_t y = 0; y < c.height; ++y) {
        const host::Rgb want = picture.At(c.width - 1, y);
        const float w[3] = {want.r, want.g, want.b};
        for (int i = 0; i < 3; ++i) {
          const size_t at = (size_t(y) * size_t(c.width) + size_t(c.width - 1)) * 3 + size_t(i);
          sum += std::abs(int(uint8_t(rgb[at])) - int(std::lround(w[i] * 255.0f)));
        }
      }
      EXPECT_LE(sum / (3.0 * c.height), 4.0) << "frame " << f << ", last column";
    }
  }
}

// Picture sequences: each frame file, in either row order, shows that
// frame's picture to an independent reader; the sound lies beside them in
// WAV. 10- and 16-bit files are rendered from 16-bit frames and judged in
// 16 bits, within a step of their own precision.
TEST_F(AeRenderTest, PictureSequencesHoldThePicturesAndTheSound) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("ffmpeg");
  REQUIRE_TOOL("tiffinfo");
  REQUIRE_TOOL("sox");
  // ImageMagick keeps a picture stored bottom row first as stored unless
  // asked to turn it up, and takes film files' code values for linear or
  // log light unless told they are what is shown; ffmpeg reads DPX code
  // values as they are but ignores their row order (so it is given only a
  // top-to-bottom file).
  const std::string magick8 = "convert {} -auto-orient -depth 8 rgb:-";
  const std::string magick16 =
      "convert {} -set colorspace sRGB -auto-orient -depth 16 -endian LSB rgb:-";
  const std::string ffmpeg16 = "ffmpeg -v error -i {} -f rawvideo -pix_fmt rgb48le -";
  struct Case {
    const char* type;
    const char* extension;
    int32_t format;
    const char* layout;  // for the trace
    int16_t depth;       // of the host's frames
    const std::string& reader;
    int bits;     // of the reader's pixels
    int maxDiff;  // in those bits
  };
  const Case cases[] = {
      {"BMP", "bmp", 0, "24-bit, bottom to top", 32, magick8, 8, 0},
      {"BMP", "bmp", 3, "32-bit, top to bottom", 32, magick8, 8, 0},
      {"TGA", "tga", 1, "32-bit, bottom to top", 32, magick8, 8, 0},
      {"TGA", "tga", 2, "24-bit, top to bottom", 32, magick8, 8, 0},
      {"TIF", "tif", 0, "8-bit, bottom to top", 32, magick8, 8, 0},
      {"TIF", "tif", 9, "16-bit, top to bottom", 64, magick16, 16, 2},
      {"DPX", "dpx", 4, "10-bit big-endian, top to bottom", 64, ffmpeg16, 16, 64},
      {"DPX", "dpx", 7, "10-bit little-endian, bottom to top", 64, magick16, 16, 64},
      {"CIN", "cin", 0, "10-bit, top to bottom", 64, magick16, 16, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.layout);
    host::AeModule* m = Register(c.type);
    const std::string folder = std::string(c.type) + std::to_string(c.format);
    fs::create_directories(Path(folder));
    host::AeOutputSettings s = Settings(folder + "/shot_[###]." + c.extension);
    s.depth = c.depth;
    AEIO_OutSpecH out = NewOutput(*m, s);
    SetFormat(out, c.format);
    const host::AeRenderReport report = Render(*m, out);
    ASSERT_EQ(report.result, A_Err_NONE) << report.failedCall;
    ASSERT_EQ(report.frameFiles.size(), 3u);
    for (int64_t f = 0; f < 3; ++f) {
      const std::string file = report.frameFiles[size_t(f)];
      EXPECT_EQ(file, Path(folder + "/shot_00" + std::to_string(f) + "." + c.extension));
      std::string command = c.reader;
      command.replace(command.find("{}"), 2, Quote(file));
      const std::string rgb = RunTool(command, false).out;
      const PictureDiff d = ComparePicture(rgb, 64, 48, f, c.bits);
      EXPECT_LE(d.max, c.maxDiff) << "frame " << f;
      EXPECT_GT(ComparePicture(rgb, 64, 48, f + 1, c.bits).mean, d.mean + 2) << "frame " << f;
    }
    if (std::string(c.type) == "TIF") {
      const std::string info = RunTool("tiffinfo " + Quote(report.frameFiles[0]), false).out;
      EXPECT_NE(info.find("Bits/Sample: " + std::to_string(c.format == 9 ? 16 : 8)),
                std::string::npos)
          << info;
    }
    const std::string wav = Path(folder + "/shot.wav");
    ASSERT_TRUE(fs::exists(wav));
    EXPECT_EQ(SoxSamples16(wav), HostSamples16(s));
  }
}

// The host's 16-bit and float frames (with and without alpha) keep more
// than 8 bits on their way into a 10-bit or a 16-bit ('b48r', big-endian
// words at full scale) file.
TEST_F(AeRenderTest, DeepFramesKeepTheirPrecision) {
  REQUIRE_TOOL("ffmpeg");
  struct Case {
    int32_t format;
    int maxLimit;
    double meanLimit;
  };
  // 10-bit: within a 10-bit step (64 in 16 bits); 8 bits would be off by up
  // to 128. 16-bit: within the host's own steps.
  for (const Case c : {Case{7, 80, 24}, Case{5, 4, 2}}) {
    for (int16_t depth : {48, 64, 96, 128}) {
      SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(depth));
      host::AeModule* m = Register("MOV");
      host::AeOutputSettings s =
          Settings("deep" + std::to_string(c.format) + "-" + std::to_string(depth) + ".mov");
      s.depth = depth;
      s.frames = 1;
      s.soundChannels = 0;
      AEIO_OutSpecH out = NewOutput(*m, s);
      SetFormat(out, c.format);
      const host::AeRenderReport report = Render(*m, out);
      ASSERT_EQ(report.result, A_Err_NONE) << report.failedCall;
      const PictureDiff d = CompareRgb16(FfmpegFrames("-i " + Quote(s.path), "rgb48le"), 64, 48, 0);
      EXPECT_LE(d.max, c.maxLimit);
      EXPECT_LE(d.mean, c.meanLimit);
    }
  }
}

// Narrow frames of every depth, their rows padded as the host likes (to 16
// bytes as the stand-in host does, or to 64), hold the picture the same
// frame at 32 bits per pixel gives, through a movie and a sequence module
// alike: the layout is the depth agreed with the host, never guessed from
// the rows.
TEST_F(AeRenderTest, NarrowFramesOfEveryDepthAndPaddingAreRead) {
  REQUIRE_TOOL("ffmpeg");
  struct Module {
    const char* type;
    const char* file;  // the output's name after the case's
    int32_t format;    // lossless 8-bit RGB
    const char* read;  // the file ffmpeg reads, after the case's name
  };
  const Module modules[] = {{"MOV", ".mov", 1, ".mov"}, {"TIF", "_[#].tif", 1, "_0.tif"}};
  struct Frame {
    int16_t depth;
    int32_t align;
  };
  std::vector<Frame> frames = {{32, 16}};  // the reference first
  for (int16_t depth : {24, 32, 48, 64, 96, 128})
    for (int32_t align : {16, 64}) frames.push_back({depth, align});
  int index = 0;
  for (const Module& mod : modules) {
    // Every width that went wrong through the movie module; two through
    // the sequence road.
    const std::vector<int32_t> widths = std::string(mod.type) == "MOV"
                                            ? std::vector<int32_t>{1, 2, 3, 5, 6, 9}
                                            : std::vector<int32_t>{3, 5};
    for (int32_t width : widths) {
      // Every frame's file, then all of them decoded by one run of ffmpeg.
      std::string inputs, streams;
      for (const Frame& f : frames) {
        const std::string name = std::to_string(index++);
        host::AeModule* m = Register(mod.type);
        host::AeOutputSettings s = Settings(name + mod.file);
        s.width = width, s.height = 4, s.frames = 1, s.soundChannels = 0;
        s.depth = f.depth, s.rowAlignment = f.align;
        AEIO_OutSpecH out = NewOutput(*m, s);
        SetFormat(out, mod.format);
        const host::AeRenderReport report = Render(*m, out);
        EXPECT_EQ(report.result, A_Err_NONE)
            << mod.type << ", " << width << " wide, " << f.depth << " bits, rows to " << f.align
            << ": " << report.failedCall << " " << ::testing::PrintToString(Messages());
        streams += "[" + std::to_string(&f - frames.data()) + ":v]";
        inputs += " -i " + Quote(Path(name + mod.read));
      }
      const std::string all = FfmpegFrames(
          inputs + " -filter_complex " +
              Quote(streams + "concat=n=" + std::to_string(frames.size()) + ":v=1:a=0") +
              " -fps_mode passthrough",
          "rgb24");
      const size_t bytes = size_t(width) * 4 * 3;
      ASSERT_EQ(all.size(), frames.size() * bytes) << mod.type << ", " << width << " wide";
      const std::string reference = FrameOf(all, 0, bytes);
      for (size_t k = 1; k < frames.size(); ++k) {
        const std::string got = FrameOf(all, k, bytes);
        int worst = 0;
        for (size_t i = 0; i < bytes; ++i)
          worst = std::max(worst, std::abs(int(uint8_t(got[i])) - int(uint8_t(reference[i]))));
        EXPECT_LE(worst, 1) << mod.type << ", " << width << " wide, " << frames[k].depth
                            << " bits, rows to " << frames[k].align;
      }
    }
  }
}

// A frame whose rows are shorter than its pixels, or of a depth no layout
// has, is refused with the reason.
TEST_F(AeRenderTest, FramesThatCannotBeReadAreRefusedWithTheReason) {
  host::AeModule* m = Register("MOV");
  host::AeOutputSettings s = Settings("short.mov");
  s.soundChannels = 0;
  s.depth = 64;
  AEIO_OutSpecH out = NewOutput(*m, s);
  std::vector<uint8_t> bytes(size_t(64) * 48 * 8);
  PF_EffectWorld world{};
  world.data = bytes.data();
  world.rowbytes = 64 * 4;  // an 8-bit row, for a 16-bit frame
  world.width = 64;
  world.height = 48;
  ASSERT_EQ(m->callbacks.AEIO_StartAdding(&basic_, out, 0), A_Err_NONE);
  EXPECT_EQ(m->callbacks.AEIO_AddFrame(&basic_, out, 0, 1, &world, nullptr, 0, nullptr), 3);
  EXPECT_EQ(m->callbacks.AEIO_AddFrame(&basic_, out, 1, 1, nullptr, nullptr, 0, nullptr), 3);
  EXPECT_EQ(m->callbacks.AEIO_EndAdding(&basic_, out, 0), A_Err_NONE);
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "3 The host's frame rows hold 256 bytes, fewer than 64 pixels of 64 "
                            "bits per pixel take (512)."});
}

// A frame the host hands over stays as it was, clamped on the way into the
// file where its values leave the host's range.
TEST_F(AeRenderTest, DeepFramesOutOfRangeAreClamped) {
  REQUIRE_TOOL("ffmpeg");
  struct Case {
    int16_t depth;
    std::vector<float> argb;  // one pixel, repeated
    std::vector<int> rgb48;   // what the file holds
  };
  const Case cases[] = {
      {128, {1.0f, 2.5f, -0.5f, 0.5f}, {65535, 0, 32768}},
      {96, {0, std::nanf(""), 1.0f, 0.25f}, {0, 65535, 16384}},
      {64, {32768, 40000, 0, 16384}, {65535, 0, 32768}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    host::AeModule* m = Register("MOV");
    host::AeOutputSettings s = Settings("clamp" + std::to_string(c.depth) + ".mov");
    s.soundChannels = 0;
    s.depth = c.depth;
    AEIO_OutSpecH out = NewOutput(*m, s);
    SetFormat(out, 7);  // 10-bit RGB
    const bool floats = c.depth > 64;
    const bool alpha = c.depth != 96 && c.depth != 48;
    const int component = floats ? 4 : 2;
    const int pixel = (alpha ? 4 : 3) * component;
    std::vector<uint8_t> bytes(size_t(64) * 48 * pixel);
    for (size_t p = 0; p < bytes.size(); p += pixel) {
      for (int i = alpha ? 0 : 1; i < 4; ++i) {
        uint8_t* at = bytes.data() + p + (alpha ? i : i - 1) * component;
        if (floats) {
          std::memcpy(at, &c.argb[size_t(i)], 4);
        } else {
          const uint16_t v = uint16_t(c.argb[size_t(i)]);
          std::memcpy(at, &v, 2);
        }
      }
    }
    WriteOneFrame(*m, out, bytes, 64, 48, 64 * pixel);
    const std::string rgb = FfmpegFrames("-i " + Quote(s.path), "rgb48le");
    ASSERT_EQ(rgb.size(), size_t(64) * 48 * 6);
    for (int i = 0; i < 3; ++i) {
      uint16_t v;
      std::memcpy(&v, rgb.data() + 2 * i, 2);
      EXPECT_NEAR(v, c.rgb48[size_t(i)], 64) << "component " << i;
    }
  }
}

// Sound the writers cannot take is refused at the start with the text the
// user sees; the same render without sound goes through.
TEST_F(AeRenderTest, UnsupportedSoundIsRefusedAtTheStart) {
  struct Case {
    double rate;
    int32_t sampleSize;
    int16_t channels;
    bool refused;
  };
  const Case cases[] = {
      {44100, 2, 2, true},
      {48000, 1, 2, true},
      {44100, 2, 0, false},
      {96000, 4, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.sampleSize) + " bytes, " +
                 std::to_string(c.channels) + " channels");
    host_->ClearMessages();
    host::AeModule* m = Register("MOV");
    host::AeOutputSettings s = Settings("sound" + std::to_string(int(c.rate)) + ".mov");
    s.soundRate = c.rate;
    s.soundSampleSize = c.sampleSize;
    s.soundChannels = c.channels;
    AEIO_OutSpecH out = NewOutput(*m, s);
    const host::AeRenderReport report = Render(*m, out);
    if (c.refused) {
      EXPECT_EQ(report.result, 3);
      EXPECT_EQ(report.failedCall, "StartAdding");
      EXPECT_EQ(Messages(), std::vector<std::string>{"3 Audio Data Not Supported."});
      EXPECT_FALSE(fs::exists(s.path));
    } else {
      EXPECT_EQ(report.result, A_Err_NONE) << report.failedCall;
      EXPECT_TRUE(Messages().empty());
      EXPECT_TRUE(fs::exists(s.path));
    }
  }
}

// The clip is named after the output file without its extension, found by
// its dot; names are UTF-8; a path that does not fit is refused whole.
TEST_F(AeRenderTest, OutputNamesAreKeptWhole) {
  struct Case {
    std::string output;
    std::string written;  // empty: refused
  };
  const std::string deep = "deep/" + std::string(200, 'd') + "/";
  const Case cases[] = {
      {"take", "take.mov"},
      {"my.take.v2.mov", "my.take.v2.mov"},
      {"shot.qt", "shot.mov"},
      {"caf\xC3\xA9 \xE2\x98\x85.mov", "caf\xC3\xA9 \xE2\x98\x85.mov"},
      {deep + std::string(40, 'x') + ".mov", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    host_->ClearMessages();
    host::AeModule* m = Register("MOV");
    fs::create_directories(fs::path(Path(c.output)).parent_path());
    host::AeOutputSettings s = Settings(c.output);
    s.frames = 1;
    AEIO_OutSpecH out = NewOutput(*m, s);
    const host::AeRenderReport report = Render(*m, out);
    if (c.written.empty()) {
      EXPECT_EQ(report.result, 9996);
      EXPECT_EQ(Messages(), std::vector<std::string>{"3 Output Path Too Long."});
      EXPECT_TRUE(fs::is_empty(fs::path(Path(c.output)).parent_path()));
    } else {
      EXPECT_EQ(report.result, A_Err_NONE) << report.failedCall;
      EXPECT_TRUE(fs::exists(fs::path(Path(c.output)).parent_path() / c.written));
    }
  }
}

// The host's NTSC pixel aspect is written as 640/720 (the movie's 8:9).
TEST_F(AeRenderTest, NtscAspectIsWrittenAs640Over720) {
  REQUIRE_TOOL("ffprobe");
  struct Case {
    int32_t width, height;
    A_Ratio aspect;
    const char* sar;
  };
  const Case cases[] = {
      {720, 480, {648, 720}, "8:9"},
      {720, 480, {10, 11}, "10:11"},
      {704, 480, {648, 720}, "9:10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sar);
    host::AeModule* m = Register("MOV");
    host::AeOutputSettings s = Settings(std::string("ntsc") + std::to_string(c.aspect.num) +
                                        std::to_string(c.width) + ".mov");
    s.width = c.width;
    s.height = c.height;
    s.aspect = c.aspect;
    s.frames = 1;
    s.soundChannels = 0;
    AEIO_OutSpecH out = NewOutput(*m, s);
    SetFormat(out, 9);
    ASSERT_EQ(Render(*m, out).result, A_Err_NONE);
    EXPECT_EQ(Probe(s.path, "sample_aspect_ratio")["sample_aspect_ratio"], c.sar);
  }
}

// A frame that cannot be written is the callback's failure, not hidden
// behind the options' unlock.
TEST_F(AeRenderTest, AFailedWriteIsTheCallbacksResult) {
  host::AeModule* m = Register("YUV");
  fs::create_directories(Path("gone"));
  host::AeOutputSettings s = Settings("gone/shot.yuv");
  AEIO_OutSpecH out = NewOutput(*m, s);
  ASSERT_EQ(m->callbacks.AEIO_StartAdding(&basic_, out, 0), A_Err_NONE);
  fs::remove_all(Path("gone"));
  host::AeLayer layer;
  ASSERT_TRUE(host::MakeAeLayer(host::SyntheticPicture(64, 48, 0), 32, &layer));
  host_->SetFramePath(out, host::AeFramePath(s.path, 0));
  // The host's own code for a failure it has the words of, not the writer's.
  EXPECT_EQ(m->callbacks.AEIO_OutputFrame(&basic_, out, &layer.world), A_Err_PARAMETER);
  host_->SetFramePath(out, "");
  m->callbacks.AEIO_EndAdding(&basic_, out, 0);
  EXPECT_FALSE(fs::exists(Path("gone")));
}

// PAL DV is lower field first: an upper-field-first render moves down one
// line on its way into the movie; the host's frame is left alone.
TEST_F(AeRenderTest, UpperFieldFirstPalDvMovesDownALine) {
  REQUIRE_TOOL("ffmpeg");
  for (int32_t fields : {1, 2}) {
    SCOPED_TRACE(fields == 1 ? "upper first" : "lower first");
    host::AeModule* m = Register("MOV");
    host::AeOutputSettings s = Settings("pal" + std::to_string(fields) + ".mov");
    s.width = 720;
    s.height = 576;
    s.rateNumerator = 25;
    s.rateDenominator = 1;
    s.fieldType = fields;
    s.soundChannels = 0;
    AEIO_OutSpecH out = NewOutput(*m, s);
    SetFormat(out, 13);  // DV50
    // Lines alternately light and dark: each field is flat.
    std::vector<uint8_t> bytes(size_t(720) * 4 * 576);
    for (int32_t y = 0; y < 576; ++y) {
      const uint8_t v = y % 2 ? 40 : 200;
      for (int32_t x = 0; x < 720; ++x) {
        uint8_t* p = bytes.data() + (size_t(y) * 720 + x) * 4;
        p[0] = 255, p[1] = p[2] = p[3] = v;
      }
    }
    WriteOneFrame(*m, out, bytes, 720, 576, 720 * 4);
    const std::string gray = FfmpegFrames("-i " + Quote(s.path), "gray");
    ASSERT_EQ(gray.size(), size_t(720) * 576);
    // Row 1 is light when the lines moved down, dark when they stayed.
    const int row1 = uint8_t(gray[720 * 1 + 360]);
    const int row2 = uint8_t(gray[720 * 2 + 360]);
    if (fields == 1) {
      EXPECT_GT(row1, 150);
      EXPECT_LT(row2, 90);
    } else {
      EXPECT_LT(row1, 90);
      EXPECT_GT(row2, 150);
    }
  }
}

}  // namespace
