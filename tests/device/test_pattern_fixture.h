// A software Tavi 3 with frame buffers large enough for every pattern
// format, a test-pattern object on its channel 1, and readers of what the
// pattern left in the card's first frame buffer.
#pragma once

#include <cstring>
#include <vector>

#include "card_fixture.h"
#include "device/qmx2_signal_utils.h"
#include "device/qmx2_test_pattern.h"

class TestPatternTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    cardsim::BoardSpec spec = Spec();
    spec.frameSize = 16 << 20;  // a 2048 x 1588 frame of 48-bit RGB fits
    spec.frameCount = 4;
    board_ = cardsim::AddBoard(spec);
    ASSERT_GE(board_, 0);
    pattern_ = std::make_unique<CQMX2TestPattern>(0, false, 0xCE, false, nullptr, QMX2_CHANNEL1);
    ASSERT_TRUE(pattern_->BoardOpened());
  }
  void TearDown() override {
    pattern_.reset();
    CardTest::TearDown();
  }

  // A video format and, when asked, its geometry with ancillary lines.
  void UseFormat(QMX2VideoFormat format, QMX2FrameGeometry geometry = QMX2FrameGeometry(~0u)) {
    ASSERT_TRUE(pattern_->SetVideoFormat(format, false));
    if (geometry != QMX2FrameGeometry(~0u)) {
      ASSERT_TRUE(pattern_->SetFrameGeometry(geometry, false));
    }
  }

  // The words of frame 0 (where every pattern goes while the access and
  // output frames are both 0).
  std::vector<uint32_t> FrameWords(size_t words) const {
    std::vector<uint32_t> out(words);
    std::memcpy(out.data(), cardsim::FrameMemory(board_), words * 4);
    return out;
  }
  std::vector<uint32_t> Frame() {
    const uint32_t bytes = pattern_->GetPatternBufferSize(nullptr, nullptr, nullptr, nullptr);
    return FrameWords(bytes / 4);
  }
  void ClearFrame() { std::memset(cardsim::FrameMemory(board_), 0, 16 << 20); }

  // Line `n` of a 10-bit 4:2:2 frame as samples.
  std::vector<uint16_t> Samples(const std::vector<uint32_t>& frame, uint32_t n, uint32_t pixels,
                                uint32_t pitchWords) const {
    std::vector<uint16_t> samples(2 * pixels + 12);
    UnPackLineData(frame.data() + size_t(n) * pitchWords, samples.data(), pixels);
    samples.resize(2 * pixels);
    return samples;
  }

  int board_ = -1;
  std::unique_ptr<CQMX2TestPattern> pattern_;
};
