#pragma once
// Pixel kernels: what every kernel shares. Kernels are plain functions over
// raw pointers; a frame is (pointer to its first display row, signed pitch in
// bytes, width, height), and a negative pitch describes a bottom-to-top frame.
// Line kernels are named IpScan_, frame kernels IpFrame_, planar ones
// IpPlanar_. Layout names spell the components in memory order.
#include <atomic>
#include <cstdint>

// ---- Kernel shapes --------------------------------------------------------
using IpScanCopyFn = void (*)(void* dst, int dstPitch, const void* src, int srcPitch, int width);
using IpFrameCopyFn = void (*)(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                               int height);
using IpPlanarCopyFn = void (*)(void* dst, int dstPitch, const void* luma, int lumaPitch,
                                const void* chroma1, int chroma1Pitch, const void* chroma2,
                                int chroma2Pitch, int width, int height);
using IpScanFillFn = void (*)(void* line, int first, int count, float red, float green, float blue,
                              float alpha, bool normalised);
using IpFrameFillFn = void (*)(void* buffer, int pitch, int width, int height, float red,
                               float green, float blue, float alpha, bool normalised);
using IpScanBlackFn = void (*)(void* line, int first, int count);
using IpScanTransformFn = void (*)(void* dst, const void* src, int dstWidth, int first, int end,
                                   int srcStart);
struct IpTransformArg;
using IpFrameTransformFn = void (*)(const IpTransformArg& arg);
using IpFrameTestFn = void (*)(void* buffer, int pitch, int width, int height, int unused);
using IpFrameScaleFn = void (*)(void* dst, int dstPitch, int dstWidth, int dstHeight,
                                const void* src, int srcPitch, int srcWidth, int srcHeight);
// Line LUT: one table per component in memory order (8-bit tables of 256
// bytes, or 16-bit tables of 1024 entries, as the kernel says).
using IpScanLutFn = void (*)(void* dst, const void* src, int width, const void* t0, const void* t1,
                             const void* t2, const void* t3);
using IpFrameLutFn = void (*)(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                              int height, const void* red, const void* green, const void* blue);

// Argument record of the frame transforms: crop, position and vertical flip.
struct IpTransformArg {
  void* dst = nullptr;
  std::int32_t dstPitch = 0;
  std::int32_t dstWidth = 0;
  std::int32_t dstHeight = 0;
  const void* src = nullptr;
  std::int32_t srcPitch = 0;
  std::int32_t srcWidth = 0;
  std::int32_t srcHeight = 0;
  float hOffset = 0;
  float vOffset = 0;
  float leftCrop = 0;
  float topCrop = 0;
  float rightCrop = 0;
  float bottomCrop = 0;
  bool flipVertical = false;
  bool inPixels = false;       // false: the six values are percentages of the source size
  bool oneLineOffset = false;  // every destination row comes from one source row further down
};

// ---- Process-wide state ---------------------------------------------------
// The flip switch: when set, a negative pitch on one side of a copy flips the
// picture. Nothing in the system sets it.
extern std::atomic<bool> gbHonorFlip;

// Range tables between full-range (0..255) and studio-range (16..235) RGB,
// built once on first use.
extern std::atomic<bool> gRgbTableInitialized;
extern std::uint8_t g_rgb16To235_To_rgb0To255[256];
extern std::uint8_t g_rgb0To255_To_rgb16To235[256];

// Identity tables for the alpha channel of the LUT kernels.
extern std::uint8_t unityLut8[256];
extern std::uint16_t unityLut10[1024];

// Video black: luma 16 / 64, chroma 128 / 512 (8-bit / 10-bit).
extern std::uint32_t g_blackYUYV8;  // bytes 16, 128, 16, 128
extern std::uint32_t g_blackUYVY8;  // bytes 128, 16, 128, 16
extern std::uint32_t g_blackY10;
extern std::uint32_t g_blackU10;
extern std::uint32_t g_blackV10;
extern std::uint64_t g_blackV210Even;  // words 0 and 1 of a black v210 group
extern std::uint64_t g_blackV210Odd;   // words 2 and 3

// Length of the prepared black lines. Kernels that produce black never read
// past the caller's width from them, so wider frames are still safe.
inline constexpr int kIpBlackScanPixels = 8192;
inline constexpr int kIpBlackScanV210Groups = kIpBlackScanPixels / 6;

// ---- Start-up and utilities -----------------------------------------------
// Fills the unity tables, black words and black lines (once per process;
// later calls change nothing).
void IpInitialize();
void IpFinalize();
void IpSetFlip(bool honor);
// Builds the two range tables once.
void IpInitializeRgbTable();

void IpFrame_Copy_Master(IpScanCopyFn line, void* dst, int dstPitch, const void* src, int srcPitch,
                         int width, int height);
void IpFrame_Fill_Master(IpScanFillFn line, void* buffer, int pitch, int width, int height,
                         float red, float green, float blue, float alpha, bool normalised);
void IpFrame_Lut_Master(IpScanLutFn line, void* dst, int dstPitch, const void* src, int srcPitch,
                        int width, int height, const void* t0, const void* t1, const void* t2,
                        const void* t3);
void IpFrame_Transform_Master(IpScanTransformFn line, IpScanBlackFn black,
                              const IpTransformArg& arg);

// If pitch is negative, moves buffer back to the lowest row and makes the
// pitch positive.
void IpFrame_Swap_MakePitchPositive(void*& buffer, int& pitch, int height);
void IpFrame_Swap_MakePitchPositive(const void*& buffer, int& pitch, int height);

// Addresses of the prepared black lines.
const void* IpScan_Black_Char4();
const void* IpScan_Black_Short4();
const void* IpScan_Black_Float4();
const void* IpScan_Black_YUYV8();
const void* IpScan_Black_UYVY8();
const void* IpScan_Black_v210();

// Bytes per line of each layout (v210: the 32-bit words the pixels fill).
int IpScan_Pitch_Char4(int width);
int IpScan_Pitch_Short4(int width);
int IpScan_Pitch_Float4(int width);
int IpScan_Pitch_YUYV8(int width);
int IpScan_Pitch_UYVY8(int width);
int IpScan_Pitch_v210(int width);

// Exchanges byteCount / 4 32-bit words between two buffers.
void IpScan_Swap(void* first, void* second, int byteCount);
// No kernel pair is reported as directly capable.
int IpScan_Capable(std::uint32_t from, std::uint32_t to);

// Placeholders named by the tables.
void IpPlane_Dummy(void* dst, int dstPitch, const void* luma, int lumaPitch, const void* chroma1,
                   int chroma1Pitch, const void* chroma2, int chroma2Pitch, int width, int height);
void IpScan_Transform_Dummy(void* dst, const void* src, int dstWidth, int first, int end,
                            int srcStart);
void IpFrame_Transform_Dummy(const IpTransformArg& arg);
