#pragma once
// The two tables through which the frame object picks its kernels for a
// card frame-buffer format: QorIpTable (transform, test pattern and fills)
// and QorToRgbaTable (the preview scaler into the host's BGRA8 view). Both
// are searched from the first row; a format no row holds has no kernel and
// the caller skips the operation.
#include <cstdint>

#include "frame/ip_kernels.h"

struct QorIpTableEntry {
  std::uint32_t format;  // QMX2FrameBufferFormat
  IpFrameTransformFn transform;
  IpFrameTestFn test;
  IpScanFillFn lineFill;
  IpFrameFillFn frameFill;
};

struct QorToRgbaTableEntry {
  std::uint32_t format;  // QMX2FrameBufferFormat
  IpFrameScaleFn scale;
};

inline constexpr int kQorIpTableRows = 7;
inline constexpr int kQorToRgbaTableRows = 7;
extern const QorIpTableEntry QorIpTable[kQorIpTableRows];
extern const QorToRgbaTableEntry QorToRgbaTable[kQorToRgbaTableRows];

// The first row for a card format, or null when there is none.
const QorIpTableEntry* QorIpTableFind(std::uint32_t format);
// The preview scaler for a card format, or null when there is none.
IpFrameScaleFn QorToRgbaTableFind(std::uint32_t format);
