/*
 * Maps an FPGA's programming register, checks a bit file and pushes its configuration stream
 * through that register one byte at a time. SetBitFile must succeed before Program: it parses the
 * header, checks the file's length and leaves the position and byte count that Program sends by.
 * The register mapping depends on both board and FPGA, so it is redone whenever either changes,
 * and Program refuses to run without it. After a run, InferBitfileType matches the parsed design
 * name to the board, and SetBitFileInformation passes the type and header texts to the driver.
 */
#include "device/qmx2_xilinx_program.h"

#include <cstdio>
#include <cstring>

#include "device/qmx2_chip_access.h"

namespace {

constexpr unsigned kRegFpga0 = 17;
constexpr unsigned kRegFpga1 = 121;
constexpr unsigned kRegReload = 28;

// Stream bytes occupy the low eight bits of the programming register, so control and status start
// at bit 8. 0x100 has two meanings: written, it starts a run; read back still set, it means the
// FPGA is not ready.
constexpr unsigned kStart = 0x100;
constexpr unsigned kNotReady = 0x100;
constexpr unsigned kDone = 0x200;
constexpr unsigned kFinish = 0x400;
constexpr unsigned kIdle = 0;

// The signature ends within this many bytes of the file's start.
constexpr size_t kSignatureLimit = 182;
// Virtex-5 streams open with 44 bytes of padding and bus-width words
// before the signature.
constexpr uint32_t kVirtex5Offset = 44;

// The done bit is polled 300 times at 10 ms, so Program waits about 3 seconds for it before giving
// up.
constexpr int kReadyWaitMs = 20;
constexpr int kDonePolls = 300;
constexpr int kDonePollMs = 10;
constexpr int kTeskSettleMs = 50;
constexpr int kSettleMs = 3000;
// The reload after a run is watched through register 28 for as long as the
// other boards are given to settle.
constexpr int kReloadPolls = kSettleMs / kDonePollMs;

struct DesignName {
  QMX2BoardID board;
  const char* name;
  QMX2BitfileType type;
};

// InferBitfileType needs both board and name to match, and compares the whole name, extension
// included. Two names may share a type: on the TAVI3 board "pyra2_top.ncd" and "pyra2_tx.ncd" both
// give the down-convert type.
constexpr DesignName kDesignNames[] = {
    {BOARD_ID_TAVIHS, kPyraHS_SD_FileName, QMX2_BITFILE_TAVIHS_SD},
    {BOARD_ID_TAVIHS, kPyraHS_HD_FileName, QMX2_BITFILE_TAVIHS_HD},
    {BOARD_ID_TAVI2, kTavi2DownConvertFileName, QMX2_BITFILE_TAVI2_DOWNCONVERT},
    {BOARD_ID_TAVI2, kTavi2UpConvertFileName, QMX2_BITFILE_TAVI2_UPCONVERT},
    {BOARD_ID_TAVILH, kPyraLH_SD_FileName, QMX2_BITFILE_TAVILH_SD},
    {BOARD_ID_TAVILH, kPyraLH_HD_FileName, QMX2_BITFILE_TAVILH_HD},
    {BOARD_ID_TAVILS, kPyraLS_UART_FileName, QMX2_BITFILE_TAVILS_UART},
    {BOARD_ID_TAVILS, kPyraLS_CH2_FileName, QMX2_BITFILE_TAVILS_CH2},
    {BOARD_ID_TAVILS, kPyraLS_CH2a_FileName, QMX2_BITFILE_TAVILS_CH2},
    {BOARD_ID_TAVI3, kPyra2DownConvertFileName, QMX2_BITFILE_TAVI3_DOWNCONVERT},
    {BOARD_ID_TAVI3, kPyra2DownConvertFileNameTx, QMX2_BITFILE_TAVI3_DOWNCONVERT},
    {BOARD_ID_TAVI3, kPyra2UpConvertFileName, QMX2_BITFILE_TAVI3_UPCONVERT},
    {BOARD_ID_TAVI3, kPyra2UpConvertFileNameTx, QMX2_BITFILE_TAVI3_UPCONVERT},
    {BOARD_ID_TAVI3, kPyra2_1080x720ConvertFileName, QMX2_BITFILE_TAVI3_1080_TO_720},
    {BOARD_ID_TAVI3, kPyra2_1080x720ConvertFileNameTx, QMX2_BITFILE_TAVI3_1080_TO_720},
    {BOARD_ID_TAVI3, kPyra2_720x1080ConvertFileName, QMX2_BITFILE_TAVI3_720_TO_1080},
    {BOARD_ID_TAVI3, kPyra2_720x1080ConvertFileNameTx, QMX2_BITFILE_TAVI3_720_TO_1080},
    {BOARD_ID_TAVILH, kPyraLH_HD_QrezFileName, QMX2_BITFILE_TAVILH_HD_QREZ},
    {BOARD_ID_TAVILH, kPyraLH_SD_QrezFileName, QMX2_BITFILE_TAVILH_SD_QREZ},
    {BOARD_ID_TAVIHS2, kPyraHS2_SD_FileName, QMX2_BITFILE_TAVIHS2_SD},
    {BOARD_ID_TAVIHS2, kPyraHS2_HD_FileName, QMX2_BITFILE_TAVIHS2_HD},
    {BOARD_ID_TAVI3, kPyra2_ColorSpaceConvertFileName, QMX2_BITFILE_TAVI3_CSC},
    {BOARD_ID_TAVI3, kPyra2_ColorSpaceConvertFileNameTx, QMX2_BITFILE_TAVI3_CSC},
    {BOARD_ID_TESK, kTeskCodecFileName, QMX2_BITFILE_TESK_CODEC},
    {BOARD_ID_TESK, kTesk_UFC_FileName, QMX2_BITFILE_TESK_UFC},
};

// Boards that show the end of a reload by changing register 28.
bool ReloadShowsInRegister28(QMX2BoardID board) {
  switch (board) {
    // clang-format off
    case BOARD_ID_TAVI2: case BOARD_ID_TAVI3: case BOARD_ID_ZAZ: case BOARD_ID_RUROVARUV:
    case BOARD_ID_TAVIHS: case BOARD_ID_TAVIHS2: case BOARD_ID_TAVILS: case BOARD_ID_TAVILH:
    case BOARD_ID_MARLO1: case BOARD_ID_MARLO22: case BOARD_ID_RZ1:
      return true;
    default:
      return false;
      // clang-format on
  }
}

// Zero-fills the rest of a short text. A text of 16 characters or more leaves no terminating zero:
// "pyra2_xd_top.ncd" fills the field exactly, and "tesk_ufc_top.bit.ncd" is cut to
// "tesk_ufc_top.bit".
void CopyText(char (&field)[16], const std::string& text) {
  std::memset(field, 0, sizeof(field));
  std::memcpy(field, text.data(), std::min(text.size(), sizeof(field)));
}

}  // namespace

// A failed mapping is not reported here; it shows later, when Program throws because
// registerAddress_ is null.
CQMX2XilinxProgram::CQMX2XilinxProgram(unsigned short board, bool displayErrors,
                                       unsigned short boardTypeMask, QMX2XilinxFPGA fpga)
    : CQMX2Status(board, displayErrors, boardTypeMask, nullptr), fpga_(fpga) {
  SetupXilinxProgrammingRegister();
}

CQMX2XilinxProgram::~CQMX2XilinxProgram() = default;

// The result tells whether the programming register was mapped on the new board; what the base
// class returns is not passed on.
bool CQMX2XilinxProgram::SetBoard(unsigned short board) {
  CQMX2Status::SetBoard(board);
  return SetupXilinxProgrammingRegister();
}

bool CQMX2XilinxProgram::SetFPGA(QMX2XilinxFPGA fpga) {
  fpga_ = fpga;
  return SetupXilinxProgrammingRegister();
}

bool CQMX2XilinxProgram::SetupXilinxProgrammingRegister() {
  // Cleared first, so that a failure below cannot leave the previous board's or FPGA's address in
  // use.
  registerNumber_ = kNoProgrammingRegister;
  registerAddress_ = nullptr;
  if (!BoardOpened()) return false;
  const unsigned reg = fpga_ == 0 ? kRegFpga0 : kRegFpga1;
  unsigned* address = nullptr;
  if (!GetRegisterBaseAddress(reg, &address) || !address) return false;
  registerNumber_ = reg;
  registerAddress_ = address;
  return true;
}

// ---- The bit file ------------------------------------------------------------------

void CQMX2XilinxProgram::Refuse(const std::string& text) {
  // Stored before the throw, so that a later Program can say why no bit file is open.
  refusal_ = text;
  throw CQMX2ProgramError(text);
}

void CQMX2XilinxProgram::SetBitFile(const char* path) {
  file_.Close();
  // open_ stays false until the last step, so a refusal at any point below leaves Program unable
  // to send anything.
  open_ = parsed_ = false;
  header_.clear();
  refusal_.clear();
  path_ = path ? path : "";
  const std::string cannot = "Bitfile " + path_ + " can't be opened: ";
  if (!path) Refuse(cannot + "no path was given");
  if (!file_.Open(path_)) Refuse(cannot + file_.WhyNotOpened());
  if (!ReadBitfileUpToSignature(file_, header_, kSignatureLimit)) {
    Refuse("Couldn't find bit file Signature");
  }
  if (!ParseHeader()) Refuse("Can't Parse Header");
  // ParseHeader has made sure the header's size is stream start + padding + signature. Taking the
  // padding off gives the stream start plus one signature length, with or without padding. Program
  // sends the signature itself and then reads from here, so its total can equal byteCount_.
  dataPosition_ = static_cast<int32_t>(header_.size() - headerOffset_);
  uint64_t fileBytes = 0;
  if (!file_.Size(&fileBytes)) Refuse(cannot + "its size cannot be read");
  const std::string problem = BitfileLengthProblem(fileBytes, uint64_t(dataPosition_), byteCount_);
  if (!problem.empty()) Refuse(problem);
  Rewind();
  open_ = true;
}

bool CQMX2XilinxProgram::ParseHeader() {
  BitfileHeader h;
  parsed_ = false;
  if (!ParseBitfileHeader(header_.data(), header_.size(), &h)) return false;
  // rfind with position 0 is a prefix test: a part name such as "5vlx50t" gets the 44-byte offset,
  // any other gets 0.
  const uint32_t offset = h.partName.rfind("5v", 0) == 0 ? kVirtex5Offset : 0;
  // The signature must sit at the stream's start, after any padding.
  if (header_.size() != h.streamStart + offset + sizeof(kBitfileSignature)) return false;
  // Assigned after both checks, so a rejected header leaves the values of the last accepted one in
  // place.
  designName_ = h.designName;
  partName_ = h.partName;
  date_ = h.date;
  time_ = h.time;
  byteCount_ = h.byteCount;
  headerOffset_ = offset;
  parsed_ = true;
  return true;
}

void CQMX2XilinxProgram::Rewind() {
  // Reading to the end of the file leaves the stream in a failed state, in which seekg would do
  // nothing; the state has to be cleared first.
  file_.clear();
  file_.seekg(dataPosition_);
}

// ---- Programming -------------------------------------------------------------------

unsigned CQMX2XilinxProgram::ReadXilinxProgramRegister() {
  // Without a mapping the 0 returned shows neither the not-ready nor the done bit.
  return registerAddress_ ? ReadProgrammingRegister(registerAddress_) : 0;
}

void CQMX2XilinxProgram::WriteXilinxProgramRegister(unsigned value) {
  if (registerAddress_) WriteProgrammingRegister(registerAddress_, value);
}

void CQMX2XilinxProgram::Program() {
  // The card's tools look for this text; what follows it says what is
  // missing, since the board itself may be fine.
  const std::string cannot = "Board Can't be opened: ";
  if (!open_) {
    throw CQMX2ProgramError(cannot + "no bit file is open" +
                            (refusal_.empty() ? "" : " (" + refusal_ + ")"));
  }
  // Without the register nothing could reach the FPGA; saying nothing would
  // pass an unprogrammed card off as programmed.
  if (!registerAddress_) {
    throw CQMX2ProgramError(cannot + (BoardOpened() ? "the FPGA's programming register cannot "
                                                      "be reached"
                                                    : "no board is open"));
  }

  // The start bit must be written, and the FPGA given time to drop its not-ready bit, before the
  // first stream byte goes out.
  WriteXilinxProgramRegister(kStart);
  SleepMs(kReadyWaitMs);
  if (ReadXilinxProgramRegister() & kNotReady) {
    WriteXilinxProgramRegister(kIdle);
    throw CQMX2ProgramError("Device Not Ready to Program");
  }
  for (uint8_t b : kBitfileSignature) WriteXilinxProgramRegister(b);
  Rewind();
  // The signature already sent counts towards the header's byte count. The counter is 64 bits
  // wide, so it can pass even the largest 32-bit byteCount_ and end the loop.
  uint64_t count = sizeof(kBitfileSignature);
  char c;
  // A file that grew since it was opened is sent no further than one byte
  // past its count, enough to know it is too long.
  while (count <= byteCount_ && file_.get(c)) {
    // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed: 0x9A
    // would become 0xFFFFFF9A and set the control bits above the data.
    WriteXilinxProgramRegister(static_cast<uint8_t>(c));
    ++count;
  }

  // One comparison catches both errors. With byteCount_ 1000, a file that ends early stops below
  // 1000 and one that runs on stops at 1001.
  if (count != byteCount_) {
    WriteXilinxProgramRegister(kIdle);
    Rewind();
    throw CQMX2ProgramError("Problem with Bit File, Device Not Programmed");
  }
  bool done = false;
  for (int poll = 0; poll < kDonePolls; ++poll) {
    if (ReadXilinxProgramRegister() & kDone) {
      done = true;
      break;
    }
    SleepMs(kDonePollMs);
  }
  // Written even when the done bit never came, so the run is closed, the card settles and the file
  // is rewound before the timeout is thrown.
  WriteXilinxProgramRegister(kFinish);
  Settle(GetBoardID());
  Rewind();
  if (!done) throw CQMX2ProgramError("Waiting for Done bit Timed Out");
}

// Returns no result: a reload that never shows within the limit looks the same to the caller as
// one that finished.
void CQMX2XilinxProgram::Settle(QMX2BoardID board) {
  if (board == BOARD_ID_TESK) {
    SleepMs(kTeskSettleMs);
    return;
  }
  if (!ReloadShowsInRegister28(board)) {
    SleepMs(kSettleMs);
    return;
  }
  unsigned before = 0, now = 0;
  // This first value is just a baseline; any different value later counts as the end of the
  // reload. A failed read ends the wait early, here and in the loop, which otherwise runs 300
  // polls of 10 ms.
  if (!ReadRegister(kRegReload, &before)) return;
  for (int poll = 0; poll < kReloadPolls; ++poll) {
    if (!ReadRegister(kRegReload, &now) || now != before) return;
    SleepMs(kDonePollMs);
  }
}

// ---- What the driver is told -------------------------------------------------------

QMX2BitfileType CQMX2XilinxProgram::InferBitfileType() {
  if (!BoardOpened()) return QMX2_BITFILE_NONE;
  const QMX2BoardID board = GetBoardID();
  for (const DesignName& d : kDesignNames) {
    if (d.board == board && designName_ == d.name) return d.type;
  }
  return QMX2_BITFILE_NONE;
}

bool CQMX2XilinxProgram::SetBitFileInformation(QMX2BitfileType type) {
  if (!BoardOpened()) return false;
  // Value-initialised, so any field not set below reaches the driver as zero.
  BITFILE_INFO_STRUCT info{};
  info.recordVersion = 4;
  info.recordSize = sizeof(info);
  info.byteCount = byteCount_;
  CopyText(info.date, date_);
  CopyText(info.time, time_);
  CopyText(info.designName, designName_);
  info.bitfileType = type;
  info.fpga = fpga_;
  const bool ok = DriverSetBitFileInformation(info);
  if (ok) {
    std::printf("Programmed Xilinx with bit file built on %s at %s\n", date_.c_str(),
                time_.c_str());
  } else {
    std::printf(
        "Failed to set Xilinx programming information, Video FPGA version information will not "
        "be available.\n");
  }
  return ok;
}
