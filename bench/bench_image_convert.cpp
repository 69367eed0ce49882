// The image converters against libswscale and libyuv, pair by pair, in the
// same run, on 1920x1080 frames.
//
// Convert (the media writers' and readers' line conversion) at full size
// with the Rec. 709 video-range matrix; FastConvert (the capture preview)
// at the full size and reducing by 2 and 4 with its Rec. 709 table. Each
// pair runs three ways: ours, libswscale (sws_scale, point sampling,
// Rec. 709 with video-range Y'CbCr and full-range RGB), and libyuv where it
// has the same conversion.
// Neither peer knows v210 or the DPX word; for those pairs the peer runs
// the nearest conversion of the same work (planar 10-bit 4:2:2, or a packed
// 10-bit RGB word), and the table marks them "nearest". libyuv's packed
// 4:2:2 entries only know Rec. 601: the arithmetic is the same.
//
// Our Y'CbCr <-> RGB pairs run on three pictures: random bytes, a flat
// frame of a colour whose exact result lies on a rounding tie, and a
// natural picture (smooth shading, texture, sensor noise, hard edges and a
// flat graphic); the peers' fixed-point arithmetic costs the same whatever
// the picture, so they run on random bytes only.
//
// After the runs a table gives each pair's times, a memcpy of the
// destination's bytes as the floor, the ratios ours / libswscale and
// ours / libyuv (below 1: ours is faster), and the slowest of our
// pictures over random bytes, from the
// median CPU time of the repetitions (five unless --benchmark_repetitions
// says otherwise; with one, the one measurement). CPU time rather than
// wall time, because the machine may be shared: all three run on one
// thread.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#include <libyuv.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "frame/pixel_format_codes.h"
#include "frame/pn_fast_convert.h"
#include "frame/pn_image_convert.h"
#include "frame/pn_pixel_layout.h"

namespace {

constexpr int kW = 1920, kH = 1080;

int RowBytes(uint32_t code, int width) {
  return int(PnMinRowBytes(*PnFindPixelLayout(code), width));
}

// A frame buffer on a 64-byte boundary, as frame buffers are, for every
// contestant alike.
struct Buffer {
  std::vector<uint8_t> storage;
  uint8_t* data = nullptr;
  size_t size = 0;
  explicit Buffer(size_t bytes) : storage(bytes + 64), size(bytes) {
    data = storage.data() + (64 - reinterpret_cast<uintptr_t>(storage.data()) % 64) % 64;
  }
};

// Random bytes with 10-bit samples kept in range where the layout has them.
Buffer Picture(size_t bytes, uint32_t code = 0, AVPixelFormat peer = AV_PIX_FMT_NONE) {
  Buffer v(bytes);
  std::mt19937 rng(12345);
  uint8_t* d = v.data;
  for (size_t i = 0; i < bytes; ++i) d[i] = uint8_t(rng());
  if (code == kPixFmt_v210 || code == kPixFmt_v219)
    for (size_t i = 3; i < bytes; i += 4) d[i] &= 0x3F;
  if (peer == AV_PIX_FMT_YUV422P10LE)
    for (size_t i = 1; i < bytes; i += 2) d[i] &= 0x03;
  return v;
}

// What a picture of ours shows.
enum class Content { kRandom, kFlat, kNatural };

const char* Suffix(Content c) {
  return c == Content::kRandom ? "" : c == Content::kFlat ? "_flat" : "_natural";
}

bool IsYuv(uint32_t code) {
  const PnPixelLayout* l = PnFindPixelLayout(code);
  return l && PnIsYuv422(*l);
}

// A frame whose every row repeats one line.
Buffer Repeat(const std::vector<uint8_t>& line) {
  Buffer v(line.size() * kH);
  for (int y = 0; y < kH; ++y) std::memcpy(v.data + line.size() * y, line.data(), line.size());
  return v;
}

// A colour whose exact result lies on (or within a millionth of) a
// rounding tie of the Rec. 709 video-range matrix, for each way the
// converters round: the decoding of 8-bit Y'CbCr (G of exactly 178.5), of
// 10-bit Y'CbCr into 8 bits (the same real values) and into 10 bits (G of
// 484.5), the capture preview of 10-bit Y'CbCr ((G + 0.5) / 4 + 0.5 of
// exactly 211), and the encoding into 8 bits (Y of 61.49999968) and into
// 10 bits (Y of 4 x 23.62499987).
struct TieColour {
  int32_t a, b, c;  // Y, Cb, Cr or R, G, B, on the source's scale
};

TieColour TieFor(uint32_t from, uint32_t to, bool preview) {
  const PnPixelLayout& s = *PnFindPixelLayout(from);
  const PnPixelLayout& d = *PnFindPixelLayout(to);
  if (s.family == PnPixelFamily::kYuv8) return {126, 74, 55};
  if (s.family == PnPixelFamily::kYuv10) {
    if (preview) return {724, 532, 367};
    return d.max == 255 ? TieColour{504, 296, 220} : TieColour{504, 640, 513};
  }
  const auto at = [&s](int32_t v) { return v * s.max / 255; };  // 257 for 16-bit words
  if (d.family == PnPixelFamily::kYuv10) return {at(5), at(8), at(29)};
  return {at(18), at(66), at(27)};
}

Buffer Flat(uint32_t from, uint32_t to, bool preview) {
  const PnPixelLayout& l = *PnFindPixelLayout(from);
  const TieColour t = TieFor(from, to, preview);
  std::vector<uint8_t> line(size_t(RowBytes(from, kW)));
  if (PnIsYuv422(l)) {
    const std::vector<int32_t> y(kW, t.a), cb(kW, t.b), cr(kW, t.c);
    PnPackYuvLine(l, line.data(), kW, y.data(), cb.data(), cr.data());
  } else {
    const std::vector<int32_t> r(kW, t.a), g(kW, t.b), b(kW, t.c), a(kW, l.max);
    PnPackRgbLine(l, line.data(), kW, r.data(), g.data(), b.data(), a.data());
  }
  return Repeat(line);
}

// A natural picture in 'bgrA': a sky-like gradient over smooth hills, a
// textured field, a shaded red ball with hard edges, a flat caption bar,
// and sensor noise of a few levels everywhere but the bar.
Buffer NaturalBgra() {
  Buffer v(size_t(4) * kW * kH);
  std::mt19937 rng(2024);
  const auto clamp8 = [](double c) { return uint8_t(std::clamp(std::lround(c), 0L, 255L)); };
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const double u = double(x) / kW, w = double(y) / kH;
      const double horizon = 0.45 + 0.08 * std::sin(6.0 * u + 1.0) + 0.03 * std::sin(17.0 * u);
      double r, g, b;
      if (w < horizon) {  // sky
        r = 90 + 80 * w, g = 140 + 70 * w, b = 230 - 30 * w;
      } else {  // field: greens and browns with a leafy texture
        const double leaf =
            std::sin(0.21 * x) * std::sin(0.17 * y) + 0.5 * std::sin(0.05 * (x + 2 * y));
        r = 70 + 40 * w + 18 * leaf, g = 110 + 30 * (1 - w) + 25 * leaf, b = 40 + 10 * leaf;
      }
      const double dx = x - 0.7 * kW, dy = y - 0.55 * kH, d = std::sqrt(dx * dx + dy * dy);
      if (d < 160) {  // the ball, lit from the upper left
        const double light = 0.35 + 0.65 * std::max(0.0, 1 - std::hypot(dx + 60, dy + 60) / 220);
        r = 230 * light, g = 40 * light, b = 35 * light;
      }
      const bool bar = y >= kH - 160 && y < kH - 80 && x >= 120 && x < kW - 120;
      if (bar) r = 20, g = 40, b = 120;
      const int noise = bar ? 0 : int(rng() % 7) - 3;
      uint8_t* p = v.data + 4 * (size_t(y) * kW + x);
      p[0] = clamp8(b + noise), p[1] = clamp8(g + noise), p[2] = clamp8(r + noise), p[3] = 255;
    }
  return v;
}

// The natural picture in a source code, through our own converter.
Buffer Natural(uint32_t code) {
  Buffer bgra = NaturalBgra();
  if (code == kPixFmt_bgrA) return bgra;
  Buffer v(size_t(RowBytes(code, kW)) * kH);
  PnYUVMatrix m{};
  m.type = kPnYUV709Video;
  PnImageConvert c;
  c.Convert(bgra.data, kW, kH, kPixFmt_bgrA, 4 * kW, v.data, kW, kH, code, RowBytes(code, kW), 0,
            &m, 0, nullptr);
  return v;
}

// Made once per pair and content: the benchmark library calls each case
// several times.
const Buffer& Source(uint32_t from, uint32_t to, bool preview, Content c) {
  using Key = std::tuple<uint32_t, uint32_t, bool, Content>;
  static std::map<Key, Buffer> made;
  const Key key{from, c == Content::kFlat ? to : 0, c == Content::kFlat && preview, c};
  auto it = made.find(key);
  if (it != made.end()) return it->second;
  const size_t bytes = size_t(RowBytes(from, kW)) * kH;
  Buffer b = c == Content::kFlat      ? Flat(from, to, preview)
             : c == Content::kNatural ? Natural(from)
                                      : Picture(bytes, from);
  return made.emplace(key, std::move(b)).first->second;
}

// A libyuv conversion of whole frames: source, destination.
using YuvFn = std::function<void(const uint8_t*, uint8_t*)>;

struct Pair {
  std::string name;
  uint32_t from, to;
  AVPixelFormat swsFrom, swsTo;
  bool nearest;                             // the peers run the nearest conversion of the same work
  YuvFn yuv;                                // empty: libyuv has no such conversion
  AVPixelFormat yuvFrom = AV_PIX_FMT_NONE;  // the layout libyuv's source is in
  int factor = 1;                           // 2 or 4: a preview pair
  bool preview = false;                     // a preview pair even at the full size
  // Y'CbCr on one side, RGB on the other: its cost may depend on the
  // picture.
  bool Colour() const { return IsYuv(from) != IsYuv(to); }
};

// Planar 10-bit 4:2:2 in one buffer: Y, then Cb, then Cr.
const uint16_t* Plane(const uint8_t* base, int i) {
  const auto* p = reinterpret_cast<const uint16_t*>(base);
  return i == 0 ? p : p + size_t(kW) * kH + (i - 1) * size_t(kW / 2) * kH;
}

std::vector<Pair> Pairs() {
  using namespace libyuv;
  const auto packed = [](auto fn, int srcBpp, int dstBpp) {
    return [=](const uint8_t* s, uint8_t* d) { fn(s, kW * srcBpp, d, kW * dstBpp, kW, kH); };
  };
  const auto i210 = [](uint8_t* d, const uint8_t* s, int w, int h) {
    I210ToARGBMatrix(Plane(s, 0), kW, Plane(s, 1), kW / 2, Plane(s, 2), kW / 2, d, w * 4,
                     &kYuvH709Constants, w, h);
  };
  std::vector<Pair> v = {
      // clang-format off
      // Y'CbCr to RGB.
      {"2vuy->bgrA", kPixFmt_2vuy, kPixFmt_bgrA, AV_PIX_FMT_UYVY422, AV_PIX_FMT_BGRA, false, packed(UYVYToARGB, 2, 4)},
      {"yuy2->bgrA", kPixFmt_yuy2, kPixFmt_bgrA, AV_PIX_FMT_YUYV422, AV_PIX_FMT_BGRA, false, packed(YUY2ToARGB, 2, 4)},
      {"2vuy->rgba", kPixFmt_2vuy, kPixFmt_rgba, AV_PIX_FMT_UYVY422, AV_PIX_FMT_RGBA, false, {}},
      {"2vuy->argB", kPixFmt_2vuy, kPixFmt_argB, AV_PIX_FMT_UYVY422, AV_PIX_FMT_ARGB, false, {}},
      {"2vuy->rgb_", kPixFmt_2vuy, kPixFmt_rgb_, AV_PIX_FMT_UYVY422, AV_PIX_FMT_RGB24, false, {}},
      {"2vuy->RGB_", kPixFmt_2vuy, kPixFmt_RGB_, AV_PIX_FMT_UYVY422, AV_PIX_FMT_RGB48LE, false, {}},
      {"v210->bgrA", kPixFmt_v210, kPixFmt_bgrA, AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_BGRA, true,
       [=](const uint8_t* s, uint8_t* d) { i210(d, s, kW, kH); }, AV_PIX_FMT_YUV422P10LE},
      {"v210->RGB_", kPixFmt_v210, kPixFmt_RGB_, AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_RGB48LE, true, {}},
      // RGB to Y'CbCr.
      {"bgrA->2vuy", kPixFmt_bgrA, kPixFmt_2vuy, AV_PIX_FMT_BGRA, AV_PIX_FMT_UYVY422, false, packed(ARGBToUYVY, 4, 2)},
      {"bgrA->yuy2", kPixFmt_bgrA, kPixFmt_yuy2, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUYV422, false, packed(ARGBToYUY2, 4, 2)},
      {"rgba->2vuy", kPixFmt_rgba, kPixFmt_2vuy, AV_PIX_FMT_RGBA, AV_PIX_FMT_UYVY422, false, {}},
      {"rgb_->2vuy", kPixFmt_rgb_, kPixFmt_2vuy, AV_PIX_FMT_RGB24, AV_PIX_FMT_UYVY422, false, {}},
      {"RGB_->2vuy", kPixFmt_RGB_, kPixFmt_2vuy, AV_PIX_FMT_RGB48LE, AV_PIX_FMT_UYVY422, false, {}},
      {"bgrA->v210", kPixFmt_bgrA, kPixFmt_v210, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV422P10LE, true, {}},
      // 4:2:2 reorder.
      {"2vuy->yuy2", kPixFmt_2vuy, kPixFmt_yuy2, AV_PIX_FMT_UYVY422, AV_PIX_FMT_YUYV422, false, {}},
      // RGB layouts.
      {"bgrA->rgba", kPixFmt_bgrA, kPixFmt_rgba, AV_PIX_FMT_BGRA, AV_PIX_FMT_RGBA, false, packed(ARGBToABGR, 4, 4)},
      {"bgrA->argB", kPixFmt_bgrA, kPixFmt_argB, AV_PIX_FMT_BGRA, AV_PIX_FMT_ARGB, false, packed(ARGBToBGRA, 4, 4)},
      {"bgrA->abgr", kPixFmt_bgrA, kPixFmt_abgr, AV_PIX_FMT_BGRA, AV_PIX_FMT_ABGR, false, packed(ARGBToRGBA, 4, 4)},
      {"rgba->bgrA", kPixFmt_rgba, kPixFmt_bgrA, AV_PIX_FMT_RGBA, AV_PIX_FMT_BGRA, false, packed(ABGRToARGB, 4, 4)},
      {"bgrA->bgr_", kPixFmt_bgrA, kPixFmt_bgr_, AV_PIX_FMT_BGRA, AV_PIX_FMT_BGR24, false, packed(ARGBToRGB24, 4, 3)},
      {"bgrA->rgb_", kPixFmt_bgrA, kPixFmt_rgb_, AV_PIX_FMT_BGRA, AV_PIX_FMT_RGB24, false, packed(ARGBToRAW, 4, 3)},
      {"rgb_->bgrA", kPixFmt_rgb_, kPixFmt_bgrA, AV_PIX_FMT_RGB24, AV_PIX_FMT_BGRA, false, packed(RAWToARGB, 3, 4)},
      // RGB depths.
      {"bgrA->BGRA", kPixFmt_bgrA, kPixFmt_BGRA, AV_PIX_FMT_BGRA, AV_PIX_FMT_BGRA64LE, false,
       [](const uint8_t* s, uint8_t* d) { ARGBToAR64(s, kW * 4, reinterpret_cast<uint16_t*>(d), kW * 4, kW, kH); }},
      {"BGRA->bgrA", kPixFmt_BGRA, kPixFmt_bgrA, AV_PIX_FMT_BGRA64LE, AV_PIX_FMT_BGRA, false,
       [](const uint8_t* s, uint8_t* d) { AR64ToARGB(reinterpret_cast<const uint16_t*>(s), kW * 4, d, kW * 4, kW, kH); }},
      {"bgrA->RGB_", kPixFmt_bgrA, kPixFmt_RGB_, AV_PIX_FMT_BGRA, AV_PIX_FMT_RGB48LE, false, {}},
      {"RGB_->bgrA", kPixFmt_RGB_, kPixFmt_bgrA, AV_PIX_FMT_RGB48LE, AV_PIX_FMT_BGRA, false, {}},
      // libyuv's ABGR (R, G, B, A bytes) to AR30 (R in the top bits) is the
      // same work as 'bgrA' to '10RG' with red and blue named the other way.
      {"bgrA->10RG", kPixFmt_bgrA, kPixFmt_10RG, AV_PIX_FMT_BGRA, AV_PIX_FMT_X2BGR10LE, false, packed(ABGRToAR30, 4, 4)},
      {"bgrA->10rb", kPixFmt_bgrA, kPixFmt_10rb, AV_PIX_FMT_BGRA, AV_PIX_FMT_X2RGB10LE, true, packed(ARGBToAR30, 4, 4)},
      // clang-format on
  };
  // The preview of a DPX capture: the card's big-endian 10-bit words to
  // 'rgba' at the full size. The peers know the little-endian 2:10:10:10
  // word only.
  {
    Pair dpx{"10rb->rgba", kPixFmt_10rb, kPixFmt_rgba, AV_PIX_FMT_X2RGB10LE, AV_PIX_FMT_RGBA, true,
             packed(libyuv::AR30ToABGR, 4, 4)};
    dpx.preview = true;
    v.push_back(dpx);
  }
  // The capture preview: v210 or 2vuy to 'rgba' at the full size (the
  // recorder's default), a half and a quarter. libyuv reduces the planes
  // first (no filter) and converts the small picture.
  // Each size has scratch planes of its own (one lambda serves every size,
  // so a static inside it would be shared, and sized by whichever ran first).
  for (int f : {1, 2, 4}) {
    const int w = kW / f, h = kH / f;
    const std::string tail = f == 1 ? "_full" : f == 2 ? "_half" : "_quarter";
    const auto small16 = std::make_shared<std::vector<uint16_t>>(size_t(w) * h * 2);
    const auto planes8 = std::make_shared<std::vector<uint8_t>>(size_t(kW) * kH * 2);
    const auto small8 = std::make_shared<std::vector<uint8_t>>(size_t(w) * h * 2);
    v.push_back({"v210->rgba" + tail, kPixFmt_v210, kPixFmt_rgba, AV_PIX_FMT_YUV422P10LE,
                 AV_PIX_FMT_RGBA, true,
                 [=](const uint8_t* s, uint8_t* d) {
                   uint16_t* y = small16->data();
                   uint16_t* u = y + size_t(w) * h;
                   uint16_t* vv = u + size_t(w / 2) * h;
                   I422Scale_16(Plane(s, 0), kW, Plane(s, 1), kW / 2, Plane(s, 2), kW / 2, kW, kH,
                                y, w, u, w / 2, vv, w / 2, w, h, kFilterNone);
                   I210ToABGRMatrix(y, w, u, w / 2, vv, w / 2, d, w * 4, &kYuvH709Constants, w, h);
                 },
                 AV_PIX_FMT_YUV422P10LE, f, f == 1});
    v.push_back({"2vuy->rgba" + tail, kPixFmt_2vuy, kPixFmt_rgba, AV_PIX_FMT_UYVY422,
                 AV_PIX_FMT_RGBA, false,
                 [=](const uint8_t* s, uint8_t* d) {
                   uint8_t* y = planes8->data();
                   uint8_t* u = y + size_t(kW) * kH;
                   uint8_t* vv = u + size_t(kW / 2) * kH;
                   UYVYToI422(s, kW * 2, y, kW, u, kW / 2, vv, kW / 2, kW, kH);
                   uint8_t* sy = small8->data();
                   uint8_t* su = sy + size_t(w) * h;
                   uint8_t* sv = su + size_t(w / 2) * h;
                   I422Scale(y, kW, u, kW / 2, vv, kW / 2, kW, kH, sy, w, su, w / 2, sv, w / 2, w,
                             h, kFilterNone);
                   I422ToABGR(sy, w, su, w / 2, sv, w / 2, d, w * 4, w, h);
                 },
                 AV_PIX_FMT_NONE, f, f == 1});
  }
  return v;
}

void Ours(benchmark::State& state, const Pair& p, Content content) {
  const int w = kW / p.factor, h = kH / p.factor;
  const bool preview = p.factor > 1 || p.preview;
  const Buffer& src = Source(p.from, p.to, preview, content);
  Buffer dst(size_t(RowBytes(p.to, w)) * h);
  PnYUVMatrix m{};
  m.type = kPnYUV709Video;
  PnYUVTable table;
  table.type = kPnYUV709Video;
  if (preview) BuildYUVTable(p.from == kPixFmt_v210 ? 10 : 8, &table, kPnYUVTableDecode);
  for (auto _ : state) {
    int r;
    if (preview) {
      r = FastConvert(src.data, kW, kH, p.from, RowBytes(p.from, kW), dst.data, w, h, p.to,
                      RowBytes(p.to, w), 0, -1, &table, 0, 0, nullptr, 0, 0);
    } else {
      PnImageConvert c;
      r = c.Convert(src.data, kW, kH, p.from, RowBytes(p.from, kW), dst.data, w, h, p.to,
                    RowBytes(p.to, w), 0, &m, 0, nullptr);
    }
    if (r != 0) state.SkipWithError("conversion refused");
    benchmark::DoNotOptimize(dst.data);
    benchmark::ClobberMemory();
  }
  DeallocateYUVTable(&table);
}

// A frame of a libswscale or libyuv layout in one aligned buffer.
struct PeerFrame {
  Buffer bytes;
  uint8_t* planes[4] = {};
  int steps[4] = {};
  PeerFrame(AVPixelFormat f, int w, int h)
      : bytes(Picture(size_t(av_image_get_buffer_size(f, w, h, 64)), 0, f)) {
    av_image_fill_arrays(planes, steps, bytes.data, f, w, h, 64);
  }
};

void Swscale(benchmark::State& state, const Pair& p) {
  const int w = kW / p.factor, h = kH / p.factor;
  SwsContext* ctx =
      sws_getContext(kW, kH, p.swsFrom, w, h, p.swsTo, SWS_POINT, nullptr, nullptr, nullptr);
  if (!ctx) {
    state.SkipWithError("libswscale cannot do this conversion");
    return;
  }
  const int* coeffs = sws_getCoefficients(SWS_CS_ITU709);
  const auto rgb = [](AVPixelFormat f) {
    return (av_pix_fmt_desc_get(f)->flags & AV_PIX_FMT_FLAG_RGB) != 0;
  };
  sws_setColorspaceDetails(ctx, coeffs, rgb(p.swsFrom) ? 1 : 0, coeffs, rgb(p.swsTo) ? 1 : 0, 0,
                           1 << 16, 1 << 16);
  PeerFrame src(p.swsFrom, kW, kH), dst(p.swsTo, w, h);
  for (auto _ : state) {
    sws_scale(ctx, src.planes, src.steps, 0, kH, dst.planes, dst.steps);
    benchmark::DoNotOptimize(dst.bytes.data);
    benchmark::ClobberMemory();
  }
  sws_freeContext(ctx);
}

void Libyuv(benchmark::State& state, const Pair& p) {
  const int w = kW / p.factor, h = kH / p.factor;
  const AVPixelFormat from = p.yuvFrom != AV_PIX_FMT_NONE ? p.yuvFrom : p.swsFrom;
  PeerFrame src(from, kW, kH);
  Buffer dst(size_t(w) * h * 8);
  for (auto _ : state) {
    p.yuv(src.planes[0], dst.data);
    benchmark::DoNotOptimize(dst.data);
    benchmark::ClobberMemory();
  }
}

// The floor for any conversion: copying the destination's bytes.
void Memcpy(benchmark::State& state, const Pair& p) {
  const size_t bytes = size_t(RowBytes(p.to, kW / p.factor)) * (kH / p.factor);
  const Buffer src = Picture(bytes);
  Buffer dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data, src.data, bytes);
    benchmark::DoNotOptimize(dst.data);
    benchmark::ClobberMemory();
  }
}

// Keeps each measurement the ratio table needs: the median of a run with
// repetitions, else the single run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
      if ((median || single) && !r.error_occurred)
        cpuMs_[r.run_name.function_name] = r.GetAdjustedCPUTime();
    }
  }
  double Get(const std::string& name) const {
    auto it = cpuMs_.find(name);
    return it == cpuMs_.end() ? -1 : it->second;
  }

 private:
  std::map<std::string, double> cpuMs_;
};

void PrintRatios(const std::vector<Pair>& pairs, const RatioReporter& r) {
  std::printf(
      "\nCPU time per 1920x1080 frame (median of the repetitions), ours over each peer, and our\n"
      "slowest picture over random bytes:\n");
  std::printf("%-26s %9s %9s %10s %11s %10s %10s %13s %12s %12s\n", "pair", "ours ms", "flat ms",
              "natural ms", "swscale ms", "libyuv ms", "memcpy ms", "ours/swscale", "ours/libyuv",
              "worst/random");
  const auto ms = [](double v, char* out) {
    if (v < 0)
      std::snprintf(out, 16, "-");
    else
      std::snprintf(out, 16, "%.3f", v);
  };
  for (const Pair& p : pairs) {
    const double ours = r.Get(p.name + "/ours"), sws = r.Get(p.name + "/swscale"),
                 yuv = r.Get(p.name + "/libyuv");
    const double copy = r.Get(p.name + "/memcpy");
    const double flat = r.Get(p.name + "/ours_flat"), natural = r.Get(p.name + "/ours_natural");
    if (ours < 0) continue;  // filtered out
    char a[16], f[16], n[16], b[16], c[16], m[16], rs[16] = "-", ry[16] = "-", rw[16] = "-";
    ms(ours, a), ms(flat, f), ms(natural, n), ms(sws, b), ms(yuv, c), ms(copy, m);
    if (sws > 0) std::snprintf(rs, sizeof rs, "%.2f", ours / sws);
    if (yuv > 0) std::snprintf(ry, sizeof ry, "%.2f", ours / yuv);
    if (flat > 0 || natural > 0)
      std::snprintf(rw, sizeof rw, "%.2f", std::max(flat, natural) / ours);
    std::printf("%-26s %9s %9s %10s %11s %10s %10s %13s %12s %12s%s\n", p.name.c_str(), a, f, n, b,
                c, m, rs, ry, rw, p.nearest ? "  nearest" : "");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Pair> pairs = Pairs();
  for (const Pair& p : pairs) {
    const std::string base = (p.factor > 1 || p.preview ? "Preview/" : "Convert/") + p.name;
    for (Content c : {Content::kRandom, Content::kFlat, Content::kNatural}) {
      if (c != Content::kRandom && !p.Colour()) continue;
      benchmark::RegisterBenchmark((base + "/ours" + Suffix(c)).c_str(),
                                   [&p, c](benchmark::State& s) { Ours(s, p, c); })
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark((base + "/swscale").c_str(), [&p](benchmark::State& s) {
      Swscale(s, p);
    })->Unit(benchmark::kMillisecond);
    if (p.yuv)
      benchmark::RegisterBenchmark((base + "/libyuv").c_str(), [&p](benchmark::State& s) {
        Libyuv(s, p);
      })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((base + "/memcpy").c_str(), [&p](benchmark::State& s) {
      Memcpy(s, p);
    })->Unit(benchmark::kMillisecond);
  }
  // The machine is shared: by default each figure is the median of five
  // repetitions. Flags on the command line come later and win.
  std::vector<char*> args(argv, argv + argc);
  char reps[] = "--benchmark_repetitions=5", only[] = "--benchmark_report_aggregates_only=true",
       time[] = "--benchmark_min_time=0.1";
  args.insert(args.begin() + 1, {reps, only, time});
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<Pair> named = pairs;
  for (Pair& p : named) p.name = (p.factor > 1 || p.preview ? "Preview/" : "Convert/") + p.name;
  PrintRatios(named, reporter);
  benchmark::Shutdown();
  return 0;
}
