// The editing host's recorder interface: the entry a capture module exports,
// its selectors and result codes, the standard parameters the host hands on
// every call, the records of the selectors and the callbacks the host
// offers during a capture.
//
// Records are laid out at the byte positions the host uses, packed and
// little-endian; pointer-sized fields are 8 bytes. Fields whose purpose is
// the host's own (the recorder only fills in fixed values) are named by
// their byte position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostsdk/pr_std_parms.h"
#include "hostsdk/pr_suites.h"
#include "hostsdk/pr_types.h"
#include "hostsdk/sp_basic_suite.h"

// Selectors, by the number the host passes to the entry.
enum RecSelector : int32_t {
  recmod_Startup = 0,
  recmod_Shutdown = 1,
  recmod_Open = 2,
  recmod_Close = 3,
  recmod_PrepRecord = 4,
  recmod_StartRecord = 5,
  recmod_ServiceRecord = 6,
  recmod_StopRecord = 7,
  recmod_CloseRecord = 8,
  recmod_StepRecord = 9,
  recmod_StillRecord = 10,
  recmod_ShowOptions = 11,
  recmod_SetActive = 12,
  recmod_GetAudioIndFormat = 13,
  recmod_Idle = 14,
  recmod_SetDisp = 15,
  recmod_DisplayFrame = 16,
  recmod_QueryFormat = 17,
  recmod_QueryDispPos = 18,
  recmod_GetSetupInfo = 19,
  recmod_ProcessEvent = 20,
  recmod_QueryInfo = 21,
  recmod_GetAudioIndFormat7 = 22,
  recmod_StartSceneSearch = 23,
  recmod_StopSceneSearch = 24,
  recmod_ServiceSceneSearch = 25,
  recmod_Startup8 = 26,
  recmod_GetSetupInfo8 = 27,
  recmod_PrepRecord8 = 28,
  recmod_DeviceStatusChanged = 29,
  recmod_StartStopMotionCapture = 30,
  recmod_StopStopMotionCapture = 31,
  recmod_ChangeStopMotionSettings = 32,
  recmod_GetConnectedDeviceNames = 33,
  recmod_SelectCaptureDevice = 34,
  recmod_GetConnectedAudioDeviceNames = 35,
  recmod_SelectAudioCaptureDevice = 36,
  recmod_GetSelectedDeviceVideoStandard = 37,
};

// Results of the entry.
enum RecResult : int32_t {
  rmBadFile = -1,
  rmNoErr = 0,
  rmUnsupported = 1,
  rmAudioRecordError = 2,
  rmVideoRecordError = 3,
  rmVideoDataError = 4,
  rmDriverError = 5,
  rmMemoryError = 6,
  rmDiskFullError = 7,
  rmDriverNotFound = 8,
  rmStatusCaptureDone = 9,
  rmCaptureLimitReached = 10,
  rmBadFormatIndex = 11,
  rmFormatAccept = 12,
  rmFormatDecline = 13,
  rmPrerollAbort = 14,
  rmUserAbort = 15,
  rmFileSizeLimit = 16,
  rmFramesDropped = 17,
  rmDeviceRemoved = 18,
  rmDeviceNotFound = 19,
  rmCapturedNoFrames = 20,
  rmEndOfScene = 21,
  rmNoFrameTimeout = 22,
  rmCantDetectScenesError = 23,
  rmCantFindRecordInPoint = 24,
  rmLastErrorSet = 25,
  rmLastWarningSet = 26,
  rmLastInfoSet = 27,
  rmIllegalAudioFormatChange = 28,
  rmRequiresCustomPrefsError = 29,
  rmIsCacheable = 400,
};

// ---------------------------------------------------------------------------
// Standard parameters.

// The host's settings query: the first function of the recorder's utility
// table. Answers a pointer to the host's zero-terminated UTF-8 text for an
// item, which stays the host's; null (or one of the host's unset markers,
// kRecSettingUnset...) when it has none.
using RecGetSettingsFunc = void* (*)(int32_t item);
inline constexpr uintptr_t kRecSettingUnsetFill = 0xCCCCCCCCu;
inline constexpr uintptr_t kRecSettingUnsetAll = 0xFFFFFFFFu;
// The items the host answers.
inline constexpr int32_t kRecSettingVideoCaptureFolder = 0;
inline constexpr int32_t kRecSettingAudioCaptureFolder = 1;
// The folder of the host's captured sound, asked by the sequence recorder.
inline constexpr int32_t kRecSettingItem29 = 29;

struct RecUtilFuncs {
  RecGetSettingsFunc getSettings;      // 0: the settings query
  SPBasicSuite* (*getSPBasicSuite)();  // 1: the host's basic suite
};
static_assert(offsetof(RecUtilFuncs, getSettings) == 0);
static_assert(offsetof(RecUtilFuncs, getSPBasicSuite) == 8);

struct RecSuites {
  int32_t interfaceVer;
  PlugMemoryFuncs* memFuncs;  // allocating and disposing of host blocks
  RecUtilFuncs* utilFuncs;
};
static_assert(offsetof(RecSuites, memFuncs) == 8);
static_assert(offsetof(RecSuites, utilFuncs) == 16);

// What the host hands the recorder on every selector.
struct rmStdParms {
  int32_t rmInterfaceVer;
  RecSuites* funcs;
};
static_assert(offsetof(rmStdParms, rmInterfaceVer) == 0);
static_assert(offsetof(rmStdParms, funcs) == 8);

// ---------------------------------------------------------------------------
// Callbacks the host offers; the recorder passes back the callback
// identifier the host gave it.

// A time record: a count in units of scale / sampleSize seconds.
#pragma pack(push, 1)
struct recTimeRec {
  int32_t value;
  int32_t scale;       // time scale
  int32_t sampleSize;  // frame duration in units of the scale
};
#pragma pack(pop)
static_assert(sizeof(recTimeRec) == 12);
static_assert(offsetof(recTimeRec, scale) == 4 && offsetof(recTimeRec, sampleSize) == 8);

// The capture's progress: the status text (UTF-8) and frames captured.
using StatusDispFunc = int32_t (*)(void* callbackID, const char* statusText, int32_t frameCount);
// Rolls the deck to its start; non-zero aborts the capture.
using PrerollFunc = int32_t (*)(void* callbackID);
// The deck's current frame number (time code as a frame count), its time
// record and whether its time code counts drop frame.
using GetDeckTimecodeFunc = int32_t (*)(void* callbackID, recTimeRec* time, int32_t* dropFrame);
// The incoming video's format changed (or was chosen): pixel aspect,
// frame size, the value the host gave at open, and the time base.
using FormatChangedFunc = int32_t (*)(void* callbackID, uint32_t pixelAspectNum,
                                      uint32_t pixelAspectDen, uint32_t width, uint32_t height,
                                      int16_t openValue, int32_t timeScale, int32_t sampleSize);

#pragma pack(push, 1)

// Where the host shows the preview.
struct recDisplayPos {
  void* view;            // 0: the host's view
  uint8_t reserved8[8];  // 8: kept
  int32_t width;         // 16
  int32_t height;        // 20
  int32_t value24;       // 24: kept
};

// recmod_Open.
struct recOpenParms {
  recDisplayPos disp;               // 0
  void* callbackID;                 // 28
  void* setup;                      // 36: the stored settings blob, or null
  FormatChangedFunc formatChanged;  // 44
  int16_t formatValue;              // 52: handed back to formatChanged
  uint8_t reserved54[2];            // 54
  int32_t value56;                  // 56: kept
  int16_t value60;                  // 60: kept
};

// recmod_PrepRecord8: the clip to capture.
inline constexpr int kRecFilePathChars = 260;
struct recCapParmsRec8 {
  void* callbackID;                         // 0
  uint8_t reserved8[4];                     // 8
  int32_t captureVideo;                     // 12
  int32_t captureAudio;                     // 16
  uint8_t reserved20[40];                   // 20
  int32_t abortOnDrops;                     // 60
  uint8_t reserved64[10];                   // 64
  prUTF16Char filePath[kRecFilePathChars];  // 74: zero-terminated
  StatusDispFunc statusDisp;                // 594
  PrerollFunc preroll;                      // 602
  int32_t durationFrames;                   // 610: frame limit, negative = none
  uint8_t reportDrops;                      // 614
  int16_t timeBase;                         // 615: frames per second
  int16_t dropFrame;                        // 617
  int32_t startFrame;                       // 619: -1 = none
  int32_t handles;                          // 623: frames
  uint8_t reserved627[21];                  // 627
  GetDeckTimecodeFunc getDeckTimecode;      // 648
};

// recmod_StartRecord: the time code of the first frame the recorder reports.
inline constexpr int kRecTimecodeChars = 31;
struct recStartRec {
  uint8_t reserved0[8];              // 0
  char timecode[kRecTimecodeChars];  // 8: zero-terminated
  recTimeRec time;                   // 39: value, scale (43), sample size (47)
};

// recmod_QueryInfo.
struct recInfoRec8 {
  int32_t value0;        // 0: 1
  int32_t timeScale;     // 4
  int32_t sampleSize;    // 8
  uint32_t subType;      // 12
  int32_t width;         // 16
  int32_t height;        // 20
  int32_t value24;       // 24
  int32_t fieldOrder;    // 28: 0 none, 1 upper first, 2 lower first
  int32_t value32;       // 32
  uint32_t pixelAspect;  // 36: numerator << 16 | denominator
  int32_t value40;       // 40
  int32_t value44;       // 44
  int32_t value48;       // 48
  int32_t value52;       // 52
};

// recmod_GetSetupInfo8.
inline constexpr int kRecSetupNameChars = 256;
struct recSetupInfoRec8 {
  int32_t value0;                             // 0
  int32_t value4;                             // 4
  prUTF16Char setupName[kRecSetupNameChars];  // 8: zero-terminated
};

// recmod_Startup8: what the recorder is and can do.
inline constexpr int kRecNameChars = 256;
inline constexpr int kRecIdentifierChars = 37;  // 36 characters and the terminator
struct recStartupRec8 {
  int32_t value0;                           // 0: the host's
  uint32_t fileType;                        // 4
  uint32_t classID;                         // 8
  int32_t value12;                          // 12
  int32_t value16;                          // 16
  int32_t value20[5];                       // 20 to 39
  int32_t value40;                          // 40
  int32_t value44;                          // 44
  int32_t value48;                          // 48
  int32_t value52;                          // 52
  int32_t value56;                          // 56
  int32_t value60;                          // 60
  int32_t value64;                          // 64
  int32_t value68;                          // 68
  int32_t value72;                          // 72
  int32_t value76;                          // 76
  uint8_t reserved80[64];                   // 80
  int32_t value144;                         // 144
  int32_t defaultTimeScale;                 // 148
  int32_t defaultSampleSize;                // 152
  int32_t defaultWidth;                     // 156
  int32_t defaultHeight;                    // 160
  int32_t maxWidth;                         // 164
  int32_t maxHeight;                        // 168
  int16_t value172[2];                      // 172
  int32_t value176;                         // 176
  int32_t value180;                         // 180
  prUTF16Char recorderName[kRecNameChars];  // 184: zero-terminated
  uint32_t fileType696;                     // 696
  int32_t value700;                         // 700
  int32_t value704;                         // 704
  char identifier[kRecIdentifierChars];     // 708: terminator at 744
  uint8_t reserved745[3];                   // 745
};

// recmod_ShowOptions: the settings blob the host holds, replaced by the one
// the recorder hands back (a block of the host's memory functions).
struct recOptionsRec {
  uint8_t reserved0[12];  // 0
  void* setup;            // 12
};

// recmod_Idle: the host's record of an idle call; the recorder clears its
// first value.
struct recIdleRec {
  int32_t value0;  // 0
  uint8_t reserved4[4];
};

#pragma pack(pop)

static_assert(sizeof(recOptionsRec) == 20 && offsetof(recOptionsRec, setup) == 12);
static_assert(sizeof(recIdleRec) == 8 && offsetof(recIdleRec, value0) == 0);

static_assert(sizeof(recDisplayPos) == 28);
static_assert(offsetof(recDisplayPos, reserved8) == 8 && offsetof(recDisplayPos, width) == 16 &&
              offsetof(recDisplayPos, height) == 20 && offsetof(recDisplayPos, value24) == 24);

static_assert(sizeof(recOpenParms) == 62);
static_assert(offsetof(recOpenParms, callbackID) == 28 && offsetof(recOpenParms, setup) == 36 &&
              offsetof(recOpenParms, formatChanged) == 44 &&
              offsetof(recOpenParms, formatValue) == 52 && offsetof(recOpenParms, value56) == 56 &&
              offsetof(recOpenParms, value60) == 60);

static_assert(sizeof(recCapParmsRec8) == 656);
static_assert(
    offsetof(recCapParmsRec8, callbackID) == 0 && offsetof(recCapParmsRec8, captureVideo) == 12 &&
    offsetof(recCapParmsRec8, captureAudio) == 16 &&
    offsetof(recCapParmsRec8, abortOnDrops) == 60 && offsetof(recCapParmsRec8, filePath) == 74 &&
    offsetof(recCapParmsRec8, statusDisp) == 594 && offsetof(recCapParmsRec8, preroll) == 602 &&
    offsetof(recCapParmsRec8, durationFrames) == 610 &&
    offsetof(recCapParmsRec8, reportDrops) == 614 && offsetof(recCapParmsRec8, timeBase) == 615 &&
    offsetof(recCapParmsRec8, dropFrame) == 617 && offsetof(recCapParmsRec8, startFrame) == 619 &&
    offsetof(recCapParmsRec8, handles) == 623 && offsetof(recCapParmsRec8, getDeckTimecode) == 648);

static_assert(sizeof(recStartRec) == 51);
static_assert(offsetof(recStartRec, timecode) == 8 && offsetof(recStartRec, time) == 39);

static_assert(sizeof(recInfoRec8) == 56);
static_assert(offsetof(recInfoRec8, timeScale) == 4 && offsetof(recInfoRec8, sampleSize) == 8 &&
              offsetof(recInfoRec8, subType) == 12 && offsetof(recInfoRec8, width) == 16 &&
              offsetof(recInfoRec8, height) == 20 && offsetof(recInfoRec8, value24) == 24 &&
              offsetof(recInfoRec8, fieldOrder) == 28 && offsetof(recInfoRec8, value32) == 32 &&
              offsetof(recInfoRec8, pixelAspect) == 36 && offsetof(recInfoRec8, value40) == 40 &&
              offsetof(recInfoRec8, value44) == 44 && offsetof(recInfoRec8, value48) == 48 &&
              offsetof(recInfoRec8, value52) == 52);

static_assert(sizeof(recSetupInfoRec8) == 8 + 2 * kRecSetupNameChars);
static_assert(offsetof(recSetupInfoRec8, value4) == 4 &&
              offsetof(recSetupInfoRec8, setupName) == 8);

static_assert(sizeof(recStartupRec8) == 748);
static_assert(
    offsetof(recStartupRec8, fileType) == 4 && offsetof(recStartupRec8, classID) == 8 &&
    offsetof(recStartupRec8, value12) == 12 && offsetof(recStartupRec8, value16) == 16 &&
    offsetof(recStartupRec8, value20) == 20 && offsetof(recStartupRec8, value40) == 40 &&
    offsetof(recStartupRec8, value44) == 44 && offsetof(recStartupRec8, value48) == 48 &&
    offsetof(recStartupRec8, value52) == 52 && offsetof(recStartupRec8, value56) == 56 &&
    offsetof(recStartupRec8, value60) == 60 && offsetof(recStartupRec8, value64) == 64 &&
    offsetof(recStartupRec8, value68) == 68 && offsetof(recStartupRec8, value72) == 72 &&
    offsetof(recStartupRec8, value76) == 76 && offsetof(recStartupRec8, value144) == 144 &&
    offsetof(recStartupRec8, defaultTimeScale) == 148 &&
    offsetof(recStartupRec8, defaultSampleSize) == 152 &&
    offsetof(recStartupRec8, defaultWidth) == 156 &&
    offsetof(recStartupRec8, defaultHeight) == 160 && offsetof(recStartupRec8, maxWidth) == 164 &&
    offsetof(recStartupRec8, maxHeight) == 168 && offsetof(recStartupRec8, value172) == 172 &&
    offsetof(recStartupRec8, value176) == 176 && offsetof(recStartupRec8, value180) == 180 &&
    offsetof(recStartupRec8, recorderName) == 184 && offsetof(recStartupRec8, fileType696) == 696 &&
    offsetof(recStartupRec8, value700) == 700 && offsetof(recStartupRec8, value704) == 704 &&
    offsetof(recStartupRec8, identifier) == 708 &&
    offsetof(recStartupRec8, identifier) + 36 == 744);

// The module's one exported entry: a selector, the standard parameters,
// the recorder's instance and the selector's record. The host keeps one
// instance slot per open recorder: on recmod_Open `instance` is the address
// of that slot (void**), where the recorder stores its new instance; on
// every later selector `instance` is the slot's value (null before an open
// or after a close). recmod_SetActive activates with any non-null record
// (the host passes its display position) and deactivates with null.
inline constexpr char kRecEntryName[] = "RecEntry";
using RecEntryFunc = int32_t (*)(int32_t selector, rmStdParms* stdParms, void* instance,
                                 void* record);

// ---------------------------------------------------------------------------
// Suites the recorder acquires besides the error and string suites
// (pr_suites.h).

inline constexpr char kPrAppSettingsSuiteName[] = "MediaCore Application Settings Suite";
inline constexpr int32_t kPrAppSettingsSuiteVersion = 1;
// The items of the settings suite's first operation.
inline constexpr int32_t kPrAppSettingVideoCaptureFolder = 0;
inline constexpr int32_t kPrAppSettingAudioCaptureFolder = 1;
struct PrAppSettingsSuite {
  // 0: an item of the host's settings as a host text the caller gives back
  // through the string suite; kPrSuiteErrorNotFound for an item the host
  // does not know.
  PrSuiteError (*GetSettingString)(int32_t item, PrSDKString* value);
};
static_assert(offsetof(PrAppSettingsSuite, GetSettingString) == 0);
