// The 8-bit blue-green-red formats that the BMP and TGA handlers write:
// 'bgr ' and 'bgrA', each bottom-to-top and top-to-bottom, and the names a
// file of them is shown with.
#pragma once

#include <cstdint>

#include "media/pn_media_seq.h"

inline constexpr PnMediaSeqHandler::WriteFormatRow kPnBgrWriteFormats[] = {
    {kPixFmt_bgr_, "8-bit RGB 4:4:4 - B2T", kPnBottomToTop, 8},
    {kPixFmt_bgrA, "8-bit RGBA 4:4:4:4 - B2T", kPnBottomToTop, 8},
    {kPixFmt_bgr_, "8-bit RGB 4:4:4 - T2B", kPnTopToBottom, 8},
    {kPixFmt_bgrA, "8-bit RGBA 4:4:4:4 - T2B", kPnTopToBottom, 8},
};
inline constexpr int32_t kPnBgrWriteFormatCount = 4;

// The name of a plain file of 3 or 4 bytes per pixel in that row order.
inline const char* PnBgrFormatName(uint32_t bytesPerPixel, uint32_t orientation) {
  for (const auto& row : kPnBgrWriteFormats)
    if (row.orientation == orientation && (row.pixelFormat == kPixFmt_bgrA) == (bytesPerPixel == 4))
      return row.name;
  return "";
}
