// Per-frame pixel kernels at 1920x1080, in bytes of destination per second,
// each beside memcpy of the same bytes, libswscale's equivalent conversion
// where one exists, and libyuv's for the Y'CbCr <-> BGRA frames. libyuv's
// packed 4:2:2 entries know Rec. 601 only (the same arithmetic as Rec.
// 709 with other constants), and it has no v210: its planar 10-bit 4:2:2
// stands in. Build in Release to measure.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "frame/ip_kernels.h"
#include "frame/ip_kernels_color.h"
#include "frame/ip_kernels_copy.h"
#include "frame/ip_kernels_paint.h"
#include "frame/ip_kernels_scale.h"
#include "frame/pixel_format_codes.h"
#include "frame/pn_yuv_levels.h"

#ifdef QOR_HAVE_LIBYUV
#include <libyuv.h>
#endif

#ifdef QOR_HAVE_SWSCALE
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#else
enum AVPixelFormat { AV_PIX_FMT_NONE = -1 };
#endif

namespace {

// Source frame size for all cases. The width divides by 6, so a v210 row has no partial group:
// 1920 / 6 * 16 = 5120 bytes, the pitch written out in the tables.
constexpr int kW = 1920, kH = 1080;

// Frame memory filled with pseudo-random bytes. The fixed seed gives the same contents on each
// run, and the fill touches the pages before timing starts. A size of 0 is valid and leaves an
// empty buffer.
struct Buffer {
  std::vector<std::uint8_t> bytes;
  explicit Buffer(std::size_t n) : bytes(n) {
    std::mt19937 rng(1);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  }
  std::uint8_t* data() { return bytes.data(); }
};

// A kernel case: pitches in bytes for the 1920-pixel row, and libswscale's
// pixel formats for the same change of layout (NONE when it has none).
struct LayoutCase {
  const char* name;
  IpFrameCopyFn kernel;
  // Bytes per source row. RunKernel allocates srcPitch * kH from it, so it must cover what the
  // kernel reads for 1920 pixels.
  int srcPitch;
  // Bytes per destination row. It sizes the output, sets the length of the memcpy baseline and is
  // the base of the reported rate.
  int dstPitch;
  AVPixelFormat swsSrc;
  AVPixelFormat swsDst;
};

// Times one layout kernel over a whole frame. Allocation and filling stay outside the state loop,
// so they are not measured.
void RunKernel(benchmark::State& state, const LayoutCase& c) {
  Buffer src(static_cast<std::size_t>(c.srcPitch) * kH),
      dst(static_cast<std::size_t>(c.dstPitch) * kH);
  // Random bytes read as floats would include NaNs and huge magnitudes, so this source gets a ramp
  // instead. It runs from 0 to 299/256, about 1.17, so 43 of each 300 values lie above 1.0.
  if (c.kernel == IpFrame_Copy_BGRX32f_To_BGRA8) {
    auto* f = reinterpret_cast<float*>(src.data());
    for (std::size_t i = 0; i < src.bytes.size() / 4; ++i)
      f[i] = static_cast<float>(i % 300) / 256.0f;
  }
  for (auto _ : state) {
    c.kernel(dst.data(), c.dstPitch, src.data(), c.srcPitch, kW, kH);
    // Compiler barrier: the writes of this iteration count as observed, so they can't be dropped
    // because the next one overwrites them.
    benchmark::ClobberMemory();
  }
  // Counts destination bytes whatever the source size: RGB8_To_BGRA8 reads 5760 bytes a row but is
  // credited with 7680, or 8,294,400 a frame.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.dstPitch) * kH);
}

// Baseline that copies as many bytes as the kernel writes. Source and destination both have the
// destination's size, even where the kernel reads more or less.
void RunMemcpy(benchmark::State& state, int dstPitch) {
  const std::size_t n = static_cast<std::size_t>(dstPitch) * kH;
  Buffer src(n), dst(n);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

#ifdef QOR_HAVE_SWSCALE
// Planar formats need a plane per component; the sizes here cover the
// planar 4:2:2 10-bit and packed layouts used below.
// clang-format off
void SwsPlanes(AVPixelFormat f, std::uint8_t* base, int packedPitch, std::uint8_t* planes[4], int steps[4]) {
  // swscale takes arrays of four planes, so entries the format doesn't use must be null with a
  // zero stride.
  for (int i = 0; i < 4; ++i) { planes[i] = nullptr; steps[i] = 0; }
  // clang-format on
  if (f == AV_PIX_FMT_YUV422P10LE) {
    // Three planes back to back, 10-bit samples in 16-bit words. Luma takes 2 * 1920 * 1080 =
    // 4,147,200 bytes and each chroma plane, at half width, 2,073,600. The offsets use kW and kH,
    // so this branch fits full-size frames alone.
    planes[0] = base;
    planes[1] = base + 2 * kW * kH;
    planes[2] = planes[1] + kW * kH;
    steps[0] = 2 * kW;
    steps[1] = steps[2] = kW;
  } else {
    planes[0] = base;
    steps[0] = packedPitch;
  }
}

void RunSws(benchmark::State& state, const LayoutCase& c) {
  // Source and destination sizes are equal, so the context converts the format without resizing.
  SwsContext* ctx =
      sws_getContext(kW, kH, c.swsSrc, kW, kH, c.swsDst, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!ctx) {
    // Reports the case as an error instead of a timing. Returning here leaks nothing, since no
    // context was created.
    state.SkipWithError("libswscale cannot do this conversion");
    return;
  }
  // Eight bytes per pixel on both sides, enough for the widest format in the layout table,
  // BGRA64LE, and for the planar one, which needs four.
  Buffer src(static_cast<std::size_t>(4) * kW * kH * 2),
      dst(static_cast<std::size_t>(4) * kW * kH * 2);
  std::uint8_t* sp[4];
  std::uint8_t* dp[4];
  int ss[4], ds[4];
  SwsPlanes(c.swsSrc, src.data(), c.srcPitch, sp, ss);
  SwsPlanes(c.swsDst, dst.data(), c.dstPitch, dp, ds);
  for (auto _ : state) {
    sws_scale(ctx, sp, ss, 0, kH, dp, ds);
    benchmark::ClobberMemory();
  }
  // Uses the kernel's destination size, not swscale's. For YCbYCr8_To_v210 that is 5,529,600 bytes
  // although the planar output takes 8,294,400, so equal rates still mean equal frames per second.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.dstPitch) * kH);
  sws_freeContext(ctx);
}
#endif

#ifdef QOR_HAVE_SWSCALE
// Expands to two initializers, source then destination format. In a build without libswscale the
// arguments are dropped, so format names that don't exist there never reach the compiler.
#define SWS(a, b) AV_PIX_FMT_##a, AV_PIX_FMT_##b
#else
#define SWS(a, b) AV_PIX_FMT_NONE, AV_PIX_FMT_NONE
#endif
// Fills both format fields with NONE, which makes main leave out the swscale run for that case.
#define NO_SWS AV_PIX_FMT_NONE, AV_PIX_FMT_NONE

// Every layout kernel of the host-to-card table, plus the v210 repacking.
const LayoutCase kLayoutCases[] = {
    {"Copy/BGRA8", IpFrame_Copy, 4 * kW, 4 * kW, NO_SWS},
    {"Dummy/BGRA8", IpFrame_Dummy, 4 * kW, 4 * kW, NO_SWS},
    {"ARGB8_To_BGRA8", IpFrame_Copy_ARGB8_To_BGRA8, 4 * kW, 4 * kW, SWS(ARGB, BGRA)},
    {"Endian32", IpFrame_Copy_Endian32, 4 * kW, 4 * kW, SWS(ARGB, BGRA)},
    {"RGBA8_To_BGRA8", IpFrame_Copy_RGBA8_To_BGRA8, 4 * kW, 4 * kW, SWS(RGBA, BGRA)},
    {"BGRA8_To_RGBA8", IpFrame_Copy_BGRA8_To_RGBA8, 4 * kW, 4 * kW, SWS(BGRA, RGBA)},
    {"BGRA8_To_ARGB8", IpFrame_Copy_BGRA8_To_ARGB8, 4 * kW, 4 * kW, SWS(BGRA, ARGB)},
    {"RGB8_To_BGRA8", IpFrame_Copy_RGB8_To_BGRA8, 3 * kW, 4 * kW, SWS(RGB24, BGRA)},
    {"RGB8_To_RGBA8", IpFrame_Copy_RGB8_To_RGBA8, 3 * kW, 4 * kW, SWS(RGB24, RGBA)},
    {"BGRA8_To_RGB8", IpFrame_Copy_BGRA8_To_RGB8, 4 * kW, 3 * kW, SWS(BGRA, RGB24)},
    {"BGRA8_To_BGR8", IpFrame_Copy_BGRA8_To_BGR8, 4 * kW, 3 * kW, SWS(BGRA, BGR24)},
    {"BGRA16_To_BGRA8", IpFrame_Copy_BGRA16_To_BGRA8, 8 * kW, 4 * kW, SWS(BGRA64LE, BGRA)},
    {"ARGB16_To_BGRA8", IpFrame_Copy_ARGB16_To_BGRA8, 8 * kW, 4 * kW, NO_SWS},
    {"BGRX32f_To_BGRA8", IpFrame_Copy_BGRX32f_To_BGRA8, 16 * kW, 4 * kW, NO_SWS},
    {"RGB16LE_To_RGB10", IpFrame_Copy_RGB16LE_To_RGB10, 6 * kW, 4 * kW, SWS(RGB48LE, X2RGB10LE)},
    {"BGRA8_To_RGB16", IpFrame_Copy_BGRA8_To_RGB16, 4 * kW, 6 * kW, SWS(BGRA, RGB48BE)},
    {"BGRA8_To_RGB10", IpFrame_Copy_BGRA8_To_RGB10, 4 * kW, 4 * kW, SWS(BGRA, X2RGB10LE)},
    {"BGRA8_To_DpxLE", IpFrame_Copy_BGRA8_To_DpxLE, 4 * kW, 4 * kW, NO_SWS},
    {"BGRA8_To_DpxBE", IpFrame_Copy_BGRA8_To_DpxBE, 4 * kW, 4 * kW, NO_SWS},
    {"VUYA8_To_VUY8", IpFrame_Copy_VUYA8_To_VUY8, 4 * kW, 2 * kW, NO_SWS},
    // libswscale has no v210; its planar 10-bit <-> packed 8-bit 4:2:2 is
    // the nearest same-work conversion.
    {"v210_To_YCbYCr8", IpFrame_Copy_v210_To_YCbYCr8, 5120, 2 * kW, SWS(YUV422P10LE, YUYV422)},
    {"YCbYCr8_To_v210", IpFrame_Copy_YCbYCr8_To_v210, 2 * kW, 5120, SWS(YUYV422, YUV422P10LE)},
};

// ---- Per-frame conversions of the player and capture ----------------------

// A conversion case at 1920x1080 into a destination of its own size.
struct FrameCase {
  const char* name;
  std::function<void(std::uint8_t* dst, const std::uint8_t* src)> run;
  // Zero for cases that work on the destination alone; their lambdas ignore the source pointer.
  std::size_t srcBytes;
  // Must cover all that run writes. It also sets the memcpy length and the reported rate,
  // including those of the swscale and libyuv runs.
  std::size_t dstBytes;
  // libswscale's equivalent: formats, destination size, BT.709 or not.
  AVPixelFormat swsSrc;
  AVPixelFormat swsDst;
  // Destination size for swscale, smaller than the source in the preview cases. It is 0 with
  // NO_SWS, where nothing reads it.
  int swsDstW;
  int swsDstH;
  // libyuv's equivalent, source into destination; empty where it has none.
  std::function<void(std::uint8_t* dst, const std::uint8_t* src)> yuv = {};
};

// Times one frame case. The destination is filled once, before the loop, so an in-place case works
// on its own earlier output from the second iteration on.
void RunFrameCase(benchmark::State& state, const FrameCase& c) {
  Buffer src(c.srcBytes), dst(c.dstBytes);
  for (auto _ : state) {
    c.run(dst.data(), src.data());
    benchmark::ClobberMemory();
  }
  // One item is one frame, so the items rate reads as frames per second.
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.dstBytes));
}

#ifdef QOR_HAVE_SWSCALE
void RunSwsFrame(benchmark::State& state, const FrameCase& c) {
  // The destination may have its own size, so for the preview cases this one context both scales
  // and converts.
  SwsContext* ctx = sws_getContext(kW, kH, c.swsSrc, c.swsDstW, c.swsDstH, c.swsDst, SWS_BILINEAR,
                                   nullptr, nullptr, nullptr);
  if (!ctx) {
    state.SkipWithError("libswscale cannot do this conversion");
    return;
  }
  // BT.709 on both sides, Y'CbCr in video range, RGB in full range.
  const bool srcRgb = c.swsSrc == AV_PIX_FMT_BGRA, dstRgb = c.swsDst == AV_PIX_FMT_BGRA;
  // Must come before the first sws_scale. The range flags are 1 for full and 0 for video range;
  // the last three values are neutral brightness, contrast and saturation, where 1 << 16 is 1.0 in
  // 16.16 fixed point.
  sws_setColorspaceDetails(ctx, sws_getCoefficients(SWS_CS_ITU709), srcRgb ? 1 : 0,
                           sws_getCoefficients(SWS_CS_ITU709), dstRgb ? 1 : 0, 0, 1 << 16, 1 << 16);
  Buffer src(static_cast<std::size_t>(8) * kW * kH), dst(static_cast<std::size_t>(8) * kW * kH);
  std::uint8_t* sp[4];
  std::uint8_t* dp[4];
  int ss[4], ds[4];
  // Four bytes per pixel for BGRA, two for packed 4:2:2. The planar format also gets 2 * w, but
  // SwsPlanes ignores the packed pitch there.
  const auto packedPitch = [](AVPixelFormat f, int w) {
    return f == AV_PIX_FMT_BGRA ? 4 * w : 2 * w;
  };
  SwsPlanes(c.swsSrc, src.data(), packedPitch(c.swsSrc, kW), sp, ss);
  // The row length follows the destination's own width: a 960-pixel BGRA preview has 3840 bytes a
  // row.
  SwsPlanes(c.swsDst, dst.data(), packedPitch(c.swsDst, c.swsDstW), dp, ds);
  for (auto _ : state) {
    // The slice is counted in source rows, so it stays kH even when the destination has 540 rows.
    sws_scale(ctx, sp, ss, 0, kH, dp, ds);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.dstBytes));
  sws_freeContext(ctx);
}
#endif

#ifdef QOR_HAVE_LIBYUV
// Times the libyuv equivalent. libyuv names ARGB by word order, which in little-endian memory is
// B, G, R, A, so its ARGB functions match the BGRA frames here.
void RunLibyuvFrame(benchmark::State& state, const FrameCase& c) {
  // Room for the largest layout of either side, planar 10-bit included.
  Buffer src(static_cast<std::size_t>(8) * kW * kH), dst(c.dstBytes);
  for (auto _ : state) {
    c.yuv(dst.data(), src.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.dstBytes));
}
// A case's libyuv equivalent, or none in a build without libyuv.
#define YUV(...) __VA_ARGS__
#else
// Drops the lambda with its libyuv names and leaves an empty std::function, which tests false.
#define YUV(...) {}
#endif

constexpr int kPreviewW = 960, kPreviewH = 540;
// Frame sizes in bytes: 8,294,400 for BGRA, 4,147,200 for packed 8-bit 4:2:2 and 5,529,600 for
// v210.
constexpr std::size_t kBgra = 4u * kW * kH, kUyvy = 2u * kW * kH, kV210 = 5120u * kH;
constexpr std::size_t kPreview = 4u * kPreviewW * kPreviewH;

// Describes a full-size transform with a crop on all four sides and a horizontal offset. Fields
// not assigned here keep what default initialization gives them.
IpTransformArg CropArg(std::uint8_t* dst, const std::uint8_t* src, int bytesPerPixel) {
  IpTransformArg a;
  a.dst = dst;
  // Assumes a whole number of bytes per pixel. v210 has none, so its case replaces both pitches
  // afterwards.
  a.dstPitch = bytesPerPixel * kW;
  a.dstWidth = kW;
  a.dstHeight = kH;
  a.src = src;
  a.srcPitch = bytesPerPixel * kW;
  a.srcWidth = kW;
  a.srcHeight = kH;
  a.leftCrop = 10;
  a.rightCrop = 10;
  a.topCrop = 5;
  a.bottomCrop = 5;
  a.hOffset = 2;
  return a;
}

// Initializers are positional, and nothing checks the byte sizes against the pitches inside the
// lambdas, so change them together. The kernels take the destination first, the libyuv calls the
// source first.
const FrameCase kFrameCases[] = {
    // clang-format off
    {"BGRA8_To_CbYCrY8_709", [](std::uint8_t* d, const std::uint8_t* s) { IpFrame_Copy_BGRA8_To_CbYCrY8(d, 2 * kW, s, 4 * kW, kW, kH); },
     kBgra, kUyvy, SWS(BGRA, UYVY422), kW, kH,
     YUV([](std::uint8_t* d, const std::uint8_t* s) { libyuv::ARGBToUYVY(s, 4 * kW, d, 2 * kW, kW, kH); })},
    {"CbYCrY8_To_BGRA8_709", [](std::uint8_t* d, const std::uint8_t* s) { IpFrame_Copy_CbYCrY8_To_BGRA8(d, 4 * kW, s, 2 * kW, kW, kH); },
     kUyvy, kBgra, SWS(UYVY422, BGRA), kW, kH,
     YUV([](std::uint8_t* d, const std::uint8_t* s) { libyuv::UYVYToARGB(s, 2 * kW, d, 4 * kW, kW, kH); })},
    {"YCbYCr8_To_BGRA8_709", [](std::uint8_t* d, const std::uint8_t* s) { IpFrame_Copy_YCbYCr8_To_BGRA8(d, 4 * kW, s, 2 * kW, kW, kH); },
     kUyvy, kBgra, SWS(YUYV422, BGRA), kW, kH,
     YUV([](std::uint8_t* d, const std::uint8_t* s) { libyuv::YUY2ToARGB(s, 2 * kW, d, 4 * kW, kW, kH); })},
    // libswscale and libyuv have no v210: planar 10-bit 4:2:2 is their
    // nearest source.
    {"v210_To_BGRA8_709", [](std::uint8_t* d, const std::uint8_t* s) { IpFrame_Copy_v210_To_BGRA8(d, 4 * kW, s, 5120, kW, kH); },
     kV210, kBgra, SWS(YUV422P10LE, BGRA), kW, kH,
     YUV([](std::uint8_t* d, const std::uint8_t* s) {
       // Same plane layout as SwsPlanes builds: full-width Y, then U and V at half width. The
       // pointers step in 16-bit samples, so no factor of 2 appears. This reads 8,294,400 bytes,
       // more than the case's srcBytes, hence the larger source in RunLibyuvFrame.
       const auto* y = reinterpret_cast<const std::uint16_t*>(s);
       const std::uint16_t* u = y + std::size_t(kW) * kH;
       const std::uint16_t* v = u + std::size_t(kW / 2) * kH;
       // The plane strides count 16-bit samples, while the destination stride is in bytes.
       libyuv::I210ToARGBMatrix(y, kW, u, kW / 2, v, kW / 2, d, 4 * kW, &libyuv::kYuvH709Constants, kW, kH);
     })},
    {"Preview_BGRA8_half", [](std::uint8_t* d, const std::uint8_t* s) { IpFrame_Scale_BGRA8_To_BGRA8(d, 4 * kPreviewW, kPreviewW, kPreviewH, s, 4 * kW, kW, kH); },
     kBgra, kPreview, SWS(BGRA, BGRA), kPreviewW, kPreviewH},
    {"Preview_CbYCrY8_half", [](std::uint8_t* d, const std::uint8_t* s) { IpFrame_Scale_CbYCrY8_To_BGRA8(d, 4 * kPreviewW, kPreviewW, kPreviewH, s, 2 * kW, kW, kH); },
     kUyvy, kPreview, SWS(UYVY422, BGRA), kPreviewW, kPreviewH},
    {"Preview_YCbYCr8_half", [](std::uint8_t* d, const std::uint8_t* s) { IpFrame_Scale_YCbYCr8_To_BGRA8(d, 4 * kPreviewW, kPreviewW, kPreviewH, s, 2 * kW, kW, kH); },
     kUyvy, kPreview, SWS(YUYV422, BGRA), kPreviewW, kPreviewH},
    {"Preview_v210_half", [](std::uint8_t* d, const std::uint8_t* s) { IpFrame_Scale_v210_To_BGRA8(d, 4 * kPreviewW, kPreviewW, kPreviewH, s, 5120, kW, kH); },
     kV210, kPreview, SWS(YUV422P10LE, BGRA), kPreviewW, kPreviewH},
    {"Transform_Char4_crop", [](std::uint8_t* d, const std::uint8_t* s) { IpFrame_Transform_Char4(CropArg(d, s, 4)); },
     kBgra, kBgra, NO_SWS, 0, 0},
    {"Transform_UYVY8_crop", [](std::uint8_t* d, const std::uint8_t* s) { IpFrame_Transform_UYVY8(CropArg(d, s, 2)); },
     kUyvy, kUyvy, NO_SWS, 0, 0},
    {"Transform_v210_crop", [](std::uint8_t* d, const std::uint8_t* s) {
       // clang-format on
       IpTransformArg a = CropArg(d, s, 4);
       // CropArg computed 4 * 1920 = 7680 bytes a row. The buffers hold 5120 a row, so keeping
       // that value would run past their end.
       a.dstPitch = a.srcPitch = 5120;
       // clang-format off
       IpFrame_Transform_v210(a); },
     kV210, kV210, NO_SWS, 0, 0},
    // The legal-range pass of a Y'CbCr export, in place, beside a memcpy
    // of the frame.
    {"LimitYuvLevels_2vuy", [](std::uint8_t* d, const std::uint8_t*) { PnLimitYuvLevels(d, kPixFmt_2vuy, kW, kH, 2 * kW, false, false); },
     0, kUyvy, NO_SWS, 0, 0},
    {"LimitYuvLevels_v210", [](std::uint8_t* d, const std::uint8_t*) { PnLimitYuvLevels(d, kPixFmt_v210, kW, kH, 5120, false, false); },
     0, kV210, NO_SWS, 0, 0},
    {"Fill_BGRA8", [](std::uint8_t* d, const std::uint8_t*) { IpFrame_Fill_BGRA8(d, 4 * kW, kW, kH, 0.2f, 0.4f, 0.6f, 1, true); },
     0, kBgra, NO_SWS, 0, 0},
    {"Fill_UYVY8", [](std::uint8_t* d, const std::uint8_t*) { IpFrame_Fill_UYVY8(d, 2 * kW, kW, kH, 0.2f, 0.4f, 0.6f, 1, true); },
     0, kUyvy, NO_SWS, 0, 0},
    {"Fill_v210", [](std::uint8_t* d, const std::uint8_t*) { IpFrame_Fill_v210(d, 5120, kW, kH, 0, 0, 0, 1, true); },
     0, kV210, NO_SWS, 0, 0},
    // clang-format on
};

}  // namespace

int main(int argc, char** argv) {
  // Comes before any kernel is called; the loops below merely register benchmarks.
  IpInitialize();
  for (const auto& c : kLayoutCases) {
    const std::string base = std::string("Layout/") + c.name;
    // Captures the table entry by reference. That is valid because the table has static storage
    // and outlives the loop, while the benchmark runs later, from RunSpecifiedBenchmarks.
    benchmark::RegisterBenchmark((base + "/kernel").c_str(), [&c](benchmark::State& s) {
      RunKernel(s, c);
    })->Unit(benchmark::kMillisecond);
    // A local copy captured by value, since the memcpy run needs nothing else from the case.
    const int dstPitch = c.dstPitch;
    benchmark::RegisterBenchmark((base + "/memcpy").c_str(), [dstPitch](benchmark::State& s) {
      RunMemcpy(s, dstPitch);
    })->Unit(benchmark::kMillisecond);
#ifdef QOR_HAVE_SWSCALE
    // Testing the source format is enough, because the macros set both formats to NONE together.
    if (c.swsSrc != AV_PIX_FMT_NONE)
      benchmark::RegisterBenchmark((base + "/swscale").c_str(), [&c](benchmark::State& s) {
        RunSws(s, c);
      })->Unit(benchmark::kMillisecond);
#endif
  }
  for (const auto& c : kFrameCases) {
    const std::string base = std::string("Frame/") + c.name;
    benchmark::RegisterBenchmark((base + "/kernel").c_str(), [&c](benchmark::State& s) {
      RunFrameCase(s, c);
    })->Unit(benchmark::kMillisecond);
    const std::size_t n = c.dstBytes;
    benchmark::RegisterBenchmark((base + "/memcpy").c_str(), [n](benchmark::State& s) {
      // RunMemcpy takes a row pitch and multiplies it by kH again, so dstBytes must be a multiple
      // of 1080. The 540-row preview works too: 2,073,600 / 1080 = 1920.
      RunMemcpy(s, static_cast<int>(n / kH));
    })->Unit(benchmark::kMillisecond);
#ifdef QOR_HAVE_SWSCALE
    if (c.swsSrc != AV_PIX_FMT_NONE)
      benchmark::RegisterBenchmark((base + "/swscale").c_str(), [&c](benchmark::State& s) {
        RunSwsFrame(s, c);
      })->Unit(benchmark::kMillisecond);
#endif
#ifdef QOR_HAVE_LIBYUV
    // Empty for cases without a libyuv equivalent; calling an empty std::function would throw.
    if (c.yuv)
      benchmark::RegisterBenchmark((base + "/libyuv").c_str(), [&c](benchmark::State& s) {
        RunLibyuvFrame(s, c);
      })->Unit(benchmark::kMillisecond);
#endif
  }
  // Reads the benchmark library's own flags, such as the name filter, so it must come before the
  // run.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
