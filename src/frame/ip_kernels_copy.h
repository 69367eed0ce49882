#pragma once
// Copy and layout-conversion kernels: row copies, byte reorders, component
// width changes, v210 <-> 8-bit 4:2:2 repacking and planar 4:2:0 to packed
// 4:2:2. No colour-space change happens here. 8-bit values widen to 10 bits
// by x4; 10- and 16-bit values narrow to 8 bits by keeping their top bits.
#include "frame/ip_kernels.h"

// ---- Line kernels: (dst, dstPitch, src, srcPitch, width) ------------------
void IpScan_Copy(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Dummy(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_Endian32(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_RGBA8_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_ARGB8_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_BGRA_To_RGBA(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_BGRA_To_ABGR(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_BGRA_To_ARGB(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_BGRA_To_RGB(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_BGRA_To_BGR(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_RGB_To_RGBA8(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_RGB_To_ARGB8(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_RGB_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_BGR_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_BGRA16_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_ARGB16_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_RGB16_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_ARGB16_To_RGB16(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_BGRA_To_RGB16(void* dst, int dstPitch, const void* src, int srcPitch, int width);
// Floats x 255, truncated and limited to 0..255 (super-whites stay white).
void IpScan_Copy_BGRX32f_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch,
                                  int width);
void IpScan_Copy_BGRX32f_To_BGR8(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_RGB8_To_RGB10(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_BGRA_To_RGB10(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_RGB16LE_To_RGB10(void* dst, int dstPitch, const void* src, int srcPitch,
                                  int width);
void IpScan_Copy_RGB10_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_BGRA_To_DpxLE(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_BGRA_To_DpxBE(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_DpxLE_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_DpxBE_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width);
// Whole groups of six pixels only; the last width % 6 pixels are not written.
void IpScan_Copy_v210_To_YCbYCr8(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_YCbYCr8_To_v210(void* dst, int dstPitch, const void* src, int srcPitch, int width);
// VUYA8 to the 8-bit 4:2:2 layouts: 2 bytes per pixel, chroma the rounded
// mean of each pair; an odd last pixel writes its chroma and luma bytes only.
void IpScan_Copy_VUYA8_To_VUY8(void* dst, int dstPitch, const void* src, int srcPitch, int width);
void IpScan_Copy_VUYA8_To_YCbYCr8(void* dst, int dstPitch, const void* src, int srcPitch,
                                  int width);

// Component-offset forms: offsets of red, green, blue within a source pixel,
// then the source pixel size in bytes.
void IpScan_Copy_RGBA_To_Dpx_General(void* dst, int dstPitch, const void* src, int srcPitch,
                                     int width, int red, int green, int blue, int pixelSize,
                                     bool bigEndian);
void IpScan_Copy_RGBA_To_RGB10_General(void* dst, int dstPitch, const void* src, int srcPitch,
                                       int width, int red, int green, int blue, int pixelSize);
// Four single bytes per pixel from source offsets to destination offsets; a
// fourth offset of -1 on either side copies three.
void IpScan_Copy_RGBA_To_RGBA_General(void* dst, int d0, int d1, int d2, int d3, int dstPixelSize,
                                      const void* src, int s0, int s1, int s2, int s3,
                                      int srcPixelSize, int width);

// ---- Frame kernels: (dst, dstPitch, src, srcPitch, width, height) ---------
// All walk rows like IpFrame_Copy_Master unless said otherwise.
void IpFrame_Copy(void* dst, int dstPitch, const void* src, int srcPitch, int width, int height);
void IpFrame_Dummy(void* dst, int dstPitch, const void* src, int srcPitch, int width, int height);
void IpFrame_Copy_Endian32(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                           int height);
void IpFrame_Copy_ARGB8_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                 int height);
void IpFrame_Copy_RGBA8_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                 int height);
void IpFrame_Copy_BGRA8_To_RGBA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                 int height);
void IpFrame_Copy_BGRA8_To_ABGR8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                 int height);
void IpFrame_Copy_BGRA8_To_ARGB8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                 int height);
void IpFrame_Copy_BGRA8_To_RGB8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height);
void IpFrame_Copy_BGRA8_To_BGR8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height);
void IpFrame_Copy_BGRA8_To_RGB16(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                 int height);
void IpFrame_Copy_BGRA8_To_RGB10(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                 int height);
void IpFrame_Copy_BGRA8_To_DpxLE(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                 int height);
void IpFrame_Copy_BGRA8_To_DpxBE(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                 int height);
void IpFrame_Copy_ARGB16_To_RGB16(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                  int height);
void IpFrame_Copy_BGRX32f_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch,
                                   int width, int height);
void IpFrame_Copy_BGRX32f_To_BGR8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                  int height);
void IpFrame_Copy_RGB8_To_RGB10(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height);
void IpFrame_Copy_RGB16LE_To_RGB10(void* dst, int dstPitch, const void* src, int srcPitch,
                                   int width, int height);
void IpFrame_Copy_RGB10_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                 int height);
void IpFrame_Copy_DpxLE_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                 int height);
void IpFrame_Copy_DpxBE_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                 int height);
void IpFrame_Copy_v210_To_YCbYCr8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                  int height);
void IpFrame_Copy_YCbYCr8_To_v210(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                  int height);
void IpFrame_Copy_VUYA8_To_VUY8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height);
void IpFrame_Copy_VUYA8_To_YCbYCr8(void* dst, int dstPitch, const void* src, int srcPitch,
                                   int width, int height);

// Exchanges the two bytes of each of width 16-bit units per row; rows
// advance by the signed pitches as given.
void IpFrame_Copy_YCbYCr8_To_CbYCrY8(void* dst, int dstPitch, const void* src, int srcPitch,
                                     int width, int height);

// In-place channel swaps (a negative pitch is walked from its lowest row).
void IpFrame_Swap_ARGB8_To_BGRA8(void* buffer, int pitch, int width, int height);
void IpFrame_Swap_RGBA8_To_BGRA8(void* buffer, int pitch, int width, int height);
void IpFrame_Swap_ABGR8_To_BGRA8(void* buffer, int pitch, int width, int height);
void IpFrame_Swap_ARGB8_To_ABGR8(void* buffer, int pitch, int width, int height);
void IpFrame_Swap_BGR8_To_RGB8(void* buffer, int pitch, int width, int height);

// Three to four bytes with 255 in the new byte; pitches as given.
void IpFrame_Copy_BGR8_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height);
void IpFrame_Copy_RGB8_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height);
void IpFrame_Copy_RGB8_To_ARGB8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height);
void IpFrame_Copy_RGB8_To_RGBA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                int height);

// 16-bit to 8-bit: top 8 bits of each component, written into the
// destination; the source is only read. Pitches as given.
void IpFrame_Copy_BGRA16_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                  int height);
void IpFrame_Copy_ARGB16_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                  int height);
void IpFrame_Copy_RGB16_To_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                                 int height);

// Planar 4:2:0 to packed 4:2:2: (dst, dstPitch, luma, lumaPitch, Cb plane,
// its pitch, Cr plane, its pitch, width, height). Each chroma row serves two
// output rows; the width is taken down to even; rows advance by the signed
// pitches.
void IpPlanar_Copy_420_To_CbYCrY8_2(void* dst, int dstPitch, const void* luma, int lumaPitch,
                                    const void* cb, int cbPitch, const void* cr, int crPitch,
                                    int width, int height);
void IpPlanar_Copy_420_To_CbYCrY8(void* dst, int dstPitch, const void* luma, int lumaPitch,
                                  const void* cb, int cbPitch, const void* cr, int crPitch,
                                  int width, int height);
void IpPlanar_Copy_420_To_YCbYCr8(void* dst, int dstPitch, const void* luma, int lumaPitch,
                                  const void* cb, int cbPitch, const void* cr, int crPitch,
                                  int width, int height);
