// Whole-frame conversion between pixel-format codes, one destination line at
// a time, with nearest-line/nearest-pixel scaling that keeps the aspect ratio,
// letterboxing with a fill colour and a vertical flip on reading; plus the
// small whole-frame utilities that sit beside it (flips, field shifts).
//
// Families converted in every direction: 8-bit 4:2:2 Y'CbCr ('2vuy' order
// and 'yuy2' order, the DV working codes), 10-bit 4:2:2 ('v210'/'v219'
// packing and the DPX '10yb' packing) and the RGB layouts of
// pn_pixel_layout.h. Y'CbCr <-> RGB uses a PnYUVMatrix.
//
// Where things live in this layer: pixel-format codes in
// pixel_format_codes.h; which kernel turns one layout into another, and the
// bytes a row of a layout takes, in pixel_format_tables.h; RGB layouts in
// pn_pixel_layout.h; the
// line converters behind this file in pn_convert_rows.h, and the fast
// whole-frame paths in pn_fast_convert.h; the vectorised kernels (scale,
// colour, paint, copy) in ip_kernels*.h behind ip_dispatch.h; audio sample
// conversion in pn_audio_convert.h and audio_sample_convert.h; the DV and
// optional codec wrappers in codec_dv.h and dynamic_cineform.h.
//
// Adding a pixel format: its code in pixel_format_codes.h, its rows in
// pixel_format_tables.cpp, and its line readers and writers beside those
// of its family in pn_convert_rows.cpp.
#pragma once

#include <cstdint>

#include "foundation/pn_err.h"
#include "frame/pn_yuv_matrix.h"

// Letterbox colour: an 'rgba' pixel, bytes R, G, B, A in memory.
using PnFillPixel = uint32_t;

constexpr PnFillPixel PnMakeFillPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

class PnImageConvert {
 public:
  PnImageConvert() = default;
  virtual ~PnImageConvert() = default;

  // Converts a frame. Pitches are in bytes and may be negative (rows bottom
  // to top in memory). keepAspect fits the picture into the destination with
  // its aspect ratio kept (bands above and below, or columns left and right,
  // take `fill` when one is given); without it a differently sized picture is
  // centred, cropped or padded. flip reads the source bottom line first.
  // The matrix, when given, is filled for the source code (its type chooses
  // the coefficients) and remembered; without one the last matrix is reused,
  // or Rec. 601 video range up to 576 lines and Rec. 709 above.
  // Results: 0; kPnErrInvalidParameter for null buffers, empty sizes, a
  // pitch too small for its width or a matrix of unknown type;
  // kPnErrUnsupportedRequest for a pair of codes that cannot convert;
  // kPnErrParameterNotSupported for a code known by size only. On failure
  // nothing is written.
  virtual int Convert(const uint8_t* src, int srcWidth, int srcHeight, uint32_t srcCode,
                      int srcPitch, uint8_t* dst, int dstWidth, int dstHeight, uint32_t dstCode,
                      int dstPitch, uint8_t keepAspect, PnYUVMatrix* matrix, uint8_t flip,
                      const PnFillPixel* fill);

  // Convert into 8-bit 4:2:2 rows that hold whole pixel pairs, as files
  // store them (the converter's own rows of an odd width end in half a
  // pair): a row of an odd width ends in a pair whose second pixel repeats
  // the first, with that pixel's own Cr. dstPitch must hold the whole
  // pairs (kPnErrInvalidParameter otherwise, nothing written). Any other
  // destination converts as Convert does.
  int ConvertWholePairs(const uint8_t* src, int srcWidth, int srcHeight, uint32_t srcCode,
                        int srcPitch, uint8_t* dst, int dstWidth, int dstHeight, uint32_t dstCode,
                        int dstPitch, uint8_t keepAspect, PnYUVMatrix* matrix, uint8_t flip,
                        const PnFillPixel* fill);

  // Converts one line of srcWidth pixels into dstWidth pixels with the
  // converter's current matrix. After a Convert that narrowed the picture,
  // a keepAspect line narrower than that Convert's width is centred in it.
  virtual int ConvertLine(const uint8_t* src, int srcWidth, uint32_t srcCode, int srcPitch,
                          uint8_t* dst, int dstWidth, uint32_t dstCode, int dstPitch,
                          uint8_t keepAspect, const PnFillPixel* fill);

  // One pair of 4:2:2 pixels. For the 10-bit packings `pixel` is the pair's
  // group (pair / 3 * 16 bytes into the line) plus (pair % 3) * 4 bytes and
  // phase is pair % 3. 2 for a code outside the 4:2:2 families.
  virtual int UnpackYUVPixel(uint32_t code, const uint8_t* pixel, int& y0, int& cb, int& cr,
                             int& y1, int phase);
  // One RGB pixel with the code's range (max is full intensity, min black);
  // 2 for a code whose layout is unknown.
  virtual int UnpackRGBPixel(uint32_t code, const uint8_t* pixel, int& r, int& g, int& b, int& a,
                             int& max, int& min);
  // Stores one pixel whose components run from min to max, rescaled to the
  // code's own range; 2 for a code whose layout is unknown.
  virtual int PackRGBPixel(uint32_t code, uint8_t* pixel, int r, int g, int b, int a, int max,
                           int min);

  // Swaps rows top to bottom in place; -2 (frame untouched) without memory.
  virtual int Flip(uint8_t* frame, int width, int height, int pitch);
  virtual int Flip(uint8_t* frame, int width, int height, int pitch, int bytesPerPixel);
  // Packs the even lines (the first field) into the top half, in place.
  virtual int FlipEHalf(uint8_t* frame, int width, int height, int pitch, int extra);
  // Planar 4:2:0 to 'vuyp' (Cr, Cb, Y, 255), written bottom row first.
  // An odd width completes its last pixel alone.
  virtual int Convert420To4444(const char* planeY, long pitchY, const char* planeCb, long pitchCb,
                               const char* planeCr, long pitchCr, char* dst, long dstPitch,
                               int width, int height, PnYUVMatrix* matrix, bool flag);
  // Rescales r, g, b and a from 0..fromMax to 0..toMax unless both pairs
  // of the arguments are equal.
  virtual int NormalizeRGB(int& r, int& g, int& b, int& a, int fromMax, int fromOther, int toMax,
                           int toOther);

  // With true, every line is converted by the plain per-pixel rows instead
  // of the vectorised ones; both write the same bytes, and the tests hold
  // the one against the other.
  void SetReferenceRows(bool on) { referenceRows_ = on; }

  int QueryDestinationWidth() const { return dstWidth_; }
  int QueryDestinationHeight() const { return dstHeight_; }
  const PnYUVMatrix& QueryMatrix() const { return matrix_; }

 private:
  void PrepareMatrix(PnYUVMatrix* matrix, uint32_t srcCode, int yuvHeight);

  int dstWidth_ = 0;
  int dstHeight_ = 0;
  PnYUVMatrix matrix_{};
  bool haveMatrix_ = false;
  bool referenceRows_ = false;
};

// Moves the picture by one line to exchange the field order: with down every
// row takes the row above it (row 0 keeps its contents), else the row below
// it (the last row keeps its contents). width and code are not used.
PnErr ReverseFields(uint8_t* frame, int width, int height, uint32_t code, int pitch, bool down);
