// The primary video formats the capture card object offers: one master
// table per usage mode, and for each board the rows of it that the board
// shows, in order. Every list of formats, every lookup by name and every
// default is cut from these tables; nothing else spells a format's row.
//
// A row carries the clip's rate, picture and aspect as well as what the
// card is programmed with, because the sub-rate 720p rows record a clip
// slower than the card runs and the 480-line rows a picture smaller than the
// card's raster.
#pragma once

#include <cstdint>
#include <vector>

#include "cardctl/qmx2_card2_records.h"
#include "device/qmx2_enums.h"

// One row of a master table.
struct QMX2VideoFormatRow {
  const char* name;
  QMX2VideoFormat format;
  int32_t fieldOrder;
  uint32_t timeScale;      // clip
  uint32_t frameDuration;  // clip
  uint32_t width;          // clip picture
  uint32_t height;
  uint32_t rasterWidth;  // 0: the picture's
  uint32_t rasterHeight;
  uint32_t cardTimeScale;  // 0: the clip's
  uint32_t cardFrameDuration;
  int32_t aspectNumerator;
  uint32_t aspectDenominator;
  uint8_t subRate;
  uint32_t cadence;
};

// A board's list in one usage mode: rows of that mode's master table.
struct QMX2VideoFormatList {
  int usageMode;  // 1 or 2; selects the master table
  QMX2BoardID board;
  std::vector<uint8_t> rows;  // master-table rows, in list order

  int Count() const { return static_cast<int>(rows.size()); }
  // The description of list entry `index` (which must be below Count()).
  QMX2VideoFormatDescription Description(unsigned index) const;
  // The first entry whose name is exactly `name`; -1 when none is.
  int Find(const char* name) const;
  // Where the "720x486 @ 29.97i" row stands in this board's numbering: its
  // place when listed, otherwise counted on from the board's last run of
  // consecutive rows (from the master table's own numbering for a board
  // that lists none).
  unsigned StandardDefinitionIndex() const;
};

// The board's list for a usage mode (mode 2 selects the shorter table; any
// other value is treated as mode 1).
QMX2VideoFormatList QMX2Card2VideoFormatList(QMX2BoardID board, int usageMode);

// The description of a master-table row looked up by name (mode-1 table),
// for the defaults that name a row without regard to the board's list.
QMX2VideoFormatDescription QMX2Card2VideoFormatByName(const char* name);

// The display name of a format code independent of any list; null for a
// code without one. The single-link 1080p codes have names only on the ZAz,
// the one board that runs them.
const char* QMX2Card2VideoFormatName(QMX2BoardID board, QMX2VideoFormat format);

// Names of the rows the defaults and fallbacks refer to.
inline constexpr const char* kQMX2Format1080i2997 = "1920x1080 @ 29.97i";
inline constexpr const char* kQMX2Format486 = "720x486 @ 29.97i";
