// Row loops of the image converters (PnImageConvert and FastConvert),
// written so the compiler vectorises them. Each loop computes exactly what
// the converters' plain per-pixel formulas compute: the Y'CbCr <-> RGB rows
// evaluate the same double-precision products and sums in the same order,
// never fused into multiply-adds, only several pixels at a time; the layout
// rows move the same integers. So a converter may take either road and
// write the same bytes.
//
// Components travel between the loops as int32 arrays, one entry per
// pixel; chroma arrays hold one index per pixel as the decoder reads it
// (see PnSplit422).
#pragma once

#include <cstdint>
#include <vector>

#include "frame/pn_pixel_layout.h"
#include "frame/pn_yuv_matrix.h"

// One decoded term, from a code value v: the line converter's form
// factor x (v - offset), where a chroma v is half the index (the sum of two
// samples), or the preview tables' form v x factor - product, where
// product = factor x offset was formed once.
struct PnDecodeTerm {
  double factor = 0, offset = 0, product = 0;
};

// The same sums in 32-bit integers, several times faster than in doubles:
// each component is sum(coefficient x (input - centre)) + constant with
// `shift` fraction bits, coefficients and constant rounded from the
// formula's. Their rounding moves a sum by less than `margin` (in units of
// 2^-shift), so wherever a sum lies further than that from a whole number,
// its integer part is the formula's, double rounding included; a pixel with
// a sum closer than that is computed again by the double-precision formula
// (or found in the memo, below). Those are about one pixel in a thousand.
struct PnIntDecoder {
  bool ok = false;
  bool sharedLuma = false;  // the three luma coefficients are one
  int shift = 0;
  // R from Y and Cr; G from Y, Cr and Cb; B from Y and Cb. The sums are
  // taken in 32-bit modular arithmetic, the centres folded into the
  // constants.
  uint32_t redY = 0, redCr = 0, greenY = 0, greenCr = 0, greenCb = 0, blueY = 0, blueCb = 0;
  uint32_t red = 0, green = 0, blue = 0;  // constants, the margin added
  uint32_t margin = 0;
};

// The exact results of the last inputs whose sums the rows had to settle
// by the double-precision formula: sums on (or within the integer form's
// margin of) a rounding tie. Such inputs are about one in a thousand, but a
// picture of few colours, a flat graphic, meets the same ones on every line
// (a colour on a tie, in every pixel); the rows then take their results
// from here, several pixels at a time, so such a picture costs what any
// other does. Kept in the decoder or encoder whose results they are and
// changed by its rows: a decoder or encoder serves one thread at a time.
constexpr int kPnTieMemoSize = 2;

// A decoder's pixel: its inputs y, cb and cr (as the rows take them, below
// 1024, 2048 and 2048) in one key, its R, G and B. And an output pair of
// PnDecode422Rgb32: the bytes of its pair and the next sampled pair's
// chroma in one key, its two 32-bit pixels as written in the layout
// `pairLayout` names.
struct PnDecodeMemo {
  static constexpr uint32_t kNone = ~uint32_t(0);    // no input has cb 2047
  static constexpr uint64_t kNoPair = ~uint64_t(0);  // no key has both its halves all ones
  uint32_t key[kPnTieMemoSize] = {kNone, kNone};
  int32_t r[kPnTieMemoSize] = {}, g[kPnTieMemoSize] = {}, b[kPnTieMemoSize] = {};
  uint64_t pairKey[kPnTieMemoSize] = {kNoPair, kNoPair};
  uint64_t pairPixels[kPnTieMemoSize] = {}, pairLayout[kPnTieMemoSize] = {};
  bool dense = false;    // the last chunk of pairs had many near a tie
  uint64_t settled = 0;  // pixels the formula settled, all told
};

// An encoder's pair of pixels 2j and 2j + 1: the words of the pixel before
// it and of its own two, the bits of the colour components alone (`layout`
// names the source layout they were read in), its Y0, Y1, Cb and Cr.
struct PnEncodeMemo {
  uint32_t before[kPnTieMemoSize] = {}, first[kPnTieMemoSize] = {}, second[kPnTieMemoSize] = {};
  uint64_t layout[kPnTieMemoSize] = {};  // 0: none kept
  uint32_t y0[kPnTieMemoSize] = {}, y1[kPnTieMemoSize] = {}, cb[kPnTieMemoSize] = {},
           cr[kPnTieMemoSize] = {};
  bool dense = false;    // the last chunk had many pairs near a tie
  uint64_t settled = 0;  // pairs the formulas settled, all told
};

// Y'CbCr to RGB: R = redY + redCr, G = greenY + greenCr + greenCb,
// B = blueY + blueCb (added in that order); each sum s becomes
// clamp(trunc((s x pre + 0.5) x post + postAdd), 0, max).
struct PnRowDecoder {
  bool tableForm = false;   // terms in the preview tables' form
  bool sharedLuma = false;  // the three luma terms are one and the same
  PnDecodeTerm redY, redCr, blueY, blueCb, greenY, greenCr, greenCb;
  double pre = 1;
  double post = 1, postAdd = 0;
  int32_t max = 255;
  // Filled by PnPlanIntDecoder; the rows use it when it is ok.
  PnIntDecoder integer;
  mutable PnDecodeMemo memo;
};

// A 10-bit 4:2:2 line's whole pairs in planes, the form the row decoder
// reads fastest: each pair's two lumas in one word (Y0 | Y1 << 16), its Cb
// and its Cr in words of their own (16-bit planes cost the unpacking more
// than the narrower loads save). Filled by PnUnpack10Planes.
struct PnPlanes10 {
  std::vector<uint32_t> luma, cb, cr;
};

// Pairs 0..pairs-1 of a v210 (or, with dpx, DPX-word) line into planes.
void PnUnpack10Planes(const uint8_t* src, int pairs, bool dpx, PnPlanes10& planes);

// Where a 4:2:2 line's pairs come from: the bytes of an 8-bit line, or the
// planes of a 10-bit line.
struct PnLine422 {
  const uint8_t* bytes = nullptr;
  bool lumaFirst = false;
  const PnPlanes10* planes = nullptr;
};

// 4:2:2 pairs straight into 32-bit pixels as PnDecodeRowRgb32 writes them:
// output pixels 0..n-1 from the values PnSplit422 (mean false: chroma as
// sums, from pair firstPair on, step 1) or PnSample422 (mean true: chroma
// as rounded means, pairs 0, step, 2 step, ...) would give. pairs counts
// the line's whole pairs.
void PnDecode422Rgb32(const PnRowDecoder& d, const PnLine422& line, int pairs, int firstPair,
                      int step, bool mean, int n, uint8_t* dst, int rShift, int gShift, int bShift,
                      int fourthShift, uint32_t fourth);

// The decoders of the two converters' formulas for a filled matrix record
// and a source of 8 or 10 bits (sourceMax 255 or 1023), their integer form
// worked out:
// the line converter's (terms factor x (v - offset), chroma given as sums
// of two samples), each sum x pre before rounding, limited to max;
PnRowDecoder PnLineDecoder(const PnYUVMatrix& m, int32_t sourceMax, double pre, int32_t max);
// the preview tables' (terms v x factor - factor x offset, chroma given as
// code values), each rounded sum taken x post + postAdd, limited to max.
PnRowDecoder PnTableDecoder(const PnYUVMatrix& m, int32_t sourceMax, double post, double postAdd,
                            int32_t max);

// Works out d.integer for inputs y in 0..lumaMax and chroma (the values the
// cb and cr arrays hold: sums of two samples in the line form, code values
// in the table form) in 0..chromaMax, and empties the memo: a decoder whose
// terms change is planned again. Leaves the integer form not ok when 32
// bits do not hold the sums with enough fraction bits. The rows take inputs
// within those ranges only.
void PnPlanIntDecoder(PnRowDecoder& d, int32_t lumaMax, int32_t chromaMax);

void PnDecodeRow(const PnRowDecoder& d, const int32_t* y, const int32_t* cb, const int32_t* cr,
                 int n, int32_t* r, int32_t* g, int32_t* b);
// The same, straight into 32-bit pixels as PnPackRgb32Row packs them (max
// must be at most 255).
void PnDecodeRowRgb32(const PnRowDecoder& d, const int32_t* y, const int32_t* cb, const int32_t* cr,
                      int n, uint8_t* dst, int rShift, int gShift, int bShift, int fourthShift,
                      uint32_t fourth);

// True when table[j] == j x factor - product for every j < count, the form
// in which the preview tables hold their terms (evaluated here as the rows
// evaluate it).
bool PnTableTermsMatch(const double* table, int count, double factor, double product);

// RGB to Y'CbCr, per pixel, with components first taken to
// (v - min) x norm:
//   Y  = (kr R + kg G + kb B + lumaOffset) x k, rounded and limited to 0..max;
//   Cb = (-cbR R - cbG G + cbB B + cbOffset) x k, left unrounded;
//   Cr = (crR R - crG G - crB B + crOffset) x k, left unrounded.
// The same in 32-bit integers (as PnIntDecoder): luma with `lumaShift`
// fraction bits, the unrounded chroma with `chromaShift`; the pair's
// filtered chroma is then 2 c(x) + c(x - 1) + c(x + 1) with chromaShift + 2.
// The constants carry the margins (in units of the last bit) that bound the
// rounding of coefficients and constants.
struct PnIntEncoder {
  bool ok = false;
  int lumaShift = 0, chromaShift = 0;
  uint32_t yR = 0, yG = 0, yB = 0, y = 0;
  uint32_t cbR = 0, cbG = 0, cbB = 0, cb = 0;
  uint32_t crR = 0, crG = 0, crB = 0, cr = 0;
  uint32_t lumaMargin = 0, chromaMargin = 0;  // chroma's on the filtered sums
};

struct PnRowEncoder {
  int32_t min = 0;
  double norm = 1, k = 1;
  double kr = 0, kg = 0, kb = 0, lumaOffset = 0;
  double cbR = 0, cbG = 0, cbB = 0, cbOffset = 0;
  double crR = 0, crG = 0, crB = 0, crOffset = 0;
  int32_t max = 255;
  // Filled by PnPlanIntEncoder; PnEncodeRgbTo422 uses it when it is ok.
  PnIntEncoder integer;
  mutable PnEncodeMemo memo;
};

// Works out e.integer for components in 0..componentMax and empties the
// memo (an encoder whose terms change is planned again).
void PnPlanIntEncoder(PnRowEncoder& e, int32_t componentMax);

// An even number n of pixels of RGB 32-bit words (the 4-byte layouts and
// the 10-bit words of l) straight into 4:2:2: y per pixel, cb and cr per
// pair, what PnEncodeRow and PnFilterChroma give; or straight into 8-bit
// 4:2:2 words (values within 0..255). False, with nothing done, for another
// packing, an odd n or without the integer form.
bool PnEncodeRgbTo422(const PnRowEncoder& e, const PnPixelLayout& l, const uint8_t* src, int n,
                      int32_t* y, int32_t* cb, int32_t* cr);
// The same into a 16-bit component stream (Cb Y0 Cr Y1 ..., four per pair)
// as PnUnpack10Stream reads and PnPack10Stream packs.
bool PnEncodeRgbTo422Stream(const PnRowEncoder& e, const PnPixelLayout& l, const uint8_t* src,
                            int n, uint16_t* stream);
bool PnEncodeRgbTo422Row8(const PnRowEncoder& e, const PnPixelLayout& l, const uint8_t* src, int n,
                          bool lumaFirst, uint8_t* dst);

void PnEncodeRow(const PnRowEncoder& e, const int32_t* r, const int32_t* g, const int32_t* b, int n,
                 int32_t* y, double* cb, double* cr);

// The chroma of each pair of an n-pixel picture from the unrounded
// per-pixel values c: 0.5 c[2j] + 0.25 c[2j - 1] + 0.25 c[2j + 1], a
// missing neighbour replaced by c[2j]; rounded and limited to 0..max.
void PnFilterChroma(const double* c, int n, int32_t max, int32_t* out);

// 4:2:2 component streams: Cb0 Y0 Cr0 Y1 Cb1 ... (or Y0 Cb0 Y1 Cr0 ...
// with lumaFirst), as the bytes of an 8-bit line or the 16-bit values of an
// unpacked 10-bit line. Pairs k0..k1-1 of a line of `pairs` whole pairs
// become 2 (k1 - k0) pixels: y, and chroma as the sum of two samples,
// 2 Cb(k) for pixel 2k and Cb(k) + Cb(k + 1) for pixel 2k + 1 (2 Cb(k) at
// the end of the line), so that halving the sum gives the chroma each
// pixel sees.
// T is uint8_t or uint16_t.
template <typename T>
void PnSplit422(const T* stream, bool lumaFirst, int pairs, int k0, int k1, int32_t* y,
                int32_t* cbSum, int32_t* crSum);

// The preview's sampling: output pair q comes from pair q x step of a line
// of `pairs` whole pairs; its first pixel takes the pair's Cb and Cr, its
// second (when the n output pixels include it) the rounded mean
// (a + b + 1) / 2 with the next sampled pair, or the pair's own at the end
// of the line. y, cb and cr get one value per output pixel.
template <typename T>
void PnSample422(const T* stream, bool lumaFirst, int pairs, int step, int n, int32_t* y,
                 int32_t* cb, int32_t* cr);

// The components of `words` 10-bit words as a 16-bit stream, three per
// word: v210 (little-endian, bits 0-9 first) or DPX (big-endian, bits
// 22-31 first).
void PnUnpack10Stream(const uint8_t* src, int words, bool dpx, uint16_t* out);

// The reverse of PnUnpack10Stream: `words` 10-bit words of three
// components each (values within 0..1023).
void PnPack10Stream(const uint16_t* stream, int words, bool dpx, uint8_t* dst);

// 8-bit 4:2:2 from whole pairs: y per pixel, cb and cr per pair, each
// already within 0..255.
void PnPack422Row8(uint8_t* dst, int pairs, bool lumaFirst, const int32_t* y, const int32_t* cb,
                   const int32_t* cr);
// v210 groups (six pixels in four little-endian words) from values within
// 0..1023.
void PnPackV210Groups(uint8_t* dst, int groups, const int32_t* y, const int32_t* cb,
                      const int32_t* cr);

// 8-bit RGB in 32-bit pixels: the bytes at rShift, gShift and bShift (bit
// positions 0, 8, 16, 24) take r, g and b, and the remaining byte `fourth`
// (pass 0 at a position no component uses to leave a zero byte). Values
// must lie within 0..255.
void PnPackRgb32Row(uint8_t* dst, int n, const int32_t* r, const int32_t* g, const int32_t* b,
                    int rShift, int gShift, int bShift, int fourthShift, uint32_t fourth);

// The reverse: components of 32-bit pixels to int32 arrays.
void PnUnpackRgb32Row(const uint8_t* src, int n, int rShift, int gShift, int bShift, int32_t* r,
                      int32_t* g, int32_t* b);

// RGB lines of the packings the rows cover (4-byte byte layouts, 16-bit
// little-endian words, the 10-bit words), read and written exactly as
// PnUnpackRgbLine and PnPackRgbLine do; false, with nothing done, for
// another packing.
bool PnUnpackRgbRow(const PnPixelLayout& l, const uint8_t* src, int n, int32_t* r, int32_t* g,
                    int32_t* b, int32_t* a);
bool PnPackRgbRow(const PnPixelLayout& l, uint8_t* dst, int n, const int32_t* r, const int32_t* g,
                  const int32_t* b, const int32_t* a);

// A range change given as a table over 0..count-1, found equal to
// min((v x m + c) >> shift, max) in 32-bit unsigned arithmetic for every v,
// so the rows can compute instead of look up. exact is false when no such
// m, c and shift were found.
struct PnRescaleFit {
  uint32_t m = 1, c = 0;
  int shift = 0;
  uint32_t max = 0;
  bool exact = false;
};
PnRescaleFit PnFitRescale(const int32_t* table, int count);
// v = min((v x m + c) >> shift, max) in place; v must lie within the table.
void PnRescaleRow(const PnRescaleFit& f, int32_t* v, int n);

// One RGB line straight into another, pixel by pixel, without arrays in
// between: each colour component goes through `colour` and the alpha
// through `alpha`, both in the form min((v x m + c) >> shift, max) (a map
// with m = 0 gives the constant c, the alpha of a layout that has none).
// Source pixel i is pixel i x step of src. Covers the 4-byte layouts
// (bytes, the 10-bit words), the 3-byte ones and the 16-bit little-endian
// ones of 6 and 8 bytes; false, with nothing done, for another packing or
// a map that is not exact.
bool PnConvertRgbPixels(const PnPixelLayout& s, const PnPixelLayout& d, const uint8_t* src, int step,
                        uint8_t* dst, int n, const PnRescaleFit& colour, const PnRescaleFit& alpha);

// The maps PnConvertRgbPixels takes: leaving values as they are (within
// the destination's field), and a constant.
PnRescaleFit PnIdentityMap(const PnPixelLayout& d);
PnRescaleFit PnConstantMap(uint32_t value);

// Largest value a component field of the layout can hold.
int32_t PnFieldMax(const PnPixelLayout& l);

// A range change as a table over every value a field can hold (what
// PnRescale gives for each), and the same as arithmetic where the table
// allows it. Built once per process for its five numbers and kept.
struct PnRescaleTable {
  std::vector<int32_t> table;
  PnRescaleFit fit;
};
const PnRescaleTable* PnSharedRescale(int32_t fieldMax, int32_t fromMax, int32_t fromMin,
                                      int32_t toMax, int32_t toMin);

// 4-byte pixels with their bytes reordered: destination byte k takes source
// byte order[k] (0..3), or 255 where order[k] is 4.
void PnReorderBytes4(const uint8_t* src, uint8_t* dst, int n, const int order[4]);
