// The preview during a capture takes what the capture gives it and never
// holds the capture back.
#include <fstream>
#include <iterator>
#include <thread>

#include "pyra_capture_fixture.h"

namespace {

// A recorder whose preview, once it has a frame to convert, is held in the
// colour-table call until the test lets it go: a preview as slow as it gets.
class HeldPreviewOwner : public FakeOwner {
 public:
  const PnYUVTable* OwnerPreviewColorTable() const override {
    held.store(true);
    while (!released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return nullptr;
  }
  uint8_t* OwnerDisplayBuffer() override { return buffer.data(); }
  uint32_t OwnerDisplayBufferSize() const override { return uint32_t(buffer.size()); }

  std::vector<uint8_t> buffer = std::vector<uint8_t>(720 * 486 * 4);
  mutable std::atomic<bool> held{false};
  std::atomic<bool> released{false};
};

TEST_F(PyraCaptureTest, HeldPreviewDoesNotHoldTheCaptureBack) {
  PnPyraCapture& e = Engine(PnRecorderBuild::kMovie);
  Choose(0, "Video Only", "'2vuy'");
  // Three rings' worth: a capture paced by the preview stops within one.
  const int32_t frames = 3 * kPnPyraRingSlots;
  HeldPreviewOwner owner;
  owner.parms = owner_.parms;
  owner.parms.durationFrames = frames;
  owner.displayOption = 2;  // "While Capture Only"
  ASSERT_EQ(e.QueueCapture(&owner), kPnErrSuccess);
  MatchSignalToCard();
  ASSERT_EQ(e.StartCapture(), kPnErrSuccess);

  std::atomic<bool> stop{false};
  std::thread preview([&] {
    while (!stop.load()) {
      e.Display2Desktop(false, owner.buffer.data(), false, &owner, nullptr);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  // The card's clock moves whenever the capture has taken its frames; a
  // capture that takes none for seconds has stopped.
  int32_t count = 0;
  auto progress = std::chrono::steady_clock::now();
  while (count < frames && std::chrono::steady_clock::now() - progress < std::chrono::seconds(5)) {
    if (cardsim::GetCarouselChannel(board_, 2).level <= 1) cardsim::StepFrames(board_, 1);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (e.GetFrameCount() != count) {
      count = e.GetFrameCount();
      progress = std::chrono::steady_clock::now();
    }
  }
  const bool wasHeld = owner.held.load();
  owner.released.store(true);
  stop.store(true);
  preview.join();

  EXPECT_TRUE(wasHeld) << "the preview never had a frame to show";
  EXPECT_EQ(count, frames);
  EXPECT_EQ(e.GetDropFrameCount(), 0);
  ASSERT_EQ(e.StopCapture(), kPnErrSuccess);
  // The frame the preview was given was a captured one, still there to draw.
  EXPECT_NE(std::count(owner.buffer.begin(), owner.buffer.end(), 0),
            std::ptrdiff_t(owner.buffer.size()));
}

}  // namespace

namespace {

// A preview that asks for every picture it can get: the pictures it is
// handed leave the ring and come back, and the clip must not notice.
TEST_F(PyraCaptureTest, PreviewTakingPicturesLeavesTheClipsFramesWhole) {
  PnPyraCapture& e = Engine(PnRecorderBuild::kSequence, "720x486 @ 29.97i", 0x14, "yuv");
  Choose(5, "Video Only");
  const int32_t frames = 2 * kPnPyraRingSlots;
  HeldPreviewOwner owner;
  owner.released.store(true);
  owner.parms = owner_.parms;
  owner.parms.durationFrames = frames;
  owner.displayOption = 3;  // "Always"
  ASSERT_EQ(e.QueueCapture(&owner), kPnErrSuccess);
  MatchSignalToCard();
  ASSERT_EQ(e.StartCapture(), kPnErrSuccess);
  std::atomic<bool> stop{false};
  std::thread preview([&] {
    while (!stop.load()) e.Display2Desktop(false, owner.buffer.data(), false, &owner, nullptr);
  });
  Drive([&] { return e.GetFrameCount() >= frames; }, frames * 3 + 20);
  stop.store(true);
  preview.join();
  ASSERT_EQ(e.StopCapture(), kPnErrSuccess);
  EXPECT_TRUE(owner.held.load()) << "the preview was never handed a picture";

  const std::vector<std::string> files = Files(".yuv");
  ASSERT_EQ(files.size(), size_t(frames));
  for (int32_t n = 0; n < frames; ++n) {
    std::ifstream in(files[n], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), size_t(720) * 486 * 2) << files[n];
    uint64_t mismatches = 0;
    for (uint64_t k = 0; k < bytes.size(); k += 61) {
      mismatches += uint8_t(bytes[k]) != GeneratorByte(uint64_t(n), k);
    }
    EXPECT_EQ(mismatches, 0u) << files[n];
  }
}

}  // namespace
