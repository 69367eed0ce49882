// The software card's input live, as a real card's is: its frames come at
// their format's rate whatever the recorder does, so a recorder that takes
// them slower than they come loses some. Each card transfer is made to
// take longer than a frame, so that no machine is fast enough to keep up.
#include <chrono>

#include "cardsim/cardsim_hooks.h"
#include "cardsim/user_client.h"
#include "e2e_fixture.h"

namespace {

namespace fs = std::filesystem;
using LiveInputTest = RecorderModuleTest;

// A transfer of 150 ms against 29.97 frames a second: the recorder takes a
// frame while five come, and the card's ring of 31 frames overflows within
// the capture's 20.
constexpr uint32_t kSlowTransferMicros = 150000;
constexpr int32_t kFrames = 20;

TEST_P(LiveInputTest, ARecorderSlowerThanTheInputLosesFramesAndSaysSo) {
  OpenRecorder();
  ShowOptions({{host::kRecorderPrimaryFormatTag, kFormat}});
  card_.StartSignal(true);
  cardsim::SetCallDelay(card_.Board(), CARDSIM_METHOD_CAROUSEL_TRANSFER, kSlowTransferMicros);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto capture = [&](bool abortOnDrops) {
    recCapParmsRec8 parms = host_->CaptureParms(Utf16Path(Path(abortOnDrops ? "aborted" : "clip")),
                                                true, true, kFrames, card_.TimeBase());
    parms.abortOnDrops = abortOnDrops ? 1 : 0;
    card_.StartClock(deadline, host::InputClock::kLive);
    const host::CaptureRun run =
        session_->Capture(parms, INT64_MAX, [&] { return card_.Tick(deadline); });
    card_.StopClock();
    return run;
  };

  // Told to, the recorder gives up at the first frame lost, and keeps what
  // it took.
  const host::CaptureRun aborted = capture(true);
  EXPECT_EQ(aborted.service, rmFramesDropped);
  EXPECT_GT(card_.Dropped(), 0u);
  ASSERT_FALSE(host_->Statuses().empty());
  EXPECT_LT(host_->Statuses().back().frames, kFrames);
  EXPECT_TRUE(fs::exists(Path(Sequence() ? "aborted_000000.dpx" : "aborted.mov")));

  // Otherwise it captures every frame it was asked for, those it lost
  // missing from among them, and the card tells how many it lost.
  const host::CaptureRun whole = capture(false);
  EXPECT_EQ(whole.service, rmStatusCaptureDone);
  EXPECT_EQ(host_->Statuses().back().frames, kFrames);
  EXPECT_GT(card_.Dropped(), 0u);
  cardsim::SetCallDelay(card_.Board(), CARDSIM_METHOD_CAROUSEL_TRANSFER, 0);
  CloseRecorder();
  ExpectNothingLeft();
}

// The input is the card's: one build shows it.
INSTANTIATE_TEST_SUITE_P(Builds, LiveInputTest, ::testing::Values(kModuleBuilds[0]),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
