/*
 * Carries time codes between clip and frame records: one function stores a first frame's code and
 * sets the flag that the per-frame calculation later requires, and a separate one describes what a
 * handler writes.
 */
#include "media/pn_media_metadata.h"

#include <cstring>

#include "foundation/pn_time_code.h"

PnErr PnMediaDescribeMetaData(PnMetaDataWrites writes, PnMetaDataWriteDescription* out) {
  if (!out) return kPnErrInvalidParameter;
  std::memset(out, 0, sizeof *out);
  if (writes == PnMetaDataWrites::kInFile) {
    out->flags[0] = 1;
    out->pairs[0].flag = 1;
    out->pairs[0].value = 224;
  } else if (writes == PnMetaDataWrites::kSideCar) {
    // The value stays 0 here; kNone leaves the whole record zero and still succeeds.
    out->pairs[0].flag = 1;
  }
  return kPnErrSuccess;
}

// The frame's own flag is not tested, so callers check it first; other clip flags survive.
void PnMediaTakeTimeCode(const PnFrameMetaData& frame, PnFileMetaData& clip) {
  clip.flags |= kPnMetaTimeCode;
  clip.timeCode = frame.timeCode;
  clip.userBits = frame.userBits;
  clip.timeCodeType = frame.timeCodeType;
  clip.dropFrame = frame.dropFrame;
  clip.timeCodeScale = frame.timeCodeScale;
  clip.timeCodeRate = frame.timeCodeRate;
}

PnErr PnMediaFrameTimeCode(const PnFileMetaData& clip, int32_t frame, PnFrameMetaData* out,
                           bool withFormatOnlyWhenRateKnown) {
  if (!out) return kPnErrFailure;
  std::memset(out, 0, sizeof *out);
  if (!(clip.flags & kPnMetaTimeCode) || frame < 0) return kPnErrFailure;
  out->flags = kPnFrameMetaTimeCode;
  const bool known = clip.timeCodeScale != UINT32_MAX && clip.timeCodeRate != UINT32_MAX;
  if (known || !withFormatOnlyWhenRateKnown) {
    out->timeCodeType = clip.timeCodeType;
    out->dropFrame = clip.dropFrame;
    out->timeCodeScale = clip.timeCodeScale;
    out->timeCodeRate = clip.timeCodeRate;
  }
  const PnTimeBase base{clip.timeCodeScale, clip.timeCodeRate};
  int32_t start = 0;
  // Adding happens on frame counts, since time-code digits carry and drop frame skips numbers: at
  // 25 fps, 01:00:00:00 is 90000, and frame 30 gives 90030, or 01:00:01:05.
  PnTimeCodeUtil::ConvertSMPTETCToFrame(clip.timeCode, base, clip.dropFrame, start);
  uint32_t timeCode = 0;  // the record is packed: no reference into it
  PnTimeCodeUtil::ConvertFrameToSMPTETC(start + frame, base, clip.dropFrame, timeCode);
  out->timeCode = timeCode;
  return kPnErrSuccess;
}
