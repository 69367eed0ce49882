// Y'CbCr <-> RGB coefficient records and their per-code-value lookup tables.
// Every Y'CbCr conversion of the image converters takes its numbers from a
// PnYUVMatrix, filled for a matrix type and for the depth a pixel-format code
// implies; the preview converter uses a PnYUVTable built from the same record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/pn_err.h"

using PnYUVMatrixType = int32_t;

enum : PnYUVMatrixType {
  kPnYUV601Full = 0,
  kPnYUV601Video = 1,
  kPnYUV709Full = 2,
  kPnYUV709Video = 3,
  kPnYUV709Full2 = 4,   // second full-range coefficient set
  kPnYUV709Video5 = 5,  // video range, five-decimal coefficients
  kPnYUVNoMatrix = 6,   // the record's coefficients are the caller's own
};

#pragma pack(push, 1)
// Embedded by value in the media library's read and write requests, so the
// layout is fixed (218 bytes). The converters never read or write `flag` and
// the two super-range bytes; the media layer carries them for its callers.
struct PnYUVMatrix {
  PnYUVMatrixType type;
  int32_t flag;
  uint8_t allowSuperWhite;
  uint8_t allowSuperBlack;
  // Decoding (Y'CbCr to RGB).
  double redLumaScale, redLumaOffset, redCr, redCrOffset;
  double blueLumaScale, blueLumaOffset, blueCb, blueCbOffset;
  double greenLumaScale, greenLumaOffset, greenCr, greenCrOffset, greenCb, greenCbOffset;
  // Encoding (RGB to Y'CbCr); the factors are magnitudes, the users apply
  // the signs: Cb = -cbR*R - cbG*G + cbB*B + cbOffset,
  //            Cr =  crR*R - crG*G - crB*B + crOffset.
  double kr, kg, kb, lumaOffset;
  double cbR, cbG, cbB, cbOffset;
  double crR, crG, crB, crOffset;
};
#pragma pack(pop)

static_assert(sizeof(PnYUVMatrix) == 218);
static_assert(offsetof(PnYUVMatrix, flag) == 4);
static_assert(offsetof(PnYUVMatrix, allowSuperWhite) == 8);
static_assert(offsetof(PnYUVMatrix, allowSuperBlack) == 9);
static_assert(offsetof(PnYUVMatrix, redLumaScale) == 10);
static_assert(offsetof(PnYUVMatrix, kr) == 10 + 14 * 8);
static_assert(offsetof(PnYUVMatrix, crOffset) == 10 + 25 * 8);

// Lookup arrays indexed by a code value 0..count-1. Built by BuildYUVTable,
// released only by DeallocateYUVTable; an array that was not built is null.
struct PnYUVTable {
  PnYUVMatrixType type = kPnYUV601Video;  // set by the caller before building
  // Decoding: R = redFromY[Y] + redFromCr[Cr] + 0.5, and likewise.
  double* redFromY = nullptr;
  double* redFromCr = nullptr;
  double* blueFromY = nullptr;
  double* blueFromCb = nullptr;
  double* greenFromY = nullptr;
  double* greenFromCr = nullptr;
  double* greenFromCb = nullptr;
  // Encoding: Y = yFromRed[R] + yFromGreen[G] + yFromBlue[B] + 0.5,
  // Cb = -cbFromRed[R] - cbFromGreen[G] + cbFromBlue[B],
  // Cr = crFromRed[R] - crFromGreen[G] - crFromBlue[B].
  double* yFromRed = nullptr;
  double* yFromGreen = nullptr;
  double* yFromBlue = nullptr;
  double* cbFromRed = nullptr;
  double* cbFromGreen = nullptr;
  double* cbFromBlue = nullptr;
  double* crFromRed = nullptr;
  double* crFromGreen = nullptr;
  double* crFromBlue = nullptr;
  // Entries in each built array and the depth they were built for, so that
  // users can keep every index inside the arrays; 0 while nothing is built.
  int32_t count = 0;
  int32_t depth = 0;
};

enum : int { kPnYUVTableDecode = 1, kPnYUVTableEncode = 2, kPnYUVTableBoth = 3 };

// Fills `matrix` for the type stored in it and the offsets `fourcc` implies
// (chroma 128/512/16384/32768, luma 16/64/2048/4096 for the video-range
// types). Types 0..5: writes all coefficients, returns 0. A record of type 6
// asked with type 6 is left as it is and gives 0; any other type gives
// kPnErrInvalidParameter and the record is unchanged, as for a null record.
PnErr FillYUVMatrix(PnYUVMatrixType type, uint32_t fourcc, PnYUVMatrix* matrix);

// Builds the arrays of `kind` for a depth of 8, 10, 15, 16, 31 or 32 bits,
// for the type stored in the table. Arrays the table already holds are
// released first. Unknown depth or a type outside 0..5: kPnErrFailure, the
// table untouched. Out of memory: kPnErrFailure with every array released.
// A kind other than 1, 2 or 3 leaves every array null and returns 0.
PnErr BuildYUVTable(int depth, PnYUVTable* table, int kind);

// Frees every built array and nulls the pointers; harmless when called again
// or with a null table. The type is kept.
PnErr DeallocateYUVTable(PnYUVTable* table);

// The offsets FillYUVMatrix uses for a code, as the bit scale they belong to:
// 8, 10, 15 (chroma 16384) or 16 (chroma 32768).
int PnYUVOffsetBits(uint32_t fourcc);
