// The capture styles: what a capture keeps (pictures, sound, or both, the
// sound in files of its own or inside the movie), in the order the dialog
// lists them. A writer offers a style when its type description says it
// writes that way; sound needs a card with audio inputs.
#pragma once

#include <cstdint>

#include "media/pn_media_formats.h"

struct PnCaptureStyle {
  const char* name;    // the dialog's words
  uint32_t mediaType;  // the writer's media type
  bool needsAudioInputs;
  uint8_t PnMediaWriteTypeDescription::*offeredBy;
};

inline constexpr PnCaptureStyle kPnCaptureStyles[] = {
    {"Video Only", kPnMediaVideo, false, &PnMediaWriteTypeDescription::writesVideo},
    {"Audio Only", kPnMediaAudio, true, &PnMediaWriteTypeDescription::writesAudio},
    {"Video - Audio", kPnMediaVideoAudioFiles, true,
     &PnMediaWriteTypeDescription::audioInSeparateFiles},
    {"Video + Audio", kPnMediaMovieWithAudio, true, &PnMediaWriteTypeDescription::audioInContainer},
};

// The style at a position of the list a writer offers; null past the last.
inline const PnCaptureStyle* PnCaptureStyleAt(const PnMediaWriteTypeDescription& writer,
                                              bool audioInputs, int32_t position) {
  for (const PnCaptureStyle& style : kPnCaptureStyles) {
    if (!(writer.*style.offeredBy) || (style.needsAudioInputs && !audioInputs)) continue;
    if (position-- == 0) return &style;
  }
  return nullptr;
}
