// The card's picture tools as the capture card object drives them: the
// output LUT (the colour-correction block), the overlay mixer that keys a
// frame of the host's over the video on channel 2, the split and slit
// wipes, colour bars drawn on the host and the readers of the video
// processor's fields.
//
// The overlay frame is the caller's memory. Its address is kept in the
// settings (hosts store it with the project) but is only ever read back
// through the pointer this object was handed in this process: an address
// from a stored or foreign record is never transferred from.
#include <cmath>
#include <cstring>
#include <vector>

#include "cardctl/qmx2_card2.h"
#include "device/qmx2_color_bars.h"
#include "device/qmx2_line_convert.h"
#include "device/qmx2_signal_utils.h"

namespace {

// Turns the stored picture settings into register words and frame transfers, and decodes some of
// those registers again. The LUT and overlay calls check that the card is open before they touch
// it, and they keep settings_ in step with what they write. An overlay lives in two places,
// settings_ and the overlayFrame_ members, which EnableOverlay updates together. Cards with
// needsRoutingTable_ are routed through whole routing tables, the others through the crosspoint
// register. The wipe setters read their mode back from the split register, so SetSplitMode has to
// come before SetSplitParameters or SetSlitParameters.
constexpr const char* kCannotTurnOffCC = "Could Not Turn Off CC Mode";

// Register 10: the video processor's four sources.
constexpr unsigned kForegroundVideoShift = 0;
// Each source takes four bits, so the four selections together fill the low 16 bits of the word.
constexpr unsigned kBackgroundVideoShift = 4;
constexpr unsigned kForegroundKeyShift = 8;
constexpr unsigned kBackgroundKeyShift = 12;
// Register 9.
constexpr unsigned kVidProcModeMask = 0x3F;
constexpr unsigned kCh2OutputShift = 8;
// Already in register position, unlike the masks passed to Field, which apply after the shift.
constexpr unsigned kCh2OutputMask = 0x300;
constexpr unsigned kForegroundChoiceShift = 20;
constexpr unsigned kBackgroundChoiceShift = 22;
constexpr unsigned kMixerModeShift = 24;
// Register 12.
constexpr unsigned kSplitModeShift = 30;
// Slope sits in bits 16 to 28, the start position in bits 2 to 15 and the mode in bits 30 and 31.
constexpr uint32_t kSlopeMask = 0x1FFF0000;
constexpr uint32_t kStartMask = 0xFFFC;
// The largest value the 13-bit slope field holds. It stands for a hard edge and is divided by the
// edge's width in positions for a soft one.
constexpr uint32_t kSteepSlope = 0x1FFF;

uint32_t Field(uint32_t word, unsigned shift, uint32_t mask) { return (word >> shift) & mask; }

// Scales 0..100 to 0..65535 and truncates: 50 percent gives 32767. The input must be in range,
// because converting a negative or too large float to unsigned is undefined.
uint32_t MixerCoefficient(float percent) {
  return static_cast<uint32_t>(percent / 100.0f * 65535.0f);
}

// NaN fails both comparisons and is therefore rejected too.
bool ValidPercent(float percent) { return percent >= 0.0f && percent <= 100.0f; }

// The wipe's span in positions and the card's offset of its first one,
// along the picture's width (modes 0 and 2) or height (1 and 3).
struct Span {
  // Zero marks a raster WipeSpan has no entry for; the setters then force the position to 0.
  int64_t span = 0;
  int64_t base = 0;
};

// The span is not always the pixel count: a width of 720 counts two positions per pixel, and the
// 486 and 576 heights count half their lines plus one (486 / 2 + 1 = 244).
Span WipeSpan(const SIZE& size, bool alongWidth) {
  if (alongWidth) {
    if (size.cx == 720) return {1440, 8};
    if (size.cx == 1280 || size.cx == 1920) return {size.cx, 8};
  } else {
    if (size.cy == 486) return {244, 8};
    if (size.cy == 576) return {289, 8};
    if (size.cy == 720 || size.cy == 1080) return {size.cy + 1, 7};
  }
  return {};
}

}  // namespace

// ---- Colour bars -----------------------------------------------------------------------------

bool CQMX2Card2::GenerateColorBars(uint32_t width, uint32_t height, QMX2FrameBufferFormat,
                                   uint8_t* buffer, uint32_t) {
  // Width alone selects the source line. The format argument is ignored: rows are written tightly
  // packed at four bytes per pixel, so the buffer must hold width * height * 4 bytes.
  const uint32_t* line = nullptr;
  if (width == 1920) line = ColorBars100_1080_02();
  if (width == 1280) line = ColorBars100_720_02();
  if (width == 720) line = ColorBars100_576_02();
  // With no matching line, no buffer or no rows, nothing is drawn and the call still succeeds.
  if (!line || !buffer || height == 0) return true;
  // Unpacking works in groups of three samples.
  std::vector<uint16_t> samples(3 * ((2 * width + 2) / 3));
  // There are two samples per pixel, rounded up to a multiple of three: 1280 pixels need 2560
  // samples and get room for 2562.
  UnPackLineData(line, samples.data(), width);
  ConvertLinetoRGB(samples.data(), reinterpret_cast<RGBAlphaPixel*>(buffer), width, false);
  const size_t lineBytes = size_t{width} * 4;
  // Every row is identical, so only the first is converted and the rest are copies of it.
  for (uint32_t y = 1; y < height; ++y) std::memcpy(buffer + y * lineBytes, buffer, lineBytes);
  return true;
}

// ---- LUT
// ------------------------------------------------------------------------------------------

bool CQMX2Card2::BuildQORLut(const uint32_t* first, const uint32_t* second, const uint32_t* third,
                             uint32_t* packed) {
  if (!packed) return true;
  // One missing table makes all three blocks identity; tables are never mixed with a default.
  const bool identity = !first || !second || !third;
  const uint32_t* tables[3] = {first, second, third};
  for (int block = 0; block < 3; ++block) {
    for (uint32_t j = 0; j < kQMX2CardLutWords / 3; ++j) {
      // Each table supplies 1024 entries, two to a word. For j = 1 the identity entries are 2 and
      // 3, packed as (3 << 22) | (2 << 6) = 0xC00080.
      uint32_t even = 2 * j, odd = 2 * j + 1;
      if (!identity) {
        even = tables[block][2 * j] & 0x3FF;
        odd = tables[block][2 * j + 1] & 0x3FF;
      }
      packed[block * (kQMX2CardLutWords / 3) + j] = (odd << 22) | (even << 6);
    }
  }
  return true;
}

// The table must already be in BuildQORLut's packed layout and hold 1536 words; null selects the
// identity LUT.
bool CQMX2Card2::EnableLUT(bool enable, const uint32_t* table) {
  if (!CheckOpen()) return false;
  if (!hasLUT_) {
    SetLastError(kCannotTurnOffCC);
    return false;
  }
  uint32_t words[kQMX2CardLutWords];
  if (table) {
    std::memcpy(words, table, sizeof words);
  } else {
    BuildQORLut(nullptr, nullptr, nullptr, words);
  }
  const QMX2Channel channel = CaptureChannel();
  if (enable) {
    // Stored before the load, so after a failed load the record holds the new table while
    // lutEnable keeps its former value.
    std::memcpy(settings_.lut, words, sizeof words);
    if (!LoadLutWords(words)) {
      SetLastError("Could Not Load LUT");
      return false;
    }
    settings_.lutEnable = 1;
  } else {
    // Here the card goes first: if the mode cannot be switched off, the record stays unchanged.
    if (!SetColorCorrectionMode(channel, QMX2_CCMODE_OFF)) {
      SetLastError(kCannotTurnOffCC);
      return false;
    }
    settings_.lutEnable = 0;
    std::memcpy(settings_.lut, words, sizeof words);
  }
  if (needsRoutingTable_ && !captureUse_) {
    return SetRoutingTableForOutput(CaptureFrameBufferFormat(QMX2_FBF_ARGB));
  }
  return true;
}

// Clears only the stored flag and writes no register; EnableLUT with enable false is the call that
// switches the colour-correction mode off.
bool CQMX2Card2::DisableLUT() {
  if (!CheckOpen()) return false;
  settings_.lutEnable = 0;
  return true;
}

// ---- Overlay
// ----------------------------------------------------------------------------------------

bool CQMX2Card2::OwnOverlayFrame(uint64_t address, uint32_t width, uint32_t height) const {
  // The dimensions must match as well as the address, since they decide how many bytes belong to
  // the frame.
  return overlayFrame_ != nullptr && address == reinterpret_cast<uintptr_t>(overlayFrame_) &&
         width == overlayFrameWidth_ && height == overlayFrameHeight_;
}

bool CQMX2Card2::OverlayFrameFits() const {
  const QMX2Card2Settings& s = settings_;
  // The frame must equal the card's raster exactly, not the clip's picture size, which may differ.
  return s.overlayFrameAddress != 0 &&
         OwnOverlayFrame(s.overlayFrameAddress, s.overlayWidth, s.overlayHeight) &&
         s.overlayHeight == s.videoFormat.rasterHeight &&
         s.overlayWidth == s.videoFormat.rasterWidth;
}

// When true, the overlay calls must not disable channel 2; they test this before each
// SetChannel2Disable(true).
bool CQMX2Card2::KeepsChannel2() const {
  return (IsBoard(BOARD_ID_TAVI3) || IsBoard(BOARD_ID_ZAZ)) &&
         IsDualLink1080pVideoFormat(PrimaryFormat());
}

void CQMX2Card2::PlainCrosspoints() {
  unsigned word = 0;
  ReadVideoProcessingControlCrosspoint(&word);
  // The upper half of the word belongs to other fields and is kept. The low half becomes 0x1010:
  // both background sources 1, both foreground sources 0.
  word &= ~0xFFFFu;
  word |= (1u << kBackgroundVideoShift) | (1u << kBackgroundKeyShift);
  WriteVideoProcessingControlCrosspoint(word);
}

void CQMX2Card2::OverlayCrosspoints(bool background) {
  unsigned word = 0;
  ReadVideoProcessingControlCrosspoint(&word);
  word &= ~0xFFFFu;
  // The low half becomes 0x1112 when background is true and 0x5121 when it is false, which swaps
  // the two video sources and changes the background key.
  word |= (background ? 2u : 1u) << kForegroundVideoShift;
  word |= 1u << kForegroundKeyShift;
  word |= (background ? 1u : 2u) << kBackgroundVideoShift;
  word |= (background ? 1u : 5u) << kBackgroundKeyShift;
  WriteVideoProcessingControlCrosspoint(word);
  unsigned control = 0;
  ReadVideoProcessingControl(&control);
  // Sets mode code 1 and channel 2 output 2; GetCh1VidProcMode then reports 2, and so does
  // GetCh2OutputMode.
  control = (control & ~(kVidProcModeMask | kCh2OutputMask)) | 1u | (2u << kCh2OutputShift);
  WriteVideoProcessingControl(control);
}

bool CQMX2Card2::RouteOverlay(bool enabled) {
  const QMX2FrameBufferFormat format = CaptureFrameBufferFormat(QMX2_FBF_ARGB);
  if (needsRoutingTable_) {
    // The routing call receives only the format, so enabled makes no difference on these cards.
    return captureUse_ ? SetRoutingTableForInput(format) : SetRoutingTableForOutput(format);
  }
  if (enabled) {
    // Outside capture use, enabling leaves the crosspoints as they are.
    if (captureUse_) OverlayCrosspoints(settings_.overlayBackgroundEnable != 0);
    return true;
  }
  PlainCrosspoints();
  return true;
}

bool CQMX2Card2::EnableOverlay(bool enable, const uint32_t* frame, uint32_t width, uint32_t height,
                               QMX2FrameBufferFormat format,
                               QMX2VideoFrameBufferOrientation orientation) {
  if (!CheckOpen()) return false;
  if (!hasOverlayMixer_) {
    SetLastError(kCannotTurnOffCC);
    return false;
  }
  // Widened before multiplying, so 65536 x 65536 does not wrap to zero and slip under the limit. A
  // refused frame leaves the previous overlay state intact.
  const uint64_t bytes = uint64_t{width} * height * 4;
  if (frame && bytes > GetFrameBufferSize()) {
    // The card's frame buffer is all the room there is.
    SetLastError("Overlay Frame Too Large");
    return false;
  }
  QMX2Card2Settings& s = settings_;
  // The frame is recorded even when enable is false, and a null frame erases the previous one.
  if (frame) {
    s.overlayFrameAddress = reinterpret_cast<uintptr_t>(frame);
    s.overlayWidth = width;
    s.overlayHeight = height;
    s.overlayFrameBufferFormat = format;
    s.overlayOrientation = orientation;
  } else {
    s.overlayFrameAddress = 0;
    s.overlayWidth = 0;
    s.overlayHeight = 0;
    s.overlayFrameBufferFormat = QMX2_FBF_ARGB;
    s.overlayOrientation = 0;
  }
  // OwnOverlayFrame compares these members with the record, so both must change together. The
  // pixels are not copied here.
  overlayFrame_ = frame;
  overlayFrameWidth_ = frame ? width : 0;
  overlayFrameHeight_ = frame ? height : 0;

  if (!enable) {
    s.overlayEnable = 0;
    if (!KeepsChannel2()) SetChannel2Disable(true);
    if (needsRoutingTable_) return RouteOverlay(false);
    PlainCrosspoints();
    unsigned control = 0;
    ReadVideoProcessingControl(&control);
    // Only the mode changes; the channel 2 output field is kept, whereas DisableOverlay also sets
    // that field to 1.
    WriteVideoProcessingControl((control & ~kVidProcModeMask) | 5);
    WriteMixerCoefficient(0x10000);
    return true;
  }

  if (frame) {
    SetChannel2Disable(false);
  } else if (!KeepsChannel2()) {
    SetChannel2Disable(true);
  }
  if (needsRoutingTable_) {
    // The chosen index is itself the register value; a larger index leaves the field untouched.
    if (s.overlayForegroundIndex <= 2) {
      WriteRegister(RegVidProcControl, s.overlayForegroundIndex, 3u << kForegroundChoiceShift,
                    kForegroundChoiceShift);
    }
    if (s.overlayBackgroundIndex <= 2) {
      WriteRegister(RegVidProcControl, s.overlayBackgroundIndex, 3u << kBackgroundChoiceShift,
                    kBackgroundChoiceShift);
    }
    WriteRegister(RegVidProcControl, 1, 3u << kMixerModeShift, kMixerModeShift);
  }
  WriteMixerCoefficient(MixerCoefficient(s.mixerLevel));
  s.overlayEnable = 1;

  // A failed transfer is reported only after routing is done, so the overlay stays marked as
  // enabled and routed even though the call returns false.
  bool sent = true;
  if (frame) {
    SetFrameBufferFormat(QMX2_CHANNEL2, QMX2FrameBufferFormat(s.overlayFrameBufferFormat), true);
    SetFrameBufferOrientation(QMX2_CHANNEL2, QMX2VideoFrameBufferOrientation(s.overlayOrientation));
    SetFrameBufferMode(QMX2_CHANNEL2, QMX2FrameBufferMode(0));
    unsigned target = 0;
    // In capture use the frame channel 2 already outputs is overwritten in place; otherwise frame
    // 0 is the target.
    if (captureUse_) GetOutputFrame(QMX2_CHANNEL2, &target);
    // A frame with a zero dimension has nothing to send and does not count as a failure.
    if (bytes != 0) {
      sent = DmaWriteFrame(QMX2_DMA7, target, const_cast<uint32_t*>(frame),
                           static_cast<unsigned>(bytes), true);
    }
    // Done after the transfer, so channel 2 is pointed at the frame once its pixels have been
    // sent.
    if (!captureUse_) SetOutputFrame(QMX2_CHANNEL2, target);
  }
  const bool routed = RouteOverlay(true);
  if (!sent) {
    SetLastError("DMA Write Frame Failed");
    return false;
  }
  return routed;
}

// Unlike EnableOverlay with a null frame, this keeps the recorded frame, its size and its format.
// Routing-table cards return before channel 2 is touched.
bool CQMX2Card2::DisableOverlay() {
  if (!CheckOpen()) return false;
  settings_.overlayEnable = 0;
  if (needsRoutingTable_) return RouteOverlay(false);
  PlainCrosspoints();
  unsigned control = 0;
  ReadVideoProcessingControl(&control);
  control = (control & ~(kVidProcModeMask | kCh2OutputMask)) | 5u | (1u << kCh2OutputShift);
  WriteVideoProcessingControl(control);
  if (!KeepsChannel2()) SetChannel2Disable(true);
  return true;
}

bool CQMX2Card2::SetOverlayBG(bool background) {
  if (!hasOverlayMixer_) return true;
  if (!CheckOpen()) return false;
  settings_.overlayBackgroundEnable = background ? 1 : 0;
  // With the overlay off, the choice is only stored; RouteOverlay picks it up at the next enable
  // in capture use.
  if (settings_.overlayEnable == 0) return true;
  if (needsRoutingTable_) return RouteOverlay(true);
  OverlayCrosspoints(background);
  return true;
}

bool CQMX2Card2::SetOverlayMixer(float percent) {
  if (!CheckOpen()) return false;
  // An out-of-range level or a card without the mixer is ignored, yet the call succeeds. With the
  // overlay off, the level waits in the record for EnableOverlay to write it.
  if (hasOverlayMixer_ && ValidPercent(percent)) {
    settings_.mixerLevel = percent;
    if (settings_.overlayEnable) WriteMixerCoefficient(MixerCoefficient(percent));
  }
  return true;
}

bool CQMX2Card2::GetOverlayMixer(float& percent) {
  // Cleared first, so the caller gets 0 rather than an old value when the card is not open.
  percent = 0;
  if (!CheckOpen()) return false;
  percent = settings_.mixerLevel;
  return true;
}

bool CQMX2Card2::GetOverlayBG(bool& background) {
  background = false;
  if (!CheckOpen()) return false;
  background = settings_.overlayBackgroundEnable != 0;
  return true;
}

// ---- Split and slit wipes
// -------------------------------------------------------------------------

bool CQMX2Card2::SetSplitMode(QMX2SplitMode mode) {
  unsigned control = 0;
  ReadSplitControl(&control);
  // Only the mode bits change; slope and start keep their previous values until a parameter call
  // rewrites them.
  control =
      (control & ~(3u << kSplitModeShift)) | ((static_cast<unsigned>(mode) & 3) << kSplitModeShift);
  return WriteSplitControl(control);
}

QMX2SplitMode CQMX2Card2::GetSplitMode() {
  unsigned control = 0;
  ReadSplitControl(&control);
  return QMX2SplitMode(Field(control, kSplitModeShift, 3));
}

// Position and softness are fractions in 1/65536. On a 1920-wide horizontal split with both at
// 0x8000, start is 960, room is capped at 480, the edge is 240 positions wide, slope is 8191 / 240
// = 34 and margin is 120, so the start field gets 8 + 960 - 120 = 848.
bool CQMX2Card2::SetSplitParameters(int32_t position, int32_t softness) {
  SIZE size{};
  GetActiveFramebufferSize(&size);
  const QMX2SplitMode mode = GetSplitMode();
  if (mode == QMX2_SPLITMODE_HORIZONTAL_SLIT || mode == QMX2_SPLITMODE_VERTICAL_SLIT) return true;
  const Span wipe = WipeSpan(size, mode == QMX2_SPLITMODE_HORIZONTAL_SPLIT);
  if (wipe.span == 0) position = 0;
  const int64_t s = wipe.span;
  const uint32_t start =
      static_cast<uint32_t>(static_cast<uint64_t>(int64_t{position} * s + 0x8000) >> 16);
  uint32_t slope = kSteepSlope, margin = 0;
  if (softness != 0) {
    // The soft edge is no wider than the room beside the split.
    int64_t room = start <= s / 2 ? int64_t{start} : s - start;
    if (room > s / 4) room = s / 4;
    if (room != 0) {
      const int64_t r = (room - 1) * softness + 0x8001;
      // An edge that rounds to zero positions keeps the steep slope, which also avoids dividing by
      // zero.
      if ((r >> 16) != 0) {
        slope = static_cast<uint32_t>(kSteepSlope / (r >> 16));
        // Half the edge width, so that the soft edge is centred on the split.
        margin = static_cast<uint32_t>(r >> 17);
      }
    }
  }
  const uint32_t at = static_cast<uint32_t>(wipe.base) + start - margin;
  // The word is built from nothing, so the mode read earlier must be put back or the write would
  // reset it to 0.
  const uint32_t control = (static_cast<uint32_t>(mode) << kSplitModeShift) |
                           ((slope << 16) & kSlopeMask) | ((at << 2) & kStartMask);
  return WriteSplitControl(control);
}

bool CQMX2Card2::SetSlitParameters(int32_t position, int32_t width) {
  SIZE size{};
  GetActiveFramebufferSize(&size);
  const QMX2SplitMode mode = GetSplitMode();
  if (mode == QMX2_SPLITMODE_HORIZONTAL_SPLIT) return false;
  if (mode == QMX2_SPLITMODE_VERTICAL_SPLIT) return true;
  const Span wipe = WipeSpan(size, mode == QMX2_SPLITMODE_HORIZONTAL_SLIT);
  if (wipe.span == 0) position = 0;
  const int64_t s = wipe.span;
  const int64_t m = s - 1;
  // Both rounded to the nearest 1/65536, halves away from zero.
  const int64_t product = int64_t{position} * s;
  // A right shift rounds negative numbers down, so the negative case is rounded as a positive one
  // and negated: a product of -0x8000 gives -1.
  const int64_t start = product >= 0 ? (product + 0x8000) >> 16 : -((0x8000 - product) >> 16);
  const int64_t u = int64_t{width} * m;
  int64_t units = u + 1 >= 0 ? (u + 0x8001) >> 16 : -(((1 - s) * width + 0x7FFF) >> 16);
  // Keeps the divisor positive for tiny or negative widths. On a 1920-wide slit, width 0x1000
  // gives 120 units and a slope of 8191 / 120 = 68.
  if (units < 1) units = 1;
  const uint32_t slope = width == 0 ? kSteepSlope : static_cast<uint32_t>(kSteepSlope / units);
  // Unlike the split, no margin is subtracted, so the edge width does not move the start.
  const uint32_t at = static_cast<uint32_t>(start + wipe.base);
  const uint32_t control = (static_cast<uint32_t>(mode) << kSplitModeShift) |
                           ((slope << 16) & kSlopeMask) | ((at << 2) & kStartMask);
  return WriteSplitControl(control);
}

// ---- Video processor readers
// ------------------------------------------------------------------------

namespace {

// Reads the register afresh on each call, so the result reflects the card and not settings_.
uint32_t CrosspointField(CQMX2Card& card, unsigned shift) {
  unsigned word = 0;
  card.ReadVideoProcessingControlCrosspoint(&word);
  return Field(word, shift, 0xF);
}

}  // namespace

// Gives 2 after OverlayCrosspoints(true), 1 after OverlayCrosspoints(false) and 0 after
// PlainCrosspoints.
uint32_t CQMX2Card2::GetForegroundVideoCrosspoint() {
  return CrosspointField(*this, kForegroundVideoShift);
}
uint32_t CQMX2Card2::GetBackgroundVideoCrosspoint() {
  return CrosspointField(*this, kBackgroundVideoShift);
}
uint32_t CQMX2Card2::GetForegroundKeyCrosspoint() {
  return CrosspointField(*this, kForegroundKeyShift);
}
// Gives 5 only for the OverlayCrosspoints(false) arrangement; the other two arrangements set here
// give 1.
uint32_t CQMX2Card2::GetBackgroundKeyCrosspoint() {
  return CrosspointField(*this, kBackgroundKeyShift);
}

// Renumbers the register codes: 5 becomes 0, 9 becomes 1 and 1 becomes 2. The two lowest bits are
// not examined.
uint32_t CQMX2Card2::GetCh1VidProcMode() {
  unsigned control = 0;
  ReadVideoProcessingControl(&control);
  // Codes 5, 9 and 1 differ in bits 2-3; the card defines no mode for 3,
  // which is passed on as it is.
  switch (Field(control, 2, 3)) {
    case 1: return 0;
    case 2: return 1;
    case 0: return 2;
    default: return 3;
  }
}

uint32_t CQMX2Card2::GetCh2OutputMode() {
  unsigned control = 0;
  ReadVideoProcessingControl(&control);
  // Reads 2 once OverlayCrosspoints has run, and 1 after DisableOverlay on a card without a
  // routing table.
  return Field(control, kCh2OutputShift, 3);
}
