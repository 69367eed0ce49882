/*
 * Owns a player's output streams and routes each request to the one an index names. Open fills
 * mStreams from the board scan, or with one dummy, and keeps the monitor view apart in mGui.
 * Nearly all queries then go through Stream, which turns -1 into the settings' current card and a
 * bad index into null, so the forwarding methods need just one null check. Acquiring lends a
 * pointer without counting, so a borrowed stream is valid only until Close or the next Open.
 */
#include "player/av_stream_mgr.h"

#include <algorithm>

#include "device/qmx2_board_scan.h"
#include "foundation/util_close.h"
#include "player/av_stream.h"
#include "player/seg_prefs.h"

namespace {

// The board types the player looks for.
constexpr unsigned short kBoardTypeMask = 0xCE;

}  // namespace

CAvStreamMgr::CAvStreamMgr() = default;

CAvStreamMgr::~CAvStreamMgr() { Close(); }

long CAvStreamMgr::Open(CSegPrefs* settings, CTimeline* timeline) {
  // Drops the streams of an earlier Open first, so opening twice neither leaks them nor appends to
  // the old list.
  Close();
  mSettings = settings;
  mTimeline = timeline;
  {
    CQMX2BoardScan scan(true, kBoardTypeMask);
    OurBoardInfo info;
    unsigned boards = 0;
    while (boards < kMaxStreams && scan.GetBoardInfo(boards, info, false)) ++boards;
    for (unsigned board = 0; board < boards; ++board) {
      CAvStream* stream = CAvStream::Factory(kAvStreamTypeCard);
      // Skipping a missing stream without advancing mCount keeps the list dense, which the loops
      // and Stream's range check rely on.
      if (stream == nullptr) continue;
      mStreams[mCount++] = stream;
      // The result of opening is not looked at: the stream stays listed whatever it answers, and
      // mCount tells how many streams were made, not how many opened.
      stream->Open(static_cast<int>(board), settings, timeline);
    }
  }
  // The dummy takes index 0, so a current card setting of 0 reaches it just as it would reach the
  // first board.
  if (mCount == 0) {
    CAvStream* dummy = CAvStream::Factory(kAvStreamTypeDummy);
    if (dummy != nullptr) {
      mStreams[mCount++] = dummy;
      dummy->Open(0, settings, timeline);
    }
  }
  // Held outside mStreams, so it is not part of the stream count, cannot be reached by index and
  // is left alone by Activate and Deactivate.
  mGui = CAvStream::Factory(kAvStreamTypeWindow);
  if (mGui != nullptr) mGui->Open(0, settings, timeline);
  return 0;
}

long CAvStreamMgr::Close() {
  CloseAndDelete(mGui);
  // Walks every slot, not just the first mCount; unused slots are null from construction.
  for (CAvStream*& stream : mStreams) CloseAndDelete(stream);
  mCount = 0;
  return 0;
}

bool CAvStreamMgr::Activate() {
  const int current = QueryStreamCurrent();
  bool result = true;
  for (int i = 0; i < mCount; ++i) {
    if (mStreams[i] == nullptr) continue;
    if (i == current) {
      result = mStreams[i]->Activate();
    } else {
      mStreams[i]->Deactivate();
    }
  }
  return result;
}

void CAvStreamMgr::Deactivate() {
  for (int i = 0; i < mCount; ++i)
    if (mStreams[i] != nullptr) mStreams[i]->Deactivate();
}

void CAvStreamMgr::Update() {
  if (CAvStream* stream = Stream(-1)) stream->Update();
}

int CAvStreamMgr::QueryStreamCount() { return mCount; }

int CAvStreamMgr::QueryStreamCurrent() {
  const int current = mSettings ? mSettings->QueryCardCurrent() : 0;
  // The upper bound is mCount, not mCount - 1, so a setting beyond the list selects nothing
  // instead of silently choosing the last card. With two streams, a setting of 5 becomes 2, for
  // which Stream returns null; a setting of -3 becomes 0, the first card.
  return std::clamp(current, 0, mCount);
}

CAvStream* CAvStreamMgr::Stream(int stream) {
  // Only -1 is translated. Other negative values fall through to the range check and give null.
  if (stream == -1) stream = QueryStreamCurrent();
  return stream >= 0 && stream < mCount && stream < kMaxStreams ? mStreams[stream] : nullptr;
}

long CAvStreamMgr::QueryStreamName(char* out, int capacity, int stream) {
  // Without a stream the buffer is left as it was and the result is still 0, so a caller should
  // put a default in it beforehand.
  if (CAvStream* s = Stream(stream)) s->QueryName(out, capacity);
  return 0;
}

long CAvStreamMgr::AcquireStream(int stream, CAvStream** out) {
  if (out) *out = Stream(stream);
  return 0;
}

// Nothing to undo, since acquiring just hands out the pointer. The manager keeps ownership and
// deletes the stream in Close.
long CAvStreamMgr::ReleaseStream(CAvStream*) { return 0; }

long CAvStreamMgr::AcquireGuiStream(CAvStream** out) {
  if (out) *out = mGui;
  return 0;
}

long CAvStreamMgr::ReleaseGuiStream(CAvStream*) { return 0; }

long CAvStreamMgr::AcquireCurrentStream(CAvStream** out) {
  // The current card is resolved once, here. A caller that keeps the pointer stays on that stream
  // even if the setting changes later.
  return AcquireStream(QueryStreamCurrent(), out);
}

CAvStreamLease::CAvStreamLease(CAvStreamMgr* manager, Kind kind) : mManager(manager), mKind(kind) {
  if (!mManager) return;
  // The kind chosen here also selects the release call in the destructor, so the two must stay
  // paired.
  mResult = mKind == kGui ? mManager->AcquireGuiStream(&mStream)
                          : mManager->AcquireCurrentStream(&mStream);
}

CAvStreamLease::~CAvStreamLease() {
  // With a manager, the release is made even when the acquisition gave null, so release calls have
  // to accept null.
  if (!mManager) return;
  if (mKind == kGui)
    mManager->ReleaseGuiStream(mStream);
  else
    mManager->ReleaseStream(mStream);
}

void CAvStreamMgr::QueryIdentifiers(int stream, int* type, int* id, int* third, int* firmware) {
  if (CAvStream* s = Stream(stream)) s->QueryIdentifiers(type, id, third, firmware);
}

int CAvStreamMgr::QueryFormat(int stream) {
  CAvStream* s = Stream(stream);
  return s ? s->QueryFormat() : 0;
}

int CAvStreamMgr::QueryFormat() { return QueryFormat(-1); }

int CAvStreamMgr::QueryFormatCount(int stream) {
  CAvStream* s = Stream(stream);
  return s ? s->QueryFormatCount() : 0;
}

int CAvStreamMgr::QueryFormatCount() { return QueryFormatCount(-1); }

long CAvStreamMgr::QueryFormatName(char* out, int capacity, int index, int stream) {
  // Cleared before the call because the card stream appends its format name to the text already in
  // the buffer. Without this, stale or uninitialised characters would end up in front of the name.
  if (out != nullptr && capacity > 0) out[0] = '\0';
  if (CAvStream* s = Stream(stream)) s->QueryFormatName(out, capacity, index);
  return 0;
}

void CAvStreamMgr::QueryFormatName(char* out, int capacity, int index) {
  QueryFormatName(out, capacity, index, -1);
}

void CAvStreamMgr::QueryFormatName(char* out, int capacity) {
  // Looks up the current format's index first, then its name, both on the current card.
  QueryFormatName(out, capacity, QueryFormat(), -1);
}

int CAvStreamMgr::QuerySecondaryCount(int stream) {
  CAvStream* s = Stream(stream);
  return s ? s->QuerySecondaryCount() : 0;
}

void CAvStreamMgr::QuerySecondaryName(char* out, int capacity, int index, int stream) {
  // Unlike QueryFormatName, this and the other name queries below do not clear the buffer, so it
  // keeps its old contents when the index names no stream.
  if (CAvStream* s = Stream(stream)) s->QuerySecondaryName(out, capacity, index);
}

int CAvStreamMgr::QueryConversionModeCount(int stream, int secondary) {
  CAvStream* s = Stream(stream);
  return s ? s->QueryConversionModeCount(secondary) : 0;
}

void CAvStreamMgr::QueryConversionModeName(char* out, int capacity, int index, int stream,
                                           int secondary) {
  if (CAvStream* s = Stream(stream)) s->QueryConversionModeName(out, capacity, index, secondary);
}

int CAvStreamMgr::QuerySdiCount(int output, int stream, int secondary) {
  CAvStream* s = Stream(stream);
  // The output number is passed on to the stream, while the stream index is used up here. The HDMI
  // and analog queries split their arguments the same way.
  return s ? s->QuerySdiCount(output, secondary) : 0;
}

void CAvStreamMgr::QuerySdiName(int output, char* out, int capacity, int index, int stream,
                                int secondary) {
  if (CAvStream* s = Stream(stream)) s->QuerySdiName(output, out, capacity, index, secondary);
}

int CAvStreamMgr::QueryHdmiCount(int output, int stream, int secondary) {
  CAvStream* s = Stream(stream);
  return s ? s->QueryHdmiCount(output, secondary) : 0;
}

void CAvStreamMgr::QueryHdmiName(int output, char* out, int capacity, int index, int stream,
                                 int secondary) {
  if (CAvStream* s = Stream(stream)) s->QueryHdmiName(output, out, capacity, index, secondary);
}

int CAvStreamMgr::QueryAnalogCount(int output, int stream, int secondary) {
  CAvStream* s = Stream(stream);
  return s ? s->QueryAnalogCount(output, secondary) : 0;
}

void CAvStreamMgr::QueryAnalogName(int output, char* out, int capacity, int index, int stream,
                                   int secondary) {
  if (CAvStream* s = Stream(stream)) s->QueryAnalogName(output, out, capacity, index, secondary);
}

int CAvStreamMgr::QueryReferenceCount(int stream) {
  CAvStream* s = Stream(stream);
  return s ? s->QueryReferenceCount() : 0;
}

void CAvStreamMgr::QueryReferenceName(char* out, int capacity, int index, int stream) {
  if (CAvStream* s = Stream(stream)) s->QueryReferenceName(out, capacity, index);
}

int CAvStreamMgr::QueryHdmiProtocolCount(int stream) {
  CAvStream* s = Stream(stream);
  return s ? s->QueryHdmiProtocolCount() : 0;
}

void CAvStreamMgr::QueryHdmiProtocolName(char* out, int capacity, int index, int stream) {
  if (CAvStream* s = Stream(stream)) s->QueryHdmiProtocolName(out, capacity, index);
}

int CAvStreamMgr::QueryHdmiColorSpaceCount(int stream) {
  CAvStream* s = Stream(stream);
  return s ? s->QueryHdmiColorSpaceCount() : 0;
}

void CAvStreamMgr::QueryHdmiColorSpaceName(char* out, int capacity, int index, int stream) {
  if (CAvStream* s = Stream(stream)) s->QueryHdmiColorSpaceName(out, capacity, index);
}

int CAvStreamMgr::QueryHdmiAudioChanCount(int stream) {
  CAvStream* s = Stream(stream);
  return s ? s->QueryHdmiAudioChanCount() : 0;
}

void CAvStreamMgr::QueryHdmiAudioChanName(char* out, int capacity, int index, int stream) {
  if (CAvStream* s = Stream(stream)) s->QueryHdmiAudioChanName(out, capacity, index);
}

int CAvStreamMgr::QueryHdmiVideoRangeCount(int stream) {
  CAvStream* s = Stream(stream);
  return s ? s->QueryHdmiVideoRangeCount() : 0;
}

void CAvStreamMgr::QueryHdmiVideoRangeName(char* out, int capacity, int index, int stream) {
  if (CAvStream* s = Stream(stream)) s->QueryHdmiVideoRangeName(out, capacity, index);
}

int CAvStreamMgr::QuerySharedOutputCount(int stream) {
  CAvStream* s = Stream(stream);
  return s ? s->QuerySharedOutputCount() : 0;
}

void CAvStreamMgr::QuerySharedOutputName(char* out, int capacity, int index, int stream) {
  if (CAvStream* s = Stream(stream)) s->QuerySharedOutputName(out, capacity, index);
}

bool CAvStreamMgr::QueryColorCorrection(int stream) {
  CAvStream* s = Stream(stream);
  return s != nullptr && s->QueryColorCorrection();
}

bool CAvStreamMgr::QuerySupportsRgb(int stream, int width, int height) {
  CAvStream* s = Stream(stream);
  return s != nullptr && s->QuerySupportsRgb(width, height);
}

bool CAvStreamMgr::QueryScale(int stream, int sourceWidth, int sourceHeight, int outputWidth,
                              int outputHeight, bool* scaled) {
  // Set before the lookup so that the flag has a value even when there is no stream to answer.
  if (scaled) *scaled = false;
  CAvStream* s = Stream(stream);
  return s != nullptr &&
         s->QueryScale(sourceWidth, sourceHeight, outputWidth, outputHeight, scaled);
}

float CAvStreamMgr::QueryAudioRate(int stream) {
  CAvStream* s = Stream(stream);
  // The -1 asks for the stream's current format. A result of 0 means no stream, so test it before
  // dividing by the rate.
  return s ? s->QueryAudioRate(-1) : 0.0f;
}

int CAvStreamMgr::QueryInterlaced(int stream) {
  CAvStream* s = Stream(stream);
  // The answer is the stream's scan code, not a yes or no: the card stream uses 1 for progressive
  // rows. 0 here can also mean no stream.
  return s ? s->QueryInterlaced(-1) : 0;
}

long CAvStreamMgr::SetDisp(void* displayPosition) {
  if (mGui != nullptr) mGui->SetDisp(displayPosition);
  return 0;
}

long CAvStreamMgr::SetView(void* viewRectangle) {
  if (mGui != nullptr) mGui->SetView(viewRectangle);
  return 0;
}

long CAvStreamMgr::SetDispType(void* displayType) {
  // Passes the monitor view's own answer back, where SetDisp and SetView return 0 whatever
  // happens.
  return mGui != nullptr ? mGui->SetDispType(displayType) : 0;
}
