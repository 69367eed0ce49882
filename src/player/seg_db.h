// The segment tree: the player's copy of the host's render graph of a
// sequence, one CSegDb node per host node, read through the host's video
// segment suite. For a frame time the tree is walked (interpolated) into a
// CCompositor, which then knows the clips, effects and transitions that
// make the frame and decides how to render it.
//
// Node classes by type:
//   media         CSegDbMedia    "RenderableNodeMediaImpl": one clip's file
//   clip          CSegDbClip     "RenderableNodeClipImpl": a clip on a track,
//                                its media (or nested sequence) as input 0 and
//                                its effects as operators
//   transition    CSegDbTrans    "RenderableNodeTransitionImpl"
//   multi-camera  CSegDbMulti    "RenderableNodeMulticamImpl"
//   sequence      CSegDbSeq      the root, and any node naming a nested sequence
//   compositor    CSegDbComp     "RenderableNodeCompositorImpl": the tracks of a
//                                segment, bottom track first
//   preview       CSegDbPreview  "RenderableNodePreviewImpl": a rendered preview
//
// Every node keeps its host handle from parse to Clear; Clear gives the
// handles back through the segment suite. Effect operators are not kept:
// a clip reads them from the host at each interpolation, because their
// parameter values depend on time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "hostsdk/pr_segment.h"
#include "hostsdk/pr_std_parms.h"
#include "player/linked_list.h"

class CCompositor;
class CSegPrefs;
class CSweetPea;

enum SegDbType : int32_t {
  kSegDbUndefined = 0,
  kSegDbMedia = 1,
  kSegDbClip = 2,
  kSegDbTransition = 3,
  kSegDbMulti = 4,
  kSegDbSequence = 5,
  kSegDbCompositor = 6,
  kSegDbPreview = 7,
};

// How a property's text is read.
enum SegPropertyKind : int32_t {
  kSegPropBool = 0,    // "true" / "false", or a number (non-zero is true)
  kSegPropInt32 = 1,   // decimal, optional sign
  kSegPropInt64 = 2,   // decimal, optional sign
  kSegPropText = 3,    // cut to the field it is read into
  kSegPropDouble = 4,  // decimal fraction
  kSegPropBase64 = 5,  // decoded into at most the field's bytes
};

// Attribute numbers of SetAttr / QueryAttr, and the type each carries.
enum SegDbAttr : int {
  kSegAttrPath = 0,                 // char[kSegDbPathChars], UTF-8
  kSegAttrClipID = 1,               // int32
  kSegAttrWidth = 3,                // int32
  kSegAttrHeight = 4,               // int32
  kSegAttrSubtype = 5,              // int32, host code (first character most significant)
  kSegAttrScaleToFrame = 6,         // int32
  kSegAttrAspectNumerator = 7,      // int32
  kSegAttrAspectDenominator = 8,    // int32
  kSegAttrFrameRate = 9,            // int64, ticks of one frame
  kSegAttrFieldType = 10,           // int32
  kSegAttrAlphaType = 11,           // int32
  kSegAttrIgnoreAlpha = 12,         // int32
  kSegAttrSpeed = 13,               // double
  kSegAttrBackwards = 14,           // int32
  kSegAttrOpaque = 15,              // uint8[kSegDbOpaqueBytes]
  kSegAttrTransitionDuration = 16,  // int64 ticks
  kSegAttrFrameHold = 17,           // int64 ticks
};

struct SegDbPropertyRow {
  const char* name;
  SegPropertyKind kind;
  SegDbAttr attribute;
};
// Rows 0 to kSegDbMediaPropertyRows - 1 are a media node's; then the clip's
// frame hold and the transition's duration.
inline constexpr int kSegDbPropertyRows = 16;
inline constexpr int kSegDbMediaPropertyRows = 14;
extern const SegDbPropertyRow kSegDbPropertyTable[kSegDbPropertyRows];

// "Nothing changes before this time": the answer of nodes that have no
// boundary of their own.
inline constexpr PrTime kSegDbNoNextTime = 91445760000000000;
inline constexpr int kSegDbPathChars = 4096;
inline constexpr int kSegDbOpaqueBytes = 4096;
// Bytes of an effect's match name as the player reads it.
inline constexpr int kSegDbMatchNameChars = 256;

// Copies the text (up to its terminator, or textLimit bytes) into a field
// of `size` bytes, terminated; a text that does not fit is cut before the
// first character that would not fit whole.
void SegDbCopyText(char* out, size_t size, const char* text, size_t textLimit);

class CSegDb : public LinkedListItem {
 public:
  // A node of the type's class, its type set; null for other values.
  static CSegDb* Factory(SegDbType type);

  CSegDb();
  // Deletes the children; host handles are given back only by Clear.
  ~CSegDb() override;

  // Reads the host node `node` (for a sequence: a timeline id) and its
  // inputs into this node and its children. True when the node could be
  // read.
  virtual bool Parse(PrTime time, int32_t node, pmStdParms* parms, CSweetPea* suites,
                     CSegPrefs* settings, PrTime offset);
  // Copies the times (a media node also its clip's fields) from a node of
  // the same type; false for another type.
  virtual bool Copy(CSegDb* other);
  // Appends one line per node of the subtree, indented by depth.
  virtual void Log(std::string& out, int depth);
  // Adds what this node contributes to the frame at the compositor's
  // time; `time` is where the node's time line starts on the sequence.
  virtual bool Interpolate(pmStdParms* parms, CSweetPea* suites, PrTime time,
                           CCompositor* compositor, PrTime ticksPerFrame);
  // A property of a host node as its kind: `out` is a bool, int32_t,
  // int64_t or double (outSize its size), or a field of outSize bytes for
  // text (terminated, cut to fit) and base64 data. False when the host has
  // no such property or `out` does not fit the kind. The host's text is
  // given back through its memory functions.
  virtual bool QuerySegmentProperty(pmStdParms* parms, CSweetPea* suites, int32_t node,
                                    const char* name, SegPropertyKind kind, void* out,
                                    size_t outSize);
  // The attribute of the table above; false for one the node does not keep.
  virtual bool SetAttr(int attribute, const void* value);
  virtual bool QueryAttr(int attribute, void* value);

  virtual PrTime QueryStartTime();
  virtual PrTime QueryEndTime();
  virtual PrTime QueryTrimTime();
  virtual PrTime QueryNodeOffsetTime();
  virtual void SetStartTime(PrTime time);
  virtual void SetEndTime(PrTime time);
  virtual void SetTrimTime(PrTime time);
  virtual void SetNodeOffsetTime(PrTime time);
  virtual void SetTimes(PrTime start, PrTime end, PrTime trim, PrTime offset);
  virtual void SetCurTime(PrTime time);
  virtual void SetDbType(SegDbType type);
  virtual SegDbType QueryDbType();
  virtual void SetSubType(int32_t subtype);
  virtual int32_t QuerySubType();
  virtual int QueryChildCount();
  virtual void AppendChild(CSegDb* child);
  // Resets the node, gives its host handle back and deletes every child
  // and operator (their handles given back too).
  virtual void Clear(CSweetPea* suites);
  // Child `index` in the order appended; null past the end.
  virtual CSegDb* GetChild(int index);
  virtual void AppendOperator(CSegDb* node);
  virtual CSegDb* GetOperator(int index);
  virtual int QueryOperatorCount();
  // Lowers *next to the first time after `time` at which what the node
  // plays may change; *flag is set by nodes that have no such time.
  virtual bool GetNextTime(PrTime time, PrTime* next, bool* flag, PrTime ticksPerFrame);
  // Standard base64 into at most `capacity` bytes, three for each group of
  // four characters (a last, partial group too), up to "=" or the end of
  // the text; characters outside the alphabet count as 0. The bytes
  // written.
  virtual int ConvertFromBase64(uint8_t* out, const char* text, int capacity, int unused);

  int32_t QueryNodeHandle() const { return mNode; }
  bool QueryIsSequenceRoot() const { return mIsSequenceRoot; }

 protected:
  // The inputs of the host node (the segments of a sequence) as children.
  bool ParseChildren(int32_t node, pmStdParms* parms, CSweetPea* suites, CSegPrefs* settings);
  // "name [start, end) trim t offset o" and the extra text, one line.
  void LogLine(std::string& out, int depth, const char* name, const std::string& extra);
  void LogChildren(std::string& out, int depth);

  PrTime mStart = 0;
  PrTime mEnd = 0;
  PrTime mTrim = 0;
  PrTime mCurrent = 0;
  PrTime mNodeOffset = 0;
  SegDbType mType = kSegDbUndefined;
  int32_t mSubType = -1;
  LinkedList mChildren;
  LinkedList mOperators;
  int32_t mNode = 0;  // host handle: a node, or for a sequence its segments
  bool mIsSequenceRoot = false;
};

class CSegDbMedia : public CSegDb {
 public:
  CSegDbMedia();
  ~CSegDbMedia() override;

  bool Parse(PrTime time, int32_t node, pmStdParms* parms, CSweetPea* suites, CSegPrefs* settings,
             PrTime offset) override;
  bool Copy(CSegDb* other) override;
  void Log(std::string& out, int depth) override;
  // Adds the clip at the frame's time.
  bool Interpolate(pmStdParms* parms, CSweetPea* suites, PrTime time, CCompositor* compositor,
                   PrTime ticksPerFrame) override;
  bool SetAttr(int attribute, const void* value) override;
  bool QueryAttr(int attribute, void* value) override;

  // Where the clip's frame 0 lies on the sequence for a frame at `now`,
  // when the node's time line starts at `time`.
  PrTime QueryMediaTime(PrTime time, PrTime now);
  const char* QueryPath() const { return mPath; }
  bool QueryIsPreview() const { return mPreview; }

 protected:
  char mPath[kSegDbPathChars] = {};
  int32_t mClipID = 0;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  int32_t mScaleToFrame = 0;
  int32_t mAspectNumerator = 0;
  int32_t mAspectDenominator = 0;
  int32_t mMediaSubType = 0;
  int64_t mFrameRate = 0;
  int32_t mFieldType = 0;
  bool mPreview = false;
  int32_t mAlphaType = 0;
  int32_t mIgnoreAlpha = 0;
  int32_t mBackwards = 0;
  double mSpeed = 1.0;
  std::unique_ptr<uint8_t[]> mOpaque;
};

class CSegDbPreview : public CSegDbMedia {
 public:
  CSegDbPreview();
  bool GetNextTime(PrTime time, PrTime* next, bool* flag, PrTime ticksPerFrame) override;
};

class CSegDbClip : public CSegDb {
 public:
  bool Parse(PrTime time, int32_t node, pmStdParms* parms, CSweetPea* suites, CSegPrefs* settings,
             PrTime offset) override;
  void Log(std::string& out, int depth) override;
  // The input, then the effects at the node's time, then the next layer.
  bool Interpolate(pmStdParms* parms, CSweetPea* suites, PrTime time, CCompositor* compositor,
                   PrTime ticksPerFrame) override;
  bool SetAttr(int attribute, const void* value) override;
  bool QueryAttr(int attribute, void* value) override;
  bool QueryFrameHold(PrTime* time) const;

 private:
  // The clip's effect operators, read from the host and added to the
  // compositor with their values at `at`.
  void AddEffects(pmStdParms* parms, CSweetPea* suites, PrTime at, CCompositor* compositor);

  PrTime mFrameHold = 0;
  bool mFrameHoldPresent = false;
};

class CSegDbTrans : public CSegDb {
 public:
  bool Parse(PrTime time, int32_t node, pmStdParms* parms, CSweetPea* suites, CSegPrefs* settings,
             PrTime offset) override;
  void Log(std::string& out, int depth) override;
  bool Interpolate(pmStdParms* parms, CSweetPea* suites, PrTime time, CCompositor* compositor,
                   PrTime ticksPerFrame) override;
  bool SetAttr(int attribute, const void* value) override;
  bool QueryAttr(int attribute, void* value) override;

 private:
  PrTime mDuration = 0;
};

class CSegDbMulti : public CSegDb {
 public:
  void Log(std::string& out, int depth) override;
};

class CSegDbSeq : public CSegDb {
 public:
  CSegDbSeq();
  void Log(std::string& out, int depth) override;
  // The child playing at the compositor's time.
  bool Interpolate(pmStdParms* parms, CSweetPea* suites, PrTime time, CCompositor* compositor,
                   PrTime ticksPerFrame) override;
  bool GetNextTime(PrTime time, PrTime* next, bool* flag, PrTime ticksPerFrame) override;
};

class CSegDbComp : public CSegDb {
 public:
  void Log(std::string& out, int depth) override;
  // Every track, bottom first, while the frame stays real time.
  bool Interpolate(pmStdParms* parms, CSweetPea* suites, PrTime time, CCompositor* compositor,
                   PrTime ticksPerFrame) override;
  bool GetNextTime(PrTime time, PrTime* next, bool* flag, PrTime ticksPerFrame) override;
};
