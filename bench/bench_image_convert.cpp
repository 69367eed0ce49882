// The image converters against libswscale on the same frames.
//
// FastConvert draws the capture preview: a 1920x1080 'v210' or '2vuy' frame
// reduced to a half- or quarter-size RGBA picture. libswscale does the same
// reduction with point sampling (its fastest scaler); it has no v210 input,
// so its v210 rows read the same samples unpacked as yuv422p10le.
// Convert serves the media writers and readers at full size; libswscale gets
// the nearest equivalent pixel formats.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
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

std::vector<uint8_t> Picture(size_t bytes) {
  std::vector<uint8_t> v(bytes);
  uint32_t x = 12345;
  for (auto& b : v) x = x * 1103515245u + 12345u, b = uint8_t(x >> 16);
  return v;
}

// v210 words with 10-bit samples in range (random bytes could set bits 30-31).
std::vector<uint8_t> V210Picture() {
  std::vector<uint8_t> v = Picture(size_t(RowBytes(kPixFmt_v210, kW)) * kH);
  for (size_t i = 3; i < v.size(); i += 4) v[i] &= 0x3F;
  return v;
}

void FastPreview(benchmark::State& state, uint32_t code, int factor) {
  const bool ten = code == kPixFmt_v210;
  const std::vector<uint8_t> src = ten ? V210Picture() : Picture(size_t(kW) * 2 * kH);
  const int w = kW / factor, h = kH / factor;
  std::vector<uint8_t> dst(size_t(w) * 4 * h);
  PnYUVTable table;
  table.type = kPnYUV709Video;
  BuildYUVTable(ten ? 10 : 8, &table, kPnYUVTableDecode);
  for (auto _ : state) {
    const int r = FastConvert(src.data(), kW, kH, code, RowBytes(code, kW), dst.data(), w, h, kPixFmt_rgba, w * 4, 0,
                              -1, &table, 0, 0, nullptr, 0, 0);
    if (r != 0) state.SkipWithError("FastConvert refused");
    benchmark::DoNotOptimize(dst.data());
  }
  DeallocateYUVTable(&table);
  state.SetItemsProcessed(state.iterations());
}

void SwsPreview(benchmark::State& state, AVPixelFormat format, int factor) {
  const int w = kW / factor, h = kH / factor;
  SwsContext* ctx = sws_getContext(kW, kH, format, w, h, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
  const int* coeffs = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(ctx, coeffs, 0, coeffs, 1, 0, 1 << 16, 1 << 16);
  std::vector<uint8_t> planes;
  const uint8_t* in[4] = {};
  int inStride[4] = {};
  if (format == AV_PIX_FMT_UYVY422) {
    planes = Picture(size_t(kW) * 2 * kH);
    in[0] = planes.data(), inStride[0] = kW * 2;
  } else {  // yuv422p10le
    planes.resize(size_t(kW) * kH * 2 * 2);
    for (size_t i = 0; i < planes.size(); i += 2) planes[i] = uint8_t(i * 7), planes[i + 1] = uint8_t(i & 3);
    in[0] = planes.data(), inStride[0] = kW * 2;
    in[1] = in[0] + size_t(kW) * 2 * kH, inStride[1] = kW;
    in[2] = in[1] + size_t(kW) * kH, inStride[2] = kW;
  }
  std::vector<uint8_t> dst(size_t(w) * 4 * h);
  uint8_t* out[4] = {dst.data()};
  int outStride[4] = {w * 4};
  for (auto _ : state) {
    sws_scale(ctx, in, inStride, 0, kH, out, outStride);
    benchmark::DoNotOptimize(dst.data());
  }
  sws_freeContext(ctx);
  state.SetItemsProcessed(state.iterations());
}

void LineConvert(benchmark::State& state, uint32_t from, uint32_t to) {
  const std::vector<uint8_t> src = from == kPixFmt_v219 ? V210Picture() : Picture(size_t(RowBytes(from, kW)) * kH);
  std::vector<uint8_t> dst(size_t(RowBytes(to, kW)) * kH);
  PnYUVMatrix m{};
  m.type = kPnYUV709Video;
  for (auto _ : state) {
    PnImageConvert c;
    const int r = c.Convert(src.data(), kW, kH, from, RowBytes(from, kW), dst.data(), kW, kH, to, RowBytes(to, kW), 1,
                            &m, 0, nullptr);
    if (r != 0) state.SkipWithError("Convert failed");
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void SwsConvert(benchmark::State& state, AVPixelFormat from, AVPixelFormat to) {
  SwsContext* ctx = sws_getContext(kW, kH, from, kW, kH, to, SWS_POINT, nullptr, nullptr, nullptr);
  const int* coeffs = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(ctx, coeffs, 0, coeffs, 0, 0, 1 << 16, 1 << 16);
  uint8_t* in[4] = {};
  int inStride[4] = {};
  uint8_t* out[4] = {};
  int outStride[4] = {};
  std::vector<uint8_t> src(size_t(kW) * kH * 8), dst(size_t(kW) * kH * 8);
  auto lay = [](AVPixelFormat f, uint8_t* base, uint8_t** p, int* s) {
    switch (f) {
      case AV_PIX_FMT_YUV422P10LE:
        p[0] = base, s[0] = kW * 2, p[1] = base + size_t(kW) * kH * 2, s[1] = kW;
        p[2] = p[1] + size_t(kW) * kH, s[2] = kW;
        break;
      case AV_PIX_FMT_UYVY422: p[0] = base, s[0] = kW * 2; break;
      case AV_PIX_FMT_BGR24: p[0] = base, s[0] = kW * 3; break;
      case AV_PIX_FMT_RGB48LE: p[0] = base, s[0] = kW * 6; break;
      case AV_PIX_FMT_GBRP10LE:
        p[0] = base, p[1] = base + size_t(kW) * kH * 2, p[2] = base + size_t(kW) * kH * 4;
        s[0] = s[1] = s[2] = kW * 2;
        break;
      default: p[0] = base, s[0] = kW * 4; break;
    }
  };
  lay(from, src.data(), in, inStride);
  lay(to, dst.data(), out, outStride);
  for (auto _ : state) {
    sws_scale(ctx, in, inStride, 0, kH, out, outStride);
    benchmark::DoNotOptimize(dst.data());
  }
  sws_freeContext(ctx);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Capture preview.
BENCHMARK_CAPTURE(FastPreview, v210_half, kPixFmt_v210, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SwsPreview, yuv422p10_half, AV_PIX_FMT_YUV422P10LE, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FastPreview, v210_quarter, kPixFmt_v210, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SwsPreview, yuv422p10_quarter, AV_PIX_FMT_YUV422P10LE, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FastPreview, 2vuy_half, kPixFmt_2vuy, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SwsPreview, uyvy_half, AV_PIX_FMT_UYVY422, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FastPreview, 2vuy_quarter, kPixFmt_2vuy, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SwsPreview, uyvy_quarter, AV_PIX_FMT_UYVY422, 4)->Unit(benchmark::kMillisecond);

// The writers' and readers' main pairs at full size.
BENCHMARK_CAPTURE(LineConvert, bgrA_to_2vuy, kPixFmt_bgrA, kPixFmt_2vuy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SwsConvert, bgra_to_uyvy, AV_PIX_FMT_BGRA, AV_PIX_FMT_UYVY422)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LineConvert, 2vuy_to_bgrA, kPixFmt_2vuy, kPixFmt_bgrA)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SwsConvert, uyvy_to_bgra, AV_PIX_FMT_UYVY422, AV_PIX_FMT_BGRA)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LineConvert, bgrA_to_v219, kPixFmt_bgrA, kPixFmt_v219)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SwsConvert, bgra_to_yuv422p10, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV422P10LE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LineConvert, v219_to_bgrA, kPixFmt_v219, kPixFmt_bgrA)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SwsConvert, yuv422p10_to_bgra, AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_BGRA)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LineConvert, bgrA_to_10rb, kPixFmt_bgrA, kPixFmt_10rb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SwsConvert, bgra_to_gbrp10, AV_PIX_FMT_BGRA, AV_PIX_FMT_GBRP10LE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LineConvert, bgrA_to_bgr, kPixFmt_bgrA, kPixFmt_bgr_)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SwsConvert, bgra_to_bgr24, AV_PIX_FMT_BGRA, AV_PIX_FMT_BGR24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LineConvert, v219_to_RGB16, kPixFmt_v219, kPixFmt_RGB_)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SwsConvert, yuv422p10_to_rgb48, AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_RGB48LE)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
