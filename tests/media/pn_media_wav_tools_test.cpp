// WAV files judged by independent readers and writers: sox and ffprobe must
// read the files we write (the metadata trailer included), and we must read
// the files sox and ffmpeg write, refusing the kinds we do not take.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "media/pn_media_wav.h"
#include "media_test_util.h"

using namespace media_test;

namespace {

// Runs two parameterised tests, one per direction. In the first, PutSample builds a tone in
// memory, PnMediaWAV writes it in pieces and closes it, and only then do soxi, sox and ffprobe
// report on the finished file. In the second, a shell command makes out.wav, PnMediaWAV opens it,
// and its samples are compared byte for byte with those ffmpeg extracts. Both fixtures skip when
// their tools are absent, and the tables after each test supply the formats and the expected
// answers.
constexpr double kTone = 1000.0;

// One sample of a 1 kHz sine at half scale, stored in the code's layout.
void PutSample(uint32_t code, double v, uint8_t* out) {
  // The float is copied in the host's byte order, while the integers below are written low byte
  // first on any host.
  if (code == kPnAudio32af) {
    const float f = static_cast<float>(v);
    std::memcpy(out, &f, 4);
    return;
  }
  // Any code other than the 16 and 24 bit ones is treated as 32 bit integer here.
  const int bits = code == kPnAudio16au ? 16 : code == kPnAudio24au ? 24 : 32;
  // Full scale is the largest positive value, so 0.5 at 16 bits gives 16383.5, rounded to 16384
  // and stored as 00 40. The shift is done in 64 bits because 1 << 31 does not fit an int.
  const int64_t s = std::llround(v * static_cast<double>((int64_t{1} << (bits - 1)) - 1));
  for (int i = 0; i < bits / 8; ++i) out[i] = static_cast<uint8_t>(s >> (8 * i));
}

// The bits must agree with the code: PutSample takes its width from the code, but the test sizes
// its buffer and places samples by bits.
struct OurFile {
  uint32_t code, bits, channels;
  float rate;
  const char* ffmpegCodec;
  const char* soxEncoding;
};

class WavWeWrite : public MediaTest, public ::testing::WithParamInterface<OurFile> {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so the base SetUp and the test body do not run when a tool is
    // absent.
    if (!HaveTool("sox") || !HaveTool("soxi") || !HaveTool("ffprobe"))
      GTEST_SKIP()
          << "sox, soxi or ffprobe is not installed: cannot check our WAV files against them "
             "(scripts/install-deps installs sox and ffmpeg)";
    MediaTest::SetUp();
  }
};

TEST_P(WavWeWrite, SoxAndFfprobeReadThem) {
  const OurFile& c = GetParam();
  const uint32_t rate = static_cast<uint32_t>(c.rate);
  // Counted per channel: 9600 at 48 kHz, 19200 at 96 kHz.
  const uint32_t samples = rate / 5;  // 0.2 s
  const uint32_t bytesPerSample = c.bits / 8;
  std::vector<uint8_t> data(samples * c.channels * bytesPerSample);
  for (uint32_t i = 0; i < samples; ++i)
    for (uint32_t ch = 0; ch < c.channels; ++ch)
      PutSample(c.code, 0.5 * std::sin(2 * M_PI * kTone * i / rate),
                &data[(i * c.channels + ch) * bytesPerSample]);

  PnMediaWAV wav;
  auto f = AudioFormat(c.code, c.bits, c.channels, c.rate);
  f.metaData.flags = kPnMetaReelName;  // a trailer follows the samples
  std::strcpy(f.metaData.reelName, "TOOLS");
  ASSERT_EQ(wav.CreateMediaFile("tone", nullptr, nullptr, dir_.c_str(), &f, 4, 31, 0), 0);
  // Written in uneven pieces, as a capture delivers them.
  for (size_t at = 0; at < data.size();) {
    // A piece is 703 whole sample frames, so no write splits a frame. At 48 kHz the 9600 frames go
    // out as 13 full pieces and a last one of 461.
    const size_t n = std::min<size_t>(
        data.size() - at, 7 * c.channels * bytesPerSample * 100 + 3 * c.channels * bytesPerSample);
    auto w = Zeroed<PnAudioWriteFormat>();
    w.samples = data.data() + at;
    w.byteCount = static_cast<int32_t>(n);
    ASSERT_EQ(wav.WriteAudioSample(&w), 0);
    at += n;
  }
  // The file takes its name at Close, so the size check and the tools must come after it.
  ASSERT_EQ(wav.Close(), 0);
  const std::string file = Path("tone.wav");
  // The header is 44 bytes for 16 bit files and 68 for the others, and the trailer adds 4096. For
  // 16 bit stereo at 48 kHz that is 44 + 38400 + 4096 = 42540.
  ASSERT_EQ(fs::file_size(file), (c.bits == 16 ? 44u : 68u) + data.size() + 4096);

  const auto soxi = [&](const char* opt) {
    return RunTool("soxi -V1 " + std::string(opt) + " '" + file + "'").out;
  };
  EXPECT_EQ(std::stoul(soxi("-r")), rate);
  EXPECT_EQ(std::stoul(soxi("-b")), c.bits);
  EXPECT_EQ(std::stoul(soxi("-c")), c.channels);
  // soxi counts samples per channel, so the channel count does not enter. A trailer taken for
  // sound would make this number too large.
  EXPECT_EQ(std::stoul(soxi("-s")), samples);
  EXPECT_NE(soxi("-e").find(c.soxEncoding), std::string::npos) << soxi("-e");
  // remix 1 leaves only the first channel. The stat effect reports on standard error, so RunTool
  // has to capture that stream too.
  const std::string stat = RunTool("sox -V1 '" + file + "' -n remix 1 stat").out;
  const auto at = stat.find("Rough   frequency:");
  ASSERT_NE(at, std::string::npos) << stat;
  // The label is 18 characters long, and stod skips the blanks after it. sox only estimates the
  // frequency, hence the 2 percent margin, 980 to 1020 Hz.
  EXPECT_NEAR(std::stod(stat.substr(at + 18)), kTone, kTone * 0.02) << stat;

  const ToolRun probed = RunTool(
      "ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,"
      "duration_ts -of default=nw=1 '" +
      file + "'");
  ASSERT_EQ(probed.status, 0) << probed.out;
  const auto probe = KeyValues(probed.out);
  EXPECT_EQ(probe.at("codec_name"), c.ffmpegCodec);
  EXPECT_EQ(std::stoul(probe.at("sample_rate")), rate);
  EXPECT_EQ(std::stoul(probe.at("channels")), c.channels);
  // The time base of a WAV stream is one sample, so this duration is again the count per channel.
  EXPECT_EQ(std::stoul(probe.at("duration_ts")), samples);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WavWeWrite,
    ::testing::Values(OurFile{kPnAudio16au, 16, 2, 48000.0f, "pcm_s16le", "Signed Integer PCM"},
                      OurFile{kPnAudio24au, 24, 1, 48000.0f, "pcm_s24le", "Signed Integer PCM"},
                      OurFile{kPnAudio32au, 32, 2, 96000.0f, "pcm_s32le", "Signed Integer PCM"},
                      OurFile{kPnAudio32af, 32, 1, 48000.0f, "pcm_f32le", "Floating Point PCM"},
                      OurFile{kPnAudio16au, 16, 1, 96000.0f, "pcm_s16le", "Signed Integer PCM"}));

struct TheirFile {
  // Becomes the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  std::string command;  // makes out.wav
  bool opens;
  // Refused files leave these at zero; the test returns before reading them.
  uint32_t code = 0, bits = 0, channels = 0, rate = 0;
};

class WavTheyWrite : public MediaTest, public ::testing::WithParamInterface<TheirFile> {
 protected:
  void SetUp() override {
    if (!HaveTool("sox") || !HaveTool("ffmpeg"))
      GTEST_SKIP() << "sox or ffmpeg is not installed: cannot read WAV files they make "
                      "(scripts/install-deps installs sox and ffmpeg)";
    MediaTest::SetUp();
  }
};

TEST_P(WavTheyWrite, OurReaderTakesWhatThePartTakes) {
  const TheirFile& c = GetParam();
  const ToolRun made = RunTool("cd '" + dir_.string() + "' && " + c.command);
  ASSERT_EQ(made.status, 0) << c.command << "\n" << made.out;
  PnMediaWAV wav;
  auto rf = EmptyRead();
  // The result is kept rather than asserted at once, because for some rows a refusal is the
  // expected outcome.
  const PnErr r = wav.OpenMediaFile(Path("out.wav").c_str(), 0, nullptr, &rf, 1, 13, 0, 0);
  if (!c.opens) {
    EXPECT_EQ(r, kPnErrOpenAudioFile);
    return;
  }
  ASSERT_EQ(r, 0);
  EXPECT_EQ(V(rf.audio.audioFormat), c.code);
  EXPECT_EQ(V(rf.audio.bits), c.bits);
  EXPECT_EQ(V(rf.audio.channels), c.channels);
  EXPECT_EQ(V(rf.audio.sampleRate), static_cast<float>(c.rate));
  // The samples are the ones sox finds in the file.
  // ffmpeg copies the samples out as they are stored.
  const char* raw = c.code == kPnAudio16au   ? "s16le"
                    : c.code == kPnAudio24au ? "s24le"
                    : c.code == kPnAudio32au ? "s32le"
                                             : "f32le";
  const ToolRun extracted = RunTool("ffmpeg -nostdin -v error -i '" + Path("out.wav") +
                                    "' -c:a copy -f " + raw + " '" + Path("out.raw") + "'");
  ASSERT_EQ(extracted.status, 0) << extracted.out;
  const std::vector<uint8_t> samples = ReadBytes(dir_ / "out.raw");
  // Multiplying before dividing keeps this exact: 24 bit stereo gives 2 * 24 / 8 = 6 bytes.
  const uint32_t frameBytes = c.channels * c.bits / 8;
  EXPECT_EQ(static_cast<uint64_t>(V(rf.audioLengths[0])), samples.size() / frameBytes);
  std::vector<uint8_t> ours(samples.size());
  auto req = Zeroed<PnAudioReadFormat>();
  // 25000 over 1000 is 25 frames a second, so one video frame spans 1920 samples at 48 kHz. The
  // 0.1 s files hold 4800, and this single read from frame 0 is expected to fill the whole
  // destination.
  req.timeScale = 25000;
  req.timeRate = 1000;
  req.frame = 0;
  req.destination = ours.data();
  req.destinationSize = static_cast<int32_t>(ours.size());
  ASSERT_EQ(wav.ReadAudioSample(&req), 0);
  EXPECT_TRUE(ours == samples);
}

// Ends in an open rate option, so each command must continue with the rate's digits.
const std::string kFfmpeg = "ffmpeg -nostdin -v error -y -f lavfi -i sine=f=1000:d=0.1:r=";
const std::string kSox = "sox -V1 -n ";

// Without -bitexact ffmpeg puts a LIST chunk ahead of the samples, so the second row checks that
// the reader gets past it.
INSTANTIATE_TEST_SUITE_P(
    Tools, WavTheyWrite,
    ::testing::Values(
        // clang-format off
        TheirFile{"ffmpeg_s16_mono", kFfmpeg + "48000 -c:a pcm_s16le -bitexact out.wav", true, kPnAudio16au, 16, 1, 48000},
        TheirFile{"ffmpeg_s16_with_list", kFfmpeg + "48000 -ac 2 -c:a pcm_s16le out.wav", true, kPnAudio16au, 16, 2, 48000},
        TheirFile{"ffmpeg_s24_stereo", kFfmpeg + "48000 -ac 2 -c:a pcm_s24le -bitexact out.wav", true, kPnAudio24au, 24, 2, 48000},
        TheirFile{"ffmpeg_s32_96k", kFfmpeg + "96000 -c:a pcm_s32le -bitexact out.wav", true, kPnAudio32au, 32, 1, 96000},
        TheirFile{"ffmpeg_float_stereo", kFfmpeg + "48000 -ac 2 -c:a pcm_f32le -bitexact out.wav", true, kPnAudio32af, 32, 2, 48000},
        TheirFile{"sox_s16_stereo", kSox + "-r 48000 -b 16 -c 2 out.wav synth 0.1 sine 1000 vol 0.5", true, kPnAudio16au, 16, 2, 48000},
        TheirFile{"sox_s24_extensible", kSox + "-r 96000 -b 24 -c 2 out.wav synth 0.1 sine 1000 vol 0.5", true, kPnAudio24au, 24, 2, 96000},
        TheirFile{"sox_s32_mono", kSox + "-r 48000 -b 32 -c 1 out.wav synth 0.1 sine 1000 vol 0.5", true, kPnAudio32au, 32, 1, 48000},
        // Refused: float in a plain format chunk, rates, depths and
        // channel counts outside the table.
        TheirFile{"sox_float_plain_chunk", kSox + "-r 48000 -e floating-point -b 32 -c 1 out.wav synth 0.1 sine 1000 vol 0.5", false},
        TheirFile{"ffmpeg_44k1", kFfmpeg + "44100 -c:a pcm_s16le -bitexact out.wav", false},
        TheirFile{"sox_8bit", kSox + "-r 48000 -b 8 -c 1 out.wav synth 0.1 sine 1000 vol 0.5", false},
        TheirFile{"ffmpeg_six_channels", kFfmpeg + "48000 -ac 6 -c:a pcm_s16le -bitexact out.wav", false},
        TheirFile{"ffmpeg_64bit_float", kFfmpeg + "48000 -c:a pcm_f64le -bitexact out.wav", false}),
    [](const auto& info) { return std::string(info.param.label); });
// clang-format on

}  // namespace
