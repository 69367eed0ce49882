// Flash programming: bit files made here are erased, programmed and
// verified in the software card's NOR flash model, whose bytes the tests
// read back directly.
#include "device/qmx2_pci_flash_program.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bitfile_maker.h"
#include "card_fixture.h"

namespace {

using Flasher = Unhurried<CQMX2PCIFlashProgram>;
constexpr unsigned kSlot = CQMX2PCIFlashProgram::kSlotBytes;

class FlashTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    Install(BOARD_ID_TAVI3);
  }
  void Install(QMX2BoardID id) {
    cardsim::Reset();
    cardsim::BoardSpec spec = Spec(id);
    spec.flashSize = CQMX2PCIFlashProgram::kFlashBytes * 4;  // a word per flash byte
    board_ = cardsim::AddBoard(spec);
    ASSERT_GE(board_, 0);
    words_ = reinterpret_cast<uint32_t*>(cardsim::FlashMemory(board_));
    ASSERT_NE(words_, nullptr);
  }
  uint8_t Chip(unsigned address) const { return static_cast<uint8_t>(words_[address]); }
  // Read straight from the chip's memory: the class's own check goes
  // through the bus a word at a time, too slow for megabytes in a test.
  bool Blank(unsigned first, unsigned count) const {
    return std::all_of(words_ + first, words_ + first + count,
                       [](uint32_t w) { return (w & 0xFF) == 0xFF; });
  }
  // Bytes left in the chip as if programmed earlier.
  void Preload(unsigned address, uint8_t value) { words_[address] = 0xFFFFFF00u | value; }
  int board_ = -1;
  uint32_t* words_ = nullptr;
};

TEST(FlipDataBits, ReversesTheBitOrder) {
  const std::pair<unsigned char, unsigned char> cases[] = {{0x01, 0x80}, {0xAA, 0x55}, {0x00, 0x00},
                                                           {0xF0, 0x0F}, {0x66, 0x66}, {0x99, 0x99},
                                                           {0x12, 0x48}};
  for (auto [in, out] : cases) EXPECT_EQ(FlipDataBits(in), out) << int(in);
}

TEST_F(FlashTest, EraseProgramAndVerifyRoundTripASlotAndLeaveTheOthersAlone) {
  // Neighbours' data: the end of slot 0, the unused first sector of slot 1
  // and the start of slot 2.
  Preload(kSlot - 1, 0x12);
  Preload(kSlot + 0x40, 0x34);
  Preload(2 * kSlot, 0x56);
  // Old contents of slot 1 that the erase must clear.
  Preload(kSlot + 0x10000, 0x00);
  Preload(kSlot + 0x25000, 0x00);

  const Bitfile f = MakeBitfile({});
  TempBitfile file(f.bytes);
  Flasher p(0, false, BOARDTYPE_QORTAVI);
  ASSERT_TRUE(p.IsCorrectFlash());
  p.SetBitFile(file.path());
  EXPECT_TRUE(p.FindSignature());
  EXPECT_TRUE(p.EraseBlock(1));
  p.Program(1);

  for (size_t i = 0; i < f.header.size(); ++i) {
    ASSERT_EQ(Chip(kSlot + 0x10000 + unsigned(i)), f.header[i]) << i;
  }
  EXPECT_EQ(Chip(kSlot + 0x10000 + unsigned(f.header.size())), 0xFF);
  const uint8_t storedSignature[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x99, 0xAA, 0x66};
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(Chip(kSlot + 0x20000 + i), storedSignature[i]);
  for (size_t i = 8; i < f.stream.size(); ++i) {
    ASSERT_EQ(Chip(kSlot + 0x20000 + unsigned(i)), FlipDataBits(f.stream[i])) << i;
  }
  EXPECT_EQ(Chip(kSlot + 0x20000 + unsigned(f.stream.size())), 0xFF);
  EXPECT_EQ(Chip(kSlot - 1), 0x12);
  EXPECT_EQ(Chip(kSlot + 0x40), 0x34);
  EXPECT_EQ(Chip(2 * kSlot), 0x56);
  EXPECT_EQ(Chip(kSlot + 0x25000), 0xFF);
  EXPECT_TRUE(p.VerifyFlash(1));
  EXPECT_FALSE(p.VerifyFlash(0));

  // Another object reads the stored header back.
  Flasher reader(0, false, BOARDTYPE_QORTAVI);
  EXPECT_TRUE(reader.ReadHeader(1));
  EXPECT_EQ(reader.GetDesignName(), "pyra2_uc_tx.ncd");
  EXPECT_EQ(reader.GetDate(), "2008/04/01");
  EXPECT_EQ(reader.GetTime(), "12:34:56");
  EXPECT_EQ(reader.GetNumBytes(), f.stream.size());
  EXPECT_FALSE(reader.ReadHeader(2));

  // One byte cleared behind the object's back is a difference.
  EXPECT_TRUE(p.ProgramByte(kSlot + 0x20000 + 100, 0x00));
  EXPECT_FALSE(p.VerifyFlash(1));
}

TEST_F(FlashTest, EraseBlockStaysInsideItsSlot) {
  struct Case {
    QMX2BoardID board;
    unsigned slot;
  };
  // The PYRAX asks for 30 sectors, which would reach 15 sectors into the
  // next slot.
  for (Case c : {Case{BOARD_ID_TAVI3, 0}, Case{BOARD_ID_PYRAX, 0}, Case{BOARD_ID_PYRAX2, 2}}) {
    SCOPED_TRACE(c.board);
    Install(c.board);
    const unsigned base = c.slot * kSlot;
    for (unsigned s = 0; s < 16; ++s) Preload(base + s * 0x10000 + 7, 0x00);
    Preload(base + kSlot + 0x10000, 0x00);  // the next slot's header
    Flasher p(0, false, BOARDTYPE_QORTAVI);
    EXPECT_TRUE(p.EraseBlock(c.slot));
    EXPECT_EQ(cardsim::GetFlashActivity(board_).sectorErases, 15u);
    EXPECT_EQ(Chip(base + 7), 0x00);  // the slot's first sector is not part of it
    EXPECT_TRUE(Blank(base + 0x10000, kSlot - 0x10000));
    EXPECT_EQ(Chip(base + kSlot + 0x10000), 0x00);

    // Already blank: no erase command at all.
    EXPECT_TRUE(p.EraseBlock(c.slot));
    EXPECT_EQ(cardsim::GetFlashActivity(board_).sectorErases, 15u);
  }
  Flasher p(0, false, BOARDTYPE_QORTAVI);
  EXPECT_EQ(Thrown([&] { p.EraseBlock(4); }), "Error Erasing Block");
  EXPECT_EQ(Thrown([&] { p.EraseBlock(0xFFFFFFFF); }), "Error Erasing Block");
}

TEST_F(FlashTest, SignatureMustEndWithinTheFirst126Bytes) {
  BitfileSpec spec;
  const size_t natural = MakeBitfile(spec).header.size();
  for (size_t end : {size_t(126), size_t(127)}) {
    SCOPED_TRACE(end);
    spec.designFieldPad = end - natural;
    const Bitfile f = MakeBitfile(spec);
    ASSERT_EQ(f.header.size(), end);
    TempBitfile file(f.bytes);
    Flasher p(0, false, BOARDTYPE_QORTAVI);
    if (end == 126) {
      p.SetBitFile(file.path());
      p.Program(0);
      EXPECT_TRUE(p.ReadHeader(0));
    } else {
      EXPECT_EQ(Thrown([&] { p.SetBitFile(file.path()); }), "Couldn't find bit file Signature");
      EXPECT_EQ(Thrown([&] { p.Program(0); }),
                "Bit File not Open (Couldn't find bit file Signature)");
    }
  }
  Flasher p(0, false, BOARDTYPE_QORTAVI);
  EXPECT_EQ(Thrown([&] { p.SetBitFile("/nonexistent/x.bit"); }),
            "Bit file can't be opened: /nonexistent/x.bit: it does not exist");
  BitfileSpec padded;
  padded.padding = 4;  // no header offset here: the signature must follow the count
  TempBitfile misplaced(MakeBitfile(padded).bytes);
  EXPECT_EQ(Thrown([&] { p.SetBitFile(misplaced.path()); }), "Can't Parse Header");
}

// Only a regular file is opened: anything else is refused at once, never
// waited on, and a good file opens afterwards.
TEST_F(FlashTest, OnlyARegularFileIsOpened) {
  NotRegularFiles others;
  TempBitfile good(MakeBitfile({}).bytes);
  Flasher p(0, false, BOARDTYPE_QORTAVI);
  for (const NotRegularFiles::Case& c : others.Cases()) {
    SCOPED_TRACE(c.what);
    const std::string refusal = "Bit file can't be opened: " + c.path + ": " + c.words;
    EXPECT_EQ(ThrownWithoutBlocking(c.path, [&] { p.SetBitFile(c.path.c_str()); }), refusal);
    EXPECT_EQ(Thrown([&] { p.Program(0); }), "Bit File not Open (" + refusal + ")");
    p.SetBitFile(good.path());
    EXPECT_TRUE(p.FindSignature());
  }
}

TEST_F(FlashTest, StreamsThatDoNotFitTheirSlotAreRefused) {
  struct Case {
    const char* name;
    size_t streamBytes;
    unsigned slot;
  };
  const Case cases[] = {
      {"larger than a slot holds", kSlot - 0x20000 + 1, 0},
      {"a slot past the chip", 300, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install(BOARD_ID_TAVI3);
    BitfileSpec spec;
    spec.streamBytes = c.streamBytes;
    TempBitfile file(MakeBitfile(spec).bytes);
    Flasher p(0, false, BOARDTYPE_QORTAVI);
    p.SetBitFile(file.path());
    EXPECT_EQ(Thrown([&] { p.Program(c.slot); }), "Problem with Bit File, Device Not Programmed");
    EXPECT_TRUE(Blank(0x10000, 0x10000));  // header area unwritten
    EXPECT_TRUE(Blank(kSlot, 3 * kSlot));  // nothing past the slot
  }
}

// A file that holds more or less than its header announces is refused when
// it is opened, before any byte reaches the chip, with both lengths.
TEST_F(FlashTest, AFileOfAnotherLengthThanItsHeaderSaysIsRefusedUnwritten) {
  Flasher p(0, false, BOARDTYPE_QORTAVI);
  for (const WrongLength& f : FilesOfTheWrongLength()) {
    SCOPED_TRACE(f.what);
    TempBitfile file(f.bytes);
    EXPECT_EQ(Thrown([&] { p.SetBitFile(file.path()); }), WrongLengthText(f.announced, f.held));
    EXPECT_EQ(Thrown([&] { p.Program(0); }),
              "Bit File not Open (" + WrongLengthText(f.announced, f.held) + ")");
    EXPECT_EQ(cardsim::GetFlashActivity(board_).programs, 0u);
  }
}

// A file that changes length once opened is caught after the stream: the
// header area stays unwritten, and one that grew is programmed no further
// than a byte past its count.
TEST_F(FlashTest, AFileThatChangesLengthOnceOpenedIsAbandonedAfterTheStream) {
  const Bitfile f = MakeBitfile({});
  for (int64_t change : {int64_t(-1), int64_t(1) << 20}) {
    SCOPED_TRACE(change);
    Install(BOARD_ID_TAVI3);
    TempBitfile file(f.bytes);
    Flasher p(0, false, BOARDTYPE_QORTAVI);
    p.SetBitFile(file.path());
    file.Resize(uint64_t(int64_t(f.bytes.size()) + change));
    EXPECT_EQ(Thrown([&] { p.Program(0); }), "Problem with Bit File, Device Not Programmed");
    EXPECT_TRUE(Blank(0x10000, 0x10000));  // header area unwritten
    const uint32_t programmed = change < 0 ? f.stream.size() - 1 : f.stream.size() + 1;
    EXPECT_EQ(cardsim::GetFlashActivity(board_).programs, programmed);
    EXPECT_TRUE(Blank(0x20000 + programmed, kSlot - 0x20000 - programmed));
  }
}

TEST_F(FlashTest, ChipFaultsGiveTheirTexts) {
  const Bitfile f = MakeBitfile({});
  TempBitfile file(f.bytes);
  struct Case {
    const char* name;
    unsigned faultAt;
    const char* text;
  };
  const Case cases[] = {
      {"signature", 0x20003, "xError Programming Flash"},
      {"stream", 0x20010, "Programming Error at 00020010"},
      {"header", 0x10005, "Error Programming Header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install(BOARD_ID_TAVI3);
    cardsim::SetFlashTimeLimitFault(board_, c.faultAt, true);
    Flasher p(0, false, BOARDTYPE_QORTAVI);
    p.SetBitFile(file.path());
    EXPECT_EQ(Thrown([&] { p.Program(0); }), c.text);
    // The chip was reset and the file rewound: with the fault gone the
    // program runs through where the slot is still blank.
    cardsim::SetFlashTimeLimitFault(board_, c.faultAt, false);
    EXPECT_EQ(p.CheckDone(0x20003, 0xFF), 0);
  }
  {
    SCOPED_TRACE("program over bits already cleared");
    Install(BOARD_ID_TAVI3);
    Preload(0x20000, 0x00);
    Flasher p(0, false, BOARDTYPE_QORTAVI);
    p.SetBitFile(file.path());
    EXPECT_EQ(Thrown([&] { p.Program(0); }), "xError Programming Flash");
  }
  {
    SCOPED_TRACE("erase");
    Install(BOARD_ID_TAVI3);
    Preload(0x30000, 0x00);
    cardsim::SetFlashTimeLimitFault(board_, 0x30001, true);
    Flasher p(0, false, BOARDTYPE_QORTAVI);
    EXPECT_EQ(Thrown([&] { p.EraseBlock(0); }), "Error Erasing Block");
    EXPECT_FALSE(p.EraseFlash());
    EXPECT_FALSE(p.EraseSector(0x30000));
    EXPECT_TRUE(p.EraseSector(0x40000));
  }
}

TEST_F(FlashTest, OnlyTheExpectedChipIsProgrammed) {
  const Bitfile f = MakeBitfile({});
  TempBitfile file(f.bytes);
  const std::pair<uint8_t, uint8_t> wrong[] = {{0x01, 0xF8}, {0x20, 0xF9}};
  for (auto [manufacturer, device] : wrong) {
    Install(BOARD_ID_TAVI3);
    cardsim::SetFlashIds(board_, manufacturer, device);
    Flasher p(0, false, BOARDTYPE_QORTAVI);
    EXPECT_FALSE(p.IsCorrectFlash());
    EXPECT_FALSE(p.CheckFlash());
    EXPECT_EQ(p.ReadManufactureID(), manufacturer);
    EXPECT_EQ(p.ReadDeviceID(), device);
    p.SetBitFile(file.path());
    EXPECT_EQ(Thrown([&] { p.Program(0); }), "Incorrect Flash Installed");
    EXPECT_EQ(cardsim::GetFlashActivity(board_).programs, 0u);
  }
  Install(BOARD_ID_TAVI3);
  Flasher p(0, false, BOARDTYPE_QORTAVI);
  EXPECT_TRUE(p.CheckFlash());
  EXPECT_FALSE(p.CheckSectorProtect(0x10000));
  // Autoselect answers until a reset brings the array back.
  EXPECT_EQ(p.ReadPCIFlash(0) & 0xFF, 0x01u);
  p.ResetFlash();
  EXPECT_EQ(p.ReadPCIFlash(0) & 0xFF, 0xFFu);
}

TEST_F(FlashTest, PollsOfAChipThatNeverFinishesGiveUp) {
  Flasher p(0, false, BOARDTYPE_QORTAVI);
  cardsim::SetFlashStuck(board_, true);
  EXPECT_FALSE(p.ProgramByte(0x10, 0x5A));
  EXPECT_EQ(p.slept, 100);
  EXPECT_EQ(p.CheckDone(0x10, 0x5A), 1);  // still busy, no time-out reported
  p.slept = 0;
  cardsim::SetFlashStuck(board_, false);
  int polls = 0;
  while (p.CheckDone(0x10, 0x5A) == 1 && polls < 4) ++polls;
  EXPECT_EQ(p.CheckDone(0x10, 0x5A), 0);

  Preload(0x20000, 0x00);
  cardsim::SetFlashStuck(board_, true);
  EXPECT_FALSE(p.EraseSector(0x20000));
  EXPECT_EQ(p.slept, 10000);
  p.slept = 0;
  cardsim::SetFlashStuck(board_, false);
  p.ReadPCIFlash(0);  // the stuck erase finishes
  p.ReadPCIFlash(0);
  p.ResetFlash();
  EXPECT_TRUE(p.CheckFlashErased(0x20000, 0x10000));

  EXPECT_TRUE(p.EraseFlash());
  EXPECT_TRUE(p.CheckFlashErased());
  EXPECT_EQ(cardsim::GetFlashActivity(board_).chipErases, 1u);
}

TEST_F(FlashTest, WithoutAWindowNothingTouchesAChip) {
  Flasher p(5, false, BOARDTYPE_QORTAVI);  // no such board
  EXPECT_FALSE(p.BoardOpened());
  EXPECT_FALSE(p.SetupPCIFlashBasePointer());
  EXPECT_FALSE(p.CheckFlash());
  EXPECT_FALSE(p.EraseFlash());
  EXPECT_FALSE(p.EraseBlock(0));
  EXPECT_FALSE(p.ProgramByte(0, 0));
  EXPECT_FALSE(p.CheckFlashErased());
  EXPECT_FALSE(p.ReadHeader(0));
  EXPECT_EQ(p.CheckDone(0, 0), 2);
  EXPECT_EQ(p.ReadPCIFlash(0), 0u);
  TempBitfile file(MakeBitfile({}).bytes);
  p.SetBitFile(file.path());
  EXPECT_EQ(Thrown([&] { p.Program(0); }), "Incorrect Flash Installed");
  EXPECT_EQ(cardsim::GetFlashActivity(board_).stores, 0u);
}

}  // namespace
