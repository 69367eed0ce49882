#pragma once
// Colour-space conversion kernels between 8- or 10-bit 4:2:2 Y'CbCr
// (YCbYCr8, CbYCrY8, v210) and RGB, full <-> studio range RGB, gamma and
// Lab. Kernels without 601 or 709 in their names use BT.601 for frames of
// up to 576 lines and BT.709 above. Every Y'CbCr source decodes to
// full-range RGB; every RGB source is taken as full range.
#include "frame/ip_kernels.h"

// ---- Y'CbCr to RGB: (dst, dstPitch, src, srcPitch, width, height) ---------
// Rows are walked in display order with the signed pitches as given, except
// the v210 kernels, which walk like IpFrame_Copy_Master. Alpha is 255.
void IpFrame_Copy_YCbYCr8_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch,
                                   int width, int height);
void IpFrame_Copy_YCbYCr8_To_BGRA8_601(void* dst, int dstPitch, const void* src, int srcPitch,
                                       int width, int height);
void IpFrame_Copy_YCbYCr8_To_BGRA8_709(void* dst, int dstPitch, const void* src, int srcPitch,
                                       int width, int height);
void IpFrame_Copy_YCbYCr8_To_RGBA8(void* dst, int dstPitch, const void* src, int srcPitch,
                                   int width, int height);
void IpFrame_Copy_YCbCr8_To_RGB8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                 int height);
void IpFrame_Copy_CbYCrY8_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch,
                                   int width, int height);
void IpFrame_Copy_CbYCrY8_To_BGRA8_601(void* dst, int dstPitch, const void* src, int srcPitch,
                                       int width, int height);
void IpFrame_Copy_CbYCrY8_To_BGRA8_709(void* dst, int dstPitch, const void* src, int srcPitch,
                                       int width, int height);
// Whole groups of six pixels only, as the v210 unpacking.
void IpFrame_Copy_v210_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height);
void IpFrame_Copy_v210_To_BGRA8_601(void* dst, int dstPitch, const void* src, int srcPitch,
                                    int width, int height);
void IpFrame_Copy_v210_To_BGRA8_709(void* dst, int dstPitch, const void* src, int srcPitch,
                                    int width, int height);

// ---- RGB to Y'CbCr (video range; chroma is the mean of each pixel pair) ---
// The BGRA8 kernels without a standard in their name write nothing when the
// destination pitch is below 2 x width or the source pitch below 4 x width.
void IpFrame_Copy_BGRA8_To_CbYCrY8(void* dst, int dstPitch, const void* src, int srcPitch,
                                   int width, int height);
void IpFrame_Copy_BGRA8_To_CbYCrY8_601(void* dst, int dstPitch, const void* src, int srcPitch,
                                       int width, int height);
void IpFrame_Copy_BGRA8_To_CbYCrY8_709(void* dst, int dstPitch, const void* src, int srcPitch,
                                       int width, int height);
void IpFrame_Copy_BGRA8_To_YCbYCr8(void* dst, int dstPitch, const void* src, int srcPitch,
                                   int width, int height);
void IpFrame_Copy_BGRA8_To_YCbYCr8_601(void* dst, int dstPitch, const void* src, int srcPitch,
                                       int width, int height);
void IpFrame_Copy_BGRA8_To_YCbYCr8_709(void* dst, int dstPitch, const void* src, int srcPitch,
                                       int width, int height);
void IpFrame_Copy_RGB8_To_CbYCrY8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                  int height);
// 16-bit sources narrowed to their top bytes first; the source is only read.
// Nothing is written when the destination pitch is below 2 x width.
void IpFrame_Copy_BGRA16_To_CbYCrY8(void* dst, int dstPitch, const void* src, int srcPitch,
                                    int width, int height);
void IpFrame_Copy_ARGB16_To_CbYCrY8(void* dst, int dstPitch, const void* src, int srcPitch,
                                    int width, int height);
// Through 8-bit 4:2:2 (so black 64, white 940, chroma 512), whole groups.
// Nothing is written when the source pitch is below 4 x width.
void IpFrame_Copy_BGRA8_To_v210(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height);

// ---- RGB to v210 with the kernels' own arithmetic (BT.601, legal levels) --
// Line kernels (dst, dstPitch, src, srcPitch, width); whole groups of six.
void IpScan_Copy_RGB_To_v210(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_RGBA_To_v210(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_BGRA_To_v210(void* dst, int dstPitch, const void* src, int srcPitch, int width);
// Offsets of red, then blue, then green within a pixel, then its size.
void IpScan_Copy_RGB_To_v210_General(void* dst, int dstPitch, const void* src, int srcPitch,
                                     int width, int red, int blue, int green, int pixelSize);
void IpFrame_Copy_RGB8_To_v210(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                               int height);
void IpFrame_Copy_RGBA8_To_v210(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height);

// ---- Range, gamma and Lab --------------------------------------------------
// Bytes 0-2 of each pixel through the range tables; byte 3 copied.
void IpScan_Copy_BGRA8_16To235_To_BGRA8_0To255(void* dst, int dstPitch, const void* src,
                                               int srcPitch, int width);
void IpScan_Copy_BGRA8_0To255_To_BGRA8_16To235(void* dst, int dstPitch, const void* src,
                                               int srcPitch, int width);
void IpFrame_Copy_BGRA8_16To235_To_BGRA8_0To255(void* dst, int dstPitch, const void* src,
                                                int srcPitch, int width, int height);
void IpFrame_Copy_BGRA8_0To255_To_BGRA8_16To235(void* dst, int dstPitch, const void* src,
                                                int srcPitch, int width, int height);
// BT.709 transfer curve on the three colour bytes; the fourth is untouched.
void IpFrame_Copy_BGRA8_To_BGRA8Gamma(void* dst, int dstPitch, const void* src, int srcPitch,
                                      int width, int height);
void IpFrame_Copy_BGRA8Gamma_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch,
                                      int width, int height);
void IpFrame_Copy_Lab_To_ARGB8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                               int height);
void IpFrame_Copy_Lab_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                               int height);
