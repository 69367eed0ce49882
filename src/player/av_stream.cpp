/*
 * Supplies the neutral behaviour that a concrete output stream overrides, plus the few pieces of
 * logic that work through those overrides. Factory builds a window, dummy or card stream, and Open
 * then hands it the settings and sequence pointers that later calls read. The setters only record
 * choices in members. QueryLayouts and QueryClosestMatch hold no format data of their own: they
 * call the virtual count, size, rate and layout queries, so their results follow whatever the
 * derived class lists.
 */
#include "player/av_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/util_frame.h"
#include "player/av_stream_dummy.h"
#include "player/av_stream_qmx2.h"
#include "player/av_stream_window.h"
#include "player/seg_prefs.h"

namespace {

// Formats whose rate differs from the sequence's by this much or more are
// not considered.
constexpr float kRateTolerance = 0.01f;
// A format this much larger than the sequence in either direction is never
// the closest.
constexpr int kLargestDifference = 2048;
// The 2K width: a 2048-wide sequence takes a 2048-wide format of any height.
constexpr int kWidth2K = 2048;

}  // namespace

// An unknown type returns before SetAvType, so the null pointer is not dereferenced. The
// constructor leaves the type at 0, which is why it is set here for each kind.
CAvStream* CAvStream::Factory(AvStreamType type) {
  CAvStream* stream = nullptr;
  switch (type) {
    case kAvStreamTypeWindow: stream = new CAvStreamWindow(); break;
    case kAvStreamTypeDummy: stream = new CAvStreamDummy(); break;
    case kAvStreamTypeCard: stream = new CAvStreamQmx2(); break;
    default: return nullptr;
  }
  stream->SetAvType(type);
  return stream;
}

// The settings pointer is null until Open, and a null one reads as 0. The value is fetched from
// the record on each call, so a changed setting shows at once.
int CAvStream::QuerySharedOutput() {
  return mSettings ? mSettings->QueryCard(kCardSharedOutput) : 0;
}

bool CAvStream::QueryIsStereo3d() { return QuerySharedOutput() == kSharedOutputStereo3d; }
bool CAvStream::QueryIsVideoPlusKey() { return QuerySharedOutput() == kSharedOutputVideoPlusKey; }
bool CAvStream::QueryIsDualLink() { return QuerySharedOutput() == kSharedOutputDualLink; }

CAvStream::CAvStream() = default;
CAvStream::~CAvStream() = default;

// Text must not be null, since its length is taken unchecked. One byte is kept for the terminator:
// with capacity 8, "base stream" becomes "base st". A null buffer or a capacity below 1 writes
// nothing.
void CAvStream::PutName(char* out, int capacity, const char* text) {
  if (out == nullptr || capacity <= 0) return;
  const size_t n = std::min(std::strlen(text), static_cast<size_t>(capacity - 1));
  std::memcpy(out, text, n);
  out[n] = '\0';
}

long CAvStream::Open(int index, CSegPrefs* settings, CTimeline* timeline) {
  mIndex = index;
  mSettings = settings;
  mTimeline = timeline;
  return 0;
}

// The pointers kept by Open stay set, so the settings record must still exist if a shared-output
// query follows.
void CAvStream::Close() {}

bool CAvStream::Activate() {
  mActive = true;
  return true;
}

void CAvStream::Deactivate() { mActive = false; }
bool CAvStream::Update() { return true; }
long CAvStream::SetDisp(void*) { return 0; }
long CAvStream::SetDispType(void*) { return 0; }
long CAvStream::SetView(void*) { return 0; }
void CAvStream::QueryName(char* out, int capacity) { PutName(out, capacity, "base stream"); }

void CAvStream::QueryIdentifiers(int* type, int* id, int* third, int* firmware) {
  for (int* p : {type, id, third, firmware})
    if (p) *p = 0;
}

// The index is stored without a check against the format count; keeping it in range is up to the
// caller or an override.
void CAvStream::SetFormat(int index) { mFormat = index; }
int CAvStream::QueryFormatCount() { return mFormatCount; }
int CAvStream::QueryFormat() { return mFormat; }
// The base name queries leave the buffer untouched, without even a terminator, so a caller must
// not read it after a count of 0.
void CAvStream::QueryFormatName(char*, int, int) {}

void CAvStream::SetSecondary(int secondary) { mSecondary = secondary; }
int CAvStream::QuerySecondaryCount() { return 0; }
void CAvStream::QuerySecondaryName(char*, int, int) {}
void CAvStream::SetConversionMode(int mode) { mConversionMode = mode; }
int CAvStream::QueryConversionModeCount(int) { return 0; }
void CAvStream::QueryConversionModeName(char*, int, int, int) {}

void CAvStream::SetSdi(int output, int selection) {
  // The range check comes before the subtraction that makes the number an array index: output 1
  // uses slot 0, output 4 slot 3, while 0 and 5 would fall outside the array.
  if (output >= 1 && output <= 4) mSdi[output - 1] = selection;
}
int CAvStream::QuerySdiCount(int, int) { return 0; }
void CAvStream::QuerySdiName(int, char*, int, int, int) {}

void CAvStream::SetHdmi(int output, int selection) {
  if (output >= 1 && output <= 4) mHdmi[output - 1] = selection;
}
int CAvStream::QueryHdmiCount(int, int) { return 0; }
void CAvStream::QueryHdmiName(int, char*, int, int, int) {}

void CAvStream::SetAnalog(int output, int selection) {
  if (output == 1) mAnalog = selection;
}
int CAvStream::QueryAnalogCount(int, int) { return 0; }
void CAvStream::QueryAnalogName(int, char*, int, int, int) {}

void CAvStream::SetReference(int position) { mReference = position; }
int CAvStream::QueryReferenceCount() { return 0; }
void CAvStream::QueryReferenceName(char*, int, int) {}

void CAvStream::SetHdmiOption(int& option, int value) {
  // The comparison must precede the assignment, or no difference would be seen. The flag is only
  // raised here, so going from 0 to 1 and back to 0 still leaves it set.
  if (option != value) mHdmiOptionsChanged = true;
  option = value;
}

void CAvStream::SetHdmiProtocol(int value) { SetHdmiOption(mHdmiProtocol, value); }
int CAvStream::QueryHdmiProtocolCount() { return 0; }
void CAvStream::QueryHdmiProtocolName(char*, int, int) {}
void CAvStream::SetHdmiColorSpace(int value) { SetHdmiOption(mHdmiColorSpace, value); }
int CAvStream::QueryHdmiColorSpaceCount() { return 0; }
void CAvStream::QueryHdmiColorSpaceName(char*, int, int) {}
void CAvStream::SetHdmiAudioChan(int value) { SetHdmiOption(mHdmiAudioChannels, value); }
int CAvStream::QueryHdmiAudioChanCount() { return 0; }
void CAvStream::QueryHdmiAudioChanName(char*, int, int) {}
void CAvStream::SetHdmiVideoRange(int value) { SetHdmiOption(mHdmiVideoRange, value); }
int CAvStream::QueryHdmiVideoRangeCount() { return 0; }
void CAvStream::QueryHdmiVideoRangeName(char*, int, int) {}
int CAvStream::QuerySharedOutputCount() { return 0; }
void CAvStream::QuerySharedOutputName(char*, int, int) {}

float CAvStream::QueryFrameRate(int) { return 0; }
int CAvStream::QueryInterlaced(int) { return 0; }
bool CAvStream::QueryColorCorrection() { return false; }
bool CAvStream::QuerySupportsRgb(int, int) { return false; }
float CAvStream::QueryAudioRate(int) { return 0; }
bool CAvStream::QueryWide(int) { return false; }

bool CAvStream::QueryScale(int sourceWidth, int sourceHeight, int outputWidth, int outputHeight,
                           bool* scaled) {
  if (scaled) *scaled = false;
  return sourceWidth == outputWidth && sourceHeight == outputHeight;
}

int CAvStream::QueryLayoutCount(int, int) { return 0; }
int CAvStream::QueryLayoutFormat(int, int, int) { return -1; }
bool CAvStream::QuerySupportsBottomToTop(int, int, int) { return false; }

int CAvStream::QueryLayouts(int width, int height, UtilFrameLayout* layouts, int capacity) {
  if (!layouts) return 0;
  // The inner max keeps the upper bound from dropping below 0, which std::clamp requires. Five
  // layouts with a capacity of 3 give 3; a negative count or capacity gives 0.
  const int count = std::clamp(QueryLayoutCount(width, height), 0, std::max(capacity, 0));
  for (int i = 0; i < count; ++i) {
    const int format = QueryLayoutFormat(i, width, height);
    layouts[i] = UtilFrameLayout{uint32_t(format), QueryLayoutPitch(format, width, height),
                                 QuerySupportsBottomToTop(i, width, height)};
  }
  return count;
}

// Picks among formats at the wanted rate that are at least as large as the sequence both ways. The
// exact flag does not demand an equal size; it only turns off the fallbacks after the loop.
int CAvStream::QueryClosestMatch(int width, int height, float rate, AvStreamOrder order,
                                 bool exact) {
  // The field order takes no part in the choice: a card shows either order
  // of a format.
  (void)order;
  int best = -1;
  int bestDx = kLargestDifference, bestDy = kLargestDifference;
  const int count = QueryFormatCount();
  for (int i = 0; i < count; ++i) {
    // A rate of 23.98 accepts a 23.976 format, but 30 rejects 29.97, which is 0.03 away. The
    // negated form also rejects a NaN rate, for which the comparison is false.
    if (!(std::fabs(QueryFrameRate(i) - rate) < kRateTolerance)) continue;
    const int dx = QueryXResolution(i) - width;
    const int dy = QueryYResolution(i) - height;
    if (dx < 0 || dy < 0) {
      // With dx at 0, the format can only be here because it is too low: a 2048x1556 sequence
      // takes a 2048x1080 format. The break ends the search, overriding a larger format found
      // earlier.
      if (dx == 0 && width == kWidth2K) {
        best = i;
        break;
      }
      continue;
    }
    // Strictly smaller in both directions: among equals the first listed
    // stays.
    if (dx < bestDx && dy < bestDy) {
      best = i;
      bestDx = dx;
      bestDy = dy;
    }
  }
  if (exact || best >= 0) return best;
  // 720p is listed at its field rate; a frame-rate sequence of that size
  // plays each frame twice.
  if (height == 720) {
    // A 1280x720 sequence at 29.97 is searched again at 59.94. Passing true for exact stops the
    // inner call from falling back in turn, so the recursion goes one level deep.
    const int twice = QueryClosestMatch(width, 720, 2 * rate, kAvStreamOrderProgressive, true);
    if (twice >= 0) return twice;
  }
  // These last tries ignore the sequence's own rate, so a 720x576 sequence at 25 can end on a
  // 29.97 format. The result is still -1 when the list has no match, as with an empty list.
  if (width <= 720) return QueryClosestMatch(720, 486, 29.97f, kAvStreamOrderInterlacedOther, true);
  return QueryClosestMatch(1920, 1080, 29.97f, kAvStreamOrderProgressive, true);
}

unsigned CAvStream::QueryFramesOut() { return 0; }
unsigned CAvStream::QueryFrameStamp() { return 0; }
void CAvStream::SetLowBandwidth(bool on) { mLowBandwidth = on; }
bool CAvStream::QueryLowBandwidth() { return mLowBandwidth; }
int CAvStream::QueryCacheSpaceNeeded() { return 1; }
void CAvStream::SetAvType(AvStreamType type) { mType = type; }
void CAvStream::Reset() {}
// Reports success without touching the record, so a caller cannot take true from the base as proof
// that anything was queued.
bool CAvStream::Cache(CPlayRec*) { return true; }
void CAvStream::Play() {}
void CAvStream::Play(unsigned, void*) {}
void CAvStream::Redraw(void*) {}
unsigned CAvStream::Stop(bool, CUtilTime*) { return 0; }

int CAvStream::QueryAvailableFrames(unsigned* free, unsigned* dropped, unsigned* processed,
                                    unsigned* ringSize) {
  // Zero free places together with a return of 0 means a successful reading of a ring without
  // room, as distinct from the -1 of a failed one.
  for (unsigned* p : {free, dropped, processed, ringSize})
    if (p) *p = 0;
  return 0;
}
