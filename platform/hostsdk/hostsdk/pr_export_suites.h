// The suites the editing host offers its export plug-ins beyond the ones
// it shares with the player (time, pictures, memory, window, error, audio in
// pr_suites.h): parameters, the output file, source information, sequence
// rendering of pictures and sound, and progress.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostsdk/pr_types.h"

// ---- Parameters ------------------------------------------------------------

// Parameter types.
enum exParamType : int32_t {
  exParamType_undefined = 0,
  exParamType_bool = 1,
  exParamType_int = 2,
  exParamType_float = 3,
  exParamType_ticksFrameRate = 4,
};

// The group every exporter's parameters hang from.
inline constexpr char kExportTopParamGroup[] = "ADBETopParamGroup";

union exOneParamValueRec {
  int32_t intValue;  // also booleans (0 or 1)
  double floatValue;
  int64_t timeValue;
};
static_assert(sizeof(exOneParamValueRec) == 8);

struct exParamValues {
  int32_t structVersion;
  // The allowed range; the host treats it as none unless rangeMin < rangeMax.
  exOneParamValueRec rangeMin;
  exOneParamValueRec rangeMax;
  exOneParamValueRec value;
  int32_t disabled;
  int32_t hidden;
};

struct exNewParamInfo {
  int32_t structVersion;
  char identifier[256];
  exParamType paramType;
  int32_t flags;
  exParamValues paramValues;
};

inline constexpr char kPrExportParamSuiteName[] = "MediaCore Export Param Suite";
inline constexpr int32_t kPrExportParamSuiteVersion = 3;
// Every call names the exporter instance (its plug-in id) and, where it
// takes one, the parameter set (multi-group) by index; parameters and groups
// are named by their identifiers. Unknown names answer kPrSuiteErrorNotFound.
struct PrSDKExportParamSuite {
  PrSuiteError (*AddMultiGroup)(uint32_t pluginID, int32_t* outGroupIndex);
  // A group under a parent group (kExportTopParamGroup or one added earlier).
  PrSuiteError (*AddParamGroup)(uint32_t pluginID, int32_t groupIndex, const char* parentGroup,
                                const char* group, const prUTF16Char* name, int32_t hidden,
                                int32_t disabled);
  PrSuiteError (*AddParam)(uint32_t pluginID, int32_t groupIndex, const char* group,
                           const exNewParamInfo* info);
  PrSuiteError (*SetParamsVersion)(uint32_t pluginID, int32_t version);
  PrSuiteError (*GetParamsVersion)(uint32_t pluginID, int32_t* version);
  // The display name of a parameter or of a group.
  PrSuiteError (*SetParamName)(uint32_t pluginID, int32_t groupIndex, const char* identifier,
                               const prUTF16Char* name);
  // The choice list of a parameter (a pop-up).
  PrSuiteError (*ClearConstrainedValues)(uint32_t pluginID, int32_t groupIndex,
                                         const char* identifier);
  PrSuiteError (*AddConstrainedValuePair)(uint32_t pluginID, int32_t groupIndex,
                                          const char* identifier, const exOneParamValueRec* value,
                                          const prUTF16Char* label);
  PrSuiteError (*GetParamValue)(uint32_t pluginID, int32_t groupIndex, const char* identifier,
                                exParamValues* values);
  // Replaces value, range and the enabled and hidden state.
  PrSuiteError (*ChangeParam)(uint32_t pluginID, int32_t groupIndex, const char* identifier,
                              const exParamValues* values);
};

// ---- The output file -------------------------------------------------------

inline constexpr char kPrExportFileSuiteName[] = "MediaCore Export File Suite";
inline constexpr int32_t kPrExportFileSuiteVersion = 1;
struct PrSDKExportFileSuite {
  // The file's path as UTF-16. *length is the capacity of path in
  // characters; it is set to the characters the path needs, terminator
  // included. A null path only asks for that length; a capacity too small
  // answers kPrSuiteErrorBufferTooSmall.
  PrSuiteError (*GetPlatformPath)(uint32_t fileObject, int32_t* length, prUTF16Char* path);
};

// ---- What is being exported ------------------------------------------------

enum PrExportSourceInfoKey : int32_t {
  kExportInfo_VideoWidth = 0,      // int32
  kExportInfo_VideoHeight = 1,     // int32
  kExportInfo_VideoFrameRate = 2,  // int64, ticks of one frame
  kExportInfo_PixelAspectNumerator = 3,
  kExportInfo_PixelAspectDenominator = 4,
  kExportInfo_VideoFieldType = 5,   // int32
  kExportInfo_VideoDuration = 6,    // int64, ticks
  kExportInfo_AudioSampleRate = 7,  // float64
  kExportInfo_AudioChannels = 8,    // int32
  kExportInfo_SourceHasVideo = 9,   // bool
  kExportInfo_SourceHasAudio = 10,  // bool
};

inline constexpr char kPrExportInfoSuiteName[] = "MediaCore Export Info Suite";
inline constexpr int32_t kPrExportInfoSuiteVersion = 1;
struct PrSDKExportInfoSuite {
  PrSuiteError (*GetExportSourceInfo)(uint32_t pluginID, PrExportSourceInfoKey key, PrParam* value);
};

// ---- Rendering the sequence's pictures -------------------------------------

enum PrRenderQuality : int32_t {
  kPrRenderQuality_Draft = 1,
  kPrRenderQuality_Low = 2,
  kPrRenderQuality_High = 3,
  kPrRenderQuality_Max = 4,
};

// How a render request asks to be cached.
inline constexpr int32_t kRenderCacheType_None = 0;

struct SequenceRender_ParamsRec {
  // The pixel formats the caller takes, in order of preference; the host
  // renders in the first one it can.
  const PrPixelFormat* inRequestedPixelFormatArray;
  int32_t inRequestedPixelFormatArrayCount;
  int32_t inWidth;
  int32_t inHeight;
  int32_t inPixelAspectRatioNumerator;
  int32_t inPixelAspectRatioDenominator;
  PrRenderQuality inRenderQuality;
  int32_t inFieldType;  // 0 progressive, 1 upper field first, 2 lower field first
  int32_t inDeinterlace;
  int32_t inDeinterlaceQuality;
  int32_t inCompositeOnBlack;
};

struct SequenceRender_GetFrameReturnRec {
  void* asyncCompletionData;
  int32_t returnVal;
  int32_t repeatCount;
  int32_t onMarker;
  // The rendered picture; the caller owns it and disposes of it through the
  // PPix suite.
  PPixHand outFrame;
};

inline constexpr char kPrSequenceRenderSuiteName[] = "MediaCore Sequence Render Suite";
inline constexpr int32_t kPrSequenceRenderSuiteVersion = 3;
struct PrSDKSequenceRenderSuite {
  // A renderer of the exported sequence at a frame duration (ticks).
  PrSuiteError (*MakeVideoRenderer)(uint32_t pluginID, uint32_t* outVideoRenderID,
                                    PrTime frameDuration);
  PrSuiteError (*ReleaseVideoRenderer)(uint32_t pluginID, uint32_t videoRenderID);
  // Renders the picture at a sequence time (ticks).
  PrSuiteError (*RenderVideoFrame)(uint32_t videoRenderID, PrTime time,
                                   const SequenceRender_ParamsRec* params, int32_t cacheFlags,
                                   SequenceRender_GetFrameReturnRec* frame);
};

// ---- Rendering the sequence's sound ----------------------------------------

enum PrAudioChannelType : int32_t {
  kPrAudioChannelType_Mono = 1,
  kPrAudioChannelType_Stereo = 2,
};

enum PrAudioSampleType : int32_t {
  kPrAudioSampleType_8BitInt = 1,
  kPrAudioSampleType_16BitInt = 3,
  kPrAudioSampleType_24BitInt = 4,
  kPrAudioSampleType_32BitInt = 5,
  kPrAudioSampleType_32BitFloat = 6,
};

inline constexpr char kPrSequenceAudioSuiteName[] = "MediaCore Sequence Audio Suite";
inline constexpr int32_t kPrSequenceAudioSuiteVersion = 1;
struct PrSDKSequenceAudioSuite {
  // A renderer of the sequence's sound from a time on, mixed to a channel
  // layout, in float samples at a sample rate.
  PrSuiteError (*MakeAudioRenderer)(uint32_t pluginID, PrTime startTime,
                                    PrAudioChannelType channelType, PrAudioSampleType sampleType,
                                    float sampleRate, uint32_t* outAudioRenderID);
  PrSuiteError (*ReleaseAudioRenderer)(uint32_t pluginID, uint32_t audioRenderID);
  // The next sampleFrames samples of every channel, one buffer per channel;
  // with clip set the values are held within -1..1.
  PrSuiteError (*GetAudio)(uint32_t audioRenderID, uint32_t sampleFrames, float** channels,
                           int8_t clip);
};

// ---- Progress --------------------------------------------------------------

inline constexpr char kPrExportProgressSuiteName[] = "MediaCore Export Progress Suite";
inline constexpr int32_t kPrExportProgressSuiteVersion = 2;
struct PrSDKExportProgressSuite {
  PrSuiteError (*SetProgressString)(uint32_t pluginID, const prUTF16Char* text);
  // Progress from 0 to 1. A non-zero answer (kPrSuiteErrorExportCancelled)
  // says the user stopped the export.
  PrSuiteError (*UpdateProgressPercent)(uint32_t pluginID, float progress);
};
