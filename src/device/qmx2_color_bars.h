// 100 % colour bars as stored lines: one packed 10-bit 4:2:2 line (v210
// words) per raster width, eight bars of equal width (white, yellow, cyan,
// green, magenta, red, blue, black) at the HD levels for 1080 and 720 lines
// and at the SD levels for 576 lines.
#pragma once

#include <cstdint>

// 1920 pixels (1280 words), 1280 pixels (864 words), 720 pixels (480 words).
const uint32_t* ColorBars100_1080_02();
const uint32_t* ColorBars100_720_02();
const uint32_t* ColorBars100_576_02();
