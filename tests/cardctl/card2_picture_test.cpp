// The capture card object's picture tools: the output LUT, the overlay
// mixer and its frame, the wipes, and colour bars drawn on the host.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "card2_fixture.h"

namespace {

using Card2PictureTest = Card2Test;

uint32_t Reg(int board, uint32_t reg) { return cardsim::GetRegister(board, reg); }

size_t DmaCalls(int board) { return cardsim::CallsOf(CARDSIM_METHOD_DMA_TRANSFER, board).size(); }

TEST_F(Card2PictureTest, TheLutGoesToTheCardOnlyWhenEnabled) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  ASSERT_TRUE(card.EnableLUT(true, nullptr));
  EXPECT_EQ(Reg(board_, 512), 0x00400000u);  // entries 0 and 1
  EXPECT_EQ(Reg(board_, 513), 0x00C00080u);  // entries 2 and 3
  EXPECT_EQ(Reg(board_, 512 + 1535), (1023u << 22) | (1022u << 6));
  EXPECT_EQ((Reg(board_, RegCh1ColorCorrectioncontrol) >> 17) & 3, 1u);
  EXPECT_EQ((Reg(board_, 0) >> 30) & 3, 0u);  // host access: channel 1, bank 0
  EXPECT_TRUE(card.IsLUTEnabled());

  // Disabling keeps the new table in the settings only.
  std::vector<uint32_t> ramp(1024), packed(1536);
  for (uint32_t i = 0; i < 1024; ++i) ramp[i] = 1023 - i;
  ASSERT_TRUE(card.BuildQORLut(ramp.data(), ramp.data(), ramp.data(), packed.data()));
  EXPECT_EQ(packed[0], (1022u << 22) | (1023u << 6));
  ASSERT_TRUE(card.EnableLUT(false, packed.data()));
  EXPECT_FALSE(card.IsLUTEnabled());
  EXPECT_EQ(Reg(board_, 512), 0x00400000u);
  EXPECT_EQ((Reg(board_, RegCh1ColorCorrectioncontrol) >> 17) & 3, 0u);
  const auto s = Settings(card);
  uint32_t first = 0;
  std::memcpy(&first, reinterpret_cast<const uint8_t*>(s.get()) + 698, 4);
  EXPECT_EQ(first, packed[0]);

  // A missing table packs the identity into every block.
  ASSERT_TRUE(card.BuildQORLut(nullptr, ramp.data(), ramp.data(), packed.data()));
  for (int block = 0; block < 3; ++block) EXPECT_EQ(packed[block * 512 + 1], 0x00C00080u);

  // The LUT joins the playback routing: the Y'CbCr frame buffer goes to
  // RGB in converter 1, through the LUT and back through converter 2.
  ASSERT_TRUE(card.EnableLUT(true, nullptr));
  EXPECT_EQ(Reg(board_, 136) & 0xFF, 133u);
  EXPECT_EQ((Reg(board_, 140) >> 16) & 0xFF, 132u);

  cards_.clear();
  cardsim::Reset();
  CQMX2Card2& noLut = Use(BOARD_ID_TAVI_SD);
  EXPECT_FALSE(noLut.EnableLUT(true, nullptr));
  EXPECT_EQ(LastErrorText(noLut), "Could Not Turn Off CC Mode");
}

TEST_F(Card2PictureTest, AnOverlayFrameGoesToChannel2AndIntoTheMixer) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  ASSERT_TRUE(card.SetVideoFormat2(FormatRow(card, "1280x720 @ 59.94p"), true));
  ASSERT_TRUE(card.SetOverlayVFG(2));
  ASSERT_TRUE(card.SetOverlayMixer(50.0f));
  std::vector<uint32_t> frame(1280 * 720);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u);
  ASSERT_TRUE(card.EnableOverlay(true, frame.data(), 1280, 720, QMX2_FBF_ARGB, {}));

  EXPECT_EQ(Reg(board_, RegMixerCoefficient), 32767u);
  EXPECT_EQ((Reg(board_, 5) >> 7) & 1, 0u);  // channel 2 on
  EXPECT_EQ(Reg(board_, RegCh2OutputFrame), 0u);
  EXPECT_EQ((Reg(board_, RegVidProcControl) >> 20) & 0x3F, 2u | (0u << 2) | (1u << 4));
  // The frame is in channel 2's frame 0, byte for byte.
  const uint8_t* memory = cardsim::FrameMemory(board_);
  EXPECT_EQ(std::memcmp(memory, frame.data(), frame.size() * 4), 0);
  // The mixer keys the overlay (converter 2 from frame buffer 2) over the
  // picture on every output.
  EXPECT_EQ((Reg(board_, 140) >> 16) & 0xFF, 143u);
  EXPECT_EQ(Reg(board_, 139) & 0xFFFF, (17u << 8) | 16u);
  EXPECT_EQ((Reg(board_, 138) >> 8) & 0xFF, 18u);

  // The level follows while the overlay is on; values past 100 % are not taken.
  ASSERT_TRUE(card.SetOverlayMixer(100.0f));
  EXPECT_EQ(Reg(board_, RegMixerCoefficient), 65535u);
  ASSERT_TRUE(card.SetOverlayMixer(150.0f));
  float level = 0;
  ASSERT_TRUE(card.GetOverlayMixer(level));
  EXPECT_EQ(level, 100.0f);

  ASSERT_TRUE(card.DisableOverlay());
  EXPECT_FALSE(card.IsOverlayEnabled());
  // The outputs no longer take the mixer.
  EXPECT_EQ((Reg(board_, 138) >> 8) & 0xFF, 8u);

  // A frame larger than a card frame buffer is refused before anything.
  std::vector<uint32_t> large(1);
  EXPECT_FALSE(card.EnableOverlay(true, large.data(), 4096, 4096, QMX2_FBF_ARGB, {}));
  EXPECT_EQ(LastErrorText(card), "Overlay Frame Too Large");
  EXPECT_FALSE(card.IsOverlayEnabled());
}

TEST_F(Card2PictureTest, WithoutAMixerTheOverlayIsRefusedAndTheProcessorRestored) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI_HD);
  EXPECT_FALSE(card.EnableOverlay(true, nullptr, 0, 0, QMX2_FBF_ARGB, {}));
  EXPECT_EQ(LastErrorText(card), "Could Not Turn Off CC Mode");
  EXPECT_TRUE(card.SetOverlayBG(true));
  bool background = true;
  ASSERT_TRUE(card.GetOverlayBG(background));
  EXPECT_FALSE(background);

  // Without crosspoints, the video processor shows channel 1 alone again.
  SetRegister(RegVidProcXptControl, 0xFFFF);
  SetRegister(RegVidProcControl, 0x3F | (3u << 8));
  ASSERT_TRUE(card.DisableOverlay());
  EXPECT_EQ(Reg(board_, RegVidProcXptControl), 0x1010u);
  EXPECT_EQ(Reg(board_, RegVidProcControl), 5u | (1u << 8));
  EXPECT_EQ((Reg(board_, 5) >> 7) & 1, 1u);
}

TEST_F(Card2PictureTest, WipesPlaceTheEdgeOnTheRaster) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  ASSERT_TRUE(card.SetVideoFormat2(FormatRow(card, "1920x1080 @ 29.97i"), true));
  SetRegister(17, 0xFFFFFFFF);  // the design is loaded
  ASSERT_TRUE(card.SetSplitMode(QMX2_SPLITMODE_HORIZONTAL_SPLIT));
  ASSERT_TRUE(card.SetSplitParameters(0x8000, 0));
  EXPECT_EQ(Reg(board_, RegSplitControl), (0x1FFFu << 16) | ((960u + 8) << 2));
  ASSERT_TRUE(card.SetSplitParameters(0x8000, 0x10000));
  EXPECT_EQ(Reg(board_, RegSplitControl), (17u << 16) | ((960u + 8 - 239) << 2));

  // A slit in a split mode writes nothing.
  const uint32_t before = Reg(board_, RegSplitControl);
  EXPECT_FALSE(card.SetSlitParameters(0x4000, 0x1000));
  EXPECT_EQ(Reg(board_, RegSplitControl), before);

  // A vertical slit: 1080 lines span 1081 positions from base 7.
  ASSERT_TRUE(card.SetSplitMode(QMX2_SPLITMODE_VERTICAL_SLIT));
  EXPECT_EQ(card.GetSplitMode(), QMX2_SPLITMODE_VERTICAL_SLIT);
  ASSERT_TRUE(card.SetSlitParameters(0x8000, 0x1000));
  const uint32_t width = (0x1000 * 1080 + 0x8001) >> 16;  // 67 lines
  EXPECT_EQ(Reg(board_, RegSplitControl),
            (3u << 30) | ((0x1FFFu / width) << 16) | ((541u + 7) << 2));
  // A split in a slit mode changes nothing.
  const uint32_t slit = Reg(board_, RegSplitControl);
  EXPECT_TRUE(card.SetSplitParameters(0x1000, 0));
  EXPECT_EQ(Reg(board_, RegSplitControl), slit);
}

TEST_F(Card2PictureTest, ColourBarsAreTheHundredPercentColoursAcrossTheLine) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  // Each bar's colour in the middle of the bar, as red, green, blue.
  const uint8_t bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                              {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  for (uint32_t width : {1920u, 1280u}) {
    SCOPED_TRACE(width);
    const uint32_t height = 4;
    std::vector<uint8_t> picture(size_t{width} * height * 4, 0x5A);
    ASSERT_TRUE(card.GenerateColorBars(width, height, QMX2_FBF_ARGB, picture.data(), 0));
    for (int bar = 0; bar < 8; ++bar) {
      const size_t x = width * (2 * bar + 1) / 16;
      const uint8_t* p = &picture[x * 4];  // blue, green, red, alpha
      EXPECT_NEAR(p[2], bars[bar][0], 3) << "bar " << bar;
      EXPECT_NEAR(p[1], bars[bar][1], 3) << "bar " << bar;
      EXPECT_NEAR(p[0], bars[bar][2], 3) << "bar " << bar;
    }
    for (uint32_t y = 1; y < height; ++y) {
      EXPECT_EQ(std::memcmp(&picture[y * width * 4], picture.data(), width * 4), 0) << y;
    }
  }
  // 720 pixels carry the SD levels; white and black read the same.
  std::vector<uint8_t> sd(720 * 2 * 4);
  ASSERT_TRUE(card.GenerateColorBars(720, 2, QMX2_FBF_ARGB, sd.data(), 0));
  EXPECT_NEAR(sd[45 * 4 + 1], 255, 3);
  EXPECT_NEAR(sd[675 * 4 + 1], 0, 3);

  // Other widths, and no buffer, leave everything as it is.
  std::vector<uint8_t> other(640 * 4, 0x5A);
  EXPECT_TRUE(card.GenerateColorBars(640, 1, QMX2_FBF_ARGB, other.data(), 0));
  EXPECT_EQ(other, std::vector<uint8_t>(640 * 4, 0x5A));
  EXPECT_TRUE(card.GenerateColorBars(1920, 1, QMX2_FBF_ARGB, nullptr, 0));
}

TEST_F(Card2PictureTest, ReplayedSettingsSendOnlyThisObjectsOwnOverlayFrame) {
  Install(BOARD_ID_TAVI3);
  CQMX2Card2& card = Open();
  ASSERT_TRUE(card.SetVideoFormat2(FormatRow(card, "1280x720 @ 59.94p"), true));
  std::vector<uint32_t> frame(1280 * 720, 0x11223344);
  ASSERT_TRUE(card.EnableOverlay(true, frame.data(), 1280, 720, QMX2_FBF_ARGB, {}));
  auto record = Settings(card);

  // Replayed by the object that was handed the frame: sent again.
  cardsim::ClearCallLog();
  ASSERT_TRUE(card.SetQMX2Card2Settings(record.get(), false, false));
  EXPECT_EQ(DmaCalls(board_), 1u);

  // The same record on another card object: the address means nothing
  // there; no transfer, and the settings say there is no frame.
  CQMX2Card2& other = OpenTwin();
  cardsim::ClearCallLog();
  ASSERT_TRUE(other.SetQMX2Card2Settings(record.get(), false, false));
  EXPECT_EQ(DmaCalls(twin_), 0u);
  const auto replayed = Settings(other);
  EXPECT_EQ(Val(replayed->overlayFrameAddress), 0u);
  EXPECT_EQ(Val(replayed->overlayWidth), 0u);
  EXPECT_TRUE(other.IsOverlayEnabled());

  // A record naming the frame at another size is not the frame either.
  record->overlayWidth = 640;
  cardsim::ClearCallLog();
  ASSERT_TRUE(card.SetQMX2Card2Settings(record.get(), false, false));
  EXPECT_EQ(DmaCalls(board_), 0u);
}

}  // namespace
