// The vectorised rows of the image converters against the plain per-pixel
// rows they stand in for: on random pictures every case must write the very
// same bytes (the rows evaluate the same double-precision formulas in the
// same order, so no rounding difference is allowed).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "frame/pixel_format_codes.h"
#include "frame/pn_fast_convert.h"
#include "frame/pn_image_convert.h"
#include "frame/pn_convert_rows.h"
#include "frame/pn_pixel_layout.h"

namespace {

std::string Text(uint32_t code) {
  return {char(code), char(code >> 8), char(code >> 16), char(code >> 24)};
}

int RowBytes(uint32_t code, int width) {
  const PnPixelLayout* l = PnFindPixelLayout(code);
  return l ? int(PnMinRowBytes(*l, width)) : 0;
}

// Random bytes; 10-bit words keep their samples in range like a real line
// (bits 30-31 clear), 16-bit codes get every value.
std::vector<uint8_t> RandomPicture(uint32_t code, int pitch, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(size_t(pitch) * height);
  for (auto& b : v) b = uint8_t(rng());
  const PnPixelLayout* l = PnFindPixelLayout(code);
  if (l && l->family == PnPixelFamily::kYuv10) {
    const size_t top = l->bigEndianWords ? 0 : 3;  // the byte that holds bits 24-31
    for (size_t i = top; i < v.size(); i += 4) v[i] &= l->bigEndianWords ? 0xFF : 0x3F;
  }
  return v;
}

struct Case {
  const char* name;
  uint32_t from, to;
  int srcW, srcH, dstW, dstH;
  PnYUVMatrixType type;
  bool keepAspect = false;
  bool fill = false;
  bool flip = false;
  double alpha = -1;  // the preview's
};

// Converts src (random bytes when empty) with both kinds of row into
// destinations prefilled alike.
void ExpectSameBytes(const Case& k, const PnYUVMatrix* custom = nullptr,
                     std::vector<uint8_t> src = {}) {
  SCOPED_TRACE(k.name);
  const int srcPitch = RowBytes(k.from, k.srcW) + 8, dstPitch = RowBytes(k.to, k.dstW) + 4;
  ASSERT_GT(srcPitch, 8);
  ASSERT_GT(dstPitch, 4);
  if (src.empty()) src = RandomPicture(k.from, srcPitch, k.srcH, k.from ^ k.to ^ k.srcW);
  ASSERT_EQ(src.size(), size_t(srcPitch) * k.srcH);
  std::vector<uint8_t> reference(size_t(dstPitch) * k.dstH, 0x5A), fast = reference;
  const PnFillPixel fill = PnMakeFillPixel(200, 30, 90, 128);
  for (bool referenceRows : {true, false}) {
    PnYUVMatrix m{};
    m.type = k.type;
    if (custom) m = *custom;
    PnImageConvert c;
    c.SetReferenceRows(referenceRows);
    std::vector<uint8_t>& out = referenceRows ? reference : fast;
    ASSERT_EQ(c.Convert(src.data(), k.srcW, k.srcH, k.from, srcPitch, out.data(), k.dstW, k.dstH,
                        k.to, dstPitch, k.keepAspect, &m, k.flip, k.fill ? &fill : nullptr),
              0);
  }
  if (fast == reference) return;
  for (size_t i = 0; i < fast.size(); ++i)
    ASSERT_EQ(int(fast[i]), int(reference[i]))
        << "first difference: row " << i / dstPitch << ", byte " << i % dstPitch;
}

// Every source into every destination, the six standard matrices taking
// turns, and widths taking turns between a whole number of v210 groups and
// one that ends in a partial group.
void ExpectEachPairAlike(std::initializer_list<uint32_t> sources,
                         std::initializer_list<uint32_t> destinations, int evenWidth) {
  int turn = 0;
  for (uint32_t from : sources)
    for (uint32_t to : destinations) {
      const int w = (turn % 2) ? 1926 : evenWidth, type = turn % 6;
      const std::string name = Text(from) + " -> " + Text(to) + " type " + std::to_string(type);
      ExpectSameBytes({name.c_str(), from, to, w, 3, w, 3, type});
      ++turn;
    }
}

TEST(ConvertRows, YuvToRgbWritesWhatThePlainRowsWrite) {
  // clang-format off
  ExpectEachPairAlike({kPixFmt_2vuy, kPixFmt_yuy2, kPixFmt_v210, kPixFmt_v219, kPixFmt_10yb},
                      {kPixFmt_bgrA, kPixFmt_rgba, kPixFmt_argB, kPixFmt_abgr, kPixFmt_rgb_, kPixFmt_bgr_,
                       kPixFmt_10RG, kPixFmt_10RS, kPixFmt_10rb, kPixFmt_11rQ, kPixFmt_10rl, kPixFmt_RGB_,
                       kPixFmt_BGRA, kPixFmt_ARgB, kPixFmt_RGb_, kPixFmt_BPrF},
                      1280);
  // clang-format on
}

TEST(ConvertRows, RgbToYuvWritesWhatThePlainRowsWrite) {
  ExpectEachPairAlike(
      {kPixFmt_bgrA, kPixFmt_rgba, kPixFmt_argB, kPixFmt_rgb_, kPixFmt_bgr_, kPixFmt_10rb,
       kPixFmt_10RS, kPixFmt_RGB_, kPixFmt_BGRA, kPixFmt_ARgB, kPixFmt_BPrF},
      {kPixFmt_2vuy, kPixFmt_yuy2, kPixFmt_v210, kPixFmt_10yb}, 720);
}

TEST(ConvertRows, RgbLayoutsAndRangesWriteWhatThePlainRowsWrite) {
  // Every RGB code with a layout into every other: byte reorders, depth and
  // range changes, alpha and no alpha.
  const uint32_t codes[] = {kPixFmt_bgrA, kPixFmt_rgba, kPixFmt_argB, kPixFmt_abgr, kPixFmt_rgb_,
                            kPixFmt_bgr_, kPixFmt_10RG, kPixFmt_10RS, kPixFmt_10rb, kPixFmt_11rQ,
                            kPixFmt_10rl, kPixFmt_RGB_, kPixFmt_RGBA, kPixFmt_BGRA, kPixFmt_ARGB,
                            kPixFmt_ARgB, kPixFmt_BRgB, kPixFmt_RGb_, kPixFmt_10RA, kPixFmt_BPrF};
  for (uint32_t from : codes)
    for (uint32_t to : codes) {
      const std::string name = Text(from) + " -> " + Text(to);
      ExpectSameBytes({name.c_str(), from, to, 1283, 2, 1283, 2, kPnYUV709Video});
    }
}

TEST(ConvertRows, LayoutChangesWriteWhatThePlainRowsWrite) {
  ExpectSameBytes({"2vuy -> yuy2", kPixFmt_2vuy, kPixFmt_yuy2, 1920, 2, 1920, 2, kPnYUV709Video});
  ExpectSameBytes({"yuy2 -> 2vuy", kPixFmt_yuy2, kPixFmt_2vuy, 1280, 2, 1280, 2, kPnYUV709Video});
  ExpectSameBytes({"2vuy -> 2Vuy", kPixFmt_2vuy, kPixFmt_2Vuy, 1280, 2, 1280, 2, kPnYUV709Video});
}

// Placement: crops, centring, letterboxing, nearest-pixel scaling, odd sizes
// and flips take the vectorised rows where they can and the plain ones
// where they cannot; the bytes must not tell which.
TEST(ConvertRows, PlacementWritesWhatThePlainRowsWrite) {
  const Case cases[] = {
      // clang-format off
      {"crop across", kPixFmt_2vuy, kPixFmt_bgrA, 1924, 4, 1920, 4, kPnYUV709Video},
      // 10-bit lines are read from the first kept pair, inside a group.
      {"crop across 10-bit", kPixFmt_v210, kPixFmt_rgba, 1928, 4, 1920, 4, kPnYUV709Video},
      {"crop across DPX words", kPixFmt_10yb, kPixFmt_bgrA, 1932, 2, 1920, 2, kPnYUV601Video},
      {"centred across", kPixFmt_v210, kPixFmt_rgba, 1280, 4, 1920, 4, kPnYUV709Video},
      {"centred with fill", kPixFmt_2vuy, kPixFmt_rgb_, 1280, 4, 1920, 8, kPnYUV601Video, false, true},
      {"scaled keeping aspect", kPixFmt_2vuy, kPixFmt_bgrA, 1920, 8, 720, 6, kPnYUV709Video, true, true},
      {"pillarbox", kPixFmt_v210, kPixFmt_bgrA, 720, 8, 1920, 8, kPnYUV601Video, true, true},
      {"encode crop", kPixFmt_bgrA, kPixFmt_2vuy, 1924, 4, 1920, 4, kPnYUV709Video},
      {"encode centred with fill", kPixFmt_rgba, kPixFmt_v210, 1200, 4, 1920, 8, kPnYUV709Video, false, true},
      {"odd width", kPixFmt_2vuy, kPixFmt_bgrA, 1279, 3, 1279, 3, kPnYUV709Video},
      {"odd width encode", kPixFmt_bgrA, kPixFmt_2vuy, 1279, 3, 1279, 3, kPnYUV709Video},
      {"flip", kPixFmt_yuy2, kPixFmt_argB, 640, 5, 640, 5, kPnYUV601Full, false, false, true},
      {"swap crop", kPixFmt_bgrA, kPixFmt_rgb_, 1924, 3, 1920, 3, kPnYUV709Video},
      {"tiny", kPixFmt_2vuy, kPixFmt_bgrA, 2, 1, 2, 1, kPnYUV709Video},
      // clang-format on
  };
  for (const Case& k : cases) ExpectSameBytes(k);
}

TEST(ConvertRows, ACustomMatrixDecodesAlike) {
  PnYUVMatrix m{};
  m.type = kPnYUV709Video;
  FillYUVMatrix(m.type, kPixFmt_2vuy, &m);
  m.type = kPnYUVNoMatrix;
  m.blueLumaScale = 1.2, m.greenLumaOffset = 20, m.greenCb = -0.4, m.kg = 0.55;
  ExpectSameBytes({"custom decode", kPixFmt_2vuy, kPixFmt_bgrA, 1920, 3, 1920, 3, kPnYUVNoMatrix},
                  &m);
  ExpectSameBytes({"custom encode", kPixFmt_bgrA, kPixFmt_2vuy, 1920, 3, 1920, 3, kPnYUVNoMatrix},
                  &m);
}

// --- The preview converter ------------------------------------------------

void ExpectSamePreview(const Case& k, void (*spoil)(PnYUVTable&) = nullptr,
                       std::vector<uint8_t> src = {}) {
  SCOPED_TRACE(k.name);
  const PnPixelLayout* l = PnFindPixelLayout(k.from);
  ASSERT_NE(l, nullptr);
  PnYUVTable table;
  table.type = k.type;
  if (PnIsYuv422(*l)) {
    ASSERT_EQ(
        BuildYUVTable(l->family == PnPixelFamily::kYuv10 ? 10 : 8, &table, kPnYUVTableDecode), 0);
  }
  if (spoil) spoil(table);
  const int srcPitch = RowBytes(k.from, k.srcW) + 4, dstPitch = RowBytes(k.to, k.dstW) + 4;
  if (src.empty()) src = RandomPicture(k.from, srcPitch, k.srcH, k.to ^ k.dstW);
  ASSERT_EQ(src.size(), size_t(srcPitch) * k.srcH);
  std::vector<uint8_t> reference(size_t(dstPitch) * k.dstH, 0x5A), fast = reference;
  ASSERT_EQ(FastConvertReferenceRows(src.data(), k.srcW, k.srcH, k.from, srcPitch, reference.data(),
                                     k.dstW, k.dstH, k.to, dstPitch, k.flip, k.alpha, &table, 0, 0,
                                     nullptr, 0),
            0);
  ASSERT_EQ(FastConvert(src.data(), k.srcW, k.srcH, k.from, srcPitch, fast.data(), k.dstW, k.dstH,
                        k.to, dstPitch, k.flip, k.alpha, &table, 0, 0, nullptr, 0, 0),
            0);
  DeallocateYUVTable(&table);
  if (fast == reference) return;
  for (size_t i = 0; i < fast.size(); ++i)
    ASSERT_EQ(int(fast[i]), int(reference[i]))
        << "first difference: row " << i / dstPitch << ", byte " << i % dstPitch;
}

TEST(ConvertRows, PreviewWritesWhatThePlainRowsWrite) {
  const uint32_t sources[] = {kPixFmt_2vuy, kPixFmt_yuy2, kPixFmt_v210, kPixFmt_10yb};
  const uint32_t destinations[] = {kPixFmt_rgba, kPixFmt_bgrA, kPixFmt_argB, kPixFmt_rgb_};
  struct Size {
    int sw, sh, dw, dh;
  } sizes[] = {{1920, 8, 960, 4}, {1920, 8, 480, 2},  {720, 486, 360, 243},
               {1926, 4, 963, 2}, {1280, 4, 1280, 4}, {1920, 16, 120, 1},
               // Lines ending in one or two pairs of a last v210 group.
               {1288, 2, 1288, 2}, {1288, 4, 644, 2}, {1292, 2, 646, 1}};
  int turn = 0;
  for (uint32_t from : sources)
    for (uint32_t to : destinations)
      for (const Size& z : sizes) {
        const std::string name = Text(from) + " -> " + Text(to) + " " + std::to_string(z.sw) +
                                 " to " + std::to_string(z.dw);
        ExpectSamePreview({name.c_str(), from, to, z.sw, z.sh, z.dw, z.dh, turn % 6, false, false,
                           turn % 5 == 0, turn % 3 ? -1.0 : 77.0});
        ++turn;
      }
}

// The capture preview of RGB frames (a DPX capture's 10-bit words, the
// card's RGB buffers): every RGB layout into every other, at the full size,
// reduced and enlarged, with and without an alpha parameter.
TEST(ConvertRows, PreviewOfRgbWritesWhatThePlainRowsWrite) {
  const uint32_t codes[] = {kPixFmt_bgrA, kPixFmt_rgba, kPixFmt_argB, kPixFmt_rgb_, kPixFmt_10RG,
                            kPixFmt_10RS, kPixFmt_10rb, kPixFmt_11rQ, kPixFmt_10rl, kPixFmt_RGB_,
                            kPixFmt_BGRA, kPixFmt_ARgB, kPixFmt_BRgB, kPixFmt_BPrF};
  struct Size {
    int sw, sh, dw, dh;
  } sizes[] = {{1283, 3, 1283, 3}, {1920, 4, 960, 2}, {1920, 8, 480, 2}, {640, 2, 1280, 4}};
  int turn = 0;
  for (uint32_t from : codes)
    for (uint32_t to : codes) {
      const Size& z = sizes[turn % 4];
      const std::string name = Text(from) + " -> " + Text(to) + " " + std::to_string(z.sw) +
                               " to " + std::to_string(z.dw);
      ExpectSamePreview({name.c_str(), from, to, z.sw, z.sh, z.dw, z.dh, kPnYUV709Video, false,
                         false, turn % 5 == 0, turn % 3 ? -1.0 : 77.0});
      ++turn;
    }
}

TEST(ConvertRows, APreviewTableOfTheCallersOwnIsReadAsItStands) {
  // A table whose terms are not BuildYUVTable's own keeps the plain rows,
  // which read its entries.
  ExpectSamePreview({"edited table", kPixFmt_2vuy, kPixFmt_rgba, 1920, 4, 960, 2, kPnYUV709Video},
                    [](PnYUVTable& t) { t.redFromCr[200] += 40.0; });
}

// --- The integer decoding against the double-precision formula ------------

// Decodes the pixels both ways: the integer sums (with the formula for
// those whose sums lie near a whole number) and the formula alone. The
// buffers are kept from call to call.
struct DecodeBoth {
  std::vector<int32_t> y, cb, cr, r, g, b, fr, fg, fb;

  void Expect(const PnRowDecoder& k, const std::string& what) {
    PnRowDecoder formula = k;
    formula.integer.ok = false;
    const int n = int(y.size());
    for (auto* v : {&r, &g, &b, &fr, &fg, &fb}) v->resize(size_t(n));
    PnDecodeRow(k, y.data(), cb.data(), cr.data(), n, r.data(), g.data(), b.data());
    PnDecodeRow(formula, y.data(), cb.data(), cr.data(), n, fr.data(), fg.data(), fb.data());
    if (r == fr && g == fg && b == fb) return;
    for (int i = 0; i < n; ++i)
      ASSERT_TRUE(r[i] == fr[i] && g[i] == fg[i] && b[i] == fb[i])
          << what << ": Y " << y[i] << " Cb " << cb[i] << " Cr " << cr[i] << " gives " << r[i]
          << " " << g[i] << " " << b[i] << ", the formula " << fr[i] << " " << fg[i] << " "
          << fb[i];
  }

  // Every luma with every pair of chroma values, a luma at a time.
  void ExpectEvery(const PnRowDecoder& k, int32_t lumaMax, int32_t chromaMax,
                   const std::string& what) {
    const size_t n = size_t(chromaMax + 1) * size_t(chromaMax + 1);
    y.resize(n), cb.resize(n), cr.resize(n);
    for (size_t i = 0; i < n; ++i)
      cb[i] = int32_t(i / size_t(chromaMax + 1)), cr[i] = int32_t(i % size_t(chromaMax + 1));
    for (int32_t yv = 0; yv <= lumaMax && !::testing::Test::HasFatalFailure(); ++yv) {
      std::fill(y.begin(), y.end(), yv);
      Expect(k, what);
    }
  }

  // The 10-bit inputs: too many for every one, so the values near the ends
  // and the legal limits in every combination, and a large random sample.
  void ExpectSampled(const PnRowDecoder& k, int32_t lumaMax, int32_t chromaMax,
                     const std::string& what) {
    std::vector<int32_t> edges;
    for (int32_t v : {0, 1, 2, 3, 62, 63, 64, 65, 66, 510, 511, 512, 513, 939, 940, 941, 959, 960,
                      961, 1020, 1021, 1022, 1023, 1024, 1025, 1918, 1919, 1920, 1921, 2044, 2045,
                      2046})
      if (v <= chromaMax) edges.push_back(v);
    y.clear(), cb.clear(), cr.clear();
    for (int32_t a : edges)
      for (int32_t b : edges)
        for (int32_t c : edges)
          if (a <= lumaMax) y.push_back(a), cb.push_back(b), cr.push_back(c);
    Expect(k, what + " (ends)");
    uint32_t state = uint32_t(lumaMax * 7919 + chromaMax);
    const auto next = [&state](int32_t top) {
      state = state * 1664525u + 1013904223u;  // a plain generator is enough here
      return int32_t((uint64_t(state >> 8) * uint32_t(top + 1)) >> 24);
    };
    const size_t n = size_t(1) << 21;
    y.resize(n), cb.resize(n), cr.resize(n);
    for (size_t i = 0; i < n; ++i) y[i] = next(lumaMax), cb[i] = next(chromaMax), cr[i] = next(chromaMax);
    Expect(k, what + " (random)");
  }
};

// The decoders of both converters, for the six standard matrices: 8-bit
// sources over every input they can see (luma, and chroma as the sum of two
// samples or as one sample), 10-bit sources over their ends and a sample.
// Each must have its integer form, so that the rows take it.
TEST(ConvertRows, IntegerDecodingGivesTheFormulasResultForEveryInput) {
  DecodeBoth both;
  for (int type = 0; type <= 5; ++type) {
    SCOPED_TRACE(type);
    PnYUVMatrix m8{}, m10{};
    m8.type = m10.type = type;
    FillYUVMatrix(type, kPixFmt_2vuy, &m8);
    FillYUVMatrix(type, kPixFmt_v219, &m10);
    const struct {
      std::string what;
      PnRowDecoder k;
      int32_t lumaMax, chromaMax;
      bool every;
    } decoders[] = {
        {"8-bit line into 8 bits", PnLineDecoder(m8, 255, 1, 255), 255, 510, true},
        {"8-bit line into 10 bits", PnLineDecoder(m8, 255, 1, 1023), 255, 510, type == 3},
        {"8-bit preview", PnTableDecoder(m8, 255, 1, 0, 255), 255, 255, true},
        {"10-bit line into 8 bits", PnLineDecoder(m10, 1023, 0.25, 255), 1023, 2046, false},
        {"10-bit line into 10 bits", PnLineDecoder(m10, 1023, 1, 1023), 1023, 2046, false},
        {"10-bit preview", PnTableDecoder(m10, 1023, 0.25, 0.5, 255), 1023, 1023, false},
    };
    for (const auto& d : decoders) {
      EXPECT_TRUE(d.k.integer.ok) << d.what;
      if (d.every)
        both.ExpectEvery(d.k, d.lumaMax, d.chromaMax, d.what);
      else
        both.ExpectSampled(d.k, d.lumaMax, d.chromaMax, d.what);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Every 8-bit Y, Cb, Cr triple as the first pixel of a 4:2:2 pair, through
// the line converter and the preview converter, against their plain rows.
TEST(ConvertRows, EveryEightBitTripleThroughAPairWritesWhatThePlainRowsWrite) {
  const int width = 512, height = 128;  // 256 pairs a row: every Cb, a Cr per row
  std::vector<uint8_t> src(size_t(2) * width * height);
  std::vector<uint8_t> fast(size_t(4) * width * height), reference = fast;
  PnYUVTable table;
  table.type = kPnYUV601Video;
  ASSERT_EQ(BuildYUVTable(8, &table, kPnYUVTableDecode), 0);
  for (int yv = 0; yv < 256; ++yv)
    for (int half = 0; half < 2; ++half) {
      for (int row = 0; row < height; ++row)
        for (int k = 0; k < width / 2; ++k) {
          uint8_t* p = &src[size_t(row) * 2 * width + 4 * k];
          p[0] = uint8_t(k), p[1] = uint8_t(yv), p[2] = uint8_t(half * height + row);
          p[3] = uint8_t(yv * 7 + k);
        }
      const struct {
        uint32_t from, to;
        int type;
      } lines[] = {{kPixFmt_2vuy, kPixFmt_bgrA, kPnYUV709Video}, {kPixFmt_2vuy, kPixFmt_rgba, kPnYUV601Video}};
      for (const auto& c : lines) {
        for (bool referenceRows : {true, false}) {
          PnYUVMatrix m{};
          m.type = c.type;
          PnImageConvert conv;
          conv.SetReferenceRows(referenceRows);
          ASSERT_EQ(conv.Convert(src.data(), width, height, c.from, 2 * width,
                                 (referenceRows ? reference : fast).data(), width, height, c.to,
                                 4 * width, 0, &m, 0, nullptr),
                    0);
        }
        ASSERT_EQ(fast, reference) << "Y " << yv << " " << Text(c.to) << " type " << c.type;
      }
      ASSERT_EQ(FastConvertReferenceRows(src.data(), width, height, kPixFmt_2vuy, 2 * width,
                                         reference.data(), width, height, kPixFmt_rgba, 4 * width,
                                         0, -1, &table, 0, 0, nullptr, 0),
                0);
      ASSERT_EQ(FastConvert(src.data(), width, height, kPixFmt_2vuy, 2 * width, fast.data(), width,
                            height, kPixFmt_rgba, 4 * width, 0, -1, &table, 0, 0, nullptr, 0, 0),
                0);
      ASSERT_EQ(fast, reference) << "preview, Y " << yv;
    }
  DeallocateYUVTable(&table);
}

// Every 8-bit R, G, B triple through the encoder of the line converter
// (a slice of frames per red value: green down, blue across, so each
// pixel's neighbours in the chroma filter vary too), against the plain rows.
TEST(ConvertRows, EveryEightBitRgbThroughTheEncoderWritesWhatThePlainRowsWrite) {
  const int side = 256;
  std::vector<uint8_t> src(size_t(4) * side * side);
  const struct {
    uint32_t to;
    int type;
  } cases[] = {{kPixFmt_2vuy, kPnYUV709Video}, {kPixFmt_yuy2, kPnYUV601Full},
               {kPixFmt_v210, kPnYUV601Video}};
  for (const auto& c : cases) {
    const int pitch = RowBytes(c.to, side);
    std::vector<uint8_t> fast(size_t(pitch) * side), reference = fast;
    for (int red = 0; red < 256; ++red) {
      for (int g = 0; g < side; ++g)
        for (int b = 0; b < side; ++b) {
          uint8_t* p = &src[(size_t(g) * side + b) * 4];
          p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(red), p[3] = uint8_t(b ^ g);
        }
      for (bool referenceRows : {true, false}) {
        PnYUVMatrix m{};
        m.type = c.type;
        PnImageConvert conv;
        conv.SetReferenceRows(referenceRows);
        ASSERT_EQ(conv.Convert(src.data(), side, side, kPixFmt_bgrA, 4 * side,
                               (referenceRows ? reference : fast).data(), side, side, c.to, pitch,
                               0, &m, 0, nullptr),
                  0);
      }
      if (fast == reference) continue;
      for (size_t i = 0; i < fast.size(); ++i)
        ASSERT_EQ(int(fast[i]), int(reference[i]))
            << Text(c.to) << " red " << red << ": row " << i / pitch << ", byte " << i % pitch;
    }
  }
}

// 10-bit RGB words into both 4:2:2 depths: too many inputs for every one,
// so large random pictures, and pictures of the values near the ends and
// the legal limits, for every standard matrix.
TEST(ConvertRows, TenBitRgbThroughTheEncoderWritesWhatThePlainRowsWrite) {
  const int w = 1920, h = 32;
  const uint32_t sources[] = {kPixFmt_10rb, kPixFmt_10RG, kPixFmt_10rl};
  const uint32_t destinations[] = {kPixFmt_v210, kPixFmt_2vuy, kPixFmt_10yb};
  int turn = 0;
  for (uint32_t from : sources)
    for (uint32_t to : destinations)
      for (bool edges : {false, true}) {
        const int type = turn++ % 6;
        std::vector<uint8_t> src = RandomPicture(from, 4 * w, h, uint32_t(turn));
        if (edges) {
          static const uint32_t kValues[] = {0, 1, 2, 63, 64, 65, 511, 512, 513, 939, 940, 941, 1022, 1023};
          std::mt19937 rng{uint32_t(turn)};
          const PnPixelLayout& l = *PnFindPixelLayout(from);
          for (size_t i = 0; i < src.size(); i += 4) {
            const int32_t r = int32_t(kValues[rng() % 14]), g = int32_t(kValues[rng() % 14]),
                          b = int32_t(kValues[rng() % 14]), a = 0;
            ASSERT_TRUE(PnPackRgbLine(l, &src[i], 1, &r, &g, &b, &a));
          }
        }
        const int pitch = RowBytes(to, w);
        std::vector<uint8_t> fast(size_t(pitch) * h), reference = fast;
        for (bool referenceRows : {true, false}) {
          PnYUVMatrix m{};
          m.type = type;
          PnImageConvert conv;
          conv.SetReferenceRows(referenceRows);
          ASSERT_EQ(conv.Convert(src.data(), w, h, from, 4 * w,
                                 (referenceRows ? reference : fast).data(), w, h, to, pitch, 0, &m,
                                 0, nullptr),
                    0);
        }
        if (fast == reference) continue;
        for (size_t i = 0; i < fast.size(); ++i)
          ASSERT_EQ(int(fast[i]), int(reference[i]))
              << Text(from) << " -> " << Text(to) << " type " << type << " edges " << edges
              << ": row " << i / pitch << ", byte " << i % pitch;
      }
}

// --- Pictures of few colours, on rounding ties ------------------------------

using Colour = std::array<int32_t, 3>;  // Y, Cb, Cr or R, G, B on the code's scale

// Colours whose sums lie on (or within two millionths of) a rounding tie of
// the Rec. 709 video-range matrix, which the integer rows cannot settle and
// take the double-precision formula for. Decoding 8-bit Y'CbCr: G of
// exactly 178.5, G 36.5000013, G 67.4999994, R 20.4997101. 10-bit Y'CbCr
// into 8 bits: the same real values. 10-bit into 10 bits: G of exactly
// 484.5; the capture preview of 10-bit Y'CbCr: (G + 0.5) / 4 + 0.5 of
// exactly 211. Encoding 8-bit RGB: Y 61.49999968, Y 57.4999996, Cr
// 132.50000006, Cr 129.50000002; into 10 bits: Y 4 x 23.62499987.
const std::vector<Colour> kDecodeTies8 = {
    {126, 74, 55}, {76, 162, 177}, {105, 115, 201}, {146, 141, 55}};
const std::vector<Colour> kDecodeTies10 = {
    {504, 296, 220}, {304, 648, 708}, {420, 460, 804}, {584, 564, 220}};
const std::vector<Colour> kDecodeTies10Deep = {{504, 640, 513}, {504, 296, 220}};
const std::vector<Colour> kPreviewTies10 = {{724, 532, 367}, {504, 296, 220}};
const std::vector<Colour> kEncodeTies8 = {{18, 66, 27}, {3, 59, 76}, {33, 9, 159}, {153, 145, 195}};
const std::vector<Colour> kEncodeTies10 = {{5, 8, 29}, {18, 66, 27}, {33, 9, 159}};

// A picture of few colours, as graphics and flat areas are: runs of 2 to
// 300 pixels (whole 4:2:2 pairs) of colours from the palette, or now and
// then of an ordinary colour, a stray pair of another colour here and
// there (unless `plain`), and every third row a repeat of the one above.
// Palette colours are on the code's scale (16-bit RGB codes take them x
// 257).
std::vector<uint8_t> Patchwork(uint32_t code, int width, int height, int pitch,
                               const std::vector<Colour>& palette, uint32_t seed,
                               bool plain = false) {
  const PnPixelLayout& l = *PnFindPixelLayout(code);
  const bool yuv = PnIsYuv422(l);
  const int32_t scale = !yuv && l.max == 65535 ? 257 : 1;
  const int32_t top = yuv ? (l.family == PnPixelFamily::kYuv10 ? 1023 : 255) : l.max;
  std::mt19937 rng(seed);
  const auto any = [&rng, top] { return int32_t(rng() % uint32_t(top + 1)); };
  std::vector<uint8_t> v(size_t(pitch) * height, 0);
  const size_t n = size_t(width);
  std::vector<int32_t> a(n), b(n), c(n), alpha(n, l.max);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &v[size_t(pitch) * y];
    if (y % 3 == 2) {
      std::memcpy(row, row - pitch, size_t(pitch));
      continue;
    }
    for (int x = 0; x < width;) {
      const int run = std::min(width - x, 2 * int(1 + rng() % 150));
      Colour k = palette[rng() % palette.size()];
      for (int32_t& v : k) v *= scale;
      if (!plain && rng() % 5 == 0) k = {any(), any(), any()};
      for (int i = x; i < x + run; ++i) a[i] = k[0], b[i] = k[1], c[i] = k[2];
      x += run;
    }
    for (int i = 0; i + 1 < width; i += 2)
      if (!plain && rng() % 37 == 0) a[i] = a[i + 1] = any(), b[i] = b[i + 1] = any();
    if (yuv) {
      std::vector<int32_t> cb(size_t(PnPairCount(width))), cr(cb.size());
      for (size_t k = 0; k < cb.size(); ++k) cb[k] = b[2 * k], cr[k] = c[2 * k];
      PnPackYuvLine(l, row, width, a.data(), cb.data(), cr.data());
    } else {
      PnPackRgbLine(l, row, width, a.data(), b.data(), c.data(), alpha.data());
    }
  }
  return v;
}

// The palette's colours and, beside each, colours that differ from it in
// one component only.
std::vector<Colour> WithNeighbours(const std::vector<Colour>& palette) {
  std::vector<Colour> out = palette;
  for (const Colour& c : palette)
    for (int k = 0; k < 3; ++k)
      for (int step : {-1, 1}) {
        Colour n = c;
        n[k] += step;
        out.push_back(n);
      }
  return out;
}

// Pictures of few colours on ties are where the rows take results from the
// decoder's or encoder's memo instead of the formula: they must write what
// the plain rows write, for every road through the rows (straight into
// 32-bit pixels from bytes or 10-bit planes, through arrays, the encoder's
// 8-bit words and 10-bit components, big-endian words, the preview's
// sampling), across rows and across the memo's changes of colour.
TEST(ConvertRows, PicturesOfFewColoursOnTiesWriteWhatThePlainRowsWrite) {
  const std::vector<Colour> kDecodeNear8 = WithNeighbours(kDecodeTies8);
  const std::vector<Colour> kEncodeNear8 = WithNeighbours(kEncodeTies8);
  const std::vector<Colour> kDecodeNear10 = WithNeighbours(kDecodeTies10);
  const struct {
    const char* name;
    uint32_t from, to;
    int width, dstWidth;
    const std::vector<Colour>& palette;
    bool preview;
  } cases[] = {
      // clang-format off
      {"2vuy -> bgrA", kPixFmt_2vuy, kPixFmt_bgrA, 1920, 1920, kDecodeNear8, false},
      {"yuy2 -> rgba", kPixFmt_yuy2, kPixFmt_rgba, 1926, 1926, kDecodeTies8, false},
      {"2vuy -> rgb_", kPixFmt_2vuy, kPixFmt_rgb_, 1920, 1920, kDecodeNear8, false},
      {"2vuy -> RGB_", kPixFmt_2vuy, kPixFmt_RGB_, 1280, 1280, kDecodeTies8, false},
      {"v210 -> bgrA", kPixFmt_v210, kPixFmt_bgrA, 1920, 1920, kDecodeNear10, false},
      {"v210 -> RGB_", kPixFmt_v210, kPixFmt_RGB_, 1926, 1926, kDecodeTies10Deep, false},
      {"bgrA -> 2vuy", kPixFmt_bgrA, kPixFmt_2vuy, 1920, 1920, kEncodeNear8, false},
      {"rgba -> yuy2", kPixFmt_rgba, kPixFmt_yuy2, 1280, 1280, kEncodeTies8, false},
      {"bgrA -> v210", kPixFmt_bgrA, kPixFmt_v210, 1920, 1920, kEncodeTies10, false},
      {"RGB_ -> 2vuy", kPixFmt_RGB_, kPixFmt_2vuy, 1280, 1280, kEncodeTies8, false},
      {"preview 2vuy -> rgba", kPixFmt_2vuy, kPixFmt_rgba, 1920, 1920, kDecodeTies8, true},
      {"preview 2vuy -> rgba, half", kPixFmt_2vuy, kPixFmt_rgba, 1920, 960, kDecodeTies8, true},
      {"preview 2vuy -> rgb_", kPixFmt_2vuy, kPixFmt_rgb_, 1920, 1920, kDecodeNear8, true},
      {"preview v210 -> rgba", kPixFmt_v210, kPixFmt_rgba, 1920, 1920, kPreviewTies10, true},
      {"preview v210 -> argB, half", kPixFmt_v210, kPixFmt_argB, 1920, 960, kPreviewTies10, true},
      // clang-format on
  };
  const int height = 24;
  uint32_t seed = 7;
  for (const auto& c : cases) {
    const int srcPitch = RowBytes(c.from, c.width) + (c.preview ? 4 : 8);
    std::vector<uint8_t> src = Patchwork(c.from, c.width, height, srcPitch, c.palette, ++seed);
    const int dstHeight = c.dstWidth == c.width ? height : height / 2;
    const Case k{c.name, c.from, c.to, c.width, height, c.dstWidth, dstHeight, kPnYUV709Video};
    if (c.preview)
      ExpectSamePreview(k, nullptr, std::move(src));
    else
      ExpectSameBytes(k, nullptr, std::move(src));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

PnRowEncoder Encoder709(int32_t max, int32_t componentMax) {
  PnYUVMatrix m{};
  m.type = kPnYUV709Video;
  FillYUVMatrix(m.type, kPixFmt_2vuy, &m);
  PnRowEncoder e;
  e.max = max, e.k = max == 1023 ? 4 : 1, e.norm = 255.0 / componentMax;
  e.kr = m.kr, e.kg = m.kg, e.kb = m.kb, e.lumaOffset = m.lumaOffset;
  e.cbR = m.cbR, e.cbG = m.cbG, e.cbB = m.cbB, e.cbOffset = m.cbOffset;
  e.crR = m.crR, e.crG = m.crG, e.crB = m.crB, e.crOffset = m.crOffset;
  PnPlanIntEncoder(e, componentMax);
  return e;
}

// What the plain rows write for a line of `l` pixels into 8-bit 4:2:2.
std::vector<uint8_t> EncodeByFormula(const PnRowEncoder& e, const PnPixelLayout& l,
                                     const uint8_t* src, int n, bool lumaFirst) {
  const size_t count = size_t(n);
  std::vector<int32_t> r(count), g(count), b(count), a(count), y(count), cb(count), cr(count);
  std::vector<double> cbd(count), crd(count);
  PnUnpackRgbLine(l, src, n, r.data(), g.data(), b.data(), a.data());
  PnEncodeRow(e, r.data(), g.data(), b.data(), n, y.data(), cbd.data(), crd.data());
  PnFilterChroma(cbd.data(), n, e.max, cb.data());
  PnFilterChroma(crd.data(), n, e.max, cr.data());
  std::vector<uint8_t> out(2 * count);
  PnPack422Row8(out.data(), n / 2, lumaFirst, y.data(), cb.data(), cr.data());
  return out;
}

// 4:2:2 lines whose pairs alternate between two colours, so that each
// pair's second pixel sees the other's chroma.
std::vector<uint8_t> Alternating(int width, int height, const Colour& a, const Colour& b) {
  std::vector<uint8_t> v(size_t(2 * width) * height);
  for (size_t k = 0; k < v.size() / 4; ++k) {
    const Colour& c = k % 2 ? b : a;
    const uint8_t pair[4] = {uint8_t(c[1]), uint8_t(c[0]), uint8_t(c[2]), uint8_t(c[0])};
    std::memcpy(&v[4 * k], pair, 4);
  }
  return v;
}

// One decoder and one encoder serve lines of several layouts and samplings
// in turn, as nothing stops a caller from doing: what the memo keeps for
// one must never be taken for another, even where the bytes are the same.
TEST(ConvertRows, OneDecoderOrEncoderServesEveryLayoutInTurn) {
  PnYUVMatrix m{};
  m.type = kPnYUV709Video;
  FillYUVMatrix(m.type, kPixFmt_2vuy, &m);
  const PnRowDecoder d = PnLineDecoder(m, 255, 1, 255);
  PnRowDecoder formula = d;
  formula.integer.ok = false;
  const int w = 1280;
  // The same bytes read as 'Cb Y Cr Y' and as 'Y Cb Y Cr': rows of runs,
  // then rows of pairs alternating between two colours on ties.
  std::vector<uint8_t> lines = Patchwork(kPixFmt_2vuy, w, 4, 2 * w, kDecodeTies8, 3);
  const std::vector<uint8_t> mixed = Alternating(w, 2, kDecodeTies8[0], kDecodeTies8[1]);
  lines.insert(lines.end(), mixed.begin(), mixed.end());
  const struct {
    int rShift, gShift, bShift, fourthShift;
    bool lumaFirst, mean;
    int step;
  } ways[] = {{16, 8, 0, 24, false, false, 1}, {16, 8, 0, 24, false, true, 1},
              {16, 8, 0, 24, false, true, 2},  {0, 8, 16, 24, false, false, 1},
              {0, 8, 16, 24, true, false, 1},  {24, 16, 8, 0, true, true, 1}};
  for (int turn = 0; turn < 3; ++turn)
    for (int row = 0; row < 6; ++row)
      for (const auto& way : ways) {
        if (::testing::Test::HasFatalFailure()) return;
        PnLine422 line;
        line.lumaFirst = way.lumaFirst;
        line.bytes = &lines[size_t(2 * w) * row];
        const int n = w / way.step;
        std::vector<uint8_t> fast(size_t(4 * n)), plain(fast.size());
        PnDecode422Rgb32(d, line, w / 2, 0, way.step, way.mean, n, fast.data(), way.rShift,
                         way.gShift, way.bShift, way.fourthShift, 255);
        PnDecode422Rgb32(formula, line, w / 2, 0, way.step, way.mean, n, plain.data(), way.rShift,
                         way.gShift, way.bShift, way.fourthShift, 255);
        ASSERT_EQ(fast, plain) << "row " << row << " shifts " << way.rShift << " mean " << way.mean
                               << " step " << way.step;
      }
  // The encoder: the same bytes as 'bgrA', 'rgba' and 'argB' lines, with
  // colours on ties read either way round.
  const PnRowEncoder e = Encoder709(255, 255);
  std::vector<Colour> either = kEncodeTies8;
  for (const Colour& c : kEncodeTies8) either.push_back({c[2], c[1], c[0]});
  const std::vector<uint8_t> rgb = Patchwork(kPixFmt_bgrA, w, 4, 4 * w, either, 5);
  for (int turn = 0; turn < 3; ++turn)
    for (int row = 0; row < 4; ++row)
      for (uint32_t code : {kPixFmt_bgrA, kPixFmt_rgba, kPixFmt_argB}) {
        const PnPixelLayout& l = *PnFindPixelLayout(code);
        const uint8_t* src = &rgb[size_t(4 * w) * row];
        std::vector<uint8_t> fast(size_t(2 * w));
        ASSERT_TRUE(PnEncodeRgbTo422Row8(e, l, src, w, false, fast.data()));
        ASSERT_EQ(fast, EncodeByFormula(e, l, src, w, false)) << Text(code) << " row " << row;
      }
}

// A picture of one colour on a tie is settled by the formula once, not
// pixel by pixel: its cost is that of any other picture.
TEST(ConvertRows, APictureOfOneColourOnATieIsSettledOnce) {
  PnYUVMatrix m{};
  m.type = kPnYUV709Video;
  FillYUVMatrix(m.type, kPixFmt_2vuy, &m);
  const int w = 1920, rows = 16;
  const std::vector<uint8_t> flat =
      Patchwork(kPixFmt_2vuy, w, 1, 2 * w, {kDecodeTies8[0]}, 1, true);
  // Straight into 32-bit pixels, and through arrays.
  const PnRowDecoder d = PnLineDecoder(m, 255, 1, 255);
  PnRowDecoder formula = d;
  formula.integer.ok = false;
  std::vector<uint8_t> fast(size_t(4 * w)), plain(fast.size());
  PnLine422 line;
  line.bytes = flat.data();
  for (int row = 0; row < rows; ++row) {
    PnDecode422Rgb32(d, line, w / 2, 0, 1, false, w, fast.data(), 16, 8, 0, 24, 255);
    PnDecode422Rgb32(formula, line, w / 2, 0, 1, false, w, plain.data(), 16, 8, 0, 24, 255);
    ASSERT_EQ(fast, plain);
  }
  EXPECT_LE(d.memo.settled, uint64_t(w / 4)) << "of " << rows * w << " pixels";
  const PnRowDecoder arrays = PnLineDecoder(m, 255, 1, 255);
  const size_t pixels = size_t(w);
  std::vector<int32_t> y(pixels), cb(pixels), cr(pixels), r(pixels), g(pixels), b(pixels),
      fr(pixels), fg(pixels), fb(pixels);
  PnSplit422(flat.data(), false, w / 2, 0, w / 2, y.data(), cb.data(), cr.data());
  for (int row = 0; row < rows; ++row) {
    PnDecodeRow(arrays, y.data(), cb.data(), cr.data(), w, r.data(), g.data(), b.data());
    PnDecodeRow(formula, y.data(), cb.data(), cr.data(), w, fr.data(), fg.data(), fb.data());
    ASSERT_TRUE(r == fr && g == fg && b == fb);
  }
  EXPECT_LE(arrays.memo.settled, uint64_t(w / 4)) << "of " << rows * w << " pixels";
  // The encoder, into 8 and 10 bits.
  for (const auto& [max, colour] :
       {std::pair{255, kEncodeTies8[0]}, std::pair{1023, kEncodeTies10[0]}}) {
    const PnPixelLayout& l = *PnFindPixelLayout(kPixFmt_bgrA);
    const std::vector<uint8_t> rgb = Patchwork(kPixFmt_bgrA, w, 1, 4 * w, {colour}, 1, true);
    const PnRowEncoder e = Encoder709(max, 255);
    std::vector<uint16_t> stream(size_t(2 * w));
    for (int row = 0; row < rows; ++row) {
      if (max == 255) {
        std::vector<uint8_t> out(size_t(2 * w));
        ASSERT_TRUE(PnEncodeRgbTo422Row8(e, l, rgb.data(), w, false, out.data()));
        ASSERT_EQ(out, EncodeByFormula(e, l, rgb.data(), w, false));
      } else {
        ASSERT_TRUE(PnEncodeRgbTo422Stream(e, l, rgb.data(), w, stream.data()));
      }
    }
    EXPECT_LE(e.memo.settled, uint64_t(w / 4)) << "of " << rows * w / 2 << " pairs into " << max;
  }
}

}  // namespace
