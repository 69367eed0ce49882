// The test-pattern object: settings, the frame every renderer shares
// (layout, destination, DMA, card programming) and the line conversion into
// each frame-buffer format. The renderers are in
// qmx2_test_pattern_render.cpp.
#include "device/qmx2_test_pattern.h"

#include <cmath>
#include <cstring>
#include <new>

#include "device/qmx2_board_caps.h"
#include "device/qmx2_line_convert.h"
#include "device/qmx2_nub_client.h"
#include "device/qmx2_test_pattern_segments.h"

namespace {

// The position in this list is the pattern number. Lookup by name passes the index on as the
// number, so the order must match the cases in Render, such as 8 for "Black" and 12 for "Zone
// Plate".
constexpr const char* kPatternNames[CQMX2TestPattern::kNumPatterns] = {
    "100% ColorBars", "75% ColorBars",  "Ramp",          "Multiburst", "Linesweep",
    "Check Field",    "Flat Field",     "Multi Pattern", "Black",      "Border",
    "Slant Ramp",     "Vertical Sweep", "Zone Plate"};

// The widest line any layout has, in pixels, and what its conversions need.
constexpr uint32_t kMaxPixels = 2048;

}  // namespace

CQMX2TestPattern::CQMX2TestPattern() { Init(); }

CQMX2TestPattern::CQMX2TestPattern(uint16_t boardNumber, bool displayErrors, uint16_t boardTypeMask,
                                   bool spare, const char* hostName, QMX2Channel channel)
    : CQMX2Status(boardNumber, displayErrors, boardTypeMask, hostName),
      channel_(channel),
      spare_(spare) {
  // Init does not touch channel_ or spare_, so the values set in the initializer list survive it.
  Init();
}

CQMX2TestPattern::~CQMX2TestPattern() = default;

// Calling this again discards changed settings but keeps the channel. The name list is replaced,
// not extended, and holds pointers to static strings, so copies of the object can share them.
void CQMX2TestPattern::Init() {
  patterns_.assign(std::begin(kPatternNames), std::end(kPatternNames));
  signalMask_ = 7;
  format_ = QMX2_FBF_10BIT_YCBCR;
  dualLink_ = false;
  dma_ = true;
  flip_ = true;
  renderBuffer_ = nullptr;
}

void CQMX2TestPattern::SetChannel(QMX2Channel channel) {
  if (channel == QMX2_CHANNEL1 || channel == QMX2_CHANNEL2) channel_ = channel;
}

void CQMX2TestPattern::SetSignalMask(uint16_t mask) { signalMask_ = mask & 7; }

uint16_t CQMX2TestPattern::MakeSineWaveVideo(double angle, bool chroma) {
  // The added 0.5 makes the truncating cast round to nearest, which works because the values stay
  // positive. Chroma runs from 221 to 803 around 512, luma from 217 to 787 around 502.
  const double v =
      chroma ? std::sin(angle) * 448 * 0.65 + 512 + 0.5 : std::sin(angle) * 438 * 0.65 + 502 + 0.5;
  return static_cast<uint16_t>(static_cast<int>(v));
}

// ---- Downloads ---------------------------------------------------------------

bool CQMX2TestPattern::DownloadTestPattern(uint16_t number) {
  // A render into the caller's memory is done here even for a card on
  // another host: the nub would draw into its own card instead.
  if (IsRemote() && !renderBuffer_) {
    // The nub receives the channel, format, signal mask and DMA setting along with the number; the
    // dual-link and flip settings are not passed. Zero means success.
    if (QMX2DownloadTestPatternRemote(nubSocket_, remoteHandle_, nubProtocolVersion_, channel_,
                                      format_, signalMask_, dma_, number) != 0) {
      DisplayQMX2Error("QMX2DownloadTestPatternRemote failed");
      return false;
    }
    return true;
  }
  return Render(number);
}

bool CQMX2TestPattern::DownloadTestPattern(const char* name) {
  if (!name) return false;
  for (size_t i = 0; i < patterns_.size(); ++i) {
    if (std::strcmp(patterns_[i], name) == 0) return DownloadTestPattern(uint16_t(i));
  }
  return false;
}

bool CQMX2TestPattern::RenderTestPatternToBuffer(uint16_t number, uint32_t* buffer) {
  if (!buffer) return false;
  // The member doubles as a mode switch: while it is set, DownloadTestPattern stays local,
  // Destination draws into this memory and Program leaves the card alone. It must be cleared
  // afterwards, or the next download would draw into the caller's buffer instead of reaching the
  // card.
  renderBuffer_ = buffer;
  const bool ok = DownloadTestPattern(number);
  renderBuffer_ = nullptr;
  return ok;
}

bool CQMX2TestPattern::Render(uint16_t number) {
  // Rendering into a caller's buffer needs an open board too, because the layout is read from the
  // card.
  if (!boardOpened_) return false;
  if (number < kQMX2SegmentedPatterns) return RenderSegmented(number);
  switch (number) {
    case 8: return RenderBlack();
    case 9: return RenderBorder();
    case 10: return format_ == QMX2_FBF_48BIT_RGB ? RenderRGBSlantRamp() : RenderSlantRamp();
    case 11: return RenderVerticalSweep();
    case 12: return RenderZonePlate();
    default: return Unsupported("Test pattern number out of range.");
  }
}

// ---- The shared frame --------------------------------------------------------

bool CQMX2TestPattern::Unsupported(const char* text) {
  DisplayQMX2Error(text);
  return false;
}

void CQMX2TestPattern::AdjustFor2048x1080(uint32_t& width, uint32_t& pitch) {
  // Pitches are in 32-bit words. Ten-bit YCbCr packs 48 pixels into 32 words, so 2048 pixels take
  // 43 whole blocks, or 1376 words. Two bytes a pixel give 1024 words, three give 1536 and four
  // give 2048.
  if (format_ > 21) return;
  width = 2048;
  switch (format_) {
    case QMX2_FBF_10BIT_YCBCR: pitch = 1376; break;
    case QMX2_FBF_8BIT_YCBCR:
    case QMX2_FBF_8BIT_YCBCR_YUY2: pitch = 1024; break;
    case QMX2_FBF_ARGB:
    case QMX2_FBF_RGBA:
    case QMX2_FBF_10BIT_RGB:
    case QMX2_FBF_ABGR:
    case QMX2_FBF_10BIT_DPX:
    case QMX2_FBF_10BIT_DPX_LITTLEENDIAN:
    case QMX2_FBF_10BIT_RGB_PACKED: pitch = 2048; break;
    case QMX2_FBF_24BIT_RGB:
    case QMX2_FBF_24BIT_BGR: pitch = 1536; break;
    default:
      // The zeros are a signal to Layout, which refuses a frame with no width or pitch.
      width = 0;
      pitch = 0;
      break;
  }
}

bool CQMX2TestPattern::Layout(Frame& frame, bool vanc) {
  QMX2FrameGeometry& geometry = frame.geometry;
  bool vancOn = false, tall = false, sd = false;
  if (!GetStandard(&frame.standard) || !GetFrameGeometry(&geometry) ||
      !GetEnableVANCData(&vancOn, &tall) || !IsSDStandard(&sd)) {
    return Unsupported("Unable to read the card's video settings.");
  }
  frame.sd = sd;
  // Ancillary lines are part of the frame only when the caller asks for them and the card has them
  // enabled.
  frame.layout = GetFormatDescriptor(frame.standard, format_, vanc && vancOn, false, tall);
  // The 2048-wide geometry, with or without its ancillary lines.
  if (geometry == QMX2_FG_2048x1080 || geometry == QMX2_FG_2048x1112) {
    AdjustFor2048x1080(frame.layout.numPixels, frame.layout.linePitch);
  }
  // This one test catches both a descriptor without a layout and the zeros from
  // AdjustFor2048x1080. The upper limit matters because the scratch and black-line buffers are
  // sized from kMaxPixels.
  if (frame.layout.numLines == 0 || frame.layout.numPixels == 0 || frame.layout.linePitch == 0 ||
      frame.layout.numPixels > kMaxPixels) {
    return Unsupported("Unsupported video standard/framebuffer format.");
  }
  return true;
}

bool CQMX2TestPattern::Destination(Frame& frame) {
  if (renderBuffer_) {
    // The caller's memory takes precedence over the DMA setting, and `host` stays null, which
    // later tells Send that there is nothing to transfer.
    frame.lines = renderBuffer_;
    return true;
  }
  const size_t words = frame.Bytes() / 4;
  if (dma_) {
    // Zeroed: the words past a line's pixels go to the card too.
    frame.host.reset(new (std::nothrow) uint32_t[words]());
    if (!frame.host) return Unsupported("Unable to allocate memory for the test pattern.");
    frame.lines = frame.host.get();
    return true;
  }
  // Drawn in place: only a frame that fits the card's frame buffer in the
  // pattern's format.
  unsigned* mapped = nullptr;
  if (!GetBaseAddress(channel_, &mapped) || !mapped) {
    return Unsupported("Unable to map the frame buffer.");
  }
  // Drawing goes straight through the mapping, so the size is checked before a line is written; a
  // larger frame would run past the card's frame buffer.
  if (frame.Bytes() > QMX2BoardGetFrameBufferSize(GetBoardID(), frame.geometry, format_)) {
    return Unsupported("The test pattern does not fit the frame buffer.");
  }
  frame.lines = mapped;
  return true;
}

bool CQMX2TestPattern::Send(Frame& frame, bool toOutputFrame) {
  if (!frame.host) return true;
  unsigned number = 0;
  const bool read =
      toOutputFrame ? GetOutputFrame(channel_, &number) : GetPCIAccessFrame(channel_, &number);
  if (!read) return Unsupported("Unable to read the frame to send the test pattern to.");
  // A frame number the card does not have falls back to frame 0: with 8 frame buffers, 7 is kept
  // and 9 becomes 0.
  if (number >= GetNumberFrameBuffers()) number = 0;
  const bool sent = DmaWriteFrame(QMX2_DMA7, number, frame.host.get(),
                                  static_cast<unsigned>(frame.Bytes()), true);
  // The buffer is released whether or not the transfer worked. `lines` still points into it, so
  // nothing may be drawn through this frame after Send.
  frame.host.reset();
  return sent ? true : Unsupported("Unable to send the test pattern to the card.");
}

bool CQMX2TestPattern::Program(QMX2FrameBufferFormat format, bool flip) {
  if (renderBuffer_) return true;
  bool ok = SetDualLinkOutputEnable(dualLink_);
  // `&=` does not short-circuit, so the remaining settings are still attempted after one fails,
  // and the result reports any failure. The page flip comes last, once format and orientation have
  // been set.
  ok &= SetFrameBufferFormat(channel_, format, true);
  ok &= SetFrameBufferOrientation(channel_, QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN);
  if (flip) ok &= FlipFlopPage(channel_);
  return ok;
}

void CQMX2TestPattern::BlackVancLines(Frame& frame) {
  if (frame.layout.firstActiveLine == 0) return;
  // A line has two samples per pixel, so 2 * 2048 + 24 gives 4120 samples. The black line is
  // therefore made 2060 pixels long, more than the widest line converted from it.
  std::vector<uint16_t> black(2 * kMaxPixels + 24);
  Make10BitBlackLine(black.data(), uint16_t(black.size() / 2));
  for (uint32_t n = 0; n < frame.layout.firstActiveLine && n < frame.layout.numLines; ++n) {
    ConvertLine(black.data(), frame.Line(n), frame.layout.numPixels, frame.sd);
  }
}

uint32_t CQMX2TestPattern::GetPatternBufferSize(uint32_t* width, uint32_t* lines,
                                                uint32_t* pitchBytes, uint32_t* firstActiveLine) {
  Frame frame;
  // Ancillary lines are requested, so the size covers them when the card has them enabled. With a
  // pitch of 1376 words a line takes 5504 bytes, and 1080 such lines take 5,944,320. On failure
  // the outputs are not written.
  if (!Layout(frame, true)) return 0;
  if (width) *width = frame.layout.numPixels;
  if (lines) *lines = frame.layout.numLines;
  if (pitchBytes) *pitchBytes = frame.layout.linePitch * 4;
  if (firstActiveLine) *firstActiveLine = frame.layout.firstActiveLine;
  return static_cast<uint32_t>(frame.Bytes());
}

bool CQMX2TestPattern::DownloadTestPatternBuffer(uint32_t* source, uint32_t bytes) {
  if (!source || !boardOpened_) return false;
  const uint32_t frameBytes = GetPatternBufferSize(nullptr, nullptr, nullptr, nullptr);
  if (bytes == 0) bytes = frameBytes;
  // This is reached with 0 only when the caller asked for the whole frame and the layout could not
  // be determined.
  if (bytes == 0) return false;
  if (dma_) {
    unsigned number = 0;
    if (!GetPCIAccessFrame(channel_, &number)) return false;
    if (number >= GetNumberFrameBuffers()) number = 0;
    if (!DmaWriteFrame(QMX2_DMA7, number, source, bytes, true)) {
      return Unsupported("Unable to send the test pattern to the card.");
    }
  } else {
    unsigned* mapped = nullptr;
    if (!GetBaseAddress(channel_, &mapped) || !mapped) {
      return Unsupported("Unable to map the frame buffer.");
    }
    QMX2FrameGeometry geometry = QMX2_FG_1920x1080;
    if (!GetFrameGeometry(&geometry) ||
        bytes > QMX2BoardGetFrameBufferSize(GetBoardID(), geometry, format_)) {
      return Unsupported("The test pattern does not fit the frame buffer.");
    }
    std::memcpy(mapped, source, bytes);
  }
  // The flip is requested regardless of flip_, after the picture has been written to the card.
  return Program(format_, true);
}

// ---- One line into the frame-buffer format -----------------------------------

bool CQMX2TestPattern::ConvertLinePixelFormat(const uint16_t* samples, uint32_t* out, int pixels) {
  // The pixel limit protects the scratch buffer, which ConvertLine sizes for kMaxPixels without
  // checking the count itself.
  if (!samples || !out || pixels <= 0 || uint32_t(pixels) > kMaxPixels) return false;
  bool sd = false;
  IsSDStandard(&sd);
  return ConvertLine(samples, out, uint32_t(pixels), sd);
}

bool CQMX2TestPattern::ConvertLine(const uint16_t* samples, uint32_t* out, uint32_t n, bool sd) {
  // The widest intermediate takes two words per pixel, so 2048 pixels need 4096 words, with 16 to
  // spare. The resize must precede the casts below because it can move the storage. The three
  // views overlap, and a conversion uses no more than one of them.
  scratch_.resize(2 * kMaxPixels + 16);
  auto* bytes = reinterpret_cast<uint8_t*>(out);
  auto* rgb8 = reinterpret_cast<RGBAlphaPixel*>(scratch_.data());
  auto* rgb10 = reinterpret_cast<RGBAlpha10BitPixel*>(scratch_.data());
  auto* rgb16 = reinterpret_cast<RGBAlpha16BitPixel*>(scratch_.data());
  switch (format_) {
    case QMX2_FBF_10BIT_YCBCR: PackLineData(samples, out, n); return true;
    case QMX2_FBF_8BIT_YCBCR:
    case QMX2_FBF_8BIT_DVCPRO:
    case QMX2_FBF_8BIT_HDV: ConvertLineto8BitYCbCr(samples, bytes, n); return true;
    case QMX2_FBF_8BIT_YCBCR_YUY2:
    case QMX2_FBF_8BIT_QREZ:
      ConvertLineto8BitYCbCr(samples, bytes, n);
      Convert8BitYCbCrToYUY2(bytes, n);
      return true;
    case QMX2_FBF_ARGB:
      ConvertLinetoRGB(samples, reinterpret_cast<RGBAlphaPixel*>(out), n, sd);
      return true;
    case QMX2_FBF_RGBA:
      // The line is written as ARGB first and then reordered in place, since both layouts take
      // four bytes per pixel.
      ConvertLinetoRGB(samples, reinterpret_cast<RGBAlphaPixel*>(out), n, sd);
      ConvertARGBYCbCrToRGBA(bytes, n);
      return true;
    case QMX2_FBF_ABGR:
      ConvertLinetoRGB(samples, reinterpret_cast<RGBAlphaPixel*>(out), n, sd);
      ConvertARGBYCbCrToABGR(bytes, n);
      return true;
    case QMX2_FBF_10BIT_RGB:
    case QMX2_FBF_10BIT_DPX:
    case QMX2_FBF_10BIT_DPX_LITTLEENDIAN:
    case QMX2_FBF_10BIT_RGB_PACKED:
      // The intermediate pixels are wider than one word, so they are built and packed in scratch;
      // writing them to `out` could overrun its line. Exactly one of the four packers below runs,
      // and then one word per pixel is copied out.
      ConvertLineto10BitRGB(samples, rgb10, n, sd);
      if (format_ == QMX2_FBF_10BIT_RGB) PackRGB10BitFor10BitRGB(rgb10, n);
      if (format_ == QMX2_FBF_10BIT_DPX) PackRGB10BitFor10BitDPX(rgb10, n, true);
      if (format_ == QMX2_FBF_10BIT_DPX_LITTLEENDIAN) PackRGB10BitFor10BitDPX(rgb10, n, false);
      if (format_ == QMX2_FBF_10BIT_RGB_PACKED) PackRGB10BitFor10BitRGBPacked(rgb10, n);
      std::memcpy(out, scratch_.data(), size_t(n) * 4);
      return true;
    case QMX2_FBF_10BIT_YCBCR_DPX:
      PackLineData(samples, out, n);
      // Twelve samples fill four words, and a partial group is rounded up to a whole one. For 1920
      // pixels this gives 320 groups, or 1280 words; for 2048 it gives 342 groups, or 1368 words.
      RePackLineDataForYCbCrDPX(out, (2 * n + 11) / 12 * 4);
      return true;
    case QMX2_FBF_24BIT_RGB:
    case QMX2_FBF_24BIT_BGR: {
      // Four bytes per pixel would not fit a line of three-byte pixels, so the ARGB form goes to
      // scratch and only the three colour bytes reach `out`.
      ConvertLinetoRGB(samples, rgb8, n, sd);
      const auto* in = reinterpret_cast<const uint8_t*>(rgb8);
      if (format_ == QMX2_FBF_24BIT_RGB)
        ConvertARGBToRGB(in, bytes, n);
      else
        ConvertARGBToBGR(in, bytes, n);
      return true;
    }
    case QMX2_FBF_10BIT_YCBCRA:
      ConvertLineto10BitYCbCrA(samples, out, n);
      // The key moves to the bottom and the luma to the top of each word.
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t x = out[i] & 0x3FF;
        // For x up to 1004 the sum puts x in bits 20-29 and 1004 - x in bits 0-9: x = 940 leaves
        // 64 at the bottom. Bits 10-19 are kept from the old word, while its old top bits are not
        // carried over.
        out[i] = (x * (1u << 20) - x + 1004u) | (out[i] & 0xFFC00);
      }
      return true;
    case QMX2_FBF_48BIT_RGB:
      // The four-component pixels go to scratch first because `out` has room for only three 16-bit
      // components per pixel.
      ConvertLineto16BitRGB(samples, rgb16, n, sd);
      Convert16BitARGBTo16BitRGB(rgb16, reinterpret_cast<uint16_t*>(out), n);
      return true;
    default: return Unsupported("Unsupported framebuffer standard requested.");
  }
}
