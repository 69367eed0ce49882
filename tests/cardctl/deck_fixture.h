// The deck control and the audio output on the software card: one board of
// a given identifier, its frame memory as the card object computes it, found
// by a board scan; for the deck control a 9-pin deck on its serial port.
// Each test starts with an empty driver and must leave no board open.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "card2_fixture.h"  // Val, Text, kSerialControlBit
#include "cardctl/qmx2_audio_output.h"
#include "cardctl/qmx2_control.h"
#include "cardsim/audio_output_hooks.h"
#include "cardsim/cardsim_hooks.h"
#include "cardsim/deck_hooks.h"
#include "device/qmx2_board_caps.h"
#include "device/qmx2_board_scan.h"
#include "foundation/pn_time_code.h"

using Bytes = std::vector<uint8_t>;

class DeckBoardTest : public ::testing::Test {
 protected:
  void SetUp() override { cardsim::Reset(); }

  void TearDown() override {
    control_.CloseControl();
    output_.CloseAudioOutput();
    EXPECT_TRUE(CQMX2MacDriverInterface::sOpenBoards.empty()) << "a test left a board open";
    CQMX2MacDriverInterface::sOpenBoards.clear();
    EXPECT_EQ(cardsim::OpenHandleCount(), 0) << "driver handles leaked";
    cardsim::Reset();
  }

  // Installs one board (with a serial port under the card's control when
  // asked) and scans for it.
  void Install(QMX2BoardID id, bool serialPort = true) {
    cardsim::BoardSpec spec;
    spec.boardId = id;
    spec.frameSize = QMX2BoardGetFrameBufferSize(id, QMX2_FG_1920x1080, QMX2_FBF_10BIT_YCBCR);
    spec.frameCount = QMX2BoardGetNumberFrameBuffers(id, QMX2_FG_1920x1080, QMX2_FBF_10BIT_YCBCR);
    board_ = cardsim::AddBoard(spec);
    ASSERT_GE(board_, 0);
    if (serialPort) cardsim::SetRegister(board_, 72, kSerialControlBit);
    CQMX2BoardScan scan(true, 0xCE);
    ASSERT_TRUE(scan.GetBoardInfo(0, info_, false));
  }

  // A Tavi 3 with a deck counting 29.97 drop-frame time code, the control
  // opened on it.
  void UseDeck(const cardsim::DeckSpec& deck = {}) {
    Install(BOARD_ID_TAVI3);
    ASSERT_TRUE(cardsim::ConnectDeck(board_, deck));
    ASSERT_TRUE(control_.OpenControl(&info_, 0));
  }

  // What the deck received since the last look.
  std::vector<Bytes> Received() {
    auto bursts = cardsim::GetDeck(board_).received;
    cardsim::ClearDeckLog(board_);
    return bursts;
  }

  // The last response of the control as bytes.
  Bytes Response() {
    const uint8_t* r = control_.GetLastResponse();
    return Bytes(r + 1, r + 1 + r[0]);
  }

  std::string Timecode() {
    char text[16] = {};
    control_.GetTimecode(text);
    return text;
  }
  std::string Status() {
    char text[32] = {};
    control_.GetStatus(text);
    return text;
  }

  // Frames since 00:00:00:00 of a time code at 29.97 (drop frame or not),
  // as the foundation counts them.
  static uint32_t FrameOf(const char* text, bool dropFrame) {
    int32_t frame = 0;
    EXPECT_EQ(PnTimeCodeUtil::ConvertTCTextToFrame(text, PnTimeBase{30000, 1001}, dropFrame, frame),
              kPnErrSuccess);
    return static_cast<uint32_t>(frame);
  }

  int board_ = -1;
  OurBoardInfo info_;
  CQMX2Control control_;
  CQMX2AudioOutput output_;
};

// A packet with its checksum, for answers a test makes the deck give.
inline Bytes Packet(Bytes bytes) {
  uint32_t sum = 0;
  for (uint8_t b : bytes) sum += b;
  bytes.push_back(static_cast<uint8_t>(sum));
  return bytes;
}
