// The editing host's suites that the player's suite set acquires: the name
// and version each is asked for, and its record of calls. A record lists
// the calls our code makes of that suite; it grows as callers arrive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostsdk/pr_types.h"

inline constexpr char kPrVideoSegmentSuiteName[] = "MediaCore Video Segment Suite";
inline constexpr int32_t kPrVideoSegmentSuiteVersion = 3;
struct PrVideoSegmentSuite {};

inline constexpr char kPrPlayModuleRenderSuiteName[] = "PremierePlaymodRenderSuite";
inline constexpr int32_t kPrPlayModuleRenderSuiteVersion = 4;
struct PrPlayModuleRenderSuite {};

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
  PrSuiteError (*GetPixelAspectRatio)(PPixHand picture, uint32_t* numerator,
                                      uint32_t* denominator);
  PrSuiteError (*GetPixelFormat)(PPixHand picture, PrPixelFormat* format);
};

inline constexpr char kPrPPix2SuiteName[] = "Premiere PPix 2 Suite";
inline constexpr int32_t kPrPPix2SuiteVersion = 2;
struct PrPPix2Suite {
  PrSuiteError (*GetSize)(PPixHand picture, size_t* size);
  // The three planes of a 4:2:0 picture: luma first, then the two chroma
  // planes in the host's order.
  PrSuiteError (*GetYUV420PlanarBuffers)(PPixHand picture, PrPPixBufferAccess access,
                                         char** plane0, uint32_t* rowBytes0, char** plane1,
                                         uint32_t* rowBytes1, char** plane2,
                                         uint32_t* rowBytes2);
};

inline constexpr char kPrLegacySuiteName[] = "Premiere Legacy Suite";
inline constexpr int32_t kPrLegacySuiteVersion = 1;
struct PrLegacySuite {};

inline constexpr char kPrClipRenderSuiteName[] = "Premiere Clip Render Suite";
inline constexpr int32_t kPrClipRenderSuiteVersion = 3;
struct PrClipRenderSuite {};

inline constexpr char kPrScopeRenderSuiteName[] = "Premiere Scope Render Suite";
inline constexpr int32_t kPrScopeRenderSuiteVersion = 2;
struct PrScopeRenderSuite {};

inline constexpr char kPrPlayModuleAudioSuiteName[] = "Premiere Playmod Audio Suite";
inline constexpr int32_t kPrPlayModuleAudioSuiteVersion = 2;
struct PrPlayModuleAudioSuite {};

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
struct PrPlayModuleDeviceControlSuite {};

inline constexpr char kPrPPixCreator2SuiteName[] = "Premiere PPix Creator 2 Suite";
inline constexpr int32_t kPrPPixCreator2SuiteVersion = 3;
struct PrPPixCreator2Suite {};

inline constexpr char kPrStringSuiteName[] = "MediaCore StringSuite";
inline constexpr int32_t kPrStringSuiteVersion = 1;
struct PrStringSuite {};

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
