// One video line at a time: Y'CbCr 4:2:2 to RGB and back with the SD
// (BT.601) or HD (BT.709) matrix, the byte and word reorderings between the
// card's RGB and Y'CbCr frame-buffer layouts, the card's three 10-bit RGB
// word packings, cubic resampling to another width and two vertical
// filters. The test patterns turn their 10-bit pattern lines into every
// frame-buffer format with these.
//
// 4:2:2 lines are samples Cb0, Y0, Cr0, Y1, Cb1, Y2, ...: bytes (the card's
// 2vuy order) for 8-bit lines, 16-bit words holding 10-bit values for
// 10-bit lines. A pixel count is a count of luma samples; a line is read in
// whole pairs (4 x ceil(pixels / 2) samples). Every function writes only its
// output line, and every 10-bit result is clamped to 0..1023.
#pragma once

#include <cstdint>

#include "device/qmx2_pixels.h"

// Y'CbCr to RGB; isSD picks BT.601, else BT.709. The odd pixel of a pair
// takes the mean of its pair's chroma and the next pair's (its own in the
// last pair). Alpha is set to the pixel's green; the 16-bit form shifts red,
// green and blue left by 6 and keeps the 10-bit green as alpha.
void ConvertLinetoRGB(const uint8_t* ycbcr, RGBAlphaPixel* out, uint32_t pixels, bool isSD);
void ConvertLinetoRGB(const uint16_t* ycbcr, RGBAlphaPixel* out, uint32_t pixels, bool isSD);
void ConvertLineto10BitRGB(const uint16_t* ycbcr, RGBAlpha10BitPixel* out, uint32_t pixels,
                           bool isSD);
void ConvertLineto16BitRGB(const uint16_t* ycbcr, RGBAlpha16BitPixel* out, uint32_t pixels,
                           bool isSD);

// RGB to Y'CbCr 4:2:2 for pixels startPixel (from the start of its pair) up
// to `pixels`; `in` and `out` are indexed from the start of the line. Each
// pair's chroma comes from its even pixel.
void ConvertLineToYCbCr422(const RGBAlphaPixel* in, uint8_t* out, int pixels, int startPixel,
                           bool isSD);
void ConvertLineToYCbCr422(const RGBAlphaPixel* in, uint16_t* out, int pixels, int startPixel,
                           bool isSD);

// One word per pixel: luma in bits 0-9, the chroma sample before it in the
// line in bits 10-19, key 940 in bits 20-29.
void ConvertLineto10BitYCbCrA(const uint16_t* in, uint32_t* out, uint32_t pixels);
// One word per pixel: blue << 22 + green << 12 + red << 2.
void ConvertLineto10BitRGB(const RGBAlphaPixel* in, uint32_t* out, uint32_t pixels);
// Every byte shifted left by 2 into its word.
void ConvertRGBLineto10BitRGB(const RGBAlphaPixel* in, RGBAlpha10BitPixel* out, uint32_t pixels);
// 2 x pixels 10-bit samples to 8 bits (shifted right by 2).
void ConvertLineto8BitYCbCr(const uint16_t* in, uint8_t* out, uint32_t pixels);

// In place: Cb, Y0, Cr, Y1 to Y0, Cb, Y1, Cr for every whole pair.
void Convert8BitYCbCrToYUY2(uint8_t* line, uint32_t pixels);
// In place: the four bytes of each pixel reversed / bytes 0 and 2 exchanged.
void ConvertARGBYCbCrToRGBA(uint8_t* line, uint32_t pixels);
void ConvertARGBYCbCrToABGR(uint8_t* line, uint32_t pixels);
// Four bytes to three per pixel: red, green, blue / blue, green, red. May
// run in place.
void ConvertARGBToRGB(const uint8_t* in, uint8_t* out, uint32_t pixels);
void ConvertARGBToBGR(const uint8_t* in, uint8_t* out, uint32_t pixels);
// Four 16-bit words (blue, green, red, alpha) to three: red, green, blue.
// The record form may run in place.
void Convert16BitARGBTo16BitRGBEx(const uint16_t* in, uint16_t* out, uint32_t pixels);
void Convert16BitARGBTo16BitRGB(const RGBAlpha16BitPixel* in, uint16_t* out, uint32_t pixels);

// In place, one 32-bit word per pixel (the line shrinks to half its bytes):
// red bits 0-9, green 10-19, blue 20-29.
void PackRGB10BitFor10BitRGB(RGBAlpha10BitPixel* line, uint32_t pixels);
// Red bits 22-31, green 12-21, blue 2-11; bigEndian stores the word's bytes
// most significant first.
void PackRGB10BitFor10BitDPX(RGBAlpha10BitPixel* line, uint32_t pixels, bool bigEndian);
// Bytes blue >> 2, green >> 2, red >> 2, then the three low bit pairs.
void PackRGB10BitFor10BitRGBPacked(RGBAlpha10BitPixel* line, uint32_t pixels);

// Cubic (a = -0.5) resampling of inWidth elements to outWidth, computing the
// output positions that map to input pixels startPixel up to endPixel. The
// line edges repeat the first and last element; `in` is only read.
void ReSampleLine(const RGBAlphaPixel* in, RGBAlphaPixel* out, uint16_t startPixel,
                  uint16_t endPixel, int inWidth, int outWidth);
void ReSampleLine(const int16_t* in, int16_t* out, uint16_t startPixel, uint16_t endPixel,
                  int inWidth, int outWidth);
// The same for a 10-bit 4:2:2 line, luma and chroma each on their own; in
// and out may be one buffer, which must then hold the wider of the lines.
void ReSampleYCbCrSampleLine(const int16_t* in, int16_t* out, int inWidth, int outWidth);

// Per byte: line / 2 + above / 4 + below / 4.
void VerticalFilterLine(const RGBAlphaPixel* above, const RGBAlphaPixel* line,
                        const RGBAlphaPixel* below, RGBAlphaPixel* out, int pixels);
// Per byte: (a + b) >> 1.
void FieldInterpolateLine(const RGBAlphaPixel* a, const RGBAlphaPixel* b, RGBAlphaPixel* out,
                          int pixels);

// Entry k (0-128) of the cubic kernel table: 65536 x K((k - 64) / 32).
int32_t QMX2CubicTableEntry(int k);
