/*
 * Supplies the behaviour a media handler has until it overrides it, and the helpers that copy text
 * to callers. Opening and creating files is refused, a few settings are just stored, and extension
 * and name requests are answered from the format row in format_. These answers pass through
 * PutRowText to PutText, which limits the length and ends the text; PutPath does the same for file
 * paths.
 */
#include "media/pn_media_file_base.h"

#include <cwchar>
#include <string>

#include "media/pn_media_registry.h"

// The level is stored and returned as given, without clamping.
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

// No argument is looked at, so the caller's format record is left untouched.
PnErr PnMediaFileBase::OpenMediaFile(const void*, uint8_t, const void*, PnMediaReadFormat*, int32_t,
                                     int32_t, int32_t, uint8_t) {
  return kPnErrUnsupportedRequest;
}

PnErr PnMediaFileBase::CreateMediaFile(const void*, const void*, const void*, const void*,
                                       PnMediaWriteFormat*, int32_t, int32_t, uint8_t) {
  return kPnErrUnsupportedRequest;
}

namespace {

// The row's text for a text-out operation; unsupported without a row.
template <typename Char>
PnErr PutRowText(const char* text, Char* out) {
  // The type of out selects the narrow or wide PutText. Without a text, out is not written at all.
  return text ? pn_media::PutText(out, text) : kPnErrUnsupportedRequest;
}

}  // namespace

const char* PnMediaFileBase::RowExtension() const {
  // A handler without a row gives null, which PutRowText turns into an unsupported request.
  return format_ ? format_->Extension() : nullptr;
}
const char* PnMediaFileBase::RowName() const { return format_ ? format_->name : nullptr; }

// clang-format off
PnErr PnMediaFileBase::GetMediaImageExtension(char* text) { return PutRowText(RowExtension(), text); }
PnErr PnMediaFileBase::GetMediaImageExtension(wchar_t* text) { return PutRowText(RowExtension(), text); }
// Audio requests get the same extension as image requests, since the row's one extension serves
// both.
PnErr PnMediaFileBase::GetMediaAudioExtension(char* text) { return PutRowText(RowExtension(), text); }
PnErr PnMediaFileBase::GetMediaAudioExtension(wchar_t* text) { return PutRowText(RowExtension(), text); }
// clang-format on
PnErr PnMediaFileBase::GetMediaName(char* text) { return PutRowText(RowName(), text); }
PnErr PnMediaFileBase::GetMediaName(wchar_t* text) { return PutRowText(RowName(), text); }

PnErr pn_media::PutText(char* out, const char* text) {
  if (!out) return kPnErrInvalidParameter;
  size_t i = 0;
  // The caller's buffer must hold kPnMediaTextChars characters. Longer text is cut one short of
  // that, which leaves room for the terminator.
  for (; text[i] && i + 1 < kPnMediaTextChars; ++i) out[i] = text[i];
  out[i] = 0;
  return kPnErrSuccess;
}

PnErr pn_media::PutText(wchar_t* out, const char* text) {
  if (!out) return kPnErrInvalidParameter;
  // The fixed texts are ASCII.
  size_t i = 0;
  // Going through unsigned char keeps a byte above 127 from becoming negative where char is
  // signed.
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

PnErr pn_media::PutPath(char* out, const PnMediaPath& path) {
  if (!out) return kPnErrInvalidParameter;
  if (path.Empty()) return PutText(out, "None");
  // The length limit applies only to wide paths: one that converts to 251 bytes is replaced by the
  // fixed text, while a narrow path of that length goes on to PutText.
  std::string n;
  if (!path.ToNarrow(n) || (path.IsWide() && n.size() > 250))
    return PutText(out, "Cannot Display Name");
  return PutText(out, n.c_str());
}

PnErr pn_media::PutPath(wchar_t* out, const PnMediaPath& path) {
  if (!out) return kPnErrInvalidParameter;
  if (path.Empty()) return PutText(out, "None");
  // Here only a failed conversion gives the fixed text; a long path is cut by PutText.
  std::wstring w;
  if (!path.ToWide(w)) return PutText(out, "Cannot Display Name");
  return PutText(out, w.c_str());
}
