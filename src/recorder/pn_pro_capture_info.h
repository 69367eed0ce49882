// PnPProCaptureInfo: the recorder's settings as the host stores them with
// the project and hands them back at the next open, byte for byte. The
// recorder-wide display choices come first, then one engine record per board
// position (zeros where no board sits). The magic names the build that
// wrote the blob, so a project never feeds a movie recorder's choices to the
// sequence recorder or the other way round.
#pragma once

#include <cstddef>
#include <cstdint>

#include "recorder/pn_pyra_capture_info.h"

inline constexpr uint32_t kPnPProCaptureMagicMovie = 0x12345789;
inline constexpr uint32_t kPnPProCaptureMagicSequence = 0x12345790;
// Board positions a blob (and a recorder) holds.
inline constexpr int kPnPProMaxBoards = 8;

#pragma pack(push, 1)
struct PnPProCaptureInfo {
  uint32_t magic;               // kPnPProCaptureMagicMovie or ...Sequence
  int32_t currentBoard;         // 0 .. 7
  int32_t displayType;          // 0 or 1; 0 once loaded
  int32_t displayOption;        // 0 .. 3 ("Off" ... "Always")
  uint8_t displayYUVSurface;    // 0 once loaded
  int32_t displaySpeedOption;   // 0 .. 2
  int32_t displayWidthOption;   // 0 .. 4
  int32_t displayHeightOption;  // 0 .. 4
  PnPyraCaptureInfo boards[kPnPProMaxBoards];
};
#pragma pack(pop)

static_assert(sizeof(PnPProCaptureInfo) == 207333);
static_assert(offsetof(PnPProCaptureInfo, magic) == 0);
static_assert(offsetof(PnPProCaptureInfo, currentBoard) == 4);
static_assert(offsetof(PnPProCaptureInfo, displayType) == 8);
static_assert(offsetof(PnPProCaptureInfo, displayOption) == 12);
static_assert(offsetof(PnPProCaptureInfo, displayYUVSurface) == 16);
static_assert(offsetof(PnPProCaptureInfo, displaySpeedOption) == 17);
static_assert(offsetof(PnPProCaptureInfo, displayWidthOption) == 21);
static_assert(offsetof(PnPProCaptureInfo, displayHeightOption) == 25);
static_assert(offsetof(PnPProCaptureInfo, boards) == 29);
