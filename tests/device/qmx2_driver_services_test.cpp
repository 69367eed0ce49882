// The driver services of a card: versions, stream ownership, bit files,
// driver-held registers, RP 188 reads and the calls' failure lines.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "card_fixture.h"

namespace {

using ServicesTest = OpenCardTest;

constexpr unsigned kPPro = 0x5050726F;  // 'PPro'
// A second application code; the ownership test only needs it to differ from kPPro.
constexpr unsigned kCapture = 0x51525452;

// Runs each call twice, once with its driver method made to fail and once on a card that was never
// opened. Both must return false. A call that reports prints its own prefix and the error in
// hexadecimal without 0x, so the injected code appears as e0000c42 and the closed card as 5.
TEST_F(ServicesTest, EveryFailingCallSaysWhichCallAndWhy) {
  BITFILE_INFO_STRUCT info{};
  // The filter string getter takes no sizes, so both buffers have the full 128 bytes it may fill.
  char a[128] = {}, b[128] = {};
  unsigned x = 0, y = 0;
  using Op = std::function<bool(CQMX2Card&)>;
  struct Case {
    // The number of the driver method that the call goes through, used to aim the injected
    // failure.
    uint32_t selector;
    Op op;
    const char* line;  // before the error number; null: fails quietly
  };
  // SwitchBitfile and ProgramXilinx share method 3 and therefore the same failure line.
  // SetQuicktimeUsingBoard has a driver method of its own here, even though its value is kept in
  // register 10005.
  const Case cases[] = {
      // clang-format off
      {3, [](CQMX2Card& c) { return c.SwitchBitfile(BOARD_ID_TAVI3, QMX2_BITFILE_TAVI3_DOWNCONVERT); },
       "ProgramXilinx error="},
      {3, [&](CQMX2Card& c) { return c.ProgramXilinx(&info, 16); }, "ProgramXilinx error="},
      {4, [](CQMX2Card& c) { return c.StartDriver(DriverStartPhase(1)); }, nullptr},
      {5, [](CQMX2Card& c) { return c.AcquireStreamForApplication(kPPro, 1); },
       "AcquireStreamForApplication failed="},
      {6, [](CQMX2Card& c) { return c.ReleaseStreamForApplication(kPPro, 1); },
       "ReleaseStreamForApplication error="},
      {7, [](CQMX2Card& c) { return c.SetStreamingApplication(kPPro, 1); },
       "SetStreamingApplication error="},
      {8, [&](CQMX2Card& c) { return c.GetStreamingApplication(&x, reinterpret_cast<int*>(&y)); },
       nullptr},
      {9, [](CQMX2Card& c) { return c.SetQuicktimeUsingBoard(1); }, "SetQuicktimeUsingBoard error="},
      {10, [](CQMX2Card& c) { return c.LockFormat(); }, nullptr},
      {11, [&](CQMX2Card& c) { return c.LoadBitFile(&info, 16, QMX2_BITFILE_TAVI3_DOWNCONVERT); },
       "LoadBitFile error="},
      {12, [](CQMX2Card& c) { return c.SetDesktopDisplayMode(true, 1, 2, 3); },
       "SetDesktopDisplayMode error="},
      {14, [](CQMX2Card& c) { return c.SetDefaultVideoOutMode(1, 2, 3, 4); },
       "SetDefaultVideoOutMode error="},
      {16, [](CQMX2Card& c) { return c.SuspendAudio(); }, nullptr},
      {17, [](CQMX2Card& c) { return c.ResumeAudio(1); }, "ResumeAudio error="},
      {18, [&](CQMX2Card& c) { return c.SetAVSyncPattern(&info, 8); }, "SetAVSyncPattern error="},
      {19, [](CQMX2Card& c) { return c.TriggerAVSync(QMX2CROSSPOINT_CHANNEL1, 1); },
       "TriggerAVSync error="},
      {23, [&](CQMX2Card& c) { return c.GetTime(&x, &y); }, "GetTime error="},
      {25, [](CQMX2Card& c) { return c.RestoreHardwareProcampRegisters(); },
       "RestoreHardwareProcampRegisters error="},
      {26, [&](CQMX2Card& c) { return c.DriverSetBitFileInformation(info); },
       "DriverSetBitFileInformation error="},
      {27, [&](CQMX2Card& c) { return c.DriverGetBitFileInformation(info, QMX2_BITFILE_NONE); },
       "DriverGetBitFileInformation error="},
      {28, [](CQMX2Card& c) { return c.SetDebugFilterStrings("a", "b"); },
       "SetDebugFilterStrings error="},
      {29, [&](CQMX2Card& c) { return c.GetDebugFilterStrings(a, b); },
       "GetDebugFilterStrings error="},
      {34, [](CQMX2Card& c) { return c.SetDefaultDeviceForPID(1); }, nullptr},
      {35, [](CQMX2Card& c) { return c.IsDefaultDeviceForPID(1); }, nullptr},
      // clang-format on
  };
  CQMX2Card closed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    // Building a std::string from a null pointer is undefined, so a quiet case gets an empty
    // prefix that is not used in the comparison.
    const std::string line = c.line ? c.line : "";
    cardsim::InjectFailure(board_, c.selector, 0xE0000C42);
    // A quiet case must print nothing at all, which is why the expected text is empty rather than
    // a bare error number.
    EXPECT_EQ(Printed([&] { EXPECT_FALSE(c.op(card_)); }), c.line ? line + "e0000c42\n" : "");
    EXPECT_EQ(Printed([&] { EXPECT_FALSE(c.op(closed)); }), c.line ? line + "5\n" : "");
  }
}

// The holder is known by application code and process number together, both passed as arguments.
// All the calls on the open card here go through one card object, so it is the arguments and not
// the caller that decide.
TEST_F(ServicesTest, OneApplicationHoldsTheStreamAndAnyoneMayFreeItByName) {
  EXPECT_TRUE(card_.AcquireStreamForApplication(kPPro, 100));
  EXPECT_TRUE(card_.AcquireStreamForApplication(kPPro, 100));  // again, same holder
  // A refused request must leave the first holder in place, which the read that follows confirms.
  EXPECT_EQ(Printed([&] { EXPECT_FALSE(card_.AcquireStreamForApplication(kCapture, 200)); }),
            "AcquireStreamForApplication failed=e0000c05\n");

  unsigned code = 0;
  int pid = 0;
  ASSERT_TRUE(card_.GetStreamingApplication(&code, &pid));
  EXPECT_EQ(code, kPPro);
  EXPECT_EQ(pid, 100);

  // Only a release that names the holder frees the stream.
  EXPECT_EQ(Printed([&] { EXPECT_FALSE(card_.ReleaseStreamForApplication(kCapture, 200)); }),
            "ReleaseStreamForApplication error=e0000c06\n");
  EXPECT_TRUE(card_.ReleaseStreamForApplication(kPPro, 100));
  EXPECT_TRUE(card_.AcquireStreamForApplication(kCapture, 200));
  // Looks at the simulated driver's own record, so the new holder is confirmed without relying on
  // the getter.
  EXPECT_EQ(cardsim::GetStreamOwner(board_).applicationCode, kCapture);

  // SetStreamingApplication replaces the holder without a release: the other application still
  // owns the stream at this point. The negative process number checks that the sign survives the
  // trip through the driver.
  EXPECT_TRUE(card_.SetStreamingApplication(kPPro, -5));
  EXPECT_TRUE(card_.GetStreamingApplication(&code, &pid));
  EXPECT_EQ(pid, -5);

  CQMX2Card closed;
  // Starting from 9 shows that the zeros below are written by the failing call and are not left
  // over from before.
  code = 9;
  pid = 9;
  EXPECT_EQ(Printed([&] { EXPECT_FALSE(closed.GetStreamingApplication(&code, &pid)); }), "");
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(pid, 0);
  EXPECT_TRUE(card_.ReleaseStreamForApplication(kPPro, -5));
}

// The version is cleared when the driver fails, so a caller that ignores the result sees 0 and not
// the version of an earlier call.
TEST_F(ServicesTest, DriverVersionIsTrueOnlyWhenTheDriverAnswered) {
  NumVersion version{7};
  EXPECT_TRUE(card_.GetDriverVersion(&version));
  EXPECT_EQ(version.value, 0x0523u);
  cardsim::InjectFailure(board_, CARDSIM_METHOD_GET_VERSION, CARDSIM_ERROR_GENERAL);
  EXPECT_FALSE(card_.GetDriverVersion(&version));
  EXPECT_EQ(version.value, 0u);
  // The register-10000 form is for remote boards only.
  unsigned plain = 0;
  EXPECT_FALSE(card_.GetDriverVersion(&plain));
}

// Whether a board takes a design is decided before the driver is involved: a refused switch makes
// no programming call and leaves the loaded design alone.
TEST_F(ServicesTest, EachBoardSwitchesOnlyToTheDesignsItKeeps) {
  struct Case {
    QMX2BoardID board;
    uint32_t type;
    bool switches;
  };
  // Most rows probe the edges of what a board accepts. For BOARD_ID_TAVI3, types 9, 12, 17 and 20
  // pass while 4 and 21 are refused. The last two rows cover a board refused type 1 and the type 0
  // that stands for no design.
  const Case cases[] = {
      // clang-format off
      {BOARD_ID_TAVI2, 3, true},   {BOARD_ID_TAVI2, 4, true},   {BOARD_ID_TAVI2, 9, false},
      {BOARD_ID_TAVI3, 9, true},   {BOARD_ID_TAVI3, 12, true},  {BOARD_ID_TAVI3, 4, false},
      {BOARD_ID_TAVI3, 17, true},  {BOARD_ID_TAVI3, 20, true},  {BOARD_ID_TAVI3, 21, false},
      {BOARD_ID_VELL, 17, true},   {BOARD_ID_VELL, 20, true},   {BOARD_ID_VELL, 9, false},
      {BOARD_ID_TAVILH, 5, true},  {BOARD_ID_TAVILH, 6, true},  {BOARD_ID_TAVILH, 13, true},
      {BOARD_ID_TAVILH, 14, false},
      {BOARD_ID_TAVIHS, 1, true},  {BOARD_ID_TAVIHS, 2, true},  {BOARD_ID_TAVIHS, 3, false},
      {BOARD_ID_TAVIHS2, 15, true}, {BOARD_ID_TAVIHS2, 16, true}, {BOARD_ID_TAVIHS2, 2, false},
      {BOARD_ID_MARLO1, 1, false}, {BOARD_ID_TAVI3, 0, false},
      // clang-format on
  };
  for (const Case& c : cases) {
    // Clearing the design and the call log for each row keeps an earlier successful switch from
    // hiding a wrong result in this one.
    cardsim::SetLoadedBitfile(board_, 0);
    cardsim::ClearCallLog();
    EXPECT_EQ(card_.SwitchBitfile(c.board, QMX2BitfileType(c.type)), c.switches)
        << std::hex << c.board << " type " << std::dec << c.type;
    EXPECT_EQ(cardsim::LoadedBitfile(board_), c.switches ? c.type : 0u);
    EXPECT_EQ(cardsim::CallsOf(CARDSIM_METHOD_PROGRAM_BITFILE).size(), c.switches ? 1u : 0u);
  }
  // The driver reports the loaded design in its bit-file record.
  ASSERT_TRUE(card_.SwitchBitfile(BOARD_ID_TAVI3, QMX2_BITFILE_TAVI3_1080_TO_720));
  BITFILE_INFO_STRUCT info{};
  // The type argument does not narrow the request: QMX2_BITFILE_NONE still returns the record of
  // the design that is loaded, here type 11.
  ASSERT_TRUE(card_.DriverGetBitFileInformation(info, QMX2_BITFILE_NONE));
  EXPECT_EQ(info.bitfileType, 11u);
}

TEST_F(ServicesTest, BitFileInformationIsKeptByTheDriver) {
  BITFILE_INFO_STRUCT info{};
  info.recordVersion = 4;
  info.recordSize = sizeof(info);
  info.byteCount = 123456;
  std::strcpy(info.date, "2010/04/01");
  std::strcpy(info.designName, "pyra2_top.ncd");
  info.bitfileType = 9;
  info.fpga = 1;
  ASSERT_TRUE(card_.DriverSetBitFileInformation(info));
  BITFILE_INFO_STRUCT back{};
  ASSERT_TRUE(card_.DriverGetBitFileInformation(back, QMX2_BITFILE_NONE));
  // Compares the whole record byte for byte, so fields that were left zero must come back as zero
  // too.
  EXPECT_EQ(std::memcmp(&back, &info, sizeof(info)), 0);
  // Storing a record also changes which design the simulated driver counts as loaded, taken from
  // the record's bitfileType.
  EXPECT_EQ(cardsim::LoadedBitfile(board_), 9u);
}

// BASIC sets bit 31 and clears bit 29, ALL sets both, and OFF clears both. An unknown mode such as
// 7 acts like OFF. For example, 0x20000001 with BASIC loses bit 29, gains bit 31 and keeps bit 0,
// which gives 0x80000001.
TEST_F(ServicesTest, TheEveryFrameTaskModeChangesOnlyBits31And29) {
  struct Case {
    uint32_t before;
    QMX2EveryFrameTaskMode mode;
    uint32_t after;
  };
  const Case cases[] = {
      {0x20000001, QMX2_TASKS_BASIC, 0x80000001},
      {0xFFFFFFFF, QMX2_TASKS_OFF, 0x5FFFFFFF},
      {0x40000000, QMX2_TASKS_ALL, 0xE0000000},
      {0xA0000000, QMX2EveryFrameTaskMode(7), 0x00000000},
  };
  for (const Case& c : cases) {
    cardsim::SetRegister(board_, 10022, c.before);
    EXPECT_TRUE(card_.SetEveryFrameTaskMode(c.mode));
    EXPECT_EQ(cardsim::GetRegister(board_, 10022), c.after) << std::hex << c.before;
  }
  // Without the current word nothing is written: the other bits survive.
  cardsim::SetRegister(board_, 10022, 0x40000000);
  // The mode is merged into the word read from the register, so a failed read has to stop the call
  // before it writes.
  cardsim::InjectFailure(board_, CARDSIM_METHOD_READ_REGISTER, CARDSIM_ERROR_GENERAL);
  EXPECT_FALSE(card_.SetEveryFrameTaskMode(QMX2_TASKS_ALL));
  EXPECT_EQ(cardsim::GetRegister(board_, 10022), 0x40000000u);
}

// Each setter is checked against the raw register before its getter is used. A pair that agreed on
// the wrong register would pass a plain round trip but fails here.
TEST_F(ServicesTest, DriverHeldRegistersRoundTrip) {
  using Set = std::function<bool(CQMX2Card&, unsigned)>;
  using Get = std::function<bool(CQMX2Card&, unsigned*)>;
  struct Case {
    unsigned reg;
    Set set;
    Get get;
  };
  const Case cases[] = {
      {10000, [](CQMX2Card& c, unsigned v) { return c.SetUserModeDebugLevel(v); },
       [](CQMX2Card& c, unsigned* v) { return c.GetUserModeDebugLevel(v); }},
      {10001, [](CQMX2Card& c, unsigned v) { return c.SetKernelModeDebugLevel(v); },
       [](CQMX2Card& c, unsigned* v) { return c.GetKernelModeDebugLevel(v); }},
      {10002, [](CQMX2Card& c, unsigned v) { return c.SetUserModePingLevel(v); },
       [](CQMX2Card& c, unsigned* v) { return c.GetUserModePingLevel(v); }},
      {10003, [](CQMX2Card& c, unsigned v) { return c.SetKernelModePingLevel(v); },
       [](CQMX2Card& c, unsigned* v) { return c.GetKernelModePingLevel(v); }},
      {10004, [](CQMX2Card& c, unsigned v) { return c.SetLatencyTimerValue(v); },
       [](CQMX2Card& c, unsigned* v) { return c.GetLatencyTimerValue(v); }},
      {10005, [](CQMX2Card& c, unsigned v) { return c.SetQuicktimeUsingBoard(v); },
       [](CQMX2Card& c, unsigned* v) { return c.GetQuicktimeUsingBoard(v); }},
      {10006, [](CQMX2Card& c, unsigned v) { return c.SetOutputTimecodeOffset(v); },
       [](CQMX2Card& c, unsigned* v) { return c.GetOutputTimecodeOffset(v); }},
      {10007, [](CQMX2Card& c, unsigned v) { return c.SetOutputTimecodeType(v); },
       [](CQMX2Card& c, unsigned* v) { return c.GetOutputTimecodeType(v); }},
  };
  for (const Case& c : cases) {
    // Adding the register number gives every row its own value, and the top bit shows that all 32
    // bits are kept. For register 10000 the value is 0x80002710.
    const unsigned value = 0x80000000u | c.reg;
    ASSERT_TRUE(c.set(card_, value)) << c.reg;
    EXPECT_EQ(cardsim::GetRegister(board_, c.reg), value);
    unsigned back = 0;
    EXPECT_TRUE(c.get(card_, &back));
    EXPECT_EQ(back, value);
  }
  // This setting stands outside the table because it takes a bool, which is stored as the number
  // 1.
  bool enabled = false;
  EXPECT_TRUE(card_.SetAudioAVSyncEnable(true));
  EXPECT_EQ(cardsim::GetRegister(board_, 10009), 1u);
  EXPECT_TRUE(card_.GetAudioAVSyncEnable(&enabled));
  EXPECT_TRUE(enabled);
}

TEST_F(ServicesTest, SmallDriverSettingsComeBackAsSet) {
  EXPECT_TRUE(card_.SetDesktopDisplayMode(true, 2, 3, 4));
  // The getter returns the mode itself instead of a success flag, and only the first argument of
  // the setter comes back: true reads as 1.
  EXPECT_EQ(card_.GetDesktopDisplayMode(), 1u);
  EXPECT_TRUE(card_.SetDefaultVideoOutMode(9, 2, 3, 4));
  EXPECT_EQ(card_.GetDefaultVideoOutMode(), 9u);

  // At 200 characters the text is longer than the 128-byte field, so it is cut to 127 characters
  // and keeps its terminator.
  const std::string longText(200, 'x');
  EXPECT_TRUE(card_.SetDebugFilterStrings("include this", longText.c_str()));
  char include[128], exclude[128];
  ASSERT_TRUE(card_.GetDebugFilterStrings(include, exclude));
  EXPECT_STREQ(include, "include this");
  EXPECT_EQ(std::string(exclude), std::string(127, 'x'));

  // The default device is remembered per process number: the answer turns true for 4242 only after
  // it is set, and the neighbouring 4243 stays false.
  EXPECT_FALSE(card_.IsDefaultDeviceForPID(4242));
  EXPECT_TRUE(card_.SetDefaultDeviceForPID(4242));
  EXPECT_TRUE(card_.IsDefaultDeviceForPID(4242));
  EXPECT_FALSE(card_.IsDefaultDeviceForPID(4243));

  // The driver's clock runs with the frames: 30 frames at 25 per second.
  cardsim::SetRegister(board_, 0, 5);
  cardsim::StepFrames(board_, 30);
  unsigned high = 9, low = 9;
  ASSERT_TRUE(card_.GetTime(&high, &low));
  EXPECT_EQ(high, 0u);
  // Thirty frames at 25 per second last 1.2 seconds, which is 1200000 microseconds and fits in the
  // low word, leaving the high word 0.
  EXPECT_EQ(low, 1200000u);

  CQMX2Card closed;
  // With no board the getters return 0, which a caller cannot tell apart from a stored mode of 0.
  EXPECT_EQ(closed.GetDesktopDisplayMode(), 0u);
  EXPECT_EQ(closed.GetDefaultVideoOutMode(), 0u);
}

class RP188Test : public ServicesTest {
 protected:
  // A time code source is three registers in a row: the DBB word first, then the low and the high
  // half of the time code.
  void Words(unsigned first, uint32_t dbb, uint32_t low, uint32_t high) {
    cardsim::SetRegister(board_, first, dbb);
    cardsim::SetRegister(board_, first + 1, low);
    cardsim::SetRegister(board_, first + 2, high);
  }
  // Reads the three registers through a fresh card on a board of `id`.
  RP188_STRUCT Read(QMX2BoardID id, bool* ok) {
    // The hook replaces whatever register 50 holds with the wanted board ID, so one simulated
    // board can stand in for several models. It is removed after the read so that the ID does not
    // carry over.
    cardsim::SetRegisterReadHook(board_, 50, [id](uint32_t) { return id; });
    RP188_STRUCT out{};
    *ok = card_.ReadRP188Registers(QMX2_CHANNEL1, &out);
    cardsim::SetRegisterReadHook(board_, 50, nullptr);
    return out;
  }
};

// Every source holds different numbers, so the values returned show which registers were read.
TEST_F(RP188Test, TheBoardAndTheDriverRegistersChooseWhereTheWordsComeFrom) {
  Words(29, 0x1, 0x2, 0x3);
  Words(64, 0x4, 0x5, 0x6);
  cardsim::SetRegister(board_, 112, 0x7);
  cardsim::SetRegister(board_, 113, 0x8);
  struct Case {
    QMX2BoardID board;
    uint32_t source, secondInput, ltc;
    RP188_STRUCT expected;
  };
  // With source 0, register 10010 chooses between the words at 29 and at 64, and a board with one
  // input stays at 29. Source 254 on BOARD_ID_TAVI3 takes the time code from 112 and 113 instead
  // and builds the DBB word: 254 shifted up 24 bits is 0xFE000000, and the LTC flag adds 0x20000.
  // BOARD_ID_VELL does not follow source 254, so its second input still decides.
  const Case cases[] = {
      {BOARD_ID_TAVI3, 0, 0, 0, {0x1, 0x2, 0x3}},
      {BOARD_ID_TAVI3, 0, 1, 0, {0x4, 0x5, 0x6}},
      {BOARD_ID_ZAZ, 0, 1, 0, {0x4, 0x5, 0x6}},
      {BOARD_ID_MARLO1, 0, 1, 0, {0x1, 0x2, 0x3}},  // one input only
      {BOARD_ID_TAVI3, 254, 1, 0, {0xFE000000, 0x7, 0x8}},
      {BOARD_ID_TAVI3, 254, 0, 1, {0xFE020000, 0x7, 0x8}},
      {BOARD_ID_VELL, 254, 1, 1, {0x4, 0x5, 0x6}},
  };
  for (const Case& c : cases) {
    cardsim::SetRegister(board_, 10093, c.source);
    cardsim::SetRegister(board_, 10010, c.secondInput);
    // The LTC flag is bit 17 of register 21.
    cardsim::SetRegister(board_, 21, c.ltc << 17);
    bool ok = false;
    const RP188_STRUCT got = Read(c.board, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(got.DBB, c.expected.DBB) << std::hex << c.board << " " << c.source;
    EXPECT_EQ(got.Bits0_31, c.expected.Bits0_31);
    EXPECT_EQ(got.Bits32_63, c.expected.Bits32_63);
  }
}

TEST_F(RP188Test, ReadsRepeatUntilTwoAgreeAndGiveUpOnWordsThatNeverSettle) {
  Words(29, 0xA, 0xB, 0xC);
  // The low word moves on its first three reads, then holds.
  int reads = 0;
  // The counter is captured by reference, so the test can see how many times the low word was
  // read.
  cardsim::SetRegisterReadHook(board_, 30, [&reads](uint32_t stored) {
    ++reads;
    return reads <= 3 ? stored + reads : stored;
  });
  RP188_STRUCT out{};
  // The channel argument does not pick the source: the words at register 29 come back although
  // channel 2 is asked for.
  EXPECT_TRUE(card_.ReadRP188Registers(QMX2_CHANNEL2, &out));
  EXPECT_EQ(out.Bits0_31, 0xBu);
  // The reads give 0xC, 0xD, 0xE, 0xB and 0xB. The fourth is the first settled value, and the
  // fifth is needed to confirm it.
  EXPECT_EQ(reads, 5);

  // A counter that moves on every read is never one time code.
  reads = 0;
  cardsim::SetRegisterReadHook(board_, 30, [&reads](uint32_t stored) { return stored + ++reads; });
  EXPECT_FALSE(card_.ReadRP188Registers(QMX2_CHANNEL1, &out));
  EXPECT_EQ(reads, kQMX2RP188ReadLimit);
  // The output holds the last words read even though the call failed, so callers must check the
  // result before using the time code.
  EXPECT_EQ(out.Bits0_31, 0xBu + kQMX2RP188ReadLimit);
  // The hook refers to the local counter and must be gone before that variable goes out of scope.
  cardsim::SetRegisterReadHook(board_, 30, nullptr);
}

}  // namespace
