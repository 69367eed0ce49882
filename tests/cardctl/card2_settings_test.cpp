// The settings record a freshly opened card holds, read back as the host
// stores it: raw bytes at fixed offsets, not through the record's fields.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "card2_fixture.h"

namespace {

using Card2SettingsTest = Card2Test;

// The settings as the bytes the host keeps.
std::vector<uint8_t> Bytes(CQMX2Card2& card) {
  auto s = std::make_unique<QMX2Card2Settings>();
  EXPECT_TRUE(card.GetQMX2Card2Settings(s.get()));
  const auto* p = reinterpret_cast<const uint8_t*>(s.get());
  return std::vector<uint8_t>(p, p + sizeof(QMX2Card2Settings));
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
double F64(const std::vector<uint8_t>& b, size_t at) {
  double v;
  std::memcpy(&v, b.data() + at, 8);
  return v;
}
float F32(const std::vector<uint8_t>& b, size_t at) {
  float v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
// A NUL-terminated text in a 32-byte field, with every byte after the NUL
// zero (hosts compare stored records byte for byte).
std::string Name(const std::vector<uint8_t>& b, size_t at) {
  const char* p = reinterpret_cast<const char*>(b.data() + at);
  const size_t length = strnlen(p, 32);
  EXPECT_LT(length, 32u) << "name at " << at << " is not terminated";
  for (size_t i = length; i < 32; ++i) EXPECT_EQ(b[at + i], 0) << "byte " << at + i;
  return std::string(p, length);
}

TEST_F(Card2SettingsTest, DefaultsFillEveryFieldAtItsOffset) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  const std::vector<uint8_t> b = Bytes(card);
  ASSERT_EQ(b.size(), 25377u);

  EXPECT_EQ(U32(b, 0), 137u);
  EXPECT_EQ(U32(b, 4), 0u);
  // Video format: the 1080i 29.97 row, row 15 of the Tavi 3's list.
  EXPECT_EQ(Name(b, 8), "1920x1080 @ 29.97i");
  EXPECT_EQ(U32(b, 40), 2u);
  EXPECT_EQ(U32(b, 44), 2u);  // field order: upper field first
  EXPECT_EQ(F64(b, 48), 30000.0);
  EXPECT_EQ(F64(b, 56), 1001.0);
  EXPECT_EQ(U32(b, 64), 1920u);
  EXPECT_EQ(U32(b, 68), 1080u);
  EXPECT_EQ(U32(b, 72), 1920u);
  EXPECT_EQ(U32(b, 76), 1080u);
  EXPECT_EQ(F64(b, 80), 30000.0);
  EXPECT_EQ(F64(b, 88), 1001.0);
  EXPECT_EQ(U32(b, 96), 1u);
  EXPECT_EQ(U32(b, 100), 1u);
  EXPECT_EQ(b[104], 0);
  EXPECT_EQ(U32(b, 105), 0u);
  EXPECT_EQ(U32(b, 109), 15u);
  // Second formats: "None", falling back to 525 lines.
  EXPECT_EQ(Name(b, 113), "None");
  EXPECT_EQ(U32(b, 145), 32u);
  EXPECT_EQ(U32(b, 149), 0u);
  EXPECT_EQ(Name(b, 153), "None");
  EXPECT_EQ(U32(b, 185), 32u);
  EXPECT_EQ(U32(b, 189), 0u);
  EXPECT_EQ(Name(b, 193), "None");  // no second format: no conversion
  EXPECT_EQ(U32(b, 225), 0u);
  EXPECT_EQ(U32(b, 229), 0u);
  EXPECT_EQ(U32(b, 233), 0u);
  EXPECT_EQ(U32(b, 237), 0u);
  EXPECT_EQ(Name(b, 241), "Component SMPTE");
  EXPECT_EQ(U32(b, 273), 12u);
  EXPECT_EQ(U32(b, 277), 1u);
  EXPECT_EQ(U32(b, 281), 0u);
  EXPECT_EQ(U32(b, 285), 0u);
  EXPECT_EQ(Name(b, 289), "Single Link SDI");
  EXPECT_EQ(U32(b, 321), 0u);
  EXPECT_EQ(U32(b, 325), 0u);
  EXPECT_EQ(Name(b, 329), "Single Link SDI");
  EXPECT_EQ(U32(b, 361), 0u);
  EXPECT_EQ(U32(b, 365), 0u);
  EXPECT_EQ(Name(b, 369), "Primary");
  EXPECT_EQ(U32(b, 401), 0u);
  EXPECT_EQ(Name(b, 405), "Single Link SDI 1");
  EXPECT_EQ(U32(b, 437), 0u);
  EXPECT_EQ(U32(b, 441), 0u);
  EXPECT_EQ(U32(b, 445), 0u);
  // Time code: the source word comes before the name.
  EXPECT_EQ(U32(b, 449), 1u);
  EXPECT_EQ(Name(b, 453), "Embedded  LTC (RP188)");
  EXPECT_EQ(U32(b, 485), 0u);
  EXPECT_EQ(Name(b, 489), "No Audio Inputs.");
  EXPECT_EQ(F32(b, 521), 48000.0f);
  EXPECT_EQ(U32(b, 525), 0u);
  EXPECT_EQ(Name(b, 529), "Free Run");
  EXPECT_EQ(U32(b, 561), 3u);
  EXPECT_EQ(U32(b, 565), 0u);
  EXPECT_EQ(U32(b, 569), 0u);
  EXPECT_EQ(U32(b, 573), 0u);
  EXPECT_EQ(Name(b, 577), "All Values");
  EXPECT_EQ(U32(b, 609), 1u);
  EXPECT_EQ(U32(b, 613), 0u);
  EXPECT_EQ(Name(b, 617), "CGR");
  EXPECT_EQ(U32(b, 649), 0u);
  EXPECT_EQ(U32(b, 653), 0u);
  EXPECT_EQ(Name(b, 657), "Gain @ 6 dB");
  EXPECT_EQ(U32(b, 689), 0u);
  EXPECT_EQ(U32(b, 693), 0u);
  EXPECT_EQ(b[697], 0);
  EXPECT_EQ(Name(b, 25274), "Pre-Mult Alpha");
  EXPECT_EQ(U32(b, 25306), 1u);
  EXPECT_EQ(Name(b, 25310), "Full Image");
  EXPECT_EQ(U32(b, 25342), 0u);
  EXPECT_EQ(b[25346], 0);
  for (size_t i = 25347; i < 25355; ++i) EXPECT_EQ(b[i], 0) << "overlay frame address";
  EXPECT_EQ(U32(b, 25355), 0u);
  EXPECT_EQ(U32(b, 25359), 0u);
  EXPECT_EQ(F32(b, 25363), 100.0f);
  EXPECT_EQ(b[25367], 0);
  EXPECT_EQ(U32(b, 25368), 2u);
  EXPECT_EQ(U32(b, 25372), 0u);
  EXPECT_EQ(b[25376], 0);
}

TEST_F(Card2SettingsTest, DefaultLutIsTheIdentityInThePackedLayoutAndTheRestStaysZero) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  const std::vector<uint8_t> b = Bytes(card);
  for (int block = 0; block < 3; ++block) {
    SCOPED_TRACE(block);
    const size_t base = 698 + 2048 * block;
    EXPECT_EQ(U32(b, base), 0x00400000u);      // entry 1 << 22 | entry 0 << 6
    EXPECT_EQ(U32(b, base + 4), 0x00C00080u);  // entries 3 and 2
    EXPECT_EQ(U32(b, base + 4 * 511), (1023u << 22) | (1022u << 6));
  }
  for (size_t at = 698 + 6144; at < 25274; ++at) ASSERT_EQ(b[at], 0) << "reserved byte " << at;
}

TEST_F(Card2SettingsTest, BoardsWithoutMixerOrAnalogOutputTakeTheirOwnDefaults) {
  // An SD board: the 525-line format is not its default unless it is an SD
  // type, but a 1080i default on an SD board's list falls back to the index
  // 525 lines stand at.
  CQMX2Card2& card = Use(BOARD_ID_TAVI_SD);
  const std::vector<uint8_t> b = Bytes(card);
  EXPECT_EQ(Name(b, 8), "1920x1080 @ 29.97i");
  EXPECT_EQ(U32(b, 109), 2u);
  EXPECT_EQ(Name(b, 113), "Not Available");
  EXPECT_EQ(U32(b, 145), 2u);
  EXPECT_EQ(Name(b, 193), "Not Available");
  EXPECT_EQ(Name(b, 241), "No Analog Output");
  EXPECT_EQ(U32(b, 273), 4u);
  EXPECT_EQ(Name(b, 405), "Single Link SDI");
  EXPECT_EQ(Name(b, 25274), "None");
  EXPECT_EQ(U32(b, 25306), 0u);
  EXPECT_EQ(Name(b, 25310), "None");
}

TEST_F(Card2SettingsTest, TheLSStartsAt525LinesWithoutTimeCode) {
  CQMX2Card2& card = Use(BOARD_ID_TAVILS);
  const std::vector<uint8_t> b = Bytes(card);
  EXPECT_EQ(Name(b, 8), "720x486 @ 29.97i");
  EXPECT_EQ(U32(b, 109), 2u);
  EXPECT_EQ(Name(b, 241), "Component SMPTE");  // the 525-line default row
  EXPECT_EQ(U32(b, 285), 4u);
  EXPECT_EQ(Name(b, 289), "Single Link SDI");  // without the list's trailing blank
  EXPECT_EQ(Name(b, 329), "Single Link SDI ");
  EXPECT_EQ(Name(b, 453), "No TimeCode Inputs.");
}

TEST_F(Card2SettingsTest, FillTakesARecordWithoutProgrammingTheCard) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  auto s = std::make_unique<QMX2Card2Settings>();
  ASSERT_TRUE(card.GetQMX2Card2Settings(s.get()));
  s->videoFormatIndex = 32;
  s->mixerLevel = 42.0f;
  cardsim::ClearCallLog();
  ASSERT_TRUE(card.FillQMX2Card2Settings(s.get()));
  EXPECT_TRUE(cardsim::CallsOf(CARDSIM_METHOD_WRITE_REGISTER, board_).empty());
  unsigned index = 0;
  ASSERT_TRUE(card.GetVideoFormat2(index));
  EXPECT_EQ(index, 32u);
  EXPECT_FALSE(card.FillQMX2Card2Settings(nullptr));
  EXPECT_FALSE(card.GetQMX2Card2Settings(nullptr));
}

TEST_F(Card2SettingsTest, DefaultsIntoAnotherRecordLeaveTheChoicesAsTheyAre) {
  CQMX2Card2& card = Use(BOARD_ID_TAVI3);
  ChooseFormat(card, 32);  // 720x486
  auto other = std::make_unique<QMX2Card2Settings>();
  std::memset(other.get(), 0xAB, sizeof *other);
  ASSERT_TRUE(card.FillDefaultQMX2Card2Settings(*other));
  EXPECT_EQ(Val(other->version), 137u);
  EXPECT_EQ(Val(other->videoFormatIndex), 15u);
  EXPECT_EQ(Val(other->driverServices), 0);
  unsigned index = 0;
  ASSERT_TRUE(card.GetVideoFormat2(index));
  EXPECT_EQ(index, 32u);
}

}  // namespace
