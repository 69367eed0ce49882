// CQMX2Status: the card object with read-only status queries: identity and
// names, firmware, driver and bit-file versions, the serial number, whether
// each input is locked, and the video formats the inputs, the reference
// and the frame buffer carry, as display text. Every query reads the card
// afresh; nothing is cached.
//
// A status that cannot be read is never dressed up as a reading: a numeric
// query answers its "unknown" value (0xFFFFFFFF, 0 or false, as each says),
// and a text query returns false and leaves the caller's string as it was.
#pragma once

#include <cstdint>
#include <string>

#include "device/qmx2_card.h"

class CQMX2Status : public CQMX2Card {
 public:
  // Unopened.
  CQMX2Status() = default;
  // Opens as the card constructor does; callers test BoardOpened().
  CQMX2Status(uint16_t boardNumber, bool displayErrors, uint16_t boardTypeMask,
              const char* hostName);
  ~CQMX2Status() override = default;
  CQMX2Status(const CQMX2Status&) = default;
  CQMX2Status& operator=(const CQMX2Status&) = default;

  // ---- Numbers -----------------------------------------------------------------------
  // Register 50; 0xFFFFFFFF (BOARD_ID_NOTFOUND) when it cannot be read.
  QMX2BoardID GetBoardID();
  // Register 21 bits 0-3; 0xFFFFFFFF when it cannot be read.
  uint32_t GetBoardVersion();
  // Register 48 bits 8-15; 0xFFFFFFFF when it cannot be read.
  uint32_t GetPCIFPGAVersion();
  // Gone: says so on standard error and answers 0xFFFFFFFF.
  uint32_t GetFPGAVersion();
  // Registers 54 and 55, four serial-number characters each; 0 when they
  // cannot be read.
  uint32_t GetSerialNumberLow();
  uint32_t GetSerialNumberHigh();

  // ---- Input lock (false also when the status cannot be read) ------------------------
  bool GetInput1Autotimed();       // register 22 bit 3 clear
  bool GetInput2Autotimed();       // register 22 bit 11 clear
  bool GetAnalogInputAutotimed();  // register 81 bit 0
  bool GetHDMIInputAutotimed();    // register 126 bit 0
  // Input 0 SDI 1, 1 SDI 2; on the RuDU also 2 HDMI and 3 analog.
  bool GetInputAutotimed(int input);

  // The driver's record of the loaded design of `fpga`: the value at byte
  // 12, the build date and time. False, outputs untouched, when the board
  // is not open or the driver has no record.
  bool GetBitFileInformation(uint32_t& value, std::string& date, std::string& time,
                             QMX2XilinxFPGA fpga);

  // ---- Texts -------------------------------------------------------------------------
  // Each replaces the string, or returns false and leaves it as it was.

  // The board's display name ("TAVI 3 ", ending in a blank); an identifier
  // with no display name leaves the string as it was (and is true).
  bool GetBoardString(std::string& text);
  // Register 50 in lower-case hexadecimal ("10196500").
  bool GetBoardIDString(std::string& text);
  // The display name followed by the board version ("TAVI 3 2").
  bool GetBoardVersionString(std::string& text);
  // The boot FPGA's version (register 21 bits 4-11); only the TESK has one,
  // every other board gives false.
  bool GetBootFPGAVersionString(std::string& text);
  // "None" on the RZ1 and the TESK, else the PCI FPGA's version.
  bool GetPCIFPGAVersionString(std::string& text);
  // "<date> at <time>" of the loaded design; "Unavailable" (and false) when
  // the driver has no record.
  bool GetFPGAVersionString(std::string& text, QMX2XilinxFPGA fpga);
  // "<major>.<minor>", then " Beta <n>" or ".<build>", then " Debug".
  bool GetDriverVersionString(std::string& text);
  // The eight serial-number characters (zero bytes after the first
  // included); "INVALID?" and false for a serial number that is not
  // letters, digits, blanks and '-'.
  bool GetSerialNumberString(std::string& text);
  // The display name of a video format ("1080i 59.94"); false for a value
  // the display table has no entry for (68 and above).
  bool GetVideoFormatString(QMX2VideoFormat format, std::string& text);
  // The display name of what an input or the reference carries ("" when
  // nothing usable).
  bool GetInput1VideoFormatString(std::string& text);
  bool GetInput2VideoFormatString(std::string& text);
  bool GetAnalogInputVideoFormatString(std::string& text);
  bool GetHDMIInputVideoFormatString(std::string& text);
  bool GetReferenceVideoFormatString(std::string& text);
  bool GetInputVideoFormatString(int input, std::string& text);
  // The display name of the card's current video format; "Unsupported
  // format" when register 0 names none.
  bool GetFrameBufferVideoFormatString(std::string& text);

 private:
  bool DetectedFormatString(InputStatus source, std::string& text);
};
