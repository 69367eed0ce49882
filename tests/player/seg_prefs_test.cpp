// The player's settings record as the host stores it: its bytes, the
// block around it, and what a stored block must be to be taken back.
#include "player/seg_prefs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Puts the word together lowest byte first, so the result does not depend on the machine's byte
// order. The top byte is widened before its shift because 0x80 or more shifted by 24 does not fit
// in an int. There is no bounds check: at + 3 must lie inside the block.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

std::vector<uint8_t> Serialized(CSegPrefs& prefs) {
  // The 0xEE fill exposes any byte that Serialize leaves unwritten when a test then expects zero
  // there.
  std::vector<uint8_t> block(CSegPrefs::kSerializationSize, 0xEE);
  // The result counts the 324 bytes of the record, not the 4096 of the block.
  EXPECT_EQ(prefs.Serialize(block.data(), int(block.size())), 324);
  return block;
}

TEST(SegPrefs, DefaultsAreTheMagicTheSizeAndByteEightInAZeroBlock) {
  CSegPrefs prefs;
  prefs.SetCard(kCardSharedOutput, 3);  // anything set before is cleared
  prefs.SetDefault(nullptr, nullptr);
  EXPECT_EQ(prefs.QuerySerializationSize(), 4096);
  const std::vector<uint8_t> block = Serialized(prefs);
  EXPECT_EQ(Le32(block, 0), 0x40200001u);
  EXPECT_EQ(Le32(block, 4), 324u);
  EXPECT_EQ(block[8], 1);
  // Runs past the record's end at 324 to the end of the block, so the padding has to be zeroed
  // too.
  for (size_t i = 9; i < block.size(); ++i) ASSERT_EQ(block[i], 0) << "byte " << i;
}

TEST(SegPrefs, EveryFieldLandsAtItsByteAndComesBack) {
  CSegPrefs prefs;
  prefs.SetDefault(nullptr, nullptr);
  prefs.SetCardCurrent(2);
  prefs.SetCard(kCardAudioDevice, 1);
  prefs.SetCard(63, -7);
  prefs.FlipOverlay(kOverlayTimecode);
  prefs.FlipOverlay(16);
  prefs.FlipGeneral(kGeneralMonitorLevelPlus6dB);
  prefs.FlipGeneral(18);
  const std::vector<uint8_t> block = Serialized(prefs);
  // The offsets follow from the record's layout: 64 card words from 16 end at 272, 17 overlay
  // bytes end at 289, 16 force render bytes end at 305, and 19 general bytes end at 324.
  EXPECT_EQ(Le32(block, 12), 2u);
  EXPECT_EQ(Le32(block, 16 + 4 * 10), 1u);
  // The last card slot, at 16 + 252 = 268, just before the overlays. A negative value is kept as
  // its two's complement, here 0xFFFFFFF9.
  EXPECT_EQ(Le32(block, 16 + 4 * 63), uint32_t(-7));
  EXPECT_EQ(block[272 + 4], 1);
  EXPECT_EQ(block[272 + 16], 1);
  EXPECT_EQ(block[305 + 2], 1);
  EXPECT_EQ(block[305 + 18], 1);
  EXPECT_EQ(block[289], 0);  // force render: nothing defined

  CSegPrefs back;
  ASSERT_TRUE(back.Deserialize(block.data(), int(block.size())));
  EXPECT_EQ(std::memcmp(&back.Record(), &prefs.Record(), sizeof(SegPrefsRecord)), 0);
  EXPECT_EQ(back.QueryCardCurrent(), 2);
  EXPECT_EQ(back.QueryCard(kCardAudioDevice), 1);
  EXPECT_TRUE(back.QueryOverlay(kOverlayTimecode));
  EXPECT_FALSE(back.QueryOverlay(kOverlayClipName));
  EXPECT_TRUE(back.QueryGeneral(kGeneralMonitorLevelPlus6dB));
}

TEST(SegPrefs, BlocksThatAreNotTheRecordAreRefusedAndChangeNothing) {
  CSegPrefs good;
  good.SetDefault(nullptr, nullptr);
  good.SetCard(kCardReference, 4);
  std::vector<uint8_t> block = Serialized(good);

  struct Case {
    const char* what;
    size_t at;  // a 32-bit word to change, or SIZE_MAX
    uint32_t value;
    // The length told to Deserialize; the vector behind it stays at 4096 bytes.
    int size;
    bool nullBlock;
  } cases[] = {
      {"323 bytes", SIZE_MAX, 0, 323, false},
      {"size word 328", 4, 328, 4096, false},
      {"another magic", 0, 0x40200002, 4096, false},
      {"null block", SIZE_MAX, 0, 4096, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = block;
    if (c.at != SIZE_MAX) std::memcpy(&bad[c.at], &c.value, 4);
    CSegPrefs prefs;
    // 9 differs from the 4 in the block, so a refusal that had already copied something would
    // show.
    prefs.SetCard(kCardReference, 9);
    EXPECT_FALSE(prefs.Deserialize(c.nullBlock ? nullptr : bad.data(), c.size));
    EXPECT_EQ(prefs.QueryCard(kCardReference), 9);
  }
  // A block of exactly the record's size is enough.
  CSegPrefs prefs;
  EXPECT_TRUE(prefs.Deserialize(block.data(), 324));
  EXPECT_EQ(prefs.QueryCard(kCardReference), 4);
}

TEST(SegPrefs, SerializeIntoABlockTooSmallWritesNothing) {
  CSegPrefs prefs;
  prefs.SetDefault(nullptr, nullptr);
  // One byte short of the full block, though ample for the record: Serialize needs all 4096 bytes,
  // while Deserialize accepts 324.
  std::vector<uint8_t> block(4095, 0xEE);
  EXPECT_EQ(prefs.Serialize(block.data(), int(block.size())), 0);
  for (uint8_t b : block) ASSERT_EQ(b, 0xEE);
  EXPECT_EQ(prefs.Serialize(nullptr, 4096), 0);
}

TEST(SegPrefs, NumbersOutsideTheRecordReadZeroAndChangeNothing) {
  CSegPrefs prefs;
  prefs.SetDefault(nullptr, nullptr);
  const SegPrefsRecord before = prefs.Record();
  // 64 is the first number past the last card slot, 63; likewise 17 for overlays and 19 for
  // general below.
  for (int n : {64, -1, 1000}) {
    prefs.SetCard(n, 1);
    EXPECT_EQ(prefs.QueryCard(n), 0) << n;
  }
  for (int n : {17, -1}) {
    prefs.FlipOverlay(n);
    EXPECT_FALSE(prefs.QueryOverlay(n)) << n;
  }
  for (int n : {19, -1}) {
    prefs.FlipGeneral(n);
    EXPECT_FALSE(prefs.QueryGeneral(n)) << n;
  }
  // Compares the whole record because a stray write could land in a neighbouring field: overlay 17
  // would be byte 289, the first force render byte.
  EXPECT_EQ(std::memcmp(&before, &prefs.Record(), sizeof before), 0);
}

TEST(SegPrefs, FlipTogglesBitZeroOnly) {
  CSegPrefs prefs;
  prefs.FlipOverlay(kOverlayEnabled);
  EXPECT_TRUE(prefs.QueryOverlay(kOverlayEnabled));
  prefs.FlipOverlay(kOverlayEnabled);
  EXPECT_FALSE(prefs.QueryOverlay(kOverlayEnabled));
  // A stored byte of 2 (bit 0 clear) reads off and flips to on.
  std::vector<uint8_t> block(CSegPrefs::kSerializationSize, 0);
  // Sets the magic and size word, without which Deserialize would refuse the block below.
  prefs.SetDefault(nullptr, nullptr);
  prefs.Serialize(block.data(), int(block.size()));
  block[305] = 2;
  ASSERT_TRUE(prefs.Deserialize(block.data(), int(block.size())));
  EXPECT_FALSE(prefs.QueryGeneral(kGeneralStopOnDroppedFrame));
  prefs.FlipGeneral(kGeneralStopOnDroppedFrame);
  EXPECT_TRUE(prefs.QueryGeneral(kGeneralStopOnDroppedFrame));
  // 2 with bit 0 toggled is 3, so the flip kept bit 1.
  EXPECT_EQ(prefs.Record().general[0], 3);
}

TEST(SegPrefs, LabelsOfTheFixedChoices) {
  CSegPrefs prefs;
  struct Label {
    int setting, value;
    const char* text;
    // clang-format off
  } labels[] = {{kCardAudioDevice, 0, "QOR Audio"},     {kCardAudioDevice, 1, "Adobe Audio"},
                {kCardAudioDevice, 2, "Muted"},         {kCardColorConversion, 0, "Hardware"},
                {kCardColorConversion, 1, "Software"},  {kCardAudioDevice, 3, ""},
                {kCardHdmiProtocol, 0, ""}};
  // clang-format on
  for (const Label& l : labels) {
    // Filled beforehand so that the rows expecting an empty label prove the call wrote a
    // terminator.
    char out[32] = "stale";
    prefs.QueryCardPrefsString(l.setting, l.value, out, sizeof out);
    EXPECT_STREQ(out, l.text) << l.setting << "/" << l.value;
  }
  EXPECT_EQ(prefs.QueryCardPrefsCount(kCardAudioDevice), 3);
  EXPECT_EQ(prefs.QueryCardPrefsCount(kCardColorConversion), 2);
  EXPECT_EQ(prefs.QueryCardPrefsCount(kCardSdi1Output), 0);
  char small[4];
  // Four bytes hold three characters and the terminator, so "Adobe Audio" is cut to "Ado".
  prefs.QueryCardPrefsString(kCardAudioDevice, 1, small, sizeof small);
  EXPECT_STREQ(small, "Ado");
}

TEST(SegPrefs, CopyTakesTheWholeRecord) {
  CSegPrefs a, b;
  a.SetDefault(nullptr, nullptr);
  a.SetCard(kCardSharedOutput, 2);
  a.FlipOverlay(kOverlayDeviceName);
  // b has had no defaults set, so the match below also covers the magic and size word.
  b.Copy(&a);
  EXPECT_EQ(std::memcmp(&a.Record(), &b.Record(), sizeof(SegPrefsRecord)), 0);
}

}  // namespace
