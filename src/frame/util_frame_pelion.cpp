/*
 * Opens an owned buffer in a given format; the overload with orientation builds on the shorter
 * one, then puts the pixels at the first byte of the allocation.
 */
#include "frame/util_frame_pelion.h"

bool CUtilFramePelion::Open(int width, int height, int pitch, unsigned int format,
                            int minimumBytes) {
  if (!OpenRawAs(format, width, height, pitch, minimumBytes)) return false;
  mFormat = format;
  return true;
}

bool CUtilFramePelion::Open(int width, int height, int pitch, unsigned int format, int minimumBytes,
                            bool bottomToTop) {
  if (!CUtilFramePelion::Open(width, height, pitch, format, minimumBytes)) return false;
  mBitmap = reinterpret_cast<uint8_t*>(mAllocation);
  mBottomToTop = bottomToTop;
  return true;
}
