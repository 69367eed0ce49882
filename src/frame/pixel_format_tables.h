// The pixel-format tables: which kernel turns a host or media layout into a
// card or media layout (AdobeToQorTable), the pixel types media files are
// written in (QorTypeTable), and the bytes a row of a layout takes.
//
// A frame's format value is either a card frame-buffer format number
// (below 22) or a four-character pixel-format code (pixel_format_codes.h).
// Every lookup walks its table from the first row and takes the first
// match, so the row order is the order of preference.
#pragma once

#include <cstdint>

#include "frame/ip_kernels.h"

// Values below this are card frame-buffer formats (QMX2FrameBufferFormat);
// the rest are pixel-format codes.
inline constexpr uint32_t kCardFormatLimit = 22;
constexpr bool PnIsCardFormat(uint32_t format) { return format < kCardFormatLimit; }

// The frame class that wraps a picture (CUtilFrame::Factory's selector).
enum UtilFrameType : uint32_t {
  kUtilFrameTypeNone = 0,
  kUtilFrameTypePix = 1,      // wraps a host picture
  kUtilFrameTypePixMpeg = 2,  // copies a host planar 4:2:0 picture into 'uyvy'
  kUtilFrameTypeGui = 3,      // preview picture
  kUtilFrameTypeQor = 4,      // card frame
  kUtilFrameTypeDv = 5,       // decoded DV
  kUtilFrameTypePelion = 6,   // media-library picture
  kUtilFrameTypePlain = 7,    // plain CUtilFrame
};

// A pixel type media files are written in.
struct QorTypeRecord {
  uint32_t code;
  int32_t bits;            // per component
  int32_t bytesNumerator;  // bytes per pixel as a fraction
  int32_t bytesDenominator;
  char name[64];
  wchar_t wideName[64];
  int32_t kind;  // 0 plain pixels, 1 v210 packing, 2 DV, 3 DVCPRO HD
};

inline constexpr int kQorTypeTableRows = 23;
extern const QorTypeRecord QorTypeTable[kQorTypeTableRows];

// One conversion: a picture of `source` layout becomes `target` (a card
// format or a code) through `copy`. The planar host layouts have no frame
// kernel: their frame class converts them when it opens them, which
// `planar` marks. A row with neither names a pair that has no conversion;
// it keeps its place so that the frame type of its source stays known.
struct AdobeToQorRecord {
  uint32_t source;
  uint32_t target;
  IpFrameCopyFn copy;
  IpPlanarCopyFn planar;
  UtilFrameType frameType;

  bool Converts() const { return copy != nullptr || planar != nullptr; }
};

inline constexpr int kAdobeToQorTableRows = 102;
extern const AdobeToQorRecord AdobeToQorTable[kAdobeToQorTableRows];

// The first row converting `source` into `target`, or null.
const AdobeToQorRecord* FindAdobeToQorRow(uint32_t source, uint32_t target);

// The fewest bytes one row of `width` pixels of a layout takes (card
// formats and codes alike; v210 rows in whole groups of six pixels), or -1
// when the layout is not known here (compressed and planar layouts).
int PixelFormatMinRowBytes(uint32_t format, int width);
