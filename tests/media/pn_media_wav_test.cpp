// WAV files: what we write byte for byte, what we read back, and what the
// reader refuses.
#include <gtest/gtest.h>

#include <memory>

#include "media/pn_media_wav.h"
#include "media_test_util.h"

using namespace media_test;

namespace {

// Writes one clip: `frames` blocks per track, each block filled with bytes
// that tell track, frame and position apart. Returns the create result.
PnErr WriteClip(PnMediaFileBase& wav, const std::string& folder, PnMediaWriteFormat f, int frames,
                uint32_t blockBytes, PnFileMetaData* meta = nullptr,
                const PnFrameMetaData* firstTimeCode = nullptr) {
  // The format is taken by value, so putting the metadata in here leaves the caller's copy as it
  // was.
  if (meta) f.metaData = *meta;
  const PnErr r =
      wav.CreateMediaFile("clip", nullptr, nullptr, folder.c_str(), &f, kPnAccessCreateNew, 31, 0);
  // A failed create returns before any write or Close. After a good create the result handed back
  // is that of Close, so a test that expects 0 checks both ends.
  if (r) return r;
  std::vector<uint8_t> block(blockBytes);
  for (int frame = 0; frame < frames; ++frame)
    for (uint32_t t = 0; t < f.audio.tracks; ++t) {
      // The pattern holds for frames below 8: frame * 8 + i % 7 then stays under 64, inside the
      // track's own range. Track 1, frame 2, byte 9 gives 64 + 16 + 2 = 82. The sum wraps at 256,
      // so tracks four apart carry the same bytes.
      for (uint32_t i = 0; i < blockBytes; ++i)
        block[i] = static_cast<uint8_t>(t * 64 + frame * 8 + i % 7);
      auto w = Zeroed<PnAudioWriteFormat>();
      w.track = static_cast<int32_t>(t);
      w.samples = block.data();
      w.byteCount = static_cast<int32_t>(blockBytes);
      // The test sits inside the track loop, so the first block of each track carries the time
      // code and later blocks carry none.
      if (firstTimeCode && frame == 0) w.frameMetaData = *firstTimeCode;
      // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
      // function returns a PnErr.
      EXPECT_EQ(wav.WriteAudioSample(&w), 0);
    }
  return wav.Close();
}

// The size of `out` sets how many bytes are asked for, whatever a frame would hold at that time
// base. The default 25000 / 1000 is 25 fps. Frame -1 asks for whatever follows the last read.
PnErr ReadFrame(PnMediaFileBase& wav, int track, int frame, std::vector<uint8_t>& out,
                uint32_t scale = 25000, uint32_t rate = 1000) {
  auto r = Zeroed<PnAudioReadFormat>();
  r.track = track;
  r.timeScale = scale;
  r.timeRate = rate;
  r.frame = frame;
  r.destination = out.data();
  r.destinationSize = static_cast<int32_t>(out.size());
  return wav.ReadAudioSample(&r);
}

using Bytes = std::vector<uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Copies exactly four characters and no terminator, so short chunk names need their padding, as in
// "fmt ".
Bytes Text(const char* s) { return Bytes(s, s + 4); }
// Low byte first, as RIFF stores numbers: 1036 (0x040C) becomes 0C 04 00 00.
Bytes U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes U16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
// Follows the two-byte sub-format code in a 40-byte format chunk; together they make the 16-byte
// sub-format field.
const Bytes kGuidTail = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};

class WavTest : public MediaTest {};

// ---- what we write ----

struct GoldenCase {
  // Also used as the suffix of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* label;
  uint32_t code, bits, channels;
  float rate;
  // Size of the single block written, and so of the whole data chunk.
  uint32_t dataBytes;
  // The whole file up to the first sample byte.
  Bytes header;
};

class WavGoldenHeader : public WavTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(WavGoldenHeader, HeaderBytesAfterClose) {
  const GoldenCase& c = GetParam();
  PnMediaWAV wav;
  auto f = AudioFormat(c.code, c.bits, c.channels, c.rate);
  ASSERT_EQ(WriteClip(wav, dir_.string(), f, 1, c.dataBytes), 0);
  const Bytes file = ReadBytes(dir_ / "clip.wav");
  // The exact size shows that nothing follows the samples when no metadata was given. It has to be
  // an ASSERT: in a shorter file the range on the next line would run past the end.
  ASSERT_EQ(file.size(), c.header.size() + c.dataBytes);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(c.header.size())), c.header);
}

// The sizes follow from the layout. The RIFF size counts what comes after itself: 4 + 24 + 8 = 36
// plus the data for the 16-byte format chunk (1036 for 1000 bytes), and 60 plus the data for the
// 40-byte one (1260 for 1200). Block align is channels x bits / 8, and the byte rate is that times
// the sample rate: 6 x 48000 = 288000. Of these cases, just 16-bit PCM gets the short chunk.
// Stereo has speaker mask 3.
INSTANTIATE_TEST_SUITE_P(
    Formats, WavGoldenHeader,
    ::testing::Values(
        // clang-format off
        GoldenCase{"pcm16_stereo_48k", kPnAudio16au, 16, 2, 48000.0f, 1000,
                   Concat({Text("RIFF"), U32(1036), Text("WAVE"), Text("fmt "), U32(16), U16(1), U16(2),
                           U32(48000), U32(192000), U16(4), U16(16), Text("data"), U32(1000)})},
        GoldenCase{"pcm24_stereo_48k", kPnAudio24au, 24, 2, 48000.0f, 1200,
                   Concat({Text("RIFF"), U32(1260), Text("WAVE"), Text("fmt "), U32(40), U16(0xFFFE),
                           U16(2), U32(48000), U32(288000), U16(6), U16(24), U16(22), U16(24), U32(3),
                           U16(1), kGuidTail, Text("data"), U32(1200)})},
        // A mono track names the one front-centre speaker.
        GoldenCase{"float_mono_96k", kPnAudio32af, 32, 1, 96000.0f, 400,
                   Concat({Text("RIFF"), U32(460), Text("WAVE"), Text("fmt "), U32(40), U16(0xFFFE),
                           U16(1), U32(96000), U32(384000), U16(4), U16(32), U16(22), U16(32), U32(4),
                           U16(3), kGuidTail, Text("data"), U32(400)})},
        GoldenCase{"pcm32_mono_48k", kPnAudio32au, 32, 1, 48000.0f, 8,
                   Concat({Text("RIFF"), U32(68), Text("WAVE"), Text("fmt "), U32(40), U16(0xFFFE),
                           U16(1), U32(48000), U32(192000), U16(4), U16(32), U16(22), U16(32), U32(4),
                           U16(1), kGuidTail, Text("data"), U32(8)})}),
    [](const auto& info) { return std::string(info.param.label); });
// clang-format on

TEST_F(WavTest, MetadataTrailerFollowsTheData) {
  PnMediaWAV wav;
  auto meta = Zeroed<PnFileMetaData>();
  // Only the reel name is flagged here. The time code comes in with the first block, and the
  // writer has to add its flag to the trailer itself.
  meta.flags = kPnMetaReelName;
  std::strcpy(meta.reelName, "REEL7");
  auto tc = Zeroed<PnFrameMetaData>();
  tc.flags = kPnFrameMetaTimeCode;
  // Hours sit in the lowest byte and frames in the highest, two decimal digits to a byte, which is
  // why ten frames later reads 0x10000001.
  tc.timeCode = 0x00000001;  // 01:00:00:00
  tc.timeCodeType = kPnTimeCodeType25;
  tc.timeCodeScale = 25000;
  tc.timeCodeRate = 1000;
  ASSERT_EQ(WriteClip(wav, dir_.string(), AudioFormat(kPnAudio16au, 16, 2, 48000.0f), 1, 1000,
                      &meta, &tc),
            0);
  const Bytes file = ReadBytes(dir_ / "clip.wav");
  // 44 header bytes, the samples, then a trailer of 4096 bytes.
  ASSERT_EQ(file.size(), 44u + 1000 + 4096);
  EXPECT_EQ(LE32(file, 4), 1036u);  // the trailer is not counted
  EXPECT_EQ(LE32(file, 40), 1000u);
  PnFileMetaData trailer;
  // The trailer starts right after the samples, at 44 + 1000. It is copied out because a position
  // inside a byte vector need not be aligned for the struct.
  std::memcpy(&trailer, file.data() + 1044, sizeof trailer);
  EXPECT_EQ(V(trailer.version), 1);
  EXPECT_EQ(V(trailer.flags), kPnMetaReelName | kPnMetaTimeCode);
  EXPECT_STREQ(V(trailer.reelName), "REEL7");
  EXPECT_EQ(V(trailer.timeCode), 1u);
  EXPECT_EQ(V(trailer.recordSize), 4096u);
  EXPECT_EQ(V(trailer.marker), 0x12345678u);

  // Read back: the metadata comes from the trailer, the samples stop
  // before it, and frames carry the clip's time code onwards.
  PnMediaWAV in;
  auto rf = EmptyRead();
  ASSERT_EQ(in.OpenMediaFile(Path("clip.wav").c_str(), 0, nullptr, &rf, 1, 13, 0, 0), 0);
  // 1000 bytes at 4 bytes per sample frame. Had the trailer been taken for audio, this would be
  // larger.
  EXPECT_EQ(V(rf.audioLengths[0]), 250);
  EXPECT_STREQ(V(rf.metaData.reelName), "REEL7");
  auto fm = Zeroed<PnFrameMetaData>();
  // The 250 sample frames do not even fill frame 0, so the time code of frame 10 is counted on
  // from the start and does not depend on audio being there.
  ASSERT_EQ(in.ReadFrameMetaData(10, &fm), 0);
  EXPECT_EQ(V(fm.flags), kPnFrameMetaTimeCode);
  EXPECT_EQ(V(fm.timeCode), 0x10000001u);  // 01:00:00:10
  // Frame 0 at 25 fps is 1920 sample frames, more than the 250 there are:
  // the rest is silence, never the trailer's bytes.
  Bytes out(1920 * 4, 0xEE);
  // The buffer was filled with 0xEE, so the zeros checked below must have been written by the
  // read. A frame that is partly there still counts as success.
  ASSERT_EQ(ReadFrame(in, 0, 0, out), 0);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 1000), Bytes(file.begin() + 44, file.begin() + 1044));
  EXPECT_EQ(std::count(out.begin() + 1000, out.end(), 0), static_cast<long>(out.size() - 1000));
}

TEST_F(WavTest, TrackCountIsClampedAndTracksAreNamed) {
  struct Case {
    uint32_t asked, made;
  };
  // Too many tracks come down to 16, none is raised to one, and a number in range is kept.
  for (const Case c : {Case{20, 16}, Case{0, 1}, Case{3, 3}}) {
    SCOPED_TRACE(c.asked);
    // Files of the previous round would spoil the count below, and a name already taken makes the
    // create fail.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    PnMediaWAV wav;
    auto f = AudioFormat(kPnAudio16au, 16, 1, 48000.0f, c.asked);
    ASSERT_EQ(wav.CreateMediaFile("clip", nullptr, nullptr, dir_.c_str(), &f, 4, 31, 0), 0);
    // The create call writes the track count it settled on back into the caller's format: asked
    // for 20, `f` says 16 afterwards.
    EXPECT_EQ(V(f.audio.tracks), c.made);
    EXPECT_EQ(V(f.audio.bytesPerSampleFrame), 2u);
    EXPECT_STREQ(V(f.audio.name), "48kHz 16-bit PCM Mono");
    ASSERT_EQ(wav.Close(), 0);
    EXPECT_EQ(Files().size(), c.made);
    EXPECT_TRUE(Exists("clip.wav"));
    // The first track has the plain name and numbering starts at 2 with the second, so
    // "clip_A16.wav" exists just when 16 tracks were made.
    EXPECT_EQ(Exists("clip_A2.wav"), c.made > 1);
    EXPECT_EQ(Exists("clip_A16.wav"), c.made == 16);
  }
}

TEST_F(WavTest, CreateRefusesFormatsOutsideTheTable) {
  struct Case {
    const char* label;
    PnMediaWriteFormat f;
    PnErr expected;
  };
  auto bigEndian = AudioFormat(kPnAudio16au, 16, 2, 48000.0f);
  bigEndian.audio.bigEndian = 1;
  auto video = AudioFormat(kPnAudio16au, 16, 2, 48000.0f);
  video.mediaType = kPnMediaVideo;
  const Case cases[] = {
      // clang-format off
      {"44.1 kHz", AudioFormat(kPnAudio16au, 16, 2, 44100.0f), kPnErrAudioDataNotSupported},
      {"big-endian", bigEndian, kPnErrAudioDataNotSupported},
      {"bits do not match the code", AudioFormat(kPnAudio16au, 24, 2, 48000.0f), kPnErrAudioDataNotSupported},
      {"three channels", AudioFormat(kPnAudio24au, 24, 3, 48000.0f), kPnErrAudioDataNotSupported},
      {"unknown code", AudioFormat(PnFourCC("08au"), 8, 1, 48000.0f), kPnErrAudioDataNotSupported},
      {"not audio only", video, kPnErrInvalidParameter},
      // clang-format on
  };
  // Taken by copy, because the create call wants a format it may change and the table is const.
  for (Case c : cases) {
    SCOPED_TRACE(c.label);
    PnMediaWAV wav;
    EXPECT_EQ(wav.CreateMediaFile("clip", nullptr, nullptr, dir_.c_str(), &c.f, 4, 31, 0),
              c.expected);
    // Close fails when nothing is open, which shows that the refused create left the object
    // closed.
    EXPECT_EQ(wav.Close(), kPnErrFailure);  // closed
    EXPECT_TRUE(Files().empty());
  }
}

TEST_F(WavTest, FailedCreateRemovesTheFilesItMade) {
  // Takes the name that the second track needs, so the create has to fail although the first
  // track's name is free.
  WriteBytes(dir_ / "clip_A2.wav", {1, 2, 3});
  PnMediaWAV wav;
  auto f = AudioFormat(kPnAudio16au, 16, 2, 48000.0f, 2);
  EXPECT_EQ(wav.CreateMediaFile("clip", nullptr, nullptr, dir_.c_str(), &f, 4, 31, 0),
            kPnErrCreateAudioFile);
  // No "clip.wav" may stay behind: a failed create leaves no half-made clip.
  EXPECT_EQ(Files(), std::vector<std::string>{"clip_A2.wav"});
  EXPECT_EQ(ReadBytes(dir_ / "clip_A2.wav"), (Bytes{1, 2, 3}));  // not ours: untouched
}

// ---- reading back ----

struct RoundTripCase {
  // Position in the writer's own list of formats, looked up through
  // GetAudioWriteFormatDescription. Reordering that list changes which format a case covers.
  int formatIndex;
  uint32_t tracks;
};

class WavRoundTrip : public WavTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(WavRoundTrip, EveryWriteFormatReadsBack) {
  const RoundTripCase c = GetParam();
  std::unique_ptr<PnMediaFileBase> wav(new PnMediaWAV());
  auto d = Zeroed<PnAudioWriteFormatDescription>();
  ASSERT_EQ(wav->GetAudioWriteFormatDescription(c.formatIndex, &d), 0);
  auto f = AudioFormat(d.audioFormat, d.bits, d.channels, d.sampleRate, c.tracks);
  // 48000 / 25 = 1920 and 96000 / 25 = 3840. A rate other than 48000 is taken for 96000 here, so a
  // format with a third rate would need its own branch.
  const uint32_t frameSamples = d.sampleRate == 48000.0f ? 1920 : 3840;  // at 25 fps
  // Exactly one video frame of audio per block, so that block n written is frame n read. 16-bit
  // stereo at 48 kHz gives 1920 x 2 x 16 / 8 = 7680 bytes.
  const uint32_t block = frameSamples * d.channels * d.bits / 8;
  ASSERT_EQ(WriteClip(*wav, dir_.string(), f, 3, block), 0);

  auto rf = EmptyRead();
  // The same object is reused for reading once WriteClip has closed it. It gets just the clip's
  // name and folder, so the track count checked below comes from the files found.
  ASSERT_EQ(wav->OpenMediaFile("clip", 1, dir_.c_str(), &rf, 1, 13, 0, 0), 0);
  EXPECT_EQ(V(rf.mediaType), kPnMediaAudio);
  EXPECT_EQ(V(rf.audio.audioFormat), V(d.audioFormat));
  EXPECT_EQ(V(rf.audio.bits), V(d.bits));
  EXPECT_EQ(V(rf.audio.channels), V(d.channels));
  EXPECT_EQ(V(rf.audio.sampleRate), V(d.sampleRate));
  EXPECT_EQ(V(rf.audio.tracks), c.tracks);
  EXPECT_EQ(V(rf.audio.bytesPerSampleFrame), V(d.channels) * V(d.bits) / 8);
  for (uint32_t t = 0; t < c.tracks; ++t) {
    EXPECT_EQ(V(rf.audioLengths[t]), 3 * frameSamples);
    EXPECT_EQ(wav->GetTotalSamples(static_cast<int32_t>(t)), 3 * frameSamples);
    EXPECT_EQ(wav->GetTotalAudioFrames(static_cast<int32_t>(t), PnTimeBase{25000, 1000}), 3);
  }
  // One past the last track: the answer is zero frames, not an error code.
  EXPECT_EQ(wav->GetTotalAudioFrames(static_cast<int32_t>(c.tracks), PnTimeBase{25000, 1000}), 0);
  const int last = static_cast<int>(c.tracks) - 1;
  Bytes out(block);
  // The order covers three ways to read: a jump ahead to frame 1, reading on to frame 2, and a
  // jump back to frame 0.
  for (int frame : {1, -1, 0}) {  // -1 reads on after frame 1
    const int expectFrame = frame == -1 ? 2 : frame;
    ASSERT_EQ(ReadFrame(*wav, last, frame, out), 0);
    // 997 leaves 3 when divided by 7, so the samples taken step through all seven values of the
    // pattern instead of hitting the same one. The cast repeats the wrap in WriteClip.
    for (uint32_t i = 0; i < block; i += 997)
      ASSERT_EQ(out[i], static_cast<uint8_t>(last * 64 + expectFrame * 8 + i % 7))
          << frame << " " << i;
  }
  char name[kPnMediaTextChars];
  ASSERT_EQ(wav->GetAudioFileName(last, name), 0);
  EXPECT_EQ(std::string(name),
            Path(last == 0 ? "clip.wav" : "clip_A" + std::to_string(last + 1) + ".wav"));
  EXPECT_EQ(wav->Close(), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(AllFormats, WavRoundTrip,
                         ::testing::Values(RoundTripCase{0, 1}, RoundTripCase{1, 1}, RoundTripCase{2, 1},
                                           RoundTripCase{3, 1}, RoundTripCase{4, 3}, RoundTripCase{5, 3},
                                           RoundTripCase{6, 1}, RoundTripCase{7, 2}, RoundTripCase{8, 1},
                                           RoundTripCase{9, 1}, RoundTripCase{10, 1}, RoundTripCase{11, 1},
                                           RoundTripCase{12, 2}, RoundTripCase{13, 1}, RoundTripCase{14, 1},
                                           RoundTripCase{15, 16}));
// clang-format on

// A hand-made WAV file.
struct WavSpec {
  Bytes before;  // chunks between "WAVE" and "fmt "
  // Also decides which fields MakeWav writes: from 18 on the extension size, at 40 the extension
  // itself.
  uint32_t fmtSize = 16;
  uint16_t tag = 1, channels = 2, bits = 16;
  uint32_t rate = 48000;
  int align = -1;  // -1: channels x bits / 8
  // Sub-format code. It goes into the file only with a 40-byte format chunk.
  uint16_t guid = 1;
  Bytes after;  // chunks between the format and "data"
  uint32_t dataBytes = 4000;
  // Wider than the 32-bit field it fills, so that 0xFFFFFFFF can be asked for and still differ
  // from -1.
  int64_t dataSizeField = -1;  // -1: dataBytes
};

// With the defaults this is a 44-byte header and 4000 data bytes, 1000 sample frames of 16-bit
// stereo. The specs in the tests change a few fields each, so a refusal can be put down to those.
Bytes MakeWav(const WavSpec& s) {
  const uint16_t align = static_cast<uint16_t>(s.align >= 0 ? s.align : s.channels * s.bits / 8);
  // The byte rate is worked out from the align actually used, so an align forced to 0 makes the
  // byte rate 0 as well.
  Bytes fmt = Concat(
      {U16(s.tag), U16(s.channels), U32(s.rate), U32(s.rate * align), U16(align), U16(s.bits)});
  if (s.fmtSize >= 18) fmt = Concat({fmt, U16(s.fmtSize == 40 ? 22 : 0)});
  // These fields add up to the 22 bytes announced just before: 2 + 4 + 2 + 14. The speaker mask
  // stays 3 whatever the channel count.
  if (s.fmtSize == 40) fmt = Concat({fmt, U16(s.bits), U32(3), U16(s.guid), kGuidTail});
  // Changes something just for odd sizes: a 20-byte chunk has 18 bytes so far and gets two zeros.
  // Sizes 16, 18 and 40 are already exact.
  fmt.resize(s.fmtSize);
  Bytes data(s.dataBytes);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  const uint32_t sizeField =
      s.dataSizeField >= 0 ? static_cast<uint32_t>(s.dataSizeField) : s.dataBytes;
  // The body starts at "WAVE" because the RIFF size counts from there. That size is always the
  // true one, even when the data chunk's own size field is made to lie.
  Bytes body = Concat({Text("WAVE"), s.before, Text("fmt "), U32(s.fmtSize), fmt, s.after,
                       Text("data"), U32(sizeField), data});
  return Concat({Text("RIFF"), U32(static_cast<uint32_t>(body.size())), body});
}

TEST_F(WavTest, ReaderTakesOnlyTheFormatsItKnows) {
  const Bytes list = Concat({Text("LIST"), U32(4), Text("INFO")});
  const Bytes fact = Concat({Text("fact"), U32(4), U32(1000)});
  struct Case {
    const char* label;
    WavSpec spec;
    bool opens;
    // Sample frames expected; left at 0 for files that must be refused.
    int64_t frames = 0;
  };
  // Applies one change to a default spec, so each row of the table states just what sets it apart
  // from the plain file.
  auto spec = [](auto change) {
    WavSpec s;
    change(s);
    return s;
  };
  // The expected counts are data bytes over bytes per sample frame: 4000 / 4 and 6000 / 6 give
  // 1000, 4000 / 8 gives 500. The place of an extra chunk matters: "fmt " has to come first, while
  // a chunk between it and the data is skipped if it fits in the file. A data size larger than the
  // file is cut to the bytes present, but the same excess in another chunk is refused.
  const Case cases[] = {
      // clang-format off
      {"plain 16-bit", WavSpec{}, true, 1000},
      {"18-byte format chunk", spec([](WavSpec& s) { s.fmtSize = 18; }), true, 1000},
      {"extensible 24-bit", spec([](WavSpec& s) { s.fmtSize = 40, s.tag = 0xFFFE, s.bits = 24, s.dataBytes = 6000; }), true, 1000},
      {"extensible float at 96k", spec([](WavSpec& s) { s.fmtSize = 40, s.tag = 0xFFFE, s.bits = 32, s.guid = 3, s.rate = 96000; }), true, 500},
      {"data size beyond the file", spec([](WavSpec& s) { s.dataSizeField = 0xFFFFFFFF; }), true, 1000},
      {"list chunk before the format", spec([&](WavSpec& s) { s.before = list; }), false},
      {"fact chunk before the data", spec([&](WavSpec& s) { s.fmtSize = 40, s.tag = 0xFFFE, s.bits = 32, s.guid = 3, s.after = fact; }), true, 500},
      {"chunk running past the file", spec([&](WavSpec& s) { s.after = Concat({Text("junk"), U32(1u << 30)}); }), false},
      {"20-byte format chunk", spec([](WavSpec& s) { s.fmtSize = 20; }), false},
      {"float in a plain chunk", spec([](WavSpec& s) { s.tag = 3, s.bits = 32; }), false},
      {"8-bit", spec([](WavSpec& s) { s.bits = 8; }), false},
      {"24-bit in a plain chunk", spec([](WavSpec& s) { s.bits = 24, s.dataBytes = 6000; }), false},
      {"44.1 kHz", spec([](WavSpec& s) { s.rate = 44100; }), false},
      {"six channels", spec([](WavSpec& s) { s.channels = 6, s.dataBytes = 12000; }), false},
      {"block align that is no sample frame", spec([](WavSpec& s) { s.align = 0; }), false},
      {"unknown sub-format", spec([](WavSpec& s) { s.fmtSize = 40, s.tag = 0xFFFE, s.bits = 32, s.guid = 2; }), false},
      {"no samples", spec([](WavSpec& s) { s.dataBytes = 0; }), false},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteBytes(dir_ / "t.wav", MakeWav(c.spec));
    PnMediaWAV wav;
    auto rf = EmptyRead();
    const PnErr r = wav.OpenMediaFile(Path("t.wav").c_str(), 0, nullptr, &rf, 1, 13, 0, 0);
    if (!c.opens) {
      // The same error for each refusal, whichever part of the header was at fault.
      EXPECT_EQ(r, kPnErrOpenAudioFile);
      continue;
    }
    ASSERT_EQ(r, 0);
    EXPECT_EQ(V(rf.audioLengths[0]), c.frames);
    EXPECT_EQ(wav.GetTotalSamples(0), c.frames);
  }
}

TEST_F(WavTest, SearchFindsNumberedTracksWithoutTheFirstName) {
  WriteBytes(dir_ / "clip_A1.wav", MakeWav({}));
  WriteBytes(dir_ / "clip_A2.wav", MakeWav({}));
  WriteBytes(dir_ / "clip_A4.wav", MakeWav({}));  // after a gap: not part of the clip
  // There is no "clip.wav", so the plain name has to lead to "clip_A1.wav"; naming that file
  // directly must find the same two tracks.
  for (const char* name : {"clip", "clip_A1"}) {
    SCOPED_TRACE(name);
    PnMediaWAV wav;
    auto rf = EmptyRead();
    ASSERT_EQ(wav.OpenMediaFile(name, 1, dir_.c_str(), &rf, 1, 13, 0, 0), 0);
    EXPECT_EQ(V(rf.audio.tracks), 2u);
    char path[kPnMediaTextChars];
    wav.GetAudioFileName(0, path);
    EXPECT_EQ(std::string(path), Path("clip_A1.wav"));
    wav.GetAudioFileName(1, path);
    EXPECT_EQ(std::string(path), Path("clip_A2.wav"));
  }
  // A later track that does not match the first ends the clip there.
  WavSpec mono;
  mono.channels = 1;
  // Replaces the second track with a mono one while the first stays stereo.
  WriteBytes(dir_ / "clip_A2.wav", MakeWav(mono));
  PnMediaWAV wav;
  auto rf = EmptyRead();
  // The mismatch shortens the clip but does not make the open fail.
  ASSERT_EQ(wav.OpenMediaFile("clip", 1, dir_.c_str(), &rf, 1, 13, 0, 0), 0);
  EXPECT_EQ(V(rf.audio.tracks), 1u);
}

// Plain TEST: the function is static and works on numbers alone, so no folder or file is needed.
TEST(WavCadence, SampleFramesBeforeAFrame) {
  struct Case {
    uint32_t scale, rate;
    bool k96;
    int64_t frame, samples;
  };
  // At 29.97 fps a frame lasts 1601.6 samples at 48 kHz, so frames take 1602 or 1601 in a pattern
  // that comes out even at 8008 per five. Frame 7 therefore starts at 8008 + 1602 + 1601 = 11211.
  // Rates that divide evenly need no pattern: 23.976 has 2002 per frame, so frame 10 starts at
  // 20020, and 30 fps has 1600. The unknown rate shows 4004 per five frames, half the 29.97
  // figure.
  const Case cases[] = {
      // clang-format off
      {30000, 1001, false, 7, 11211},  {30000, 1001, false, 5, 8008},  {30000, 1001, true, 7, 16016 + 6407},
      {15000, 1001, false, 3, 9610},   {15000, 1001, true, 4, 25629},  {60000, 1001, false, 4, 3203},
      {60000, 1001, true, 6, 8008 + 1602}, {24000, 1001, false, 10, 20020}, {25000, 1000, true, 3, 11520},
      {25, 1, false, 3, 5760},  // the same rate in other units
      {30, 1, false, 2, 3200},  {1234, 1000, false, 5, 4004},  // an unknown rate takes the 59.94 cadence
      // clang-format on
  };
  for (const Case& c : cases)
    EXPECT_EQ(PnMediaWAV::SampleFramesBefore(c.frame, c.scale, c.rate, c.k96), c.samples)
        << c.scale << "/" << c.rate << (c.k96 ? " 96k" : " 48k") << " frame " << c.frame;
}

TEST_F(WavTest, ReadsSeekUnlessTheyFollowTheLastFrame) {
  // 16-bit stereo: every sample frame holds its own index.
  const uint32_t samples = 20000;
  Bytes data(samples * 4);
  // The index fills the left and right sample together, so the first four bytes of a read tell
  // where in the file it began.
  for (uint32_t i = 0; i < samples; ++i) std::memcpy(&data[i * 4], &i, 4);
  WriteBytes(dir_ / "t.wav", Concat({Text("RIFF"), U32(36 + samples * 4), Text("WAVE"),
                                     Text("fmt "), U32(16), U16(1), U16(2), U32(48000), U32(192000),
                                     U16(4), U16(16), Text("data"), U32(samples * 4), data}));
  PnMediaWAV wav;
  auto rf = EmptyRead();
  ASSERT_EQ(wav.OpenMediaFile(Path("t.wav").c_str(), 0, nullptr, &rf, 1, 13, 0, 0), 0);
  // Room for one sample frame, far less than a video frame. A read thus moves the file on by just
  // one, which makes reading on (11212) easy to tell from a seek to frame 8 (8008 + 4805 = 12813).
  Bytes out(4);
  const auto first = [&] { return LE32(out, 0); };
  struct Step {
    int frame;
    PnErr result;
    uint32_t sample;  // at the start of the read
  };
  // The steps depend on one another, since each read starts from the place the one before left;
  // they cannot be reordered or run alone.
  const Step steps[] = {
      {7, 0, 11211},             // seek: 8008 + 3203
      {-1, 0, 11212},            // reads on: this was frame 8
      {9, 0, 11213},             // follows frame 8: read on, no seek
      {1000, kPnErrFailure, 0},  // past the samples: fails, destination cleared
      {0, 0, 0},                 // after a failure the position is unknown: seeks
      {3, 0, 4805},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.frame);
    // A filled buffer makes the failing step prove something: its expected 0 can only be there if
    // the read cleared the destination.
    std::fill(out.begin(), out.end(), 0xAB);
    EXPECT_EQ(ReadFrame(wav, 0, s.frame, out, 30000, 1001), s.result);
    EXPECT_EQ(first(), s.sample);
  }
  // 20000 samples at 29.97: 12 whole frames (8008 per five, then 1602 + 1601).
  EXPECT_EQ(wav.GetTotalAudioFrames(0, PnTimeBase{30000, 1001}), 12);
  // Quieting the files keeps the place.
  ASSERT_EQ(wav.QuietFile(0), 0);
  // Quieting gives up the file handle, and the call with 1 brings it back.
  EXPECT_EQ(wav.GetAudioFileHandle(0), nullptr);
  ASSERT_EQ(wav.QuietFile(1), 0);
  EXPECT_NE(wav.GetAudioFileHandle(0), nullptr);
  EXPECT_EQ(ReadFrame(wav, 0, -1, out, 30000, 1001), 0);
  // The last step read sample frame 4805, so reading on gives the next one, although the file was
  // closed in between.
  EXPECT_EQ(first(), 4806u);
  // A new time base forgets the last frame.
  EXPECT_EQ(ReadFrame(wav, 0, 4, out, 25000, 1000), 0);
  EXPECT_EQ(first(), 4u * 1920);
  // Frame 5 does follow frame 4, so under an unchanged time base this would read on and give 7681.
  // The new base makes it seek to 5 x 1600 = 8000.
  EXPECT_EQ(ReadFrame(wav, 0, 5, out, 30000, 1000), 0);
  EXPECT_EQ(first(), 5u * 1600);
}

TEST_F(WavTest, OlderTrailerLayoutIsTakenIntoTheCurrentRecord) {
  // Filled by byte offset, because PnFileMetaData describes the current layout and cannot be used
  // to build the older one.
  Bytes trailer(4096, 0);
  std::memcpy(&trailer[0], U32(1).data(), 4);
  std::memcpy(&trailer[4], U32(kPnMetaReelName | kPnMetaTimeCode).data(), 4);
  std::memcpy(&trailer[24], U32(0x00000002).data(), 4);  // 02:00:00:00
  std::memcpy(&trailer[32], U32(kPnTimeCodeType25).data(), 4);
  std::memcpy(&trailer[40], U32(25000).data(), 4);
  std::memcpy(&trailer[44], U32(1000).data(), 4);
  std::memcpy(&trailer[112], "OLDREEL", 7);
  std::memcpy(&trailer[544], "a comment", 9);
  std::memcpy(&trailer[4088], U32(4096).data(), 4);
  std::memcpy(&trailer[4092], U32(0x12345678).data(), 4);
  // The trailer is simply appended; the RIFF size made by MakeWav does not count it.
  WriteBytes(dir_ / "t.wav", Concat({MakeWav({}), trailer}));
  PnMediaWAV wav;
  auto rf = EmptyRead();
  ASSERT_EQ(wav.OpenMediaFile(Path("t.wav").c_str(), 0, nullptr, &rf, 1, 13, 0, 0), 0);
  EXPECT_EQ(V(rf.audioLengths[0]), 1000);  // the trailer is no audio
  const PnFileMetaData& m = rf.metaData;
  EXPECT_EQ(V(m.flags), kPnMetaReelName | kPnMetaTimeCode);
  EXPECT_STREQ(V(m.reelName), "OLDREEL");
  EXPECT_EQ(V(m.timeCode), 2u);
  EXPECT_EQ(V(m.timeCodeType), kPnTimeCodeType25);
  EXPECT_EQ(V(m.timeCodeScale), 25000u);
  EXPECT_STREQ(V(m.hostMetaData.comment), "a comment");
  // This and the block size were not put into the trailer above, so the reader has to fill them in
  // when it converts the record.
  EXPECT_EQ(V(m.hostMetaData.version), 1);
  EXPECT_EQ(V(m.hostMetaData.blockSize), 1532);
  EXPECT_EQ(V(m.marker), 0x12345678u);
}

TEST_F(WavTest, MetadataWithoutTimeCodeAndMergesThatStayInMemory) {
  PnMediaWAV wav;
  ASSERT_EQ(WriteClip(wav, dir_.string(), AudioFormat(kPnAudio16au, 16, 1, 48000.0f), 1, 100), 0);
  EXPECT_EQ(ReadBytes(dir_ / "clip.wav").size(), 144u);  // no metadata, no trailer
  auto rf = EmptyRead();
  ASSERT_EQ(wav.OpenMediaFile("clip", 1, dir_.c_str(), &rf, 1, 13, 0, 0), 0);
  PnFrameMetaData fm;
  // Garbage beforehand, so that the zeros below show the structure is cleared even when there is
  // no time code to return.
  std::memset(&fm, 0xAB, sizeof fm);
  EXPECT_EQ(wav.ReadFrameMetaData(0, &fm), kPnErrFailure);
  EXPECT_EQ(V(fm.flags), 0u);
  EXPECT_EQ(V(fm.timeCode), 0u);

  auto incoming = Zeroed<PnFileMetaData>();
  incoming.flags = kPnMetaScene;
  std::strcpy(incoming.scene, "42");
  // The failure is about the files alone. The scene is still merged into the metadata held in
  // memory, as the read below shows.
  EXPECT_EQ(wav.WriteFileMetaData(&incoming), kPnErrFailure);  // nothing written to any file
  auto now = Zeroed<PnFileMetaData>();
  ASSERT_EQ(wav.ReadFileMetaData(&now), 0);
  EXPECT_STREQ(V(now.scene), "42");
  EXPECT_EQ(wav.Close(), 0);
  // Close does not write the merged metadata either: still 44 + 100 bytes.
  EXPECT_EQ(ReadBytes(dir_ / "clip.wav").size(), 144u);
}

TEST_F(WavTest, CountsAndNamesWhileWritingAndReading) {
  PnMediaWAV wav;
  auto f = AudioFormat(kPnAudio24au, 24, 2, 48000.0f, 2);
  ASSERT_EQ(wav.CreateMediaFile("clip", nullptr, nullptr, dir_.c_str(), &f, 4, 31, 0), 0);
  // 600 bytes are 100 sample frames of 24-bit stereo at 6 bytes each.
  Bytes block(600);
  auto w = Zeroed<PnAudioWriteFormat>();
  w.track = 1;
  w.samples = block.data();
  w.byteCount = 600;
  ASSERT_EQ(wav.WriteAudioSample(&w), 0);
  EXPECT_EQ(wav.GetTotalSamples(1), 100);  // sample frames, not bytes
  // Tracks are counted separately, so writing to track 1 leaves track 0 at zero.
  EXPECT_EQ(wav.GetTotalSamples(0), 0);
  w.track = 0;
  w.byteCount = 300;
  ASSERT_EQ(wav.WriteAudioSample(&w), 0);
  // Two tracks were made, so 2 is the first index out of range.
  w.track = 2;
  EXPECT_EQ(wav.WriteAudioSample(&w), kPnErrInvalidParameter);
  char text[kPnMediaTextChars];
  EXPECT_EQ(wav.GetAudioChannelDescription(0, 0, text), kPnErrInvalidParameter);  // not reading
  // The text is set even though the call was refused, so a caller that shows it has something
  // readable.
  EXPECT_STREQ(text, "Unknown");
  ASSERT_EQ(wav.Close(), 0);

  auto rf = EmptyRead();
  ASSERT_EQ(wav.OpenMediaFile("clip", 1, dir_.c_str(), &rf, 1, 13, 0, 0), 0);
  // Stereo adds no word to the name, while a mono track's name ends in "Mono".
  EXPECT_STREQ(V(rf.audio.name), "48kHz 24-bit PCM");
  // The wide overload has to give the same kind of text as the narrow one used for the other
  // channel.
  wchar_t wide[kPnMediaTextChars];
  EXPECT_EQ(wav.GetAudioChannelDescription(1, 0, wide), 0);
  EXPECT_EQ(std::wstring(wide), L"Stereo (Left)");
  EXPECT_EQ(wav.GetAudioChannelDescription(1, 1, text), 0);
  EXPECT_STREQ(text, "Stereo (Right)");
  EXPECT_EQ(wav.GetAudioChannelDescription(2, 0, text), kPnErrInvalidParameter);
  // The counts taken while writing come back from the files: 100 for track 1, and 300 / 6 = 50 for
  // track 0.
  EXPECT_EQ(wav.GetTotalSamples(1), 100);
  EXPECT_EQ(wav.GetTotalSamples(0), 50);
  wav.GetVideoFileName(text);
  EXPECT_STREQ(text, "None");
}

TEST_F(WavTest, DeletesReportWhatTheyDid) {
  PnMediaWAV wav;
  EXPECT_EQ(wav.DeleteLastCreateFile(), kPnErrFailure);  // nothing to delete
  ASSERT_EQ(WriteClip(wav, dir_.string(), AudioFormat(kPnAudio16au, 16, 2, 48000.0f, 3), 1, 400),
            0);
  EXPECT_EQ(Files().size(), 3u);
  auto rf = EmptyRead();
  ASSERT_EQ(wav.OpenMediaFile("clip", 1, dir_.c_str(), &rf, 1, 13, 0, 0), 0);
  // Refused while the clip is open, and the files must still be there afterwards.
  EXPECT_EQ(wav.DeleteLastOpenFile(), kPnErrFailure);  // open
  EXPECT_EQ(Files().size(), 3u);
  ASSERT_EQ(wav.Close(), 0);
  // The names outlive Close, which is what makes the delete possible here; it takes the files of
  // all three tracks.
  EXPECT_EQ(wav.DeleteLastOpenFile(), 0);
  EXPECT_TRUE(Files().empty());
  EXPECT_EQ(wav.DeleteLastOpenFile(), kPnErrFailure);  // the names are gone
}

}  // namespace
