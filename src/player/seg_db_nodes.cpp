// The segment tree's node classes: what each reads from the host and what
// each adds to a frame's compositor.
#include <cstdio>
#include <cstring>

#include "foundation/sweet_pea.h"
#include "player/compositor.h"
#include "player/seg_db.h"

namespace {

// A host code (first character most significant) as text, or its number
// when a character is not printable.
std::string CodeText(int32_t code) {
  // Holds four characters without a terminator, which is why the length 4 goes to std::string
  // below. As an example, 0x41424344 yields 'ABCD', quotes included.
  char text[8];
  for (int i = 0; i < 4; ++i) {
    // The code turns unsigned before the shift so that a negative one brings no sign bits down.
    // The shifts are 24, 16, 8 and 0.
    const char c = char(uint32_t(code) >> (24 - 8 * i));
    // One unprintable byte sends the whole code out as a signed decimal, so text and number are
    // never mixed.
    if (c < 0x20 || c > 0x7E) return std::to_string(code);
    text[i] = c;
  }
  return "'" + std::string(text, 4) + "'";
}

// The width written is that of the value passed in, so the caller's buffer must have room for the
// member's own type. Copying bytes asks no alignment of the buffer.
template <typename T>
void Put(void* out, T value) {
  std::memcpy(out, &value, sizeof value);
}

// T cannot be deduced from an untyped pointer, so each caller names it, and with it the number of
// bytes read.
template <typename T>
T Get(const void* in) {
  T value;
  std::memcpy(&value, in, sizeof value);
  return value;
}

}  // namespace

// ---- Media and preview ---------------------------------------------------------

CSegDbMedia::CSegDbMedia() = default;
CSegDbMedia::~CSegDbMedia() = default;

// Reads the leading rows of the shared property table and passes each answer through SetAttr. A
// property the host does not give leaves its member as it was, and the parse still succeeds.
bool CSegDbMedia::Parse(PrTime, int32_t node, pmStdParms* parms, CSweetPea* suites, CSegPrefs*,
                        PrTime) {
  mNode = node;
  auto text = std::make_unique<char[]>(kSegDbPathChars);
  for (int i = 0; i < kSegDbMediaPropertyRows; ++i) {
    const SegDbPropertyRow& row = kSegDbPropertyTable[i];
    // Scalars start again at zero for each row, and the row's kind picks which one the query fills
    // and how many bytes it may write.
    bool flag = false;
    int32_t i32 = 0;
    int64_t i64 = 0;
    double fraction = 0;
    void* value = nullptr;
    size_t size = 0;
    switch (row.kind) {
      case kSegPropBool: value = &flag, size = sizeof flag; break;
      case kSegPropInt32: value = &i32, size = sizeof i32; break;
      case kSegPropInt64: value = &i64, size = sizeof i64; break;
      case kSegPropDouble: value = &fraction, size = sizeof fraction; break;
      case kSegPropText:
      case kSegPropBase64: value = text.get(), size = kSegDbPathChars; break;
    }
    if (QuerySegmentProperty(parms, suites, node, row.name, row.kind, value, size))
      SetAttr(row.attribute, value);
  }
  return true;
}

// How many bytes are read from value depends on the attribute, as the pointer carries no size. An
// attribute not listed returns false and changes nothing.
bool CSegDbMedia::SetAttr(int attribute, const void* value) {
  if (!value) return false;
  switch (attribute) {
    case kSegAttrPath:
      SegDbCopyText(mPath, sizeof mPath, static_cast<const char*>(value), sizeof mPath);
      break;
    case kSegAttrClipID: mClipID = Get<int32_t>(value); break;
    case kSegAttrWidth: mWidth = Get<int32_t>(value); break;
    case kSegAttrHeight: mHeight = Get<int32_t>(value); break;
    case kSegAttrSubtype: mMediaSubType = Get<int32_t>(value); break;
    case kSegAttrScaleToFrame: mScaleToFrame = Get<int32_t>(value); break;
    case kSegAttrAspectNumerator: mAspectNumerator = Get<int32_t>(value); break;
    case kSegAttrAspectDenominator: mAspectDenominator = Get<int32_t>(value); break;
    case kSegAttrFrameRate: mFrameRate = Get<int64_t>(value); break;
    case kSegAttrFieldType: mFieldType = Get<int32_t>(value); break;
    case kSegAttrAlphaType: mAlphaType = Get<int32_t>(value); break;
    case kSegAttrIgnoreAlpha: mIgnoreAlpha = Get<int32_t>(value); break;
    case kSegAttrSpeed: mSpeed = Get<double>(value); break;
    case kSegAttrBackwards: mBackwards = Get<int32_t>(value); break;
    case kSegAttrOpaque:
      // The block is allocated at the first set and reused later. A null mOpaque therefore means
      // that no such data was ever given.
      if (!mOpaque) mOpaque = std::make_unique<uint8_t[]>(kSegDbOpaqueBytes);
      std::memcpy(mOpaque.get(), value, kSegDbOpaqueBytes);
      break;
    default: return false;
  }
  return true;
}

// The counterpart of SetAttr for all but the opaque block, which is refused here as an unknown
// attribute.
bool CSegDbMedia::QueryAttr(int attribute, void* value) {
  if (!value) return false;
  switch (attribute) {
    // The terminator is copied too, and no capacity is known, so the caller's buffer must be able
    // to hold the longest path mPath can.
    case kSegAttrPath: std::memcpy(value, mPath, std::strlen(mPath) + 1); break;
    case kSegAttrClipID: Put(value, mClipID); break;
    case kSegAttrWidth: Put(value, mWidth); break;
    case kSegAttrHeight: Put(value, mHeight); break;
    case kSegAttrSubtype: Put(value, mMediaSubType); break;
    case kSegAttrScaleToFrame: Put(value, mScaleToFrame); break;
    case kSegAttrAspectNumerator: Put(value, mAspectNumerator); break;
    case kSegAttrAspectDenominator: Put(value, mAspectDenominator); break;
    case kSegAttrFrameRate: Put(value, mFrameRate); break;
    case kSegAttrFieldType: Put(value, mFieldType); break;
    case kSegAttrAlphaType: Put(value, mAlphaType); break;
    case kSegAttrIgnoreAlpha: Put(value, mIgnoreAlpha); break;
    case kSegAttrSpeed: Put(value, mSpeed); break;
    case kSegAttrBackwards: Put(value, mBackwards); break;
    default: return false;
  }
  return true;
}

// The base class copies its share first, and its refusal ends the copy before any member here
// changes. The cast below is unchecked and relies on other being a media node.
bool CSegDbMedia::Copy(CSegDb* other) {
  if (!CSegDb::Copy(other)) return false;
  auto* media = static_cast<CSegDbMedia*>(other);
  std::memcpy(mPath, media->mPath, sizeof mPath);
  mClipID = media->mClipID;
  mWidth = media->mWidth;
  mHeight = media->mHeight;
  mScaleToFrame = media->mScaleToFrame;
  mAspectNumerator = media->mAspectNumerator;
  mAspectDenominator = media->mAspectDenominator;
  mMediaSubType = media->mMediaSubType;
  mFrameRate = media->mFrameRate;
  mFieldType = media->mFieldType;
  mPreview = media->mPreview;
  mAlphaType = media->mAlphaType;
  mIgnoreAlpha = media->mIgnoreAlpha;
  mBackwards = media->mBackwards;
  mSpeed = media->mSpeed;
  // The block is duplicated, not shared, as each node owns its own. Without the reset, a node that
  // had a block would keep it after copying from one that has none.
  if (media->mOpaque)
    SetAttr(kSegAttrOpaque, media->mOpaque.get());
  else
    mOpaque.reset();
  return true;
}

// Gives the point on the played sequence where the media's own time 0 lies, so the media time to
// show is now minus the result. Forwards that point stays fixed; backwards it moves with now.
PrTime CSegDbMedia::QueryMediaTime(PrTime time, PrTime now) {
  PrTime media = mNodeOffset + time - mTrim;
  // Backwards, the clip runs from its end at the segment's start to its
  // start at the segment's end: (1 - into / span) x span - into, exactly.
  const PrTime span = mEnd - mStart;
  // With start 100, end 200, time 100 and no offset or trim, now = 130 gives 100 - (100 - 60) =
  // 60. The media time is then 130 - 60 = 70, which is the span less the 30 already played. An
  // empty segment has nothing to reverse and keeps the forward result.
  if (mBackwards == 1 && span >= 1) media -= span - 2 * (now - mStart);
  return media;
}

bool CSegDbMedia::Interpolate(pmStdParms*, CSweetPea*, PrTime time, CCompositor* compositor,
                              PrTime) {
  if (!compositor) return true;
  // The segment's time and the compositor's current time both go in, since a backwards clip needs
  // the second. The last argument is null when the node has no opaque block.
  compositor->AddClip(mPath, uint32_t(mMediaSubType), mClipID,
                      QueryMediaTime(time, compositor->QueryTime()), mWidth, mHeight, mScaleToFrame,
                      mAspectNumerator, mAspectDenominator, mFrameRate, mFieldType, mPreview,
                      mAlphaType, mIgnoreAlpha, mSpeed, mBackwards, mOpaque.get());
  return true;
}

void CSegDbMedia::Log(std::string& out, int depth) {
  char speed[32];
  // %g keeps the speed short: 1.0 prints as 1, where std::to_string would print 1.000000.
  std::snprintf(speed, sizeof speed, "%g", mSpeed);
  LogLine(out, depth, mPreview ? "preview" : "media",
          "\"" + std::string(mPath) + "\" clip " + std::to_string(mClipID) + " " +
              std::to_string(mWidth) + "x" + std::to_string(mHeight) + " " +
              CodeText(mMediaSubType) + " scale " + std::to_string(mScaleToFrame) + " aspect " +
              std::to_string(mAspectNumerator) + "/" + std::to_string(mAspectDenominator) +
              " rate " + std::to_string(mFrameRate) + " field " + std::to_string(mFieldType) +
              " alpha " + std::to_string(mAlphaType) + "/" + std::to_string(mIgnoreAlpha) +
              " speed " + speed + (mBackwards ? " backwards" : "") + (mOpaque ? " opaque" : ""));
  LogChildren(out, depth);
}

// The flag is what sets a preview apart in the shared media code: it goes to the compositor with
// the clip and changes the label in the log.
CSegDbPreview::CSegDbPreview() { mPreview = true; }

// The same next is handed to every child in turn, so each can bring it closer. The node's own
// start and end play no part.
bool CSegDbPreview::GetNextTime(PrTime time, PrTime* next, bool* flag, PrTime ticksPerFrame) {
  for (int i = 0; CSegDb* child = GetChild(i); ++i)
    child->GetNextTime(time, next, flag, ticksPerFrame);
  return true;
}

// ---- Clip --------------------------------------------------------------------------

bool CSegDbClip::Parse(PrTime, int32_t node, pmStdParms* parms, CSweetPea* suites,
                       CSegPrefs* settings, PrTime) {
  // The children's result is what the clip reports. A missing frame hold is normal and does not
  // turn it into a failure.
  const bool result = ParseChildren(node, parms, suites, settings);
  int64_t hold = 0;
  // The attribute is set only when the host answers, so that a hold at time 0 remains distinct
  // from no hold at all.
  if (QuerySegmentProperty(parms, suites, node, kPrClipFrameHoldAtTime, kSegPropInt64, &hold,
                           sizeof hold))
    SetAttr(kSegAttrFrameHold, &hold);
  return result;
}

bool CSegDbClip::SetAttr(int attribute, const void* value) {
  if (attribute != kSegAttrFrameHold || !value) return false;
  mFrameHold = Get<int64_t>(value);
  mFrameHoldPresent = true;
  return true;
}

// Fails until a hold has been set, and then leaves value untouched.
bool CSegDbClip::QueryAttr(int attribute, void* value) {
  if (attribute != kSegAttrFrameHold || !value || !mFrameHoldPresent) return false;
  Put(value, mFrameHold);
  return true;
}

// The time is written even when there is no hold, so only the return value tells whether it means
// anything.
bool CSegDbClip::QueryFrameHold(PrTime* time) const {
  if (time) *time = mFrameHold;
  return mFrameHoldPresent;
}

bool CSegDbClip::Interpolate(pmStdParms* parms, CSweetPea* suites, PrTime time,
                             CCompositor* compositor, PrTime ticksPerFrame) {
  // Outside a real-time pass there is nothing to contribute, and that counts as success.
  if (!compositor || !compositor->QueryIsRt()) return true;
  // A held frame is the host's to make.
  if (mFrameHoldPresent) compositor->ForceAdobeRender(true);
  bool result = true;
  // Only the first child feeds the clip. Its offset must be set before it is interpolated, because
  // media and nested sequences both work out their times from it.
  if (CSegDb* input = GetChild(0)) {
    input->SetNodeOffsetTime(mNodeOffset);
    result = input->Interpolate(parms, suites, time, compositor, ticksPerFrame);
  }
  // Effects follow the input even when it failed, and are evaluated at the time shifted by the
  // clip's offset.
  AddEffects(parms, suites, time + mNodeOffset, compositor);
  // The layer number moves on last, so that the input and its effects are added under the same
  // number.
  compositor->IncrementLayerNumber();
  return result;
}

// Walks the operators of the clip's host node and adds the parameters of those that are effects.
// Without a suite, a node or an operator count it adds nothing.
void CSegDbClip::AddEffects(pmStdParms* parms, CSweetPea* suites, PrTime at,
                            CCompositor* compositor) {
  PrVideoSegmentSuite* s = suites ? suites->SegmentSuite() : nullptr;
  int32_t count = 0;
  if (!s || mNode == 0 || s->GetNodeOperatorCount(mNode, &count) != kPrSuiteErrorNone) return;
  for (int32_t i = 0; i < count; ++i) {
    PrNodeID effect = 0;
    // From here to the release at the end of the loop body there must be no early exit, or the
    // acquired node would stay held.
    if (s->AcquireOperatorNode(mNode, i, &effect) != kPrSuiteErrorNone || effect == 0) continue;
    char type[kPrNodeTypeChars] = {};
    // The comparison is bounded by the buffer, so a type name that fills it without a terminator
    // is not read past its end.
    if (s->GetNodeType(effect, type) == kPrSuiteErrorNone &&
        std::strncmp(type, kPrNodeTypeEffect, sizeof type) == 0) {
      char matchName[kSegDbMatchNameChars] = {};
      QuerySegmentProperty(parms, suites, effect, kPrEffectFilterMatchName, kSegPropText, matchName,
                           sizeof matchName);
      const int fxType = CCompositor::TranslateFxType(matchName);
      // An effect the player cannot apply is the host's to render, even
      // one without parameters (which would otherwise pass unseen).
      if (fxType == kFxUnknown) compositor->ForceRtPlaycode(kRtPlaycodeNotRealTime);
      int32_t params = 0;
      // A failed count is treated as no parameters, so the loop never runs on a number the host
      // did not vouch for.
      if (s->GetParamCount(effect, &params) != kPrSuiteErrorNone) params = 0;
      for (int32_t p = 0; p < params; ++p) {
        PrNodeParam value{};
        // A parameter that cannot be read is skipped without renumbering the rest: if 1 of 0, 1
        // and 2 fails, the compositor receives 0 and 2.
        if (s->GetParam(effect, p, at, &value) == kPrSuiteErrorNone)
          compositor->AddFx(fxType, p, value);
      }
    }
    s->ReleaseVideoNode(effect);
  }
}

void CSegDbClip::Log(std::string& out, int depth) {
  LogLine(out, depth, "clip", mFrameHoldPresent ? "hold " + std::to_string(mFrameHold) : "");
  LogChildren(out, depth);
}

// ---- Transition, multi-camera ------------------------------------------------------

bool CSegDbTrans::Parse(PrTime, int32_t node, pmStdParms* parms, CSweetPea* suites,
                        CSegPrefs* settings, PrTime) {
  // Unlike a clip, a transition ignores how its children fared and always reports success. Without
  // an answer from the host, mDuration keeps its earlier value.
  ParseChildren(node, parms, suites, settings);
  int64_t duration = 0;
  if (QuerySegmentProperty(parms, suites, node, kPrTransitionDuration, kSegPropInt64, &duration,
                           sizeof duration))
    SetAttr(kSegAttrTransitionDuration, &duration);
  return true;
}

bool CSegDbTrans::SetAttr(int attribute, const void* value) {
  if (attribute != kSegAttrTransitionDuration || !value) return false;
  mDuration = Get<int64_t>(value);
  return true;
}

// There is no presence flag here, so this also answers when no duration was ever read.
bool CSegDbTrans::QueryAttr(int attribute, void* value) {
  if (attribute != kSegAttrTransitionDuration || !value) return false;
  Put(value, mDuration);
  return true;
}

bool CSegDbTrans::Interpolate(pmStdParms*, CSweetPea*, PrTime, CCompositor* compositor, PrTime) {
  if (!compositor || !compositor->QueryIsRt()) return true;
  // Only the duration is handed over; the children are not interpolated from here. The transition
  // takes a layer number of its own, as a clip does.
  compositor->AddTransition(mDuration);
  compositor->IncrementLayerNumber();
  return true;
}

void CSegDbTrans::Log(std::string& out, int depth) {
  LogLine(out, depth, "transition", "duration " + std::to_string(mDuration));
  LogChildren(out, depth);
}

void CSegDbMulti::Log(std::string& out, int depth) {
  LogLine(out, depth, "multicam", "");
  LogChildren(out, depth);
}

// ---- Sequence, compositor ---------------------------------------------------------

CSegDbSeq::CSegDbSeq() { mIsSequenceRoot = true; }

bool CSegDbSeq::Interpolate(pmStdParms* parms, CSweetPea* suites, PrTime time,
                            CCompositor* compositor, PrTime ticksPerFrame) {
  if (!compositor || !compositor->QueryIsRt()) return true;
  // Where this sequence's own time 0 lies on the played sequence: the
  // root's is 0; a nested sequence starts as its clip's media would.
  const PrTime origin = mNodeOffset + time - mTrim;
  // With offset 0, time 100 and trim 20 the origin is 80, so a compositor time of 130 is 50 within
  // this sequence. A child covering 40 to 90 is then chosen and given 80 + 40 = 120 as its time.
  const PrTime at = compositor->QueryTime() - origin;
  for (int i = 0; CSegDb* child = GetChild(i); ++i) {
    // The end is exclusive, so where two segments meet only the later one matches. The first match
    // ends the search, and a gap adds nothing yet succeeds.
    if (child->QueryStartTime() <= at && at < child->QueryEndTime())
      return child->Interpolate(parms, suites, origin + child->QueryStartTime(), compositor,
                                ticksPerFrame);
  }
  return true;
}

// Passes the question down without adding edges of its own; the compositor nodes below compare
// their start and end.
bool CSegDbSeq::GetNextTime(PrTime time, PrTime* next, bool* flag, PrTime ticksPerFrame) {
  for (int i = 0; CSegDb* child = GetChild(i); ++i)
    child->GetNextTime(time, next, flag, ticksPerFrame);
  return true;
}

void CSegDbSeq::Log(std::string& out, int depth) {
  LogLine(out, depth, "sequence", "");
  LogChildren(out, depth);
}

bool CSegDbComp::Interpolate(pmStdParms* parms, CSweetPea* suites, PrTime time,
                             CCompositor* compositor, PrTime ticksPerFrame) {
  bool result = true;
  for (int i = 0; CSegDb* child = GetChild(i); ++i) {
    // Asked again before each child, so that a pass that stops being real time partway gets no
    // further layers.
    if (!compositor || !compositor->QueryIsRt()) break;
    // Every child gets the same time, and child order sets layer order. The result is that of the
    // last child visited, so an earlier failure does not survive a later success.
    result = child->Interpolate(parms, suites, time, compositor, ticksPerFrame);
  }
  return result;
}

// Lowers next to the nearest edge strictly after time; the caller must start it at an upper bound.
// For a segment from 100 to 200 and next at 1000, time 50 gives 100, time 100 gives 200, and time
// 200 leaves 1000.
bool CSegDbComp::GetNextTime(PrTime time, PrTime* next, bool*, PrTime) {
  if (!next) return true;
  if (mEnd > time && mEnd < *next) *next = mEnd;
  if (mStart > time && mStart < *next) *next = mStart;
  return true;
}

void CSegDbComp::Log(std::string& out, int depth) {
  LogLine(out, depth, "compositor", "");
  LogChildren(out, depth);
}
