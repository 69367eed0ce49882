// Planning of the Y'CbCr <-> RGB rows (pn_yuv_rows.cpp): the decoders
// of the two converters' formulas, and the integer forms of decoders and
// encoders, each rounded to as many fraction bits as 32-bit sums hold,
// with the margin its rounding needs.
#include <algorithm>
#include <cmath>

#include "frame/pn_convert_rows.h"

namespace {

// One integer sum: coefficients for the inputs that take part, in real
// terms (per unit of each input), and the constant.
struct IntSum {
  double luma, cb, cr, constant;
};

// Rounds the sum to `shift` fraction bits, inputs taken about their
// centres (where the coefficients' rounding weighs least); false when the
// sums could leave 32 bits. The margin covers the rounding of coefficients
// and constant over the inputs' ranges, plus two units for the
// double-precision formula's own rounding (far below a unit at these
// magnitudes).
bool RoundSum(const IntSum& s, int shift, int32_t lumaCentre, int32_t lumaSpan, int32_t chromaCentre,
              int32_t chromaSpan, uint32_t& cy, uint32_t& ccb, uint32_t& ccr, uint32_t& constant,
              uint32_t& margin) {
  const double unit = std::ldexp(1.0, shift);
  const double realY = s.luma * unit, realCb = s.cb * unit, realCr = s.cr * unit;
  const double realK = (s.constant + s.luma * lumaCentre + (s.cb + s.cr) * chromaCentre) * unit;
  const double ly = std::nearbyint(realY), lcb = std::nearbyint(realCb), lcr = std::nearbyint(realCr);
  const double lk = std::nearbyint(realK);
  const double bound = std::fabs(ly) * lumaSpan + (std::fabs(lcb) + std::fabs(lcr)) * chromaSpan +
                       std::fabs(lk);
  const double error = std::fabs(ly - realY) * lumaSpan +
                       (std::fabs(lcb - realCb) + std::fabs(lcr - realCr)) * chromaSpan +
                       std::fabs(lk - realK);
  const double m = std::max(std::ceil(error) + 2, double(margin));
  if (bound + m >= std::ldexp(1.0, 31) - 1 || 2 * m >= unit / 64) return false;
  const auto u = [](double v) { return uint32_t(int32_t(v)); };
  cy = u(ly), ccb = u(lcb), ccr = u(lcr);
  // The same sums with the inputs as they come: the centres' products go
  // into the constant (exactly, in modular arithmetic).
  constant = u(lk) - cy * uint32_t(lumaCentre) - (ccb + ccr) * uint32_t(chromaCentre);
  margin = uint32_t(m);
  return true;
}

}  // namespace

void PnPlanIntDecoder(PnRowDecoder& d, int32_t lumaMax, int32_t chromaMax) {
  d.memo = PnDecodeMemo{};
  PnIntDecoder& k = d.integer;
  k = PnIntDecoder{};
  const double pre = d.pre, post = d.post;
  const double scale = pre * post, end = 0.5 * post + d.postAdd;
  // A term per unit of its input, and its constant part.
  const auto per = [&](const PnDecodeTerm& t, bool chroma) {
    return t.factor * (d.tableForm || !chroma ? 1.0 : 0.5) * scale;
  };
  const auto part = [&](const PnDecodeTerm& t) {
    return -(d.tableForm ? t.product : t.factor * t.offset) * scale;
  };
  const PnDecodeTerm& gyT = d.sharedLuma ? d.redY : d.greenY;
  const PnDecodeTerm& byT = d.sharedLuma ? d.redY : d.blueY;
  const IntSum red{per(d.redY, false), 0, per(d.redCr, true), part(d.redY) + part(d.redCr) + end};
  const IntSum green{per(gyT, false), per(d.greenCb, true), per(d.greenCr, true),
                     part(gyT) + part(d.greenCr) + part(d.greenCb) + end};
  const IntSum blue{per(byT, false), per(d.blueCb, true), 0, part(byT) + part(d.blueCb) + end};
  for (const double v : {red.luma, red.cr, red.constant, green.luma, green.cb, green.cr,
                         green.constant, blue.luma, blue.cb, blue.constant})
    if (!std::isfinite(v)) return;
  const int32_t yc = lumaMax / 2, cc = chromaMax / 2;
  const int32_t ySpan = lumaMax - yc, cSpan = chromaMax - cc;
  for (int shift = 24; shift >= 12; --shift) {
    // One margin for all three sums: the largest any needs (found on a
    // second pass once all are known).
    uint32_t unused = 0, margin = 0;
    bool fits = true;
    for (int pass = 0; pass < 2 && fits; ++pass) {
      uint32_t mr = margin, mg = margin, mb = margin;
      fits = RoundSum(red, shift, yc, ySpan, cc, cSpan, k.redY, unused, k.redCr, k.red, mr) &&
             RoundSum(green, shift, yc, ySpan, cc, cSpan, k.greenY, k.greenCb, k.greenCr, k.green,
                      mg) &&
             RoundSum(blue, shift, yc, ySpan, cc, cSpan, k.blueY, k.blueCb, unused, k.blue, mb);
      margin = std::max({mr, mg, mb});
    }
    if (!fits) continue;
    // The margin goes into the constants: a sum then lies clear of the
    // whole numbers around it exactly when its fraction is at least twice
    // the margin, and its integer part is then the unbiased one's.
    k.red += margin, k.green += margin, k.blue += margin;
    k.margin = margin, k.shift = shift, k.ok = true;
    k.sharedLuma = k.redY == k.greenY && k.redY == k.blueY;
    return;
  }
}

namespace {

// The seven terms of a matrix record, in either form.
PnRowDecoder DecoderTerms(const PnYUVMatrix& m, bool tableForm) {
  PnRowDecoder k;
  const auto term = [tableForm](double factor, double offset) {
    PnDecodeTerm t;
    t.factor = factor, t.offset = offset;
    if (tableForm) t.product = factor * offset;
    return t;
  };
  k.tableForm = tableForm;
  k.redY = term(m.redLumaScale, m.redLumaOffset);
  k.blueY = term(m.blueLumaScale, m.blueLumaOffset);
  k.greenY = term(m.greenLumaScale, m.greenLumaOffset);
  k.redCr = term(m.redCr, m.redCrOffset);
  k.blueCb = term(m.blueCb, m.blueCbOffset);
  k.greenCr = term(m.greenCr, m.greenCrOffset);
  k.greenCb = term(m.greenCb, m.greenCbOffset);
  k.sharedLuma = m.redLumaScale == m.blueLumaScale && m.redLumaScale == m.greenLumaScale &&
                 m.redLumaOffset == m.blueLumaOffset && m.redLumaOffset == m.greenLumaOffset;
  return k;
}

}  // namespace

PnRowDecoder PnLineDecoder(const PnYUVMatrix& m, int32_t sourceMax, double pre, int32_t max) {
  PnRowDecoder k = DecoderTerms(m, false);
  k.pre = pre;
  if (k.pre == 0.25) {
    // A power of two scales a product and a sum exactly as it scales their
    // result, so the 10-bit to 8-bit quarter goes into the factors.
    for (PnDecodeTerm* t : {&k.redY, &k.blueY, &k.greenY, &k.redCr, &k.blueCb, &k.greenCr, &k.greenCb})
      t->factor *= 0.25;
    k.pre = 1;
  }
  k.max = max;
  PnPlanIntDecoder(k, sourceMax, 2 * sourceMax);
  return k;
}

PnRowDecoder PnTableDecoder(const PnYUVMatrix& m, int32_t sourceMax, double post, double postAdd,
                            int32_t max) {
  PnRowDecoder k = DecoderTerms(m, true);
  k.post = post, k.postAdd = postAdd, k.max = max;
  PnPlanIntDecoder(k, sourceMax, sourceMax);
  return k;
}

namespace {

// A sum of three components (per-unit coefficients and constant, in real
// terms) rounded to `shift` fraction bits, components taken about centre
// (where the rounding weighs least) then folded back: the coefficients,
// the constant for the components as they come, the bound of the error in
// units of the last bit, and whether the sums (times `times`, plus
// `extra`) stay inside 32 bits.
struct IntLinear {
  uint32_t a[3] = {};
  uint32_t constant = 0;
  double error = 0;
  bool fits = false;
};
IntLinear RoundLinear(const double (&coef)[3], double constant, int shift, int32_t centre,
                      int32_t span, double times, double extra) {
  IntLinear out;
  const double unit = std::ldexp(1.0, shift);
  double bound = 0, realK = constant;
  for (const double c : coef) realK += c * centre;
  realK *= unit;
  const double k = std::nearbyint(realK);
  out.error = std::fabs(k - realK);
  bound = std::fabs(k);
  for (int i = 0; i < 3; ++i) {
    const double real = coef[i] * unit, a = std::nearbyint(real);
    out.error += std::fabs(a - real) * span;
    bound += std::fabs(a) * span;
    out.a[i] = uint32_t(int32_t(a));
  }
  out.fits = std::isfinite(bound) && bound * times + extra < std::ldexp(1.0, 31) - 1;
  if (!out.fits) return out;
  out.constant = uint32_t(int32_t(k));
  for (int i = 0; i < 3; ++i) out.constant -= out.a[i] * uint32_t(centre);
  return out;
}

}  // namespace

void PnPlanIntEncoder(PnRowEncoder& e, int32_t componentMax) {
  e.memo = PnEncodeMemo{};
  PnIntEncoder& k = e.integer;
  k = PnIntEncoder{};
  // Each output is linear in R, G, B: coefficient x norm x k per unit, the
  // offsets and the black level in the constant.
  const double s = e.norm * e.k, black = e.min * e.norm;
  const double yc[3] = {e.kr * s, e.kg * s, e.kb * s};
  const double cbc[3] = {-e.cbR * s, -e.cbG * s, e.cbB * s};
  const double crc[3] = {e.crR * s, -e.crG * s, -e.crB * s};
  const double yk = (e.lumaOffset - (e.kr + e.kg + e.kb) * black) * e.k + 0.5;
  const double cbk = (e.cbOffset - (-e.cbR - e.cbG + e.cbB) * black) * e.k;
  const double crk = (e.crOffset - (e.crR - e.crG - e.crB) * black) * e.k;
  const int32_t centre = componentMax / 2, span = componentMax - centre;
  bool luma = false;
  for (int shift = 24; shift >= 12 && !luma; --shift) {
    const IntLinear l = RoundLinear(yc, yk, shift, centre, span, 1, 0);
    const double m = std::ceil(l.error) + 2;
    if (!l.fits || l.error > 1e6 || !(std::ldexp(1.0, shift) / 64 > 2 * m) ||
        !RoundLinear(yc, yk, shift, centre, span, 1, m).fits)
      continue;
    k.yR = l.a[0], k.yG = l.a[1], k.yB = l.a[2], k.lumaShift = shift;
    k.lumaMargin = uint32_t(m);
    k.y = l.constant + k.lumaMargin;  // the margin rides in the constant
    luma = true;
  }
  for (int shift = 24; shift >= 12 && luma; --shift) {
    // The filtered sums: four times a chroma, plus half a unit and the
    // margin, all at shift + 2.
    const double unit = std::ldexp(1.0, shift + 2);
    IntLinear b = RoundLinear(cbc, cbk, shift, centre, span, 4, 0);
    IntLinear r = RoundLinear(crc, crk, shift, centre, span, 4, 0);
    const double m = 4 * std::ceil(std::max(b.error, r.error)) + 8;
    if (!b.fits || !r.fits || !(unit / 64 > 2 * m)) continue;
    b = RoundLinear(cbc, cbk, shift, centre, span, 4, unit / 2 + m);
    r = RoundLinear(crc, crk, shift, centre, span, 4, unit / 2 + m);
    if (!b.fits || !r.fits) continue;
    k.cbR = b.a[0], k.cbG = b.a[1], k.cbB = b.a[2], k.cb = b.constant;
    k.crR = r.a[0], k.crG = r.a[1], k.crB = r.a[2], k.cr = r.constant;
    k.chromaShift = shift, k.chromaMargin = uint32_t(m), k.ok = true;
    return;
  }
}
