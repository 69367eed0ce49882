/*
 * Converts one frame between Y'CbCr and RGB pixel layouts, row by row, at equal size or resized by
 * 2, 4, 8 or 16 on either axis. Run checks the request, PickRoad chooses a row function and the
 * size ratios it can walk, and the chosen function then fills the computed destination rows while
 * vertical repeats are copied. Most row functions unpack into the scratch lines of one Job, work
 * on integers or table sums there, and pack the result. Those scratch lines are overwritten on
 * every row, so a Job serves one conversion on one thread. Every refusal comes before the first
 * destination byte is written, which lets a caller fall back to another converter.
 */
#include "frame/pn_fast_convert.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <vector>

#include "frame/pixel_format_codes.h"
#include "frame/pn_convert_rows.h"
#include "frame/pn_pixel_layout.h"
#include "ipp/ipp_layout.h"

namespace {

using F = PnPixelFamily;

// Besides layouts without a packing, two codes are held out by name, so PickRoad finds no road for
// them on either side.
bool IsRgb(const PnPixelLayout& l) {
  return l.family == F::kRgb && l.packing != PnRgbPacking::kNoLayout && l.code != kPixFmt_10RA &&
         l.code != kPixFmt_RGb_;
}

// Decimation or repetition factor between two sizes of one axis.
bool Factor(int from, int to, int& dec, int& rep) {
  // Integer division makes the match tolerant of a remainder: 1921 to 960 gives dec 2, and 1 to 3
  // gives rep 2 because 3 / 2 is 1. The smallest factor that fits wins. Such remainders are why
  // the index helpers in Job and the row loop in Run clamp to the last source element.
  dec = rep = 1;
  if (from == to) return true;
  for (int k : {2, 4, 8, 16}) {
    if (from > to && from / k == to) return dec = k, true;
    if (from < to && to / k == from) return rep = k, true;
  }
  return false;
}

inline int32_t Limit(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
// The bounds are tested before the cast because converting a double outside the int32_t range is
// undefined. The cast cuts toward zero, so callers that want rounding add 0.5 beforehand.
inline int32_t TruncLimit(double v, int32_t lo, int32_t hi) {
  if (v <= lo) return lo;
  if (v >= hi) return hi;
  return int32_t(v);
}

// Everything a row function needs besides its two row pointers. Run fills it once; the layouts,
// table and LUT are borrowed and must outlive the conversion.
struct Job {
  const PnPixelLayout* s;
  const PnPixelLayout* d;
  int srcWidth, srcHeight, dstWidth, dstHeight;
  // At least 1 each, and on one axis no more than one of the two differs from 1, so x / rep * dec
  // serves both directions.
  int hdec, hrep, vdec, vrep;
  // May be null when the road neither decodes nor encodes; TableServes enforces this.
  const PnYUVTable* table;
  // Null when no LUT applies; each row function that can use one tests it.
  const PnRGBLUT* lut;
  double alpha;
  bool superWhite, superBlack;
  // Set only for RGB destinations and already limited to 0..d->max.
  int32_t alphaValue;  // the alpha parameter in the destination's terms
  // Scratch lines.
  std::vector<int32_t> a0, a1, a2, a3, b0, b1, b2, b3;
  // The vectorised preview row's decoder and a 10-bit line's components.
  PnRowDecoder decoder;
  // Sized by PlanPreviewDecoder, and only when its row will use it.
  std::vector<uint16_t> stream;
  PnPlanes10 planes;
  std::vector<uint8_t> words;
  // The straight RGB row's maps.
  PnRescaleFit colourMap, alphaMap;

  int SrcPairs() const { return PnPairCount(srcWidth); }
  int DstPairs() const { return PnPairCount(dstWidth); }
  // Source pair behind output pair q, and source pixel behind output pixel x.
  int PairFor(int q) const { return std::min(q / hrep * hdec, SrcPairs() - 1); }
  // For 1 pixel enlarged to 3, hrep is 2 and x = 2 would reach source pixel 1; the minimum brings
  // it back to 0.
  int PixelFor(int x) const { return std::min(x / hrep * hdec, srcWidth - 1); }
};

using RowFn = void (*)(Job&, const uint8_t* src, uint8_t* dst);

// --- 4:2:2 to 4:2:2 -------------------------------------------------------

void YuvToYuvRow(Job& j, const uint8_t* src, uint8_t* dst) {
  // The source line goes into the a lines and the result into the b lines, so a source pair can be
  // read repeatedly when hrep is above 1. Scaling works on whole pairs: both lumas and the shared
  // chroma move together.
  int32_t *sy = j.a0.data(), *scb = j.a1.data(), *scr = j.a2.data();
  int32_t *y = j.b0.data(), *cb = j.b1.data(), *cr = j.b2.data();
  PnUnpackYuvLine(*j.s, src, j.srcWidth, sy, scb, scr);
  const bool up = j.s->family == F::kYuv8 && j.d->family == F::kYuv10;
  const bool down = j.s->family == F::kYuv10 && j.d->family == F::kYuv8;
  // The super-white and super-black flags matter only when going from 8 to 10 bits. Going down
  // limits to 0..255 alone, and equal depths pass values through untouched.
  const int32_t lo = j.superBlack ? 0 : 64;
  const int32_t hiY = j.superWhite ? 1023 : 940, hiC = j.superWhite ? 1023 : 960;
  auto luma = [&](int32_t v) {
    // Up is a plain times 4 (16 becomes 64, 235 becomes 940). Down rounds to nearest, and 1023
    // would give 256, hence the limit at 255.
    return up ? Limit(v * 4, lo, hiY) : down ? Limit(int32_t(v * 0.25 + 0.5), 0, 255) : v;
  };
  auto chroma = [&](int32_t v) {
    return up ? Limit(v * 4, lo, hiC) : down ? Limit(int32_t(v * 0.25 + 0.5), 0, 255) : v;
  };
  for (int q = 0; q < j.DstPairs(); ++q) {
    const int sp = j.PairFor(q);
    // An odd source width has no second luma in its last pair, so the last pixel stands in for it.
    const int y0 = 2 * sp, y1 = std::min(2 * sp + 1, j.srcWidth - 1);
    y[2 * q] = luma(sy[y0]);
    y[2 * q + 1] = luma(sy[y1]);
    cb[q] = chroma(scb[sp]);
    cr[q] = chroma(scr[sp]);
  }
  PnPackYuvLine(*j.d, dst, j.dstWidth, y, cb, cr);
}

// --- 4:2:2 to RGB (the preview's road) ------------------------------------

int SourceMax(const PnPixelLayout& l) { return l.family == F::kYuv10 ? 1023 : 255; }

// A computed RGB value (already + 0.5) on the source's scale to the
// destination's terms.
inline int32_t ToDestination(const Job& j, double v, int srcMax) {
  // The 0.5 already in v makes truncation round when the scale stays the same. From 10 to 8 bits a
  // second 0.5 is added after the quarter: 940.5 becomes 235.625 and then 235. The general case
  // maps 0..srcMax onto d.min..d.max, so for a 64..940 destination and an 8-bit source, v = 255
  // gives 940.5 and stops at 940.
  const PnPixelLayout& d = *j.d;
  if (d.max == srcMax && d.min == 0) return TruncLimit(v, 0, srcMax);
  if (srcMax == 1023 && d.max == 255) return TruncLimit(v * 0.25 + 0.5, 0, 255);
  if (v < 0) v = 0;
  return TruncLimit(v / srcMax * (d.max - d.min) + d.min + 0.5, 0, d.max);
}

// A 10-bit LUT entry to the destination's terms.
inline int32_t LutToDestination(const Job& j, int32_t v) {
  // Entry 1023 would round to 256 in 8 bits, so the result is capped at 255. For other
  // destinations the entry is limited first, so PnRescale gets a value inside its stated source
  // range.
  if (j.d->max == 255) return TruncLimit(v * 0.25 + 0.5, 0, 255);
  return PnRescale(Limit(v, 0, 1023), 1023, 0, j.d->max, j.d->min);
}

// The code values behind every output pixel of a reducing walk: pair k of
// the output comes from source pair k * hdec; its second pixel's chroma is
// averaged with the next sampled pair when there is one.
void SamplePixels(Job& j, const uint8_t* src, int32_t* oy, int32_t* ocb, int32_t* ocr) {
  const PnPixelLayout& s = *j.s;
  const int pairs = j.SrcPairs();
  // Even-width 8-bit lines are read in place; others are unpacked once.
  const bool direct = s.family == F::kYuv8 && !(j.srcWidth & 1);
  // With luma first the four bytes are Y0 Cb Y1 Cr, otherwise Cb Y0 Cr Y1. The partner of each
  // component is two bytes further on in both orders.
  const int c0 = s.lumaFirst ? 1 : 0, l0 = s.lumaFirst ? 0 : 1;
  const int32_t *sy = j.a0.data(), *scb = j.a1.data(), *scr = j.a2.data();
  if (!direct) PnUnpackYuvLine(s, src, j.srcWidth, j.a0.data(), j.a1.data(), j.a2.data());
  for (int k = 0, x = 0; x < j.dstWidth; ++k, x += 2) {
    // sp needs no clamp: Run admits only reducing ratios here, so 2 * k * hdec stays below
    // srcWidth. An enlarging ratio would break that.
    const int sp = k * j.hdec, next = sp + j.hdec;
    int32_t cb0, cr0, y0, y1, cb1, cr1;
    if (direct) {
      const uint8_t* p = src + 4 * sp;
      cb0 = p[c0], y0 = p[l0], cr0 = p[c0 + 2], y1 = p[l0 + 2];
      cb1 = cb0, cr1 = cr0;
      // The neighbour is the next sampled pair, not the next stored one: with hdec 2, output pair
      // 0 averages source pairs 0 and 2. Halves round up, so 100 and 103 give 102. The last pair
      // keeps its own chroma.
      if (next < pairs)
        cb1 = (cb0 + src[4 * next + c0] + 1) >> 1, cr1 = (cr0 + src[4 * next + c0 + 2] + 1) >> 1;
    } else {
      cb0 = scb[sp], cr0 = scr[sp], y0 = sy[2 * sp], y1 = sy[std::min(2 * sp + 1, j.srcWidth - 1)];
      cb1 = cb0, cr1 = cr0;
      if (next < pairs) cb1 = (cb0 + scb[next] + 1) >> 1, cr1 = (cr0 + scr[next] + 1) >> 1;
    }
    oy[x] = y0, ocb[x] = cb0, ocr[x] = cr0;
    // An odd destination width ends after the first pixel of its last pair.
    if (x + 1 < j.dstWidth) oy[x + 1] = y1, ocb[x + 1] = cb1, ocr[x + 1] = cr1;
  }
}

// Y'CbCr to 8-bit RGB bytes, the capture preview's road: every sampled pair
// is read once, straight from the line, and the table sums go straight into
// the destination pixels.
void PreviewRow8(Job& j, const uint8_t* src, uint8_t* dst) {
  const PnPixelLayout& s = *j.s;
  const PnPixelLayout& d = *j.d;
  const PnYUVTable& t = *j.table;
  // Each channel is a sum of table entries indexed by the raw code values, so the table must cover
  // 0..SourceMax; TableServes has checked its count.
  const double *ry = t.redFromY, *rcr = t.redFromCr, *by = t.blueFromY, *bcb = t.blueFromCb;
  const double *gy = t.greenFromY, *gcr = t.greenFromCr, *gcb = t.greenFromCb;
  const bool ten = s.family == F::kYuv10;
  const double mul = ten ? 0.25 : 1.0, add = ten ? 0.5 : 0.0;
  const int bpp = d.bytesPerPixel, ro = d.r, go = d.g, bo = d.b, ao = d.a;
  const uint8_t alpha = uint8_t(j.alphaValue);
  // Follows the same arithmetic as ToDestination for an 8-bit target, with both depths folded into
  // one multiply and add. For 8-bit sources mul and add leave v unchanged.
  auto to8 = [mul, add](double v) {
    const int i = int(v * mul + add);
    return uint8_t(i < 0 ? 0 : i > 255 ? 255 : i);
  };
  auto emit = [&](uint8_t* o, int32_t y, int32_t cb, int32_t cr) {
    o[ro] = to8(ry[y] + rcr[cr] + 0.5);
    o[go] = to8(gy[y] + gcr[cr] + gcb[cb] + 0.5);
    o[bo] = to8(by[y] + bcb[cb] + 0.5);
    // A negative offset marks a destination without an alpha byte.
    if (ao >= 0) o[ao] = alpha;
  };
  const int pairs = j.SrcPairs(), n = j.dstWidth, hdec = j.hdec;
  // Takes the pair reader as a parameter, so one loop serves all three source forms. It looks one
  // sampled pair ahead for the chroma average and then hands that pair on as the current one.
  auto walk = [&](auto read) {
    int32_t cb, y0, cr, y1;
    read(0, cb, y0, cr, y1);
    uint8_t* o = dst;
    for (int k = 0, x = 0; x < n; ++k, x += 2, o += 2 * bpp) {
      // Past the last pair the next chroma keeps the current value, and (cb + cb + 1) >> 1 is
      // again cb. The zero lumas left in that case are not emitted, because the loop ends there.
      const int next = (k + 1) * hdec;
      int32_t ncb = cb, ny0 = 0, ncr = cr, ny1 = 0;
      if (next < pairs) read(next, ncb, ny0, ncr, ny1);
      emit(o, y0, cb, cr);
      if (x + 1 < n) emit(o + bpp, y1, (cb + ncb + 1) >> 1, (cr + ncr + 1) >> 1);
      cb = ncb, y0 = ny0, cr = ncr, y1 = ny1;
    }
  };
  if (s.family == F::kYuv8 && !(j.srcWidth & 1)) {
    const int c0 = s.lumaFirst ? 1 : 0, l0 = s.lumaFirst ? 0 : 1;
    walk([&](int sp, int32_t& cb, int32_t& y0, int32_t& cr, int32_t& y1) {
      const uint8_t* p = src + 4 * sp;
      cb = p[c0], y0 = p[l0], cr = p[c0 + 2], y1 = p[l0 + 2];
    });
  } else if (ten && !(j.srcWidth & 1)) {
    const bool dpx = s.bigEndianWords;
    walk([&](int sp, int32_t& cb, int32_t& y0, int32_t& cr, int32_t& y1) {
      // A pair is four consecutive components in the order Cb, Y0, Cr, Y1, so pair sp starts at
      // component 4 * sp.
      const int i = 4 * sp;
      cb = PnComponent10(src, dpx, i), y0 = PnComponent10(src, dpx, i + 1);
      cr = PnComponent10(src, dpx, i + 2), y1 = PnComponent10(src, dpx, i + 3);
    });
  } else {
    // Odd widths end in half a pair: unpack the line, which completes it.
    PnUnpackYuvLine(s, src, j.srcWidth, j.a0.data(), j.a1.data(), j.a2.data());
    const int32_t *sy = j.a0.data(), *scb = j.a1.data(), *scr = j.a2.data();
    const int w = j.srcWidth;
    walk([&](int sp, int32_t& cb, int32_t& y0, int32_t& cr, int32_t& y1) {
      cb = scb[sp], y0 = sy[2 * sp], cr = scr[sp], y1 = sy[std::min(2 * sp + 1, w - 1)];
    });
  }
}

// PreviewRow8 vectorised: the sampled pairs go into arrays, then the
// decoder evaluates the table's own terms (PlanPreviewDecoder checked that
// the table holds exactly them), several pixels at a time.
void PreviewRowFast(Job& j, const uint8_t* src, uint8_t* dst) {
  // Run installs this row only after PlanPreviewDecoder has returned true. It relies on that for
  // the filled decoder, the sized buffers, an even source width and the absence of a LUT.
  const PnPixelLayout& s = *j.s;
  const PnPixelLayout& d = *j.d;
  const int pairs = j.srcWidth / 2, n = j.dstWidth;
  int32_t *y = j.a0.data(), *cb = j.a1.data(), *cr = j.a2.data();
  const bool ten = s.family == F::kYuv10;
  const uint32_t alpha = uint32_t(j.alphaValue);
  if (d.bytesPerPixel == 4) {
    // Straight from the sampled pairs into the pixels.
    PnLine422 line;
    line.bytes = src, line.lumaFirst = s.lumaFirst;
    if (ten) {
      PnUnpack10Planes(src, pairs, s.bigEndianWords, j.planes);
      line.planes = &j.planes;
    }
    // Byte offsets turn into bit shifts within a 32-bit pixel, so a channel at byte 2 is shifted
    // by 16.
    PnDecode422Rgb32(j.decoder, line, pairs, 0, j.hdec, true, n, dst, 8 * d.r, 8 * d.g, 8 * d.b,
                     8 * d.a, alpha);
    return;
  }
  // The stream holds three components for each 4-byte word of the line, so a third of its size is
  // the number of words to unpack.
  if (ten) PnUnpack10Stream(src, int(j.stream.size() / 3), s.bigEndianWords, j.stream.data());
  if (ten)
    PnSample422(j.stream.data(), false, pairs, j.hdec, n, y, cb, cr);
  else
    PnSample422(src, s.lumaFirst, pairs, j.hdec, n, y, cb, cr);
  int32_t *r = j.b0.data(), *g = j.b1.data(), *b = j.b2.data();
  PnDecodeRow(j.decoder, y, cb, cr, n, r, g, b);
  // Three-byte pixels are first built as four-byte ones with a zero in the top byte; the channel
  // swap below then copies only the first three bytes of each.
  PnPackRgb32Row(j.words.data(), n, r, g, b, 8 * d.r, 8 * d.g, 8 * d.b, 24, 0);
  static const int kFirstThree[3] = {0, 1, 2};
  ippiSwapChannels_8u_C4C3R(j.words.data(), 0, dst, 0, IppiSize{n, 1}, kFirstThree);
}

// The vectorised preview row serves 4:2:2 lines of whole pairs into 8-bit
// RGB, without a LUT, when the table holds exactly the terms BuildYUVTable
// forms for its type and depth (a caller's own table takes PreviewRow8).
bool PlanPreviewDecoder(Job& j) {
  // A false return leaves the road on YuvToRgbRow, so a failed check costs speed but not the
  // conversion. Reaching true also means the decoder and buffers are ready for PreviewRowFast.
  const PnPixelLayout& s = *j.s;
  const PnPixelLayout& d = *j.d;
  const PnYUVTable& t = *j.table;
  if (j.lut || d.packing != PnRgbPacking::kBytes || (j.srcWidth & 1)) return false;
  // The type and depth choose the matrix rebuilt below, so they are checked before they are used.
  if (t.type < 0 || t.type > 5 || (t.depth != 8 && t.depth != 10)) return false;
  PnYUVMatrix m{};
  m.type = t.type;
  FillYUVMatrix(m.type, t.depth == 8 ? kPixFmt_2vuy : kPixFmt_v219, &m);
  // Comparing 256 or 1024 entries covers every code the source can index. A table that differs
  // within that span is not the one the decoder computes.
  const int count = SourceMax(s) + 1;
  // PreviewRow8's to8: 10-bit sums are taken to 8 bits as v x 0.25 + 0.5.
  const bool ten = s.family == F::kYuv10;
  j.decoder = PnTableDecoder(m, SourceMax(s), ten ? 0.25 : 1.0, ten ? 0.5 : 0.0, 255);
  const PnRowDecoder& k = j.decoder;
  const struct Check {
    const double* table;
    const PnDecodeTerm& term;
  } checks[] = {{t.redFromY, k.redY},     {t.redFromCr, k.redCr},     {t.blueFromY, k.blueY},
                {t.blueFromCb, k.blueCb}, {t.greenFromY, k.greenY}, {t.greenFromCr, k.greenCr},
                {t.greenFromCb, k.greenCb}};
  for (const Check& c : checks)
    if (!PnTableTermsMatch(c.table, count, c.term.factor, c.term.product)) return false;
  if (ten) {
    // Room for three components from each 4-byte word: a 128-byte line holds 32 words and needs 96
    // entries.
    j.stream.resize(size_t(PnMinRowBytes(s, j.srcWidth)) / 4 * 3);
  }
  if (d.bytesPerPixel == 3) j.words.resize(4 * size_t(j.dstWidth));
  return true;
}

void YuvToRgbRow(Job& j, const uint8_t* src, uint8_t* dst) {
  const PnPixelLayout& d = *j.d;
  if (!j.lut && d.packing == PnRgbPacking::kBytes) {
    PreviewRow8(j, src, dst);
    return;
  }
  // SamplePixels unpacks into the a lines and delivers into the b lines. Only after it has
  // finished are the a lines reused below for the RGB result.
  int32_t *py = j.b0.data(), *pcb = j.b1.data(), *pcr = j.b2.data();
  SamplePixels(j, src, py, pcb, pcr);
  const PnYUVTable& t = *j.table;
  const int srcMax = SourceMax(*j.s);
  const double *ry = t.redFromY, *rcr = t.redFromCr, *by = t.blueFromY, *bcb = t.blueFromCb;
  const double *gy = t.greenFromY, *gcr = t.greenFromCr, *gcb = t.greenFromCb;
  const int n = j.dstWidth;

  if (!j.lut && d.packing == PnRgbPacking::kBytes) {
    PreviewRow8(j, src, dst);
    return;
  }
  int32_t *r = j.a0.data(), *g = j.a1.data(), *b = j.a2.data(), *a = j.a3.data();
  // LUT input is on a 10-bit scale, so an 8-bit sum is multiplied by 4: 235 looks up entry 940.
  // The index is also held to the LUT's own length, which may be shorter than 1024, and negative
  // sums go to entry 0.
  const int scale = srcMax == 255 ? 4 : 1, top = j.lut ? j.lut->count - 1 : 0;
  for (int x = 0; x < n; ++x) {
    const int32_t y = py[x], cb = pcb[x], cr = pcr[x];
    const double rv = ry[y] + rcr[cr] + 0.5;
    const double bv = by[y] + bcb[cb] + 0.5;
    const double gv = gy[y] + gcr[cr] + gcb[cb] + 0.5;
    if (j.lut) {
      r[x] = LutToDestination(j, j.lut->red[Limit(int32_t(rv) * scale, 0, top)]);
      g[x] = LutToDestination(j, j.lut->green[Limit(int32_t(gv) * scale, 0, top)]);
      b[x] = LutToDestination(j, j.lut->blue[Limit(int32_t(bv) * scale, 0, top)]);
    } else {
      r[x] = ToDestination(j, rv, srcMax);
      g[x] = ToDestination(j, gv, srcMax);
      b[x] = ToDestination(j, bv, srcMax);
    }
    // Alpha comes from the conversion parameter, since the source has none.
    a[x] = j.alphaValue;
  }
  PnPackRgbLine(d, dst, n, r, g, b, a);
}

// --- 4:4:4 Y'CbCr layouts ------------------------------------------------

// 'vuyp' pixels: Cr, Cb, Y, A.
void VuypToYuvRow(Job& j, const uint8_t* src, uint8_t* dst) {
  int32_t *y = j.b0.data(), *cb = j.b1.data(), *cr = j.b2.data();
  const bool ten = j.d->family == F::kYuv10;
  // Eight-bit values are multiplied by 4 for a 10-bit destination, so 235 becomes 940. No
  // super-white or super-black limit is applied on this road.
  auto out = [ten](double v) {
    return ten ? Limit(int32_t(v * 4 + 0.5), 0, 1023) : Limit(int32_t(v), 0, 255);
  };
  for (int q = 0; q < j.DstPairs(); ++q) {
    // Repetition works on pairs and reduction on pixels. With hrep 2, output pairs 0 and 1 both
    // use source pixels 0 and 1; with hdec 2, output pair 1 uses pixels 4 and 6. The clamps cover
    // an odd final pixel.
    const int c = q / j.hrep;
    const uint8_t* p0 = src + 4 * std::min(2 * c * j.hdec, j.srcWidth - 1);
    const uint8_t* p1 = src + 4 * std::min((2 * c + 1) * j.hdec, j.srcWidth - 1);
    y[2 * q] = out(p0[2]);
    y[2 * q + 1] = out(p1[2]);
    // Averages the two pixels' chroma with halves rounded up: 101 and 104 give 103.
    cb[q] = out(int32_t((p0[1] + p1[1]) * 0.5 + 0.5));
    cr[q] = out(int32_t((p0[0] + p1[0]) * 0.5 + 0.5));
  }
  PnPackYuvLine(*j.d, dst, j.dstWidth, y, cb, cr);
}

// Same-size special case called directly by Run, writing Cb Y Cr Y without scratch lines. Its
// average rounds down, so 101 and 104 give 102 here but 103 in VuypToYuvRow; switching between the
// two changes output bytes.
void VuypTo2vuyRow(Job& j, const uint8_t* src, uint8_t* dst) {
  for (int x = 0; x < j.srcWidth; x += 2) {
    const uint8_t* p0 = src + 4 * x;
    uint8_t* o = dst + 2 * x;
    if (x + 1 < j.srcWidth) {
      const uint8_t* p1 = p0 + 4;
      o[0] = uint8_t((p0[1] + p1[1]) >> 1), o[1] = p0[2];
      o[2] = uint8_t((p0[0] + p1[0]) >> 1), o[3] = p1[2];
    } else {
      // Only two bytes are written, which keeps an odd row within its last half pair.
      o[0] = p0[1], o[1] = p0[2];  // half a pair ends an odd row
    }
  }
}

// Runs only at equal size, so it steps through source pairs and applies no factors.
void YuvToVuypRow(Job& j, const uint8_t* src, uint8_t* dst) {
  int32_t *sy = j.a0.data(), *scb = j.a1.data(), *scr = j.a2.data();
  PnUnpackYuvLine(*j.s, src, j.srcWidth, sy, scb, scr);
  const bool ten = j.s->family == F::kYuv10;
  auto out = [ten](int32_t v) {
    // Ten bits are scaled by 255 / 1023 rather than by a quarter, so 940 becomes 234 here while
    // YuvToYuvRow gives 235.
    return uint8_t(ten ? Limit(int32_t(v * 255.0 / 1023.0 + 0.5), 0, 255) : v);
  };
  const int pairs = j.SrcPairs();
  for (int k = 0; k < pairs; ++k) {
    // The second pixel lies between two chroma samples and gets their mean, rounded down. The last
    // pair has no right neighbour and repeats its own.
    const int32_t cb1 = k + 1 < pairs ? (scb[k] + scb[k + 1]) / 2 : scb[k];
    const int32_t cr1 = k + 1 < pairs ? (scr[k] + scr[k + 1]) / 2 : scr[k];
    uint8_t* o = dst + 8 * k;
    // The source carries no alpha, so each pixel is written opaque.
    o[0] = out(scr[k]), o[1] = out(scb[k]), o[2] = out(sy[2 * k]), o[3] = 255;
    if (2 * k + 1 < j.srcWidth)
      o[4] = out(cr1), o[5] = out(cb1), o[6] = out(sy[2 * k + 1]), o[7] = 255;
  }
}

// Copying the bytes avoids both an aligned-access requirement on the row pointer and an aliasing
// violation.
inline float LoadFloat(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}
inline void StoreFloat(uint8_t* p, float f) { std::memcpy(p, &f, 4); }

// 'YVrF' pixels: Cr, Cb, Y, A as floats, Y normalised to 0..1 over the
// video range and chroma to -0.5..0.5.
void YVrFToYuvRow(Job& j, const uint8_t* src, uint8_t* dst) {
  int32_t *y = j.b0.data(), *cb = j.b1.data(), *cr = j.b2.data();
  const bool ten = j.d->family == F::kYuv10;
  // The offsets include the 0.5 that makes truncation round. Y of 1.0 gives 876 + 64.5, stored as
  // 940, and chroma of 0.5 gives 448 + 512.5, stored as 960.
  const double ys = ten ? 876 : 219, yo = ten ? 64.5 : 16.5;
  const double cs = ten ? 896 : 224, co = ten ? 512.5 : 128.5;
  const int32_t max = ten ? 1023 : 255;
  double prevCb = 0, prevCr = 0;
  for (int q = 0; q < j.DstPairs(); ++q) {
    const int c = q / j.hrep;
    const uint8_t* p0 = src + 16 * std::min(2 * c * j.hdec, j.srcWidth - 1);
    const uint8_t* p1 = src + 16 * std::min((2 * c + 1) * j.hdec, j.srcWidth - 1);
    const double cb0 = cs * LoadFloat(p0 + 4) + co, cr0 = cs * LoadFloat(p0) + co;
    const double cb1 = cs * LoadFloat(p1 + 4) + co, cr1 = cs * LoadFloat(p1) + co;
    // The first pair has no pixel to its left, so its own first pixel takes that place and weighs
    // three quarters in total.
    if (q == 0) prevCb = cb0, prevCr = cr0;
    y[2 * q] = TruncLimit(ys * LoadFloat(p0 + 8) + yo, 0, max);
    y[2 * q + 1] = TruncLimit(ys * LoadFloat(p1 + 8) + yo, 0, max);
    // A 1-2-1 filter centred on the pair's first pixel, with the previous pair's second pixel on
    // the left. The weights add up to 1, so the rounding 0.5 inside each term survives intact.
    cb[q] = TruncLimit(0.5 * cb0 + 0.25 * prevCb + 0.25 * cb1, 0, max);
    cr[q] = TruncLimit(0.5 * cr0 + 0.25 * prevCr + 0.25 * cr1, 0, max);
    prevCb = cb1, prevCr = cr1;
  }
  PnPackYuvLine(*j.d, dst, j.dstWidth, y, cb, cr);
}

void YuvToYVrFRow(Job& j, const uint8_t* src, uint8_t* dst) {
  int32_t *sy = j.a0.data(), *scb = j.a1.data(), *scr = j.a2.data();
  PnUnpackYuvLine(*j.s, src, j.srcWidth, sy, scb, scr);
  const bool ten = j.s->family == F::kYuv10;
  // The inverse scale of YVrFToYuvRow, but without the 0.5, since nothing is truncated. Luma 940
  // becomes 1.0 in 10 bits, and codes below 64 come out negative because the floats are not
  // limited.
  const double yo = ten ? 64 : 16, ys = ten ? 876 : 219, co = ten ? 512 : 128, cs = ten ? 896 : 224;
  const int pairs = j.SrcPairs();
  for (int k = 0, x = 0; x < j.dstWidth; ++k, x += 2) {
    const int sp = k * j.hdec, next = sp + j.hdec;
    int32_t cb1 = scb[sp], cr1 = scr[sp];
    // A second pixel takes the rounded mean of this and the next sampled pair, or this pair's
    // chroma at the end of the line.
    if (next < pairs) {
      cb1 = int32_t((scb[sp] + scb[next]) * 0.5 + 0.5);
      cr1 = int32_t((scr[sp] + scr[next]) * 0.5 + 0.5);
    }
    const int32_t lum[2] = {sy[2 * sp], sy[std::min(2 * sp + 1, j.srcWidth - 1)]};
    const int32_t cbs[2] = {scb[sp], cb1}, crs[2] = {scr[sp], cr1};
    for (int i = 0; i < 2 && x + i < j.dstWidth; ++i) {
      uint8_t* o = dst + 16 * (x + i);
      StoreFloat(o, float((crs[i] - co) / cs));
      StoreFloat(o + 4, float((cbs[i] - co) / cs));
      StoreFloat(o + 8, float((lum[i] - yo) / ys));
      StoreFloat(o + 12, 1.0f);
    }
  }
}

// --- RGB ----------------------------------------------------------------

// The value range Y'CbCr encoding and the LUT see: SMPTE-range codes are
// taken to full range first, float components to 10 bits.
int EncodeSourceMax(const PnPixelLayout& l) {
  // Has to agree with EncodeSourceValue: this is the largest index that function can produce, and
  // Run sizes its table check by it.
  if (l.code == kPixFmt_BPrF || l.max == 940) return 1023;
  return l.max;
}
// Also keeps every table index inside the source's range: a 16-bit word of
// a 32768-range code can hold more than 32768.
inline int32_t EncodeSourceValue(const PnPixelLayout& l, int32_t v) {
  // Float components arrive from the unpacker on a 0..65535 scale and are brought to 0..1023.
  if (l.code == kPixFmt_BPrF) return PnRescale(v, 65535, 0, 1023, 0);
  // Code 64 becomes 0 and 940 becomes 1023.
  if (l.max == 940) return PnRescale(v, 940, 64, 1023, 0);
  return Limit(v, 0, l.max);
}

void RgbToYuvRow(Job& j, const uint8_t* src, uint8_t* dst) {
  // Used at equal size only, so destination pair q reads source pixels 2q and 2q + 1 directly.
  int32_t *sr = j.a0.data(), *sg = j.a1.data(), *sb = j.a2.data(), *sa = j.a3.data();
  int32_t *y = j.b0.data(), *cb = j.b1.data(), *cr = j.b2.data();
  PnUnpackRgbLine(*j.s, src, j.srcWidth, sr, sg, sb, sa);
  const PnYUVTable& t = *j.table;
  const int srcMax = EncodeSourceMax(*j.s);
  const bool ten = j.d->family == F::kYuv10;
  const int32_t scale = ten ? 1023 : 255;
  // Without the flags the results are held to video range: luma 16..235 and chroma 16..240 in 8
  // bits, four times that in 10 bits. superBlack opens the lower bound for luma and chroma alike,
  // superWhite both upper ones.
  const int32_t lo = j.superBlack ? 0 : (ten ? 64 : 16);
  const int32_t hiY = j.superWhite ? scale : (ten ? 940 : 235);
  const int32_t hiC = j.superWhite ? scale : (ten ? 960 : 240);
  // The sum is cut to a whole code before scaling, so the rounding is done in two steps. From an
  // 8-bit source to 10 bits, 235.5 becomes 235 and then 943, which the luma limit lowers to 940
  // unless superWhite is set.
  auto rescale = [&](double v) {
    v = double(int32_t(v));
    if (srcMax != scale) v = std::min(double(int32_t(v / srcMax * scale + 0.5)), double(scale));
    return v;
  };
  auto luma = [&](int x) {
    const int32_t r = EncodeSourceValue(*j.s, sr[x]), g = EncodeSourceValue(*j.s, sg[x]),
                  b = EncodeSourceValue(*j.s, sb[x]);
    return t.yFromRed[r] + t.yFromGreen[g] + t.yFromBlue[b] + 0.5;
  };
  auto chroma = [&](int x, double& cbv, double& crv) {
    const int32_t r = EncodeSourceValue(*j.s, sr[x]), g = EncodeSourceValue(*j.s, sg[x]),
                  b = EncodeSourceValue(*j.s, sb[x]);
    // The signs are applied here, so the tables must hold these terms before subtraction. No
    // chroma centre is added either; it has to come from the tables.
    cbv = -t.cbFromRed[r] - t.cbFromGreen[g] + t.cbFromBlue[b];
    crv = t.crFromRed[r] - t.crFromGreen[g] - t.crFromBlue[b];
  };
  double prevCb = 0, prevCr = 0;
  for (int q = 0; q < j.DstPairs(); ++q) {
    const int x0 = 2 * q, x1 = std::min(x0 + 1, j.srcWidth - 1);
    double cb0, cr0, cb1, cr1;
    chroma(x0, cb0, cr0);
    chroma(x1, cb1, cr1);
    // Uses the same weighting and first-pair rule as YVrFToYuvRow. Carrying the second pixel's
    // chroma over in double keeps the filter free of intermediate rounding.
    if (q == 0) prevCb = cb0, prevCr = cr0;
    y[x0] = TruncLimit(rescale(luma(x0)), lo, hiY);
    y[x0 + 1] = TruncLimit(rescale(luma(x1)), lo, hiY);
    cb[q] = TruncLimit(rescale(0.5 * cb0 + 0.25 * prevCb + 0.25 * cb1 + 0.5), lo, hiC);
    cr[q] = TruncLimit(rescale(0.5 * cr0 + 0.25 * prevCr + 0.25 * cr1 + 0.5), lo, hiC);
    prevCb = cb1, prevCr = cr1;
  }
  PnPackYuvLine(*j.d, dst, j.dstWidth, y, cb, cr);
}

// 10-bit LUT index of an RGB component.
inline int32_t LutIndex(const PnPixelLayout& l, int32_t v) {
  // Results may exceed the LUT: 32768 >> 5 is 1024, one past a 1024-entry table. Callers therefore
  // limit the index before the lookup.
  switch (l.max) {
    case 255: return v * 4;
    case 32768: return v >> 5;
    case 65535: return l.code == kPixFmt_BPrF ? PnRescale(v, 65535, 0, 1023, 0) : v >> 6;
    default: return v;  // 10-bit codes
  }
}

// RgbToRgbRow without a LUT and without repeats, straight from pixel to
// pixel (PlanRgbPixels worked out the maps the plain row's rescales are).
void RgbPixelsRow(Job& j, const uint8_t* src, uint8_t* dst) {
  PnConvertRgbPixels(*j.s, *j.d, src, j.hdec, dst, j.dstWidth, j.colourMap, j.alphaMap);
}

// Decides whether RgbPixelsRow can replace RgbToRgbRow and prepares its two maps; on false the
// plain row stays in place. Vertical repeats are no obstacle, since Run copies those rows.
bool PlanRgbPixels(Job& j) {
  const PnPixelLayout &s = *j.s, &d = *j.d;
  if (j.lut || j.hrep != 1) return false;
  const int32_t top = PnFieldMax(d);
  // Equal ranges need no arithmetic. Otherwise the map has to cover every value the source field
  // can hold, which may reach beyond s.max.
  j.colourMap = s.max == d.max && s.min == d.min
                    ? PnIdentityMap(d)
                    : PnSharedRescale(PnFieldMax(s), s.max, s.min, d.max, d.min)->fit;
  // A source without alpha gets a constant, held to what the destination field can store.
  if (s.a < 0)
    j.alphaMap = PnConstantMap(uint32_t(std::min(j.alphaValue, top)));
  else
    j.alphaMap = s.max == d.max ? PnIdentityMap(d)
                                : PnSharedRescale(PnFieldMax(s), s.max, 0, d.max, 0)->fit;
  // A mapped value wider than its destination field could not be stored in it, so such pairs stay
  // on the plain row.
  if (j.colourMap.max > uint32_t(top) || j.alphaMap.max > uint32_t(top)) return false;
  // Only the packings the straight row covers; it answers for itself.
  return PnConvertRgbPixels(s, d, nullptr, 1, nullptr, 0, j.colourMap, j.alphaMap);
}

void RgbToRgbRow(Job& j, const uint8_t* src, uint8_t* dst) {
  int32_t *sr = j.a0.data(), *sg = j.a1.data(), *sb = j.a2.data(), *sa = j.a3.data();
  int32_t *r = j.b0.data(), *g = j.b1.data(), *b = j.b2.data(), *a = j.b3.data();
  const PnPixelLayout &s = *j.s, &d = *j.d;
  PnUnpackRgbLine(s, src, j.srcWidth, sr, sg, sb, sa);
  const int top = j.lut ? j.lut->count - 1 : 0;
  for (int x = 0; x < j.dstWidth; ++x) {
    // Horizontal scaling happens here: PixelFor skips or repeats source pixels without any
    // filtering.
    const int sx = j.PixelFor(x);
    if (j.lut) {
      // Three steps: source code to 10-bit index, index to LUT entry, entry to destination range.
      r[x] = LutToDestination(j, j.lut->red[Limit(LutIndex(s, sr[sx]), 0, top)]);
      g[x] = LutToDestination(j, j.lut->green[Limit(LutIndex(s, sg[sx]), 0, top)]);
      b[x] = LutToDestination(j, j.lut->blue[Limit(LutIndex(s, sb[sx]), 0, top)]);
    } else {
      r[x] = PnRescale(sr[sx], s.max, s.min, d.max, d.min);
      g[x] = PnRescale(sg[sx], s.max, s.min, d.max, d.min);
      b[x] = PnRescale(sb[sx], s.max, s.min, d.max, d.min);
    }
    // Alpha bypasses the LUT and is scaled from zero even for 64..940 colour codes. The parameter
    // is used only when the source has no alpha.
    a[x] = s.a >= 0 ? PnRescale(sa[sx], s.max, 0, d.max, 0) : j.alphaValue;
  }
  PnPackRgbLine(d, dst, j.dstWidth, r, g, b, a);
}

// The size ratios a row function can follow: kFull takes reductions and repeats, kReducing refuses
// enlargement on either axis, kSameSize needs both dimensions equal.
enum class Walk { kFull, kReducing, kSameSize };

struct Road {
  RowFn row;
  Walk walk;
  bool decode, encode;  // table arrays needed
};

// On false, road is left unassigned, so the caller must not read it.
bool PickRoad(const PnPixelLayout& s, const PnPixelLayout& d, Road& road) {
  const bool sy = PnIsYuv422(s), dy = PnIsYuv422(d);
  if (sy && dy) {
    // Equal 8-bit depth may also enlarge, whereas a change of depth uses the same row function but
    // is limited to reducing ratios.
    if (s.family == F::kYuv8 && d.family == F::kYuv8)
      return road = {YuvToYuvRow, Walk::kFull, false, false}, true;
    if (s.family != d.family) return road = {YuvToYuvRow, Walk::kReducing, false, false}, true;
    return false;  // 10-bit to 10-bit has no fast road
  }
  if (s.family == F::kVuyp && dy) return road = {VuypToYuvRow, Walk::kFull, false, false}, true;
  if (sy && d.family == F::kVuyp) return road = {YuvToVuypRow, Walk::kSameSize, false, false}, true;
  if (sy && IsRgb(d)) return road = {YuvToRgbRow, Walk::kReducing, true, false}, true;
  if (s.family == F::kYVrF && dy) return road = {YVrFToYuvRow, Walk::kFull, false, false}, true;
  if (sy && d.family == F::kYVrF) return road = {YuvToYVrFRow, Walk::kReducing, false, false}, true;
  if (IsRgb(s) && dy) {
    // These two codes are refused as sources for Y'CbCr, yet they still pass the RGB to RGB test
    // below.
    if (s.code == kPixFmt_RGB_ || s.code == kPixFmt_RGBA) return false;
    return road = {RgbToYuvRow, Walk::kSameSize, false, true}, true;
  }
  if (IsRgb(s) && IsRgb(d)) return road = {RgbToRgbRow, Walk::kFull, false, false}, true;
  return false;
}

bool TableServes(const PnYUVTable* t, const Road& road, int maxIndex, int decodeDepth) {
  if (!road.decode && !road.encode) return true;
  // The count must exceed the largest index: a 10-bit source reaches 1023 and needs 1024 entries.
  if (!t || t->count <= maxIndex) return false;
  // Decoding offsets are those of the depth the table was built for.
  if (road.decode && t->depth != decodeDepth) return false;
  // Only the direction the road uses is checked, so a table with just its decoding arrays serves a
  // decoding road.
  if (road.decode)
    for (const double* a : {t->redFromY, t->redFromCr, t->blueFromY, t->blueFromCb, t->greenFromY,
                            t->greenFromCr, t->greenFromCb})
      if (!a) return false;
  if (road.encode)
    for (const double* a : {t->yFromRed, t->yFromGreen, t->yFromBlue, t->cbFromRed, t->cbFromGreen,
                            t->cbFromBlue, t->crFromRed, t->crFromGreen, t->crFromBlue})
      if (!a) return false;
  return true;
}

}  // namespace

namespace {

int Run(const uint8_t* src, int srcWidth, int srcHeight, uint32_t srcCode, int srcPitch,
        uint8_t* dst, int dstWidth, int dstHeight, uint32_t dstCode, int dstPitch, uint8_t flip,
        double alpha, const PnYUVTable* table, uint8_t allowSuperWhite, uint8_t allowSuperBlack,
        const PnRGBLUT* lut, uint8_t skipFirstLine, bool referenceRows) {
  constexpr int kRefused = kPnErrFailure;
  // Positive sizes are a precondition further on: the row walks read pixel or pair 0 without
  // testing for an empty line.
  if (!src || !dst || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
    return kRefused;
  const PnPixelLayout* s = PnFindPixelLayout(srcCode);
  const PnPixelLayout* d = PnFindPixelLayout(dstCode);
  if (!s || !d) return kRefused;

  Job j{};
  j.s = s, j.d = d;
  j.srcWidth = srcWidth, j.srcHeight = srcHeight, j.dstWidth = dstWidth, j.dstHeight = dstHeight;
  if (!Factor(srcWidth, dstWidth, j.hdec, j.hrep) || !Factor(srcHeight, dstHeight, j.vdec, j.vrep))
    return kRefused;
  // A pitch may be negative, so its magnitude is compared. Widening to 64 bits first keeps the
  // absolute value of the lowest int defined.
  if (std::abs(int64_t(srcPitch)) < PnMinRowBytes(*s, srcWidth) ||
      std::abs(int64_t(dstPitch)) < PnMinRowBytes(*d, dstWidth))
    return kRefused;

  Road road;
  if (!PickRoad(*s, *d, road)) return kRefused;
  const bool sameSize = srcWidth == dstWidth && srcHeight == dstHeight;
  // Only this combination gets the direct loop below, and only that loop honours skipFirstLine.
  const bool vuypTo2vuy = s->family == F::kVuyp && d->code == kPixFmt_2vuy && sameSize;
  // Reducing walks step one source row per destination row: an enlarging
  // ratio would run past the source, so it is left to Convert.
  if (road.walk == Walk::kReducing && (j.hrep > 1 || j.vrep > 1)) return kRefused;
  if (road.walk == Walk::kSameSize && !sameSize) return kRefused;
  const int maxIndex = road.decode ? SourceMax(*s) : road.encode ? EncodeSourceMax(*s) : 0;
  if (!TableServes(table, road, maxIndex, s->family == F::kYuv10 ? 10 : 8)) return kRefused;
  if (lut && (!lut->red || !lut->green || !lut->blue || lut->count < 1)) return kRefused;

  j.table = table, j.lut = lut, j.alpha = alpha;
  j.superWhite = allowSuperWhite != 0, j.superBlack = allowSuperBlack != 0;
  // An alpha of -1 asks for full opacity, as does a value above the maximum; float destinations
  // get full alpha whatever is passed. Other negatives become 0 and fractions are cut off.
  if (IsRgb(*d)) {
    if (d->code == kPixFmt_BPrF || alpha == -1 || alpha > d->max)
      j.alphaValue = d->max;
    else
      j.alphaValue = alpha < 0 ? 0 : int32_t(alpha);
  }
  // Rows are computed in whole pairs, so a width of 5 still writes luma index 5. The two spare
  // entries take that overrun.
  const size_t n = size_t(std::max(srcWidth, dstWidth)) + 2;
  for (auto* v : {&j.a0, &j.a1, &j.a2, &j.a3, &j.b0, &j.b1, &j.b2, &j.b3}) v->resize(n);
  // The faster rows replace the plain ones only after their planners accept the job. referenceRows
  // keeps the plain row functions even where a planner would accept.
  if (!referenceRows && road.row == YuvToRgbRow && PlanPreviewDecoder(j)) road.row = PreviewRowFast;
  if (!referenceRows && road.row == RgbToRgbRow && PlanRgbPixels(j)) road.row = RgbPixelsRow;

  // Flipping mirrors the destination only. The index is widened before the multiplication so that
  // large frames do not overflow int.
  auto dstRow = [&](int i) { return dst + ptrdiff_t(flip ? dstHeight - 1 - i : i) * dstPitch; };
  auto srcRow = [&](int i) { return src + ptrdiff_t(i) * srcPitch; };
  const size_t rowBytes = size_t(PnMinRowBytes(*d, dstWidth));

  if (vuypTo2vuy) {
    const int first = skipFirstLine && srcHeight > 1 ? 1 : 0;
    const int rows = srcHeight - first;
    for (int i = 0; i < rows; ++i) VuypTo2vuyRow(j, srcRow(i + first), dstRow(i));
    if (first) std::memcpy(dstRow(rows), dstRow(rows - 1), rowBytes);
    return kPnErrSuccess;
  }

  // Each computed row is repeated, by copy, into the rows of its repeat.
  for (int i = 0; i < dstHeight; ++i) {
    // Depends on ascending order, since row i - 1 must already be complete. Only the pixel bytes
    // are copied, so padding between rows stays untouched.
    if (i % j.vrep != 0) {
      std::memcpy(dstRow(i), dstRow(i - 1), rowBytes);
      continue;
    }
    const int line = std::min(i / j.vrep * j.vdec, srcHeight - 1);
    road.row(j, srcRow(line), dstRow(i));
  }
  return kPnErrSuccess;
}

}  // namespace

// Returns kPnErrSuccess once the frame is written, or kPnErrFailure with the destination
// untouched. Vectorised rows are used where their planners accept the job.
int FastConvert(const uint8_t* src, int srcWidth, int srcHeight, uint32_t srcCode, int srcPitch,
                uint8_t* dst, int dstWidth, int dstHeight, uint32_t dstCode, int dstPitch,
                uint8_t flip, double alpha, const PnYUVTable* table, uint8_t allowSuperWhite,
                uint8_t allowSuperBlack, const PnRGBLUT* lut, uint8_t skipFirstLine,
                uint8_t reserved) {
  (void)reserved;
  return Run(src, srcWidth, srcHeight, srcCode, srcPitch, dst, dstWidth, dstHeight, dstCode,
             dstPitch, flip, alpha, table, allowSuperWhite, allowSuperBlack, lut, skipFirstLine,
             false);
}

// Takes the same arguments as FastConvert apart from the last, and applies the same checks and
// roads, but stays on YuvToRgbRow and RgbToRgbRow where FastConvert may switch to a vectorised or
// direct row.
int FastConvertReferenceRows(const uint8_t* src, int srcWidth, int srcHeight, uint32_t srcCode,
                             int srcPitch, uint8_t* dst, int dstWidth, int dstHeight,
                             uint32_t dstCode, int dstPitch, uint8_t flip, double alpha,
                             const PnYUVTable* table, uint8_t allowSuperWhite,
                             uint8_t allowSuperBlack, const PnRGBLUT* lut, uint8_t skipFirstLine) {
  return Run(src, srcWidth, srcHeight, srcCode, srcPitch, dst, dstWidth, dstHeight, dstCode,
             dstPitch, flip, alpha, table, allowSuperWhite, allowSuperBlack, lut, skipFirstLine,
             true);
}
