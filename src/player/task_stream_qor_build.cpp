// How the engine builds one play record: its time, its picture (through
// a compositor), its sound (from the host's playmod audio suite) and its
// overlay.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "foundation/sweet_pea.h"
#include "foundation/util_close.h"
#include "foundation/util_color.h"
#include "foundation/util_rect.h"
#include "foundation/util_time.h"
#include "player/av_stream.h"
#include "frame/util_audio.h"
#include "frame/util_display_list.h"
#include "frame/util_frame.h"
#include "frame/util_lut.h"
#include "player/av_stream_mgr.h"
#include "player/compositor.h"
#include "player/media_cache.h"
#include "player/play_rec.h"
#include "player/seg_prefs.h"
#include "player/task_stream_qor.h"
#include "player/timeline.h"

namespace {

// Sound blocks of this many sample frames or more are not asked for.
constexpr int64_t kMaxAudioSamples = 8192;
constexpr int kAudioChannels = kPrPlayAudioChannels;
// The overlay's text lines: where the first starts and how far apart.
constexpr int kTextLeft = 10;
constexpr int kTextTop = 30;
constexpr int kTextStep = 20;
constexpr int kOverlayLines = 16;
constexpr int kSafeAreaLine = 3;
constexpr int kTextSize = 256;

}  // namespace

// The time goes in first because the later steps read it back from the record: the picture and the
// timecode use its time, the sound its duration. A caller that leaves out kBuildTime must pass a
// record that already carries them. A null record is ignored.
void CTaskStreamQor::BuildRecord(CPlayRec* record, CAvStream* stream, PrTime time, int flags,
                                 double throttle) {
  if (!record) return;
  const PrTime ticksPerFrame = TicksPerFrame();
  if (flags & kBuildTime) {
    CUtilTime at(time, mTicksPerSecond);
    record->SetTime(&at);
    record->SetDuration(mTimeline ? mTimeline->QuerySecondsPerFrame() : 0.0);
    // Whole frames, rounded down for times from zero on: at 25 frames a second and 254016000000
    // ticks a second a frame is 10160640000 ticks, so 25401600000 ticks, two and a half frames,
    // gives 2. The test keeps an unknown frame duration, reported as 0, out of the division.
    record->SetFrameOffset(ticksPerFrame > 0 ? uint32_t(time / ticksPerFrame) : 0u);
  }
  if (flags & kBuildFrame) {
    const bool paused = (flags & kBuildPaused) != 0;
    // Stereo output needs two pictures in one record: view 1 goes to index 0 and view 2 to index
    // 1. Other outputs take view 0 at index 0.
    if (mSettings && mSettings->QueryCard(kCardSharedOutput) == kSharedOutputStereo3d) {
      BuildFrame(record, stream, 0, 1, paused, throttle);
      BuildFrame(record, stream, 1, 2, paused, throttle);
    } else {
      BuildFrame(record, stream, 0, 0, paused, throttle);
    }
  }
  if (flags & kBuildAudio) BuildAudio(record);
  // Comes after the picture, since BuildFrame may have just set the clip name that the overlay
  // prints.
  if (flags & kBuildOverlay) BuildOverlay(record, stream);
}

// Lets the timeline describe the record's moment to a compositor, renders that at the sequence's
// size in a layout the stream offers, and gives picture and lookup table to the record. Without a
// timeline, or when rendering fails, the record gets no picture from this call.
void CTaskStreamQor::BuildFrame(CPlayRec* record, CAvStream* stream, int index, int view,
                                bool paused, double throttle) {
  if (!mTimeline) return;
  CCompositor compositor;
  compositor.Open(record->QueryTime(), mSettings, mSuites, mTimeline, stream);
  mTimeline->Interpolate(&compositor);
  CUtilString clip;
  // When the compositor has no current clip, the name set earlier stays.
  if (compositor.QueryCurrentClip(clip)) SetClipName(clip);

  const int32_t width = mTimeline->QueryNativeWidth();
  const int32_t height = mTimeline->QueryNativeHeight();
  UtilFrameLayout layouts[kMaxLayouts];
  const int count = stream ? stream->QueryLayouts(width, height, layouts, kMaxLayouts) : 0;
  if (mCache) mCache->SetThrottle(throttle);
  const PrRect rect{0, 0, width, height};
  CUtilFrame* made = nullptr;
  CUtilLut* lut = nullptr;
  // State 0 is the paused display, state 1 the playing one.
  const int displayValue = mDisplayStates[paused ? 0 : 1].value;
  const bool rendered =
      compositor.Render(mCache, rect, made, lut, layouts, count, view, displayValue);
  // Done before the result is tested, so an unread frame is noted even when the rendering fails.
  if (!compositor.QueryUnreadFrame().empty()) NoteUnreadFrame(compositor.QueryUnreadFrame());
  CUtilFrameOwner frame(made);
  if (!rendered) {
    // The picture already has an owner that frees it on return; the table is still a bare pointer
    // and must be closed here.
    CloseAndDelete(lut);
    return;
  }
  // The compositor made the picture in one of the stream's layouts at the
  // sequence's size; one the stream cannot show at that size goes into a
  // card frame of the stream's own size.
  if (!ShowsSize(stream, width, height)) ToCardLayout(frame, stream, frame->QueryFormat());
  record->SetFrame(frame.release(), unsigned(index));
  if (lut) record->SetLut(lut);
}

// A null stream yields sizes of 0 and so counts as showing any size, which also keeps the
// QueryScale call from being reached without a stream.
bool CTaskStreamQor::ShowsSize(CAvStream* stream, int width, int height) {
  const int outWidth = stream ? stream->QueryXResolution(-1) : 0;
  const int outHeight = stream ? stream->QueryYResolution(-1) : 0;
  return outWidth <= 0 || outHeight <= 0 ||
         stream->QueryScale(width, height, outWidth, outHeight, nullptr);
}

void CTaskStreamQor::ToCardLayout(CUtilFrameOwner& frame, CAvStream* stream, uint32_t format) {
  CUtilFrameOwner copy = MakeUtilFrame(kUtilFrameTypeQor, mSuites);
  // A card frame is sized by the stream's layout half, the part of a
  // stream the frame layer knows.
  CAvStreamLayout* layout = stream;
  // The original is replaced only after both the opening and the copy succeed; otherwise the new
  // card frame is dropped and the caller's picture is untouched.
  if (copy && copy->Open(layout, int(format)) && copy->Copy(frame.get(), false))
    frame = std::move(copy);
}

void CTaskStreamQor::BuildAudio(CPlayRec* record) {
  if (!mSettings || mSettings->QueryCard(kCardAudioDevice) != 0 || !mStreams) return;
  PrPlayModuleAudioSuite* audio = mSuites ? mSuites->PlayModuleAudioSuite() : nullptr;
  if (!audio || !audio->GetNextAudioBuffer) return;
  // Each record takes the samples its frame covers: the fractions add up
  // over the blocks, so the sound never drifts from the pictures.
  const double perFrame =
      record->QueryDuration() * mStreams->QueryAudioRate(mStreams->QueryStreamCurrent());
  // The block number advances before the host is asked, so a block that is refused or fails still
  // uses up its place in the cadence.
  const int64_t k = mAudioBlocks++;
  // With 1601.6 samples a frame, the first four blocks take 1601, 1602, 1601 and 1602, together
  // 6406, the whole part of 4 x 1601.6.
  const int64_t n =
      int64_t(std::floor(double(k + 1) * perFrame)) - int64_t(std::floor(double(k) * perFrame));
  if (n <= 0 || n >= kMaxAudioSamples) return;
  // One zeroed allocation holds two sets of channels, n samples a channel; channel c of the second
  // set starts at (kAudioChannels + c) * n. The vector must outlive the host's call, which works
  // through pointers into it.
  std::vector<float> samples(size_t(2 * kAudioChannels) * size_t(n), 0.0f);
  float* first[kAudioChannels];
  float* second[kAudioChannels];
  for (int c = 0; c < kAudioChannels; ++c) {
    first[c] = samples.data() + size_t(c) * size_t(n);
    second[c] = samples.data() + size_t(kAudioChannels + c) * size_t(n);
  }
  // The host gets both sets, but the sound kept is read from the second. On failure the record
  // stays without sound.
  if (audio->GetNextAudioBuffer(mPlayId, first, second, uint32_t(n)) != kPrSuiteErrorNone) return;
  CUtilClosed<CUtilAudio> chunk(new CUtilAudio());
  if (!chunk->Open() || !chunk->Copy(second, kAudioChannels, int(n))) return;
  record->SetAudio(chunk.release());
}

// Collects the safe areas and the text lines in a display list, which the record gets only if
// something was added.
void CTaskStreamQor::BuildOverlay(CPlayRec* record, CAvStream*) {
  const bool text = mSettings && mSettings->QueryOverlay(kOverlayEnabled);
  if (!text && !mSafe.areas[0].enabled && !mSafe.areas[1].enabled) return;
  auto list = std::make_unique<CUtilDisplayList>();
  list->Open();
  CUtilColor white(1, 1, 1, 1);

  // The second safe area first, then the first: each a rectangle of its
  // size centred in the frame, in percent.
  for (int area : {1, 0}) {
    const pmSafeArea& safe = mSafe.areas[area];
    if (!safe.enabled) continue;
    const double halfWidth = safe.widthPercent / 2.0;
    const double halfHeight = safe.heightPercent / 2.0;
    // Edges are percentages of the frame: an area 90 wide and 80 high runs from 5,10 to 95,90.
    // Halves round away from zero, so a width of 85 runs from 8 to 93.
    CUtilRect rect(int(std::lround(50.0 - halfWidth)), int(std::lround(50.0 - halfHeight)),
                   int(std::lround(50.0 + halfWidth)), int(std::lround(50.0 + halfHeight)));
    CUtilPoint line(kSafeAreaLine, kSafeAreaLine);
    // The preview gets the outline of each enabled area; the card gets it only with this setting.
    if (mSettings && mSettings->QueryOverlay(kOverlaySafeTitles))
      list->AddPrimitive(kUtilPrimitiveCardRect, &rect, white, line);
    list->AddPrimitive(kUtilPrimitivePreviewRect, &rect, white, line);
  }

  if (text) {
    int y = kTextTop;
    // The loop number is both the setting asked for and the kind of line, so lines appear in the
    // order of their numbers.
    for (int i = 1; i <= kOverlayLines; ++i) {
      if (!mSettings->QueryOverlay(i)) continue;
      char line[2 * kTextSize] = {};  // a label and a name of up to kTextSize
      switch (i) {
        case kOverlayMissedFrames:
          // At other speeds the line stays empty and is skipped below.
          if (mSpeed != 1) break;
          // The three extra counts appear together once one of them is non-zero: 2 repeats and 1
          // missing sound read "dropped frames: 2 [0] <1> {0}".
          if (mCardDropped || mMissingAudio || mLowBandwidth) {
            std::snprintf(line, sizeof line, "dropped frames: %d [%d] <%d> {%d}",
                          int(mRepeats.load()), int(mCardDropped.load()), int(mMissingAudio.load()),
                          int(mLowBandwidth.load()));
          } else {
            std::snprintf(line, sizeof line, "dropped frames: %d", int(mRepeats.load()));
          }
          break;
        case kOverlayDeviceName: {
          char name[kTextSize] = {};
          if (mStreams)
            mStreams->QueryStreamName(name, sizeof name, mStreams->QueryStreamCurrent());
          std::snprintf(line, sizeof line, "device: %s", name);
          break;
        }
        case kOverlayTimecode: {
          CUtilString code;
          CUtilTime(record->QueryTime(), mTicksPerSecond)
              .QueryString(code, mTimeline ? mTimeline->QueryFramesPerSecond() : 0.0);
          code.QueryString(line, sizeof line);
          break;
        }
        case kOverlayClipName: {
          char name[kTextSize] = {};
          QueryClipName().QueryString(name, sizeof name);
          std::snprintf(line, sizeof line, "name:%s", name);
          break;
        }
        case kOverlayFormatName: {
          char name[kTextSize] = {};
          if (mStreams) mStreams->QueryFormatName(name, sizeof name);
          std::snprintf(line, sizeof line, "format: %s", name);
          break;
        }
        default: break;
      }
      // Skipping before y moves on means an empty line, or a number with no case above, leaves no
      // gap in the text.
      if (line[0] == '\0') continue;
      CUtilString words(line);
      CUtilPoint at(kTextLeft, y);
      list->AddPrimitive(kUtilPrimitiveText, &words, white, at);
      y += kTextStep;
    }
  }
  if (list->QueryPrimitiveCount() > 0) record->SetDisplayList(list.release());
}
