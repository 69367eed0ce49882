// The records the editing host hands its player module with the player's
// selectors, as far as the player reads or writes them. Packed, with every
// position the player relies on pinned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostsdk/pr_types.h"

#pragma pack(push, 1)

// A new play list: the sequence it plays and the settings block the host
// kept for the player (null for a new one).
struct pmNewListParms {
  int32_t timeScale;  // frames per second = timeScale / sampleSize
  int32_t sampleSize;
  int32_t duration;  // in units of the time scale
  uint8_t reserved[24];
  int32_t playID;
  int32_t timelineData;  // the sequence's timeline id (video segment suite)
  int32_t audioType;
  char* settingsBlock;  // a block of the host's memory functions, or null
  int32_t width;
  int32_t height;
  int32_t pixelAspectNumerator;
  int32_t pixelAspectDenominator;
  int32_t fieldType;  // 0 progressive, 1 upper field first, 2 lower field first
  float audioSampleRate;
  uint32_t subtype;  // four-character code, first character most significant
};
static_assert(sizeof(pmNewListParms) == 84);
static_assert(offsetof(pmNewListParms, playID) == 36 &&
              offsetof(pmNewListParms, timelineData) == 40 &&
              offsetof(pmNewListParms, audioType) == 44 &&
              offsetof(pmNewListParms, settingsBlock) == 48 &&
              offsetof(pmNewListParms, width) == 56 && offsetof(pmNewListParms, height) == 60 &&
              offsetof(pmNewListParms, pixelAspectNumerator) == 64 &&
              offsetof(pmNewListParms, pixelAspectDenominator) == 68 &&
              offsetof(pmNewListParms, fieldType) == 72 &&
              offsetof(pmNewListParms, audioSampleRate) == 76 &&
              offsetof(pmNewListParms, subtype) == 80);

// Where the player draws in the host's program monitor: the view and the
// picture's place and size in it.
struct pmDisplayPos {
  void* view;  // the host's view (a platform view)
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};
static_assert(sizeof(pmDisplayPos) == 24);
static_assert(offsetof(pmDisplayPos, x) == 8 && offsetof(pmDisplayPos, height) == 20);

// How the program monitor shows video; only the display type is read.
struct pmVideoDisplayType {
  int32_t displayType;
  uint8_t reserved[108];
  int32_t extra;
};
static_assert(sizeof(pmVideoDisplayType) == 116);
static_assert(offsetof(pmVideoDisplayType, extra) == 112);

#pragma pack(pop)

// The display type in which the monitor shows the played picture (the
// player also takes types 8 and 11, and draws nothing in them).
inline constexpr int32_t kPmDisplayComposite = 10;

// ---- The player entry --------------------------------------------------------
//
// The host calls a player module through one exported function with a
// selector, its standard parameters, a private-data value and one selector
// parameter. The private data is the player object the module made at
// playmod_NewList (for playmod_NewList itself: the place to store it), or
// the record the selector fills for the selectors a module answers without
// one (playmod_GetIndFormat); a parameter that is a number (a format index,
// a quality) travels as the pointer's value.
struct pmStdParms;

using PlayModuleEntryFunc = int32_t (*)(int32_t selector, pmStdParms* stdParms, void* privateData,
                                        void* param);
inline constexpr char kPlayModuleEntryName[] = "xPlayEntry";

enum PlayModuleSelector : int32_t {
  playmod_Startup = 1,
  playmod_Shutdown = 2,
  playmod_Open = 3,
  playmod_GetInfo = 4,
  playmod_SetDisp = 5,
  playmod_Update = 6,
  playmod_Stop = 10,
  playmod_PlayIdle = 11,
  playmod_Close = 12,
  playmod_GetIndFormat = 14,
  playmod_NewList = 21,
  playmod_GetFilePrefs = 34,
  playmod_UpdateMarkers = 45,
  playmod_SetFilePrefs = 46,
  playmod_PutFrame = 49,
  playmod_SetQuality = 53,
  playmod_SetPlaybackSpeed = 54,
  playmod_Play = 55,
  playmod_SetPos = 56,
  playmod_GetPos = 57,
  playmod_Step = 59,
  playmod_Preroll = 60,
  playmod_AdornSafeAreas = 61,
  playmod_Activate = 62,
  playmod_EnterScrub = 63,
  playmod_LeaveScrub = 64,
  playmod_SetView = 65,
  playmod_SetDisplayMode = 66,
  playmod_PutFrameRequest = 67,
  playmod_SetVideoDisplayType = 69,
  playmod_DisplayMoving = 70,
  playmod_DisplayChanged = 71,
  playmod_GetAudioInfo = 74,
  playmod_GetAudioChannelInfo = 75,
  playmod_PushPlayerSettings = 76,
  playmod_AllowSetPositionDuringPlayback = 78,
  playmod_VideoSequenceHasChanged = 79,
  playmod_GetRTStatusForTime = 80,
  playmod_SetDisplayStateProperties = 84,
};

// Results.
inline constexpr int32_t playmod_ErrNone = 0;
inline constexpr int32_t playmod_ErrDriver = 2;
inline constexpr int32_t playmod_BadFormatIndex = 4;
inline constexpr int32_t playmod_Unsupported = 9;
inline constexpr int32_t playmod_UnsupportedPlaybackSpeed = 16;
inline constexpr int32_t playmod_BroadcastPrefs = 17;
// What the module answers when it is given no player object (a value the
// host has no name for).
inline constexpr int32_t playmod_NoPlayer = 99;

#pragma pack(push, 1)

// playmod_Startup (the parameter): the module's class identifier, with its
// terminator, when the host's interface version is above 799; always its
// name.
struct pmStartupRec {
  char classID[37];
  prUTF16Char name[10];
};
static_assert(sizeof(pmStartupRec) == 57 && offsetof(pmStartupRec, name) == 37);

// playmod_GetIndFormat (the private data; the parameter is the index).
struct pmFormatInfoRec {
  uint32_t fileType;  // first character most significant
  uint32_t subtype;
  uint32_t classID;
  int32_t word3;
  int32_t word4;
  int32_t word5;
  int32_t word6;
};
static_assert(sizeof(pmFormatInfoRec) == 28 && offsetof(pmFormatInfoRec, word6) == 24);

// playmod_GetAudioInfo (the parameter).
struct pmAudioInfoRec {
  int32_t reserved[4];
  int32_t channels;
  int32_t word5;
  prUTF16Char deviceName[256];
};
static_assert(sizeof(pmAudioInfoRec) == 536 && offsetof(pmAudioInfoRec, channels) == 16 &&
              offsetof(pmAudioInfoRec, deviceName) == 24);

// playmod_GetAudioChannelInfo (the parameter).
struct pmAudioChannelInfoRec {
  int32_t reserved[3];
  int32_t channelIndex;
  int32_t reserved2;
  prUTF16Char name[10];
};
static_assert(sizeof(pmAudioChannelInfoRec) == 40 &&
              offsetof(pmAudioChannelInfoRec, channelIndex) == 12 &&
              offsetof(pmAudioChannelInfoRec, name) == 20);

// playmod_Activate.
struct pmActivateRec {
  int32_t activate;  // 0 deactivates
  int32_t reason;    // 0 unspecified, 1 recorder, 2 player, 3 focus
  int32_t classID;
  int32_t fileType;
};
static_assert(sizeof(pmActivateRec) == 16);

// playmod_Preroll: the span to play and how.
struct pmPlayParms {
  PrTime start;
  PrTime end;
  PrTime current;
  int32_t loop;
  float speed;
  int32_t deviceControl;  // non-zero: the host's deck plays along
  int32_t deviceHandle;
  int32_t reserved;
};
static_assert(sizeof(pmPlayParms) == 44 && offsetof(pmPlayParms, current) == 16 &&
              offsetof(pmPlayParms, loop) == 24 && offsetof(pmPlayParms, speed) == 28 &&
              offsetof(pmPlayParms, deviceControl) == 32 &&
              offsetof(pmPlayParms, deviceHandle) == 36);

// playmod_GetPos (the parameter receives it).
struct pmPosRec {
  PrTime position;
  int32_t playing;
};
static_assert(sizeof(pmPosRec) == 12 && offsetof(pmPosRec, playing) == 8);

// playmod_GetRTStatusForTime.
struct pmRTStatusRec {
  int64_t reserved;
  PrTime time;
  PrTime nextTime;  // out: when the status may change
  int32_t status;   // out: 0 real time, 1 not
};
static_assert(sizeof(pmRTStatusRec) == 28 && offsetof(pmRTStatusRec, time) == 8 &&
              offsetof(pmRTStatusRec, nextTime) == 16 && offsetof(pmRTStatusRec, status) == 24);

// playmod_PutFrame: a picture of the host's to show.
struct pmPutFrameRec {
  int64_t reserved;
  PPixHand picture;
  int32_t flags;  // bit 0 the monitor, bit 1 the card
};
static_assert(sizeof(pmPutFrameRec) == 20 && offsetof(pmPutFrameRec, picture) == 8 &&
              offsetof(pmPutFrameRec, flags) == 16);
inline constexpr int32_t kPmPutFrameMonitor = 1;
inline constexpr int32_t kPmPutFrameCard = 2;

// playmod_PutFrameRequest: what a picture for playmod_PutFrame should be.
struct pmPutFrameRequestRec {
  int64_t reserved;
  int32_t flags;              // bit 0 or 1: the host will put a frame
  int32_t width;              // out
  int32_t height;             // out
  PrPixelFormat pixelFormat;  // out
  uint8_t reserved2[252];
  int32_t word276;  // out: 1
  int32_t word280;  // out: 3
};
static_assert(sizeof(pmPutFrameRequestRec) == 284 && offsetof(pmPutFrameRequestRec, flags) == 8 &&
              offsetof(pmPutFrameRequestRec, width) == 12 &&
              offsetof(pmPutFrameRequestRec, height) == 16 &&
              offsetof(pmPutFrameRequestRec, pixelFormat) == 20 &&
              offsetof(pmPutFrameRequestRec, word276) == 276 &&
              offsetof(pmPutFrameRequestRec, word280) == 280);

// playmod_GetFilePrefs: the player's settings block (one of the host's
// memory blocks, or null for the player to make one).
struct pmFilePrefsRec {
  uint8_t reserved[12];
  char* settingsBlock;
};
static_assert(sizeof(pmFilePrefsRec) == 20 && offsetof(pmFilePrefsRec, settingsBlock) == 12);

// playmod_AdornSafeAreas: the two safe areas, in percent of the frame.
struct pmSafeArea {
  int32_t enabled;
  float widthPercent;
  float heightPercent;
};
struct pmSafeAreasRec {
  pmSafeArea areas[2];
};
static_assert(sizeof(pmSafeAreasRec) == 24);

// playmod_SetDisplayStateProperties.
struct pmDisplayStateRec {
  int32_t state;  // 0 paused, 1 playing, 2 the third state
  uint8_t reserved[12];
  int32_t value;
};
static_assert(sizeof(pmDisplayStateRec) == 20 && offsetof(pmDisplayStateRec, value) == 16);

#pragma pack(pop)
