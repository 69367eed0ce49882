// Input format detection from the card's status registers, and the
// reference source.
#include <cstdint>
#include <string>

#include "card_fixture.h"
#include "device/qmx2_enum_strings.h"

namespace {

using InputTest = BoardTest;

// Stands for one read method each, so that a table row can name the method as data. As an unscoped
// enumeration it also prints as a number in a failure message.
enum Reader {
  kInput1,
  kInput2,
  kReference,
  kAnalog,
  kHDMI,
  kComposite,
  kRZ1Composite,
};

// Calls the one read method that belongs to the enumerator and passes its answer on unchanged. A
// reader added above needs a case here, or its rows fall through to the unknown format.
QMX2VideoFormat Detect(CQMX2Card& card, Reader reader) {
  switch (reader) {
    case kInput1: return card.GetInput1VideoFormat();
    case kInput2: return card.GetInput2VideoFormat();
    case kReference: return card.GetReferenceVideoFormat();
    case kAnalog: return card.GetAnalogInputVideoFormat();
    case kHDMI: return card.GetHDMIInputVideoFormat();
    case kComposite: return card.GetAnalogCompositeInputVideoFormat();
    case kRZ1Composite: return card.GetRZ1AnalogCompositeInputVideoFormat();
  }
  return QMX2_FORMAT_UNKNOWN;
}

// Each row loads one status register and register 232, and expects one format. Many rows come in
// pairs that differ in a single bit or only in the board, so that a failure points at the field
// that was misread.
TEST_F(InputTest, StatusRegistersToFormats) {
  struct Case {
    const char* what;
    QMX2BoardID board;
    Reader reader;
    uint32_t reg, value;  // the status register and what it holds
    // Bit 0 marks level B on input 1. For input 2 it depends on the board: BOARD_ID_ZAZ needs bits
    // 0 and 1 together, as in the value 3, while BOARD_ID_RUROVARUV has bit 8 for it.
    uint32_t threeG;      // register 232
    QMX2VideoFormat expected;
  };
  // Rate and geometry are split, with their top bit far from the rest. In 0x50000016 the low bits
  // give rate 6 and geometry 1; bit 28 adds 8 to the rate and bit 30 adds 8 to the geometry. The
  // result is rate 14 with geometry 9, which is QMX2_FORMAT_2K_1498. Without the high bits the
  // same word would read as 525 at 24.
  const Case cases[] = {
      // SDI input 1: rate bits 0-2 (+28), geometry 4-6 (+30), progressive 7.
      {"1080 interlaced 29.97", BOARD_ID_TAVI3, kInput1, 22, 0x44, 0, QMX2_FORMAT_1080i_5994},
      {"3G level B", BOARD_ID_ZAZ, kInput1, 22, 0x44, 1, QMX2_FORMAT_1080p_5994_B},
      {"3G at 25", BOARD_ID_ZAZ, kInput1, 22, 0x45, 1, QMX2_FORMAT_1080p_5000_B},
      {"3G bit on a board without 3G", BOARD_ID_TAVI3, kInput1, 22, 0x44, 1,
       QMX2_FORMAT_1080i_5994},
      {"3G board, no level B", BOARD_ID_ZAZ, kInput1, 22, 0x44, 0, QMX2_FORMAT_1080i_5994},
      {"2048-wide progressive 24", BOARD_ID_TAVI3, kInput1, 22, 0x40000086, 0,
       QMX2_FORMAT_1080p_2K_2400},
      {"2048-wide segmented 23.98", BOARD_ID_TAVI3, kInput1, 22, 0x40000007, 0,
       QMX2_FORMAT_1080psf_2K_2398},
      {"720 at 50 (rate bit 3)", BOARD_ID_TAVI3, kInput1, 22, 0x10000030, 0, QMX2_FORMAT_720p_5000},
      {"720 at 25 is never seen", BOARD_ID_TAVI3, kInput1, 22, 0x35, 0, QMX2_FORMAT_UNKNOWN},
      {"525", BOARD_ID_TAVI3, kInput1, 22, 0x14, 0, QMX2_FORMAT_525_5994},
      {"525 at 23.98", BOARD_ID_TAVI3, kInput1, 22, 0x17, 0, QMX2_FORMAT_525_2398},
      {"625", BOARD_ID_TAVI3, kInput1, 22, 0x25, 0, QMX2_FORMAT_625_5000},
      {"625 at 29.97", BOARD_ID_TAVI3, kInput1, 22, 0x24, 0, QMX2_FORMAT_UNKNOWN},
      {"1080 progressive 60", BOARD_ID_TAVI3, kInput1, 22, 0xC1, 0, QMX2_FORMAT_1080p_6000_A},
      {"2K at 14.98 (geometry 9)", BOARD_ID_TAVI3, kInput1, 22, 0x50000016, 0, QMX2_FORMAT_2K_1498},
      {"no geometry", BOARD_ID_TAVI3, kInput1, 22, 0x04, 0, QMX2_FORMAT_UNKNOWN},
      {"input 2's fields do not count", BOARD_ID_TAVI3, kInput1, 22, 0xA0004500, 0,
       QMX2_FORMAT_UNKNOWN},
      // SDI input 2: rate bits 8-10 (+29), geometry 12-14 (+31), progressive 15.
      {"input 2 1080i 50", BOARD_ID_TAVI3, kInput2, 22, 0x4500, 0, QMX2_FORMAT_1080i_5000},
      {"ZAz input 2 needs both 3G bits", BOARD_ID_ZAZ, kInput2, 22, 0x4500, 1, QMX2_FORMAT_UNKNOWN},
      {"ZAz input 2 as a 3G half", BOARD_ID_ZAZ, kInput2, 22, 0x4500, 3, QMX2_FORMAT_1080p_5000_B},
      {"input 2 level B on bit 8", BOARD_ID_RUROVARUV, kInput2, 22, 0x4400, 0x100,
       QMX2_FORMAT_1080p_5994_B},
      {"input 1's level B is not input 2's", BOARD_ID_RUROVARUV, kInput2, 22, 0x4400, 1,
       QMX2_FORMAT_1080i_5994},
      {"input 2 2048-wide", BOARD_ID_TAVI3, kInput2, 22, 0x80008700, 0, QMX2_FORMAT_1080p_2K_2398},
      {"input 2 720 at 50", BOARD_ID_TAVI3, kInput2, 22, 0x20003000, 0, QMX2_FORMAT_720p_5000},
      // Reference: rate 16-19, geometry 20-22, progressive 23.
      {"reference 625", BOARD_ID_TAVI3, kReference, 22, 0x250000, 0, QMX2_FORMAT_625_5000},
      {"reference 1080p 24", BOARD_ID_TAVI3, kReference, 22, 0xC60000, 0, QMX2_FORMAT_1080p_2400},
      {"reference with the 3G bit", BOARD_ID_ZAZ, kReference, 22, 0x440000, 1,
       QMX2_FORMAT_1080i_5994},
      // Decoders: lock bit 0, standard 24-26, rate 28-31.
      {"analog 1080i 60", BOARD_ID_ZAZ, kAnalog, 81, 0x30000001, 0, QMX2_FORMAT_1080i_6000},
      {"analog not locked", BOARD_ID_ZAZ, kAnalog, 81, 0x30000000, 0, QMX2_FORMAT_UNKNOWN},
      {"analog 720p 50", BOARD_ID_ZAZ, kAnalog, 81, 0x81000001, 0, QMX2_FORMAT_720p_5000},
      {"analog 525 at 25", BOARD_ID_ZAZ, kAnalog, 81, 0x52000001, 0, QMX2_FORMAT_UNKNOWN},
      {"HDMI 1080p 60", BOARD_ID_ZAZ, kHDMI, 126, 0x14000001, 0, QMX2_FORMAT_1080p_6000_A},
      {"HDMI not locked", BOARD_ID_ZAZ, kHDMI, 126, 0x14000000, 0, QMX2_FORMAT_UNKNOWN},
      // Composite: locked 16, 625 lines 18, 625 signal 15.
      {"composite 625", BOARD_ID_TAVILS, kComposite, 81, 0x58000, 0, QMX2_FORMAT_625_5000},
      {"composite 625 lines, 525 signal", BOARD_ID_TAVILS, kComposite, 81, 0x50000, 0,
       QMX2_FORMAT_UNKNOWN},
      {"composite 525", BOARD_ID_TAVILS, kComposite, 81, 0x10000, 0, QMX2_FORMAT_525_5994},
      {"composite 525 lines, 625 signal", BOARD_ID_TAVILS, kComposite, 81, 0x18000, 0,
       QMX2_FORMAT_UNKNOWN},
      {"composite not locked", BOARD_ID_TAVILS, kComposite, 81, 0x48000, 0, QMX2_FORMAT_UNKNOWN},
      {"RZ1 composite 625", BOARD_ID_TAVILS, kRZ1Composite, 81, 0x10050001, 0,
       QMX2_FORMAT_625_5000},
      {"RZ1 composite 525", BOARD_ID_TAVILS, kRZ1Composite, 81, 0x10010001, 0,
       QMX2_FORMAT_525_5994},
      {"RZ1 composite without a rate", BOARD_ID_TAVILS, kRZ1Composite, 81, 0x00050001, 0,
       QMX2_FORMAT_UNKNOWN},
      {"RZ1 composite without component lock", BOARD_ID_TAVILS, kRZ1Composite, 81, 0x10050000, 0,
       QMX2_FORMAT_UNKNOWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Use(c.board));
    Put(c.reg, c.value);
    // Written for every row, also when it is 0, so that a level B bit from an earlier row can't
    // change this one.
    Put(232, c.threeG);
    // The second detection belongs to the failure message and runs only if the comparison fails.
    EXPECT_EQ(Detect(card_, c.reader), c.expected)
        << QMX2VideoFormatString(Detect(card_, c.reader));
  }
}

// A register that can't be read has two outcomes. Without the status register there is no format
// at all; without register 232 the format is still found, just without level B.
TEST_F(InputTest, FailedReadsSeeNothingOrNoLevelB) {
  ASSERT_TRUE(Use(BOARD_ID_ZAZ));
  Put(22, 0x44);
  Put(81, 0x30000001);
  Put(232, 1);
  for (Reader r : {kInput1, kInput2, kReference, kAnalog, kHDMI, kComposite}) {
    // Armed anew for each reader, because a failure is used up by the read it hits. The regular
    // answer after the loop shows that none is left over.
    cardsim::InjectFailure(board_, CARDSIM_METHOD_READ_REGISTER, CARDSIM_ERROR_GENERAL);
    EXPECT_EQ(Detect(card_, r), QMX2_FORMAT_UNKNOWN) << r;
  }
  // Register 232 unreadable: the signal is taken as not level B.
  ASSERT_EQ(card_.GetInput1VideoFormat(), QMX2_FORMAT_1080p_5994_B);
  // This failure must hit the read of register 232 and not that of register 22, since losing
  // register 22 would give the unknown format. The same signal that was 1080p 59.94 B a moment ago
  // now reads as 1080i 59.94.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_READ_REGISTER, CARDSIM_ERROR_GENERAL, 1, 2);
  EXPECT_EQ(card_.GetInput1VideoFormat(), QMX2_FORMAT_1080i_5994);
}

// This reader also prints, and the text is part of what is checked. In 0x13050001 bits 24 to 26
// hold the 3 that appears in the output.
TEST_F(InputTest, TheRZ1CompositeReaderNamesTheComponentFormat) {
  ASSERT_TRUE(Use(BOARD_ID_TAVILS));
  Put(81, 0x13050001);
  EXPECT_EQ(Printed([&] { card_.GetRZ1AnalogCompositeInputVideoFormat(); }),
            "Component Format = 3\n");
  // The same word without bit 0. With no component lock the reader must print nothing, because the
  // format field means nothing then.
  Put(81, 0x13050000);
  EXPECT_EQ(Printed([&] { card_.GetRZ1AnalogCompositeInputVideoFormat(); }), "");
}

// The input number counts from 0 and means a different connector on each board: number 1 is SDI 2
// on BOARD_ID_TAVI3 and BOARD_ID_VELL, but HDMI on BOARD_ID_ZAZ. Numbers that a board lacks,
// negative ones included, give the unknown format.
TEST_F(InputTest, InputNumbersFollowEachBoardsInputs) {
  struct Case {
    QMX2BoardID board;
    int input;
    QMX2VideoFormat expected;
  };
  // SDI 1 carries 525, SDI 2 1080i 50, the analog decoder 720p 59.94 and
  // the HDMI decoder 1080i 60.
  const Case cases[] = {
      // clang-format off
      {BOARD_ID_TAVI3, 0, QMX2_FORMAT_525_5994},     {BOARD_ID_TAVI3, 1, QMX2_FORMAT_1080i_5000},
      {BOARD_ID_TAVI3, 2, QMX2_FORMAT_UNKNOWN},      {BOARD_ID_TAVI3, 3, QMX2_FORMAT_UNKNOWN},
      {BOARD_ID_ZAZ, 1, QMX2_FORMAT_1080i_6000},     {BOARD_ID_ZAZ, 2, QMX2_FORMAT_720p_5994},
      {BOARD_ID_RUROVARUV, 1, QMX2_FORMAT_1080i_6000}, {BOARD_ID_RUROVARUV, 2, QMX2_FORMAT_720p_5994},
      {BOARD_ID_VELL, 1, QMX2_FORMAT_1080i_5000},    {BOARD_ID_VELL, 2, QMX2_FORMAT_1080i_6000},
      {BOARD_ID_VELL, 3, QMX2_FORMAT_720p_5994},     {BOARD_ID_VELL, 4, QMX2_FORMAT_UNKNOWN},
      {BOARD_ID_VELL, -1, QMX2_FORMAT_UNKNOWN},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(QMX2BoardIDString(c.board)) + " input " + std::to_string(c.input));
    ASSERT_TRUE(Use(c.board));
    // Both SDI inputs share this register. The low byte 0x14 is geometry 1 at rate 4, hence 525;
    // the next byte 0x45 is geometry 4 at rate 5, hence 1080i 50. The four inputs carry four
    // different formats, so the answer shows which one was read.
    Put(22, 0x4514);
    Put(81, 0x21000001);
    Put(126, 0x30000001);
    EXPECT_EQ(card_.GetInputVideoFormat(c.input), c.expected);
  }
  // A board without the input reads no status register for it.
  ASSERT_TRUE(Use(BOARD_ID_TAVI2));
  // Clears what selecting the board has logged, so that only the reads of the next call are looked
  // at.
  cardsim::ClearCallLog();
  EXPECT_EQ(card_.GetInputVideoFormat(2), QMX2_FORMAT_UNKNOWN);
  for (const auto& call : cardsim::CallsOf(CARDSIM_METHOD_READ_REGISTER)) {
    // The first scalar of a read is the register number. Looking up the board in register 50 is
    // allowed; a read of 22, 81 or 126 would mean that an absent input was examined.
    EXPECT_EQ(call.scalarsIn[0], 50u) << "only the board identifier";
  }
}

// The lookup is static and takes the byte of a status register together with the high rate bit,
// which adds 8. Status 0x30 with 1 is geometry 3 at rate 8, hence 720p 50. Status 0x44 with 1
// becomes rate 12, which no format has.
TEST_F(InputTest, LookupsWithoutACard) {
  struct Case {
    unsigned char status, rateHigh;
    QMX2VideoFormat expected;
  };
  const Case cases[] = {
      {0x14, 0, QMX2_FORMAT_525_5994},     {0x16, 0, QMX2_FORMAT_525_2400},
      {0x25, 0, QMX2_FORMAT_625_5000},     {0x31, 0, QMX2_FORMAT_720p_6000},
      {0x30, 1, QMX2_FORMAT_720p_5000},    {0xC3, 0, QMX2_FORMAT_1080p_3000},
      {0xC7, 0, QMX2_FORMAT_1080p_2398},   {0x43, 0, QMX2_FORMAT_1080i_6000},
      {0x46, 0, QMX2_FORMAT_1080psf_2400}, {0x41, 0, QMX2_FORMAT_UNKNOWN},
      {0x55, 0, QMX2_FORMAT_UNKNOWN},      {0x44, 1, QMX2_FORMAT_UNKNOWN},
      {0xFF, 0xFF, QMX2_FORMAT_UNKNOWN},
  };
  for (const Case& c : cases) {
    // Without the casts the unsigned chars would be printed as characters.
    EXPECT_EQ(CQMX2Card::GetQMX2VideoFormat(c.status, c.rateHigh), c.expected)
        << int(c.status) << "/" << int(c.rateHigh);
  }
  // Rates beyond the 4-bit code name nothing.
  EXPECT_EQ(CQMX2Card::GetQMX2VideoFormat(QMX2FrameRate(99), QMX2_STANDARD_1080),
            QMX2_FORMAT_UNKNOWN);
  EXPECT_EQ(CQMX2Card::GetQMX2VideoFormat(QMX2FrameRate(0xFFFFFFFF), QMX2Standard(0xFFFFFFFF)),
            QMX2_FORMAT_UNKNOWN);
  // A valid pair for the same overload, so the two checks above can't pass merely because it knows
  // no format.
  EXPECT_EQ(CQMX2Card::GetQMX2VideoFormat(QMX2_FRAMERATE_1500, QMX2_STANDARD_2K),
            QMX2_FORMAT_2K_1500);
}

// The last argument selects where the source is kept. True stores a translated code in register
// 10032 and leaves register 0 alone; false writes the source to bits 10 to 12 of register 0.
TEST_F(InputTest, ReferenceSourceInTheCardOrTheDriver) {
  ASSERT_TRUE(Use(BOARD_ID_TAVILS));
  // The driver keeps its own codes.
  struct Kept {
    uint32_t source, kept;
  };
  // Source 0 is kept as 1 and source 3 as 0; the other values tried, even 7, are kept as 2. The
  // original source can't be recovered from a 2.
  for (const Kept& k : {Kept{0, 1}, Kept{3, 0}, Kept{1, 2}, Kept{2, 2}, Kept{7, 2}}) {
    Put(0, 0);
    ASSERT_TRUE(card_.SetReferenceSource(QMX2ReferenceSource(k.source), true));
    EXPECT_EQ(Raw(10032), k.kept) << k.source;
    EXPECT_EQ(Raw(0), 0u);
  }

  // The LS and LH boards call their second input 2 while the card calls it
  // 1, when register 1 bit 15 selects it.
  struct Case {
    QMX2BoardID board;
    uint32_t inputSelect, source, written, readBack;
  };
  // Writing and reading aren't exact inverses on the LS and LH boards. While the select bit is
  // set, source 2 is written as 1 and a 1 reads back as 2, so a caller who sets 1 on
  // BOARD_ID_TAVILH gets 2. BOARD_ID_TAVI3 returns what was set whatever the bit says.
  const Case cases[] = {
      {BOARD_ID_TAVILS, 1, 2, 1, 2}, {BOARD_ID_TAVILS, 0, 2, 2, 2}, {BOARD_ID_TAVILH, 1, 2, 1, 2},
      {BOARD_ID_TAVI3, 1, 2, 2, 2},  {BOARD_ID_TAVILH, 1, 1, 1, 2}, {BOARD_ID_TAVI3, 1, 1, 1, 1},
      {BOARD_ID_TAVILS, 0, 4, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(QMX2BoardIDString(c.board)) + " " + std::to_string(c.source));
    ASSERT_TRUE(Use(c.board));
    // Has to be in place before the source is set, because both the write and the read back depend
    // on it.
    Put(1, c.inputSelect << 15);
    ASSERT_TRUE(card_.SetReferenceSource(QMX2ReferenceSource(c.source), false));
    EXPECT_EQ((Raw(0) >> 10) & 7, c.written);
    QMX2ReferenceSource source{};
    ASSERT_TRUE(card_.GetReferenceSource(&source, false));
    EXPECT_EQ(source, c.readBack);
    // With the flag true the second-input translation isn't applied: the first row gives 1 here
    // and 2 just above.
    ASSERT_TRUE(card_.GetReferenceSource(&source, true));
    EXPECT_EQ(source, c.written);
  }
  cardsim::InjectFailure(board_, CARDSIM_METHOD_READ_REGISTER, CARDSIM_ERROR_GENERAL);
  QMX2ReferenceSource source{};
  EXPECT_FALSE(card_.GetReferenceSource(&source, false));
}

}  // namespace
