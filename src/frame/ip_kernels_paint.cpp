// Flip, frame transform, black lines, fills, LUTs and the test pattern.
#include "frame/ip_kernels_paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/ip_rows.h"

using ip_detail::At;
using ip_detail::Load32;
using ip_detail::Store32;
using std::uint16_t;
using std::uint32_t;
using std::uint64_t;
using std::uint8_t;

namespace {

// Byte views of a row, so that offsets can be computed in bytes whatever the pixel type; the const
// overload keeps source rows read-only.
inline uint8_t* B(void* p) { return static_cast<uint8_t*>(p); }
inline const uint8_t* B(const void* p) { return static_cast<const uint8_t*>(p); }

// Writes count copies of a pixel of Size bytes from pixel first on.
template <int Size>
QOR_VECTOR_CLONES void Repeat(void* line, int first, int count, const uint8_t* pixel) {
  // first counts pixels, not bytes. It is widened before the multiplication so that the offset is
  // not computed in int.
  uint8_t* d = B(line) + static_cast<std::ptrdiff_t>(first) * Size;
  // A count of zero or less writes nothing. The copy has a constant size and makes no demand on
  // the alignment of line or pixel.
  for (int i = 0; i < count; ++i)
    std::memcpy(d + static_cast<std::ptrdiff_t>(i) * Size, pixel, Size);
}

// Zero counterpart of Repeat, for layouts whose black is all zero bytes.
template <int Size>
void RepeatZero(void* line, int first, int count) {
  // The guard matters: a negative count cast to size_t would turn into an enormous memset length.
  if (count > 0)
    std::memset(B(line) + static_cast<std::ptrdiff_t>(first) * Size, 0,
                static_cast<std::size_t>(count) * Size);
}

// Repeats one 32-bit word in host byte order. Position and length are in words, so callers with
// two pixels per word halve their pixel numbers first.
void RepeatWord(void* line, int firstWord, int words, uint32_t w) {
  if (words <= 0) return;
  uint8_t px[4];
  std::memcpy(px, &w, 4);
  Repeat<4>(line, firstWord, words, px);
}

// Black v210 groups (16 bytes each) from group firstGroup on.
void BlackGroups(void* line, int firstGroup, int groups) {
  if (groups <= 0) return;
  uint8_t group[16];
  // The two 64-bit constants are laid side by side, Even in bytes 0 to 7 and Odd in bytes 8 to 15.
  // IpScan_Transform_v210 builds the same order word by word, and the two have to stay in step.
  std::memcpy(group, &g_blackV210Even, 8);
  std::memcpy(group + 8, &g_blackV210Odd, 8);
  Repeat<16>(line, firstGroup, groups, group);
}

// Line transform over units of Size bytes: [0, first) and [end, width)
// black, [first, end) from the source at srcStart.
template <int Size, typename BlackFn>
void TransformUnits(void* dst, const void* src, int width, int first, int end, int srcStart,
                    BlackFn black) {
  // first is clamped before end because it is the lower bound for end. The three spans then join
  // without gap or overlap: width 12, first 6, end 20 gives black [0, 6), a copy of [6, 12) and no
  // black after it. width must not be negative, and srcStart is used as given, so the caller must
  // keep srcStart + (end - first) within the source row.
  first = std::clamp(first, 0, width);
  end = std::clamp(end, first, width);
  black(dst, 0, first);
  if (end > first)
    std::memcpy(B(dst) + static_cast<std::ptrdiff_t>(first) * Size,
                B(src) + static_cast<std::ptrdiff_t>(srcStart) * Size,
                static_cast<std::size_t>(end - first) * Size);
  // Either black span can have length zero, so a filler passed in here has to accept a count of 0.
  black(dst, end, width - end);
}

// Drops the fraction toward zero, so 3.9 becomes 3 and -3.9 becomes -3. The value has to fit an
// int.
inline int Trunc(double v) { return static_cast<int>(v); }

uint32_t Clamp(double v, uint32_t hi) {
  // Written as a negated comparison so that NaN gives 0 too. Both limits are tested before the
  // cast because converting an out-of-range double to an integer is undefined. Fractions are
  // dropped: 254.9 gives 254.
  if (!(v > 0)) return 0;
  return v >= hi ? hi : static_cast<uint32_t>(v);
}

}  // namespace

void IpFrame_Flip(void* buffer, int pitch, int height) {
  if (pitch <= 0) return;
  // Swaps pairs from the outside in. With height 5, rows 0 and 4, then 1 and 3 change places, and
  // row 2 stays where it is.
  for (int k = 0; k < height / 2; ++k)
    IpScan_Swap(At(buffer, static_cast<std::ptrdiff_t>(k) * pitch),
                At(buffer, static_cast<std::ptrdiff_t>(height - 1 - k) * pitch), pitch);
}

// ---- Black lines -------------------------------------------------------------

void IpScan_Black_BGRA8(void* line, int first, int count) { RepeatZero<4>(line, first, count); }
// In the layouts with an alpha component, alpha becomes zero along with the colours.
void IpScan_Black_RGBA8(void* line, int first, int count) { RepeatZero<4>(line, first, count); }
void IpScan_Black_ARGB8(void* line, int first, int count) { RepeatZero<4>(line, first, count); }
void IpScan_Black_RGB10(void* line, int first, int count) { RepeatZero<4>(line, first, count); }
void IpScan_Black_DpxLe(void* line, int first, int count) { RepeatZero<4>(line, first, count); }
void IpScan_Black_DpxBe(void* line, int first, int count) { RepeatZero<4>(line, first, count); }
void IpScan_Black_BGRA16(void* line, int first, int count) { RepeatZero<8>(line, first, count); }
void IpScan_Black_ARGB16(void* line, int first, int count) { RepeatZero<8>(line, first, count); }
void IpScan_Black_RGBA16(void* line, int first, int count) { RepeatZero<8>(line, first, count); }
// Four floats make 16 bytes per pixel, and all-zero bytes read as 0.0f.
void IpScan_Black_BGRA32Float(void* line, int first, int count) {
  RepeatZero<16>(line, first, count);
}
void IpScan_Black_UYVY8(void* line, int first, int count) {
  // Pixels become pixel-pair words, both numbers rounded down: first 0 and count 7 write three
  // words, which is six pixels.
  RepeatWord(line, first / 2, count / 2, g_blackUYVY8);
}
void IpScan_Black_YUYV8(void* line, int first, int count) {
  RepeatWord(line, first / 2, count / 2, g_blackYUYV8);
}
void IpScan_Black_v210(void* line, int first, int count) {
  // Six pixels share one 16-byte group, so 1920 pixels are 320 groups or 5120 bytes. A remainder
  // of fewer than six pixels is not written.
  BlackGroups(line, first / 6, count / 6);
}

// ---- Transforms ---------------------------------------------------------------

void IpScan_Transform_Char4(void* dst, const void* src, int dstWidth, int first, int end,
                            int srcStart) {
  // The unit size and the zero filler must agree, since both scale the same pixel positions to
  // bytes.
  TransformUnits<4>(dst, src, dstWidth, first, end, srcStart, RepeatZero<4>);
}
void IpScan_Transform_Short4(void* dst, const void* src, int dstWidth, int first, int end,
                             int srcStart) {
  TransformUnits<8>(dst, src, dstWidth, first, end, srcStart, RepeatZero<8>);
}
void IpScan_Transform_Float4(void* dst, const void* src, int dstWidth, int first, int end,
                             int srcStart) {
  TransformUnits<16>(dst, src, dstWidth, first, end, srcStart, RepeatZero<16>);
}

// Works in words so that the two pixels sharing a chroma pair are never split: an odd first of 7
// becomes word 3, which starts at pixel 6. The black word is an argument because the copy is the
// same for both byte orders and only black differs.
void IpScan_Transform_422_8(void* dst, const void* src, int dstWidth, int first, int end,
                            int srcStart, uint32_t blackWord) {
  // Whole pixel-pair words: every position halved.
  TransformUnits<4>(
      dst, src, dstWidth / 2, first / 2, end / 2, srcStart / 2,
      [blackWord](void* line, int from, int words) { RepeatWord(line, from, words, blackWord); });
}
void IpScan_Transform_UYVY8(void* dst, const void* src, int dstWidth, int first, int end,
                            int srcStart) {
  IpScan_Transform_422_8(dst, src, dstWidth, first, end, srcStart, g_blackUYVY8);
}
void IpScan_Transform_YUYV8(void* dst, const void* src, int dstWidth, int first, int end,
                            int srcStart) {
  IpScan_Transform_422_8(dst, src, dstWidth, first, end, srcStart, g_blackYUYV8);
}

void IpScan_Transform_v210(void* dst, const void* src, int dstWidth, int first, int end,
                           int srcStart) {
  // 32-bit words, positions x 4 / 6: with positions on whole groups, whole
  // groups move; black words follow the group pattern of their position.
  const auto black = [](void* line, int fromWord, int words) {
    // The low half of each constant comes first, which on a little-endian host matches the bytes
    // that BlackGroups copies.
    const uint32_t pattern[4] = {
        static_cast<uint32_t>(g_blackV210Even), static_cast<uint32_t>(g_blackV210Even >> 32),
        static_cast<uint32_t>(g_blackV210Odd), static_cast<uint32_t>(g_blackV210Odd >> 32)};
    // The pattern is indexed by the word's place in the row, not by its place in the span, so
    // black that starts in mid-row stays in phase: word 6 takes pattern[2].
    for (int i = 0; i < words; ++i)
      Store32(B(line) + 4 * (fromWord + i), pattern[(fromWord + i) % 4]);
  };
  // Six pixels are four words, so pixel 12 is word 8, the start of the third group. Multiplying
  // before dividing keeps the fraction until the end: 1280 gives 853 words, where dividing first
  // would give 852.
  TransformUnits<4>(dst, src, dstWidth * 4 / 6, first * 4 / 6, end * 4 / 6, srcStart * 4 / 6,
                    black);
}

// Shared driver of the frame transforms. It turns offsets and crops into one horizontal span and
// one range of source rows, then hands each destination row to line or to black. The two functions
// must be for the same pixel layout. Nothing is scaled: one source pixel maps to one destination
// pixel.
void IpFrame_Transform_Master(IpScanTransformFn line, IpScanBlackFn black,
                              const IpTransformArg& arg) {
  IpInitialize();
  void* dst = arg.dst;
  const void* src = arg.src;
  int dstPitch = arg.dstPitch, srcPitch = arg.srcPitch;
  const int srcW = arg.srcWidth, srcH = arg.srcHeight, dstW = arg.dstWidth, dstH = arg.dstHeight;
  // Besides skipping empty jobs, this gives the clamps below upper bounds that are not negative,
  // which std::clamp needs.
  if (!dst || !src || dstW <= 0 || dstH <= 0 || srcW <= 0 || srcH <= 0) return;
  ip_detail::MakePositive(dst, dstPitch, dstH);
  ip_detail::MakePositive(src, srcPitch, srcH);

  double h = arg.hOffset, v = arg.vOffset, left = arg.leftCrop, top = arg.topCrop,
         right = arg.rightCrop, bottom = arg.bottomCrop;
  // Percentages refer to the source size, the offsets included: a topCrop of 10 on 1080 rows is
  // 108 rows, and an hOffset of 50 on 1920 pixels is 960. left and right are limited further down,
  // where pixel input passes too.
  if (!arg.inPixels) {
    v = v / 100.0 * srcH;
    top = std::clamp(top / 100.0 * srcH, 0.0, static_cast<double>(srcH));
    bottom = std::clamp(bottom / 100.0 * srcH, 0.0, static_cast<double>(srcH));
    h = h / 100.0 * srcW;
    left = left / 100.0 * srcW;
    right = right / 100.0 * srcW;
  }
  int hOff = Trunc(h), vOff = Trunc(v), leftPx = Trunc(left), topPx = Trunc(top),
      rightPx = Trunc(right), bottomPx = Trunc(bottom);

  // endRow is settled first and then limits startRow, so crops that overlap leave an empty range.
  // With 1080 rows, top 700 and bottom 500, both become 580 and each destination row is painted
  // black.
  const int endRow = std::clamp(srcH - bottomPx, 0, srcH);
  const int startRow = std::clamp(std::min(endRow, topPx), 0, srcH);
  // Rounds to an even number toward zero, 5 to 4 and -5 to -4. Without a flip or oneLineOffset,
  // even destination rows therefore read even source rows.
  vOff = vOff / 2 * 2;

  // Side crops that together exceed the width leave nothing to show. With 0 and srcW, dstStart and
  // dstEnd below both come out as hOff clamped to the destination, an empty span.
  if (leftPx + rightPx > srcW) {
    leftPx = 0;
    rightPx = srcW;
  } else {
    leftPx = std::max(leftPx, 0);
  }
  // leftPx can still be larger than srcW here when rightPx is negative, hence the upper limit.
  const int l = std::clamp(leftPx, 0, srcW);
  int dstStart = std::clamp(l + hOff, 0, dstW);
  // When the picture is pushed past the left edge, its first visible pixel is source pixel -hOff.
  // With no crop and hOff -100, dstStart is 0 and srcStart is 100; otherwise copying starts at the
  // crop edge.
  int srcStart = (l + hOff < 0) ? -hOff : l;
  // The right edge of the cropped source after the shift: 1920 - 100 = 1820 in the same example,
  // with no right crop.
  int dstEnd = std::clamp(srcW + hOff - std::clamp(rightPx, 0, srcW), 0, dstW);
  // Multiples of six fall on whole v210 groups and also on whole 4:2:2 pixel pairs, so one set of
  // positions suits all the line kernels. In the example srcStart goes from 100 to 96 and dstEnd
  // from 1820 to 1818. The other layouts move in steps of six pixels as well.
  dstStart = dstStart / 6 * 6;
  dstEnd = dstEnd / 6 * 6;
  srcStart = srcStart / 6 * 6;
  // Rounding the three positions on their own can ask for a few pixels past
  // the source row; the copied span never reaches beyond it.
  if (dstEnd > dstStart && srcStart + (dstEnd - dstStart) > srcW)
    dstEnd = dstStart + (srcW - srcStart) / 6 * 6;
  // Keeps the span from going negative. With an empty span the line kernel paints the whole row
  // black.
  if (dstEnd < dstStart) dstEnd = dstStart;

  for (int i = 0; i < dstH; ++i) {
    // A positive vOff reads further along in the reading direction, so the picture moves up in the
    // destination, flipped or not. Flipped with 1080 source rows and no offset, row 0 reads source
    // row 1079.
    int j = arg.flipVertical ? srcH - 1 - i - vOff : i + vOff;
    // Added after vOff was made even, so this is what allows a shift by an odd number of rows. It
    // moves one source row down in both reading directions.
    if (arg.oneLineOffset) ++j;
    void* d = At(dst, static_cast<std::ptrdiff_t>(i) * dstPitch);
    // The crop is tested on source rows, so its edges travel with the picture. Since startRow is
    // at least 0 and endRow at most srcH, this test also keeps j inside the source buffer when the
    // offset points beyond it.
    if (j < startRow || j >= endRow) {
      black(d, 0, dstW);
    } else {
      line(d, At(src, static_cast<std::ptrdiff_t>(j) * srcPitch), dstW, dstStart, dstEnd, srcStart);
    }
  }
}

// The BGRA8 black serves other 4-byte layouts equally well where black is zero bytes, as the copy
// does not look at component order.
void IpFrame_Transform_Char4(const IpTransformArg& arg) {
  IpFrame_Transform_Master(IpScan_Transform_Char4, IpScan_Black_BGRA8, arg);
}
void IpFrame_Transform_Short4(const IpTransformArg& arg) {
  IpFrame_Transform_Master(IpScan_Transform_Short4, IpScan_Black_BGRA16, arg);
}
void IpFrame_Transform_Float4(const IpTransformArg& arg) {
  IpFrame_Transform_Master(IpScan_Transform_Float4, IpScan_Black_BGRA32Float, arg);
}
void IpFrame_Transform_UYVY8(const IpTransformArg& arg) {
  IpFrame_Transform_Master(IpScan_Transform_UYVY8, IpScan_Black_UYVY8, arg);
}
void IpFrame_Transform_YUYV8(const IpTransformArg& arg) {
  IpFrame_Transform_Master(IpScan_Transform_YUYV8, IpScan_Black_YUYV8, arg);
}
// Relies on the master's rounding to multiples of six; other positions would cut through a 16-byte
// group.
void IpFrame_Transform_v210(const IpTransformArg& arg) {
  IpFrame_Transform_Master(IpScan_Transform_v210, IpScan_Black_v210, arg);
}

// ---- Fills ----------------------------------------------------------------------

namespace {

// Component values of an 8-bit or 16-bit fill.
uint32_t Component(float v, bool normalised, double scale, uint32_t hi) {
  // A normalised value is multiplied by scale and then limited to hi: with 256 and 255, 0.5 gives
  // 128 and 1.0 gives 256, cut to 255. A code value skips the scale but is limited in the same
  // way.
  return Clamp(normalised ? static_cast<double>(v) * scale : static_cast<double>(v), hi);
}

// c holds the components in memory order, so the callers decide the layout by the order of their
// list.
void Fill8(void* line, int first, int count, const float (&c)[4], bool normalised) {
  uint8_t px[4];
  for (int k = 0; k < 4; ++k) px[k] = static_cast<uint8_t>(Component(c[k], normalised, 256.0, 255));
  Repeat<4>(line, first, count, px);
}

void Fill16(void* line, int first, int count, const float (&c)[4], bool normalised) {
  uint8_t px[8];
  for (int k = 0; k < 4; ++k) {
    // Each component is stored in host byte order. Code values are taken as 16-bit here, so 255 is
    // a very dark level, not full scale.
    const uint16_t w = static_cast<uint16_t>(Component(c[k], normalised, 65536.0, 65535));
    std::memcpy(px + 2 * k, &w, 2);
  }
  Repeat<8>(line, first, count, px);
}

// Packs three 10-bit fields at bits 22, 12 and 2, leaving the two lowest bits zero.
uint32_t DpxFillWord(float r, float g, float b, bool normalised) {
  if (normalised) {
    return Clamp(r * 1024.0, 1023) << 22 | Clamp(g * 1024.0, 1023) << 12 |
           Clamp(b * 1024.0, 1023) << 2;
  }
  // Code values are 8-bit here and go into the top eight bits of each field, hence shifts larger
  // by two: 255 becomes 1020 of 1023.
  return Clamp(r, 255) << 24 | Clamp(g, 255) << 14 | Clamp(b, 255) << 4;
}

// Studio-range BT.601 Y'CbCr of an RGB colour given in 0..1.
void YuvFill(float red, float green, float blue, bool normalised, uint32_t& y, uint32_t& u,
             uint32_t& v) {
  double r = red, g = green, b = blue;
  if (!normalised) {
    // Dividing by 256 keeps code value 255 just below full scale: white given as 255 ends at Y
    // 234, white given as a normalised 1.0 at Y 235. Normalised input is not limited here; only
    // the results are.
    r = std::clamp(r / 256.0, 0.0, 1.0);
    g = std::clamp(g / 256.0, 0.0, 1.0);
    b = std::clamp(b / 256.0, 0.0, 1.0);
  }
  const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
  // Clamp drops the fraction, so the added 0.5 turns that into rounding.
  y = Clamp(16.0 + 219.0 * luma + 0.5, 255);
  // 1.772 is 2 * (1 - 0.114), which scales the blue difference to -0.5..0.5 and chroma to 16..240.
  // Pure blue gives 128 + 112 = 240. The 1.402 below is 2 * (1 - 0.299) and does the same for red.
  u = Clamp(128.0 + 224.0 * (b - luma) / 1.772 + 0.5, 255);
  v = Clamp(128.0 + 224.0 * (r - luma) / 1.402 + 0.5, 255);
}

}  // namespace

void IpScan_Fill_BGRA8(void* line, int first, int count, float r, float g, float b, float a,
                       bool n) {
  Fill8(line, first, count, {b, g, r, a}, n);
}
void IpScan_Fill_RGBA8(void* line, int first, int count, float r, float g, float b, float a,
                       bool n) {
  Fill8(line, first, count, {r, g, b, a}, n);
}
void IpScan_Fill_ARGB8(void* line, int first, int count, float r, float g, float b, float a,
                       bool n) {
  Fill8(line, first, count, {a, r, g, b}, n);
}
void IpScan_Fill_BGRA16(void* line, int first, int count, float r, float g, float b, float a,
                        bool n) {
  Fill16(line, first, count, {b, g, r, a}, n);
}
void IpScan_Fill_RGBA16(void* line, int first, int count, float r, float g, float b, float a,
                        bool n) {
  Fill16(line, first, count, {r, g, b, a}, n);
}
void IpScan_Fill_ARGB16(void* line, int first, int count, float r, float g, float b, float a,
                        bool n) {
  Fill16(line, first, count, {a, r, g, b}, n);
}
// The flag is ignored: components are limited to 0..1 either way, so a code value of 255 is stored
// as 1.0.
void IpScan_Fill_BGRA32Float(void* line, int first, int count, float r, float g, float b, float a,
                             bool) {
  const float px[4] = {std::clamp(b, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f),
                       std::clamp(r, 0.0f, 1.0f), std::clamp(a, 0.0f, 1.0f)};
  uint8_t bytes[16];
  std::memcpy(bytes, px, 16);
  Repeat<16>(line, first, count, bytes);
}
void IpScan_Fill_RGB10(void* line, int first, int count, float r, float g, float b, float, bool n) {
  // The scale is 1023 here, not 1024 as in DpxFillWord, so 0.5 gives 511. Code values are taken as
  // 10-bit.
  const double s = n ? 1023.0 : 1.0;
  // Red sits in the lowest ten bits, green above it and blue in bits 20 to 29; the top two bits
  // stay zero.
  const uint32_t w = Clamp(r * s, 1023) | Clamp(g * s, 1023) << 10 | Clamp(b * s, 1023) << 20;
  RepeatWord(line, first, count, w);
}
void IpScan_Fill_DpxLe(void* line, int first, int count, float r, float g, float b, float, bool n) {
  RepeatWord(line, first, count, DpxFillWord(r, g, b, n));
}
void IpScan_Fill_DpxBe(void* line, int first, int count, float r, float g, float b, float, bool n) {
  // Same word as the little-endian fill with its bytes reversed, which on a little-endian host
  // puts the most significant byte first in memory.
  RepeatWord(line, first, count, __builtin_bswap32(DpxFillWord(r, g, b, n)));
}
void IpScan_Fill_UYVY8(void* line, int first, int count, float r, float g, float b, float, bool n) {
  uint32_t y, u, v;
  YuvFill(r, g, b, n, y, u, v);
  // The lowest byte comes first in memory on a little-endian host, giving U, Y, V, Y. Both pixels
  // of the pair get the same luma.
  RepeatWord(line, first / 2, count / 2, u | y << 8 | v << 16 | y << 24);
}
void IpScan_Fill_YUYV8(void* line, int first, int count, float r, float g, float b, float, bool n) {
  uint32_t y, u, v;
  YuvFill(r, g, b, n, y, u, v);
  RepeatWord(line, first / 2, count / 2, y | u << 8 | y << 16 | v << 24);
}
void IpScan_Fill_v210(void* line, int first, int count, float, float, float, float, bool) {
  BlackGroups(line, first / 6, count / 6);
}

// Pairs each frame fill with the line fill of the same name. A new layout needs its IpScan_Fill
// function, an entry in this list and one in the header's list.
#define QOR_FRAME_FILL(layout)                                                                \
  void IpFrame_Fill_##layout(void* buffer, int pitch, int width, int height, float red,       \
                             float green, float blue, float alpha, bool normalised) {         \
    IpFrame_Fill_Master(IpScan_Fill_##layout, buffer, pitch, width, height, red, green, blue, \
                        alpha, normalised);                                                   \
  }
QOR_FRAME_FILL(BGRA8)
QOR_FRAME_FILL(RGBA8)
QOR_FRAME_FILL(ARGB8)
QOR_FRAME_FILL(BGRA16)
QOR_FRAME_FILL(RGBA16)
QOR_FRAME_FILL(ARGB16)
QOR_FRAME_FILL(BGRA32Float)
QOR_FRAME_FILL(RGB10)
QOR_FRAME_FILL(DpxLe)
QOR_FRAME_FILL(DpxBe)
QOR_FRAME_FILL(UYVY8)
QOR_FRAME_FILL(YUYV8)
QOR_FRAME_FILL(v210)
#undef QOR_FRAME_FILL

// ---- LUTs -----------------------------------------------------------------------

void IpScan_Lut_8(void* dst, const void* src, int width, const void* t0, const void* t1,
                  const void* t2, const void* t3) {
  // Tables belong to byte positions, not to colours; the frame functions below arrange them for
  // their layout. Each byte is read before the same position is written, so dst may equal src.
  const uint8_t* t[4] = {B(t0), B(t1), B(t2), B(t3)};
  uint8_t* d = B(dst);
  const uint8_t* s = B(src);
  for (int i = 0; i < width; ++i)
    for (int k = 0; k < 4; ++k) d[4 * i + k] = t[k][s[4 * i + k]];
}

void IpScan_Lut_16(void* dst, const void* src, int width, const void* t0, const void* t1,
                   const void* t2, const void* t3) {
  const uint16_t* t[4] = {static_cast<const uint16_t*>(t0), static_cast<const uint16_t*>(t1),
                          static_cast<const uint16_t*>(t2), static_cast<const uint16_t*>(t3)};
  uint8_t* d = B(dst);
  const uint8_t* s = B(src);
  for (int i = 0; i < 4 * width; ++i) {
    const uint16_t c = ip_detail::Load16(s + 2 * i);
    // The top ten bits select the entry and the result goes back into the top ten bits, leaving
    // the low six zero: an entry equal to its index turns 65535 into 65472. Entries above 1023
    // would lose their upper bits in the cast.
    ip_detail::Store16(d + 2 * i, static_cast<uint16_t>(t[i % 4][c >> 6] << 6));
  }
}

void IpScan_Lut_Float(void* dst, const void* src, int width, const void* t0, const void* t1,
                      const void* t2, const void* t3) {
  const uint16_t* t[4] = {static_cast<const uint16_t*>(t0), static_cast<const uint16_t*>(t1),
                          static_cast<const uint16_t*>(t2), static_cast<const uint16_t*>(t3)};
  uint8_t* d = B(dst);
  const uint8_t* s = B(src);
  for (int i = 0; i < 4 * width; ++i) {
    float v;
    std::memcpy(&v, s + 4 * i, 4);
    // The index is truncated, not rounded: 0.5 looks up entry 511. Negative and NaN input uses
    // entry 0, and input above 1.0 uses entry 1023.
    const float out = t[i % 4][Clamp(static_cast<double>(v) * 1023.0, 1023)] / 1023.0f;
    std::memcpy(d + 4 * i, &out, 4);
  }
}

void IpFrame_Lut_RGBA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                       int height, const void* red, const void* green, const void* blue) {
  IpFrame_Lut_Master(IpScan_Lut_8, dst, dstPitch, src, srcPitch, width, height, red, green, blue,
                     unityLut8);
}
// Blue and red change places against the RGBA8 version because table 0 serves the first byte in
// memory.
void IpFrame_Lut_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                       int height, const void* red, const void* green, const void* blue) {
  IpFrame_Lut_Master(IpScan_Lut_8, dst, dstPitch, src, srcPitch, width, height, blue, green, red,
                     unityLut8);
}
// Alpha is the first byte here, so unityLut8 moves to the front and the colours follow.
void IpFrame_Lut_ARGB8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                       int height, const void* red, const void* green, const void* blue) {
  IpFrame_Lut_Master(IpScan_Lut_8, dst, dstPitch, src, srcPitch, width, height, unityLut8, red,
                     green, blue);
}
// The 16-bit and float kernels index with ten bits, so alpha takes unityLut10, and the caller's
// colour tables need 1024 16-bit entries.
void IpFrame_Lut_BGRA16(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                        int height, const void* red, const void* green, const void* blue) {
  IpFrame_Lut_Master(IpScan_Lut_16, dst, dstPitch, src, srcPitch, width, height, blue, green, red,
                     unityLut10);
}
void IpFrame_Lut_ARGB16(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                        int height, const void* red, const void* green, const void* blue) {
  IpFrame_Lut_Master(IpScan_Lut_16, dst, dstPitch, src, srcPitch, width, height, unityLut10, red,
                     green, blue);
}
void IpFrame_Lut_BGRAFloat(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                           int height, const void* red, const void* green, const void* blue) {
  IpFrame_Lut_Master(IpScan_Lut_Float, dst, dstPitch, src, srcPitch, width, height, blue, green,
                     red, unityLut10);
}

// ---- Test pattern -------------------------------------------------------------------

namespace {

// Paints the pattern in units of 32-bit words: rows 0, 1, h/2, h-2, h-1 whole,
// the first and last word of the others; the rest gets the background when
// asked.
void TestPattern(void* buffer, int pitch, int words, int height, uint32_t fg, uint32_t bg,
                 bool fillBackground) {
  if (!buffer || words <= 0 || height <= 0) return;
  // Rounds the pitch to whole words toward zero and keeps its sign: 1922 becomes 1920 and -1922
  // becomes -1920.
  pitch = pitch >= 0 ? pitch / 4 * 4 : -(-pitch / 4 * 4);
  for (int y = 0; y < height; ++y) {
    void* row = At(buffer, static_cast<std::ptrdiff_t>(y) * pitch);
    // The conditions overlap in small pictures: up to height 5 each row is painted whole, and at
    // height 6 row 2 is the first one left out.
    const bool full = y <= 1 || y == height / 2 || y >= height - 2;
    if (full) {
      RepeatWord(row, 0, words, fg);
      continue;
    }
    // With a single word per row, both stores hit the same word.
    Store32(B(row), fg);
    Store32(B(row) + 4 * (words - 1), fg);
    // Without fillBackground the inner words keep their content, so the pattern is drawn over the
    // existing picture. The fill covers words 1 to words - 2 and leaves both edge words alone.
    if (fillBackground && words > 2) RepeatWord(row, 1, words - 2, bg);
  }
}

}  // namespace

void IpFrame_Test_BGRA8(void* buffer, int pitch, int width, int height, int) {
  TestPattern(buffer, pitch, width, height, 0xFFFFFFFFu, 0, false);
}
void IpFrame_Test_RGB10(void* buffer, int pitch, int width, int height, int) {
  TestPattern(buffer, pitch, width, height, 0xFFFFFFFFu, 0, false);
}
void IpFrame_Test_DpxLe(void* buffer, int pitch, int width, int height, int) {
  TestPattern(buffer, pitch, width, height, 0xFFFFFFFFu, 0, false);
}
void IpFrame_Test_DpxBe(void* buffer, int pitch, int width, int height, int) {
  // All bits set reads the same in either byte order, so no swap is needed here.
  TestPattern(buffer, pitch, width, height, 0xFFFFFFFFu, 0, false);
}
void IpFrame_Test_UYVY8(void* buffer, int pitch, int width, int height, int) {
  // Two pixels share a word, so the width is halved and the vertical edge lines are two pixels
  // wide.
  TestPattern(buffer, pitch, width / 2, height, 0x80FF80FFu, 0, false);
}
void IpFrame_Test_YUYV8(void* buffer, int pitch, int width, int height, int) {
  TestPattern(buffer, pitch, width / 2, height, 0xFF80FF80u, 0, false);
}
void IpFrame_Test_v210(void*, int, int, int, int) {}
void IpFrame_Test_BGRA16(void*, int, int, int, int) {}
void IpFrame_Test_Long_Mono(void* buffer, int pitch, int width, int height, int,
                            uint32_t foreground, uint32_t background, bool fillBackground) {
  // One 32-bit word per pixel; both values are written as passed, in host byte order.
  TestPattern(buffer, pitch, width, height, foreground, background, fillBackground);
}
