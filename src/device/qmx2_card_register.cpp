// The register map's accessors: the table's one-call field accessors, the
// fields written in two parts, board identity and the audio systems.
#include "device/qmx2_board_caps.h"
#include "device/qmx2_card.h"

// ---- Field accessors from the table -------------------------------------------

// The register a call works on, by the row's selection rule; each uses the
// argument names of the declarations.
#define QMX2_REGISTER_ONE(FIRST, SECOND) (FIRST)
// Here any channel other than channel 1 falls to SECOND, while the AUD and RPS rules below send
// any channel other than channel 2 to FIRST. The two kinds differ for a channel value outside the
// pair, so they are not interchangeable.
#define QMX2_REGISTER_VID(FIRST, SECOND) (channel == QMX2_CHANNEL1 ? (FIRST) : (SECOND))
#define QMX2_REGISTER_CSC(FIRST, SECOND) (channel == QMX2_CHANNEL1 ? (FIRST) : (SECOND))
#define QMX2_REGISTER_AUD(FIRST, SECOND) (channel == QMX2_CHANNEL2 ? (SECOND) : (FIRST))
#define QMX2_REGISTER_RPS(FIRST, SECOND) (channel == QMX2_CHANNEL2 ? (SECOND) : (FIRST))
// Picks by an argument called `select`, where the rules above use `channel`. The name has to be in
// scope in the accessor that expands this, so it must match the argument list of the same SEL.
#define QMX2_REGISTER_FS(FIRST, SECOND) (select == QMX2_FRAMESYNC1 ? (FIRST) : (SECOND))

// SEL is pasted twice, once to choose the argument list and once to choose the register rule, so a
// new selection kind needs QMX2_SET_ARGS_, QMX2_GET_ARGS_ and QMX2_REGISTER_ macros that agree.
// The body expects the argument list to supply `value`.
#define QMX2_DEFINE_SETTER(PREFIX, SEL, NAME, T, FIRST, SECOND, MASK, SHIFT)   \
  bool CQMX2Card::PREFIX##NAME(QMX2_SET_ARGS_##SEL(T)) {                       \
    return WriteField(QMX2_REGISTER_##SEL(FIRST, SECOND), MASK, SHIFT, value); \
  }
#define QMX2_DEFINE_GETTER(PREFIX, SEL, NAME, T, FIRST, SECOND, MASK, SHIFT)  \
  bool CQMX2Card::PREFIX##NAME(QMX2_GET_ARGS_##SEL(T)) {                      \
    return ReadField(QMX2_REGISTER_##SEL(FIRST, SECOND), MASK, SHIFT, value); \
  }
// The variadic part carries a row's SEL to SHIFT unchanged behind the prefix, so the setter and
// the getter of one row share the same register, mask and shift and cannot drift apart.
#define QMX2_DEFINE_GS(...) \
  QMX2_DEFINE_SETTER(Set, __VA_ARGS__) QMX2_DEFINE_GETTER(Get, __VA_ARGS__)
#define QMX2_DEFINE_G(...) QMX2_DEFINE_GETTER(Get, __VA_ARGS__)
#define QMX2_DEFINE_S(...) QMX2_DEFINE_SETTER(Set, __VA_ARGS__)
#define QMX2_DEFINE_RW(...) \
  QMX2_DEFINE_SETTER(Write, __VA_ARGS__) QMX2_DEFINE_GETTER(Read, __VA_ARGS__)
#define QMX2_DEFINE_R(...) QMX2_DEFINE_GETTER(Read, __VA_ARGS__)
#define QMX2_DEFINE_W(...) QMX2_DEFINE_SETTER(Write, __VA_ARGS__)
// ACCESS is pasted to pick one of the macros above, so a row's first column decides which
// accessors exist. With G, AUD and a name N, a row becomes GetN, reading FIRST or SECOND by
// channel; with RW it would become WriteN and ReadN.
#define QMX2_FIELD(ACCESS, SEL, NAME, T, FIRST, SECOND, MASK, SHIFT) \
  QMX2_DEFINE_##ACCESS(SEL, NAME, T, FIRST, SECOND, MASK, SHIFT)
#include "device/qmx2_register_fields.inc"
#undef QMX2_FIELD

// ---- Fields in two parts -----------------------------------------------------------

namespace {

// The split fields below are not contiguous in their registers: each mask is in place, and its
// shift is the number of the mask's lowest bit. The rate has bits 0-2 and 22, the format bits 1-4
// and 6, the quality bits 17 and 25-26.
constexpr unsigned kRateLowMask = 0x7;
constexpr unsigned kRateHighMask = 0x400000;
constexpr unsigned kRateHighShift = 22;
constexpr unsigned kFormatLowMask = 0x1E;
constexpr unsigned kFormatLowShift = 1;
constexpr unsigned kFormatHighMask = 0x40;
constexpr unsigned kFormatHighShift = 6;
constexpr unsigned kQualityLowMask = 0x20000;
constexpr unsigned kQualityLowShift = 17;
constexpr unsigned kQualityHighMask = 0x6000000;
constexpr unsigned kQualityHighShift = 25;

// Any channel but the first gets the second channel's register; nothing here rejects other values.
unsigned ChannelControl(QMX2Channel channel) {
  return channel == QMX2_CHANNEL1 ? RegCh1Control : RegCh2Control;
}

// The three RP 188 registers of a channel, or null for a channel that has
// none.
const unsigned* RP188Registers(QMX2Channel channel) {
  // Static storage keeps the returned pointer valid after the call. The order of DBB, low word,
  // high word is relied on by SetRP188Data and GetRP188Data, which address the registers by index.
  static constexpr unsigned kChannel1[] = {RegRP188InOut1DBB, RegRP188InOut1Bits0_31,
                                           RegRP188InOut1Bits32_63};
  static constexpr unsigned kChannel2[] = {RegRP188InOut2DBB, RegRP188InOut2Bits0_31,
                                           RegRP188InOut2Bits32_63};
  if (channel == QMX2_CHANNEL1) return kChannel1;
  if (channel == QMX2_CHANNEL2) return kChannel2;
  return nullptr;
}

}  // namespace

bool CQMX2Card::SetFrameRate(QMX2FrameRate rate) {
  const bool low = WriteRegister(RegGlobalControl, rate & 7, kRateLowMask, 0);
  // Bit 3 of the rate goes to register bit 22. Rate 9, for example, is written as 1 in the low
  // part and 1 in the high part. Both writes are tried even if the first fails, so a false result
  // can leave a mix of old and new bits.
  const bool high = WriteRegister(RegGlobalControl, (rate & 8) >> 3, kRateHighMask, kRateHighShift);
  return low && high;
}

bool CQMX2Card::GetFrameRate(QMX2FrameRate* rate) {
  if (!rate) return false;
  // The parts are joined as high * 8 + low, so low 1 and high 1 give 9. The output is assigned
  // even when a read fails, so the caller must check the result before using it.
  unsigned low = 0, high = 0;
  const bool lowOk = ReadRegister(RegGlobalControl, &low, kRateLowMask, 0);
  const bool highOk = ReadRegister(RegGlobalControl, &high, kRateHighMask, kRateHighShift);
  *rate = QMX2FrameRate(((high << 3) | (low & 7)) & 0xF);
  return lowOk && highOk;
}

bool CQMX2Card::GetFrameBufferFormat(QMX2Channel channel, QMX2FrameBufferFormat* format) {
  if (!format) return false;
  unsigned low = 0, high = 0;
  // The low four bits and the fifth are joined again below: for format 18 the register holds low 2
  // and high 1, and (1 << 4) | 2 is 18.
  const bool lowOk = ReadRegister(ChannelControl(channel), &low, kFormatLowMask, kFormatLowShift);
  const bool highOk =
      ReadRegister(ChannelControl(channel), &high, kFormatHighMask, kFormatHighShift);
  *format = QMX2FrameBufferFormat(((high << 4) & 0x1F) | (low & 0xF));
  return lowOk && highOk;
}

bool CQMX2Card::SetFrameBufferFormat(QMX2Channel channel, QMX2FrameBufferFormat format,
                                     bool skipBitfileCheck) {
  // This combination is turned down before any register is touched.
  if (channel == QMX2_CHANNEL2 && format == QMX2_FBF_8BIT_QREZ) return false;
  QMX2FrameGeometry geometry = QMX2_FG_1920x1080;
  QMX2FrameBufferFormat old = QMX2_FBF_10BIT_YCBCR;
  // The old format has to be read before the writes below, since the size comparison at the end
  // needs it. Failing here leaves the card as it was.
  if (!GetFrameGeometry(&geometry) || !GetFrameBufferFormat(channel, &old)) return false;
  const unsigned reg = ChannelControl(channel);
  const bool low = WriteRegister(reg, format & 0xF, kFormatLowMask, kFormatLowShift);
  const bool high = WriteRegister(reg, (format & 0x10) >> 4, kFormatHighMask, kFormatHighShift);
  // This runs after the new format is in the register, and also when one of the writes failed; its
  // outcome does not affect the result.
  if (!skipBitfileCheck) CheckBitfile(QMX2_FORMAT_UNKNOWN);
  // The object's layout follows the board only when the board took it.
  const uint32_t newSize = QMX2BoardGetFrameBufferSize(boardID_, geometry, format);
  // Size and count change together, and only if the board can change its buffer size and the new
  // format needs a different one. Formats of equal size leave both members alone.
  if (low && high && QMX2BoardCanChangeFrameBufferSize(boardID_) &&
      QMX2BoardGetFrameBufferSize(boardID_, geometry, old) != newSize) {
    frameBufferSize_ = newSize;
    numberFrameBuffers_ = QMX2BoardGetNumberFrameBuffers(boardID_, geometry, format);
  }
  return low && high;
}

bool CQMX2Card::SetFrameBufferQuality(QMX2Channel channel, QMX2T2FrameBufferQuality quality) {
  // Bit 0 of the quality goes to bit 17 and the next two to bits 25-26, so quality 5 is written as
  // 1 and 2. Unlike SetFrameRate, a failed first write stops the second.
  if (!WriteRegister(ChannelControl(channel), quality & 1, kQualityLowMask, kQualityLowShift)) {
    return false;
  }
  return WriteRegister(ChannelControl(channel), (quality >> 1) & 3, kQualityHighMask,
                       kQualityHighShift);
}

bool CQMX2Card::GetFrameBufferQuality(QMX2Channel channel, QMX2T2FrameBufferQuality* quality) {
  if (!quality) return false;
  unsigned low = 0, high = 0;
  // Reverses the split of SetFrameBufferQuality: high 2 and low 1 give 2 * 2 + 1 = 5.
  const bool lowOk = ReadRegister(ChannelControl(channel), &low, kQualityLowMask, kQualityLowShift);
  const bool highOk =
      ReadRegister(ChannelControl(channel), &high, kQualityHighMask, kQualityHighShift);
  *quality = QMX2T2FrameBufferQuality((high & 3) * 2 + (low & 1));
  return lowOk && highOk;
}

// The RP 188 calls answer for the channel only: callers poll them every
// frame and treat the driver's hiccups as the time code not moving.
bool CQMX2Card::SetRP188Mode(QMX2Channel channel, QMX2_RP188Mode mode) {
  if (channel != QMX2_CHANNEL1 && channel != QMX2_CHANNEL2) return false;
  // The mode is a single bit per channel in the global control register, bit 28 or 29, so the mask
  // is built from the shift.
  const unsigned shift = channel == QMX2_CHANNEL1 ? 28 : 29;
  WriteRegister(RegGlobalControl, mode, 1u << shift, shift);
  return true;
}

bool CQMX2Card::GetRP188Mode(QMX2Channel channel, QMX2_RP188Mode* mode) {
  if (channel != QMX2_CHANNEL1 && channel != QMX2_CHANNEL2) return false;
  if (!mode) return false;
  const unsigned shift = channel == QMX2_CHANNEL1 ? 28 : 29;
  // Starts at 0 because the read's result is ignored: if the read stores nothing, the caller gets
  // mode 0 and true.
  unsigned bit = 0;
  ReadRegister(RegGlobalControl, &bit, 1u << shift, shift);
  *mode = QMX2_RP188Mode(bit);
  return true;
}

bool CQMX2Card::SetRP188Data(QMX2Channel channel, unsigned /*frame*/, RP188_STRUCT data) {
  // The null check covers channels without RP 188 registers. The frame argument has no effect here
  // or in GetRP188Data.
  const unsigned* regs = RP188Registers(channel);
  if (!regs) return false;
  WriteRegister(regs[0], data.DBB);
  WriteRegister(regs[1], data.Bits0_31);
  WriteRegister(regs[2], data.Bits32_63);
  return true;
}

bool CQMX2Card::GetRP188Data(QMX2Channel channel, unsigned /*frame*/, RP188_STRUCT* data) {
  const unsigned* regs = RP188Registers(channel);
  if (!regs || !data) return false;
  // Zeroed so that a read that stores nothing yields a zero word rather than an indeterminate one.
  unsigned words[3] = {};
  for (int i = 0; i < 3; ++i) ReadRegister(regs[i], &words[i]);
  *data = RP188_STRUCT{words[0], words[1], words[2]};
  return true;
}

bool CQMX2Card::SetMode(QMX2Channel channel, QMX2Mode mode, bool skipBitfileCheck) {
  // The mode is bit 0 of the channel's control register, next to the format bits, hence the masked
  // write.
  const bool ok = WriteField(ChannelControl(channel), 0x1, 0, mode);
  if (!skipBitfileCheck) CheckBitfile(QMX2_FORMAT_UNKNOWN);
  return ok;
}

bool CQMX2Card::SetT2SecondaryVideoFormat(QMX2VideoFormat format) {
  // The check follows the write so that it runs with the new setting recorded; the result reports
  // the write alone.
  const bool ok = WriteRegister(kRegDriverSecondaryVideoFormat, format);
  CheckBitfile(QMX2_FORMAT_UNKNOWN);
  return ok;
}

bool CQMX2Card::SetT2InputVideoSelect(QMX2T2InputVideoSelect select) {
  const bool ok = WriteRegister(kRegDriverInputVideoSelect, select);
  CheckBitfile(QMX2_FORMAT_UNKNOWN);
  return ok;
}

// ---- Board identity ----------------------------------------------------------------

bool CQMX2Card::SetBoard(unsigned short board) {
  // Type 0 would name no family this machine's driver serves, and the open
  // would find nothing; the local default is the family it does serve.
  return Open(board, false, BOARDTYPE_QORTAVI, nullptr);
}

QMX2BoardID CQMX2Card::GetBoardID() {
  // An ID of 0 stands for no open board, so callers comparing with a known board simply do not
  // match.
  if (!boardOpened_) return QMX2BoardID(0);
  unsigned id = 0;
  ReadRegister(RegBoardID, &id);
  return QMX2BoardID(id);
}

// Within the two families the 22 model is 1 and the others 0; any other board type gives 2 without
// reading the ID.
int CQMX2Card::GetBoardSubType() {
  switch (boardType_) {
    case BOARDTYPE_TSD: return GetBoardID() == BOARD_ID_TAVI_SD22 ? 1 : 0;
    case BOARDTYPE_THD: return GetBoardID() == BOARD_ID_TAVI_HD22 ? 1 : 0;
    default: return 2;
  }
}

int CQMX2Card::GetNumQMX2Boards() {
  constexpr int kMaxBoards = 8;
  CQMX2Card probe;
  // Boards are taken to be numbered without gaps: the first index that does not open is the count.
  // If 0 and 1 open and 2 does not, the answer is 2, whatever lies at 3. Closing the probe each
  // time readies it for the next index.
  for (int n = 0; n < kMaxBoards; ++n) {
    if (!probe.Open(static_cast<unsigned short>(n), false, BOARDTYPE_QORTAVI, nullptr)) return n;
    probe.Close();
  }
  return kMaxBoards;
}

int CQMX2Card::GetButtonState(int /*button*/) { return 2; }

// ---- Audio systems -----------------------------------------------------------------

namespace {

constexpr unsigned kAudioSixteenMask = 0x100000;  // bit 20: 16 channels
constexpr unsigned kAudioEightMask = 0x10000;     // bit 16: 8 rather than 6
constexpr unsigned kAudioBigBufferMask = 0x80000000;

}  // namespace

// These four lookups treat any channel other than channel 2 as the first audio system, the
// opposite default to ChannelControl.
unsigned CQMX2Card::GetAudioControlRegisterNumber(QMX2Channel channel) {
  return channel == QMX2_CHANNEL2 ? kRegAud2Control : RegAudControl;
}
unsigned CQMX2Card::GetAudioSourceRegisterNumber(QMX2Channel channel) {
  return channel == QMX2_CHANNEL2 ? kRegAud2SourceSelect : RegAudSourceSelect;
}
unsigned CQMX2Card::GetAudioInputLastRegisterNumber(QMX2Channel channel) {
  return channel == QMX2_CHANNEL2 ? kRegAud2InputLastAddr : RegAudInputLastAddr;
}
unsigned CQMX2Card::GetAudioOutputLastRegisterNumber(QMX2Channel channel) {
  return channel == QMX2_CHANNEL2 ? kRegAud2OutputLastAddr : RegAudOutputLastAddr;
}

bool CQMX2Card::SetNumberAudioChannels(unsigned count, QMX2Channel channel) {
  const unsigned reg = GetAudioControlRegisterNumber(channel);
  switch (count) {
    case 6:
    case 8: {
      // Were the 16-channel bit left set, the card would stay at 16
      // whatever bit 16 says.
      const bool cleared = WriteRegister(reg, 0, kAudioSixteenMask, 20);
      const bool chosen = WriteRegister(reg, count == 8 ? 1 : 0, kAudioEightMask, 16);
      return cleared && chosen;
    }
    // Bit 16 may keep its old value, because GetNumberAudioChannels looks at bit 20 first and
    // ignores bit 16 when that is set.
    case 16: return WriteRegister(reg, 1, kAudioSixteenMask, 20);
    default: return false;
  }
}

bool CQMX2Card::GetNumberAudioChannels(unsigned* count, QMX2Channel channel) {
  if (!count) return false;
  const unsigned reg = GetAudioControlRegisterNumber(channel);
  unsigned bit = 0;
  bool ok = ReadRegister(reg, &bit, kAudioSixteenMask, 20);
  if (bit == 1) {
    *count = 16;
    return ok;
  }
  ok = ReadRegister(reg, &bit, kAudioEightMask, 16);
  *count = bit == 1 ? 8 : 6;
  return ok;
}

bool CQMX2Card::GetAudioReadOffset(unsigned* offset, QMX2Channel channel) {
  if (!offset) return false;
  unsigned big = 0;
  // Bit 31 of the control register selects the big buffer, giving 4 MB (0x400000) instead of 1 MB
  // (0x100000). The read's result is not passed on, and `big` starting at 0 makes the small buffer
  // the fallback.
  ReadRegister(GetAudioControlRegisterNumber(channel), &big, kAudioBigBufferMask, 31);
  *offset = big ? 0x400000 : 0x100000;
  return true;
}

bool CQMX2Card::GetAudioWrapAddress(unsigned* address, QMX2Channel channel) {
  if (!address) return false;
  unsigned big = 0;
  // Uses the same bit as GetAudioReadOffset, so the two answers belong together: the wrap address
  // lies 0x4000 below the big offset (0x400000 - 0x4000 = 0x3FC000) and 0x1000 below the small
  // one.
  ReadRegister(GetAudioControlRegisterNumber(channel), &big, kAudioBigBufferMask, 31);
  *address = big ? 0x3FC000 : 0xFF000;
  return true;
}
