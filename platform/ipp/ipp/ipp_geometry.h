#pragma once
// Geometry primitives: mirror and linear resize. Steps are signed byte
// counts; a resize reads only inside its source region and clamps at its
// edges.
#include "ipp/ipp_types.h"

IppStatus ippiMirror_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                            IppiAxis flip);
IppStatus ippiMirror_8u_C4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roi, IppiAxis flip);

// Destination pixel (x, y) takes the source at (x + 0.5) / xFactor - 0.5
// (and likewise y) from the top-left of srcRoi, interpolated between the
// two nearest samples. AC4 leaves the destination's fourth channel alone.
IppStatus ippiResize_8u_AC4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi,
                             Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, double xFactor,
                             double yFactor, int interpolation);
IppStatus ippiResize_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi,
                            Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, double xFactor,
                            double yFactor, int interpolation);
// Packed Y0 Cb Y1 Cr: luma per pixel, chroma per pixel pair.
IppStatus ippiResizeYUV422_8u_C2R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi,
                                  Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, double xFactor,
                                  double yFactor, int interpolation);
// Packed Cb Y0 Cr Y1, the same way.
IppStatus ippiResizeCbYCr422_8u_C2R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                    IppiRect srcRoi, Ipp8u* pDst, int dstStep, IppiSize dstRoiSize,
                                    double xFactor, double yFactor, int interpolation);

// Square-pixel form: destination pixel (x, y) of dstRoi takes the source at
// (x + 0.5 - xShift) / xFactor - 0.5 (and likewise y); destination pixels
// whose source lies outside srcRoi are not written. pBuffer is a work
// buffer of the size ippiResizeGetBufSize reports.
IppStatus ippiResizeSqrPixel_8u_AC4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                     IppiRect srcRoi, Ipp8u* pDst, int dstStep, IppiRect dstRoi,
                                     double xFactor, double yFactor, double xShift, double yShift,
                                     int interpolation, Ipp8u* pBuffer);
IppStatus ippiResizeGetBufSize(IppiRect srcRoi, IppiRect dstRoi, int nChannel, int interpolation,
                               int* pBufferSize);
