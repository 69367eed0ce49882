// Video format and frame-buffer configuration of a card: register 0's
// standard, geometry, rate and dual-link bits, the channels' frame-buffer
// formats, the frame size and count the object keeps in step with them,
// the vertical-ancillary geometries, frame numbers and frame memory.
#include <cstdint>
#include <iterator>

#include "device/qmx2_board_caps.h"
#include "device/qmx2_card.h"
#include "device/qmx2_signal_utils.h"

namespace {

// Register 0 bits 3-6, which only SetFrameGeometry writes, and 20-21.
constexpr unsigned kGeometryMask = 0x78;
// Shifting the mask down by 3 leaves 0xF, so a geometry value has four bits of room.
constexpr unsigned kGeometryShift = 3;
constexpr unsigned kWriteModeMask = 0x300000;
constexpr unsigned kWriteModeShift = 20;
// Register 17 bit 9: the FPGA holds a design.
constexpr unsigned kProgrammedMask = 0x200;
constexpr unsigned kProgrammedShift = 9;
// Register 14 when the timing is neither kept nor reset by offsets.
constexpr unsigned kDefaultOutputTiming = 0x08001000;

// How SetVideoFormat programs a format. Only formats that name a raster
// have a row; every other value is refused.
struct FormatProgram {
  // The lookup key; each format has one row.
  QMX2VideoFormat format;
  QMX2Standard standard;
  // These are the plain geometries without ancillary lines, so setting a format also drops
  // ancillary lines enabled earlier.
  QMX2FrameGeometry geometry;
  QMX2FrameRate rate;  // the rate of each link of a dual-link 1080p format
};

// The psf formats share the interlaced standard, while the single-link p formats use the 1080p
// one. The B formats are stored like interlaced ones at half their frame rate: 1080p_5994_B has
// the same standard, geometry and rate as 1080i_5994, and the dual-link bit written by
// SetVideoFormat tells them apart. Lookup goes by format, so row order does not matter.
constexpr FormatProgram kFormatPrograms[] = {
    {QMX2_FORMAT_1080i_5000, QMX2_STANDARD_1080, QMX2_FG_1920x1080, QMX2_FRAMERATE_2500},
    {QMX2_FORMAT_1080i_5994, QMX2_STANDARD_1080, QMX2_FG_1920x1080, QMX2_FRAMERATE_2997},
    {QMX2_FORMAT_1080i_6000, QMX2_STANDARD_1080, QMX2_FG_1920x1080, QMX2_FRAMERATE_3000},
    {QMX2_FORMAT_720p_5994, QMX2_STANDARD_720, QMX2_FG_1280x720, QMX2_FRAMERATE_5994},
    {QMX2_FORMAT_720p_6000, QMX2_STANDARD_720, QMX2_FG_1280x720, QMX2_FRAMERATE_6000},
    {QMX2_FORMAT_1080psf_2398, QMX2_STANDARD_1080, QMX2_FG_1920x1080, QMX2_FRAMERATE_2398},
    {QMX2_FORMAT_1080psf_2400, QMX2_STANDARD_1080, QMX2_FG_1920x1080, QMX2_FRAMERATE_2400},
    {QMX2_FORMAT_1080p_2997, QMX2_STANDARD_1080p, QMX2_FG_1920x1080, QMX2_FRAMERATE_2997},
    {QMX2_FORMAT_1080p_3000, QMX2_STANDARD_1080p, QMX2_FG_1920x1080, QMX2_FRAMERATE_3000},
    {QMX2_FORMAT_1080p_2500, QMX2_STANDARD_1080p, QMX2_FG_1920x1080, QMX2_FRAMERATE_2500},
    {QMX2_FORMAT_1080p_2398, QMX2_STANDARD_1080p, QMX2_FG_1920x1080, QMX2_FRAMERATE_2398},
    {QMX2_FORMAT_1080p_2400, QMX2_STANDARD_1080p, QMX2_FG_1920x1080, QMX2_FRAMERATE_2400},
    {QMX2_FORMAT_1080p_2K_2398, QMX2_STANDARD_1080p, QMX2_FG_2048x1080, QMX2_FRAMERATE_2398},
    {QMX2_FORMAT_1080p_2K_2400, QMX2_STANDARD_1080p, QMX2_FG_2048x1080, QMX2_FRAMERATE_2400},
    {QMX2_FORMAT_1080psf_2K_2398, QMX2_STANDARD_1080, QMX2_FG_2048x1080, QMX2_FRAMERATE_2398},
    {QMX2_FORMAT_1080psf_2K_2400, QMX2_STANDARD_1080, QMX2_FG_2048x1080, QMX2_FRAMERATE_2400},
    {QMX2_FORMAT_720p_5000, QMX2_STANDARD_720, QMX2_FG_1280x720, QMX2_FRAMERATE_5000},
    {QMX2_FORMAT_1080p_5000_B, QMX2_STANDARD_1080, QMX2_FG_1920x1080, QMX2_FRAMERATE_2500},
    {QMX2_FORMAT_1080p_5994_B, QMX2_STANDARD_1080, QMX2_FG_1920x1080, QMX2_FRAMERATE_2997},
    {QMX2_FORMAT_1080p_6000_B, QMX2_STANDARD_1080, QMX2_FG_1920x1080, QMX2_FRAMERATE_3000},
    {QMX2_FORMAT_720p_2398, QMX2_STANDARD_720, QMX2_FG_1280x720, QMX2_FRAMERATE_2398},
    {QMX2_FORMAT_720p_2500, QMX2_STANDARD_720, QMX2_FG_1280x720, QMX2_FRAMERATE_2500},
    {QMX2_FORMAT_1080p_5000_A, QMX2_STANDARD_1080p, QMX2_FG_1920x1080, QMX2_FRAMERATE_5000},
    {QMX2_FORMAT_1080p_5994_A, QMX2_STANDARD_1080p, QMX2_FG_1920x1080, QMX2_FRAMERATE_5994},
    {QMX2_FORMAT_1080p_6000_A, QMX2_STANDARD_1080p, QMX2_FG_1920x1080, QMX2_FRAMERATE_6000},
    {QMX2_FORMAT_525_5994, QMX2_STANDARD_525, QMX2_FG_720x486, QMX2_FRAMERATE_2997},
    {QMX2_FORMAT_625_5000, QMX2_STANDARD_625, QMX2_FG_720x576, QMX2_FRAMERATE_2500},
    {QMX2_FORMAT_525_2398, QMX2_STANDARD_525, QMX2_FG_720x486, QMX2_FRAMERATE_2398},
    {QMX2_FORMAT_525_2400, QMX2_STANDARD_525, QMX2_FG_720x486, QMX2_FRAMERATE_2400},
    {QMX2_FORMAT_2K_1498, QMX2_STANDARD_2K, QMX2_FG_2048x1556, QMX2_FRAMERATE_1498},
    {QMX2_FORMAT_2K_1500, QMX2_STANDARD_2K, QMX2_FG_2048x1556, QMX2_FRAMERATE_1500},
    {QMX2_FORMAT_2K_2398, QMX2_STANDARD_2K, QMX2_FG_2048x1556, QMX2_FRAMERATE_2398},
    {QMX2_FORMAT_2K_2400, QMX2_STANDARD_2K, QMX2_FG_2048x1556, QMX2_FRAMERATE_2400},
};

// Null means the format has no row, which lets SetVideoFormat refuse it before any register is
// touched.
const FormatProgram* FindProgram(QMX2VideoFormat format) {
  for (const FormatProgram& p : kFormatPrograms) {
    if (p.format == format) return &p;
  }
  return nullptr;
}

// Every channel other than channel 1 maps to the channel 2 register.
unsigned AccessFrameRegister(QMX2Channel channel) {
  return channel == QMX2_CHANNEL1 ? RegCh1PCIAccessFrame : RegCh2PCIAccessFrame;
}

// Shared by the format, raster size and line count queries.
const char* kUnsupportedStandard = "Unsupported video standard requested.";

}  // namespace

// ---- Format ----------------------------------------------------------------------

bool CQMX2Card::SetVideoFormat(QMX2VideoFormat format, bool keepTiming) {
  const FormatProgram* program = FindProgram(format);
  if (!boardOpened_ || !program) return false;
  const QMX2BoardID board = GetBoardID();
  // Decides the sign of the timing offsets below.
  const bool routing = QMX2BoardNeedsRoutingSetup(board);

  // The timing is kept as offsets from the old format's nominal timing.
  int hOffset = 0, vOffset = 0;
  // These must be read before anything is reprogrammed, because the nominal values belong to the
  // format still in force. If either read fails, the offsets stay 0.
  if (keepTiming) {
    int nominalH = 0, minH = 0, maxH = 0, nominalV = 0, minV = 0, maxV = 0;
    unsigned timing = 0;
    if (GetNominalMinMaxHV(&nominalH, &minH, &maxH, &nominalV, &minV, &maxV) &&
        ReadRegister(RegOutputTimingControl, &timing)) {
      // The register packs the horizontal value in its low 16 bits and the vertical one in its
      // high 16 bits: 0x08001000 is 4096 horizontally and 2048 vertically.
      const int h = static_cast<int>(timing & 0xFFFF);
      const int v = static_cast<int>(timing >> 16);
      // The two board families count offsets in opposite directions. With a nominal value of 4096
      // and a current one of 4100, a routing board keeps +4 and the others keep -4.
      hOffset = routing ? h - nominalH : nominalH - h;
      vOffset = routing ? v - nominalV : nominalV - v;
    }
  }

  // The design request has to come before register 0 changes. It compares the requested format
  // with the one read back from the board, so after SetStandard a move from SD to HD would no
  // longer show up as one. Having no design to switch counts as success.
  bool ok = RequestBitfile(format) != BitfileRequest::kFailed;
  // The results are gathered with &=, so later steps still run after one fails. A false result can
  // therefore leave the board partly programmed.
  ok &= SetStandard(program->standard);
  // Passing true lets SetFrameGeometry suspend audio if the frame buffers change size.
  ok &= SetFrameGeometry(program->geometry, true);
  ok &= SetFrameRate(program->rate);
  // Written for every format, so the bit is also cleared when leaving a dual-link one.
  ok &= SetSmpte372(IsDualLink1080pVideoFormat(format) ? 1 : 0);

  if (keepTiming && board == BOARD_ID_TESK) {
    // This board has no nominal timing to keep offsets from; its timing
    // stays as it is.
  } else if (keepTiming) {
    // Applied once the new standard, geometry and rate are written, so the old distance from
    // nominal is carried over to the new format.
    ok &= SetVideoHOffset(hOffset);
    ok &= SetVideoVOffset(vOffset);
  } else if (boardType_ == BOARDTYPE_THD || boardType_ == BOARDTYPE_TSD ||
             board == BOARD_ID_TAVIHS || board == BOARD_ID_TAVIHS2 || board == BOARD_ID_TAVILS ||
             board == BOARD_ID_TAVILH) {
    // Without keepTiming, these boards are reset by zero offsets instead of a fixed register
    // value.
    ok &= SetVideoHOffset(0);
    ok &= SetVideoVOffset(0);
  } else if (boardType_ != BOARDTYPE_RZ1 && boardType_ != BOARDTYPE_TESK) {
    // RZ1 and TESK board types are left out of this branch, so without keepTiming their timing
    // register is not written here.
    ok &= WriteRegister(RegOutputTimingControl, kDefaultOutputTiming);
  }

  ok &= UpdateT2ColorSpaceMatrixSelect(format, true);
  ok &= UpdateT2LUTSelect(format, true);
  return ok;
}

// Both pointers must be valid. True means that the registers could be read, not that they name a
// known format; GetVideoFormat makes that further distinction.
bool CQMX2Card::ReadVideoFormat(QMX2VideoFormat* format, QMX2Standard* standard) {
  *format = QMX2_FORMAT_UNKNOWN;
  *standard = QMX2_STANDARD_UNKNOWN;
  QMX2FrameGeometry geometry = QMX2_FG_1920x1080;
  unsigned smpte372 = 0;
  QMX2FrameRate rate = QMX2_FRAMERATE_UNKNOWN;
  // A state half read is no state: it would name some other format.
  if (!GetStandard(standard) || !GetFrameGeometry(&geometry) || !GetFrameRate(&rate) ||
      !GetSmpte372(&smpte372)) {
    return false;
  }
  QMX2BoardGetVideoFormatFromState(format, rate, geometry, *standard, smpte372);
  return true;
}

// A failed register read returns false silently. A state that was read but matches no format
// returns false as well, after showing a message.
bool CQMX2Card::GetVideoFormat(QMX2VideoFormat* format) {
  if (!format) return false;
  QMX2Standard standard = QMX2_STANDARD_UNKNOWN;
  if (!ReadVideoFormat(format, &standard)) return false;
  if (*format != QMX2_FORMAT_UNKNOWN) return true;
  // Indexed by the standard's numeric value, so the order must follow the enumeration: 1080, 720,
  // 525, 625, 1080p, 2K. A value past the end gets the general message.
  static constexpr const char* kByStandard[] = {
      "Unsupported standard 1080 frame rate requested.", "Unsupported 720 frame rate requested.",
      "Unsupported 525 frame rate requested.",           "Unsupported 625 frame rate requested.",
      "Unsupported 1080p frame rate requested.",         "Unsupported 2K frame rate requested.",
  };
  DisplayQMX2Error(standard < std::size(kByStandard) ? kByStandard[standard]
                                                     : kUnsupportedStandard);
  return false;
}

// ---- Geometry and frame-buffer formats ---------------------------------------------

bool CQMX2Card::SetFrameGeometry(QMX2FrameGeometry geometry, bool suspendAudio) {
  // Everything the size decision needs is read first; if a read fails, neither the board nor the
  // object has changed.
  QMX2FrameGeometry current = QMX2_FG_1920x1080;
  QMX2FrameBufferFormat largest = QMX2_FBF_10BIT_YCBCR;
  if (!GetFrameGeometry(&current) || !GetLargestFrameBufferFormatInUse(&largest)) {
    return false;
  }
  // Buffers are sized for the larger of the two channels' formats, because one frame size serves
  // both channels.
  const uint32_t newSize = QMX2BoardGetFrameBufferSize(boardID_, geometry, largest);
  // True only on a board that can resize its buffers, and only when the new geometry really gives
  // another size. Otherwise audio and the stored layout are left alone.
  const bool change = QMX2BoardCanChangeFrameBufferSize(boardID_) &&
                      QMX2BoardGetFrameBufferSize(boardID_, current, largest) != newSize;
  const bool aroundAudio = suspendAudio && change;
  // Audio has to stop before the geometry write, since that write moves the frame boundaries.
  if (aroundAudio) SuspendAudio();
  const bool ok = WriteRegister(RegGlobalControl, geometry, kGeometryMask, kGeometryShift);
  // The object's layout follows the board only when the board took it.
  if (ok && change) {
    // FieldOffset and GetBaseAddress compute positions from this size, so it has to change
    // together with the register.
    frameBufferSize_ = newSize;
    numberFrameBuffers_ = QMX2BoardGetNumberFrameBuffers(boardID_, geometry, largest);
  }
  // Audio resumes even when the write failed; frameBufferSize_ then still holds the old size,
  // which matches the unchanged board.
  if (aroundAudio) ResumeAudio(frameBufferSize_);
  return ok;
}

// If the second read fails, geometry has already been filled in although the result is false.
bool CQMX2Card::GetFrameInfo(QMX2Channel channel, QMX2FrameGeometry* geometry,
                             QMX2FrameBufferFormat* format) {
  if (!geometry || !format || !GetFrameGeometry(geometry)) return false;
  return GetFrameBufferFormat(channel, format);
}

// Formats are compared by the buffer size they need at the current geometry, not by their
// enumeration values.
bool CQMX2Card::GetLargestFrameBufferFormatInUse(QMX2FrameBufferFormat* format) {
  if (!format) return false;
  QMX2FrameBufferFormat first = QMX2_FBF_10BIT_YCBCR, second = QMX2_FBF_10BIT_YCBCR;
  QMX2FrameGeometry geometry = QMX2_FG_1920x1080;
  if (!GetFrameBufferFormat(QMX2_CHANNEL1, &first) ||
      !GetFrameBufferFormat(QMX2_CHANNEL2, &second) || !GetFrameGeometry(&geometry)) {
    return false;
  }
  // The comparison is a strict less-than, so when both formats need the same size channel 1's is
  // returned.
  const QMX2FrameGeometry g = geometry;
  *format = QMX2BoardGetFrameBufferSize(boardID_, g, first) <
                    QMX2BoardGetFrameBufferSize(boardID_, g, second)
                ? second
                : first;
  return true;
}

// Compares two formats at one geometry. The channel plays no part, and a board with fixed buffer
// sizes gives false.
bool CQMX2Card::IsBufferSizeChangeRequired(QMX2Channel, QMX2FrameGeometry geometry,
                                           QMX2FrameBufferFormat formatA,
                                           QMX2FrameBufferFormat formatB) {
  return QMX2BoardCanChangeFrameBufferSize(boardID_) &&
         QMX2BoardGetFrameBufferSize(boardID_, geometry, formatA) !=
             QMX2BoardGetFrameBufferSize(boardID_, geometry, formatB);
}

// The counterpart for a geometry change: one format at two geometries, again whatever the channel.
bool CQMX2Card::IsBufferSizeChangeRequired(QMX2Channel, QMX2FrameGeometry geometryA,
                                           QMX2FrameGeometry geometryB,
                                           QMX2FrameBufferFormat format) {
  return QMX2BoardCanChangeFrameBufferSize(boardID_) &&
         QMX2BoardGetFrameBufferSize(boardID_, geometryA, format) !=
             QMX2BoardGetFrameBufferSize(boardID_, geometryB, format);
}

// ---- What the standard implies --------------------------------------------------------

// The raster of a standard, read from the frame layout table in its full-
// size 8-bit 4:2:2 row: every standard has a layout there, so no lines means
// a standard the card does not know. The 2K buffer holds its ancillary
// lines whether or not they are captured.
static QMX2FormatDescriptor StandardRaster(QMX2Standard standard, bool wide2K,
                                           bool withBuffer2KVanc) {
  // GetActiveFramebufferSize asks for the 2K ancillary lines and GetNumberActiveLines does not, so
  // the two can report different heights for 2K. For other standards the flag has no effect.
  const bool vanc = withBuffer2KVanc && standard == QMX2_STANDARD_2K;
  return GetFormatDescriptor(standard, QMX2_FBF_8BIT_YCBCR, vanc, wide2K, false);
}

bool CQMX2Card::GetActiveFramebufferSize(SIZE* size) {
  if (!size) return false;
  // With no design loaded the size is set to 0 by 0 and the call fails; the later failures leave
  // the caller's size as it was.
  if (!IsXilinxProgrammed()) {
    *size = SIZE{0, 0};
    return false;
  }
  QMX2Standard standard = QMX2_STANDARD_UNKNOWN;
  QMX2FrameGeometry geometry = QMX2_FG_1920x1080;
  if (!GetStandard(&standard)) return false;
  GetFrameGeometry(&geometry);
  // The 1080 standards come in two widths that the standard alone cannot tell apart, so the
  // geometry has to decide.
  const bool wide2K = (standard == QMX2_STANDARD_1080 || standard == QMX2_STANDARD_1080p) &&
                      geometry == QMX2_FG_2048x1080;
  const QMX2FormatDescriptor raster = StandardRaster(standard, wide2K, true);
  if (raster.numLines == 0) {
    DisplayQMX2Error(kUnsupportedStandard);
    return false;
  }
  *size = SIZE{static_cast<decltype(size->cx)>(raster.numPixels),
               static_cast<decltype(size->cy)>(raster.numLines)};
  return true;
}

// The wide flag is left off because a line count is all that is wanted. The output is written only
// on success.
bool CQMX2Card::GetNumberActiveLines(unsigned* lines) {
  if (!lines) return false;
  QMX2Standard standard = QMX2_STANDARD_UNKNOWN;
  if (!GetStandard(&standard)) return false;
  const QMX2FormatDescriptor raster = StandardRaster(standard, false, false);
  if (raster.numLines == 0) {
    DisplayQMX2Error(kUnsupportedStandard);
    return false;
  }
  *lines = raster.numLines;
  return true;
}

// The answer is stored even when the read fails, so the return value must be checked before using
// it.
bool CQMX2Card::IsSDStandard(bool* sd) {
  if (!sd) return false;
  QMX2Standard standard = QMX2_STANDARD_UNKNOWN;
  const bool ok = GetStandard(&standard);
  *sd = standard == QMX2_STANDARD_525 || standard == QMX2_STANDARD_625;
  return ok;
}

// The dual-link B formats run under the 1080 standard, so the dual-link bit is needed to recognise
// them as progressive. The psf formats share that standard without the bit and count as not
// progressive. A failed read leaves the output untouched.
bool CQMX2Card::IsProgressiveStandard(bool* progressive) {
  if (!progressive) return false;
  QMX2Standard standard = QMX2_STANDARD_UNKNOWN;
  unsigned smpte372 = 0;
  if (!GetStandard(&standard) || !GetSmpte372(&smpte372)) {
    return false;
  }
  *progressive = standard == QMX2_STANDARD_720 || standard == QMX2_STANDARD_1080p || smpte372 != 0;
  return true;
}

// ---- Vertical ancillary data ------------------------------------------------------------

namespace {

// The frame geometries of a standard without and with its vertical-ancillary
// lines; SD standards have a taller form as well (`tall` equals `vanc` where
// there is none). A standard with two widths has a row per width.
struct AncillaryGeometry {
  QMX2Standard standard;
  // Only 525 and 625 have a distinct tall form: 508 against 514 lines, and 598 against 612.
  QMX2FrameGeometry plain, vanc, tall;
};

// Where a standard has two rows, the 2048-wide one must stay last, because AncillaryRow falls back
// to the last row it saw.
constexpr AncillaryGeometry kAncillaryGeometries[] = {
    {QMX2_STANDARD_720, QMX2_FG_1280x720, QMX2_FG_1280x740, QMX2_FG_1280x740},
    {QMX2_STANDARD_525, QMX2_FG_720x486, QMX2_FG_720x508, QMX2_FG_720x514},
    {QMX2_STANDARD_625, QMX2_FG_720x576, QMX2_FG_720x598, QMX2_FG_720x612},
    {QMX2_STANDARD_2K, QMX2_FG_2048x1556, QMX2_FG_2048x1588, QMX2_FG_2048x1588},
    {QMX2_STANDARD_1080, QMX2_FG_1920x1080, QMX2_FG_1920x1112, QMX2_FG_1920x1112},
    {QMX2_STANDARD_1080, QMX2_FG_2048x1080, QMX2_FG_2048x1112, QMX2_FG_2048x1112},
    {QMX2_STANDARD_1080p, QMX2_FG_1920x1080, QMX2_FG_1920x1112, QMX2_FG_1920x1112},
    {QMX2_STANDARD_1080p, QMX2_FG_2048x1080, QMX2_FG_2048x1112, QMX2_FG_2048x1112},
};

// The row of the standard whose width the geometry has; a geometry of
// neither width takes the standard's last row (the wide one). Null for a
// standard without rows.
const AncillaryGeometry* AncillaryRow(QMX2Standard standard, QMX2FrameGeometry geometry) {
  // Remembers the latest row of the standard while the search goes on for a matching width. For
  // 1080 with 2048x1112, the 1920 row is noted first, then the 2048 row matches and ends the loop.
  // For 1080 with 1280x720 nothing matches and the 2048 row remains.
  const AncillaryGeometry* found = nullptr;
  for (const AncillaryGeometry& row : kAncillaryGeometries) {
    if (row.standard != standard) continue;
    found = &row;
    if (geometry == row.plain || geometry == row.vanc || geometry == row.tall) break;
  }
  return found;
}

}  // namespace

// Works from the standard and geometry passed in, without reading them from the board. A standard
// without rows is refused before anything is written.
bool CQMX2Card::SetEnableVANCData(bool enable, bool tall, QMX2Standard standard,
                                  QMX2FrameGeometry geometry) {
  const AncillaryGeometry* row = AncillaryRow(standard, geometry);
  if (!row) {
    DisplayQMX2Error("CQMX2Card::SetEnableVANCData(): Unsupported QMX2Standard requested.");
    return false;
  }
  // With enable off, tall is ignored. For 525 the choice is 486 lines when off, 508 when on and
  // 514 when on and tall; for 720 both enabled forms give 740.
  const QMX2FrameGeometry chosen = !enable ? row->plain : tall ? row->tall : row->vanc;
  bool ok = SetFrameGeometry(chosen, true);
  // Boards without routing setup also get video limiting switched along with the ancillary lines,
  // 1 for on and 0 for off. This is attempted even if the geometry write failed.
  if (!QMX2BoardNeedsRoutingSetup(GetBoardID())) {
    ok &= SetVideoLimiting(QMX2VideoLimiting(enable ? 1 : 0));
  }
  return ok;
}

// Takes the standard and geometry from the board, and changes nothing if either cannot be read.
bool CQMX2Card::SetEnableVANCData(bool enable, bool tall) {
  QMX2Standard standard = QMX2_STANDARD_UNKNOWN;
  QMX2FrameGeometry geometry = QMX2_FG_1920x1080;
  if (!GetStandard(&standard) || !GetFrameGeometry(&geometry)) {
    return false;
  }
  return SetEnableVANCData(enable, tall, standard, geometry);
}

// The tall output is optional. Both outputs are cleared before a failure is reported, so they
// never keep a stale true.
bool CQMX2Card::GetEnableVANCData(bool* enabled, bool* tall) {
  if (!enabled) return false;
  QMX2Standard standard = QMX2_STANDARD_UNKNOWN;
  QMX2FrameGeometry geometry = QMX2_FG_1920x1080;
  const bool ok = GetStandard(&standard) && GetFrameGeometry(&geometry);
  *enabled = false;
  if (tall) *tall = false;
  if (!ok) return false;
  const AncillaryGeometry* row = AncillaryRow(standard, geometry);
  if (!row) {
    DisplayQMX2Error("CQMX2Card::GetEnableVANCData(): Unsupported QMX2Standard requested.");
    return false;
  }
  *enabled = geometry == row->vanc || geometry == row->tall;
  // Tall is reported only where it differs from the ordinary ancillary form. 720x514 reads back as
  // enabled and tall, but 1280x740 as enabled only, even if tall was asked for when setting it.
  if (tall) *tall = row->tall != row->vanc && geometry == row->tall;
  return true;
}

// ---- Frame numbers --------------------------------------------------------------------------

bool CQMX2Card::SetPCIAccessFrame(QMX2Channel channel, unsigned frame, bool waitForVertical) {
  const bool ok = WriteRegister(AccessFrameRegister(channel), frame);
  // The wait happens whether or not the write succeeded; the result tells about the write alone.
  if (waitForVertical) WaitForVerticalInterrupt();
  return ok;
}

// Swaps the frame the host works on with the frame being output: access 3 and output 2 become
// access 2 and output 3. Both values must be read before either register is written, or one of
// them would be lost.
bool CQMX2Card::FlipFlopPage(QMX2Channel channel) {
  const unsigned access = AccessFrameRegister(channel);
  const unsigned output = channel == QMX2_CHANNEL1 ? RegCh1OutputFrame : RegCh2OutputFrame;
  unsigned accessFrame = 0, outputFrame = 0;
  // Channel 1 reads its access frame first, channel 2 its output frame.
  const bool read = channel == QMX2_CHANNEL1
                        ? ReadRegister(access, &accessFrame) && ReadRegister(output, &outputFrame)
                        : ReadRegister(output, &outputFrame) && ReadRegister(access, &accessFrame);
  // The output register goes first. If the second write then fails, the result is false although
  // the output frame has already changed.
  if (!read || !WriteRegister(output, accessFrame)) return false;
  return WriteRegister(access, outputFrame);
}

// ---- Frame memory and windows ------------------------------------------------------------

bool CQMX2Card::GetBaseAddress(unsigned** base) {
  if (!base) return false;
  // The mapping is made on first use and reused by later calls.
  if (!frameBufferBase_ && !MapFrameBuffers()) return false;
  *base = static_cast<unsigned*>(frameBufferBase_);
  return true;
}

// Gives the address of the frame in the channel's access register at the time of the call; a later
// SetPCIAccessFrame or FlipFlopPage does not move a pointer already handed out.
bool CQMX2Card::GetBaseAddress(QMX2Channel channel, unsigned** frame) {
  if (!frame || !boardOpened_) return false;
  const QMX2BoardID board = GetBoardID();
  unsigned number = 0;
  if (!ReadRegister(AccessFrameRegister(channel), &number)) return false;
  // A frame number beyond the current count falls back to frame 0, which keeps the address
  // computed below within the counted buffers. The count follows the geometry, so a number that
  // was valid earlier can become too large.
  if (number >= numberFrameBuffers_) number = 0;
  if (!frameBufferBase_ && !MapFrameBuffers()) return false;
  // On these boards the frames lie back to back from the base. The product is formed in 64 bits
  // because it can exceed 32: frame 600 with buffers of 8388608 bytes starts at 5033164800.
  if (QMX2BoardIsDirectAddressable(board)) {
    *frame = reinterpret_cast<unsigned*>(static_cast<uint8_t*>(frameBufferBase_) +
                                         uint64_t{number} * frameBufferSize_);
    return true;
  }
  // The older boards show each channel through a window of its own; a board
  // that has none for this channel has no address to give.
  void* window = channel == QMX2_CHANNEL1 ? ch1FrameBuffer_ : ch2FrameBuffer_;
  if (!window) return false;
  *frame = static_cast<unsigned*>(window);
  return true;
}

// The register number counts 32-bit words, not bytes: register 17 lies 68 bytes into the window.
// The caller must keep it inside the mapped range, and the window is mapped on first use.
bool CQMX2Card::GetRegisterBaseAddress(unsigned reg, unsigned** address) {
  if (!address) return false;
  if (!registerWindow_ && !MapRegisters()) return false;
  *address = registerWindow_ + reg;
  return true;
}

// Follows the same pattern as the register window: map on first use, then return the stored
// pointer.
bool CQMX2Card::GetPyra2FlashBaseAddress(unsigned** address) {
  if (!address) return false;
  if (!flashWindow_ && !MapPyra2Flash()) return false;
  *address = static_cast<unsigned*>(flashWindow_);
  return true;
}

bool CQMX2Card::IsXilinxProgrammed() {
  if (!boardOpened_) return false;
  const QMX2BoardID board = GetBoardID();
  // These boards, and a board ID of 0, count as programmed without the status bit being read.
  if (board == 0 || board == BOARD_ID_PYRAX || board == BOARD_ID_PYRAX2) return true;
  unsigned programmed = 0;
  // A failed read counts as not programmed.
  return ReadRegister(RegFlashProgramReg, &programmed, kProgrammedMask, kProgrammedShift) &&
         programmed != 0;
}

// Register 0 also holds the geometry and other format bits, so the write is masked to its own two
// bits. A board ID of 0 is refused here, although IsXilinxProgrammed accepts it.
bool CQMX2Card::SetRegisterWritemode(QMX2RegWriteMode mode) {
  if (!boardOpened_ || GetBoardID() == 0) return false;
  return WriteRegister(RegGlobalControl, mode, kWriteModeMask, kWriteModeShift);
}
