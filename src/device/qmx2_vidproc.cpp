/*
 * Controls video and key routing, mixing, wipes and the matte colour through bit fields in five
 * board registers. Most setters go through SetField, which reads a register, replaces the bits
 * under a mask and writes it back; the mix, matte and wipe setters write a whole word. Nothing is
 * cached here, so getters read the card each time. The wipe setters read the split mode back to
 * decide what to compute, so the mode must be set before the position. Positions, widths and
 * softness are fractions with 0x10000 as one.
 */
#include "device/qmx2_vidproc.h"

#include <algorithm>

namespace {

constexpr unsigned kRegControl = 9, kRegCrosspoints = 10, kRegMix = 11, kRegSplit = 12,
                   kRegMatte = 13;

// Masks are given in place, already shifted. The fields of this register do not overlap, so each
// can be changed without disturbing the others.
constexpr unsigned kCh1ModeMask = 0x3F, kCh1ModeShift = 0;
constexpr unsigned kCh2OutputMask = 0x300, kCh2OutputShift = 8;
// Index 0 is channel 1 and index 1 stands for any other channel.
constexpr unsigned kInputControlMask[2] = {0x300000, 0xC00000};
constexpr unsigned kInputControlShift[2] = {20, 22};
constexpr unsigned kPyra2ModeMask = 0x3000000, kPyra2ModeShift = 24;

constexpr unsigned kFgVideoMask = 0xF, kFgVideoShift = 0;
constexpr unsigned kBgVideoMask = 0xF0, kBgVideoShift = 4;
constexpr unsigned kFgKeyMask = 0xF00, kFgKeyShift = 8;
constexpr unsigned kBgKeyMask = 0xF000, kBgKeyShift = 12;

constexpr unsigned kStartMask = 0xFFFF;
// Unlike the other masks, this one applies before the shift. The slope ends up in bits 16 to 28,
// between the start and the mode bits.
constexpr unsigned kSlopeMask = 0x1FFF, kSlopeShift = 16;
constexpr unsigned kSplitModeMask = 0xC0000000, kSplitModeShift = 30;

constexpr unsigned kMatteMask = 0x3FF;
constexpr unsigned kMatteYOffset = 64;

// The largest value the 13-bit slope field can hold, used for the hardest edge.
constexpr int64_t kFullSlope = 8191;
constexpr int kUnity = 0x10000;

// Register codes of channel 1's processing modes 0, 1 and 2.
constexpr unsigned kCh1ModeCodes[3] = {5, 9, 1};

bool Vertical(QMX2SplitMode mode) {
  return mode == QMX2_SPLITMODE_VERTICAL_SPLIT || mode == QMX2_SPLITMODE_VERTICAL_SLIT;
}

// position x range as a 16.16 product, rounded to the nearest whole,
// halves away from zero.
int64_t Scale(int64_t position, int64_t range) {
  // Half of 1920 is 0x8000 * 1920, which rounds to 960. Negative products are rounded by
  // magnitude, because a plain right shift would round them towards minus infinity.
  const int64_t product = position * range;
  return product >= 0 ? (product + 0x8000) >> 16 : -((-product + 0x8000) >> 16);
}

// The start field counts quarter steps, hence the factor 4: a start of 968 is stored as 3872.
unsigned SplitRegister(QMX2SplitMode mode, int64_t slope, int64_t start) {
  // The start and slope keep to their fields: a negative one must not
  // spill into the mode bits.
  return (unsigned(mode) << kSplitModeShift) | (unsigned(slope) & kSlopeMask) << kSlopeShift |
         (unsigned(start * 4) & kStartMask);
}

}  // namespace

// Unlike the longer constructor, this one does not call Init itself.
CQMX2VidProc::CQMX2VidProc(unsigned short board, bool displayErrors, unsigned short boardTypeMask)
    : CQMX2TestPattern(board, displayErrors, boardTypeMask, false, nullptr, QMX2_CHANNEL1) {}

CQMX2VidProc::CQMX2VidProc(unsigned short board, bool displayErrors, unsigned short boardTypeMask,
                           bool spare, const char* hostName)
    : CQMX2TestPattern(board, displayErrors, boardTypeMask, spare, hostName, QMX2_CHANNEL1) {
  // Init sets the pattern list afresh rather than adding to it, so the
  // names are there once however often it runs.
  Init();
}

CQMX2VidProc::~CQMX2VidProc() = default;

// A failed read stops before the write; otherwise the neighbouring fields would be overwritten
// with zeros. Bits of the value that do not fit the mask are dropped.
bool CQMX2VidProc::SetField(unsigned reg, unsigned mask, unsigned shift, unsigned value) {
  unsigned word = 0;
  if (!ReadRegister(reg, &word)) return false;
  return WriteRegister(reg, (word & ~mask) | ((value << shift) & mask));
}

// The value is stored even when the read fails, so callers must check the result before relying on
// it.
bool CQMX2VidProc::ReadField(unsigned reg, unsigned mask, unsigned shift, unsigned* value) {
  unsigned word = 0;
  const bool ok = ReadRegister(reg, &word);
  *value = (word & mask) >> shift;
  return ok;
}

// Drops the read status, so a failed read looks like an ordinary field value.
unsigned CQMX2VidProc::GetField(unsigned reg, unsigned mask, unsigned shift) {
  unsigned value = 0;
  ReadField(reg, mask, shift, &value);
  return value;
}

bool CQMX2VidProc::SetMatteColor(YCbCr10BitPixel color) {
  // The register holds luma counted from black: 940 is stored as 876, and anything below 64
  // becomes 0 instead of wrapping round. Cb, Y and Cr take ten bits each, from the lowest bit up.
  const unsigned y = color.y < kMatteYOffset ? 0 : color.y - kMatteYOffset;
  return WriteRegister(
      kRegMatte, (color.cb & kMatteMask) | (y & kMatteMask) << 10 | (color.cr & kMatteMask) << 20);
}

int CQMX2VidProc::GetMixCoefficient() { return static_cast<int>(GetField(kRegMix, ~0u, 0)); }

bool CQMX2VidProc::SetMixCoefficient(int coefficient) {
  return WriteRegister(kRegMix, static_cast<unsigned>(coefficient));
}

QMX2SplitMode CQMX2VidProc::GetSplitMode() {
  return QMX2SplitMode(GetField(kRegSplit, kSplitModeMask, kSplitModeShift));
}

bool CQMX2VidProc::SetSplitMode(QMX2SplitMode mode) {
  return SetField(kRegSplit, kSplitModeMask, kSplitModeShift, mode);
}

QMX2Ch2OutputMode CQMX2VidProc::GetCh2OutputMode() {
  return QMX2Ch2OutputMode(GetField(kRegControl, kCh2OutputMask, kCh2OutputShift));
}

bool CQMX2VidProc::SetCh2OutputMode(QMX2Ch2OutputMode mode) {
  // Any mode other than 1 or 2 is written as 0.
  const unsigned value = mode == 1 || mode == 2 ? unsigned(mode) : 0u;
  return SetField(kRegControl, kCh2OutputMask, kCh2OutputShift, value);
}

QMX2Ch1VidProcMode CQMX2VidProc::GetCh1VidProcMode() {
  // Undoes kCh1ModeCodes by looking at bits 2 and 3 alone: code 5 gives index 1 and mode 0, code 9
  // gives index 2 and mode 1, code 1 gives index 0 and mode 2.
  static constexpr unsigned kModeOfBits[4] = {2, 0, 1, 3};
  const unsigned code = GetField(kRegControl, kCh1ModeMask, kCh1ModeShift);
  return QMX2Ch1VidProcMode(kModeOfBits[(code >> 2) & 3]);
}

bool CQMX2VidProc::SetCh1VidProcMode(QMX2Ch1VidProcMode mode) {
  // The bound keeps the lookup inside the table; modes from 3 up write code 0.
  return SetField(kRegControl, kCh1ModeMask, kCh1ModeShift, mode < 3 ? kCh1ModeCodes[mode] : 0);
}

// ---- Crosspoints -----------------------------------------------------------------

QMX2Crosspoint CQMX2VidProc::GetForegroundVideoCrosspoint() {
  return QMX2Crosspoint(GetField(kRegCrosspoints, kFgVideoMask, kFgVideoShift));
}
QMX2Crosspoint CQMX2VidProc::GetBackgroundVideoCrosspoint() {
  return QMX2Crosspoint(GetField(kRegCrosspoints, kBgVideoMask, kBgVideoShift));
}
QMX2Crosspoint CQMX2VidProc::GetForegroundKeyCrosspoint() {
  return QMX2Crosspoint(GetField(kRegCrosspoints, kFgKeyMask, kFgKeyShift));
}
QMX2Crosspoint CQMX2VidProc::GetBackgroundKeyCrosspoint() {
  return QMX2Crosspoint(GetField(kRegCrosspoints, kBgKeyMask, kBgKeyShift));
}
// The four crosspoints share one register with four bits each, so each setter has to preserve the
// other three.
bool CQMX2VidProc::SetForegroundVideoCrosspoint(QMX2Crosspoint source) {
  return SetField(kRegCrosspoints, kFgVideoMask, kFgVideoShift, source);
}
bool CQMX2VidProc::SetBackgroundVideoCrosspoint(QMX2Crosspoint source) {
  return SetField(kRegCrosspoints, kBgVideoMask, kBgVideoShift, source);
}
bool CQMX2VidProc::SetForegroundKeyCrosspoint(QMX2Crosspoint source) {
  return SetField(kRegCrosspoints, kFgKeyMask, kFgKeyShift, source);
}
bool CQMX2VidProc::SetBackgroundKeyCrosspoint(QMX2Crosspoint source) {
  return SetField(kRegCrosspoints, kBgKeyMask, kBgKeyShift, source);
}

// ---- Wipes -----------------------------------------------------------------------

CQMX2VidProc::Span CQMX2VidProc::WipeSpan(bool vertical) {
  // Gives the number of steps a wipe can travel and the offset added to its start. A failed size
  // query or an unlisted size gives an empty span.
  SIZE size{0, 0};
  if (!GetActiveFramebufferSize(&size)) return {};
  if (!vertical) {
    if (size.cx == 1280 || size.cx == 1920) return {size.cx, 8};
    // 720-pixel lines are counted in half pixels, two steps to each.
    if (size.cx == 720) return {1440, 8};
    return {};
  }
  // The two SD heights use half their lines plus one: 486 / 2 + 1 = 244 and 576 / 2 + 1 = 289. The
  // HD heights use all their lines plus one.
  if (size.cy == 486) return {244, 8};
  if (size.cy == 576) return {289, 8};
  if (size.cy == 720 || size.cy == 1080) return {size.cy + 1, 7};
  return {};
}

// Works only while a split mode is set; otherwise nothing is written. At 1920 pixels, position
// 0x8000 with softness 0x10000 gives p = 960, room = 480 and width = 479, so slope = 8191 / 479 =
// 17 and start = 960 + 8 - 239 = 729.
bool CQMX2VidProc::SetSplitParameters(int position, int softness) {
  const QMX2SplitMode mode = GetSplitMode();
  if (mode != QMX2_SPLITMODE_HORIZONTAL_SPLIT && mode != QMX2_SPLITMODE_VERTICAL_SPLIT) {
    return false;
  }
  const Span span = WipeSpan(Vertical(mode));
  const int64_t r = span.range;
  const int64_t p = Scale(position, r);
  // The transition cannot be wider than the room beside the split.
  int64_t room = p > r / 2 ? r - p : p;
  // A soft edge never takes more than a quarter of the range, even in the middle.
  room = std::min(room, r / 4);
  int64_t width = 1;
  if (softness != 0 && room != 0) width = ((room - 1) * softness + 0x8001) >> 16;
  int64_t slope = kFullSlope, half = 0;
  // The width can round down to 0, for example when room is 1. The full slope set above then
  // stays, and the division is avoided.
  if (width != 0) {
    slope = kFullSlope / width;
    // Starting half a width early centres the transition on the split position.
    half = width >> 1;
  }
  return WriteRegister(kRegSplit, SplitRegister(mode, slope, p + span.offset - half));
}

// Needs a slit mode to be set already. At 1920 pixels, position 0x4000 and width 0x1000 give start
// = 480 + 8 = 488 and t = 120, so slope = 8191 / 120 = 68. The start is not moved back by half the
// width as it is for a split.
bool CQMX2VidProc::SetSlitParameters(int position, int width) {
  const QMX2SplitMode mode = GetSplitMode();
  if (mode != QMX2_SPLITMODE_HORIZONTAL_SLIT && mode != QMX2_SPLITMODE_VERTICAL_SLIT) {
    return false;
  }
  const Span span = WipeSpan(Vertical(mode));
  const int64_t start = Scale(position, span.range) + span.offset;
  const int64_t u = int64_t(width) * (span.range - 1);
  int64_t t = u >= -1 ? (u + 0x8001) >> 16 : -(((-u - 1) + 0x8000) >> 16);
  // A narrow slit can round to 0, which must not reach the division below.
  if (t == 0) t = 1;
  const int64_t slope = width == 0 ? kFullSlope : kFullSlope / t;
  return WriteRegister(kRegSplit, SplitRegister(mode, slope, start));
}

// Results of the individual steps are not reported. The split mode is not set here, so the centred
// hard split is written only if the card is already in a split mode.
void CQMX2VidProc::SetupDefaultVidProc() {
  SetForegroundVideoCrosspoint(QMX2CROSSPOINT_CHANNEL1);
  SetForegroundKeyCrosspoint(QMX2CROSSPOINT_CHANNEL1);
  SetBackgroundVideoCrosspoint(kQMX2VidProcThirdCrosspoint);
  SetBackgroundKeyCrosspoint(kQMX2VidProcThirdCrosspoint);
  SetCh1VidProcMode(QMX2_CH1VIDPROC_MODE1);
  SetSplitParameters(0x8000, 0);
  SetMixCoefficient(kUnity);
}

// Channel 2 becomes the background and the mix returns to one. The split and matte registers keep
// their contents.
void CQMX2VidProc::DisableVidProc() {
  SetForegroundVideoCrosspoint(QMX2CROSSPOINT_CHANNEL1);
  SetForegroundKeyCrosspoint(QMX2CROSSPOINT_CHANNEL1);
  SetBackgroundVideoCrosspoint(QMX2CROSSPOINT_CHANNEL2);
  SetBackgroundKeyCrosspoint(QMX2CROSSPOINT_CHANNEL2);
  SetCh1VidProcMode(QMX2_CH1VIDPROC_MODE0);
  SetMixCoefficient(kUnity);
}

// ---- Pyra 2 ----------------------------------------------------------------------

CPyra2VidProc::CPyra2VidProc(unsigned short board, bool displayErrors, unsigned short boardTypeMask)
    : CQMX2VidProc(board, displayErrors, boardTypeMask) {}

CPyra2VidProc::~CPyra2VidProc() = default;

bool CPyra2VidProc::SetPyra2VidProcInputControl(QMX2Channel channel,
                                                Pyra2VidProcInputControl control) {
  // Any channel other than channel 1 selects the second field.
  const int i = channel == QMX2_CHANNEL1 ? 0 : 1;
  return SetField(kRegControl, kInputControlMask[i], kInputControlShift[i], control);
}

// Returns false for a null pointer without touching the card. Otherwise the target is written even
// if the read fails, so it means something only when the result is true.
bool CPyra2VidProc::GetPyra2VidProcInputControl(QMX2Channel channel,
                                                Pyra2VidProcInputControl* control) {
  if (!control) return false;
  const int i = channel == QMX2_CHANNEL1 ? 0 : 1;
  unsigned bits = 0;
  const bool ok = ReadField(kRegControl, kInputControlMask[i], kInputControlShift[i], &bits);
  *control = Pyra2VidProcInputControl(bits);
  return ok;
}

bool CPyra2VidProc::SetPyra2VidProcMode(Pyra2VidProcMode mode) {
  return SetField(kRegControl, kPyra2ModeMask, kPyra2ModeShift, mode);
}

// Follows the same rule as the input control getter: the mode is valid only when true is returned.
bool CPyra2VidProc::GetPyra2VidProcMode(Pyra2VidProcMode* mode) {
  if (!mode) return false;
  unsigned bits = 0;
  const bool ok = ReadField(kRegControl, kPyra2ModeMask, kPyra2ModeShift, &bits);
  *mode = Pyra2VidProcMode(bits);
  return ok;
}
