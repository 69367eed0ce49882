// Status readouts: identity, versions, serial number, input lock and the
// formats on the inputs, as numbers and display texts; and that a status
// that cannot be read is reported, not shown as a reading.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "card_fixture.h"
#include "device/qmx2_status.h"

namespace {

// Opens a status object on a simulated board and checks its readouts. Use() builds the board and
// Put() plants raw values in the simulator's registers, which the test then reads back through
// status_. Numbers arrive as return values, with a set value standing for failure; texts arrive in
// a string argument beside a bool. The tests keep three outcomes apart: a failed register read
// leaves the string as it was, an input without lock gives an empty text and true, and an invalid
// serial number gives a replacement text and false. Use() must come before Put() and FailReads(),
// since both work on board_.
class StatusTest : public CardTest {
 protected:
  // Closes status_ first, so that it no longer holds a board when the base class takes down its
  // own state.
  void TearDown() override {
    status_.Close();
    CardTest::TearDown();
  }
  // A fresh board of the identifier, opened through the status object.
  void Use(QMX2BoardID id, uint32_t driverVersion = 0x0523) {
    // A test may call this several times. The previous connection has to go before the simulator
    // under it is reset.
    status_.Close();
    cardsim::Reset();
    cardsim::BoardSpec spec = Spec(id);
    if (spec.frameCount == 0) {  // boards without frame memory of their own
      spec.frameCount = 16;
      spec.frameSize = 0x800000;
    }
    // The version goes into the spec, so it must be set before AddBoard; a test that wants another
    // version needs a new board.
    spec.driverVersion = driverVersion;
    board_ = cardsim::AddBoard(spec);
    // A fatal failure in a helper leaves the helper alone: the calling test runs on, with board_
    // or status_ unusable.
    ASSERT_GE(board_, 0);
    // After the reset the new board is the first one, hence index 0.
    ASSERT_TRUE(status_.Open(0, false, BOARDTYPE_QORTAVI, nullptr));
  }
  // Writes straight into the simulator, past status_, so a value can be planted even where the
  // status object has no setter.
  void Put(uint32_t reg, uint32_t value) { cardsim::SetRegister(board_, reg, value); }
  // The count of -1 makes register reads go on failing until ClearFailures() or the next Use(), so
  // one call covers a whole run of queries.
  void FailReads() {
    cardsim::InjectFailure(board_, CARDSIM_METHOD_READ_REGISTER, CARDSIM_ERROR_GENERAL, -1);
  }

  CQMX2Status status_;
  // The simulator's handle for the board, needed to plant registers and failures; -1 until Use()
  // has added one.
  int board_ = -1;
};

// Four characters as a register holds them, the first in the low byte.
uint32_t Chars(const char* four) {
  // Shifting from the last character to the first leaves the first in the low byte: "AB12" becomes
  // 0x32314241. The cast keeps bytes such as 0x80 from being sign-extended over the others.
  // Exactly four characters are read, so a NUL among them is data and not an end.
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(four[i]);
  return v;
}

}  // namespace

TEST_F(StatusTest, NumbersComeFromTheirRegisters) {
  Use(BOARD_ID_TAVI3);
  // The board version is the low four bits. The ones above them show that the rest is masked off:
  // 0xFFFFFFF2 must read as 2.
  Put(21, 0xFFFFFFF2);
  // The PCI FPGA version is bits 8 to 15, here 0xAB, again with ones on both sides.
  Put(48, 0xFFFFABFF);
  Put(54, 0x11223344);
  Put(55, 0x55667788);
  EXPECT_EQ(status_.GetBoardID(), BOARD_ID_TAVI3);
  EXPECT_EQ(status_.GetBoardVersion(), 2u);
  EXPECT_EQ(status_.GetPCIFPGAVersion(), 0xABu);
  EXPECT_EQ(status_.GetSerialNumberLow(), 0x11223344u);
  EXPECT_EQ(status_.GetSerialNumberHigh(), 0x55667788u);

  // This getter yields all ones even while reads work, and its notice on stderr is compared to the
  // letter, newline included.
  testing::internal::CaptureStderr();
  EXPECT_EQ(status_.GetFPGAVersion(), 0xFFFFFFFFu);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "CQMX2Status::GetFPGAVersion() is deprecated. Use "
            "CQMX2Status::GetFPGAVersionString() instead\n");

  // The failure value differs by getter: the board has its own "not found" identifier, the
  // versions give all ones and the serial number halves give 0.
  FailReads();
  EXPECT_EQ(status_.GetBoardID(), BOARD_ID_NOTFOUND);
  EXPECT_EQ(status_.GetBoardVersion(), 0xFFFFFFFFu);
  EXPECT_EQ(status_.GetPCIFPGAVersion(), 0xFFFFFFFFu);
  EXPECT_EQ(status_.GetSerialNumberLow(), 0u);
  EXPECT_EQ(status_.GetSerialNumberHigh(), 0u);
}

TEST_F(StatusTest, IdentityTextsNameTheBoard) {
  struct Case {
    QMX2BoardID id;
    const char* name;         // GetBoardString, "" when left alone
    const char* version;      // GetBoardVersionString with version 2
    const char* pciVersion;   // GetPCIFPGAVersionString with 171
    const char* bootVersion;  // GetBootFPGAVersionString with 0x5A, null: none
  };
  // The last identifier has no name: its board text is empty, its version text is the bare number,
  // and both queries still succeed. "None" as PCI version is also a success, whereas a board
  // without a boot FPGA version gets false.
  const Case cases[] = {
      {BOARD_ID_TAVI3, "TAVI 3 ", "TAVI 3 2", "171", nullptr},
      {BOARD_ID_VELL, "RuDU ", "RuDU 2", "171", nullptr},
      {BOARD_ID_RZ1, "RZ1 ", "RZ1 2", "None", nullptr},
      {BOARD_ID_TESK, "TESK ", "TESK 2", "None", "90"},
      {QMX2BoardID(0x10196501), "", "2", "171", nullptr},
  };
  for (const Case& c : cases) {
    Use(c.id);
    // One register feeds two texts: the low four bits give version 2, and the eight bits above
    // them give 0x5A, shown in decimal as 90 on the board that has a boot version.
    Put(21, 0x5A2);
    Put(48, 171 << 8);
    // The initial value belongs to boot alone. It shows that a refused boot version query does not
    // touch its string.
    std::string name, id, version, pci, boot = "left";
    EXPECT_TRUE(status_.GetBoardString(name));
    EXPECT_EQ(name, c.name);
    EXPECT_TRUE(status_.GetBoardIDString(id));
    char hex[16];
    // The identifier text is lower-case hex without prefix or padding; eight digits and the
    // terminator fit easily in hex.
    std::snprintf(hex, sizeof(hex), "%x", static_cast<unsigned>(c.id));
    EXPECT_EQ(id, hex);
    EXPECT_TRUE(status_.GetBoardVersionString(version));
    EXPECT_EQ(version, c.version);
    EXPECT_TRUE(status_.GetPCIFPGAVersionString(pci));
    EXPECT_EQ(pci, c.pciVersion);
    EXPECT_EQ(status_.GetBootFPGAVersionString(boot), c.bootVersion != nullptr);
    EXPECT_EQ(boot, c.bootVersion ? c.bootVersion : "left") << c.name;
  }
}

TEST_F(StatusTest, TheDriverVersionTextShowsBetaBuildAndDebug) {
  struct Case {
    uint32_t version;
    const char* text;
  };
  // The low byte holds the two leading numbers, four bits each. Bits 8 to 13 hold a build number,
  // left out when zero, which follows "Beta" if bit 14 is set; bit 15 adds "Debug". So 0xDF1A
  // splits into 0x1A for 1.10, 0x1F for 31, and both flags. 0x3F00 shows the build number at its
  // largest, 63.
  for (const Case& c :
       {Case{0x0023, "2.3"}, Case{0x0523, "2.3.5"}, Case{0x4223, "2.3 Beta 2"},
        Case{0x8023, "2.3 Debug"}, Case{0xDF1A, "1.10 Beta 31 Debug"}, Case{0x3F00, "0.0.63"}}) {
    Use(BOARD_ID_TAVI3, c.version);
    std::string text;
    EXPECT_TRUE(status_.GetDriverVersionString(text));
    EXPECT_EQ(text, c.text);
  }
  std::string text = "left";
  // The failure is planted after the board was opened, so a false result means that the query asks
  // the driver again and does not reuse a version kept from Open().
  cardsim::InjectFailure(board_, CARDSIM_METHOD_GET_VERSION, CARDSIM_ERROR_GENERAL);
  EXPECT_FALSE(status_.GetDriverVersionString(text));
  EXPECT_EQ(text, "left");
}

TEST_F(StatusTest, TheSerialNumberIsEightCharactersOrInvalid) {
  Use(BOARD_ID_TAVI3);
  struct Case {
    const char* low;
    const char* high;
    bool valid;
    // A std::string, since one expected text contains NULs and its length of eight has to be given
    // explicitly.
    std::string text;
  };
  // Letters, digits, space and hyphen pass; an underscore or a dot does not. Checking ends at the
  // first NUL, which is why the third case is valid despite the odd bytes behind it, and the text
  // still carries all eight. A NUL in first place leaves nothing to accept and is invalid.
  const Case cases[] = {
      {"AB12", "-345", true, "AB12-345"},
      {"a b ", "z-09", true, "a b z-09"},
      {"AB\0\0", "!?\x80\xff", true, std::string("AB\0\0!?\x80\xff", 8)},  // not read past the end
      {"\0B12", "3456", false, "INVALID?"},
      {"AB_1", "2345", false, "INVALID?"},
      {"AB12", "34.5", false, "INVALID?"},
  };
  for (const Case& c : cases) {
    Put(54, Chars(c.low));
    Put(55, Chars(c.high));
    std::string text;
    // An invalid number returns false but does replace the text, unlike a failed read, which
    // leaves it alone.
    EXPECT_EQ(status_.GetSerialNumberString(text), c.valid) << c.text;
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(StatusTest, InputLockAndTheRuDUsFurtherInputs) {
  Use(BOARD_ID_TAVI3);
  // The lock bits in register 22 are inverted: bit 3 belongs to input 1, bit 11 to input 2, and a
  // set bit means no lock. 0x800 therefore locks input 1, and 0x8 further down locks input 2.
  Put(22, 0x800);  // input 1 locked, input 2 not
  // Both further inputs report a lock here, so the refusals by number below come from the board
  // type and not from a missing signal.
  Put(81, 1);
  Put(126, 1);
  EXPECT_TRUE(status_.GetInput1Autotimed());
  EXPECT_FALSE(status_.GetInput2Autotimed());
  EXPECT_TRUE(status_.GetInputAutotimed(0));
  EXPECT_FALSE(status_.GetInputAutotimed(1));
  EXPECT_TRUE(status_.GetHDMIInputAutotimed());
  EXPECT_TRUE(status_.GetAnalogInputAutotimed());
  EXPECT_FALSE(status_.GetInputAutotimed(2));  // only the RuDU has them
  EXPECT_FALSE(status_.GetInputAutotimed(3));
  EXPECT_FALSE(status_.GetInputAutotimed(4));

  Use(BOARD_ID_VELL);
  Put(22, 0x8);
  Put(81, 0);
  // Numbers count from 0: 2 is the HDMI input, read from register 126, and 3 the analog input,
  // read from register 81. The two registers are set opposite so that a mix-up would show.
  Put(126, 0xFFFFFFFF);
  EXPECT_FALSE(status_.GetInputAutotimed(0));
  EXPECT_TRUE(status_.GetInputAutotimed(1));
  EXPECT_TRUE(status_.GetInputAutotimed(2));
  EXPECT_FALSE(status_.GetInputAutotimed(3));

  // An input status that cannot be read is no lock.
  Put(22, 0);
  // Register 22 at zero would mean that both inputs are locked, and register 126 still holds ones,
  // so false can come from the failed reads alone.
  FailReads();
  EXPECT_FALSE(status_.GetInput1Autotimed());
  EXPECT_FALSE(status_.GetInput2Autotimed());
  EXPECT_FALSE(status_.GetHDMIInputAutotimed());
}

TEST_F(StatusTest, FormatTextsAreTheDisplayNamesOfWhatTheCardSees) {
  Use(BOARD_ID_VELL);
  // Input 1 1080i 59.94 (geometry 4, rate 4), input 2 625 (geometry 2,
  // rate 5), reference 720p 50 (geometry 3, rate 8).
  Put(22, 0x44 | (0x25 << 8) | (8u << 16) | (3u << 20));
  // This register codes geometry differently from register 22: 2 stands for 525 here but for 625
  // there. Bit 0 is the lock.
  Put(81, 1 | (2u << 24) | (4u << 28));   // analog: 525 at 29.97
  // With bit 0 clear the rate bits above it must be ignored and the text come out empty.
  Put(126, 0 | (0u << 24) | (4u << 28));  // HDMI: not locked
  // The standard starts at bit 7 and the rate is in the low bits.
  Put(0, (1u << 7) | 1);                  // 720p 60

  struct Case {
    const char* what;
    std::function<bool(std::string&)> query;
    const char* text;
  };
  // The display names are not uniform, "720p 50" beside "625 50.00", and must match exactly. An
  // input number that does not exist and the format value 40 both succeed with an empty text.
  const Case cases[] = {
      // clang-format off
      {"input 1", [&](std::string& s) { return status_.GetInput1VideoFormatString(s); },
       "1080i 59.94"},
      {"input 2", [&](std::string& s) { return status_.GetInput2VideoFormatString(s); },
       "625 50.00"},
      {"reference", [&](std::string& s) { return status_.GetReferenceVideoFormatString(s); },
       "720p 50"},
      {"analog", [&](std::string& s) { return status_.GetAnalogInputVideoFormatString(s); },
       "525 59.94"},
      {"HDMI", [&](std::string& s) { return status_.GetHDMIInputVideoFormatString(s); }, ""},
      {"input 2 by number", [&](std::string& s) { return status_.GetInputVideoFormatString(1, s); },
       "625 50.00"},
      {"RuDU input 3", [&](std::string& s) { return status_.GetInputVideoFormatString(3, s); },
       "525 59.94"},
      {"no input 4", [&](std::string& s) { return status_.GetInputVideoFormatString(4, s); }, ""},
      {"frame buffer", [&](std::string& s) { return status_.GetFrameBufferVideoFormatString(s); },
       "720p 60.00"},
      {"2K", [&](std::string& s) { return status_.GetVideoFormatString(QMX2_FORMAT_2K_2400, s); },
       "1556psf 2K 24.00"},
      {"unused", [&](std::string& s) { return status_.GetVideoFormatString(QMX2VideoFormat(40), s); },
       ""},
      // clang-format on
  };
  for (const Case& c : cases) {
    // Starting from "left" proves that an expected empty text was really written.
    std::string text = "left";
    EXPECT_TRUE(c.query(text)) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
  }

  std::string text = "left";
  // Format value 68 is refused and the string kept, whereas 40 above counts as a format without a
  // name.
  EXPECT_FALSE(status_.GetVideoFormatString(QMX2VideoFormat(68), text));
  EXPECT_EQ(text, "left");

  // Standard 6 is readable but has no format, so the query succeeds with a fixed text.
  Put(0, (6u << 7) | 4);  // no standard
  EXPECT_TRUE(status_.GetFrameBufferVideoFormatString(text));
  EXPECT_EQ(text, "Unsupported format");
}

TEST_F(StatusTest, AStatusThatCannotBeReadLeavesEveryTextAsItWas) {
  // This board has a boot FPGA version, so that query too gets as far as a register read and does
  // not return false merely for lack of one.
  Use(BOARD_ID_TESK);
  using Query = std::function<bool(std::string&)>;
  const Query queries[] = {
      [&](std::string& s) { return status_.GetBoardString(s); },
      [&](std::string& s) { return status_.GetBoardIDString(s); },
      [&](std::string& s) { return status_.GetBoardVersionString(s); },
      [&](std::string& s) { return status_.GetBootFPGAVersionString(s); },
      [&](std::string& s) { return status_.GetPCIFPGAVersionString(s); },
      [&](std::string& s) { return status_.GetSerialNumberString(s); },
      [&](std::string& s) { return status_.GetInput1VideoFormatString(s); },
      [&](std::string& s) { return status_.GetInput2VideoFormatString(s); },
      [&](std::string& s) { return status_.GetAnalogInputVideoFormatString(s); },
      [&](std::string& s) { return status_.GetHDMIInputVideoFormatString(s); },
      [&](std::string& s) { return status_.GetReferenceVideoFormatString(s); },
      [&](std::string& s) { return status_.GetInputVideoFormatString(0, s); },
      [&](std::string& s) { return status_.GetInputVideoFormatString(2, s); },
      [&](std::string& s) { return status_.GetFrameBufferVideoFormatString(s); },
  };
  FailReads();
  int i = 0;
  for (const Query& query : queries) {
    std::string text = "left";
    EXPECT_FALSE(query(text)) << "query " << i;
    EXPECT_EQ(text, "left") << "query " << i;
    ++i;
  }

  // The second of two reads failing is as bad as the first.
  cardsim::ClearFailures();
  std::string text = "left";
  // One read is let through and the next one fails. That uses up the injection, so it is planted
  // again for the second query.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_READ_REGISTER, CARDSIM_ERROR_GENERAL, 1, 1);
  EXPECT_FALSE(status_.GetBoardVersionString(text));
  cardsim::InjectFailure(board_, CARDSIM_METHOD_READ_REGISTER, CARDSIM_ERROR_GENERAL, 1, 1);
  EXPECT_FALSE(status_.GetSerialNumberString(text));
  EXPECT_EQ(text, "left");
}

TEST_F(StatusTest, TheDesignsBuildDateAndTimeComeFromTheDriversRecord) {
  Use(BOARD_ID_TAVI3);
  // Zeroing the record terminates the texts that the copies below do not fill.
  BITFILE_INFO_STRUCT record{};
  record.byteCount = 0x1234;
  std::strcpy(record.date, "2010/01/12");
  std::strcpy(record.time, "10:20:30");
  ASSERT_TRUE(status_.DriverSetBitFileInformation(record));

  uint32_t value = 0;
  std::string date, time, text;
  // FPGA 1 is asked for here and FPGA 0 below; both get the one record that was set.
  ASSERT_TRUE(status_.GetBitFileInformation(value, date, time, QMX2XilinxFPGA(1)));
  EXPECT_EQ(value, 0x1234u);
  EXPECT_EQ(date, "2010/01/12");
  EXPECT_EQ(time, "10:20:30");
  EXPECT_TRUE(status_.GetFPGAVersionString(text, QMX2XilinxFPGA(0)));
  EXPECT_EQ(text, "2010/01/12 at 10:20:30");

  // Texts that fill their fields are read within them.
  std::memset(record.date, 'D', sizeof(record.date));
  std::memset(record.time, 'T', sizeof(record.time));
  std::memset(record.designName, 'N', sizeof(record.designName));
  ASSERT_TRUE(status_.DriverSetBitFileInformation(record));
  ASSERT_TRUE(status_.GetBitFileInformation(value, date, time, QMX2XilinxFPGA(0)));
  EXPECT_EQ(date, std::string(16, 'D'));
  EXPECT_EQ(time, std::string(16, 'T'));

  // Unlike the register texts, this one is overwritten on failure, with "Unavailable".
  cardsim::InjectFailure(board_, CARDSIM_METHOD_GET_BITFILE_INFO, CARDSIM_ERROR_GENERAL);
  Printed([&] { EXPECT_FALSE(status_.GetFPGAVersionString(text, QMX2XilinxFPGA(0))); });
  EXPECT_EQ(text, "Unavailable");

  // A closed object must answer with failure values and leave the caller's strings alone.
  status_.Close();
  date = "left";
  EXPECT_FALSE(status_.GetBitFileInformation(value, date, time, QMX2XilinxFPGA(0)));
  EXPECT_EQ(date, "left");
  EXPECT_EQ(status_.GetBoardID(), BOARD_ID_NOTFOUND);
}

TEST_F(StatusTest, TheConstructorOpensLikeTheCards) {
  AddBoard(BOARD_ID_TAVILH, "com_qor_iokit_tavilh");
  // A constructor returns nothing, so BoardOpened() is the way to learn whether it worked: index 0
  // exists, index 1 below does not. status_ stays unopened throughout this test.
  CQMX2Status status(0, false, 0xCE, nullptr);
  ASSERT_TRUE(status.BoardOpened());
  std::string name;
  EXPECT_TRUE(status.GetBoardString(name));
  EXPECT_EQ(name, "TAVI LH ");
  CQMX2Status none(1, false, 0xCE, nullptr);
  EXPECT_FALSE(none.BoardOpened());
}
