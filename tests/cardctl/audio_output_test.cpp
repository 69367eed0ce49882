// The audio output against the software card's audio ring: what it offers
// per board, how activation sets the card up, the ring's bookkeeping (no
// write passes unplayed audio, frames played counted across wraps), the
// samples-per-frame cadences, and audio that plays out byte for byte as
// it was written.
#include <cstring>

#include "deck_fixture.h"

namespace {

// Each test drives the inherited output_ and then judges it from the card's side: control bits in
// register 24, the logged DMA transfers, the bytes in the ring's memory and the audio the card has
// played. The helpers below read those, so a wrong value cannot hide behind the output's own
// getters.
class AudioOutputTest : public DeckBoardTest {
 protected:
  // Installs a board and opens the output on it. A failed ASSERT here returns only from this
  // helper, not from the test that called it. To change boards within a test, close the output and
  // reset the simulator first, as the tests below do.
  void Use(QMX2BoardID id) {
    Install(id, false);
    ASSERT_TRUE(output_.OpenAudioOutput(&info_, 0));
  }
  uint32_t Control() { return cardsim::GetRegister(board_, 24); }
  bool Bit(unsigned bit) { return (Control() >> bit) & 1; }
  uint32_t Ring() { return Bit(31) ? CQMX2AudioOutput::kLargeRing : CQMX2AudioOutput::kSmallRing; }
  // The ring: the start of the board's last frame buffer.
  uint32_t LastFrame() {
    // Frame buffers are numbered from 0, so the last is the count less one. The count depends on
    // the frame geometry and pixel format given here.
    return QMX2BoardGetNumberFrameBuffers(BoardID(), QMX2_FG_1920x1080, QMX2_FBF_10BIT_YCBCR) - 1;
  }
  const uint8_t* RingMemory() {
    // The size must be asked for with the same geometry and format as the count in LastFrame(),
    // because the ring's address is the product of the two.
    const uint32_t size =
        QMX2BoardGetFrameBufferSize(BoardID(), QMX2_FG_1920x1080, QMX2_FBF_10BIT_YCBCR);
    // The frame number is widened to 64 bits before the multiplication, so that an offset past 4
    // GiB does not wrap.
    return cardsim::FrameMemory(board_) + uint64_t{LastFrame()} * size;
  }
  QMX2BoardID BoardID() { return static_cast<QMX2BoardID>(info_.boardID); }
  // The DMA writes since the last look: (frame, offset, bytes).
  std::vector<std::vector<uint64_t>> DmaWrites() {
    // Reads the logged transfers in call order and then empties the log, so a second call returns
    // only what was started in between. The engine and direction are checked on the way; those
    // checks do not stop the loop, so the list is complete even when one fails.
    std::vector<std::vector<uint64_t>> writes;
    for (const auto& call : cardsim::CallsOf(CARDSIM_METHOD_DMA_TRANSFER, board_)) {
      EXPECT_EQ(call.scalarsIn[0], 7u);  // the engine
      EXPECT_EQ(call.scalarsIn[5], 1u);  // to the card
      writes.push_back({call.scalarsIn[2], call.scalarsIn[3], call.scalarsIn[4]});
    }
    // This drops the whole call log, not just the DMA entries. A test may call the function for
    // this effect alone, as the wrap test does after filling the ring.
    cardsim::ClearCallLog();
    return writes;
  }
};

// Distinct words, so that any byte out of place shows.
std::vector<uint32_t> Words(size_t count, uint32_t seed) {
  // A xorshift generator: the same seed gives the same words, so a failure can be repeated. A
  // state of zero would stay zero through all three shifts; the added 1 keeps seed 0 from starting
  // there.
  std::vector<uint32_t> words(count);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& w : words) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    w = x;
  }
  return words;
}

TEST_F(AudioOutputTest, WhatEachBoardOffers) {
  // In the last column 0 stands for a board without a list of analog levels, which still describes
  // one row called "None".
  const struct {
    QMX2BoardID id;
    uint32_t channels;
    int rates;
    int levels;
  } cases[] = {
      {BOARD_ID_TAVI3, 16, 2, 2},  {BOARD_ID_TAVI2, 8, 1, 0},     {BOARD_ID_TAVILH, 8, 1, 2},
      {BOARD_ID_TAVI_HD, 6, 1, 0}, {BOARD_ID_TAVI_SD22, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The output is closed while its board is still there, and only then is the simulator reset.
    // On the first pass nothing is open and the false result is ignored.
    output_.CloseAudioOutput();
    cardsim::Reset();
    Use(c.id);
    EXPECT_EQ(output_.GetMaxAudioChannels(), c.channels);
    EXPECT_EQ(output_.GetNumberofSampleRates(), c.rates);
    EXPECT_EQ(output_.GetNumberofAnalogLevelOutputs(), c.levels);
    QMX2AudioSampleRateDescription rate;
    // On a board with one rate, index 1 is refused but the record is still filled, with the 48 kHz
    // row. That is why the name is checked whatever the result.
    EXPECT_EQ(output_.GetSampleRateDescription(1, rate), c.rates == 2);
    EXPECT_EQ(Text(rate.name), c.rates == 2 ? "96kHz" : "48kHz");
    QMX2AnalogLevelDescription level;
    // With a level list, row 1 is read; without one, row 0 must succeed and say "None".
    EXPECT_TRUE(output_.GetAnalogLevelOutputDescription(c.levels ? 1 : 0, level));
    EXPECT_EQ(Text(level.name), c.levels ? "Gain @ 0 dB" : "None");
    // An index past the list changes nothing.
    EXPECT_TRUE(output_.SetAnalogLevelOutput(2));
    // The start value 9 is no valid index, so a getter that returned true without writing the
    // index would be caught.
    unsigned index = 9;
    ASSERT_TRUE(output_.GetAnalogLevelOutput(index));
    EXPECT_EQ(index, 0u);
  }
  char text[256];
  // The board of the last case is still open here, which is what this call needs.
  ASSERT_TRUE(output_.GetBoardName(text));
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test; the text after the type label is left open.
  EXPECT_EQ(std::string(text).rfind("Board: 1 Type: ", 0), 0u);
}

TEST_F(AudioOutputTest, SettingsTakeOnlyWhatTheBoardCanDo) {
  Use(BOARD_ID_TAVI2);
  QMX2AudioOutputSettings s;
  // The defaults are filled in first, so the two changes below are the only differences in the
  // record that is applied.
  ASSERT_TRUE(output_.FillDefaultQMX2AudioOutputSettings(s));
  EXPECT_EQ(Val(s.version), 137u);
  EXPECT_EQ(Text(s.sampleRate.name), "48kHz");
  EXPECT_EQ(Val(s.sampleRate.rate), 48000.0f);
  EXPECT_EQ(Text(s.level.name), "Gain @ 6 dB");
  // Only the values change; the record keeps the names "48kHz" and "Gain @ 6 dB". The "Gain @ 0
  // dB" read back later therefore shows that the level's value decides and the name is looked up
  // afresh.
  s.sampleRate.rate = 96000.0f;
  s.level.level = 1;
  // The call succeeds although the board cannot do 96 kHz: the rate stays at 48 kHz without an
  // error. The level is taken even though this board reports a level count of 0.
  ASSERT_TRUE(output_.SetQMX2AudioOutputSettings(&s));
  QMX2AudioOutputSettings now;
  ASSERT_TRUE(output_.GetQMX2AudioOutputSettings(&now));
  EXPECT_EQ(Val(now.sampleRate.rate), 48000.0f);  // 96 kHz is the Tavi 3's alone
  EXPECT_EQ(Val(now.levelIndex), 1u);
  EXPECT_EQ(Text(now.level.name), "Gain @ 0 dB");
  // Asked for directly by index, the missing rate is an error, unlike in the settings record
  // above.
  EXPECT_FALSE(output_.SetSampleRate(1));

  output_.CloseAudioOutput();
  cardsim::Reset();
  Use(BOARD_ID_TAVI3);
  // This call applies the record to the output, whatever its name suggests. The record still asks
  // for 96 kHz from the first half, and on this board that becomes rate index 1.
  ASSERT_TRUE(output_.FillQMX2AudioOutputSettings(&s));
  unsigned index = 0;
  ASSERT_TRUE(output_.GetSampleRate(index));
  EXPECT_EQ(index, 1u);
  EXPECT_FALSE(output_.SetQMX2AudioOutputSettings(nullptr));
}

TEST_F(AudioOutputTest, ActivationSetsTheCardUp) {
  Use(BOARD_ID_TAVI2);
  // The channel count is held in two bits: bit 20 for 16 channels, bit 16 for 8, neither for 6. A
  // request for 2 selects the board's largest count, 8 here and 16 on the Tavi 3 below.
  ASSERT_TRUE(output_.ActivateAudioOutput(2));
  EXPECT_TRUE(Bit(9));   // held in reset
  EXPECT_TRUE(Bit(12));  // enabled
  EXPECT_TRUE(Bit(16));  // 8 channels
  EXPECT_FALSE(Bit(20));
  EXPECT_FALSE(Bit(18));  // 48 kHz
  EXPECT_FALSE(Bit(31));  // the small ring
  // Activation alone leaves the audio in reset, so samples can be queued before the card starts to
  // read. StartAudio is what makes it run.
  EXPECT_FALSE(output_.IsAudioRunning());
  output_.StartAudio(QMX2_GlobalAudioPlaybackMode(0));
  EXPECT_TRUE(output_.IsAudioRunning());
  ASSERT_TRUE(output_.DeactivateAudioOutput());
  EXPECT_FALSE(Bit(12));
  // Activated again with 6 channels, so the 8-channel bit from the first activation has to be
  // cleared, not merely left unset.
  ASSERT_TRUE(output_.ActivateAudioOutput(6));
  EXPECT_FALSE(Bit(16));
  EXPECT_FALSE(Bit(20));

  output_.CloseAudioOutput();
  // The output was still active when it was closed, so closing has to clear the enable bit itself.
  EXPECT_FALSE(Bit(12));
  cardsim::Reset();
  Use(BOARD_ID_TAVI3);
  // Rate and level are chosen before activation; the register is examined after it and must hold
  // both choices.
  ASSERT_TRUE(output_.SetSampleRate(1));
  ASSERT_TRUE(output_.SetAnalogLevelOutput(1));
  ASSERT_TRUE(output_.ActivateAudioOutput(2));
  EXPECT_TRUE(Bit(20));                  // 16 channels
  EXPECT_TRUE(Bit(18));                  // 96 kHz
  EXPECT_TRUE(Bit(31));                  // the large ring
  // The analog level is a two-bit field in bits 29 and 30, just below the ring-size bit 31, so it
  // is masked with 3.
  EXPECT_EQ((Control() >> 29) & 3, 1u);  // analog level
  ASSERT_TRUE(output_.DeactivateAudioOutput());
  // Deactivation also gives up the large ring, so bit 31 does not linger for the next activation.
  EXPECT_FALSE(Bit(31));
}

TEST_F(AudioOutputTest, AWrapSplitsTheWriteAndNothingPassesUnplayedAudio) {
  Use(BOARD_ID_TAVI2);
  ASSERT_TRUE(output_.ActivateAudioOutput(8));
  // The small ring is 1044480 bytes, so the first write of z - 1000 ends at 1043480 and leaves
  // 1000 bytes before the end.
  const uint32_t z = CQMX2AudioOutput::kSmallRing;
  const uint64_t last = LastFrame();
  const std::vector<uint32_t> fill = Words((z - 1000) / 4, 1);
  // In reset the ring fills up to its end, and no further.
  ASSERT_TRUE(output_.AddAudioSamples(fill.data(), uint32_t{z - 1000}));
  // Another 1000 bytes would bring the write position round to 0, where the card's read position
  // stands in reset, and a full ring would look empty.
  EXPECT_FALSE(output_.CanAddAudioSamples(1000));
  // The braces pick the overload that counts bytes. The one taking a uint16_t counts samples for
  // each channel, as the 6-channel test below uses it.
  EXPECT_FALSE(output_.AddAudioSamples(fill.data(), uint32_t{1000}));
  // Discards the transfer that filled the ring, so the next look sees only the wrapped write.
  DmaWrites();

  // Playing, with the card reading at 5000: 4000 bytes wrap.
  output_.StartAudio(QMX2_GlobalAudioPlaybackMode(0));
  // The read position is set by hand instead of stepping the card, which allows limits to be
  // tested to the byte.
  cardsim::SetRegister(board_, 26, 5000);
  const std::vector<uint32_t> wrap = Words(1000, 2);
  ASSERT_TRUE(output_.CanAddAudioSamples(4000));
  ASSERT_TRUE(output_.AddAudioSamples(wrap.data(), uint32_t{4000}));
  // The write starts at 1043480: 1000 bytes go up to the ring's end and the other 3000 to its
  // start. The order of the two transfers is checked too.
  EXPECT_EQ(DmaWrites(),
            (std::vector<std::vector<uint64_t>>{{last, z - 1000, 1000}, {last, 0, 3000}}));
  EXPECT_EQ(std::memcmp(RingMemory() + z - 1000, wrap.data(), 1000), 0);
  EXPECT_EQ(std::memcmp(RingMemory(), reinterpret_cast<const uint8_t*>(wrap.data()) + 1000, 3000),
            0);

  // Up to the read position is as far as a write may go: reaching it
  // would leave a full ring that reads as empty.
  EXPECT_FALSE(output_.CanAddAudioSamples(2000));
  // The write position is now 3000, so 2000 bytes would land exactly on the read position 5000,
  // and 3000 would run past it to 6000.
  EXPECT_FALSE(output_.AddAudioSamples(wrap.data(), uint32_t{2000}));
  EXPECT_FALSE(output_.AddAudioSamples(wrap.data(), uint32_t{3000}));
  // A refused write must start no transfer at all, not even for the part that would have fitted.
  EXPECT_TRUE(DmaWrites().empty());
  // 3000 + 1996 = 4996, one 32-bit word short of the read position, is the furthest a write may
  // reach.
  ASSERT_TRUE(output_.AddAudioSamples(wrap.data(), uint32_t{1996}));
  EXPECT_EQ(DmaWrites(), (std::vector<std::vector<uint64_t>>{{last, 3000, 1996}}));
  EXPECT_FALSE(output_.AddAudioSamples(wrap.data(), uint32_t{z}));
  EXPECT_FALSE(output_.AddAudioSamples(nullptr, uint32_t{4}));
}

TEST_F(AudioOutputTest, SamplesPerFrameFollowTheCadences) {
  Use(BOARD_ID_TAVI3);
  const struct {
    uint32_t scale, duration;
    bool at96k;
    // One cycle of five frames. At 48 kHz and 30000/1001 a frame lasts 1601.6 samples, so five
    // frames need 8008, which is 3 x 1602 + 2 x 1601. The 12345 rows show what an unknown rate
    // gets: the same counts as 60000/1001.
    uint32_t samples[5];
  } cases[] = {
      {30000, 1001, false, {1602, 1601, 1602, 1601, 1602}},
      {60000, 1001, false, {800, 801, 801, 801, 801}},
      {15000, 1001, false, {3204, 3203, 3203, 3203, 3203}},
      {24000, 1001, false, {2002, 2002, 2002, 2002, 2002}},
      {24000, 1000, false, {2000, 2000, 2000, 2000, 2000}},
      {25000, 1000, false, {1920, 1920, 1920, 1920, 1920}},
      {30000, 1000, false, {1600, 1600, 1600, 1600, 1600}},
      {50000, 1000, false, {960, 960, 960, 960, 960}},
      {60000, 1000, false, {800, 800, 800, 800, 800}},
      {15000, 1000, false, {3200, 3200, 3200, 3200, 3200}},
      {12345, 1000, false, {800, 801, 801, 801, 801}},
      {30000, 1001, true, {3204, 3203, 3203, 3203, 3203}},
      {15000, 1001, true, {6408, 6406, 6406, 6406, 6406}},
      {25000, 1000, true, {3840, 3840, 3840, 3840, 3840}},
      {12345, 1000, true, {1602, 1601, 1602, 1601, 1602}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.scale) + "/" + std::to_string(c.duration) +
                 (c.at96k ? " 96k" : " 48k"));
    ASSERT_TRUE(output_.SetSampleRate(c.at96k ? 1 : 0));
    uint64_t total = 0;
    // Ten frames are two full cycles, so the repetition is checked as well as the pattern.
    for (uint32_t frame = 0; frame < 10; ++frame) {
      const uint32_t n = output_.GetFrameNumSamples(frame, c.scale, c.duration);
      EXPECT_EQ(n, c.samples[frame % 5]);
      total += n;
      // The conversion takes its rate as an argument, while GetFrameNumSamples uses the rate set
      // on the output. The two must agree for the round trip to hold.
      const float rate = c.at96k ? 96000.0f : 48000.0f;
      // The conversion must invert the cadence exactly at each boundary. For 30000/1001, 1602
      // samples are one frame and 1601 still none; 3203 are two and 3202 only one.
      EXPECT_EQ(output_.ConvertSamplesToFrames(total, c.scale, c.duration, rate), frame + 1);
      EXPECT_EQ(output_.ConvertSamplesToFrames(total - 1, c.scale, c.duration, rate), frame);
    }
  }
}

// Frames played while the card plays frame by frame: `written` whole
// frames of `bytesPerFrame` go in before it starts.
TEST_F(AudioOutputTest, FramesPlayedCountAcrossTheFirstWrapAndAnExactEnd) {
  Use(BOARD_ID_TAVI2);
  // At 25 frames a second and 48 kHz each frame has 1920 samples with no cadence, so frame ends
  // fall on multiples of 61440 bytes.
  ASSERT_TRUE(output_.SetFrameRate(QMX2_FRAMERATE_2500));
  ASSERT_TRUE(output_.ActivateAudioOutput(8));
  // 1920 samples of 8 channels: 17 frames fill the small ring exactly.
  const uint32_t frame = 1920 * 8 * 4;
  ASSERT_EQ(CQMX2AudioOutput::kSmallRing, 17 * frame);
  const std::vector<uint32_t> words = Words(frame / 4, 3);
  // Sixteen frames are the most that fit before the card moves: the 17th would fill the ring to
  // the byte and is refused until one frame has been played.
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(output_.AddAudioSamples(words.data(), frame));
  output_.StartAudio(QMX2_GlobalAudioPlaybackMode(0));
  EXPECT_EQ(output_.GetAudioFramesPlayed(25000, 1000), 0u);
  cardsim::StepFrames(board_, 1);
  EXPECT_EQ(output_.GetAudioFramesPlayed(25000, 1000), 1u);
  // The 17th frame ends exactly at the ring's end.
  ASSERT_TRUE(output_.AddAudioSamples(words.data(), frame));
  // The 17th frame has taken the write position round to 0 while the card is still one frame in.
  // The count must not change with it.
  EXPECT_EQ(output_.GetAudioFramesPlayed(25000, 1000), 1u);
  cardsim::StepFrames(board_, 16);
  EXPECT_EQ(cardsim::GetRegister(board_, 26), 0u);
  // Read and write positions are both 0 again, as they were at the start. Only the ring's
  // bookkeeping can tell 17 frames played from none.
  EXPECT_EQ(output_.GetAudioFramesPlayed(25000, 1000), 17u);

  // Before any wrap, the card catching up with the writer.
  output_.ResetAudioOutput();
  // A frame passes while the audio is in reset. It must not count, or the result below would be 4.
  cardsim::StepFrames(board_, 1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(output_.AddAudioSamples(words.data(), frame));
  output_.StartAudio(QMX2_GlobalAudioPlaybackMode(0));
  cardsim::StepFrames(board_, 3);
  // The card has read all that was written, 184320 bytes, so the two positions are equal without
  // any wrap having taken place.
  EXPECT_EQ(output_.GetAudioFramesPlayed(25000, 1000), 3u);
}

TEST_F(AudioOutputTest, FramesPlayedCountTheChannelsTheCardPlays) {
  Use(BOARD_ID_TAVI2);
  ASSERT_TRUE(output_.SetFrameRate(QMX2_FRAMERATE_2500));
  ASSERT_TRUE(output_.ActivateAudioOutput(6));
  const std::vector<uint32_t> words = Words(1920 * 6, 4);
  // The uint16_t overload takes samples for each channel, so 1920 here means 1920 x 6 words, the
  // whole buffer.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(output_.AddAudioSamples(words.data(), uint16_t{1920}));
  output_.StartAudio(QMX2_GlobalAudioPlaybackMode(0));
  cardsim::StepFrames(board_, 3);
  // Three frames of 6 channels are 138240 bytes. Counted as 8 channels, at 61440 bytes a frame,
  // they would come to only 2 whole frames.
  EXPECT_EQ(output_.GetAudioFramesPlayed(25000, 1000), 3u);
}

TEST_F(AudioOutputTest, PauseAndResetHoldTheReadPosition) {
  Use(BOARD_ID_TAVI2);
  ASSERT_TRUE(output_.ActivateAudioOutput(8));
  output_.StartAudio(QMX2_GlobalAudioPlaybackMode(0));
  cardsim::StepFrames(board_, 2);
  const uint32_t read = output_.GetHardwareAudioOutputPointer();
  // Nothing was written, yet the read position moves on. No frame rate was set either: the card
  // runs at the 29.97 cadence, and its first two frames take 3203 samples of 32 bytes, 102496
  // bytes.
  EXPECT_EQ(read, (1602u + 1601u) * 8 * 4);
  EXPECT_EQ(output_.GetCurrentHardwareAudioOutputPointer(), read);
  output_.PauseAudioOutput();
  // Time passes on the card during the pause, so an unchanged position shows that reading has
  // stopped.
  cardsim::StepFrames(board_, 2);
  EXPECT_EQ(output_.GetHardwareAudioOutputPointer(), read);
  output_.UnPauseAudioOutput();
  cardsim::StepFrames(board_, 1);
  EXPECT_GT(output_.GetHardwareAudioOutputPointer(), read);
  output_.ResetAudioOutput();
  cardsim::StepFrames(board_, 1);
  // The position goes back to 0 and stays there though another frame has passed, which a pause
  // would not do.
  EXPECT_EQ(output_.GetHardwareAudioOutputPointer(), 0u);
  EXPECT_FALSE(output_.IsAudioRunning());
}

TEST_F(AudioOutputTest, AudioPlaysOutAsWritten) {
  const struct {
    const char* name;
    QMX2BoardID board;
    QMX2FrameRate rate;
    uint32_t scale, duration;
    uint32_t channels;
    bool at96k;
    uint32_t frames;
  } cases[] = {
      {"29.97, 8 channels", BOARD_ID_TAVI2, QMX2_FRAMERATE_2997, 30000, 1001, 8, false, 70},
      {"25, 8 channels (17 frames fill the ring)", BOARD_ID_TAVI2, QMX2_FRAMERATE_2500, 25000, 1000,
       8, false, 60},
      {"59.94, 6 channels", BOARD_ID_TAVI2, QMX2_FRAMERATE_5994, 60000, 1001, 6, false, 90},
      {"23.976, 8 channels", BOARD_ID_TAVILH, QMX2_FRAMERATE_2398, 24000, 1001, 8, false, 50},
      {"29.97, 16 channels at 96 kHz", BOARD_ID_TAVI3, QMX2_FRAMERATE_2997, 30000, 1001, 16, true,
       50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    output_.CloseAudioOutput();
    cardsim::Reset();
    Use(c.board);
    ASSERT_TRUE(output_.SetFrameRate(c.rate));
    if (c.at96k) {
      ASSERT_TRUE(output_.SetSampleRate(1));
    }
    ASSERT_TRUE(output_.ActivateAudioOutput(c.channels));
    // The count is read back because activation may choose another than the one asked for, and
    // every offset below is built on it.
    unsigned channels = 0;
    ASSERT_TRUE(output_.GetNumberAudioChannels(&channels, QMX2_CHANNEL1));
    ASSERT_EQ(channels, c.channels);

    // The host's audio, frame by frame in the cadence.
    std::vector<size_t> starts = {0};
    // `starts` holds the word offset of each frame, with one entry more than there are frames, so
    // frame f runs from starts[f] to starts[f + 1]. The 40 extra frames let the writer stay ahead
    // of the card until the last step.
    for (uint32_t f = 0; f < c.frames + 40; ++f) {
      starts.push_back(starts.back() +
                       size_t{output_.GetFrameNumSamples(f, c.scale, c.duration)} * channels);
    }
    const std::vector<uint32_t> source = Words(starts.back(), c.frames);
    uint32_t next = 0;  // the next frame to write
    // Writes whole frames until the ring refuses one or the source ends, and keeps its place in
    // `next`. An ASSERT in here leaves only the lambda, not the test.
    auto feed = [&] {
      while (next + 1 < starts.size()) {
        const auto bytes = static_cast<uint32_t>((starts[next + 1] - starts[next]) * 4);
        if (!output_.CanAddAudioSamples(bytes)) break;
        ASSERT_TRUE(output_.AddAudioSamples(source.data() + starts[next], bytes));
        ++next;
      }
    };
    // The ring is filled before the start, so the card has audio waiting from its first frame.
    feed();
    ASSERT_GT(next, 10u);
    output_.StartAudio(QMX2_GlobalAudioPlaybackMode(0));
    for (uint32_t played = 1; played <= c.frames; ++played) {
      cardsim::StepFrames(board_, 1);
      // The count is checked before more is written, and after every frame, so a slip at a wrap
      // shows on the step where it happens. At 25 frames a second, 60 frames go round the 17-frame
      // ring about three and a half times.
      ASSERT_EQ(output_.GetAudioFramesPlayed(c.scale, c.duration), played);
      feed();
      ASSERT_GT(next, played) << "the writer fell behind";
    }
    const std::vector<uint8_t> out = cardsim::TakePlayedAudio(board_);
    // The length is compared first: a dropped or doubled frame changes it, and the byte comparison
    // relies on it.
    ASSERT_EQ(out.size(), starts[c.frames] * 4);
    EXPECT_EQ(std::memcmp(out.data(), source.data(), out.size()), 0);
  }
}

TEST_F(AudioOutputTest, AClosedOutputRefusesEverything) {
  char text[256];
  // Asking for the error text works without a board. Note that its text has no full stop, while
  // the one GetBoardName leaves in the name does.
  EXPECT_TRUE(output_.GetLastError(text));
  EXPECT_STREQ(text, "Board Not Opened");
  EXPECT_FALSE(output_.GetBoardName(text));
  EXPECT_STREQ(text, "Board Not Opened.");
  EXPECT_FALSE(output_.ActivateAudioOutput(8));
  EXPECT_FALSE(output_.CloseAudioOutput());
  EXPECT_EQ(output_.GetMaxAudioChannels(), 0u);
  EXPECT_EQ(output_.GetNumberofSampleRates(), 0);
  QMX2AnalogLevelDescription level;
  EXPECT_FALSE(output_.GetAnalogLevelOutputDescription(0, level));
  // The call fails but still writes a text into the name, which callers may show.
  EXPECT_EQ(Text(level.name), "Not a Valid Board ID.");
  uint32_t word = 0;
  EXPECT_FALSE(output_.AddAudioSamples(&word, uint32_t{4}));
  EXPECT_FALSE(output_.CanAddAudioSamples(4));
  EXPECT_EQ(output_.GetAudioFramesPlayed(30000, 1001), 0u);
  EXPECT_FALSE(output_.GetSerialNumberString(text));

  Install(BOARD_ID_TAVI2, false);
  // A board is present now, so these two failures come from the argument: first no board record,
  // then a board number that is not installed.
  EXPECT_FALSE(output_.OpenAudioOutput(nullptr, 0));
  OurBoardInfo missing = info_;
  missing.boardNumber = 5;
  EXPECT_FALSE(output_.OpenAudioOutput(&missing, 0));
}

TEST_F(AudioOutputTest, SerialNumberFromTheBoard) {
  Use(BOARD_ID_TAVI2);
  cardsim::SetRegister(board_, 54, 0x34333231);  // "1234"
  cardsim::SetRegister(board_, 55, 0x38373635);  // "5678"
  // Eight characters and the terminator.
  char text[9];
  // Each register holds four characters with the first in its lowest byte: 0x34333231 gives 0x31,
  // 0x32, 0x33, 0x34, which is "1234".
  EXPECT_TRUE(output_.GetSerialNumberString(text));
  EXPECT_STREQ(text, "12345678");
  // The lowest byte, the fifth character, becomes 0x7F, a control character. One such character
  // makes the whole number invalid.
  cardsim::SetRegister(board_, 55, 0x3837367F);
  EXPECT_FALSE(output_.GetSerialNumberString(text));
}

}  // namespace
