// Output timing of a card relative to its reference: register 14 holds the
// horizontal timing in bits 0-15 and the vertical in bits 16-31; callers
// think in offsets from the nominal timing of the current format.
#include <algorithm>
#include <cstdint>

#include "device/qmx2_board_caps.h"
#include "device/qmx2_card.h"
#include "foundation/pn_os.h"

namespace {

struct NominalTiming {
  int nominalH, minH, maxH, nominalV, minV, maxV;
};

// One row of a board's timing table: the formats from `first` to `last`.
struct TimingRow {
  uint32_t first, last;
  NominalTiming timing;
};

// The 22-series boards and the HS models.
constexpr TimingRow kTableA[] = {
    {1, 3, {1904, 0, 2192, 1123, 1, 1124}},   {6, 16, {1904, 0, 2192, 1123, 1, 1124}},
    {18, 20, {1904, 0, 2192, 1123, 1, 1124}}, {4, 5, {1263, 0, 1648, 745, 1, 746}},
    {17, 17, {1263, 0, 1648, 745, 1, 746}},   {21, 21, {1263, 0, 1648, 745, 1, 746}},
    {32, 32, {1440, 0, 1715, 525, 1, 525}},   {33, 33, {1440, 0, 1727, 623, 1, 625}},
    {64, 67, {2204, 0, 2304, 1978, 1, 2048}},
};

// The LH model.
constexpr TimingRow kTableB[] = {
    {1, 1, {2392, 0, 2960, 1, 0, 1124}},    {2, 3, {1975, 0, 2192, 1, 0, 1124}},
    {6, 16, {1975, 0, 2192, 1, 0, 1124}},   {18, 20, {1975, 0, 2192, 1, 0, 1124}},
    {4, 5, {1393, 0, 1648, 6, 1, 746}},     {17, 17, {1393, 0, 1648, 6, 1, 746}},
    {32, 32, {1626, 0, 1715, 266, 1, 525}}, {33, 33, {1617, 0, 1727, 313, 1, 625}},
};

constexpr NominalTiming kTaviLS625 = {1592, 0, 1727, 313, 1, 625};
constexpr NominalTiming kTaviLS525 = {1600, 0, 1715, 266, 1, 525};
constexpr NominalTiming kRZ1 = {4096, 0, 12288, 2048, 0, 6144};
constexpr NominalTiming kDefault = {4096, 2048, 6144, 2048, 1024, 3072};

// A format the table does not list has all-zero timing.
template <size_t N>
NominalTiming Lookup(const TimingRow (&table)[N], QMX2VideoFormat format) {
  for (const TimingRow& row : table) {
    if (format >= row.first && format <= row.last) return row.timing;
  }
  return NominalTiming{};
}

int Clamp(int64_t value, int low, int high) {
  return static_cast<int>(std::clamp<int64_t>(value, low, std::max(low, high)));
}

// The hardware's timing counts up where the routing boards count down.
int64_t Apply(bool routing, int nominal, int offset) {
  return routing ? int64_t{nominal} + offset : int64_t{nominal} - offset;
}

// Long enough for a few frames at the slowest rate (15 frames a second).
constexpr unsigned kFrameWaitLimitMs = 250;

}  // namespace

bool CQMX2Card::GetNominalMinMaxHV(int* nominalH, int* minH, int* maxH, int* nominalV, int* minV,
                                   int* maxV) {
  if (!boardOpened_) return false;
  const QMX2BoardID board = GetBoardID();
  QMX2VideoFormat format = QMX2_FORMAT_UNKNOWN;
  if (board == BOARD_ID_TESK || !GetVideoFormat(&format)) return false;
  NominalTiming t;
  if (board == BOARD_ID_TAVILS) {
    t = format == QMX2_FORMAT_625_5000 ? kTaviLS625 : kTaviLS525;
  } else if (board == BOARD_ID_TAVILH) {
    t = Lookup(kTableB, format);
  } else if (boardType_ == BOARDTYPE_THD || boardType_ == BOARDTYPE_TSD ||
             board == BOARD_ID_TAVIHS || board == BOARD_ID_TAVIHS2) {
    t = Lookup(kTableA, format);
  } else if (board == BOARD_ID_RZ1) {
    t = kRZ1;
  } else {
    t = kDefault;
  }
  if (nominalH) *nominalH = t.nominalH;
  if (minH) *minH = t.minH;
  if (maxH) *maxH = t.maxH;
  if (nominalV) *nominalV = t.nominalV;
  if (minV) *minV = t.minV;
  if (maxV) *maxV = t.maxV;
  return true;
}

unsigned CQMX2Card::FrameWaitClockMs() { return GetTickCount(); }

bool CQMX2Card::WaitOneFrame() {
  unsigned first = 0, line = 0;
  if (!ReadRegister(RegLineCount, &first)) return false;
  const unsigned start = FrameWaitClockMs();
  for (;;) {
    if (!ReadRegister(RegLineCount, &line)) return false;
    if (line == first) return true;
    // A stopped counter, or one that moves faster than it is polled, may
    // never show the same line again.
    if (FrameWaitClockMs() - start > kFrameWaitLimitMs) return false;
  }
}

bool CQMX2Card::SetVideoHOffset(int offset) {
  int nominal = 0, low = 0, high = 0;
  if (!GetNominalMinMaxHV(&nominal, &low, &high, nullptr, nullptr, nullptr)) return false;
  const QMX2BoardID board = GetBoardID();
  const int h = Clamp(Apply(QMX2BoardNeedsRoutingSetup(board), nominal, offset), low, high);
  // Without the register's current value the vertical half would be lost.
  unsigned timing = 0;
  if (!ReadRegister(RegOutputTimingControl, &timing)) return false;
  const unsigned current = timing & 0xFFFF;
  const unsigned upper = timing & 0xFFFF0000;
  const auto word = [&](unsigned horizontal) { return upper | (horizontal & 0xFFFF); };
  if (static_cast<unsigned>(h) == current) return true;
  // A step of one is taken as three and back, a frame apart, or the
  // hardware's timing generator does not follow; the Vell board follows.
  if (board != BOARD_ID_VELL &&
      (static_cast<unsigned>(h) == current + 1 || static_cast<unsigned>(h) + 1 == current)) {
    const bool up = static_cast<unsigned>(h) == current + 1;
    if (!WriteRegister(RegOutputTimingControl, word(up ? current + 3 : current - 3))) return false;
    // Should the counter not come round, the step still ends where asked.
    WaitOneFrame();
    return WriteRegister(RegOutputTimingControl, word(up ? current + 1 : current - 1));
  }
  return WriteRegister(RegOutputTimingControl, word(static_cast<unsigned>(h)));
}

bool CQMX2Card::SetVideoVOffset(int offset) {
  int nominal = 0, low = 0, high = 0;
  if (!GetNominalMinMaxHV(nullptr, nullptr, nullptr, &nominal, &low, &high)) return false;
  const int v = Clamp(Apply(QMX2BoardNeedsRoutingSetup(GetBoardID()), nominal, offset), low, high);
  unsigned timing = 0;
  if (!ReadRegister(RegOutputTimingControl, &timing)) return false;
  return WriteRegister(RegOutputTimingControl,
                       (static_cast<unsigned>(v) << 16) | (timing & 0xFFFF));
}

bool CQMX2Card::GetVideoHOffset(int* offset) {
  int nominal = 0;
  unsigned timing = 0;
  if (!offset || !GetNominalMinMaxHV(&nominal, nullptr, nullptr, nullptr, nullptr, nullptr) ||
      !ReadRegister(RegOutputTimingControl, &timing)) {
    return false;
  }
  const int h = static_cast<int>(timing & 0xFFFF);
  *offset = QMX2BoardNeedsRoutingSetup(GetBoardID()) ? h - nominal : nominal - h;
  return true;
}

bool CQMX2Card::GetVideoVOffset(int* offset) {
  int nominal = 0;
  unsigned timing = 0;
  if (!offset || !GetNominalMinMaxHV(nullptr, nullptr, nullptr, &nominal, nullptr, nullptr) ||
      !ReadRegister(RegOutputTimingControl, &timing)) {
    return false;
  }
  const int v = static_cast<int>(timing >> 16);
  *offset = QMX2BoardNeedsRoutingSetup(GetBoardID()) ? v - nominal : nominal - v;
  return true;
}
