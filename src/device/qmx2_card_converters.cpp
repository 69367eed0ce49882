// The up/down/cross converter (register 131) with the FPGA design that runs
// it, the LH model's analog output DAC and the analog input digitiser
// (register 128).
#include <iterator>

#include "device/qmx2_board_caps.h"
#include "device/qmx2_card.h"

namespace {

// What a conversion mode writes, and the design that runs it on the boards
// that switch designs (none: the Tavi 2 has no design for the mode).
struct ConversionRow {
  QMX2Standard in, out;
  unsigned pulldown;
  QMX2BitfileType tavi3, vell, tavi2;
};

constexpr QMX2Standard k1080 = QMX2_STANDARD_1080, k720 = QMX2_STANDARD_720,
                       k525 = QMX2_STANDARD_525, k625 = QMX2_STANDARD_625;
constexpr ConversionRow Down(QMX2Standard in, QMX2Standard out) {
  return {in,
          out,
          0,
          QMX2_BITFILE_TAVI3_DOWNCONVERT,
          QMX2_BITFILE_VELL_DOWNCONVERT,
          QMX2_BITFILE_TAVI2_DOWNCONVERT};
}
constexpr ConversionRow Up(QMX2Standard in, QMX2Standard out) {
  return {in,
          out,
          0,
          QMX2_BITFILE_TAVI3_UPCONVERT,
          QMX2_BITFILE_VELL_UPCONVERT,
          QMX2_BITFILE_TAVI2_UPCONVERT};
}
// Between the HD formats and the film-rate modes: no Tavi 2 design.
// clang-format off
constexpr ConversionRow HdUp{k720, k1080, 0, QMX2_BITFILE_TAVI3_720_TO_1080,
                             QMX2_BITFILE_VELL_720_TO_1080, QMX2_BITFILE_NONE};
constexpr ConversionRow HdDown{k1080, k720, 0, QMX2_BITFILE_TAVI3_1080_TO_720,
                               QMX2_BITFILE_VELL_1080_TO_720, QMX2_BITFILE_NONE};
// clang-format on
constexpr ConversionRow Film(unsigned pulldown) {
  return {k1080,
          k525,
          pulldown,
          QMX2_BITFILE_TAVI3_DOWNCONVERT,
          QMX2_BITFILE_VELL_DOWNCONVERT,
          QMX2_BITFILE_NONE};
}

// By mode, 0-24.
constexpr ConversionRow kConversionModes[] = {
    // clang-format off
    Down(k1080, k525), Down(k1080, k625), Down(k720, k525),  Down(k720, k625),  // 0-3
    Up(k525, k1080),   Up(k525, k720),    Up(k625, k1080),   Up(k625, k720),    // 4-7
    HdUp,              HdUp,              HdUp,                                 // 8-10
    Film(0),           Film(1),           Film(0),           Film(0),           // 11-14
    Film(1),           Film(0),                                                 // 15, 16
    HdDown,            HdDown,            HdDown,            HdDown,            // 17-20
    HdUp,              Up(k525, k1080),                                         // 21, 22
    Down(k525, k525),  Down(k625, k625),                                        // 23, 24 (pass)
    // clang-format on
};
static_assert(std::size(kConversionModes) == QMX2_CONVERSIONMODE_UNKNOWN);

// The LH model's analog output: DAC mode (bits 21-24) and DAC standard
// (bits 13-15) by mode number.
struct DacRow {
  QMX2ZAZVideoDACMode dacMode;
  QMX2Standard standard;
};
constexpr DacRow kDacModes[] = {
    // clang-format off
    // QMX2_DAC_525_RGB to QMX2_DAC_525_COMPOSITE_NTSCJ
    {QMX2_ZAZDAC_RGB, k525},    {QMX2_ZAZDAC_SMPTE, k525},
    {QMX2_ZAZDAC_BETACAM, k525}, {QMX2_ZAZDAC_BETACAM_NTSCJ, k525},
    {QMX2_ZAZDAC_COMPOSITE_NTSC, k525}, {QMX2_ZAZDAC_COMPOSITE_NTSCJ, k525},
    // QMX2_DAC_625_RGB to QMX2_DAC_625_COMPOSITE
    {QMX2_ZAZDAC_RGB, k625}, {QMX2_ZAZDAC_SMPTE, k625}, {QMX2_ZAZDAC_COMPOSITE_PAL, k625},
    // QMX2_DAC_1080i_RGB to QMX2_DAC_720p_SMPTE
    {QMX2_ZAZDAC_RGB, k1080},   {QMX2_ZAZDAC_RGB, k1080},   {QMX2_ZAZDAC_RGB, k720},
    {QMX2_ZAZDAC_SMPTE, k1080}, {QMX2_ZAZDAC_SMPTE, k1080}, {QMX2_ZAZDAC_SMPTE, k720},
    // clang-format on
};
static_assert(std::size(kDacModes) == QMX2_DAC_720p_SMPTE + 1);

}  // namespace

bool CQMX2Card::SetT2ConversionMode(QMX2T2ConversionMode mode) {
  if (!boardOpened_ || mode >= std::size(kConversionModes)) return false;
  const ConversionRow& row = kConversionModes[mode];
  SetT2ConverterInStandard(row.in);
  SetT2ConverterOutStandard(row.out);
  SetT2ConverterPulldown(row.pulldown);

  BITFILE_INFO_STRUCT info{};
  const QMX2BitfileType loaded = DriverGetBitFileInformation(info, QMX2_BITFILE_NONE)
                                     ? QMX2BitfileType(info.bitfileType)
                                     : QMX2_BITFILE_NONE;
  const QMX2BoardID board = GetBoardID();
  QMX2BitfileType wanted = QMX2_BITFILE_NONE;
  // The Vell's converter designs are asked for under the Tavi 3's name.
  QMX2BoardID askAs = board;
  switch (board) {
    case BOARD_ID_TAVI3: wanted = row.tavi3; break;
    case BOARD_ID_VELL:
      wanted = row.vell;
      askAs = BOARD_ID_TAVI3;
      break;
    case BOARD_ID_TAVI2:
      if (row.tavi2 == QMX2_BITFILE_NONE) return false;
      wanted = row.tavi2;
      break;
    default: return true;
  }
  if (wanted != loaded) SwitchBitfile(askAs, wanted);
  return true;
}

bool CQMX2Card::GetT2ConversionMode(QMX2T2ConversionMode* mode) {
  if (!mode) return false;
  // By input and output standard (1080, 720, 525, 625): the first mode of
  // each pair.
  constexpr QMX2T2ConversionMode U = QMX2_CONVERSIONMODE_UNKNOWN;
  static constexpr QMX2T2ConversionMode kByStandards[4][4] = {
      {U, U, QMX2_CONVERSIONMODE_1080i_5994_TO_525_5994,
       QMX2_CONVERSIONMODE_1080i_5000_TO_625_5000},
      {U, U, QMX2_CONVERSIONMODE_720p_5994_TO_525_5994, QMX2_CONVERSIONMODE_720p_5000_TO_625_5000},
      {QMX2_CONVERSIONMODE_525_5994_TO_1080i_5994, QMX2_CONVERSIONMODE_525_5994_TO_720p_5994,
       QMX2_CONVERSIONMODE_525_5994_TO_525_5994, U},
      {QMX2_CONVERSIONMODE_625_5000_TO_1080i_5000, QMX2_CONVERSIONMODE_625_5000_TO_720p_5000, U,
       QMX2_CONVERSIONMODE_625_5000_TO_625_5000},
  };
  *mode = U;
  QMX2Standard in = QMX2_STANDARD_UNKNOWN, out = QMX2_STANDARD_UNKNOWN;
  // Standards that were not read name no mode.
  if (!GetT2ConverterInStandard(&in) || !GetT2ConverterOutStandard(&out)) return false;
  if (in > k625) return false;
  if (out <= k625) *mode = kByStandards[in][out];
  return true;
}

bool CQMX2Card::ZAZVideoDACHasMode(QMX2T2VideoDACMode mode) { return mode < std::size(kDacModes); }

bool CQMX2Card::SetZAZVideoDACMode(QMX2T2VideoDACMode mode) {
  if (!ZAZVideoDACHasMode(mode)) return false;
  const DacRow& row = kDacModes[mode];
  if (!SetZAZVideoDACMode(row.dacMode)) return false;
  return SetZAZVideoDACStandard(row.standard);
}

bool CQMX2Card::GetZAZVideoDACMode(QMX2T2VideoDACMode* mode) {
  if (!mode) return false;
  QMX2ZAZVideoDACMode dacMode{};
  QMX2Standard standard = QMX2_STANDARD_UNKNOWN;
  if (!GetZAZVideoDACMode(&dacMode) || !GetZAZVideoDACStandard(&standard)) return false;
  // The first mode of the table with that pair: modes 10 and 13 read back
  // as 9 and 12.
  for (uint32_t m = 0; m < std::size(kDacModes); ++m) {
    if (kDacModes[m].dacMode == dacMode && kDacModes[m].standard == standard) {
      *mode = QMX2T2VideoDACMode(m);
      return true;
    }
  }
  return false;
}

bool CQMX2Card::SetLSVideoADCMode(QMX2LSVideoADCMode mode) {
  if (!boardOpened_) return false;
  if (!WriteRegister(RegT2AnalogOutControl, mode, 0x1F0000, 16)) return false;
  if (!QMX2BoardCanDoProcAmp(GetBoardID())) return true;
  for (int i = 0; i < 4; ++i) WaitForVerticalInterrupt();
  return RestoreHardwareProcampRegisters();
}
