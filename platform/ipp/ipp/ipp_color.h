#pragma once
// Colour primitives: 4:2:2 Y'CbCr <-> BGR(A) in BT.601 (video-range Y'CbCr,
// full-range RGB) and BT.709 (the 709HDTV entries: video-range Y'CbCr,
// studio-range RGB 16..235), BT.709 gamma and CIE Lab. Steps are signed
// byte counts. Chroma from RGB is the mean of each pixel pair; an odd last
// pixel is paired with itself.
#include "ipp/ipp_types.h"

// Y'CbCr 4:2:2 (bytes Y0 Cb Y1 Cr, or Cb Y0 Cr Y1) to BGRA with alpha aval.
IppStatus ippiYCbCr422ToBGR_8u_C2C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                     IppiSize roi, Ipp8u aval);
IppStatus ippiCbYCr422ToBGR_8u_C2C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                     IppiSize roi, Ipp8u aval);
IppStatus ippiCbYCr422ToBGR_709HDTV_8u_C2C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst,
                                             int dstStep, IppiSize roi, Ipp8u aval);
// Y0 Cb Y1 Cr to packed R, G, B.
IppStatus ippiYCbCr422ToRGB_8u_C2C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                     IppiSize roi);

// BGRA (alpha ignored) or RGB to Y'CbCr 4:2:2.
IppStatus ippiBGRToCbYCr422_8u_AC4C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                      IppiSize roi);
IppStatus ippiBGRToYCbCr422_8u_AC4C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                      IppiSize roi);
IppStatus ippiBGRToCbYCr422_709HDTV_8u_AC4C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst,
                                              int dstStep, IppiSize roi);
IppStatus ippiRGBToCbYCr422_8u_C3C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                     IppiSize roi);

// BT.709 transfer curve on the first three channels; the fourth is left as
// it is in the destination.
IppStatus ippiGammaFwd_8u_AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                               IppiSize roi);
IppStatus ippiGammaInv_8u_AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                               IppiSize roi);
IppStatus ippiGammaFwd_8u_AC4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roi);
IppStatus ippiGammaInv_8u_AC4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roi);

// CIE L*a*b* bytes (L scaled 0..255 for 0..100, a and b offset by 128,
// D65 white) to B, G, R bytes with BT.709 primaries.
IppStatus ippiLabToBGR_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                              IppiSize roi);

// The colour constants of the two standards, for callers that check them.
struct IppYCbCrStandard {
  double kr;
  double kb;
};
inline constexpr IppYCbCrStandard kIppBT601{0.299, 0.114};
inline constexpr IppYCbCrStandard kIppBT709{0.2126, 0.0722};
