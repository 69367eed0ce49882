// The vectorised rows of the image converters against the plain per-pixel
// rows they stand in for: on random pictures every case must write the very
// same bytes (the rows evaluate the same double-precision formulas in the
// same order, so no rounding difference is allowed).
#include <gtest/gtest.h>

#include <cstdint>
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

// Converts with both kinds of row into destinations prefilled alike.
void ExpectSameBytes(const Case& k, const PnYUVMatrix* custom = nullptr) {
  SCOPED_TRACE(k.name);
  const int srcPitch = RowBytes(k.from, k.srcW) + 8, dstPitch = RowBytes(k.to, k.dstW) + 4;
  ASSERT_GT(srcPitch, 8);
  ASSERT_GT(dstPitch, 4);
  const std::vector<uint8_t> src = RandomPicture(k.from, srcPitch, k.srcH, k.from ^ k.to ^ k.srcW);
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

void ExpectSamePreview(const Case& k, void (*spoil)(PnYUVTable&) = nullptr) {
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
  const std::vector<uint8_t> src = RandomPicture(k.from, srcPitch, k.srcH, k.to ^ k.dstW);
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

}  // namespace
