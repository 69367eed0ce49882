/*
 * Converts time code between frame counts, hour-minute-second-frame labels, text and the words of
 * an RP188 record, and burns it into video frames as glyphs. The setters that take a count, a text
 * or a device rate end in one SetRP188, which normalises the label, formats the text and rebuilds
 * the words from that text; the setter that takes a record decodes its words as they stand. A
 * format of TimecodeFormatUnknown means the one already held in format_. For burn-in, InitBurnIn
 * first renders glyphs for one pixel format and frame size, then BurnTC chooses a glyph sequence
 * and DrawGlyph copies it into the frame.
 */
#include "device/crp188.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// --- bits of the two time-code words ---

inline unsigned Field(uint32_t word, int shift, unsigned mask) { return (word >> shift) & mask; }
// The value is masked before it is merged, so one that is too wide loses its high bits instead of
// spilling into the neighbouring fields: 0x12 under mask 0xF stores 2.
inline void PutField(uint32_t& word, int shift, unsigned mask, unsigned value) {
  word = (word & ~(uint32_t(mask) << shift)) | (uint32_t(value & mask) << shift);
}
inline void PutBit(uint32_t& word, int bit, bool set) { PutField(word, bit, 1, set ? 1 : 0); }
inline bool Bit(uint32_t word, int bit) { return (word >> bit) & 1; }

// Bits0_31
constexpr int kFrameUnits = 0, kFrameTens = 8, kDropBit = 10, kColorBit = 11, kSecUnits = 16,
              kSecTens = 24, kBit27 = 27, kVaricam0Bit = 5, kVaricam1Bit = 4;
// Bits32_63
constexpr int kMinUnits = 0, kMinTens = 8, kBit11 = 11, kHourUnits = 16, kHourTens = 24,
              kBfg1Bit = 26;
// Binary groups 1-8: word (0 Bits0_31, 1 Bits32_63) and shift.
constexpr int kGroupWord[8] = {0, 0, 0, 0, 1, 1, 1, 1};
// The groups fill the nibbles between the time digits. Group 1 covers bits 4 to 7 of the first
// word, so the two varicam bits, 4 and 5, lie inside it and show up in the user bits.
constexpr int kGroupShift[8] = {4, 12, 20, 28, 4, 12, 20, 28};

// A BCD nibble as a digit: 10 to 15 read as 0.
inline unsigned Digit(unsigned nibble) { return nibble < 10 ? nibble : 0; }

// --- formats ---

struct FormatRow {
  unsigned fps;
  // Labels skipped at the start of each minute whose number is not a multiple of ten; 0 means no
  // dropping.
  unsigned dropPerMinute;
};
// Indexed by the value of TimecodeFormat, so the row order must follow the enum.
constexpr FormatRow kFormats[8] = {{30, 0}, {24, 0}, {25, 0}, {30, 0},
                                   {30, 2}, {50, 0}, {60, 0}, {60, 4}};
inline FormatRow RowOf(TimecodeFormat f) { return f < 8 ? kFormats[f] : FormatRow{30, 0}; }
inline bool IsPal(TimecodeFormat f) { return f == TimecodeFormat25 || f == TimecodeFormat50; }
inline bool IsDoubled(TimecodeFormat f) {
  return f == TimecodeFormat50 || f == TimecodeFormat60 || f == TimecodeFormat60Drop;
}
inline bool IsDrop(TimecodeFormat f) {
  return f == TimecodeFormat30Drop || f == TimecodeFormat60Drop;
}

// Frames of the units of drop-frame counting.
struct DropUnits {
  // F is frames in a second, D labels dropped in a minute, M frames in a full minute, m frames in
  // a dropping minute and T frames in ten minutes.
  uint64_t F, D, M, m, T;
};
// Ten minutes hold one full minute and nine dropping ones. At 30 frames with 2 dropped, M is 1800,
// m is 1798 and T is 9 * 1798 + 1800 = 17982.
inline DropUnits UnitsOf(FormatRow r) {
  const uint64_t M = 60 * uint64_t(r.fps), m = M - r.dropPerMinute;
  return {r.fps, r.dropPerMinute, M, m, 9 * m + M};
}

// A day of labels: 1440 minutes, or 144 ten-minute runs when dropping.
inline uint64_t PerDay(FormatRow r) {
  // With 30 frames and 2 dropped this gives 144 * 17982 = 2589408, against 2592000 without
  // dropping.
  return r.dropPerMinute == 0 ? 1440 * 60 * uint64_t(r.fps) : 144 * UnitsOf(r).T;
}

// Reads up to two leading decimal digits at `pos`; missing digits read 0.
unsigned TwoDigits(const std::string& text, size_t pos) {
  unsigned value = 0;
  // The loop stops at the first character that is not a digit, so "7x" reads as 7 and a position
  // past the end of the text as 0.
  for (size_t i = pos; i < pos + 2 && i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + unsigned(text[i] - '0');
  }
  return value;
}

// --- glyphs ---

// Strokes of the digits and the star on the 24 x 18 cell grid, centre lines
// with a half-width of one cell. The digit box spans cells 2-21 and rows
// 2-15, so the centre lines run on x 3-21 and y 3-15.
struct Point {
  double x, y;
};
constexpr double L = 3, R = 21, T = 3, B = 15, Mid = 9, C = 2;  // C: corner chamfer

using Stroke = std::vector<Point>;
using Shape = std::vector<Stroke>;

// Each stroke is a polyline whose neighbouring points are joined. A shape may hold several
// strokes, and a cell is lit when it lies near one of them.
Shape DigitShape(int d) {
  switch (d) {
    // clang-format off
    case 0: return {{{L + C, T}, {R - C, T}, {R, T + C}, {R, B - C}, {R - C, B}, {L + C, B},
                     {L, B - C}, {L, T + C}, {L + C, T}}, {{R - 2, T + 3}, {L + 2, B - 3}}};
    case 1: return {{{12, T}, {12, B}}, {{8, T + 3}, {12, T}}, {{8, B}, {16, B}}};
    case 2: return {{{L, T + C}, {L + C, T}, {R - C, T}, {R, T + C}, {R, Mid - 1}, {L, B},
                     {R, B}}};
    case 3: return {{{L, T + C}, {L + C, T}, {R - C, T}, {R, T + C}, {R, Mid - C}, {R - C, Mid},
                     {R, Mid + C}, {R, B - C}, {R - C, B}, {L + C, B}, {L, B - C}},
                    {{R - C, Mid}, {L + 6, Mid}}};
    case 4: return {{{R - 4, B}, {R - 4, T}, {L, Mid + 2}, {R, Mid + 2}}};
    case 5: return {{{R, T}, {L, T}, {L, Mid}, {R - C, Mid}, {R, Mid + C}, {R, B - C}, {R - C, B},
                     {L + C, B}, {L, B - C}}};
    case 6: return {{{R, T + C}, {R - C, T}, {L + C, T}, {L, T + C}, {L, B - C}, {L + C, B},
                     {R - C, B}, {R, B - C}, {R, Mid + C}, {R - C, Mid}, {L, Mid}}};
    case 7: return {{{L, T}, {R, T}, {10, B}}};
    case 8: return {{{L + C, T}, {R - C, T}, {R, T + C}, {R, Mid - C}, {R - C, Mid}, {L + C, Mid},
                     {L, Mid - C}, {L, T + C}, {L + C, T}},
                    {{L + C, Mid}, {R - C, Mid}, {R, Mid + C}, {R, B - C}, {R - C, B}, {L + C, B},
                     {L, B - C}, {L, Mid + C}, {L + C, Mid}}};
    case 9: return {{{L, B - C}, {L + C, B}, {R - C, B}, {R, B - C}, {R, T + C}, {R - C, T},
                     {L + C, T}, {L, T + C}, {L, Mid - C}, {L + C, Mid}, {R, Mid}}};
    // clang-format on
    default:  // the star
      return {{{7, Mid}, {17, Mid}}, {{9, 5}, {15, 13}}, {{9, 13}, {15, 5}}};
  }
}

double DistanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // A segment of zero length would divide by zero, so it is treated as the single point a.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  // Clamping makes points beyond an end measure to that end point, which gives the strokes round
  // caps.
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

using GlyphCells = std::array<std::array<std::array<uint8_t, 24>, 18>, 15>;

// Each cell's level is its stroke coverage over 4 x 4 sample points, in
// quarters rounded to the three steps.
void RenderShape(const Shape& shape, std::array<std::array<uint8_t, 24>, 18>& cells) {
  for (int row = 0; row < 18; ++row) {
    for (int col = 0; col < 24; ++col) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          // Samples sit at the centres of a 4 x 4 subdivision of the cell, at offsets 0.125,
          // 0.375, 0.625 and 0.875.
          const Point p{col + (sx + 0.5) / 4, row + (sy + 0.5) / 4};
          bool inside = false;
          for (const Stroke& s : shape) {
            for (size_t i = 0; i + 1 < s.size() && !inside; ++i) {
              inside = DistanceToSegment(p, s[i], s[i + 1]) <= 1.0;
            }
          }
          hits += inside;
        }
      }
      // Of 16 samples, up to 2 hits give level 0, 3 to 7 give 1, 8 to 13 give 2, and 14 or more
      // give 3. The results must stay within 0 to 3 because they index the four-entry level
      // tables.
      cells[size_t(row)][size_t(col)] = uint8_t((hits * 3 + 8) / 16);
    }
  }
}

GlyphCells BuildGlyphs() {
  // Zeroing first matters: glyph cells that are not drawn below, such as those of the blank, stay
  // at level 0, the background.
  GlyphCells g{};
  for (int d = 0; d < 10; ++d) RenderShape(DigitShape(d), g[size_t(d)]);
  RenderShape(DigitShape(-1), g[CRP188::kGlyphStar]);
  // These symbols are written as levels directly instead of through strokes, with levels 1 and 2
  // softening their left and right edges.
  const uint8_t dot[6] = {1, 2, 3, 3, 2, 1};
  for (int row : {4, 5, 12, 13}) {
    for (int i = 0; i < 6; ++i) {
      g[CRP188::kGlyphColon][size_t(row)][size_t(9 + i)] = dot[i];
      g[CRP188::kGlyphSemicolon][size_t(row)][size_t(9 + i)] = dot[i];
    }
  }
  const uint8_t tail14[5] = {1, 2, 3, 2, 1}, tail15[4] = {1, 2, 2, 1};
  for (int i = 0; i < 5; ++i) g[CRP188::kGlyphSemicolon][14][size_t(10 + i)] = tail14[i];
  for (int i = 0; i < 4; ++i) g[CRP188::kGlyphSemicolon][15][size_t(11 + i)] = tail15[i];
  for (int row : {8, 9}) {
    for (int col = 4; col <= 19; ++col) {
      g[CRP188::kGlyphDash][size_t(row)][size_t(col)] = (col == 4 || col == 19)   ? 1
                                                        : (col == 5 || col == 18) ? 2
                                                                                  : 3;
    }
  }
  return g;
}

const GlyphCells& Glyphs() {
  // Built on first use and kept for the life of the program; C++ guarantees that a static local is
  // initialised once even when threads race to it.
  static const GlyphCells glyphs = BuildGlyphs();
  return glyphs;
}

// --- burn-in pixel layouts ---

constexpr int kV210Luma[4] = {64, 356, 648, 940};
// This table and its two neighbours translate a glyph level of 0 to 3 into a sample value, from
// black to white.
constexpr uint8_t k2vuyLuma[4] = {16, 76, 134, 192};
constexpr uint8_t kRgbLevel[4] = {0, 85, 170, 255};

bool BurnFormatSupported(QMX2FrameBufferFormat f) {
  return f == QMX2_FBF_10BIT_YCBCR || f == QMX2_FBF_8BIT_YCBCR || f == QMX2_FBF_ARGB ||
         f == QMX2_FBF_ABGR || f == QMX2_FBF_10BIT_DPX;
}

// Bytes of one visible line of `width` pixels.
int64_t LineBytes(QMX2FrameBufferFormat f, int width) {
  // Six pixels share 16 bytes, so a partial group still takes a whole one: 1280 pixels need 214
  // groups, or 3424 bytes.
  if (f == QMX2_FBF_10BIT_YCBCR) return (int64_t(width) + 5) / 6 * 16;
  if (f == QMX2_FBF_8BIT_YCBCR) return int64_t(width) * 2;
  return int64_t(width) * 4;
}

// The CRC-16 table of 0x1021, most significant bit first.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i << 8;
    // Bits shifted above bit 15 stay in the wider variable but are never tested, and the cast
    // below removes them.
    for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    t[i] = uint16_t(crc);
  }
  return t;
}
constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();
static_assert(kCrcTable[1] == 4129);

}  // namespace

// The new byte enters at the low end, and the table is indexed by the high byte that leaves. A
// byte therefore reaches the table two calls later, so the last two bytes fed are still unreduced
// in crc.
void updateCRC16(unsigned short& crc, unsigned char byte) {
  crc = static_cast<unsigned short>(((crc << 8) | byte) ^ kCrcTable[crc >> 8]);
}

// ---------------------------------------------------------------------------

CRP188::CRP188() = default;
CRP188::CRP188(unsigned frameCount, TimecodeFormat format) { SetRP188(frameCount, format); }
CRP188::CRP188(unsigned frames, unsigned seconds, unsigned minutes, unsigned hours,
               TimecodeFormat format) {
  SetRP188(frames, seconds, minutes, hours, format);
}
CRP188::CRP188(const RP188_STRUCT& record, TimecodeFormat format) { SetRP188(record, format); }
CRP188::CRP188(const std::string& text, TimecodeFormat format) { SetRP188(text, format); }
CRP188::~CRP188() = default;

TimecodeFormat CRP188::Resolve(TimecodeFormat format) const {
  return format == TimecodeFormatUnknown ? format_ : format;
}

// The field bit changes places with the format: bit 27 of the second word for 25 and 50 frames,
// bit 27 of the first word otherwise. format_ must be set before either overload is used.
bool CRP188::FieldBit() const {
  return IsPal(format_) ? Bit(record_.Bits32_63, kBit27) : Bit(record_.Bits0_31, kBit27);
}

void CRP188::FieldBit(bool set) {
  PutBit(IsPal(format_) ? record_.Bits32_63 : record_.Bits0_31, kBit27, set);
}

// Normalises the label, then builds the text and the words from it. The record is rebuilt from
// zero, so earlier user bits, the DBB word and a source set by SetSource are lost and have to be
// set again afterwards.
void CRP188::SetRP188(unsigned frames, unsigned seconds, unsigned minutes, unsigned hours,
                      TimecodeFormat format) {
  if (format != TimecodeFormatUnknown) format_ = format;
  const unsigned fps = RowOf(format_).fps;
  // Excess carries upward, so this must run from frames to hours: 75 frames at 30 per second
  // become 2 seconds and 15 frames. Hours wrap at 24 and carry nowhere.
  if (frames >= fps) {
    seconds += frames / fps;
    frames %= fps;
  }
  if (seconds > 59) {
    minutes += seconds / 60;
    seconds %= 60;
  }
  if (minutes > 59) {
    hours += minutes / 60;
    minutes %= 60;
  }
  hours %= 24;
  // Labels that drop-frame counting skips move to the minute's first one.
  if (IsDrop(format_) && seconds == 0 && minutes % 10 != 0) {
    // At 30 frames with dropping, 00:01:00;00 and 00:01:00;01 do not exist and both become
    // 00:01:00;02, while 00:10:00;00 stays.
    const unsigned first = RowOf(format_).dropPerMinute;
    if (frames < first) frames = first;
  }
  frames_ = frames;
  seconds_ = seconds;
  minutes_ = minutes;
  hours_ = hours;
  char text[48];
  std::snprintf(text, sizeof text, IsDrop(format_) ? "%02u:%02u:%02u;%02u" : "%02u:%02u:%02u:%02u",
                hours, minutes, seconds, frames);
  text_ = text;

  // This clears the whole record, so it has to come before the flag and rate bits are written
  // below.
  TextToWords();
  valid_ = true;
  dbbFlag_ = false;
  varicamFrame0Active_ = varicamFrame1Active_ = false;
  PutBit(record_.Bits0_31, kVaricam0Bit, false);
  PutBit(record_.Bits0_31, kVaricam1Bit, false);
  dropFrame_ = IsDrop(format_);
  PutBit(record_.Bits0_31, kDropBit, dropFrame_);
  colorFrame_ = false;
  PutBit(record_.Bits0_31, kColorBit, false);

  // The rate digits of the format in binary groups 4 and 3.
  static constexpr unsigned kRateDigits[8][2] = {{0, 0}, {2, 4}, {2, 5}, {3, 0},
                                                 {3, 0}, {5, 0}, {6, 0}, {6, 0}};
  const unsigned* digits = format_ < 8 ? kRateDigits[format_] : kRateDigits[0];
  // Tens go to group 4 and units to group 3, where VaricamFrameRate reads them back.
  PutField(record_.Bits0_31, 28, 0xF, digits[0]);
  PutField(record_.Bits0_31, 20, 0xF, digits[1]);

  // For the 50 and 60 frame formats the field bit already holds the odd-frame bit from TextToWords
  // and must not be cleared here.
  if (!IsDoubled(format_)) {
    fieldID_ = 0;
    FieldBit(false);
  }
  PutBit(record_.Bits32_63, kBfg1Bit, false);
  // Each branch clears only the two flag positions that its format does not use as the field bit.
  if (IsPal(format_)) {
    PutBit(record_.Bits0_31, kBit27, false);
    PutBit(record_.Bits32_63, kBit11, false);
  } else {
    PutBit(record_.Bits32_63, kBit11, false);
    PutBit(record_.Bits32_63, kBit27, false);
  }
}

// The words from the normal-form text. The 50 and 60 frame formats carry the
// frame number halved in the digits and its odd bit in the field bit.
void CRP188::TextToWords() {
  record_ = {0, 0, 0};
  // Positions refer to the fixed "hh:mm:ss:ff" layout, with separators at 2, 5 and 8.
  auto digit = [this](size_t i) { return i < text_.size() ? unsigned(text_[i] - '0') : 0u; };
  PutField(record_.Bits32_63, kHourTens, 0x3, digit(0));
  PutField(record_.Bits32_63, kHourUnits, 0xF, digit(1));
  PutField(record_.Bits32_63, kMinTens, 0x7, digit(3));
  PutField(record_.Bits32_63, kMinUnits, 0xF, digit(4));
  PutField(record_.Bits0_31, kSecTens, 0x7, digit(6));
  PutField(record_.Bits0_31, kSecUnits, 0xF, digit(7));
  if (!IsDoubled(format_)) {
    PutField(record_.Bits0_31, kFrameTens, 0x3, digit(9));
    PutField(record_.Bits0_31, kFrameUnits, 0xF, digit(10));
    return;
  }
  // The two-bit tens field cannot hold a frame tens digit above 3, hence the halving. Frame 37 at
  // 50 per second is stored as 18 with the field bit set, and the record setter restores 18 * 2 +
  // 1 = 37.
  const unsigned g = 10 * digit(9) + digit(10);
  const unsigned limit = format_ == TimecodeFormat50 ? 50 : 60;
  unsigned half = g / 2;
  bool odd = g % 2;
  if (g >= limit) {
    half = format_ == TimecodeFormat50 ? 24 : 29;
    odd = true;
  }
  PutField(record_.Bits0_31, kFrameTens, 0x3, half / 10);
  PutField(record_.Bits0_31, kFrameUnits, 0xF, half % 10);
  fieldID_ = odd;
  FieldBit(odd);
}

// Both calls get the same format argument, and an unknown one resolves to format_ in each, so the
// label is split and stored under the same counting rule. Counts of a day or more wrap around.
void CRP188::SetRP188(unsigned frameCount, TimecodeFormat format) {
  unsigned h = 0, m = 0, s = 0, f = 0;
  ConvertFrameCount(frameCount, format, h, m, s, f);
  SetRP188(f, s, m, h, format);
}

// Maps a device rate to a counting format. The 1000/1001 rates share the format of their
// whole-number neighbour, and dropping is chosen separately by dropFrame.
void CRP188::SetRP188(unsigned frames, unsigned seconds, unsigned minutes, unsigned hours,
                      QMX2FrameRate rate, bool dropFrame, bool doubledRate) {
  TimecodeFormat format = TimecodeFormat30Drop;
  switch (rate) {
    case QMX2_FRAMERATE_6000:
    case QMX2_FRAMERATE_5994: format = TimecodeFormat60; break;
    case QMX2_FRAMERATE_3000:
    case QMX2_FRAMERATE_2997: format = TimecodeFormat30; break;
    case QMX2_FRAMERATE_2500: format = TimecodeFormat25; break;
    case QMX2_FRAMERATE_2400:
    case QMX2_FRAMERATE_2398: format = TimecodeFormat24; break;
    case QMX2_FRAMERATE_5000: format = TimecodeFormat50; break;
    // A rate without a case keeps the 30 frame drop format set at the start, whatever dropFrame
    // says.
    default: break;
  }
  // Here the rate counts pairs of frames, so 25 selects the 50 frame format and 30 or 29.97 a 60
  // frame one.
  if (doubledRate) {
    if (rate == QMX2_FRAMERATE_3000 || rate == QMX2_FRAMERATE_2997) {
      format = dropFrame ? TimecodeFormat60Drop : TimecodeFormat60;
    } else if (rate == QMX2_FRAMERATE_2500) {
      format = TimecodeFormat50;
    }
  } else if (dropFrame && format == TimecodeFormat30) {
    format = TimecodeFormat30Drop;
  } else if (dropFrame && format == TimecodeFormat60) {
    format = TimecodeFormat60Drop;
  }
  SetRP188(frames, seconds, minutes, hours, format);
}

// Reads digit pairs at fixed positions and ignores the separators, so a semicolon does not select
// dropping; the format does. A short text such as "01:02" leaves seconds and frames at 0.
void CRP188::SetRP188(const std::string& text, TimecodeFormat format) {
  SetRP188(TwoDigits(text, 9), TwoDigits(text, 6), TwoDigits(text, 3), TwoDigits(text, 0), format);
}

// Keeps the record unchanged and decodes the fields from it. Unlike the label setter it neither
// carries nor wraps, so the fields can hold values that no valid label has.
void CRP188::SetRP188(const RP188_STRUCT& record, TimecodeFormat format) {
  if (format != TimecodeFormatUnknown) format_ = format;
  const uint32_t lo = record.Bits0_31, hi = record.Bits32_63;
  // The record's own drop bit decides the separator and dropFrame_, while later frame counting
  // follows format_. The two can differ.
  const bool drop = Bit(lo, kDropBit);
  unsigned frames = 10 * Digit(Field(lo, kFrameTens, 0x3)) + Digit(Field(lo, kFrameUnits, 0xF));
  if (IsDoubled(format_)) {
    const bool odd = format_ == TimecodeFormat50 ? Bit(hi, kBit27) : Bit(lo, kBit27);
    // The digits carry half the frame number: 12 with the field bit set is frame 25.
    frames = frames * 2 + odd;
  }
  frames_ = frames;
  seconds_ = 10 * Digit(Field(lo, kSecTens, 0x7)) + Digit(Field(lo, kSecUnits, 0xF));
  minutes_ = 10 * Digit(Field(hi, kMinTens, 0x7)) + Digit(Field(hi, kMinUnits, 0xF));
  hours_ = 10 * Digit(Field(hi, kHourTens, 0x3)) + Digit(Field(hi, kHourUnits, 0xF));
  char text[48];
  std::snprintf(text, sizeof text, drop ? "%02u:%02u:%02u;%02u" : "%02u:%02u:%02u:%02u", hours_,
                minutes_, seconds_, frames_);
  text_ = text;
  record_ = record;
  valid_ = true;
  dbbFlag_ = Bit(record.DBB, 17);
  dropFrame_ = drop;
  varicamFrame0Active_ = Bit(lo, kVaricam0Bit);
  varicamFrame1Active_ = Bit(lo, kVaricam1Bit);
  colorFrame_ = Bit(lo, kColorBit);
  varicamRate_ = int(10 * Field(lo, 28, 0xF) + Field(lo, 20, 0xF));
  // Bit 27 of both words and bit 11 of the second trade roles between the 25/50 formats and the
  // rest. SetBFGBits uses the same mapping, so the two have to change together.
  if (IsPal(format_)) {
    fieldID_ = Bit(hi, kBit27);
    bfg0_ = Bit(lo, kBit27);
    bfg2_ = Bit(hi, kBit11);
  } else {
    fieldID_ = Bit(lo, kBit27);
    bfg0_ = Bit(hi, kBit11);
    bfg2_ = Bit(hi, kBit27);
  }
  bfg1_ = Bit(hi, kBfg1Bit);
}

// Changes the flag and the record bit alone. The text, the counting and the burnt-in separator
// follow format_ and stay as they were.
void CRP188::SetDropFrame(bool drop) {
  dropFrame_ = drop;
  PutBit(record_.Bits0_31, kDropBit, drop);
}

void CRP188::SetColorFrame(bool colorFrame) {
  colorFrame_ = colorFrame;
  PutBit(record_.Bits0_31, kColorBit, colorFrame);
}

// Any frame other than 0 addresses the second flag. The bits belong to binary group 1, so this
// also changes the user bits.
void CRP188::SetVaricamFrameActive(bool active, unsigned frame) {
  if (frame == 0) {
    varicamFrame0Active_ = active;
    PutBit(record_.Bits0_31, kVaricam0Bit, active);
  } else {
    varicamFrame1Active_ = active;
    PutBit(record_.Bits0_31, kVaricam1Bit, active);
  }
}

// Writes the rate as decimal digits into groups 4 and 3, replacing what the label setter put
// there. A rate without a case writes 00.
void CRP188::SetVaricamRate(QMX2FrameRate rate) {
  unsigned tens = 0, units = 0;
  switch (rate) {
    // clang-format off
    case QMX2_FRAMERATE_6000: case QMX2_FRAMERATE_5994: tens = 6; break;
    case QMX2_FRAMERATE_3000: case QMX2_FRAMERATE_2997: tens = 3; break;
    case QMX2_FRAMERATE_2500: tens = 2; units = 5; break;
    case QMX2_FRAMERATE_2400: case QMX2_FRAMERATE_2398: tens = 2; units = 4; break;
    // clang-format on
    case QMX2_FRAMERATE_5000: tens = 5; break;
    case QMX2_FRAMERATE_1500:
    case QMX2_FRAMERATE_1498:
      tens = 1;
      units = 5;
      break;
    default: break;
  }
  PutField(record_.Bits0_31, 28, 0xF, tens);
  PutField(record_.Bits0_31, 20, 0xF, units);
}

// Any nonzero value sets the bit. In the 50 and 60 frame formats that bit is also the odd-frame
// bit of the record, but the frame number and the text already held are not recomputed.
void CRP188::SetFieldID(unsigned fieldID) {
  fieldID_ = fieldID;
  FieldBit(fieldID != 0);
}

void CRP188::SetBFGBits(bool bgf0, bool bgf1, bool bgf2) {
  bfg0_ = bgf0;
  bfg1_ = bgf1;
  bfg2_ = bgf2;
  PutBit(record_.Bits32_63, kBfg1Bit, bgf1);
  if (IsPal(format_)) {
    PutBit(record_.Bits0_31, kBit27, bgf0);
    PutBit(record_.Bits32_63, kBit11, bgf2);
  } else {
    PutBit(record_.Bits32_63, kBit11, bgf0);
    PutBit(record_.Bits32_63, kBit27, bgf2);
  }
}

void CRP188::SetSource(unsigned char source) { PutField(record_.DBB, 24, 0xFF, source); }

// Drops validity and the rendered glyphs, so InitBurnIn has to run again before BurnTC draws. The
// last time-code fields and format_ keep their values.
void CRP188::Init() {
  valid_ = false;
  burnReady_ = false;
  glyphs_.clear();
  glyphs_.shrink_to_fit();
  burnHeight_ = burnWidth_ = glyphRowBytes_ = glyphRows_ = xOffset_ = yLine_ = 0;
}

// ---------------------------------------------------------------------------

bool CRP188::GetRP188Frms(unsigned& frames) const {
  // Like the getters below, this writes its output even when no time code has been set; the return
  // value tells whether it can be used.
  frames = frames_;
  return valid_;
}
bool CRP188::GetRP188Secs(unsigned& seconds) const {
  seconds = seconds_;
  return valid_;
}
bool CRP188::GetRP188Mins(unsigned& minutes) const {
  minutes = minutes_;
  return valid_;
}
bool CRP188::GetRP188Hrs(unsigned& hours) const {
  hours = hours_;
  return valid_;
}
bool CRP188::GetFrameCount(unsigned& frameCount) const {
  ConvertTimecode(frameCount, format_, hours_, minutes_, seconds_, frames_);
  return valid_;
}
bool CRP188::GetRP188Reg(RP188_STRUCT& record) const {
  record = record_;
  return valid_;
}
bool CRP188::GetRP188Str(std::string& text) const {
  text = text_;
  return valid_;
}
// The pointer refers to the object's own string and must not be used after the time code is set
// again or the object is gone.
const char* CRP188::GetRP188CString() const { return text_.c_str(); }

// The groups and their text are a cache that the setters do not update, so every reader calls this
// first.
void CRP188::RefreshUserBits() {
  for (int g = 0; g < 8; ++g) {
    binaryGroups_[g] =
        Field(kGroupWord[g] ? record_.Bits32_63 : record_.Bits0_31, kGroupShift[g], 0xF);
  }
  // Eight hex digits, three spaces and the terminator fill the buffer exactly. Group 8 comes first
  // and group 1 last.
  char text[12];
  std::snprintf(text, sizeof text, "%X%X %X%X %X%X %X%X", binaryGroups_[7], binaryGroups_[6],
                binaryGroups_[5], binaryGroups_[4], binaryGroups_[3], binaryGroups_[2],
                binaryGroups_[1], binaryGroups_[0]);
  userBitsText_ = text;
}

bool CRP188::GetRP188UserBitsStr(std::string& text) {
  RefreshUserBits();
  text = userBitsText_;
  return valid_;
}

const char* CRP188::GetRP188UserBitsCString() {
  RefreshUserBits();
  return userBitsText_.c_str();
}

// Groups count from 1; a number outside 1 to 8 returns 0, which cannot be told from an empty
// group.
unsigned CRP188::BinaryGroup(unsigned n) {
  RefreshUserBits();
  return (n >= 1 && n <= 8) ? binaryGroups_[n - 1] : 0;
}

// Numbers the sixteen nibbles of both words from the lowest, starting at 1. Even numbers are the
// binary groups: 2 is group 1 and 10 is group 5.
unsigned CRP188::UDW(unsigned n) const {
  if (n >= 1 && n <= 8) return Field(record_.Bits0_31, int(4 * (n - 1)), 0xF);
  if (n >= 9 && n <= 16) return Field(record_.Bits32_63, int(4 * (n - 9)), 0xF);
  return 0;
}

unsigned CRP188::VaricamFrameRate() {
  RefreshUserBits();
  return 10 * binaryGroups_[3] + binaryGroups_[2];
}

// Reads the record instead of fieldID_, so the result is 0 or 1 even if SetFieldID was given a
// larger number.
unsigned CRP188::GetFieldID() const { return FieldBit() ? 1 : 0; }

unsigned char CRP188::GetSource() const { return uint8_t(record_.DBB >> 24); }

// ---------------------------------------------------------------------------

unsigned CRP188::FramesPerSecond(TimecodeFormat format) const { return RowOf(Resolve(format)).fps; }

unsigned CRP188::MaxFramesPerDay(TimecodeFormat format) const {
  return unsigned(PerDay(RowOf(Resolve(format))));
}

bool CRP188::FormatIsDropFrame(TimecodeFormat format) const { return IsDrop(Resolve(format)); }
bool CRP188::FormatIs60_50fps(TimecodeFormat format) const { return IsDoubled(Resolve(format)); }
bool CRP188::FormatIsPAL(TimecodeFormat format) const { return IsPal(Resolve(format)); }

QMX2FrameRate CRP188::DefaultFrameRateForTimecodeFormat(TimecodeFormat format) const {
  switch (Resolve(format)) {
    case TimecodeFormat24: return QMX2_FRAMERATE_2400;
    case TimecodeFormat25: return QMX2_FRAMERATE_2500;
    case TimecodeFormat30:
    case TimecodeFormat30Drop: return QMX2_FRAMERATE_3000;
    case TimecodeFormat50: return QMX2_FRAMERATE_5000;
    case TimecodeFormat60:
    case TimecodeFormat60Drop: return QMX2_FRAMERATE_6000;
    default: return QMX2_FRAMERATE_UNKNOWN;
  }
}

// Turns a label into its position within the day. It does not check ranges, so a label past
// 23:59:59 gives a count past the day, and it returns true in every case.
bool CRP188::ConvertTimecode(unsigned& count, TimecodeFormat format, unsigned hours,
                             unsigned minutes, unsigned seconds, unsigned frames) const {
  const FormatRow row = RowOf(Resolve(format));
  if (row.dropPerMinute == 0) {
    count = unsigned(frames + uint64_t(row.fps) *
                                  (3600 * uint64_t(hours) + 60 * uint64_t(minutes) + seconds));
    return true;
  }
  const DropUnits u = UnitsOf(row);
  const uint64_t tens = minutes % 10;
  // Whole ten-minute runs come first, since each has the same length T.
  uint64_t n = u.T * (6 * uint64_t(hours) + minutes / 10);
  // The first minute of a run is full and the later ones are short, so minute 3 starts at M + 2 *
  // m.
  if (tens > 0) n += u.M + u.m * (tens - 1);
  // In a dropping minute the first second is D frames short, which shifts the later seconds:
  // 00:01:01;00 is 1800 + 30 - 2 = 1828.
  if (seconds > 0) n += tens == 0 ? u.F * seconds : u.F * seconds - u.D;
  if (seconds > 0 || tens == 0) {
    n += frames;
  } else if (frames >= u.D) {
    // Labels start at D in this second, so 00:01:00;02 is frame 1800. A dropped label adds nothing
    // and therefore counts as 1800 too.
    n += frames - u.D;
  }
  count = unsigned(n);
  return true;
}

bool CRP188::ConvertFrameCount(unsigned count, TimecodeFormat format, unsigned& hours,
                               unsigned& minutes, unsigned& seconds, unsigned& frames) const {
  const FormatRow row = RowOf(Resolve(format));
  // Wrapping to one day first keeps the hours below 24.
  uint64_t n = count % PerDay(row);
  if (row.dropPerMinute == 0) {
    const uint64_t F = row.fps;
    hours = unsigned(n / (3600 * F));
    n %= 3600 * F;
    minutes = unsigned(n / (60 * F));
    n %= 60 * F;
    seconds = unsigned(n / F);
    frames = unsigned(n % F);
    return true;
  }
  const DropUnits u = UnitsOf(row);
  hours = unsigned(n / (6 * u.T));
  const uint64_t r = n % (6 * u.T);
  uint64_t mins = 10 * (r / u.T);
  uint64_t o = r % u.T;
  // Past the full first minute the rest splits into short ones. Count 1800 gives minute 1 with 0
  // left over; a run has nine short minutes, so this never reaches the next ten.
  if (o >= u.M) {
    mins += (o - u.M) / u.m + 1;
    o = (o - u.M) % u.m;
  }
  uint64_t secs = 0;
  if (mins % 10 == 0) {
    secs = o / u.F;
    o %= u.F;
  } else if (o >= u.F - u.D) {
    // The first second of a dropping minute holds F - D frames, 28 at 30 per second, so the
    // remainder is padded by D before dividing. A remainder of 28 becomes second 1, frame 0.
    secs = (o + u.D - u.F) / u.F + 1;
    o = (o + u.D - u.F) % u.F;
  }
  // Steps over the dropped labels, so count 1800 comes out as 00:01:00;02.
  if (secs == 0 && mins % 10 != 0) o += u.D;
  minutes = unsigned(mins);
  seconds = unsigned(secs);
  frames = unsigned(o);
  return true;
}

// Moves the held label forward with wrap at midnight and returns the new count. It goes through
// the label setter, which marks the object valid and resets the user bits and flags.
unsigned CRP188::AddFrames(unsigned frames) {
  unsigned count = 0;
  GetFrameCount(count);
  const uint64_t perDay = MaxFramesPerDay();
  // The sum is taken in 64 bits, since a large step could overflow 32 bits before the modulo.
  const unsigned next = unsigned((uint64_t(count) + frames) % perDay);
  SetRP188(next, format_);
  return next;
}

unsigned CRP188::SubtractFrames(unsigned frames) {
  unsigned count = 0;
  GetFrameCount(count);
  const uint64_t perDay = MaxFramesPerDay();
  // Reducing the step to less than a day means that adding one day is enough to avoid going below
  // zero. At 30 frames, 00:00:00:00 minus 1 is 2591999, or 23:59:59:29.
  const uint64_t back = frames % perDay;
  const unsigned next = unsigned(count >= back ? count - back : count + perDay - back);
  SetRP188(next, format_);
  return next;
}

// Compares the label fields. Format, flags and user bits take no part, so the same label in a 24
// and a 30 frame format can be equal.
bool CRP188::operator==(const CRP188& other) const {
  return other.valid_ && frames_ == other.frames_ && seconds_ == other.seconds_ &&
         minutes_ == other.minutes_ && hours_ == other.hours_;
}

// ---------------------------------------------------------------------------

int CRP188::GlyphLevel(int glyph, int row, int column) {
  if (glyph < 0 || glyph >= kGlyphCount || row < 0 || row >= kGlyphCellRows || column < 0 ||
      column >= kGlyphCellColumns) {
    return 0;
  }
  return Glyphs()[size_t(glyph)][size_t(row)][size_t(column)];
}

// Packs one pixel into 10-bit components, three to a 32-bit word. Pixels must be written in order
// from 0, because the cursor moves only when a word is full and pixel % 3 decides where the next
// one starts. Three pixels take 8 bytes.
void CRP188::writeV210Pixel(char** cursor, int pixel, int chroma, int luma) {
  uint32_t word[2];
  std::memcpy(&word[0], *cursor, 4);
  switch (pixel % 3) {
    case 0:
      PutField(word[0], 0, 0x3FF, unsigned(chroma));
      PutField(word[0], 10, 0x3FF, unsigned(luma));
      std::memcpy(*cursor, &word[0], 4);
      break;
    case 1:
      // The middle pixel straddles two words, chroma at the top of the first and luma at the
      // bottom of the second, so both are read and written and 8 bytes must be accessible.
      std::memcpy(&word[1], *cursor + 4, 4);
      PutField(word[0], 20, 0x3FF, unsigned(chroma));
      PutField(word[1], 0, 0x3FF, unsigned(luma));
      std::memcpy(*cursor, word, 8);
      *cursor += 4;
      break;
    default:
      PutField(word[0], 10, 0x3FF, unsigned(chroma));
      PutField(word[0], 20, 0x3FF, unsigned(luma));
      std::memcpy(*cursor, &word[0], 4);
      *cursor += 4;
      break;
  }
}

// Source rows lie packed rowLength bytes apart, while dstStride is the full line pitch of the
// target. A null pointer or an empty row makes it do nothing.
void CRP188::CopyDigit(const char* src, int rowLength, int rowCount, char* dst, int dstStride) {
  if (src == nullptr || dst == nullptr || rowLength <= 0) return;
  for (int row = 0; row < rowCount; ++row) {
    std::memcpy(dst + ptrdiff_t(row) * dstStride, src + ptrdiff_t(row) * rowLength,
                size_t(rowLength));
  }
}

// Renders the glyph set once for a format and size. An unsupported format or an empty size returns
// false and leaves an earlier setup usable.
bool CRP188::InitBurnIn(QMX2FrameBufferFormat format, SIZE size, int percentY) {
  // With the same format and size the glyphs are kept and only the vertical position changes, so
  // calling this for each frame is cheap.
  if (burnReady_ && format == burnFormat_ && size.cy == burnHeight_ && size.cx == burnWidth_) {
    PlaceBurnIn(percentY);
    return true;
  }
  if (!BurnFormatSupported(format) || size.cx <= 0 || size.cy <= 0) return false;

  // Scales the 24 x 18 cells to the frame: 1920 x 1080 gives glyphs of 72 x 108 pixels, 1280 x 720
  // gives 48 x 72, and smaller heights give 24 x 36.
  int hFactor = 1, vFactor = 2;
  if (size.cy > 900) {
    hFactor = size.cx >= 1441 ? 3 : 2;
    vFactor = 6;
  } else if (size.cy > 650) {
    hFactor = 2;
    vFactor = 4;
  }
  const int rows = kGlyphCellRows * vFactor;
  // Bytes of 24 pixels in each layout. At 10-bit YCbCr 24 pixels are a whole number of 16-byte
  // groups, so a glyph ends on a word boundary and the next can follow directly.
  const int rowBytes = format == QMX2_FBF_10BIT_YCBCR  ? 64 * hFactor
                       : format == QMX2_FBF_8BIT_YCBCR ? 48 * hFactor
                                                       : 96 * hFactor;
  // Glyphs lie one after another, each as packed rows, and DrawGlyph computes its offsets from
  // this layout. The zero fill also keeps the two unused top bits of each 10-bit YCbCr word clear.
  std::vector<char> buffer(size_t(kGlyphCount) * size_t(rows) * size_t(rowBytes), 0);

  for (int g = 0; g < kGlyphCount; ++g) {
    for (int row = 0; row < rows; ++row) {
      char* line = buffer.data() + (size_t(g) * rows + size_t(row)) * size_t(rowBytes);
      char* cursor = line;
      const int cellRow = row / vFactor;
      for (int px = 0; px < kGlyphCellColumns * hFactor; ++px) {
        const int level = GlyphLevel(g, cellRow, px / hFactor);
        switch (format) {
          case QMX2_FBF_10BIT_YCBCR: writeV210Pixel(&cursor, px, 512, kV210Luma[level]); break;
          case QMX2_FBF_8BIT_YCBCR:
            line[2 * px] = char(128);
            line[2 * px + 1] = char(k2vuyLuma[level]);
            break;
          case QMX2_FBF_10BIT_DPX: {
            const uint32_t v = uint32_t(kV210Luma[level]);
            // Three equal 10-bit components sit above two empty low bits. The swap stores the word
            // with its most significant byte first on a little-endian host.
            const uint32_t word = __builtin_bswap32((v << 22) | (v << 12) | (v << 2));
            std::memcpy(line + 4 * px, &word, 4);
            break;
          }
          default:  // ARGB and ABGR: alpha 0, then grey
            line[4 * px] = 0;
            line[4 * px + 1] = line[4 * px + 2] = line[4 * px + 3] = char(kRgbLevel[level]);
            break;
        }
      }
    }
  }

  // The members are replaced only once the new buffer is complete.
  glyphs_.swap(buffer);
  burnReady_ = true;
  burnFormat_ = format;
  burnHeight_ = size.cy;
  burnWidth_ = size.cx;
  glyphRows_ = rows;
  glyphRowBytes_ = rowBytes;
  // The width of "hh:mm:ss:ff" is what gets centred; a field marker is a twelfth glyph and hangs
  // over to the right.
  const int64_t eleven = 11 * int64_t(rowBytes);
  if (format == QMX2_FBF_10BIT_YCBCR) {
    // The offset is rounded down to a 16-byte group, because glyph data must start where a
    // six-pixel group starts. For 1280 pixels, (3413 - 1408) / 2 = 1002 becomes 992. A narrow
    // frame gives a negative offset, which DrawGlyph clips.
    xOffset_ = int(((int64_t(size.cx) * 16 / 6 - eleven) / 2) & ~int64_t(15));
  } else {
    const int bytesPerPixel = format == QMX2_FBF_8BIT_YCBCR ? 2 : 4;
    xOffset_ = int((int64_t(size.cx) * bytesPerPixel - eleven) / 2);
  }
  PlaceBurnIn(percentY);
  return true;
}

// The glyph row goes percentY percent down (80 when 0), but never so low
// that it would leave the frame.
void CRP188::PlaceBurnIn(int percentY) {
  // Uses burnHeight_ and glyphRows_, so InitBurnIn has to set both before it calls this.
  int64_t y = percentY != 0 ? int64_t(percentY) * burnHeight_ / 100 : int64_t(burnHeight_) * 8 / 10;
  y = std::min<int64_t>(y, int64_t(burnHeight_) - glyphRows_);
  yLine_ = int(std::max<int64_t>(y, 0));
}

// Copies one glyph to place index of the row. rowBytes is the step from line to line, and
// lineBytes is the limit that a copy must not cross.
void CRP188::DrawGlyph(char* frame, int rowBytes, int lineBytes, int index, int glyph) const {
  if (glyph < 0 || glyph >= kGlyphCount) glyph = kGlyphBlank;
  const int64_t left = int64_t(xOffset_) + int64_t(index) * glyphRowBytes_;
  const int64_t from = std::max<int64_t>(left, 0);
  // The glyph's span is cut to the visible line at both ends, and the source pointer below skips
  // the bytes lost on the left.
  const int64_t to = std::min<int64_t>(left + glyphRowBytes_, lineBytes);
  if (from >= to) return;
  const char* src = glyphs_.data() + size_t(glyph) * size_t(glyphRows_) * size_t(glyphRowBytes_);
  // Limits the height when the frame is shorter than the glyphs.
  const int rows = std::min(glyphRows_, burnHeight_ - yLine_);
  // Whole glyphs go through CopyDigit; one cut by the frame's edge copies
  // only its visible bytes.
  CopyDigit(src + (from - left), int(to - from), rows, frame + int64_t(yLine_) * rowBytes + from,
            rowBytes);
}

// Fails before drawing if InitBurnIn has not succeeded, the frame is null or the stride is not
// positive. Otherwise it draws and returns valid_, so false can also mean that glyphs were drawn
// without a time code being set.
bool CRP188::BurnTC(char* frame, int rowBytes, TimecodeBurnMode mode, int value, bool fieldMarker) {
  if (!burnReady_ || frame == nullptr || rowBytes <= 0) return false;
  // Padding at the end of a line is left untouched, and a stride shorter than the visible line
  // limits the drawing.
  const int lineBytes = int(std::min<int64_t>(rowBytes, LineBytes(burnFormat_, burnWidth_)));
  // Twelve is the longest sequence: eight digits, three separators and the field marker. A mode
  // that pushes more would overrun the array.
  int sequence[12];
  int count = 0;
  auto push = [&](unsigned glyph) { sequence[count++] = glyph > 14 ? kGlyphBlank : int(glyph); };
  auto two = [&](unsigned v) {
    push(v / 10);
    push(v % 10);
  };
  // The semicolon stands only before the last pair, and it depends on format_, not on the drop bit
  // of a record.
  const int lastSeparator = IsDrop(format_) ? kGlyphSemicolon : kGlyphColon;
  auto separator = [&](int i) { push(i < 2 ? kGlyphColon : unsigned(lastSeparator)); };

  switch (mode) {
    case TimecodeBurnTimecode: {
      unsigned frames = frames_;
      // With the marker, a 50 or 60 frame label shows the halved number and a star for odd frames:
      // frame 37 appears as 18 and a star.
      const bool marker = fieldMarker && IsDoubled(format_);
      if (marker) frames /= 2;
      two(hours_);
      separator(0);
      two(minutes_);
      separator(1);
      two(seconds_);
      separator(2);
      two(frames);
      if (marker) push((frames_ & 1) ? kGlyphStar : kGlyphBlank);
      break;
    }
    case TimecodeBurnUserBits:
      // The groups may be stale after a setter, so they are refreshed before being read, highest
      // group first as in the user-bits text.
      RefreshUserBits();
      for (int pair = 0; pair < 4; ++pair) {
        if (pair > 0) separator(pair - 1);
        push(binaryGroups_[7 - 2 * pair]);
        push(binaryGroups_[6 - 2 * pair]);
      }
      break;
    case TimecodeBurnDashes:
      for (int pair = 0; pair < 4; ++pair) {
        if (pair > 0) separator(pair - 1);
        push(kGlyphDash);
        push(kGlyphDash);
      }
      break;
    default: {
      auto digits = [&](uint64_t v, int n) {
        // The scale starts at the highest of n places, so leading zeros are kept: 42 in seven
        // places shows 0000042.
        uint64_t scale = 1;
        for (int i = 1; i < n; ++i) scale *= 10;
        for (; scale > 0; scale /= 10) push(unsigned((v / scale) % 10));
      };
      // INT32_MIN is a marker value, not a number to display.
      if (value == INT32_MIN) {  // the held time code's frame count
        unsigned frameCount = 0;
        GetFrameCount(frameCount);
        push(kGlyphBlank);
        push(kGlyphBlank);
        // Seven places are enough for a day, which has at most 5184000 frames.
        digits(frameCount % 10000000u, 7);
        push(kGlyphBlank);
        push(kGlyphBlank);
      } else {
        const bool negative = value < 0;
        push(negative ? kGlyphDash : kGlyphBlank);
        // Widening before the negation avoids signed overflow, and the modulo keeps the last nine
        // digits. A value of -42 shows a dash, 000000042 and a blank, which again makes eleven
        // glyphs.
        digits(uint64_t(negative ? -int64_t(value) : int64_t(value)) % 1000000000u, 9);
        push(kGlyphBlank);
      }
      break;
    }
  }
  for (int i = 0; i < count; ++i) DrawGlyph(frame, rowBytes, lineBytes, i, sequence[i]);
  return valid_;
}
