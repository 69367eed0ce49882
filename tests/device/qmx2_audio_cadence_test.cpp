/*
 * Checks the arithmetic that spreads audio samples over video frames, the repeat counts for
 * Varicam, the copying of chosen channels out of a recorded buffer, and the counter and tone
 * generators. Per-frame counts are added up and held against the closed-form total, so the two
 * functions test each other as well as the exact fraction. The generators take a counter by
 * reference and move it on by the samples they write, which is what lets separate calls join
 * without a break. Tones are checked sample by sample first, then written as raw files and
 * measured by sox.
 */
#include "device/qmx2_audio_cadence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tool_test.h"

namespace {

// Where the rate does not divide evenly the fraction is spread over five frames: 48000 x 1001 /
// 60000 is 800.8 samples a frame, or 4004 in five, which is 800 + 4 x 801.
TEST(AudioCadence, SamplesPerFrameFollowTheFiveFrameCadence) {
  struct Case {
    QMX2FrameRate rate;
    QMX2AudioRate audio;
    uint32_t five[5];
  };
  // Where the extra samples land is part of the contract, not only their sum. At 1498 and 96K the
  // exact share is 6406.4, so five frames hold 32032, and frame 0 takes both spare samples: 6408 +
  // 4 x 6406. The last three rows show that an unknown frame rate or audio rate gives 0 samples.
  const Case cases[] = {
      {QMX2_FRAMERATE_6000, QMX2_AUDIO_48K, {800, 800, 800, 800, 800}},
      {QMX2_FRAMERATE_5994, QMX2_AUDIO_48K, {800, 801, 801, 801, 801}},
      {QMX2_FRAMERATE_5994, QMX2_AUDIO_96K, {1602, 1601, 1602, 1601, 1602}},
      {QMX2_FRAMERATE_2997, QMX2_AUDIO_48K, {1602, 1601, 1602, 1601, 1602}},
      {QMX2_FRAMERATE_2997, QMX2_AUDIO_96K, {3204, 3203, 3203, 3203, 3203}},
      {QMX2_FRAMERATE_2500, QMX2_AUDIO_96K, {3840, 3840, 3840, 3840, 3840}},
      {QMX2_FRAMERATE_2398, QMX2_AUDIO_48K, {2002, 2002, 2002, 2002, 2002}},
      {QMX2_FRAMERATE_5000, QMX2_AUDIO_48K, {960, 960, 960, 960, 960}},
      {QMX2_FRAMERATE_1500, QMX2_AUDIO_96K, {6400, 6400, 6400, 6400, 6400}},
      {QMX2_FRAMERATE_1498, QMX2_AUDIO_48K, {3204, 3203, 3203, 3203, 3203}},
      {QMX2_FRAMERATE_1498, QMX2_AUDIO_96K, {6408, 6406, 6406, 6406, 6406}},
      {QMX2_FRAMERATE_UNKNOWN, QMX2_AUDIO_48K, {0, 0, 0, 0, 0}},
      {QMX2FrameRate(9), QMX2_AUDIO_48K, {0, 0, 0, 0, 0}},
      {QMX2_FRAMERATE_2400, QMX2AudioRate(2), {0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    for (uint32_t frame = 0; frame < 10; ++frame) {
      // 1000 is a multiple of five, so frame 1000 sits at cadence position 0 and `frame % 5` picks
      // the right entry. Ten frames cover the cadence twice and show that it repeats.
      EXPECT_EQ(GetAudioSamplesPerFrame(c.rate, c.audio, 1000 + frame), c.five[frame % 5])
          << "rate " << c.rate << " audio " << c.audio << " frame " << frame;
    }
  }
}

TEST(AudioCadence, DualLinkDoublesTheRate) {
  const uint32_t expected[5] = {800, 801, 801, 801, 801};
  uint32_t sum = 0;
  for (uint32_t i = 0; i < 5; ++i) {
    // The single-link counts are summed beside the dual-link ones: 1602 + 1601 + 1602 + 1601 +
    // 1602 is 8008, twice the 4004 that the dual-link frames hold.
    sum += GetAudioSamplesPerFrame(QMX2_FRAMERATE_2997, QMX2_AUDIO_48K, i, false);
    EXPECT_EQ(GetAudioSamplesPerFrame(QMX2_FRAMERATE_2997, QMX2_AUDIO_48K, i, true), expected[i]);
  }
  EXPECT_EQ(sum, 8008u);
  EXPECT_EQ(GetAudioSamplesPerFrame(QMX2_FRAMERATE_3000, QMX2_AUDIO_96K, 0, true), 1600u);
  EXPECT_EQ(GetAudioSamplesPerFrame(QMX2_FRAMERATE_2500, QMX2_AUDIO_48K, 0, true), 960u);
  // 24 frames a second is not doubled by dual link: 48000 / 24 is still 2000, while 25 above goes
  // to 50 and gives 960.
  EXPECT_EQ(GetAudioSamplesPerFrame(QMX2_FRAMERATE_2400, QMX2_AUDIO_48K, 0, true), 2000u);
}

// Over every five frames the count is the exact fraction audio rate x
// frame time, and no running total strays two samples from it.
TEST(AudioCadence, TotalsMatchTheExactFraction) {
  struct Rate {
    QMX2FrameRate rate;
    // Kept as whole numbers because 60000/1001 has no exact binary value; the checks every five
    // frames need integer arithmetic without rounding.
    uint64_t fpsNum, fpsDen;  // frames per second as a fraction
  };
  const Rate rates[] = {
      {QMX2_FRAMERATE_6000, 60, 1},       {QMX2_FRAMERATE_5994, 60000, 1001},
      {QMX2_FRAMERATE_3000, 30, 1},       {QMX2_FRAMERATE_2997, 30000, 1001},
      {QMX2_FRAMERATE_2500, 25, 1},       {QMX2_FRAMERATE_2400, 24, 1},
      {QMX2_FRAMERATE_2398, 24000, 1001}, {QMX2_FRAMERATE_5000, 50, 1},
      {QMX2_FRAMERATE_1500, 15, 1},       {QMX2_FRAMERATE_1498, 15000, 1001},
  };
  for (const auto& r : rates) {
    for (auto [audio, hz] :
         {std::pair{QMX2_AUDIO_48K, 48000u}, std::pair{QMX2_AUDIO_96K, 96000u}}) {
      uint64_t running = 0;
      for (uint32_t n = 0; n <= 3000; ++n) {
        // The total covers the frames before n and leaves out n itself, so it is compared before
        // frame n is added to `running`; at n = 0 both are 0.
        const uint64_t total = GetTotalAudioSamplesFromFrameNbrZeroUpToFrameNbr(r.rate, audio, n);
        // An assertion that stops the test, since one wrong count would put every later total off
        // as well.
        ASSERT_EQ(total, running) << "rate " << r.rate << " frame " << n;
        const double exact = double(n) * hz * double(r.fpsDen) / double(r.fpsNum);
        if (n % 5 == 0) {
          // Proves that five frames hold a whole number of samples, so the division in the next
          // check drops nothing.
          EXPECT_EQ(uint64_t(n) * hz * r.fpsDen % r.fpsNum, 0u);
          EXPECT_EQ(total, uint64_t(n) * hz * r.fpsDen / r.fpsNum) << "rate " << r.rate;
        }
        // One sample would be too tight a bound: at 1498 and 96K the total after one frame is 6408
        // against an exact 6406.4, already 1.6 away.
        EXPECT_LT(std::fabs(double(total) - exact), 2.0) << "rate " << r.rate << " frame " << n;
        running += GetAudioSamplesPerFrame(r.rate, audio, n);
      }
      // Far into a long recording the closed form still holds.
      const uint32_t hour = 60 * 60 * 60;  // an hour at 60 frames a second
      // 216000 frames is a multiple of five, so the exact fraction applies. The product with 96000
      // passes 32 bits, hence the 64-bit operands.
      EXPECT_EQ(uint64_t(GetTotalAudioSamplesFromFrameNbrZeroUpToFrameNbr(r.rate, audio, hour)),
                uint64_t(hour) * hz * r.fpsDen / r.fpsNum);
    }
  }
  // One full cadence of 32032 plus the first two frames of the next, 6408 + 6406, makes 44846. It
  // checks a count that ends in the middle of a cadence.
  EXPECT_EQ(
      GetTotalAudioSamplesFromFrameNbrZeroUpToFrameNbr(QMX2_FRAMERATE_1498, QMX2_AUDIO_96K, 7),
      44846u);
  EXPECT_EQ(GetTotalAudioSamplesFromFrameNbrZeroUpToFrameNbr(QMX2FrameRate(9), QMX2_AUDIO_48K, 7),
            0u);
  EXPECT_EQ(
      GetTotalAudioSamplesFromFrameNbrZeroUpToFrameNbr(QMX2_FRAMERATE_2400, QMX2AudioRate(5), 7),
      0u);
}

TEST(AudioCadence, VaricamRepeatCounts) {
  struct Case {
    QMX2FrameRate output, sequence;
    uint32_t repeats[5];  // frames 0 to 4
  };
  // Each entry says how many output frames one sequence frame fills. 25 in 60 needs 2.4 on
  // average, so five frames give 2 + 3 + 2 + 3 + 2 = 12. 50 in 60 needs 1.2, so the first frame is
  // shown twice and the other four once. The rows of zeros are pairs of rates with no repeat
  // pattern.
  const Case cases[] = {
      {QMX2_FRAMERATE_5994, QMX2_FRAMERATE_5994, {1, 1, 1, 1, 1}},
      {QMX2_FRAMERATE_5994, QMX2_FRAMERATE_2997, {2, 2, 2, 2, 2}},
      {QMX2_FRAMERATE_5994, QMX2_FRAMERATE_2398, {2, 3, 2, 3, 2}},
      {QMX2_FRAMERATE_5994, QMX2_FRAMERATE_1498, {4, 4, 4, 4, 4}},
      {QMX2_FRAMERATE_5000, QMX2_FRAMERATE_2500, {2, 2, 2, 2, 2}},
      {QMX2_FRAMERATE_6000, QMX2_FRAMERATE_6000, {1, 1, 1, 1, 1}},
      {QMX2_FRAMERATE_6000, QMX2_FRAMERATE_3000, {2, 2, 2, 2, 2}},
      {QMX2_FRAMERATE_6000, QMX2_FRAMERATE_2500, {2, 3, 2, 3, 2}},
      {QMX2_FRAMERATE_6000, QMX2_FRAMERATE_2400, {2, 3, 2, 3, 2}},
      {QMX2_FRAMERATE_6000, QMX2_FRAMERATE_5000, {2, 1, 1, 1, 1}},
      {QMX2_FRAMERATE_6000, QMX2_FRAMERATE_1500, {4, 4, 4, 4, 4}},
      {QMX2_FRAMERATE_5994, QMX2_FRAMERATE_2400, {0, 0, 0, 0, 0}},
      {QMX2_FRAMERATE_5000, QMX2_FRAMERATE_2400, {0, 0, 0, 0, 0}},
      {QMX2_FRAMERATE_2997, QMX2_FRAMERATE_2997, {0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    uint32_t sum = 0;
    for (uint32_t f = 0; f < 5; ++f) {
      // The function takes the sequence rate before the output rate, the reverse of the order in
      // the table.
      EXPECT_EQ(GetVaricamRepeatCount(c.sequence, c.output, f), c.repeats[f])
          << "output " << c.output << " sequence " << c.sequence << " frame " << f;
      sum += c.repeats[f];
    }
  }
  // The repeats fill the output exactly: 25 frames in 60 take 60 frames a
  // second; 24 in 60 likewise.
  uint32_t frames25 = 0, frames24 = 0;
  // Needed because 24 and 25 in 60 share the same first five counts. Over the whole second they
  // must part: 25 frames at an average of 2.5 would overfill the 60.
  for (uint32_t f = 0; f < 25; ++f)
    frames25 += GetVaricamRepeatCount(QMX2_FRAMERATE_2500, QMX2_FRAMERATE_6000, f);
  for (uint32_t f = 0; f < 24; ++f)
    frames24 += GetVaricamRepeatCount(QMX2_FRAMERATE_2400, QMX2_FRAMERATE_6000, f);
  EXPECT_EQ(frames25, 60u);
  EXPECT_EQ(frames24, 60u);
}

// A recorded buffer in a block of exactly its words: the skipped frame, then
// `bytes` of samples. Word w holds (w << 16) | w so every sample tells where
// it came from.
std::unique_ptr<uint32_t[]> Recorded(int bytes) {
  // Six words stand for the skipped frame, one per channel, and a part word of samples rounds up.
  // 48 bytes give 6 + 12 = 18 words. With no slack at the end, a read too far leaves the
  // allocation, where a memory checker can report it.
  const int words = 6 + (bytes + 3) / 4;
  auto block = std::make_unique<uint32_t[]>(size_t(words));
  for (int w = 0; w < words; ++w) block[w] = (uint32_t(w) << 16) | uint32_t(w);
  return block;
}

TEST(RecordCopyAudio, CopiesTheAskedChannelsOfEveryWholeFrameInside) {
  struct Case {
    const char* what;
    int offset, bytes, firstChannel, channels;
    // Indexes count from the start of the block, so the first sample word is 6. The list length
    // divided by `channels` is also the frame count the copy must return.
    std::vector<uint32_t> words;  // source word indexes copied, in order
  };
  // The first word is 6 + firstChannel - offset, with six added when that falls before the
  // samples, and each further frame is six words on. Offset 2 with channel 3 starts at 7, then 13.
  // Offset 4 with channel 1 gives 3, wraps to 9, then 15. Offset 7 with channel 0 is still before
  // word 6 after one wrap, so nothing is copied. A part frame at the end counts only if every
  // asked channel lies inside it.
  const Case cases[] = {
      {"two whole frames, channels 2 and 3", 0, 48, 2, 2, {8, 9, 14, 15}},
      {"a partial frame that holds the channel", 0, 56, 1, 1, {7, 13, 19}},
      {"a partial frame that lacks the channel", 0, 56, 3, 1, {9, 15}},
      {"a partial frame that holds only part of the channels", 0, 52, 0, 2, {6, 7, 12, 13}},
      // First channel 7 wraps to channel 1; the third frame's words 19 and
      // 20 lie past the 13 sample words and are not read.
      {"wrapped first channel stops at the end of the samples", 0, 52, 7, 2, {7, 8, 13, 14}},
      {"offset moves the channel within the frame", 2, 48, 3, 1, {7, 13}},
      {"offset before the channel wraps round", 4, 48, 1, 1, {9, 15}},
      {"fewer samples than one frame's channels", 0, 4, 0, 2, {}},
      {"a first channel before the samples", 7, 48, 0, 1, {}},
      {"no bytes", 0, 0, 0, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto source = Recorded(c.bytes);
    // Both destinations are filled with a marker, so the word just past the copy shows whether too
    // much was written.
    std::vector<uint32_t> dest32(64, 0xDEADBEEF);
    std::vector<uint16_t> dest16(64, 0xBEEF);
    const int frames = int(c.words.size()) / c.channels;
    ASSERT_EQ(RecordCopyAudio(source.get(), dest32.data(), c.offset, c.bytes, c.firstChannel,
                              c.channels, true),
              frames);
    // The same copy in 16-bit form must return the same number of frames; only the width of what
    // is stored differs.
    ASSERT_EQ(RecordCopyAudio(source.get(), dest16.data(), c.offset, c.bytes, c.firstChannel,
                              c.channels, false),
              frames);
    for (size_t i = 0; i < c.words.size(); ++i) {
      EXPECT_EQ(dest32[i], (c.words[i] << 16) | c.words[i]) << i;
      EXPECT_EQ(dest16[i], c.words[i]) << i;  // the upper half
    }
    EXPECT_EQ(dest32[c.words.size()], 0xDEADBEEF);
    EXPECT_EQ(dest16[c.words.size()], 0xBEEF);
  }
}

TEST(AudioTestPattern, CountsModuloTheModulusOnEveryChannel) {
  uint32_t counter = 7;
  uint32_t dest[7] = {0, 0, 0, 0, 0, 0, 0xAAAAAAAA};
  // Counter 7 modulo 5 starts the pattern at 2, so three samples hold 2, 3 and 4, each repeated on
  // both channels in the upper half of its word. The return value is in bytes: 3 x 2 x 4 = 24.
  EXPECT_EQ(AddAudioTestPattern(dest, counter, 3, 5, false, 2), 24u);
  const uint32_t expected[6] = {0x20000, 0x20000, 0x30000, 0x30000, 0x40000, 0x40000};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dest[i], expected[i]) << i;
  EXPECT_EQ(dest[6], 0xAAAAAAAAu);
  // The counter goes on from 7 to 10 and is not itself reduced by the modulus, so a later call may
  // use a different one.
  EXPECT_EQ(counter, 10u);

  EXPECT_EQ(AddAudioTestPattern(dest, counter, 1, 1000, true, 1), 4u);
  EXPECT_EQ(dest[0], 0x00000A00u);  // 10 << 16, bytes reversed
  EXPECT_EQ(counter, 11u);
}

TEST(AudioTestPattern, ModulusZeroIsRefused) {
  uint32_t counter = 3;
  uint32_t dest[2] = {1, 2};
  // A remainder by zero is undefined, so the call must write no bytes and leave both the counter
  // and the buffer as they were.
  EXPECT_EQ(AddAudioTestPattern(dest, counter, 1, 0, false, 2), 0u);
  EXPECT_EQ(counter, 3u);
  EXPECT_EQ(dest[0], 1u);
  EXPECT_EQ(dest[1], 2u);
}

TEST(AudioTone, SamplesFollowTheSineAndContinueAcrossCalls) {
  // 48 kHz, 1 kHz: 48 samples a cycle; a quarter cycle in is the peak.
  std::vector<uint32_t> one(200 * 2), split(200 * 2);
  uint32_t c1 = 0, c2 = 0;
  EXPECT_EQ(AddAudioTone(one.data(), c1, 200, 48000, 0.5, 1000, 32, false, 2), 1600u);
  // 77 is not a multiple of the 48-sample cycle, so the second call has to pick up the phase in
  // the middle of a cycle from the counter alone.
  EXPECT_EQ(AddAudioTone(split.data(), c2, 77, 48000, 0.5, 1000, 32, false, 2), 616u);
  AddAudioTone(split.data() + 77 * 2, c2, 123, 48000, 0.5, 1000, 32, false, 2);
  EXPECT_EQ(c1, 200u);
  EXPECT_EQ(c2, 200u);
  EXPECT_EQ(one, split);
  EXPECT_EQ(int32_t(one[0]), 0);
  // Samples are interleaved by channel, so sample 12 of channel 0 is at index 12 x 2.
  EXPECT_EQ(int32_t(one[12 * 2]), 1073741824);  // 0.5 x (2^31 - 1) + 0.5
  EXPECT_EQ(one[12 * 2], one[12 * 2 + 1]);
  EXPECT_EQ(int32_t(one[36 * 2]), -1073741823);  // -1073741823.5 + 0.5

  // 16-bit form with the bytes of each sample swapped.
  std::vector<uint16_t> s16(48);
  uint32_t c3 = 0;
  EXPECT_EQ(AddAudioTone(s16.data(), c3, 48, 48000, 1.0, 1000, 16, true, 1), 96u);
  // The peak 32767 is 0x7FFF and is stored as 0xFF7F once its bytes are swapped.
  EXPECT_EQ(s16[12], __builtin_bswap16(32767));

  // Amplitude 0 is silence; so is a tone with no period.
  std::vector<uint32_t> quiet(16, 5);
  uint32_t c4 = 0;
  AddAudioTone(quiet.data(), c4, 8, 48000, 0.0, 1000, 32, false, 2);
  AddAudioTone(quiet.data() + 8, c4, 8, 0, 1.0, 1000, 32, false, 1);
  for (uint32_t v : quiet) EXPECT_EQ(v, 0u);

  // Bits outside 1-32 and more than 16 per-channel tones are refused.
  uint32_t c5 = 9;
  // Seventeen entries is one more than the limit. Passing an array selects the form with one
  // frequency per channel.
  const double freqs[17] = {};
  EXPECT_EQ(AddAudioTone(quiet.data(), c5, 1, 48000, 1.0, 1000, 0, false, 1), 0u);
  EXPECT_EQ(AddAudioTone(quiet.data(), c5, 1, 48000, 1.0, 1000, 33, false, 1), 0u);
  EXPECT_EQ(AddAudioTone(quiet.data(), c5, 1, 48000, 1.0, freqs, 32, false, 17), 0u);
  EXPECT_EQ(c5, 9u);
}

class AudioToneSox : public ToolTest {
 protected:
  // sox's `stat` report of one channel of a raw signed file.
  struct Stat {
    double frequency = 0, maximum = 0, rms = 0;
  };
  // Runs sox on one channel and picks three figures from its report by label. `remix` counts
  // channels from 1, and `stat` prints to standard error, which is why stream 2 is redirected to
  // the file. A label that is not found leaves its figure at 0, so the caller's comparison fails.
  // The report file is named by channel alone and is replaced by the next measurement of that
  // channel.
  Stat Measure(const std::string& file, int bits, int channels, int channel) {
    const std::string report = "stat" + std::to_string(channel) + ".txt";
    Stat s;
    EXPECT_TRUE(Run("sox -t raw -r 48000 -e signed -b " + std::to_string(bits) + " -c " +
                    std::to_string(channels) + " " + file + " -n remix " + std::to_string(channel) +
                    " stat 2> " + report));
    std::istringstream lines(ReadText(report));
    for (std::string line; std::getline(lines, line);) {
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      const double value = std::atof(line.c_str() + colon + 1);
      // `rfind` with position 0 tests for a prefix; the label's spacing must match sox's own
      // columns exactly.
      if (line.rfind("Rough   frequency", 0) == 0) s.frequency = value;
      if (line.rfind("Maximum amplitude", 0) == 0) s.maximum = value;
      if (line.rfind("RMS     amplitude", 0) == 0) s.rms = value;
    }
    return s;
  }
};

TEST_F(AudioToneSox, ToneHasTheAskedFrequencyAndLevel) {
  SKIP_WITHOUT_TOOL("sox");
  // One second of sound at 48 kHz, so both test tones run for a whole number of cycles.
  const uint32_t samples = 48000;
  std::vector<uint32_t> tone32(samples * 2);
  std::vector<uint16_t> tone16(samples);
  uint32_t counter = 0;
  AddAudioTone(tone32.data(), counter, samples, 48000, 0.5, 1000, 32, false, 2);
  counter = 12345;  // a start mid-cycle changes nothing that sox measures
  AddAudioTone(tone16.data(), counter, samples, 48000, 0.25, 440, 16, false, 1);
  WriteRaw("tone32.raw", tone32);
  WriteRaw("tone16.raw", tone16);

  for (int channel : {1, 2}) {
    const Stat s = Measure("tone32.raw", 32, 2, channel);
    EXPECT_NEAR(s.frequency, 1000, 10) << channel;
    EXPECT_NEAR(s.maximum, 0.5, 0.001) << channel;
    // The RMS level of a sine is its peak over the square root of two: 0.5 gives about 0.354.
    EXPECT_NEAR(s.rms, 0.5 / std::sqrt(2.0), 0.001) << channel;
  }
  const Stat s16 = Measure("tone16.raw", 16, 1, 1);
  EXPECT_NEAR(s16.frequency, 440, 5);
  EXPECT_NEAR(s16.maximum, 0.25, 0.001);
  EXPECT_NEAR(s16.rms, 0.25 / std::sqrt(2.0), 0.001);
}

TEST_F(AudioToneSox, EachChannelCarriesItsOwnFrequency) {
  SKIP_WITHOUT_TOOL("sox");
  const double freqs[4] = {250, 1000, 2000, 3000};  // whole samples to a quarter cycle
  const uint32_t samples = 48000;
  std::vector<uint32_t> tones(samples * 4);
  uint32_t counter = 0;
  // Each sample time takes four channels of four bytes, hence 16 bytes.
  EXPECT_EQ(AddAudioTone(tones.data(), counter, samples, 48000, 0.8, freqs, 32, false, 4),
            samples * 16);
  WriteRaw("tones.raw", tones);
  for (int c = 0; c < 4; ++c) {
    // sox numbers channels from 1, the frequency table from 0.
    const Stat s = Measure("tones.raw", 32, 4, c + 1);
    EXPECT_NEAR(s.frequency, freqs[c], freqs[c] / 100) << c;
    EXPECT_NEAR(s.maximum, 0.8, 0.002) << c;
    EXPECT_NEAR(s.rms, 0.8 / std::sqrt(2.0), 0.002) << c;
  }
}

}  // namespace
