// Decoding of DV25, DV50 and DVCPRO HD frames into packed 8-bit 4:2:2.
//
// The player's compositor decodes the host's raw DV frames with
// Codec_Copy_DV_To_CbYCrY; the DV frame object decodes the frame handed to
// its Open the same way.
#pragma once

#include <cstdint>

// One DV raster and the bytes of one coded frame of it.
struct DvTableRow {
  int32_t width;
  int32_t height;
  int32_t length;
};

inline constexpr int kDvTableRows = 8;
extern const DvTableRow DvTable[kDvTableRows];

// Byte orders asked of the decoder.
inline constexpr uint32_t kDvFourCC_UYVY = 0x59565955;  // Cb, Y0, Cr, Y1
inline constexpr uint32_t kDvFourCC_YUY2 = 0x32595559;  // Y0, Cb, Y1, Cr

void CodecInitialize();
void CodecFinalize();

// The bytes handed to the decoder for a frame of `length` bytes at that
// raster: the largest table length the frame reaches, so that trailing
// bytes the host delivers with a frame stay behind; the length itself for
// a raster or length the table does not cover.
int Codec_DV_DecodeLength(int width, int height, int length);

// The raster of the DV frame at data, when it is one of the table's.
bool Codec_Query_DV_Raster(const void* data, int length, int* width, int* height);

// Decodes one DV frame into height rows of width pixels at destinationPitch
// bytes per row, in the byte order fourcc. Nothing is written when no
// decoder can be made or the frame is not of that raster.
void Codec_Copy_DV_To_FourCC(void* destination, int destinationPitch, void* data, int length,
                             int width, int height, int fourcc);
void Codec_Copy_DV_To_CbYCrY(void* destination, int destinationPitch, void* data, int length,
                             int width, int height);
void Codec_Copy_DV_To_YCbYCr(void* destination, int destinationPitch, void* data, int length,
                             int width, int height);
