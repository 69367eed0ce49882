// FPGA design selection: boards that carry more designs than they hold at
// once (one for SD and one for HD, or one per conversion direction) get
// the design the requested format needs whenever a format, mode or
// secondary format changes.
#include "device/qmx2_card.h"

namespace {

// Driver register 10022 bit 30: the driver owns the design; never switch.
constexpr unsigned kNoSwitchMask = 0x40000000;
constexpr unsigned kNoSwitchShift = 30;

bool IsSD(QMX2VideoFormat f) { return f >= QMX2_FORMAT_525_5994 && f <= QMX2_FORMAT_525_2400; }
bool IsHD(QMX2VideoFormat f) {
  return f >= QMX2_FORMAT_1080i_5000 && f <= QMX2_FORMAT_1080p_6000_A;
}

struct SdHdDesigns {
  QMX2BoardID board;
  QMX2BitfileType sd, hd;
};
constexpr SdHdDesigns kSdHdDesigns[] = {
    {BOARD_ID_TAVIHS, QMX2_BITFILE_TAVIHS_SD, QMX2_BITFILE_TAVIHS_HD},
    {BOARD_ID_TAVIHS2, QMX2_BITFILE_TAVIHS2_SD, QMX2_BITFILE_TAVIHS2_HD},
    {BOARD_ID_TAVILH, QMX2_BITFILE_TAVILH_SD, QMX2_BITFILE_TAVILH_HD},
};

}  // namespace

int CQMX2Card::FormatSize(QMX2VideoFormat format) {
  const uint32_t f = format;
  // 720p at 25 has no size: no design choice ever turns on it.
  if (f == 4 || f == 5 || f == 17 || f == 21) return 720;
  if (f >= 1 && f <= 25 && f != 22) return 1080;
  if (f == 33) return 625;
  if (f >= 32 && f <= 35) return 525;
  if (f >= 64 && f <= 67) return 1556;
  return 0;
}

int CQMX2Card::FormatCompare(QMX2VideoFormat a, QMX2VideoFormat b) {
  const int sizeA = FormatSize(a), sizeB = FormatSize(b);
  return sizeA < sizeB ? -1 : sizeA > sizeB ? 1 : 0;
}

QMX2T2BitFileType CQMX2Card::BitfileSwitchNeeded(QMX2BoardID board, QMX2VideoFormat format,
                                                 bool allowConversionDesigns) {
  unsigned noSwitch = 0;
  ReadRegister(kRegDriverEveryFrameTaskMode, &noSwitch, kNoSwitchMask, kNoSwitchShift);
  if (noSwitch) return QMX2_BITFILE_NONE;

  BITFILE_INFO_STRUCT info{};
  const bool known = DriverGetBitFileInformation(info, QMX2_BITFILE_NONE);
  // Without the driver's word the wanted design always counts as new.
  const auto differs = [&](QMX2BitfileType wanted) {
    return wanted != QMX2_BITFILE_NONE && (!known || info.bitfileType != wanted);
  };

  for (const SdHdDesigns& designs : kSdHdDesigns) {
    if (designs.board != board) continue;
    QMX2VideoFormat current = QMX2_FORMAT_UNKNOWN;
    const bool haveCurrent = GetVideoFormat(&current);
    // The LH board's HD design for the quarter-resolution frame buffer.
    const auto hdDesign = [&] {
      if (board != BOARD_ID_TAVILH) return designs.hd;
      QMX2FrameBufferFormat ch1 = QMX2_FBF_10BIT_YCBCR;
      GetFrameBufferFormat(QMX2_CHANNEL1, &ch1);
      return ch1 == QMX2_FBF_8BIT_QREZ ? QMX2_BITFILE_TAVILH_HD_QREZ : designs.hd;
    };
    QMX2BitfileType wanted = QMX2_BITFILE_NONE;
    if (haveCurrent && format != QMX2_FORMAT_UNKNOWN) {
      if (IsSD(current) && IsHD(format)) wanted = hdDesign();
      if (IsHD(current) && IsSD(format)) wanted = designs.sd;
    } else if (board == BOARD_ID_TAVILH && !allowConversionDesigns && IsHD(current)) {
      wanted = hdDesign();
    }
    return differs(wanted) ? wanted : QMX2_BITFILE_NONE;
  }

  if (board != BOARD_ID_TAVI2 && board != BOARD_ID_TAVI3) return QMX2_BITFILE_NONE;

  QMX2VideoFormat primary = format;
  if (primary == QMX2_FORMAT_UNKNOWN) GetVideoFormat(&primary);
  unsigned secondaryCode = 0;
  ReadRegister(kRegDriverSecondaryVideoFormat, &secondaryCode);
  const auto secondary = QMX2VideoFormat(secondaryCode);

  int d = FormatCompare(primary, secondary);
  QMX2Mode mode = QMX2_MODE_DISPLAY;
  GetMode(QMX2_CHANNEL1, &mode);
  if (mode == QMX2_MODE_CAPTURE) {
    // Capturing, the converter runs from the input towards the secondary
    // format.
    unsigned select = 0;
    ReadRegister(kRegDriverInputVideoSelect, &select);
    const QMX2VideoFormat input =
        select == QMX2_INPUTVIDEO_SDI2 ? GetInput2VideoFormat() : GetInput1VideoFormat();
    if (input == secondary) d = FormatCompare(secondary, primary);
  }

  QMX2BitfileType wanted = QMX2_BITFILE_NONE;
  const bool sameSD = d == 0 && primary == secondary && IsSD(primary);
  if (board == BOARD_ID_TAVI2) {
    if (d > 0 || sameSD) wanted = QMX2_BITFILE_TAVI2_DOWNCONVERT;
    if (d < 0) wanted = QMX2_BITFILE_TAVI2_UPCONVERT;
  } else if (IsHD(primary) && IsHD(secondary)) {
    if (d > 0) wanted = QMX2_BITFILE_TAVI3_1080_TO_720;
    if (d < 0) wanted = QMX2_BITFILE_TAVI3_720_TO_1080;
  } else {
    if (d > 0 || sameSD) wanted = QMX2_BITFILE_TAVI3_DOWNCONVERT;
    if (d < 0) wanted = QMX2_BITFILE_TAVI3_UPCONVERT;
  }
  return allowConversionDesigns && differs(wanted) ? wanted : QMX2_BITFILE_NONE;
}

CQMX2Card::BitfileRequest CQMX2Card::RequestBitfile(QMX2VideoFormat format) {
  if (!boardOpened_) return BitfileRequest::kNone;
  const QMX2BoardID board = GetBoardID();
  const QMX2T2BitFileType wanted = BitfileSwitchNeeded(board, format, true);
  if (wanted == QMX2_BITFILE_NONE) return BitfileRequest::kNone;
  return SwitchBitfile(board, wanted) ? BitfileRequest::kSwitched : BitfileRequest::kFailed;
}

bool CQMX2Card::CheckBitfile(QMX2VideoFormat format) {
  return RequestBitfile(format) == BitfileRequest::kSwitched;
}
