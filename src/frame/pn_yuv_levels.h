// Legal-range limits of Y'CbCr frames: without super whites no luma goes
// above 235 (940 at 10 bits) and no chroma above 240 (960); without super
// blacks nothing goes below 16 (64). The same rule the scaled preview
// converter applies to what it writes.
#pragma once

#include <cstdint>

#include "foundation/pn_err.h"

// Limits every sample of a 4:2:2 frame (8-bit Cb Y0 Cr Y1 or Y0 Cb Y1 Cr
// orders, v210 packing) in place. Nothing to do when both are allowed.
// kPnErrParameterNotSupported for a code that is no 4:2:2 layout,
// kPnErrInvalidParameter for a null frame or a pitch too small for a row.
PnErr PnLimitYuvLevels(uint8_t* frame, uint32_t code, int width, int height, int pitch,
                       bool allowSuperWhite, bool allowSuperBlack);
