#pragma once
// Scaling kernels: the preview scalers that turn a card frame into the
// BGRA8 picture of the host's monitor view, and the generic resizes. All
// interpolate linearly.
#include "frame/ip_kernels.h"

// ---- Preview scalers ------------------------------------------------------
// (dst, dstPitch, dstWidth, dstHeight, src, srcPitch, srcWidth, srcHeight).
// The source is brought to BGRA8 (full range) where it is not, then resized;
// the destination's fourth byte is left as it was. The Y'CbCr sources use
// BT.601 up to 288 source lines and BT.709 above.
void IpFrame_Scale_BGRA8_To_BGRA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                  const void* src, int srcPitch, int srcWidth, int srcHeight);
void IpFrame_Scale_BGRX8_To_BGRX8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                  const void* src, int srcPitch, int srcWidth, int srcHeight);
void IpFrame_Scale_RGBA8_To_RGBA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                  const void* src, int srcPitch, int srcWidth, int srcHeight);
// The ninth argument is not used.
void IpFrame_Scale_8888_To_8888Master(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                      const void* src, int srcPitch, int srcWidth, int srcHeight,
                                      int unused);
void IpFrame_Scale_RGB10_To_BGRA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                  const void* src, int srcPitch, int srcWidth, int srcHeight);
void IpFrame_Scale_DpxBE_To_BGRA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                  const void* src, int srcPitch, int srcWidth, int srcHeight);
void IpFrame_Scale_DpxLE_To_BGRA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                  const void* src, int srcPitch, int srcWidth, int srcHeight);
void IpFrame_Scale_BGRX32f_To_BGRA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                    const void* src, int srcPitch, int srcWidth, int srcHeight);
void IpFrame_Scale_YCbYCr8_To_BGRA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                    const void* src, int srcPitch, int srcWidth, int srcHeight);
void IpFrame_Scale_CbYCrY8_To_BGRA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                    const void* src, int srcPitch, int srcWidth, int srcHeight);
void IpFrame_Scale_v210_To_BGRA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                 const void* src, int srcPitch, int srcWidth, int srcHeight);

// ---- Other resizes (same shape) -------------------------------------------
void IpFrame_Scale_RGB8_To_RGB8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                const void* src, int srcPitch, int srcWidth, int srcHeight);
// YCbYCr8: luma per pixel, chroma per pixel pair.
void IpFrame_Scale_YCbCr8_To_YCbCr8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                    const void* src, int srcPitch, int srcWidth, int srcHeight);

// Square-pixel resize between regions with the given factors and shifts;
// destination pixels whose source lies outside the source region are left
// alone. A null work buffer is allocated for the call.
void IpFrame_Resize_BGRA8_To_BGRA8(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                   int dstRegionX, int dstRegionY, int dstRegionWidth,
                                   int dstRegionHeight, const void* src, int srcPitch, int srcWidth,
                                   int srcHeight, int srcRegionX, int srcRegionY,
                                   int srcRegionWidth, int srcRegionHeight, double xFactor,
                                   double yFactor, double xShift, double yShift, void* workBuffer);
