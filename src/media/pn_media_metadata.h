// Metadata shared by every handler: a clip's start time code taken from its
// first frame, a frame's time code worked out from the clip's start, and
// the description of the metadata a handler writes.
#pragma once

#include <cstdint>

#include "foundation/pn_err.h"
#include "foundation/pn_file_metadata.h"
#include "media/pn_media_formats.h"

// What a handler answers for the metadata it writes: nothing (Cineon,
// WAV), the clip metadata in the side-car only (the other sequence
// handlers), or the clip metadata in the file itself (DPX, movie). 1 for
// a null record.
enum class PnMetaDataWrites { kNone, kSideCar, kInFile };
PnErr PnMediaDescribeMetaData(PnMetaDataWrites writes, PnMetaDataWriteDescription* out);

// Copies the time-code group of a frame into the clip's metadata and marks
// it valid.
void PnMediaTakeTimeCode(const PnFrameMetaData& frame, PnFileMetaData& clip);

// The time code of frame `frame` of a clip: its start time code advanced
// by that many frames, at the clip's time-code scale, rate and drop frame.
// -2 with the record cleared when the clip has no time code or the frame is
// negative. withFormatOnlyWhenRateKnown: the type, drop frame, scale and
// rate are copied only when the clip's scale and rate are known (not -1).
PnErr PnMediaFrameTimeCode(const PnFileMetaData& clip, int32_t frame, PnFrameMetaData* out,
                           bool withFormatOnlyWhenRateKnown = false);
