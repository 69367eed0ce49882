// The frames the compositing host hands an output module ("layers"): their
// pixel layout, told by the bytes per row, and the conversion of the host's
// 16-bit and float layouts into the one of them the media writers take.
#pragma once

#include <cstdint>
#include <vector>

// The pixel format of a layer of `rowBytes` bytes per row and `width`
// pixels: below 4 bytes a pixel 'rgb ', below 5 'argB', below 7 ' RgB',
// below 9 'ARgB', below 13 ' RgF', below 17 'ARgF' (8-bit RGB and ARGB,
// 16-bit, float). 0 for wider rows, which no layout the host makes has.
uint32_t AEExportLayerFormat(int64_t rowBytes, int64_t width);

// Bytes of one pixel of a layer format; 0 for another code.
int AEExportLayerPixelBytes(uint32_t code);

// Whether the writers need the layer converted first (the 16-bit and float
// layouts).
bool AEExportNeedsConversion(uint32_t code);

// Converts a 16-bit or float layer into 'ARgB' rows of 8 x width bytes:
// 16-bit A, R, G, B of 0..32768, values above clamped, floats of 0..1
// scaled and clamped (not-a-number as 0), alpha full where the layer has
// none. False (out untouched) for another code or rows too short for it.
// out's memory is reused when it is large enough.
bool AEExportToARgB(const uint8_t* pixels, int64_t rowBytes, int32_t width, int32_t height,
                    uint32_t code, std::vector<uint8_t>* out);
