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
struct PrAudioSuite {};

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
  // Whether pictures of this pixel format are stored top row first: the
  // caller presets *topDown to 1; an answer of 0 means bottom row first.
  PrSuiteError (*IsPixelFormatTopDown)(PrPixelFormat format, int32_t* topDown);
};
