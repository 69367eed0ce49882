// Whole-frame utilities of the image converter. They work on raw rows and
// know nothing of the pixel layout.
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <new>

#include "frame/pn_image_convert.h"

namespace {
// The index is widened before the multiplication, so a large frame's offset is not formed in int;
// a negative pitch steps towards lower addresses from row 0.
inline uint8_t* Row(uint8_t* frame, int pitch, int i) { return frame + ptrdiff_t(i) * pitch; }
}  // namespace

// Shifts the picture by one row, and the row at the open end keeps its content: rows A B C become
// A A B with down set, B C C without.
PnErr ReverseFields(uint8_t* frame, int width, int height, uint32_t code, int pitch, bool down) {
  (void)width, (void)code;
  if (!frame) return kPnErrInvalidParameter;
  // The full stride is moved, padding included, so the last row too must have that many bytes.
  const size_t bytes = size_t(std::abs(pitch));
  // Each row is read before it is overwritten.
  if (down)
    for (int i = height - 1; i >= 1; --i)
      std::memcpy(Row(frame, pitch, i), Row(frame, pitch, i - 1), bytes);
  else
    for (int i = 0; i + 1 < height; ++i)
      std::memcpy(Row(frame, pitch, i), Row(frame, pitch, i + 1), bytes);
  return kPnErrSuccess;
}

// Swaps rows from the outside in through one scratch row; with 5 rows, 0 and 4 then 1 and 3 change
// places and row 2 stays.
int PnImageConvert::Flip(uint8_t* frame, int width, int height, int pitch) {
  (void)width;
  if (!frame) return kPnErrInvalidParameter;
  if (height < 2) return kPnErrSuccess;
  const size_t bytes = size_t(std::abs(pitch));
  uint8_t* row = new (std::nothrow) uint8_t[bytes];
  // Fails before a row has been touched.
  if (!row) return kPnErrFailure;
  for (int i = 0; i < height / 2; ++i) {
    uint8_t* a = Row(frame, pitch, i);
    uint8_t* b = Row(frame, pitch, height - 1 - i);
    std::memcpy(row, a, bytes);
    std::memcpy(a, b, bytes);
    std::memcpy(b, row, bytes);
  }
  delete[] row;
  return kPnErrSuccess;
}

int PnImageConvert::Flip(uint8_t* frame, int width, int height, int pitch, int bytesPerPixel) {
  (void)bytesPerPixel;
  return Flip(frame, width, height, pitch);
}

// Gathers the even rows at the top: with 5 rows, 2 goes to 1 and 4 to 2, while rows 3 and 4 keep
// their content. Ascending k matters, as source row 2k then lies beyond the rows already written.
int PnImageConvert::FlipEHalf(uint8_t* frame, int width, int height, int pitch, int extra) {
  (void)width, (void)extra;
  if (!frame) return kPnErrInvalidParameter;
  const size_t bytes = size_t(std::abs(pitch));
  for (int k = 1; k <= (height - 1) / 2; ++k)
    std::memcpy(Row(frame, pitch, k), Row(frame, pitch, 2 * k), bytes);
  return kPnErrSuccess;
}

int PnImageConvert::Convert420To4444(const char* planeY, long pitchY, const char* planeCb,
                                     long pitchCb, const char* planeCr, long pitchCr, char* dst,
                                     long dstPitch, int width, int height, PnYUVMatrix* matrix,
                                     bool flag) {
  (void)matrix, (void)flag;
  if (!planeY || !planeCb || !planeCr || !dst) return kPnErrInvalidParameter;
  for (int r = 0; r < height; ++r) {
    const uint8_t* y = reinterpret_cast<const uint8_t*>(planeY + r * pitchY);
    // Two rows share one chroma row, so an odd height of 5 reads chroma rows 0 to 2.
    const uint8_t* cb = reinterpret_cast<const uint8_t*>(planeCb + (r / 2) * pitchCb);
    const uint8_t* cr = reinterpret_cast<const uint8_t*>(planeCr + (r / 2) * pitchCr);
    // Written bottom row first.
    uint8_t* out = reinterpret_cast<uint8_t*>(dst + (height - 1 - r) * dstPitch);
    for (int x = 0; x < width; ++x, out += 4)
      out[0] = cr[x / 2], out[1] = cb[x / 2], out[2] = y[x], out[3] = 255;
  }
  return kPnErrSuccess;
}

int PnImageConvert::NormalizeRGB(int& r, int& g, int& b, int& a, int fromMax, int fromOther,
                                 int toMax, int toOther) {
  if (fromMax == toMax && fromOther == toOther) return kPnErrSuccess;
  // Guards the division below; identical ranges have already returned success, whatever their
  // maximum.
  if (fromMax <= 0) return kPnErrInvalidParameter;
  for (int* v : {&r, &g, &b, &a}) {
    // Adding 0.5 before truncation rounds to nearest: 128 of 255 taken to 1023 gives 513.5 and
    // becomes 514.
    const int scaled = int(float(*v) / float(fromMax) * float(toMax) + 0.5);
    *v = scaled < toMax ? scaled : toMax;
  }
  return kPnErrSuccess;
}
