#pragma once
// Layout primitives: byte swaps, channel reorders, 16-bit shifts and
// narrowing, planar 4:2:0 to packed 4:2:2. Steps are signed byte counts.
#include "ipp/ipp_types.h"

// Processor-dispatch initialisation; nothing to choose here, kept for callers.
IppStatus ippStaticInit();

// Reverses the four bytes of each of len 32-bit words.
IppStatus ippsSwapBytes_32u(const Ipp32u* pSrc, Ipp32u* pDst, int len);
IppStatus ippsSwapBytes_32u_I(Ipp32u* pSrcDst, int len);

// Channel reorder: destination channel k takes source channel dstOrder[k]
// (each 0..channels-1).
IppStatus ippiSwapChannels_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                  IppiSize roi, const int dstOrder[4]);
IppStatus ippiSwapChannels_8u_C4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roi,
                                   const int dstOrder[4]);
IppStatus ippiSwapChannels_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                  IppiSize roi, const int dstOrder[3]);
IppStatus ippiSwapChannels_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roi,
                                   const int dstOrder[3]);
// Four channels to three: destination channel k takes source channel
// dstOrder[k] (0..3).
IppStatus ippiSwapChannels_8u_C4C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                    IppiSize roi, const int dstOrder[3]);
// Three channels to four: dstOrder[k] is a source channel 0..2, or 3 for the
// fill value val.
IppStatus ippiSwapChannels_8u_C3C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                    IppiSize roi, const int dstOrder[4], Ipp8u val);

// Logical right shift of every 16-bit component by value[channel].
IppStatus ippiRShiftC_16u_C4R(const Ipp16u* pSrc, int srcStep, const Ipp32u value[4], Ipp16u* pDst,
                              int dstStep, IppiSize roi);
IppStatus ippiRShiftC_16u_C4IR(const Ipp32u value[4], Ipp16u* pSrcDst, int srcDstStep,
                               IppiSize roi);
IppStatus ippiRShiftC_16u_C3R(const Ipp16u* pSrc, int srcStep, const Ipp32u value[3], Ipp16u* pDst,
                              int dstStep, IppiSize roi);

// 16-bit to 8-bit with saturation at 255.
IppStatus ippiConvert_16u8u_C4R(const Ipp16u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                IppiSize roi);
IppStatus ippiConvert_16u8u_C3R(const Ipp16u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                IppiSize roi);

// Planar 4:2:0 (planes Y, Cr, Cb; chroma at half width and half height) to
// packed 4:2:2, each chroma row serving two output rows. The width is taken
// down to even.
IppStatus ippiYCrCb420ToYCbCr422_8u_P3C2R(const Ipp8u* const pSrc[3], const int srcStep[3],
                                          Ipp8u* pDst, int dstStep, IppiSize roi);  // Y0 Cb Y1 Cr
IppStatus ippiYCrCb420ToCbYCr422_8u_P3C2R(const Ipp8u* const pSrc[3], const int srcStep[3],
                                          Ipp8u* pDst, int dstStep, IppiSize roi);  // Cb Y0 Cr Y1
