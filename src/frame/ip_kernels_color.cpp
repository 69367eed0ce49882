// Colour-space conversion kernels. The per-pixel arithmetic is the vector
// primitives'; these kernels choose the standard by height, reorder bytes
// for the BT.709 entries and put the range changes around them, one row at
// a time so the intermediate stays in cache.
#include "frame/ip_kernels_color.h"

#include <algorithm>
#include <cstring>

#include "frame/ip_color_rows.h"
#include "frame/ip_kernels_copy.h"
#include "frame/ip_rows.h"
#include "ipp/ipp_color.h"
#include "ipp/ipp_layout.h"

using ip_detail::Scratch;
using std::uint8_t;

namespace {

// Converts pictures between 4:2:2 Y'CbCr, v210, RGB and Lab, and changes RGB range and gamma. Most
// public kernels only fix a byte order and a Standard; a shared frame function then rejects empty
// sizes, takes scratch for one row and has a walker call a row function per line. On that path
// BT.601 rows go straight from source to destination, while BT.709 rows pass through the scratch
// for a range change. The float RGB-to-v210 code is a separate path that uses BT.601 at any
// height. Scratch belongs to one call and is overwritten by each row, so the rows of a call must
// run one after another.
enum class Standard { k601, k709 };

// The frame conversions switch to BT.709 above standard definition.
Standard ByHeight(int height) { return height <= 576 ? Standard::k601 : Standard::k709; }

// A region one row high. The primitives never have to step to a second row, which is why the row
// functions can pass 0 for both pitches.
constexpr IppiSize Line(int width) { return IppiSize{width, 1}; }

// Studio-range bytes to full range and back, with the range tables' own
// integer arithmetic (truncating), written so it vectorises: every byte of
// the run first, as bytes whatever their place in the pixel, then the
// fourth byte of each pixel put back from the source a word at a time.
// (Choosing per byte by its place costs the loop more than the arithmetic.)
QOR_INTEGER_CLONES void ExpandBytes(uint8_t* __restrict d, const uint8_t* __restrict s, int n) {
  // (v - 16) x 255 / 219, truncated, is (8 (v - 16) x 9539) >> 16 for every
  // v - 16 up to 239: one high-half multiply on 16-bit lanes.
  for (int i = 0; i < n; ++i) {
    const std::uint16_t v = s[i];
    // Inputs at or below 16 become 0 here, before the subtraction could wrap round in the unsigned
    // type.
    const std::uint16_t above = v > 16 ? static_cast<std::uint16_t>(v - 16) : 0;
    // The largest value is 8 x 239 = 1912, so the shift cannot overflow the 16-bit lane.
    const std::uint16_t eight = static_cast<std::uint16_t>(above << 3);
    // Traced for v = 126: above is 110, eight is 880, and 880 x 9539 >> 16 gives 128. For v = 235
    // the product is just over 255 x 65536, so white lands exactly on 255.
    const std::uint16_t e = static_cast<std::uint16_t>(
        (std::uint32_t(eight) * std::uint32_t(std::uint16_t(9539))) >> 16);
    // Inputs above 235 overshoot: v = 255 gives 278 before the clamp. Without it the cast would
    // wrap to 22 and turn the brightest pixels dark.
    d[i] = static_cast<uint8_t>(e > 255 ? 255 : e);
  }
}

// Maps 0..255 onto 16..235, truncating. ExpandBytes does not undo it exactly, because both
// directions round down: 128 compresses to 125, which expands to 126. Repeated round trips can
// therefore darken a picture slightly.
QOR_INTEGER_CLONES void CompressBytes(uint8_t* __restrict d, const uint8_t* __restrict s, int n) {
  for (int i = 0; i < n; ++i) {
    const std::uint16_t v = s[i];
    // The product peaks at 219 x 255 = 55845, which still fits in 16 bits, so the narrowing cast
    // loses nothing. Input 255 gives 16 + 219 = 235, so no clamp is needed.
    d[i] = static_cast<uint8_t>(16 + static_cast<std::uint16_t>(219u * v) / 255u);
  }
}

// The fourth byte of each 4-byte pixel from s.
QOR_INTEGER_CLONES void KeepFourth(uint8_t* __restrict d, const uint8_t* __restrict s, int width) {
  // The masks pick the byte at offset 3 on a little-endian machine. The colour bytes already in d
  // are kept, so this has to run after the range arithmetic has written them.
  for (int i = 0; i < width; ++i)
    ip_detail::Store32(d + 4 * i, (ip_detail::Load32(d + 4 * i) & 0x00FFFFFFu) |
                                      (ip_detail::Load32(s + 4 * i) & 0xFF000000u));
}

// A run a stretch at a time, so that in place (d == s) the source's fourth
// bytes wait in a copy that stays in the first-level cache.
template <void (*kBytes)(uint8_t* __restrict, const uint8_t* __restrict, int)>
void RangeRun(uint8_t* d, const uint8_t* s, int width) {
  // Counted in pixels, so the copy below takes 1024 bytes of stack whatever the row width.
  constexpr int kStretch = 256;
  alignas(64) uint8_t in[4 * kStretch];
  for (int x = 0; x < width; x += kStretch) {
    // The last stretch may be shorter: a 600-pixel row runs as 256, 256 and 88.
    const int w = std::min(kStretch, width - x);
    const uint8_t* from = s + 4 * std::ptrdiff_t(x);
    // Only exact equality is detected. Buffers that overlap at an offset would break the
    // __restrict promise of the byte functions, so callers must pass either the same pointer or
    // separate rows.
    if (d == s) {
      std::memcpy(in, from, 4 * std::size_t(w));
      from = in;
    }
    // This overwrites the fourth bytes as well, so KeepFourth must come second and must read from
    // the untouched source or its copy, never from d.
    kBytes(d + 4 * std::ptrdiff_t(x), from, 4 * w);
    KeepFourth(d + 4 * std::ptrdiff_t(x), from, w);
  }
}

void ExpandRun(uint8_t* d, const uint8_t* s, int width) { RangeRun<ExpandBytes>(d, s, width); }
void CompressRun(uint8_t* d, const uint8_t* s, int width) { RangeRun<CompressBytes>(d, s, width); }

// Bytes of row scratch RowToBgra takes: the byte-swapped line, then the
// studio-range pixels.
constexpr int RowScratchBytes(int width) { return 6 * width + 4; }

// One row of 4:2:2 (Cb first or Y first) to full-range BGRA. The BT.709
// entry works in studio range: its pixels go to the scratch and are
// expanded from there.
void RowToBgra(uint8_t* d, const uint8_t* s, int width, bool cbFirst, Standard standard,
               uint8_t* scratch) {
  // The BT.601 entries write full-range pixels directly, so this branch never touches the scratch.
  if (standard == Standard::k601) {
    if (cbFirst) {
      ippiCbYCr422ToBGR_8u_C2C4R(s, 0, d, 0, Line(width), 255);
    } else {
      ippiYCbCr422ToBGR_8u_C2C4R(s, 0, d, 0, Line(width), 255);
    }
    return;
  }
  // The BT.709 decoder is called with Cb-first input only. Y-first rows are byte-swapped into the
  // start of the scratch, while Cb-first rows are read where they lie.
  const uint8_t* c = s;
  if (!cbFirst) {
    IpFrame_Copy_YCbYCr8_To_CbYCrY8(scratch, 0, s, 0, width, 1);
    c = scratch;
  }
  // The studio pixels start after the 2 x width + 4 bytes set aside for the swapped line, so
  // decoding cannot overwrite its own input. For width 1920 they start at byte 3844 of 11524. Keep
  // this offset in step with RowScratchBytes.
  uint8_t* studio = scratch + 2 * width + 4;
  // The fill of 255 matters beyond opacity: the range step below runs over the fourth byte too,
  // and 255 clamps back to 255, whereas a lower fill could be changed by it.
  ippiCbYCr422ToBGR_709HDTV_8u_C2C4R(c, 0, studio, 0, Line(width), 255);
  // The fourth byte, 255, is one the expansion keeps: every byte of the
  // row goes through it.
  ExpandBytes(d, studio, 4 * width);
}

// One row of full-range BGRA to 4:2:2; scratch holds 4 x width bytes for
// the BT.709 range compression.
void BgraRowTo422(uint8_t* d, const uint8_t* s, int width, bool cbFirst, Standard standard,
                  uint8_t* scratch) {
  // As in RowToBgra, the BT.601 entries take full-range pixels as they are and leave the scratch
  // alone.
  if (standard == Standard::k601) {
    if (cbFirst) {
      ippiBGRToCbYCr422_8u_AC4C2R(s, 0, d, 0, Line(width));
    } else {
      ippiBGRToYCbCr422_8u_AC4C2R(s, 0, d, 0, Line(width));
    }
    return;
  }
  // The encoder ignores the fourth byte: every byte of the row goes
  // through the compression.
  CompressBytes(scratch, s, 4 * width);
  // Reads the compressed copy in the scratch, so the caller's source row is only ever read.
  ippiBGRToCbYCr422_709HDTV_8u_AC4C2R(scratch, 0, d, 0, Line(width));
  // The encoder has produced Cb first. Exchanging the two bytes of each pair is its own inverse,
  // so the same kernel also turns CbYCrY into YCbYCr, here in place on the finished row.
  if (!cbFirst) IpFrame_Copy_YCbYCr8_To_CbYCrY8(d, 0, d, 0, width, 1);
}

void Frame422ToBgraIn(void* dst, int dstPitch, const void* src, int srcPitch, int width, int height,
                      bool cbFirst, Standard standard) {
  // An empty or negative size returns before any buffer is requested, leaving dst as it was.
  if (width <= 0 || height <= 0) return;
  // One row's worth is enough for a frame of any height, since a row is finished before the next
  // one reuses the buffer.
  Scratch scratch(RowScratchBytes(width), 1);
  // If the buffer could not be had, the function returns with dst unwritten; the void result gives
  // the caller no sign of it.
  if (!scratch) return;
  ip_detail::WalkGiven(dst, dstPitch, src, srcPitch, height, [&](uint8_t* d, const uint8_t* s) {
    RowToBgra(d, s, width, cbFirst, standard, scratch.get());
  });
}

void FrameBgraTo422(void* dst, int dstPitch, const void* src, int srcPitch, int width, int height,
                    bool cbFirst, Standard standard) {
  if (width <= 0 || height <= 0) return;
  // Four bytes per pixel, the size of one compressed BGRA row. It is taken for BT.601 as well,
  // though only the BT.709 branch writes to it.
  Scratch scratch(4 * width, 1);
  if (!scratch) return;
  ip_detail::WalkGiven(dst, dstPitch, src, srcPitch, height, [&](uint8_t* d, const uint8_t* s) {
    BgraRowTo422(d, s, width, cbFirst, standard, scratch.get());
  });
}

// v210 rows are unpacked to 8-bit 4:2:2 first, every pixel of the row.
void FrameV210ToBgraIn(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                       int height, Standard standard) {
  if (width <= 0 || height <= 0) return;
  // Two buffers are needed: RowToBgra reads the unpacked row as its source while it writes the
  // byte-swapped line and the studio pixels to its scratch, so they must not overlap.
  Scratch unpacked(2 * width + 4, 1), swapped(RowScratchBytes(width), 1);
  if (!unpacked || !swapped) return;
  ip_detail::WalkCopy(dst, dstPitch, src, srcPitch, height,
                      [&](uint8_t* d, int, const uint8_t* s, int) {
                        IpScan_Copy_v210_To_YCbYCr8(unpacked.get(), 0, s, 0, width);
                        // The unpacked row is Y first, hence false; under BT.709 it is swapped
                        // once more inside RowToBgra.
                        RowToBgra(d, unpacked.get(), width, false, standard, swapped.get());
                      });
}

// Both pitches must cover a full row. Negative pitches fail as well, so kernels that use this test
// do not accept bottom-up frames described that way.
bool PitchesHold(int dstPitch, int srcPitch, int width, int dstBytes, int srcBytes) {
  return dstPitch >= dstBytes * width && srcPitch >= srcBytes * width;
}

// 16-bit BGRA (or ARGB) rows narrowed into a BGRA8 row, then encoded.
void Frame16To422(void* dst, int dstPitch, const void* src, int srcPitch, int width, int height,
                  IpFrameCopyFn narrow) {
  // The pitch test also turns away negative destination pitches. It runs ahead of the allocations,
  // so a rejected call costs nothing.
  if (width <= 0 || height <= 0 || dstPitch < 2 * width) return;
  Scratch bgra(4 * width, 1), scratch(4 * width, 1);
  if (!bgra || !scratch) return;
  // Chosen once from the frame height; inside the walk narrow sees a height of 1, which must not
  // decide the standard.
  const Standard standard = ByHeight(height);
  ip_detail::WalkGiven(dst, dstPitch, src, srcPitch, height, [&](uint8_t* d, const uint8_t* s) {
    // Source pixels take 8 bytes and narrowed ones 4. The result needs its own buffer because
    // BgraRowTo422 may compress it into scratch, and those two may not overlap.
    narrow(bgra.get(), 4 * width, s, 8 * width, width, 1);
    BgraRowTo422(d, bgra.get(), width, true, standard, scratch.get());
  });
}

// ---- RGB to v210 arithmetic ------------------------------------------------

inline std::uint32_t Code10(float v) {
  // Codes 0-3 and 1020-1023 are reserved for timing words.
  const float c = std::clamp(v + 0.5f, 4.0f, 1019.0f);
  // The half added above makes this truncation round to nearest: 503.7 becomes 504.2 and then 504.
  // The clamp also keeps the result within 10 bits, which the packing relies on.
  return static_cast<std::uint32_t>(c);
}

// BT.601 with legal levels: luma 64..940, chroma 512 +- 448, chroma of each
// pixel pair from the pair's mean.
struct V210Pixel {
  // Channel values stay on the 0..255 scale of the source bytes; scaling to 10-bit codes happens
  // in Luma10 and Chroma10.
  float r, g, b;
};

// The weights sum to 1, so a grey pixel keeps its value: black gives 64, white gives 64 + 876 =
// 940, and grey 128 gives 503.7, rounded to 504.
inline std::uint32_t Luma10(const V210Pixel& p) {
  constexpr float kr = 0.299f, kg = 0.587f, kb = 0.114f;
  return Code10(64.0f + (kr * p.r + kg * p.g + kb * p.b) * (876.0f / 255.0f));
}

// Averages the two pixels in RGB first, then forms the colour differences once for the pair. A
// grey pair has no difference and gives 512 for both codes.
inline void Chroma10(const V210Pixel& a, const V210Pixel& b, std::uint32_t& cb, std::uint32_t& cr) {
  constexpr float kr = 0.299f, kg = 0.587f, kb = 0.114f;
  const float r = 0.5f * (a.r + b.r), g = 0.5f * (a.g + b.g), bl = 0.5f * (a.b + b.b);
  const float y = kr * r + kg * g + kb * bl;
  // Dividing by 2 x (1 - kb) brings the blue difference to +-127.5. For a pure blue pair, 255 -
  // 0.114 x 255 = 225.93, over 1.772 is 127.5, and times 896 / 255 is 448, giving code 960.
  cb = Code10(512.0f + (bl - y) / (2 * (1 - kb)) * (896.0f / 255.0f));
  cr = Code10(512.0f + (r - y) / (2 * (1 - kr)) * (896.0f / 255.0f));
}

// One group of six pixels; pixel k is read at s + at(k) x size.
template <typename At>
__attribute__((always_inline)) inline void RgbToV210Group(uint8_t* d, const uint8_t* s, At at,
                                                          int red, int blue, int green, int size) {
  V210Pixel p[6];
  for (int k = 0; k < 6; ++k) {
    // The position comes from the callable, which lets the same code serve full groups and a
    // part-group whose positions repeat.
    const uint8_t* q = s + static_cast<std::ptrdiff_t>(at(k)) * size;
    // Offsets arrive in the order red, blue, green, but the struct is filled as red, green, blue.
    // Mixing up the two orders would swap colours without any compile error.
    p[k] = {static_cast<float>(q[red]), static_cast<float>(q[green]), static_cast<float>(q[blue])};
  }
  std::uint32_t y[6], cb[3], cr[3];
  for (int k = 0; k < 6; ++k) y[k] = Luma10(p[k]);
  for (int k = 0; k < 3; ++k) Chroma10(p[2 * k], p[2 * k + 1], cb[k], cr[k]);
  // Puts three codes in one word, the first in the lowest 10 bits, with the top two bits zero. No
  // masking is done, so it depends on Code10 never exceeding 1019. Black packs as 512, 64, 512,
  // which is 0x20010200.
  const auto pack = [](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return a | b << 10 | c << 20;
  };
  // The four words carry 12 codes in the order Cb Y Cr Y, with one chroma pair per two pixels, so
  // six pixels take 16 bytes. The order is fixed by the v210 layout.
  ip_detail::Store32(d, pack(cb[0], y[0], cr[0]));
  ip_detail::Store32(d + 4, pack(y[1], cb[1], y[2]));
  ip_detail::Store32(d + 8, pack(cr[1], y[3], cb[2]));
  ip_detail::Store32(d + 12, pack(y[4], cr[2], y[5]));
}

// Every pixel of the row is packed: a last part-group is written whole
// (a v210 row always holds it), its missing pixels repeating the last one.
__attribute__((always_inline)) inline void RgbToV210Row(uint8_t* d, const uint8_t* s, int width,
                                                        int red, int blue, int green, int size) {
  // The destination must hold 16 bytes for each started group: 8 pixels need 32 bytes, not a
  // proportional share.
  const int groups = width / 6;
  for (int g = 0; g < groups; ++g)
    RgbToV210Group(
        d + 16 * g, s, [g](int k) { return 6 * g + k; }, red, blue, green, size);
  // For width 8 the second group reads pixels 6, 7, 7, 7, 7, 7, so nothing beyond the source row
  // is read. A width of 0 skips both the loop and this branch.
  if (width > 6 * groups) {
    const int last = width - 1;
    RgbToV210Group(
        d + 16 * groups, s, [groups, last](int k) { return std::min(6 * groups + k, last); }, red,
        blue, green, size);
  }
}

void LabToBgr3(uint8_t* bgr3, const uint8_t* lab, int width) {
  ippiLabToBGR_8u_C3R(lab, 0, bgr3, 0, Line(width));
}

}  // namespace

void ip_detail::Frame422ToBgra(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                               int height, bool cbFirst, bool bt709) {
  Frame422ToBgraIn(dst, dstPitch, src, srcPitch, width, height, cbFirst,
                   bt709 ? Standard::k709 : Standard::k601);
}

// Does a single row in scratch owned by the caller. For BT.709 it must hold 6 x width + 4 bytes,
// as RowScratchBytes works out; for BT.601 it is not used. Neither width nor pointers are checked
// here.
void ip_detail::Row422ToBgra(void* dst, const void* src, int width, bool cbFirst, bool bt709,
                             void* scratch) {
  RowToBgra(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), width, cbFirst,
            bt709 ? Standard::k709 : Standard::k601, static_cast<uint8_t*>(scratch));
}

void ip_detail::FrameV210ToBgra(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height, bool bt709) {
  FrameV210ToBgraIn(dst, dstPitch, src, srcPitch, width, height,
                    bt709 ? Standard::k709 : Standard::k601);
}

// ---- Y'CbCr to RGB ---------------------------------------------------------

void IpFrame_Copy_YCbYCr8_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch,
                                   int width, int height) {
  // The standard follows the height passed in, not that of the picture it belongs to. A 1080-line
  // frame converted in bands of 540 lines would be decoded as BT.601; callers that split frames
  // need the variant with a fixed standard.
  Frame422ToBgraIn(dst, dstPitch, src, srcPitch, width, height, false, ByHeight(height));
}
void IpFrame_Copy_YCbYCr8_To_BGRA8_601(void* dst, int dstPitch, const void* src, int srcPitch,
                                       int width, int height) {
  Frame422ToBgraIn(dst, dstPitch, src, srcPitch, width, height, false, Standard::k601);
}
void IpFrame_Copy_YCbYCr8_To_BGRA8_709(void* dst, int dstPitch, const void* src, int srcPitch,
                                       int width, int height) {
  Frame422ToBgraIn(dst, dstPitch, src, srcPitch, width, height, false, Standard::k709);
}
void IpFrame_Copy_CbYCrY8_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch,
                                   int width, int height) {
  Frame422ToBgraIn(dst, dstPitch, src, srcPitch, width, height, true, ByHeight(height));
}
void IpFrame_Copy_CbYCrY8_To_BGRA8_601(void* dst, int dstPitch, const void* src, int srcPitch,
                                       int width, int height) {
  Frame422ToBgraIn(dst, dstPitch, src, srcPitch, width, height, true, Standard::k601);
}
void IpFrame_Copy_CbYCrY8_To_BGRA8_709(void* dst, int dstPitch, const void* src, int srcPitch,
                                       int width, int height) {
  Frame422ToBgraIn(dst, dstPitch, src, srcPitch, width, height, true, Standard::k709);
}

void IpFrame_Copy_YCbYCr8_To_RGBA8(void* dst, int dstPitch, const void* src, int srcPitch,
                                   int width, int height) {
  if (width <= 0 || height <= 0) return;
  Scratch rgb(3 * width, 1);
  if (!rgb) return;
  // Red, green and blue keep their places. Entry 3 names no channel of the three-channel source,
  // so that byte receives the fill value 255.
  static const int kOrder[4] = {0, 1, 2, 3};
  ip_detail::WalkGiven(dst, dstPitch, src, srcPitch, height, [&](uint8_t* d, const uint8_t* s) {
    // The same decoder is used at every height, with no switch to BT.709 as in the BGRA kernels.
    ippiYCbCr422ToRGB_8u_C2C3R(s, 0, rgb.get(), 0, Line(width));
    ippiSwapChannels_8u_C3C4R(rgb.get(), 0, d, 0, Line(width), kOrder, 255);
  });
}

void IpFrame_Copy_YCbCr8_To_RGB8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                 int height) {
  if (width <= 0 || height <= 0) return;
  // Source and destination have no extra stage between them, so the whole frame goes to the
  // primitive in one call with the caller's pitches. The height does not affect the choice of
  // matrix.
  ippiYCbCr422ToRGB_8u_C2C3R(static_cast<const uint8_t*>(src), srcPitch, static_cast<uint8_t*>(dst),
                             dstPitch, IppiSize{width, height});
}

void IpFrame_Copy_v210_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height) {
  FrameV210ToBgraIn(dst, dstPitch, src, srcPitch, width, height, ByHeight(height));
}
void IpFrame_Copy_v210_To_BGRA8_601(void* dst, int dstPitch, const void* src, int srcPitch,
                                    int width, int height) {
  FrameV210ToBgraIn(dst, dstPitch, src, srcPitch, width, height, Standard::k601);
}
void IpFrame_Copy_v210_To_BGRA8_709(void* dst, int dstPitch, const void* src, int srcPitch,
                                    int width, int height) {
  FrameV210ToBgraIn(dst, dstPitch, src, srcPitch, width, height, Standard::k709);
}

// ---- RGB to Y'CbCr ---------------------------------------------------------

void IpFrame_Copy_BGRA8_To_CbYCrY8(void* dst, int dstPitch, const void* src, int srcPitch,
                                   int width, int height) {
  // Refuses the frame before any work when a pitch cannot hold a row; the variants with a fixed
  // standard go on without this test.
  if (!PitchesHold(dstPitch, srcPitch, width, 2, 4)) return;
  FrameBgraTo422(dst, dstPitch, src, srcPitch, width, height, true, ByHeight(height));
}
void IpFrame_Copy_BGRA8_To_CbYCrY8_601(void* dst, int dstPitch, const void* src, int srcPitch,
                                       int width, int height) {
  FrameBgraTo422(dst, dstPitch, src, srcPitch, width, height, true, Standard::k601);
}
void IpFrame_Copy_BGRA8_To_CbYCrY8_709(void* dst, int dstPitch, const void* src, int srcPitch,
                                       int width, int height) {
  FrameBgraTo422(dst, dstPitch, src, srcPitch, width, height, true, Standard::k709);
}
void IpFrame_Copy_BGRA8_To_YCbYCr8(void* dst, int dstPitch, const void* src, int srcPitch,
                                   int width, int height) {
  if (!PitchesHold(dstPitch, srcPitch, width, 2, 4)) return;
  FrameBgraTo422(dst, dstPitch, src, srcPitch, width, height, false, ByHeight(height));
}
void IpFrame_Copy_BGRA8_To_YCbYCr8_601(void* dst, int dstPitch, const void* src, int srcPitch,
                                       int width, int height) {
  FrameBgraTo422(dst, dstPitch, src, srcPitch, width, height, false, Standard::k601);
}
void IpFrame_Copy_BGRA8_To_YCbYCr8_709(void* dst, int dstPitch, const void* src, int srcPitch,
                                       int width, int height) {
  FrameBgraTo422(dst, dstPitch, src, srcPitch, width, height, false, Standard::k709);
}

void IpFrame_Copy_RGB8_To_CbYCrY8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                  int height) {
  if (width <= 0 || height <= 0) return;
  // Takes three-byte pixels for the whole frame in one call, again without choosing a standard by
  // height.
  ippiRGBToCbYCr422_8u_C3C2R(static_cast<const uint8_t*>(src), srcPitch, static_cast<uint8_t*>(dst),
                             dstPitch, IppiSize{width, height});
}

void IpFrame_Copy_BGRA16_To_CbYCrY8(void* dst, int dstPitch, const void* src, int srcPitch,
                                    int width, int height) {
  Frame16To422(dst, dstPitch, src, srcPitch, width, height, IpFrame_Copy_BGRA16_To_BGRA8);
}

void IpFrame_Copy_ARGB16_To_CbYCrY8(void* dst, int dstPitch, const void* src, int srcPitch,
                                    int width, int height) {
  // The narrowing kernel also reorders ARGB to BGRA, so the encoding step is the same as for
  // BGRA16.
  Frame16To422(dst, dstPitch, src, srcPitch, width, height, IpFrame_Copy_ARGB16_To_BGRA8);
}

void IpFrame_Copy_BGRA8_To_v210(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height) {
  // Only the source pitch is tested here; the destination pitch is handed to the walker as it is.
  if (width <= 0 || height <= 0 || srcPitch < 4 * width) return;
  Scratch yuv(2 * width, 1), scratch(4 * width, 1);
  if (!yuv || !scratch) return;
  const Standard standard = ByHeight(height);
  ip_detail::WalkCopy(dst, dstPitch, src, srcPitch, height,
                      [&](uint8_t* d, int, const uint8_t* s, int) {
                        // Fills yuv with a Y-first 8-bit row, which the next call packs. The
                        // 10-bit codes therefore carry only 8-bit precision, unlike those of
                        // IpScan_Copy_BGRA_To_v210, which computes them directly from the RGB
                        // values.
                        BgraRowTo422(yuv.get(), s, width, false, standard, scratch.get());
                        IpScan_Copy_YCbYCr8_To_v210(d, 0, yuv.get(), 0, width);
                      });
}

// ---- RGB to v210 arithmetic ------------------------------------------------

void IpScan_Copy_RGB_To_v210(void* dst, int, const void* src, int, int width) {
  // The trailing numbers are the offsets of red, blue and green, then the pixel size. The unnamed
  // pitch parameters keep the signature that IpFrame_Copy_Master expects of a line kernel.
  RgbToV210Row(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), width, 0, 2, 1, 3);
}
void IpScan_Copy_RGBA_To_v210(void* dst, int, const void* src, int, int width) {
  RgbToV210Row(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), width, 0, 2, 1, 4);
}
void IpScan_Copy_BGRA_To_v210(void* dst, int, const void* src, int, int width) {
  RgbToV210Row(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), width, 2, 0, 1, 4);
}
// Handles other layouts by offset: ARGB bytes would be red 1, blue 3, green 2, size 4. The values
// are used unchecked, so each offset must lie within the pixel.
void IpScan_Copy_RGB_To_v210_General(void* dst, int, const void* src, int, int width, int red,
                                     int blue, int green, int pixelSize) {
  RgbToV210Row(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), width, red, blue,
               green, pixelSize);
}
void IpFrame_Copy_RGB8_To_v210(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                               int height) {
  IpFrame_Copy_Master(IpScan_Copy_RGB_To_v210, dst, dstPitch, src, srcPitch, width, height);
}
void IpFrame_Copy_RGBA8_To_v210(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height) {
  IpFrame_Copy_Master(IpScan_Copy_RGBA_To_v210, dst, dstPitch, src, srcPitch, width, height);
}

// ---- Range, gamma and Lab --------------------------------------------------

void IpScan_Copy_BGRA8_16To235_To_BGRA8_0To255(void* dst, int, const void* src, int, int width) {
  // dst may equal src, since RangeRun then works from a copy of each stretch.
  ExpandRun(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), width);
}
void IpScan_Copy_BGRA8_0To255_To_BGRA8_16To235(void* dst, int, const void* src, int, int width) {
  CompressRun(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), width);
}
void IpFrame_Copy_BGRA8_16To235_To_BGRA8_0To255(void* dst, int dstPitch, const void* src,
                                                int srcPitch, int width, int height) {
  IpInitializeRgbTable();
  IpFrame_Copy_Master(IpScan_Copy_BGRA8_16To235_To_BGRA8_0To255, dst, dstPitch, src, srcPitch,
                      width, height);
}
void IpFrame_Copy_BGRA8_0To255_To_BGRA8_16To235(void* dst, int dstPitch, const void* src,
                                                int srcPitch, int width, int height) {
  IpInitializeRgbTable();
  IpFrame_Copy_Master(IpScan_Copy_BGRA8_0To255_To_BGRA8_16To235, dst, dstPitch, src, srcPitch,
                      width, height);
}

void IpFrame_Copy_BGRA8_To_BGRA8Gamma(void* dst, int dstPitch, const void* src, int srcPitch,
                                      int width, int height) {
  if (width <= 0 || height <= 0) return;
  auto* s = static_cast<const uint8_t*>(src);
  auto* d = static_cast<uint8_t*>(dst);
  // The in-place primitive takes a single pitch, so srcPitch is used and dstPitch is ignored when
  // both pointers are the same.
  if (s == d) {
    ippiGammaFwd_8u_AC4IR(d, srcPitch, IppiSize{width, height});
  } else {
    ippiGammaFwd_8u_AC4R(s, srcPitch, d, dstPitch, IppiSize{width, height});
  }
}

void IpFrame_Copy_BGRA8Gamma_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch,
                                      int width, int height) {
  if (width <= 0 || height <= 0) return;
  auto* s = static_cast<const uint8_t*>(src);
  auto* d = static_cast<uint8_t*>(dst);
  // Same choice as in the forward direction: equal pointers select the in-place form, which steps
  // by srcPitch alone.
  if (s == d) {
    ippiGammaInv_8u_AC4IR(d, srcPitch, IppiSize{width, height});
  } else {
    ippiGammaInv_8u_AC4R(s, srcPitch, d, dstPitch, IppiSize{width, height});
  }
}

namespace {

// Lab rows to B, G, R in a row scratch, then expanded to four bytes in the
// order given (entry 3 is the 255 fill).
void LabFrame(void* dst, int dstPitch, const void* src, int srcPitch, int width, int height,
              const int (&order)[4]) {
  if (width <= 0 || height <= 0) return;
  Scratch bgr(3 * width, 1);
  if (!bgr) return;
  ip_detail::WalkGiven(dst, dstPitch, src, srcPitch, height, [&](uint8_t* d, const uint8_t* s) {
    // The decoder gives three bytes per pixel, so its output waits in the scratch until the fourth
    // byte is added below.
    LabToBgr3(bgr.get(), s, width);
    ippiSwapChannels_8u_C3C4R(bgr.get(), 0, d, 0, Line(width), order, 255);
  });
}

}  // namespace

void IpFrame_Copy_Lab_To_ARGB8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                               int height) {
  // Each entry names the source channel for that output byte, counted in B, G, R. A pixel of 10,
  // 20, 30 comes out as 255, 30, 20, 10.
  LabFrame(dst, dstPitch, src, srcPitch, width, height, {3, 2, 1, 0});
}

void IpFrame_Copy_Lab_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                               int height) {
  // The identity order with the fill last: 10, 20, 30 becomes 10, 20, 30, 255.
  LabFrame(dst, dstPitch, src, srcPitch, width, height, {0, 1, 2, 3});
}
