#include "frame/util_frame_pix.h"

#include <cstdlib>

#include "foundation/sweet_pea.h"
#include "foundation/util_rect.h"

CUtilFramePix::~CUtilFramePix() { CUtilFramePix::Close(); }

bool CUtilFramePix::Open(void* picture, int, bool ownsPicture) {
  if (picture == nullptr) return false;
  mPicture = static_cast<PPixHand>(picture);
  mOwnsPicture = ownsPicture;
  PrPPixSuite* ppix = mSuites ? mSuites->PPixSuite() : nullptr;
  if (ppix == nullptr || !ppix->GetBounds || !ppix->GetRowBytes || !ppix->GetPixels ||
      !ppix->GetPixelFormat)
    return false;

  Rect bounds{};
  int32_t rowBytes = 0;
  char* pixels = nullptr;
  PrPixelFormat format = 0;
  if (ppix->GetBounds(mPicture, &bounds) != kPrSuiteErrorNone ||
      ppix->GetRowBytes(mPicture, &rowBytes) != kPrSuiteErrorNone ||
      ppix->GetPixels(mPicture, kPrPPixBufferAccessReadOnly, &pixels) != kPrSuiteErrorNone ||
      ppix->GetPixelFormat(mPicture, &format) != kPrSuiteErrorNone || pixels == nullptr)
    return false;

  const CUtilRect rect(bounds);
  const int width = rect.QueryWidth();
  const int height = rect.QueryHeight();
  const int pitch = std::abs(rowBytes);
  uint8_t* bitmap = reinterpret_cast<uint8_t*>(pixels);
  // The host addresses the first display row; a frame addresses its
  // lowest row in memory.
  if (rowBytes < 0 && height > 0) bitmap -= int64_t{height - 1} * pitch;

  // Rows stored bottom first: the host says so by its negative row bytes,
  // or by the pixel format's own orientation.
  bool bottomToTop = rowBytes < 0;
  PrImageProcessingSuite* imaging = mSuites->ImageProcessingSuite();
  int32_t topDown = 1;
  if (imaging != nullptr && imaging->IsPixelFormatTopDown &&
      imaging->IsPixelFormatTopDown(format, &topDown) == kPrSuiteErrorNone && topDown == 0)
    bottomToTop = true;

  mWidth = width;
  mHeight = height;
  mPitch = pitch;
  mBitmap = bitmap;
  mFormat = format;
  mBottomToTop = bottomToTop;
  return true;
}

void CUtilFramePix::Close() {
  if (mOwnsPicture && mPicture != nullptr) {
    PrPPixSuite* ppix = mSuites ? mSuites->PPixSuite() : nullptr;
    if (ppix != nullptr && ppix->Dispose) ppix->Dispose(mPicture);
  }
  mPicture = nullptr;
  mOwnsPicture = false;
  // The pixels were the host's: nothing of ours to free beyond an owned
  // buffer, which a wrapper never has.
  mBitmap = nullptr;
  CUtilFrame::Close();
}
