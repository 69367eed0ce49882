// The DV codec framework: decoder and encoder instances for DV25, DV50 and
// DVCPRO HD frames, with pictures passed as packed 8-bit 4:2:2.
//
// Decoding answers the frame's own raster; the caller's width and height
// must match it. Encoding picks the coding from the raster and the flags:
// 720x480 and 720x576 are DV25 unless kDVEncDV50 is set; 1280x1080,
// 1440x1080 and 960x720 are DVCPRO HD, and so are the full rasters
// 1920x1080 (coded 1280x1080, or 1440x1080 with kDVEncField50) and
// 1280x720 (coded 960x720), narrowed to the coded width.
#pragma once

#include <cstdint>

extern "C" {

typedef struct DVDecoderInstance* DVDecoderHandle;
typedef struct DVEncoderInstance* DVEncoderHandle;

// Packed 4:2:2 byte orders.
enum : uint32_t {
  kDVFourCC_UYVY = 0x59565955,  // Cb, Y0, Cr, Y1
  kDVFourCC_YUY2 = 0x32595559,  // Y0, Cb, Y1, Cr
};

// Results of the calls that answer a status.
enum : int32_t {
  kDVErrNone = 0,
  kDVErrArgument = -1,    // a null pointer, a short record or buffer, a bad pitch
  kDVErrUnreadable = -2,  // not a DV frame, or fewer bytes than the frame needs
  kDVErrRaster = -3,      // a raster the coding does not have, or not the frame's
  kDVErrFourCC = -4,      // a byte order other than 'UYVY' and 'YUY2'
  kDVErrCodec = -5,       // the codec refused the frame
};

// Encoder flags. Other bits are accepted and have no effect.
enum : uint32_t {
  kDVEncWide = 0x004,      // 16:9 picture
  kDVEncField50 = 0x040,   // the 50-Hz form of a raster that has both (960x720)
  kDVEncDV50 = 0x100,      // DV50 for a standard-definition raster
  kDVEncDVCProHD = 0x400,  // DVCPRO HD
};

// What DVGetInfoEx reports about a frame. The caller zeroes the record and
// sets `size`; fields past the size it gave are not written.
struct DVFrameInfo {
  uint32_t size;  // 72
  int32_t width;
  int32_t height;
  int32_t frameBytes;     // bytes of one coded frame
  int32_t rateNumerator;  // frames per second as a fraction
  int32_t rateDenominator;
  int32_t chroma;    // 411, 420 or 422
  int32_t wide;      // 1 for a 16:9 picture
  int32_t fields50;  // 1 for the 50-Hz systems
  uint8_t reserved[36];
};
static_assert(sizeof(DVFrameInfo) == 72);

struct DVFrameInfoEx {
  uint32_t size;  // 316
  int32_t sampleAspectNumerator;
  int32_t sampleAspectDenominator;
  uint8_t reserved[304];
};
static_assert(sizeof(DVFrameInfoEx) == 316);

DVDecoderHandle DVNewDec(void);
// Describes the frame at data; `frameBytes` (optional) gets the coded size.
int32_t DVGetInfoEx(const void* data, int32_t length, DVFrameInfo* info, DVFrameInfoEx* infoEx,
                    int32_t* frameBytes);
// Writes height rows of width pixels at pitch bytes per row (negative: the
// rows go upward in memory) in the byte order fourcc. The flags, reserved
// and options arguments are taken as 0.
int32_t DVDecompressBuffer(DVDecoderHandle decoder, const void* data, int32_t length,
                           void* destination, int32_t destinationPitch, int32_t width,
                           int32_t height, int32_t flags, uint32_t fourcc, int32_t reserved,
                           void* options);
void DVDoneDec(DVDecoderHandle decoder);

DVEncoderHandle DVNewEnc(void);
// Encodes one picture of width x height (the coded raster, or a DVCPRO HD
// full raster) read at sourcePitch bytes per row in the byte order fourcc.
// A DVCPRO HD source whose pitch holds a full 1920- or 1280-pixel row is
// taken at that full raster and narrowed to the coded width. Answers the coded byte count, or
// a negative kDVErr value.
int32_t DVCompressBuffer(DVEncoderHandle encoder, const void* source, int32_t sourcePitch,
                         void* coded, int32_t codedCapacity, int32_t width, int32_t height,
                         uint32_t flags, uint32_t fourcc);
void DVDoneEnc(DVEncoderHandle encoder);

}  // extern "C"
