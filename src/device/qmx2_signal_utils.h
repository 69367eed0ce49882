// Free functions that reason about video signals and card frame memory
// without a card: 10-bit 4:2:2 line packing, black, white and flat lines,
// whole-frame fills, the frame layout of a standard and pixel format, and the
// conversions between video formats, standards, rates and frame geometries.
// None of them keeps state or touches a card.
#pragma once

#include <cstdint>

#include "device/qmx2_enums.h"
#include "device/qmx2_pixels.h"

// ---------------------------------------------------------------------------
// 10-bit 4:2:2 lines
//
// A line of P pixels is 2 x P samples Cb, Y, Cr, Y, ... (values 0-1023).
// Packed (v210 order) each little-endian 32-bit word holds three samples in
// bits 0-9, 10-19 and 20-29; twelve samples (six pixels) fill four words.

// Unpacks ceil(2P / 3) words into three samples each: `samples` must hold
// 3 x ceil(2P / 3) values (up to two past the line's 2P).
void UnPackLineData(const uint32_t* words, uint16_t* samples, uint32_t pixels);

// Packs ceil(2P / 12) groups of twelve samples into four words each:
// `samples` must hold 12 x ceil(2P / 12) values and `words` 4 x ceil(2P / 12).
// Each sample is taken to its low ten bits.
void PackLineData(const uint16_t* samples, uint32_t* words, uint32_t pixels);

// Turns a packed line in place into big-endian DPX 10-bit order: each word
// shifted left by two (the padding bits at the bottom), then byte-reversed.
void RePackLineDataForYCbCrDPX(uint32_t* words, uint32_t count);

// One RGB pixel from each DPX word: red bits 22-31, green 12-21, blue 2-11.
// With `bigEndian` each word is byte-reversed first. Alpha is left alone.
void UnPack10BitDPXtoRGBAlpha10BitPixel(RGBAlpha10BitPixel* out, const uint32_t* words,
                                        uint32_t count, bool bigEndian);

// The middle component (bits 12-21) of each DPX word, for the film-transfer
// decoder; the first form byte-reverses each word first.
void UnPack10BitDPXtoForRP215withEndianSwap(uint16_t* out, const uint32_t* words, uint32_t count);
void UnPack10BitDPXtoForRP215(uint16_t* out, const uint32_t* words, uint32_t count);

// Sets to black (Y 64, Cb/Cr 512) the components whose mask bit is clear:
// bit 0 luma, bit 1 Cb, bit 2 Cr. A mask of 7 or more changes nothing.
void MaskYCbCrLine(uint16_t* samples, uint16_t signalMask, uint32_t pixels);

// ---------------------------------------------------------------------------
// Line makers: 2 x `pixels` samples (or bytes) are written.

void Make10BitBlackLine(uint16_t* line, uint16_t pixels);
void Make10BitWhiteLine(uint16_t* line, uint16_t pixels);
void Make10BitLine(uint16_t* line, uint16_t y, uint16_t cb, uint16_t cr, uint16_t pixels);

// 8-bit lines are Cb, Y, Cr, Y for QMX2_FBF_8BIT_YCBCR and Y, Cb, Y, Cr for
// every other format.
void Make8BitBlackLine(uint8_t* line, uint16_t pixels, QMX2FrameBufferFormat format);
void Make8BitWhiteLine(uint8_t* line, uint16_t pixels, QMX2FrameBufferFormat format);
void Make8BitLine(uint8_t* line, uint8_t y, uint8_t cb, uint8_t cr, uint16_t pixels,
                  QMX2FrameBufferFormat format);

// ---------------------------------------------------------------------------
// Frame layout

// What a frame-buffer format holds; every value above the last format
// answers false. RGB: the formats with RGB pixels, alpha or not (every
// other one holds Y'CbCr, a key beside it or not).
bool IsRGBFrameBufferFormat(QMX2FrameBufferFormat format);
// RGB with an alpha channel: ARGB, RGBA, ABGR.
bool IsRGBAlphaFrameBufferFormat(QMX2FrameBufferFormat format);
// The reduced rasters (DVCPRO, HDV) that the compression scaler brings to
// full size on the way out and down to size on the way in.
bool NeedsCompressionScaler(QMX2FrameBufferFormat format);
// The 8-bit layouts of a reduced raster, scaled or not: DVCPRO, QRez, HDV.
// They have no full lines to paint or to offer as a picture layout.
bool IsReducedRasterFrameBufferFormat(QMX2FrameBufferFormat format);

struct QMX2FormatDescriptor {
  uint32_t numLines;         // lines in the frame
  uint32_t numPixels;        // pixels per line
  uint32_t linePitch;        // line pitch in 32-bit words
  uint32_t firstActiveLine;  // vertical-ancillary lines above the picture
};

// The layout of a frame of `standard` in `format`. `vanc` adds the
// vertical-ancillary lines (`tallVanc` the taller SD form); `wide2K` is the
// 2048x1080 geometry. A standard above 5, a format above 20, or a format
// with no 2048-wide layout under `wide2K`, gives the all-zero descriptor.
QMX2FormatDescriptor GetFormatDescriptor(QMX2Standard standard, QMX2FrameBufferFormat format,
                                         bool vanc, bool wide2K, bool tallVanc);

// Bytes of one frame of the video format in `format` (lines x pitch x 4);
// the write size is rounded up to a multiple of 4096. 0 for a video format
// that names no standard.
uint32_t GetVideoActiveSize(QMX2VideoFormat videoFormat, QMX2FrameBufferFormat format, bool vanc,
                            bool tallVanc);
uint32_t GetVideoWriteSize(QMX2VideoFormat videoFormat, QMX2FrameBufferFormat format, bool vanc,
                           bool tallVanc);

// Fill every line of a frame laid out as GetFormatDescriptor says with one
// pixel. The 8-bit form writes pixels x 2 bytes a line in the format's byte
// order; the 10-bit form writes one packed line, cut to the line pitch.
void Fill8BitYCbCrVideoFrame(uint32_t* frame, QMX2Standard standard, QMX2FrameBufferFormat format,
                             YCbCrPixel pixel, bool vanc, bool wide2K, bool tallVanc);
void Fill10BitYCbCrVideoFrame(uint32_t* frame, QMX2Standard standard, QMX2FrameBufferFormat format,
                              YCbCr10BitPixel pixel, bool vanc, bool wide2K, bool tallVanc);

// ---------------------------------------------------------------------------
// Formats, standards, rates and geometries

// Columns of the video-format table. A value that names no format gives
// QMX2_STANDARD_UNKNOWN and 29.97, so callers must test the standard.
QMX2Standard GetQMX2StandardFromVideoFormat(QMX2VideoFormat format);
QMX2FrameRate GetQMX2FrameRateFromVideoFormat(QMX2VideoFormat format);

// The 1080p formats sent as two 1080 links at half the rate (SMPTE 372):
// 1080p 50, 59.94 and 60 "B".
bool IsDualLink1080pVideoFormat(QMX2VideoFormat format);
// The 1080i format each link of a dual-link 1080p format carries (1080i 50
// for 1080p 50 "B", and so on); QMX2_FORMAT_UNKNOWN for any other format.
QMX2VideoFormat GetDualLink1080pLinkFormat(QMX2VideoFormat format);
// The 2K formats that travel over the high-speed data link, both SDI
// connectors as one: 2K 1556psf at 14.98 and 15.
bool IsHSDLVideoFormat(QMX2VideoFormat format);
// 525 and 625 lines.
bool IsSDVideoFormat(QMX2VideoFormat format);

// The standard for the scan-geometry code of the input status.
QMX2Standard GetQMX2StandardFromScanGeometry(uint8_t scanGeometry, bool progressive);

// Frame-buffer width and height of a geometry (0 for unused values).
uint32_t GetQMX2FrameGeometryWidth(QMX2FrameGeometry geometry);
uint32_t GetQMX2FrameGeometryHeight(QMX2FrameGeometry geometry);

// Rate in frames per second and frame time in seconds. Every value that is
// not a known rate falls back to 29.97.
double GetFramesPerSecond(QMX2FrameRate rate);
double GetFrameTime(QMX2FrameRate rate);

// The card rate for a time scale and frame duration. A duration of 100 reads
// the scale as the rate x 100; otherwise the quotient is matched against the
// integer or the 1000/1001 family of `hint`.
QMX2FrameRate GetFrameRateFromScale(int64_t scale, int64_t duration, QMX2FrameRate hint);

// The converter mode that turns `in` into `out`, QMX2_CONVERSIONMODE_UNKNOWN
// when none does; and the two formats of a mode (0 where it has none).
QMX2T2ConversionMode GetConversionMode(QMX2VideoFormat in, QMX2VideoFormat out);
QMX2VideoFormat GetInputForConversionMode(QMX2T2ConversionMode mode);
QMX2VideoFormat GetOutputForConversionMode(QMX2T2ConversionMode mode);

// SMPTE line numbers of the first active line of each field.
struct QMX2SmpteLineNumber {
  uint32_t smpteFirstActiveLine;
  uint32_t smpteSecondActiveLine;  // first active line of the second field
  bool firstFieldTop;
};
QMX2SmpteLineNumber GetSmpteLineNumber(QMX2Standard standard);

// Readings of the board's sensor.
int64_t ConvertFusionAnalogToTempCentigrade(uint32_t reading);
uint64_t ConvertFusionAnalogToMilliVolts(uint32_t reading, uint32_t scale);
