// CQMX2XilinxProgram: loads an FPGA configuration (".bit") file, works out
// from the board and the design name which of the card's designs it is,
// sends the configuration stream a byte at a time through the FPGA's
// programming register, and tells the driver which design is loaded.
//
// SetBitFile and Program report failures by throwing CQMX2ProgramError
// with the failure's text; the object stays usable. The texts the card's
// tools look for lead ("Bitfile x.bit can't be opened", "Board Can't be
// opened"), and the reason follows them: why the file was refused, and for
// a Program without an open bit file, that there is none and why the last
// one was refused. Every wait on the card
// is bounded: the done bit, and the reload a finished run starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/qmx2_bitfile_header.h"
#include "device/qmx2_status.h"

// The design names of the card's designs (the "a" field of a bit file).
inline constexpr char kPyraHS_SD_FileName[] = "thds_top.ncd";
inline constexpr char kPyraHS_HD_FileName[] = "tdm_top.ncd";
inline constexpr char kTavi2DownConvertFileName[] = "t2_top.ncd";
inline constexpr char kTavi2UpConvertFileName[] = "t2_uc_top.ncd";
inline constexpr char kPyraLH_SD_FileName[] = "tlh_sd_top.ncd";
inline constexpr char kPyraLH_HD_FileName[] = "tlh_hd_top.ncd";
inline constexpr char kPyraLS_UART_FileName[] = "tls_uart_top.ncd";
inline constexpr char kPyraLS_CH2_FileName[] = "tls_ch2.ncd";
inline constexpr char kPyraLS_CH2a_FileName[] = "tls_top.ncd";
inline constexpr char kPyra2DownConvertFileName[] = "pyra2_top.ncd";
inline constexpr char kPyra2DownConvertFileNameTx[] = "pyra2_tx.ncd";
inline constexpr char kPyra2UpConvertFileName[] = "pyra2_uc_top.ncd";
inline constexpr char kPyra2UpConvertFileNameTx[] = "pyra2_uc_tx.ncd";
inline constexpr char kPyra2_1080x720ConvertFileName[] = "pyra2_xd_top.ncd";
inline constexpr char kPyra2_1080x720ConvertFileNameTx[] = "pyra2_xd_tx.ncd";
inline constexpr char kPyra2_720x1080ConvertFileName[] = "pyra2_xu_top.ncd";
inline constexpr char kPyra2_720x1080ConvertFileNameTx[] = "pyra2_xu_tx.ncd";
inline constexpr char kPyraLH_HD_QrezFileName[] = "tlh_hd_qrz.ncd";
inline constexpr char kPyraLH_SD_QrezFileName[] = "tlh_sd_qrz.ncd";
inline constexpr char kPyraHS2_SD_FileName[] = "phs_sd_top.ncd";
inline constexpr char kPyraHS2_HD_FileName[] = "phs_hd_top.ncd";
inline constexpr char kPyra2_ColorSpaceConvertFileName[] = "pyra2_c1_top.ncd";
inline constexpr char kPyra2_ColorSpaceConvertFileNameTx[] = "pyra2_c1_tx.ncd";
inline constexpr char kTeskCodecFileName[] = "tesk_codec.bit.ncd";
inline constexpr char kTesk_UFC_FileName[] = "tesk_ufc_top.bit.ncd";
inline constexpr char kTavixDownConvertFileName[] = "tavix_dc_top.ncd";
inline constexpr char kTavixUpConvertFileName[] = "tavix_uc_top.ncd";

class CQMX2XilinxProgram : public CQMX2Status {
 public:
  // Programming register 17 of FPGA 0 and 121 of FPGA 1; 256 stands for
  // none.
  static constexpr unsigned kNoProgrammingRegister = 256;

  CQMX2XilinxProgram(unsigned short board, bool displayErrors, unsigned short boardTypeMask,
                     QMX2XilinxFPGA fpga);
  ~CQMX2XilinxProgram() override;
  CQMX2XilinxProgram(const CQMX2XilinxProgram&) = delete;
  CQMX2XilinxProgram& operator=(const CQMX2XilinxProgram&) = delete;

  bool SetBoard(unsigned short board) override;
  virtual bool SetFPGA(QMX2XilinxFPGA fpga);
  // Chooses the FPGA's register and maps it; false with no open board or
  // no mapping.
  bool SetupXilinxProgrammingRegister();

  // Opens the file and reads its header. Throws.
  void SetBitFile(const char* path);
  // Sends the configuration stream. Throws.
  void Program();

  // The design the parsed name is on the card's board; 0 when none.
  QMX2BitfileType InferBitfileType();
  // Tells the driver which design is loaded; the driver call's result.
  bool SetBitFileInformation(QMX2BitfileType type);

  std::string GetDate() const { return date_; }
  std::string GetTime() const { return time_; }
  std::string GetDesignName() const { return designName_; }
  unsigned GetNumBytes() const { return byteCount_; }
  bool IsBitFileCompressed() const { return false; }
  bool FindSignature() const { return EndsWithBitfileSignature(header_); }
  unsigned GetProgrammingRegisterNumber() const { return registerNumber_; }

  unsigned ReadXilinxProgramRegister();
  void WriteXilinxProgramRegister(unsigned value);

 private:
  bool ParseHeader();
  // Throws the text, kept as the reason of the refusal for Program.
  [[noreturn]] void Refuse(const std::string& text);
  // Waits, bounded, for the card to settle after a finished run.
  void Settle(QMX2BoardID board);
  void Rewind();

  BitfileStream file_;
  std::vector<uint8_t> header_;
  std::string path_;
  std::string refusal_;  // why the last SetBitFile failed
  int32_t dataPosition_ = 0;
  std::string date_, time_, designName_, partName_;
  uint32_t byteCount_ = 0;
  uint32_t headerOffset_ = 0;
  unsigned registerNumber_ = kNoProgrammingRegister;
  unsigned* registerAddress_ = nullptr;
  bool open_ = false;
  bool parsed_ = false;
  QMX2XilinxFPGA fpga_ = QMX2XilinxFPGA(0);
};
