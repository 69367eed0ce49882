#include "media/pn_media_registry.h"

#include <strings.h>

#include <algorithm>

#include "device/qmx2_enums.h"
#include "frame/pixel_format_codes.h"
#include "hostsdk/four_cc.h"
// The DPX row spells its labels from the names its handler shows.
#include "media/pn_media_dpx.h"

namespace {

constexpr PnMediaFormat kFormats[] = {
#define PN_MEDIA_FORMAT(Key, ...) \
  PnMediaFormat{.id = PnMediaFormatId::Key, .key = #Key, .create = PnMediaCreate##Key, __VA_ARGS__},
#include "media/pn_media_registry.inc"
};

// Each row stands at the index of its id, and each names an extension and
// the name it goes by. (That each names a handler the registry test checks:
// a sanitizer build cannot compare a function's address at compile time.)
constexpr bool RowsInOrder() {
  for (size_t i = 0; i < std::size(kFormats); ++i) {
    const PnMediaFormat& f = kFormats[i];
    if (static_cast<size_t>(f.id) != i || !f.extensions[0] || !f.name) return false;
    if (f.Exported() && (!f.exporterClass || !f.moduleSignature || !f.moduleRegistration ||
                         !f.codecs[0].label || !f.words))
      return false;
    // The player announces a format under the host's codes of the exporter.
    if (f.Played() && !f.Exported()) return false;
    if (f.Exported() != (f.moduleOrder >= 0)) return false;
    // A recorder's file type is a number hosts keep, within the room of
    // the stored settings, and a module's place in the bundle is its own:
    // one format each. The sequence build lists image sequences only, all
    // of which the movie build lists too.
    if (f.captureFileType >= PnMediaFormat::kMaxCaptureFileTypes ||
        f.sequenceCaptureFileType >= PnMediaFormat::kMaxCaptureFileTypes)
      return false;
    if (f.sequenceCaptureFileType >= 0 && (!f.sequence || f.captureFileType < 0)) return false;
    for (size_t j = 0; j < i; ++j) {
      if (f.captureFileType >= 0 && kFormats[j].captureFileType == f.captureFileType) return false;
      if (f.sequenceCaptureFileType >= 0 &&
          kFormats[j].sequenceCaptureFileType == f.sequenceCaptureFileType)
        return false;
      if (f.moduleOrder >= 0 && kFormats[j].moduleOrder == f.moduleOrder) return false;
    }
  }
  return true;
}
static_assert(RowsInOrder());

}  // namespace

int PnMediaFormat::CodecCount() const {
  int n = 0;
  while (n < kMaxCodecs && codecs[n].pixelFormat != 0) ++n;
  return n;
}

uint32_t PnMediaFormat::CardFormatOf(uint32_t pixelFormat) const {
  for (const PnMediaCardFormat& f : cardFormats) {
    if (f.pixelFormat == 0) break;
    if (f.pixelFormat == pixelFormat) return f.frameBufferFormat;
  }
  return kNoCardFormat;
}

uint32_t PnMediaFormat::CardFormatOf(uint32_t pixelFormat, uint32_t height,
                                     double timeScale) const {
  for (const PnMediaCardFormat& f : cardFormats) {
    if (f.pixelFormat == 0) break;
    if (f.pixelFormat != pixelFormat) continue;
    const auto& other = f.otherLayout;
    if (other.height != 0 && other.height == height && timeScale == other.framesPerSecond * 1000.0)
      return other.frameBufferFormat;
    return f.frameBufferFormat;
  }
  return kNoCardFormat;
}

bool PnMediaFormat::ShiftsFields(uint32_t pixelFormat, uint32_t height) const {
  for (const PnMediaCardFormat& f : cardFormats) {
    if (f.pixelFormat == 0) break;
    if (f.pixelFormat == pixelFormat) return f.fieldsShiftedAt != 0 && f.fieldsShiftedAt == height;
  }
  return false;
}

bool PnMediaFormat::WritesHeight(uint32_t pixelFormat, uint32_t height) const {
  for (const PnMediaCardFormat& f : cardFormats) {
    if (f.pixelFormat == 0) break;
    if (f.pixelFormat != pixelFormat) continue;
    if (f.heights[0] == 0) return true;
    return f.heights[0] == height || f.heights[1] == height;
  }
  return true;
}

bool PnMediaFormat::HasExtension(const char* extension) const {
  if (!extension) return false;
  for (const char* e : extensions)
    if (e && ::strcasecmp(e, extension) == 0) return true;
  return false;
}

std::span<const PnMediaFormat> PnMediaFormats() { return kFormats; }

const PnMediaFormat& PnMediaFormatOf(PnMediaFormatId id) {
  return kFormats[static_cast<size_t>(id)];
}

const PnMediaFormat* PnMediaFormatByExtension(const char* extension) {
  for (const PnMediaFormat& f : kFormats)
    if (f.HasExtension(extension)) return &f;
  return nullptr;
}

const PnMediaFormat* PnMediaFormatByFileType(uint32_t fileType) {
  if (fileType == 0) return nullptr;
  for (const PnMediaFormat& f : kFormats)
    if (f.fileType == fileType) return &f;
  return nullptr;
}

const PnMediaFormat* PnMediaExportedFormat(int index) {
  for (const PnMediaFormat& f : kFormats)
    if (f.Exported() && index-- == 0) return &f;
  return nullptr;
}

const PnMediaFormat* PnMediaModuleFormat(int index) {
  for (const PnMediaFormat& f : kFormats)
    if (index >= 0 && f.moduleOrder == index) return &f;
  return nullptr;
}

const PnMediaFormat* PnMediaPlayedFormat(int index) {
  for (const PnMediaFormat& f : kFormats)
    if (f.Played() && index-- == 0) return &f;
  return nullptr;
}

// Each build finds a type by the number its row gives it, never by a
// place in a list: a number no row takes is a type without a writer.
namespace {
int32_t CaptureNumber(const PnMediaFormat& f, bool sequenceBuild) {
  return sequenceBuild ? f.sequenceCaptureFileType : f.captureFileType;
}
}  // namespace

const PnMediaFormat* PnMediaCaptureFormat(int32_t fileType, bool sequenceBuild) {
  if (fileType < 0) return nullptr;
  for (const PnMediaFormat& f : kFormats)
    if (CaptureNumber(f, sequenceBuild) == fileType) return &f;
  return nullptr;
}

int32_t PnMediaCaptureFileTypes(bool sequenceBuild) {
  int32_t count = 0;
  for (const PnMediaFormat& f : kFormats)
    count = std::max(count, CaptureNumber(f, sequenceBuild) + 1);
  return count;
}
