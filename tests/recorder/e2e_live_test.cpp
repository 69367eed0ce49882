// The software card's input live, as a real card's is: its frames come at
// their format's rate whatever the recorder does, so a recorder that takes
// them slower than they come loses some. Each card transfer is made to
// take longer than a frame, so that no machine is fast enough to keep up.
// What a take is judged by: the card's picture numbers in its pictures and
// its sound against the card's, as ffmpeg decodes them.
#include <chrono>
#include <cstring>

#include "cardsim/cardsim_hooks.h"
#include "cardsim/user_client.h"
#include "device/qmx2_audio_cadence.h"
#include "e2e_fixture.h"

namespace {

namespace fs = std::filesystem;

class LiveInputTest : public RecorderModuleTest {
 protected:
  // The recorder on a card whose input carries `format`, writing '2vuy'
  // movies with two channels of 32-bit sound.
  void OpenOn(const char* format) {
    std::string error;
    ASSERT_TRUE(card_.Install(format, &error)) << error;
    OpenRecorder();
    ShowOptions(
        {{host::kRecorderPrimaryFormatTag, format}, {host::kRecorderVideoFormatTag, "'2vuy'"}});
    card_.StartSignal(true);
  }

  // One take of `frames` from the live input, each transfer `micros` long.
  host::CaptureRun LiveTake(const std::string& name, int32_t frames, uint32_t micros,
                            bool abortOnDrops = false) {
    cardsim::SetCallDelay(card_.Board(), CARDSIM_METHOD_CAROUSEL_TRANSFER, micros);
    recCapParmsRec8 parms =
        host_->CaptureParms(Utf16Path(Path(name)), true, true, frames, card_.TimeBase());
    parms.abortOnDrops = abortOnDrops ? 1 : 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    card_.StartClock(deadline, host::InputClock::kLive);
    const host::CaptureRun run =
        session_->Capture(parms, INT64_MAX, [&] { return card_.Tick(deadline); });
    card_.StopClock();
    cardsim::SetCallDelay(card_.Board(), CARDSIM_METHOD_CAROUSEL_TRANSFER, 0);
    return run;
  }

  int32_t Frames() const {
    const auto statuses = host_->Statuses();
    return statuses.empty() ? 0 : statuses.back().frames;
  }

  // The card's picture number in each picture of the movie, as ffmpeg
  // decodes it: the first word of the card's test pattern (the picture's
  // first two pixels).
  std::vector<uint64_t> PicturesIn(const std::string& movie) const {
    const std::string raw = RunTool("ffmpeg -v error -i " + Quote(movie) +
                                        " -vf crop=2:1:0:0 -f rawvideo -pix_fmt uyvy422 -",
                                    false)
                                .out;
    std::vector<uint64_t> pictures;
    for (size_t at = 0; at + 4 <= raw.size(); at += 4) {
      uint32_t word = 0;
      std::memcpy(&word, raw.data() + at, 4);
      uint64_t picture = 0;
      while (picture < 100000 && cardsim::InputPatternWord(picture, 0) != word) ++picture;
      pictures.push_back(picture);
    }
    return pictures;
  }

  // The movie's sound: two channels of 32-bit samples, interleaved.
  std::vector<int32_t> SoundIn(const std::string& movie) const {
    const std::string raw =
        RunTool("ffmpeg -v error -i " + Quote(movie) + " -map 0:a:0 -f s32le -", false).out;
    std::vector<int32_t> samples(raw.size() / 4);
    if (!samples.empty()) std::memcpy(samples.data(), raw.data(), samples.size() * 4);
    return samples;
  }
};

// The pictures the input brought from the take's first to its last that
// the take lacks.
uint64_t Lacking(const std::vector<uint64_t>& pictures) {
  return pictures.empty() ? 0 : pictures.back() - pictures.front() + 1 - pictures.size();
}

// 150 ms a transfer against 29.97 frames a second: the card's ring of 31
// frames holds the input's first second, and overflows after it.
constexpr uint32_t kSlowTransferMicros = 150000;
// 40 ms a transfer against 50 to 60 frames a second: the ring overflows
// after some 60 frames (the recorder took 25 of them meanwhile).
constexpr uint32_t kTransferMicros = 40000;

// A take whose frames all came before the card's ring overflowed holds
// every one of them: the frames the card lost after the take's last are
// not the take's, not counted, and no reason to give up on it even when
// told to give up at the first frame lost.
TEST_P(LiveInputTest, AShortTakeThatHoldsEveryFrameLacksNone) {
  SKIP_WITHOUT_TOOL("ffmpeg");
  OpenOn(kFormat);
  constexpr int32_t kFrames = 12;
  const host::CaptureRun run = LiveTake("short", kFrames, kSlowTransferMicros, true);
  ASSERT_EQ(run.prepare, rmNoErr) << ::testing::PrintToString(host_->ErrorTexts());
  ASSERT_EQ(run.start, rmNoErr) << ::testing::PrintToString(host_->ErrorTexts());
  EXPECT_EQ(run.service, rmStatusCaptureDone);
  EXPECT_EQ(Frames(), kFrames);
  // The card lost frames, all after the take's last.
  EXPECT_GT(cardsim::GetCarouselChannel(card_.Board(), host::RecorderCard::kCaptureChannel).dropped,
            0u);
  std::vector<uint64_t> expected;
  for (uint64_t n = 0; n < uint64_t(kFrames); ++n) expected.push_back(n);
  EXPECT_EQ(PicturesIn(Path("short.mov")), expected);
  EXPECT_EQ(card_.Dropped(kFrames), 0u);
  CloseRecorder();
  ExpectNothingLeft();
}

// Told to, the recorder gives up once its take lacks a frame, keeps what
// it took, and the card's count of what the take lacks is what its
// pictures show.
TEST_P(LiveInputTest, ATakeThatLacksFramesGivesUpWhenTold) {
  SKIP_WITHOUT_TOOL("ffmpeg");
  OpenOn("1280x720 @ 59.94p");
  const host::CaptureRun run = LiveTake("aborted", 90, kTransferMicros, true);
  EXPECT_EQ(run.service, rmFramesDropped);
  const int32_t frames = Frames();
  EXPECT_GE(frames, 31);
  EXPECT_LT(frames, 90);
  const std::vector<uint64_t> pictures = PicturesIn(Path("aborted.mov"));
  ASSERT_EQ(pictures.size(), size_t(frames));
  EXPECT_EQ(pictures.front(), 0u);
  EXPECT_EQ(card_.Dropped(frames), Lacking(pictures));
  CloseRecorder();
  ExpectNothingLeft();
}

// A take that falls behind its input, at every rate: 1280x720 below 50
// frames a second travels on a faster signal that shows a picture on two
// or three of its frames. The take holds each picture once, in order; the
// count of what it lacks is the pictures its picture numbers skip, not the
// card frames lost; and its sound is that of the pictures it holds: as
// long as they last at their rate, each picture's sound in its place, the
// card's own from the picture's first frame on.
TEST_P(LiveInputTest, ATakeThatFallsBehindHoldsEachPictureOnceWithItsSound) {
  SKIP_WITHOUT_TOOL("ffmpeg");
  struct Case {
    const char* format;
    int32_t frames;          // asked for
    QMX2FrameRate pictures;  // the pictures' rate
  };
  const Case cases[] = {
      {"1280x720 @ 23.976p", 27, QMX2_FRAMERATE_2398},
      {"1280x720 @ 24.00p", 27, QMX2_FRAMERATE_2400},
      {"1280x720 @ 25.00p", 36, QMX2_FRAMERATE_2500},
      {"1280x720 @ 59.94p", 70, QMX2_FRAMERATE_5994},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    session_ = std::make_unique<host::RecorderSession>(*host_, entry_);
    OpenOn(c.format);
    const host::CaptureRun run = LiveTake("take", c.frames, kTransferMicros);
    ASSERT_EQ(run.service, rmStatusCaptureDone);
    const int32_t frames = Frames();
    const bool slower = c.pictures != QMX2_FRAMERATE_5994;
    const bool moreOne = c.pictures == QMX2_FRAMERATE_2398 || c.pictures == QMX2_FRAMERATE_2400;
    EXPECT_EQ(frames, c.frames + (moreOne ? 1 : 0));
    const std::string movie = Path("take.mov");
    const std::vector<uint64_t> pictures = PicturesIn(movie);
    ASSERT_EQ(pictures.size(), size_t(frames));
    EXPECT_EQ(pictures.front(), 0u);
    for (size_t j = 1; j < pictures.size(); ++j)
      EXPECT_LT(pictures[j - 1], pictures[j]) << "picture " << j;
    EXPECT_GT(Lacking(pictures), 0u);
    EXPECT_EQ(card_.Dropped(frames), Lacking(pictures));

    // The sound, judged against the card's: each picture's first frame
    // (the first frame of the signal that shows it) and where its sound
    // begins in the input. A picture's sound begins in the take where the
    // pictures before it end, as far off that as its first frame's sound
    // lies in the input from the end of the same count of pictures.
    const cardsim::InputSignal& signal = card_.Signal();
    const cardsim::FrameRate input = card_.InputRate();
    auto firstFrame = [&](uint64_t picture) {
      uint64_t n = picture;
      while (!(cardsim::InputPictureOf(signal, n, input) == picture &&
               cardsim::InputFrameBeginsPicture(signal, n, input)))
        ++n;
      return n;
    };
    auto inputSound = [&](uint64_t frame) {
      return int64_t(cardsim::AudioSamplesBefore(frame, input, 48000));
    };
    auto pictureSound = [&](uint64_t count) {
      return int64_t(GetTotalAudioSamplesFromFrameNbrZeroUpToFrameNbr(c.pictures, QMX2_AUDIO_48K,
                                                                      uint32_t(count)));
    };
    const std::vector<int32_t> sound = SoundIn(movie);
    // Pictures at the signal's rate are each a frame with its own sound.
    int64_t expected = 0;
    std::vector<int64_t> starts;  // of each picture's sound in the take
    for (size_t j = 0; j < pictures.size(); ++j) {
      const uint64_t first = firstFrame(pictures[j]);
      starts.push_back(slower ? pictureSound(j) + inputSound(first) - pictureSound(pictures[j])
                              : expected);
      expected += inputSound(first + 1) - inputSound(first);
    }
    if (slower) expected = pictureSound(pictures.size());
    ASSERT_EQ(int64_t(sound.size()), expected * 2);
    int wrong = 0;
    for (size_t j = 0; j < pictures.size(); ++j) {
      const int64_t from = inputSound(firstFrame(pictures[j]));
      for (int64_t i = 0; i < 64 && starts[j] + i < expected; ++i) {
        for (uint32_t channel = 0; channel < 2; ++channel)
          wrong += sound[size_t(starts[j] + i) * 2 + channel] !=
                   cardsim::InputAudioSample(channel, uint64_t(from + i), 48000);
      }
    }
    EXPECT_EQ(wrong, 0);
    fs::remove(movie);
    CloseRecorder();
  }
  ExpectNothingLeft();
}

// The input is the card's: one build shows it.
INSTANTIATE_TEST_SUITE_P(Builds, LiveInputTest, ::testing::Values(kModuleBuilds[0]),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
