// The player host's pictures: the whole sequence through the playmod
// render suite, and single clips through the clip render suite.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/four_cc.h"
#include "host/host_pixel_formats.h"
#include "host/player_host.h"
#include "host/synthetic_source.h"

namespace host {

namespace {

constexpr char kRender[] = "PremierePlaymodRenderSuite";
constexpr char kClipRender[] = "Premiere Clip Render Suite";

// Identifies a prefetched frame by every value that a later request must repeat exactly. Clip 7 at
// time 0 in the default format and size becomes "7/0/1634887522/1920x1080"; the separators keep
// neighbouring numbers from running together.
std::string FrameKey(int32_t clipID, PrTime time, PrPixelFormat format,
                     const PrClipFrameSize& size) {
  return std::to_string(clipID) + "/" + std::to_string(time) + "/" + std::to_string(format) + "/" +
         std::to_string(size.width) + "x" + std::to_string(size.height);
}

// A null size asks about the format alone. Each listed size goes with each listed format, and an
// entry of width 0 matches no request.
bool Offers(const ClipSpec& clip, PrPixelFormat format, const PrClipFrameSize* size) {
  if (std::find(clip.formats.begin(), clip.formats.end(), format) == clip.formats.end())
    return false;
  if (!size) return true;
  return std::any_of(clip.sizes.begin(), clip.sizes.end(), [size](const PrClipFrameSize& s) {
    return s.width != 0 && s.width == size->width && s.height == size->height;
  });
}

}  // namespace

// Creates a picture in the store and fills it, either by drawing or from the kept rows. It locks
// mutex_ itself, and that mutex is not recursive, so callers must have released it. The result is
// null when the store creates no picture.
PPixHand PlayerHost::RenderPictureOf(int32_t width, int32_t height, PrPixelFormat format,
                                     int64_t frame, const PrPlayRenderParams* params) {
  PictureOptions options;
  // Zero or negative aspect values are raised to 1, so 0/0 becomes 1/1. Without params the store's
  // default options apply.
  if (params) {
    options.aspectNumerator = uint32_t(std::max(1, params->pixelAspectNumerator));
    options.aspectDenominator = uint32_t(std::max(1, params->pixelAspectDenominator));
  }
  PPixHand picture = pictures_.Create(width, height, format, options);
  if (!picture) return nullptr;
  // Row strides are signed; the code below allows for a negative one, where each next row lies at
  // a lower address.
  int32_t rb0 = 0, rb1 = 0, rb2 = 0;
  uint8_t* p0 = pictures_.Plane(picture, 0, &rb0);
  uint8_t* p1 = pictures_.Plane(picture, 1, &rb1);
  uint8_t* p2 = pictures_.Plane(picture, 2, &rb2);
  int cycle = 0;
  {
    std::lock_guard lock(mutex_);
    cycle = pictureCycle_;
  }
  // The kept copy covers just plane 0, so a format with further planes is drawn afresh each time,
  // as is everything when cycling is off.
  if (cycle <= 0 || p1 || p2) {
    RenderPicture(SyntheticPicture(width, height, frame), format, p0, rb0, p1, rb1, p2, rb2);
    return picture;
  }
  // Cycling: each of the first `cycle` frames is drawn once, and copied out
  // of the kept rows from then on.
  const size_t rowBytes = size_t(rb0 < 0 ? -int64_t(rb0) : rb0);
  // With a cycle of 30, frame 100 shares the key of frame 10. Format and size belong to the key
  // because the same frame has different bytes in each.
  const std::string key = std::to_string(frame % cycle) + ":" + std::to_string(format) + ":" +
                          std::to_string(width) + "x" + std::to_string(height);
  // The kept rows are shared, never copied but into the picture: a host
  // rendering from its cache does no more.
  std::shared_ptr<const std::vector<uint8_t>> kept;
  {
    // Taking a shared pointer lets the copying happen outside the lock, and the rows survive even
    // if CyclePictures clears the map meanwhile.
    std::lock_guard lock(mutex_);
    auto it = cycledPictures_.find(key);
    if (it != cycledPictures_.end()) kept = it->second;
  }
  // The stride is not part of the key, so the size check catches rows kept with another stride and
  // draws them again.
  if (!kept || kept->size() != rowBytes * size_t(height)) {
    RenderPicture(SyntheticPicture(width, height, frame % cycle), format, p0, rb0, p1, rb1, p2,
                  rb2);
    // Rows are packed in picture order from row 0, whatever the sign of the stride, so they fit a
    // later picture laid out the other way round.
    auto rows = std::make_shared<std::vector<uint8_t>>(rowBytes * size_t(height));
    for (int32_t y = 0; y < height; ++y)
      std::memcpy(&(*rows)[size_t(y) * rowBytes], p0 + int64_t(y) * rb0, rowBytes);
    // Drawing ran unlocked, so two threads may both have missed the same key. Each then stores the
    // same picture, and the later one simply replaces the earlier.
    std::lock_guard lock(mutex_);
    cycledPictures_[key] = std::move(rows);
    return picture;
  }
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(p0 + int64_t(y) * rb0, &(*kept)[size_t(y) * rowBytes], rowBytes);
  return picture;
}

// ---- Playmod render ---------------------------------------------------------

PrSuiteError PlayerHost::RenderVideoFrame(int32_t playID, PrTime time, const PrPixelFormat* formats,
                                          int32_t formatCount, const PrRect* rect,
                                          const PrPlayRenderParams* params, PPixHand* picture) {
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  const WorkTimer work(self);
  // Cleared before anything can fail, so the player finds null after any refused render.
  if (picture) *picture = nullptr;
  PlayRenderRecord record;
  record.playID = playID;
  record.time = time;
  PrSuiteError result = kPrSuiteErrorNone;
  int call = 0;
  {
    std::unique_lock lock(self->mutex_);
    // The frame is worked out before a possible wait, so changing the sequence during a hold does
    // not move this render to another frame.
    record.sequenceFrame = self->sequence_.FrameAt(time);
    self->WaitWhileHeld(
        lock, self->holdRenderFrom_ >= 0 && record.sequenceFrame >= self->holdRenderFrom_);
    // Numbered after the hold, so a held render takes its index when it resumes and others may
    // have gone ahead of it. Calls with bad arguments are counted as well.
    call = self->renderCalls_++;
    for (int32_t i = 0; formats && i < formatCount; ++i) record.requested.push_back(formats[i]);
    if (rect) record.rect = *rect;
    if (params) record.params = *params;
    // A planned failure is decided before the arguments are checked, so it wins over their own
    // error.
    if (call == self->failRenderAt_) result = self->failRenderError_;
  }
  // Without a rect the record's is all zeros, so both measures are 0 and the call is refused
  // below.
  const int32_t width = record.rect.right - record.rect.left;
  const int32_t height = record.rect.bottom - record.rect.top;
  if (result == kPrSuiteErrorNone) {
    if (!picture || !rect || !params || width <= 0 || height <= 0) {
      result = kPrSuiteErrorInvalidParms;
    } else {
      // Takes the first format the host knows, in the player's order of preference. If it knows
      // the second and third of three, the second is rendered.
      for (PrPixelFormat f : record.requested) {
        if (FindHostPixelFormat(f)) {
          record.rendered = f;
          break;
        }
      }
      // An empty or null format list ends up here too. Past this point the format is known to the
      // host, which is why a missing picture is reported as a lack of memory.
      if (!record.rendered) {
        result = kPrSuiteErrorUnsupportedFormat;
      } else if (!(*picture = self->RenderPictureOf(width, height, record.rendered,
                                                    record.sequenceFrame, params))) {
        record.rendered = 0;
        result = kPrSuiteErrorOutOfMemory;
      }
    }
  }
  // Put together before the record is moved into the list below.
  std::string detail = "play " + std::to_string(playID) + " time " + std::to_string(time) +
                       " frame " + std::to_string(record.sequenceFrame) + " " +
                       std::to_string(width) + "x" + std::to_string(height);
  if (record.rendered) detail += " '" + PixelCodeText(record.rendered) + "'";
  {
    // Locked a second time because the drawing in between takes the mutex itself. Records are
    // added as renders finish, failed ones included, so with several threads their order can
    // differ from the call indices.
    std::lock_guard lock(self->mutex_);
    self->renders_.push_back(std::move(record));
  }
  self->Record(kRender, "RenderVideoFrame", detail, result);
  return result;
}

// Changes nothing in the host; the log entry is the only trace.
PrSuiteError PlayerHost::PlayerSettingsChanged(int32_t playID) {
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  self->Record(kRender, "PlayerSettingsChanged", "play " + std::to_string(playID),
               kPrSuiteErrorNone);
  return kPrSuiteErrorNone;
}

// ---- Clip render --------------------------------------------------------------

PrSuiteError PlayerHost::SupportsClip(int32_t clipID, int32_t* supported, int32_t* prefetch) {
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  {
    std::lock_guard lock(self->mutex_);
    auto it = self->clips_.find(clipID);
    // An unknown clip is a valid question with the answer "not supported", not an error. Only a
    // missing output pointer is refused.
    if (supported && prefetch) {
      *supported = it != self->clips_.end() && it->second.supported;
      *prefetch = it != self->clips_.end() && it->second.prefetch;
      result = kPrSuiteErrorNone;
    }
  }
  self->Record(kClipRender, "SupportsClip", "clip " + std::to_string(clipID), result);
  return result;
}

PrSuiteError PlayerHost::GetClipPixelFormat(int32_t clipID, int32_t index, PrPixelFormat* format) {
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  {
    std::lock_guard lock(self->mutex_);
    auto it = self->clips_.find(clipID);
    // A player can count the index up from 0 until it gets "not found". With the default single
    // format, index 0 succeeds and index 1 ends the list, while an unknown clip gives the
    // invalid-parameters error instead.
    if (format && it != self->clips_.end()) {
      const auto& formats = it->second.formats;
      result =
          index >= 0 && size_t(index) < formats.size() ? kPrSuiteErrorNone : kPrSuiteErrorNotFound;
      if (result == kPrSuiteErrorNone) *format = formats[size_t(index)];
    }
  }
  self->Record(kClipRender, "GetPixelFormat",
               "clip " + std::to_string(clipID) + " index " + std::to_string(index), result);
  return result;
}

PrSuiteError PlayerHost::GetClipSizeCount(int32_t clipID, PrPixelFormat format, int32_t* count) {
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  {
    std::lock_guard lock(self->mutex_);
    auto it = self->clips_.find(clipID);
    // The count is the same for every format the clip offers; a format it does not offer is an
    // error, not a count of zero.
    if (count && it != self->clips_.end() && Offers(it->second, format, nullptr)) {
      *count = int32_t(it->second.sizes.size());
      result = kPrSuiteErrorNone;
    }
  }
  self->Record(kClipRender, "GetSizeCount",
               "clip " + std::to_string(clipID) + " '" + PixelCodeText(format) + "'", result);
  return result;
}

PrSuiteError PlayerHost::GetClipSize(int32_t clipID, PrPixelFormat format, int32_t index,
                                     PrClipFrameSize* size) {
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  {
    std::lock_guard lock(self->mutex_);
    auto it = self->clips_.find(clipID);
    // Indices run below the number from GetSizeCount. An entry of width 0 is handed out like the
    // others, though a frame cannot be requested by it.
    if (size && it != self->clips_.end() && Offers(it->second, format, nullptr) && index >= 0 &&
        size_t(index) < it->second.sizes.size()) {
      *size = it->second.sizes[size_t(index)];
      result = kPrSuiteErrorNone;
    }
  }
  self->Record(kClipRender, "GetSize",
               "clip " + std::to_string(clipID) + " index " + std::to_string(index), result);
  return result;
}

PrSuiteError PlayerHost::PrefetchClipFrame(int32_t clipID, PrTime time, PrPixelFormat format,
                                           const PrClipFrameSize* size) {
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  {
    std::lock_guard lock(self->mutex_);
    auto it = self->clips_.find(clipID);
    // Needs a clip marked for prefetching and an exact size from its list. Nothing is drawn at
    // this stage.
    if (size && it != self->clips_.end() && it->second.prefetch &&
        Offers(it->second, format, size)) {
      // Stores how many polls must fail first. With pendingPolls at 2, two non-blocking requests
      // answer "not found" and the third delivers. Prefetching the same frame again restarts the
      // count.
      self->prefetched_[FrameKey(clipID, time, format, *size)] = it->second.pendingPolls;
      result = kPrSuiteErrorNone;
    }
  }
  self->Record(kClipRender, "PrefetchFrame",
               "clip " + std::to_string(clipID) + " time " + std::to_string(time), result);
  return result;
}

PrSuiteError PlayerHost::GetClipFrame(int32_t clipID, PrTime time, PrPixelFormat format,
                                      const PrClipFrameSize* size, int32_t blocking,
                                      PPixHand* picture) {
  PlayerHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  const WorkTimer work(self);
  if (picture) *picture = nullptr;
  ClipRenderRecord record;
  record.clipID = clipID;
  record.time = time;
  record.format = format;
  record.blocking = blocking != 0;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  {
    std::lock_guard lock(self->mutex_);
    auto it = self->clips_.find(clipID);
    if (picture && size && it != self->clips_.end() && it->second.supported &&
        Offers(it->second, format, size)) {
      record.size = *size;
      // A sequence with the clip's rate is borrowed for its FrameAt, so the frame number follows
      // the clip's rate and not that of the host's sequence.
      SequenceSpec clipRate;
      clipRate.rateNumerator = it->second.rateNumerator;
      clipRate.rateDenominator = it->second.rateDenominator;
      record.clipFrame = clipRate.FrameAt(time);
      result = kPrSuiteErrorNone;
      // A blocking request skips this check and leaves any prefetch entry in place.
      if (!blocking) {
        // Without blocking a frame comes only once it was prefetched and
        // has had its time.
        auto ready = self->prefetched_.find(FrameKey(clipID, time, format, *size));
        if (ready == self->prefetched_.end()) {
          result = kPrSuiteErrorNotFound;
        } else if (ready->second > 0) {
          --ready->second;
          result = kPrSuiteErrorNotFound;
        } else {
          // One prefetch serves one non-blocking request; asking again without a new prefetch
          // answers "not found".
          self->prefetched_.erase(ready);
        }
      }
    }
  }
  // Drawn after the lock is released, since RenderPictureOf takes it again. The values needed were
  // copied into the record, so the clip may be replaced in the meantime.
  if (result == kPrSuiteErrorNone) {
    *picture = self->RenderPictureOf(record.size.width, record.size.height, format,
                                     record.clipFrame, nullptr);
    // A clip's format list comes from the test and may name a format the host cannot draw, so the
    // two causes of a missing picture are told apart here.
    if (!*picture)
      result =
          FindHostPixelFormat(format) ? kPrSuiteErrorOutOfMemory : kPrSuiteErrorUnsupportedFormat;
  }
  record.delivered = result == kPrSuiteErrorNone;
  const std::string detail = "clip " + std::to_string(clipID) + " time " + std::to_string(time) +
                             " frame " + std::to_string(record.clipFrame) +
                             (blocking ? " blocking" : "");
  {
    // Refused and not-yet-ready requests are recorded too, with delivered false, so polls can be
    // counted. A request refused for its arguments keeps frame 0 and an empty size.
    std::lock_guard lock(self->mutex_);
    self->clipRenders_.push_back(record);
  }
  self->Record(kClipRender, "GetFrame", detail, result);
  return result;
}

}  // namespace host
