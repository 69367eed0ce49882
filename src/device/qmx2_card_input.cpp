// What the card sees on its inputs, from its status registers, as video
// formats; and the reference (genlock) source.
#include <cstdio>
#include <iterator>

#include "device/qmx2_board_caps.h"
#include "device/qmx2_card.h"
#include "device/qmx2_signal_utils.h"

namespace {

// Register 22 (input status), by field.
struct SdiStatusBits {
  // The Shift members give the lowest bit of a three-bit group; the HighBit members and
  // progressiveBit are single bit positions, not masks. Decode joins each group with its high bit
  // to make a four-bit code.
  unsigned rateShift, rateHighBit, geometryShift, geometryHighBit, progressiveBit;
};
// The low byte describes input 1 and the next byte input 2 in the same layout, so the three
// positions inside the byte differ by 8 between the rows. The fourth bits lie side by side
// instead: 28 and 29 for rate, 30 and 31 for geometry.
constexpr SdiStatusBits kInput1Bits = {0, 28, 4, 30, 7};
constexpr SdiStatusBits kInput2Bits = {8, 29, 12, 31, 15};

// Register 232 (3 Gb/s status).
constexpr unsigned kInput1LevelB = 1u << 0;
constexpr unsigned kInput2LevelB = 1u << 8;
// Both bits have to be set for the input to count as present, so the test compares with the whole
// mask instead of checking for nonzero.
constexpr unsigned kZazInput2Present = 0x3;

// Registers 81 and 126 (analog and HDMI decoders).
constexpr unsigned kDecoderLocked = 1u << 0;
constexpr unsigned kCompositeLocked = 1u << 16;
constexpr unsigned kComposite625Lines = 1u << 18;
// Set for a 625-line signal and clear for 525. It is a second opinion on bit 18, and
// GetAnalogCompositeInputVideoFormat wants the two to agree.
constexpr unsigned kComposite625Signal = 1u << 15;

// Register 1 bit 15: the LS and LH models' input select.
constexpr unsigned kInputSelectMask = 0x8000;
constexpr unsigned kInputSelectShift = 15;
constexpr unsigned kReferenceMask = 0x1C00;
constexpr unsigned kReferenceShift = 10;

// Scan-geometry code 8: the 2048-wide 1080 raster.
constexpr unsigned char kScan2048 = 8;

// The format of a standard at a rate; rows cover the rate codes 0 to 14.
struct RateRow {
  // byRate is indexed directly by the rate code, so an entry's position is its meaning and a {}
  // holds the place of a rate the standard lacks. Those holes, and entries left off the end, are
  // zero-initialised; a lookup there returns the enum's zero value, not QMX2_FORMAT_UNKNOWN by
  // name.
  QMX2Standard standard;
  QMX2VideoFormat byRate[15];
};
// Rate codes count frames, while the interlaced names count fields: code 3 is 1080i_6000 in the
// 1080 row but 1080p_3000 in the 1080p row. Each standard has one row, so the order of rows does
// not matter.
constexpr RateRow kBaseTable[] = {
    // clang-format off
    {QMX2_STANDARD_1080, {{}, {}, {}, QMX2_FORMAT_1080i_6000, QMX2_FORMAT_1080i_5994,
                          QMX2_FORMAT_1080i_5000, QMX2_FORMAT_1080psf_2400,
                          QMX2_FORMAT_1080psf_2398}},
    {QMX2_STANDARD_720, {{}, QMX2_FORMAT_720p_6000, QMX2_FORMAT_720p_5994, {}, {}, {}, {},
                         QMX2_FORMAT_720p_2398, QMX2_FORMAT_720p_5000}},
    {QMX2_STANDARD_525, {{}, {}, {}, {}, QMX2_FORMAT_525_5994, {}, QMX2_FORMAT_525_2400,
                         QMX2_FORMAT_525_2398}},
    {QMX2_STANDARD_625, {{}, {}, {}, {}, {}, QMX2_FORMAT_625_5000}},
    {QMX2_STANDARD_1080p, {{}, QMX2_FORMAT_1080p_6000_A, QMX2_FORMAT_1080p_5994_A,
                           QMX2_FORMAT_1080p_3000, QMX2_FORMAT_1080p_2997,
                           QMX2_FORMAT_1080p_2500, QMX2_FORMAT_1080p_2400,
                           QMX2_FORMAT_1080p_2398, QMX2_FORMAT_1080p_5000_A}},
    {QMX2_STANDARD_2K, {{}, {}, {}, {}, {}, {}, QMX2_FORMAT_2K_2400, QMX2_FORMAT_2K_2398, {},
                        {}, {}, {}, {}, QMX2_FORMAT_2K_1500, QMX2_FORMAT_2K_1498}},
    // clang-format on
};

// An input's status byte: rate bits 0-2, geometry bits 4-6, progressive
// bit 7; the geometry codes here are the status byte's own.
struct StatusRow {
  // The field is three bits wide and can hold 0 to 7, but only 1 to 4 have rows; the rest end as
  // QMX2_FORMAT_UNKNOWN.
  unsigned geometry;
  bool progressive;  // only geometry 4 tells the two apart
  QMX2VideoFormat byRate[15];
};
// Kept apart from kBaseTable because the contents differ too: there is no 720p_2398 here, and the
// progressive 1080 row stops at 30 frames a second.
constexpr StatusRow kStatusTable[] = {
    {1,
     false,
     {{}, {}, {}, {}, QMX2_FORMAT_525_5994, {}, QMX2_FORMAT_525_2400, QMX2_FORMAT_525_2398}},
    {2, false, {{}, {}, {}, {}, {}, QMX2_FORMAT_625_5000}},
    // clang-format off
    {3, false, {{}, QMX2_FORMAT_720p_6000, QMX2_FORMAT_720p_5994, {}, {}, {}, {}, {},
                QMX2_FORMAT_720p_5000}},
    {4, true, {{}, {}, {}, QMX2_FORMAT_1080p_3000, QMX2_FORMAT_1080p_2997,
               QMX2_FORMAT_1080p_2500, QMX2_FORMAT_1080p_2400, QMX2_FORMAT_1080p_2398}},
    {4, false, {{}, {}, {}, QMX2_FORMAT_1080i_6000, QMX2_FORMAT_1080i_5994,
                QMX2_FORMAT_1080i_5000, QMX2_FORMAT_1080psf_2400, QMX2_FORMAT_1080psf_2398}},
    // clang-format on
};

// Taking the array by reference keeps its length in the type, so the bound follows the tables. The
// check is needed because a four-bit rate field can hold 15, one past the last entry.
QMX2VideoFormat ByRate(const QMX2VideoFormat (&byRate)[15], unsigned rate) {
  return rate < std::size(byRate) ? byRate[rate] : QMX2_FORMAT_UNKNOWN;
}

unsigned Bit(unsigned word, unsigned bit) { return (word >> bit) & 1; }

}  // namespace

// ---- Format lookup -------------------------------------------------------------------

QMX2VideoFormat CQMX2Card::GetQMX2VideoFormat(QMX2FrameRate rate, QMX2Standard standard) {
  for (const RateRow& row : kBaseTable) {
    if (row.standard == standard) return ByRate(row.byRate, rate);
  }
  return QMX2_FORMAT_UNKNOWN;
}

// The special cases go before the table: 3 Gb/s first, then the 2048-wide raster, then the plain
// lookup by rate and standard. A signal that matches none of them loses its extra information but
// still gets the ordinary format.
QMX2VideoFormat CQMX2Card::GetQMX2VideoFormat(QMX2FrameRate rate, QMX2Standard standard,
                                              bool threeGb, unsigned char scanGeometry) {
  if (standard == QMX2_STANDARD_1080 && threeGb) {
    // A level B signal reports half its picture rate, so code 3000 becomes 1080p_6000_B and 2500
    // becomes 1080p_5000_B. Other rates, such as 2400, fall through to the checks below.
    switch (rate) {
      case QMX2_FRAMERATE_3000: return QMX2_FORMAT_1080p_6000_B;
      case QMX2_FRAMERATE_2997: return QMX2_FORMAT_1080p_5994_B;
      case QMX2_FRAMERATE_2500: return QMX2_FORMAT_1080p_5000_B;
      default: break;
    }
  }
  // Only 24 and 23.98 have 2048-wide formats here. Geometry 8 at another rate, say standard 1080
  // at 2500, goes on to the base table and comes out as 1080i_5000.
  if (scanGeometry == kScan2048) {
    if (standard == QMX2_STANDARD_1080 && rate == QMX2_FRAMERATE_2400) {
      return QMX2_FORMAT_1080psf_2K_2400;
    }
    if (standard == QMX2_STANDARD_1080 && rate == QMX2_FRAMERATE_2398) {
      return QMX2_FORMAT_1080psf_2K_2398;
    }
    if (standard == QMX2_STANDARD_1080p && rate == QMX2_FRAMERATE_2400) {
      return QMX2_FORMAT_1080p_2K_2400;
    }
    if (standard == QMX2_STANDARD_1080p && rate == QMX2_FRAMERATE_2398) {
      return QMX2_FORMAT_1080p_2K_2398;
    }
  }
  return GetQMX2VideoFormat(rate, standard);
}

// The geometry is used twice: once to derive the standard, and again on its own, since the
// standard does not tell the 2048-wide raster from the 1920 one.
QMX2VideoFormat CQMX2Card::GetQMX2VideoFormat(QMX2FrameRate rate, unsigned char scanGeometry,
                                              bool progressive, bool threeGb) {
  return GetQMX2VideoFormat(rate, GetQMX2StandardFromScanGeometry(scanGeometry, progressive),
                            threeGb, scanGeometry);
}

QMX2VideoFormat CQMX2Card::GetQMX2VideoFormat(QMX2FrameRate rate, unsigned char scanGeometry,
                                              bool progressive) {
  return GetQMX2VideoFormat(rate, scanGeometry, progressive, false);
}

// Decodes a packed status byte through kStatusTable without going by way of a standard. With
// rateHigh 0, status 0x44 has rate 4, geometry 4 and no progressive bit, giving 1080i_5994; 0xC4
// adds the progressive bit and gives 1080p_2997.
QMX2VideoFormat CQMX2Card::GetQMX2VideoFormat(unsigned char status, unsigned char rateHigh) {
  // rateHigh is the fourth rate bit, so 1 adds 8 to the code. It is not masked: a value of 2 or
  // more makes the rate at least 16, which ByRate answers with QMX2_FORMAT_UNKNOWN.
  const unsigned rate = (unsigned{rateHigh} << 3) | (status & 7u);
  const unsigned geometry = (status >> 4) & 7u;
  const bool progressive = (status & 0x80) != 0;
  for (const StatusRow& row : kStatusTable) {
    if (row.geometry == geometry && (geometry != 4 || row.progressive == progressive)) {
      return ByRate(row.byRate, rate);
    }
  }
  return QMX2_FORMAT_UNKNOWN;
}

// ---- Inputs ------------------------------------------------------------------------------

namespace {

// Rate and scan geometry of one SDI input, each with its fourth bit from
// the top of the register.
struct SdiFields {
  QMX2FrameRate rate;
  unsigned char geometry;
  bool progressive;
};

// For input 1, status 0x40000006 has 6 in the rate group, an empty geometry group and bit 30 set,
// which gives rate 6 and geometry 8, not progressive. Without the high bit geometry 8 could not be
// expressed.
SdiFields Decode(unsigned status, const SdiStatusBits& b) {
  const unsigned rate = ((status >> b.rateShift) & 7u) | (Bit(status, b.rateHighBit) << 3);
  const unsigned geometry =
      ((status >> b.geometryShift) & 7u) | (Bit(status, b.geometryHighBit) << 3);
  return {QMX2FrameRate(rate), static_cast<unsigned char>(geometry),
          Bit(status, b.progressiveBit) != 0};
}

}  // namespace

// False means that the source's main status register could not be read. An absent or unlocked
// signal, or no source, is a success with QMX2_FORMAT_UNKNOWN. The format pointer is written
// before anything else and must not be null.
bool CQMX2Card::DetectVideoFormat(InputStatus source, QMX2VideoFormat* format) {
  *format = QMX2_FORMAT_UNKNOWN;
  unsigned status = 0, threeG = 0;
  switch (source) {
    case InputStatus::kSDI1: {
      if (!ReadInputStatusRegister(&status)) return false;
      const SdiFields f = Decode(status, kInput1Bits);
      // The && order keeps the 3 Gb/s register from being read on boards without that ability. If
      // that read fails, the input is decoded as not level B and the call still succeeds.
      const bool levelB = QMX2BoardCanDo3G(GetBoardID()) && Read3GInputStatusRegister(&threeG) &&
                          (threeG & kInput1LevelB) != 0;
      *format = GetQMX2VideoFormat(f.rate, f.geometry, f.progressive, levelB);
      return true;
    }
    case InputStatus::kSDI2: {
      if (!ReadInputStatusRegister(&status)) return false;
      const SdiFields f = Decode(status, kInput2Bits);
      const QMX2BoardID board = GetBoardID();
      bool levelB = false;
      if (QMX2BoardCanDo3G(board) && Read3GInputStatusRegister(&threeG)) {
        if (board == BOARD_ID_ZAZ) {
          // This board's second input exists only as the second half of a
          // 3 Gb/s signal.
          if ((threeG & kZazInput2Present) != kZazInput2Present) return true;
          // Both presence bits are set, so the signal is level B by definition and no separate
          // flag is tested.
          levelB = true;
        } else {
          levelB = (threeG & kInput2LevelB) != 0;
        }
      }
      *format = GetQMX2VideoFormat(f.rate, f.geometry, f.progressive, levelB);
      return true;
    }
    case InputStatus::kReference:
      // The reference shares the register with the SDI inputs, but its rate is four adjacent bits,
      // 16 to 19. Its geometry has only three bits, so it cannot report code 8, the 2048-wide
      // raster.
      if (!ReadInputStatusRegister(&status)) return false;
      *format =
          GetQMX2VideoFormat(QMX2FrameRate((status >> 16) & 0xF),
                             static_cast<unsigned char>((status >> 20) & 7), Bit(status, 23) != 0);
      return true;
    case InputStatus::kAnalog:
    case InputStatus::kHDMI:
      // A decoder's lock bit, standard (bits 24-26) and rate (bits 28-31).
      if (!ReadRegister(
              source == InputStatus::kAnalog ? RegRZ1AnalogInputStatus : RegHDMIInputStatus,
              &status)) {
        return false;
      }
      // Rate and standard are used only under lock; without it the format stays
      // QMX2_FORMAT_UNKNOWN.
      if (status & kDecoderLocked) {
        *format = GetQMX2VideoFormat(QMX2FrameRate((status >> 28) & 0xF),
                                     QMX2Standard((status >> 24) & 7));
      }
      return true;
    case InputStatus::kNone: return true;
  }
  return true;
}

// The result of DetectVideoFormat can be dropped because it sets the format to QMX2_FORMAT_UNKNOWN
// before it reads. Callers of this form cannot tell a failed read from a missing signal.
QMX2VideoFormat CQMX2Card::DetectedVideoFormat(InputStatus source) {
  QMX2VideoFormat format;
  DetectVideoFormat(source, &format);
  return format;
}

QMX2VideoFormat CQMX2Card::GetInput1VideoFormat() {
  return DetectedVideoFormat(InputStatus::kSDI1);
}

QMX2VideoFormat CQMX2Card::GetInput2VideoFormat() {
  return DetectedVideoFormat(InputStatus::kSDI2);
}

QMX2VideoFormat CQMX2Card::GetReferenceVideoFormat() {
  return DetectedVideoFormat(InputStatus::kReference);
}

QMX2VideoFormat CQMX2Card::GetAnalogInputVideoFormat() {
  return DetectedVideoFormat(InputStatus::kAnalog);
}

QMX2VideoFormat CQMX2Card::GetHDMIInputVideoFormat() {
  return DetectedVideoFormat(InputStatus::kHDMI);
}

// The line count bit and the signal bit must agree: both set gives 625_5000, both clear gives
// 525_5994, and a mix is reported as unknown.
QMX2VideoFormat CQMX2Card::GetAnalogCompositeInputVideoFormat() {
  unsigned status = 0;
  if (!ReadRegister(RegRZ1AnalogInputStatus, &status) || !(status & kCompositeLocked)) {
    return QMX2_FORMAT_UNKNOWN;
  }
  const bool signal625 = (status & kComposite625Signal) != 0;
  if (status & kComposite625Lines) return signal625 ? QMX2_FORMAT_625_5000 : QMX2_FORMAT_UNKNOWN;
  return signal625 ? QMX2_FORMAT_UNKNOWN : QMX2_FORMAT_525_5994;
}

// Stricter on lock than GetAnalogCompositeInputVideoFormat, as it also needs the decoder lock and
// a nonzero rate, but it then decides by the line count bit alone. Each field is a separate read
// of the same register, so the values are not one snapshot.
QMX2VideoFormat CQMX2Card::GetRZ1AnalogCompositeInputVideoFormat() {
  unsigned composite = 0, rate = 0, locked = 0, standard = 0;
  const bool read = ReadRegister(RegRZ1AnalogInputStatus, &composite, kCompositeLocked, 16) &&
                    ReadRegister(RegRZ1AnalogInputStatus, &rate, 0xF0000000, 28) &&
                    ReadRegister(RegRZ1AnalogInputStatus, &locked, kDecoderLocked, 0);
  // The standard serves only the printed line, so a failure of this read does not affect the
  // result.
  ReadRegister(RegRZ1AnalogInputStatus, &standard, 0x7000000, 24);
  if (locked) printf("Component Format = %d\n", standard);
  if (!read || !composite || !locked || !rate) return QMX2_FORMAT_UNKNOWN;
  unsigned lines625 = 0;
  if (!ReadRegister(RegRZ1AnalogInputStatus, &lines625, kComposite625Lines, 18)) {
    return QMX2_FORMAT_UNKNOWN;
  }
  return lines625 ? QMX2_FORMAT_625_5000 : QMX2_FORMAT_525_5994;
}

// Maps a zero-based input number to a source, which depends on the board from input 1 up. It
// returns false only when the board ID cannot be read; input 0 is SDI 1 everywhere and needs no
// read.
bool CQMX2Card::InputStatusOf(int input, InputStatus* source) {
  *source = InputStatus::kNone;
  if (input == 0) {
    *source = InputStatus::kSDI1;
    return true;
  }
  // Negative numbers and those above 3 are not errors; they keep kNone, which DetectVideoFormat
  // turns into an unknown format.
  if (input < 1 || input > 3) return true;
  unsigned id = 0;
  if (!ReadRegister(RegBoardID, &id)) return false;
  const bool zazLike = id == BOARD_ID_ZAZ || id == BOARD_ID_RUROVARUV;
  const bool vell = id == BOARD_ID_VELL;
  switch (input) {
    // Inputs 1 to 3 are HDMI, analog and none on the two zazLike boards; SDI 2, HDMI and analog on
    // BOARD_ID_VELL; and SDI 2, none and none on the others.
    case 1: *source = zazLike ? InputStatus::kHDMI : InputStatus::kSDI2; break;
    case 2:
      *source = zazLike ? InputStatus::kAnalog : vell ? InputStatus::kHDMI : InputStatus::kNone;
      break;
    default: *source = vell ? InputStatus::kAnalog : InputStatus::kNone; break;
  }
  return true;
}

QMX2VideoFormat CQMX2Card::GetInputVideoFormat(int input) {
  InputStatus source = InputStatus::kNone;
  return InputStatusOf(input, &source) ? DetectedVideoFormat(source) : QMX2_FORMAT_UNKNOWN;
}

// ---- Reference source ---------------------------------------------------------------------

bool CQMX2Card::GetReferenceSource(QMX2ReferenceSource* source, bool driverManaged) {
  if (!source) return false;
  unsigned value = 0;
  const bool ok = ReadRegister(RegGlobalControl, &value, kReferenceMask, kReferenceShift);
  // On the two boards below the register can say input 1 while the input select points at input 2,
  // so the select decides which one is reported. With driverManaged the register's value is
  // returned as it is.
  if (!driverManaged && value == QMX2_REFERENCE_INPUT1) {
    const QMX2BoardID board = GetBoardID();
    unsigned select = 0;
    if ((board == BOARD_ID_TAVILS || board == BOARD_ID_TAVILH) &&
        ReadRegister(RegCh1Control, &select, kInputSelectMask, kInputSelectShift) && select == 1) {
      value = QMX2_REFERENCE_INPUT2;
    }
  }
  *source = QMX2ReferenceSource(value);
  return ok;
}

bool CQMX2Card::SetReferenceSource(QMX2ReferenceSource source, bool driverManaged) {
  // The driver's code goes to its own register and RegGlobalControl is left untouched. Code 2 does
  // not say which input, so QMX2_REFERENCE_INPUT1 and QMX2_REFERENCE_INPUT2 write the same value.
  if (driverManaged) {
    // The driver's own codes: 1 external, 0 free run, 2 an input.
    const unsigned value = source == QMX2_REFERENCE_EXTERNAL  ? 1
                           : source == QMX2_REFERENCE_FREERUN ? 0
                                                              : 2;
    return WriteRegister(kRegDriverReferenceSource, value);
  }
  unsigned value = source;
  const QMX2BoardID board = GetBoardID();
  // On these boards a select of 1 already routes input 2 to the place the register calls input 1,
  // so the code for input 1 is what has to be written.
  if (source == QMX2_REFERENCE_INPUT2 &&
      (board == BOARD_ID_TAVILS || board == BOARD_ID_TAVILH || board == BOARD_ID_RZ1)) {
    unsigned select = 0;
    ReadRegister(RegCh1Control, &select, kInputSelectMask, kInputSelectShift);
    if (select == 1) value = QMX2_REFERENCE_INPUT1;
  }
  // Shift and mask put the code in bits 10 to 12; a value of 1, for example, lands as 0x0400.
  return WriteRegister(RegGlobalControl, value, kReferenceMask, kReferenceShift);
}
