// What the deck control puts on the serial line for every command, checked
// against bytes written out by hand from the 9-pin protocol (command bytes,
// data, and the checksum: the low 8 bits of their sum), and what each
// command makes of the simulated deck's answer.
#include <cmath>
#include <functional>

#include "deck_fixture.h"

namespace {

using DeckWireTest = DeckBoardTest;

struct WireCase {
  const char* name;
  std::function<bool(CQMX2Control&)> command;
  std::vector<Bytes> wire;  // each burst with its checksum
};

// An insert edit's set-up: auto mode, preroll 2 s, the in and out points
// of 00:00:10:00, 00:00:20:00 (video) and 00:00:11:00, 00:00:21:00
// (audio), then its edit mode.
std::vector<Bytes> InsertEdit(const Bytes& mode) {
  return {{0x40, 0x41, 0x81},
          {0x44, 0x31, 0x00, 0x02, 0x00, 0x00, 0x77},
          {0x44, 0x14, 0x00, 0x10, 0x00, 0x00, 0x68},
          {0x44, 0x16, 0x00, 0x11, 0x00, 0x00, 0x6B},
          {0x44, 0x15, 0x00, 0x20, 0x00, 0x00, 0x79},
          {0x44, 0x17, 0x00, 0x21, 0x00, 0x00, 0x7C},
          mode};
}

TEST_F(DeckWireTest, EveryCommandSendsItsBytesAndChecksum) {
  UseDeck();
  ASSERT_TRUE(control_.ActivateControl());
  // Stop, auto mode off, edit mode off, the four edit points reset.
  const std::vector<Bytes> stopEdit = {
      {0x20, 0x00, 0x20}, {0x40, 0x40, 0x80}, {0x41, 0x30, 0x00, 0x71}, {0x40, 0x20, 0x60},
      {0x40, 0x21, 0x61}, {0x40, 0x22, 0x62}, {0x40, 0x23, 0x63}};
  // Preroll 2 s (the default) in the presets below.
  const WireCase cases[] = {
      {"Stop", [](CQMX2Control& c) { return c.Stop(); }, {{0x20, 0x00, 0x20}}},
      {"Play", [](CQMX2Control& c) { return c.Play(); }, {{0x20, 0x01, 0x21}}},
      {"Record", [](CQMX2Control& c) { return c.Record(); }, {{0x20, 0x02, 0x22}}},
      {"Eject", [](CQMX2Control& c) { return c.Eject(); }, {{0x20, 0x0F, 0x2F}}},
      {"FastForward", [](CQMX2Control& c) { return c.FastForward(); }, {{0x20, 0x10, 0x30}}},
      {"Rewind", [](CQMX2Control& c) { return c.Rewind(); }, {{0x20, 0x20, 0x40}}},
      {"PreviewInsertEdit",
       [](CQMX2Control& c) { return c.PreviewInsertEdit(); },
       {{0x20, 0x40, 0x60}}},
      {"AutoInsertEdit", [](CQMX2Control& c) { return c.AutoInsertEdit(); }, {{0x20, 0x42, 0x62}}},
      {"Play2X", [](CQMX2Control& c) { return c.Play2X(); }, {{0x21, 0x11, 0x4A, 0x7C}}},
      {"FastForward8X",
       [](CQMX2Control& c) { return c.FastForward8X(); },
       {{0x21, 0x11, 0x5D, 0x8F}}},
      {"Rewind8X", [](CQMX2Control& c) { return c.Rewind8X(); }, {{0x21, 0x21, 0x5D, 0x9F}}},
      {"RPlay", [](CQMX2Control& c) { return c.RPlay(); }, {{0x21, 0x21, 0x40, 0x82}}},
      {"RPlay2X", [](CQMX2Control& c) { return c.RPlay2X(); }, {{0x21, 0x21, 0x4A, 0x8C}}},
      {"Still", [](CQMX2Control& c) { return c.Still(); }, {{0x21, 0x13, 0x00, 0x34}}},
      {"Jog(1.0)", [](CQMX2Control& c) { return c.Jog(1.0); }, {{0x21, 0x11, 0x40, 0x72}}},
      {"Jog(-10.0)", [](CQMX2Control& c) { return c.Jog(-10.0); }, {{0x21, 0x21, 0x60, 0xA2}}},
      {"Shuttle(0.1)", [](CQMX2Control& c) { return c.Shuttle(0.1); }, {{0x21, 0x13, 0x20, 0x54}}},
      {"Shuttle(-2.0)",
       [](CQMX2Control& c) { return c.Shuttle(-2.0); },
       {{0x21, 0x23, 0x4A, 0x8E}}},
      // Speed 0 is the still code; below the smallest step the smallest
      // speed; beyond the largest the largest.
      {"Jog(0)", [](CQMX2Control& c) { return c.Jog(0); }, {{0x21, 0x11, 0x00, 0x32}}},
      {"Shuttle(NaN)",
       [](CQMX2Control& c) { return c.Shuttle(std::nan("")); },
       {{0x21, 0x23, 0x00, 0x44}}},
      {"Jog(0.001)", [](CQMX2Control& c) { return c.Jog(0.001); }, {{0x21, 0x11, 0x01, 0x33}}},
      {"Shuttle(-1e-9)",
       [](CQMX2Control& c) { return c.Shuttle(-1e-9); },
       {{0x21, 0x23, 0x01, 0x45}}},
      {"Jog(1e9)", [](CQMX2Control& c) { return c.Jog(1e9); }, {{0x21, 0x11, 0xFF, 0x31}}},
      {"SyncPlay",
       [](CQMX2Control& c) { return c.SyncPlay(); },
       {{0x20, 0x30, 0x00, 0x02, 0x00, 0x00, 0x52}, {0x20, 0x34, 0x54}}},
      {"GoToTimecode",
       [](CQMX2Control& c) { return c.GoToTimecode("10:20:30:15"); },
       {{0x24, 0x31, 0x15, 0x30, 0x20, 0x10, 0xCA}}},
      {"GotoFrame",
       [](CQMX2Control& c) { return c.GotoFrame(1, 2, 3, 4); },
       {{0x24, 0x31, 0x04, 0x03, 0x02, 0x01, 0x5F}}},
      {"SetTimecodeRecStart",
       [](CQMX2Control& c) { return c.SetTimecodeRecStart("01:00:00:00"); },
       {{0x44, 0x04, 0x00, 0x00, 0x00, 0x01, 0x49}}},
      {"StartPunchInAssembleEdit",
       [](CQMX2Control& c) { return c.StartPunchInAssembleEdit(); },
       {{0x20, 0x42, 0x62}}},
      {"SetUpPunchInAssembleEdit",
       [](CQMX2Control& c) { return c.SetUpPunchInAssembleEdit(0, "00:01:02:03"); },
       {{0x40, 0x41, 0x81},
        {0x44, 0x31, 0x00, 0x02, 0x00, 0x00, 0x77},
        {0x44, 0x14, 0x03, 0x02, 0x01, 0x00, 0x5E},
        {0x44, 0x16, 0x03, 0x02, 0x01, 0x00, 0x60},
        {0x42, 0x30, 0x30, 0xFF, 0xA1}}},
      {"SetUpInsertEdit video + audio 1",
       [](CQMX2Control& c) {
         return c.SetUpInsertEdit(0, "00:00:10:00", "00:00:20:00", "00:00:11:00", "00:00:21:00",
                                  0x003);
       },
       InsertEdit({0x41, 0x30, 0x51, 0xC2})},
      {"SetUpInsertEdit video + audio 4",
       [](CQMX2Control& c) {
         return c.SetUpInsertEdit(0, "00:00:10:00", "00:00:20:00", "00:00:11:00", "00:00:21:00",
                                  0x009);
       },
       InsertEdit({0x42, 0x30, 0x50, 0x04, 0xC6})},
      {"StopInsertEdit", [](CQMX2Control& c) { return c.StopInsertEdit(); }, stopEdit},
      {"StopPunchInAssembleEdit", [](CQMX2Control& c) { return c.StopPunchInAssembleEdit(); },
       stopEdit},
      {"GetStatus",
       [](CQMX2Control& c) {
         QMX2ControlStatus s;
         return c.GetStatus(s);
       },
       {{0x61, 0x20, 0x0A, 0x8B}}},
      {"GetTimecode (LTC)",
       [](CQMX2Control& c) {
         char t[16];
         return c.GetTimecode(t);
       },
       {{0x61, 0x0C, 0x01, 0x6E}}},
      {"VerifyEditPoints(0)",
       [](CQMX2Control& c) { return !c.VerifyEditPoints(0, "01:00:00:00"); },
       {{0x74, 0x10, 0x01, 0x85}}},
      {"VerifyEditPoints(3)",
       [](CQMX2Control& c) { return !c.VerifyEditPoints(3, "01:00:00:00"); },
       {{0x74, 0x13, 0x01, 0x88}}},
      {"GetSpeed while stopped",
       [](CQMX2Control& c) { return c.GetSpeed() == 0; },
       {{0x60, 0x2E, 0x8E}, {0x61, 0x20, 0x0A, 0x8B}}},
  };
  for (const WireCase& c : cases) {
    SCOPED_TRACE(c.name);
    Received();
    EXPECT_TRUE(c.command(control_));
    EXPECT_EQ(Received(), c.wire);
  }
}

TEST_F(DeckWireTest, TimeCodeSourcesAskForTheirTimeCode) {
  UseDeck();
  const struct {
    unsigned source;
    Bytes wire;
    uint8_t answer;  // command byte 2 of the deck's time data
  } cases[] = {
      {0, {0x61, 0x0C, 0x01, 0x6E}, 0x04},
      {1, {0x61, 0x0C, 0x02, 0x6F}, 0x06},
      {2, {0x61, 0x0C, 0x03, 0x70}, 0x04},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(control_.SetVTRTimeCodeSource(c.source));
    Received();
    Timecode();
    const cardsim::DeckView deck = cardsim::GetDeck(board_);
    EXPECT_EQ(deck.received, std::vector<Bytes>{c.wire});
    ASSERT_EQ(deck.answered.size(), 1u);
    EXPECT_EQ(deck.answered[0][1], c.answer);
  }
}

TEST_F(DeckWireTest, TransportCommandsSucceedOnlyOnAnAcknowledgement) {
  UseDeck();
  EXPECT_TRUE(control_.Play());
  EXPECT_EQ(Response(), (Bytes{0x10, 0x01, 0x11}));
  EXPECT_EQ(cardsim::GetDeck(board_).transport, cardsim::DeckTransport::kPlay);

  // The deck refuses what it does not know with a NAK.
  const uint8_t unknown[] = {2, 0x20, 0x77};
  ASSERT_TRUE(control_.WriteCommand(unknown, true));
  EXPECT_EQ(Response(), (Bytes{0x11, 0x12, 0x01, 0x24}));
  EXPECT_FALSE(control_.GotACK(3));

  // Reverse play names an answer of 4 bytes, cueing one of 7: the ACK the
  // deck gives (3 bytes) is taken all the same.
  EXPECT_TRUE(control_.RPlay());
  EXPECT_TRUE(control_.GoToTimecode("00:00:01:00"));
  EXPECT_TRUE(control_.Still());
}

TEST_F(DeckWireTest, CommandsThatCannotBeSentSendNothing) {
  UseDeck();
  ASSERT_TRUE(control_.ActivateControl());
  Received();
  uint8_t tooLong[16] = {15};
  EXPECT_FALSE(control_.WriteCommand(tooLong, true));
  uint8_t longest[16] = {14, 0x20, 0x00};
  EXPECT_TRUE(control_.WriteCommand(longest, false));
  cardsim::StepFrames(board_, 1);  // the deck takes it once the line is quiet
  const std::vector<Bytes> sent = Received();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].size(), 15u);  // the 14 bytes and their checksum
  EXPECT_EQ(sent[0].back(), 0x20);

  // Time codes the wire cannot carry.
  for (const char* text : {"", "1:00:00:00", "01:0x:00:00", "01:00:00"}) {
    EXPECT_FALSE(control_.GoToTimecode(text)) << text;
    EXPECT_FALSE(control_.SetTimecodeRecStart(text)) << text;
    EXPECT_FALSE(control_.SetUpPunchInAssembleEdit(0, text)) << text;
  }
  EXPECT_FALSE(control_.GoToTimecode(nullptr));
  EXPECT_FALSE(control_.GotoFrame(100, 0, 0, 0));
  EXPECT_FALSE(control_.VerifyEditPoints(4, "00:00:00:00"));
  EXPECT_TRUE(Received().empty());
}

TEST_F(DeckWireTest, RawBytesGoOutAsTheyAre) {
  UseDeck();
  ASSERT_TRUE(control_.ActivateControl());
  Received();
  const uint8_t play[] = {0x20, 0x01, 0x21};
  EXPECT_TRUE(control_.WriteTxBuffer(play, 2));
  cardsim::StepFrames(board_, 1);
  EXPECT_EQ(cardsim::GetDeck(board_).transport, cardsim::DeckTransport::kPlay);
  // No checksum is added: a wrong one is the deck's to refuse.
  const uint8_t wrong[] = {0x20, 0x00, 0x21};
  EXPECT_TRUE(control_.WriteTxBuffer(wrong, 2));
  cardsim::StepFrames(board_, 1);
  cardsim::DeckView deck = cardsim::GetDeck(board_);
  EXPECT_EQ(deck.transport, cardsim::DeckTransport::kPlay);
  ASSERT_FALSE(deck.answered.empty());
  EXPECT_EQ(deck.answered.back(), (Bytes{0x11, 0x12, 0x04, 0x27}));
  EXPECT_EQ(Received(), (std::vector<Bytes>{{0x20, 0x01, 0x21}, {0x20, 0x00, 0x21}}));

  // A status command takes what one receive interrupt brings (the answer's
  // first byte, the answers left waiting from above drained first); the
  // rest stays on the port for ReadRxBuffer.
  const uint8_t status[] = {3, 0x61, 0x20, 0x0A};
  EXPECT_TRUE(control_.WriteStatusCommand(status, false, 0));
  deck = cardsim::GetDeck(board_);
  EXPECT_EQ(deck.received, (std::vector<Bytes>{{0x61, 0x20, 0x0A, 0x8B}}));
  ASSERT_FALSE(deck.answered.empty());
  const Bytes answer = deck.answered.back();
  ASSERT_EQ(answer.size(), 13u);
  EXPECT_EQ(Response(), Bytes{answer[0]});
  cardsim::StepFrames(board_, 1);
  uint8_t rest[64];
  uint16_t count = 0;
  EXPECT_EQ(control_.ReadRxBuffer(rest, count, 4), 0);
  EXPECT_EQ(Bytes(rest, rest + count), Bytes(answer.begin() + 1, answer.begin() + 5));
  EXPECT_EQ(control_.ReadRxBuffer(rest, count, sizeof rest), 0);
  EXPECT_EQ(Bytes(rest, rest + count), Bytes(answer.begin() + 5, answer.end()));
  EXPECT_EQ(control_.ReadRxBuffer(rest, count, sizeof rest), 0);
  EXPECT_EQ(count, 0u);
}

}  // namespace
