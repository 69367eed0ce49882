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
// After the runs a table gives each pair's times, a memcpy of the
// destination's bytes as the floor, and the ratios
// ours / libswscale and ours / libyuv (below 1: ours is faster), from the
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

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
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

void Ours(benchmark::State& state, const Pair& p) {
  const int w = kW / p.factor, h = kH / p.factor;
  const Buffer src = Picture(size_t(RowBytes(p.from, kW)) * kH, p.from);
  Buffer dst(size_t(RowBytes(p.to, w)) * h);
  PnYUVMatrix m{};
  m.type = kPnYUV709Video;
  PnYUVTable table;
  table.type = kPnYUV709Video;
  const bool preview = p.factor > 1 || p.preview;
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
      "\nCPU time per 1920x1080 frame (median of the repetitions), and ours over each peer:\n");
  std::printf("%-26s %9s %11s %10s %10s %13s %12s\n", "pair", "ours ms", "swscale ms", "libyuv ms",
              "memcpy ms", "ours/swscale", "ours/libyuv");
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
    if (ours < 0) continue;  // filtered out
    char a[16], b[16], c[16], m[16], rs[16] = "-", ry[16] = "-";
    ms(ours, a), ms(sws, b), ms(yuv, c), ms(copy, m);
    if (sws > 0) std::snprintf(rs, sizeof rs, "%.2f", ours / sws);
    if (yuv > 0) std::snprintf(ry, sizeof ry, "%.2f", ours / yuv);
    std::printf("%-26s %9s %11s %10s %10s %13s %12s%s\n", p.name.c_str(), a, b, c, m, rs, ry,
                p.nearest ? "  nearest" : "");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Pair> pairs = Pairs();
  for (const Pair& p : pairs) {
    const std::string base = (p.factor > 1 || p.preview ? "Preview/" : "Convert/") + p.name;
    benchmark::RegisterBenchmark((base + "/ours").c_str(), [&p](benchmark::State& s) {
      Ours(s, p);
    })->Unit(benchmark::kMillisecond);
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
