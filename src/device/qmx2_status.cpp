/*
 * Turns card registers and driver records into numbers and display text. A register query passes
 * ReadRegister a mask and shift where it needs only some bits, tests the result, and only then
 * uses the value. The bit-file record and a local card's driver version come from the driver
 * instead. The format texts for the inputs and the reference pass through DetectedFormatString,
 * which detects a format and then names it. The queries leave no results for one another, so they
 * need no set order once the card is open.
 */
#include "device/qmx2_status.h"

#include <cstdio>
#include <cstring>

#include "device/qmx2_enum_strings.h"

namespace {

// All ones cannot be mistaken for a masked reading: the board version has 4 bits and the PCI FPGA
// version 8, so their largest values are 15 and 255.
constexpr uint32_t kUnknown = 0xFFFFFFFF;

// Register 21: board version in bits 0-3, the TESK's boot FPGA in 4-11.
constexpr uint32_t kBoardVersionMask = 0xF;
constexpr uint32_t kBootFpgaMask = 0xFF0, kBootFpgaShift = 4;
// Register 48 bits 8-15.
constexpr uint32_t kPciFpgaMask = 0xFF00, kPciFpgaShift = 8;
// Register 22: an input that has not locked sets its bit.
constexpr uint32_t kInput1Unlocked = 0x8, kInput2Unlocked = 0x800;
constexpr unsigned kRegSerialLow = 54, kRegSerialHigh = 55;

// A text of the bit-file record, read within its own NUL-padded field.
std::string TextField(const char (&field)[16]) { return std::string(field, strnlen(field, 16)); }

// Plain ASCII ranges keep the answer independent of the locale. The unsigned parameter puts bytes
// from 0x80 up above 'z', so they are refused, as is a zero byte.
bool SerialCharacter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '-';
}

}  // namespace

CQMX2Status::CQMX2Status(uint16_t boardNumber, bool displayErrors, uint16_t boardTypeMask,
                         const char* hostName)
    : CQMX2Card(boardNumber, displayErrors, boardTypeMask, hostName) {}

// ---- Numbers -------------------------------------------------------------------------

QMX2BoardID CQMX2Status::GetBoardID() {
  unsigned id = 0;
  return ReadRegister(RegBoardID, &id) ? QMX2BoardID(id) : BOARD_ID_NOTFOUND;
}

uint32_t CQMX2Status::GetBoardVersion() {
  unsigned version = 0;
  return ReadRegister(RegStatus, &version, kBoardVersionMask, 0) ? version : kUnknown;
}

uint32_t CQMX2Status::GetPCIFPGAVersion() {
  unsigned version = 0;
  return ReadRegister(RegDMAControl, &version, kPciFpgaMask, kPciFpgaShift) ? version : kUnknown;
}

uint32_t CQMX2Status::GetFPGAVersion() {
  std::fputs(
      "CQMX2Status::GetFPGAVersion() is deprecated. Use CQMX2Status::GetFPGAVersionString() "
      "instead\n",
      stderr);
  return kUnknown;
}

uint32_t CQMX2Status::GetSerialNumberLow() {
  unsigned word = 0;
  // Zero is also a possible reading, so a caller that must tell a failed read from an empty
  // register needs GetSerialNumberString, which tests both reads itself.
  return ReadRegister(kRegSerialLow, &word) ? word : 0;
}

uint32_t CQMX2Status::GetSerialNumberHigh() {
  unsigned word = 0;
  return ReadRegister(kRegSerialHigh, &word) ? word : 0;
}

// ---- Input lock ----------------------------------------------------------------------

bool CQMX2Status::GetInput1Autotimed() {
  unsigned unlocked = 0;
  // The read result has to be tested as well: `unlocked` starts at 0, which would otherwise pass
  // for a locked input when the read fails.
  return ReadRegister(RegInputStatus, &unlocked, kInput1Unlocked, 3) && unlocked == 0;
}

bool CQMX2Status::GetInput2Autotimed() {
  unsigned unlocked = 0;
  return ReadRegister(RegInputStatus, &unlocked, kInput2Unlocked, 11) && unlocked == 0;
}

bool CQMX2Status::GetAnalogInputAutotimed() {
  unsigned locked = 0;
  // The polarity is the reverse of the SDI inputs: here a set bit means locked, so the initial 0
  // already stands for "not locked".
  return ReadRegister(RegRZ1AnalogInputStatus, &locked, 0x1, 0) && locked == 1;
}

bool CQMX2Status::GetHDMIInputAutotimed() {
  unsigned locked = 0;
  return ReadRegister(RegHDMIInputStatus, &locked, 0x1, 0) && locked == 1;
}

bool CQMX2Status::GetInputAutotimed(int input) {
  switch (input) {
    case 0: return GetInput1Autotimed();
    case 1: return GetInput2Autotimed();
    // The board test comes first, so the HDMI and analog registers are read only on the board that
    // has these inputs. A failed identifier read gives BOARD_ID_NOTFOUND, which fails the
    // comparison and ends in false.
    case 2: return GetBoardID() == BOARD_ID_VELL && GetHDMIInputAutotimed();
    case 3: return GetBoardID() == BOARD_ID_VELL && GetAnalogInputAutotimed();
    default: return false;
  }
}

bool CQMX2Status::GetBitFileInformation(uint32_t& value, std::string& date, std::string& time,
                                        QMX2XilinxFPGA fpga) {
  if (!boardOpened_) return false;
  // The record is cleared and told which FPGA to report before the driver sees it. The caller's
  // outputs are assigned only after the driver has succeeded.
  BITFILE_INFO_STRUCT info{};
  info.fpga = fpga;
  if (!DriverGetBitFileInformation(info, QMX2_BITFILE_NONE)) return false;
  value = info.byteCount;
  // Each text is read within its own field, whether or not the driver
  // ended it.
  date = TextField(info.date);
  time = TextField(info.time);
  return true;
}

// ---- Texts ---------------------------------------------------------------------------

bool CQMX2Status::GetBoardString(std::string& text) {
  unsigned id = 0;
  if (!ReadRegister(RegBoardID, &id)) return false;
  GetQMX2BoardString(QMX2BoardID(id), text);
  return true;
}

bool CQMX2Status::GetBoardIDString(std::string& text) {
  unsigned id = 0;
  if (!ReadRegister(RegBoardID, &id)) return false;
  // A 32-bit value needs at most 8 hexadecimal digits and the NUL, so 16 bytes are ample. "%x"
  // adds no leading zeros.
  char hex[16];
  std::snprintf(hex, sizeof(hex), "%x", id);
  text = hex;
  return true;
}

bool CQMX2Status::GetBoardVersionString(std::string& text) {
  unsigned id = 0, version = 0;
  if (!ReadRegister(RegBoardID, &id) || !ReadRegister(RegStatus, &version, kBoardVersionMask, 0)) {
    return false;
  }
  // A fresh name is used because GetQMX2BoardString leaves its string alone for an identifier it
  // cannot name; the result is then the version digits by themselves, not digits added to the
  // caller's old text.
  std::string name;
  GetQMX2BoardString(QMX2BoardID(id), name);
  text = name + std::to_string(version);
  return true;
}

bool CQMX2Status::GetBootFPGAVersionString(std::string& text) {
  unsigned id = 0, version = 0;
  // The identifier is checked before register 21 is read for the boot FPGA, so on other boards
  // those bits are never reported as a version.
  if (!ReadRegister(RegBoardID, &id) || id != BOARD_ID_TESK ||
      !ReadRegister(RegStatus, &version, kBootFpgaMask, kBootFpgaShift)) {
    return false;
  }
  text = std::to_string(version);
  return true;
}

bool CQMX2Status::GetPCIFPGAVersionString(std::string& text) {
  unsigned id = 0;
  if (!ReadRegister(RegBoardID, &id)) return false;
  // GetPCIFPGAVersion has no such board test and returns the register bits on these boards too;
  // only the text form answers "None".
  if (id == BOARD_ID_RZ1 || id == BOARD_ID_TESK) {
    text = "None";
    return true;
  }
  unsigned version = 0;
  if (!ReadRegister(RegDMAControl, &version, kPciFpgaMask, kPciFpgaShift)) return false;
  text = std::to_string(version);
  return true;
}

bool CQMX2Status::GetFPGAVersionString(std::string& text, QMX2XilinxFPGA fpga) {
  uint32_t value = 0;
  std::string date, time;
  if (!GetBitFileInformation(value, date, time, fpga)) {
    text = "Unavailable";
    return false;
  }
  text = date + " at " + time;
  return true;
}

bool CQMX2Status::GetDriverVersionString(std::string& text) {
  uint32_t v = 0;
  // A card on another host keeps its driver's version in a register; this
  // machine's driver tells its own.
  if (IsRemote()) {
    // The argument type picks the overload: a uint32_t pointer gets the card's register, a
    // NumVersion pointer the local driver's own version.
    if (!GetDriverVersion(&v)) return false;
  } else {
    NumVersion version{};
    if (!GetDriverVersion(&version)) return false;
    v = version.value;
  }
  // The low byte holds major and minor, bit 14 marks a beta and bit 15 a debug build. For example
  // 0x4353 gives "5.3 Beta 3", and 0x8C52 gives "5.2.12 Debug". A build number of 0 is left out,
  // while a beta number of 0 is printed.
  std::string out = std::to_string((v >> 4) & 0xF) + "." + std::to_string(v & 0xF);
  if (v & 0x4000) {
    out += " Beta " + std::to_string((v >> 8) & 0x1F);
  } else if ((v >> 8) & 0x3F) {
    out += "." + std::to_string((v >> 8) & 0x3F);
  }
  if (v & 0x8000) out += " Debug";
  text = out;
  return true;
}

bool CQMX2Status::GetSerialNumberString(std::string& text) {
  unsigned low = 0, high = 0;
  if (!ReadRegister(kRegSerialLow, &low) || !ReadRegister(kRegSerialHigh, &high)) return false;
  char serial[8];
  for (int i = 0; i < 4; ++i) {
    // Characters are taken from the lowest byte up, so a low word of 0x34333231 gives "1234"; the
    // high word fills positions 4 to 7 the same way.
    serial[i] = static_cast<char>((low >> (8 * i)) & 0xFF);
    serial[4 + i] = static_cast<char>((high >> (8 * i)) & 0xFF);
  }
  bool valid = serial[0] != 0;
  for (int i = 0; valid && i < 8 && serial[i] != 0; ++i) {
    valid = SerialCharacter(static_cast<unsigned char>(serial[i]));
  }
  // The explicit length keeps zero bytes in the string, so a valid result has size 8 even when the
  // serial number has fewer characters.
  text = valid ? std::string(serial, 8) : "INVALID?";
  return valid;
}

bool CQMX2Status::GetVideoFormatString(QMX2VideoFormat format, std::string& text) {
  const char* name = QMX2VideoFormatDisplayString(format);
  if (!name) return false;
  text = name;
  return true;
}

bool CQMX2Status::DetectedFormatString(InputStatus source, std::string& text) {
  QMX2VideoFormat format = QMX2_FORMAT_UNKNOWN;
  // The format is named only after detection succeeds, so a failed detection leaves the caller's
  // text untouched.
  return DetectVideoFormat(source, &format) && GetVideoFormatString(format, text);
}

bool CQMX2Status::GetInput1VideoFormatString(std::string& text) {
  return DetectedFormatString(InputStatus::kSDI1, text);
}

bool CQMX2Status::GetInput2VideoFormatString(std::string& text) {
  return DetectedFormatString(InputStatus::kSDI2, text);
}

bool CQMX2Status::GetAnalogInputVideoFormatString(std::string& text) {
  return DetectedFormatString(InputStatus::kAnalog, text);
}

bool CQMX2Status::GetHDMIInputVideoFormatString(std::string& text) {
  return DetectedFormatString(InputStatus::kHDMI, text);
}

bool CQMX2Status::GetReferenceVideoFormatString(std::string& text) {
  return DetectedFormatString(InputStatus::kReference, text);
}

bool CQMX2Status::GetInputVideoFormatString(int input, std::string& text) {
  InputStatus source = InputStatus::kNone;
  return InputStatusOf(input, &source) && DetectedFormatString(source, text);
}

bool CQMX2Status::GetFrameBufferVideoFormatString(std::string& text) {
  QMX2VideoFormat format = QMX2_FORMAT_UNKNOWN;
  QMX2Standard standard = QMX2_STANDARD_UNKNOWN;
  if (!ReadVideoFormat(&format, &standard)) return false;
  // An unknown format is a successful answer here, so true does not prove that the text is a
  // format name.
  if (format == QMX2_FORMAT_UNKNOWN) {
    text = "Unsupported format";
    return true;
  }
  return GetVideoFormatString(format, text);
}
