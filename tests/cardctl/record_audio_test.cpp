// One track out of the card's interleaved audio: the samples sox reads
// back from every output format and byte order, where a track starts when
// the buffer begins part-way into a sample frame, and that nothing outside
// the buffer is read or past the track's samples written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../frame/ip_tools.h"
#include "cardctl/qmx2_record_audio.h"
#include "cardsim/cardsim_hooks.h"

namespace {

// `frames` sample frames of `channels` card words: the software card's
// tones (24 bits, left-justified).
std::vector<uint32_t> CardAudio(uint32_t frames, uint32_t channels) {
  std::vector<uint32_t> words(size_t{frames} * channels);
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < channels; ++c) {
      words[size_t{f} * channels + c] =
          static_cast<uint32_t>(cardsim::InputAudioSample(c, f, 48000));
    }
  }
  return words;
}

int32_t Extract(const std::vector<uint32_t>& audio, std::vector<uint8_t>& out, int32_t first,
                int32_t bytes, int32_t track, int32_t perTrack, int32_t bits, int32_t flags,
                int32_t channels) {
  return RecordReSampleAudio(audio.data(), reinterpret_cast<uint32_t*>(out.data()), first, bytes,
                             track, perTrack, bits, flags, channels);
}

TEST(RecordReSampleAudio, SoxReadsEveryOutputFormatBack) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is not installed; scripts/install-deps";
  constexpr uint32_t kChannels = 8, kFrames = 480, kPerTrack = 2, kTrack = 1;
  const std::vector<uint32_t> audio = CardAudio(kFrames, kChannels);
  struct Case {
    const char* name;
    int32_t bits, flags;
    const char* encoding;
    uint32_t keep;  // the bits of the card word the format carries
  };
  const Case cases[] = {
      {"16-bit little-endian", 16, 0, "-e signed-integer -b 16 -L", 0xFFFF0000},
      {"16-bit big-endian", 16, kRecordAudioBigEndian, "-e signed-integer -b 16 -B", 0xFFFF0000},
      {"24-bit little-endian", 24, 0, "-e signed-integer -b 24 -L", 0xFFFFFF00},
      {"24-bit big-endian", 24, kRecordAudioBigEndian, "-e signed-integer -b 24 -B", 0xFFFFFF00},
      {"32-bit little-endian", 32, 0, "-e signed-integer -b 32 -L", 0xFFFFFFFF},
      {"32-bit big-endian", 32, kRecordAudioBigEndian, "-e signed-integer -b 32 -B", 0xFFFFFFFF},
      {"float little-endian", 0, kRecordAudioFloat, "-e floating-point -b 32 -L", 0xFFFFFFFF},
      {"float big-endian", 0, kRecordAudioFloat | kRecordAudioBigEndian,
       "-e floating-point -b 32 -B", 0xFFFFFFFF},
  };
  ip_test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out(kFrames * kPerTrack * 4);
    const int32_t frames = Extract(audio, out, 0, static_cast<int32_t>(audio.size() * 4), kTrack,
                                   kPerTrack, c.bits, c.flags, kChannels);
    ASSERT_EQ(frames, static_cast<int32_t>(kFrames));
    const int width = (c.flags & kRecordAudioFloat) ? 4 : c.bits / 8;
    out.resize(size_t{kFrames} * kPerTrack * width);
    ip_test::WriteFile(dir / "in.raw", out);
    // sox turns our samples into 32-bit little-endian words.
    ASSERT_EQ(RunTool(std::string("sox -D -t raw -r 48000 -c 2 ") + c.encoding + " " +
                      Quote(dir / "in.raw") + " -t raw -e signed-integer -b 32 -L " +
                      Quote(dir / "out.raw"))
                  .status,
              0);
    const std::vector<uint8_t> back = ip_test::ReadFile(dir / "out.raw");
    ASSERT_EQ(back.size(), size_t{kFrames} * kPerTrack * 4);
    int mismatches = 0;
    for (uint32_t f = 0; f < kFrames; ++f) {
      for (uint32_t j = 0; j < kPerTrack; ++j) {
        uint32_t got = 0;
        std::memcpy(&got, &back[(size_t{f} * kPerTrack + j) * 4], 4);
        const uint32_t want = audio[size_t{f} * kChannels + kTrack * kPerTrack + j] & c.keep;
        if (got != want && ++mismatches < 4) {
          ADD_FAILURE() << "frame " << f << " channel " << j << ": " << std::hex << got << " not "
                        << want;
        }
      }
    }
  }
}

TEST(RecordReSampleAudio, SixteenBitBigEndianTakesTheTracksChannels) {
  // Eight card channels, track 1 of two channels: channels 2 and 3 of each
  // of the 100 frames, high byte first.
  std::vector<uint32_t> audio(800);
  for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<uint32_t>(i) << 16 | 0xABCD;
  std::vector<uint8_t> out(400 + 8, 0xEE);
  EXPECT_EQ(Extract(audio, out, 0, 3200, 1, 2, 16, kRecordAudioBigEndian, 8), 100);
  for (int f = 0; f < 100; ++f) {
    for (int j = 0; j < 2; ++j) {
      const uint32_t index = static_cast<uint32_t>(f * 8 + 2 + j);
      EXPECT_EQ(out[(f * 2 + j) * 2], (index >> 8) & 0xFF);
      EXPECT_EQ(out[(f * 2 + j) * 2 + 1], index & 0xFF);
    }
  }
  EXPECT_EQ(out[400], 0xEE);  // nothing past the track's samples
}

TEST(RecordReSampleAudio, FloatSamplesAreFractionsOfFullScale) {
  const std::vector<uint32_t> audio = {0x80000000, 0x40000000, 0x00000000, 0xC0000000};
  std::vector<uint8_t> out(16);
  ASSERT_EQ(Extract(audio, out, 0, 16, 0, 4, 0, kRecordAudioFloat, 4), 1);
  float f[4];
  std::memcpy(f, out.data(), sizeof f);
  EXPECT_EQ(f[0], -1.0f);
  EXPECT_EQ(f[1], 0.5f);
  EXPECT_EQ(f[2], 0.0f);
  EXPECT_EQ(f[3], -0.5f);
}

// Buffers that end or begin part-way into a sample frame. Words hold
// their card channel in the low byte so the test sees which were taken;
// the input is exactly `bytes` long, so a read past it shows under the
// address sanitizer, and the count must say only whole tracks were taken.
TEST(RecordReSampleAudio, ReadsOnlySamplesThatExist) {
  struct Case {
    const char* what;
    int32_t first, bytes, track, perTrack, channels;
    int32_t frames;
    uint32_t firstChannel;  // card channel of the first sample written
  };
  const Case cases[] = {
      {"whole frames", 0, 4 * 8 * 3, 1, 2, 8, 3, 2},
      {"a partial frame holding the track", 0, 4 * (8 * 3 + 4), 1, 2, 8, 4, 2},
      {"a partial frame cutting the track", 0, 4 * (8 * 3 + 3), 1, 2, 8, 3, 2},
      {"a partial frame short of the track", 0, 4 * (8 * 3 + 1), 1, 2, 8, 3, 2},
      {"starting at channel 6, track 0", 6, 4 * (8 * 3 + 2), 0, 4, 8, 3, 0},
      {"starting at channel 6, track 1 across frames", 6, 4 * (8 * 3 + 2), 1, 4, 8, 3, 4},
      {"starting at channel 2, track 1", 2, 4 * (8 * 3 - 2), 1, 2, 8, 3, 2},
      {"starting at channel 2, cut in the last frame", 2, 4 * (8 * 2 + 1), 1, 2, 8, 2, 2},
      {"a track past the card's channels", 0, 4 * 8 * 3, 4, 2, 8, 0, 0},
      {"a first channel past the card's channels", 9, 4 * 8 * 3, 0, 2, 8, 0, 0},
      {"no channels", 0, 4 * 8 * 3, 0, 0, 8, 0, 0},
      {"a negative byte count", 0, -32, 0, 2, 8, 0, 0},
      {"fewer bytes than a word", 0, 3, 0, 1, 8, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t words = c.bytes > 0 ? static_cast<size_t>(c.bytes) / 4 : 0;
    std::vector<uint32_t> audio(words);
    for (size_t i = 0; i < words; ++i) {
      audio[i] = static_cast<uint32_t>((i + c.first) % c.channels) | static_cast<uint32_t>(i) << 8;
    }
    std::vector<uint8_t> out(64 * 4 + 4, 0xEE);
    // (An empty buffer still passes a pointer: the count must refuse it.)
    const int32_t frames =
        RecordReSampleAudio(words ? audio.data() : reinterpret_cast<const uint32_t*>(out.data()),
                            reinterpret_cast<uint32_t*>(out.data()), c.first, c.bytes, c.track,
                            c.perTrack, 32, 0, c.channels);
    EXPECT_EQ(frames, c.frames);
    const size_t written = static_cast<size_t>(frames) * (c.perTrack > 0 ? c.perTrack : 0);
    for (size_t k = 0; k < written; ++k) {
      uint32_t word = 0;
      std::memcpy(&word, &out[k * 4], 4);
      EXPECT_EQ(word & 0xFF, (c.firstChannel + k % c.perTrack) % c.channels) << k;
    }
    EXPECT_EQ(out[written * 4], 0xEE);
  }
}

}  // namespace
