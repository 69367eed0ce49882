// Scaling kernels over the vector primitives' linear resize.
#include "frame/ip_kernels_scale.h"

#include <algorithm>
#include <memory>
#include <new>

#include "frame/ip_color_rows.h"
#include "frame/ip_kernels_copy.h"
#include "frame/ip_rows.h"
#include "ipp/ipp_geometry.h"

using ip_detail::Scratch;
using std::uint8_t;

namespace {

constexpr int kPreviewBt709Above = 288;

bool Sizes(int dstWidth, int dstHeight, int srcWidth, int srcHeight) {
  return dstWidth > 0 && dstHeight > 0 && srcWidth > 0 && srcHeight > 0;
}

// Four-channel resize of the whole source onto the destination size.
void ResizeAC4(void* dst, int dstPitch, int dstWidth, int dstHeight, const void* src, int srcPitch,
               int srcWidth, int srcHeight) {
  if (!Sizes(dstWidth, dstHeight, srcWidth, srcHeight)) return;
  ippiResize_8u_AC4R(static_cast<const uint8_t*>(src), IppiSize{srcWidth, srcHeight}, srcPitch,
                     IppiRect{0, 0, srcWidth, srcHeight}, static_cast<uint8_t*>(dst), dstPitch,
                     IppiSize{dstWidth, dstHeight}, static_cast<double>(dstWidth) / srcWidth,
                     static_cast<double>(dstHeight) / srcHeight, IPPI_INTER_LINEAR);
}

// Every source row through a line kernel into a BGRA8 scratch, then resize.
void ScaleThroughLine(IpScanCopyFn line, void* dst, int dstPitch, int dstWidth, int dstHeight,
                      const void* src, int srcPitch, int srcWidth, int srcHeight) {
  if (!Sizes(dstWidth, dstHeight, srcWidth, srcHeight)) return;
  Scratch bgra(4 * srcWidth, srcHeight);
  if (!bgra) return;
  IpFrame_Copy_Master(line, bgra.get(), bgra.pitch, src, srcPitch, srcWidth, srcHeight);
  ResizeAC4(dst, dstPitch, dstWidth, dstHeight, bgra.get(), bgra.pitch, srcWidth, srcHeight);
}

// One BGRA8 row into the destination's, leaving its fourth bytes as they
// were.
QOR_VECTOR_CLONES void PlaceColourRow(uint8_t* __restrict d, const uint8_t* __restrict s,
                                      int width) {
  for (int x = 0; x < width; ++x)
    ip_detail::Store32(d + 4 * x,
                       (ip_detail::Load32(d + 4 * x) & 0xFF000000u) |
                           (ip_detail::Load32(s + 4 * x) & 0x00FFFFFFu));
}

// Brings a BGRA8 picture of the destination's size into the destination,
// leaving its fourth bytes as they were.
void PlaceColour(void* dst, int dstPitch, const uint8_t* bgra, int bgraPitch, int width,
                 int height) {
  for (int y = 0; y < height; ++y)
    PlaceColourRow(ip_detail::At(dst, static_cast<std::ptrdiff_t>(y) * dstPitch),
                   bgra + static_cast<std::ptrdiff_t>(y) * bgraPitch, width);
}

// Output pair q of a 4:2:2 row halved both ways, from two source rows:
// each sample the rounded mean of the four it stands for, (sum + 2) / 4,
// which is what the linear resize gives at exactly half the size (both
// rows weigh 128/256, both samples of a row 128/256, rounded once at the
// end). Source bytes 8q .. 8q + 7 hold the two pairs behind it; byte j of
// the output takes two of them from each row.
template <bool kCbFirst>
QOR_VECTOR_CLONES void Halve422Row(uint8_t* __restrict out, const uint8_t* __restrict a,
                                   const uint8_t* __restrict b, int pairs) {
  // Luma from the pixels, chroma from the pairs: Y Cb Y Cr, or Cb Y Cr Y.
  static constexpr int kAt[2][4][2] = {{{0, 2}, {1, 5}, {4, 6}, {3, 7}},
                                       {{0, 4}, {1, 3}, {2, 6}, {5, 7}}};
  constexpr int o = kCbFirst ? 1 : 0;
  for (int q = 0; q < pairs; ++q)
    for (int j = 0; j < 4; ++j) {
      const unsigned sum = unsigned(a[8 * q + kAt[o][j][0]]) + a[8 * q + kAt[o][j][1]] +
                           b[8 * q + kAt[o][j][0]] + b[8 * q + kAt[o][j][1]];
      out[4 * q + j] = static_cast<uint8_t>((sum + 2) >> 2);
    }
}

// The preview at exactly half the size both ways, a row at a time: rows
// 2y and 2y + 1 of the source (rowOf gives a source row as 8-bit 4:2:2,
// in the second argument's slot) make destination row y, converted and
// placed as the whole-frame path places it.
template <typename RowOf>
bool HalvePreview(bool cbFirst, void* dst, int dstPitch, int dstWidth, int dstHeight,
                  int srcHeight, RowOf rowOf) {
  Scratch small(2 * dstWidth + 4, 1), bgra(4 * dstWidth, 1), swapped(6 * dstWidth + 4, 1);
  if (!small || !bgra || !swapped) return false;
  const bool bt709 = srcHeight > kPreviewBt709Above;
  for (int y = 0; y < dstHeight; ++y) {
    const uint8_t* a = rowOf(2 * y, 0);
    const uint8_t* b = rowOf(2 * y + 1, 1);
    (cbFirst ? Halve422Row<true> : Halve422Row<false>)(small.get(), a, b, dstWidth / 2);
    ip_detail::Row422ToBgra(bgra.get(), small.get(), dstWidth, cbFirst, bt709, swapped.get());
    PlaceColourRow(ip_detail::At(dst, static_cast<std::ptrdiff_t>(y) * dstPitch), bgra.get(),
                   dstWidth);
  }
  return true;
}

// Whether a preview is exactly half the source both ways, in whole pairs.
bool ExactHalf(int dstWidth, int dstHeight, int srcWidth, int srcHeight) {
  return dstWidth >= 2 && dstWidth % 2 == 0 && 2 * dstWidth == srcWidth &&
         2 * dstHeight == srcHeight;
}

// 8-bit 4:2:2 preview. Shrinking resizes the 4:2:2 picture first and
// converts only the small one (the linear resize and the affine
// conversion commute up to rounding); enlarging converts first.
void Scale422(bool cbFirst, void* dst, int dstPitch, int dstWidth, int dstHeight, const void* src,
              int srcPitch, int srcWidth, int srcHeight) {
  if (!Sizes(dstWidth, dstHeight, srcWidth, srcHeight)) return;
  if (ExactHalf(dstWidth, dstHeight, srcWidth, srcHeight) &&
      HalvePreview(cbFirst, dst, dstPitch, dstWidth, dstHeight, srcHeight, [&](int row, int) {
        return ip_detail::At(src, static_cast<std::ptrdiff_t>(row) * srcPitch);
      }))
    return;
  const bool bt709 = srcHeight > kPreviewBt709Above;
  const int evenSrc = srcWidth / 2 * 2;
  if (dstWidth <= srcWidth && dstHeight <= srcHeight && evenSrc >= 2) {
    const int evenDst = std::max(2, (dstWidth + 1) / 2 * 2);
    Scratch small(2 * evenDst, dstHeight), bgra(4 * evenDst, dstHeight);
    if (!small || !bgra) return;
    const auto resize = cbFirst ? ippiResizeCbYCr422_8u_C2R : ippiResizeYUV422_8u_C2R;
    resize(static_cast<const uint8_t*>(src), IppiSize{evenSrc, srcHeight}, srcPitch,
           IppiRect{0, 0, evenSrc, srcHeight}, small.get(), small.pitch,
           IppiSize{evenDst, dstHeight}, static_cast<double>(dstWidth) / srcWidth,
           static_cast<double>(dstHeight) / srcHeight, IPPI_INTER_LINEAR);
    ip_detail::Frame422ToBgra(bgra.get(), bgra.pitch, small.get(), small.pitch, evenDst, dstHeight,
                              cbFirst, bt709);
    PlaceColour(dst, dstPitch, bgra.get(), bgra.pitch, dstWidth, dstHeight);
    return;
  }
  Scratch bgra(4 * srcWidth, srcHeight);
  if (!bgra) return;
  ip_detail::Frame422ToBgra(bgra.get(), bgra.pitch, src, srcPitch, srcWidth, srcHeight, cbFirst,
                            bt709);
  ResizeAC4(dst, dstPitch, dstWidth, dstHeight, bgra.get(), bgra.pitch, srcWidth, srcHeight);
}

}  // namespace

void IpFrame_Scale_BGRA8_To_BGRA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                  const void* src, int srcPitch, int srcWidth, int srcHeight) {
  ResizeAC4(dst, dstPitch, dstWidth, dstHeight, src, srcPitch, srcWidth, srcHeight);
}
void IpFrame_Scale_BGRX8_To_BGRX8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                  const void* src, int srcPitch, int srcWidth, int srcHeight) {
  ResizeAC4(dst, dstPitch, dstWidth, dstHeight, src, srcPitch, srcWidth, srcHeight);
}
void IpFrame_Scale_RGBA8_To_RGBA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                  const void* src, int srcPitch, int srcWidth, int srcHeight) {
  ResizeAC4(dst, dstPitch, dstWidth, dstHeight, src, srcPitch, srcWidth, srcHeight);
}
void IpFrame_Scale_8888_To_8888Master(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                      const void* src, int srcPitch, int srcWidth, int srcHeight,
                                      int) {
  ResizeAC4(dst, dstPitch, dstWidth, dstHeight, src, srcPitch, srcWidth, srcHeight);
}

void IpFrame_Scale_RGB10_To_BGRA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                  const void* src, int srcPitch, int srcWidth, int srcHeight) {
  ScaleThroughLine(IpScan_Copy_RGB10_To_BGRA8, dst, dstPitch, dstWidth, dstHeight, src, srcPitch,
                   srcWidth, srcHeight);
}
void IpFrame_Scale_DpxBE_To_BGRA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                  const void* src, int srcPitch, int srcWidth, int srcHeight) {
  ScaleThroughLine(IpScan_Copy_DpxBE_To_BGRA8, dst, dstPitch, dstWidth, dstHeight, src, srcPitch,
                   srcWidth, srcHeight);
}
void IpFrame_Scale_DpxLE_To_BGRA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                  const void* src, int srcPitch, int srcWidth, int srcHeight) {
  ScaleThroughLine(IpScan_Copy_DpxLE_To_BGRA8, dst, dstPitch, dstWidth, dstHeight, src, srcPitch,
                   srcWidth, srcHeight);
}
void IpFrame_Scale_BGRX32f_To_BGRA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                    const void* src, int srcPitch, int srcWidth, int srcHeight) {
  ScaleThroughLine(IpScan_Copy_BGRX32f_To_BGRA8, dst, dstPitch, dstWidth, dstHeight, src, srcPitch,
                   srcWidth, srcHeight);
}

void IpFrame_Scale_YCbYCr8_To_BGRA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                    const void* src, int srcPitch, int srcWidth, int srcHeight) {
  Scale422(false, dst, dstPitch, dstWidth, dstHeight, src, srcPitch, srcWidth, srcHeight);
}
void IpFrame_Scale_CbYCrY8_To_BGRA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                    const void* src, int srcPitch, int srcWidth, int srcHeight) {
  Scale422(true, dst, dstPitch, dstWidth, dstHeight, src, srcPitch, srcWidth, srcHeight);
}

void IpFrame_Scale_v210_To_BGRA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                 const void* src, int srcPitch, int srcWidth, int srcHeight) {
  // Unpacked to 8-bit 4:2:2 first, every pixel of the row (the last group
  // of a row may be partly used).
  if (!Sizes(dstWidth, dstHeight, srcWidth, srcHeight)) return;
  if (ExactHalf(dstWidth, dstHeight, srcWidth, srcHeight)) {
    // Two source rows at a time, unpacked as the whole-frame path unpacks
    // them (its walk: with the flip switch off, rows in memory order).
    Scratch rows(2 * srcWidth + 4, 2);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    int pitch = srcPitch;
    if (!gbHonorFlip.load(std::memory_order_relaxed)) ip_detail::MakePositive(s, pitch, srcHeight);
    if (rows && HalvePreview(false, dst, dstPitch, dstWidth, dstHeight, srcHeight,
                             [&](int row, int slot) {
                               uint8_t* out = rows.get() + slot * rows.pitch;
                               IpScan_Copy_v210_To_YCbYCr8(
                                   out, 0, s + static_cast<std::ptrdiff_t>(row) * pitch, 0,
                                   srcWidth);
                               return static_cast<const uint8_t*>(out);
                             }))
      return;
  }
  Scratch yuv(2 * srcWidth + 4, srcHeight);
  if (!yuv) return;
  IpFrame_Copy_Master(IpScan_Copy_v210_To_YCbYCr8, yuv.get(), yuv.pitch, src, srcPitch, srcWidth,
                      srcHeight);
  Scale422(false, dst, dstPitch, dstWidth, dstHeight, yuv.get(), yuv.pitch, srcWidth, srcHeight);
}

void IpFrame_Scale_RGB8_To_RGB8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                const void* src, int srcPitch, int srcWidth, int srcHeight) {
  if (!Sizes(dstWidth, dstHeight, srcWidth, srcHeight)) return;
  ippiResize_8u_C3R(static_cast<const uint8_t*>(src), IppiSize{srcWidth, srcHeight}, srcPitch,
                    IppiRect{0, 0, srcWidth, srcHeight}, static_cast<uint8_t*>(dst), dstPitch,
                    IppiSize{dstWidth, dstHeight}, static_cast<double>(dstWidth) / srcWidth,
                    static_cast<double>(dstHeight) / srcHeight, IPPI_INTER_LINEAR);
}

void IpFrame_Scale_YCbCr8_To_YCbCr8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                    const void* src, int srcPitch, int srcWidth, int srcHeight) {
  if (!Sizes(dstWidth, dstHeight, srcWidth, srcHeight)) return;
  ippiResizeYUV422_8u_C2R(static_cast<const uint8_t*>(src), IppiSize{srcWidth, srcHeight}, srcPitch,
                          IppiRect{0, 0, srcWidth, srcHeight}, static_cast<uint8_t*>(dst), dstPitch,
                          IppiSize{dstWidth, dstHeight}, static_cast<double>(dstWidth) / srcWidth,
                          static_cast<double>(dstHeight) / srcHeight, IPPI_INTER_LINEAR);
}

void IpFrame_Resize_BGRA8_To_BGRA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                   int dstRegionX, int dstRegionY, int dstRegionWidth,
                                   int dstRegionHeight, const void* src, int srcPitch, int srcWidth,
                                   int srcHeight, int srcRegionX, int srcRegionY,
                                   int srcRegionWidth, int srcRegionHeight, double xFactor,
                                   double yFactor, double xShift, double yShift, void* workBuffer) {
  if (!Sizes(dstWidth, dstHeight, srcWidth, srcHeight)) return;
  const IppiRect srcRoi{srcRegionX, srcRegionY, srcRegionWidth, srcRegionHeight};
  // The destination region is kept inside the destination picture.
  const int x0 = std::max(dstRegionX, 0), y0 = std::max(dstRegionY, 0);
  const int x1 = std::min(dstRegionX + dstRegionWidth, dstWidth);
  const int y1 = std::min(dstRegionY + dstRegionHeight, dstHeight);
  if (x1 <= x0 || y1 <= y0) return;
  const IppiRect dstRoi{x0, y0, x1 - x0, y1 - y0};
  std::unique_ptr<std::uint8_t[]> owned;
  auto* work = static_cast<std::uint8_t*>(workBuffer);
  if (!work) {
    int size = 0;
    if (ippiResizeGetBufSize(srcRoi, dstRoi, 4, IPPI_INTER_LINEAR, &size) != ippStsNoErr) return;
    owned.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
    if (!owned) return;
    work = owned.get();
  }
  ippiResizeSqrPixel_8u_AC4R(static_cast<const uint8_t*>(src), IppiSize{srcWidth, srcHeight},
                             srcPitch, srcRoi, static_cast<uint8_t*>(dst), dstPitch, dstRoi,
                             xFactor, yFactor, xShift, yShift, IPPI_INTER_LINEAR, work);
}
