/*
 * Asks a card stream for its resolution and for the pitch that the format needs at that size, then
 * opens an owned buffer to match.
 */
#include "frame/util_frame_qor.h"

#include "frame/av_stream.h"

bool CUtilFrameQor::Open(void* stream, int format) {
  if (stream == nullptr) return false;
  auto* avStream = static_cast<CAvStreamLayout*>(stream);
  const int width = avStream->QueryXResolution(-1);
  const int height = avStream->QueryYResolution(-1);
  const int pitch = avStream->QueryLayoutPitch(format, width, height);
  mFormat = static_cast<unsigned int>(format);
  return OpenRaw(width, height, pitch, 0);
}
