/*
 * Turns a host planar 4:2:0 picture into an owned packed buffer in one call: fetch the planes and
 * bounds, open the buffer, interleave, dispose of the picture. Once the PPix suite is at hand, the
 * picture is disposed of whether or not the conversion worked.
 */
#include "frame/util_frame_pix_mpeg.h"

#include "foundation/sweet_pea.h"
#include "foundation/util_rect.h"
#include "frame/ip_kernels_copy.h"
#include "frame/pixel_format_codes.h"

bool CUtilFramePixMpeg::Open(void* picture, int, bool) {
  if (picture == nullptr) return false;
  const PPixHand handle = static_cast<PPixHand>(picture);
  PrPPixSuite* ppix = mSuites ? mSuites->PPixSuite() : nullptr;
  PrPPix2Suite* ppix2 = mSuites ? mSuites->PPix2Suite() : nullptr;
  if (ppix == nullptr) return false;  // nothing could even give it back

  char* planes[3] = {};
  uint32_t strides[3] = {};
  Rect bounds{};
  bool ok = ppix2 != nullptr && ppix2->GetYUV420PlanarBuffers &&
            ppix2->GetYUV420PlanarBuffers(handle, kPrPPixBufferAccessReadOnly, &planes[0],
                                          &strides[0], &planes[1], &strides[1], &planes[2],
                                          &strides[2]) == kPrSuiteErrorNone &&
            planes[0] && planes[1] && planes[2] && ppix->GetBounds &&
            ppix->GetBounds(handle, &bounds) == kPrSuiteErrorNone;
  if (ok) {
    const CUtilRect rect(bounds);
    const int width = rect.QueryWidth();
    const int height = rect.QueryHeight();
    mFormat = kPixFmt_uyvy;
    // Two pixels share four bytes in this format, so a row of 1920 pixels takes 3840 bytes.
    ok = OpenRaw(width, height, 2 * width, 0);
    // Cb is the first chroma plane the host names, Cr the second.
    if (ok)
      IpPlanar_Copy_420_To_CbYCrY8_2(mBitmap, mPitch, planes[0], static_cast<int>(strides[0]),
                                     planes[1], static_cast<int>(strides[1]), planes[2],
                                     static_cast<int>(strides[2]), width, height);
  }
  // This has to follow the copy, because the planes are read straight from the host's picture.
  if (ppix->Dispose) ppix->Dispose(handle);
  return ok;
}
