// The test-pattern renderers: the stored colour-bar family, black, border,
// the two slant ramps, the zone plate, the vertical sweep and a centred RGB
// picture. Each fills the frame the object set up and sends it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "device/qmx2_line_convert.h"
#include "device/qmx2_test_pattern.h"
#include "device/qmx2_test_pattern_segments.h"

namespace {

constexpr double kPi = 3.1415926535898;
// Widest line the buffers can hold. The renderers write two samples per pixel with no width check
// of their own, so a wider frame needs this raised first.
constexpr uint32_t kMaxPixels = 2048;
// Samples of a line buffer: the widest line, and what packing rounds up to.
constexpr size_t kLineSamples = 2 * kMaxPixels + 24;

// The whole buffer is made black, not just the visible width, so that what packing reads past the
// last drawn pixel is black as well.
std::vector<uint16_t> BlackSamples() {
  std::vector<uint16_t> line(kLineSamples);
  Make10BitBlackLine(line.data(), uint16_t(line.size() / 2));
  return line;
}

}  // namespace

// Calls make once per active line, in order from n = 0, with samples laid out Cb Y Cr Y. The same
// buffer is handed over each time, so make must write every sample of the visible width or the
// previous line shows through. A failed conversion returns before anything is sent or programmed.
template <typename MakeLine>
bool CQMX2TestPattern::RenderComputed(MakeLine make) {
  Frame frame;
  if (!Layout(frame, true) || !Destination(frame)) return false;
  BlackVancLines(frame);
  const uint32_t first = frame.layout.firstActiveLine;
  const uint32_t active = frame.layout.numLines - first;
  std::vector<uint16_t> line = BlackSamples();
  for (uint32_t n = 0; n < active; ++n) {
    make(n, active, frame.layout.numPixels, line.data());
    if (!ConvertLine(line.data(), frame.Line(first + n), frame.layout.numPixels, frame.sd)) {
      return false;
    }
  }
  const bool sent = Send(frame, false);
  // Program stands first so that the short circuit cannot skip it: it runs even when sending
  // failed, and the result is still false.
  return Program(format_, true) && sent;
}

// ---- The stored family (patterns 0-7) ----------------------------------------

bool CQMX2TestPattern::RenderSegmented(uint16_t number) {
  // The pattern number indexes the stored table directly, so it must be 0 to 7. Each stored line
  // is unpacked, masked, resampled if needed and packed once, then copied over its range of lines.
  QMX2Standard standard = QMX2_STANDARD_UNKNOWN;
  if (!GetStandard(&standard)) return Unsupported("Unable to read the card's video settings.");
  const bool sdStandard = standard == QMX2_STANDARD_525 || standard == QMX2_STANDARD_625;
  if (sdStandard && IsReducedRasterFrameBufferFormat(format_)) {
    return Unsupported("DVCPro, HDV, and QRez framebuffer formats not supported in 525 and 625.");
  }
  // A standard without stored lines stops here, before its value is used as an index into the
  // segment table.
  if (QMX2SegmentLineWords(standard) == 0) return false;
  Frame frame;
  if (!Layout(frame, true)) return false;
  const uint32_t pixels = frame.layout.numPixels;
  // The reduced formats are drawn from the full-width line and resampled;
  // QRez too, so that its picture is the whole line and not its left half.
  uint32_t working = pixels;
  if (IsReducedRasterFrameBufferFormat(format_)) {
    working = standard == QMX2_STANDARD_720 ? 1280 : 1920;
  }
  if (!Destination(frame)) return false;
  BlackVancLines(frame);

  const SegmentTestPatternData& data = QMX2SegmentTestPatterns()[number];
  const uint32_t first = frame.layout.firstActiveLine;
  const uint32_t lines = frame.layout.numLines;
  std::vector<uint16_t> samples = BlackSamples();
  std::vector<uint16_t> resampled = BlackSamples();
  // One packed output line. The pitch counts 32-bit words, hence the factor 4 in the byte counts
  // below.
  std::vector<uint32_t> out(frame.layout.linePitch);
  for (int e = 0; e < kQMX2SegmentsPerStandard; ++e) {
    const TestPatternSegment& seg = data.segments[standard * kQMX2SegmentsPerStandard + e];
    if (!seg.line) continue;
    // Starting from black again matters for 2048-pixel frames: only 1920 pixels are unpacked, and
    // the rest must not keep samples of an earlier segment.
    samples = BlackSamples();
    UnPackLineData(seg.line, samples.data(), working == 2048 ? 1920 : working);
    // A mask of 7 keeps all three components. Masking comes before resampling, so it has to cover
    // the working width and not the output width.
    if (signalMask_ != 7) MaskYCbCrLine(samples.data(), signalMask_, working);
    const uint16_t* line = samples.data();
    if (IsReducedRasterFrameBufferFormat(format_)) {
      ReSampleYCbCrSampleLine(reinterpret_cast<const int16_t*>(samples.data()),
                              reinterpret_cast<int16_t*>(resampled.data()), int(working),
                              int(pixels));
      line = resampled.data();
    }
    if (format_ == QMX2_FBF_10BIT_YCBCRA) {
      ConvertLineto10BitYCbCrA(line, out.data(), pixels);
    } else if (!ConvertLine(line, out.data(), pixels, frame.sd)) {
      return false;
    }
    uint32_t from = seg.firstLine, to = seg.lastLine;
    if (format_ == QMX2_FBF_8BIT_QREZ) {
      // Half the lines: output line q shows pattern line 2q.
      from = (seg.firstLine + 1) / 2;
      to = seg.lastLine / 2;
      if (from > to) continue;
    }
    // The second condition cuts a range off at the end of the frame, so the copy stays inside the
    // buffer.
    for (uint32_t n = from; n <= to && first + n < lines; ++n) {
      std::memcpy(frame.Line(first + n), out.data(), out.size() * 4);
    }
  }
  const bool sent = Send(frame, false);
  return Program(format_, flip_) && sent;
}

// ---- Black (8) ---------------------------------------------------------------

bool CQMX2TestPattern::RenderBlack() {
  Frame frame;
  if (!Layout(frame, true) || !Destination(frame)) return false;
  // Zero bytes are black in RGB only. In YCbCr black is luma 64 with chroma 512, so those formats
  // need a converted line.
  if (IsRGBFrameBufferFormat(format_)) {
    std::memset(frame.lines, 0, frame.Bytes());
  } else {
    const std::vector<uint16_t> black = BlackSamples();
    std::vector<uint32_t> out(frame.layout.linePitch);
    if (format_ == QMX2_FBF_10BIT_YCBCRA) {
      ConvertLineto10BitYCbCrA(black.data(), out.data(), frame.layout.numPixels);
    } else if (!ConvertLine(black.data(), out.data(), frame.layout.numPixels, frame.sd)) {
      Program(format_, flip_);
      return false;
    }
    for (uint32_t n = 0; n < frame.layout.numLines; ++n) {
      std::memcpy(frame.Line(n), out.data(), out.size() * 4);
    }
  }
  // Without the page flip the frame on output is the one that changes.
  const bool sent = Send(frame, !flip_);
  return Program(format_, flip_) && sent;
}

// ---- Border (9) --------------------------------------------------------------

bool CQMX2TestPattern::RenderBorder() {
  Frame frame;
  if (!Layout(frame, true)) return false;
  QMX2T2QuarterSizeExpandMode quarter = QMX2T2QuarterSizeExpandMode(0);
  if (format_ == QMX2_FBF_10BIT_YCBCR && GetFrameBufferQuarterSizeMode(QMX2_CHANNEL2, &quarter) &&
      quarter) {
    // The layout is shrunk before Destination is called, and all later sizes come from the reduced
    // values. A 1920 x 1080 frame with a pitch of 1280 words becomes 960 x 540 with 640.
    QMX2FormatDescriptor& l = frame.layout;
    switch (frame.standard) {
      case QMX2_STANDARD_1080:
      case QMX2_STANDARD_525:
      case QMX2_STANDARD_625:
      case QMX2_STANDARD_1080p:
      case QMX2_STANDARD_2K:
        l.numLines /= 2;
        l.numPixels /= 2;
        l.linePitch /= 2;
        break;
      case QMX2_STANDARD_720:
        l.numLines /= 2;
        l.numPixels /= 2;
        l.linePitch = 432;
        break;
      default:
        DisplayQMX2Error(
            "DownloadBorderTestPattern(): Unsupported framebuffer standard requested.");
        break;
    }
  }
  if (!Destination(frame)) return false;
  // Mask bits 1, 2 and 4 select Y, Cb and Cr. A component that is switched off takes its black or
  // neutral level.
  const uint16_t y = (signalMask_ & 1) ? 940 : 64;
  const uint16_t cb = (signalMask_ & 2) ? 448 : 512;
  const uint16_t cr = (signalMask_ & 4) ? 960 : 512;
  const uint32_t pixels = frame.layout.numPixels, samples = 2 * pixels;
  std::vector<uint16_t> full = BlackSamples(), edge = BlackSamples();
  Make10BitLine(full.data(), y, cb, cr, uint16_t(pixels));
  // The left edge is one pixel wide: samples 0 to 2 are the first pixel with its chroma, and
  // sample 3, the luma of the second pixel, stays black.
  edge[0] = cb;
  edge[1] = y;
  edge[2] = cr;
  // The last pixel pair, samples 3836 to 3839 at 1920 pixels. Both pixels are lit because they
  // share one chroma pair; with luma alone selected the chroma is neutral, so the inner pixel can
  // be black and the edge is one pixel wide.
  edge[samples - 4] = cb;
  edge[samples - 3] = signalMask_ == 1 ? 64 : y;
  edge[samples - 2] = cr;
  edge[samples - 1] = y;
  std::vector<uint32_t> fullOut(frame.layout.linePitch), edgeOut(frame.layout.linePitch);
  if (!ConvertLine(full.data(), fullOut.data(), pixels, frame.sd) ||
      !ConvertLine(edge.data(), edgeOut.data(), pixels, frame.sd)) {
    return false;
  }
  const uint32_t last = frame.layout.numLines - 1;
  for (uint32_t n = 0; n <= last; ++n) {
    const bool whole = n == 0 || n == last || n == frame.layout.firstActiveLine ||
                       (frame.standard == QMX2_STANDARD_2K && n == 32);
    std::memcpy(frame.Line(n), (whole ? fullOut : edgeOut).data(), fullOut.size() * 4);
  }
  const bool sent = Send(frame, false);
  return Program(format_, true) && sent;
}

// ---- Slant ramps (10) ----------------------------------------------------------

bool CQMX2TestPattern::RenderSlantRamp() {
  const uint16_t mask = signalMask_;
  return RenderComputed([mask](uint32_t n, uint32_t, uint32_t pixels, uint16_t* line) {
    // One code per pixel from 64 to 940, moving one pixel a line.
    uint32_t j = n % 876;
    for (uint32_t k = 0; k < 2 * pixels; ++k) {
      if (k % 2 == 1) {
        line[k] = uint16_t((mask & 1) ? j + 64 : 64);
        if (++j > 876) j = 0;
      } else {
        const uint16_t bit = k % 4 == 0 ? 2 : 4;
        line[k] = uint16_t((mask & bit) ? j + 64 : 512);
      }
    }
  });
}

// Grey ramp that ignores the signal mask. The level rises by 16 per pixel and wraps every 4096
// pixels; each line starts 8 pixels further along, which gives the slant. For 1080 lines of 1920
// pixels the largest j is 8 * 1079 + 1919 = 10551, below the cutoff at 16533.
bool CQMX2TestPattern::RenderRGBSlantRamp() {
  Frame frame;
  if (!Layout(frame, true) || !Destination(frame)) return false;
  const uint32_t pixels = frame.layout.numPixels;
  std::vector<RGBAlpha16BitPixel> rgb(pixels);
  for (uint32_t i = 0; i < frame.layout.numLines; ++i) {
    uint32_t* out = frame.Line(i);
    if (i < frame.layout.firstActiveLine) {
      std::memset(out, 0, size_t(frame.layout.linePitch) * 4);
      continue;
    }
    for (uint32_t k = 0; k < pixels; ++k) {
      const uint32_t j = 8 * i + k;
      const uint16_t v = j <= 16533 ? uint16_t((16 * j) % 65536) : 0;
      rgb[k] = {v, v, v, 0};
    }
    Convert16BitARGBTo16BitRGB(rgb.data(), reinterpret_cast<uint16_t*>(out), pixels);
  }
  const bool sent = Send(frame, false);
  return Program(format_, true) && sent;
}

// ---- Zone plate (12) and vertical sweep (11) --------------------------------------

bool CQMX2TestPattern::RenderZonePlate() {
  const uint16_t mask = signalMask_;
  return RenderComputed([mask](uint32_t n, uint32_t active, uint32_t pixels, uint16_t* line) {
    // The angle grows with the square of the distance from the centre, by about 2 * h * k per
    // pixel. At the side edges, h = pixels / 2, that is just under pi, the highest frequency the
    // samples can carry. Chroma has half as many samples across, so k is halved when only chroma
    // is shown.
    double k = kPi / (pixels + 1);
    if (!(mask & 1) && (mask & 6)) k /= 2;
    // The operands are made signed first, because an unsigned difference would wrap for lines
    // above the centre.
    const double y = double(int(n) - int(active / 2));
    for (uint32_t x = 0; x < pixels; ++x) {
      const double h = double(int(x) - int(pixels / 2));
      const double angle = (h * h + y * y) * k;
      line[2 * x + 1] = (mask & 1) ? MakeSineWaveVideo(angle, false) : 502;
      // Cb and Cr are both taken at the even pixel of the pair. Sample 2 * x + 2 stays inside the
      // line as long as the width is even.
      if (x % 2 == 0) {
        line[2 * x] = (mask & 2) ? MakeSineWaveVideo(angle, true) : 512;
        line[2 * x + 2] = (mask & 4) ? MakeSineWaveVideo(angle, true) : 512;
      }
    }
  });
}

bool CQMX2TestPattern::RenderVerticalSweep() {
  const uint16_t mask = signalMask_;
  // Captured by reference and carried from line to line, so the lines must be made in order. Line
  // n adds pi * n / active: nothing at the top, a quarter cycle per line halfway down, nearly half
  // a cycle at the bottom.
  double phase = -1.5707963267949;
  return RenderComputed(
      [mask, &phase](uint32_t n, uint32_t active, uint32_t pixels, uint16_t* line) {
        // Never zero, since it is a divisor on the next line.
        const uint32_t tenth = std::max<uint32_t>(active / 10, 1);
        const uint32_t m = n % tenth;
        uint16_t y = 64, c = 512;
        if (m == 0 || n == 0) {
          y = 940, c = 940;
        } else if (m == 1 || m == tenth - 1) {
          y = 740, c = 850;
        } else if (m == 2 || m == tenth - 2) {
          y = 260, c = 620;
        }
        for (uint32_t x = 0; x < pixels; ++x) {
          uint16_t luma, chroma;
          if (x > pixels / 10) {
            // The phase also shifts by up to half a cycle across the width, so the bars lean
            // instead of lying level.
            const double angle = phase + kPi * x / pixels;
            luma = (mask & 1) ? MakeSineWaveVideo(angle, false) : 502;
            chroma = MakeSineWaveVideo(angle, true);
          } else {
            luma = (mask & 1) ? y : 502;
            chroma = c;
          }
          line[2 * x + 1] = luma;
          if (x % 2 == 0) {
            line[2 * x] = (mask & 2) ? chroma : 512;
            line[2 * x + 2] = (mask & 4) ? chroma : 512;
          }
        }
        // The vertical frequency rises down the picture.
        phase += kPi * n / active;
      });
}

// ---- A picture -------------------------------------------------------------------

bool CQMX2TestPattern::DownloadRGBPicture(const char* pixels, uint32_t width, uint32_t height,
                                          uint32_t rowBytes) {
  // Draws the picture unscaled, four bytes per pixel, centred on black. A picture larger than the
  // frame loses its right and bottom parts. Each source row used must hold at least columns * 4
  // bytes. The object's format_ stays RGBA afterwards, even when a later step fails.
  if (!boardOpened_ || !pixels) return false;
  format_ = QMX2_FBF_RGBA;
  Frame frame;
  if (!Layout(frame, false) || !Destination(frame)) return false;
  std::memset(frame.lines, 0, frame.Bytes());
  const uint32_t rows = std::min(frame.layout.numLines, height);
  const uint32_t columns = std::min(frame.layout.numPixels, width);
  // Both subtractions stay at zero or above because rows and columns are already clipped. A
  // 720-pixel picture in a 1920-pixel frame starts at pixel 600.
  const uint32_t left = (frame.layout.numPixels - columns) / 2;
  const uint32_t top = (frame.layout.numLines - rows) / 2;
  for (uint32_t r = 0; r < rows; ++r) {
    // Line returns a pointer to 32-bit words, so adding left moves by whole pixels. The row offset
    // is widened to size_t before the multiplication to avoid 32-bit overflow.
    std::memcpy(frame.Line(top + r) + left, pixels + size_t(r) * rowBytes, size_t(columns) * 4);
  }
  const bool sent = Send(frame, false);
  return Program(QMX2_FBF_RGBA, true) && sent;
}
