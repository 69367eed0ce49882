/*
 * Decodes one compressed DV frame into uyvy pixels with a decoder that Open makes on first use,
 * later opens reuse and Close ends.
 */
#include "frame/util_frame_dv.h"

#include "frame/codec_dv.h"
#include "frame/pixel_format_codes.h"

CUtilFrameDv::~CUtilFrameDv() { CUtilFrameDv::Close(); }

bool CUtilFrameDv::Open(void* data, int length, bool) {
  if (mDecoder == nullptr) mDecoder = DVNewDec();
  if (mDecoder == nullptr) return false;
  int width = 0;
  int height = 0;
  if (!Codec_Query_DV_Raster(data, length, &width, &height)) return false;
  // Two bytes a pixel. mFormat may still hold another format here, so uyvy is passed for the pitch
  // check.
  if (!OpenRawAs(kPixFmt_uyvy, width, height, 2 * width, 0)) return false;
  if (DVDecompressBuffer(mDecoder, data, length, mBitmap, mPitch, width, height, 0, kDVFourCC_UYVY,
                         0, nullptr) != kDVErrNone) {
    // No half-decoded picture is left behind.
    FreeBuffer();
    mWidth = mHeight = mPitch = 0;
    return false;
  }
  mFormat = kPixFmt_uyvy;
  return true;
}

void CUtilFrameDv::Close() {
  if (mDecoder != nullptr) DVDoneDec(mDecoder);
  mDecoder = nullptr;
}
