// The pixel formats the stand-in host renders its pictures in, with the
// byte layout of each. Pictures of any other code can still be made (with
// explicit row bytes); the host just cannot draw into them.
#pragma once

#include <cstdint>

namespace host {

enum class PixelLayout {
  kBGRA8,    // bytes B, G, R, A
  kARGB8,    // bytes A, R, G, B
  kBGRX8,    // bytes B, G, R, 255
  kBGRA16,   // u16 B, G, R, A; white is 32768
  kARGB16,   // u16 A, R, G, B; white is 32768
  kBGRX32f,  // float B, G, R, 1
  kVUYA8,    // bytes V, U, Y, A (4:4:4, studio range)
  kUYVY8,    // 4:2:2, bytes U, Y0, V, Y1 (studio range)
  kYUY2_8,   // 4:2:2, bytes Y0, U, Y1, V (studio range)
  kV210,     // 10-bit 4:2:2, six pixels in four little-endian words
  kYV12,     // 4:2:0 planar: Y, then V, then U planes
};

struct HostPixelFormat {
  uint32_t code;  // pixel-format code (memory order)
  const char* name;
  PixelLayout layout;
  // The host keeps pictures of this format bottom row first (negative row
  // bytes) unless told otherwise; its RGB formats, as on the real host.
  bool bottomUp;
};

// The format's description, null when the host cannot render it.
const HostPixelFormat* FindHostPixelFormat(uint32_t code);
// All formats the host renders, and their count.
const HostPixelFormat* HostPixelFormats(int* count);
// Bytes of one row of the first plane at a width (v210 rows are whole
// 128-byte blocks of 48 pixels); 0 for an unknown format.
int32_t HostRowBytes(uint32_t code, int32_t width);
// Total bytes of a picture with |rowBytes| per row of the first plane
// (planar formats add their chroma planes).
int64_t HostPictureBytes(uint32_t code, int32_t height, int32_t rowBytes);
// Whether Y'CbCr pictures of this height use the HD (BT.709) matrix rather
// than the SD (BT.601) one.
inline bool HostUsesHdMatrix(int32_t height) { return height >= 720; }

}  // namespace host
