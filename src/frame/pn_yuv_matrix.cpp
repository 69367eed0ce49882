/*
 * Turns a matrix type and a pixel-format code into the numbers for converting between Y'CbCr and
 * RGB, either as one coefficient record or as arrays with an entry per code value. The type picks
 * a row of constants; the code only decides the scale of the luma and chroma offsets. The table
 * builder maps its depth to a representative code, fills a temporary record through the same
 * function and multiplies it out, so record and table share one source of numbers. The caller's
 * table owns the arrays, and both a rebuild and a failed allocation release them through the one
 * deallocation function.
 */
#include "frame/pn_yuv_matrix.h"

#include <new>

#include "frame/pixel_format_codes.h"

namespace {

// The encoding factors of a video-range set already include the range compression: in row 1, kr +
// kg + kb is about 0.8588, which is 219/255, and lumaScale is the inverse, about 1.1644. In the
// full-range sets the three luma weights add up to about 1 and lumaScale is 1.
struct MatrixCoefficients {
  double kr, kg, kb;
  double cbR, cbG, cbB;  // Cr for R equals Cb for B in every set
  double crG, crB;
  double lumaScale;
  double rFromCr, bFromCb, gFromCr, gFromCb;
  bool videoRange;
};

// Indexed by PnYUVMatrixType 0..5.
constexpr MatrixCoefficients kCoefficients[6] = {
    {0.29901, 0.58698, 0.11401, 0.17261, 0.33881, 0.51141, 0.42822, 0.08319, 1.0, 1.37073, 1.73242,
     -0.69824, -0.33655, false},
    {0.2567882, 0.5041294, 0.0979059, 0.1482235, 0.2909922, 0.4392157, 0.3677882, 0.0714275,
     1.16438355, 1.59602715, 2.01723105, -0.81296805, -0.3911598, true},
    {0.21252, 0.71539, 0.07208, 0.11713, 0.39429, 0.51141, 0.4646, 0.04681, 1.0, 1.53979, 1.81439,
     -0.45746, -0.1828, false},
    {0.18258431, 0.61423137, 0.06200784, 0.10064314, 0.33857255, 0.43921569, 0.39894118, 0.04027451,
     1.16438355, 1.7927418, 2.11240215, -0.5329092, -0.21324885, true},
    {0.21259, 0.71521, 0.0722, 0.11719, 0.39423, 0.51141, 0.46454, 0.04688, 1.0, 1.53967, 1.81421,
     -0.45764, -0.18311, false},
    {0.18256, 0.61426, 0.06201, 0.10065, 0.33856, 0.43921, 0.39893, 0.04028, 1.16437, 1.79285,
     2.11243, -0.53284, -0.21326, true},
};

// Codes whose Y'CbCr offsets are on the 10-bit scale. 'v210' and 'V210' name
// the same packing as 'v219' and need the same offsets.
constexpr uint32_t k10BitCodes[] = {kPixFmt_v219, kPixFmt_V219, kPixFmt_v210, kPixFmt_V210,
                                    kPixFmt_aphq, kPixFmt_apnq, kPixFmt_10rb, kPixFmt_11rb,
                                    kPixFmt_11rQ, kPixFmt_10RG, kPixFmt_10RS, kPixFmt_10rl,
                                    kPixFmt_11rl, kPixFmt_10yb};
// Letter case tells these codes apart: kPixFmt_RgBA belongs here, kPixFmt_RGBA to the 16-bit list.
constexpr uint32_t k15BitCodes[] = {kPixFmt_ARgB, kPixFmt_RgBA, kPixFmt_BRgB, kPixFmt__RgB};
constexpr uint32_t k16BitCodes[] = {kPixFmt_RGB_, kPixFmt_RGBA, kPixFmt_RGb_, kPixFmt_RGbA,
                                    kPixFmt_BGR_, kPixFmt_BGRA, kPixFmt_BGr_, kPixFmt_BGrA,
                                    kPixFmt_ARGB, kPixFmt_ARgF, kPixFmt_BGrF, kPixFmt__RgF,
                                    kPixFmt_RgBF};

template <size_t N>
bool Contains(const uint32_t (&codes)[N], uint32_t code) {
  for (uint32_t c : codes)
    if (c == code) return true;
  return false;
}

}  // namespace

// A code found in no list counts as 8-bit, so a deeper format that is not listed gets the offsets
// 128 and 16.
int PnYUVOffsetBits(uint32_t fourcc) {
  if (Contains(k10BitCodes, fourcc)) return 10;
  if (Contains(k15BitCodes, fourcc)) return 15;
  if (Contains(k16BitCodes, fourcc)) return 16;
  return 8;
}

PnErr FillYUVMatrix(PnYUVMatrixType type, uint32_t fourcc, PnYUVMatrix* matrix) {
  if (!matrix) return kPnErrInvalidParameter;
  // The row comes from the type stored in the record, not from the argument: a record of type 3
  // asked with type 1 gets row 3. The argument counts only when the record holds kPnYUVNoMatrix.
  const PnYUVMatrixType recordType = matrix->type;
  if (recordType < 0 || recordType > 5)
    return (recordType == kPnYUVNoMatrix && type == kPnYUVNoMatrix) ? kPnErrSuccess
                                                                    : kPnErrInvalidParameter;
  const MatrixCoefficients& c = kCoefficients[recordType];

  double chroma = 128, luma = 16;
  switch (PnYUVOffsetBits(fourcc)) {
    case 10: chroma = 512, luma = 64; break;
    case 15: chroma = 16384, luma = 2048; break;
    case 16: chroma = 32768, luma = 4096; break;
    default: break;
  }
  // Full-range luma has its black at code 0; chroma stays centred on its offset in both ranges.
  if (!c.videoRange) luma = 0;

  matrix->redLumaScale = c.lumaScale;
  matrix->redLumaOffset = luma;
  matrix->redCr = c.rFromCr;
  matrix->redCrOffset = chroma;
  matrix->blueLumaScale = c.lumaScale;
  matrix->blueLumaOffset = luma;
  matrix->blueCb = c.bFromCb;
  matrix->blueCbOffset = chroma;
  matrix->greenLumaScale = c.lumaScale;
  matrix->greenLumaOffset = luma;
  matrix->greenCr = c.gFromCr;
  matrix->greenCrOffset = chroma;
  matrix->greenCb = c.gFromCb;
  matrix->greenCbOffset = chroma;
  matrix->kr = c.kr;
  matrix->kg = c.kg;
  matrix->kb = c.kb;
  matrix->lumaOffset = luma;
  matrix->cbR = c.cbR;
  matrix->cbG = c.cbG;
  matrix->cbB = c.cbB;
  matrix->cbOffset = chroma;
  matrix->crR = c.cbB;
  matrix->crG = c.crG;
  matrix->crB = c.crB;
  matrix->crOffset = chroma;
  return kPnErrSuccess;
}

namespace {

// Returns the address of the table's pointer, so callers can assign the array as well as free it.
// The local list may go out of scope because its entries point into the table. The index must be
// 0..6; it is not checked.
double** DecodeArrays(PnYUVTable* t, int i) {
  double** arrays[] = {&t->redFromY,   &t->redFromCr,   &t->blueFromY,  &t->blueFromCb,
                       &t->greenFromY, &t->greenFromCr, &t->greenFromCb};
  return arrays[i];
}

double** EncodeArrays(PnYUVTable* t, int i) {
  double** arrays[] = {&t->yFromRed,  &t->yFromGreen,  &t->yFromBlue,
                       &t->cbFromRed, &t->cbFromGreen, &t->cbFromBlue,
                       &t->crFromRed, &t->crFromGreen, &t->crFromBlue};
  return arrays[i];
}

}  // namespace

// Each pointer must be null or come from new[]. Null ones are harmless to delete, which lets this
// also clean up a partly built table.
PnErr DeallocateYUVTable(PnYUVTable* table) {
  if (!table) return kPnErrSuccess;
  for (int i = 0; i < 7; ++i) {
    double** a = DecodeArrays(table, i);
    delete[] * a;
    *a = nullptr;
  }
  for (int i = 0; i < 9; ++i) {
    double** a = EncodeArrays(table, i);
    delete[] * a;
    *a = nullptr;
  }
  table->count = 0;
  table->depth = 0;
  return kPnErrSuccess;
}

PnErr BuildYUVTable(int depth, PnYUVTable* table, int kind) {
  if (!table) return kPnErrInvalidParameter;
  uint32_t code;
  int count;
  // The count is the array length and does not always follow from the depth: 15 gets 65536
  // entries, while 31 and 32 share 16384.
  switch (depth) {
    case 8: code = kPixFmt_2vuy, count = 256; break;
    case 10: code = kPixFmt_v219, count = 1024; break;
    case 15: code = kPixFmt_RgBA, count = 65536; break;
    case 16: code = kPixFmt_RGB_, count = 65536; break;
    case 31:
    case 32: code = kPixFmt_ARgF, count = 16384; break;
    default: return kPnErrFailure;
  }
  if (table->type < 0 || table->type > 5) return kPnErrFailure;

  // Rebuilding over a table that still holds arrays must not leak them.
  DeallocateYUVTable(table);
  const bool decode = kind == kPnYUVTableDecode || kind == kPnYUVTableBoth;
  const bool encode = kind == kPnYUVTableEncode || kind == kPnYUVTableBoth;
  if (!decode && !encode) return kPnErrSuccess;

  PnYUVMatrix m{};
  // The type has to be stored before the call, since FillYUVMatrix reads it from the record. It
  // was checked to be 0..5 above, so the call cannot fail here.
  m.type = table->type;
  FillYUVMatrix(m.type, code, &m);

  if (decode)
    for (int i = 0; i < 7; ++i)
      if (!(*DecodeArrays(table, i) = new (std::nothrow) double[count]))
        return DeallocateYUVTable(table), kPnErrFailure;
  if (encode)
    for (int i = 0; i < 9; ++i)
      if (!(*EncodeArrays(table, i) = new (std::nothrow) double[count]))
        return DeallocateYUVTable(table), kPnErrFailure;

  // Products are formed as j*f - f*o so that the sums the users make match
  // the record's own evaluation order.
  const double rs = m.redLumaScale, ro = m.redLumaOffset, rf = m.redCr, rc = m.redCrOffset;
  const double bs = m.blueLumaScale, bo = m.blueLumaOffset, bf = m.blueCb, bc = m.blueCbOffset;
  const double gs = m.greenLumaScale, go = m.greenLumaOffset;
  const double gfr = m.greenCr, gcr = m.greenCrOffset, gfb = m.greenCb, gcb = m.greenCbOffset;
  for (int j = 0; j < count; ++j) {
    const double v = j;
    if (decode) {
      // The offset is folded into each entry, so users add entries without subtracting anything
      // first. For type 1 at depth 8, redFromY[16] is 0, redFromY[235] is 219 * 1.16438355, about
      // 255, and redFromCr[128] is 0.
      table->redFromY[j] = v * rs - rs * ro;
      table->redFromCr[j] = v * rf - rf * rc;
      table->blueFromY[j] = v * bs - bs * bo;
      table->blueFromCb[j] = v * bf - bf * bc;
      table->greenFromY[j] = v * gs - gs * go;
      table->greenFromCr[j] = v * gfr - gfr * gcr;
      table->greenFromCb[j] = v * gfb - gfb * gcb;
    }
    if (encode) {
      // Each sum of three entries needs its offset once, so only one array per component carries
      // it, and for Cb and Cr that is the one users add rather than subtract. For type 1 at depth
      // 8, white gives 255 * 0.8588 + 16, about 235.
      table->yFromRed[j] = v * m.kr + m.lumaOffset;
      table->yFromGreen[j] = v * m.kg;
      table->yFromBlue[j] = v * m.kb;
      table->cbFromRed[j] = v * m.cbR;
      table->cbFromGreen[j] = v * m.cbG;
      table->cbFromBlue[j] = v * m.cbB + m.cbOffset;
      table->crFromRed[j] = v * m.crR + m.crOffset;
      table->crFromGreen[j] = v * m.crG;
      table->crFromBlue[j] = v * m.crB;
    }
  }
  // Set only after the arrays are filled; on the earlier returns that follow the release, both
  // stay 0.
  table->count = count;
  table->depth = depth;
  return kPnErrSuccess;
}
