// The stand-in host's built-in sequence content: a moving colour picture
// with the frame number drawn in it, and one steady tone per audio channel.
// Everything is a pure function of the frame (or sample) number and the
// size, so a test can compute what any exported frame should hold.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

struct Rgb {
  float r, g, b;  // 0..1
};

// Luma 0..1 and colour differences -0.5..0.5.
struct Ypbpr {
  float y, pb, pr;
};

Ypbpr ToYpbpr(const Rgb& rgb, bool hd);
// Studio-range code values of Y'CbCr at 8 and 10 bits.
uint8_t LumaCode8(float y);
uint8_t ChromaCode8(float c);
uint16_t LumaCode10(float y);
uint16_t ChromaCode10(float c);

// One picture of the sequence at a size. Smooth colour waves that move with
// the frame number, and a dark box holding the frame number (at least four
// digits) in light glyphs. The box and the glyph cells lie on even pixel
// columns and rows so 4:2:2 and 4:2:0 chroma pairs never straddle an edge.
//
// Components are held as integers of 1/32768 (kOne is 1.0): red by column,
// green by row, blue as the sum of two products of a column's and a row's
// wave (sin(a + b) split by angle), so a row is a few integer multiplies
// per pixel that the compiler vectorises, and every format draws from the
// same numbers that At() reports.
class SyntheticPicture {
 public:
  SyntheticPicture(int32_t width, int32_t height, int64_t frame);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int64_t Frame() const { return frame_; }
  static constexpr int32_t kOne = 32768;

  Rgb At(int32_t x, int32_t y) const;
  // The whole row y, Width() values.
  void Row(int32_t y, Rgb* out) const;
  // The whole row y as integers of 1/kOne, Width() values each.
  void RowFixed(int32_t y, int32_t* red, int32_t* green, int32_t* blue) const;
  // The number box: left, top, right, bottom (right and bottom exclusive).
  void NumberBox(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const;
  // The glyph cell size in pixels.
  int32_t Cell() const { return cell_; }

 private:
  bool InBox(int32_t x, int32_t y) const;
  bool GlyphAt(int32_t x, int32_t y) const;
  int32_t BlueAt(int32_t x, int32_t y) const;

  int32_t width_, height_;
  int64_t frame_;
  std::vector<int32_t> red_;    // by column, 1/kOne
  std::vector<int32_t> green_;  // by row, 1/kOne
  // The blue wave's amplitude times sin and cos of the column's angle, and
  // sin and cos of the row's angle, 1/kOne each.
  std::vector<int32_t> sinX_, cosX_, sinY_, cosY_;
  int32_t cell_, boxLeft_, boxTop_, boxRight_, boxBottom_;
  std::vector<int> digits_;
};

// Draws the picture into memory laid out in a host pixel format (see
// host_pixel_formats.h). top addresses the picture's top row and rowBytes is
// the signed step from one row to the next; yv12 also takes its two chroma
// planes (V, then U; top row and step each). Y'CbCr formats use the HD
// matrix for pictures 720 lines high or more. False for a format the host
// cannot draw.
bool RenderPicture(const SyntheticPicture& picture, uint32_t format, uint8_t* top, int32_t rowBytes,
                   uint8_t* plane1 = nullptr, int32_t rowBytes1 = 0, uint8_t* plane2 = nullptr,
                   int32_t rowBytes2 = 0);

// The sound: channel c carries a sine of ToneFrequency(c) at amplitude
// kToneAmplitude, starting at phase 0 at sequence time 0.
inline constexpr double kToneAmplitude = 0.5;
double ToneFrequency(int channel);
float ToneSample(int channel, int64_t sampleIndex, double sampleRate);

}  // namespace host
