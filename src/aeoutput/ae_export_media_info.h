// AEExportMediaInfo: the options record the compositing host stores for
// every output that uses one of our modules, in a memory handle of the
// output. The host keeps it in projects and templates, so the layout is
// fixed; all seven modules share it (and its magic).
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/pn_yuv_matrix.h"

inline constexpr uint32_t kAEExportMediaInfoMagic = 0x12345788;

#pragma pack(push, 1)
struct AEExportMediaInfo {
  uint32_t magic;
  int32_t imageFormat;  // index into the writer's image write formats
  uint32_t timeScale;
  uint32_t timeRate;
  int32_t audioInside;   // "Audio Render": the sound goes inside the file
  int32_t spare;         // 2, read by nothing
  PnYUVMatrix sdMatrix;  // frames up to 800 pixels wide
  PnYUVMatrix hdMatrix;  // wider frames
  // Non-zero once a time base was chosen in the settings dialog: the file
  // is then written at timeScale / timeRate. Records without it (zero, as
  // the bytes were reserved) follow the render's own frame rate.
  uint8_t timebaseChosen;
  uint8_t reserved[34];
  uint8_t assumeSmpteRgb;
  char name[32];
};
#pragma pack(pop)

static_assert(sizeof(AEExportMediaInfo) == 528);
static_assert(offsetof(AEExportMediaInfo, imageFormat) == 4);
static_assert(offsetof(AEExportMediaInfo, timeScale) == 8);
static_assert(offsetof(AEExportMediaInfo, timeRate) == 12);
static_assert(offsetof(AEExportMediaInfo, audioInside) == 16);
static_assert(offsetof(AEExportMediaInfo, spare) == 20);
static_assert(offsetof(AEExportMediaInfo, sdMatrix) == 24);
static_assert(offsetof(AEExportMediaInfo, hdMatrix) == 242);
static_assert(offsetof(AEExportMediaInfo, timebaseChosen) == 460);
static_assert(offsetof(AEExportMediaInfo, reserved) == 461);
static_assert(offsetof(AEExportMediaInfo, assumeSmpteRgb) == 495);
static_assert(offsetof(AEExportMediaInfo, name) == 496);

// Whether frames of a width take the HD block (wider than 800 pixels) or
// the SD one.
inline bool AEExportUsesHdBlock(int32_t width) { return width > 800; }
// The block a frame of that width takes.
inline const PnYUVMatrix& AEExportMatrixFor(const AEExportMediaInfo& info, int32_t width) {
  return AEExportUsesHdBlock(width) ? info.hdMatrix : info.sdMatrix;
}

// The matrix choices, in the order of their values.
inline constexpr int kAEMatrixCount = 4;
extern const char* const kAEMatrixNames[kAEMatrixCount];

// The time bases of the settings dialog.
struct AETimebase {
  uint32_t scale;
  uint32_t rate;
  const char* name;
};
inline constexpr int kAETimebaseCount = 8;
extern const AETimebase kAETimebases[kAETimebaseCount];
