// CQMX2TestPattern: renders one of thirteen test signals into a channel's
// frame buffer in the channel's current standard, geometry and the
// object's frame-buffer format, then makes the card show it. Patterns are
// computed as 10-bit 4:2:2 lines and converted to the frame-buffer format
// line by line; the colour-bar family comes from stored lines per standard
// (qmx2_test_pattern_segments.h). On a card opened on another host the nub
// renders the pattern.
//
// Unlike the card SDK this follows, a render that cannot be done (a format
// the pattern cannot be drawn in, no memory for the frame, no mapping of
// the frame buffer, a pattern number above 12) makes DownloadTestPattern
// answer false.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "device/qmx2_signal_utils.h"
#include "device/qmx2_status.h"

class CQMX2TestPattern : public CQMX2Status {
 public:
  static constexpr uint16_t kNumPatterns = 13;

  // Unopened; the caller opens the board and sets the channel.
  CQMX2TestPattern();
  // Opens as the status object does; `spare` is kept and not used.
  CQMX2TestPattern(uint16_t boardNumber, bool displayErrors, uint16_t boardTypeMask, bool spare,
                   const char* hostName, QMX2Channel channel);
  ~CQMX2TestPattern() override;
  CQMX2TestPattern(const CQMX2TestPattern&) = default;
  CQMX2TestPattern& operator=(const CQMX2TestPattern&) = default;

  // The pattern names and the default settings.
  void Init();

  // Channel 1 or 2; any other value leaves the channel as it was.
  void SetChannel(QMX2Channel channel);
  QMX2Channel GetChannel() const { return channel_; }
  // Bit 0 luma, bit 1 Cb, bit 2 Cr: the components drawn (the others are
  // black). Only bits 0-2 are kept.
  void SetSignalMask(uint16_t mask);
  uint16_t GetSignalMask() const { return signalMask_; }
  void SetTestPatternFrameBufferFormat(QMX2FrameBufferFormat format) { format_ = format; }
  QMX2FrameBufferFormat GetTestPatternFrameBufferFormat() const { return format_; }
  void SetDualLinkTestPatternOutputEnable(bool enable) { dualLink_ = enable; }
  bool GetDualLinkTestPatternOutputEnable() const { return dualLink_; }
  // True: render into host memory and send it by DMA; false: draw straight
  // into the mapped frame buffer.
  void SetDMAEnable(bool enable) { dma_ = enable; }
  bool GetDMAEnable() const { return dma_; }
  // Whether the black and colour-bar family flip the frame page after
  // rendering.
  void SetFlipEnable(bool enable) { flip_ = enable; }
  bool GetFlipEnable() const { return flip_; }

  const std::vector<const char*>& GetTestPatternList() const { return patterns_; }

  // Renders pattern `number` (0-12) and shows it. False when it could not be
  // rendered or sent, or on a remote card when the nub did not do it.
  bool DownloadTestPattern(uint16_t number);
  // The first pattern whose name matches exactly; false when none does.
  bool DownloadTestPattern(const char* name);
  // Renders into `buffer` (GetPatternBufferSize bytes) instead of the card,
  // without programming the card.
  bool RenderTestPatternToBuffer(uint16_t number, uint32_t* buffer);
  // The frame's size in bytes for the channel's current settings; each
  // non-null output gets pixels per line, lines, pitch in bytes and the
  // first active line. 0 when the card's settings cannot be read.
  uint32_t GetPatternBufferSize(uint32_t* width, uint32_t* lines, uint32_t* pitchBytes,
                                uint32_t* firstActiveLine);
  // Sends a finished frame (`bytes` of it; 0: the whole frame) to the card
  // and shows it. False when it could not be sent or shown.
  bool DownloadTestPatternBuffer(uint32_t* source, uint32_t bytes);
  // Shows a 32-bit RGBA picture centred on a black frame, in RGBA format.
  bool DownloadRGBPicture(const char* pixels, uint32_t width, uint32_t height, uint32_t rowBytes);

  // The 2048x1080 geometry's pixels and pitch (words) for the current format:
  // 0 and 0 for a format without such a layout; formats above 21 leave both.
  void AdjustFor2048x1080(uint32_t& width, uint32_t& pitch);
  // One 10-bit 4:2:2 line (2 x pixels samples) into the current format in
  // `out`, which holds one line pitch. False for a format with no layout.
  bool ConvertLinePixelFormat(const uint16_t* samples, uint32_t* out, int pixels);
  // sin(angle) scaled to the video range: chroma around 512, luma around 502.
  static uint16_t MakeSineWaveVideo(double angle, bool chroma);

 private:
  // What a render works with: the layout and where the lines go.
  struct Frame {
    QMX2Standard standard = QMX2_STANDARD_UNKNOWN;
    QMX2FrameGeometry geometry = QMX2_FG_1920x1080;
    QMX2FormatDescriptor layout{};
    bool sd = false;
    uint32_t* lines = nullptr;         // first line of the destination
    std::unique_ptr<uint32_t[]> host;  // the DMA buffer, when one is used
    size_t Bytes() const { return size_t(layout.numLines) * layout.linePitch * 4; }
    uint32_t* Line(uint32_t n) const { return lines + size_t(n) * layout.linePitch; }
  };
  enum class Target { kCard, kBuffer };

  bool Render(uint16_t number);
  // Reads the card's layout; false when it cannot or the format has none.
  bool Layout(Frame& frame, bool vanc);
  // Chooses and prepares the destination; false when there is none.
  bool Destination(Frame& frame);
  // Sends a host buffer by DMA to the channel's access (or output) frame.
  bool Send(Frame& frame, bool toOutputFrame);
  // Dual link, format, orientation; then a page flip when asked.
  bool Program(QMX2FrameBufferFormat format, bool flip);
  void BlackVancLines(Frame& frame);
  // ConvertLinePixelFormat with the matrix already chosen.
  bool ConvertLine(const uint16_t* samples, uint32_t* out, uint32_t pixels, bool sd);
  bool Unsupported(const char* text);

  bool RenderSegmented(uint16_t number);
  bool RenderBlack();
  bool RenderBorder();
  bool RenderSlantRamp();
  bool RenderRGBSlantRamp();
  bool RenderZonePlate();
  bool RenderVerticalSweep();
  // Fills each active line from `make` (line index, 10-bit samples) and
  // sends and programs as every computed pattern does.
  template <typename MakeLine>
  bool RenderComputed(MakeLine make);

  QMX2Channel channel_ = QMX2_CHANNEL1;
  std::vector<const char*> patterns_;
  uint16_t signalMask_ = 7;
  QMX2FrameBufferFormat format_ = QMX2_FBF_10BIT_YCBCR;
  bool dualLink_ = false;
  bool dma_ = true;
  bool flip_ = true;
  uint32_t* renderBuffer_ = nullptr;
  bool spare_ = false;
  // Scratch for the line conversions that pass through a wider layout.
  std::vector<uint32_t> scratch_;
};
