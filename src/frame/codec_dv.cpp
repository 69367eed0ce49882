/*
 * Trims a raw DV frame to a length the table knows, then has the DV library decode it into packed
 * 4:2:2 rows. The two byte-order wrappers pass through one general copy, which makes a decoder for
 * the call and releases it after. The raster query parses the frame header instead and accepts
 * just the rasters of the same table. No state outlives a call.
 */
#include "frame/codec_dv.h"

#include "dv/dv_codec.h"

// The 720p50 DVCPRO HD frame is 288000 bytes (twelve sequences against
// 720p60's ten); the last row lets such a frame reach the decoder whole.
const DvTableRow DvTable[kDvTableRows] = {
    // clang-format off
    {720, 480, 120000},   {720, 576, 144000},   {720, 480, 240000},  {720, 576, 288000},
    {1280, 1080, 480000}, {1440, 1080, 576000}, {960, 720, 240000},  {960, 720, 288000},
    // clang-format on
};

// The decoder receives these codes unchanged, so they must equal the library's own.
static_assert(kDvFourCC_UYVY == kDVFourCC_UYVY && kDvFourCC_YUY2 == kDVFourCC_YUY2);

void CodecInitialize() {}
void CodecFinalize() {}

// At 720x576, 150000 bytes give 144000 and 300000 give 288000, while 100000 reaches no row and
// comes back as it is.
int Codec_DV_DecodeLength(int width, int height, int length) {
  constexpr int64_t kMostTrailingBytes = 8388607;
  int best = -1;
  for (const DvTableRow& row : DvTable) {
    if (row.width != width || row.height != height) continue;
    if (length >= row.length && int64_t{length} - row.length <= kMostTrailingBytes &&
        row.length > best)
      best = row.length;
  }
  return best < 0 ? length : best;
}

namespace {

// Fills the two information records the way the framework expects them.
int32_t QueryInfo(const void* data, int length, DVFrameInfo* info) {
  // Both records are zeroed before their sizes are set, so the library gets no stale fields.
  DVFrameInfoEx infoEx{};
  *info = DVFrameInfo{};
  info->size = sizeof(DVFrameInfo);
  infoEx.size = sizeof(DVFrameInfoEx);
  int32_t frameBytes = 0;
  return DVGetInfoEx(data, length, info, &infoEx, &frameBytes);
}

}  // namespace

bool Codec_Query_DV_Raster(const void* data, int length, int* width, int* height) {
  if (data == nullptr || length <= 0) return false;
  DVFrameInfo info;
  if (QueryInfo(data, length, &info) != kDVErrNone) return false;
  for (const DvTableRow& row : DvTable) {
    if (row.width != info.width || row.height != info.height) continue;
    // Either output may be null, and neither is written unless the raster matched.
    if (width) *width = info.width;
    if (height) *height = info.height;
    return true;
  }
  return false;
}

void Codec_Copy_DV_To_FourCC(void* destination, int destinationPitch, void* data, int length,
                             int width, int height, int fourcc) {
  DVDecoderHandle decoder = DVNewDec();
  if (decoder == nullptr) return;
  // The trimmed length must be set first, as both library calls below take it.
  length = Codec_DV_DecodeLength(width, height, length);
  DVFrameInfo info;
  QueryInfo(data, length, &info);
  DVDecompressBuffer(decoder, data, length, destination, destinationPitch, width, height, 0,
                     static_cast<uint32_t>(fourcc), 0, nullptr);
  DVDoneDec(decoder);
}

void Codec_Copy_DV_To_CbYCrY(void* destination, int destinationPitch, void* data, int length,
                             int width, int height) {
  Codec_Copy_DV_To_FourCC(destination, destinationPitch, data, length, width, height,
                          static_cast<int>(kDvFourCC_UYVY));
}

void Codec_Copy_DV_To_YCbYCr(void* destination, int destinationPitch, void* data, int length,
                             int width, int height) {
  Codec_Copy_DV_To_FourCC(destination, destinationPitch, data, length, width, height,
                          static_cast<int>(kDvFourCC_YUY2));
}
