// Capture and playback use, and single frames between host memory and the
// software card: what activation takes and gives back, where frames land,
// the captured picture against ffmpeg's conversion of the same samples,
// and failures that are reported rather than swallowed.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../frame/ip_tools.h"
#include "card2_fixture.h"
#include "device/qmx2_register_types.h"

namespace {

class Card2TransferTest : public Card2Test {
 protected:
  uint32_t Reg(uint32_t reg) { return cardsim::GetRegister(board_, reg); }
  // The bytes of one of the card's frame buffers.
  uint8_t* Frame(uint32_t frame) {
    return cardsim::FrameMemory(board_) + uint64_t{frame} * cardsim::BoardSpec{}.frameSize;
  }
  std::string Error(CQMX2Card2& card) { return LastErrorText(card); }
};

constexpr uint32_t kTasks = kRegDriverEveryFrameTaskMode;

struct Audio {
  unsigned channels;
  QMX2AudioRate rate;
};

Audio ReadAudio(CQMX2Card2& card) {
  Audio a{0, QMX2_AUDIO_48K};
  EXPECT_TRUE(card.GetNumberAudioChannels(&a.channels, QMX2_CHANNEL1));
  EXPECT_TRUE(card.GetAudioRate(&a.rate, QMX2_CHANNEL1));
  return a;
}

void SetAudio(CQMX2Card2& card, Audio a) {
  ASSERT_TRUE(card.SetNumberAudioChannels(a.channels, QMX2_CHANNEL1));
  ASSERT_TRUE(card.SetAudioRate(a.rate, QMX2_CHANNEL1));
}

TEST_F(Card2TransferTest, ActivationTakesTheDriverTasksAndDeactivationGivesThemBack) {
  const QMX2BoardID boards[] = {BOARD_ID_TAVI3, BOARD_ID_ZAZ,    BOARD_ID_RUROVARUV,
                                BOARD_ID_TAVI2, BOARD_ID_TAVILS, BOARD_ID_TAVILH};
  for (QMX2BoardID id : boards) {
    SCOPED_TRACE(id);
    cards_.clear();
    cardsim::Reset();
    CQMX2Card2& card = Use(id);
    SetRegister(kTasks, 0x20000123);
    SetAudio(card, {16, QMX2_AUDIO_96K});

    // Capture: the tasks and the audio set-up come back as they were,
    // whatever the capture did to the audio meanwhile.
    ASSERT_TRUE(card.ActivateCapture()) << Error(card);
    EXPECT_EQ(Reg(kTasks), 0x80000000u);
    QMX2Mode mode{};
    ASSERT_TRUE(card.GetMode(QMX2_CHANNEL1, &mode));
    EXPECT_EQ(mode, QMX2_MODE_CAPTURE);
    EXPECT_EQ(Reg(RegCh1InputFrame), 0u);
    EXPECT_EQ(Reg(RegCh1OutputFrame), 0u);
    EXPECT_EQ(card.GetVideoOutputFrameDelay(), 0.0f);  // capture use
    SetAudio(card, {8, QMX2_AUDIO_48K});
    // A second activation keeps the first save.
    ASSERT_TRUE(card.ActivateCapture()) << Error(card);
    ASSERT_TRUE(card.DeactivateCapture(true, true)) << Error(card);
    EXPECT_EQ(Reg(kTasks), 0x20000123u);
    const Audio back = ReadAudio(card);
    EXPECT_EQ(back.channels, 16u);
    EXPECT_EQ(back.rate, QMX2_AUDIO_96K);
    ASSERT_TRUE(card.GetMode(QMX2_CHANNEL1, &mode));
    EXPECT_EQ(mode, QMX2_MODE_DISPLAY);

    // Playback: the driver's task bits 31 and 29 are cleared from what the
    // register holds at the end; the audio set-up is not playback's.
    SetRegister(kTasks, 0x00000007);
    ASSERT_TRUE(card.ActivatePlayback(true)) << Error(card);
    EXPECT_EQ(Reg(kTasks), 0x80000000u);
    SetRegister(kTasks, 0xE0000011);
    SetAudio(card, {6, QMX2_AUDIO_48K});
    ASSERT_TRUE(card.DeactivatePlayback(true, true)) << Error(card);
    EXPECT_EQ(Reg(kTasks), 0x40000011u);
    EXPECT_EQ(ReadAudio(card).channels, 6u);

    // A capture deactivation after a playback claim gives back the tasks
    // but touches no audio set-up it never saved.
    SetRegister(kTasks, 0x5);
    ASSERT_TRUE(card.ActivatePlayback(false)) << Error(card);
    ASSERT_TRUE(card.DeactivateCapture(false, false)) << Error(card);
    EXPECT_EQ(Reg(kTasks), 0x5u);
    EXPECT_EQ(ReadAudio(card).channels, 6u);
  }
}

TEST_F(Card2TransferTest, FailuresInsideActivationAndBlackFramesAreReported) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  // Every step still runs; the first failure decides the result.
  // (The second write is the input frame's.)
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, CARDSIM_ERROR_GENERAL, 1, 1);
  EXPECT_FALSE(card.ActivateCapture());
  EXPECT_EQ(Error(card), "Set Input Frame Failed");
  cardsim::ClearFailures();
  EXPECT_EQ(Reg(kTasks), 0x80000000u);
  QMX2Mode mode{};
  ASSERT_TRUE(card.GetMode(QMX2_CHANNEL1, &mode));
  EXPECT_EQ(mode, QMX2_MODE_CAPTURE);

  // The black frame that does not reach the card fails the call and the
  // deactivation that showed it, which still gives the tasks back.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_DMA_TRANSFER, CARDSIM_ERROR_OUT_OF_RANGE, -1);
  EXPECT_FALSE(card.ShowBlackFrame());
  EXPECT_EQ(Error(card), "DMA Write Frame Failed");
  EXPECT_FALSE(card.DeactivateCapture(true, true));
  EXPECT_EQ(Error(card), "DMA Write Frame Failed");
  EXPECT_EQ(Reg(kTasks), 0u);
  EXPECT_FALSE(card.ActivatePlayback(true));
  EXPECT_EQ(Error(card), "DMA Write Frame Failed");
  cardsim::ClearFailures();
  EXPECT_TRUE(card.DeactivatePlayback(true, true)) << Error(card);

  // A board that is not open.
  CQMX2Card2 closed;
  EXPECT_FALSE(closed.ActivateCapture());
  EXPECT_FALSE(closed.ShowBlackFrame());
  uint32_t frame = 7;
  EXPECT_FALSE(closed.GetCurrentInputFrame(frame));
  EXPECT_EQ(frame, 0u);
  EXPECT_EQ(Error(closed), "Board Not Opened");
}

TEST_F(Card2TransferTest, FramesLandInTheOutputFrameAndAlternateNearTheEnd) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI2);
  const uint32_t n = card.GetNumberFrameBuffers();
  ASSERT_EQ(n, 16u);
  std::vector<uint8_t> picture(64 * 1024);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7 + 1);

  // WriteFrame: into the frame being shown.
  SetRegister(RegCh1OutputFrame, 5);
  ASSERT_TRUE(card.WriteFrame(picture.data(), picture.size(), QMX2_FBF_ARGB,
                              QMX2_FRAMEBUFFER_ORIENTATION_BOTTOMUP));
  EXPECT_EQ(std::memcmp(Frame(5), picture.data(), picture.size()), 0);
  EXPECT_EQ(Reg(RegCh1OutputFrame), 5u);
  QMX2FrameBufferFormat format{};
  ASSERT_TRUE(card.GetFrameBufferFormat(QMX2_CHANNEL1, &format));
  EXPECT_EQ(format, QMX2_FBF_ARGB);
  QMX2VideoFrameBufferOrientation orientation{};
  ASSERT_TRUE(card.GetFrameBufferOrientation(QMX2_CHANNEL1, &orientation));
  EXPECT_EQ(orientation, 1u);
  EXPECT_TRUE(card.WriteFrame(nullptr, 16, QMX2_FBF_ARGB, QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN));

  // WriteFrame2: 12, 13, 12, 13 whatever was shown before, each frame
  // shown once written.
  for (uint32_t shownBefore : {0u, 12u, 15u}) {
    SCOPED_TRACE(shownBefore);
    SetRegister(RegCh1OutputFrame, shownBefore);
    uint32_t expected = shownBefore == 12 ? 13 : 12;
    for (int i = 0; i < 4; ++i) {
      picture[0] = static_cast<uint8_t>(0x40 + i);
      ASSERT_TRUE(card.WriteFrame2(picture.data(), picture.size(), QMX2_FBF_ARGB,
                                   QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN, nullptr));
      EXPECT_EQ(Reg(RegCh1OutputFrame), expected);
      EXPECT_EQ(Frame(expected)[0], 0x40 + i);
      expected = expected == 12 ? 13 : 12;
    }
  }

  // A LUT handed to WriteFrame2 goes into the settings and the card.
  std::vector<uint32_t> lut(kQMX2CardLutWords);
  for (size_t i = 0; i < lut.size(); ++i) lut[i] = static_cast<uint32_t>(i * 3);
  ASSERT_TRUE(card.WriteFrame2(picture.data(), picture.size(), QMX2_FBF_ARGB,
                               QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN, lut.data()));
  EXPECT_TRUE(card.IsLUTEnabled());
  EXPECT_EQ(Reg(512 + 100), 300u);
  ASSERT_TRUE(card.WriteFrame2(picture.data(), picture.size(), QMX2_FBF_ARGB,
                               QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN, nullptr));
  EXPECT_FALSE(card.IsLUTEnabled());
}

TEST_F(Card2TransferTest, ReadFrameTakesTheAccessFrameInCapture) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  SetRegister(RegCh1PCIAccessFrame, 3);
  for (int i = 0; i < 4096; ++i) Frame(3)[i] = static_cast<uint8_t>(i ^ 0x5A);
  std::vector<uint8_t> buffer(4096);
  ASSERT_TRUE(card.ReadFrame(buffer.data(), buffer.size(), QMX2_FBF_10BIT_YCBCR,
                             QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN));
  EXPECT_EQ(std::memcmp(buffer.data(), Frame(3), buffer.size()), 0);
  QMX2Mode mode{};
  ASSERT_TRUE(card.GetMode(QMX2_CHANNEL1, &mode));
  EXPECT_EQ(mode, QMX2_MODE_CAPTURE);
  QMX2FrameBufferFormat format{};
  ASSERT_TRUE(card.GetFrameBufferFormat(QMX2_CHANNEL1, &format));
  EXPECT_EQ(format, QMX2_FBF_10BIT_YCBCR);

  EXPECT_FALSE(card.ReadFrame(nullptr, 16, QMX2_FBF_ARGB, QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN));
  EXPECT_EQ(Error(card), "Frame Buffer is NULL");
  cardsim::InjectFailure(board_, CARDSIM_METHOD_DMA_TRANSFER, CARDSIM_ERROR_OUT_OF_RANGE);
  EXPECT_FALSE(
      card.ReadFrame(buffer.data(), 16, QMX2_FBF_ARGB, QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN));
  EXPECT_EQ(Error(card), "DMA Read Frame Failed");

  SetRegister(RegCh1InputFrame, 9);
  uint32_t frame = 0;
  ASSERT_TRUE(card.GetCurrentInputFrame(frame));
  EXPECT_EQ(frame, 9u);
}

TEST_F(Card2TransferTest, CaptureFrameReportsWhereA480LinePictureStarts) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  std::vector<uint8_t> buffer(720 * 486 * 4);
  ChooseFormat(card, FormatRow(card, "720x480 @ 29.97i"));
  QMX2FrameBufferFormat format = QMX2_FBF_10BIT_YCBCR;
  uint32_t offset = 0;
  ASSERT_TRUE(card.GetCaptureFrame(720, 480, QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN, format, offset,
                                   buffer.data(), false));
  EXPECT_EQ(format, QMX2_FBF_10BIT_YCBCR);
  EXPECT_EQ(offset, 4u * 1920);  // four lines of 480 v210 words

  ChooseFormat(card, FormatRow(card, "1920x1080 @ 29.97i"));
  ASSERT_TRUE(card.GetCaptureFrame(16, 16, QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN, format, offset,
                                   buffer.data(), false));
  EXPECT_EQ(offset, 0u);
}

// The boards without RGB frame buffers capture 8-bit Y'CbCr (Y, Cb, Y, Cr)
// and convert it: the same samples through ffmpeg give the same picture.
// Chroma stays constant along a line so that the two chroma filters agree.
TEST_F(Card2TransferTest, CapturedRGBAMatchesFfmpegsConversionOfTheSameSamples) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed; scripts/install-deps";
  CQMX2Card2& card = Use(BOARD_ID_RUROVARUV);
  constexpr uint32_t kW = 96, kH = 64;
  SetRegister(RegCh1PCIAccessFrame, 2);
  std::mt19937 rng(33);
  std::vector<uint8_t> yuyv(kW * kH * 2);
  for (uint32_t y = 0; y < kH; ++y) {
    const uint8_t cb = 64 + rng() % 128, cr = 64 + rng() % 128;
    for (uint32_t x = 0; x < kW / 2; ++x) {
      uint8_t* p = &yuyv[(y * kW + 2 * x) * 2];
      p[0] = 16 + rng() % 220;
      p[1] = cb;
      p[2] = 16 + rng() % 220;
      p[3] = cr;
    }
  }
  std::memcpy(Frame(2), yuyv.data(), yuyv.size());

  ip_test::TempDir dir;
  const std::string in = dir / "in.yuyv";
  ip_test::WriteFile(in, yuyv);
  struct Case {
    bool bgra;
    const char* pixFmt;
  };
  for (const Case c : {Case{false, "rgba"}, Case{true, "bgra"}}) {
    SCOPED_TRACE(c.pixFmt);
    QMX2FrameBufferFormat format = QMX2_FBF_ARGB;
    uint32_t offset = 99;
    std::vector<uint8_t> ours(kW * kH * 4);
    ASSERT_TRUE(card.GetCaptureFrame(kW, kH, QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN, format, offset,
                                     ours.data(), c.bgra));
    EXPECT_EQ(format, QMX2_FBF_8BIT_YCBCR_YUY2);
    EXPECT_EQ(offset, 0u);
    const std::string out = dir / (std::string("out.") + c.pixFmt);
    ASSERT_EQ(
        RunTool("ffmpeg -v error -y -f rawvideo -pix_fmt yuyv422 -s " + std::to_string(kW) + "x" +
                std::to_string(kH) + " -i " + Quote(in) +
                " -vf scale=in_color_matrix=bt601:in_range=tv:flags=accurate_rnd+full_chroma_int"
                " -pix_fmt " +
                c.pixFmt + " -f rawvideo " + Quote(out))
            .status,
        0);
    const std::vector<uint8_t> theirs = ip_test::ReadFile(out);
    ASSERT_EQ(theirs.size(), ours.size());
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      worst = std::max(worst, std::abs(int{ours[i]} - int{theirs[i]}));
    }
    EXPECT_LE(worst, 2);
  }

  QMX2FrameBufferFormat format = QMX2_FBF_ARGB;
  uint32_t offset = 0;
  EXPECT_FALSE(card.GetCaptureFrame(kW, kH, QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN, format, offset,
                                    nullptr, false));
  EXPECT_EQ(Error(card), "Frame Buffer is NULL");
}

}  // namespace
