#include "media/pn_media_file_base.h"

#include <cwchar>

double PnMediaFileBase::SetUsageLevel(double level) {
  usageLevel_ = level;
  return usageLevel_;
}

void PnMediaFileBase::SetDisplayResolution(int32_t width, int32_t height) {
  displayWidth_ = width;
  displayHeight_ = height;
}

uint8_t PnMediaFileBase::QueryIsStereo3D() { return stereo3D_; }
int32_t PnMediaFileBase::QueryStereo3DView() { return stereoView_; }
void PnMediaFileBase::SetStereo3DView(int32_t view) { stereoView_ = view; }
void PnMediaFileBase::SetMetadataSize(int32_t bytes) { metadataSize_ = bytes; }

PnErr pn_media::PutText(char* out, const char* text) {
  if (!out) return kPnErrInvalidParameter;
  size_t i = 0;
  for (; text[i] && i + 1 < kPnMediaTextChars; ++i) out[i] = text[i];
  out[i] = 0;
  return kPnErrSuccess;
}

PnErr pn_media::PutText(wchar_t* out, const char* text) {
  if (!out) return kPnErrInvalidParameter;
  // The fixed texts are ASCII.
  size_t i = 0;
  for (; text[i] && i + 1 < kPnMediaTextChars; ++i)
    out[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
  out[i] = 0;
  return kPnErrSuccess;
}

PnErr pn_media::PutText(wchar_t* out, const wchar_t* text) {
  if (!out) return kPnErrInvalidParameter;
  size_t i = 0;
  for (; text[i] && i + 1 < kPnMediaTextChars; ++i) out[i] = text[i];
  out[i] = 0;
  return kPnErrSuccess;
}
