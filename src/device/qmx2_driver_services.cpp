// The driver's services beyond registers, memory, waits, DMA and the
// Carousel: versions, stream ownership, bit files, display modes, audio,
// A/V sync, time, debug settings, the driver-held registers and the RP 188
// time-code read.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "cardsim/user_client.h"
#include "device/qmx2_mac_driver_interface.h"

namespace {

// Driver-held registers.
constexpr unsigned kRegUserDebugLevel = 10000;
constexpr unsigned kRegKernelDebugLevel = 10001;
constexpr unsigned kRegUserPingLevel = 10002;
constexpr unsigned kRegKernelPingLevel = 10003;
constexpr unsigned kRegLatencyTimer = 10004;
constexpr unsigned kRegQuickTimeBoard = 10005;
constexpr unsigned kRegOutputTimecodeOffset = 10006;
constexpr unsigned kRegOutputTimecodeType = 10007;
constexpr unsigned kRegAudioAVSyncEnable = 10009;
constexpr unsigned kRegInputVideoSelect = 10010;
constexpr unsigned kRegEveryFrameTaskMode = 10022;
constexpr unsigned kRegRP188Source = 10093;

constexpr unsigned kRegStatus = 21;
constexpr unsigned kRegBoardId = 50;

constexpr uint32_t kTaskBit31 = 1u << 31;
constexpr uint32_t kTaskBit29 = 1u << 29;
// The kRegRP188Source value that makes ReadRP188Registers take its time code from registers 112
// and 113 and build the DBB word itself, except on a Vell board.
constexpr unsigned kRP188SourceFixedRegisters = 254;
// Size of each of the two filter texts, terminator included, so at most 127 characters of a text
// get through.
constexpr size_t kDebugFilterTextSize = 128;

// Pointers cross the driver call as plain 64-bit words. The memory behind them must stay valid at
// least until the call returns.
uint64_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The designs each board family keeps, as its callers ask for them: the
// format and conversion-mode logic asks for a Vell board's designs under
// the Tavi 3 identifier.
struct DesignRange {
  QMX2BoardID board;
  // Both ends are included, so {13, 13} is a single design.
  uint32_t first, last;
};
constexpr DesignRange kDesigns[] = {
    {BOARD_ID_TAVIHS, 1, 2},  {BOARD_ID_TAVIHS2, 15, 16}, {BOARD_ID_TAVI2, 3, 4},
    {BOARD_ID_TAVILH, 5, 6},  {BOARD_ID_TAVILH, 13, 13},  {BOARD_ID_TAVI3, 9, 12},
    {BOARD_ID_TAVI3, 17, 20}, {BOARD_ID_VELL, 17, 20},
};

// A board may have several rows, so a row that misses does not end the search. For BOARD_ID_TAVI3,
// design 18 misses 9 to 12 and then matches 17 to 20, while 13 matches neither and gives false.
// Design 0 and boards without a row are refused too.
bool BoardHasDesign(QMX2BoardID board, uint32_t type) {
  for (const auto& d : kDesigns) {
    if (d.board == board && type >= d.first && type <= d.last) return true;
  }
  return false;
}

}  // namespace

// ---- Versions and bit files ------------------------------------------------

bool CQMX2MacDriverInterface::GetDriverVersion(NumVersion* version) {
  // The driver answers with two words: the second is the version and the first must be nonzero for
  // the answer to count. A failed call stores 0 as the version.
  uint64_t out[2] = {};
  const uint32_t r = CallDriver(CARDSIM_METHOD_GET_VERSION, nullptr, 0, out, 2);
  if (version) version->value = r == 0 ? static_cast<uint32_t>(out[1]) : 0;
  return r == 0 && out[0] != 0;
}

bool CQMX2MacDriverInterface::GetDriverVersion(unsigned* version) {
  if (!IsRemote()) return false;
  unsigned id = 0;
  // Naming the base class bypasses virtual dispatch, so this read takes the nub path whatever the
  // derived class does in its own ReadRegister. The same holds for the version read below.
  CQMX2DriverInterface::ReadRegister(kRegBoardId, &id);
  if (id != BOARD_ID_RZ1 && id != BOARD_ID_TESK) {
    DisplayQMX2Error("Don't known how to retrieve driver version for this remote boardtype");
    return false;
  }
  if (!CQMX2DriverInterface::ReadRegister(kRegUserDebugLevel, version)) {
    DisplayQMX2Error("QMX2ReadRegisterRemote failed");
    return false;
  }
  return true;
}

bool CQMX2MacDriverInterface::SwitchBitfile(QMX2BoardID board, QMX2BitfileType type) {
  // A design outside the board's rows never reaches the driver: BOARD_ID_TAVI2 accepts 3 and 4,
  // and asking it for 9 returns false here.
  if (!BoardHasDesign(board, type)) return false;
  // This is the same driver call as ProgramXilinx, but the first word is a design number instead
  // of an address and the length is 0. Changing the word order in one method means changing it in
  // both.
  const uint64_t in[2] = {type, 0};
  return Reported(CallDriver(CARDSIM_METHOD_PROGRAM_BITFILE, in, 2, nullptr, 0), "ProgramXilinx");
}

bool CQMX2MacDriverInterface::ProgramXilinx(void* data, unsigned bytes) {
  const uint64_t in[2] = {Address(data), bytes};
  return Reported(CallDriver(CARDSIM_METHOD_PROGRAM_BITFILE, in, 2, nullptr, 0), "ProgramXilinx");
}

bool CQMX2MacDriverInterface::LoadBitFile(void* data, unsigned bytes, QMX2BitfileType type) {
  // The type is passed on as given; only SwitchBitfile consults kDesigns.
  const uint64_t in[3] = {Address(data), bytes, type};
  return Reported(CallDriver(CARDSIM_METHOD_LOAD_BITFILE, in, 3, nullptr, 0), "LoadBitFile");
}

bool CQMX2MacDriverInterface::DriverSetBitFileInformation(BITFILE_INFO_STRUCT& info) {
  // The record travels as the call's input block, not as scalar words, so the driver sees its 1024
  // bytes exactly as laid out in BITFILE_INFO_STRUCT.
  return Reported(
      CallDriver(CARDSIM_METHOD_SET_BITFILE_INFO, nullptr, 0, nullptr, 0, &info, sizeof(info)),
      "DriverSetBitFileInformation");
}

bool CQMX2MacDriverInterface::DriverGetBitFileInformation(BITFILE_INFO_STRUCT& info,
                                                          QMX2T2BitFileType type) {
  // The type goes in as a scalar and info is only the output block, so nothing the caller put in
  // info beforehand is sent.
  const uint64_t in[1] = {type};
  return Reported(CallDriver(CARDSIM_METHOD_GET_BITFILE_INFO, in, 1, nullptr, 0, nullptr, 0, &info,
                             sizeof(info)),
                  "DriverGetBitFileInformation");
}

bool CQMX2MacDriverInterface::StartDriver(DriverStartPhase phase) {
  const uint64_t in[1] = {phase};
  // The result is compared with 0 directly and does not pass through Reported, as in LockFormat
  // and SuspendAudio.
  return CallDriver(CARDSIM_METHOD_START_DRIVER, in, 1, nullptr, 0) == 0;
}

bool CQMX2MacDriverInterface::LockFormat() {
  return CallDriver(CARDSIM_METHOD_LOCK_FORMAT, nullptr, 0, nullptr, 0) == 0;
}

// ---- Stream ownership ------------------------------------------------------

bool CQMX2MacDriverInterface::AcquireStreamForApplication(unsigned applicationCode, int processId) {
  // Going through uint32_t keeps a negative process id from being sign-extended: -1 is sent as
  // 0x00000000FFFFFFFF, not as 64 set bits. The other calls that take a process id do the same.
  const uint64_t in[2] = {applicationCode, static_cast<uint32_t>(processId)};
  return Reported(CallDriver(CARDSIM_METHOD_ACQUIRE_STREAM, in, 2, nullptr, 0),
                  "AcquireStreamForApplication", "failed");
}

bool CQMX2MacDriverInterface::ReleaseStreamForApplication(unsigned applicationCode, int processId) {
  const uint64_t in[2] = {applicationCode, static_cast<uint32_t>(processId)};
  return Reported(CallDriver(CARDSIM_METHOD_RELEASE_STREAM, in, 2, nullptr, 0),
                  "ReleaseStreamForApplication");
}

bool CQMX2MacDriverInterface::SetStreamingApplication(unsigned applicationCode, int processId) {
  const uint64_t in[2] = {applicationCode, static_cast<uint32_t>(processId)};
  return Reported(CallDriver(CARDSIM_METHOD_SET_STREAM_OWNER, in, 2, nullptr, 0),
                  "SetStreamingApplication");
}

bool CQMX2MacDriverInterface::GetStreamingApplication(unsigned* applicationCode, int* processId) {
  uint64_t out[2] = {};
  const uint32_t r = CallDriver(CARDSIM_METHOD_GET_STREAM_OWNER, nullptr, 0, out, 2);
  // Either pointer may be null. After a failed call both results are set to 0, so no stale owner
  // is left in the caller's variables.
  if (applicationCode) *applicationCode = r == 0 ? static_cast<unsigned>(out[0]) : 0;
  // Reverses the conversion used when sending: the low 32 bits are taken first, so 0xFFFFFFFF
  // comes back as -1.
  if (processId) *processId = r == 0 ? static_cast<int>(static_cast<uint32_t>(out[1])) : 0;
  return r == 0;
}

// ---- Display, audio, A/V sync, time ----------------------------------------

bool CQMX2MacDriverInterface::SetQuicktimeUsingBoard(unsigned value) {
  const uint64_t in[1] = {value};
  return Reported(CallDriver(CARDSIM_METHOD_SET_QUICKTIME_BOARD, in, 1, nullptr, 0),
                  "SetQuicktimeUsingBoard");
}

bool CQMX2MacDriverInterface::SetDesktopDisplayMode(bool enable, unsigned a, unsigned b,
                                                    unsigned c) {
  // The flag is sent as exactly 1 or 0 in the first word, with a, b and c after it in that order.
  const uint64_t in[4] = {enable ? 1u : 0u, a, b, c};
  return Reported(CallDriver(CARDSIM_METHOD_SET_DESKTOP_MODE, in, 4, nullptr, 0),
                  "SetDesktopDisplayMode");
}

unsigned CQMX2MacDriverInterface::GetDesktopDisplayMode() {
  // A failed call also returns 0, so a caller cannot tell it from a mode word of 0.
  // GetDefaultVideoOutMode behaves the same way.
  uint64_t out = 0;
  return CallDriver(CARDSIM_METHOD_GET_DESKTOP_MODE, nullptr, 0, &out, 1) == 0
             ? static_cast<unsigned>(out)
             : 0;
}

bool CQMX2MacDriverInterface::SetDefaultVideoOutMode(unsigned a, unsigned b, unsigned c,
                                                     unsigned d) {
  const uint64_t in[4] = {a, b, c, d};
  return Reported(CallDriver(CARDSIM_METHOD_SET_DEFAULT_VIDEO_OUT, in, 4, nullptr, 0),
                  "SetDefaultVideoOutMode");
}

unsigned CQMX2MacDriverInterface::GetDefaultVideoOutMode() {
  uint64_t out = 0;
  return CallDriver(CARDSIM_METHOD_GET_DEFAULT_VIDEO_OUT, nullptr, 0, &out, 1) == 0
             ? static_cast<unsigned>(out)
             : 0;
}

bool CQMX2MacDriverInterface::SuspendAudio() {
  return CallDriver(CARDSIM_METHOD_SUSPEND_AUDIO, nullptr, 0, nullptr, 0) == 0;
}

bool CQMX2MacDriverInterface::ResumeAudio(unsigned value) {
  const uint64_t in[1] = {value};
  return Reported(CallDriver(CARDSIM_METHOD_RESUME_AUDIO, in, 1, nullptr, 0), "ResumeAudio");
}

bool CQMX2MacDriverInterface::SetAVSyncPattern(void* pattern, unsigned bytes) {
  // Only the address and the length are in the call; the pattern bytes stay in the caller's
  // memory.
  const uint64_t in[2] = {Address(pattern), bytes};
  return Reported(CallDriver(CARDSIM_METHOD_SET_AV_SYNC_PATTERN, in, 2, nullptr, 0),
                  "SetAVSyncPattern");
}

bool CQMX2MacDriverInterface::TriggerAVSync(QMX2Crosspoint channel, unsigned value) {
  const uint64_t in[2] = {channel, value};
  return Reported(CallDriver(CARDSIM_METHOD_TRIGGER_AV_SYNC, in, 2, nullptr, 0), "TriggerAVSync");
}

bool CQMX2MacDriverInterface::GetTime(unsigned* high, unsigned* low) {
  uint64_t out[2] = {};
  const uint32_t r = CallDriver(CARDSIM_METHOD_GET_TIME, nullptr, 0, out, 2);
  // The first word goes to high and the second to low, each cut to 32 bits. Both are set to 0 on
  // failure before the result is reported.
  if (high) *high = r == 0 ? static_cast<unsigned>(out[0]) : 0;
  if (low) *low = r == 0 ? static_cast<unsigned>(out[1]) : 0;
  return Reported(r, "GetTime");
}

// ---- Debug settings and default device ---------------------------------------

bool CQMX2MacDriverInterface::SetDebugFilterStrings(const char* include, const char* exclude) {
  // Both texts go in one 256-byte block, include at byte 0 and exclude at byte 128. The zero fill
  // supplies the terminators, since strncpy writes none when it stops at its limit: of a
  // 200-character text the first 127 arrive and byte 127 stays 0. A null pointer sends an empty
  // text.
  char texts[2 * kDebugFilterTextSize] = {};
  if (include) strncpy(texts, include, kDebugFilterTextSize - 1);
  if (exclude) strncpy(texts + kDebugFilterTextSize, exclude, kDebugFilterTextSize - 1);
  return Reported(
      CallDriver(CARDSIM_METHOD_SET_DEBUG_FILTER, nullptr, 0, nullptr, 0, texts, sizeof(texts)),
      "SetDebugFilterStrings");
}

bool CQMX2MacDriverInterface::GetDebugFilterStrings(char* include, char* exclude) {
  char texts[2 * kDebugFilterTextSize] = {};
  const uint32_t r = CallDriver(CARDSIM_METHOD_GET_DEBUG_FILTER, nullptr, 0, nullptr, 0, nullptr, 0,
                                texts, sizeof(texts));
  if (!Reported(r, "GetDebugFilterStrings")) return false;
  // Each text ends within its 128 bytes whatever the driver sent.
  texts[kDebugFilterTextSize - 1] = texts[2 * kDebugFilterTextSize - 1] = '\0';
  // The full 128 bytes are copied, not just the text, so each non-null buffer must have room for
  // 128. After a failed call the buffers are untouched.
  if (include) std::memcpy(include, texts, kDebugFilterTextSize);
  if (exclude) std::memcpy(exclude, texts + kDebugFilterTextSize, kDebugFilterTextSize);
  return true;
}

bool CQMX2MacDriverInterface::SetDefaultDeviceForPID(int processId) {
  const uint64_t in[1] = {static_cast<uint32_t>(processId)};
  return CallDriver(CARDSIM_METHOD_SET_DEFAULT_DEVICE, in, 1, nullptr, 0) == 0;
}

bool CQMX2MacDriverInterface::IsDefaultDeviceForPID(int processId) {
  const uint64_t in[1] = {static_cast<uint32_t>(processId)};
  uint64_t out = 0;
  // A failed call counts as not being the default device.
  return CallDriver(CARDSIM_METHOD_IS_DEFAULT_DEVICE, in, 1, &out, 1) == 0 && out != 0;
}

// ---- Driver-held registers ---------------------------------------------------

bool CQMX2MacDriverInterface::SetUserModeDebugLevel(unsigned level) {
  // The accessors below use the default mask and shift, so each one reads or writes the whole
  // 32-bit word.
  return WriteRegister(kRegUserDebugLevel, level);
}
bool CQMX2MacDriverInterface::GetUserModeDebugLevel(unsigned* level) {
  return ReadRegister(kRegUserDebugLevel, level);
}
bool CQMX2MacDriverInterface::SetKernelModeDebugLevel(unsigned level) {
  return WriteRegister(kRegKernelDebugLevel, level);
}
bool CQMX2MacDriverInterface::GetKernelModeDebugLevel(unsigned* level) {
  return ReadRegister(kRegKernelDebugLevel, level);
}
bool CQMX2MacDriverInterface::SetUserModePingLevel(unsigned level) {
  return WriteRegister(kRegUserPingLevel, level);
}
bool CQMX2MacDriverInterface::GetUserModePingLevel(unsigned* level) {
  return ReadRegister(kRegUserPingLevel, level);
}
bool CQMX2MacDriverInterface::SetKernelModePingLevel(unsigned level) {
  return WriteRegister(kRegKernelPingLevel, level);
}
bool CQMX2MacDriverInterface::GetKernelModePingLevel(unsigned* level) {
  return ReadRegister(kRegKernelPingLevel, level);
}
bool CQMX2MacDriverInterface::SetLatencyTimerValue(unsigned value) {
  return WriteRegister(kRegLatencyTimer, value);
}
bool CQMX2MacDriverInterface::GetLatencyTimerValue(unsigned* value) {
  return ReadRegister(kRegLatencyTimer, value);
}
bool CQMX2MacDriverInterface::GetQuicktimeUsingBoard(unsigned* value) {
  // The value is read from a driver-held register, although SetQuicktimeUsingBoard sets it with a
  // driver call of its own.
  return ReadRegister(kRegQuickTimeBoard, value);
}
bool CQMX2MacDriverInterface::SetOutputTimecodeOffset(unsigned frames) {
  return WriteRegister(kRegOutputTimecodeOffset, frames);
}
bool CQMX2MacDriverInterface::GetOutputTimecodeOffset(unsigned* frames) {
  return ReadRegister(kRegOutputTimecodeOffset, frames);
}
bool CQMX2MacDriverInterface::SetOutputTimecodeType(unsigned type) {
  return WriteRegister(kRegOutputTimecodeType, type);
}
bool CQMX2MacDriverInterface::GetOutputTimecodeType(unsigned* type) {
  return ReadRegister(kRegOutputTimecodeType, type);
}
bool CQMX2MacDriverInterface::SetAudioAVSyncEnable(bool enable) {
  return WriteRegister(kRegAudioAVSyncEnable, enable ? 1 : 0);
}
bool CQMX2MacDriverInterface::GetAudioAVSyncEnable(bool* enable) {
  unsigned value = 0;
  const bool ok = ReadRegister(kRegAudioAVSyncEnable, &value);
  // Any nonzero word counts as enabled. A null pointer is tolerated, but the method then returns
  // false even if the read worked.
  if (enable) *enable = value != 0;
  return ok && enable;
}

bool CQMX2MacDriverInterface::SetEveryFrameTaskMode(QMX2EveryFrameTaskMode mode) {
  unsigned word = 0;
  // Without the current word the other bits cannot be kept: write nothing.
  if (!ReadRegister(kRegEveryFrameTaskMode, &word)) return false;
  switch (mode) {
    // Only bits 31 and 29 change. From a word of 0x00000005 this case gives 0xA0000005, the basic
    // mode 0x80000005, and off leaves 0x00000005.
    case QMX2_TASKS_ALL: word |= kTaskBit31 | kTaskBit29; break;
    case QMX2_TASKS_BASIC: word = (word | kTaskBit31) & ~kTaskBit29; break;
    // Takes QMX2_TASKS_OFF and also any number outside the enum, so an unknown mode switches both
    // bits off.
    default: word &= ~(kTaskBit31 | kTaskBit29); break;
  }
  return WriteRegister(kRegEveryFrameTaskMode, word);
}

// ---- RP 188 ----------------------------------------------------------------

bool CQMX2MacDriverInterface::ReadRP188Registers(QMX2Channel /*channel*/, RP188_STRUCT* out) {
  // The source registers are chosen once, then all three words are read repeatedly until two sets
  // in a row agree. The channel plays no part in the choice.
  if (!out) return false;
  unsigned id = 0, source = 0;
  ReadRegister(kRegBoardId, &id);
  ReadRegister(kRegRP188Source, &source);

  // Where the three words come from; a DBB register of 0 means the word is
  // fixed.
  unsigned dbbRegister = 29, lowRegister = 30, highRegister = 31;
  // Used as the DBB word only when dbbRegister is 0; otherwise it is just the starting value for
  // the register read.
  uint32_t fixedDbb = 0;
  // A Vell board with this source value falls through to the next branch and is treated like the
  // other two-input boards.
  if (source == kRP188SourceFixedRegisters && id != BOARD_ID_VELL) {
    unsigned ltc = 0;
    // Mask 0x20000 is bit 17 and the shift brings it down to bit 0, so ltc is 1 or 0. The next
    // line puts the same bit back at position 17 of the fixed word.
    ReadRegister(kRegStatus, &ltc, 0x20000, 17);
    fixedDbb = ltc ? 0xFE020000 : 0xFE000000;
    dbbRegister = 0;
    lowRegister = 112;
    highRegister = 113;
  } else if (id == BOARD_ID_TAVI2 || id == BOARD_ID_TAVI3 || id == BOARD_ID_VELL ||
             id == BOARD_ID_ZAZ) {
    unsigned secondInput = 0;
    ReadRegister(kRegInputVideoSelect, &secondInput);
    // Any nonzero selection moves all three words to registers 64 to 66 together; 0 keeps 29 to
    // 31, as do boards outside this list.
    if (secondInput) {
      dbbRegister = 64;
      lowRegister = 65;
      highRegister = 66;
    }
  }
  // Captures by reference, so it uses the registers chosen above. A fixed DBB word was worked out
  // before the loop and is the same in each set, leaving the low and high words to decide the
  // comparison.
  auto read = [&] {
    unsigned dbb = fixedDbb, low = 0, high = 0;
    if (dbbRegister) ReadRegister(dbbRegister, &dbb);
    ReadRegister(lowRegister, &low);
    ReadRegister(highRegister, &high);
    return RP188_STRUCT{dbb, low, high};
  };
  // The card updates the words while they are read; two equal reads in a
  // row are one time code. A card whose words never settle is given up on.
  RP188_STRUCT current = read();
  // The count starts at 1 because one set has already been read; a limit of 5 would allow four
  // more. If the sets come as A, B, B, the first pass stores A and finds B different, and the
  // second stores B, finds it repeated and returns true.
  for (int reads = 1; reads < kQMX2RP188ReadLimit; ++reads) {
    *out = current;
    const RP188_STRUCT next = read();
    if (next.DBB == current.DBB && next.Bits0_31 == current.Bits0_31 &&
        next.Bits32_63 == current.Bits32_63) {
      return true;
    }
    // Each set is compared with its direct predecessor only, so A, B, A does not count as settled.
    current = next;
  }
  *out = current;
  // The last set read is handed over even so, and the false result is the caller's only sign that
  // its words may belong to different time codes.
  return false;
}
