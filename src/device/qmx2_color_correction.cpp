/*
 * Keeps three tables of ten-bit correction levels in host memory and moves them to and from the
 * card. A new setting reaches the output in steps: the setters store gamma, gain and offset,
 * BuildTables computes the host tables, TransferTablesToHardware writes them through the mapped
 * pointers, and PingPongColorCorrectionTable puts the written bank on air.
 * SetupColorCorrectionPointers supplies those pointers and needs an open board.
 */
#include "device/qmx2_color_correction.h"

#include <cmath>

namespace {

constexpr unsigned kHostEntries = 1025;
constexpr unsigned kMaxEntry = 1023;
// A table word holds two entries, the even one in bits 6 to 15 and the odd one in bits 22 to 31.
constexpr unsigned kEvenShift = 6, kOddShift = 22;
constexpr unsigned kEntryMask = 0x3FF;

// Clamped to the ten bits of an entry; NaN counts as 0.
uint16_t Clamp(double v) {
  // The negated test also catches NaN, which v <= 0 would let through to an undefined cast.
  if (!(v > 0)) return 0;
  if (v >= kMaxEntry) return kMaxEntry;
  return static_cast<uint16_t>(v);
}

// Halves go up: 511.5 gives 512.
uint16_t Rounded(double v) { return Clamp(std::trunc(v + 0.5)); }

// Entries 1 and 2 give 0x00800040.
unsigned Word(unsigned even, unsigned odd) {
  return (even & kEntryMask) << kEvenShift | (odd & kEntryMask) << kOddShift;
}

}  // namespace

CQMX2ColorCorrection::CQMX2ColorCorrection() { Defaults(); }

CQMX2ColorCorrection::CQMX2ColorCorrection(unsigned short board, bool displayErrors,
                                           unsigned short boardTypeMask)
    : CQMX2Status(board, displayErrors, boardTypeMask, nullptr) {
  SetupColorCorrectionPointers(true);
  Defaults();
}

CQMX2ColorCorrection::~CQMX2ColorCorrection() = default;

void CQMX2ColorCorrection::Defaults() {
  for (int c = 0; c < 3; ++c) {
    // The new tables are all zero; the neutral settings below do not show in them until
    // BuildTables runs.
    host_[c] = std::make_unique<uint16_t[]>(kHostEntries);
    gamma_[c] = gain_[c] = 1.0;
    offset_[c] = 0.0;
  }
}

bool CQMX2ColorCorrection::SetBoard(unsigned short board) {
  CQMX2Status::SetBoard(board);
  return SetupColorCorrectionPointers(true);
}

bool CQMX2ColorCorrection::SetupColorCorrectionPointers(bool keepOutputBank) {
  // Cleared first, so that a failed setup leaves no pointer from an earlier board.
  for (auto& table : hardware_) table = nullptr;
  if (!BoardOpened()) return false;
  unsigned* tables[3];
  for (int c = 0; c < 3; ++c) {
    if (!GetRegisterBaseAddress(kTableRegisters[c], &tables[c])) return false;
  }
  // Stored only once all three lookups succeed, so the pointers are set together or not at all.
  for (int c = 0; c < 3; ++c) hardware_[c] = tables[c];
  SetColorCorrectionHostAccessBank(channel_ == QMX2_CHANNEL1 ? QMX2_CCHOSTACCESS_CH1BANK1
                                                             : QMX2_CCHOSTACCESS_CH2BANK1);
  if (!keepOutputBank) SetColorCorrectionOutputBank(channel_, 0);
  return true;
}

// ---- Settings and host tables ------------------------------------------------------

template <typename Apply>
void CQMX2ColorCorrection::ForColors(ColorCorrectionColor color, Apply apply) {
  // A colour that is neither a single one nor QMX2_CC_COLOR_ALL changes nothing.
  if (color < 3) {
    apply(color);
  } else if (color == QMX2_CC_COLOR_ALL) {
    for (unsigned c = 0; c < 3; ++c) apply(c);
  }
}

void CQMX2ColorCorrection::SetColorCorrectionValues(ColorCorrectionColor color, double gamma,
                                                    double gain, double offset) {
  ForColors(color, [&](unsigned c) {
    gamma_[c] = gamma;
    gain_[c] = gain;
    offset_[c] = offset;
  });
}

void CQMX2ColorCorrection::SetColorCorrectionGamma(ColorCorrectionColor color, double gamma) {
  ForColors(color, [&](unsigned c) { gamma_[c] = gamma; });
}

void CQMX2ColorCorrection::SetColorCorrectionGain(ColorCorrectionColor color, double gain) {
  ForColors(color, [&](unsigned c) { gain_[c] = gain; });
}

void CQMX2ColorCorrection::SetColorCorrectionOffset(ColorCorrectionColor color, double offset) {
  ForColors(color, [&](unsigned c) { offset_[c] = offset; });
}

void CQMX2ColorCorrection::BuildTables() {
  for (int c = 0; c < 3; ++c) {
    for (unsigned i = 0; i < kHostEntries; ++i) {
      // With gamma 2, gain 1 and offset 0, entry 256 becomes 511.75 and is cut to 511. Entry 1024
      // lies just past full scale and is held to 1023 by the clamp.
      const double x = std::pow(i / 1023.0, 1.0 / gamma_[c]) * 1023.0 * gain_[c] + offset_[c];
      host_[c][i] = Clamp(std::trunc(x));
    }
  }
}

void CQMX2ColorCorrection::SetTables(const double* first, const double* second,
                                     const double* third) {
  const double* in[3] = {first, second, third};
  for (int c = 0; c < 3; ++c) {
    // A null table leaves that colour as it was.
    if (!in[c]) continue;
    for (unsigned i = 0; i < kEntries; ++i) host_[c][i] = Rounded(in[c][i]);
  }
}

void CQMX2ColorCorrection::GetTables(double* first, double* second, double* third) const {
  double* out[3] = {first, second, third};
  for (int c = 0; c < 3; ++c) {
    if (!out[c]) continue;
    for (unsigned i = 0; i < kEntries; ++i) out[c][i] = host_[c][i];
  }
}

// The pointer is to this object's own table and must not be freed by the caller. Without an open
// board the result is null even though the table exists.
uint16_t* CQMX2ColorCorrection::GetTableBaseAddress(ColorCorrectionColor color) const {
  return color < 3 && BoardOpened() ? host_[color].get() : nullptr;
}

unsigned* CQMX2ColorCorrection::GetHWTableBaseAddress(ColorCorrectionColor color) const {
  return color < 3 && BoardOpened() ? hardware_[color] : nullptr;
}

// ---- Tables in words -----------------------------------------------------------------

void CQMX2ColorCorrection::TransferTablesToBuffer(unsigned* buffer) const {
  if (!buffer) return;
  for (int c = 0; c < 3; ++c) {
    for (unsigned k = 0; k < kTableWords; ++k) {
      // The buffer needs room for 1536 words, one colour after another: word 512 holds entries 0
      // and 1 of the second table.
      buffer[c * kTableWords + k] = Word(host_[c][2 * k], host_[c][2 * k + 1]);
    }
  }
}

void CQMX2ColorCorrection::TransferTablesToHardware() {
  // Testing the first pointer is enough, since setup stores all three or none.
  if (!BoardOpened() || !hardware_[0]) return;
  // Exactly 512 words each: the host tables' spare 1025th entry has no
  // place in the card, and a word past the end would be the next table's.
  for (int c = 0; c < 3; ++c) {
    for (unsigned k = 0; k < kTableWords; ++k) {
      hardware_[c][k] = Word(host_[c][2 * k], host_[c][2 * k + 1]);
    }
  }
}

void CQMX2ColorCorrection::SetTablesToHardware(const double* first, const double* second,
                                               const double* third) {
  const double* in[3] = {first, second, third};
  for (int c = 0; c < 3; ++c) {
    if (!in[c] || !hardware_[c]) continue;
    for (unsigned k = 0; k < kTableWords; ++k) {
      // Goes straight to the card; the host tables are not updated, so GetTables still returns the
      // earlier values.
      hardware_[c][k] = Word(Rounded(in[c][2 * k]), Rounded(in[c][2 * k + 1]));
    }
  }
}

void CQMX2ColorCorrection::GetTablesFromHardware(double* first, double* second,
                                                 double* third) const {
  double* out[3] = {first, second, third};
  for (int c = 0; c < 3; ++c) {
    if (!out[c] || !hardware_[c]) continue;
    for (unsigned k = 0; k < kTableWords; ++k) {
      const unsigned word = hardware_[c][k];
      // Undoes Word: 0x00800040 gives 1 and 2, and the bits outside the two entries are ignored.
      out[c][2 * k] = (word >> kEvenShift) & kEntryMask;
      out[c][2 * k + 1] = (word >> kOddShift) & kEntryMask;
    }
  }
}

// ---- Banks -------------------------------------------------------------------------

void CQMX2ColorCorrection::PingPongColorCorrectionTable() {
  if (!BoardOpened()) return;
  QMX2ColorCorrectionHostAccessBank bank;
  if (!GetColorCorrectionHostAccessBank(&bank)) return;
  // The bank the host just wrote goes on air; the host gets the other.
  static constexpr QMX2ColorCorrectionHostAccessBank kNextHostBank[4] = {
      QMX2_CCHOSTACCESS_CH1BANK1, QMX2_CCHOSTACCESS_CH1BANK0, QMX2_CCHOSTACCESS_CH2BANK1,
      QMX2_CCHOSTACCESS_CH2BANK0};
  // Keeps the index inside the four-entry table.
  if (bank > 3) return;
  // The host moves away before the output switches to the bank it wrote. With bank 1, the host
  // goes to channel 1's bank 0 and the output to bank 1, the low bit.
  SetColorCorrectionHostAccessBank(kNextHostBank[bank]);
  SetColorCorrectionOutputBank(channel_, bank & 1);
}

void CQMX2ColorCorrection::SetColorCorrectionEnable(bool enable) {
  if (BoardOpened()) SetColorCorrectionMode(channel_, QMX2ColorCorrectionMode(enable ? 1 : 0));
}
