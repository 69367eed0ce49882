// A fixture for tests of the card classes against the software card: each
// test starts with an empty driver and must leave no board open.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cardsim/cardsim_hooks.h"
#include "device/qmx2_board_caps.h"
#include "device/qmx2_card.h"

class CardTest : public ::testing::Test {
 protected:
  void SetUp() override { cardsim::Reset(); }

  void TearDown() override {
    EXPECT_TRUE(CQMX2MacDriverInterface::sOpenBoards.empty()) << "a test left a board open";
    CQMX2MacDriverInterface::sOpenBoards.clear();
    EXPECT_EQ(cardsim::OpenHandleCount(), 0) << "driver handles leaked";
    cardsim::Reset();
  }

  // A board whose frame memory matches what the card object computes for
  // it in its power-on state (1920 x 1080, 10-bit 4:2:2).
  static cardsim::BoardSpec Spec(QMX2BoardID id = BOARD_ID_TAVI3,
                                 const char* className = "com_qor_iokit_tavi3") {
    cardsim::BoardSpec spec;
    spec.className = className;
    spec.boardId = id;
    spec.frameSize = QMX2BoardGetFrameBufferSize(id, QMX2_FG_1920x1080, QMX2_FBF_10BIT_YCBCR);
    spec.frameCount = QMX2BoardGetNumberFrameBuffers(id, QMX2_FG_1920x1080, QMX2_FBF_10BIT_YCBCR);
    return spec;
  }

  static int AddBoard(QMX2BoardID id = BOARD_ID_TAVI3,
                      const char* className = "com_qor_iokit_tavi3") {
    const int key = cardsim::AddBoard(Spec(id, className));
    EXPECT_GE(key, 0);
    return key;
  }
};

// With one Tavi 3 installed and opened as board 0.
class OpenCardTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    board_ = AddBoard();
    ASSERT_TRUE(card_.Open(0, false, BOARDTYPE_QORTAVI, nullptr));
  }
  void TearDown() override {
    card_.Close();
    CardTest::TearDown();
  }
  int board_ = -1;
  CQMX2Card card_;
};

// A card opened on one board of a given identifier, which Use() replaces
// by a fresh one; waits for verticals step the board's clock at once.
class BoardTest : public CardTest {
 protected:
  void TearDown() override {
    card_.Close();
    CardTest::TearDown();
  }
  bool Use(QMX2BoardID id) {
    card_.Close();
    cardsim::Reset();
    board_ = AddBoard(id);
    cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
    return board_ >= 0 && card_.Open(0, false, BOARDTYPE_QORTAVI, nullptr);
  }
  uint32_t Raw(uint32_t reg) { return cardsim::GetRegister(board_, reg); }
  void Put(uint32_t reg, uint32_t value) { cardsim::SetRegister(board_, reg, value); }
  size_t Writes() { return cardsim::CallsOf(CARDSIM_METHOD_WRITE_REGISTER, board_).size(); }

  CQMX2Card card_;
  int board_ = -1;
};

// Standard output written while `body` runs.
template <typename F>
std::string Printed(F&& body) {
  fflush(stdout);
  ::testing::internal::CaptureStdout();
  body();
  fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}
