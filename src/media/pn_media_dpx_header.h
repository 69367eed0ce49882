// The DPX file header (SMPTE 268M, version 1.0), field by field. A file's
// header is in the file's own byte order, big- or little-endian, so the
// handler never overlays this record on the bytes: it reads and writes each
// field through FilmHeader at the field's offset here (PN_DPX_AT).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pn_media {

#pragma pack(push, 1)

// One image element: the description of one plane of pixels.
struct DpxImageElement {
  uint32_t dataSign;
  uint32_t refLowData;  // the code of the lowest quantity
  float refLowQuantity;
  uint32_t refHighData;  // the code of the highest quantity
  float refHighQuantity;
  uint8_t descriptor;  // 50 RGB, 51 RGBA, 100 Cb Y Cr Y
  uint8_t transfer;    // 2 linear, 3 logarithmic
  uint8_t colorimetric;
  uint8_t bitSize;   // bits per component
  uint16_t packing;  // 1: components filled into 32-bit words
  uint16_t encoding;
  uint32_t dataOffset;
  uint32_t endOfLinePadding;
  uint32_t endOfImagePadding;
  char description[32];
};
static_assert(sizeof(DpxImageElement) == 72);
static_assert(offsetof(DpxImageElement, descriptor) == 20);
static_assert(offsetof(DpxImageElement, bitSize) == 23);
static_assert(offsetof(DpxImageElement, packing) == 24);
static_assert(offsetof(DpxImageElement, dataOffset) == 28);
static_assert(offsetof(DpxImageElement, description) == 40);

struct DpxHeader {
  // File information.
  uint32_t magic;        // "SDPX" read in the file's byte order
  uint32_t imageOffset;  // where the pixels start
  char version[8];
  uint32_t fileSize;
  uint32_t dittoKey;
  uint32_t genericSize;   // the file and image information, 1664
  uint32_t industrySize;  // the film and television information, 384
  uint32_t userSize;
  char fileName[100];
  char creationTime[24];
  char creator[100];
  char project[200];
  char copyright[200];
  uint32_t encryptionKey;
  uint8_t reserved1[104];
  // Image information.
  uint16_t orientation;  // 0 top to bottom; 2 (and 6) bottom to top
  uint16_t elementCount;
  uint32_t pixelsPerLine;
  uint32_t linesPerElement;
  DpxImageElement elements[8];
  uint8_t reserved2[52];
  // Orientation information.
  uint32_t xOffset;
  uint32_t yOffset;
  float xCenter;
  float yCenter;
  uint32_t xOriginalSize;
  uint32_t yOriginalSize;
  char sourceFileName[100];
  char sourceTime[24];
  char inputDevice[32];
  char inputSerial[32];
  uint16_t border[4];
  uint32_t aspect[2];  // pixel aspect: horizontal, vertical
  uint8_t reserved3[28];
  // Film information.
  char filmEdgeCode[16];  // manufacturer, type, perforation offset, prefix, count
  char filmFormat[32];
  uint32_t framePosition;
  uint32_t sequenceLength;
  uint32_t heldCount;
  float frameRate;
  float shutterAngle;
  char frameId[32];
  char slate[100];
  uint8_t reserved4[56];
  // Television information.
  uint32_t timeCode;  // hours in the top byte of the word
  uint32_t userBits;
  uint8_t interlace;
  uint8_t fieldNumber;
  uint8_t videoSignal;
  uint8_t zero;
  float horizontalSampleRate;
  float verticalSampleRate;
  float temporalSampleRate;  // the frame rate, where the film field is empty
  float timeOffset;
  float gamma;
  float blackLevel;
  float blackGain;
  float breakPoint;
  float whiteLevel;
  float integrationTime;
  uint8_t reserved5[76];
};
static_assert(sizeof(DpxHeader) == 2048);
static_assert(offsetof(DpxHeader, imageOffset) == 4);
static_assert(offsetof(DpxHeader, version) == 8);
static_assert(offsetof(DpxHeader, fileSize) == 16);
static_assert(offsetof(DpxHeader, userSize) == 32);
static_assert(offsetof(DpxHeader, fileName) == 36);
static_assert(offsetof(DpxHeader, creator) == 160);
static_assert(offsetof(DpxHeader, project) == 260);
static_assert(offsetof(DpxHeader, encryptionKey) == 660);
static_assert(offsetof(DpxHeader, orientation) == 768);
static_assert(offsetof(DpxHeader, pixelsPerLine) == 772);
static_assert(offsetof(DpxHeader, linesPerElement) == 776);
static_assert(offsetof(DpxHeader, elements) == 780);
static_assert(offsetof(DpxHeader, reserved2) == 1356);
static_assert(offsetof(DpxHeader, xOffset) == 1408);
static_assert(offsetof(DpxHeader, sourceFileName) == 1432);
static_assert(offsetof(DpxHeader, inputDevice) == 1556);
static_assert(offsetof(DpxHeader, border) == 1620);
static_assert(offsetof(DpxHeader, aspect) == 1628);
static_assert(offsetof(DpxHeader, filmEdgeCode) == 1664);
static_assert(offsetof(DpxHeader, framePosition) == 1712);
static_assert(offsetof(DpxHeader, heldCount) == 1720);
static_assert(offsetof(DpxHeader, frameRate) == 1724);
static_assert(offsetof(DpxHeader, shutterAngle) == 1728);
static_assert(offsetof(DpxHeader, slate) == 1764);
static_assert(offsetof(DpxHeader, timeCode) == 1920);
static_assert(offsetof(DpxHeader, userBits) == 1924);
static_assert(offsetof(DpxHeader, interlace) == 1928);
static_assert(offsetof(DpxHeader, horizontalSampleRate) == 1932);
static_assert(offsetof(DpxHeader, temporalSampleRate) == 1940);
static_assert(offsetof(DpxHeader, reserved5) == 1972);

#pragma pack(pop)

}  // namespace pn_media

// The offset of a field of the header, and of a field of image element
// `element` (0 to 7).
#define PN_DPX_AT(field) offsetof(::pn_media::DpxHeader, field)
#define PN_DPX_ELEMENT_AT(element, field)                                        \
  (PN_DPX_AT(elements) + size_t(element) * sizeof(::pn_media::DpxImageElement) + \
   offsetof(::pn_media::DpxImageElement, field))
