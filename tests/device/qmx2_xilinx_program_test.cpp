// FPGA programming: bit files made here are parsed and sent through the
// software card's programming register, whose handshake model records
// what the FPGA received.
#include "device/qmx2_xilinx_program.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "bitfile_maker.h"
#include "card_fixture.h"

namespace {

using Programmer = Unhurried<CQMX2XilinxProgram>;

class XilinxTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    board_ = AddBoard();
  }
  // What the FPGA should receive: the signature, then the stream after its
  // first 8 bytes (which on a padded stream are padding, not signature).
  static std::vector<uint8_t> Expected(const Bitfile& f) {
    std::vector<uint8_t> v(std::begin(kBitfileSignature), std::end(kBitfileSignature));
    v.insert(v.end(), f.stream.begin() + 8, f.stream.end());
    return v;
  }
  int board_ = -1;
};

TEST_F(XilinxTest, ProgramsTheStreamByteForByteAndWaitsForTheReload) {
  struct Case {
    const char* name;
    const char* part;
    size_t padding;
    uint32_t fpga;
  };
  const Case cases[] = {{"plain part, FPGA 0", "2vp30ff896", 0, 0},
                        {"Virtex-5 padding, FPGA 1", "5vlx50tff1136", 44, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cardsim::Reset();
    board_ = AddBoard();
    BitfileSpec spec;
    spec.part = c.part;
    spec.padding = c.padding;
    const Bitfile f = MakeBitfile(spec);
    TempBitfile file(f.bytes);
    cardsim::SetProgrammingDoneAfter(board_, c.fpga, f.stream.size());
    const uint32_t reloadBefore = cardsim::GetRegister(board_, 28);

    Programmer p(0, false, BOARDTYPE_QORTAVI, QMX2XilinxFPGA(c.fpga));
    ASSERT_TRUE(p.BoardOpened());
    EXPECT_EQ(p.GetProgrammingRegisterNumber(), c.fpga == 0 ? 17u : 121u);
    p.SetBitFile(file.path());
    EXPECT_TRUE(p.FindSignature());
    EXPECT_EQ(p.GetDesignName(), spec.design);
    EXPECT_EQ(p.GetDate(), spec.date);
    EXPECT_EQ(p.GetTime(), spec.time);
    EXPECT_EQ(p.GetNumBytes(), f.stream.size());
    p.Program();

    const cardsim::ProgrammingView view = cardsim::GetProgramming(board_, c.fpga);
    EXPECT_EQ(view.runs, 1u);
    EXPECT_EQ(view.bytes, Expected(f));
    EXPECT_TRUE(view.finished);
    EXPECT_NE(cardsim::GetRegister(board_, 28), reloadBefore);
    EXPECT_EQ(cardsim::GetProgramming(board_, 1 - c.fpga).stores, 0u);
    EXPECT_TRUE(p.IsXilinxProgrammed() || c.fpga == 1);

    // The file is back at its data: a second run sends the same bytes.
    p.Program();
    EXPECT_EQ(cardsim::GetProgramming(board_, c.fpga).runs, 2u);
    EXPECT_EQ(cardsim::GetProgramming(board_, c.fpga).bytes, Expected(f));
  }
}

TEST_F(XilinxTest, SignatureMustEndWithinTheFirst182Bytes) {
  BitfileSpec spec;
  const size_t natural = MakeBitfile(spec).header.size();
  for (size_t end : {size_t(182), size_t(183)}) {
    SCOPED_TRACE(end);
    spec.designFieldPad = end - natural;
    const Bitfile f = MakeBitfile(spec);
    ASSERT_EQ(f.header.size(), end);
    TempBitfile file(f.bytes);
    Programmer p(0, false, BOARDTYPE_QORTAVI, QMX2XilinxFPGA(0));
    if (end == 182) {
      p.SetBitFile(file.path());
      EXPECT_EQ(p.GetDesignName(), spec.design);
    } else {
      EXPECT_EQ(Thrown([&] { p.SetBitFile(file.path()); }), "Couldn't find bit file Signature");
    }
  }
}

TEST_F(XilinxTest, BadFilesAreRefusedWithTheirTexts) {
  Programmer p(0, false, BOARDTYPE_QORTAVI, QMX2XilinxFPGA(0));
  const std::string missing = ::testing::TempDir() + "no_such.bit";
  EXPECT_EQ(Thrown([&] { p.SetBitFile(missing.c_str()); }),
            "Bitfile " + missing + " can't be opened: it does not exist");
  EXPECT_EQ(Thrown([&] { p.Program(); }), "Board Can't be opened: no bit file is open (Bitfile " +
                                              missing + " can't be opened: it does not exist)");

  // A signature where the header does not put it: after padding on a part
  // that has none.
  BitfileSpec padded;
  padded.padding = 12;
  TempBitfile misplaced(MakeBitfile(padded).bytes);
  EXPECT_EQ(Thrown([&] { p.SetBitFile(misplaced.path()); }), "Can't Parse Header");

  std::vector<uint8_t> broken = MakeBitfile({}).bytes;
  broken[13] = 'x';  // the design-name field's letter
  TempBitfile badLetter(broken);
  EXPECT_EQ(Thrown([&] { p.SetBitFile(badLetter.path()); }), "Can't Parse Header");

  // Not open after any of them, and the last one's refusal is why.
  EXPECT_EQ(Thrown([&] { p.Program(); }),
            "Board Can't be opened: no bit file is open (Can't Parse Header)");
  EXPECT_EQ(cardsim::GetProgramming(board_, 0).stores, 0u);
}

// Only a regular file is opened: anything else is refused at once, never
// waited on, and a good file opens afterwards.
TEST_F(XilinxTest, OnlyARegularFileIsOpened) {
  NotRegularFiles others;
  TempBitfile good(MakeBitfile({}).bytes);
  Programmer p(0, false, BOARDTYPE_QORTAVI, QMX2XilinxFPGA(0));
  for (const NotRegularFiles::Case& c : others.Cases()) {
    SCOPED_TRACE(c.what);
    const std::string refusal = "Bitfile " + c.path + " can't be opened: " + c.words;
    EXPECT_EQ(ThrownWithoutBlocking(c.path, [&] { p.SetBitFile(c.path.c_str()); }), refusal);
    EXPECT_EQ(Thrown([&] { p.Program(); }),
              "Board Can't be opened: no bit file is open (" + refusal + ")");
    p.SetBitFile(good.path());
    EXPECT_TRUE(p.FindSignature());
  }
}

// The header's count is all the FPGA is told of the stream: a file that
// holds more or less is refused when it is opened, before any byte is
// sent, with what the header announced and what the file holds.
TEST_F(XilinxTest, AFileOfAnotherLengthThanItsHeaderSaysIsRefusedUnsent) {
  Programmer p(0, false, BOARDTYPE_QORTAVI, QMX2XilinxFPGA(0));
  for (const WrongLength& f : FilesOfTheWrongLength()) {
    SCOPED_TRACE(f.what);
    TempBitfile file(f.bytes);
    EXPECT_EQ(Thrown([&] { p.SetBitFile(file.path()); }), WrongLengthText(f.announced, f.held));
    EXPECT_EQ(Thrown([&] { p.Program(); }), "Board Can't be opened: no bit file is open (" +
                                                WrongLengthText(f.announced, f.held) + ")");
    EXPECT_EQ(cardsim::GetProgramming(board_, 0).stores, 0u);
  }
}

// A file that changes length once opened is still caught after the
// stream: the register is left idle and the card unprogrammed, and one
// that grew is sent no further than a byte past its count.
TEST_F(XilinxTest, AFileThatChangesLengthOnceOpenedIsAbandonedAfterTheStream) {
  const Bitfile f = MakeBitfile({});
  for (int64_t change : {int64_t(-1), int64_t(1) << 20}) {
    SCOPED_TRACE(change);
    cardsim::Reset();
    board_ = AddBoard();
    TempBitfile file(f.bytes);
    cardsim::SetProgrammingDoneAfter(board_, 0, f.stream.size());
    Programmer p(0, false, BOARDTYPE_QORTAVI, QMX2XilinxFPGA(0));
    p.SetBitFile(file.path());
    file.Resize(uint64_t(int64_t(f.bytes.size()) + change));
    EXPECT_EQ(Thrown([&] { p.Program(); }), "Problem with Bit File, Device Not Programmed");
    const cardsim::ProgrammingView view = cardsim::GetProgramming(board_, 0);
    EXPECT_EQ(view.lastValue, 0u);
    EXPECT_FALSE(view.finished);
    // The idle value that ends the run counts as one more byte: the FPGA
    // cannot tell the two apart.
    EXPECT_EQ(view.bytes.size() - 1, change < 0 ? f.stream.size() - 1 : f.stream.size() + 1);
  }
}

TEST_F(XilinxTest, CardFaultsEndInBoundedFailures) {
  const Bitfile f = MakeBitfile({});
  TempBitfile file(f.bytes);
  {
    SCOPED_TRACE("not ready");
    cardsim::SetProgrammingReady(board_, 0, false);
    Programmer p(0, false, BOARDTYPE_QORTAVI, QMX2XilinxFPGA(0));
    p.SetBitFile(file.path());
    EXPECT_EQ(Thrown([&] { p.Program(); }), "Device Not Ready to Program");
    EXPECT_EQ(cardsim::GetProgramming(board_, 0).lastValue, 0u);
    EXPECT_TRUE(cardsim::GetProgramming(board_, 0).bytes.empty());
    cardsim::SetProgrammingReady(board_, 0, true);
  }
  {
    SCOPED_TRACE("done never comes, nor the reload");
    cardsim::SetProgrammingDoneAfter(board_, 0, UINT64_MAX);
    cardsim::SetReloadReads(board_, -1);
    Programmer p(0, false, BOARDTYPE_QORTAVI, QMX2XilinxFPGA(0));
    p.SetBitFile(file.path());
    EXPECT_EQ(Thrown([&] { p.Program(); }), "Waiting for Done bit Timed Out");
    EXPECT_EQ(cardsim::GetProgramming(board_, 0).lastValue, 0x400u);
    // 20 ms to get ready, 300 polls of 10 ms, then as long for the reload.
    EXPECT_EQ(p.slept, 20 + 3000 + 3000);
  }
  {
    SCOPED_TRACE("done, reload never shows");
    cardsim::SetProgrammingDoneAfter(board_, 0, f.stream.size());
    Programmer p(0, false, BOARDTYPE_QORTAVI, QMX2XilinxFPGA(0));
    p.SetBitFile(file.path());
    p.Program();
    EXPECT_TRUE(cardsim::GetProgramming(board_, 0).finished);
    EXPECT_EQ(p.slept, 20 + 3000);
  }
}

TEST_F(XilinxTest, SettlingDependsOnTheBoard) {
  struct Case {
    QMX2BoardID board;
    long slept;  // after the 20 ms ready wait
  };
  // The TESK sleeps 50 ms, a board with a reload register waits two reads
  // of it (no sleep), any other board 3 s.
  const Case cases[] = {{BOARD_ID_TESK, 50}, {BOARD_ID_TAVI2, 0}, {BOARD_ID_PYRAX, 3000}};
  const Bitfile f = MakeBitfile({});
  TempBitfile file(f.bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    cardsim::Reset();
    board_ = AddBoard(c.board);
    cardsim::SetProgrammingDoneAfter(board_, 0, f.stream.size());
    Programmer p(0, false, BOARDTYPE_QORTAVI, QMX2XilinxFPGA(0));
    p.SetBitFile(file.path());
    p.Program();
    EXPECT_EQ(p.slept, 20 + c.slept);
  }
}

TEST_F(XilinxTest, NoBoardMeansNoRegisterAndNoProgramming) {
  const Bitfile f = MakeBitfile({});
  TempBitfile file(f.bytes);
  Programmer p(3, false, BOARDTYPE_QORTAVI, QMX2XilinxFPGA(0));  // no such board
  EXPECT_FALSE(p.BoardOpened());
  EXPECT_EQ(p.GetProgrammingRegisterNumber(), 256u);
  EXPECT_EQ(p.ReadXilinxProgramRegister(), 0u);
  EXPECT_FALSE(p.SetupXilinxProgrammingRegister());
  p.SetBitFile(file.path());
  EXPECT_EQ(Thrown([&] { p.Program(); }), "Board Can't be opened: no board is open");
  EXPECT_EQ(p.InferBitfileType(), QMX2_BITFILE_NONE);
  EXPECT_FALSE(p.SetBitFileInformation(QMX2_BITFILE_TAVI3_UPCONVERT));
}

TEST_F(XilinxTest, DesignNameAndBoardGiveTheBitfileType) {
  struct Case {
    QMX2BoardID board;
    const char* design;
    QMX2BitfileType type;
  };
  const Case cases[] = {
      {BOARD_ID_TAVI3, kPyra2UpConvertFileNameTx, QMX2_BITFILE_TAVI3_UPCONVERT},
      {BOARD_ID_TAVI3, kPyra2_ColorSpaceConvertFileName, QMX2_BITFILE_TAVI3_CSC},
      {BOARD_ID_TAVILS, kPyraLS_CH2a_FileName, QMX2_BITFILE_TAVILS_CH2},
      {BOARD_ID_TESK, kTesk_UFC_FileName, QMX2_BITFILE_TESK_UFC},
      {BOARD_ID_TAVIHS2, kPyraHS2_HD_FileName, QMX2_BITFILE_TAVIHS2_HD},
      {BOARD_ID_TAVI2, kPyra2UpConvertFileNameTx, QMX2_BITFILE_NONE},  // another board's name
      {BOARD_ID_TAVI3, kTavixUpConvertFileName, QMX2_BITFILE_NONE},    // a name of no type
      {BOARD_ID_PYRAX, kPyra2UpConvertFileName, QMX2_BITFILE_NONE},    // a board not in the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.design);
    cardsim::Reset();
    board_ = AddBoard(c.board);
    BitfileSpec spec;
    spec.design = c.design;
    TempBitfile file(MakeBitfile(spec).bytes);
    Programmer p(0, false, BOARDTYPE_QORTAVI, QMX2XilinxFPGA(0));
    p.SetBitFile(file.path());
    EXPECT_EQ(p.InferBitfileType(), c.type);
  }
}

TEST_F(XilinxTest, DriverRecordNamesTheLoadedDesign) {
  BitfileSpec spec;
  spec.date = "2008/04/01-and-more";  // longer than its 16-byte field
  TempBitfile file(MakeBitfile(spec).bytes);
  Programmer p(0, false, BOARDTYPE_QORTAVI, QMX2XilinxFPGA(1));
  p.SetBitFile(file.path());
  std::string out = Printed([&] { EXPECT_TRUE(p.SetBitFileInformation(p.InferBitfileType())); });
  EXPECT_EQ(out,
            "Programmed Xilinx with bit file built on " + spec.date + " at " + spec.time + "\n");

  const auto calls = cardsim::CallsOf(CARDSIM_METHOD_SET_BITFILE_INFO, board_);
  ASSERT_EQ(calls.size(), 1u);
  const std::vector<uint8_t>& r = calls[0].structIn;
  ASSERT_EQ(r.size(), 1024u);
  auto word = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, r.data() + at, 4);
    return v;
  };
  EXPECT_EQ(word(0), 0u);
  EXPECT_EQ(word(4), 4u);
  EXPECT_EQ(word(8), 1024u);
  EXPECT_EQ(word(12), 300u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[16]), 16), spec.date.substr(0, 16));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[32])), spec.time);
  EXPECT_EQ(r[32 + spec.time.size()], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[48])), spec.design);
  EXPECT_EQ(word(64), uint32_t(QMX2_BITFILE_TAVI3_UPCONVERT));
  EXPECT_EQ(word(84), 1u);
  for (size_t i = 88; i < 1024; ++i) ASSERT_EQ(r[i], 0) << i;

  cardsim::InjectFailure(board_, CARDSIM_METHOD_SET_BITFILE_INFO, CARDSIM_ERROR_GENERAL);
  out = Printed([&] { EXPECT_FALSE(p.SetBitFileInformation(QMX2_BITFILE_NONE)); });
  EXPECT_THAT(
      out,
      ::testing::EndsWith(
          "\nFailed to set Xilinx programming information, Video FPGA version information will "
          "not be available.\n"));
}

}  // namespace
