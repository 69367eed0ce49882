// Test patterns through the capture card object: sending one by name or by
// index into the capture channel's frame buffer, and the list of names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "card2_fixture.h"
#include "device/qmx2_routing_builders.h"
#include "device/qmx2_test_pattern.h"

namespace {

using Card2TestPatternTest = Card2Test;

constexpr uint8_t kStale = 0x5A;

size_t DmaCalls(int board) { return cardsim::CallsOf(CARDSIM_METHOD_DMA_TRANSFER, board).size(); }

uint32_t Select(int board, const Pyra2RoutingEntry& entry) {
  return (cardsim::GetRegister(board, entry.registerNumber) & entry.mask) >> entry.shift;
}

QMX2FrameBufferFormat ChannelFormat(CQMX2Card2& card) {
  QMX2FrameGeometry geometry{};
  QMX2FrameBufferFormat format = QMX2FrameBufferFormat(99);
  EXPECT_TRUE(card.GetFrameInfo(QMX2_CHANNEL1, &geometry, &format));
  return format;
}

// Fills the card's first frame with a value no pattern leaves everywhere.
void Spoil(int board) {
  uint64_t size = 0;
  uint8_t* memory = cardsim::FrameMemory(board, &size);
  std::memset(memory, kStale, std::min<uint64_t>(size, cardsim::BoardSpec{}.frameSize));
}

// What the card's test-pattern renderer draws for pattern `number` in
// `format` under the card's current standard and geometry, compared with
// frame 0 of the card, where a send with the access frame at 0 goes.
void ExpectPatternOnCard(int board, uint16_t number, QMX2FrameBufferFormat format) {
  CQMX2TestPattern reference(0, false, 0xCE, false, nullptr, QMX2_CHANNEL1);
  ASSERT_TRUE(reference.BoardOpened());
  reference.SetTestPatternFrameBufferFormat(format);
  const uint32_t bytes = reference.GetPatternBufferSize(nullptr, nullptr, nullptr, nullptr);
  ASSERT_GT(bytes, 0u);
  std::vector<uint32_t> expected(bytes / 4);
  ASSERT_TRUE(reference.RenderTestPatternToBuffer(number, expected.data()));
  uint64_t size = 0;
  const uint8_t* frame = cardsim::FrameMemory(board, &size);
  ASSERT_GE(size, bytes);
  EXPECT_EQ(std::memcmp(frame, expected.data(), bytes), 0) << "pattern " << number;
}

// Sends pattern `index` by index onto a spoiled frame: the channel then
// reads its frame buffer in `format` and the pattern is there.
void ExpectSentByIndex(CQMX2Card2& card, int board, uint16_t index, QMX2FrameBufferFormat format) {
  Spoil(board);
  ASSERT_TRUE(card.SendTestPattern(uint32_t{index}, format));
  EXPECT_EQ(ChannelFormat(card), format);
  ExpectPatternOnCard(board, index, format);
}

TEST_F(Card2TestPatternTest, ByNameTheNamedPatternLandsInTheFrameBuffer) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  ASSERT_TRUE(card.SetVideoFormat(QMX2_FORMAT_625_5000, false));
  struct Case {
    const char* name;
    uint16_t number;
    QMX2FrameBufferFormat format;
  };
  const Case cases[] = {
      {"100% ColorBars", 0, QMX2_FBF_10BIT_YCBCR},
      {"Border", 9, QMX2_FBF_8BIT_YCBCR},
      {"Zone Plate", 12, QMX2_FBF_10BIT_YCBCR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spoil(board_);
    ASSERT_TRUE(card.SendTestPattern(c.name, c.format));
    ExpectPatternOnCard(board_, c.number, c.format);
  }
}

TEST_F(Card2TestPatternTest, ByIndexTheChannelFormatAndRoutingFollowThePattern) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  ASSERT_TRUE(card.SetFrameBufferFormat(QMX2_CHANNEL1, QMX2_FBF_10BIT_YCBCR, true));
  ASSERT_TRUE(card.SetRoutingTableForOutput(QMX2_FBF_10BIT_YCBCR));
  ASSERT_NE(Select(board_, CSC1VidInputSelectEntry), 136u) << "the RGB routing is not there yet";

  ExpectSentByIndex(card, board_, 10, QMX2_FBF_ARGB);  // "Slant Ramp"
  CPyra2Routing expected;
  ASSERT_TRUE(card.BuildRoutingTableForOutput2(expected, QMX2_FBF_ARGB, false));
  ASSERT_GT(expected.numEntries, 0u);
  for (uint32_t i = 0; i < expected.numEntries; ++i) {
    EXPECT_EQ(Select(board_, expected.entries[i]), expected.entries[i].value) << "entry " << i;
  }
  EXPECT_EQ(Select(board_, CSC1VidInputSelectEntry), 136u);

  // With the LUT on, the playback routing feeds it.
  EditSettings(card, [](QMX2Card2Settings& s) { s.lutEnable = 1; });
  ExpectSentByIndex(card, board_, 8, QMX2_FBF_ARGB);  // "Black"
  EXPECT_EQ(Select(board_, XptLUTInputSelectEntry), 136u);
  EXPECT_EQ(Select(board_, CSC1VidInputSelectEntry), 132u);

  // The last pattern of the list, back in 10-bit Y'CbCr (in standard
  // definition, where it is quick to draw).
  ASSERT_TRUE(card.SetVideoFormat(QMX2_FORMAT_525_5994, false));
  ExpectSentByIndex(card, board_, 12, QMX2_FBF_10BIT_YCBCR);
}

// A board that sets its outputs without a routing table takes only the
// frame-buffer format.
TEST_F(Card2TestPatternTest, ByIndexWithoutRoutingTableSetsOnlyTheFormat) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI_HD);
  ASSERT_FALSE(card.NeedsRoutingTable());
  ASSERT_TRUE(card.SetVideoFormat(QMX2_FORMAT_525_5994, false));  // and in standard definition
  ExpectSentByIndex(card, board_, 1, QMX2_FBF_8BIT_YCBCR);
}

TEST_F(Card2TestPatternTest, PatternsNotInTheListAreNotFoundAndNothingIsSent) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  ASSERT_TRUE(card.SetFrameBufferFormat(QMX2_CHANNEL1, QMX2_FBF_10BIT_YCBCR, true));
  const unsigned count = static_cast<unsigned>(card.GetNumberofTestPatterns());
  struct Case {
    const char* what;
    bool (*send)(CQMX2Card2&, unsigned count);
    const char* error;
  };
  const Case cases[] = {
      {"an unknown name",
       [](CQMX2Card2& c, unsigned) { return c.SendTestPattern("Zone plate", QMX2_FBF_ARGB); },
       "Test Pattern Not Found"},
      {"an empty name",
       [](CQMX2Card2& c, unsigned) { return c.SendTestPattern("", QMX2_FBF_ARGB); },
       "Test Pattern Not Found"},
      {"the index equal to the list length",
       [](CQMX2Card2& c, unsigned n) { return c.SendTestPattern(uint32_t{n}, QMX2_FBF_ARGB); },
       "Test Pattern Not Found"},
      {"no name",
       [](CQMX2Card2& c, unsigned) {
         return c.SendTestPattern(static_cast<const char*>(nullptr), QMX2_FBF_ARGB);
       },
       "Board Not Opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cardsim::ClearCallLog();
    EXPECT_FALSE(c.send(card, count));
    EXPECT_EQ(LastErrorText(card), c.error);
    EXPECT_EQ(DmaCalls(board_), 0u);
    EXPECT_EQ(ChannelFormat(card), QMX2_FBF_10BIT_YCBCR) << "the format was left alone";
  }

  CQMX2Card2 closed;
  EXPECT_FALSE(closed.SendTestPattern("Black", QMX2_FBF_ARGB));
  EXPECT_EQ(LastErrorText(closed), "Board Not Opened");
  EXPECT_FALSE(closed.SendTestPattern(0u, QMX2_FBF_ARGB));
  EXPECT_EQ(LastErrorText(closed), "Board Not Opened");
}

// A pattern the card did not take is a failure, not a sent pattern.
TEST_F(Card2TestPatternTest, APatternThatCouldNotBeSentIsReported) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  cardsim::InjectFailure(board_, CARDSIM_METHOD_DMA_TRANSFER, CARDSIM_ERROR_GENERAL);
  EXPECT_FALSE(card.SendTestPattern("Flat Field", QMX2_FBF_10BIT_YCBCR));
  EXPECT_EQ(LastErrorText(card), "Could Not Send Test Pattern");
  cardsim::InjectFailure(board_, CARDSIM_METHOD_DMA_TRANSFER, CARDSIM_ERROR_GENERAL);
  EXPECT_FALSE(card.SendTestPattern(6u, QMX2_FBF_10BIT_YCBCR));
  EXPECT_EQ(LastErrorText(card), "Could Not Send Test Pattern");
  cardsim::ClearFailures();
  EXPECT_TRUE(card.SendTestPattern(6u, QMX2_FBF_10BIT_YCBCR));
}

TEST_F(Card2TestPatternTest, TheListNamesTheRenderersPatterns) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  const CQMX2TestPattern renderer;
  const std::vector<const char*>& names = renderer.GetTestPatternList();
  ASSERT_EQ(card.GetNumberofTestPatterns(), 13);
  for (unsigned i = 0; i < names.size(); ++i) {
    QMX2TestPatternDescription d{};
    ASSERT_TRUE(card.GetTestPatternDescription(i, d));
    EXPECT_EQ(Text(d.name), names[i]);
  }
  // A listed name can be sent by name.
  ASSERT_TRUE(card.SetVideoFormat(QMX2_FORMAT_525_5994, false));
  QMX2TestPatternDescription last{};
  ASSERT_TRUE(card.GetTestPatternDescription(12, last));
  EXPECT_TRUE(card.SendTestPattern(last.name, QMX2_FBF_10BIT_YCBCR));

  QMX2TestPatternDescription beyond{};
  EXPECT_FALSE(card.GetTestPatternDescription(13, beyond));
  EXPECT_EQ(Text(beyond.name), "Test Pattern Not Found.");
  EXPECT_EQ(LastErrorText(card), "Test Pattern Not Found");

  CQMX2Card2 closed;
  EXPECT_EQ(closed.GetNumberofTestPatterns(), 0);
  QMX2TestPatternDescription none{};
  EXPECT_FALSE(closed.GetTestPatternDescription(0, none));
  EXPECT_EQ(Text(none.name), "Board Not Opened.");
  EXPECT_EQ(LastErrorText(closed), "Board Not Opened");
}

}  // namespace
