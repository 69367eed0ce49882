// Pixel records of the card SDK's line functions. Each is four components
// in memory order; the records travel in arrays that are whole card lines, so
// their sizes are fixed.
#pragma once

#include <cstdint>

// One 8-bit 4:2:2 sample set: Cb, Y, Cr; the fourth byte is not used.
struct YCbCrPixel {
  uint8_t cb;
  uint8_t y;
  uint8_t cr;
  uint8_t unused;
};

// The same with 10-bit values in 16-bit words.
struct YCbCr10BitPixel {
  uint16_t cb;
  uint16_t y;
  uint16_t cr;
  uint16_t unused;
};

// Blue, green, red, alpha as bytes.
struct RGBAlphaPixel {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  uint8_t alpha;
};

// Blue, green, red, alpha, each a 10-bit value in a 16-bit word.
struct RGBAlpha10BitPixel {
  uint16_t blue;
  uint16_t green;
  uint16_t red;
  uint16_t alpha;
};

// Blue, green, red, alpha as full 16-bit words.
struct RGBAlpha16BitPixel {
  uint16_t blue;
  uint16_t green;
  uint16_t red;
  uint16_t alpha;
};

static_assert(sizeof(YCbCrPixel) == 4 && sizeof(RGBAlphaPixel) == 4);
static_assert(sizeof(YCbCr10BitPixel) == 8 && sizeof(RGBAlpha10BitPixel) == 8 &&
              sizeof(RGBAlpha16BitPixel) == 8);
