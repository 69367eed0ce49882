// Colour primitives in 16-bit fixed point, one pixel pair per loop turn so
// the compiler vectorises across pairs.
#include "ipp/ipp_color.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "ipp/ipp_rows.h"

using ipp_detail::BadRoi;
using ipp_detail::Row;

namespace {

// Converts packed 4:2:2 Y'CbCr to and from RGB bytes, applies gamma through byte tables, and turns
// Lab bytes into BGR. The coefficient sets are worked out at compile time and passed as template
// arguments along with a byte order, so one decoder and one encoder serve both standards and both
// layouts. The public entry points check pointers and size, then walk the picture row by row; most
// of them only choose template arguments or a table direction. The gamma tables are the one piece
// of shared run-time state, and the first gamma call fills them. The Lab conversion works in
// doubles and shares only the byte clamp.
constexpr double kFix = 65536.0;
// Rounds half away from zero, since the cast alone would cut towards zero and bias negative
// factors. Fix(255.0 / 219) is 76309, for 1.16438 * 65536 = 76309.04.
constexpr int Fix(double v) { return static_cast<int>(v * kFix + (v < 0 ? -0.5 : 0.5)); }

// Y'CbCr (video range) to RGB whose black is rgbBlack and whose span is
// rgbRange codes: full range (0, 255) or studio range (16, 219).
struct Decode {
  // Factors are scaled by 65536. black holds the RGB black level plus half a unit, so the later
  // shift by 16 rounds to nearest.
  int y, crR, cbG, crG, cbB, black;
};
// The green factors follow from solving the luma equation for green, hence the division by kg.
// Chroma spans 224 codes and luma 219, so the two are scaled separately. For kDecode709 the luma
// factor is exactly 1: luma 16 gives 16 and 235 gives 235.
constexpr Decode MakeDecode(IppYCbCrStandard s, double rgbBlack, double rgbRange) {
  const double kg = 1.0 - s.kr - s.kb;
  const double c = rgbRange / 224.0;
  return {Fix(rgbRange / 219.0),
          Fix(2 * (1 - s.kr) * c),
          Fix(-2 * s.kb * (1 - s.kb) / kg * c),
          Fix(-2 * s.kr * (1 - s.kr) / kg * c),
          Fix(2 * (1 - s.kb) * c),
          Fix(rgbBlack) + (1 << 15)};
}

// RGB (black rgbBlack, span rgbRange) to video-range Y'CbCr. Chroma works
// on the sum of a pixel pair, so its factors carry the halving.
struct Encode {
  // yOff and kChromaOff already contain the rounding half. The chroma factors expect the sum of
  // two pixels, so passing a single pixel would halve the chroma swing.
  int yR, yG, yB, yOff;
  int uR, uG, uB, vR, vG, vB;
};
// The three factors of either chroma row add up to zero before rounding, so grey input lands on
// 128 and the RGB black level drops out. That is why one kChromaOff serves both standards, while
// yOff depends on rgbBlack: 16 for black 0 with span 255, and 0 for black 16 with span 219.
constexpr Encode MakeEncode(IppYCbCrStandard s, double rgbBlack, double rgbRange) {
  const double kg = 1.0 - s.kr - s.kb;
  const double ys = 219.0 / rgbRange;
  const double ub = 224.0 / (2 * (1 - s.kb) * rgbRange) * 0.5;
  const double vr = 224.0 / (2 * (1 - s.kr) * rgbRange) * 0.5;
  // clang-format off
  return {Fix(s.kr * ys),       Fix(kg * ys),         Fix(s.kb * ys),
          Fix(16 - rgbBlack * ys) + (1 << 15),
          Fix(-ub * s.kr),      Fix(-ub * kg),        Fix(ub * (1 - s.kb)),
          Fix(vr * (1 - s.kr)), Fix(-vr * kg),        Fix(-vr * s.kb)};
  // clang-format on
}

constexpr Decode kDecode601 = MakeDecode(kIppBT601, 0, 255);
constexpr Decode kDecode709 = MakeDecode(kIppBT709, 16, 219);
constexpr Encode kEncode601 = MakeEncode(kIppBT601, 0, 255);
constexpr Encode kEncode709 = MakeEncode(kIppBT709, 16, 219);
// The neutral chroma code 128 in fixed point, plus the rounding half.
constexpr int kChromaOff = (128 << 16) + (1 << 15);

// Limits to the byte range, not to the video range: with kEncode709 an RGB input of 0 gives luma
// 0, not 16.
inline int Clamp8(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Going through memcpy lets rows start at any byte address. Callers take byte n of the pair from
// bits 8n and up, which matches memory order on a little-endian machine.
inline Ipp32u Load32(const Ipp8u* p) {
  Ipp32u w;
  std::memcpy(&w, p, 4);
  return w;
}
inline void Store32(Ipp8u* p, Ipp32u w) { std::memcpy(p, &w, 4); }

// Byte positions inside one 4-byte pixel pair.
struct PairOrder {
  // Positions count bytes from the start of the pair. In both orders below y0 and cb lie in the
  // first two bytes, and the handling of an odd last pixel depends on that.
  int y0, cb, y1, cr;
};
constexpr PairOrder kYCbYCr{0, 1, 2, 3};
constexpr PairOrder kCbYCrY{1, 0, 3, 2};

// Expects cb and cr already centred on zero, and y as the raw code. With kDecode601 and neutral
// chroma, y = 235 gives 76309 * 219 + 32768 = 16744439, which shifts down to 255, and y = 16 gives
// 0. Out-of-range colours, including negative sums, are clamped after the shift.
template <const Decode& D>
inline Ipp32u DecodePixel(int y, int cb, int cr, Ipp32u alpha) {
  const int yy = D.y * (y - 16) + D.black;
  const int r = Clamp8((yy + D.crR * cr) >> 16);
  const int g = Clamp8((yy + D.cbG * cb + D.crG * cr) >> 16);
  const int b = Clamp8((yy + D.cbB * cb) >> 16);
  // Blue goes in the lowest byte so that a little-endian store lays the pixel out as B, G, R, A.
  return static_cast<Ipp32u>(b) | static_cast<Ipp32u>(g) << 8 | static_cast<Ipp32u>(r) << 16 |
         alpha << 24;
}

template <const Decode& D, const PairOrder& O>
IPP_INTEGER_CLONES void DecodeRowBgra(const Ipp8u* s, Ipp8u* d, int width, Ipp32u alpha) {
  const int pairs = width / 2;
  for (int i = 0; i < pairs; ++i) {
    const Ipp32u w = Load32(s + 4 * i);
    const int y0 = (w >> (8 * O.y0)) & 0xFF, y1 = (w >> (8 * O.y1)) & 0xFF;
    const int cb = static_cast<int>((w >> (8 * O.cb)) & 0xFF) - 128;
    const int cr = static_cast<int>((w >> (8 * O.cr)) & 0xFF) - 128;
    // Both pixels of the pair use the same chroma; it is repeated, not interpolated towards the
    // next pair.
    Store32(d + 8 * i, DecodePixel<D>(y0, cb, cr, alpha));
    Store32(d + 8 * i + 4, DecodePixel<D>(y1, cb, cr, alpha));
  }
  if (width % 2) {
    // Reads two bytes and not a whole word, so an odd row needs no more than 2 * width source
    // bytes.
    const Ipp8u* p = s + 4 * pairs;
    // A lone last pixel has luma and Cb only; its Cr is taken as neutral.
    Store32(d + 8 * pairs, DecodePixel<D>(p[O.y0], p[O.cb] - 128, 0, alpha));
  }
}

template <const Decode& D, const PairOrder& O>
IppStatus DecodeBgra(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                     Ipp8u aval) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (BadRoi(roi)) return ippStsSizeErr;
  for (int y = 0; y < roi.height; ++y)
    DecodeRowBgra<D, O>(Row(pSrc, srcStep, y), Row(pDst, dstStep, y), roi.width, aval);
  return ippStsNoErr;
}

// Encodes one pair from its two RGB pixels; chroma from the pair's mean.
template <const Encode& E>
inline void EncodePair(int r0, int g0, int b0, int r1, int g1, int b1, int& y0, int& y1, int& cb,
                       int& cr) {
  y0 = Clamp8((E.yR * r0 + E.yG * g0 + E.yB * b0 + E.yOff) >> 16);
  y1 = Clamp8((E.yR * r1 + E.yG * g1 + E.yB * b1 + E.yOff) >> 16);
  // Sums reach 510 and are not divided here, because the factors are already halved. A pure blue
  // pair with kEncode601 has bs = 510, which adds 112 to the neutral 128 and gives Cb 240.
  const int rs = r0 + r1, gs = g0 + g1, bs = b0 + b1;
  cb = Clamp8((E.uR * rs + E.uG * gs + E.uB * bs + kChromaOff) >> 16);
  cr = Clamp8((E.vR * rs + E.vG * gs + E.vB * bs + kChromaOff) >> 16);
}

// Source pixels of PixelSize bytes with red, green, blue at R, G, B.
template <const Encode& E, const PairOrder& O, int PixelSize, int R, int G, int B>
IPP_INTEGER_CLONES void EncodeRow(const Ipp8u* s, Ipp8u* d, int width) {
  const int pairs = width / 2;
  for (int i = 0; i < pairs; ++i) {
    const Ipp8u* p = s + 2 * PixelSize * i;
    const Ipp8u* q = p + PixelSize;
    int y0, y1, cb, cr;
    EncodePair<E>(p[R], p[G], p[B], q[R], q[G], q[B], y0, y1, cb, cr);
    Ipp32u w = 0;
    w |= static_cast<Ipp32u>(y0) << (8 * O.y0);
    w |= static_cast<Ipp32u>(y1) << (8 * O.y1);
    w |= static_cast<Ipp32u>(cb) << (8 * O.cb);
    w |= static_cast<Ipp32u>(cr) << (8 * O.cr);
    Store32(d + 4 * i, w);
  }
  if (width % 2) {
    // A lone last pixel fills its own two bytes: luma and the first chroma.
    const Ipp8u* p = s + 2 * PixelSize * pairs;
    // The pixel is passed twice, so its chroma is its own. y1 and cr are computed but dropped:
    // storing them would write past the 2 * width bytes of the row.
    int y0, y1, cb, cr;
    EncodePair<E>(p[R], p[G], p[B], p[R], p[G], p[B], y0, y1, cb, cr);
    Ipp8u* q = d + 4 * pairs;
    q[O.y0] = static_cast<Ipp8u>(y0);
    q[O.cb] = static_cast<Ipp8u>(cb);
  }
}

template <const Encode& E, const PairOrder& O, int PixelSize, int R, int G, int B>
IppStatus EncodeImage(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (BadRoi(roi)) return ippStsSizeErr;
  for (int y = 0; y < roi.height; ++y)
    EncodeRow<E, O, PixelSize, R, G, B>(Row(pSrc, srcStep, y), Row(pDst, dstStep, y), roi.width);
  return ippStsNoErr;
}

// BT.709 transfer curve and its inverse as byte tables, built once.
struct GammaTables {
  Ipp8u fwd[256];
  Ipp8u inv[256];
};
// call_once makes concurrent first callers wait until both tables are full; later calls just
// return them.
const GammaTables& Gamma() {
  static GammaTables tables;
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i < 256; ++i) {
      const double l = i / 255.0;
      // The linear toe and the power part meet at 0.018, where 4.5 * 0.018 = 0.081 is the
      // threshold the inverse uses. Entry 4 takes the toe and becomes 18, and inv[18] leads back
      // to 4.
      const double v = l < 0.018 ? 4.5 * l : 1.099 * std::pow(l, 0.45) - 0.099;
      tables.fwd[i] = static_cast<Ipp8u>(Clamp8(static_cast<int>(std::lround(v * 255.0))));
      const double e = i / 255.0;
      const double li = e < 0.081 ? e / 4.5 : std::pow((e + 0.099) / 1.099, 1 / 0.45);
      tables.inv[i] = static_cast<Ipp8u>(Clamp8(static_cast<int>(std::lround(li * 255.0))));
    }
  });
  return tables;
}

// Each byte is read before the same position is written, so source and destination may be the same
// picture, as the in-place entries below rely on. The fourth byte is never written.
IppStatus GammaApply(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                     bool forward) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (BadRoi(roi)) return ippStsSizeErr;
  const Ipp8u* t = forward ? Gamma().fwd : Gamma().inv;
  for (int y = 0; y < roi.height; ++y) {
    const Ipp8u* s = Row(pSrc, srcStep, y);
    Ipp8u* d = Row(pDst, dstStep, y);
    for (int x = 0; x < roi.width; ++x)
      for (int c = 0; c < 3; ++c) d[4 * x + c] = t[s[4 * x + c]];
  }
  return ippStsNoErr;
}

// Cube above 6/29 and a straight line below it; both give (6/29)^3 at the join. The line goes
// negative under 4/29, which the clamp of the final bytes absorbs.
double LabFInverse(double f) {
  constexpr double kDelta = 6.0 / 29.0;
  return f > kDelta ? f * f * f : 3 * kDelta * kDelta * (f - 4.0 / 29.0);
}

}  // namespace

IppStatus ippiYCbCr422ToBGR_8u_C2C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                     IppiSize roi, Ipp8u aval) {
  return DecodeBgra<kDecode601, kYCbYCr>(pSrc, srcStep, pDst, dstStep, roi, aval);
}

IppStatus ippiCbYCr422ToBGR_8u_C2C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                     IppiSize roi, Ipp8u aval) {
  return DecodeBgra<kDecode601, kCbYCrY>(pSrc, srcStep, pDst, dstStep, roi, aval);
}

IppStatus ippiCbYCr422ToBGR_709HDTV_8u_C2C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst,
                                             int dstStep, IppiSize roi, Ipp8u aval) {
  return DecodeBgra<kDecode709, kCbYCrY>(pSrc, srcStep, pDst, dstStep, roi, aval);
}

IppStatus ippiYCbCr422ToRGB_8u_C2C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                     IppiSize roi) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (BadRoi(roi)) return ippStsSizeErr;
  for (int y = 0; y < roi.height; ++y) {
    const Ipp8u* s = Row(pSrc, srcStep, y);
    Ipp8u* d = Row(pDst, dstStep, y);
    for (int x = 0; x < roi.width; ++x) {
      // x / 2 picks the four-byte pair. An odd x takes the second luma, at byte 2, and shares the
      // chroma at bytes 1 and 3.
      const Ipp8u* pair = s + 4 * (x / 2);
      const bool whole = x / 2 * 2 + 1 < roi.width;  // a lone last pixel has no Cr
      const Ipp32u bgra = DecodePixel<kDecode601>(pair[(x % 2) ? 2 : 0], pair[1] - 128,
                                                  whole ? pair[3] - 128 : 0, 0);
      // DecodePixel packs blue lowest, so red is taken from bits 16 to 23 and written first. The
      // alpha of 0 passed above is dropped.
      d[3 * x] = static_cast<Ipp8u>(bgra >> 16);
      d[3 * x + 1] = static_cast<Ipp8u>(bgra >> 8);
      d[3 * x + 2] = static_cast<Ipp8u>(bgra);
    }
  }
  return ippStsNoErr;
}

IppStatus ippiBGRToCbYCr422_8u_AC4C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                      IppiSize roi) {
  // The numbers are the pixel size and the positions of red, green and blue: 4-byte pixels stored
  // B, G, R, A.
  return EncodeImage<kEncode601, kCbYCrY, 4, 2, 1, 0>(pSrc, srcStep, pDst, dstStep, roi);
}

IppStatus ippiBGRToYCbCr422_8u_AC4C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                      IppiSize roi) {
  return EncodeImage<kEncode601, kYCbYCr, 4, 2, 1, 0>(pSrc, srcStep, pDst, dstStep, roi);
}

IppStatus ippiBGRToCbYCr422_709HDTV_8u_AC4C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst,
                                              int dstStep, IppiSize roi) {
  return EncodeImage<kEncode709, kCbYCrY, 4, 2, 1, 0>(pSrc, srcStep, pDst, dstStep, roi);
}

IppStatus ippiRGBToCbYCr422_8u_C3C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                     IppiSize roi) {
  return EncodeImage<kEncode601, kCbYCrY, 3, 0, 1, 2>(pSrc, srcStep, pDst, dstStep, roi);
}

IppStatus ippiGammaFwd_8u_AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                               IppiSize roi) {
  return GammaApply(pSrc, srcStep, pDst, dstStep, roi, true);
}
IppStatus ippiGammaInv_8u_AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                               IppiSize roi) {
  return GammaApply(pSrc, srcStep, pDst, dstStep, roi, false);
}
IppStatus ippiGammaFwd_8u_AC4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roi) {
  return GammaApply(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roi, true);
}
IppStatus ippiGammaInv_8u_AC4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roi) {
  return GammaApply(pSrcDst, srcDstStep, pSrcDst, srcDstStep, roi, false);
}

IppStatus ippiLabToBGR_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                              IppiSize roi) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (BadRoi(roi)) return ippStsSizeErr;
  // D65 white and the XYZ -> linear RGB matrix of the BT.709 primaries.
  constexpr double kXn = 0.950456, kYn = 1.0, kZn = 1.088754;
  for (int y = 0; y < roi.height; ++y) {
    const Ipp8u* s = Row(pSrc, srcStep, y);
    Ipp8u* d = Row(pDst, dstStep, y);
    for (int x = 0; x < roi.width; ++x) {
      const double l = s[3 * x] * 100.0 / 255.0, a = s[3 * x + 1] - 128.0, b = s[3 * x + 2] - 128.0;
      // White, bytes 255, 128, 128, has l = 100 and a = b = 0, so all three f values are 1 and X,
      // Y, Z equal the white point. The matrix then gives about 1.0 per channel, so 255.
      const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
      const double X = kXn * LabFInverse(fx), Y = kYn * LabFInverse(fy), Z = kZn * LabFInverse(fz);
      const double r = 3.240479 * X - 1.537150 * Y - 0.498535 * Z;
      const double g = -0.969256 * X + 1.875992 * Y + 0.041556 * Z;
      const double bl = 0.055648 * X - 0.204043 * Y + 1.057311 * Z;
      // Scales linear light straight to bytes, with no transfer curve. Colours outside the RGB
      // gamut fall below 0 or above 1 and are clamped.
      const auto to8 = [](double v) {
        return static_cast<Ipp8u>(Clamp8(static_cast<int>(std::lround(v * 255.0))));
      };
      d[3 * x] = to8(bl);
      d[3 * x + 1] = to8(g);
      d[3 * x + 2] = to8(r);
    }
  }
  return ippStsNoErr;
}
