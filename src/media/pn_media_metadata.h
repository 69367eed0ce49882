// Time code shared by the clip and frame metadata of every handler: a
// clip's start time code taken from its first frame, and a frame's time
// code worked out from the clip's start.
#pragma once

#include <cstdint>

#include "foundation/pn_err.h"
#include "foundation/pn_file_metadata.h"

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
