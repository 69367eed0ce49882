/*
 * Serves sequences built by tests to a player through the video segment suite. The free functions
 * assemble trees of nodes whose properties are text; AddTimeline stores a finished sequence and
 * returns the ID by which the suite finds it. The static suite functions locate the current live
 * host, look up a handle under its mutex and hand out further handles for segments, inputs and
 * operators. Each acquired handle needs its own release, and Problems lists those still held along
 * with releases that matched nothing. Logging and memory allocation happen after the mutex has
 * been let go.
 */
#include "host/segment_host.h"

#include <cstdio>
#include <cstring>

#include "host/call_log.h"
#include "host/host_memory.h"
#include "host/live_stack.h"
#include "host/suite_broker.h"

namespace host {

namespace {

constexpr char kSegment[] = "MediaCore Video Segment Suite";

std::string Decimal(int64_t value) { return std::to_string(value); }

std::string Fraction(double value) {
  char text[40];
  // Seventeen significant digits let a double be read back exactly: 0.1 is written as
  // 0.10000000000000001 and 1.0 simply as 1. The longest result fits the buffer easily.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

TimelineNode WithInputs(const char* type, std::vector<TimelineNode> inputs) {
  TimelineNode node;
  node.type = type;
  node.inputs = std::move(inputs);
  return node;
}

}  // namespace

// ---- Building sequences ---------------------------------------------------------

TimelineNode MediaNode(const MediaClip& clip, bool preview) {
  // Numbers are stored as decimal text because GetNodeProperty hands out properties as strings.
  // Preview and ordinary media differ in the node type alone and carry the same set of properties.
  TimelineNode node;
  node.type = preview ? kPrNodeTypePreview : kPrNodeTypeMedia;
  auto& p = node.properties;
  p[kPrMediaInstanceString] = clip.path;
  p[kPrMediaClipID] = Decimal(clip.clipID);
  p[kPrMediaFrameWidth] = Decimal(clip.width);
  p[kPrMediaFrameHeight] = Decimal(clip.height);
  // The cast makes the code a signed 32-bit value first, so one with its top bit set is written as
  // a negative number.
  p[kPrMediaVidSubType] = Decimal(int32_t(clip.subtype));
  p[kPrMediaScaleToFrameSize] = Decimal(clip.scaleToFrameSize);
  p[kPrMediaPixelAspectNum] = Decimal(clip.pixelAspectNumerator);
  p[kPrMediaPixelAspectDen] = Decimal(clip.pixelAspectDenominator);
  p[kPrMediaFrameRate] = Decimal(clip.frameRate);
  p[kPrMediaFieldType] = Decimal(clip.fieldType);
  p[kPrMediaAlphaType] = Decimal(clip.alphaType);
  p[kPrMediaIgnoreAlpha] = Decimal(clip.ignoreAlpha);
  p[kPrMediaClipSpeed] = Fraction(clip.speed);
  p[kPrMediaClipBackwards] = Decimal(clip.backwards);
  return node;
}

TimelineNode ClipNode(TimelineNode media, std::vector<TimelineNode> effects,
                      std::optional<PrTime> frameHold) {
  // The media becomes the clip's single input, while effects go in as operators, which the suite
  // counts and acquires separately.
  TimelineNode node = WithInputs(kPrNodeTypeClip, {});
  node.inputs.push_back(std::move(media));
  node.operators = std::move(effects);
  // The property exists only when a hold was asked for; otherwise GetNodeProperty answers
  // kPrSuiteErrorNotFound, which is how a player tells that no frame is held, even when the hold
  // time would be 0.
  if (frameHold) node.properties[kPrClipFrameHoldAtTime] = Decimal(*frameHold);
  return node;
}

TimelineNode TransitionNode(PrTime duration, std::vector<TimelineNode> inputs) {
  TimelineNode node = WithInputs(kPrNodeTypeTransition, std::move(inputs));
  node.properties[kPrTransitionDuration] = Decimal(duration);
  return node;
}

TimelineNode CompositorNode(std::vector<TimelineNode> inputs) {
  return WithInputs(kPrNodeTypeCompositor, std::move(inputs));
}

TimelineNode MulticamNode(std::vector<TimelineNode> inputs) {
  return WithInputs(kPrNodeTypeMulticam, std::move(inputs));
}

TimelineNode NestedSequenceNode(int32_t timelineID) {
  TimelineNode node;
  // A nested sequence is a media node that names a timeline instead of a clip path. Given an ID
  // that AddTimeline returned, the player can pass the number on to AcquireVideoSegments.
  node.type = kPrNodeTypeMedia;
  node.properties[kPrMediaNestedSequence] = Decimal(timelineID);
  return node;
}

TimelineNode EffectNode(const std::string& matchName,
                        std::vector<std::vector<TimelineParamKey>> params) {
  TimelineNode node;
  node.type = kPrNodeTypeEffect;
  node.properties[kPrEffectFilterMatchName] = matchName;
  // The outer index is the parameter index GetParam takes, and each inner list holds that
  // parameter's keys over time.
  node.params = std::move(params);
  return node;
}

std::vector<TimelineParamKey> Steady(const PrNodeParam& value) {
  // One key is enough for a constant: GetParam uses the first key for times before it as well, so
  // the value holds at negative times too.
  return {TimelineParamKey{0, value}};
}

PrNodeParam IntParam(int32_t value) {
  // Zeroing the whole record first leaves the value fields of the other types at zero, not at
  // whatever was in memory.
  PrNodeParam p{};
  p.type = kPrParamType_Int32;
  p.int32Value = value;
  return p;
}

PrNodeParam FloatParam(double value) {
  PrNodeParam p{};
  p.type = kPrParamType_Float64;
  p.doubleValue = value;
  return p;
}

PrNodeParam BoolParam(bool value) {
  PrNodeParam p{};
  p.type = kPrParamType_Bool;
  p.boolValue = value ? 1 : 0;
  return p;
}

// ---- The host ----------------------------------------------------------------

SegmentHost::SegmentHost(HostMemory& memory, CallLog* log) : memory_(memory), log_(log) {
  // The suite's entries are static functions with no host argument, so each one finds its host
  // through Current.
  suite_.AcquireVideoSegments = &SegmentHost::AcquireVideoSegments;
  suite_.ReleaseVideoSegments = &SegmentHost::ReleaseVideoSegments;
  suite_.GetSegmentCount = &SegmentHost::GetSegmentCount;
  suite_.GetSegmentInfo = &SegmentHost::GetSegmentInfo;
  suite_.AcquireSegmentNode = &SegmentHost::AcquireSegmentNode;
  suite_.ReleaseVideoNode = &SegmentHost::ReleaseVideoNode;
  suite_.GetNodeType = &SegmentHost::GetNodeType;
  suite_.GetNodeInputCount = &SegmentHost::GetNodeInputCount;
  suite_.AcquireInputNode = &SegmentHost::AcquireInputNode;
  suite_.GetNodeOperatorCount = &SegmentHost::GetNodeOperatorCount;
  suite_.AcquireOperatorNode = &SegmentHost::AcquireOperatorNode;
  suite_.GetNodeProperty = &SegmentHost::GetNodeProperty;
  suite_.GetParamCount = &SegmentHost::GetParamCount;
  suite_.GetParam = &SegmentHost::GetParam;
  // Done last, so the host becomes current only when its function table is complete.
  LiveStack<SegmentHost>::Push(this);
}

// Taking the host off the stack keeps the static functions from reaching it once it is gone.
SegmentHost::~SegmentHost() { LiveStack<SegmentHost>::Remove(this); }

SegmentHost* SegmentHost::Current() { return LiveStack<SegmentHost>::Current(); }

void SegmentHost::RegisterSuite(SuiteBroker& broker) {
  // The table is a member of this host and its functions need a live one, so the host must outlast
  // the plug-in's use of the suite.
  broker.Register(kPrVideoSegmentSuiteName, kPrVideoSegmentSuiteVersion, &suite_);
}

void SegmentHost::Log(const char* function, std::string detail, PrSuiteError result) {
  // The log is optional. Callers come here after releasing mutex_, so host state is not locked
  // while the log is written.
  if (log_) log_->Add(kSegment, function, std::move(detail), result);
}

int32_t SegmentHost::AddTimeline(TimelineSequence sequence) {
  std::lock_guard lock(mutex_);
  const int32_t id = nextTimeline_++;
  // Handles keep the address of the stored sequence and of nodes inside it, so a stored sequence
  // must be neither moved nor changed while handles to it are out.
  timelines_[id] = std::move(sequence);
  return id;
}

int SegmentHost::LiveHandles() const {
  std::lock_guard lock(mutex_);
  return int(handles_.size());
}

std::vector<std::string> SegmentHost::Problems() const {
  std::lock_guard lock(mutex_);
  // Bad releases come first, in the order they happened, followed by one entry for each handle
  // still held.
  std::vector<std::string> out = badReleases_;
  for (const auto& [id, handle] : handles_)
    out.push_back(std::string(handle.sequence ? "segments" : "node") + " handle " +
                  std::to_string(id) + " never released");
  return out;
}

PrNodeID SegmentHost::NewHandle(Handle handle) {
  // Takes no lock itself: the caller must hold mutex_. Segments and nodes draw on the same
  // counter, and acquiring the same node twice gives two handles, each needing a release.
  const PrNodeID id = nextHandle_++;
  handles_[id] = handle;
  return id;
}

const TimelineNode* SegmentHost::NodeOf(PrNodeID node) const {
  auto it = handles_.find(node);
  // Null covers both an unknown handle and one that stands for segments, since such a handle has
  // no node. The caller must hold mutex_ for as long as it uses the result.
  return it == handles_.end() ? nullptr : it->second.node;
}

const TimelineSequence* SegmentHost::SegmentsOf(PrSegmentsID segments) const {
  auto it = handles_.find(segments);
  // The counterpart for segments: a node handle has no sequence, so it gives null here just like
  // an unknown one.
  return it == handles_.end() ? nullptr : it->second.sequence;
}

PrSuiteError SegmentHost::Release(int32_t id, bool segments) {
  std::lock_guard lock(mutex_);
  auto it = handles_.find(id);
  // The handle must exist and be of the kind being released. If handle 3 stands for segments and
  // comes in through ReleaseVideoNode, the call is recorded as a bad release and the handle stays
  // held, so Problems reports it twice: as a bad release and as never released.
  if (it == handles_.end() || (it->second.sequence != nullptr) != segments) {
    badReleases_.push_back("release of " + std::string(segments ? "segments" : "node") +
                           " handle " + std::to_string(id) + ", which is not held");
    return kPrSuiteErrorInvalidParms;
  }
  handles_.erase(it);
  return kPrSuiteErrorNone;
}

// ---- Suite functions ---------------------------------------------------------

PrSuiteError SegmentHost::AcquireVideoSegments(int32_t timelineID, PrSegmentsID* segments) {
  SegmentHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorNone;
  PrSegmentsID id = 0;
  {
    std::lock_guard lock(self->mutex_);
    auto it = self->timelines_.find(timelineID);
    // The output pointer is checked before a handle is made; otherwise a handle could be created
    // that the caller never learns of and cannot release.
    if (!segments || it == self->timelines_.end()) {
      result = kPrSuiteErrorInvalidParms;
    } else {
      id = self->NewHandle({&it->second, nullptr});
    }
    // A failed call writes 0 here instead of leaving the caller's variable untouched.
    if (segments) *segments = id;
  }
  self->Log("AcquireVideoSegments",
            "timeline " + std::to_string(timelineID) + " -> " + std::to_string(id), result);
  return result;
}

PrSuiteError SegmentHost::ReleaseVideoSegments(PrSegmentsID segments) {
  SegmentHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  // Release takes the mutex itself, so it must not be held here.
  const PrSuiteError result = self->Release(segments, true);
  self->Log("ReleaseVideoSegments", std::to_string(segments), result);
  return result;
}

PrSuiteError SegmentHost::GetSegmentCount(PrSegmentsID segments, int32_t* count) {
  SegmentHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  {
    std::lock_guard lock(self->mutex_);
    const TimelineSequence* sequence = self->SegmentsOf(segments);
    // A bad handle or a null count is refused, and the caller's variable then keeps its old value.
    if (sequence && count) {
      *count = int32_t(sequence->segments.size());
      result = kPrSuiteErrorNone;
    }
  }
  self->Log("GetSegmentCount", std::to_string(segments), result);
  return result;
}

PrSuiteError SegmentHost::GetSegmentInfo(PrSegmentsID segments, int32_t index, PrTime* start,
                                         PrTime* end, PrTime* trimOffset, int64_t* key) {
  SegmentHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  {
    std::lock_guard lock(self->mutex_);
    const TimelineSequence* sequence = self->SegmentsOf(segments);
    // The sign is tested before the cast, because a negative index would turn into a huge size_t.
    if (sequence && index >= 0 && size_t(index) < sequence->segments.size()) {
      const TimelineSegment& s = sequence->segments[size_t(index)];
      // Each output may be null, so a caller can ask for just the key or just the times.
      if (start) *start = s.start;
      if (end) *end = s.end;
      if (trimOffset) *trimOffset = s.trimOffset;
      if (key) *key = s.key;
      result = kPrSuiteErrorNone;
    }
  }
  self->Log("GetSegmentInfo", std::to_string(segments) + " index " + std::to_string(index), result);
  return result;
}

PrSuiteError SegmentHost::AcquireSegmentNode(PrSegmentsID segments, int64_t key, PrNodeID* node) {
  SegmentHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  PrNodeID id = 0;
  {
    std::lock_guard lock(self->mutex_);
    const TimelineSequence* sequence = self->SegmentsOf(segments);
    // Segments are searched by key, not by index, and if two share a key the first one wins. A
    // null `node` or a bad handle ends the loop before it starts, so no handle is made.
    for (size_t i = 0; sequence && node && i < sequence->segments.size(); ++i) {
      if (sequence->segments[i].key != key) continue;
      id = self->NewHandle({nullptr, &sequence->segments[i].node});
      result = kPrSuiteErrorNone;
      break;
    }
    if (node) *node = id;
  }
  self->Log("AcquireSegmentNode",
            std::to_string(segments) + " key " + std::to_string(key) + " -> " + std::to_string(id),
            result);
  return result;
}

PrSuiteError SegmentHost::ReleaseVideoNode(PrNodeID node) {
  SegmentHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  const PrSuiteError result = self->Release(node, false);
  self->Log("ReleaseVideoNode", std::to_string(node), result);
  return result;
}

PrSuiteError SegmentHost::GetNodeType(PrNodeID node, char* type) {
  SegmentHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  std::string text;
  {
    std::lock_guard lock(self->mutex_);
    const TimelineNode* n = self->NodeOf(node);
    if (n && type) {
      // The name is cut to leave room for the terminator, so at most kPrNodeTypeChars bytes are
      // written and the caller's buffer must be that large.
      text = n->type.substr(0, kPrNodeTypeChars - 1);
      std::memcpy(type, text.c_str(), text.size() + 1);
      result = kPrSuiteErrorNone;
    }
  }
  self->Log("GetNodeType", std::to_string(node) + " " + text, result);
  return result;
}

PrSuiteError SegmentHost::GetNodeInputCount(PrNodeID node, int32_t* count) {
  SegmentHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  {
    std::lock_guard lock(self->mutex_);
    const TimelineNode* n = self->NodeOf(node);
    // Leaf nodes such as media answer 0 with success; an error means a bad handle or a null
    // pointer.
    if (n && count) {
      *count = int32_t(n->inputs.size());
      result = kPrSuiteErrorNone;
    }
  }
  self->Log("GetNodeInputCount", std::to_string(node), result);
  return result;
}

PrSuiteError SegmentHost::AcquireInputNode(PrNodeID node, int32_t index, PrTime* offset,
                                           PrNodeID* input) {
  SegmentHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  PrNodeID id = 0;
  {
    std::lock_guard lock(self->mutex_);
    const TimelineNode* n = self->NodeOf(node);
    if (n && input && index >= 0 && size_t(index) < n->inputs.size()) {
      const TimelineNode& in = n->inputs[size_t(index)];
      // The offset is stored on the input node itself and is the only thing reported about it
      // here; the rest is asked for through the new handle.
      if (offset) *offset = in.inputOffset;
      id = self->NewHandle({nullptr, &in});
      result = kPrSuiteErrorNone;
    }
    if (input) *input = id;
  }
  self->Log("AcquireInputNode",
            std::to_string(node) + " index " + std::to_string(index) + " -> " + std::to_string(id),
            result);
  return result;
}

PrSuiteError SegmentHost::GetNodeOperatorCount(PrNodeID node, int32_t* count) {
  SegmentHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  {
    std::lock_guard lock(self->mutex_);
    const TimelineNode* n = self->NodeOf(node);
    if (n && count) {
      *count = int32_t(n->operators.size());
      result = kPrSuiteErrorNone;
    }
  }
  self->Log("GetNodeOperatorCount", std::to_string(node), result);
  return result;
}

PrSuiteError SegmentHost::AcquireOperatorNode(PrNodeID node, int32_t index,
                                              PrNodeID* operatorNode) {
  SegmentHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  PrNodeID id = 0;
  {
    std::lock_guard lock(self->mutex_);
    const TimelineNode* n = self->NodeOf(node);
    if (n && operatorNode && index >= 0 && size_t(index) < n->operators.size()) {
      // Operators get ordinary node handles, so the other node functions work on them and
      // ReleaseVideoNode gives them back.
      id = self->NewHandle({nullptr, &n->operators[size_t(index)]});
      result = kPrSuiteErrorNone;
    }
    if (operatorNode) *operatorNode = id;
  }
  self->Log("AcquireOperatorNode",
            std::to_string(node) + " index " + std::to_string(index) + " -> " + std::to_string(id),
            result);
  return result;
}

PrSuiteError SegmentHost::GetNodeProperty(PrNodeID node, const char* name, char** value) {
  SegmentHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  // Cleared before any check, so a caller that ignores the result finds null after every failure.
  if (value) *value = nullptr;
  std::string text;
  {
    std::lock_guard lock(self->mutex_);
    const TimelineNode* n = self->NodeOf(node);
    if (n && name && value) {
      auto it = n->properties.find(name);
      if (it == n->properties.end()) {
        // A missing property on a valid node has its own answer, which lets the player tell an
        // unset value from a bad handle or argument.
        result = kPrSuiteErrorNotFound;
      } else {
        text = it->second;
        // Out of memory is the provisional answer once the text is found, and it also marks that a
        // block is still to be made. The text is copied so that the allocation can run without the
        // mutex; success replaces the answer when the block is filled.
        result = kPrSuiteErrorOutOfMemory;
      }
    }
  }
  if (result == kPrSuiteErrorOutOfMemory) {
    // The text goes out in a block of the host's memory functions, which
    // the player gives back.
    if (char* block = self->memory_.Allocate(uint32_t(text.size() + 1))) {
      std::memcpy(block, text.c_str(), text.size() + 1);
      *value = block;
      result = kPrSuiteErrorNone;
    }
  }
  self->Log("GetNodeProperty", std::to_string(node) + " " + (name ? name : "(null)") + " = " + text,
            result);
  return result;
}

PrSuiteError SegmentHost::GetParamCount(PrNodeID node, int32_t* count) {
  SegmentHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  {
    std::lock_guard lock(self->mutex_);
    const TimelineNode* n = self->NodeOf(node);
    // A parameter with an empty key list is counted here, although GetParam refuses its index.
    if (n && count) {
      *count = int32_t(n->params.size());
      result = kPrSuiteErrorNone;
    }
  }
  self->Log("GetParamCount", std::to_string(node), result);
  return result;
}

PrSuiteError SegmentHost::GetParam(PrNodeID node, int32_t index, PrTime time, PrNodeParam* value) {
  SegmentHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  {
    std::lock_guard lock(self->mutex_);
    const TimelineNode* n = self->NodeOf(node);
    if (n && value && index >= 0 && size_t(index) < n->params.size() &&
        !n->params[size_t(index)].empty()) {
      // The last key at or before the time; before the first key, the first.
      const auto& keys = n->params[size_t(index)];
      // Values step from key to key without interpolation. With keys at 0, 100 and 200, time 150
      // gives the key at 100 and time -5 the one at 0. The loop keeps the last match in list
      // order, so keys must be stored in ascending time.
      const TimelineParamKey* at = &keys.front();
      for (const TimelineParamKey& key : keys)
        if (key.time <= time) at = &key;
      *value = at->value;
      result = kPrSuiteErrorNone;
    }
  }
  self->Log(
      "GetParam",
      std::to_string(node) + " index " + std::to_string(index) + " time " + std::to_string(time),
      result);
  return result;
}

}  // namespace host
