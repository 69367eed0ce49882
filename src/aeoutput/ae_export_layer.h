// The frames the compositing host hands an output module ("layers"): their
// pixel layout, told by the render depth the host and the module agreed
// on, and the conversion of the host's 16-bit and float layouts into the
// one of them the writers take.
#pragma once

#include <cstdint>
#include <vector>

// The pixel format of a layer of a render depth in bits per pixel: 24
// 'rgb ', 32 'argB' (8-bit RGB and ARGB), 48 ' RgB', 64 'ARgB' (16-bit),
// 96 ' RgF', 128 'ARgF' (float). 0 for any other depth. The bytes per row
// do not tell it: the host pads its rows as it likes.
uint32_t AEExportLayerFormat(int depth);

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
