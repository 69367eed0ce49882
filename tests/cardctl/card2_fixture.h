// A capture card object on the software card: one board of a given
// identifier, found by a board scan and opened as the capture plug-in opens
// it. Each test starts with an empty driver and must leave no board open.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "cardctl/qmx2_card2.h"
#include "cardsim/cardsim_hooks.h"
#include "device/qmx2_board_scan.h"

// Register 72 bit 8: the serial port is under the card's control.
inline constexpr uint32_t kSerialControlBit = 1u << 8;
// Register 24 bits 22 and 21: embedded and AES audio present.
inline constexpr uint32_t kEmbeddedAudioBit = 1u << 22;
inline constexpr uint32_t kAESAudioBit = 1u << 21;

class Card2Test : public ::testing::Test {
 protected:
  void SetUp() override { cardsim::Reset(); }

  void TearDown() override {
    cards_.clear();
    EXPECT_TRUE(CQMX2MacDriverInterface::sOpenBoards.empty()) << "a test left a board open";
    CQMX2MacDriverInterface::sOpenBoards.clear();
    EXPECT_EQ(cardsim::OpenHandleCount(), 0) << "driver handles leaked";
    cardsim::Reset();
  }

  // Installs one board and scans for it.
  void Install(QMX2BoardID id) {
    cardsim::BoardSpec spec;
    spec.boardId = id;
    board_ = cardsim::AddBoard(spec);
    ASSERT_GE(board_, 0);
    CQMX2BoardScan scan(true, 0xCE);
    ASSERT_TRUE(scan.GetBoardInfo(0, info_, false));
  }

  // A card object opened on the installed board; it lives until the test ends.
  CQMX2Card2& Open(int usageMode = 1, uint32_t boardIndex = 0) {
    cards_.push_back(std::make_unique<CQMX2Card2>());
    CQMX2Card2& card = *cards_.back();
    EXPECT_TRUE(card.OpenCard2(usageMode, &info_, boardIndex));
    return card;
  }

  // Installs a board of `id` and opens it.
  CQMX2Card2& Use(QMX2BoardID id, int usageMode = 1) {
    Install(id);
    return Open(usageMode);
  }

  void SetRegister(uint32_t reg, uint32_t value) { cardsim::SetRegister(board_, reg, value); }

  // A second board of `id` beside the installed one, opened as the capture
  // plug-in opens it: a fresh card to compare the first one with.
  CQMX2Card2& OpenTwin(int usageMode = 1) {
    cardsim::BoardSpec spec;
    spec.boardId = cardsim::GetRegister(board_, 50);
    twin_ = cardsim::AddBoard(spec);
    EXPECT_GE(twin_, 0);
    CQMX2BoardScan scan(true, 0xCE);
    OurBoardInfo info;
    EXPECT_TRUE(scan.GetBoardInfo(1, info, false));
    cards_.push_back(std::make_unique<CQMX2Card2>());
    CQMX2Card2& card = *cards_.back();
    EXPECT_TRUE(card.OpenCard2(usageMode, &info, 1));
    return card;
  }

  int board_ = -1;
  int twin_ = -1;
  OurBoardInfo info_;
  std::vector<std::unique_ptr<CQMX2Card2>> cards_;
};

// The card object's own settings, as its members read them.
struct Card2SettingsAccess : CQMX2Card2 {
  static QMX2Card2Settings& Of(CQMX2Card2& card) { return card.*(&Card2SettingsAccess::settings_); }
};

// The current settings changed in place by `edit`: how a test sets up the
// choices the lists depend on, also combinations no record from outside
// may hold (FillQMX2Card2Settings refuses those).
template <typename Edit>
void EditSettings(CQMX2Card2& card, Edit&& edit) {
  edit(Card2SettingsAccess::Of(card));
}

// Chooses row `index` of the primary formats (as the host would have
// stored it), with the second formats on the rows given.
void ChooseFormat(CQMX2Card2& card, unsigned index);
void ChooseSecondFormats(CQMX2Card2& card, unsigned input, unsigned output);
void ChooseVideoInput(CQMX2Card2& card, unsigned index);
void ChooseSDI1Output(CQMX2Card2& card, unsigned index);

// A copy of the card's current settings.
std::unique_ptr<QMX2Card2Settings> Settings(CQMX2Card2& card);

// The card's last-error text.
std::string LastErrorText(CQMX2Card2& card);

// The row of the board's primary-format list with this name.
unsigned FormatRow(CQMX2Card2& card, const char* name);

// A field of a packed record, by value: a test macro would bind a
// reference to it, which may be misaligned.
template <typename T>
T Val(T value) {
  return value;
}

// The text of a record's name field.
template <size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
