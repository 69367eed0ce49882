// Mirror and linear resize. The resize is separable: the two source rows
// an output row needs are blended into a 16-bit row (a loop that
// vectorises), then each output pixel blends two samples of that row.
#include "ipp/ipp_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ipp/ipp_rows.h"

using ipp_detail::BadRoi;
using ipp_detail::Row;

namespace {

// One axis of the mapping: for each destination position, the two source
// positions and the weight of the second in 1/256.
struct AxisMap {
  // Indices are absolute sample positions in the picture, not offsets from the region's left or
  // top edge. RunResize takes the region's start off again for columns.
  std::vector<int> first;
  std::vector<int> second;
  // Lies in 0..255 after MapAxis, which turns a full 256 into a step to the next sample. The first
  // sample gets 256 minus this weight.
  std::vector<int> weight;
  std::vector<bool> inside;  // false: the source lies outside the region
  // Exact halving (sample x blends 2x and 2x + 1 equally, from `halvingFrom`
  // on), the common preview case, which has a loop of its own.
  bool halving = false;
  // First source sample of the halving run, which equals first[0]. It has a meaning only while
  // halving is true.
  int halvingFrom = 0;
};

// factor is destination size over source size and shift is in destination pixels. With relative
// set, destination 0 falls on the start of the region; otherwise both sides use picture
// coordinates. Callers must pass a positive factor and a region of at least one sample, or the
// division and the clamp below have no valid range. For factor 0.5 and a region from 0, k = 0
// gives s = 0.5, so samples 0 and 1 with weight 128, and k = 1 gives 2.5, so samples 2 and 3.
AxisMap MapAxis(int dstStart, int dstCount, int roiStart, int roiLength, double factor,
                double shift, bool relative) {
  AxisMap m;
  m.first.resize(dstCount);
  m.second.resize(dstCount);
  m.weight.resize(dstCount);
  m.inside.resize(dstCount);
  const int last = roiStart + roiLength - 1;
  for (int k = 0; k < dstCount; ++k) {
    // Pixel centres map onto pixel centres.
    double s = (dstStart + k + 0.5 - shift) / factor - 0.5;
    if (relative) s += roiStart;
    // Must be judged before the clamp, which pulls every position into the region. The half sample
    // on either side lets the outer half of an edge pixel count as inside.
    m.inside[k] = s >= roiStart - 0.5 && s <= last + 0.5;
    s = std::clamp(s, static_cast<double>(roiStart), static_cast<double>(last));
    const int i0 = static_cast<int>(std::floor(s));
    int w = static_cast<int>(std::lround((s - i0) * 256.0));
    // At the last sample there is no right neighbour, so both indices name the last one and the
    // weight no longer matters.
    int a = i0, b = std::min(i0 + 1, last);
    // A fraction such as 0.999 rounds to 256 of 256. Moving on to the second sample with weight 0
    // gives the same result and keeps the weight below 256.
    if (w >= 256) {
      a = b;
      w = 0;
    }
    m.first[k] = a;
    m.second[k] = b;
    m.weight[k] = w;
  }
  // Assumes halving and lets the loop disprove it. A single clamped, shifted or unmapped position
  // is enough to send the axis through the general loop.
  m.halving = dstCount > 0;
  m.halvingFrom = dstCount > 0 ? m.first[0] : 0;
  for (int k = 0; k < dstCount && m.halving; ++k)
    m.halving = m.first[k] == m.halvingFrom + 2 * k && m.second[k] == m.first[k] + 1 &&
                m.weight[k] == 128 && m.inside[k];
  return m;
}

// Results stay scaled by 256. The largest, 255 * 256 = 65280, still fits 16 bits, so nothing is
// rounded until the horizontal pass. n counts bytes, not pixels.
IPP_VECTOR_CLONES void BlendRows(const Ipp8u* a, const Ipp8u* b, Ipp16u* out, int n, int w) {
  const int wa = 256 - w;
  for (int i = 0; i < n; ++i) out[i] = static_cast<Ipp16u>(a[i] * wa + b[i] * w);
}

// One interleaved component set of a resize: samples every `step` bytes
// starting at `offset`, `channels` bytes each, mapped by `axis`.
struct Lane {
  // Used for the row buffer and for the destination row alike, so a component keeps its byte
  // position within a pixel or pair.
  int offset;
  int step;
  int channels;
  const AxisMap* axis;
  // Counted in the lane's own samples: pixels for luma or packed colour, pairs for 4:2:2 chroma.
  // It must use the same unit as the indices in axis.
  int firstSample;  // sample index of the region's left edge
};

// Resizes every lane of rows that all lanes share. The two source rows an
// output row needs are blended once over the region's bytes; each lane then
// blends its two samples per output sample.
struct ResizeJob {
  // Start of the whole picture, since the row indices in rows are absolute. dst, by contrast,
  // points at the first pixel to be written.
  const Ipp8u* src;
  int srcStep;
  int rowStart;  // first byte of the region in a source row
  int rowBytes;  // bytes of the region in a source row
  const AxisMap* rows;
  Ipp8u* dst;
  int dstStep;
  int dstH;
  bool skipOutside;  // square-pixel resize: leave unmapped pixels alone
};

// Blends, per output sample, the two row-buffer samples its axis names.
template <int Step, int Channels>
IPP_VECTOR_CLONES void Horizontal(Ipp8u* __restrict out, const Ipp16u* __restrict base,
                                  const int* first, const int* second, const int* weight,
                                  int count) {
  for (int x = 0; x < count; ++x) {
    const Ipp16u* p0 = base + first[x] * Step;
    const Ipp16u* p1 = base + second[x] * Step;
    // The two weights add up to 256 and the rows are already scaled by 256, hence the shift by 16
    // with 32768 for rounding. Row values 100 and 200 are held as 25600 and 51200; with weight 64
    // the sum is 8192000, and the result is 125. The largest sum, 65280 * 256 + 32768, fits 32
    // bits.
    const Ipp32u wb = static_cast<Ipp32u>(weight[x]), wa = 256 - wb;
    for (int c = 0; c < Channels; ++c)
      out[x * Step + c] = static_cast<Ipp8u>((p0[c] * wa + p1[c] * wb + 32768u) >> 16);
  }
}

// Exact halving: each output sample is the mean of two neighbours.
template <int Step, int Channels>
IPP_VECTOR_CLONES void Halve(Ipp8u* __restrict out, const Ipp16u* __restrict base, int count) {
  // Needs no index or weight arrays, because sample x reads 2x and 2x + 1 from base. Neighbours 10
  // and 13 are held as 2560 and 3328: 5888 * 128 + 32768 = 786432, which shifts down to 12, so a
  // half rounds up.
  for (int x = 0; x < count; ++x)
    for (int c = 0; c < Channels; ++c)
      out[x * Step + c] = static_cast<Ipp8u>(
          ((static_cast<Ipp32u>(base[2 * x * Step + c]) + base[(2 * x + 1) * Step + c]) * 128u +
           32768u) >>
          16);
}

void HorizontalMasked(Ipp8u* out, const Ipp16u* base, const AxisMap& mx, int step, int channels) {
  const int count = static_cast<int>(mx.first.size());
  for (int x = 0; x < count; ++x) {
    // Leaves the destination pixel as it was, so a picture can be laid over an existing
    // background.
    if (!mx.inside[x]) continue;
    const Ipp16u* p0 = base + mx.first[x] * step;
    const Ipp16u* p1 = base + mx.second[x] * step;
    const Ipp32u wb = static_cast<Ipp32u>(mx.weight[x]), wa = 256 - wb;
    for (int c = 0; c < channels; ++c)
      out[x * step + c] = static_cast<Ipp8u>((p0[c] * wa + p1[c] * wb + 32768u) >> 16);
  }
}

// Works through the output rows from top to bottom. rowBuffer must hold rowBytes 16-bit entries,
// as BlendRows writes one for each byte of the region's row.
void RunResize(const ResizeJob& j, const Lane* lanes, int laneCount, Ipp16u* rowBuffer) {
  // Valid row indices are never negative, so -1 forces a blend for the first row that is drawn.
  int cachedA = -1, cachedB = -1, cachedW = -1;
  for (int y = 0; y < j.dstH; ++y) {
    if (j.skipOutside && !j.rows->inside[y]) continue;
    const int a = j.rows->first[y], b = j.rows->second[y], w = j.rows->weight[y];
    // Output rows that map to the same two rows and weight reuse the buffer. With a source region
    // one row high, all output rows clamp to that row and the blend runs once.
    if (a != cachedA || b != cachedB || w != cachedW) {
      cachedA = a;
      cachedB = b;
      cachedW = w;
      BlendRows(Row(j.src, j.srcStep, a) + j.rowStart, Row(j.src, j.srcStep, b) + j.rowStart,
                rowBuffer, j.rowBytes, w);
    }
    Ipp8u* d = Row(j.dst, j.dstStep, y);
    for (int l = 0; l < laneCount; ++l) {
      const Lane& lane = lanes[l];
      // The buffer starts at the region's left edge while the axis indices are absolute, so the
      // start is subtracted here. For a 4:2:2 region at x = 10, luma moves back 10 * 2 and chroma
      // 5 * 4 entries, both 20.
      const Ipp16u* base = rowBuffer + lane.offset - lane.firstSample * lane.step;
      Ipp8u* out = d + lane.offset;
      const AxisMap& mx = *lane.axis;
      const int count = static_cast<int>(mx.first.size());
      // Tested first because the loops further down write all samples, mapped or not. The halving
      // cases must also come before the general ones, which would accept the same lanes.
      if (j.skipOutside) {
        HorizontalMasked(out, base, mx, lane.step, lane.channels);
      } else if (mx.halving && lane.step == 4 && lane.channels == 3) {
        // Halve counts from zero, so the run's first sample is added to base here.
        Halve<4, 3>(out, base + mx.halvingFrom * 4, count);
      } else if (mx.halving && lane.step == 2) {
        Halve<2, 1>(out, base + mx.halvingFrom * 2, count);
      } else if (mx.halving && lane.step == 4 && lane.channels == 1) {
        Halve<4, 1>(out, base + mx.halvingFrom * 4, count);
      } else if (lane.step == 4 && lane.channels == 3) {
        Horizontal<4, 3>(out, base, lane.axis->first.data(), lane.axis->second.data(),
                         lane.axis->weight.data(), static_cast<int>(lane.axis->first.size()));
      } else if (lane.step == 3 && lane.channels == 3) {
        Horizontal<3, 3>(out, base, lane.axis->first.data(), lane.axis->second.data(),
                         lane.axis->weight.data(), static_cast<int>(lane.axis->first.size()));
      } else if (lane.step == 2) {
        Horizontal<2, 1>(out, base, lane.axis->first.data(), lane.axis->second.data(),
                         lane.axis->weight.data(), static_cast<int>(lane.axis->first.size()));
      } else {
        // Takes whatever is left, which for the lanes built below means one byte in every four,
        // the 4:2:2 chroma. A lane with another step or channel count needs a branch of its own
        // above.
        Horizontal<4, 1>(out, base, lane.axis->first.data(), lane.axis->second.data(),
                         lane.axis->weight.data(), static_cast<int>(lane.axis->first.size()));
      }
    }
  }
}

bool BadRect(const IppiRect& r) { return r.width <= 0 || r.height <= 0; }

// The region must lie inside the picture.
bool RoiInside(IppiSize size, const IppiRect& r) {
  return r.x >= 0 && r.y >= 0 && r.x + r.width <= size.width && r.y + r.height <= size.height;
}

// The first failed check decides the status, and nothing has been written by then. RoiInside
// relies on the size checks before it.
IppStatus CheckResize(const Ipp8u* pSrc, IppiSize srcSize, IppiRect srcRoi, const Ipp8u* pDst,
                      IppiSize dstRoiSize, double xFactor, double yFactor, int interpolation) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (BadRoi(srcSize) || BadRect(srcRoi) || BadRoi(dstRoiSize)) return ippStsSizeErr;
  if (!RoiInside(srcSize, srcRoi)) return ippStsWrongIntersectROI;
  // Written as a negated comparison so that NaN is refused along with zero and negative factors.
  if (!(xFactor > 0) || !(yFactor > 0)) return ippStsResizeFactorErr;
  if (interpolation != IPPI_INTER_LINEAR) return ippStsInterpolationErr;
  return ippStsNoErr;
}

// n is the bytes per pixel and k the channels written. With n = 4 and k = 3 the fourth byte is
// blended into the row buffer but never reaches the destination.
IppStatus PlainResize(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi,
                      Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, double xFactor, double yFactor,
                      int interpolation, int n, int k) {
  const IppStatus st =
      CheckResize(pSrc, srcSize, srcRoi, pDst, dstRoiSize, xFactor, yFactor, interpolation);
  if (st != ippStsNoErr) return st;
  const AxisMap mx = MapAxis(0, dstRoiSize.width, srcRoi.x, srcRoi.width, xFactor, 0, true);
  const AxisMap my = MapAxis(0, dstRoiSize.height, srcRoi.y, srcRoi.height, yFactor, 0, true);
  std::vector<Ipp16u> buffer(static_cast<std::size_t>(srcRoi.width) * n);
  const Lane lane{0, n, k, &mx, srcRoi.x};
  // skipOutside is false, so a destination larger than the scaled region is still filled:
  // positions past the edge repeat the nearest edge sample.
  RunResize(ResizeJob{pSrc, srcStep, srcRoi.x * n, srcRoi.width * n, &my, pDst, dstStep,
                      dstRoiSize.height, false},
            &lane, 1, buffer.data());
  return ippStsNoErr;
}

// Packed 4:2:2 with luma at byte lumaAt of each pixel and the two chroma
// bytes of a pair at chromaAt[0] and chromaAt[1]: luma per pixel, chroma per
// pair, one vertical blend for all three.
IppStatus Resize422(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst,
                    int dstStep, IppiSize dstRoiSize, double xFactor, double yFactor,
                    int interpolation, int lumaAt, const int (&chromaAt)[2]) {
  const IppStatus st =
      CheckResize(pSrc, srcSize, srcRoi, pDst, dstRoiSize, xFactor, yFactor, interpolation);
  if (st != ippStsNoErr) return st;
  // The region has to start on a whole pair, as an odd x would swap the roles of the two chroma
  // bytes. Both widths are halved for the pair axis, and a width below 2 would leave that axis
  // without samples.
  if (srcRoi.x % 2 || srcRoi.width < 2 || dstRoiSize.width < 2) return ippStsSizeErr;
  const AxisMap luma = MapAxis(0, dstRoiSize.width, srcRoi.x, srcRoi.width, xFactor, 0, true);
  // Pairs are resized as samples in their own right. Source and destination counts are both
  // halved, so the factor stays the same: 8 to 4 pixels is 4 to 2 pairs.
  const AxisMap pairs =
      MapAxis(0, dstRoiSize.width / 2, srcRoi.x / 2, srcRoi.width / 2, xFactor, 0, true);
  const AxisMap my = MapAxis(0, dstRoiSize.height, srcRoi.y, srcRoi.height, yFactor, 0, true);
  const int rowBytes = srcRoi.width / 2 * 4;
  std::vector<Ipp16u> buffer(static_cast<std::size_t>(rowBytes));
  // Both chroma lanes share one axis, which keeps Cb and Cr aligned, and their first sample is
  // given in pairs to match it.
  const Lane lanes[3] = {{lumaAt, 2, 1, &luma, srcRoi.x},
                         {chromaAt[0], 4, 1, &pairs, srcRoi.x / 2},
                         {chromaAt[1], 4, 1, &pairs, srcRoi.x / 2}};
  RunResize(ResizeJob{pSrc, srcStep, srcRoi.x * 2, rowBytes, &my, pDst, dstStep, dstRoiSize.height,
                      false},
            lanes, 3, buffer.data());
  return ippStsNoErr;
}

}  // namespace

IppStatus ippiMirror_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi,
                            IppiAxis flip) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (BadRoi(roi)) return ippStsSizeErr;
  // Flipping about the horizontal axis reverses the order of the rows; flipping about the vertical
  // axis reverses the pixels within a row.
  const bool rows = flip == ippAxsHorizontal || flip == ippAxsBoth;
  const bool cols = flip == ippAxsVertical || flip == ippAxsBoth;
  // On the same buffer, copying row by row would overwrite rows that are still to be read, so the
  // swapping version takes over. Other overlaps are not detected, and memcpy requires that there
  // are none.
  if (pSrc == pDst && srcStep == dstStep) return ippiMirror_8u_C4IR(pDst, dstStep, roi, flip);
  for (int y = 0; y < roi.height; ++y) {
    const Ipp8u* s = Row(pSrc, srcStep, rows ? roi.height - 1 - y : y);
    Ipp8u* d = Row(pDst, dstStep, y);
    if (cols) {
      for (int x = 0; x < roi.width; ++x) std::memcpy(d + 4 * x, s + 4 * (roi.width - 1 - x), 4);
    } else {
      std::memcpy(d, s, static_cast<std::size_t>(roi.width) * 4);
    }
  }
  return ippStsNoErr;
}

IppStatus ippiMirror_8u_C4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roi, IppiAxis flip) {
  if (!pSrcDst) return ippStsNullPtrErr;
  if (BadRoi(roi)) return ippStsSizeErr;
  const bool rows = flip == ippAxsHorizontal || flip == ippAxsBoth;
  const bool cols = flip == ippAxsVertical || flip == ippAxsBoth;
  // Swaps from both ends inwards. In a row of 5 pixels, 0 trades with 4 and 1 with 3, and pixel 2
  // stays put.
  const auto reverse = [&](Ipp8u* r) {
    for (int x = 0; x < roi.width / 2; ++x) {
      Ipp8u t[4];
      std::memcpy(t, r + 4 * x, 4);
      std::memcpy(r + 4 * x, r + 4 * (roi.width - 1 - x), 4);
      std::memcpy(r + 4 * (roi.width - 1 - x), t, 4);
    }
  };
  if (rows) {
    std::vector<Ipp8u> tmp(static_cast<std::size_t>(roi.width) * 4);
    // Stops at half the height, as going on would swap the rows back. The middle row of an odd
    // height stays where it is.
    for (int y = 0; y < roi.height / 2; ++y) {
      Ipp8u* a = Row(pSrcDst, srcDstStep, y);
      Ipp8u* b = Row(pSrcDst, srcDstStep, roi.height - 1 - y);
      std::memcpy(tmp.data(), a, tmp.size());
      std::memcpy(a, b, tmp.size());
      std::memcpy(b, tmp.data(), tmp.size());
    }
  }
  // Runs after the row swap, so ippAxsBoth amounts to a turn by 180 degrees. The two steps are
  // independent and their order does not affect the result.
  if (cols)
    for (int y = 0; y < roi.height; ++y) reverse(Row(pSrcDst, srcDstStep, y));
  return ippStsNoErr;
}

IppStatus ippiResize_8u_AC4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi,
                             Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, double xFactor,
                             double yFactor, int interpolation) {
  return PlainResize(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoiSize, xFactor, yFactor,
                     interpolation, 4, 3);
}

IppStatus ippiResize_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi,
                            Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, double xFactor,
                            double yFactor, int interpolation) {
  return PlainResize(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoiSize, xFactor, yFactor,
                     interpolation, 3, 3);
}

IppStatus ippiResizeYUV422_8u_C2R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi,
                                  Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, double xFactor,
                                  double yFactor, int interpolation) {
  // Luma sits at byte 0 of each pixel, and the chroma bytes of a pair at 1 and 3.
  return Resize422(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoiSize, xFactor, yFactor,
                   interpolation, 0, {1, 3});
}

IppStatus ippiResizeCbYCr422_8u_C2R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                    IppiRect srcRoi, Ipp8u* pDst, int dstStep, IppiSize dstRoiSize,
                                    double xFactor, double yFactor, int interpolation) {
  // The mirrored layout: luma at byte 1 of each pixel, chroma at bytes 0 and 2 of the pair.
  return Resize422(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoiSize, xFactor, yFactor,
                   interpolation, 1, {0, 2});
}

// Sizes the buffer for ippiResizeSqrPixel_8u_AC4R: one 16-bit entry per byte of a source region
// row, plus 16 bytes so that the start can be rounded up. A region 100 pixels wide with 4 channels
// needs 816 bytes. That function keeps four entries per pixel, so nChannel must be 4 for it even
// though three channels are written. dstRoi is checked but does not affect the size.
IppStatus ippiResizeGetBufSize(IppiRect srcRoi, IppiRect dstRoi, int nChannel, int interpolation,
                               int* pBufferSize) {
  if (!pBufferSize) return ippStsNullPtrErr;
  if (BadRect(srcRoi) || BadRect(dstRoi) || nChannel <= 0) return ippStsSizeErr;
  if (interpolation != IPPI_INTER_LINEAR) return ippStsInterpolationErr;
  *pBufferSize = srcRoi.width * nChannel * static_cast<int>(sizeof(Ipp16u)) + 16;
  return ippStsNoErr;
}

// Maps in picture coordinates: destination = source * factor + shift, measured at pixel edges.
// Destination pixels whose source falls outside srcRoi keep their contents. The caller owns
// pBuffer, and it must not be shared by calls that run at the same time, since each one writes its
// blended rows there.
IppStatus ippiResizeSqrPixel_8u_AC4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                     IppiRect srcRoi, Ipp8u* pDst, int dstStep, IppiRect dstRoi,
                                     double xFactor, double yFactor, double xShift, double yShift,
                                     int interpolation, Ipp8u* pBuffer) {
  if (!pSrc || !pDst || !pBuffer) return ippStsNullPtrErr;
  if (BadRoi(srcSize) || BadRect(srcRoi) || BadRect(dstRoi)) return ippStsSizeErr;
  if (!RoiInside(srcSize, srcRoi)) return ippStsWrongIntersectROI;
  if (!(xFactor > 0) || !(yFactor > 0)) return ippStsResizeFactorErr;
  if (interpolation != IPPI_INTER_LINEAR) return ippStsInterpolationErr;
  // The work buffer may sit at any byte address; the row buffer needs
  // 16-bit alignment.
  auto* aligned = reinterpret_cast<Ipp16u*>((reinterpret_cast<std::uintptr_t>(pBuffer) + 15) &
                                            ~std::uintptr_t{15});
  // RunResize counts destination pixels from zero, so dst is moved to the region's corner, while
  // dstRoi.x and dstRoi.y go into the axis maps to keep the mapping absolute.
  Ipp8u* dst = Row(pDst, dstStep, dstRoi.y) + 4 * dstRoi.x;
  // With factor 1 and shift 10, destination pixel 10 maps to (10 + 0.5 - 10) / 1 - 0.5 = 0, the
  // first source pixel.
  const AxisMap mx =
      MapAxis(dstRoi.x, dstRoi.width, srcRoi.x, srcRoi.width, xFactor, xShift, false);
  const AxisMap my =
      MapAxis(dstRoi.y, dstRoi.height, srcRoi.y, srcRoi.height, yFactor, yShift, false);
  const Lane lane{0, 4, 3, &mx, srcRoi.x};
  RunResize(ResizeJob{pSrc, srcStep, srcRoi.x * 4, srcRoi.width * 4, &my, dst, dstStep,
                      dstRoi.height, true},
            &lane, 1, aligned);
  return ippStsNoErr;
}
