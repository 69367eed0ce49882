// The board capability tables. Each table has one row per board and a default
// row for every identifier it does not list; each yes/no feature is the set of
// boards that have it.

#include "device/qmx2_board_caps.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

// The tables keep sizes in MiB so that their columns stay readable, and the getters multiply by
// this to give bytes. The arithmetic is 32-bit unsigned: the largest product in use is the 32 MiB
// second-channel offset, 33554432, far below the 4 GiB limit.
constexpr uint32_t kMiB = 1024 * 1024;

// ---------------------------------------------------------------------------
// Sets of boards and of small values

// Every identifier the tables know, in register order. A board set is a bit
// per entry plus the answer for identifiers outside this list.
constexpr std::array<QMX2BoardID, 32> kKnownBoards = {
    // clang-format off
    BOARD_ID_HDQMX,       BOARD_ID_TAVI_SD,     BOARD_ID_TAVI_HD_MM,  BOARD_ID_TAVIR_MM,
    BOARD_ID_TAVI_SD_MM,  BOARD_ID_TAVI_HD,     BOARD_ID_TAVI_HD2,    BOARD_ID_TAVI_SD22_MM,
    BOARD_ID_OEM_SD,      BOARD_ID_OEM_HD,      BOARD_ID_TAVIR,       BOARD_ID_TAVI_HD22,
    BOARD_ID_TAVI_SD22,   BOARD_ID_HDQMX2,      BOARD_ID_TAVI_HD22_MM, BOARD_ID_HDQMX2_MM,
    BOARD_ID_TAVI2,       BOARD_ID_TAVIHS,      BOARD_ID_TAVIHS2,     BOARD_ID_TAVILS,
    BOARD_ID_TAVILH,      BOARD_ID_TAVI3,       BOARD_ID_TAVIX,       BOARD_ID_RZ1,
    BOARD_ID_PYRAX,       BOARD_ID_PYRAX2,      BOARD_ID_VELL,        BOARD_ID_TESK,
    BOARD_ID_MARLO1,      BOARD_ID_ZAZ,         BOARD_ID_RUROVARUV,   BOARD_ID_MARLO22,
    // clang-format on
};

// The position found here is the bit number of the board in every BoardSet. BOARD_ID_TAVI2, the
// seventeenth entry, gives 16. Since each set is computed from this same list, reordering the list
// moves all the bits together and changes no answer.
constexpr int KnownBoardIndex(QMX2BoardID board) {
  for (size_t i = 0; i < kKnownBoards.size(); ++i)
    if (kKnownBoards[i] == board) return static_cast<int>(i);
  // The two callers read -1 differently: KnownBits rejects the board, while Contains falls back on
  // the set's answer for unlisted identifiers.
  return -1;
}

// With 32 known boards only the low 32 bits of the mask are in use. The list may grow to 63
// entries before the shift in AllExcept stops being valid.
struct BoardSet {
  uint64_t known = 0;   // bit i: kKnownBoards[i] is in the set
  bool others = false;  // answer for every identifier not in kKnownBoards
};

// Turns a list of boards into a mask by setting one bit per board. Naming a board twice is
// harmless because the bits are ORed together.
constexpr uint64_t KnownBits(std::initializer_list<QMX2BoardID> boards) {
  uint64_t bits = 0;
  for (QMX2BoardID b : boards) {
    const int i = KnownBoardIndex(b);
    // In a constexpr variable this throw stops the build, so a board added to a feature or a group
    // but forgotten in kKnownBoards is noticed at compile time. In a call that is evaluated at run
    // time it would be a real exception.
    if (i < 0) throw "board missing from kKnownBoards";  // fails the constant evaluation
    // The one has to be 64 bits wide. BOARD_ID_MARLO22 has index 31, and a plain int shifted that
    // far would reach its sign bit, which widening to 64 bits would then copy into the upper half
    // of the mask.
    bits |= uint64_t{1} << i;
  }
  return bits;
}

// Builds a set that answers no for an identifier missing from kKnownBoards, so a new board lacks
// the feature until someone lists it.
constexpr BoardSet Only(std::initializer_list<QMX2BoardID> boards) {
  return {KnownBits(boards), false};
}

// Builds a set that answers yes for an identifier missing from kKnownBoards. Choosing between this
// and Only therefore also decides what an unlisted card is told, not just how long the list is.
constexpr BoardSet AllExcept(std::initializer_list<QMX2BoardID> boards) {
  // One bit per known board: with 32 entries this is 0xFFFFFFFF. The bits above stay clear, so the
  // mask never claims a board that has no entry.
  constexpr uint64_t kEveryKnown = (uint64_t{1} << kKnownBoards.size()) - 1;
  return {kEveryKnown & ~KnownBits(boards), true};
}

// Answers from the board's bit when it is listed, and from the single shared answer otherwise.
constexpr bool Contains(const BoardSet& set, QMX2BoardID board) {
  const int i = KnownBoardIndex(board);
  // The sign test has to come before the shift, since shifting by -1 is undefined.
  return i < 0 ? set.others : ((set.known >> i) & 1) != 0;
}

// A set of enumeration values 0-127 (video formats reach 67, widgets 38).
struct ValueSet {
  // The first word holds the values 0 to 63 and the second 64 to 127. Value 67, for example, is
  // bit 3 of the second word.
  std::array<uint64_t, 2> bits{};
  // The bound is tested first, so a value of 128 or more is answered with false and never used as
  // an index beyond the two words.
  constexpr bool Has(uint32_t v) const { return v < 128 && ((bits[v / 64] >> (v % 64)) & 1); }
};

// Both ends are included, so {1, 16} covers sixteen values. In a list a bare number is a single
// value and only a nested pair is a range: {1, 7} names two values, {{1, 7}} names seven.
struct Range {
  uint32_t first, last;
  // Left without explicit on purpose of use: the implicit conversion is what lets bare numbers
  // stand beside pairs, as in {{0, 7}, 9, {11, 13}}.
  constexpr Range(uint32_t v) : first(v), last(v) {}
  // The first value must not exceed the last; a reversed pair adds nothing to the set and gives no
  // error.
  constexpr Range(uint32_t a, uint32_t b) : first(a), last(b) {}
};

// Sets one bit for each value of each range, and overlapping ranges simply merge. There is no
// bound check of its own, but the sets here are constexpr, and a value above 127 would index past
// the array, which a constant evaluation rejects.
constexpr ValueSet Values(std::initializer_list<Range> ranges) {
  ValueSet s;
  for (const Range& r : ranges)
    for (uint32_t v = r.first; v <= r.last; ++v) s.bits[v / 64] |= uint64_t{1} << (v % 64);
  return s;
}

// Refuses every value; the accept table uses it where a board has nothing of that kind.
constexpr ValueSet kNone{};

// Finds the row of a board in a table whose last row is the default.
template <typename Row, size_t N>
const Row& RowFor(const std::array<Row, N>& rows, QMX2BoardID board) {
  // The search stops one short of the end, and find_if returns that stopping point when nothing
  // matches. The stopping point is the last row itself, so a miss yields the default row without a
  // separate test. If a board had two rows, the first would win.
  auto it = std::find_if(rows.begin(), rows.end() - 1,
                         [board](const Row& r) { return r.board == board; });
  // The iterator can always be dereferenced as long as the table has at least one row. The
  // reference points into a table of static duration, so callers may keep it.
  return *it;
}

// Stands in the board column of a table's default row. No card reports it:
// the lookup never compares the last row.
constexpr QMX2BoardID kAnyOtherBoard = BOARD_ID_NOTFOUND;

// ---------------------------------------------------------------------------
// Memory and resources

struct MemoryRow {
  QMX2BoardID board;
  // Number of basic frames, before LayoutFor halves it for double-size frames. Zero marks a board
  // without frame memory.
  uint32_t frames;
  // Size of one basic frame in MiB; LayoutFor may double it.
  uint32_t frameMiB;
  // Where it is not zero, this equals four basic frames: 4 x 2 = 8 for BOARD_ID_TAVI_SD and 4 x 8
  // = 32 for BOARD_ID_TAVI_HD. The value is stored and not computed, so a change of frame size has
  // to be carried over by hand.
  uint32_t ch2OffsetMiB;
  // Index of a frame, normally the last one, frames - 1. BOARD_ID_TESK is the exception with 28
  // out of 32. It is signed because a board with no frames has -1 here.
  int32_t audioFrame;
  // In every row this is frames - 2, which gives -2 where there are no frames. LayoutFor computes
  // the same value instead of reading it from here.
  int32_t audioFrame2;
  uint32_t registers;
  uint32_t dmaEngines;
};

// The values are positional, and the array size has to match the number of rows. With a row too
// few, the array would end in a zero-filled row after the default, and RowFor would hand that out
// for unlisted boards. A new board needs its row above the last one and the size raised by one,
// here and in the three sibling tables.
constexpr std::array<MemoryRow, 33> kMemory = {{
    {BOARD_ID_HDQMX, 8, 8, 32, 7, 6, 63, 0},
    {BOARD_ID_TAVI_SD, 64, 2, 8, 63, 62, 63, 3},
    {BOARD_ID_TAVI_HD_MM, 32, 8, 32, 31, 30, 80, 3},
    {BOARD_ID_TAVIR_MM, 32, 8, 32, 31, 30, 80, 3},
    {BOARD_ID_TAVI_SD_MM, 64, 2, 8, 63, 62, 63, 3},
    {BOARD_ID_TAVI_HD, 32, 8, 32, 31, 30, 80, 3},
    {BOARD_ID_TAVI_HD2, 32, 8, 32, 31, 30, 80, 3},
    {BOARD_ID_TAVI_SD22_MM, 64, 2, 8, 63, 62, 63, 3},
    {BOARD_ID_OEM_SD, 64, 2, 8, 63, 62, 63, 3},
    {BOARD_ID_OEM_HD, 32, 8, 32, 31, 30, 80, 3},
    {BOARD_ID_TAVIR, 32, 8, 32, 31, 30, 80, 3},
    {BOARD_ID_TAVI_HD22, 32, 8, 32, 31, 30, 80, 3},
    {BOARD_ID_TAVI_SD22, 64, 2, 8, 63, 62, 63, 3},
    {BOARD_ID_HDQMX2, 32, 8, 32, 31, 30, 80, 3},
    {BOARD_ID_TAVI_HD22_MM, 32, 8, 32, 31, 30, 80, 3},
    {BOARD_ID_HDQMX2_MM, 32, 8, 32, 31, 30, 80, 3},
    {BOARD_ID_TAVI2, 16, 8, 32, 15, 14, 237, 4},
    {BOARD_ID_TAVIHS, 32, 8, 32, 31, 30, 80, 3},
    {BOARD_ID_TAVIHS2, 32, 8, 32, 31, 30, 80, 3},
    {BOARD_ID_TAVILS, 32, 2, 8, 31, 30, 151, 3},
    {BOARD_ID_TAVILH, 16, 8, 32, 15, 14, 151, 3},
    {BOARD_ID_TAVI3, 32, 8, 32, 31, 30, 237, 4},
    {BOARD_ID_TAVIX, 32, 8, 32, 31, 30, 151, 4},
    {BOARD_ID_RZ1, 0, 0, 0, -1, -2, 255, 0},
    {BOARD_ID_PYRAX, 16, 8, 0, 15, 14, 151, 3},
    {BOARD_ID_PYRAX2, 32, 8, 0, 31, 30, 170, 4},
    {BOARD_ID_VELL, 16, 2, 0, 15, 14, 2624, 0},
    {BOARD_ID_TESK, 32, 1, 0, 28, 30, 255, 4},
    {BOARD_ID_MARLO1, 32, 8, 32, 31, 30, 151, 2},
    {BOARD_ID_ZAZ, 32, 8, 32, 31, 30, 235, 3},
    {BOARD_ID_RUROVARUV, 16, 8, 0, 15, 14, 235, 2},
    {BOARD_ID_MARLO22, 64, 8, 32, 63, 62, 255, 3},
    {kAnyOtherBoard, 0, 0, 0, -1, -2, 0, 3},
}};

// An unlisted board gets the default row: no frames, no registers, but three DMA engines.
const MemoryRow& Memory(QMX2BoardID board) { return RowFor(kMemory, board); }

// ---------------------------------------------------------------------------
// Video paths

struct VideoPathRow {
  QMX2BoardID board;
  // All the columns are uint32_t, so swapping two members, or two numbers in a row, still compiles
  // and silently changes the answers. The member order must follow the column heading inside the
  // table.
  uint32_t sdiIn, sdiOut, analogIn, analogOut, hdmiIn, hdmiOut, refIn;
  uint32_t frameStores, cscs, luts, frameSyncs;
  uint32_t inConverters, outConverters, upConverters, crossConverters, downConverters;
  // Kept apart from the number of down converters because one does not follow from the other:
  // BOARD_ID_RUROVARUV has one down converter and a delay of 0, while the other boards with a down
  // converter have a delay of 1.
  uint32_t downConverterDelay;
};

// Unlike the memory table, the default row here is not empty: an unlisted board is reported with
// one SDI input, one SDI output, one reference input and two frame stores. BOARD_ID_TESK is the
// only row without a reference input.
constexpr std::array<VideoPathRow, 33> kVideoPaths = {{
    // clang-format off
    // board                 sdi    anlg   hdmi   ref fs csc lut sync in out up  x  dn dly
    {BOARD_ID_HDQMX,         1, 1,  0, 0,  0, 0,  1,  2, 0, 0, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_TAVI_SD,       1, 1,  0, 0,  0, 0,  1,  2, 0, 0, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_TAVI_HD_MM,    1, 1,  0, 0,  0, 0,  1,  2, 1, 1, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_TAVIR_MM,      1, 1,  0, 0,  0, 0,  1,  2, 1, 1, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_TAVI_SD_MM,    1, 1,  0, 0,  0, 0,  1,  2, 0, 0, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_TAVI_HD,       1, 1,  0, 0,  0, 0,  1,  2, 1, 1, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_TAVI_HD2,      1, 1,  0, 0,  0, 0,  1,  2, 1, 1, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_TAVI_SD22_MM,  2, 2,  0, 0,  0, 0,  1,  2, 0, 0, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_OEM_SD,        1, 1,  0, 0,  0, 0,  1,  2, 0, 0, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_OEM_HD,        1, 1,  0, 0,  0, 0,  1,  2, 1, 1, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_TAVIR,         1, 1,  0, 0,  0, 0,  1,  2, 1, 1, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_TAVI_HD22,     2, 2,  0, 0,  0, 0,  1,  2, 2, 2, 2,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_TAVI_SD22,     2, 2,  0, 0,  0, 0,  1,  2, 0, 0, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_HDQMX2,        2, 2,  0, 0,  0, 0,  1,  2, 0, 0, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_TAVI_HD22_MM,  2, 2,  0, 0,  0, 0,  1,  2, 2, 2, 2,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_HDQMX2_MM,     2, 2,  0, 0,  0, 0,  1,  2, 0, 0, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_TAVI2,         2, 2,  0, 1,  0, 0,  1,  1, 1, 1, 2,   1, 1,  1, 1, 1, 1},
    {BOARD_ID_TAVIHS,        1, 1,  0, 0,  0, 0,  1,  2, 0, 0, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_TAVIHS2,       1, 1,  0, 0,  0, 0,  1,  2, 0, 0, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_TAVILS,        1, 2,  1, 1,  0, 0,  1,  2, 0, 0, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_TAVILH,        1, 2,  1, 1,  0, 0,  1,  2, 1, 1, 0,   1, 1,  0, 0, 1, 1},
    {BOARD_ID_TAVI3,         2, 2,  0, 1,  0, 0,  1,  2, 2, 2, 2,   1, 1,  1, 1, 1, 1},
    {BOARD_ID_TAVIX,         2, 2,  1, 1,  0, 0,  1,  2, 2, 2, 2,   1, 1,  1, 1, 1, 1},
    {BOARD_ID_RZ1,           2, 1,  1, 1,  0, 0,  1,  0, 2, 2, 2,   1, 1,  1, 1, 1, 1},
    {BOARD_ID_PYRAX,         0, 2,  0, 0,  0, 0,  1,  2, 2, 2, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_PYRAX2,        0, 2,  0, 0,  0, 0,  1,  2, 2, 2, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_VELL,          2, 2,  1, 1,  1, 1,  1,  1, 0, 0, 2,   1, 1,  1, 1, 1, 1},
    {BOARD_ID_TESK,          1, 1,  1, 0,  1, 0,  0,  2, 0, 0, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_MARLO1,        1, 1,  0, 0,  0, 0,  1,  2, 0, 0, 0,   0, 0,  0, 0, 0, 0},
    {BOARD_ID_ZAZ,           1, 1,  1, 1,  1, 1,  1,  2, 2, 2, 0,   1, 1,  1, 1, 1, 1},
    {BOARD_ID_RUROVARUV,     1, 1,  0, 1,  1, 1,  1,  1, 0, 0, 0,   1, 1,  1, 1, 1, 0},
    {BOARD_ID_MARLO22,       2, 2,  0, 0,  0, 0,  1,  2, 2, 0, 0,   0, 0,  0, 0, 0, 0},
    {kAnyOtherBoard,         1, 1,  0, 0,  0, 0,  1,  2, 0, 0, 0,   0, 0,  0, 0, 0, 0},
    // clang-format on
}};

// Each of the video path getters further down reads one column through this lookup, so they all
// agree on which row serves a board.
const VideoPathRow& VideoPaths(QMX2BoardID board) { return RowFor(kVideoPaths, board); }

// ---------------------------------------------------------------------------
// Audio channels per interface

struct AudioRow {
  QMX2BoardID board;
  // Channels that can be taken in, by interface; zero means that the interface offers none.
  uint32_t analogIn, aesIn, embeddedIn, hdmiIn;
  uint32_t analogOut, aesOut, embeddedOut, hdmiOut;
  // A figure of its own and not the largest of the other columns. BOARD_ID_PYRAX has 0 on every
  // interface yet 16 here, and BOARD_ID_TAVILS has 8 embedded channels but 6 here. Do not derive
  // it from them.
  uint32_t max;
};

// The default row is all zeros, so an unlisted board reports no audio channels at all.
constexpr std::array<AudioRow, 33> kAudio = {{
    // clang-format off
    // board                 inputs: anlg aes emb hdmi  outputs: anlg aes emb hdmi  max
    {BOARD_ID_HDQMX,         0, 0, 0, 0,   0, 0, 0, 0,   0},
    {BOARD_ID_TAVI_SD,       0, 6, 6, 0,   6, 6, 6, 0,   6},
    {BOARD_ID_TAVI_HD_MM,    0, 6, 6, 0,   6, 6, 6, 0,   6},
    {BOARD_ID_TAVIR_MM,      0, 6, 6, 0,   6, 6, 6, 0,   6},
    {BOARD_ID_TAVI_SD_MM,    0, 6, 6, 0,   6, 6, 6, 0,   6},
    {BOARD_ID_TAVI_HD,       0, 6, 6, 0,   6, 6, 6, 0,   6},
    {BOARD_ID_TAVI_HD2,      0, 0, 0, 0,   0, 0, 0, 0,   0},
    {BOARD_ID_TAVI_SD22_MM,  0, 6, 6, 0,   6, 6, 6, 0,   6},
    {BOARD_ID_OEM_SD,        0, 6, 6, 0,   6, 6, 6, 0,   6},
    {BOARD_ID_OEM_HD,        0, 6, 6, 0,   6, 6, 6, 0,   6},
    {BOARD_ID_TAVIR,         0, 6, 6, 0,   6, 6, 6, 0,   6},
    {BOARD_ID_TAVI_HD22,     0, 8, 8, 0,   8, 8, 8, 0,   8},
    {BOARD_ID_TAVI_SD22,     0, 6, 6, 0,   6, 6, 6, 0,   6},
    {BOARD_ID_HDQMX2,        0, 0, 0, 0,   0, 0, 0, 0,   0},
    {BOARD_ID_TAVI_HD22_MM,  0, 8, 8, 0,   8, 8, 8, 0,   8},
    {BOARD_ID_HDQMX2_MM,     0, 0, 0, 0,   0, 0, 0, 0,   0},
    {BOARD_ID_TAVI2,         0, 8, 8, 0,   8, 8, 8, 0,   8},
    {BOARD_ID_TAVIHS,        0, 6, 6, 0,   6, 6, 6, 0,   6},
    {BOARD_ID_TAVIHS2,       0, 6, 6, 0,   6, 6, 6, 0,   8},
    {BOARD_ID_TAVILS,        2, 2, 8, 0,   2, 2, 8, 0,   6},
    {BOARD_ID_TAVILH,        2, 2, 8, 0,   2, 2, 8, 0,   8},
    {BOARD_ID_TAVI3,         0, 8, 16, 0,  8, 8, 16, 0,  16},
    {BOARD_ID_TAVIX,         0, 8, 8, 0,   8, 8, 8, 0,   8},
    {BOARD_ID_RZ1,           8, 8, 8, 0,   8, 8, 8, 0,   8},
    {BOARD_ID_PYRAX,         0, 0, 0, 0,   0, 0, 0, 0,   16},
    {BOARD_ID_PYRAX2,        0, 0, 0, 0,   0, 0, 0, 0,   16},
    {BOARD_ID_VELL,          2, 8, 8, 8,   4, 8, 8, 8,   8},
    {BOARD_ID_TESK,          0, 0, 0, 0,   0, 0, 0, 0,   0},
    {BOARD_ID_MARLO1,        0, 0, 16, 0,  0, 0, 16, 0,  16},
    {BOARD_ID_ZAZ,           2, 2, 8, 2,   2, 2, 8, 8,   8},
    {BOARD_ID_RUROVARUV,     0, 2, 8, 2,   2, 2, 8, 8,   8},
    {BOARD_ID_MARLO22,       0, 0, 16, 0,  0, 0, 16, 0,  16},
    {kAnyOtherBoard,         0, 0, 0, 0,   0, 0, 0, 0,   0},
    // clang-format on
}};

// Serves the audio channel getters in the same way as Memory and VideoPaths serve theirs.
const AudioRow& Audio(QMX2BoardID board) { return RowFor(kAudio, board); }

// ---------------------------------------------------------------------------
// Accepted values

struct AcceptRow {
  // The sets beside the board hold raw enumeration numbers, not names. Renumbering one of those
  // enumerations would change what each board accepts without any compile error.
  QMX2BoardID board;
  ValueSet videoFormats;
  ValueSet frameBufferFormats;
  ValueSet conversionModes;
  ValueSet inputSources;
  ValueSet widgets;
};

// Every value from 1 to 25 except 17. Boards that also take 17 spell out {1, 25} in their own row.
constexpr ValueSet kHDFormats = Values({{1, 16}, {18, 25}});
// Two single values, not a pair; they happen to be neighbours, so the result equals the range from
// 32 to 33.
constexpr ValueSet kSDFormats = Values({32, 33});
constexpr ValueSet kBasicFBF = Values({{0, 6}});
// Adds 7 and 12 to 14 to the basic formats 0 to 6, and leaves the gap from 8 to 11 refused.
constexpr ValueSet kHDFBF = Values({{0, 7}, {12, 14}});
// Leaves out 8, 10 and 14, which lie between accepted values, so it cannot be shortened to one
// range.
constexpr ValueSet kTavi3FBF = Values({{0, 7}, 9, {11, 13}, 15, 16});

// An unlisted board accepts the basic frame buffer formats 0 to 6 and nothing else. Nothing ties
// these rows to the yes/no features further down, so a new board has to be entered in both places.
constexpr std::array<AcceptRow, 33> kAccept = {{
    {BOARD_ID_HDQMX, kNone, kBasicFBF, kNone, kNone, kNone},
    {BOARD_ID_TAVI_SD, kSDFormats, kBasicFBF, kNone, kNone, kNone},
    {BOARD_ID_TAVI_HD_MM, kHDFormats, kHDFBF, kNone, kNone, kNone},
    {BOARD_ID_TAVIR_MM, kHDFormats, kHDFBF, kNone, kNone, kNone},
    {BOARD_ID_TAVI_SD_MM, kSDFormats, kBasicFBF, kNone, kNone, kNone},
    {BOARD_ID_TAVI_HD, kHDFormats, kHDFBF, kNone, kNone, kNone},
    {BOARD_ID_TAVI_HD2, kNone, kBasicFBF, kNone, kNone, kNone},
    {BOARD_ID_TAVI_SD22_MM, kSDFormats, kBasicFBF, kNone, kNone, kNone},
    {BOARD_ID_OEM_SD, kSDFormats, kBasicFBF, kNone, kNone, kNone},
    {BOARD_ID_OEM_HD, kHDFormats, kHDFBF, kNone, kNone, kNone},
    {BOARD_ID_TAVIR, kHDFormats, kHDFBF, kNone, kNone, kNone},
    {BOARD_ID_TAVI_HD22, Values({{1, 25}}), kHDFBF, kNone, kNone, kNone},
    {BOARD_ID_TAVI_SD22, kSDFormats, kBasicFBF, kNone, kNone, kNone},
    {BOARD_ID_HDQMX2, kHDFormats, kHDFBF, kNone, kNone, kNone},
    {BOARD_ID_TAVI_HD22_MM, Values({{1, 25}}), kHDFBF, kNone, kNone, kNone},
    {BOARD_ID_HDQMX2_MM, kHDFormats, kHDFBF, kNone, kNone, kNone},
    {BOARD_ID_TAVI2, Values({{1, 7}, 17, 32, 33}), Values({0, 1, 3, 7, 9, 11}),
     Values({{0, 7}, 11, 12, {22, 24}}), Values({0, 2, 4}),
     Values({0, 2, 4, {6, 9}, 12, 13, 18, 19, 22, 26, 29})},
    {BOARD_ID_TAVIHS, Values({{1, 12}, {15, 17}, 32, 33}), Values({{0, 14}}), kNone, kNone, kNone},
    {BOARD_ID_TAVIHS2, Values({{1, 12}, {15, 17}, 32, 33}), Values({{0, 14}}), kNone, kNone, kNone},
    {BOARD_ID_TAVILS, kSDFormats, Values({{0, 7}, 12, 13}), kNone, Values({0, 1}), kNone},
    {BOARD_ID_TAVILH, Values({{1, 12}, {15, 17}, 32, 33}), Values({{0, 14}}), Values({{0, 3}, 12}),
     Values({0, 1}), kNone},
    {BOARD_ID_TAVI3, Values({{1, 22}, {26, 67}}), kTavi3FBF, Values({{0, 12}, {17, 24}}),
     Values({0, 2, 4}), Values({{0, 9}, 12, 13, 18, 19, 22, 26, 28, 29, 36})},
    {BOARD_ID_TAVIX, Values({{1, 22}, {26, 67}}), kTavi3FBF, kNone, kNone, kNone},
    {BOARD_ID_RZ1, Values({{1, 7}, 17, 32, 33}), kBasicFBF, Values({{0, 10}, 12, {17, 21}, 23, 24}),
     Values({{0, 2}}), Values({0, 2, 3, 8, 9, 12, 13, {21, 23}, 26, 27, 30, 36})},
    {BOARD_ID_PYRAX, kHDFormats, Values({{0, 16}}), kNone, kNone,
     Values({{0, 5}, 12, 13, 19, 20, 31, 33, 36})},
    {BOARD_ID_PYRAX2, kHDFormats, Values({{0, 16}}), kNone, kNone,
     Values({{0, 5}, {12, 15}, 19, 20, {31, 34}, 36, 37})},
    {BOARD_ID_VELL, Values({{1, 12}, 17, 21, {32, 35}}), Values({{0, 3}, {5, 7}, 9, {15, 19}}),
     Values({{0, 12}, {17, 24}}), Values({{0, 3}}),
     Values({0, {6, 9}, 12, 13, 21, 22, {24, 26}, 29, 36})},
    {BOARD_ID_TESK, Values({1, 2, 4, 6, 7, {10, 12}, 17, 21, 22, 32, 33}),
     Values({{0, 3}, {5, 7}, 9, {15, 19}}), kNone, Values({0, 1, 3}),
     Values({0, 8, 12, 21, 22, {24, 26}, 35, 36})},
    {BOARD_ID_MARLO1, Values({{1, 12}, {15, 17}, 32, 33}), Values({0, 1, 5}), kNone, Values({0}),
     Values({0, 1, 8, 12, 36})},
    {BOARD_ID_ZAZ, Values({{1, 25}, {32, 35}}), kTavi3FBF, Values({{0, 24}}), Values({0, 1, 3}),
     Values({{0, 9}, 12, 13, 21, 22, {24, 26}, 28, 29, 36})},
    {BOARD_ID_RUROVARUV, Values({{1, 12}, 17, 32, 33}), Values({0, 1, 5, 9, 11}),
     Values({{0, 3}, 12}), Values({0, 3}), Values({0, {6, 8}, 12, 22, {24, 26}, 29, 36})},
    {BOARD_ID_MARLO22, Values({{1, 25}, {32, 35}}), kTavi3FBF, kNone, Values({0, 2}),
     Values({{0, 3}, 10, 11, 16, 17, 28, 36, 38})},
    {kAnyOtherBoard, kNone, kBasicFBF, kNone, kNone, kNone},
}};

// The five accept queries go through this lookup and differ only in the set they test.
const AcceptRow& Accept(QMX2BoardID board) { return RowFor(kAccept, board); }

// ---------------------------------------------------------------------------
// Frame layout for a geometry and a pixel format

// Boards whose frames of these geometries do not fit one basic frame.
constexpr BoardSet kDoubleFrameBoards =
    Only({BOARD_ID_TAVI3, BOARD_ID_PYRAX, BOARD_ID_PYRAX2, BOARD_ID_MARLO1, BOARD_ID_ZAZ,
          BOARD_ID_RUROVARUV, BOARD_ID_MARLO22});
// Geometries 8, 10, 11, 12 and 13. Geometry 9 is not among them and keeps the basic frame size.
constexpr ValueSet kDoubleFrameGeometries = Values({8, {10, 13}});

// The result of LayoutFor. The sizes are in bytes, and the audio indices stay signed here so that
// -1 and -2 can be computed plainly; the public getters cast them to unsigned.
struct FrameLayout {
  uint32_t frames;
  uint32_t frameSize;
  int32_t audioFrame;
  int32_t audioFrame2;
};

// Starts from the board's memory row and decides whether a frame takes one basic frame or two. Two
// means half the count at twice the size, so the total memory is unchanged. BOARD_ID_TAVI3 has 32
// frames of 8 MiB; with geometry 8 that becomes 16 frames of 16 MiB with audio frames 15 and 14.
FrameLayout LayoutFor(QMX2BoardID board, QMX2FrameGeometry geometry, QMX2FrameBufferFormat format) {
  const MemoryRow& mem = Memory(board);
  const uint32_t basicSize = mem.frameMiB * kMiB;

  // Boards that cannot hold a 2048-wide frame at all.
  if (geometry == QMX2_FG_2048x1080) {
    // The answer is no frames, although the size is still reported doubled, 16 MiB for these 8 MiB
    // boards. The return comes before the pixel format is looked at. This set is a plain
    // expression that may be built at run time, so its boards must be in kKnownBoards or the call
    // throws.
    if (Contains(Only({BOARD_ID_TAVIHS, BOARD_ID_TAVIHS2, BOARD_ID_TAVILH}), board))
      return {0, basicSize * 2, -1, -2};
    // The count is 0 and the size stays at the basic 1 MiB. The audio index -4 is what this
    // board's own offset of 4 gives when there are no frames, instead of the usual -1.
    if (board == BOARD_ID_TESK) return {0, basicSize, -4, -2};
  }
  // Boards without frame memory (the RZ1, and every identifier the memory
  // table does not list) come out of the rule below as 0 frames of 0 bytes
  // with audio frames -1 and -2.
  uint32_t m = 1;
  // The geometry matters only for the boards in this set; on any other board a frame of these
  // geometries still counts as one basic frame.
  if (Contains(kDoubleFrameBoards, board) && kDoubleFrameGeometries.Has(geometry)) m = 2;
  // This applies to every board. It assigns 2 and does not multiply, so a frame that is double for
  // its geometry and also 48-bit takes two basic frames, not four.
  if (format == QMX2_FBF_48BIT_RGB) m = 2;

  // The frame counts in the table are all even or zero, so halving loses nothing. An odd count
  // would leave one basic frame unused.
  const uint32_t frames = mem.frames / m;
  // BOARD_ID_TESK keeps its audio four frames below the end, the others one. It gives 32 - 4 = 28,
  // as in the memory table, and 32 / 2 - 4 = 12 when frames are double. The 32 is written out
  // here, so it must be changed along with that board's frame count.
  const int32_t audio =
      board == BOARD_ID_TESK ? static_cast<int32_t>(32 / m) - 4 : static_cast<int32_t>(frames) - 1;
  // With m at 1 this repeats the memory row exactly, so the getters with and without geometry and
  // format agree for ordinary frames. With no frames the last value becomes 0 - 2 = -2.
  return {frames, basicSize * m, audio, static_cast<int32_t>(frames) - 2};
}

// ---------------------------------------------------------------------------
// Video format from a register state

enum class Variant { None, Smpte372, Wide2K };
// A wildcard for the rate column; it must stay a value that no real frame rate has. Only the 625
// row uses it.
constexpr uint32_t kAnyRate = 0xFFFFFFFF;

struct StateRow {
  QMX2Standard standard;
  // Declared as a plain number and not as QMX2FrameRate so that it can also hold kAnyRate.
  uint32_t rate;
  QMX2VideoFormat format;
  // Tells which extra piece of state turns the row's format into the variant one: the SMPTE 372
  // flag, a 2048x1080 geometry, or nothing.
  Variant variant;
  // Read only when the variant condition holds; rows with Variant::None leave it empty because it
  // is never used for them.
  QMX2VideoFormat variantFormat;
};

// The first matching row wins. No standard and rate occur together twice, so the order does not
// matter now, but a row with a fixed rate added for the 625 standard would have to stand above the
// wildcard row to be reached.
constexpr StateRow kStates[] = {
    // clang-format off
    {QMX2_STANDARD_1080, QMX2_FRAMERATE_3000, QMX2_FORMAT_1080i_6000, Variant::Smpte372, QMX2_FORMAT_1080p_6000_B},
    {QMX2_STANDARD_1080, QMX2_FRAMERATE_2997, QMX2_FORMAT_1080i_5994, Variant::Smpte372, QMX2_FORMAT_1080p_5994_B},
    {QMX2_STANDARD_1080, QMX2_FRAMERATE_2500, QMX2_FORMAT_1080i_5000, Variant::Smpte372, QMX2_FORMAT_1080p_5000_B},
    {QMX2_STANDARD_1080, QMX2_FRAMERATE_2400, QMX2_FORMAT_1080psf_2400, Variant::Wide2K, QMX2_FORMAT_1080psf_2K_2400},
    {QMX2_STANDARD_1080, QMX2_FRAMERATE_2398, QMX2_FORMAT_1080psf_2398, Variant::Wide2K, QMX2_FORMAT_1080psf_2K_2398},
    {QMX2_STANDARD_720, QMX2_FRAMERATE_6000, QMX2_FORMAT_720p_6000, Variant::None, {}},
    {QMX2_STANDARD_720, QMX2_FRAMERATE_5994, QMX2_FORMAT_720p_5994, Variant::None, {}},
    {QMX2_STANDARD_720, QMX2_FRAMERATE_2500, QMX2_FORMAT_720p_2500, Variant::None, {}},
    {QMX2_STANDARD_720, QMX2_FRAMERATE_2398, QMX2_FORMAT_720p_2398, Variant::None, {}},
    {QMX2_STANDARD_720, QMX2_FRAMERATE_5000, QMX2_FORMAT_720p_5000, Variant::None, {}},
    {QMX2_STANDARD_525, QMX2_FRAMERATE_2997, QMX2_FORMAT_525_5994, Variant::None, {}},
    {QMX2_STANDARD_525, QMX2_FRAMERATE_2400, QMX2_FORMAT_525_2400, Variant::None, {}},
    {QMX2_STANDARD_525, QMX2_FRAMERATE_2398, QMX2_FORMAT_525_2398, Variant::None, {}},
    {QMX2_STANDARD_625, kAnyRate, QMX2_FORMAT_625_5000, Variant::None, {}},
    {QMX2_STANDARD_1080p, QMX2_FRAMERATE_6000, QMX2_FORMAT_1080p_6000_A, Variant::None, {}},
    {QMX2_STANDARD_1080p, QMX2_FRAMERATE_5994, QMX2_FORMAT_1080p_5994_A, Variant::None, {}},
    {QMX2_STANDARD_1080p, QMX2_FRAMERATE_3000, QMX2_FORMAT_1080p_3000, Variant::None, {}},
    {QMX2_STANDARD_1080p, QMX2_FRAMERATE_2997, QMX2_FORMAT_1080p_2997, Variant::None, {}},
    {QMX2_STANDARD_1080p, QMX2_FRAMERATE_2500, QMX2_FORMAT_1080p_2500, Variant::None, {}},
    {QMX2_STANDARD_1080p, QMX2_FRAMERATE_2400, QMX2_FORMAT_1080p_2400, Variant::Wide2K, QMX2_FORMAT_1080p_2K_2400},
    {QMX2_STANDARD_1080p, QMX2_FRAMERATE_2398, QMX2_FORMAT_1080p_2398, Variant::Wide2K, QMX2_FORMAT_1080p_2K_2398},
    {QMX2_STANDARD_1080p, QMX2_FRAMERATE_5000, QMX2_FORMAT_1080p_5000_A, Variant::None, {}},
    {QMX2_STANDARD_2K, QMX2_FRAMERATE_2400, QMX2_FORMAT_2K_2400, Variant::None, {}},
    {QMX2_STANDARD_2K, QMX2_FRAMERATE_2398, QMX2_FORMAT_2K_2398, Variant::None, {}},
    {QMX2_STANDARD_2K, QMX2_FRAMERATE_1500, QMX2_FORMAT_2K_1500, Variant::None, {}},
    {QMX2_STANDARD_2K, QMX2_FRAMERATE_1498, QMX2_FORMAT_2K_1498, Variant::None, {}},
    // clang-format on
};

// Looks at the standard and rate only; geometry and the SMPTE 372 flag are left to the caller,
// which picks between the two formats of the row. The pointer leads into the static table and is
// never owned by the caller.
const StateRow* FindState(QMX2Standard standard, QMX2FrameRate rate) {
  for (const StateRow& r : kStates)
    if (r.standard == standard && (r.rate == rate || r.rate == kAnyRate)) return &r;
  // No row means that the combination names no format, and both callers turn this into false.
  return nullptr;
}

// ---------------------------------------------------------------------------
// Rate, geometry and standard together

// A set of rates or geometries; bit 63 stands for 63 and every larger value.
struct Small {
  // One word is enough since the listed rates and geometries are all small numbers.
  uint64_t bits;
  // Clamping to 63 keeps the shift below the word's width. A value of 200 reads bit 63, which is
  // set in kAll and in the complement sets and clear in the sets listed with S.
  constexpr bool Has(uint32_t v) const { return (bits >> std::min<uint32_t>(v, 63)) & 1; }
};
// Only the first word of the ValueSet is kept, so a value from 64 up would be dropped without an
// error, and listing 63 would let in every larger value too.
constexpr Small S(std::initializer_list<Range> ranges) { return {Values(ranges).bits[0]}; }
// Lets through every value, including the ones above 63, because bit 63 is set as well.
constexpr Small kAll{~uint64_t{0}};
constexpr Small kNothing{0};

// The two sets are tested independently: each allowed rate goes with each allowed geometry. A pair
// that is valid only in certain combinations cannot be expressed here.
struct Allowed {
  Small rates;
  Small geometries;
};
// Refuses a standard outright, since no rate or geometry can match.
constexpr Allowed kNever{kNothing, kNothing};

// Allowed rates and geometries per standard: 1080, 720, 525, 625, 1080p, 2K,
// and any other standard value.
using FormatRules = std::array<Allowed, 7>;

// Rate 4 only, with geometries 2, 6 and 14. Several rule sets below share this entry, so a change
// here reaches all of them.
constexpr Allowed kSD525{S({4}), S({2, 6, 14})};
// The 625 counterpart: rate 5 with geometries 3, 7 and 15.
constexpr Allowed kSD625{S({5}), S({3, 7, 15})};
// A complement, so it admits everything but these four, including values above 63. Geometries 14
// and 15, which the two SD entries list, are also let through.
constexpr Small kNotSDGeometries{~S({2, 3, 6, 7}).bits};

// The entries are positional: only places 2 and 3, the 525 and 625 standards, are open.
constexpr FormatRules kSDRules = {kNever, kNever, kSD525, kSD625, kNever, kNever, kNever};
// clang-format off
constexpr FormatRules kHDRules = {
    Allowed{kAll, kNotSDGeometries}, Allowed{S({1, 2}), kNotSDGeometries}, kNever, kNever,
    Allowed{kAll, kNotSDGeometries}, Allowed{kAll, kNotSDGeometries}, Allowed{kAll, kNotSDGeometries}};
// For 1080 the rates 3 to 7 go with geometry 0 alone, and each other open standard likewise has a
// single geometry. The 1080p entry is closed, so a progressive 1080 state is refused on this
// board.
constexpr FormatRules kTavi2Rules = {
    Allowed{S({{3, 7}}), S({0})}, Allowed{S({1, 2, 8}), S({1})}, Allowed{S({4}), S({2})},
    Allowed{S({5}), S({3})}, kNever, kNever, kNever};
// Four single values. The 10 and 13 are not the ends of a range, so 11 and 12 stay refused.
constexpr Small kHSGeometries = S({0, 8, 10, 13});
// The same set serves 1080 and 1080p, and the SD entries are the shared ones. 2K and unknown
// standards are refused.
constexpr FormatRules kHSRules = {
    Allowed{S({{3, 7}}), kHSGeometries}, Allowed{S({1, 2, 8}), S({1, 9})}, kSD525, kSD625,
    Allowed{S({{3, 7}}), kHSGeometries}, kNever, kNever};
// Differs from the set above in accepting rate 7 for 720 and for 525 as well, and in limiting both
// 1080 entries to geometries 0 and 8. The 525 entry is therefore written out instead of using
// kSD525.
constexpr FormatRules kVellRules = {
    Allowed{S({{3, 7}}), S({0, 8})}, Allowed{S({1, 2, 7, 8}), S({1, 9})},
    Allowed{S({4, 7}), S({2, 6, 14})}, kSD625,
    Allowed{S({{3, 7}}), S({0, 8})}, kNever, kNever};
// Compared with kHSRules, 720 also takes the rates 5 and 7, and 1080p takes all rates from 1 to 8.
constexpr FormatRules kZazRules = {
    Allowed{S({{3, 7}}), kHSGeometries}, Allowed{S({1, 2, 5, 7, 8}), S({1, 9})}, kSD525, kSD625,
    Allowed{S({{1, 8}}), kHSGeometries}, kNever, kNever};
// clang-format on
constexpr Allowed kAnything{kAll, kAll};
// The only restriction is on 1080p, which refuses the rates 1, 2 and 8. Everything else passes,
// whether or not the rate suits the standard, so a true answer here does not mean that FindState
// has a row for the state.
constexpr FormatRules kTavi3Rules = {
    kAnything, kAnything, kAnything, kAnything, Allowed{Small{~S({1, 2, 8}).bits}, kAll},
    kAnything, kAnything};

// Ties a set of boards to the rules they share, so that boards with equal abilities need only one
// rule table.
struct FormatGroup {
  BoardSet boards;
  // Points to one of the constexpr rule tables above, which last for the whole program, so it is
  // neither null nor owned.
  const FormatRules* rules;
};

// No board stands in two groups, so the order is free. BOARD_ID_HDQMX, BOARD_ID_TAVI_HD2 and
// BOARD_ID_TESK are in none and are refused every format; BOARD_ID_RZ1 is absent because it has a
// function of its own. All the sets come from Only, so unlisted identifiers match none.
constexpr FormatGroup kFormatGroups[] = {
    // clang-format off
    {Only({BOARD_ID_TAVI_SD, BOARD_ID_TAVI_SD_MM, BOARD_ID_TAVI_SD22_MM, BOARD_ID_OEM_SD,
           BOARD_ID_TAVI_SD22, BOARD_ID_TAVILS}),
     &kSDRules},
    {Only({BOARD_ID_TAVI_HD_MM, BOARD_ID_TAVIR_MM, BOARD_ID_TAVI_HD, BOARD_ID_OEM_HD, BOARD_ID_TAVIR,
           BOARD_ID_TAVI_HD22, BOARD_ID_HDQMX2, BOARD_ID_TAVI_HD22_MM, BOARD_ID_HDQMX2_MM,
           BOARD_ID_PYRAX, BOARD_ID_PYRAX2}),
     &kHDRules},
    {Only({BOARD_ID_TAVI2}), &kTavi2Rules},
    {Only({BOARD_ID_TAVIHS, BOARD_ID_TAVIHS2, BOARD_ID_TAVILH, BOARD_ID_MARLO1, BOARD_ID_RUROVARUV}),
     &kHSRules},
    {Only({BOARD_ID_VELL}), &kVellRules},
    {Only({BOARD_ID_ZAZ, BOARD_ID_MARLO22}), &kZazRules},
    {Only({BOARD_ID_TAVI3, BOARD_ID_TAVIX}), &kTavi3Rules},
    // clang-format on
};

// The RZ1 runs exactly the formats of its video-format set that a plain
// register state can name.
bool RZ1CanDoFormat(QMX2FrameRate rate, QMX2FrameGeometry geometry, QMX2Standard standard) {
  // The state table alone would not stop these rates, because its 625 row matches whatever the
  // rate is.
  if (rate >= 9 && rate <= 14) return false;
  // FindState never sees the geometry, so this is the only test of it. It rules out 6 to 13 but
  // does not check that the remaining geometries suit the standard.
  if (geometry >= 6 && geometry <= 13) return false;
  // The same values as the video formats of BOARD_ID_RZ1 in kAccept. The two lists are separate
  // and have to be changed together.
  static constexpr ValueSet kRZ1Formats = Values({{1, 7}, 17, 32, 33});
  const StateRow* row = FindState(standard, rate);
  // Tests the row's plain format and never its variant. A state without a row is refused before
  // the pointer is used.
  return row && kRZ1Formats.Has(row->format);
}

// ---------------------------------------------------------------------------
// Analog digitiser and keyer modes

bool AnyMode(uint32_t) { return true; }
// The mode is unsigned, so one comparison covers the whole range from 0 to 11.
bool ADCModes0To11(uint32_t mode) { return mode <= 11; }
// Accepts the second half of each group of four up to 11: 2 and 3, 6 and 7, 10 and 11. Anything
// larger is refused.
bool HueModes(uint32_t mode) {
  static constexpr ValueSet kModes = Values({2, 3, 6, 7, 10, 11});
  return kModes.Has(mode);
}

}  // namespace

// ---------------------------------------------------------------------------
// Yes/no features: the boards that answer true.

#define QMX2_BOARD_FEATURE(function, ...)         \
  bool function(QMX2BoardID board) {              \
    static constexpr BoardSet kSet = __VA_ARGS__; \
    return Contains(kSet, board);                 \
  }

// Each use expands to a function whose set is computed at compile time, so a call costs only the
// search in kKnownBoards and a bit test. For an unlisted identifier the features written with Only
// answer false, but PIO, video processing, RP188, audio and six-channel audio, written with
// AllExcept, answer true.
QMX2_BOARD_FEATURE(QMX2BoardIsDirectAddressable,
                   Only({BOARD_ID_TAVI_SD,   BOARD_ID_TAVI_HD,   BOARD_ID_OEM_SD,
                         BOARD_ID_OEM_HD,    BOARD_ID_TAVIR,     BOARD_ID_TAVI_HD22,
                         BOARD_ID_TAVI_SD22, BOARD_ID_HDQMX2,    BOARD_ID_TAVI2,
                         BOARD_ID_TAVIHS,    BOARD_ID_TAVIHS2,   BOARD_ID_TAVILS,
                         BOARD_ID_TAVILH,    BOARD_ID_TAVI3,     BOARD_ID_TAVIX,
                         BOARD_ID_PYRAX,     BOARD_ID_PYRAX2,    BOARD_ID_MARLO1,
                         BOARD_ID_ZAZ,       BOARD_ID_RUROVARUV, BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoPIO, AllExcept({BOARD_ID_TAVI2, BOARD_ID_RZ1, BOARD_ID_VELL}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoQREZ, Only({BOARD_ID_TAVILH}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoDVCProHD, Only({BOARD_ID_TAVIR_MM, BOARD_ID_TAVIR, BOARD_ID_TAVI2,
                                                 BOARD_ID_TAVILH, BOARD_ID_TAVI3, BOARD_ID_TAVIX,
                                                 BOARD_ID_VELL, BOARD_ID_ZAZ, BOARD_ID_RUROVARUV}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoHDV,
                   Only({BOARD_ID_TAVI2, BOARD_ID_TAVILH, BOARD_ID_TAVI3, BOARD_ID_TAVIX,
                         BOARD_ID_VELL, BOARD_ID_ZAZ, BOARD_ID_RUROVARUV}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoProRes, Only({BOARD_ID_VELL, BOARD_ID_TESK}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoQuarterExpand,
                   Only({BOARD_ID_TAVI2, BOARD_ID_TAVILH, BOARD_ID_TAVI3, BOARD_ID_TAVIX,
                         BOARD_ID_VELL, BOARD_ID_ZAZ, BOARD_ID_RUROVARUV}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoVideoProcessing,
                   AllExcept({BOARD_ID_TAVI2, BOARD_ID_TAVILS, BOARD_ID_TAVIX, BOARD_ID_RZ1,
                              BOARD_ID_VELL, BOARD_ID_MARLO1, BOARD_ID_RUROVARUV}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoDualLink,
                   Only({BOARD_ID_TAVI_HD22, BOARD_ID_TAVI_HD22_MM, BOARD_ID_TAVI2, BOARD_ID_TAVI3,
                         BOARD_ID_TAVIX, BOARD_ID_RZ1, BOARD_ID_PYRAX, BOARD_ID_PYRAX2}))
// clang-format off
QMX2_BOARD_FEATURE(QMX2BoardCanDoColorCorrection,
                   Only({BOARD_ID_TAVI_HD_MM, BOARD_ID_TAVIR_MM, BOARD_ID_TAVI_HD, BOARD_ID_TAVI_HD2,
                         BOARD_ID_OEM_HD, BOARD_ID_TAVIR, BOARD_ID_TAVI_HD22, BOARD_ID_TAVI_HD22_MM,
                         BOARD_ID_TAVI2, BOARD_ID_TAVILH, BOARD_ID_TAVI3, BOARD_ID_TAVIX,
                         BOARD_ID_RZ1, BOARD_ID_PYRAX, BOARD_ID_PYRAX2, BOARD_ID_ZAZ}))
// clang-format on
QMX2_BOARD_FEATURE(QMX2BoardCanDoProgrammableCSC,
                   Only({BOARD_ID_TAVI2, BOARD_ID_TAVI3, BOARD_ID_TAVIX, BOARD_ID_PYRAX,
                         BOARD_ID_PYRAX2, BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoRP188, AllExcept({BOARD_ID_TAVILS}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoRGBPlusAlphaOut,
                   Only({BOARD_ID_TAVI_SD22_MM, BOARD_ID_TAVI_HD22, BOARD_ID_TAVI_SD22,
                         BOARD_ID_HDQMX2, BOARD_ID_TAVI_HD22_MM, BOARD_ID_HDQMX2_MM, BOARD_ID_TAVI2,
                         BOARD_ID_TAVILH, BOARD_ID_TAVI3, BOARD_ID_TAVIX, BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoSDVideo,
                   Only({BOARD_ID_TAVI_SD, BOARD_ID_TAVI_SD_MM, BOARD_ID_TAVI_SD22_MM,
                         BOARD_ID_OEM_SD, BOARD_ID_TAVI_SD22, BOARD_ID_TAVI2, BOARD_ID_TAVIHS,
                         BOARD_ID_TAVIHS2, BOARD_ID_TAVILS, BOARD_ID_TAVILH, BOARD_ID_TAVI3,
                         BOARD_ID_TAVIX, BOARD_ID_RZ1, BOARD_ID_VELL, BOARD_ID_TESK,
                         BOARD_ID_MARLO1, BOARD_ID_ZAZ, BOARD_ID_RUROVARUV, BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(
    QMX2BoardCanDoHDVideo,
    Only({BOARD_ID_HDQMX,     BOARD_ID_TAVI_HD_MM,   BOARD_ID_TAVIR_MM,  BOARD_ID_TAVI_HD,
          BOARD_ID_TAVI_HD2,  BOARD_ID_OEM_HD,       BOARD_ID_TAVIR,     BOARD_ID_TAVI_HD22,
          BOARD_ID_HDQMX2,    BOARD_ID_TAVI_HD22_MM, BOARD_ID_HDQMX2_MM, BOARD_ID_TAVI2,
          BOARD_ID_TAVIHS,    BOARD_ID_TAVIHS2,      BOARD_ID_TAVILH,    BOARD_ID_TAVI3,
          BOARD_ID_TAVIX,     BOARD_ID_RZ1,          BOARD_ID_PYRAX,     BOARD_ID_PYRAX2,
          BOARD_ID_VELL,      BOARD_ID_TESK,         BOARD_ID_MARLO1,    BOARD_ID_ZAZ,
          BOARD_ID_RUROVARUV, BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(QMX2BoardCanDo2KVideo, Only({BOARD_ID_TAVI_HD22, BOARD_ID_TAVI_HD22_MM,
                                                BOARD_ID_TAVI3, BOARD_ID_TAVIX}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoAudio, AllExcept({BOARD_ID_TAVI_SD22_MM, BOARD_ID_TAVI_SD22,
                                                   BOARD_ID_HDQMX2, BOARD_ID_HDQMX2_MM}))
QMX2_BOARD_FEATURE(
    QMX2BoardCanDoAESAudioIn,
    Only({BOARD_ID_TAVI_SD, BOARD_ID_TAVI_HD_MM,   BOARD_ID_TAVIR_MM,  BOARD_ID_TAVI_SD_MM,
          BOARD_ID_TAVI_HD, BOARD_ID_TAVI_SD22_MM, BOARD_ID_OEM_SD,    BOARD_ID_OEM_HD,
          BOARD_ID_TAVIR,   BOARD_ID_TAVI_HD22,    BOARD_ID_TAVI_SD22, BOARD_ID_TAVI_HD22_MM,
          BOARD_ID_TAVI2,   BOARD_ID_TAVIHS,       BOARD_ID_TAVIHS2,   BOARD_ID_TAVILS,
          BOARD_ID_TAVILH,  BOARD_ID_TAVI3,        BOARD_ID_TAVIX,     BOARD_ID_RZ1,
          BOARD_ID_VELL,    BOARD_ID_ZAZ,          BOARD_ID_RUROVARUV}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoProAudio, Only({BOARD_ID_PYRAX2}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoAnalogAudio,
                   Only({BOARD_ID_TAVILS, BOARD_ID_TAVILH, BOARD_ID_TAVIX, BOARD_ID_RZ1,
                         BOARD_ID_VELL, BOARD_ID_ZAZ, BOARD_ID_RUROVARUV}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoAnalogVideoIn,
                   Only({BOARD_ID_TAVILS, BOARD_ID_TAVILH, BOARD_ID_TAVIX, BOARD_ID_RZ1,
                         BOARD_ID_VELL, BOARD_ID_TESK, BOARD_ID_ZAZ}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoAnalogVideoOut,
                   Only({BOARD_ID_TAVI2, BOARD_ID_TAVILS, BOARD_ID_TAVILH, BOARD_ID_TAVI3,
                         BOARD_ID_TAVIX, BOARD_ID_RZ1, BOARD_ID_VELL, BOARD_ID_ZAZ,
                         BOARD_ID_RUROVARUV}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoAudio96K,
                   Only({BOARD_ID_TAVI3, BOARD_ID_RZ1, BOARD_ID_PYRAX, BOARD_ID_PYRAX2,
                         BOARD_ID_VELL, BOARD_ID_ZAZ, BOARD_ID_RUROVARUV}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoAudio2Channels, Only({BOARD_ID_TAVILS, BOARD_ID_TAVILH}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoAudio6Channels,
                   AllExcept({BOARD_ID_TAVI_SD22_MM, BOARD_ID_TAVI_SD22, BOARD_ID_HDQMX2,
                              BOARD_ID_HDQMX2_MM, BOARD_ID_TAVI3, BOARD_ID_TAVIX, BOARD_ID_RZ1,
                              BOARD_ID_MARLO1, BOARD_ID_ZAZ, BOARD_ID_RUROVARUV, BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoAudio8Channels,
                   Only({BOARD_ID_TAVI_HD22, BOARD_ID_TAVI_HD22_MM, BOARD_ID_TAVI2, BOARD_ID_TAVILS,
                         BOARD_ID_TAVILH, BOARD_ID_TAVI3, BOARD_ID_TAVIX, BOARD_ID_RZ1,
                         BOARD_ID_VELL, BOARD_ID_MARLO1, BOARD_ID_ZAZ, BOARD_ID_RUROVARUV,
                         BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoBreakoutBox, Only({BOARD_ID_TAVI2, BOARD_ID_TAVILS,
                                                    BOARD_ID_TAVILH, BOARD_ID_TAVI3, BOARD_ID_ZAZ}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoIsoConvert, Only({BOARD_ID_TAVI2, BOARD_ID_TAVI3, BOARD_ID_RZ1,
                                                   BOARD_ID_VELL, BOARD_ID_ZAZ}))
QMX2_BOARD_FEATURE(QMX2BoardCanDo3G, Only({BOARD_ID_ZAZ, BOARD_ID_RUROVARUV, BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoLTCIn, Only({BOARD_ID_VELL, BOARD_ID_TESK, BOARD_ID_MARLO1,
                                              BOARD_ID_ZAZ, BOARD_ID_RUROVARUV, BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoLTCOut, Only({BOARD_ID_VELL, BOARD_ID_TESK, BOARD_ID_RUROVARUV}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoLTCInOnRefPort, Only({BOARD_ID_ZAZ, BOARD_ID_RUROVARUV}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoStereoOut, Only({BOARD_ID_TAVI3}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoAudio2, Only({BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoMixer2, Only({BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoUART2, Only({BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoLTC2In, Only({BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoLTC2Out, Only({BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(QMX2BoardHasColorSpaceConverterOnChannel2,
                   Only({BOARD_ID_TAVI_SD22_MM, BOARD_ID_TAVI_HD22, BOARD_ID_TAVI_SD22,
                         BOARD_ID_TAVI_HD22_MM, BOARD_ID_TAVI3, BOARD_ID_TAVIX, BOARD_ID_RZ1,
                         BOARD_ID_ZAZ, BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoProcAmp, Only({BOARD_ID_TAVILS, BOARD_ID_TAVILH, BOARD_ID_RZ1}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoDSKOpacity, Only({BOARD_ID_TAVI3, BOARD_ID_ZAZ}))
QMX2_BOARD_FEATURE(QMX2BoardNeedsRoutingSetup,
                   Only({BOARD_ID_TAVI2, BOARD_ID_TAVI3, BOARD_ID_RZ1, BOARD_ID_PYRAX,
                         BOARD_ID_PYRAX2, BOARD_ID_VELL, BOARD_ID_MARLO1, BOARD_ID_ZAZ,
                         BOARD_ID_RUROVARUV, BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(QMX2BoardCanChangeFrameBufferSize,
                   Only({BOARD_ID_TAVIHS, BOARD_ID_TAVIHS2, BOARD_ID_TAVILH, BOARD_ID_TAVI3,
                         BOARD_ID_PYRAX, BOARD_ID_PYRAX2, BOARD_ID_MARLO1, BOARD_ID_ZAZ,
                         BOARD_ID_RUROVARUV, BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoFreezeOutput, Only({BOARD_ID_RZ1}))
QMX2_BOARD_FEATURE(QMX2BoardCanChangeEmbeddedAudioClock,
                   Only({BOARD_ID_TAVI3, BOARD_ID_MARLO1, BOARD_ID_ZAZ, BOARD_ID_RUROVARUV,
                         BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(QMX2BoardHasSPIFlash, Only({BOARD_ID_PYRAX2, BOARD_ID_MARLO1, BOARD_ID_ZAZ,
                                               BOARD_ID_RUROVARUV, BOARD_ID_MARLO22}))
QMX2_BOARD_FEATURE(QMX2BoardCanDoLTC, Only({BOARD_ID_RZ1, BOARD_ID_MARLO1, BOARD_ID_ZAZ,
                                            BOARD_ID_RUROVARUV, BOARD_ID_MARLO22}))

#undef QMX2_BOARD_FEATURE

// ---------------------------------------------------------------------------
// Counts and sizes

uint32_t QMX2BoardGetNumberFrameBuffers(QMX2BoardID b) { return Memory(b).frames; }
// Gives bytes: 8 MiB becomes 8388608. The result is 0 for BOARD_ID_RZ1 and for unlisted boards, so
// callers that divide by it must check first.
uint32_t QMX2BoardGetFrameBufferSize(QMX2BoardID b) { return Memory(b).frameMiB * kMiB; }
uint32_t QMX2BoardGetCh2Offset(QMX2BoardID b) { return Memory(b).ch2OffsetMiB * kMiB; }
// The cast turns the -1 of a board without frame memory into 0xFFFFFFFF. Test for that value, or
// for a frame count of zero, before using the result as an index.
uint32_t QMX2BoardGetAudioFrameBuffer(QMX2BoardID b) {
  return static_cast<uint32_t>(Memory(b).audioFrame);
}
// Works like the getter above, but a board without frames gives 0xFFFFFFFE here, so the two cannot
// be tested against one common value.
uint32_t QMX2BoardGetAudioFrameBuffer2(QMX2BoardID b) {
  return static_cast<uint32_t>(Memory(b).audioFrame2);
}
uint32_t QMX2BoardGetNumberRegisters(QMX2BoardID b) { return Memory(b).registers; }
uint32_t QMX2GetNumDMAEngines(QMX2BoardID b) { return Memory(b).dmaEngines; }

// The limit is 2097151, 21 one bits, for every board but BOARD_ID_RZ1, whose 0 leaves no transfer
// at all. Unlisted boards also get the large value.
uint32_t QMX2BoardGetMaxTransferCount(QMX2BoardID b) { return b == BOARD_ID_RZ1 ? 0 : 0x1FFFFF; }

// Returns a mask with one bit set: bit 16 for the boards in the set, bit 19 for all others,
// including unlisted ones.
uint32_t QMX2BoardGetPingLED(QMX2BoardID b) {
  static constexpr BoardSet kLowLED = Only({BOARD_ID_TAVI2, BOARD_ID_TAVILH, BOARD_ID_TAVI3,
                                            BOARD_ID_RZ1, BOARD_ID_ZAZ, BOARD_ID_RUROVARUV});
  return Contains(kLowLED, b) ? 0x10000 : 0x80000;
}

// The overloads with a geometry and a format go through LayoutFor, so they can differ from the
// short ones. BOARD_ID_PYRAX has 16 frames, but only 8 in the 48-bit RGB format.
uint32_t QMX2BoardGetNumberFrameBuffers(QMX2BoardID b, QMX2FrameGeometry g,
                                        QMX2FrameBufferFormat f) {
  return LayoutFor(b, g, f).frames;
}
// Use it together with the frame count for the same geometry and format; mixing it with the short
// overload's count would overstate the memory when frames are double.
uint32_t QMX2BoardGetFrameBufferSize(QMX2BoardID b, QMX2FrameGeometry g, QMX2FrameBufferFormat f) {
  return LayoutFor(b, g, f).frameSize;
}
// The index counts frames of the size reported for the same arguments, not basic frames. It wraps
// to 0xFFFFFFFF when there are none, and to 0xFFFFFFFC for BOARD_ID_TESK at 2048x1080.
uint32_t QMX2BoardGetAudioFrameBuffer(QMX2BoardID b, QMX2FrameGeometry g, QMX2FrameBufferFormat f) {
  return static_cast<uint32_t>(LayoutFor(b, g, f).audioFrame);
}
uint32_t QMX2BoardGetAudioFrameBuffer2(QMX2BoardID b, QMX2FrameGeometry g,
                                       QMX2FrameBufferFormat f) {
  return static_cast<uint32_t>(LayoutFor(b, g, f).audioFrame2);
}

// This and the getters after it each return one column of the video path row, so an unlisted board
// gets the default row's counts and not an error.
uint32_t QMX2BoardGetNumVideoInputs(QMX2BoardID b) { return VideoPaths(b).sdiIn; }
uint32_t QMX2BoardGetNumVideoOutputs(QMX2BoardID b) { return VideoPaths(b).sdiOut; }
uint32_t QMX2BoardGetNumAnlgVideoInputs(QMX2BoardID b) { return VideoPaths(b).analogIn; }
uint32_t QMX2BoardGetNumAnlgVideoOutputs(QMX2BoardID b) { return VideoPaths(b).analogOut; }
uint32_t QMX2BoardGetNumHDMIVideoInputs(QMX2BoardID b) { return VideoPaths(b).hdmiIn; }
uint32_t QMX2BoardGetNumHDMIVideoOutputs(QMX2BoardID b) { return VideoPaths(b).hdmiOut; }
uint32_t QMX2BoardGetNumReferenceVideoInputs(QMX2BoardID b) { return VideoPaths(b).refIn; }
uint32_t QMX2BoardGetNumFrameStores(QMX2BoardID b) { return VideoPaths(b).frameStores; }
uint32_t QMX2BoardGetNumCSCs(QMX2BoardID b) { return VideoPaths(b).cscs; }
uint32_t QMX2BoardGetNumLUTs(QMX2BoardID b) { return VideoPaths(b).luts; }
uint32_t QMX2BoardGetNumFrameSyncs(QMX2BoardID b) { return VideoPaths(b).frameSyncs; }
uint32_t QMX2BoardGetNumInputConverters(QMX2BoardID b) { return VideoPaths(b).inConverters; }
uint32_t QMX2BoardGetNumOutputConverters(QMX2BoardID b) { return VideoPaths(b).outConverters; }
uint32_t QMX2BoardGetNumUpConverters(QMX2BoardID b) { return VideoPaths(b).upConverters; }
uint32_t QMX2BoardGetNumCrossConverters(QMX2BoardID b) { return VideoPaths(b).crossConverters; }
uint32_t QMX2BoardGetNumDownConverters(QMX2BoardID b) { return VideoPaths(b).downConverters; }
// Zero does not mean that there is no down converter; ask QMX2BoardGetNumDownConverters for that.
uint32_t QMX2BoardGetDownConverterDelay(QMX2BoardID b) { return VideoPaths(b).downConverterDelay; }

uint32_t QMX2BoardGetNumAnalogAudioInputChannels(QMX2BoardID b) { return Audio(b).analogIn; }
uint32_t QMX2BoardGetNumAESAudioInputChannels(QMX2BoardID b) { return Audio(b).aesIn; }
uint32_t QMX2BoardGetNumEmbeddedAudioInputChannels(QMX2BoardID b) { return Audio(b).embeddedIn; }
uint32_t QMX2BoardGetNumHDMIAudioInputChannels(QMX2BoardID b) { return Audio(b).hdmiIn; }
uint32_t QMX2BoardGetNumAnalogAudioOutputChannels(QMX2BoardID b) { return Audio(b).analogOut; }
uint32_t QMX2BoardGetNumAESAudioOutputChannels(QMX2BoardID b) { return Audio(b).aesOut; }
uint32_t QMX2BoardGetNumEmbeddedAudioOutputChannels(QMX2BoardID b) { return Audio(b).embeddedOut; }
uint32_t QMX2BoardGetNumHDMIAudioOutputChannels(QMX2BoardID b) { return Audio(b).hdmiOut; }
// Read from its own column, so it may be above or below the channel counts of the single
// interfaces.
uint32_t QMX2BoardGetMaxAudioChannels(QMX2BoardID b) { return Audio(b).max; }

// ---------------------------------------------------------------------------
// Accepted values

bool QMX2BoardCanDoVideoFormat(QMX2BoardID b, QMX2VideoFormat v) {
  // The enumeration converts to a plain number here. A value that the table does not know, even
  // one above 127, gives false.
  return Accept(b).videoFormats.Has(v);
}
bool QMX2BoardCanDoFrameBufferFormat(QMX2BoardID b, QMX2FrameBufferFormat v) {
  return Accept(b).frameBufferFormats.Has(v);
}
bool QMX2BoardCanDoConversionMode(QMX2BoardID b, QMX2T2ConversionMode v) {
  // Most boards have an empty set here. BOARD_ID_TAVILH, for example, accepts only the modes 0 to
  // 3 and 12.
  return Accept(b).conversionModes.Has(v);
}
bool QMX2BoardCanDoInputSource(QMX2BoardID b, QMX2InputSource v) {
  return Accept(b).inputSources.Has(v);
}
// A board whose set is empty refuses every widget, the one numbered 0 included.
bool QMX2BoardCanDoWidget(QMX2BoardID b, QMX2WidgetID v) { return Accept(b).widgets.Has(v); }

namespace {

// Pairs a board with a test of the mode. A function fits here because some boards accept every
// mode, which a ValueSet limited to 127 could not say.
struct ModeRule {
  QMX2BoardID board;
  bool (*accepts)(uint32_t mode);
};

// The array's length is deduced from the argument, so a rule table can grow without a change here.
// The first rule for the board decides alone, even when it says no.
template <size_t N>
bool AcceptsMode(const ModeRule (&rules)[N], QMX2BoardID board, uint32_t mode) {
  for (const ModeRule& r : rules)
    if (r.board == board) return r.accepts(mode);
  // A board without a rule lacks the adjustment in every mode.
  return false;
}

// Shared by brightness, contrast and saturation. The boards are the same three that
// QMX2BoardCanDoProcAmp lists, and the two have to stay in step.
constexpr ModeRule kProcAmpRules[] = {
    {BOARD_ID_TAVILS, ADCModes0To11}, {BOARD_ID_TAVILH, AnyMode}, {BOARD_ID_RZ1, AnyMode}};
// Hue is narrower than the other adjustments: BOARD_ID_TAVILH, which takes any mode for those, is
// held to the six hue modes here.
constexpr ModeRule kHueRules[] = {
    {BOARD_ID_TAVILS, HueModes}, {BOARD_ID_TAVILH, HueModes}, {BOARD_ID_RZ1, AnyMode}};
// Refuses 3, 4 and 5 only; every larger mode number passes.
bool DSKModesOfLH(uint32_t mode) { return mode < 3 || mode > 5; }
// BOARD_ID_TAVILH is listed here but not in QMX2BoardCanDoDSKOpacity, so accepting a keyer mode
// does not imply opacity control.
constexpr ModeRule kDSKRules[] = {
    {BOARD_ID_TAVILH, DSKModesOfLH}, {BOARD_ID_TAVI3, AnyMode}, {BOARD_ID_ZAZ, AnyMode}};

}  // namespace

bool QMX2BoardCanDoBrightnessAdjustment(QMX2BoardID b, QMX2LSVideoADCMode m) {
  return AcceptsMode(kProcAmpRules, b, m);
}
bool QMX2BoardCanDoContrastAdjustment(QMX2BoardID b, QMX2LSVideoADCMode m) {
  return AcceptsMode(kProcAmpRules, b, m);
}
bool QMX2BoardCanDoSaturationAdjustment(QMX2BoardID b, QMX2LSVideoADCMode m) {
  return AcceptsMode(kProcAmpRules, b, m);
}
// Uses a rule table of its own, so a mode may allow brightness but not hue: mode 0 does so on
// BOARD_ID_TAVILS.
bool QMX2BoardCanDoHueAdjustment(QMX2BoardID b, QMX2LSVideoADCMode m) {
  return AcceptsMode(kHueRules, b, m);
}
bool QMX2BoardCanDoDSKMode(QMX2BoardID b, QMX2DSKMode m) { return AcceptsMode(kDSKRules, b, m); }

// ---------------------------------------------------------------------------
// Formats from register state

bool QMX2BoardGetVideoFormatFromState(QMX2VideoFormat* format, QMX2FrameRate rate,
                                      QMX2FrameGeometry geometry, QMX2Standard standard,
                                      uint32_t smpte372) {
  // A null pointer is refused before anything is written. After this the output is set to unknown
  // first, so a caller that ignores a false result does not go on with an old format.
  if (!format) return false;
  *format = QMX2_FORMAT_UNKNOWN;
  const StateRow* row = FindState(standard, rate);
  if (!row) return false;
  // The flag and the geometry count only on rows that ask for them. Standard 1080 at 30 frames
  // gives 1080i_6000, or 1080p_6000_B when smpte372 is set; at 24 frames the flag is ignored and a
  // 2048x1080 geometry gives 1080psf_2K_2400 instead of 1080psf_2400.
  const bool variant = (row->variant == Variant::Smpte372 && smpte372 != 0) ||
                       (row->variant == Variant::Wide2K && geometry == QMX2_FG_2048x1080);
  *format = variant ? row->variantFormat : row->format;
  return true;
}

// Finds the board's group, picks the rule for the standard and tests the rate and the geometry
// against it. It does not consult the video formats in kAccept, so the two queries are separate
// answers.
bool QMX2BoardCanDoFormat(QMX2BoardID board, QMX2FrameRate rate, QMX2FrameGeometry geometry,
                          QMX2Standard standard) {
  // This board is in no group, so without this line it would be refused every format.
  if (board == BOARD_ID_RZ1) return RZ1CanDoFormat(rate, geometry, standard);
  for (const FormatGroup& group : kFormatGroups) {
    if (!Contains(group.boards, board)) continue;
    // The standard is the index into the rules, so their order must follow the enumeration's
    // values 0 to 5. Anything from 6 up is clamped to the last entry, which keeps the index inside
    // the seven.
    const Allowed& a = (*group.rules)[std::min<uint32_t>(standard, 6)];
    return a.rates.Has(rate) && a.geometries.Has(geometry);
  }
  // Reached by boards that belong to no group and by unlisted identifiers.
  return false;
}
