/*
 * Turns bytes received from the deck into checked packets and decoded values, and turns times and
 * speeds into bytes for the wire. QMX2ReadDeckPacket does the framing and the checksum; the
 * acknowledgement test and the reply search build on its result. The time code and status
 * functions take a bare pointer without a count, so their callers must supply four or ten bytes.
 * For a jog or shuttle, QMX2DeckStatusText gives no text but sets a flag, and QMX2DeckSpeedText
 * supplies the wording. No state is kept between calls.
 */
#include "cardctl/qmx2_deck_protocol.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Only the first two bytes are compared: the third is their checksum (0x10 + 0x01 = 0x11), so
// checksumOk covers it. The array's size also serves as the length of a lone ACK.
constexpr uint8_t kAck[3] = {0x10, 0x01, 0x11};

// BCD units nibbles to characters: a nibble above 9 reads as '0'.
constexpr char kDigits[20] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
                              '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};

uint32_t Digit(uint8_t nibble) { return static_cast<uint32_t>(kDigits[nibble & 0x0F] - '0'); }

bool IsAck(const QMX2DeckPacket& p) {
  return p.complete && p.checksumOk && p.cmd1 == kAck[0] && p.cmd2 == kAck[1];
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

uint8_t QMX2DeckChecksum(const uint8_t* bytes, size_t count) {
  uint32_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += bytes[i];
  return static_cast<uint8_t>(sum);
}

QMX2DeckPacket QMX2ReadDeckPacket(const uint8_t* bytes, size_t count) {
  QMX2DeckPacket p;
  if (!bytes || count < 1) return p;
  p.cmd1 = bytes[0];
  p.dataBytes = bytes[0] & 0x0F;
  // The 3 counts both command bytes and the checksum; a low nibble of 15 gives the longest packet,
  // 18 bytes.
  p.length = p.dataBytes + 3;
  // A short packet comes back with cmd1, dataBytes and length set but data still null, so callers
  // must test complete first.
  if (count < p.length) return p;
  p.complete = true;
  p.cmd2 = bytes[1];
  p.data = bytes + 2;
  p.checksumOk = QMX2DeckChecksum(bytes, p.length - 1) == bytes[p.length - 1];
  return p;
}

bool QMX2DeckAcknowledged(const uint8_t* bytes, size_t count, size_t expectedLength) {
  if (count != sizeof kAck && count != expectedLength) return false;
  return IsAck(QMX2ReadDeckPacket(bytes, count));
}

bool QMX2FindDeckReply(const uint8_t* bytes, size_t count, uint8_t cmd1, const uint8_t* cmd2s,
                       size_t cmd2Count, QMX2DeckPacket& reply) {
  QMX2DeckPacket p = QMX2ReadDeckPacket(bytes, count);
  // An ACK is complete with length 3, so the subtraction cannot wrap. A lone ACK leaves count 0,
  // which reads as an incomplete packet and fails below.
  if (IsAck(p)) p = QMX2ReadDeckPacket(bytes + p.length, count - p.length);
  if (!p.complete || !p.checksumOk || p.cmd1 != cmd1) return false;
  // data + dataBytes points at the checksum, so one more is the packet's end.
  if (p.data + p.dataBytes + 1 != bytes + count) return false;  // bytes after it
  if (std::find(cmd2s, cmd2s + cmd2Count, p.cmd2) == cmd2s + cmd2Count) return false;
  reply = p;
  return true;
}

// ---- Time code ---------------------------------------------------------------

QMX2DeckTimecode QMX2DecodeDeckTimecode(const uint8_t* t) {
  // The mask drops the flag bits: hours byte 0xE3 with mask 0x3 gives tens 2 and units 3, so 23.
  auto field = [](uint8_t b, uint8_t tensMask) { return ((b >> 4) & tensMask) * 10 + Digit(b); };
  return {field(t[3], 0x3), field(t[2], 0x7), field(t[1], 0x7), field(t[0], 0x3)};
}

void QMX2DeckTimecodeText(const uint8_t* t, char separator, char* text) {
  // Hours, minutes, seconds, frames: each a tens digit of 2 or 3 bits and
  // a units digit.
  static constexpr int kField[4] = {3, 2, 1, 0};
  static constexpr uint8_t kTens[4] = {0x3, 0x7, 0x7, 0x3};
  for (int i = 0; i < 4; ++i) {
    const uint8_t b = t[kField[i]];
    text[3 * i] = kDigits[(b >> 4) & kTens[i]];
    text[3 * i + 1] = kDigits[b & 0x0F];
    text[3 * i + 2] = i < 3 ? separator : '\0';
  }
}

bool QMX2ParseTimecodeText(const char* text, uint8_t* out) {
  if (!text || strnlen(text, 11) < 11) return false;
  // Collected here first, so that a bad digit in a late field leaves `out` untouched.
  uint8_t fields[4];
  for (int i = 0; i < 4; ++i) {
    const char tens = text[3 * i], units = text[3 * i + 1];
    if (!IsDigit(tens) || !IsDigit(units)) return false;
    fields[i] = QMX2ToBcd(static_cast<uint32_t>((tens - '0') * 10 + (units - '0')));
  }
  // The text runs hours first, the wire frames first.
  for (int i = 0; i < 4; ++i) out[i] = fields[3 - i];
  return true;
}

uint8_t QMX2ToBcd(uint32_t value) {
  // 59 becomes 0x59. The inner % 10 drops hundreds, so 123 becomes 0x23.
  return static_cast<uint8_t>(((value / 10) % 10) << 4 | (value % 10));
}

uint8_t QMX2DeckSpeedCode(double speed) {
  const double s = std::fabs(speed);
  if (!(s > 0)) return 0;  // still, or no number at all
  // Play speed 1 gives 64.5 and so code 64; ten times play speed gives 96.
  const double code = (std::log10(s) + 2.0) * 32.0 + 0.5;
  // Written as a negation, like the test for a still, so that NaN would take this branch too.
  if (!(code >= 1.0)) return 1;
  // Infinity ends here; converting a value outside the byte's range would be undefined.
  if (code >= 255.0) return 255;
  return static_cast<uint8_t>(code);
}

// ---- Status --------------------------------------------------------------------

void QMX2DecodeDeckStatus(const uint8_t* d, QMX2ControlStatus& status) {
  // Runs of entries, each taking bits `high` down to `low` of one byte.
  struct Run {
    int entry, byte, high, low;
  };
  // The runs follow on without gaps from entry 1 to 59: {5, 1, 5, 0} puts bits 5 to 0 of byte 1
  // into entries 5 to 10, and the next run starts at 11.
  static constexpr Run kRuns[] = {
      {1, 0, 5, 5},  {2, 0, 4, 4},  {3, 0, 0, 0},  {4, 1, 7, 7},  {5, 1, 5, 0},  {11, 2, 7, 0},
      {19, 3, 6, 0}, {26, 4, 7, 6}, {28, 4, 4, 0}, {33, 5, 6, 0}, {40, 6, 6, 0}, {47, 7, 5, 4},
      {49, 7, 2, 2}, {50, 7, 0, 0}, {51, 8, 7, 0}, {59, 9, 7, 7},
  };
  std::memset(&status, 0, sizeof status);
  for (const Run& r : kRuns) {
    for (int bit = r.high, entry = r.entry; bit >= r.low; --bit, ++entry) {
      status.entry[entry] = (d[r.byte] >> bit) & 1;
    }
  }
}

const char* QMX2DeckStatusText(const uint8_t* d, bool& speedRow) {
  struct Row {
    int byte;
    uint8_t bits;      // any of them
    const char* text;  // null: the jog or shuttle row
  };
  // The order is the priority, because the first match wins: with the Stop and Record bits both
  // set, the text is "Stop".
  static constexpr Row kRows[] = {
      // clang-format off
      {0, 0x20, "Tape Out"}, {0, 0x01, "Local"},        {1, 0x20, "Stop"},
      {1, 0x02, "Record"},   {1, 0x01, "Play"},         {1, 0x04, "Fast Forward"},
      {1, 0x08, "Rewind"},   {4, 0x01, "Seeking"},      {2, 0x30, nullptr},
      {1, 0x10, "Eject"},    {2, 0x08, "Variable"},     {2, 0x02, "Still"},
      {2, 0x01, "Cue Up"},   {1, 0x80, "StandBy"},
      // clang-format on
  };
  speedRow = false;
  for (const Row& row : kRows) {
    if (d[row.byte] & row.bits) {
      // Null with speedRow true means jog or shuttle; null with it false means that no row
      // matched.
      speedRow = row.text == nullptr;
      return row.text;
    }
  }
  return nullptr;
}

const char* QMX2DeckSpeedText(double speed, bool reverse, bool answered, bool jog) {
  const char* other = jog ? "Jog" : "Shuttle";
  const double c = std::fabs(speed);
  if (!answered || !std::isfinite(c)) return other;
  if (c > 0.05 && c < 1) {
    if (reverse) return c >= 0.5 ? "Reverse Play 1/2x" : "Reverse Play 1/4x";
    return c >= 0.5 ? "Play 1/2x" : "Play 1/4x";
  }
  // Reached by 0.05 and below, since the slow range above starts just past it.
  if (c < 1) return "Still";
  // Rounded for the play speeds, whole for the fast ones.
  const double bounded = std::min(c, 1e6);
  // 1.5 rounds to "Play 2x", while 4.7 counts as whole 4. 3.6 matches neither kind of row (rounded
  // 4, whole 3) and gets the plain word. The bound of 1e6 keeps both conversions within int.
  const int rounded = static_cast<int>(bounded + 0.5);
  const int whole = static_cast<int>(bounded);
  struct Row {
    bool byRounded;
    int speed;
    const char* forward;
    const char* backward;
  };
  static constexpr Row kRows[] = {
      {true, 1, "Play", "Reverse Play"},
      {true, 2, "Play 2x", "Reverse Play 2x"},
      {true, 3, "Play 3x", "Reverse Play 3x"},
      {false, 4, "Play 4x", "Reverse Play 4x"},
      {false, 8, "Fast Forward 8x", "Rewind 8x"},
      {false, 16, "Fast Forward 16x", "Rewind 16x"},
      {false, 32, "Fast Forward 32x", "Rewind 32x"},
  };
  for (const Row& row : kRows) {
    if ((row.byRounded ? rounded : whole) == row.speed) return reverse ? row.backward : row.forward;
  }
  return other;
}
