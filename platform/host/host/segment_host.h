// The stand-in host's sequences as its video segment suite shows them to a
// player: a test describes each sequence as segments, each leading to a
// tree of nodes (the node types and properties of hostsdk/pr_segment.h),
// with effect nodes applied to nodes and their parameters keyed by time.
// The suite hands out handles to segments and nodes, property texts in
// blocks of the host's memory functions, and parameter values; a ledger
// of handles catches what a player acquires and never releases.
//
// A sequence must not change while a player holds handles into it. The
// suite calls carry no context: the most recently constructed live object
// answers them. Calls may come from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hostsdk/pr_suites.h"

namespace host {

class CallLog;
class HostMemory;
class SuiteBroker;

// A parameter's value from a time on (until the next key).
struct TimelineParamKey {
  PrTime time = 0;
  PrNodeParam value{};
};

struct TimelineNode {
  std::string type;  // kPrNodeType...
  std::map<std::string, std::string> properties;
  PrTime inputOffset = 0;  // as an input of its parent
  std::vector<TimelineNode> inputs;
  std::vector<TimelineNode> operators;  // effect nodes applied to this node
  // An effect node's parameters, each a list of keys in time order.
  std::vector<std::vector<TimelineParamKey>> params;
};

struct TimelineSegment {
  PrTime start = 0;
  PrTime end = 0;
  PrTime trimOffset = 0;
  int64_t key = 0;
  TimelineNode node;
};

struct TimelineSequence {
  std::vector<TimelineSegment> segments;
};

// What a media node tells about its clip.
struct MediaClip {
  std::string path;
  int32_t clipID = 0;
  int32_t width = 1920;
  int32_t height = 1080;
  uint32_t subtype = 0;  // host code, first character most significant
  int32_t scaleToFrameSize = 0;
  int32_t pixelAspectNumerator = 1;
  int32_t pixelAspectDenominator = 1;
  int64_t frameRate = 0;  // ticks of one frame
  int32_t fieldType = 0;
  int32_t alphaType = 0;
  int32_t ignoreAlpha = 0;
  double speed = 1.0;
  int32_t backwards = 0;
};

// Nodes as the host builds them.
TimelineNode MediaNode(const MediaClip& clip, bool preview = false);
TimelineNode ClipNode(TimelineNode media, std::vector<TimelineNode> effects = {},
                      std::optional<PrTime> frameHold = std::nullopt);
TimelineNode TransitionNode(PrTime duration, std::vector<TimelineNode> inputs);
TimelineNode CompositorNode(std::vector<TimelineNode> inputs);
TimelineNode MulticamNode(std::vector<TimelineNode> inputs);
// A node that plays another sequence of the host.
TimelineNode NestedSequenceNode(int32_t timelineID);
// An effect by its match name, each parameter's keys given.
TimelineNode EffectNode(const std::string& matchName,
                        std::vector<std::vector<TimelineParamKey>> params);
// A parameter that keeps one value.
std::vector<TimelineParamKey> Steady(const PrNodeParam& value);
PrNodeParam IntParam(int32_t value);
PrNodeParam FloatParam(double value);  // a 64-bit float
PrNodeParam BoolParam(bool value);

class SegmentHost {
 public:
  SegmentHost(HostMemory& memory, CallLog* log = nullptr);
  ~SegmentHost();
  SegmentHost(const SegmentHost&) = delete;
  SegmentHost& operator=(const SegmentHost&) = delete;

  // Offers "MediaCore Video Segment Suite" 3.
  void RegisterSuite(SuiteBroker& broker);
  const PrVideoSegmentSuite* Suite() const { return &suite_; }

  // A sequence for players to read; its timeline id (from 1).
  int32_t AddTimeline(TimelineSequence sequence);

  // The ledger: handles held now, and one line per handle never released
  // and per release of a handle that is not held.
  int LiveHandles() const;
  std::vector<std::string> Problems() const;

 private:
  struct Handle {
    const TimelineSequence* sequence = nullptr;  // a segments handle
    const TimelineNode* node = nullptr;          // a node handle
  };

  static SegmentHost* Current();
  void Log(const char* function, std::string detail, PrSuiteError result);
  // Caller holds mutex_.
  PrNodeID NewHandle(Handle handle);
  const TimelineNode* NodeOf(PrNodeID node) const;
  const TimelineSequence* SegmentsOf(PrSegmentsID segments) const;
  PrSuiteError Release(int32_t id, bool segments);

  static PrSuiteError AcquireVideoSegments(int32_t timelineID, PrSegmentsID* segments);
  static PrSuiteError ReleaseVideoSegments(PrSegmentsID segments);
  static PrSuiteError GetSegmentCount(PrSegmentsID segments, int32_t* count);
  static PrSuiteError GetSegmentInfo(PrSegmentsID segments, int32_t index, PrTime* start,
                                     PrTime* end, PrTime* trimOffset, int64_t* key);
  static PrSuiteError AcquireSegmentNode(PrSegmentsID segments, int64_t key, PrNodeID* node);
  static PrSuiteError ReleaseVideoNode(PrNodeID node);
  static PrSuiteError GetNodeType(PrNodeID node, char* type);
  static PrSuiteError GetNodeInputCount(PrNodeID node, int32_t* count);
  static PrSuiteError AcquireInputNode(PrNodeID node, int32_t index, PrTime* offset,
                                       PrNodeID* input);
  static PrSuiteError GetNodeOperatorCount(PrNodeID node, int32_t* count);
  static PrSuiteError AcquireOperatorNode(PrNodeID node, int32_t index, PrNodeID* operatorNode);
  static PrSuiteError GetNodeProperty(PrNodeID node, const char* name, char** value);
  static PrSuiteError GetParamCount(PrNodeID node, int32_t* count);
  static PrSuiteError GetParam(PrNodeID node, int32_t index, PrTime time, PrNodeParam* value);

  HostMemory& memory_;
  CallLog* log_;
  PrVideoSegmentSuite suite_{};
  mutable std::mutex mutex_;
  std::map<int32_t, TimelineSequence> timelines_;
  std::map<int32_t, Handle> handles_;
  int32_t nextTimeline_ = 1;
  int32_t nextHandle_ = 1;
  std::vector<std::string> badReleases_;
};

}  // namespace host
