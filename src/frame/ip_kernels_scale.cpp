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

// Brings a BGRA8 picture of the destination's size into the destination,
// leaving its fourth bytes as they were.
void PlaceColour(void* dst, int dstPitch, const uint8_t* bgra, int bgraPitch, int width,
                 int height) {
  for (int y = 0; y < height; ++y) {
    uint8_t* d = ip_detail::At(dst, static_cast<std::ptrdiff_t>(y) * dstPitch);
    const uint8_t* s = bgra + static_cast<std::ptrdiff_t>(y) * bgraPitch;
    for (int x = 0; x < width; ++x) {
      d[4 * x] = s[4 * x];
      d[4 * x + 1] = s[4 * x + 1];
      d[4 * x + 2] = s[4 * x + 2];
    }
  }
}

// 8-bit 4:2:2 preview. Shrinking resizes the 4:2:2 picture first and
// converts only the small one (the linear resize and the affine
// conversion commute up to rounding); enlarging converts first.
void Scale422(bool cbFirst, void* dst, int dstPitch, int dstWidth, int dstHeight, const void* src,
              int srcPitch, int srcWidth, int srcHeight) {
  if (!Sizes(dstWidth, dstHeight, srcWidth, srcHeight)) return;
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
