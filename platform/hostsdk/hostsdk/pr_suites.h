// The editing host's suites that the player's suite set acquires: the name
// and version each is asked for, and its record of calls. A record lists
// the calls our code makes of that suite; it grows as callers arrive (the
// scope render, app info, picture creator and cache, and string suites are
// offered to a player but it calls none of their operations).
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostsdk/pr_segment.h"
#include "hostsdk/pr_types.h"

inline constexpr char kPrVideoSegmentSuiteName[] = "MediaCore Video Segment Suite";
inline constexpr int32_t kPrVideoSegmentSuiteVersion = 3;
// The host's render graph of a sequence, read node by node (node types and
// property names in pr_segment.h). Segments and nodes are handles the
// caller acquires and gives back; a handle stays valid until it is
// released. Unknown handles and indexes answer kPrSuiteErrorInvalidParms.
struct PrVideoSegmentSuite {
  // The segments of a sequence: the timeline handle of the new-list record
  // or a nested sequence's timeline id.
  PrSuiteError (*AcquireVideoSegments)(int32_t timelineID, PrSegmentsID* segments);
  PrSuiteError (*ReleaseVideoSegments)(PrSegmentsID segments);
  PrSuiteError (*GetSegmentCount)(PrSegmentsID segments, int32_t* count);
  // Segment `index`: where it starts and ends on the sequence, the trim
  // offset into its node (ticks), and the key that names its node.
  PrSuiteError (*GetSegmentInfo)(PrSegmentsID segments, int32_t index, PrTime* start, PrTime* end,
                                 PrTime* trimOffset, int64_t* key);
  PrSuiteError (*AcquireSegmentNode)(PrSegmentsID segments, int64_t key, PrNodeID* node);
  PrSuiteError (*ReleaseVideoNode)(PrNodeID node);
  // The node's type text, at most kPrNodeTypeChars bytes with its
  // terminator.
  PrSuiteError (*GetNodeType)(PrNodeID node, char* type);
  PrSuiteError (*GetNodeInputCount)(PrNodeID node, int32_t* count);
  // Input `index` of the node and its time offset (ticks).
  PrSuiteError (*AcquireInputNode)(PrNodeID node, int32_t index, PrTime* offset, PrNodeID* input);
  // The effects applied to a node, each a node of its own.
  PrSuiteError (*GetNodeOperatorCount)(PrNodeID node, int32_t* count);
  PrSuiteError (*AcquireOperatorNode)(PrNodeID node, int32_t index, PrNodeID* operatorNode);
  // A property as zero-terminated text in a block of the host's memory
  // functions, which the caller gives back with disposePtr;
  // kPrSuiteErrorNotFound (value null) when the node has no such property.
  PrSuiteError (*GetNodeProperty)(PrNodeID node, const char* name, char** value);
  // An effect node's parameters, and the value of one at a sequence time.
  PrSuiteError (*GetParamCount)(PrNodeID node, int32_t* count);
  PrSuiteError (*GetParam)(PrNodeID node, int32_t index, PrTime time, PrNodeParam* value);
};

inline constexpr char kPrPlayModuleRenderSuiteName[] = "PremierePlaymodRenderSuite";
inline constexpr int32_t kPrPlayModuleRenderSuiteVersion = 4;
// How the host renders the whole sequence for a player.
struct PrPlayRenderParams {
  int32_t pixelAspectNumerator;
  int32_t pixelAspectDenominator;
  int32_t quality;           // the player's timeline quality
  int32_t fieldType;         // 0: whole frames
  int32_t compositeOnBlack;  // 1: transparent areas come out black
};
static_assert(sizeof(PrPlayRenderParams) == 20);
// Operations are numbered by their place in the record; the player calls 0
// and 13, and the places between hold operations it never calls.
struct PrPlayModuleRenderSuite {
  // 0: the sequence of play list `playID` at a time, rendered at the
  // rectangle's size in the first of the formats the host can make; the
  // caller disposes of the picture through the PPix suite. Negative on
  // failure (picture null).
  PrSuiteError (*RenderVideoFrame)(int32_t playID, PrTime time, const PrPixelFormat* formats,
                                   int32_t formatCount, const PrRect* rect,
                                   const PrPlayRenderParams* params, PPixHand* picture);
  void* reserved1to12[12];
  // 13: the player's settings changed; the host redraws what it shows.
  PrSuiteError (*PlayerSettingsChanged)(int32_t playID);
};
static_assert(offsetof(PrPlayModuleRenderSuite, RenderVideoFrame) == 0 * sizeof(void*));
static_assert(offsetof(PrPlayModuleRenderSuite, PlayerSettingsChanged) == 13 * sizeof(void*));

inline constexpr char kPrTimeSuiteName[] = "Premiere Time Suite";
inline constexpr int32_t kPrTimeSuiteVersion = 1;
struct PrTimeSuite {
  PrSuiteError (*GetTicksPerSecond)(PrTime* ticksPerSecond);
};

inline constexpr char kPrPPixSuiteName[] = "Premiere PPix Suite";
inline constexpr int32_t kPrPPixSuiteVersion = 1;
struct PrPPixSuite {
  PrSuiteError (*Dispose)(PPixHand picture);
  PrSuiteError (*GetPixels)(PPixHand picture, PrPPixBufferAccess access, char** pixels);
  PrSuiteError (*GetBounds)(PPixHand picture, Rect* bounds);
  // Negative for a picture stored bottom row first.
  PrSuiteError (*GetRowBytes)(PPixHand picture, int32_t* rowBytes);
  PrSuiteError (*GetPixelAspectRatio)(PPixHand picture, uint32_t* numerator, uint32_t* denominator);
  PrSuiteError (*GetPixelFormat)(PPixHand picture, PrPixelFormat* format);
};

inline constexpr char kPrPPix2SuiteName[] = "Premiere PPix 2 Suite";
inline constexpr int32_t kPrPPix2SuiteVersion = 2;
struct PrPPix2Suite {
  PrSuiteError (*GetSize)(PPixHand picture, size_t* size);
  // The three planes of a 4:2:0 picture: luma first, then the two chroma
  // planes in the host's order.
  PrSuiteError (*GetYUV420PlanarBuffers)(PPixHand picture, PrPPixBufferAccess access, char** plane0,
                                         uint32_t* rowBytes0, char** plane1, uint32_t* rowBytes1,
                                         char** plane2, uint32_t* rowBytes2);
};

inline constexpr char kPrLegacySuiteName[] = "Premiere Legacy Suite";
inline constexpr int32_t kPrLegacySuiteVersion = 1;
struct PrLegacySuite {
  // Ticks of one frame of a time base given as a time scale and a sample
  // size (frames per second = scale / sampleSize); kPrSuiteErrorInvalidParms
  // for a scale or size below 1.
  PrSuiteError (*GetTicksPerFrame)(int32_t scale, int32_t sampleSize, PrTime* ticksPerFrame);
};

inline constexpr char kPrClipRenderSuiteName[] = "Premiere Clip Render Suite";
inline constexpr int32_t kPrClipRenderSuiteVersion = 3;
struct PrClipFrameSize {
  int32_t width;
  int32_t height;
};
// Pictures of one clip of the sequence (by the clip id of its media node)
// at a time on the clip, in a format and size the clip offers.
struct PrClipRenderSuite {
  // Whether the host renders the clip, and whether it can work ahead.
  PrSuiteError (*SupportsClip)(int32_t clipID, int32_t* supported, int32_t* prefetch);
  // The clip's formats in the host's order of preference (index 0 first);
  // kPrSuiteErrorNotFound past the last.
  PrSuiteError (*GetPixelFormat)(int32_t clipID, int32_t index, PrPixelFormat* format);
  // The sizes the clip renders in a format; a size of width 0 is a place
  // the host keeps but does not fill.
  PrSuiteError (*GetSizeCount)(int32_t clipID, PrPixelFormat format, int32_t* count);
  PrSuiteError (*GetSize)(int32_t clipID, PrPixelFormat format, int32_t index,
                          PrClipFrameSize* size);
  // Starts rendering a picture ahead of the request for it.
  PrSuiteError (*PrefetchFrame)(int32_t clipID, PrTime time, PrPixelFormat format,
                                const PrClipFrameSize* size);
  // The picture (the caller disposes of it through the PPix suite). Not
  // blocking: kPrSuiteErrorNotFound (picture null) while it is not ready.
  PrSuiteError (*GetFrame)(int32_t clipID, PrTime time, PrPixelFormat format,
                           const PrClipFrameSize* size, int32_t blocking, PPixHand* picture);
};

inline constexpr char kPrScopeRenderSuiteName[] = "Premiere Scope Render Suite";
inline constexpr int32_t kPrScopeRenderSuiteVersion = 2;
struct PrScopeRenderSuite {};

inline constexpr char kPrPlayModuleAudioSuiteName[] = "Premiere Playmod Audio Suite";
inline constexpr int32_t kPrPlayModuleAudioSuiteVersion = 2;
#pragma pack(push, 1)
// The sound a player takes from the host for its own device.
struct PrPlayAudioFormat {
  float sampleRate;
  int32_t bufferSamples;  // sample frames per block
  uint8_t reserved[24];
};
// The span of the sequence the host plays or hands out.
struct PrPlayAudioRange {
  PrTime start;
  PrTime end;
  PrTime current;
  int32_t loop;
};
#pragma pack(pop)
static_assert(sizeof(PrPlayAudioFormat) == 32);
static_assert(sizeof(PrPlayAudioRange) == 28);
static_assert(offsetof(PrPlayAudioRange, current) == 16 && offsetof(PrPlayAudioRange, loop) == 24);
// The sequence's sound for a player, by play list. Operations are numbered
// by their place in the record; places 4 to 6 hold operations the player
// never calls.
struct PrPlayModuleAudioSuite {
  // 0: the host plays the sound on its own device.
  PrSuiteError (*PrepareHostAudio)(int32_t playID, int32_t reserved0, int32_t reserved1,
                                   int32_t scrubbing, int32_t reserved2);
  // 1: the player takes the sound for its own device, in this format.
  PrSuiteError (*PreparePlayerAudio)(int32_t playID, int32_t scrubbing,
                                     const PrPlayAudioFormat* format);
  // 2: the span to play from its current time on.
  PrSuiteError (*StartAudioRange)(int32_t playID, const PrPlayAudioRange* range, int32_t reserved,
                                  float speed);
  // 3: the next sampleFrames of sound in two sets of eight float channels:
  // the first as the host mixes for itself, the second for the player's
  // eight outputs.
  PrSuiteError (*GetNextAudioBuffer)(int32_t playID, float** firstSet, float** secondSet,
                                     uint32_t sampleFrames);
  void* reserved4to6[3];
  // 7 and 8.
  PrSuiteError (*SetAudioSpeed)(int32_t playID, float speed);
  PrSuiteError (*StopAudio)(int32_t playID);
};
static_assert(offsetof(PrPlayModuleAudioSuite, GetNextAudioBuffer) == 3 * sizeof(void*));
static_assert(offsetof(PrPlayModuleAudioSuite, SetAudioSpeed) == 7 * sizeof(void*));
static_assert(offsetof(PrPlayModuleAudioSuite, StopAudio) == 8 * sizeof(void*));
inline constexpr int kPrPlayAudioChannels = 8;  // per set

inline constexpr char kPrAppInfoSuiteName[] = "MediaCore App Info Suite";
inline constexpr int32_t kPrAppInfoSuiteVersion = 1;
struct PrAppInfoSuite {};

inline constexpr char kPrAudioSuiteName[] = "Premiere Audio Suite";
inline constexpr int32_t kPrAudioSuiteVersion = 1;
// Interleaves one float buffer per channel (nominal range -1..1) into
// little-endian integer samples: each value is scaled by 2^(bits - 1),
// rounded to nearest and held within the integer's range. 24-bit samples
// are packed in three bytes.
struct PrAudioSuite {
  PrSuiteError (*ConvertAndInterleaveTo16BitInteger)(float** channels, int16_t* out,
                                                     uint32_t channelCount, uint32_t sampleFrames);
  PrSuiteError (*ConvertAndInterleaveTo24BitInteger)(float** channels, char* out,
                                                     uint32_t channelCount, uint32_t sampleFrames);
  PrSuiteError (*ConvertAndInterleaveTo32BitInteger)(float** channels, int32_t* out,
                                                     uint32_t channelCount, uint32_t sampleFrames);
};

inline constexpr char kPrPPixCreatorSuiteName[] = "Premiere PPix Creator Suite";
inline constexpr int32_t kPrPPixCreatorSuiteVersion = 1;
struct PrPPixCreatorSuite {};

inline constexpr char kPrPPixCacheSuiteName[] = "Premiere PPix Cache Suite";
inline constexpr int32_t kPrPPixCacheSuiteVersion = 3;
struct PrPPixCacheSuite {};

inline constexpr char kPrPlayModuleDeviceControlSuiteName[] =
    "Premiere Playmod Device Control Suite";
inline constexpr int32_t kPrPlayModuleDeviceControlSuiteVersion = 1;
// The deck the host controls while a player plays from it, by the handle
// of the play record; operations numbered by their place.
struct PrPlayModuleDeviceControlSuite {
  PrSuiteError (*PrepareDevice)(int32_t handle);  // 0
  PrSuiteError (*PrerollDevice)(int32_t handle);  // 1
  PrSuiteError (*StartDevice)(int32_t handle);    // 2: rolls, then signals the player
  PrSuiteError (*StopDevice)(int32_t handle);     // 3
};

inline constexpr char kPrPPixCreator2SuiteName[] = "Premiere PPix Creator 2 Suite";
inline constexpr int32_t kPrPPixCreator2SuiteVersion = 3;
struct PrPPixCreator2Suite {};

inline constexpr char kPrStringSuiteName[] = "MediaCore StringSuite";
inline constexpr int32_t kPrStringSuiteVersion = 1;
// A text the host owns, handed out by a suite (such as the application
// settings suite) and given back through the string suite.
struct PrSDKString {
  uint64_t opaque;
};
static_assert(sizeof(PrSDKString) == 8);
struct PrStringSuite {
  // Gives a host text back.
  PrSuiteError (*DisposeString)(const PrSDKString* text);
  // Copies the text as zero-terminated UTF-16 into `buffer` of *length
  // units; *length becomes the units written, terminator included.
  // kPrSuiteErrorBufferTooSmall (with *length the units needed and nothing
  // written) when it does not fit; kPrSuiteErrorInvalidParms for an
  // unknown text.
  PrSuiteError (*CopyToUTF16String)(const PrSDKString* text, prUTF16Char* buffer, uint32_t* length);
};

inline constexpr char kPrImageProcessingSuiteName[] = "Premiere Image Processing Suite";
inline constexpr int32_t kPrImageProcessingSuiteVersion = 1;
struct PrImageProcessingSuite {
  // Bytes one row of the format takes at a width (0 when the host does not
  // know the format).
  PrSuiteError (*GetRowBytes)(PrPixelFormat format, int32_t width, int32_t* rowBytes);
  // Copies a picture into another of the same size and format.
  PrSuiteError (*CopyPicture)(PPixHand source, PPixHand destination);
  // Whether pictures of this pixel format are stored top row first: the
  // caller presets *topDown to 1; an answer of 0 means bottom row first.
  PrSuiteError (*IsPixelFormatTopDown)(PrPixelFormat format, int32_t* topDown);
};

// Suites the exporter and the recorder share with the player's set.

inline constexpr char kPrMemoryManagerSuiteName[] = "Premiere Memory Manager Suite";
inline constexpr int32_t kPrMemoryManagerSuiteVersion = 3;
struct PrMemoryManagerSuite {
  // Tells the host how much memory the plug-in expects to hold.
  PrSuiteError (*ReserveMemory)(uint32_t pluginID, uint32_t bytes);
  // A block from the host's heap, null when there is none to give.
  char* (*NewPtr)(uint32_t bytes);
  void (*DisposePtr)(char* block);
};

inline constexpr char kPrWindowSuiteName[] = "Premiere Window Suite";
inline constexpr int32_t kPrWindowSuiteVersion = 1;
struct PrWindowSuite {
  // The host's main window, as a platform window reference.
  void* (*GetMainWindow)();
};

inline constexpr char kPrErrorSuiteName[] = "Premiere Error Suite";
inline constexpr int32_t kPrErrorSuiteVersion = 1;
struct PrErrorSuite {
  // Shows a failure to the user: its text (UTF-8) and the caller's
  // identifier of the operation that failed.
  PrSuiteError (*SetErrorString)(const char* text, uint32_t identifier);
};
