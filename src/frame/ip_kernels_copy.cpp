// Copy and layout-conversion kernels. The per-pixel loops work on whole
// 32-bit words where the layout allows, so the compiler vectorises them; the
// channel reorders, byte swaps and 16-bit narrowing go to the vector
// primitives.
#include "frame/ip_kernels_copy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frame/ip_rows.h"
#include "ipp/ipp_layout.h"

using ip_detail::Load16;
using ip_detail::Load32;
using ip_detail::Store16;
using ip_detail::Store32;
using std::uint16_t;
using std::uint32_t;
using std::uint8_t;

namespace {

// The two overloads keep constness: a const source pointer gives a const byte pointer, so a kernel
// cannot write through its source by accident.
inline const uint8_t* B(const void* p) { return static_cast<const uint8_t*>(p); }
inline uint8_t* B(void* p) { return static_cast<uint8_t*>(p); }

// Entry n of order names the source byte that lands in destination byte n. With {2, 1, 0, 3},
// destination byte 0 comes from source byte 2 and byte 3 stays where it is.
inline void SwapChannels4(void* dst, const void* src, int width, const int (&order)[4]) {
  // The row goes in as a region one pixel high, so neither step has to lead to a second row. A
  // zero or negative width leaves the destination untouched.
  if (width > 0) ippiSwapChannels_8u_C4R(B(src), 0, B(dst), 0, IppiSize{width, 1}, order);
}

// Order works as in SwapChannels4, but the source has only bytes 0 to 2. An entry of 3 means no
// source byte, and the constant 255 is written there, giving opaque alpha.
inline void Expand3To4(void* dst, const void* src, int width, const int (&order)[4]) {
  if (width > 0) ippiSwapChannels_8u_C3C4R(B(src), 0, B(dst), 0, IppiSize{width, 1}, order, 255);
}

// The DPX word of one pixel: R in bits 22-31, G in 12-21, B in 2-11, each
// 8-bit component times 4.
inline uint32_t DpxWord(uint32_t r, uint32_t g, uint32_t b) {
  // Each shift is the field's lowest bit plus 2, which does the times 4 in the same step. 255
  // therefore becomes 1020, not 1023, and bits 0-1 stay clear. The arguments must not exceed 255,
  // since nothing is masked here.
  return (r << 24) | (g << 14) | (b << 4);
}

// The RGB10 word: R in bits 0-9, G in 10-19, B in 20-29, each times 4.
inline uint32_t Rgb10Word(uint32_t r, uint32_t g, uint32_t b) {
  // As in DpxWord the shifts include the times 4, so red 255 gives 1020 in bits 0-9. Bits 30-31
  // stay clear, which lets Rgb10Row OR its own value into them.
  return (r << 2) | (g << 12) | (b << 22);
}

// Shared by the fixed-offset kernels and the general ones; inlined with
// constant offsets the loop vectorises.
__attribute__((always_inline)) inline void DpxRow(uint8_t* d, const uint8_t* s, int width, int r,
                                                  int g, int b, int size, bool bigEndian) {
  // r, g and b are byte offsets inside a source pixel of size bytes, so one loop serves both 3-
  // and 4-byte layouts in any channel order. The output is 4 bytes per pixel whatever the source
  // size.
  for (int i = 0; i < width; ++i) {
    const uint8_t* p = s + static_cast<std::ptrdiff_t>(i) * size;
    uint32_t w = DpxWord(p[r], p[g], p[b]);
    // The swap comes after packing because the fields straddle byte boundaries. The bits have to
    // be placed in the whole word before its bytes are reversed.
    if (bigEndian) w = __builtin_bswap32(w);
    Store32(d + 4 * i, w);
  }
}

// The same offset scheme as DpxRow. topBits is ORed into every word and should touch only bits
// 30-31, as lower bits would disturb blue.
__attribute__((always_inline)) inline void Rgb10Row(uint8_t* d, const uint8_t* s, int width, int r,
                                                    int g, int b, int size, uint32_t topBits) {
  for (int i = 0; i < width; ++i) {
    const uint8_t* p = s + static_cast<std::ptrdiff_t>(i) * size;
    Store32(d + 4 * i, Rgb10Word(p[r], p[g], p[b]) | topBits);
  }
}

// One 8-bit BGRA word from three components.
inline uint32_t Bgra(uint32_t b, uint32_t g, uint32_t r, uint32_t a) {
  // The components are not masked, so each must already be in 0 to 255, or it would spill into its
  // neighbour. The lowest byte is blue, which a little-endian store puts first in memory.
  return b | (g << 8) | (r << 16) | (a << 24);
}

// Scales 0..1 to 0..255 by truncation, not rounding: 0.5 gives 127.5 and so 127. Only inputs of
// 1.0 and above reach 255, give or take float rounding.
inline uint8_t FloatToByte(float v) {
  const float x = v * 255.0f;
  // NaN and negatives go to 0, everything above 255 stays at 255.
  if (!(x > 0.0f)) return 0;
  // The limit has to be tested before the cast, because converting a float outside the range of
  // uint8_t is undefined in C++.
  if (x >= 255.0f) return 255;
  return static_cast<uint8_t>(x);
}

// Rows in chunks small enough for a stack buffer, so the 16-bit kernels need
// no scratch frame and never write into their source.
constexpr int kChunk = 512;

}  // namespace

// ---- Line kernels ---------------------------------------------------------

void IpScan_Copy(void* dst, int dstPitch, const void* src, int srcPitch, int) {
  // The row length comes from the pitches, not from the width, so padding bytes are copied too.
  // The magnitudes are used because a bottom-up frame has a negative pitch, and the smaller one
  // keeps the copy inside both rows: pitches of -1920 and 2048 copy 1920 bytes.
  const int n = std::min(std::abs(dstPitch), std::abs(srcPitch));
  if (n > 0) std::memcpy(dst, src, static_cast<std::size_t>(n));
}

// Behaves exactly like IpScan_Copy, so here too the width has no effect on how much is copied.
void IpScan_Dummy(void* dst, int dstPitch, const void* src, int srcPitch, int width) {
  IpScan_Copy(dst, dstPitch, src, srcPitch, width);
}

// Width counts 32-bit words. Reversing the four bytes also turns ARGB into BGRA and back, which is
// why IpFrame_Copy_ARGB8_To_BGRA8 is built on this kernel.
void IpScan_Copy_Endian32(void* dst, int, const void* src, int, int width) {
  if (width > 0)
    ippsSwapBytes_32u(static_cast<const Ipp32u*>(src), static_cast<Ipp32u*>(dst), width);
}

// Exchanges bytes 0 and 2 and keeps green and alpha. The mapping is its own inverse, so
// IpScan_Copy_BGRA_To_RGBA uses the same order.
void IpScan_Copy_RGBA8_To_BGRA8(void* dst, int, const void* src, int, int width) {
  SwapChannels4(dst, src, width, {2, 1, 0, 3});
}
// A full reversal of the four bytes, also its own inverse and shared with
// IpScan_Copy_BGRA_To_ARGB.
void IpScan_Copy_ARGB8_To_BGRA8(void* dst, int, const void* src, int, int width) {
  SwapChannels4(dst, src, width, {3, 2, 1, 0});
}
void IpScan_Copy_BGRA_To_RGBA(void* dst, int, const void* src, int, int width) {
  SwapChannels4(dst, src, width, {2, 1, 0, 3});
}
// A rotation, not a reversal: alpha moves from byte 3 to byte 0 and B, G, R follow in their old
// order. Applying it twice does not restore the pixel.
void IpScan_Copy_BGRA_To_ABGR(void* dst, int, const void* src, int, int width) {
  SwapChannels4(dst, src, width, {3, 0, 1, 2});
}
void IpScan_Copy_BGRA_To_ARGB(void* dst, int, const void* src, int, int width) {
  SwapChannels4(dst, src, width, {3, 2, 1, 0});
}

// The order has three entries because the destination pixel has three bytes. Source byte 3, the
// alpha, is named by none of them and is dropped.
void IpScan_Copy_BGRA_To_RGB(void* dst, int, const void* src, int, int width) {
  static const int kOrder[3] = {2, 1, 0};
  if (width > 0) ippiSwapChannels_8u_C4C3R(B(src), 0, B(dst), 0, IppiSize{width, 1}, kOrder);
}

// The identity order keeps B, G, R in place, so the only change is that alpha is left out and
// pixels close up from 4 to 3 bytes.
void IpScan_Copy_BGRA_To_BGR(void* dst, int, const void* src, int, int width) {
  static const int kOrder[3] = {0, 1, 2};
  if (width > 0) ippiSwapChannels_8u_C4C3R(B(src), 0, B(dst), 0, IppiSize{width, 1}, kOrder);
}

void IpScan_Copy_RGB_To_RGBA8(void* dst, int, const void* src, int, int width) {
  Expand3To4(dst, src, width, {0, 1, 2, 3});
}
// The leading 3 puts the constant 255 into byte 0, and R, G, B move up by one byte.
void IpScan_Copy_RGB_To_ARGB8(void* dst, int, const void* src, int, int width) {
  Expand3To4(dst, src, width, {3, 0, 1, 2});
}
void IpScan_Copy_RGB_To_BGRA8(void* dst, int, const void* src, int, int width) {
  Expand3To4(dst, src, width, {2, 1, 0, 3});
}
// Source and destination share the B, G, R order, so only the fourth byte is new.
void IpScan_Copy_BGR_To_BGRA8(void* dst, int, const void* src, int, int width) {
  Expand3To4(dst, src, width, {0, 1, 2, 3});
}

namespace {
// The hosts' 16-bit layouts carry white at 32768, not 65535: each
// component is scaled by that white to 8 bits, rounded, and values above
// white are held at 255.
inline uint32_t HostWord16To8(uint32_t v) { return v >= 32768 ? 255u : (v * 255u + 16384u) >> 15; }

// Source and destination have the same channel order, so the loop treats the row as 4 x width
// separate components, alpha included. 16384, half of white, becomes (16384 x 255 + 16384) >> 15 =
// 128.
QOR_VECTOR_CLONES void Run_IpScan_Copy_BGRA16_To_BGRA8(void* dst, const void* src, int width) {
  uint8_t* d = B(dst);
  const uint8_t* s = B(src);
  for (int i = 0; i < 4 * width; ++i) d[i] = static_cast<uint8_t>(HostWord16To8(Load16(s + 2 * i)));
}
}  // namespace
void IpScan_Copy_BGRA16_To_BGRA8(void* dst, int, const void* src, int, int width) {
  Run_IpScan_Copy_BGRA16_To_BGRA8(dst, src, width);
}

namespace {
// The source words sit at byte offsets 0 (A), 2 (R), 4 (G) and 6 (B), and are picked in reverse to
// build a BGRA word. Alpha is scaled by the same 32768 white as the colours.
QOR_VECTOR_CLONES void Run_IpScan_Copy_ARGB16_To_BGRA8(void* dst, const void* src, int width) {
  uint8_t* d = B(dst);
  const uint8_t* s = B(src);
  for (int i = 0; i < width; ++i) {
    const uint8_t* p = s + 8 * i;
    Store32(d + 4 * i, Bgra(HostWord16To8(Load16(p + 6)), HostWord16To8(Load16(p + 4)),
                            HostWord16To8(Load16(p + 2)), HostWord16To8(Load16(p))));
  }
}
}  // namespace
void IpScan_Copy_ARGB16_To_BGRA8(void* dst, int, const void* src, int, int width) {
  Run_IpScan_Copy_ARGB16_To_BGRA8(dst, src, width);
}

namespace {
// Unlike the four-channel 16-bit kernels, this one takes the full 16-bit range and keeps the top
// byte: 65535 gives 255 and 32768 gives 128. The source has no alpha, so 255 is supplied.
QOR_VECTOR_CLONES void Run_IpScan_Copy_RGB16_To_BGRA8(void* dst, const void* src, int width) {
  uint8_t* d = B(dst);
  const uint8_t* s = B(src);
  for (int i = 0; i < width; ++i) {
    const uint8_t* p = s + 6 * i;
    Store32(d + 4 * i, Bgra(Load16(p + 4) >> 8, Load16(p + 2) >> 8, Load16(p) >> 8, 255));
  }
}
}  // namespace
void IpScan_Copy_RGB16_To_BGRA8(void* dst, int, const void* src, int, int width) {
  Run_IpScan_Copy_RGB16_To_BGRA8(dst, src, width);
}

namespace {
QOR_VECTOR_CLONES void Run_IpScan_Copy_ARGB16_To_RGB16(void* dst, const void* src, int width) {
  uint8_t* d = B(dst);
  const uint8_t* s = B(src);
  // Skipping 2 bytes steps over the alpha word, and the next 6 bytes are R, G and B. They are
  // moved as raw bytes, so neither value nor byte order changes.
  for (int i = 0; i < width; ++i) std::memcpy(d + 6 * i, s + 8 * i + 2, 6);
}
}  // namespace
void IpScan_Copy_ARGB16_To_RGB16(void* dst, int, const void* src, int, int width) {
  Run_IpScan_Copy_ARGB16_To_RGB16(dst, src, width);
}

namespace {
// Red is taken from source byte 2 and blue from byte 0, and alpha is dropped. White comes out as
// 0xFF00 rather than 0xFFFF, because the low byte is zero.
QOR_VECTOR_CLONES void Run_IpScan_Copy_BGRA_To_RGB16(void* dst, const void* src, int width) {
  uint8_t* d = B(dst);
  const uint8_t* s = B(src);
  for (int i = 0; i < width; ++i) {
    // Big-endian words of value x * 256: the byte itself, then zero.
    d[6 * i] = s[4 * i + 2];
    d[6 * i + 1] = 0;
    d[6 * i + 2] = s[4 * i + 1];
    d[6 * i + 3] = 0;
    d[6 * i + 4] = s[4 * i];
    d[6 * i + 5] = 0;
  }
}
}  // namespace
void IpScan_Copy_BGRA_To_RGB16(void* dst, int, const void* src, int, int width) {
  Run_IpScan_Copy_BGRA_To_RGB16(dst, src, width);
}

namespace {
// All four floats of a pixel go through the same conversion, so the fourth output byte follows the
// fourth source float and is not forced to 255.
QOR_VECTOR_CLONES void Run_IpScan_Copy_BGRX32f_To_BGRA8(void* dst, const void* src, int width) {
  uint8_t* d = B(dst);
  const float* s = static_cast<const float*>(src);
  for (int i = 0; i < 4 * width; ++i) d[i] = FloatToByte(s[i]);
}
}  // namespace
void IpScan_Copy_BGRX32f_To_BGRA8(void* dst, int, const void* src, int, int width) {
  Run_IpScan_Copy_BGRX32f_To_BGRA8(dst, src, width);
}

namespace {
// The source index advances by four floats and the destination by three bytes, so the fourth float
// is never read.
QOR_VECTOR_CLONES void Run_IpScan_Copy_BGRX32f_To_BGR8(void* dst, const void* src, int width) {
  uint8_t* d = B(dst);
  const float* s = static_cast<const float*>(src);
  for (int i = 0; i < width; ++i)
    for (int c = 0; c < 3; ++c) d[3 * i + c] = FloatToByte(s[4 * i + c]);
}
}  // namespace
void IpScan_Copy_BGRX32f_To_BGR8(void* dst, int, const void* src, int, int width) {
  Run_IpScan_Copy_BGRX32f_To_BGR8(dst, src, width);
}

namespace {
// The offsets 0, 1, 2 and size 3 describe packed RGB bytes. This kernel sets bits 30-31 of every
// word, while the BGRA and general RGB10 kernels leave them clear.
QOR_VECTOR_CLONES void Run_IpScan_Copy_RGB8_To_RGB10(void* dst, const void* src, int width) {
  Rgb10Row(B(dst), B(src), width, 0, 1, 2, 3, 0xC0000000u);
}
}  // namespace
void IpScan_Copy_RGB8_To_RGB10(void* dst, int, const void* src, int, int width) {
  Run_IpScan_Copy_RGB8_To_RGB10(dst, src, width);
}

namespace {
// The offsets 2, 1, 0 find red, green and blue in a BGRA pixel of 4 bytes, and the source alpha is
// not read.
QOR_VECTOR_CLONES void Run_IpScan_Copy_BGRA_To_RGB10(void* dst, const void* src, int width) {
  Rgb10Row(B(dst), B(src), width, 2, 1, 0, 4, 0);
}
}  // namespace
void IpScan_Copy_BGRA_To_RGB10(void* dst, int, const void* src, int, int width) {
  Run_IpScan_Copy_BGRA_To_RGB10(dst, src, width);
}

namespace {
QOR_VECTOR_CLONES void Run_IpScan_Copy_RGB16LE_To_RGB10(void* dst, const void* src, int width) {
  uint8_t* d = B(dst);
  const uint8_t* s = B(src);
  for (int i = 0; i < width; ++i) {
    const uint8_t* p = s + 6 * i;
    // Dropping 6 of 16 bits leaves the top ten, so 65535 becomes 1023 and full white is reached,
    // whereas the 8-bit sources stop at 1020. The results fit their fields without a mask.
    const uint32_t r = Load16(p) >> 6, g = Load16(p + 2) >> 6, b = Load16(p + 4) >> 6;
    Store32(d + 4 * i, r | (g << 10) | (b << 20));
  }
}
}  // namespace
void IpScan_Copy_RGB16LE_To_RGB10(void* dst, int, const void* src, int, int width) {
  Run_IpScan_Copy_RGB16LE_To_RGB10(dst, src, width);
}

namespace {
QOR_VECTOR_CLONES void Run_IpScan_Copy_RGB10_To_BGRA8(void* dst, const void* src, int width) {
  uint8_t* d = B(dst);
  const uint8_t* s = B(src);
  for (int i = 0; i < width; ++i) {
    const uint32_t w = Load32(s + 4 * i);
    // Each shift skips the two low bits of its 10-bit field and so undoes Rgb10Word exactly: 255
    // was stored as 1020 and returns as 255. The masks also discard bits 30-31, and alpha is set
    // to 255.
    Store32(d + 4 * i, Bgra((w >> 22) & 0xFF, (w >> 12) & 0xFF, (w >> 2) & 0xFF, 255));
  }
}
}  // namespace
void IpScan_Copy_RGB10_To_BGRA8(void* dst, int, const void* src, int, int width) {
  Run_IpScan_Copy_RGB10_To_BGRA8(dst, src, width);
}

namespace {
// The offsets 2, 1, 0 pick red, green and blue out of BGRA. The packed word is stored without a
// byte swap.
QOR_VECTOR_CLONES void Run_IpScan_Copy_BGRA_To_DpxLE(void* dst, const void* src, int width) {
  DpxRow(B(dst), B(src), width, 2, 1, 0, 4, false);
}
}  // namespace
void IpScan_Copy_BGRA_To_DpxLE(void* dst, int, const void* src, int, int width) {
  Run_IpScan_Copy_BGRA_To_DpxLE(dst, src, width);
}

namespace {
// The same packing as the little-endian kernel. Only the final flag differs, and it reverses the
// bytes of each finished word.
QOR_VECTOR_CLONES void Run_IpScan_Copy_BGRA_To_DpxBE(void* dst, const void* src, int width) {
  DpxRow(B(dst), B(src), width, 2, 1, 0, 4, true);
}
}  // namespace
void IpScan_Copy_BGRA_To_DpxBE(void* dst, int, const void* src, int, int width) {
  Run_IpScan_Copy_BGRA_To_DpxBE(dst, src, width);
}

namespace {
QOR_VECTOR_CLONES void Run_IpScan_Copy_DpxLE_To_BGRA8(void* dst, const void* src, int width) {
  uint8_t* d = B(dst);
  const uint8_t* s = B(src);
  for (int i = 0; i < width; ++i) {
    const uint32_t w = Load32(s + 4 * i);
    // The shifts 4, 14 and 24 are those of DpxWord, so an 8-bit value packed there comes back
    // unchanged. For other 10-bit values the two low bits are lost: 1023 and 1020 both give 255.
    Store32(d + 4 * i, Bgra((w >> 4) & 0xFF, (w >> 14) & 0xFF, (w >> 24) & 0xFF, 255));
  }
}
}  // namespace
void IpScan_Copy_DpxLE_To_BGRA8(void* dst, int, const void* src, int, int width) {
  Run_IpScan_Copy_DpxLE_To_BGRA8(dst, src, width);
}

namespace {
QOR_VECTOR_CLONES void Run_IpScan_Copy_DpxBE_To_BGRA8(void* dst, const void* src, int width) {
  uint8_t* d = B(dst);
  const uint8_t* s = B(src);
  for (int i = 0; i < width; ++i) {
    // The bytes must be put back in order before any field is extracted, since a 10-bit field is
    // split across bytes. After that the decoding matches the little-endian kernel.
    const uint32_t w = __builtin_bswap32(Load32(s + 4 * i));
    Store32(d + 4 * i, Bgra((w >> 4) & 0xFF, (w >> 14) & 0xFF, (w >> 24) & 0xFF, 255));
  }
}
}  // namespace
void IpScan_Copy_DpxBE_To_BGRA8(void* dst, int, const void* src, int, int width) {
  Run_IpScan_Copy_DpxBE_To_BGRA8(dst, src, width);
}

namespace {
// One v210 group of six pixels (four words) to 12 bytes Y0 Cb0 Y1 Cr0 Y2 Cb1
// Y3 Cr1 Y4 Cb2 Y5 Cr2, each the top 8 of its 10 bits (bits 2-9, 12-19 and
// 22-29 of the words).
inline void V210GroupTo8(uint8_t* d, const uint8_t* s) {
  const uint32_t w0 = Load32(s), w1 = Load32(s + 4), w2 = Load32(s + 8), w3 = Load32(s + 12);
  // Each word holds three 10-bit fields, and the shifts go 2 bits past each field's start to take
  // its top 8 bits. A field of 940 becomes 235.
  const auto lo = [](uint32_t w) { return (w >> 2) & 0xFF; };
  const auto mid = [](uint32_t w) { return (w >> 12) & 0xFF; };
  const auto hi = [](uint32_t w) { return (w >> 22) & 0xFF; };
  // Luma and chroma alternate across the fields: the words hold Cb0 Y0 Cr0, then Y1 Cb1 Y2, then
  // Cr1 Y3 Cb2, then Y4 Cr2 Y5. This is why the fields are picked in an uneven order to form Y0
  // Cb0 Y1 Cr0.
  Store32(d, mid(w0) | (lo(w0) << 8) | (lo(w1) << 16) | (hi(w0) << 24));
  Store32(d + 4, hi(w1) | (mid(w1) << 8) | (mid(w2) << 16) | (lo(w2) << 24));
  Store32(d + 8, lo(w3) | (hi(w2) << 8) | (hi(w3) << 16) | (mid(w3) << 24));
}

// 12 bytes of Y0 Cb Y1 Cr pairs to one v210 group, every component x 4.
inline void V210GroupFrom8(uint8_t* d, const uint8_t* s) {
  // The 12 bytes load as three words of one pixel pair each: bytes 0 and 2 are the two lumas, byte
  // 1 is Cb and byte 3 is Cr.
  const uint32_t a = Load32(s), b = Load32(s + 4), c = Load32(s + 8);
  const auto byte = [](uint32_t w, int k) { return (w >> (8 * k)) & 0xFF; };
  // Shifts of 2, 12 and 22 place the fields at bits 0, 10 and 20 and multiply by 4 at once, so
  // V210GroupTo8 recovers the same bytes. 235 is stored as 940.
  const auto pack = [](uint32_t f0, uint32_t f1, uint32_t f2) {
    return (f0 << 2) | (f1 << 12) | (f2 << 22);
  };
  // The first word is Cb0 Y0 Cr0, so byte 1 of the first pair goes into the lowest field ahead of
  // its luma.
  Store32(d, pack(byte(a, 1), byte(a, 0), byte(a, 3)));
  Store32(d + 4, pack(byte(a, 2), byte(b, 1), byte(b, 0)));
  Store32(d + 8, pack(byte(b, 3), byte(b, 2), byte(c, 1)));
  Store32(d + 12, pack(byte(c, 0), byte(c, 3), byte(c, 2)));
}

// A v210 row is whole groups of six pixels, the last one partly used: the
// pixels of a last part-group are read from it and written as far as the
// 8-bit row reaches (2 x width bytes), so no pixel of the row is lost.
QOR_VECTOR_CLONES void Run_IpScan_Copy_v210_To_YCbYCr8(void* dst, const void* src, int width) {
  uint8_t* d = B(dst);
  const uint8_t* s = B(src);
  const int groups = width / 6;
  for (int g = 0; g < groups; ++g) V210GroupTo8(d + 12 * g, s + 16 * g);
  // A width of 8 gives one whole group and a rest of 2 pixels.
  const int rest = width - 6 * groups;
  if (rest > 0) {
    // V210GroupTo8 always writes 12 bytes, which could run past the end of the 8-bit row, so the
    // last part-group is unpacked here first. The source must still hold all 16 bytes of that
    // group.
    uint8_t tail[12];
    V210GroupTo8(tail, s + 16 * groups);
    // Two bytes per pixel are kept. With a rest of 3 that is 6 bytes, Y0 Cb0 Y1 Cr0 Y2 Cb1, so the
    // odd last pixel keeps its Cb but has no room for its Cr.
    std::memcpy(d + 12 * groups, tail, static_cast<size_t>(2 * rest));
  }
}
}  // namespace
void IpScan_Copy_v210_To_YCbYCr8(void* dst, int, const void* src, int, int width) {
  Run_IpScan_Copy_v210_To_YCbYCr8(dst, src, width);
}

namespace {
// The last part-group is written whole (a v210 row always holds it), its
// missing pixels repeating the row's last pixel and last chroma pair.
QOR_VECTOR_CLONES void Run_IpScan_Copy_YCbYCr8_To_v210(void* dst, const void* src, int width) {
  uint8_t* d = B(dst);
  const uint8_t* s = B(src);
  const int groups = width / 6;
  for (int g = 0; g < groups; ++g) V210GroupFrom8(d + 16 * g, s + 12 * g);
  const int rest = width - 6 * groups;
  if (rest > 0) {
    const uint8_t* in = s + 12 * groups;
    uint8_t tail[12];
    // Only the bytes the row really has are read. The remainder of the 12-byte group is filled in
    // below, before it is packed.
    std::memcpy(tail, in, static_cast<size_t>(2 * rest));
    // An odd count ends in half a pair (Y, Cb): its Cr is the previous
    // pair's, or neutral when there is none.
    if (rest & 1) tail[2 * rest + 1] = rest > 1 ? tail[2 * rest - 3] : (groups > 0 ? in[-1] : 128);
    // The luma of the last real pixel, at byte 2 x (rest - 1). With a rest of 3 it is byte 4.
    const uint8_t lastY = tail[2 * (rest - 1)];
    const int pairs = (rest + 1) / 2;
    // A rest of 1 or 2 makes one pair and 3 or 4 make two, and the last of them is repeated up to
    // three. This sets the missing chroma, but it also copies that pair's luma bytes.
    for (int k = pairs; k < 3; ++k) std::memcpy(tail + 4 * k, tail + 4 * (pairs - 1), 4);
    // This has to follow the pair copy, which would otherwise overwrite it. With a rest of 2 the
    // copied pair carries Y0 and Y1, and pixels 2 to 5 are all set to Y1 here. For an odd rest it
    // also fills the second luma of the half pair.
    for (int x = rest; x < 6; ++x) tail[2 * x] = lastY;
    V210GroupFrom8(d + 16 * groups, tail);
  }
}
}  // namespace
void IpScan_Copy_YCbYCr8_To_v210(void* dst, int, const void* src, int, int width) {
  Run_IpScan_Copy_YCbYCr8_To_v210(dst, src, width);
}

namespace {

// VUYA8 pairs to 8-bit 4:2:2; CbFirst selects Cb Y0 Cr Y1 over Y0 Cb Y1 Cr.
template <bool CbFirst>
QOR_VECTOR_CLONES void VuyaTo422(void* dst, const void* src, int width) {
  uint8_t* d = B(dst);
  const uint8_t* s = B(src);
  // Each pair takes 8 source bytes and gives 4. A width of 5 makes two pairs, and the fifth pixel
  // is handled after the loop.
  const int pairs = width / 2;
  for (int i = 0; i < pairs; ++i) {
    const uint8_t* p = s + 8 * i;
    // In each pixel byte 0 is Cr, byte 1 is Cb, byte 2 is luma and byte 3 is ignored. Adding 1
    // before the shift rounds halves up: 100 and 101 average to 101.
    const uint32_t cb = (p[1] + p[5] + 1u) >> 1, cr = (p[0] + p[4] + 1u) >> 1;
    const uint32_t y0 = p[2], y1 = p[6];
    Store32(d + 4 * i, CbFirst ? (cb | (y0 << 8) | (cr << 16) | (y1 << 24))
                               : (y0 | (cb << 8) | (y1 << 16) | (cr << 24)));
  }
  if (width % 2) {
    // A lone last pixel owns two bytes of the row: its Cb and its luma.
    const uint8_t* p = s + 8 * pairs;
    // The chroma is taken as it is, since there is no neighbour to average with, and its Cr is not
    // stored. The row therefore ends at exactly 2 x width bytes.
    d[4 * pairs] = CbFirst ? p[1] : p[2];
    d[4 * pairs + 1] = CbFirst ? p[2] : p[1];
  }
}

}  // namespace

// The true form puts chroma first, giving Cb Y0 Cr Y1 for each pair.
void IpScan_Copy_VUYA8_To_VUY8(void* dst, int, const void* src, int, int width) {
  VuyaTo422<true>(dst, src, width);
}

// The false form puts luma first, giving Y0 Cb Y1 Cr with the same averaged chroma.
void IpScan_Copy_VUYA8_To_YCbYCr8(void* dst, int, const void* src, int, int width) {
  VuyaTo422<false>(dst, src, width);
}

// The offsets are used unchecked as byte positions in each source pixel, so each must lie in 0 to
// pixelSize - 1. Both pitches are ignored, as only one row is handled.
void IpScan_Copy_RGBA_To_Dpx_General(void* dst, int, const void* src, int, int width, int red,
                                     int green, int blue, int pixelSize, bool bigEndian) {
  DpxRow(B(dst), B(src), width, red, green, blue, pixelSize, bigEndian);
}

// Passes 0 for the top bits, so bits 30-31 of each word are clear, as with the BGRA kernel.
void IpScan_Copy_RGBA_To_RGB10_General(void* dst, int, const void* src, int, int width, int red,
                                       int green, int blue, int pixelSize) {
  Rgb10Row(B(dst), B(src), width, red, green, blue, pixelSize, 0);
}

void IpScan_Copy_RGBA_To_RGBA_General(void* dst, int d0, int d1, int d2, int d3, int dstPixelSize,
                                      const void* src, int s0, int s1, int s2, int s3,
                                      int srcPixelSize, int width) {
  uint8_t* d = B(dst);
  const uint8_t* s = B(src);
  // The fourth byte is copied only if both sides have one. Otherwise it is left as it was in the
  // destination and is not filled with 255.
  const bool four = d3 != -1 && s3 != -1;
  for (int i = 0; i < width; ++i) {
    uint8_t* q = d + static_cast<std::ptrdiff_t>(i) * dstPixelSize;
    const uint8_t* p = s + static_cast<std::ptrdiff_t>(i) * srcPixelSize;
    // Each byte is written before the next is read, so a reordering with source and destination in
    // the same buffer would read bytes already replaced.
    q[d0] = p[s0];
    q[d1] = p[s1];
    q[d2] = p[s2];
    if (four) q[d3] = p[s3];
  }
}

// ---- Frame kernels over the copy master -----------------------------------

void IpFrame_Copy(void* dst, int dstPitch, const void* src, int srcPitch, int width, int height) {
  // Contiguous frames of one pitch walked the same way are one block.
  if (height > 0 && dstPitch == srcPitch && dstPitch > 0) {
    // The block includes the padding of every row, so both buffers must hold dstPitch x height
    // bytes. The cast makes the product size_t, which keeps a large frame from overflowing int.
    std::memcpy(dst, src, static_cast<std::size_t>(dstPitch) * height);
    return;
  }
  // Differing pitches, negative pitches and a height of zero or less take this path, where
  // IpScan_Copy gets its row length from the pitches.
  IpFrame_Copy_Master(IpScan_Copy, dst, dstPitch, src, srcPitch, width, height);
}

// Defines a frame function that passes a line kernel to IpFrame_Copy_Master as its per-row step.
// The kernel must have the common five-argument form, and any rule it has for odd widths or
// part-groups then applies to each row.
#define QOR_FRAME_OVER_LINE(frame, line)                                                      \
  void frame(void* dst, int dstPitch, const void* src, int srcPitch, int width, int height) { \
    IpFrame_Copy_Master(line, dst, dstPitch, src, srcPitch, width, height);                   \
  }

// The row length still comes from the pitches here, since IpScan_Dummy forwards to IpScan_Copy.
QOR_FRAME_OVER_LINE(IpFrame_Dummy, IpScan_Dummy)
// The same walk for a line kernel that maps each 4-byte pixel on its own:
// frames whose rows lie back to back go through it as one run.
#define QOR_FRAME_OVER_PIXELS4(frame, line)                                                   \
  void frame(void* dst, int dstPitch, const void* src, int srcPitch, int width, int height) { \
    ip_detail::WalkCopyRuns(dst, dstPitch, src, srcPitch, width, height, 4, 4,                \
                            [](uint8_t* d, const uint8_t* s, int n) { line(d, 0, s, 0, n); }); \
  }

QOR_FRAME_OVER_PIXELS4(IpFrame_Copy_Endian32, IpScan_Copy_Endian32)
QOR_FRAME_OVER_PIXELS4(IpFrame_Copy_ARGB8_To_BGRA8, IpScan_Copy_Endian32)
QOR_FRAME_OVER_PIXELS4(IpFrame_Copy_RGBA8_To_BGRA8, IpScan_Copy_RGBA8_To_BGRA8)
QOR_FRAME_OVER_PIXELS4(IpFrame_Copy_BGRA8_To_RGBA8, IpScan_Copy_BGRA_To_RGBA)
QOR_FRAME_OVER_PIXELS4(IpFrame_Copy_BGRA8_To_ABGR8, IpScan_Copy_BGRA_To_ABGR)
QOR_FRAME_OVER_PIXELS4(IpFrame_Copy_BGRA8_To_ARGB8, IpScan_Copy_BGRA_To_ARGB)
QOR_FRAME_OVER_LINE(IpFrame_Copy_BGRA8_To_RGB8, IpScan_Copy_BGRA_To_RGB)
QOR_FRAME_OVER_LINE(IpFrame_Copy_BGRA8_To_BGR8, IpScan_Copy_BGRA_To_BGR)
QOR_FRAME_OVER_LINE(IpFrame_Copy_BGRA8_To_RGB16, IpScan_Copy_BGRA_To_RGB16)
QOR_FRAME_OVER_LINE(IpFrame_Copy_BGRA8_To_RGB10, IpScan_Copy_BGRA_To_RGB10)
QOR_FRAME_OVER_LINE(IpFrame_Copy_BGRA8_To_DpxLE, IpScan_Copy_BGRA_To_DpxLE)
QOR_FRAME_OVER_LINE(IpFrame_Copy_BGRA8_To_DpxBE, IpScan_Copy_BGRA_To_DpxBE)
QOR_FRAME_OVER_LINE(IpFrame_Copy_ARGB16_To_RGB16, IpScan_Copy_ARGB16_To_RGB16)
QOR_FRAME_OVER_LINE(IpFrame_Copy_BGRX32f_To_BGRA8, IpScan_Copy_BGRX32f_To_BGRA8)
QOR_FRAME_OVER_LINE(IpFrame_Copy_BGRX32f_To_BGR8, IpScan_Copy_BGRX32f_To_BGR8)
QOR_FRAME_OVER_LINE(IpFrame_Copy_RGB8_To_RGB10, IpScan_Copy_RGB8_To_RGB10)
QOR_FRAME_OVER_LINE(IpFrame_Copy_RGB16LE_To_RGB10, IpScan_Copy_RGB16LE_To_RGB10)
QOR_FRAME_OVER_LINE(IpFrame_Copy_RGB10_To_BGRA8, IpScan_Copy_RGB10_To_BGRA8)
QOR_FRAME_OVER_LINE(IpFrame_Copy_DpxLE_To_BGRA8, IpScan_Copy_DpxLE_To_BGRA8)
QOR_FRAME_OVER_LINE(IpFrame_Copy_DpxBE_To_BGRA8, IpScan_Copy_DpxBE_To_BGRA8)
QOR_FRAME_OVER_LINE(IpFrame_Copy_v210_To_YCbYCr8, IpScan_Copy_v210_To_YCbYCr8)
QOR_FRAME_OVER_LINE(IpFrame_Copy_YCbYCr8_To_v210, IpScan_Copy_YCbYCr8_To_v210)
QOR_FRAME_OVER_LINE(IpFrame_Copy_VUYA8_To_VUY8, IpScan_Copy_VUYA8_To_VUY8)
QOR_FRAME_OVER_LINE(IpFrame_Copy_VUYA8_To_YCbYCr8, IpScan_Copy_VUYA8_To_YCbYCr8)

#undef QOR_FRAME_OVER_LINE

// ---- Frame kernels with their own walk ------------------------------------

namespace {

// Swaps the bytes of 16-bit units two at a time inside one 32-bit word.
QOR_VECTOR_CLONES void SwapUnits16(uint8_t* d, const uint8_t* s, int units) {
  const int words = units / 2;
  for (int i = 0; i < words; ++i) {
    const uint32_t w = Load32(s + 4 * i);
    // One mask takes the low byte of both units up and the other brings the high bytes down, with
    // nothing crossing between units: 0x11223344 becomes 0x22114433.
    Store32(d + 4 * i, ((w & 0x00FF00FFu) << 8) | ((w >> 8) & 0x00FF00FFu));
  }
  // An odd count leaves one unit over. It is swapped as 16 bits, because a 32-bit access would
  // reach 2 bytes past the row.
  if (units % 2) Store16(d + 4 * words, __builtin_bswap16(Load16(s + 4 * words)));
}

}  // namespace

void IpFrame_Copy_YCbYCr8_To_CbYCrY8(void* dst, int dstPitch, const void* src, int srcPitch,
                                     int width, int height) {
  // A 4:2:2 pixel is 2 bytes, one luma and one chroma, so width is also the number of 16-bit
  // units. Swapping each unit turns Y Cb Y Cr into Cb Y Cr Y, and running it again turns it back.
  ip_detail::WalkGiven(dst, dstPitch, src, srcPitch, height,
                       [&](uint8_t* d, const uint8_t* s) { SwapUnits16(d, s, width); });
}

namespace {

// Applies one order to every pixel of the frame in its own buffer. Entry n again names the source
// byte for byte n.
void SwapInPlace4(void* buffer, int pitch, int width, int height, const int (&order)[4]) {
  if (width <= 0 || height <= 0) return;
  // The pitch is made positive before the frame goes to the primitive. Starting from the other end
  // of the frame changes nothing in the result, because each pixel is swapped independently.
  ip_detail::MakePositive(buffer, pitch, height);
  ippiSwapChannels_8u_C4IR(B(buffer), pitch, IppiSize{width, height}, order);
}

// The frame counterpart of Expand3To4: a single call covers all rows, with both pitches handed on
// unchanged, and an order entry of 3 again writes 255. Empty sizes return before the call.
void Expand3To4Frame(void* dst, int dstPitch, const void* src, int srcPitch, int width, int height,
                     const int (&order)[4]) {
  if (width <= 0 || height <= 0) return;
  ippiSwapChannels_8u_C3C4R(B(src), srcPitch, B(dst), dstPitch, IppiSize{width, height}, order,
                            255);
}

// Narrows four 16-bit channels to their top bytes row by row into the
// destination; the source stays as it was.
}  // namespace

// Reverses all four bytes, so the same call also converts BGRA back to ARGB.
void IpFrame_Swap_ARGB8_To_BGRA8(void* buffer, int pitch, int width, int height) {
  SwapInPlace4(buffer, pitch, width, height, {3, 2, 1, 0});
}
// Exchanges only bytes 0 and 2, so it works in both directions between RGBA and BGRA.
void IpFrame_Swap_RGBA8_To_BGRA8(void* buffer, int pitch, int width, int height) {
  SwapInPlace4(buffer, pitch, width, height, {2, 1, 0, 3});
}
// Rotates alpha from byte 0 to byte 3 and moves B, G, R down by one. It is not its own inverse, so
// it cannot be used to go from BGRA to ABGR.
void IpFrame_Swap_ABGR8_To_BGRA8(void* buffer, int pitch, int width, int height) {
  SwapInPlace4(buffer, pitch, width, height, {1, 2, 3, 0});
}
// Alpha stays in byte 0 while red and blue, bytes 1 and 3, change places.
void IpFrame_Swap_ARGB8_To_ABGR8(void* buffer, int pitch, int width, int height) {
  SwapInPlace4(buffer, pitch, width, height, {0, 3, 2, 1});
}
// The three-byte case needs its own primitive and so repeats the steps of SwapInPlace4. Exchanging
// bytes 0 and 2 serves RGB to BGR equally well.
void IpFrame_Swap_BGR8_To_RGB8(void* buffer, int pitch, int width, int height) {
  if (width <= 0 || height <= 0) return;
  ip_detail::MakePositive(buffer, pitch, height);
  static const int kOrder[3] = {2, 1, 0};
  ippiSwapChannels_8u_C3IR(B(buffer), pitch, IppiSize{width, height}, kOrder);
}

void IpFrame_Copy_BGR8_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height) {
  Expand3To4Frame(dst, dstPitch, src, srcPitch, width, height, {0, 1, 2, 3});
}
// Red and blue change places while the fourth byte is added, so no separate swap is needed
// afterwards.
void IpFrame_Copy_RGB8_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height) {
  Expand3To4Frame(dst, dstPitch, src, srcPitch, width, height, {2, 1, 0, 3});
}
// The 3 comes first in the order, so the constant 255 becomes the leading alpha byte.
void IpFrame_Copy_RGB8_To_ARGB8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height) {
  Expand3To4Frame(dst, dstPitch, src, srcPitch, width, height, {3, 0, 1, 2});
}
void IpFrame_Copy_RGB8_To_RGBA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height) {
  Expand3To4Frame(dst, dstPitch, src, srcPitch, width, height, {0, 1, 2, 3});
}

void IpFrame_Copy_BGRA16_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                  int height) {
  // Each row runs the same body as the line kernel, so components are scaled with white at 32768
  // and held at 255 above it.
  ip_detail::WalkGiven(dst, dstPitch, src, srcPitch, height, [&](uint8_t* d, const uint8_t* s) {
    Run_IpScan_Copy_BGRA16_To_BGRA8(d, s, width);
  });
}

void IpFrame_Copy_ARGB16_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                  int height) {
  // Rows share the line kernel's body, including its reordering from ARGB to BGRA and the scaling
  // of alpha.
  ip_detail::WalkGiven(dst, dstPitch, src, srcPitch, height, [&](uint8_t* d, const uint8_t* s) {
    Run_IpScan_Copy_ARGB16_To_BGRA8(d, s, width);
  });
}

void IpFrame_Copy_RGB16_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                 int height) {
  static const Ipp32u kShift[3] = {8, 8, 8};
  static const int kOrder[4] = {2, 1, 0, 3};
  // Each buffer holds one chunk of 512 three-channel pixels. Both are overwritten for every chunk
  // and reused across rows, so their size does not depend on the frame width.
  Ipp16u shifted[kChunk * 3];
  Ipp8u narrow[kChunk * 3];
  ip_detail::WalkGiven(dst, dstPitch, src, srcPitch, height, [&](uint8_t* d, const uint8_t* s) {
    // A width of 1200 is done as 512, 512 and 176 pixels. A width of zero or less writes nothing.
    for (int x = 0; x < width; x += kChunk) {
      const IppiSize roi{std::min(kChunk, width - x), 1};
      // The shift must come before the narrowing, because the conversion to 8 bits saturates:
      // 32768 would turn into 255 directly, but shifted it is 128. The shifted values go to the
      // stack buffer, so the source stays unchanged.
      ippiRShiftC_16u_C3R(reinterpret_cast<const Ipp16u*>(s + 6 * x), 0, kShift, shifted, 0, roi);
      ippiConvert_16u8u_C3R(shifted, 0, narrow, 0, roi);
      // The last step reverses R, G, B and adds alpha 255, writing 4 bytes per pixel at the
      // chunk's place in the row. The result equals that of IpScan_Copy_RGB16_To_BGRA8.
      ippiSwapChannels_8u_C3C4R(narrow, 0, d + 4 * x, 0, roi, kOrder, 255);
    }
  });
}

// ---- Planar 4:2:0 ---------------------------------------------------------

void IpPlanar_Copy_420_To_CbYCrY8_2(void* dst, int dstPitch, const void* luma, int lumaPitch,
                                    const void* cb, int cbPitch, const void* cr, int crPitch,
                                    int width, int height) {
  // With an odd width the last column belongs to no pair and its destination bytes are not
  // written.
  const int pairs = width / 2;
  for (int y = 0; y < height; ++y) {
    const uint8_t* yr = ip_detail::At(luma, static_cast<std::ptrdiff_t>(y) * lumaPitch);
    // y / 2 makes rows 0 and 1 share chroma row 0, rows 2 and 3 share row 1, and so on. With a
    // height of 5 the last row reads chroma row 2, so each chroma plane needs (height + 1) / 2
    // rows.
    const uint8_t* u = ip_detail::At(cb, static_cast<std::ptrdiff_t>(y / 2) * cbPitch);
    const uint8_t* v = ip_detail::At(cr, static_cast<std::ptrdiff_t>(y / 2) * crPitch);
    uint8_t* d = ip_detail::At(dst, static_cast<std::ptrdiff_t>(y) * dstPitch);
    // Each pass takes two lumas and one sample from each chroma plane and stores Cb Y0 Cr Y1. The
    // lumas and Cr are widened to 32 bits first, as a byte shifted by 24 as a plain int could
    // reach the sign bit.
    for (int i = 0; i < pairs; ++i)
      Store32(d + 4 * i, u[i] | (uint32_t{yr[2 * i]} << 8) | (uint32_t{v[i]} << 16) |
                             (uint32_t{yr[2 * i + 1]} << 24));
  }
}

void IpPlanar_Copy_420_To_CbYCrY8(void* dst, int dstPitch, const void* luma, int lumaPitch,
                                  const void* cb, int cbPitch, const void* cr, int crPitch,
                                  int width, int height) {
  // The primitive expects its planes as Y, Cr, Cb, while the parameters arrive as Cb before Cr.
  // Pointers and steps must be reordered together, or the colours would be exchanged or a plane
  // read with the wrong pitch.
  const Ipp8u* planes[3] = {B(luma), B(cr), B(cb)};
  const int steps[3] = {lumaPitch, crPitch, cbPitch};
  ippiYCrCb420ToCbYCr422_8u_P3C2R(planes, steps, B(dst), dstPitch, IppiSize{width, height});
}

void IpPlanar_Copy_420_To_YCbYCr8(void* dst, int dstPitch, const void* luma, int lumaPitch,
                                  const void* cb, int cbPitch, const void* cr, int crPitch,
                                  int width, int height) {
  // The same Y, Cr, Cb plane order as in the CbYCrY8 form. Only the packed output differs, with
  // luma in the first byte of each pair.
  const Ipp8u* planes[3] = {B(luma), B(cr), B(cb)};
  const int steps[3] = {lumaPitch, crPitch, cbPitch};
  ippiYCrCb420ToYCbCr422_8u_P3C2R(planes, steps, B(dst), dstPitch, IppiSize{width, height});
}
