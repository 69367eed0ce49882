// The host's render graph of a sequence as its video segment suite shows
// it: the types of its nodes, the properties a node answers (as text), and
// the parameter values of effect nodes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostsdk/pr_types.h"

// Handles of the segments of a sequence and of a node; 0 is none.
using PrSegmentsID = int32_t;
using PrNodeID = int32_t;

// Bytes of a node's type text, terminator included.
inline constexpr int kPrNodeTypeChars = 256;

// Node types.
inline constexpr char kPrNodeTypeMedia[] = "RenderableNodeMediaImpl";
inline constexpr char kPrNodeTypeClip[] = "RenderableNodeClipImpl";
inline constexpr char kPrNodeTypeTransition[] = "RenderableNodeTransitionImpl";
inline constexpr char kPrNodeTypeMulticam[] = "RenderableNodeMulticamImpl";
inline constexpr char kPrNodeTypeCompositor[] = "RenderableNodeCompositorImpl";
inline constexpr char kPrNodeTypePreview[] = "RenderableNodePreviewImpl";
inline constexpr char kPrNodeTypeEffect[] = "RenderableNodeEffectImpl";

// Properties. Numbers are decimal text; the frame rate is the ticks of one
// frame; the speed a decimal fraction; the opaque data base64 text.
inline constexpr char kPrMediaInstanceString[] = "MediaNode::MediaInstanceString";
inline constexpr char kPrMediaClipID[] = "MediaNode::ClipID";
inline constexpr char kPrMediaFrameWidth[] = "MediaNode::StreamFrameWidth";
inline constexpr char kPrMediaFrameHeight[] = "MediaNode::StreamFrameHeight";
inline constexpr char kPrMediaVidSubType[] = "MediaNode::StreamFrameVidSubType";
inline constexpr char kPrMediaScaleToFrameSize[] = "MediaNode::ClipScaleToFrameSize";
inline constexpr char kPrMediaPixelAspectNum[] = "MediaNode::StreamPixelAspectRatioNum";
inline constexpr char kPrMediaPixelAspectDen[] = "MediaNode::StreamPixelAspectRatioDen";
inline constexpr char kPrMediaFrameRate[] = "MediaNode::StreamFrameRate";
inline constexpr char kPrMediaFieldType[] = "MediaNode::StreamFieldType";
inline constexpr char kPrMediaAlphaType[] = "MediaNode::StreamAlphaType";
inline constexpr char kPrMediaIgnoreAlpha[] = "MediaNode::StreamIgnoreAlpha";
inline constexpr char kPrMediaClipSpeed[] = "MediaNode::ClipSpeed";
inline constexpr char kPrMediaClipBackwards[] = "MediaNode::ClipBackwards";
inline constexpr char kPrMediaNestedSequence[] = "MediaNode::NestedSequenceTimelineID";
inline constexpr char kPrClipFrameHoldAtTime[] = "ClipNode::FrameHoldAtTime";
inline constexpr char kPrTransitionDuration[] = "TransitionNode::TransitionDuration";
inline constexpr char kPrEffectFilterMatchName[] = "EffectNode::FilterMatchName";

#pragma pack(push, 1)
// One parameter value of an effect node, tagged with its type number
// (PrParamType; a point's first double is its x).
struct PrNodeParam {
  PrParamType type;
  union {
    int8_t int8Value;
    int16_t int16Value;
    int32_t int32Value;
    int64_t int64Value;
    float floatValue;
    double doubleValue;
    uint8_t boolValue;
    PrParamPoint pointValue;
    uint8_t bytes[36];
  };
  uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(PrNodeParam) == 41);
static_assert(offsetof(PrNodeParam, int64Value) == 4 && offsetof(PrNodeParam, reserved) == 40);
