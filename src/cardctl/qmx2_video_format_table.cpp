/*
 * Keeps each board's format list as row numbers into one constant table and builds full
 * descriptions from them on demand. QMX2Card2VideoFormatList picks the rows for a board and usage
 * mode; the list's methods then resolve them through MasterRow and Describe. A row number means
 * something only together with the list's usageMode, because mode 2 numbers a shorter table that
 * itself points into the mode-1 table. Lookups by name or by format code go without a list. The
 * tables are constant, so calls share no changing state.
 */
#include "cardctl/qmx2_video_format_table.h"

#include <array>
#include <cstring>
#include <initializer_list>

#include "cardctl/qmx2_record_text.h"

namespace {

// Usage mode 1. The two 2048x1556 rows record their 15 and 14.98 frames as
// 24 and 23.976 frames of the clip; the segmented-frame rows share the code
// of the interlaced row of the same rate with field order 0; the five
// sub-rate 720p rows program the card at 60, 59.94 or 50 frames and keep
// every second frame (cadence 2) or 24 of 60 (cadence 1).
constexpr std::array<QMX2VideoFormatRow, 36> kMaster1 = {{
    // clang-format off
    {"2048x1556 @ 15.00sF", QMX2_FORMAT_2K_1500, 0, 24000, 1000, 2048, 1556, 0, 0, 15000, 1000, 1, 1, 0, 0},
    {"2048x1556 @ 14.98sF", QMX2_FORMAT_2K_1498, 0, 24000, 1001, 2048, 1556, 0, 0, 15000, 1001, 1, 1, 0, 0},
    {"2048x1080 @ 24.00p", QMX2_FORMAT_1080p_2K_2400, 0, 24000, 1000, 2048, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"2048x1080 @ 23.976p", QMX2_FORMAT_1080p_2K_2398, 0, 24000, 1001, 2048, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"2048x1080 @ 24.00sF", QMX2_FORMAT_1080psf_2K_2400, 0, 24000, 1000, 2048, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"2048x1080 @ 23.976sF", QMX2_FORMAT_1080psf_2K_2398, 0, 24000, 1001, 2048, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1920x1080 @ 60.00p", QMX2_FORMAT_1080p_6000_B, 0, 60000, 1000, 1920, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1920x1080 @ 59.94p", QMX2_FORMAT_1080p_5994_B, 0, 60000, 1001, 1920, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1920x1080 @ 50.00p", QMX2_FORMAT_1080p_5000_B, 0, 50000, 1000, 1920, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1920x1080 @ 30.00p", QMX2_FORMAT_1080p_3000, 0, 30000, 1000, 1920, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1920x1080 @ 29.97p", QMX2_FORMAT_1080p_2997, 0, 30000, 1001, 1920, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1920x1080 @ 25.00p", QMX2_FORMAT_1080p_2500, 0, 25000, 1000, 1920, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1920x1080 @ 24.00p", QMX2_FORMAT_1080p_2400, 0, 24000, 1000, 1920, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1920x1080 @ 23.976p", QMX2_FORMAT_1080p_2398, 0, 24000, 1001, 1920, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1920x1080 @ 30.00i", QMX2_FORMAT_1080i_6000, 2, 30000, 1000, 1920, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1920x1080 @ 29.97i", QMX2_FORMAT_1080i_5994, 2, 30000, 1001, 1920, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1920x1080 @ 25.00i", QMX2_FORMAT_1080i_5000, 2, 25000, 1000, 1920, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1920x1080 @ 30.00sF", QMX2_FORMAT_1080i_6000, 0, 30000, 1000, 1920, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1920x1080 @ 29.97sF", QMX2_FORMAT_1080i_5994, 0, 30000, 1001, 1920, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1920x1080 @ 25.00sF", QMX2_FORMAT_1080i_5000, 0, 25000, 1000, 1920, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1920x1080 @ 24.00sF", QMX2_FORMAT_1080psf_2400, 0, 24000, 1000, 1920, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1920x1080 @ 23.976sF", QMX2_FORMAT_1080psf_2398, 0, 24000, 1001, 1920, 1080, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1280x720 @ 60.00p", QMX2_FORMAT_720p_6000, 0, 60000, 1000, 1280, 720, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1280x720 @ 59.94p", QMX2_FORMAT_720p_5994, 0, 60000, 1001, 1280, 720, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1280x720 @ 50.00p", QMX2_FORMAT_720p_5000, 0, 50000, 1000, 1280, 720, 0, 0, 0, 0, 1, 1, 0, 0},
    {"1280x720 @ 30.00p", QMX2_FORMAT_720p_6000, 0, 30000, 1000, 1280, 720, 0, 0, 60000, 1000, 1, 1, 1, 2},
    {"1280x720 @ 29.97p", QMX2_FORMAT_720p_5994, 0, 30000, 1001, 1280, 720, 0, 0, 60000, 1001, 1, 1, 1, 2},
    {"1280x720 @ 25.00p", QMX2_FORMAT_720p_5000, 0, 25000, 1000, 1280, 720, 0, 0, 50000, 1000, 1, 1, 1, 2},
    {"1280x720 @ 24.00p", QMX2_FORMAT_720p_6000, 0, 24000, 1000, 1280, 720, 0, 0, 60000, 1000, 1, 1, 1, 1},
    {"1280x720 @ 23.976p", QMX2_FORMAT_720p_5994, 0, 24000, 1001, 1280, 720, 0, 0, 60000, 1001, 1, 1, 1, 1},
    {"720x576 @ 25.00i", QMX2_FORMAT_625_5000, 2, 25000, 1000, 720, 576, 0, 0, 0, 0, 768, 720, 0, 0},
    {"720x576 (Wide) @ 25.00i", QMX2_FORMAT_625_5000, 2, 25000, 1000, 720, 576, 0, 0, 0, 0, 64, 45, 0, 0},
    {"720x486 @ 29.97i", QMX2_FORMAT_525_5994, 1, 30000, 1001, 720, 486, 0, 0, 0, 0, 648, 720, 0, 0},
    {"720x486 (Wide) @ 29.97i", QMX2_FORMAT_525_5994, 1, 30000, 1001, 720, 486, 0, 0, 0, 0, 6, 5, 0, 0},
    {"720x480 @ 29.97i", QMX2_FORMAT_525_5994, 1, 30000, 1001, 720, 480, 720, 486, 0, 0, 640, 720, 0, 0},
    {"720x480 (Wide) @ 29.97i", QMX2_FORMAT_525_5994, 1, 30000, 1001, 720, 480, 720, 486, 0, 0, 6, 5, 0, 0},
    // clang-format on
}};

// Usage mode 2: without the 2048x1556, sub-rate and "(Wide)" rows; given as
// rows of the mode-1 table.
constexpr std::array<uint8_t, 26> kMaster2 = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                              15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 30, 32, 34};

// On the ZAz the 1080p 60/59.94/50 rows of mode 1 run on one 3 Gb/s link.
QMX2VideoFormat ZAzSingleLink(QMX2VideoFormat format) {
  // Codes other than these three pass through unchanged, so Description can hand over whatever the
  // row holds.
  switch (format) {
    case QMX2_FORMAT_1080p_6000_B: return QMX2_FORMAT_1080p_6000_A;
    case QMX2_FORMAT_1080p_5994_B: return QMX2_FORMAT_1080p_5994_A;
    case QMX2_FORMAT_1080p_5000_B: return QMX2_FORMAT_1080p_5000_A;
    default: return format;
  }
}

// Both ends of a run are included, and the runs' order becomes the list order: {14, 24}, {30, 30}
// gives twelve rows, 14 to 24 and then 30.
std::vector<uint8_t> Runs(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<uint8_t> rows;
  for (auto [first, last] : runs)
    for (int r = first; r <= last; ++r) rows.push_back(static_cast<uint8_t>(r));
  return rows;
}

// Mode 2 takes two steps: row 23 looks up kMaster2[23], which is 30, the "720x576 @ 25.00i" row.
// Neither index is range-checked, so `row` must come from a list built for the same mode.
const QMX2VideoFormatRow& MasterRow(int usageMode, uint8_t row) {
  return kMaster1[usageMode == 2 ? kMaster2[row] : row];
}

int MasterRowCount(int usageMode) {
  return usageMode == 2 ? static_cast<int>(kMaster2.size()) : static_cast<int>(kMaster1.size());
}

// Resolves the table's zeros, which mean "same as the clip", so that users of a description find
// the raster and card rate filled in.
QMX2VideoFormatDescription Describe(const QMX2VideoFormatRow& row) {
  QMX2VideoFormatDescription d{};
  SetRecordText(d.name, row.name);
  d.videoFormat = row.format;
  d.fieldOrder = row.fieldOrder;
  d.timeScale = row.timeScale;
  d.frameDuration = row.frameDuration;
  d.width = row.width;
  d.height = row.height;
  // The 480-line rows name a 720x486 raster; rows with zeros here take the picture's size.
  d.rasterWidth = row.rasterWidth ? row.rasterWidth : row.width;
  d.rasterHeight = row.rasterHeight ? row.rasterHeight : row.height;
  d.cardTimeScale = row.cardTimeScale ? row.cardTimeScale : row.timeScale;
  // Tests the time scale, not the duration, so that both halves of the card's rate come from the
  // same source. "1280x720 @ 24.00p" keeps 24000/1000 for the clip and 60000/1000 for the card.
  d.cardFrameDuration = row.cardTimeScale ? row.cardFrameDuration : row.frameDuration;
  d.aspectNumerator = row.aspectNumerator;
  d.aspectDenominator = row.aspectDenominator;
  d.subRate = row.subRate;
  d.cadence = row.cadence;
  return d;
}

}  // namespace

// The branches give row numbers in the numbering of the chosen mode, so the same format has two
// numbers: "720x486 @ 29.97i" is row 32 in mode 1 and row 24 in mode 2. A board that no branch
// names gets an empty list.
QMX2VideoFormatList QMX2Card2VideoFormatList(QMX2BoardID board, int usageMode) {
  // The mode is settled to 1 or 2 here, so the methods that use it later need no further check.
  QMX2VideoFormatList list{usageMode == 2 ? 2 : 1, board, {}};
  const bool mode2 = list.usageMode == 2;
  if (board == BOARD_ID_TAVI2) {
    // Its own list, the same in both modes.
    list.usageMode = 1;
    // These are mode-1 row numbers, hence the usageMode set to 1 above: with mode 2 left in place,
    // row 30 would lie beyond the 26 entries of kMaster2.
    list.rows = Runs({{14, 24}, {30, 30}, {32, 32}, {34, 34}});
  } else if (board == BOARD_ID_TAVI3) {
    // The complete table in either mode, 26 or 36 rows.
    list.rows = mode2 ? Runs({{0, 25}}) : Runs({{0, 35}});
  } else if (board == BOARD_ID_ZAZ) {
    // Mode 1 starts at row 2 to leave out the two 2048x1556 rows, which the mode-2 table does not
    // have anyway.
    list.rows = mode2 ? Runs({{0, 25}}) : Runs({{2, 35}});
  } else if (QMX2OneOf(board, {BOARD_ID_TAVI_HD22, BOARD_ID_TAVI_HD22_MM})) {
    // The gap skips 1080p at 60, 59.94 and 50 frames, rows 6 to 8 in mode 1 and 4 to 6 in mode 2.
    // The lists end before the standard-definition rows.
    list.rows = mode2 ? Runs({{0, 3}, {7, 22}}) : Runs({{0, 5}, {9, 29}});
  } else if (QMX2OneOf(board, {BOARD_ID_TAVIHS, BOARD_ID_TAVIHS2, BOARD_ID_TAVILH})) {
    // The same gap, but with the standard-definition rows at the end and without the 2048x1556
    // ones.
    list.rows = mode2 ? Runs({{0, 3}, {7, 25}}) : Runs({{2, 5}, {9, 35}});
  } else if (QMX2OneOf(board,
                       {BOARD_ID_HDQMX, BOARD_ID_TAVI_HD, BOARD_ID_TAVI_HD_MM, BOARD_ID_TAVI_HD2,
                        BOARD_ID_TAVIR, BOARD_ID_TAVIR_MM, BOARD_ID_HDQMX2, BOARD_ID_HDQMX2_MM})) {
    // Differs from the TAVI_HD22 boards only in mode 1, where the 2048x1556 rows are left out.
    list.rows = mode2 ? Runs({{0, 3}, {7, 22}}) : Runs({{2, 5}, {9, 29}});
  } else if (QMX2OneOf(board, {BOARD_ID_TAVI_SD, BOARD_ID_TAVI_SD_MM, BOARD_ID_TAVI_SD22,
                               BOARD_ID_TAVI_SD22_MM, BOARD_ID_TAVILS})) {
    // Standard definition only: six rows in mode 1, three without the "(Wide)" ones in mode 2.
    list.rows = mode2 ? Runs({{23, 25}}) : Runs({{30, 35}});
  } else if (board == BOARD_ID_RUROVARUV) {
    // Mode 2 offers what mode 1 does from 1080p 30 on, as far as the
    // shorter table has it.
    list.rows = mode2 ? Runs({{7, 25}}) : Runs({{9, 35}});
  }
  return list;
}

QMX2VideoFormatDescription QMX2VideoFormatList::Description(unsigned index) const {
  // An index outside the list makes at() throw std::out_of_range.
  QMX2VideoFormatDescription d = Describe(MasterRow(usageMode, rows.at(index)));
  // Applied to the copy, so the shared row keeps its dual-link code; mode 2 keeps that code on the
  // ZAz as well.
  if (usageMode == 1 && board == BOARD_ID_ZAZ) d.videoFormat = ZAzSingleLink(d.videoFormat);
  return d;
}

// The name is the key because format codes are shared: "1920x1080 @ 25.00i" and "1920x1080 @
// 25.00sF" carry the same code. The result is a position in this list, not a master-table row.
int QMX2VideoFormatList::Find(const char* name) const {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (std::strcmp(MasterRow(usageMode, rows[i]).name, name) == 0) return static_cast<int>(i);
  }
  return -1;
}

// Can return a number at or past Count() when the board does not list the row, so compare it with
// Count() before passing it to Description.
unsigned QMX2VideoFormatList::StandardDefinitionIndex() const {
  int target = 0;
  // Finds the row's number in this mode's numbering: 32 in mode 1, 24 in mode 2.
  while (target < MasterRowCount(usageMode) &&
         std::strcmp(MasterRow(usageMode, static_cast<uint8_t>(target)).name, kQMX2Format486) !=
             0) {
    ++target;
  }
  const int found = Find(kQMX2Format486);
  if (found >= 0) return static_cast<unsigned>(found);
  if (rows.empty()) return static_cast<unsigned>(target);
  // Walks back from the last entry while the row numbers stay consecutive, ending at the first
  // entry of the last run.
  size_t start = rows.size() - 1;
  while (start > 0 && rows[start - 1] + 1 == rows[start]) --start;
  // Counts as if the last run went on to the target. For TAVI_HD22 in mode 1 the last run starts
  // at entry 6 with row 9, so the result is 6 + 32 - 9 = 29, although the list has 27 entries.
  return static_cast<unsigned>(static_cast<int>(start) + target - rows[start]);
}

// An unknown name gives a zeroed description, with an empty name. No board is involved, so the
// 1080p 60, 59.94 and 50 rows keep their dual-link codes here even for a ZAz.
QMX2VideoFormatDescription QMX2Card2VideoFormatByName(const char* name) {
  for (const auto& row : kMaster1) {
    if (std::strcmp(row.name, name) == 0) return Describe(row);
  }
  return QMX2VideoFormatDescription{};
}

const char* QMX2Card2VideoFormatName(QMX2BoardID board, QMX2VideoFormat format) {
  switch (format) {
    // These three codes serve both interlaced and segmented-frame rows, so the text names both. It
    // matches no table row, so Find cannot look it up.
    case QMX2_FORMAT_1080i_5000: return "1920x1080 @ 25.00i/sF";
    case QMX2_FORMAT_1080i_5994: return "1920x1080 @ 29.97i/sF";
    case QMX2_FORMAT_1080i_6000: return "1920x1080 @ 30.00i/sF";
    // The sub-rate rows share the 720p codes; a code alone gives the card's rate, not the clip's.
    case QMX2_FORMAT_720p_5994: return "1280x720 @ 59.94p";
    case QMX2_FORMAT_720p_6000: return "1280x720 @ 60.00p";
    case QMX2_FORMAT_1080psf_2398: return "1920x1080 @ 23.976sF";
    case QMX2_FORMAT_1080psf_2400: return "1920x1080 @ 24.00sF";
    case QMX2_FORMAT_1080p_2997: return "1920x1080 @ 29.97p";
    case QMX2_FORMAT_1080p_3000: return "1920x1080 @ 30.00p";
    case QMX2_FORMAT_1080p_2500: return "1920x1080 @ 25.00p";
    case QMX2_FORMAT_1080p_2398: return "1920x1080 @ 23.976p";
    case QMX2_FORMAT_1080p_2400: return "1920x1080 @ 24.00p";
    case QMX2_FORMAT_1080p_2K_2398: return "2048x1080 @ 23.976p";
    case QMX2_FORMAT_1080p_2K_2400: return "2048x1080 @ 24.00p";
    case QMX2_FORMAT_1080psf_2K_2398: return "2048x1080 @ 23.976sF";
    case QMX2_FORMAT_1080psf_2K_2400: return "2048x1080 @ 24.00sF";
    case QMX2_FORMAT_720p_5000: return "1280x720 @ 50.00p";
    case QMX2_FORMAT_1080p_5000_B: return "1920x1080 @ 50.00p";
    case QMX2_FORMAT_1080p_5994_B: return "1920x1080 @ 59.94p";
    case QMX2_FORMAT_1080p_6000_B: return "1920x1080 @ 60.00p";
    // The 480-line and "(Wide)" rows use this code too, but a code alone gives the plain 486-line
    // name.
    case QMX2_FORMAT_525_5994: return "720x486 @ 29.97i";
    case QMX2_FORMAT_625_5000: return "720x576 @ 25.00i";
    case QMX2_FORMAT_2K_1498: return "2048x1556 @ 14.98sF";
    case QMX2_FORMAT_2K_1500: return "2048x1556 @ 15.00sF";
    default: break;
  }
  // Off the ZAz these codes fall through to null. On it they read the same as the dual-link ones,
  // so the text does not tell which link type is in use.
  if (board == BOARD_ID_ZAZ) {
    switch (format) {
      case QMX2_FORMAT_1080p_5000_A: return "1920x1080 @ 50.00p";
      case QMX2_FORMAT_1080p_5994_A: return "1920x1080 @ 59.94p";
      case QMX2_FORMAT_1080p_6000_A: return "1920x1080 @ 60.00p";
      default: break;
    }
  }
  return nullptr;
}
