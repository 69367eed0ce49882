// qor-host capture judged against the software card's signal as a user
// would judge it with ffprobe: the sound a take keeps for its pictures.
#include <cstring>
#include <filesystem>
#include <string>

#include "cardsim/cardsim_hooks.h"
#include "device/qmx2_audio_cadence.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;

class QorHostSignalTest : public ToolTest {
 protected:
  ToolRun Capture(const std::string& options) const {
    return RunTool(Quote(QOR_HOST_PROGRAM) + " capture --stepped --quiet --output " +
                   Quote((dir_ / "out").string()) + " " + options);
  }
  // The sample frames of a file's first sound stream, as ffprobe counts them.
  std::string SoundSamples(const std::string& file) const {
    return RunTool(
               "ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts -of "
               "default=nw=1:nk=1 " +
               Quote((dir_ / "out" / file).string()))
        .out;
  }
};

// 1280x720 below 50 frames a second travels on a faster signal that shows
// a picture on two or three of its frames (three and two in turn at 24):
// the take's sound is that of its pictures at their own rate, however many
// of the signal's frames the last picture spans, in a movie and in a
// sequence's WAV alike: the signal's own sound from the first picture on,
// every sample once.
TEST_F(QorHostSignalTest, A720pTakeKeepsTheSoundOfItsPicturesAtTheirRate) {
  SKIP_WITHOUT_TOOL("ffprobe");
  SKIP_WITHOUT_TOOL("ffmpeg");
  struct Case {
    const char* format;
    QMX2FrameRate rate;  // the pictures' rate, whose cadence the sound follows
    int frames;          // asked for; the 24-frame time bases capture one more
    const char* module;
  };
  const char* const kYuv = "seq --type YUV --audio-format '32-bit PCM Stereo'";
  const Case cases[] = {
      {"1280x720 @ 23.976p", QMX2_FRAMERATE_2398, 4, kYuv},
      {"1280x720 @ 24.00p", QMX2_FRAMERATE_2400, 6, "mov"},
      {"1280x720 @ 25.00p", QMX2_FRAMERATE_2500, 3, kYuv},
      {"1280x720 @ 29.97p", QMX2_FRAMERATE_2997, 3, "mov"},
      {"1280x720 @ 30.00p", QMX2_FRAMERATE_3000, 3, kYuv},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.module);
    const std::string name = "take" + std::to_string(n++);
    const bool movie = std::string(c.module) == "mov";
    const ToolRun run = Capture("--module " + std::string(c.module) + " --name " + name +
                                " --frames " + std::to_string(c.frames) + " --format '" + c.format +
                                "'" + (movie ? " --video-format 2vuy" : ""));
    ASSERT_EQ(run.status, 0) << run.out;
    const bool moreOne = c.rate == QMX2_FRAMERATE_2398 || c.rate == QMX2_FRAMERATE_2400;
    const uint32_t pictures = uint32_t(c.frames) + (moreOne ? 1 : 0);
    const uint32_t samples =
        GetTotalAudioSamplesFromFrameNbrZeroUpToFrameNbr(c.rate, QMX2_AUDIO_48K, pictures);
    const std::string file = name + (movie ? ".mov" : ".wav");
    EXPECT_EQ(SoundSamples(file), std::to_string(samples) + "\n");
    // Two channels of 32-bit samples, as the card gave them.
    const std::string raw = RunTool("ffmpeg -v error -i " + Quote((dir_ / "out" / file).string()) +
                                        " -map 0:a:0 -f s32le -",
                                    false)
                                .out;
    ASSERT_EQ(raw.size(), size_t{samples} * 8);
    int wrong = 0;
    for (uint32_t at = 0; at < samples; ++at) {
      for (uint32_t channel = 0; channel < 2; ++channel) {
        int32_t sample = 0;
        std::memcpy(&sample, raw.data() + (size_t{at} * 2 + channel) * 4, 4);
        wrong += sample != cardsim::InputAudioSample(channel, at, 48000);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
