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
  int32_t timeScale;   // frames per second = timeScale / sampleSize
  int32_t sampleSize;
  int32_t duration;    // in units of the time scale
  uint8_t reserved[24];
  int32_t playID;
  int32_t timelineData;  // the sequence's timeline id (video segment suite)
  int32_t audioType;
  char* settingsBlock;   // a block of the host's memory functions, or null
  int32_t width;
  int32_t height;
  int32_t pixelAspectNumerator;
  int32_t pixelAspectDenominator;
  int32_t fieldType;     // 0 progressive, 1 upper field first, 2 lower field first
  float audioSampleRate;
  uint32_t subtype;      // four-character code, first character most significant
};
static_assert(sizeof(pmNewListParms) == 84);
static_assert(offsetof(pmNewListParms, playID) == 36 && offsetof(pmNewListParms, timelineData) == 40 &&
              offsetof(pmNewListParms, audioType) == 44 && offsetof(pmNewListParms, settingsBlock) == 48 &&
              offsetof(pmNewListParms, width) == 56 && offsetof(pmNewListParms, height) == 60 &&
              offsetof(pmNewListParms, pixelAspectNumerator) == 64 &&
              offsetof(pmNewListParms, pixelAspectDenominator) == 68 &&
              offsetof(pmNewListParms, fieldType) == 72 && offsetof(pmNewListParms, audioSampleRate) == 76 &&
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
