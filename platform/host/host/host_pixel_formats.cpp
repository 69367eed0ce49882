/*
 * Describes the drawable pixel formats in one fixed table and derives picture sizes from it. Both
 * size functions look the code up and go by its layout, so codes that share a layout share their
 * arithmetic. The pointers handed out lead into the static table and stay valid for the whole run.
 */
#include "host/host_pixel_formats.h"

#include <cstdlib>
#include <iterator>

#include "host/four_cc.h"

namespace host {

namespace {

// A new entry with an existing layout needs nothing more here; a new layout also needs a case in
// HostRowBytes, which otherwise answers 0.
const HostPixelFormat kFormats[] = {
    {PixelCode("bgra"), "8-bit BGRA", PixelLayout::kBGRA8, true},
    {PixelCode("argb"), "8-bit ARGB", PixelLayout::kARGB8, true},
    {PixelCode("bgrx"), "8-bit BGRX", PixelLayout::kBGRX8, true},
    {PixelCode("Bgra"), "16-bit BGRA", PixelLayout::kBGRA16, true},
    {PixelCode("Argb"), "16-bit ARGB", PixelLayout::kARGB16, true},
    {PixelCode("BGrx"), "32-bit float BGRX", PixelLayout::kBGRX32f, true},
    {PixelCode("vuya"), "8-bit VUYA 4:4:4", PixelLayout::kVUYA8, false},
    {PixelCode("uyvy"), "8-bit UYVY 4:2:2", PixelLayout::kUYVY8, false},
    // The 4:2:2 layouts a player asks for by these names too ('uyv7' for
    // HD pictures, 'yuy3' for a stereoscopic sequence's second view); the
    // host draws them as it draws 'uyvy' and 'yuy2'.
    {PixelCode("uyv7"), "8-bit UYVY 4:2:2 709", PixelLayout::kUYVY8, false},
    {PixelCode("yuy2"), "8-bit YUY2 4:2:2", PixelLayout::kYUY2_8, false},
    {PixelCode("yuy3"), "8-bit YUY2 4:2:2, second view", PixelLayout::kYUY2_8, false},
    {PixelCode("v210"), "10-bit v210 4:2:2", PixelLayout::kV210, false},
    {PixelCode("yv12"), "8-bit YV12 4:2:0 planar", PixelLayout::kYV12, false},
};

}  // namespace

const HostPixelFormat* FindHostPixelFormat(uint32_t code) {
  for (const auto& f : kFormats) {
    if (f.code == code) return &f;
  }
  return nullptr;
}

const HostPixelFormat* HostPixelFormats(int* count) {
  if (count) *count = int(std::size(kFormats));
  return kFormats;
}

int32_t HostRowBytes(uint32_t code, int32_t width) {
  const HostPixelFormat* f = FindHostPixelFormat(code);
  if (!f || width <= 0) return 0;
  switch (f->layout) {
    case PixelLayout::kBGRA8:
    case PixelLayout::kARGB8:
    case PixelLayout::kBGRX8:
    case PixelLayout::kVUYA8: return 4 * width;
    case PixelLayout::kBGRA16:
    case PixelLayout::kARGB16: return 8 * width;
    case PixelLayout::kBGRX32f: return 16 * width;
    case PixelLayout::kUYVY8:
    // Two pixels share four bytes, so an odd width is rounded up to a pair: width 5 counts as 6
    // and takes 12 bytes.
    case PixelLayout::kYUY2_8: return 2 * ((width + 1) / 2 * 2);
    // Rounds up to whole blocks: width 50 gives 97 / 48 = 2 blocks, 256 bytes.
    case PixelLayout::kV210: return (width + 47) / 48 * 128;
    case PixelLayout::kYV12: return width;
  }
  return 0;
}

int64_t HostPictureBytes(uint32_t code, int32_t height, int32_t rowBytes) {
  // Row bytes are negative for bottom-up pictures, hence the absolute value; the product is taken
  // in 64 bits so that large pictures do not overflow.
  const int64_t plane0 = int64_t(std::abs(rowBytes)) * height;
  const HostPixelFormat* f = FindHostPixelFormat(code);
  if (f && f->layout == PixelLayout::kYV12) {
    const int64_t chromaRow = (std::abs(rowBytes) + 1) / 2;
    // Both chroma planes halve width and height, rounding up: 5 row bytes by 3 rows give 15 + 2 *
    // 3 * 2 = 27.
    return plane0 + 2 * chromaRow * ((height + 1) / 2);
  }
  return plane0;
}

}  // namespace host
