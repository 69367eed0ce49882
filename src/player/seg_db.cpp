// The segment tree's base node: the factory, times and children, reading a
// node's inputs and properties from the host, and base64.
#include "player/seg_db.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <climits>
#include <cstring>
#include <strings.h>
#include <iterator>

#include "foundation/sweet_pea.h"

// Builds a tree of nodes from the host's video segment suite and owns it until it is cleared.
// ParseChildren acquires each input, picks a class for it through Factory, sets its times and
// calls its Parse, which descends in the same way. Property values arrive as host text, which
// QuerySegmentProperty converts by kind and then gives back. Clear must run before a parsed node
// is deleted, because it returns the host handles and the destructor does not.
const SegDbPropertyRow kSegDbPropertyTable[kSegDbPropertyRows] = {
    {kPrMediaInstanceString, kSegPropText, kSegAttrPath},
    {kPrMediaClipID, kSegPropInt32, kSegAttrClipID},
    {kPrMediaFrameWidth, kSegPropInt32, kSegAttrWidth},
    {kPrMediaFrameHeight, kSegPropInt32, kSegAttrHeight},
    {kPrMediaVidSubType, kSegPropInt32, kSegAttrSubtype},
    {kPrMediaScaleToFrameSize, kSegPropInt32, kSegAttrScaleToFrame},
    {kPrMediaPixelAspectNum, kSegPropInt32, kSegAttrAspectNumerator},
    {kPrMediaPixelAspectDen, kSegPropInt32, kSegAttrAspectDenominator},
    {kPrMediaFrameRate, kSegPropInt64, kSegAttrFrameRate},
    {kPrMediaFieldType, kSegPropInt32, kSegAttrFieldType},
    {kPrMediaAlphaType, kSegPropInt32, kSegAttrAlphaType},
    {kPrMediaIgnoreAlpha, kSegPropInt32, kSegAttrIgnoreAlpha},
    {kPrMediaClipSpeed, kSegPropDouble, kSegAttrSpeed},
    {kPrMediaClipBackwards, kSegPropInt32, kSegAttrBackwards},
    {kPrClipFrameHoldAtTime, kSegPropInt64, kSegAttrFrameHold},
    {kPrTransitionDuration, kSegPropInt64, kSegAttrTransitionDuration},
};

namespace {

struct NodeTypeName {
  const char* text;
  SegDbType type;
};

// Sequences have no row: ParseChildren recognises them by their nested sequence property, not by a
// type name.
constexpr NodeTypeName kNodeTypes[] = {
    {kPrNodeTypeMedia, kSegDbMedia},           {kPrNodeTypeClip, kSegDbClip},
    {kPrNodeTypeTransition, kSegDbTransition}, {kPrNodeTypeMulticam, kSegDbMulti},
    {kPrNodeTypeCompositor, kSegDbCompositor}, {kPrNodeTypePreview, kSegDbPreview},
};

SegDbType TypeOfText(const char* text) {
  for (const NodeTypeName& t : kNodeTypes)
    if (std::strcmp(t.text, text) == 0) return t.type;
  // An unknown name ends as a null from Factory, and ParseChildren then skips that input.
  return kSegDbUndefined;
}

// A decimal number with an optional sign. Any other character counts as
// the digit 0, as the host's own readers take it; the value stops at the
// type's limits instead of wrapping.
int64_t ParseDecimal(const char* text, int64_t lowest, int64_t highest) {
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  // The negative limit is one larger than the positive one. Adding 1 before negating avoids
  // overflow: for INT32_MIN, 2147483647 + 1 gives 2147483648, where negating INT64_MIN directly
  // would be undefined.
  const uint64_t limit = negative ? uint64_t(-(lowest + 1)) + 1 : uint64_t(highest);
  uint64_t magnitude = 0;
  for (; *text; ++text) {
    // A decimal point is such a character too, so "1.5" reads as 105.
    const unsigned digit = *text >= '0' && *text <= '9' ? unsigned(*text - '0') : 0;
    // Tests before multiplying, so the product cannot wrap. With limit 2147483647 and text
    // "2147483648", the last step has magnitude 214748364 and digit 8; (limit - 8) / 10 is
    // 214748363, which is smaller, so the value becomes the limit and stays there.
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  if (!negative) return int64_t(magnitude);
  // The lowest value is returned directly, because for int64 its magnitude does not fit the signed
  // type and could not be negated.
  return magnitude == uint64_t(-(lowest + 1)) + 1 ? lowest : -int64_t(magnitude);
}

// Uses from_chars, which ignores the locale, so the point is the decimal sign everywhere. Text
// after the number is ignored; a text that does not start with a number, or is out of range,
// leaves 0.
double ParseFraction(const char* text) {
  // from_chars accepts a leading minus but not a plus.
  if (*text == '+') ++text;
  double value = 0;
  std::from_chars(text, text + std::strlen(text), value);
  return value;
}

// The two words match in any letter case. Anything else goes through ParseDecimal, so "1" is true,
// while "yes" reads as 000 and is false.
bool ParseBool(const char* text) {
  if (strcasecmp(text, "true") == 0) return true;
  if (strcasecmp(text, "false") == 0) return false;
  return ParseDecimal(text, INT64_MIN, INT64_MAX) != 0;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

}  // namespace

// Cuts on UTF-8 character boundaries. A size of 0 or a null out writes nothing; otherwise the
// field ends up terminated.
void SegDbCopyText(char* out, size_t size, const char* text, size_t textLimit) {
  if (!out || size == 0) return;
  // Looking at size bytes is enough: if no terminator lies within them, the text cannot fit
  // together with its own.
  const size_t scan = std::min(textLimit, size);
  const void* end = std::memchr(text, '\0', scan);
  size_t length = end ? size_t(static_cast<const char*>(end) - text) : scan;
  if (length == size) {
    // Too long: cut before the first character that would not fit whole.
    --length;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(out, text, length);
  out[length] = '\0';
}

// ---- Factory, times, children ---------------------------------------------------

CSegDb* CSegDb::Factory(SegDbType type) {
  CSegDb* node = nullptr;
  switch (type) {
    case kSegDbMedia: node = new CSegDbMedia(); break;
    case kSegDbClip: node = new CSegDbClip(); break;
    case kSegDbTransition: node = new CSegDbTrans(); break;
    case kSegDbMulti: node = new CSegDbMulti(); break;
    case kSegDbSequence: node = new CSegDbSeq(); break;
    case kSegDbCompositor: node = new CSegDbComp(); break;
    case kSegDbPreview: node = new CSegDbPreview(); break;
    default: return nullptr;
  }
  // Set here for every class, since Copy compares the types and refuses nodes that differ.
  node->SetDbType(type);
  return node;
}

CSegDb::CSegDb() = default;

CSegDb::~CSegDb() {
  while (LinkedListItem* item = mChildren.PopTail()) delete item;
  while (LinkedListItem* item = mOperators.PopTail()) delete item;
}

PrTime CSegDb::QueryStartTime() { return mStart; }
PrTime CSegDb::QueryEndTime() { return mEnd; }
PrTime CSegDb::QueryTrimTime() { return mTrim; }
PrTime CSegDb::QueryNodeOffsetTime() { return mNodeOffset; }
void CSegDb::SetStartTime(PrTime time) { mStart = time; }
void CSegDb::SetEndTime(PrTime time) { mEnd = time; }
void CSegDb::SetTrimTime(PrTime time) { mTrim = time; }
void CSegDb::SetNodeOffsetTime(PrTime time) { mNodeOffset = time; }
void CSegDb::SetCurTime(PrTime time) { mCurrent = time; }

// Leaves mCurrent alone; that one has its own setter, and Copy carries it over separately.
void CSegDb::SetTimes(PrTime start, PrTime end, PrTime trim, PrTime offset) {
  mStart = start;
  mEnd = end;
  mTrim = trim;
  mNodeOffset = offset;
}

void CSegDb::SetDbType(SegDbType type) { mType = type; }
SegDbType CSegDb::QueryDbType() { return mType; }
void CSegDb::SetSubType(int32_t subtype) { mSubType = subtype; }
int32_t CSegDb::QuerySubType() { return mSubType; }
int CSegDb::QueryChildCount() { return mChildren.QueryCount(); }
// The node takes ownership: the destructor and Clear delete what is in the list. A null child is
// ignored.
void CSegDb::AppendChild(CSegDb* child) {
  if (child) mChildren.PushTail(child);
}
void CSegDb::AppendOperator(CSegDb* node) {
  if (node) mOperators.PushTail(node);
}
int CSegDb::QueryOperatorCount() { return mOperators.QueryCount(); }

namespace {

// Walks from the head, so the cost grows with the index. The cast relies on the two lists holding
// CSegDb nodes only.
CSegDb* Nth(const LinkedList& list, int index) {
  LinkedListItem* item = list.QueryHead();
  for (int i = 0; item && i < index; ++i) item = item->QueryNext();
  return index < 0 ? nullptr : static_cast<CSegDb*>(item);
}

}  // namespace

CSegDb* CSegDb::GetChild(int index) { return Nth(mChildren, index); }
CSegDb* CSegDb::GetOperator(int index) { return Nth(mOperators, index); }

// Works bottom up: the children and operators give back their handles before this node does. The
// type and the sequence flag stay, so the node can be parsed again.
void CSegDb::Clear(CSweetPea* suites) {
  mStart = mEnd = mTrim = mCurrent = mNodeOffset = 0;
  mSubType = -1;
  for (LinkedList* list : {&mChildren, &mOperators}) {
    while (LinkedListItem* item = list->PopTail()) {
      CSegDb* node = static_cast<CSegDb*>(item);
      // Needed before the delete, because the destructor does not give handles back.
      node->Clear(suites);
      delete node;
    }
  }
  PrVideoSegmentSuite* segments = suites ? suites->SegmentSuite() : nullptr;
  if (mNode != 0 && segments) {
    // The handle came from AcquireVideoSegments for a sequence and from a node call otherwise, and
    // each kind has its own release.
    if (mIsSequenceRoot)
      segments->ReleaseVideoSegments(mNode);
    else
      segments->ReleaseVideoNode(mNode);
  }
  // With 0 here a second Clear releases nothing.
  mNode = 0;
}

// Children, operators and the host handle are not copied. A shared handle would be released twice,
// once by each node's Clear.
bool CSegDb::Copy(CSegDb* other) {
  if (!other || other->QueryDbType() != mType) return false;
  SetTimes(other->mStart, other->mEnd, other->mTrim, other->mNodeOffset);
  mCurrent = other->mCurrent;
  mSubType = other->mSubType;
  return true;
}

// The base node keeps no attributes; classes that do override this pair.
bool CSegDb::SetAttr(int, const void*) { return false; }
bool CSegDb::QueryAttr(int, void*) { return false; }

bool CSegDb::Interpolate(pmStdParms*, CSweetPea*, PrTime, CCompositor*, PrTime) { return false; }

bool CSegDb::GetNextTime(PrTime, PrTime* next, bool* flag, PrTime) {
  // Nothing of this node's own changes the frame; a time an earlier node
  // found stands (raising it would lose that node's boundary).
  if (next && *next > kSegDbNoNextTime) *next = kSegDbNoNextTime;
  if (flag) *flag = true;
  return true;
}

// ---- Reading the host's nodes ------------------------------------------------------

bool CSegDb::Parse(PrTime, int32_t node, pmStdParms* parms, CSweetPea* suites, CSegPrefs* settings,
                   PrTime) {
  return ParseChildren(node, parms, suites, settings);
}

// Reads a sequence through its segments and any other node through its inputs. Inputs that cannot
// be acquired or have no class are skipped. A node without inputs is still a success.
bool CSegDb::ParseChildren(int32_t node, pmStdParms* parms, CSweetPea* suites,
                           CSegPrefs* settings) {
  PrVideoSegmentSuite* s = suites ? suites->SegmentSuite() : nullptr;
  // Stored before anything can fail, so that Clear gives the handle back even after a failed
  // parse.
  if (!mIsSequenceRoot) mNode = node;
  if (!s) return false;
  int32_t count = 0;
  if (mIsSequenceRoot) {
    // A sequence is read by its timeline id; the handle it keeps is that
    // of its segments.
    PrSegmentsID segments = 0;
    if (s->AcquireVideoSegments(node, &segments) != kPrSuiteErrorNone || segments == 0)
      return false;
    mNode = segments;
    if (s->GetSegmentCount(segments, &count) != kPrSuiteErrorNone) count = 0;
  } else if (s->GetNodeInputCount(node, &count) != kPrSuiteErrorNone) {
    count = 0;
  }
  if (count < 1) return true;

  bool result = true;
  for (int32_t i = 0; i < count; ++i) {
    // An input of an ordinary node inherits this node's times and gets its own offset; a segment
    // has its times replaced by the host's and keeps offset 0.
    PrTime start = mStart, end = mEnd, trim = mTrim, offset = 0;
    PrNodeID child = 0;
    if (mIsSequenceRoot) {
      int64_t key = 0;
      // The calls run in order: the key from GetSegmentInfo is what AcquireSegmentNode needs.
      if (s->GetSegmentInfo(mNode, i, &start, &end, &trim, &key) != kPrSuiteErrorNone ||
          s->AcquireSegmentNode(mNode, key, &child) != kPrSuiteErrorNone || child == 0)
        continue;
    } else if (s->AcquireInputNode(node, i, &offset, &child) != kPrSuiteErrorNone || child == 0) {
      continue;
    }

    char typeText[kPrNodeTypeChars] = {};
    // The last byte is forced to zero before the comparison, so strcmp stays inside the buffer
    // even if the host filled it completely.
    SegDbType type = s->GetNodeType(child, typeText) == kPrSuiteErrorNone
                         ? (typeText[kPrNodeTypeChars - 1] = '\0', TypeOfText(typeText))
                         : kSegDbUndefined;
    int32_t handle = child;
    int32_t nested = 0;
    // Must ask before the child is released, since the property is read through its handle.
    if (!mIsSequenceRoot && QuerySegmentProperty(parms, suites, child, kPrMediaNestedSequence,
                                                 kSegPropInt32, &nested, sizeof nested)) {
      // The input plays another sequence: read through its timeline id.
      s->ReleaseVideoNode(child);
      handle = nested;
      type = kSegDbSequence;
    }
    CSegDb* created = Factory(type);
    if (!created) {
      // No node took the handle over, so it is given back here. A nested sequence, whose child is
      // already released, cannot arrive here because Factory has a class for it.
      s->ReleaseVideoNode(child);
      continue;
    }
    // Set before Parse, because the new node passes its times on to its own inputs while parsing.
    created->SetTimes(start, end, trim, offset);
    result = created->Parse(start, handle, parms, suites, settings, offset);
    if (result) {
      AppendChild(created);
    } else {
      created->Clear(suites);
      delete created;
    }
  }
  return result;
}

// Checks the size of out before asking the host, then converts the text by kind. When the host
// gives no text, out keeps its old contents, so a caller can preset a default.
bool CSegDb::QuerySegmentProperty(pmStdParms* parms, CSweetPea* suites, int32_t node,
                                  const char* name, SegPropertyKind kind, void* out,
                                  size_t outSize) {
  PrVideoSegmentSuite* s = suites ? suites->SegmentSuite() : nullptr;
  if (!s || !name || !out) return false;
  size_t need = 1;
  switch (kind) {
    case kSegPropBool: need = sizeof(bool); break;
    case kSegPropInt32: need = sizeof(int32_t); break;
    case kSegPropInt64: need = sizeof(int64_t); break;
    case kSegPropDouble: need = sizeof(double); break;
    case kSegPropText:
    case kSegPropBase64: break;
    default: return false;
  }
  const bool fixed = kind != kSegPropText && kind != kSegPropBase64;
  // Fixed kinds need exactly their size, so an int32 request into an int64 field is refused; text
  // and base64 need at least one byte.
  if (fixed ? outSize != need : outSize < need) return false;

  char* text = nullptr;
  const bool answered =
      s->GetNodeProperty(node, name, &text) == kPrSuiteErrorNone && text != nullptr;
  if (answered) {
    switch (kind) {
      case kSegPropBool: *static_cast<bool*>(out) = ParseBool(text); break;
      case kSegPropInt32:
        *static_cast<int32_t*>(out) =
            static_cast<int32_t>(ParseDecimal(text, INT32_MIN, INT32_MAX));
        break;
      case kSegPropInt64:
        *static_cast<int64_t*>(out) = ParseDecimal(text, INT64_MIN, INT64_MAX);
        break;
      case kSegPropDouble: *static_cast<double*>(out) = ParseFraction(text); break;
      case kSegPropText: SegDbCopyText(static_cast<char*>(out), outSize, text, SIZE_MAX); break;
      case kSegPropBase64:
        // Cleared first so that the bytes behind a short decoded value are zero rather than
        // leftovers.
        std::memset(out, 0, outSize);
        ConvertFromBase64(static_cast<uint8_t*>(out), text,
                          outSize > INT_MAX ? INT_MAX : int(outSize), 0);
        break;
    }
  }
  // The text is ours to give back, whatever the answer said.
  PlugMemoryFuncs* memory = parms && parms->piSuites ? parms->piSuites->memFuncs : nullptr;
  if (text && memory && memory->disposePtr) memory->disposePtr(text);
  return answered;
}

// Packs four 6-bit values into 24 bits and writes them as three bytes. "TWE=" gives 19, 22, 4 and
// a filler 0, hence 4D 61 00 and a result of 3: the count includes the filler byte.
int CSegDb::ConvertFromBase64(uint8_t* out, const char* text, int capacity, int) {
  if (!out || !text) return 0;
  int written = 0;
  // Space for a whole group of three must remain, so a capacity of 4 receives at most 3 bytes and
  // a capacity below 3 none.
  for (const char* p = text; *p && *p != '=' && written < capacity - 2;) {
    uint32_t group = 0;
    for (int i = 0; i < 4; ++i) {
      // Checked for each character so that a group cut short is filled with zeros and p does not
      // move past the terminator or the "=".
      const bool more = *p && *p != '=';
      group = group << 6 | uint32_t(more ? Base64Value(*p) : 0);
      if (more) ++p;
    }
    out[written++] = uint8_t(group >> 16);
    out[written++] = uint8_t(group >> 8);
    out[written++] = uint8_t(group);
  }
  return written;
}

// ---- Log ---------------------------------------------------------------------------

void CSegDb::LogLine(std::string& out, int depth, const char* name, const std::string& extra) {
  out.append(size_t(2 * depth), ' ');
  out += name;
  out += " [" + std::to_string(mStart) + ", " + std::to_string(mEnd) + ") trim " +
         std::to_string(mTrim) + " offset " + std::to_string(mNodeOffset);
  if (!extra.empty()) out += " " + extra;
  out += "\n";
}

// Goes one level deeper through each child's virtual Log, so every class writes its own line.
// Operators are not listed.
void CSegDb::LogChildren(std::string& out, int depth) {
  for (LinkedListItem* item = mChildren.QueryHead(); item; item = item->QueryNext())
    static_cast<CSegDb*>(item)->Log(out, depth + 1);
}

void CSegDb::Log(std::string& out, int depth) {
  LogLine(out, depth, "node", "");
  LogChildren(out, depth);
}
