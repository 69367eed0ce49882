// PnPyraCaptureInfo: everything the capture plug-in keeps for one board,
// stored by the host inside the recorder's settings blob (eight of these
// follow its 29-byte head). The host stores the bytes as the plug-in gave
// them and hands them back at the next opening of the project, so the
// layout is pinned byte for byte below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cardctl/qmx2_card2_records.h"

// Magic of a per-board record; both builds write the same one.
inline constexpr uint32_t kPnPyraCaptureInfoMagic = 0x12345789;
// Writer choices are kept per file type; the movie build has 8 types.
inline constexpr int kPnPyraMaxFileTypes = 8;
inline constexpr int kPnPyraTextBytes = 32;

#pragma pack(push, 1)

// The choices stored for one file type.
struct PnPyraFileTypeChoice {
  int32_t style;        // index into the writer's capture-style list
  int32_t videoFormat;  // index into the writer's image formats
  int32_t audioFormat;  // index into the first half of its audio formats
  int32_t audioTrack;   // tracks - 1
  int32_t quality;      // -1: the format has no quality setting
};
static_assert(sizeof(PnPyraFileTypeChoice) == 20);

struct PnPyraCaptureInfo {
  uint32_t magic;
  QMX2Card2Identity identity;
  QMX2Card2Settings settings;
  int32_t fileType;
  PnPyraFileTypeChoice perType[kPnPyraMaxFileTypes];
  int32_t captureType;  // 0 now, 1 duration, 2 in/out
  char seqOffset[kPnPyraTextBytes];
  char reelName[kPnPyraTextBytes];
  int32_t vtrInPointOffset;  // -30 to 30
  int32_t duration;          // frames
  int32_t handles;           // 0 to 999
};

#pragma pack(pop)

static_assert(sizeof(PnPyraCaptureInfo) == 25913);
static_assert(offsetof(PnPyraCaptureInfo, magic) == 0);
static_assert(offsetof(PnPyraCaptureInfo, identity) == 4);
static_assert(offsetof(PnPyraCaptureInfo, settings) == 292);
static_assert(offsetof(PnPyraCaptureInfo, fileType) == 25669);
static_assert(offsetof(PnPyraCaptureInfo, perType) == 25673);
static_assert(offsetof(PnPyraCaptureInfo, captureType) == 25833);
static_assert(offsetof(PnPyraCaptureInfo, seqOffset) == 25837);
static_assert(offsetof(PnPyraCaptureInfo, reelName) == 25869);
static_assert(offsetof(PnPyraCaptureInfo, vtrInPointOffset) == 25901);
static_assert(offsetof(PnPyraCaptureInfo, duration) == 25905);
static_assert(offsetof(PnPyraCaptureInfo, handles) == 25909);
