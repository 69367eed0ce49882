// The deck control against the simulated deck: time code and status read
// back, speed, edit points, frame stepping across drop-frame minutes, and
// what each fault on the line makes of a command.
#include <algorithm>
#include <cstring>

#include "cardctl/qmx2_deck_protocol.h"
#include "deck_fixture.h"

namespace {

using DeckTest = DeckBoardTest;

TEST_F(DeckTest, TimeCodeRunsAtTheFormatsRateWhilePlaying) {
  cardsim::DeckSpec deck;
  // Frame 1770, one second short of minute 1, so the run has to cross the labels ;00 and ;01 that
  // drop-frame counting skips there.
  deck.startFrame = FrameOf("00:00:59:00", true);
  UseDeck(deck);
  EXPECT_EQ(Timecode(), "00;00;59;00");
  ASSERT_TRUE(control_.Play());
  // One minute of 29.97 frames later, across the dropped labels of minute 1.
  cardsim::StepFrames(board_, 1800);
  char expected[PnTimeCodeUtil::kTextSize];
  // Worked through: 1770 + 1800 = 3570. Minute 0 holds 1800 frames, which leaves 1770 frames into
  // minute 1, whose labels begin at ;02, so the text is 00;01;59;02.
  PnTimeCodeUtil::ConvertFrameToTCText(deck.startFrame + 1800, PnTimeBase{30000, 1001}, 1,
                                       expected);
  EXPECT_EQ(Timecode(), expected);
  EXPECT_EQ(cardsim::GetDeck(board_).counter, deck.startFrame + 1800);

  // Stopped, the counter stands.
  ASSERT_TRUE(control_.Stop());
  // The reference is read only after Stop has been acknowledged, so frames that pass while the
  // command is on the line do not count against it.
  const uint32_t stopped = cardsim::GetDeck(board_).counter;
  cardsim::StepFrames(board_, 90);
  EXPECT_EQ(cardsim::GetDeck(board_).counter, stopped);
}

TEST_F(DeckTest, TimeCodeReadsOnlyTheDigitsBesideTheFlags) {
  UseDeck();
  // Separators follow the chosen format's drop-frame flag, whatever the
  // deck's own flag (bit 6 of the frames byte) says.
  cardsim::SetDeckCounter(board_, FrameOf("01:02:03:04", true));
  EXPECT_EQ(Timecode(), "01;02;03;04");
  // This format also stays in force for the table below, which is why its texts have colons.
  ASSERT_TRUE(control_.SetVTRTimeCodeFormat(4));  // Base 30 NDF
  EXPECT_EQ(Timecode(), "01:02:03:04");

  // Answers with every flag bit set above the tens digits, and units
  // nibbles past 9.
  const struct {
    // Each byte has its tens digit in the high nibble and its units in the low one. Two bits of
    // tens count for frames and hours, three for seconds and minutes: 0xD9 is 19 as frames but 59
    // as seconds, and 0xE3 is 23 hours. A units nibble past 9 reads as 0, so 0x1A gives 10.
    Bytes data;  // FF SS MM HH
    const char* text;
  } cases[] = {
      {{0xD9, 0xD9, 0xD9, 0xE3}, "23:59:59:19"},
      {{0x1A, 0x0F, 0x8B, 0x40}, "00:00:00:10"},
      {{0x29, 0x59, 0x59, 0x23}, "23:59:59:29"},
  };
  for (const auto& c : cases) {
    // The low nibble of 0x74 announces four data bytes, and 0x04 is the second byte the deck
    // answers with for the LTC source, the default.
    Bytes answer = {0x74, 0x04};
    answer.insert(answer.end(), c.data.begin(), c.data.end());
    cardsim::AddDeckFault(board_, {cardsim::DeckFaultKind::kGarbage, 1, 0, 0, 0, Packet(answer)});
    EXPECT_EQ(Timecode(), c.text);
  }
}

TEST_F(DeckTest, StatusTextFollowsTheTransport) {
  UseDeck();
  const struct {
    const char* name;
    // Lambdas without captures convert to plain function pointers, so the table needs no
    // std::function.
    bool (*command)(CQMX2Control&);
    // The text names a speed only where one fits: -0.3 still reads as 1/4x, while 3.7 and 5 match
    // no named speed and fall back to Jog and Shuttle. Eject has to stay last, because it takes
    // the tape out.
    const char* text;
  } cases[] = {
      {"stop", [](CQMX2Control& c) { return c.Stop(); }, "Stop"},
      {"play", [](CQMX2Control& c) { return c.Play(); }, "Play"},
      {"record", [](CQMX2Control& c) { return c.Record(); }, "Record"},
      {"fast forward", [](CQMX2Control& c) { return c.FastForward(); }, "Fast Forward"},
      {"rewind", [](CQMX2Control& c) { return c.Rewind(); }, "Rewind"},
      {"cue", [](CQMX2Control& c) { return c.GoToTimecode("00:10:00:00"); }, "Still"},
      {"jog 1x", [](CQMX2Control& c) { return c.Jog(1.0); }, "Play"},
      {"jog 1/2x", [](CQMX2Control& c) { return c.Jog(0.5); }, "Play 1/2x"},
      {"jog -1/4x", [](CQMX2Control& c) { return c.Jog(-0.3); }, "Reverse Play 1/4x"},
      {"reverse play", [](CQMX2Control& c) { return c.RPlay(); }, "Reverse Play"},
      {"2x", [](CQMX2Control& c) { return c.Play2X(); }, "Play 2x"},
      {"shuttle 8x", [](CQMX2Control& c) { return c.Shuttle(8.0); }, "Fast Forward 8x"},
      {"rewind 8x", [](CQMX2Control& c) { return c.Rewind8X(); }, "Rewind 8x"},
      {"shuttle -16x", [](CQMX2Control& c) { return c.Shuttle(-16.0); }, "Rewind 16x"},
      {"jog 3.7x", [](CQMX2Control& c) { return c.Jog(3.7); }, "Jog"},
      {"shuttle 5x", [](CQMX2Control& c) { return c.Shuttle(5.0); }, "Shuttle"},
      {"still", [](CQMX2Control& c) { return c.Still(); }, "Still"},
      {"eject", [](CQMX2Control& c) { return c.Eject(); }, "Tape Out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.command(control_));
    EXPECT_EQ(Status(), c.text);
  }
  // The tape is still out from the last case, so two conditions now hold at once and the order of
  // the status rows decides the text.
  cardsim::SetDeckLocal(board_, true);
  EXPECT_EQ(Status(), "Tape Out");  // the first row that matches
}

TEST_F(DeckTest, StatusRecordAndSpeed) {
  cardsim::DeckSpec deck;
  deck.startFrame = FrameOf("01:00:00:00", true);  // room to play backwards
  UseDeck(deck);
  QMX2ControlStatus status;
  ASSERT_TRUE(control_.Play());
  ASSERT_TRUE(control_.GetStatus(status));
  // Entry 0 is the offline mark. It comes from no status byte; GetStatus sets it when the deck
  // gives no usable answer.
  EXPECT_FALSE(status.entry[0]);
  EXPECT_TRUE(status.entry[10]);  // play
  EXPECT_TRUE(status.entry[11]);  // servo lock
  EXPECT_FALSE(status.entry[5]);  // stop
  EXPECT_DOUBLE_EQ(control_.GetSpeed(), 1.0);

  ASSERT_TRUE(control_.RPlay2X());
  // The sign carries the direction. The wire code for 2x is 0x4A, which the protocol's speed
  // formula puts at 10^(74/32 - 2), about 2.05, yet the control has to report the nominal 2
  // exactly.
  EXPECT_DOUBLE_EQ(control_.GetSpeed(), -2.0);
  ASSERT_TRUE(control_.GetStatus(status));
  EXPECT_TRUE(status.entry[14]);  // jog
  EXPECT_TRUE(status.entry[16]);  // reverse

  ASSERT_TRUE(control_.Stop());
  // Zero is also what GetSpeed gives when the deck does not answer, so the stop entry is checked
  // below to tell the two apart.
  EXPECT_EQ(control_.GetSpeed(), 0.0);
  ASSERT_TRUE(control_.GetStatus(status));
  EXPECT_TRUE(status.entry[5]);
}

TEST_F(DeckTest, StatusBytesSpreadIntoTheRecordBitByBit) {
  // Entry e comes from byte, bit; written out from the protocol's table.
  struct Bit {
    int entry, byte, bit;
  };
  // These eleven entries fit no regular run. The loops below add the runs, in which the entry
  // rises as the bit falls: entry 5 (stop) is byte 1 bit 5, entry 10 (play) is byte 1 bit 0.
  std::vector<Bit> bits = {{1, 0, 5},  {2, 0, 4},  {3, 0, 0},  {4, 1, 7},  {26, 4, 7}, {27, 4, 6},
                           {47, 7, 5}, {48, 7, 4}, {49, 7, 2}, {50, 7, 0}, {59, 9, 7}};
  for (int i = 0; i < 6; ++i) bits.push_back({5 + i, 1, 5 - i});
  for (int i = 0; i < 8; ++i) bits.push_back({11 + i, 2, 7 - i});
  for (int i = 0; i < 7; ++i) bits.push_back({19 + i, 3, 6 - i});
  for (int i = 0; i < 5; ++i) bits.push_back({28 + i, 4, 4 - i});
  for (int i = 0; i < 7; ++i) bits.push_back({33 + i, 5, 6 - i});
  for (int i = 0; i < 7; ++i) bits.push_back({40 + i, 6, 6 - i});
  for (int i = 0; i < 8; ++i) bits.push_back({51 + i, 8, 7 - i});
  // Entries 1 to 59, one bit each; entry 0 has no bit. The count catches a run written too short
  // or too long.
  ASSERT_EQ(bits.size(), 59u);

  for (int byte = 0; byte < 10; ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      uint8_t d[10] = {};
      d[byte] = static_cast<uint8_t>(1 << bit);
      QMX2ControlStatus status;
      // The decoder is called directly with one bit set at a time, so a swapped or doubled mapping
      // cannot hide behind another bit. No deck is needed for this.
      QMX2DecodeDeckStatus(d, status);
      // No entry has the number -1, so for the 21 bits that the table leaves out, all 60 entries
      // have to be false.
      int expected = -1;
      for (const Bit& b : bits) {
        if (b.byte == byte && b.bit == bit) expected = b.entry;
      }
      for (int e = 0; e < 60; ++e) {
        EXPECT_EQ(status.entry[e], e == expected) << "byte " << byte << " bit " << bit;
      }
    }
  }
}

TEST_F(DeckTest, EditPointsAreVerifiedAgainstTheDeck) {
  UseDeck();
  // The points go in as video in, video out, audio in, audio out, which is also the order of the
  // indexes 0 to 3 that VerifyEditPoints takes.
  ASSERT_TRUE(control_.SetUpInsertEdit(0, "00:01:00:02", "00:02:00:02", "00:01:10:00",
                                       "00:02:10:00", 0x003));
  const cardsim::DeckView deck = cardsim::GetDeck(board_);
  EXPECT_TRUE(deck.autoMode);
  // The mask 0x003 selects video and audio 1, which fits in a preset of one byte; audio 4 would
  // need a second one.
  EXPECT_EQ(deck.editPreset, (Bytes{0x51}));
  // The points were set with colons but are compared as text in the chosen format, so a match
  // needs semicolons.
  EXPECT_TRUE(control_.VerifyEditPoints(0, "00;01;00;02"));
  EXPECT_TRUE(control_.VerifyEditPoints(1, "00;02;00;02"));
  EXPECT_TRUE(control_.VerifyEditPoints(2, "00;01;10;00"));
  EXPECT_TRUE(control_.VerifyEditPoints(3, "00;02;10;00"));
  EXPECT_FALSE(control_.VerifyEditPoints(0, "00;01;00;03"));
  EXPECT_FALSE(control_.VerifyEditPoints(0, "00:01:00:02"));  // the format says drop frame

  ASSERT_TRUE(control_.StopInsertEdit());
  EXPECT_FALSE(cardsim::GetDeck(board_).autoMode);
  EXPECT_TRUE(control_.VerifyEditPoints(0, "00;00;00;00"));  // reset

  // Without an answer nothing is verified.
  cardsim::AddDeckFault(board_, {cardsim::DeckFaultKind::kNoReply});
  // The deck's point really is zero here, so the text would match if it were read; only the
  // missing answer can make this false.
  EXPECT_FALSE(control_.VerifyEditPoints(0, "00;00;00;00"));
}

TEST_F(DeckTest, FrameSteppingAcrossDropFrameMinutes) {
  UseDeck();
  // Drop-frame labels skip ;00 and ;01 in each minute not divisible by ten. 00:00:59:29 is frame
  // 1799 and 00:01:00:02 is frame 1800, so they are one step apart, while minute 10 starts at ;00.
  // At the ends of the day, a step forward wraps to zero but a step back from zero stays there.
  const struct {
    unsigned format;  // 3 Base 30 DF, 4 Base 30 NDF
    const char* from;
    int step;
    const char* to;
  } cases[] = {
      {3, "00:01:00:02", -1, "00:00:59:29"}, {3, "00:00:59:29", +1, "00:01:00:02"},
      {3, "00:09:59:29", +1, "00:10:00:00"}, {3, "00:10:00:00", -1, "00:09:59:29"},
      {3, "01:00:00:00", -1, "00:59:59:29"}, {3, "00:05:13:17", +1, "00:05:13:18"},
      {4, "00:59:59:29", +1, "01:00:00:00"}, {4, "00:01:00:00", -1, "00:00:59:29"},
      {4, "00:01:00:01", -1, "00:01:00:00"}, {4, "23:59:59:29", +1, "00:00:00:00"},
      {4, "00:00:00:00", -1, "00:00:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + (c.step > 0 ? " +1" : " -1"));
    const bool drop = c.format == 3;
    ASSERT_TRUE(control_.SetVTRTimeCodeFormat(c.format));
    // A fresh deck for each row sets both the start frame and the deck's own drop-frame flag to
    // match the format; the control stays open across the change.
    cardsim::DisconnectDeck(board_);
    cardsim::DeckSpec deck;
    deck.dropFrame = drop;
    deck.startFrame = FrameOf(c.from, drop);
    ASSERT_TRUE(cardsim::ConnectDeck(board_, deck));
    ASSERT_TRUE(c.step > 0 ? control_.FAdv() : control_.RAdv());
    // The counter shows where the tape went and the text below how the control labels it, so an
    // error in one cannot cancel an error in the other.
    EXPECT_EQ(cardsim::GetDeck(board_).counter, FrameOf(c.to, drop));
    std::string expected = c.to;
    if (drop) std::replace(expected.begin(), expected.end(), ':', ';');
    EXPECT_EQ(Timecode(), expected);
    EXPECT_TRUE(cardsim::GetDeck(board_).still);
  }
}

TEST_F(DeckTest, StepsCueWithoutAskingForStillWhenTheDeckIsStill) {
  UseDeck();
  ASSERT_TRUE(control_.GoToTimecode("00:00:10:00"));
  // Reading the received bursts also clears them, so the list taken below starts with the step.
  Received();
  ASSERT_TRUE(control_.FAdv());
  // Status, time code, cue: no still command in between.
  const std::vector<Bytes> wire = Received();
  ASSERT_EQ(wire.size(), 3u);
  EXPECT_EQ(wire[0], (Bytes{0x61, 0x20, 0x0A, 0x8B}));
  EXPECT_EQ(wire[1], (Bytes{0x61, 0x0C, 0x01, 0x6E}));
  // The cue data runs from frames to hours, so 01 10 00 00 is 00:00:10:01, one frame past the cue
  // point.
  EXPECT_EQ(wire[2], (Bytes{0x24, 0x31, 0x01, 0x10, 0x00, 0x00, 0x66}));

  ASSERT_TRUE(control_.Play());
  Received();
  ASSERT_TRUE(control_.RAdv());
  // From play, the still command follows the status request, so the deck is told to stand before
  // its position is asked for.
  EXPECT_EQ(Received()[1], (Bytes{0x21, 0x13, 0x00, 0x34}));

  // A step needs the deck's time code to step from.
  cardsim::AddDeckFault(board_, {cardsim::DeckFaultKind::kNoReply, 3});
  Received();
  EXPECT_FALSE(control_.FAdv());
  // 0x24 opens the cue command; without a known position none may go out, or the tape would move
  // to a made-up place.
  for (const Bytes& burst : Received()) EXPECT_NE(burst[0], 0x24);
}

// ---- Faults on the line -------------------------------------------------------

struct FaultCase {
  const char* name;
  cardsim::DeckFault fault;
  // A reply with gaps of 1 ms is still put together, but one with gaps of 6 ms is given up as
  // incomplete.
  bool answered;  // whether the commands still get their answer
};

TEST_F(DeckTest, EachFaultGivesTheCommandsFailure) {
  using K = cardsim::DeckFaultKind;
  const FaultCase cases[] = {
      {"no reply", {K::kNoReply, 1}, false},
      {"late reply", {K::kLateReply, 1, 20}, false},
      {"split in batches 1 ms apart", {K::kSplitReply, 1, 0, 2, 1.0}, true},
      {"split in batches 6 ms apart", {K::kSplitReply, 1, 0, 2, 6.0}, false},
      {"garbage", {K::kGarbage, 1, 0, 0, 0, {0x10, 0x01, 0x12}}, false},
      {"bad checksum", {K::kBadChecksum, 1}, false},
      {"stale bytes after the answer", {K::kStaleBytes, 1, 10, 0, 0, {0x10, 0x01}}, true},
  };
  const struct {
    const char* name;
    // Returns whether the outcome was the expected one, not the command's own result, so that
    // commands which report failure differently share one table.
    bool (*run)(CQMX2Control&, bool answered);
  } commands[] = {
      {"Play", [](CQMX2Control& c, bool a) { return c.Play() == a; }},
      {"GoToTimecode", [](CQMX2Control& c, bool a) { return c.GoToTimecode("00:01:00:02") == a; }},
      {"GetStatus",
       [](CQMX2Control& c, bool a) {
         // The text is filled beforehand so that a buffer left untouched cannot pass for
         // "Offline".
         char text[32] = "unchanged";
         const bool ok = c.GetStatus(text);
         return ok == a && (a || std::strcmp(text, "Offline") == 0);
       }},
      {"GetStatus record",
       [](CQMX2Control& c, bool a) {
         QMX2ControlStatus s;
         const bool ok = c.GetStatus(s);
         return ok == a && s.entry[0] == !a;
       }},
      {"GetTimecode",
       [](CQMX2Control& c, bool a) {
         char text[16];
         const bool ok = c.GetTimecode(text);
         // GetTimecode returns true even without an answer, and the zero text is the only sign of
         // failure. The deck starts at 20 minutes so that a real reading cannot be zero.
         return ok &&
                (a ? std::strcmp(text, "00;00;00;00") != 0 : std::strcmp(text, "00;00;00;00") == 0);
       }},
  };
  for (const auto& f : cases) {
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(f.name) + ": " + command.name);
      // Closed before the board is reset under it. In the first round the control is not open yet,
      // and the false this returns is ignored.
      control_.CloseControl();
      cardsim::Reset();
      cardsim::DeckSpec deck;
      deck.startFrame = FrameOf("00:20:00:00", true);
      UseDeck(deck);
      ASSERT_TRUE(control_.ActivateControl());
      // Set only after activation, so the fault meets the command under test.
      cardsim::AddDeckFault(board_, f.fault);
      EXPECT_TRUE(command.run(control_, f.answered));
      // Whatever the fault left on the line, the next command is answered
      // right, also once the late bytes have landed.
      cardsim::StepFrames(board_, 2);
      EXPECT_TRUE(control_.Stop());
      // Nothing waiting means that Stop cleared the leftovers and also took its own answer whole.
      EXPECT_EQ(cardsim::GetDeck(board_).waiting, 0u);
    }
  }
}

TEST_F(DeckTest, StaleBytesAreDrainedBeforeACommand) {
  UseDeck();
  // The bytes are the start of a time data answer that promises four data bytes; read ahead of the
  // acknowledgement, they would spoil it.
  cardsim::AddDeckFault(board_,
                        {cardsim::DeckFaultKind::kStaleBytes, 1, 10, 0, 0, {0x74, 0x04, 0x00}});
  ASSERT_TRUE(control_.Play());
  cardsim::StepFrames(board_, 1);
  // Shows that the stale bytes really are on the port; without them Stop would succeed with
  // nothing to drain.
  ASSERT_EQ(cardsim::GetDeck(board_).waiting, 3u);
  EXPECT_TRUE(control_.Stop());
  EXPECT_EQ(Response(), (Bytes{0x10, 0x01, 0x11}));
}

TEST_F(DeckTest, ATalkingDeckCannotHoldTheControl) {
  UseDeck();
  ASSERT_TRUE(control_.ActivateControl());
  // The bytes form a correct acknowledgement, so Play has to fail because the deck never falls
  // quiet, not because of what it says. The fault lasts until it is cleared, so the queries below
  // meet it too.
  cardsim::AddDeckFault(board_, {cardsim::DeckFaultKind::kTalking, 1, 0, 0, 0, {0x10, 0x01, 0x11}});
  const double before = cardsim::GetDeck(board_).lineMicros;
  EXPECT_FALSE(control_.Play());
  // Reading stopped once more than 30 bytes had come, a few milliseconds of
  // the line's time; the answer holds what came, within its bound.
  EXPECT_GT(Response().size(), 30u);
  EXPECT_LE(Response().size(), CQMX2Control::kResponseCapacity);
  EXPECT_LT(cardsim::GetDeck(board_).lineMicros - before, 50'000);
  char text[32];
  EXPECT_FALSE(control_.GetStatus(text));
  EXPECT_STREQ(text, "Offline");
  EXPECT_EQ(control_.GetSpeed(), 0.0);

  // Once it is quiet again, commands get through.
  cardsim::ClearDeckFaults(board_);
  EXPECT_TRUE(control_.Stop());
}

TEST_F(DeckTest, AnAcknowledgementFollowedByTheDataIsTaken) {
  UseDeck();
  const Bytes ack = {0x10, 0x01, 0x11};
  Bytes status = ack;
  // 0x7A announces ten data bytes. Byte 1 bit 0 is play and byte 2 bit 7 is servo lock, which
  // together read as "Play".
  const Bytes data = Packet({0x7A, 0x20, 0x00, 0x01, 0x80, 0, 0, 0, 0, 0, 0, 0});
  status.insert(status.end(), data.begin(), data.end());
  cardsim::AddDeckFault(board_, {cardsim::DeckFaultKind::kGarbage, 1, 0, 0, 0, status});
  EXPECT_EQ(Status(), "Play");

  // What follows a whole answer is not part of it.
  Bytes trailing = data;
  trailing.push_back(0x00);
  cardsim::AddDeckFault(board_, {cardsim::DeckFaultKind::kGarbage, 1, 0, 0, 0, trailing});
  // One byte too many makes the whole answer invalid; it is not cut down to the part that fits.
  EXPECT_EQ(Status(), "Offline");
}

}  // namespace
