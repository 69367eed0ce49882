// The output LUT and the colour-space converter: gamma tables, loading a
// table through the register window, keeping the loaded table and the
// converter's matrix in step with the format and the driver's settings,
// and the converter's custom coefficients.
#include <cmath>

#include "device/qmx2_board_caps.h"
#include "device/qmx2_card.h"

namespace {

constexpr int kLutLevels = 1024;
constexpr int kLutWords = kLutLevels / 2;
// Where the red, green and blue tables start in the register window.
constexpr unsigned kLutTableStarts[] = {512, 1024, 1536};
constexpr unsigned kHostAccessBankMask = 0xC0000000;
constexpr unsigned kHostAccessBankShift = 30;

// Video range: levels 64 to 940.
constexpr double kVideoBlack = 64;
constexpr double kVideoSpan = 875;

// Gamma 1.8 to 2.2 (toward the display when `direction` is non-zero).
double Gamma22(double x, int direction) { return std::pow(x, direction ? 11.0 / 9.0 : 9.0 / 11.0); }

// Gamma 1.8 to the Rec. 709 transfer curve.
double Rec709(double x, int direction) {
  if (direction) {
    const double b = x < 0.081 ? x / 4.5 : std::pow((x + 0.099) / 1.099, 1 / 0.45);
    return std::pow(b, 1 / 1.8);
  }
  const double b = std::pow(x, 1.8);
  return b < 0.018 ? 4.5 * b : 1.099 * std::pow(b, 0.45) - 0.099;
}

bool IsSDFormat(QMX2VideoFormat f) {
  return f >= QMX2_FORMAT_525_5994 && f <= QMX2_FORMAT_525_2400;
}

// A LUT level: rounded half up, then kept to 10 bits.
uint32_t Level(double entry) {
  const double rounded = std::trunc(entry + 0.5);
  if (!(rounded > 0)) return 0;  // NaN too
  return rounded >= 1023 ? 1023u : static_cast<uint32_t>(rounded);
}

// The register of coefficients 2n-1 and 2n (n from 1 to 5).
unsigned CoefficientRegister(QMX2Channel channel, int n) {
  return (channel == QMX2_CHANNEL1 ? 141u : 146u) + static_cast<unsigned>(n);
}

// The coefficients by number, 1 to 10.
uint32_t& Coefficient(ColorSpaceConverterCustomCoefficients& c, int number) {
  uint32_t* const all[] = {&c.Coefficient1, &c.Coefficient2, &c.Coefficient3, &c.Coefficient4,
                           &c.Coefficient5, &c.Coefficient6, &c.Coefficient7, &c.Coefficient8,
                           &c.Coefficient9, &c.Coefficient10};
  return *all[number - 1];
}

// The two coefficient layouts: 11-bit fields at bits 0 and 16, or 13-bit
// fields at bits 0 and 14 with the odd one's bits rotated.
struct CoefficientLayout {
  unsigned oddMask, evenMask, evenShift;
  bool rotateOdd;
};
constexpr CoefficientLayout kLayout11 = {0x7FF, 0x7FF0000, 16, false};
constexpr CoefficientLayout kLayout13 = {0x1FFF, 0x7FFC000, 14, true};

}  // namespace

// ---- Gamma tables and loading -------------------------------------------------------

bool CQMX2Card::GenerateGammaTable(QMX2LutType type, int direction, double* table) {
  if (!table) return false;
  for (int i = 0; i < kLutLevels; ++i) {
    const double x = i / 1023.0;
    switch (type) {
      case QMX2_LUT_GAMMA22: table[i] = Gamma22(x, direction) * 1023; break;
      case QMX2_LUT_REC709: table[i] = Rec709(x, direction) * 1023; break;
      case QMX2_LUT_GAMMA22_VIDEO:
      case QMX2_LUT_REC709_VIDEO:
        if (i <= 64 || i >= 940) {
          table[i] = i;
        } else {
          const double v = (i - kVideoBlack) / kVideoSpan;
          const double y =
              type == QMX2_LUT_GAMMA22_VIDEO ? Gamma22(v, direction) : Rec709(v, direction);
          table[i] = y * kVideoSpan + kVideoBlack;
        }
        break;
      default: table[i] = i; break;
    }
  }
  return true;
}

bool CQMX2Card::DownloadLUTToHW(const double* table, QMX2Channel channel, int bank) {
  if (!table) return false;
  if (!registerWindow_ && !MapRegisters()) return false;
  const unsigned accessBank = channel == QMX2_CHANNEL1 ? bank : bank + 2;
  // Without the bank selected the words would land in whichever table the
  // window shows.
  if (!WriteRegister(RegGlobalControl, accessBank, kHostAccessBankMask, kHostAccessBankShift)) {
    return false;
  }
  for (int k = 0; k < kLutWords; ++k) {
    const uint32_t word = (Level(table[2 * k]) << 6) + (Level(table[2 * k + 1]) << 22);
    for (unsigned start : kLutTableStarts) registerWindow_[start + k] = word;
  }
  return true;
}

bool CQMX2Card::UpdateT2LUTSelect(QMX2VideoFormat format, bool apply) {
  if (!apply || !QMX2BoardCanDoColorCorrection(GetBoardID())) return true;
  unsigned gammaMode = 0, rgbRange = 0, loaded = 0;
  if (!ReadRegister(kRegDriverGammaMode, &gammaMode)) gammaMode = 0;
  if (!ReadRegister(kRegDriverRGBRange, &rgbRange)) rgbRange = 0;
  if (format == QMX2_FORMAT_UNKNOWN) GetVideoFormat(&format);
  if (!ReadRegister(kRegDriverLoadedLutType, &loaded)) loaded = 0;

  const bool videoRange = rgbRange != 0;
  QMX2LutType type;
  switch (gammaMode) {
    case 0: return true;  // the user loads his own tables
    case 1:
      if (IsSDFormat(format)) {
        type = videoRange ? QMX2_LUT_GAMMA22_VIDEO : QMX2_LUT_GAMMA22;
      } else {
        type = videoRange ? QMX2_LUT_REC709_VIDEO : QMX2_LUT_REC709;
      }
      break;
    case 3: type = videoRange ? QMX2_LUT_GAMMA22_VIDEO : QMX2_LUT_GAMMA22; break;
    case 4: type = videoRange ? QMX2_LUT_REC709_VIDEO : QMX2_LUT_REC709; break;
    default: type = QMX2_LUT_LINEAR; break;
  }
  if (type == loaded) return true;

  double table[kLutLevels];
  const bool both = QMX2BoardHasColorSpaceConverterOnChannel2(GetBoardID());
  GenerateGammaTable(type, 0, table);
  bool ok = DownloadLUTToHW(table, QMX2_CHANNEL1, 0);
  if (both) ok &= DownloadLUTToHW(table, QMX2_CHANNEL2, 0);
  GenerateGammaTable(type, 1, table);
  ok &= DownloadLUTToHW(table, QMX2_CHANNEL1, 1);
  if (both) ok &= DownloadLUTToHW(table, QMX2_CHANNEL2, 1);
  // The record says what the card holds: a load that did not go through
  // must be tried again next time.
  if (!ok) return false;
  return WriteRegister(kRegDriverLoadedLutType, type);
}

bool CQMX2Card::UpdateT2ColorSpaceMatrixSelect(QMX2VideoFormat format, bool apply) {
  if (!apply || !QMX2BoardCanDoProgrammableCSC(GetBoardID())) return true;
  unsigned mode = 0, rgbRange = 0;
  if (!ReadRegister(kRegDriverColorMatrixMode, &mode)) mode = 1;
  if (format == QMX2_FORMAT_UNKNOWN) GetVideoFormat(&format);
  QMX2T2ColorSpaceMatrixType matrix;
  switch (mode) {
    case 0: matrix = IsSDFormat(format) ? QMX2_CSC_MATRIX_REC601 : QMX2_CSC_MATRIX_REC709; break;
    case 2: matrix = QMX2_CSC_MATRIX_REC709; break;
    default: matrix = QMX2_CSC_MATRIX_REC601; break;
  }
  const bool ok = SetT2ColorSpaceMatrixSelect(matrix, QMX2_CHANNEL1);
  if (!ReadRegister(kRegDriverRGBRange, &rgbRange)) rgbRange = 0;
  // The driver keeps any non-zero value for the SMPTE range; the bit holds
  // only its truth.
  const bool rangeOk = SetT2ColorSpaceRGBBlackRange(
      rgbRange != 0 ? QMX2_RGB_BLACK_SMPTE : QMX2_RGB_BLACK_FULL, QMX2_CHANNEL1);
  return ok && rangeOk;
}

// ---- Custom coefficients ----------------------------------------------------------------

namespace {

// Writes or reads the five coefficient registers of a channel in one of
// the two layouts; the result is that of the last call.
bool PutCoefficients(CQMX2Card& card, ColorSpaceConverterCustomCoefficients c, QMX2Channel channel,
                     const CoefficientLayout& layout) {
  bool ok = false;
  for (int n = 1; n <= 5; ++n) {
    uint32_t odd = Coefficient(c, 2 * n - 1);
    if (layout.rotateOdd) odd = ((odd & 3) << 11) | (odd >> 2);
    card.WriteRegister(CoefficientRegister(channel, n), odd, layout.oddMask, 0);
    ok = card.WriteRegister(CoefficientRegister(channel, n), Coefficient(c, 2 * n), layout.evenMask,
                            layout.evenShift);
  }
  return ok;
}

bool TakeCoefficients(CQMX2Card& card, ColorSpaceConverterCustomCoefficients* c,
                      QMX2Channel channel, const CoefficientLayout& layout) {
  if (!c) return false;
  bool ok = false;
  for (int n = 1; n <= 5; ++n) {
    unsigned odd = 0, even = 0;
    card.ReadRegister(CoefficientRegister(channel, n), &odd, layout.oddMask, 0);
    if (layout.rotateOdd) odd = ((odd & 0x7FF) << 2) | ((odd >> 11) & 3);
    ok = card.ReadRegister(CoefficientRegister(channel, n), &even, layout.evenMask,
                           layout.evenShift);
    Coefficient(*c, 2 * n - 1) = odd;
    Coefficient(*c, 2 * n) = even;
  }
  return ok;
}

}  // namespace

bool CQMX2Card::SetT2ColorSpaceCustomCoefficients(ColorSpaceConverterCustomCoefficients c,
                                                  QMX2Channel channel) {
  return PutCoefficients(*this, c, channel, kLayout11);
}

bool CQMX2Card::GetT2ColorSpaceCustomCoefficients(ColorSpaceConverterCustomCoefficients* c,
                                                  QMX2Channel channel) {
  return TakeCoefficients(*this, c, channel, kLayout11);
}

bool CQMX2Card::SetT2ColorSpaceCustomCoefficients12Bit(ColorSpaceConverterCustomCoefficients c,
                                                       QMX2Channel channel) {
  return PutCoefficients(*this, c, channel, kLayout13);
}

bool CQMX2Card::GetT2ColorSpaceCustomCoefficients12Bit(ColorSpaceConverterCustomCoefficients* c,
                                                       QMX2Channel channel) {
  return TakeCoefficients(*this, c, channel, kLayout13);
}
