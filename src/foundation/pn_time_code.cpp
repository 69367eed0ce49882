#include "foundation/pn_time_code.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// How one time scale counts. At 50 and 60 frames per second a label spans
// two picture frames; drop frame exists only where labels run at 30.
struct Counting {
  uint32_t timeScale;
  uint32_t labelsPerSecond;
  uint32_t picturesPerLabel;
  bool dropCapable;
  bool bcdTakesNtsc;  // time rate 1001 accepted by the BCD and to-frame calls
};

constexpr Counting kCountings[] = {
    {15000, 15, 1, false, true}, {24000, 24, 1, false, true},  {25000, 25, 1, false, false},
    {30000, 30, 1, true, true},  {50000, 25, 2, false, false}, {60000, 30, 2, true, true},
};

// Frame-to-text accepts time rate 1001 at every scale; frame-to-BCD and the
// conversions back to a frame number only where an NTSC variant exists.
enum class Use { kToBcd, kToText, kToFrame };

const Counting* FindCounting(PnTimeBase base, Use use) {
  for (const auto& c : kCountings) {
    if (c.timeScale != base.timeScale) continue;
    if (base.timeRate == 1000) return &c;
    if (base.timeRate == 1001 && (use == Use::kToText || c.bcdTakesNtsc)) return &c;
    return nullptr;
  }
  return nullptr;
}

// Drop-frame numbering skips labels 00 and 01 at the start of every minute
// except each tenth: 1798 labels in such a minute, 17982 in ten minutes.
constexpr uint64_t kDropLabelsPer10Min = 17982;
constexpr uint64_t kDropLabelsPerMinute = 1798;

struct Fields {
  uint32_t hours, minutes, seconds, frames;
};

Fields FieldsFromFrame(int32_t frame, const Counting& c, bool drop) {
  uint64_t n = static_cast<uint64_t>(std::llabs(static_cast<long long>(frame)));
  // Picture frames 2k and 2k+1 share label k at 50 and 60 per second.
  n /= c.picturesPerLabel;
  const uint64_t lps = c.labelsPerSecond;
  Fields f{};
  if (drop) {
    const uint64_t tens = n / kDropLabelsPer10Min;
    const uint64_t within = n % kDropLabelsPer10Min;
    n += 18 * tens;
    if (within >= 2) n += 2 * ((within - 2) / kDropLabelsPerMinute);
    f.hours = static_cast<uint32_t>(std::min<uint64_t>(n / (3600 * lps), 24));
    const uint64_t rest = n % (3600 * lps);
    f.minutes = static_cast<uint32_t>(rest / (60 * lps));
    f.seconds = static_cast<uint32_t>(rest % (60 * lps) / lps);
    f.frames = static_cast<uint32_t>(rest % lps);
  } else {
    f.frames = static_cast<uint32_t>(n % lps);
    f.seconds = static_cast<uint32_t>(n / lps % 60);
    f.minutes = static_cast<uint32_t>(n / (60 * lps) % 60);
    f.hours = static_cast<uint32_t>(n / (3600 * lps) % 60);
  }
  // Time code has no label past 23:59:59: later frames stay in hour 23.
  if (f.hours > 23) f.hours = 23;
  return f;
}

int32_t FrameFromFields(const Fields& f, const Counting& c, bool drop) {
  const int64_t per = c.picturesPerLabel;
  const int64_t picturesPerSecond = int64_t{c.labelsPerSecond} * per;
  int64_t n = (int64_t{f.hours} * 3600 + int64_t{f.minutes} * 60 + f.seconds) * picturesPerSecond +
              per * f.frames;
  if (drop) {
    const int64_t totalMinutes = int64_t{f.hours} * 60 + f.minutes;
    n -= 2 * per * (totalMinutes - totalMinutes / 10);
  }
  return static_cast<int32_t>(n);
}

uint32_t PackBcd(const Fields& f) {
  auto byte = [](uint32_t v) { return ((v / 10) % 10) << 4 | (v % 10); };
  return byte(f.hours) | byte(f.minutes) << 8 | byte(f.seconds) << 16 |
         ((f.frames / 10) & 0x3) << 28 | (f.frames % 10) << 24;
}

Fields UnpackBcd(uint32_t bcd) {
  auto byte = [](uint32_t b) { return ((b >> 4) & 0xF) * 10 + (b & 0xF); };
  return {byte(bcd & 0xFF), byte((bcd >> 8) & 0xFF), byte((bcd >> 16) & 0xFF),
          ((bcd >> 28) & 0x3) * 10 + ((bcd >> 24) & 0xF)};
}

// Reads within the text's terminator only: a short text reads as if padded
// with non-digits.
char CharAt(const char* text, size_t i) { return i < strnlen(text, i + 1) ? text[i] : '\0'; }

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The two-character field at pos, read as a decimal number (digits up to
// the first non-digit).
uint32_t ReadTextField(const char* text, size_t pos) {
  uint32_t v = 0;
  for (size_t i = pos; i < pos + 2 && IsDigit(CharAt(text, i)); ++i) v = v * 10 + (text[i] - '0');
  return v;
}

// Character positions of the eight digits in HH:MM:SS:FF.
constexpr size_t kDigitPos[8] = {0, 1, 3, 4, 6, 7, 9, 10};

void WriteText(char* text, bool negative, const Fields& f, char sep) {
  if (negative) *text++ = '-';
  const uint32_t values[4] = {f.hours, f.minutes, f.seconds, f.frames};
  for (int i = 0; i < 4; ++i) {
    *text++ = static_cast<char>('0' + values[i] / 10 % 10);
    *text++ = static_cast<char>('0' + values[i] % 10);
    if (i < 3) *text++ = sep;
  }
  *text = '\0';
}

}  // namespace

PnErr PnTimeCodeUtil::ConvertFrameToSMPTETC(int32_t frame, PnTimeBase base, uint8_t dropFrame,
                                            uint32_t& bcd) {
  bcd = 0;
  const Counting* c = FindCounting(base, Use::kToBcd);
  if (!c) return kPnErrInvalidParameter;
  bcd = PackBcd(FieldsFromFrame(frame, *c, dropFrame && c->dropCapable));
  return kPnErrSuccess;
}

PnErr PnTimeCodeUtil::ConvertSMPTETCToFrame(uint32_t bcd, PnTimeBase base, uint8_t dropFrame,
                                            int32_t& frame) {
  frame = 0;
  const Counting* c = FindCounting(base, Use::kToFrame);
  if (!c) return kPnErrInvalidParameter;
  frame = FrameFromFields(UnpackBcd(bcd), *c, dropFrame && c->dropCapable);
  return kPnErrSuccess;
}

PnErr PnTimeCodeUtil::ConvertFrameToTCText(int32_t frame, PnTimeBase base, uint8_t dropFrame,
                                           char* text) {
  if (!text) return kPnErrInvalidParameter;
  const Counting* c = FindCounting(base, Use::kToText);
  if (!c) {
    WriteText(text, false, Fields{}, ':');
    return kPnErrInvalidParameter;
  }
  const bool drop = dropFrame && c->dropCapable;
  WriteText(text, frame < 0, FieldsFromFrame(frame, *c, drop), drop ? ';' : ':');
  return kPnErrSuccess;
}

PnErr PnTimeCodeUtil::ConvertTCTextToFrame(const char* text, PnTimeBase base, uint8_t dropFrame,
                                           int32_t& frame) {
  frame = 0;
  const Counting* c = FindCounting(base, Use::kToFrame);
  if (!c || !text) return kPnErrInvalidParameter;
  const bool negative = text[0] == '-';
  if (negative) ++text;
  const Fields f{ReadTextField(text, 0), ReadTextField(text, 3), ReadTextField(text, 6),
                 ReadTextField(text, 9)};
  frame = FrameFromFields(f, *c, dropFrame && c->dropCapable);
  if (negative) frame = -frame;
  return kPnErrSuccess;
}

PnErr PnTimeCodeUtil::ConvertSMPTETCToTCText(uint32_t bcd, char* text, PnTimeCodeFormat format) {
  if (!text) return kPnErrInvalidParameter;
  const uint32_t digits[8] = {(bcd >> 4) & 0xF,  bcd & 0xF,         (bcd >> 12) & 0xF,
                              (bcd >> 8) & 0xF,  (bcd >> 20) & 0xF, (bcd >> 16) & 0xF,
                              (bcd >> 28) & 0x3, (bcd >> 24) & 0xF};
  const char sep = format.dropFrame && format.type == kPnTimeCodeType30 ? ';' : ':';
  std::memset(text, sep, 11);
  // A nibble above 9 is no decimal digit; it is shown as 9 so that the text
  // keeps its eleven characters whatever word it is given.
  for (int i = 0; i < 8; ++i)
    text[kDigitPos[i]] = static_cast<char>('0' + (digits[i] > 9 ? 9 : digits[i]));
  text[11] = '\0';
  return kPnErrSuccess;
}

PnErr PnTimeCodeUtil::ConvertTCTextToSMPTETC(const char* text, uint32_t& bcd, PnTimeCodeFormat) {
  bcd = 0;
  if (!text) return kPnErrInvalidParameter;
  uint32_t d[8];
  for (int i = 0; i < 8; ++i) {
    const char ch = CharAt(text, kDigitPos[i]);
    d[i] = IsDigit(ch) ? static_cast<uint32_t>(ch - '0') : 0;
  }
  bcd = d[0] << 4 | d[1] | d[2] << 12 | d[3] << 8 | d[4] << 20 | d[5] << 16 | (d[6] & 0x3) << 28 |
        d[7] << 24;
  return kPnErrSuccess;
}

PnErr PnTimeCodeUtil::ConvertTCText(const char* in, char* out, PnTimeCodeType type,
                                    uint8_t dropFrame) {
  if (!in || !out) return kPnErrInvalidParameter;
  char collected[8];
  int count = 0;
  for (const char* p = in; *p && count < 8; ++p)
    if (IsDigit(*p)) collected[count++] = *p;
  // Right-aligned in HHMMSSFF, missing leading digits read as 0.
  char d[8];
  std::memset(d, '0', 8);
  std::memcpy(d + 8 - count, collected, count);

  if (d[0] >= '2') {
    d[0] = '2';
    if (d[1] > '3') d[1] = '3';
  }
  if (d[2] > '5') d[2] = '5';
  if (d[4] > '5') d[4] = '5';
  if (d[6] >= '2') {
    d[6] = '2';
    if (type == kPnTimeCodeType24 && d[7] > '3') d[7] = '3';
    if (type == kPnTimeCodeType25 && d[7] > '4') d[7] = '4';
  }
  const bool drop = type == kPnTimeCodeType30 && dropFrame;
  // Labels 00 and 01 do not exist at the start of a dropped minute.
  if (drop && d[6] == '0' && d[7] <= '1' && d[3] != '0' && d[4] == '0' && d[5] == '0') d[7] = '2';

  const char sep = drop ? ';' : ':';
  char* o = out;
  if (in[0] == '-') *o++ = '-';
  for (int i = 0; i < 8; ++i) {
    *o++ = d[i];
    if (i == 1 || i == 3 || i == 5) *o++ = sep;
  }
  *o = '\0';
  return kPnErrSuccess;
}

PnErr PnTimeCodeUtil::CompareTCText(const char* a, const char* b, int32_t& result) {
  result = 0;
  if (!a || !b) return kPnErrInvalidParameter;
  for (size_t pos : kDigitPos) {
    const auto ca = static_cast<unsigned char>(CharAt(a, pos));
    const auto cb = static_cast<unsigned char>(CharAt(b, pos));
    if (ca != cb) {
      result = ca > cb ? 1 : 2;
      break;
    }
  }
  return kPnErrSuccess;
}

PnErr PnTimeCodeUtil::ConvertDoubleToScaleAndRate(double framesPerSecond, uint32_t* timeScale,
                                                  uint32_t* timeRate) {
  if (!timeScale || !timeRate) return kPnErrInvalidParameter;
  static constexpr PnTimeBase kStandard[] = {{24000, 1001}, {24000, 1000}, {25000, 1000},
                                             {30000, 1001}, {30000, 1000}, {50000, 1000},
                                             {60000, 1001}, {60000, 1000}};
  const double scaled = std::trunc(framesPerSecond * 1000.0);
  // A rate that no time base can hold (negative, not a number, too large)
  // gives scale 0 rather than an undefined conversion.
  *timeScale = scaled >= 0.0 && scaled < 4294967296.0 ? static_cast<uint32_t>(scaled) : 0;
  *timeRate = 1000;
  for (const auto& s : kStandard) {
    if (std::fabs(double(s.timeScale) / s.timeRate - framesPerSecond) < 1e-4) {
      *timeScale = s.timeScale;
      *timeRate = s.timeRate;
      break;
    }
  }
  return kPnErrSuccess;
}
