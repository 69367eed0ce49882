// Table-driven frame conversion that reduces or enlarges by a power of two per
// axis by dropping or repeating whole samples. It draws the capture preview,
// so it does no per-pixel matrix arithmetic: Y'CbCr <-> RGB goes through the
// arrays of a PnYUVTable. When it answers -2 the caller converts with
// PnImageConvert::Convert instead.
#pragma once

#include <cstdint>

#include "frame/pn_yuv_matrix.h"

// Optional RGB curves: 10-bit outputs (0..1023) by 10-bit index.
struct PnRGBLUT {
  int32_t* red;
  int32_t* blue;
  int32_t* green;
  int32_t unused;
  int32_t count;  // entries in each array
};

// Converts src into dst. Each axis must keep its size or change it by 2, 4,
// 8 or 16 (integer division); families that only reduce refuse enlarging,
// and the same-size families refuse any other size. flip writes the
// destination bottom row first. alpha is written into RGB destinations
// (-1 or above the maximum: the maximum; other negatives: 0). The super
// flags widen the Y'CbCr output limits to the full code range. The table
// must hold the decoding arrays (Y'CbCr to RGB) or the encoding arrays (RGB
// to Y'CbCr) with room for every code value of the source. skipFirstLine
// applies to 'vuyp' to '2vuy' only.
// Returns 0, or -2 before anything is written when the ratio, the pair of
// codes, the table, the LUT or an argument does not do.
int FastConvert(const uint8_t* src, int srcWidth, int srcHeight, uint32_t srcCode, int srcPitch,
                uint8_t* dst, int dstWidth, int dstHeight, uint32_t dstCode, int dstPitch,
                uint8_t flip, double alpha, const PnYUVTable* table, uint8_t allowSuperWhite,
                uint8_t allowSuperBlack, const PnRGBLUT* lut, uint8_t skipFirstLine,
                uint8_t reserved);

// The same conversion by the plain per-pixel rows only. FastConvert's
// vectorised rows write the same bytes; the tests hold the one against the
// other.
int FastConvertReferenceRows(const uint8_t* src, int srcWidth, int srcHeight, uint32_t srcCode,
                             int srcPitch, uint8_t* dst, int dstWidth, int dstHeight,
                             uint32_t dstCode, int dstPitch, uint8_t flip, double alpha,
                             const PnYUVTable* table, uint8_t allowSuperWhite,
                             uint8_t allowSuperBlack, const PnRGBLUT* lut, uint8_t skipFirstLine);
