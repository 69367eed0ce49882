#include "frame/pn_image_convert.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "frame/ip_kernels_copy.h"
#include "frame/pixel_format_codes.h"
#include "frame/pn_convert_rows.h"
#include "frame/pn_pixel_layout.h"
#include "ipp/ipp_layout.h"

namespace {

using F = PnPixelFamily;

bool IsConvertible(const PnPixelLayout* l) { return l && (PnIsYuv422(*l) || l->family == F::kRgb); }

// Y'CbCr -> RGB products, indexed by a code value (luma) or by the sum of two
// chroma samples (so that the average of two pairs needs no division). Each
// entry is the very product the record's formula forms, so the sums below
// equal a direct evaluation.
struct DecodeTable {
  PnYUVMatrix m{};  // the record the products come from
  std::vector<double> ry, by, gy;
  std::vector<double> rcr, bcb, gcr, gcb;

  void Build(const PnYUVMatrix& matrix, int max) {
    m = matrix;
    ry.resize(max + 1), by.resize(max + 1), gy.resize(max + 1);
    for (int v = 0; v <= max; ++v) {
      ry[v] = m.redLumaScale * (v - m.redLumaOffset);
      by[v] = m.blueLumaScale * (v - m.blueLumaOffset);
      gy[v] = m.greenLumaScale * (v - m.greenLumaOffset);
    }
    rcr.resize(2 * max + 1), bcb.resize(2 * max + 1), gcr.resize(2 * max + 1),
        gcb.resize(2 * max + 1);
    for (int s = 0; s <= 2 * max; ++s) {
      const double c = s * 0.5;
      rcr[s] = m.redCr * (c - m.redCrOffset);
      bcb[s] = m.blueCb * (c - m.blueCbOffset);
      gcr[s] = m.greenCr * (c - m.greenCrOffset);
      gcb[s] = m.greenCb * (c - m.greenCbOffset);
    }
  }
};

// The tables of the six standard matrices at 8 and 10 bits are the same for
// every conversion; each is built on first use, once per process, and freed
// with the process.
const DecodeTable& StandardDecodeTable(int type, bool tenBit) {
  static std::once_flag once[6][2];
  static DecodeTable tables[6][2];
  std::call_once(once[type][tenBit], [type, tenBit] {
    PnYUVMatrix m{};
    m.type = type;
    FillYUVMatrix(type, tenBit ? kPixFmt_v219 : kPixFmt_2vuy, &m);
    tables[type][tenBit].Build(m, tenBit ? 1023 : 255);
  });
  return tables[type][tenBit];
}

// The RGB value the encoding coefficients take as full intensity. The
// video-range sets carry 219/255 in their factors, so deeper codes use the
// 8-bit white shifted up (10-bit white 1020 gives luma 940); the full-range
// sets span the whole code range.
double NominalMax(int bits, bool videoRange) {
  if (videoRange) return 255.0 * (1 << (bits - 8));
  switch (bits) {
    case 10: return 1023;
    case 15: return 32768;
    case 16: return 65535;
    default: return 255;
  }
}
bool IsVideoRange(PnYUVMatrixType t) {
  return t == kPnYUV601Video || t == kPnYUV709Video || t == kPnYUV709Video5;
}
double NominalChroma(int bits) {
  switch (bits) {
    case 10: return 512;
    case 15: return 16384;
    case 16: return 32768;
    default: return 128;
  }
}

enum class Road { kYuvToYuv, kYuvToRgb, kRgbToYuv, kRgbToRgb };

// The vectorised rows a line can take instead of the per-pixel ones; each
// writes what the per-pixel row writes.
enum class FastRow { kNone, kDecode, kEncode, kSwapRgb, kSwap422, kRgbPlanes };

// Pixels per pass of the vectorised rows, so their scratch stays in the
// first-level cache.
constexpr int kChunk = 512;

// Everything one line conversion needs, worked out once per frame.
struct LinePlan {
  const PnPixelLayout* s = nullptr;
  const PnPixelLayout* d = nullptr;
  Road road = Road::kRgbToRgb;
  int srcWidth = 0;
  int rowWidth = 0;           // destination pixels the row spans
  int x0 = 0;                 // first picture column
  int n = 0;                  // picture columns
  std::vector<int32_t> map;   // source pixel of each picture column
  bool straightCopy = false;  // same code, whole row, one to one
  bool contiguous = false;    // map is consecutive source pixels

  // Y'CbCr -> RGB: v = table sums; value = trunc(v * scale + 0.5) * mult,
  // limited to 0..rgbMax, then taken to the destination's range.
  const DecodeTable* dec = nullptr;
  DecodeTable ownDec;
  double decScale = 1;
  int decMult = 1;
  int rgbMax = 255;
  // Range changes by table, indexed by the value read (null: unchanged).
  const PnRescaleTable* colour = nullptr;
  const PnRescaleTable* alpha = nullptr;

  // RGB -> Y'CbCr with the encoding coefficients on the source's scale:
  // normalised = (value - min) * norm, result = formula * k.
  PnYUVMatrix enc{};
  double norm = 1, k = 1;
  int yuvMax = 255;

  bool hasFill = false;
  int32_t fill[4] = {};  // R, G, B, A or Y, Cb, Cr in the destination's terms

  // Scratch lines.
  std::vector<int32_t> a0, a1, a2, a3, b0, b1, b2, b3;
  std::vector<double> yd, cbd, crd;

  FastRow fast = FastRow::kNone;
  PnRowDecoder decoder;
  PnRowEncoder encoder;
  int swapOrder[4] = {};
  // The decoded values' way to the destination, computed instead of looked
  // up where the table allows.
  PnRescaleFit colourFit;
  // An RGB line's maps for the straight pixel row (see PnConvertRgbPixels).
  PnRescaleFit colourMap, alphaMap;
  std::vector<uint16_t> stream;  // a 10-bit line's components
  PnPlanes10 planes;             // the same, for the straight road into 32-bit pixels
  std::vector<uint8_t> words;    // 32-bit pixels on their way to or from 3-byte ones
};

int CheckPair(const PnPixelLayout* s, const PnPixelLayout* d) {
  if (!IsConvertible(s) || !IsConvertible(d)) return kPnErrUnsupportedRequest;
  if ((s->family == F::kRgb && s->packing == PnRgbPacking::kNoLayout) ||
      (d->family == F::kRgb && d->packing == PnRgbPacking::kNoLayout))
    return kPnErrParameterNotSupported;
  return kPnErrSuccess;
}

int32_t ScaleYuv(int32_t v, const PnPixelLayout& from, const PnPixelLayout& to) {
  if (from.family == to.family) return v;
  if (to.family == F::kYuv10) return v * 4;
  const int32_t r = int32_t(v * 0.25 + 0.5);
  return r > 255 ? 255 : r;
}

inline int32_t RoundClamp(double v, int32_t max) {
  v += 0.5;
  if (v <= 0) return 0;  // also what truncation toward zero gives
  const int32_t r = int32_t(v);
  return r > max ? max : r;
}

// RGB (on the plan's source scale) to Y'CbCr terms before rounding.
inline void Encode(const LinePlan& p, int32_t r, int32_t g, int32_t b, double& y, double& cb,
                   double& cr) {
  const PnYUVMatrix& m = p.enc;
  const double rn = (r - p.s->min) * p.norm, gn = (g - p.s->min) * p.norm,
               bn = (b - p.s->min) * p.norm;
  y = (m.kr * rn + m.kg * gn + m.kb * bn + m.lumaOffset) * p.k;
  cb = (-m.cbR * rn - m.cbG * gn + m.cbB * bn + m.cbOffset) * p.k;
  cr = (m.crR * rn - m.crG * gn - m.crB * bn + m.crOffset) * p.k;
}

void SetUpEncode(LinePlan& p, const PnYUVMatrix& m, int sourceBits, const PnPixelLayout& src,
                 const PnPixelLayout& dst) {
  p.enc = m;
  p.norm = NominalMax(sourceBits, IsVideoRange(m.type)) / double(src.max - src.min);
  p.k = (dst.family == F::kYuv8 ? 128.0 : 512.0) / NominalChroma(sourceBits);
  p.yuvMax = dst.family == F::kYuv8 ? 255 : 1023;
}

const PnRescaleTable* SharedRescale(int32_t fieldMax, int32_t fromMax, int32_t fromMin,
                                    const PnPixelLayout& to, int32_t toMin) {
  return PnSharedRescale(fieldMax, fromMax, fromMin, to.max, toMin);
}

// The fit of a table the plan composes; found once per process for its key.
using FitKey = std::array<int32_t, 6>;
PnRescaleFit CachedFit(const FitKey& key, const std::vector<int32_t>& table) {
  static std::mutex lock;
  static std::map<FitKey, PnRescaleFit> fits;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (auto it = fits.find(key); it != fits.end()) return it->second;
  }
  const PnRescaleFit fit = PnFitRescale(table.data(), int(table.size()));
  std::lock_guard<std::mutex> hold(lock);
  return fits.emplace(key, fit).first->second;
}

void PlanFastRow(LinePlan& p);

void BuildPlan(LinePlan& p, const PnPixelLayout* s, const PnPixelLayout* d, int srcWidth,
               int lineWidth, int storedWidth, bool keepAspect, const PnYUVMatrix& matrix,
               const PnFillPixel* fill, bool referenceRows) {
  p.s = s, p.d = d, p.srcWidth = srcWidth;
  const bool sy = PnIsYuv422(*s), dy = PnIsYuv422(*d);
  p.road = sy ? (dy ? Road::kYuvToYuv : Road::kYuvToRgb) : (dy ? Road::kRgbToYuv : Road::kRgbToRgb);

  // Horizontal placement. Pairs of 4:2:2 pixels are never split, so offsets
  // are kept even when either side is 4:2:2.
  const bool even = sy || dy;
  int first = 0;  // first source pixel when cropping
  if (keepAspect && storedWidth > lineWidth) {
    // A picture narrowed to keep its aspect ratio sits in the middle of the row.
    p.rowWidth = storedWidth;
    int x0 = int((storedWidth - lineWidth) * 0.5 + 0.5);
    x0 += x0 & 1;
    x0 = std::min(x0, storedWidth - lineWidth);
    if (even) x0 &= ~1;
    p.x0 = x0, p.n = lineWidth;
  } else if (!keepAspect && lineWidth > srcWidth) {
    p.rowWidth = lineWidth;
    int c = int((lineWidth - srcWidth) * 0.5 + 0.5);
    if (even) c &= ~1;
    p.x0 = c, p.n = srcWidth;
  } else {
    p.rowWidth = lineWidth, p.x0 = 0, p.n = lineWidth;
    if (!keepAspect && lineWidth < srcWidth) {
      first = int((srcWidth - lineWidth) * 0.5 + 0.5);
      if (even) first &= ~1;
    }
  }
  p.map.resize(p.n);
  const bool scaling = keepAspect && p.n != srcWidth;
  for (int x = 0; x < p.n; ++x) {
    int sx = scaling ? int(float(x) * float(srcWidth) / float(p.n) + 0.5) : first + x;
    p.map[x] = std::min(sx, srcWidth - 1);
  }
  p.contiguous = p.n > 0 && p.map[p.n - 1] - p.map[0] == p.n - 1;
  p.straightCopy =
      s->code == d->code && p.x0 == 0 && p.n == p.rowWidth && p.n == srcWidth && p.contiguous;

  const bool matrixStandard = matrix.type >= 0 && matrix.type <= 5;
  if (p.road == Road::kYuvToRgb) {
    const bool tenBit = s->family == F::kYuv10;
    const int max = tenBit ? 1023 : 255;
    if (matrixStandard) {
      p.dec = &StandardDecodeTable(matrix.type, tenBit);
    } else {
      p.ownDec.Build(matrix, max);
      p.dec = &p.ownDec;
    }
    p.decScale = 1, p.decMult = 1, p.rgbMax = max;
    if (d->max == 255) {
      p.rgbMax = 255;
      if (tenBit) p.decScale = 0.25;
    } else if (d->max == 1023 || d->max == 940) {
      p.rgbMax = 1023;
      if (!tenBit) p.decMult = 4;
    }
    if (p.rgbMax != d->max || d->min != 0)
      p.colour = SharedRescale(p.rgbMax, p.rgbMax, 0, *d, d->min);
  } else if (p.road == Road::kRgbToYuv) {
    SetUpEncode(p, matrix, PnYUVOffsetBits(s->code), *s, *d);
  } else if (s->code != d->code) {
    if (s->max != d->max || s->min != d->min)
      p.colour = SharedRescale(PnFieldMax(*s), s->max, s->min, *d, d->min);
    if (s->max != d->max) p.alpha = SharedRescale(PnFieldMax(*s), s->max, 0, *d, 0);
  }

  p.hasFill = fill != nullptr;
  if (fill) {
    const int32_t r = *fill & 0xFF, g = *fill >> 8 & 0xFF, b = *fill >> 16 & 0xFF,
                  a = *fill >> 24 & 0xFF;
    if (dy) {
      // The fill colour is an 8-bit 'rgba' pixel: encode it with the same
      // matrix type on the 8-bit scale.
      PnYUVMatrix m = matrix;
      int bits = PnYUVOffsetBits(s->code);
      if (matrixStandard) FillYUVMatrix(m.type, kPixFmt_rgba, &m), bits = 8;
      static constexpr PnPixelLayout kRgba8 = {
          kPixFmt_rgba, F::kRgb, false, false, PnRgbPacking::kBytes, 4, 0, 1, 2, 3, 255, 0};
      LinePlan e;
      e.s = &kRgba8;
      SetUpEncode(e, m, bits, kRgba8, *d);
      e.norm = NominalMax(bits, IsVideoRange(m.type)) / 255.0;
      double y, cb, cr;
      Encode(e, r, g, b, y, cb, cr);
      p.fill[0] = RoundClamp(y, e.yuvMax), p.fill[1] = RoundClamp(cb, e.yuvMax),
      p.fill[2] = RoundClamp(cr, e.yuvMax);
    } else {
      p.fill[0] = PnRescale(r, 255, 0, d->max, d->min);
      p.fill[1] = PnRescale(g, 255, 0, d->max, d->min);
      p.fill[2] = PnRescale(b, 255, 0, d->max, d->min);
      p.fill[3] = PnRescale(a, 255, 0, d->max, 0);
    }
  }

  if (p.road == Road::kRgbToYuv) p.yd.resize(p.n), p.cbd.resize(p.n), p.crd.resize(p.n);
  if (!referenceRows) PlanFastRow(p);
  // Byte moves need no scratch lines, unless bands are to be filled.
  const bool moves = p.straightCopy || p.fast == FastRow::kSwapRgb || p.fast == FastRow::kSwap422;
  if (moves && !p.hasFill) return;
  const size_t srcN = size_t(srcWidth) + 1, rowN = size_t(p.rowWidth) + 1;
  p.a0.resize(srcN), p.a1.resize(srcN), p.a2.resize(srcN), p.a3.resize(srcN);
  p.b0.resize(rowN), p.b1.resize(rowN), p.b2.resize(rowN), p.b3.resize(rowN);
}

// Chooses the vectorised row for the plan's line, when there is one: the
// picture must be whole consecutive source pixels (no nearest-pixel
// scaling) and 4:2:2 lines whole pairs.
void PlanFastRow(LinePlan& p) {
  const PnPixelLayout& s = *p.s;
  const PnPixelLayout& d = *p.d;
  if (p.straightCopy || !p.contiguous || p.n <= 0) return;
  const bool wholeRow = p.x0 == 0 && p.n == p.rowWidth && !(p.n & 1);
  if (p.road == Road::kYuvToRgb) {
    if ((p.srcWidth & 1) || (p.map[0] & 1)) return;
    const int32_t srcMax = s.family == F::kYuv10 ? 1023 : 255;
    p.decoder = PnLineDecoder(p.dec->m, srcMax, p.decScale, p.rgbMax);
    if (s.family == F::kYuv10) {
      p.stream.resize(size_t(PnMinRowBytes(s, p.srcWidth)) / 4 * 3);
    }
    if (d.packing == PnRgbPacking::kBytes && d.bytesPerPixel == 3) p.words.resize(4 * kChunk);
    if (d.packing != PnRgbPacking::kBytes) {
      // The decoded values' way to the destination's range, as one table.
      std::vector<int32_t> way(size_t(p.rgbMax) + 1);
      for (int32_t v = 0; v <= p.rgbMax; ++v) {
        const int32_t m = std::min(v * p.decMult, p.rgbMax);
        way[v] = p.colour ? p.colour->table[m] : m;
      }
      p.colourFit = CachedFit({0, p.rgbMax, p.decMult, p.colour != nullptr, d.max, d.min}, way);
    }
    p.fast = FastRow::kDecode;
  } else if (p.road == Road::kRgbToYuv) {
    if (!wholeRow || s.packing == PnRgbPacking::kNoLayout) return;
    PnRowEncoder& e = p.encoder;
    const PnYUVMatrix& m = p.enc;
    e.min = s.min, e.norm = p.norm, e.k = p.k, e.max = p.yuvMax;
    e.kr = m.kr, e.kg = m.kg, e.kb = m.kb, e.lumaOffset = m.lumaOffset;
    e.cbR = m.cbR, e.cbG = m.cbG, e.cbB = m.cbB, e.cbOffset = m.cbOffset;
    e.crR = m.crR, e.crG = m.crG, e.crB = m.crB, e.crOffset = m.crOffset;
    if (s.packing == PnRgbPacking::kBytes && s.bytesPerPixel == 3) p.words.resize(4 * size_t(p.n));
    PnPlanIntEncoder(e, PnFieldMax(s));
    if (d.family == F::kYuv10) p.stream.resize(2 * size_t(p.n) + 3);
    p.fast = FastRow::kEncode;
  } else if (p.road == Road::kRgbToRgb) {
    if (s.code == d.code) return;
    if (s.packing == PnRgbPacking::kBytes && d.packing == PnRgbPacking::kBytes && !p.colour &&
        !p.alpha) {
      // Byte layouts of the same range: a reorder of the bytes, which the
      // channel-swap primitives do.
      p.swapOrder[d.r] = s.r, p.swapOrder[d.g] = s.g, p.swapOrder[d.b] = s.b;
      if (d.a >= 0) p.swapOrder[d.a] = s.a >= 0 ? s.a : 3;  // 3: the opaque fill
      p.fast = FastRow::kSwapRgb;
      return;
    }
    if (s.packing == PnRgbPacking::kNoLayout || d.packing == PnRgbPacking::kNoLayout) return;
    p.fast = FastRow::kRgbPlanes;
    // The maps of the straight pixel row: what the plain row's tables do,
    // each value then held to the destination's field as packing holds it.
    const int32_t top = PnFieldMax(d);
    p.colourMap = p.colour ? p.colour->fit : PnIdentityMap(d);
    if (s.a >= 0)
      p.alphaMap = p.alpha ? p.alpha->fit : PnIdentityMap(d);
    else  // read as the source's maximum
      p.alphaMap = PnConstantMap(uint32_t(std::min(p.alpha ? p.alpha->table[s.max] : s.max, top)));
    if (p.colourMap.max > uint32_t(top) || p.alphaMap.max > uint32_t(top))
      p.colourMap.exact = false;
  } else if (s.family == F::kYuv8 && d.family == F::kYuv8) {
    if (!wholeRow || p.map[0] != 0 || p.n != p.srcWidth) return;
    p.fast = FastRow::kSwap422;
  }
}

// One whole destination row of the fill colour.
void PackFillRow(LinePlan& p, uint8_t* dst, int width) {
  const PnPixelLayout& d = *p.d;
  if (PnIsYuv422(d)) {
    const int pairs = PnPairCount(width);
    std::fill_n(p.b0.begin(), width, p.fill[0]);
    std::fill_n(p.b1.begin(), pairs, p.fill[1]);
    std::fill_n(p.b2.begin(), pairs, p.fill[2]);
    PnPackYuvLine(d, dst, width, p.b0.data(), p.b1.data(), p.b2.data());
  } else {
    std::vector<int32_t>* planes[4] = {&p.b0, &p.b1, &p.b2, &p.b3};
    for (int i = 0; i < 4; ++i) std::fill_n(planes[i]->begin(), width, p.fill[i]);
    PnPackRgbLine(d, dst, width, p.b0.data(), p.b1.data(), p.b2.data(), p.b3.data());
  }
}

void ConvertYuvDestination(LinePlan& p, const uint8_t* src, uint8_t* dst) {
  const PnPixelLayout& s = *p.s;
  const PnPixelLayout& d = *p.d;
  const int rowW = p.rowWidth, pairs = PnPairCount(rowW);
  int32_t *y = p.b0.data(), *cb = p.b1.data(), *cr = p.b2.data();
  if (p.x0 != 0 || p.n != rowW) {
    if (p.hasFill) {
      std::fill_n(y, rowW, p.fill[0]);
      std::fill_n(cb, pairs, p.fill[1]);
      std::fill_n(cr, pairs, p.fill[2]);
    } else {
      // Whatever lies beside the picture stays as it was; packed groups are
      // rewritten whole, so read them first.
      PnUnpackYuvLine(d, dst, rowW, y, cb, cr);
    }
  }
  if (p.road == Road::kYuvToYuv) {
    int32_t *sy = p.a0.data(), *scb = p.a1.data(), *scr = p.a2.data();
    PnUnpackYuvLine(s, src, p.srcWidth, sy, scb, scr);
    for (int x = 0; x < p.n; ++x) {
      const int col = p.x0 + x, sx = p.map[x];
      y[col] = ScaleYuv(sy[sx], s, d);
      if (!(col & 1)) {
        cb[col / 2] = ScaleYuv(scb[sx / 2], s, d);
        cr[col / 2] = ScaleYuv(scr[sx / 2], s, d);
      }
    }
  } else {
    int32_t *r = p.a0.data(), *g = p.a1.data(), *b = p.a2.data(), *a = p.a3.data();
    PnUnpackRgbLine(s, src, p.srcWidth, r, g, b, a);
    for (int x = 0; x < p.n; ++x) {
      const int sx = p.map[x];
      Encode(p, r[sx], g[sx], b[sx], p.yd[x], p.cbd[x], p.crd[x]);
      y[p.x0 + x] = RoundClamp(p.yd[x], p.yuvMax);
    }
    // Chroma sits on the first pixel of each pair, filtered 1/4, 1/2, 1/4
    // with its neighbours inside the picture.
    for (int x = 0; x < p.n; x += 2) {
      const int prev = x > 0 ? x - 1 : x, next = x + 1 < p.n ? x + 1 : x;
      const int pair = (p.x0 + x) / 2;
      cb[pair] = RoundClamp(0.5 * p.cbd[x] + 0.25 * p.cbd[prev] + 0.25 * p.cbd[next], p.yuvMax);
      cr[pair] = RoundClamp(0.5 * p.crd[x] + 0.25 * p.crd[prev] + 0.25 * p.crd[next], p.yuvMax);
    }
  }
  PnPackYuvLine(d, dst, rowW, y, cb, cr);
}

// Columns beside a narrowed or centred picture take the fill colour.
void FillBesidePicture(LinePlan& p, uint8_t* dst) {
  if (!p.hasFill) return;
  const PnPixelLayout& d = *p.d;
  int32_t c[4][1] = {{p.fill[0]}, {p.fill[1]}, {p.fill[2]}, {p.fill[3]}};
  for (int x = 0; x < p.rowWidth; ++x)
    if (x < p.x0 || x >= p.x0 + p.n)
      PnPackRgbLine(d, dst + ptrdiff_t(x) * d.bytesPerPixel, 1, c[0], c[1], c[2], c[3]);
}

void ConvertRgbDestination(LinePlan& p, const uint8_t* src, uint8_t* dst) {
  const PnPixelLayout& s = *p.s;
  const PnPixelLayout& d = *p.d;
  const int bpp = d.bytesPerPixel;
  uint8_t* out = dst + ptrdiff_t(p.x0) * bpp;
  if (s.code == d.code) {
    // Same layout: the bytes go across unchanged.
    if (p.contiguous)
      std::memcpy(out, src + ptrdiff_t(p.map[0]) * bpp, size_t(p.n) * bpp);
    else
      for (int x = 0; x < p.n; ++x)
        std::memcpy(out + ptrdiff_t(x) * bpp, src + ptrdiff_t(p.map[x]) * bpp, bpp);
  } else if (p.road == Road::kYuvToRgb) {
    int32_t *sy = p.a0.data(), *scb = p.a1.data(), *scr = p.a2.data();
    PnUnpackYuvLine(s, src, p.srcWidth, sy, scb, scr);
    const DecodeTable& t = *p.dec;
    const int pairs = PnPairCount(p.srcWidth);
    const bool bytes = d.packing == PnRgbPacking::kBytes;  // 8-bit: straight into the pixels
    const int32_t* lut = p.colour ? p.colour->table.data() : nullptr;
    int32_t *r = p.b0.data(), *g = p.b1.data(), *b = p.b2.data(), *a = p.b3.data();
    // Everything the loop reads goes into locals: the byte stores below may
    // alias anything, which would make the compiler reload members.
    const double *ry = t.ry.data(), *rcr = t.rcr.data(), *by = t.by.data(), *bcb = t.bcb.data();
    const double *gy = t.gy.data(), *gcr = t.gcr.data(), *gcb = t.gcb.data();
    const double scale = p.decScale;
    const int32_t mult = p.decMult, rgbMax = p.rgbMax;
    const int* map = p.map.data();
    const int n = p.n, ro = d.r, go = d.g, bo = d.b, ao = d.a;
    uint8_t* o = out;
    for (int x = 0; x < n; ++x, o += bpp) {
      const int sx = map[x], k = sx >> 1;
      const int32_t lum = sy[sx];
      int32_t sumCb = 2 * scb[k], sumCr = 2 * scr[k];
      if ((sx & 1) && k + 1 < pairs) sumCb = scb[k] + scb[k + 1], sumCr = scr[k] + scr[k + 1];
      int32_t rv = RoundClamp((ry[lum] + rcr[sumCr]) * scale, rgbMax) * mult;
      int32_t bv = RoundClamp((by[lum] + bcb[sumCb]) * scale, rgbMax) * mult;
      int32_t gv = RoundClamp((gy[lum] + gcr[sumCr] + gcb[sumCb]) * scale, rgbMax) * mult;
      rv = std::min(rv, rgbMax), gv = std::min(gv, rgbMax), bv = std::min(bv, rgbMax);
      if (bytes) {
        o[ro] = uint8_t(rv), o[go] = uint8_t(gv), o[bo] = uint8_t(bv);
        if (ao >= 0) o[ao] = 255;  // a Y'CbCr picture is opaque
        continue;
      }
      if (lut) rv = lut[rv], gv = lut[gv], bv = lut[bv];
      r[x] = rv, g[x] = gv, b[x] = bv, a[x] = d.max;
    }
    if (!bytes) PnPackRgbLine(d, out, p.n, r, g, b, a);
  } else {
    int32_t *sr = p.a0.data(), *sg = p.a1.data(), *sb = p.a2.data(), *sa = p.a3.data();
    PnUnpackRgbLine(s, src, p.srcWidth, sr, sg, sb, sa);
    const int32_t* lut = p.colour ? p.colour->table.data() : nullptr;
    const int32_t* alut = p.alpha ? p.alpha->table.data() : nullptr;
    if (d.packing == PnRgbPacking::kBytes && !lut && !alut) {
      const int* map = p.map.data();
      const int n = p.n, ro = d.r, go = d.g, bo = d.b, ao = d.a;
      uint8_t* o = out;
      for (int x = 0; x < n; ++x, o += bpp) {
        const int sx = map[x];
        o[ro] = uint8_t(sr[sx]), o[go] = uint8_t(sg[sx]), o[bo] = uint8_t(sb[sx]);
        if (ao >= 0) o[ao] = uint8_t(sa[sx]);
      }
    } else {
      int32_t *r = p.b0.data(), *g = p.b1.data(), *b = p.b2.data(), *a = p.b3.data();
      for (int x = 0; x < p.n; ++x) {
        const int sx = p.map[x];
        r[x] = lut ? lut[sr[sx]] : sr[sx];
        g[x] = lut ? lut[sg[sx]] : sg[sx];
        b[x] = lut ? lut[sb[sx]] : sb[sx];
        a[x] = alut ? alut[sa[sx]] : sa[sx];
      }
      PnPackRgbLine(d, out, p.n, r, g, b, a);
    }
  }
  FillBesidePicture(p, dst);
}

// --- The vectorised rows -----------------------------------------------------

void DecodeRowFast(LinePlan& p, const uint8_t* src, uint8_t* out) {
  const PnPixelLayout& s = *p.s;
  const PnPixelLayout& d = *p.d;
  const int pairs = p.srcWidth / 2, firstPair = p.map[0] / 2;
  const bool ten = s.family == F::kYuv10;
  int32_t *y = p.a0.data(), *cb = p.a1.data(), *cr = p.a2.data();
  int32_t *r = p.b0.data(), *g = p.b1.data(), *b = p.b2.data(), *a = p.b3.data();
  const int bpp = d.bytesPerPixel;
  const bool bytes = d.packing == PnRgbPacking::kBytes;
  const int32_t* lut = p.colour ? p.colour->table.data() : nullptr;
  if (bytes && bpp == 4) {
    // Straight from the pairs into the pixels.
    PnLine422 line;
    line.bytes = src, line.lumaFirst = s.lumaFirst;
    if (ten) {
      PnUnpack10Planes(src, pairs, s.bigEndianWords, p.planes);
      line.planes = &p.planes;
    }
    PnDecode422Rgb32(p.decoder, line, pairs, firstPair, 1, false, p.n, out, 8 * d.r, 8 * d.g,
                     8 * d.b, 8 * d.a, 255);
    return;
  }
  if (ten) PnUnpack10Stream(src, int(p.stream.size() / 3), s.bigEndianWords, p.stream.data());
  if (!bytes) std::fill_n(a, std::min(p.n, kChunk), d.max);
  for (int x = 0; x < p.n; x += kChunk) {
    const int count = std::min(kChunk, p.n - x);
    const int k0 = firstPair + x / 2, k1 = firstPair + (x + count + 1) / 2;
    if (ten)
      PnSplit422(p.stream.data(), false, pairs, k0, k1, y, cb, cr);
    else
      PnSplit422(src, s.lumaFirst, pairs, k0, k1, y, cb, cr);
    uint8_t* o = out + ptrdiff_t(x) * bpp;
    PnDecodeRow(p.decoder, y, cb, cr, 2 * (k1 - k0), r, g, b);
    if (bytes) {
      // Whole 32-bit pixels first, then their first three bytes.
      PnPackRgb32Row(p.words.data(), count, r, g, b, 8 * d.r, 8 * d.g, 8 * d.b, 24, 0);
      static const int kFirstThree[3] = {0, 1, 2};
      ippiSwapChannels_8u_C4C3R(p.words.data(), 0, o, 0, IppiSize{count, 1}, kFirstThree);
    } else {
      if (p.colourFit.exact) {
        PnRescaleRow(p.colourFit, r, count);
        PnRescaleRow(p.colourFit, g, count);
        PnRescaleRow(p.colourFit, b, count);
      } else {
        const int32_t mult = p.decMult, rgbMax = p.rgbMax;
        for (int i = 0; i < count; ++i) {
          int32_t rv = std::min(r[i] * mult, rgbMax), gv = std::min(g[i] * mult, rgbMax),
                  bv = std::min(b[i] * mult, rgbMax);
          if (lut) rv = lut[rv], gv = lut[gv], bv = lut[bv];
          r[i] = rv, g[i] = gv, b[i] = bv;
        }
      }
      if (!PnPackRgbRow(d, o, count, r, g, b, a)) PnPackRgbLine(d, o, count, r, g, b, a);
    }
  }
}

void Pack422(const LinePlan& p, const int32_t* y, const int32_t* cb, const int32_t* cr,
             uint8_t* dst);

void EncodeRowFast(LinePlan& p, const uint8_t* src, uint8_t* dst) {
  const PnPixelLayout& s = *p.s;
  const PnPixelLayout& d = *p.d;
  const int n = p.n;
  const uint8_t* in = src + ptrdiff_t(p.map[0]) * s.bytesPerPixel;
  int32_t *r = p.a0.data(), *g = p.a1.data(), *b = p.a2.data(), *a = p.a3.data();
  int32_t *y = p.b0.data(), *cb = p.b1.data(), *cr = p.b2.data();
  // Straight from the RGB words (3-byte pixels are made words first), into
  // 8-bit words or the components of 10-bit groups.
  const uint8_t* words = in;
  PnPixelLayout wordLayout = s;
  if (s.packing == PnRgbPacking::kBytes && s.bytesPerPixel == 3) {
    static const int kSame[4] = {0, 1, 2, 3};
    ippiSwapChannels_8u_C3C4R(in, 0, p.words.data(), 0, IppiSize{n, 1}, kSame, 0);
    words = p.words.data();
    wordLayout.bytesPerPixel = 4, wordLayout.a = 3;
  }
  if (d.family == F::kYuv8 &&
      PnEncodeRgbTo422Row8(p.encoder, wordLayout, words, n, d.lumaFirst, dst))
    return;
  if (d.family == F::kYuv10 &&
      PnEncodeRgbTo422Stream(p.encoder, wordLayout, words, n, p.stream.data())) {
    // The components of a last partial word are 0, as the line packer
    // leaves them.
    const int count = 2 * n, words10 = (count + 2) / 3;
    std::fill(p.stream.begin() + count, p.stream.begin() + 3 * words10, 0);
    PnPack10Stream(p.stream.data(), words10, d.bigEndianWords, dst);
    return;
  }
  if (s.packing == PnRgbPacking::kBytes && s.bytesPerPixel == 4) {
    PnUnpackRgb32Row(in, n, 8 * s.r, 8 * s.g, 8 * s.b, r, g, b);
  } else if (s.packing == PnRgbPacking::kBytes) {
    static const int kSame[4] = {0, 1, 2, 3};
    ippiSwapChannels_8u_C3C4R(in, 0, p.words.data(), 0, IppiSize{n, 1}, kSame, 0);
    PnUnpackRgb32Row(p.words.data(), n, 8 * s.r, 8 * s.g, 8 * s.b, r, g, b);
  } else {
    PnUnpackRgbLine(s, in, n, r, g, b, a);
  }
  PnEncodeRow(p.encoder, r, g, b, n, y, p.cbd.data(), p.crd.data());
  PnFilterChroma(p.cbd.data(), n, p.yuvMax, cb);
  PnFilterChroma(p.crd.data(), n, p.yuvMax, cr);
  Pack422(p, y, cb, cr, dst);
}

// A whole row of 4:2:2 from its components.
void Pack422(const LinePlan& p, const int32_t* y, const int32_t* cb, const int32_t* cr,
             uint8_t* dst) {
  const PnPixelLayout& d = *p.d;
  const int n = p.n;
  if (d.family == F::kYuv8) {
    PnPack422Row8(dst, n / 2, d.lumaFirst, y, cb, cr);
    return;
  }
  // Whole v210 groups vectorised; a partial last group, and DPX words, as
  // the line packer writes them.
  const int groups = d.bigEndianWords ? 0 : n / 6;
  PnPackV210Groups(dst, groups, y, cb, cr);
  if (6 * groups < n)
    PnPackYuvLine(d, dst + 16 * groups, n - 6 * groups, y + 6 * groups, cb + 3 * groups,
                  cr + 3 * groups);
}

// An RGB line through planes: unpacked, taken to the destination's range,
// packed; as the plain row does it, with the vectorised unpackers, range
// changes and packers wherever they apply.
void RgbPlanesRowFast(LinePlan& p, const uint8_t* src, uint8_t* dst) {
  const PnPixelLayout& s = *p.s;
  const PnPixelLayout& d = *p.d;
  const uint8_t* in = src + ptrdiff_t(p.map[0]) * s.bytesPerPixel;
  uint8_t* out = dst + ptrdiff_t(p.x0) * d.bytesPerPixel;
  if (PnConvertRgbPixels(s, d, in, 1, out, p.n, p.colourMap, p.alphaMap)) return;
  int32_t *r = p.a0.data(), *g = p.a1.data(), *b = p.a2.data(), *a = p.a3.data();
  for (int x = 0; x < p.n; x += kChunk) {
    const int count = std::min(kChunk, p.n - x);
    const uint8_t* i = in + ptrdiff_t(x) * s.bytesPerPixel;
    if (!PnUnpackRgbRow(s, i, count, r, g, b, a)) PnUnpackRgbLine(s, i, count, r, g, b, a);
    const auto rescale = [count](const PnRescaleTable* change, int32_t* v) {
      if (!change) return;
      if (change->fit.exact) {
        PnRescaleRow(change->fit, v, count);
        return;
      }
      for (int k = 0; k < count; ++k) v[k] = change->table[v[k]];
    };
    rescale(p.colour, r);
    rescale(p.colour, g);
    rescale(p.colour, b);
    rescale(p.alpha, a);
    uint8_t* o = out + ptrdiff_t(x) * d.bytesPerPixel;
    if (!PnPackRgbRow(d, o, count, r, g, b, a)) PnPackRgbLine(d, o, count, r, g, b, a);
  }
}

void SwapRgbRowFast(LinePlan& p, const uint8_t* src, uint8_t* dst) {
  const int sb = p.s->bytesPerPixel, db = p.d->bytesPerPixel;
  const uint8_t* in = src + ptrdiff_t(p.map[0]) * sb;
  uint8_t* out = dst + ptrdiff_t(p.x0) * db;
  const IppiSize line{p.n, 1};
  if (sb == 4 && db == 4)
    PnReorderBytes4(in, out, p.n, p.swapOrder);
  else if (sb == 4)
    ippiSwapChannels_8u_C4C3R(in, 0, out, 0, line, p.swapOrder);
  else if (db == 4)
    ippiSwapChannels_8u_C3C4R(in, 0, out, 0, line, p.swapOrder, 255);
  else
    ippiSwapChannels_8u_C3R(in, 0, out, 0, line, p.swapOrder);
}

// Byte reorders of whole rows go to the primitives as one frame, rows
// walked with the signed steps given. False when the plan's line is not one.
bool ConvertPlannedFrame(LinePlan& p, const uint8_t* src, int srcStep, uint8_t* dst, int dstStep,
                         int rows) {
  if (p.x0 != 0 || p.n != p.rowWidth || p.map[0] != 0 || p.n != p.srcWidth) return false;
  if (p.fast == FastRow::kSwap422) {
    if (p.s->lumaFirst == p.d->lumaFirst) return false;
    IpFrame_Copy_YCbYCr8_To_CbYCrY8(dst, dstStep, src, srcStep, p.n, rows);
    return true;
  }
  if (p.fast != FastRow::kSwapRgb) return false;
  const int sb = p.s->bytesPerPixel, db = p.d->bytesPerPixel;
  const IppiSize frame{p.n, rows};
  if (sb == 4 && db == 4) {
    // Rows that follow each other in both frames go as one long row.
    if (srcStep == 4 * p.n && dstStep == 4 * p.n)
      PnReorderBytes4(src, dst, p.n * rows, p.swapOrder);
    else
      for (int r = 0; r < rows; ++r)
        PnReorderBytes4(src + ptrdiff_t(r) * srcStep, dst + ptrdiff_t(r) * dstStep, p.n,
                        p.swapOrder);
  } else if (sb == 4) {
    ippiSwapChannels_8u_C4C3R(src, srcStep, dst, dstStep, frame, p.swapOrder);
  } else if (db == 4)
    ippiSwapChannels_8u_C3C4R(src, srcStep, dst, dstStep, frame, p.swapOrder, 255);
  else
    ippiSwapChannels_8u_C3R(src, srcStep, dst, dstStep, frame, p.swapOrder);
  return true;
}

void ConvertPlannedLine(LinePlan& p, const uint8_t* src, uint8_t* dst) {
  switch (p.fast) {
    case FastRow::kNone: break;
    case FastRow::kDecode:
      DecodeRowFast(p, src, dst + ptrdiff_t(p.x0) * p.d->bytesPerPixel);
      FillBesidePicture(p, dst);
      return;
    case FastRow::kEncode: EncodeRowFast(p, src, dst); return;
    case FastRow::kSwapRgb:
      SwapRgbRowFast(p, src, dst);
      FillBesidePicture(p, dst);
      return;
    case FastRow::kRgbPlanes:
      RgbPlanesRowFast(p, src, dst);
      FillBesidePicture(p, dst);
      return;
    case FastRow::kSwap422:
      if (p.s->lumaFirst == p.d->lumaFirst)
        std::memcpy(dst, src, size_t(2) * p.n);
      else
        IpFrame_Copy_YCbYCr8_To_CbYCrY8(dst, 0, src, 0, p.n, 1);
      return;
  }
  if (p.straightCopy) {
    std::memcpy(dst, src, size_t(PnMinRowBytes(*p.s, p.srcWidth)));
    return;
  }
  if (PnIsYuv422(*p.d))
    ConvertYuvDestination(p, src, dst);
  else
    ConvertRgbDestination(p, src, dst);
}

}  // namespace

void PnImageConvert::PrepareMatrix(PnYUVMatrix* matrix, uint32_t srcCode, int yuvHeight) {
  if (matrix) {
    FillYUVMatrix(matrix->type, srcCode, matrix);
    matrix_ = *matrix;
    haveMatrix_ = true;
    return;
  }
  if (!haveMatrix_) {
    matrix_ = PnYUVMatrix{};
    matrix_.type = yuvHeight > 576 ? kPnYUV709Video : kPnYUV601Video;
    haveMatrix_ = true;
  }
  // The remembered matrix may have been filled for another code: its offsets
  // must follow this source's depth.
  if (matrix_.type >= 0 && matrix_.type <= 5) FillYUVMatrix(matrix_.type, srcCode, &matrix_);
}

int PnImageConvert::Convert(const uint8_t* src, int srcWidth, int srcHeight, uint32_t srcCode,
                            int srcPitch, uint8_t* dst, int dstWidth, int dstHeight,
                            uint32_t dstCode, int dstPitch, uint8_t keepAspect, PnYUVMatrix* matrix,
                            uint8_t flip, const PnFillPixel* fill) {
  if (!src || !dst || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
    return kPnErrInvalidParameter;
  if (matrix && (matrix->type < 0 || matrix->type > kPnYUVNoMatrix)) return kPnErrInvalidParameter;
  const PnPixelLayout* s = PnFindPixelLayout(srcCode);
  const PnPixelLayout* d = PnFindPixelLayout(dstCode);
  if (int r = CheckPair(s, d)) return r;
  if (std::abs(int64_t(srcPitch)) < PnMinRowBytes(*s, srcWidth) ||
      std::abs(int64_t(dstPitch)) < PnMinRowBytes(*d, dstWidth))
    return kPnErrInvalidParameter;

  PrepareMatrix(matrix, srcCode, PnIsYuv422(*s) ? srcHeight : dstHeight);
  dstWidth_ = dstWidth;
  dstHeight_ = dstHeight;

  // Target height t and picture width w. Ratios are compared in single
  // precision, as stored clips have always been sized.
  int t = dstHeight, w = dstWidth;
  const float srcAspect = float(srcWidth) / float(srcHeight);
  if (keepAspect && srcAspect != float(dstWidth) / float(dstHeight) && srcWidth != dstWidth &&
      srcHeight != dstHeight) {
    if (float(dstHeight) / float(srcHeight) >= float(dstWidth) / float(srcWidth)) {
      const int fit = int(float(dstWidth) / srcAspect);
      if (fit <= dstHeight) t = std::max(fit, 1);
    } else {
      w = std::clamp(int(srcAspect * float(dstHeight)), 1, dstWidth);
    }
  }

  LinePlan plan;
  BuildPlan(plan, s, d, srcWidth, w, dstWidth_, keepAspect != 0, matrix_, fill, referenceRows_);

  auto dstRow = [&](int row) { return dst + ptrdiff_t(row) * dstPitch; };
  // Letterbox bands, painted before any picture line.
  if (fill && srcHeight != t) {
    int pad = -1;
    if (keepAspect && t < dstHeight)
      pad = int((dstHeight - t) * 0.5 + 0.5);
    else if (!keepAspect && t > srcHeight)
      pad = int((dstHeight - srcHeight) * 0.5 + 0.5);
    if (pad > 0) {
      PackFillRow(plan, dstRow(0), dstWidth_);
      for (int row = 1; row < std::min(pad, dstHeight - 1); ++row)
        std::memcpy(dstRow(row), dstRow(0), size_t(PnMinRowBytes(*d, dstWidth_)));
      for (int row = std::max(dstHeight - pad, 0); row < dstHeight; ++row)
        PackFillRow(plan, dstRow(row), dstWidth_);
    }
  }

  auto srcRow = [&](int line) {
    return src + ptrdiff_t(flip ? srcHeight - line - 1 : line) * srcPitch;
  };
  if (keepAspect && srcHeight != t) {
    const int top = t < dstHeight ? std::min(int((dstHeight - t) * 0.5 + 0.5), dstHeight - 1) : 0;
    for (int r = 0; r < t && r + top < dstHeight; ++r) {
      const int line = std::min(int(float(r) * float(srcHeight) / float(t) + 0.5), srcHeight - 1);
      ConvertPlannedLine(plan, srcRow(line), dstRow(r + top));
    }
  } else if (!keepAspect && t > srcHeight) {
    const int c = int((t - srcHeight) * 0.5 + 0.5);
    for (int line = 0; line < srcHeight && c + line < t; ++line)
      ConvertPlannedLine(plan, srcRow(line), dstRow(c + line));
  } else if (!keepAspect && t < srcHeight) {
    const int first = int((srcHeight - t) * 0.5 + 0.5);
    for (int r = 0; r < t; ++r)
      ConvertPlannedLine(plan, srcRow(std::min(first + r, srcHeight - 1)), dstRow(r));
  } else if (!ConvertPlannedFrame(plan, srcRow(0), flip ? -srcPitch : srcPitch, dstRow(0), dstPitch,
                                  t)) {
    // The vectorised encoding row reads its whole source row before it
    // computes, faster than the memory's own read-ahead (which stops at
    // each page) fetches it: the next row is asked for meanwhile.
    const size_t ahead = plan.fast == FastRow::kEncode ? size_t(PnMinRowBytes(*s, srcWidth)) : 0;
    for (int r = 0; r < t; ++r) {
      if (r + 1 < t)
        for (size_t i = 0; i < ahead; i += 64) __builtin_prefetch(srcRow(r + 1) + i);
      ConvertPlannedLine(plan, srcRow(r), dstRow(r));
    }
  }
  return kPnErrSuccess;
}

int PnImageConvert::ConvertWholePairs(const uint8_t* src, int srcWidth, int srcHeight,
                                      uint32_t srcCode, int srcPitch, uint8_t* dst, int dstWidth,
                                      int dstHeight, uint32_t dstCode, int dstPitch,
                                      uint8_t keepAspect, PnYUVMatrix* matrix, uint8_t flip,
                                      const PnFillPixel* fill) {
  const PnPixelLayout* d = PnFindPixelLayout(dstCode);
  const bool halfPair = d && d->family == F::kYuv8 && dstWidth > 0 && (dstWidth & 1);
  const int pairs = PnPairCount(dstWidth);
  if (halfPair && std::abs(int64_t(dstPitch)) < int64_t(4) * pairs) return kPnErrInvalidParameter;
  const int r = Convert(src, srcWidth, srcHeight, srcCode, srcPitch, dst, dstWidth, dstHeight,
                        dstCode, dstPitch, keepAspect, matrix, flip, fill);
  if (r != kPnErrSuccess || !halfPair) return r;
  // The 10-bit packing keeps the Cr of a half pair: the same picture in it
  // gives each row's last Cr (one conversion more, for odd widths only).
  const PnPixelLayout& ten = *PnFindPixelLayout(kPixFmt_v219);
  const int64_t tenPitch = PnMinRowBytes(ten, dstWidth);
  std::vector<uint8_t> rows;
  try {
    rows.resize(size_t(tenPitch) * size_t(dstHeight));
  } catch (const std::bad_alloc&) {
    return kPnErrOutOfMemory;
  }
  PnYUVMatrix same = matrix_;
  const int t =
      Convert(src, srcWidth, srcHeight, srcCode, srcPitch, rows.data(), dstWidth, dstHeight,
              kPixFmt_v219, int(tenPitch), keepAspect, matrix ? matrix : &same, flip, fill);
  if (t != kPnErrSuccess) return t;
  for (int row = 0; row < dstHeight; ++row) {
    const int32_t cr =
        PnComponent10(rows.data() + size_t(row) * size_t(tenPitch), false, 2 * dstWidth);
    uint8_t* p = dst + ptrdiff_t(row) * dstPitch + 4 * (pairs - 1);
    const int luma = d->lumaFirst ? 0 : 1;
    p[luma + 2] = p[luma];
    p[d->lumaFirst ? 3 : 2] = uint8_t(std::min<int32_t>((cr + 2) >> 2, 255));
  }
  return kPnErrSuccess;
}

int PnImageConvert::ConvertLine(const uint8_t* src, int srcWidth, uint32_t srcCode, int srcPitch,
                                uint8_t* dst, int dstWidth, uint32_t dstCode, int dstPitch,
                                uint8_t keepAspect, const PnFillPixel* fill) {
  (void)dstPitch;
  if (!src || !dst || srcWidth <= 0 || dstWidth <= 0) return kPnErrInvalidParameter;
  const PnPixelLayout* s = PnFindPixelLayout(srcCode);
  const PnPixelLayout* d = PnFindPixelLayout(dstCode);
  if (int r = CheckPair(s, d)) return r;
  if (srcPitch != 0 && std::abs(int64_t(srcPitch)) < PnMinRowBytes(*s, srcWidth))
    return kPnErrInvalidParameter;
  if (!haveMatrix_) PrepareMatrix(nullptr, srcCode, 0);
  LinePlan plan;
  BuildPlan(plan, s, d, srcWidth, dstWidth, dstWidth_, keepAspect != 0, matrix_, fill,
            referenceRows_);
  ConvertPlannedLine(plan, src, dst);
  return kPnErrSuccess;
}

int PnImageConvert::UnpackYUVPixel(uint32_t code, const uint8_t* pixel, int& y0, int& cb, int& cr,
                                   int& y1, int phase) {
  const PnPixelLayout* l = PnFindPixelLayout(code);
  if (!l || !PnIsYuv422(*l)) return kPnErrParameterNotSupported;
  if (!pixel) return kPnErrInvalidParameter;
  int32_t vcb, vy0, vcr, vy1;
  if (l->family == F::kYuv8) {
    PnReadYuvPair(*l, pixel, 2, 0, vcb, vy0, vcr, vy1);
  } else {
    if (phase < 0 || phase > 2) return kPnErrInvalidParameter;
    // The pair starts inside its group's words; step back to the group.
    PnReadYuvPair(*l, pixel - 4 * phase, 6, phase, vcb, vy0, vcr, vy1);
  }
  y0 = vy0, cb = vcb, cr = vcr, y1 = vy1;
  return kPnErrSuccess;
}

int PnImageConvert::UnpackRGBPixel(uint32_t code, const uint8_t* pixel, int& r, int& g, int& b,
                                   int& a, int& max, int& min) {
  const PnPixelLayout* l = PnFindPixelLayout(code);
  if (!l || l->family != F::kRgb || l->packing == PnRgbPacking::kNoLayout)
    return kPnErrParameterNotSupported;
  if (!pixel) return kPnErrInvalidParameter;
  int32_t v[4];
  PnUnpackRgbLine(*l, pixel, 1, &v[0], &v[1], &v[2], &v[3]);
  r = v[0], g = v[1], b = v[2], a = v[3], max = l->max, min = l->min;
  return kPnErrSuccess;
}

int PnImageConvert::PackRGBPixel(uint32_t code, uint8_t* pixel, int r, int g, int b, int a, int max,
                                 int min) {
  const PnPixelLayout* l = PnFindPixelLayout(code);
  if (!l || l->family != F::kRgb || l->packing == PnRgbPacking::kNoLayout)
    return kPnErrParameterNotSupported;
  if (!pixel || max <= min) return kPnErrInvalidParameter;
  int32_t v[4] = {PnRescale(r, max, min, l->max, l->min), PnRescale(g, max, min, l->max, l->min),
                  PnRescale(b, max, min, l->max, l->min), PnRescale(a, max, 0, l->max, 0)};
  PnPackRgbLine(*l, pixel, 1, &v[0], &v[1], &v[2], &v[3]);
  return kPnErrSuccess;
}
