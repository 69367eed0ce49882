// Start-up state, the row-walking masters and the small utilities that
// every kernel family shares.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "frame/ip_kernels.h"
#include "frame/ip_rows.h"
#include "ipp/ipp_layout.h"

using ip_detail::At;
using ip_detail::MakePositive;

std::atomic<bool> gbHonorFlip{false};
std::atomic<bool> gRgbTableInitialized{false};
// Both range tables hold zeros until IpInitializeRgbTable has run.
std::uint8_t g_rgb16To235_To_rgb0To255[256];
std::uint8_t g_rgb0To255_To_rgb16To235[256];
std::uint8_t unityLut8[256];
std::uint16_t unityLut10[1024];

// Legal video black. The 10-bit v210 group of six black pixels in its four
// words: Cb Y Cr = 512, 64, 512 / Y Cb Y = 64, 512, 64 / and again.
std::uint32_t g_blackYUYV8 = 0x80108010u;
// Read as little-endian bytes, the lowest byte comes first: 0x80, 0x10, 0x80, 0x10, which is 128,
// 16, 128, 16.
std::uint32_t g_blackUYVY8 = 0x10801080u;
std::uint32_t g_blackY10 = 64;
std::uint32_t g_blackU10 = 512;
std::uint32_t g_blackV10 = 512;
// The low half is 512 + (64 << 10) + (512 << 20) = 0x20010200, and the high half is 64 + (512 <<
// 10) + (64 << 20) = 0x04080040.
std::uint64_t g_blackV210Even = 0x0408004020010200ull;
std::uint64_t g_blackV210Odd = 0x0408004020010200ull;

namespace {

std::uint32_t g_blackScanChar4[kIpBlackScanPixels];
std::uint64_t g_blackScanShort4[kIpBlackScanPixels];
float g_blackScanFloat4[kIpBlackScanPixels * 4];
// One 32-bit word carries two 4:2:2 pixels, hence half as many entries as pixels.
std::uint32_t g_blackScanYUYV8[kIpBlackScanPixels / 2];
std::uint32_t g_blackScanUYVY8[kIpBlackScanPixels / 2];
// Two 64-bit entries make one group of six pixels. 8192 / 6 leaves 1365 whole groups, so this line
// covers 8190 pixels and not 8192.
std::uint64_t g_blackScanV210[kIpBlackScanV210Groups * 2];

// Separate flags, so the range tables are built only when asked for and do not depend on the black
// lines.
std::once_flag g_initOnce;
std::once_flag g_rgbTableOnce;

void BuildInitialState() {
  for (int i = 0; i < 256; ++i) unityLut8[i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 1024; ++i) unityLut10[i] = static_cast<std::uint16_t>(i);
  g_blackYUYV8 = 0x80108010u;
  g_blackUYVY8 = 0x10801080u;
  g_blackY10 = 64;
  g_blackU10 = 512;
  g_blackV10 = 512;
  // The sums fit in 32 bits, but the results are held in 64 so that w1 can be shifted up by 32
  // below.
  const std::uint64_t w0 = g_blackU10 | (g_blackY10 << 10) | (g_blackV10 << 20);
  const std::uint64_t w1 = g_blackY10 | (g_blackU10 << 10) | (g_blackY10 << 20);
  g_blackV210Even = w0 | (w1 << 32);
  g_blackV210Odd = g_blackV210Even;  // Cr Y Cb / Y Cr Y share the same values
  // RGB black is all zero bits, and alpha is zero with it.
  std::fill(std::begin(g_blackScanChar4), std::end(g_blackScanChar4), 0u);
  std::fill(std::begin(g_blackScanShort4), std::end(g_blackScanShort4), 0u);
  std::fill(std::begin(g_blackScanFloat4), std::end(g_blackScanFloat4), 0.0f);
  std::fill(std::begin(g_blackScanYUYV8), std::end(g_blackScanYUYV8), g_blackYUYV8);
  std::fill(std::begin(g_blackScanUYVY8), std::end(g_blackScanUYVY8), g_blackUYVY8);
  for (int g = 0; g < kIpBlackScanV210Groups; ++g) {
    g_blackScanV210[2 * g] = g_blackV210Even;
    g_blackScanV210[2 * g + 1] = g_blackV210Odd;
  }
}

void BuildRgbTables() {
  for (int j = 0; j < 256; ++j) {
    // The division truncates: 128 gives 16 + 109 = 125, and 255 gives 235.
    g_rgb0To255_To_rgb16To235[j] = static_cast<std::uint8_t>(j == 0 ? 16 : 16 + (219 * j) / 255);
    // Values outside 16 to 235 need the clamp: 0 gives -18 and becomes 0, 255 gives 278 and
    // becomes 255. Truncation both ways makes a round trip lossy, as 128 goes to 125 and comes
    // back as 126.
    const int v = (j - 16) * 255 / 219;
    g_rgb16To235_To_rgb0To255[j] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
  }
  // Stored last with release order, so a thread that reads true with acquire order also sees both
  // tables filled.
  gRgbTableInitialized.store(true, std::memory_order_release);
}

}  // namespace

// Threads that arrive during the first call wait for it to end, so none returns to half-filled
// tables.
void IpInitialize() {
  std::call_once(g_initOnce, [] {
    ippStaticInit();
    BuildInitialState();
  });
}

void IpFinalize() {}

void IpSetFlip(bool honor) { gbHonorFlip.store(honor); }

void IpInitializeRgbTable() { std::call_once(g_rgbTableOnce, BuildRgbTables); }

// The walk chooses the row pointers and pitches, and the line kernel only adds the width.
void IpFrame_Copy_Master(IpScanCopyFn line, void* dst, int dstPitch, const void* src, int srcPitch,
                         int width, int height) {
  ip_detail::WalkCopy(
      dst, dstPitch, src, srcPitch, height,
      [&](std::uint8_t* d, int dp, const std::uint8_t* s, int sp) { line(d, dp, s, sp, width); });
}

void IpFrame_Fill_Master(IpScanFillFn line, void* buffer, int pitch, int width, int height,
                         float red, float green, float blue, float alpha, bool normalised) {
  // Leaves before the buffer is moved, as a frame without rows has no lowest row.
  if (height <= 0) return;
  MakePositive(buffer, pitch, height);
  // Every row gets the same colour, so walking bottom-up frames from the lowest address changes
  // nothing in the picture. The offset is computed in pointer width, so a large frame cannot
  // overflow an int.
  for (int y = 0; y < height; ++y)
    line(At(buffer, static_cast<std::ptrdiff_t>(y) * pitch), 0, width, red, green, blue, alpha,
         normalised);
}

void IpFrame_Lut_Master(IpScanLutFn line, void* dst, int dstPitch, const void* src, int srcPitch,
                        int width, int height, const void* t0, const void* t1, const void* t2,
                        const void* t3) {
  IpInitialize();  // the unity tables the alpha channel is looked up in
  // Tables go through in the order given, which must be the component order of the line kernel.
  ip_detail::WalkGiven(
      dst, dstPitch, src, srcPitch, height,
      [&](std::uint8_t* d, const std::uint8_t* s) { line(d, s, width, t0, t1, t2, t3); });
}

// Pointer and pitch change together and must be used as a pair afterwards; a positive pitch leaves
// both alone.
void IpFrame_Swap_MakePitchPositive(void*& buffer, int& pitch, int height) {
  MakePositive(buffer, pitch, height);
}
void IpFrame_Swap_MakePitchPositive(const void*& buffer, int& pitch, int height) {
  MakePositive(buffer, pitch, height);
}

// clang-format off
const void* IpScan_Black_Char4() { IpInitialize(); return g_blackScanChar4; }
// Each getter initialises first, so a line is filled before its address is handed out.
const void* IpScan_Black_Short4() { IpInitialize(); return g_blackScanShort4; }
const void* IpScan_Black_Float4() { IpInitialize(); return g_blackScanFloat4; }
const void* IpScan_Black_YUYV8() { IpInitialize(); return g_blackScanYUYV8; }
const void* IpScan_Black_UYVY8() { IpInitialize(); return g_blackScanUYVY8; }
const void* IpScan_Black_v210() { IpInitialize(); return g_blackScanV210; }
// clang-format on

int IpScan_Pitch_Char4(int width) { return 4 * width; }
// The answer is in bytes, while the v210 function below answers in 32-bit words: 1920 pixels give
// 15360 here and 1280 there.
int IpScan_Pitch_Short4(int width) { return 8 * width; }
int IpScan_Pitch_Float4(int width) { return 16 * width; }
int IpScan_Pitch_YUYV8(int width) { return 2 * width; }
int IpScan_Pitch_UYVY8(int width) { return 2 * width; }
// The words a v210 line's pixels take: whole groups of six pixels in four
// words, the last group counted even when partly used.
int IpScan_Pitch_v210(int width) { return width > 0 ? (width + 5) / 6 * 4 : 0; }

void IpScan_Swap(void* first, void* second, int byteCount) {
  auto* a = static_cast<std::uint8_t*>(first);
  auto* b = static_cast<std::uint8_t*>(second);
  // A remainder is not exchanged: 10 bytes make two words, and the last two bytes stay in place.
  const int words = byteCount / 4;
  for (int i = 0; i < words; ++i) {
    const std::uint32_t x = ip_detail::Load32(a + 4 * i);
    ip_detail::Store32(a + 4 * i, ip_detail::Load32(b + 4 * i));
    ip_detail::Store32(b + 4 * i, x);
  }
}

int IpScan_Capable(std::uint32_t, std::uint32_t) { return 0; }

// The three dummies leave the destination as it was, and a table row naming one can be called
// without a null test.
void IpPlane_Dummy(void*, int, const void*, int, const void*, int, const void*, int, int, int) {}
void IpScan_Transform_Dummy(void*, const void*, int, int, int, int) {}
void IpFrame_Transform_Dummy(const IpTransformArg&) {}
