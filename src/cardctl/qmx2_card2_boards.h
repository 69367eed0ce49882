// The questions the card object's files ask of a board, or of the primary
// format, in more than one place: each answered here once.
#pragma once

#include "device/qmx2_enums.h"

// The two SD formats at their broadcast rates, which most lists of SD rows
// are built for.
inline constexpr QMX2VideoFormat kNTSC = QMX2_FORMAT_525_5994;
inline constexpr QMX2VideoFormat kPAL = QMX2_FORMAT_625_5000;
inline bool IsNTSCOrPAL(QMX2VideoFormat format) { return format == kNTSC || format == kPAL; }

// The Tavi 3, the Tavi 2 and the ZAz: the converter boards whose lists the
// descriptions build from the primary format and the second formats.
inline bool IsMainGroupBoard(QMX2BoardID id) {
  return QMX2OneOf(id, {BOARD_ID_TAVI3, BOARD_ID_TAVI2, BOARD_ID_ZAZ});
}

// The boards whose converters the second-format lists know: the main group,
// the Tavi LH and the RuRovaruv. Other converter boards offer nothing there.
inline bool HasConverterLists(QMX2BoardID id) {
  return IsMainGroupBoard(id) || QMX2OneOf(id, {BOARD_ID_TAVILH, BOARD_ID_RUROVARUV});
}

// The ZAz and the RuRovaruv: their second output is HDMI, not SDI 2.
inline bool HasHDMISecondOutput(QMX2BoardID id) {
  return QMX2OneOf(id, {BOARD_ID_ZAZ, BOARD_ID_RUROVARUV});
}

// The ZAz and the RuRovaruv: their analog output converter is the LH
// model's, which has no XVGA and no 2K modes.
inline bool HasZAZVideoDAC(QMX2BoardID id) {
  return QMX2OneOf(id, {BOARD_ID_ZAZ, BOARD_ID_RUROVARUV});
}

// The boards whose SDI connectors switch between two single links and one
// dual link.
inline bool IsDualLinkSwitchBoard(QMX2BoardID id) {
  return QMX2OneOf(id, {BOARD_ID_HDQMX2, BOARD_ID_HDQMX2_MM, BOARD_ID_TAVI_HD22,
                        BOARD_ID_TAVI_HD22_MM, BOARD_ID_TAVI_SD22, BOARD_ID_TAVI_SD22_MM});
}

// The primary formats whose picture the converter carries to or from a
// second format: SD, 720p and 1080i at 50 and 59.94/60, and 1080psf 23.98.
inline bool HasSecondFormats(QMX2VideoFormat primary) {
  return QMX2OneOf(primary,
                   {QMX2_FORMAT_525_5994, QMX2_FORMAT_625_5000, QMX2_FORMAT_720p_5000,
                    QMX2_FORMAT_1080i_5000, QMX2_FORMAT_720p_5994, QMX2_FORMAT_1080i_5994,
                    QMX2_FORMAT_720p_6000, QMX2_FORMAT_1080i_6000, QMX2_FORMAT_1080psf_2398});
}

// The primary formats the RuRovaruv's converter takes to a second output
// format: 1080i 50 and 59.94, 720p 59.94 and 50, 1080psf 23.98.
inline bool RuRovaruvConvertsForOutput(QMX2VideoFormat primary) {
  return QMX2OneOf(primary, {QMX2_FORMAT_1080i_5000, QMX2_FORMAT_1080i_5994, QMX2_FORMAT_720p_5994,
                             QMX2_FORMAT_1080psf_2398, QMX2_FORMAT_720p_5000});
}

// Whether the second input format (row `second` of its list, 0 for none)
// is one the converter brings to the primary format at the input, so that
// the input lists have Primary and Secondary halves: SD from its first
// rows, and 1080i and full-rate 720p from the first one or two (the Tavi 2
// converts fewer). `timeScale` is the primary row's clip time scale.
inline bool SecondInputSplitsLists(QMX2VideoFormat primary, double timeScale, uint32_t second,
                                   bool tavi2) {
  const QMX2VideoFormat f = primary;
  const bool sd = (f == QMX2_FORMAT_525_5994 && second >= 1 && second <= 4) ||
                  (f == QMX2_FORMAT_625_5000 && second >= 1 && second <= 3);
  // 1080i 50 and 59.94, and 720p 50 and 59.94 at their full rate.
  const bool fromHD = f == QMX2_FORMAT_1080i_5000 || f == QMX2_FORMAT_1080i_5994 ||
                      (f == QMX2_FORMAT_720p_5000 && timeScale == 50000.0) ||
                      (f == QMX2_FORMAT_720p_5994 && timeScale == 60000.0);
  // 1080i 60, and 720p 60 at its full rate.
  const bool from60 =
      f == QMX2_FORMAT_1080i_6000 || (f == QMX2_FORMAT_720p_6000 && timeScale == 60000.0);
  const bool firstTwo = second == 1 || (second == 2 && !tavi2);
  return sd || (firstTwo && fromHD) || (second == 1 && from60);
}
