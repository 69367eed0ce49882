#pragma once
// Kernels that paint or rearrange a picture in place or between two frames
// of one layout: vertical flip, the frame transform (crop, position and
// vertical flip), black lines, solid fills, LUTs and the test pattern.
#include <cstdint>

#include "frame/ip_kernels.h"

// Exchanges row k with row height - 1 - k (the whole pitch of each); a
// negative pitch exchanges nothing.
void IpFrame_Flip(void* buffer, int pitch, int height);

// ---- Frame transforms and their line kernels -------------------------------
// Line transform: destination pixels [first, end) come from the source row
// starting at srcStart; the rest of the destination width is black.
void IpScan_Transform_Char4(void* dst, const void* src, int dstWidth, int first, int end,
                            int srcStart);
void IpScan_Transform_Short4(void* dst, const void* src, int dstWidth, int first, int end,
                             int srcStart);
void IpScan_Transform_Float4(void* dst, const void* src, int dstWidth, int first, int end,
                             int srcStart);
void IpScan_Transform_UYVY8(void* dst, const void* src, int dstWidth, int first, int end,
                            int srcStart);
void IpScan_Transform_YUYV8(void* dst, const void* src, int dstWidth, int first, int end,
                            int srcStart);
void IpScan_Transform_v210(void* dst, const void* src, int dstWidth, int first, int end,
                           int srcStart);
// The 4:2:2 line transform with the black pixel-pair word as an argument.
void IpScan_Transform_422_8(void* dst, const void* src, int dstWidth, int first, int end,
                            int srcStart, std::uint32_t blackWord);

void IpFrame_Transform_Char4(const IpTransformArg& arg);
void IpFrame_Transform_Short4(const IpTransformArg& arg);
void IpFrame_Transform_Float4(const IpTransformArg& arg);
void IpFrame_Transform_UYVY8(const IpTransformArg& arg);
void IpFrame_Transform_YUYV8(const IpTransformArg& arg);
void IpFrame_Transform_v210(const IpTransformArg& arg);

// ---- Black lines: (line, first pixel, count) -------------------------------
// RGB layouts are zero; the Y'CbCr ones video black (one word per pixel
// pair; whole v210 groups).
void IpScan_Black_BGRA8(void* line, int first, int count);
void IpScan_Black_RGBA8(void* line, int first, int count);
void IpScan_Black_ARGB8(void* line, int first, int count);
void IpScan_Black_RGB10(void* line, int first, int count);
void IpScan_Black_DpxLe(void* line, int first, int count);
void IpScan_Black_DpxBe(void* line, int first, int count);
void IpScan_Black_BGRA16(void* line, int first, int count);
void IpScan_Black_ARGB16(void* line, int first, int count);
void IpScan_Black_RGBA16(void* line, int first, int count);
void IpScan_Black_BGRA32Float(void* line, int first, int count);
void IpScan_Black_UYVY8(void* line, int first, int count);
void IpScan_Black_YUYV8(void* line, int first, int count);
void IpScan_Black_v210(void* line, int first, int count);

// ---- Fills -------------------------------------------------------------------
// Line fill: (line, first, count, red, green, blue, alpha, normalised);
// frame fill: (buffer, pitch, width, height, red, green, blue, alpha,
// normalised), the fill master over the line fill. Normalised components are
// 0..1; otherwise they are code values (the 4:2:2 fills divide them by 256).
#define QOR_DECLARE_FILL(layout)                                                                  \
  void IpScan_Fill_##layout(void* line, int first, int count, float red, float green, float blue, \
                            float alpha, bool normalised);                                        \
  void IpFrame_Fill_##layout(void* buffer, int pitch, int width, int height, float red,           \
                             float green, float blue, float alpha, bool normalised);
QOR_DECLARE_FILL(BGRA8)
QOR_DECLARE_FILL(RGBA8)
QOR_DECLARE_FILL(ARGB8)
QOR_DECLARE_FILL(BGRA16)
QOR_DECLARE_FILL(RGBA16)
QOR_DECLARE_FILL(ARGB16)
QOR_DECLARE_FILL(BGRA32Float)
QOR_DECLARE_FILL(RGB10)
QOR_DECLARE_FILL(DpxLe)
QOR_DECLARE_FILL(DpxBe)
// Video levels (BT.601): RGB (0, 0, 0) gives Y 16, chroma 128; white Y 235.
QOR_DECLARE_FILL(UYVY8)
QOR_DECLARE_FILL(YUYV8)
// Always video black, whatever the colour.
QOR_DECLARE_FILL(v210)
#undef QOR_DECLARE_FILL

// ---- LUTs ----------------------------------------------------------------------
// Byte k of every pixel through table k (256 entries).
void IpScan_Lut_8(void* dst, const void* src, int width, const void* t0, const void* t1,
                  const void* t2, const void* t3);
// 16-bit components through 1024-entry tables on their top 10 bits.
void IpScan_Lut_16(void* dst, const void* src, int width, const void* t0, const void* t1,
                   const void* t2, const void* t3);
// Float components (0..1) through 1024-entry tables, result / 1023.
void IpScan_Lut_Float(void* dst, const void* src, int width, const void* t0, const void* t1,
                      const void* t2, const void* t3);
// Frame LUTs: (dst, dstPitch, src, srcPitch, width, height, red, green,
// blue); source and destination may be one buffer.
void IpFrame_Lut_RGBA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                       int height, const void* red, const void* green, const void* blue);
void IpFrame_Lut_BGRA8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                       int height, const void* red, const void* green, const void* blue);
void IpFrame_Lut_ARGB8(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                       int height, const void* red, const void* green, const void* blue);
void IpFrame_Lut_BGRA16(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                        int height, const void* red, const void* green, const void* blue);
void IpFrame_Lut_ARGB16(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                        int height, const void* red, const void* green, const void* blue);
void IpFrame_Lut_BGRAFloat(void* dst, int dstPitch, const void* src, int srcPitch, int width,
                           int height, const void* red, const void* green, const void* blue);

// ---- Test pattern: (buffer, pitch, width, height, unused) -------------------
// Rows 0, 1, height / 2, height - 2 and height - 1 whole, the first and last
// pixel (pixel pair for 4:2:2) of every other row.
void IpFrame_Test_BGRA8(void* buffer, int pitch, int width, int height, int unused);
void IpFrame_Test_RGB10(void* buffer, int pitch, int width, int height, int unused);
void IpFrame_Test_DpxLe(void* buffer, int pitch, int width, int height, int unused);
void IpFrame_Test_DpxBe(void* buffer, int pitch, int width, int height, int unused);
void IpFrame_Test_UYVY8(void* buffer, int pitch, int width, int height, int unused);
void IpFrame_Test_YUYV8(void* buffer, int pitch, int width, int height, int unused);
// These two write nothing.
void IpFrame_Test_v210(void* buffer, int pitch, int width, int height, int unused);
void IpFrame_Test_BGRA16(void* buffer, int pitch, int width, int height, int unused);
// The same pattern in a 32-bit foreground; with fillBackground, the pixels
// the pattern leaves get the background value.
void IpFrame_Test_Long_Mono(void* buffer, int pitch, int width, int height, int unused,
                            std::uint32_t foreground, std::uint32_t background,
                            bool fillBackground);
