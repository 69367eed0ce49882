// The card output stream against the software card: its format list,
// activation and the claim on the card, the format it programs, and what
// its transfers carry frame by frame.
#include <unistd.h>

#include <cmath>
#include <numeric>
#include <string>

#include "card_stream_fixture.h"
#include "device/qmx2_enum_strings.h"
#include "foundation/util_time.h"

namespace card_stream {
namespace {

// The output formats in the stream's order: the display name of each
// row's format and the rate of the records it takes (0: never listed).
struct FormatCase {
  const char* name;
  double rate;
};
// The position in this table is the row number in CAvStreamQmx2::FormatTable, so entries must stay
// in that order. A row left out at the end would have a null name and fail the name check.
const FormatCase kFormatTable[CAvStreamQmx2::kFormatTableRows] = {
    // clang-format off
    {"1080i 50.00", 25},       {"1080i 50.00", 25},       {"1080i 50.00", 25},
    {"1080i 59.94", 29.97},    {"1080i 59.94", 29.97},    {"1080i 59.94", 29.97},
    {"1080i 60.00", 30},       {"1080i 60.00", 30},       {"1080i 60.00", 30},
    {"720p 59.94", 59.94},     {"720p 59.94", 29.97},     {"720p 59.94", 23.976},
    {"720p 60.00", 60},        {"720p 60.00", 24},        {"1080psf 23.98", 23.976},
    {"1080psf 24.00", 24},     {"1080p 29.97", 0},        {"1080p 30.00", 0},
    {"1080p 25.00", 0},        {"1080p 23.98", 0},        {"1080p 24.00", 0},
    {"1080p 2K 23.98", 0},     {"1080p 2K 24.00", 0},     {"1080psf 2K 23.98", 23.976},
    {"1080psf 2K 24.00", 24},  {"720p 50", 50},           {"1080p 50.00b", 50},
    {"1080p 59.94b", 59.94},   {"1080p 60.00b", 60},      {"720p 23.98", 23.976},
    {"720p 50", 25},           {"1080p 50.00a", 50},      {"1080p 59.94a", 59.94},
    {"1080p 60.00a", 60},      {"525 59.94", 29.97},      {"525 59.94", 29.97},
    {"625 50.00", 25},         {"625 50.00", 25},         {"1556psf 2K 14.98", 14.985},
    {"1556psf 2K 15.00", 15},  {"525 23.98", 23.976},
    // clang-format on
};

using CardStream = CardStreamTest;

// Builds the expected list from the table and the board's abilities, then compares it with the
// stream's list position by position, which checks the order as well as the content.
TEST_F(CardStream, ListsTheFormatsTheBoardCanShowInTableOrder) {
  OpenOn(BOARD_ID_TAVI3);
  // Each row's format code is the one its name says.
  std::vector<int> listable;
  for (int row = 0; row < CAvStreamQmx2::kFormatTableRows; ++row) {
    const QMX2VideoFormat format = CAvStreamQmx2::FormatTable[row].format;
    EXPECT_STREQ(QMX2VideoFormatStrings[format], kFormatTable[row].name) << "row " << row;
    // Rows with rate 0 still have their name checked above, but never enter the expected list.
    // What is stored is the row number, so list index i stands for table row listable[i].
    if (kFormatTable[row].rate > 0 && QMX2BoardCanDoVideoFormat(BOARD_ID_TAVI3, format))
      listable.push_back(row);
  }
  // The counts must agree before the loop, because an index past the end is taken to the last
  // entry and a short list would be compared with the wrong rows.
  ASSERT_EQ(stream_.QueryFormatCount(), static_cast<int>(listable.size()));
  // Keeps the comparison from passing on a nearly empty list, and guarantees that listable.back()
  // below has an element to return.
  ASSERT_GT(listable.size(), 20u);
  for (size_t i = 0; i < listable.size(); ++i) {
    const int index = static_cast<int>(i);
    const CAvStreamQmx2::FormatRow& row = CAvStreamQmx2::FormatTable[listable[i]];
    // The table holds rounded rates: 30000/1001 is 29.97003, which is within 0.001 of 29.97. The
    // tolerance still tells 23.976 from 24.
    EXPECT_NEAR(stream_.QueryFrameRate(index), kFormatTable[listable[i]].rate, 0.001)
        << kFormatTable[listable[i]].name;
    EXPECT_EQ(stream_.QueryXResolution(index), row.width);
    EXPECT_EQ(stream_.QueryYResolution(index), row.height);
    EXPECT_EQ(stream_.QueryInterlaced(index), row.scan);
  }
  // Indices outside the list are taken to its ends.
  EXPECT_EQ(stream_.QueryXResolution(999), CAvStreamQmx2::FormatTable[listable.back()].width);
  // A negative index goes to the front of the list, as 999 goes to its back.
  EXPECT_EQ(stream_.ConvertFormat(-7), 0);
}

TEST_F(CardStream, NamesFormatsBySignalRateAndBoardsByTheirMaker) {
  OpenOn(BOARD_ID_TAVI3);
  // Turns a table row into the stream's name for it by searching the list for the first entry with
  // the same width, record rate and wide flag. Height and scan are not compared, so rows that
  // agree in those three give the name of the first one listed.
  auto name = [&](int row) {
    for (int i = 0; i < stream_.QueryFormatCount(); ++i) {
      if (stream_.QueryXResolution(i) == CAvStreamQmx2::FormatTable[row].width &&
          std::abs(stream_.QueryFrameRate(i) - kFormatTable[row].rate) < 0.001 &&
          stream_.QueryWide(i) == (CAvStreamQmx2::FormatTable[row].wide != 0)) {
        // Must start as an empty string, since QueryFormatName adds to the text already in the
        // buffer.
        char text[64] = "";
        stream_.QueryFormatName(text, sizeof text, i);
        return std::string(text);
      }
    }
    return std::string("(not listed)");
  };
  EXPECT_EQ(name(11), "1280x720p @ 59.94");  // three and two: the signal's rate
  // Row 10 takes 29.97 records and shows each twice: 2 x 29.97 = 59.94. Row 11 above averages two
  // and a half showings: 2.5 x 23.976 = 59.94.
  EXPECT_EQ(name(10), "1280x720p @ 59.94");
  // An interlaced format is named by its frame rate, 29.97, although the card's own name for it
  // counts 59.94 fields.
  EXPECT_EQ(name(3), "1920x1080i @ 29.97");
  EXPECT_EQ(name(35), "720x486i @ 29.97 Wide");

  char text[64] = "already ";
  stream_.QueryFormatName(text, sizeof text, 0);
  EXPECT_EQ(std::string(text), "already 1920x1080i @ 25.00");  // appended

  // The buffer still holds the format name from above, so the exact match also shows that
  // QueryName replaces the text where QueryFormatName appends.
  stream_.QueryName(text, sizeof text);
  EXPECT_STREQ(text, "Tavi 3  0");
  // Starting at -1 makes an output that was never written fail the checks, including the one that
  // expects 0.
  int type = -1, id = -1, third = -1, firmware = -1;
  stream_.QueryIdentifiers(&type, &id, &third, &firmware);
  EXPECT_EQ(type, BOARDTYPE_QORTAVI);
  EXPECT_EQ(id, static_cast<int>(BOARD_ID_TAVI3));
  EXPECT_EQ(third, 0);
}

// The format the card is set to for a sequence: the closest listed one,
// and its progressive partner when segmented frames are switched off.
struct ProgramCase {
  const char* what;
  // The frame rate is scale divided by size, which keeps the fractional rates exact: 24000/1001 is
  // 23.976.
  int width, height, scale, size, fieldType;
  // The expected card format before and after kGeneralDisableSegmentedFrames is flipped. The two
  // are equal where the format has no progressive partner to change to, as with 720p.
  QMX2VideoFormat plain, withoutSegments;
  // The largest number of showings one record can need: at 720p 59.94 a 29.97 record takes 2, and
  // a 23.976 record takes up to 3 in its three and two cadence.
  int cacheSpace;
};
// Progressive 25 is expected as 1080i 50.00 because the 1080p 25.00 row is never listed. It is
// reached only through the substitution, as are the other 1080p partners.
const ProgramCase kProgramCases[] = {
    {"1080p 25", 1920, 1080, 25, 1, 0, QMX2_FORMAT_1080i_5000, QMX2_FORMAT_1080p_2500, 1},
    {"1080i 29.97", 1920, 1080, 30000, 1001, 1, QMX2_FORMAT_1080i_5994, QMX2_FORMAT_1080p_2997, 1},
    {"1080 23.976", 1920, 1080, 24000, 1001, 0, QMX2_FORMAT_1080psf_2398, QMX2_FORMAT_1080p_2398,
     1},
    {"1080 24", 1920, 1080, 24, 1, 0, QMX2_FORMAT_1080psf_2400, QMX2_FORMAT_1080p_2400, 1},
    {"720p 59.94", 1280, 720, 60000, 1001, 0, QMX2_FORMAT_720p_5994, QMX2_FORMAT_720p_5994, 1},
    {"720p 29.97", 1280, 720, 30000, 1001, 0, QMX2_FORMAT_720p_5994, QMX2_FORMAT_720p_5994, 2},
    {"720p 23.976", 1280, 720, 24000, 1001, 0, QMX2_FORMAT_720p_5994, QMX2_FORMAT_720p_5994, 3},
    {"NTSC", 720, 486, 30000, 1001, 2, QMX2_FORMAT_525_5994, QMX2_FORMAT_525_5994, 1},
    {"PAL DV", 720, 576, 25, 1, 2, QMX2_FORMAT_625_5000, QMX2_FORMAT_625_5000, 1},
};

TEST_F(CardStream, ProgramsTheClosestFormatWithTheProgressiveSubstitutions) {
  OpenOn(BOARD_ID_TAVI3);
  for (const ProgramCase& c : kProgramCases) {
    SCOPED_TRACE(c.what);
    Sequence(c.width, c.height, c.scale, c.size, c.fieldType);
    ASSERT_TRUE(stream_.Update());
    EXPECT_EQ(CardFormat(), c.plain);
    EXPECT_EQ(stream_.QueryCacheSpaceNeeded(), c.cacheSpace);
    // The flip alone leaves the card as it was programmed; the Update that follows applies it.
    prefs_.FlipGeneral(kGeneralDisableSegmentedFrames);
    ASSERT_TRUE(stream_.Update());
    EXPECT_EQ(CardFormat(), c.withoutSegments);
    // Flips the setting back so the next case starts from the plain format. That case's own Update
    // programs the card again.
    prefs_.FlipGeneral(kGeneralDisableSegmentedFrames);
  }
}

TEST_F(CardStream, ActivationClaimsTheCardForTheHostProcessAndDeactivationGivesItBack) {
  OpenOn(BOARD_ID_TAVI3);
  Sequence(1920, 1080, 30000, 1001, 1);
  // With segmented frames off, the 1080i 59.94 choice becomes 1080p 29.97, so the format check
  // below also covers the substitution on the activation path.
  prefs_.FlipGeneral(kGeneralDisableSegmentedFrames);
  ASSERT_TRUE(stream_.Activate());
  const cardsim::StreamOwner owner = cardsim::GetStreamOwner(board_);
  EXPECT_EQ(owner.applicationCode, 0x5050726Fu);  // 'PPro'
  EXPECT_EQ(owner.processId, ::getpid());
  EXPECT_EQ(CardFormat(), QMX2_FORMAT_1080p_2997);
  // The mask selects bits 31 and 29, and both must be set. After Deactivate the same two must be
  // clear, while other bits of the register are left out of the check.
  EXPECT_EQ(cardsim::GetRegister(board_, 10022) & 0xA0000000u, 0xA0000000u)
      << "every-frame tasks run while the player holds the card";

  stream_.Deactivate();
  EXPECT_EQ(cardsim::GetStreamOwner(board_).processId, 0);
  EXPECT_EQ(cardsim::GetRegister(board_, 10022) & 0xA0000000u, 0u);
}

TEST_F(CardStream, ACardHeldByAnotherApplicationIsNotTaken) {
  OpenOn(BOARD_ID_TAVI3);
  Sequence(1920, 1080, 25, 1, 0);
  CQMX2Card other(0, false, 0xCE, nullptr);
  // The other claim has to be in place before Activate, which must then fail and leave it alone.
  ASSERT_TRUE(other.AcquireStreamForApplication(0x43415054, 4242));  // 'CAPT'
  // Sets bit 31 without bit 29, a value that differs from both what activation sets and what
  // deactivation leaves. A write of either kind by the stream would show in the final comparison.
  cardsim::SetRegister(board_, 10022, 0x80000000u);

  EXPECT_FALSE(stream_.Activate());
  // The other holder keeps the card and its every-frame tasks, also when
  // the player later deactivates the stream that never held it.
  stream_.Deactivate();
  stream_.Close();
  const cardsim::StreamOwner owner = cardsim::GetStreamOwner(board_);
  EXPECT_EQ(owner.applicationCode, 0x43415054u);
  EXPECT_EQ(owner.processId, 4242);
  EXPECT_EQ(cardsim::GetRegister(board_, 10022), 0x80000000u);
  // Releases with the same code and process id that made the claim.
  other.ReleaseStreamForApplication(0x43415054, 4242);
}

TEST_F(CardStream, AFormatTheCardRefusesFailsActivationAndReleasesTheClaim) {
  OpenOn(BOARD_ID_TAVI3);
  Sequence(1920, 1080, 25, 1, 0);
  // Update programs the format; the second programming, after the claim,
  // fails.
  ASSERT_TRUE(stream_.Update());
  // The last two arguments set how long the failure lasts and how many writes pass first: -1 is
  // without limit, and 0 starts at the very next write.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, 0xE00002C2, -1, 0);
  EXPECT_FALSE(stream_.Update());
  cardsim::ClearFailures();

  // Fail the video-format writes of Activate only once it holds the card.
  const size_t before = cardsim::CallsOf(CARDSIM_METHOD_WRITE_REGISTER, board_).size();
  ASSERT_TRUE(stream_.Update());
  // Measures the writes of one Update instead of fixing a number, so the failure point below moves
  // along when programming a format takes more or fewer register writes.
  const size_t perUpdate = cardsim::CallsOf(CARDSIM_METHOD_WRITE_REGISTER, board_).size() - before;
  ASSERT_GT(perUpdate, 0u);
  // Update's writes pass; the claim, the every-frame word and register 1
  // follow; from then on every write fails.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_WRITE_REGISTER, 0xE00002C2, -1,
                         static_cast<int>(perUpdate) + 2);
  EXPECT_FALSE(stream_.Activate());
  cardsim::ClearFailures();
  EXPECT_EQ(cardsim::GetStreamOwner(board_).processId, 0) << "the claim was given back";
}

TEST_F(CardStream, TransfersCarryConsecutiveRecordsWithTheirPicturesAndSound) {
  OpenOn(BOARD_ID_TAVI3);
  Sequence(1920, 1080, 30000, 1001, 1);
  ASSERT_TRUE(stream_.Activate());
  // The engine's share of sound per frame at 29.97: 1601.6 samples, five
  // frames making 8008.
  std::vector<std::unique_ptr<CPlayRec>> records;
  std::vector<int> samples;
  for (unsigned k = 0; k < 10; ++k) {
    // Multiplying before the integer division makes the counts follow the exact running total:
    // 1601, 1602, 1601, 1602, 1602, which add up to 8008. Rounding each frame by itself would
    // drift.
    samples.push_back(static_cast<int>((k + 1) * 8008 / 5 - k * 8008 / 5));
    records.push_back(Record(200 + k, samples.back()));
  }
  const std::vector<Shown> shown = Play(records);
  // The loops below index shown and records together, so a missing or extra transfer has to end
  // the test here.
  ASSERT_EQ(shown.size(), records.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i].user, 200 + i);
    EXPECT_EQ(shown[i].firstWord, Mark(200 + static_cast<unsigned>(i), 0));
    // Each line takes 5120 bytes, and 1080 x 5120 = 5529600.
    EXPECT_EQ(shown[i].videoBytes, 5529600u);  // 1080 lines of 10-bit 4:2:2
    CUtilAudio* audio = records[i]->QueryAudio();
    // Has to stop the test on a mismatch, because memcmp below reads the transferred length from
    // both buffers.
    ASSERT_EQ(shown[i].audio.size(), static_cast<size_t>(audio->QueryInUseSize()));
    EXPECT_EQ(0, std::memcmp(shown[i].audio.data(), audio->QueryBuffer(), shown[i].audio.size()));
    EXPECT_TRUE(shown[i].lut.empty());
  }
  // Ten frames make two groups of five. Each must carry exactly 8008 sample frames, although
  // single frames differ by one.
  for (size_t first = 0; first < shown.size(); first += 5) {
    size_t bytes = 0;
    for (size_t i = first; i < first + 5; ++i) bytes += shown[i].audio.size();
    EXPECT_EQ(bytes, 8008u * CUtilAudio::kSliceFrameBytes);
  }
  // The card was told to play 8 channels at 48 kHz.
  unsigned channels = 0;
  // Reads the setting back through a card object of its own, so the answer comes from the card and
  // not from the stream.
  CQMX2Card card(0, false, 0xCE, nullptr);
  card.GetNumberAudioChannels(&channels, QMX2_CHANNEL1);
  EXPECT_EQ(channels, 8u);
  stream_.Deactivate();
}

// Formats whose records show more than once: each record's sound is split
// over its showings in whole sample frames, the last taking the rest.
struct CadenceCase {
  const char* what;
  int scale, size;
  // One entry per record, giving how many output frames it fills. The length of the list also
  // decides how many records are played.
  std::vector<int> showings;
};

TEST_F(CardStream, RepeatsRecordsByTheCadenceOfTheFormat) {
  OpenOn(BOARD_ID_TAVI3);
  // The format runs at 59.94 in all three cases. A 23.976 record lasts two and a half output
  // frames, hence 3 and 2 in turn.
  const CadenceCase cases[] = {
      {"720p at 23.976", 24000, 1001, {3, 2, 3, 2, 3, 2}},
      {"720p at 29.97", 30000, 1001, {2, 2, 2, 2, 2, 2}},
      {"720p at 59.94", 60000, 1001, {1, 1, 1, 1, 1, 1}},
  };
  for (const CadenceCase& c : cases) {
    SCOPED_TRACE(c.what);
    Sequence(1280, 720, c.scale, c.size);
    ASSERT_TRUE(stream_.Update());
    std::vector<std::unique_ptr<CPlayRec>> records;
    // Samples at 48 kHz for one record: 2002 at 23.976, 1601.6 at 29.97 and 800.8 at 59.94.
    const double perRecord = 48000.0 * c.size / c.scale;
    for (unsigned k = 0; k < c.showings.size(); ++k) {
      // Both ends of the record are cut to whole samples before subtracting, so the fractions
      // carry over: at 59.94 the first record gets 800 and the second 801.
      const int samples = static_cast<int>((k + 1) * perRecord) - static_cast<int>(k * perRecord);
      records.push_back(Record(k, samples));
    }
    const std::vector<Shown> shown = Play(records);
    // For 23.976 this is 3 + 2 + 3 + 2 + 3 + 2 = 15 transfers. It must hold before the loops
    // below, which index shown up to that sum.
    ASSERT_EQ(shown.size(),
              static_cast<size_t>(std::accumulate(c.showings.begin(), c.showings.end(), 0)));
    // Runs on through all transfers and is not reset per record, so the showings must follow one
    // another without a gap.
    size_t at = 0;
    for (size_t k = 0; k < records.size(); ++k) {
      size_t bytes = 0;
      for (int n = 0; n < c.showings[k]; ++n, ++at) {
        EXPECT_EQ(shown[at].user, k) << "showing " << at;
        // A cut inside a sample frame would shift the channels. The 2002 samples of a 23.976
        // record do not divide by three, so its showings cannot all be equal.
        EXPECT_EQ(shown[at].audio.size() % CUtilAudio::kSliceFrameBytes, 0u);
        bytes += shown[at].audio.size();
      }
      // Whatever the split, the showings together carry the record's sound once, with nothing lost
      // or repeated.
      EXPECT_EQ(bytes, static_cast<size_t>(records[k]->QueryAudio()->QueryInUseSize()));
    }
  }
}

TEST_F(CardStream, AColourEffectSendsItsLutWithTheFrame) {
  OpenOn(BOARD_ID_TAVI3);
  Sequence(1920, 1080, 25, 1, 0);
  ASSERT_TRUE(stream_.Update());
  std::vector<std::unique_ptr<CPlayRec>> records;
  records.push_back(Record(1));
  records.push_back(Record(2));
  auto* lut = new CUtilLut();
  lut->Open();
  lut->Reset();
  float invert[] = {0, 100};
  lut->ApplyInvert(invert);
  records[1]->SetLut(lut);
  // Sized in 32-bit words, while BuildQorLut is given the same size in bytes.
  std::vector<uint32_t> expected(CUtilLut::kQorLutBytes / 4);
  lut->BuildQorLut(expected.data(), CUtilLut::kQorLutBytes);

  const std::vector<Shown> shown = Play(records);
  ASSERT_EQ(shown.size(), 2u);
  // The record without an effect goes out in the same run, which shows that the table belongs to a
  // single frame and not to the whole stream.
  EXPECT_TRUE(shown[0].lut.empty());
  EXPECT_EQ(shown[1].lut, expected);
  // The picture goes through the LUT: its routing differs.
  EXPECT_NE(shown[0].routing, shown[1].routing);
}

TEST_F(CardStream, LowBandwidthSendsThreeQuartersOfEachFrame) {
  OpenOn(BOARD_ID_TAVI3);
  Sequence(1920, 1080, 25, 1, 0);
  ASSERT_TRUE(stream_.Update());
  std::vector<std::unique_ptr<CPlayRec>> records;
  records.push_back(Record(1));
  stream_.SetLowBandwidth(true);
  const std::vector<Shown> shown = Play(records);
  // Switched off before the ASSERT below, which could leave the test early.
  stream_.SetLowBandwidth(false);
  ASSERT_EQ(shown.size(), 1u);
  // Three quarters of the normal 5529600 bytes, or 1080 lines of 3840 bytes, which is two bytes
  // per pixel.
  EXPECT_EQ(shown[0].videoBytes, 4147200u);
}

TEST_F(CardStream, StereoscopicOutputSendsEachEyeOnItsOwnRing) {
  OpenOn(BOARD_ID_TAVI3);
  // Set before Activate, so that the stream is already stereoscopic when it claims and programs
  // the card.
  prefs_.SetCard(kCardSharedOutput, kSharedOutputStereo3d);
  Sequence(1920, 1080, 30000, 1001, 1);
  ASSERT_TRUE(stream_.Activate());
  std::vector<std::unique_ptr<CPlayRec>> records;
  records.push_back(Record(7, 1601, true));
  records.push_back(Record(8, 1602, false));  // one picture: both eyes see it
  std::vector<Shown> second;
  const std::vector<Shown> first = Play(records, &second);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(first[0].firstWord, Mark(7, 0));
  // The second argument of Mark is the eye. Record 7 has two pictures, so the second ring must
  // carry mark 1, whereas record 8 repeats mark 0 on both rings.
  EXPECT_EQ(second[0].firstWord, Mark(7, 1));
  EXPECT_EQ(first[1].firstWord, Mark(8, 0));
  EXPECT_EQ(second[1].firstWord, Mark(8, 0));
  // Sound travels with the first ring only; the second must stay silent even when it carries a
  // picture of its own.
  EXPECT_EQ(first[0].audio.size(), 1601u * CUtilAudio::kSliceFrameBytes);
  EXPECT_TRUE(second[0].audio.empty());
  EXPECT_TRUE(second[1].audio.empty());
  stream_.Deactivate();
}

TEST_F(CardStream, ADrainingStopWaitsForTheRingAndReportsTheLastFrame) {
  OpenOn(BOARD_ID_TAVI3);
  Sequence(1920, 1080, 25, 1, 0);
  stream_.Reset();
  // The record is a temporary that is destroyed at the end of this statement, so Cache has to be
  // done with it by the time it returns.
  for (unsigned k = 0; k < 4; ++k) stream_.Cache(Record(40 + k).get());
  stream_.Play();
  CUtilTime time;
  time.SetTime(0, 1000);
  // The records are numbered 40 to 43, so a complete drain ends on 43.
  EXPECT_EQ(stream_.Stop(true, &time), 43u);
  EXPECT_EQ(time.QueryTime(), 43000);
  const cardsim::CarouselChannelView ring = cardsim::GetCarouselChannel(board_, 0);
  // All four frames were processed before the ring stopped, so the stop did not cut off the queue.
  EXPECT_EQ(ring.processed, 4u);
  EXPECT_EQ(ring.state, cardsim::kCarouselStopped);
}

TEST_F(CardStream, ADrainingStopGivesUpOnARingThatDoesNotMove) {
  OpenOn(BOARD_ID_TAVI3);
  Sequence(1920, 1080, 25, 1, 0);
  stream_.Reset();
  for (unsigned k = 0; k < 4; ++k) stream_.Cache(Record(k).get());
  // Never started: the level stays where it is.
  const uint64_t before = cardsim::FramesStepped(board_);
  // Play is not called, so the wait can end only through the stall limit. The null time shows that
  // a caller may stop without asking for the last frame's time.
  stream_.Stop(true, nullptr);
  // One vertical per poll until the stall limit, then the stop's own two.
  EXPECT_EQ(cardsim::FramesStepped(board_) - before, CAvStreamQmx2::kDrainStallPolls + 2);
  EXPECT_EQ(cardsim::GetCarouselChannel(board_, 0).state, cardsim::kCarouselStopped);
}

TEST_F(CardStream, FreeRoomNeverWrapsWhenTheLevelExceedsTheRing) {
  OpenOn(BOARD_ID_TAVI3);
  Sequence(1920, 1080, 25, 1, 0);
  stream_.Reset();
  // None of the expected results is 99, so a value the call fails to write is noticed.
  unsigned free = 99, dropped = 99, processed = 99, ring = 99;
  ASSERT_EQ(stream_.QueryAvailableFrames(&free, &dropped, &processed, &ring), 0);
  EXPECT_EQ(ring, 10u);
  EXPECT_EQ(free, 10u);
  // A driver that counts more frames waiting than the ring holds.
  cardsim::SetCarouselStatusHook(board_, [](uint32_t, uint8_t* status) {
    // A plain unsigned 10 - 12 would give 4294967294 free frames and invite the caller to keep
    // filling a full ring. The result has to be held at 0.
    const uint32_t level = 12;
    std::memcpy(status + 60, &level, 4);
  });
  ASSERT_EQ(stream_.QueryAvailableFrames(&free, nullptr, nullptr, &ring), 0);
  EXPECT_EQ(free, 0u);
  EXPECT_EQ(ring, 10u);
  // Removes the false level first, so that the last check depends on the failing status call
  // alone.
  cardsim::SetCarouselStatusHook(board_, nullptr);
  // Without a readable status nothing is room.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_CAROUSEL_STATUS, 0xE00002C2);
  EXPECT_EQ(stream_.QueryAvailableFrames(&free, nullptr, nullptr, &ring), -1);
  EXPECT_EQ(free, 0u);
}

TEST_F(CardStream, LayoutsFollowTheBoardTheScalerAndTheColourConversionSetting) {
  OpenOn(BOARD_ID_TAVI3);
  Sequence(1920, 1080, 25, 1, 0);
  ASSERT_TRUE(stream_.Update());
  // 1440 and 1280 wide 8-bit frames on a 1920 format go through the
  // compression scaler: one layout, top row first.
  EXPECT_EQ(stream_.FormatSubstitution(QMX2_FBF_8BIT_YCBCR, 1440, 1080), QMX2_FBF_8BIT_HDV);
  EXPECT_EQ(stream_.FormatSubstitution(QMX2_FBF_8BIT_YCBCR, 1280, 1080), QMX2_FBF_8BIT_DVCPRO);
  EXPECT_EQ(stream_.QueryLayoutCount(1440, 1080), 1);
  // The layout offered to the caller is ordinary 8-bit YCbCr, even though FormatSubstitution maps
  // this size to the HDV format.
  EXPECT_EQ(stream_.QueryLayoutFormat(0, 1440, 1080), QMX2_FBF_8BIT_YCBCR);
  EXPECT_FALSE(stream_.QuerySupportsBottomToTop(0, 1440, 1080));
  EXPECT_FALSE(stream_.QuerySupportsRgb(1440, 1080));
  bool scaled = false;
  EXPECT_TRUE(stream_.QueryScale(1440, 1080, 1920, 1080, &scaled));
  EXPECT_TRUE(scaled);
  // A width of 1000 has no compressed format to match. The flag is still true from the call
  // before, so this also checks that a refusal resets it.
  EXPECT_FALSE(stream_.QueryScale(1000, 1080, 1920, 1080, &scaled));
  EXPECT_FALSE(scaled);

  const int layouts = stream_.QueryLayoutCount(1920, 1080);
  bool anyRgb = false;
  for (int i = 0; i < layouts; ++i) {
    const int format = stream_.QueryLayoutFormat(i, 1920, 1080);
    EXPECT_TRUE(QMX2BoardCanDoFrameBufferFormat(BOARD_ID_TAVI3, QMX2FrameBufferFormat(format)));
    // The two compressed formats belong to the scaled widths and must not be offered for a full
    // 1920 frame.
    EXPECT_NE(format, QMX2_FBF_8BIT_DVCPRO);
    EXPECT_NE(format, QMX2_FBF_8BIT_HDV);
    anyRgb = anyRgb || stream_.IsFrameBufferFormatRGB(format);
  }
  EXPECT_TRUE(anyRgb);
  EXPECT_TRUE(stream_.QuerySupportsRgb(1920, 1080));
  // The 10-bit format packs 6 pixels into 16 bytes: 1920 / 6 x 16 = 5120.
  EXPECT_EQ(stream_.QueryLayoutPitch(QMX2_FBF_10BIT_YCBCR, 1920, 1080), 5120);
  EXPECT_EQ(stream_.QueryLayoutPitch(QMX2_FBF_ARGB, 1920, 1080), 1920 * 4);

  // No Update follows, so the layout queries must heed the setting straight away. The loop asks
  // for the count again because the earlier one included RGB layouts.
  prefs_.SetCard(kCardColorConversion, 1);  // software: YCbCr layouts only
  for (int i = 0; i < stream_.QueryLayoutCount(1920, 1080); ++i)
    EXPECT_FALSE(stream_.IsFrameBufferFormatRGB(stream_.QueryLayoutFormat(i, 1920, 1080)));
}

}  // namespace
}  // namespace card_stream
