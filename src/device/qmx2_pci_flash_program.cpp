/*
 * Loads an FPGA bit file, programs it into one slot of the flash and compares the result, by
 * sending the chip's command sequences through the mapped window. The order is SetBitFile,
 * EraseBlock, Program; Program writes the stream, then the header, and ends with VerifyFlash. All
 * of it depends on flash_, and Program also on correctFlash_, set when the chip was identified.
 * The chip has modes: after an ID or protect read it answers with codes instead of data until
 * ResetFlash, so the methods that read stored data reset it first.
 */
#include "device/qmx2_pci_flash_program.h"

#include <algorithm>
#include <cstdio>

#include "device/qmx2_chip_access.h"

namespace {

// These are flash byte addresses used as word indexes into the window, so 0xAAA lies 0x2AA8 bytes
// from its start.
constexpr unsigned kUnlockWord1 = 0xAAA;
constexpr unsigned kUnlockWord2 = 0x555;
constexpr unsigned char kReset = 0xF0;
constexpr unsigned char kAutoselect = 0x90;
constexpr unsigned char kProgram = 0xA0;
constexpr unsigned char kEraseSetup = 0x80;
constexpr unsigned char kEraseSector = 0x30;
constexpr unsigned char kEraseChip = 0x10;
constexpr unsigned kManufacturerWord = 0;
constexpr unsigned kDeviceWord = 2;
constexpr unsigned kProtectWord = 4;

// Status bits the chip shows while it works. Bit 7 is the inverse of the data bit during a program
// and 0 during an erase; bit 5 rises when the chip gives up on its own time limit.
constexpr unsigned kDataPolling = 0x80;
constexpr unsigned kTimeLimit = 0x20;

constexpr unsigned char kManufacturer = 0x01;
constexpr unsigned kDevice = 0xF9;

constexpr size_t kSignatureLimit = 126;
constexpr size_t kStoredHeaderBytes = 128;

// A program takes microseconds, a sector erase up to a few seconds and a
// chip erase a few minutes; the polls give each well over its worst case.
constexpr int kQuickPolls = 64;
constexpr int kProgramPollMs = 1, kProgramLimitMs = 100;
constexpr int kErasePollMs = 10, kSectorEraseLimitMs = 10000, kChipEraseLimitMs = 400000;

// Sectors of a slot after its first; the PYRAX's larger designs were given
// twice as many, but a slot ends where the next begins.
unsigned SlotSectors(QMX2BoardID board) {
  const unsigned asked = board == BOARD_ID_PYRAX || board == BOARD_ID_PYRAX2 ? 30 : 15;
  constexpr unsigned room =
      (CQMX2PCIFlashProgram::kSlotBytes - CQMX2PCIFlashProgram::kHeaderOffset) /
      CQMX2PCIFlashProgram::kSectorBytes;
  // The room is (0x100000 - 0x10000) / 0x10000 = 15 sectors, so a request for 30 is cut to 15 and
  // the erase stops at the next slot.
  return std::min(asked, room);
}

bool SlotInChip(unsigned slot) {
  // Slots 0 to 3 pass. Callers test this before multiplying, because a large slot would wrap in 32
  // bits: 4096 x 0x100000 gives 0, the start of slot 0.
  return slot < CQMX2PCIFlashProgram::kFlashBytes / CQMX2PCIFlashProgram::kSlotBytes;
}

}  // namespace

unsigned char FlipDataBits(unsigned char value) {
  unsigned char flipped = 0;
  for (int bit = 0; bit < 8; ++bit) {
    // Bit n lands on bit 7 - n: 0x30 has bits 4 and 5 set, which give 0x08 and 0x04, so the result
    // is 0x0C.
    if (value & (1u << bit)) flipped |= static_cast<unsigned char>(0x80u >> bit);
  }
  return flipped;
}

CQMX2PCIFlashProgram::CQMX2PCIFlashProgram(unsigned short board, bool displayErrors,
                                           unsigned short boardTypeMask)
    : CQMX2Status(board, displayErrors, boardTypeMask, nullptr) {
  // Without a board or window the object still exists, with flash_ null and correctFlash_ false,
  // and Program then refuses to run.
  if (!BoardOpened() || !SetupPCIFlashBasePointer()) return;
  ResetFlash();
  const unsigned char manufacturer = ReadManufactureID();
  const unsigned device = ReadDeviceID();
  correctFlash_ = manufacturer == kManufacturer && device == kDevice;
}

CQMX2PCIFlashProgram::~CQMX2PCIFlashProgram() = default;

bool CQMX2PCIFlashProgram::SetBoard(unsigned short board) {
  CQMX2Status::SetBoard(board);
  return SetupPCIFlashBasePointer();
}

bool CQMX2PCIFlashProgram::SetupPCIFlashBasePointer() {
  // Cleared first, so that a failed mapping leaves no pointer into the previous board's window;
  // reads then give 0 and writes do nothing.
  flash_ = nullptr;
  if (!BoardOpened()) return false;
  unsigned* window = nullptr;
  if (!GetPyra2FlashBaseAddress(&window) || !window) return false;
  flash_ = window;
  return true;
}

// ---- Chip access -------------------------------------------------------------------

unsigned CQMX2PCIFlashProgram::ReadPCIFlash(unsigned address) {
  if (!flash_ || address >= kFlashBytes) return 0;
  return ReadFlashWord(flash_ + address);
}

void CQMX2PCIFlashProgram::WritePCIFlash(unsigned address, unsigned char value) {
  if (flash_ && address < kFlashBytes) WriteFlashWord(flash_ + address, value);
}

void CQMX2PCIFlashProgram::ResetFlash() { WritePCIFlash(0, kReset); }

// The two writes must come in this order, directly before the command they introduce, or the chip
// does not accept that command.
void CQMX2PCIFlashProgram::Unlock() {
  WritePCIFlash(kUnlockWord1, 0xAA);
  WritePCIFlash(kUnlockWord2, 0x55);
}

void CQMX2PCIFlashProgram::Autoselect() {
  Unlock();
  WritePCIFlash(kUnlockWord1, kAutoselect);
}

unsigned char CQMX2PCIFlashProgram::ReadManufactureID() {
  if (!flash_) return 0;
  Autoselect();
  return static_cast<unsigned char>(ReadPCIFlash(kManufacturerWord));
}

unsigned CQMX2PCIFlashProgram::ReadDeviceID() {
  if (!flash_) return 0;
  Autoselect();
  return ReadPCIFlash(kDeviceWord);
}

bool CQMX2PCIFlashProgram::CheckSectorProtect(unsigned sectorAddress) {
  if (!flash_) return false;
  Autoselect();
  // The sector's base address has its low bits clear, so the OR picks a word inside it: 0x110000
  // becomes 0x110004. A false answer can also mean that there is no window.
  return ReadPCIFlash(sectorAddress | kProtectWord) != 0;
}

bool CQMX2PCIFlashProgram::CheckFlash() {
  if (!flash_) return correctFlash_ = false;
  ResetFlash();
  const unsigned char manufacturer = ReadManufactureID();
  const unsigned device = ReadDeviceID();
  return correctFlash_ = manufacturer == kManufacturer && device == kDevice;
}

template <typename Finished>
unsigned CQMX2PCIFlashProgram::Poll(unsigned address, int pollMs, int limitMs, Finished finished) {
  unsigned status = ReadPCIFlash(address);
  // The first 64 rereads run without sleeping, which suits a byte program; after that each round
  // sleeps. Only the sleeps count towards the limit, and the word is read once more after the last
  // one, so the caller judges a fresh status.
  for (int poll = 0, waited = 0; !finished(status) && waited < limitMs; ++poll) {
    if (poll >= kQuickPolls) {
      SleepMs(pollMs);
      waited += pollMs;
    }
    status = ReadPCIFlash(address);
  }
  return status;
}

int CQMX2PCIFlashProgram::CheckDone(unsigned address, unsigned char value) {
  if (!flash_) return 2;
  const unsigned status = ReadPCIFlash(address);
  // Bit 7 is tested before the time limit, since finished data may itself have bit 5 set. For a
  // value of 0x00, a read of 0x80 means busy, 0xA0 failed and 0x00 done.
  if (((status ^ value) & kDataPolling) == 0) return 0;
  if (!(status & kTimeLimit)) return 1;
  ResetFlash();
  return 2;
}

// Programming can only turn 1 bits into 0, so the byte must have been erased to 0xFF beforehand.
bool CQMX2PCIFlashProgram::ProgramByte(unsigned address, unsigned char value) {
  if (!flash_ || address >= kFlashBytes) return false;
  Unlock();
  WritePCIFlash(kUnlockWord1, kProgram);
  WritePCIFlash(address, value);
  const unsigned status = Poll(address, kProgramPollMs, kProgramLimitMs, [&](unsigned s) {
    return ((s ^ value) & kDataPolling) == 0 || (s & kTimeLimit);
  });
  // The poll also stops on bit 5 or on its own limit, so success is decided again from bit 7
  // alone. Writing 0xA0 ends with a read of 0xA0, which has bit 5 set and is still a success.
  if (((status ^ value) & kDataPolling) == 0) return true;
  ResetFlash();
  return false;
}

bool CQMX2PCIFlashProgram::FinishErase(int limitMs) {
  const unsigned status = Poll(0, kErasePollMs, limitMs,
                               [](unsigned s) { return (s & (kDataPolling | kTimeLimit)) != 0; });
  ResetFlash();
  // An erased byte reads 0xFF and so has both polled bits set; bit 7 alone marks success. A status
  // with only bit 5, or with neither bit after the limit, is a failure.
  return (status & kDataPolling) != 0;
}

bool CQMX2PCIFlashProgram::EraseSector(unsigned address) {
  if (!flash_ || address >= kFlashBytes) return false;
  ResetFlash();
  Unlock();
  WritePCIFlash(kUnlockWord1, kEraseSetup);
  Unlock();
  // The address of this last write selects the sector, and any address inside the sector will do.
  // The erase command needs a second unlock after the setup command.
  WritePCIFlash(address, kEraseSector);
  return FinishErase(kSectorEraseLimitMs);
}

bool CQMX2PCIFlashProgram::EraseFlash() {
  if (!flash_) return false;
  ResetFlash();
  Unlock();
  WritePCIFlash(kUnlockWord1, kEraseSetup);
  Unlock();
  // Sent to the unlock address with the chip code, the last write erases all four slots, not just
  // one sector.
  WritePCIFlash(kUnlockWord1, kEraseChip);
  return FinishErase(kChipEraseLimitMs);
}

bool CQMX2PCIFlashProgram::CheckFlashErased(unsigned first, unsigned count) {
  // Testing `first` before the subtraction keeps kFlashBytes - first from wrapping, and comparing
  // `count` with the rest avoids an overflowing sum. An empty range counts as erased.
  if (!flash_ || first > kFlashBytes || count > kFlashBytes - first) return false;
  ResetFlash();
  for (unsigned a = first; a < first + count; ++a) {
    if ((ReadPCIFlash(a) & 0xFF) != 0xFF) return false;
  }
  return true;
}

bool CQMX2PCIFlashProgram::CheckFlashErased() { return CheckFlashErased(0, kFlashBytes); }

// ---- The bit file ------------------------------------------------------------------

void CQMX2PCIFlashProgram::Refuse(const std::string& text) {
  // The text is stored before the throw, so that a later Program can name the reason once the
  // exception is gone.
  refusal_ = text;
  throw CQMX2ProgramError(text);
}

void CQMX2PCIFlashProgram::SetBitFile(const char* path) {
  file_.Close();
  // The old file is given up before anything can fail, and open_ is set again only after the last
  // check. A refused file therefore never leaves the previous one ready for Program.
  open_ = false;
  path_ = path ? path : "";
  header_.clear();
  refusal_.clear();
  const std::string cannot = "Bit file can't be opened: ";
  if (!path) Refuse(cannot + "no path was given");
  if (!file_.Open(path_)) Refuse(cannot + path_ + ": " + file_.WhyNotOpened());
  if (!ReadBitfileUpToSignature(file_, header_, kSignatureLimit)) {
    Refuse("Couldn't find bit file Signature");
  }
  // header_ ends with the signature, so its size is the file offset of the first byte after it,
  // where Rewind returns.
  dataPosition_ = static_cast<int32_t>(header_.size());
  if (!ParseHeaderBytes(header_.data(), header_.size())) Refuse("Can't Parse Header");
  uint64_t fileBytes = 0;
  if (!file_.Size(&fileBytes)) Refuse(cannot + path_ + ": its size cannot be read");
  const std::string problem = BitfileLengthProblem(fileBytes, uint64_t(dataPosition_), byteCount_);
  if (!problem.empty()) Refuse(problem);
  open_ = true;
}

bool CQMX2PCIFlashProgram::ParseHeader(char* header) {
  return ParseHeaderBytes(reinterpret_cast<const uint8_t*>(header), kStoredHeaderBytes);
}

bool CQMX2PCIFlashProgram::ParseHeaderBytes(const uint8_t* bytes, size_t size) {
  parsed_ = false;
  BitfileHeader h;
  if (!ParseBitfileHeader(bytes, size, &h)) return false;
  // The signature must follow the header fields directly. The length test comes first so that the
  // comparison stays inside the buffer.
  if (size - h.streamStart < sizeof(kBitfileSignature) ||
      !std::equal(std::begin(kBitfileSignature), std::end(kBitfileSignature),
                  bytes + h.streamStart)) {
    return false;
  }
  // SetBitFile and ReadHeader both fill these fields, so the getters describe whichever header was
  // parsed last. A failed parse returns earlier and leaves them as they were.
  designName_ = h.designName;
  partName_ = h.partName;
  date_ = h.date;
  time_ = h.time;
  byteCount_ = h.byteCount;
  return parsed_ = true;
}

void CQMX2PCIFlashProgram::Rewind() {
  // Reading to the end leaves the stream failed, and a seek on a failed stream does nothing, so
  // the state is cleared first.
  file_.clear();
  file_.seekg(dataPosition_);
}

// ---- Slots -------------------------------------------------------------------------

bool CQMX2PCIFlashProgram::ProgramHeader(unsigned slot) {
  if (!flash_) return false;
  const unsigned start = slot * kSlotBytes + kHeaderOffset;
  for (size_t i = 0; i < header_.size(); ++i) {
    if (!ProgramByte(start + unsigned(i), header_[i])) return false;
  }
  return true;
}

// Does not erase: the slot must be blank already, normally through EraseBlock. A failure partway
// leaves the bytes programmed so far in the flash.
void CQMX2PCIFlashProgram::Program(unsigned slot) {
  if (!open_) {
    throw CQMX2ProgramError("Bit File not Open" + (refusal_.empty() ? "" : " (" + refusal_ + ")"));
  }
  if (!correctFlash_) throw CQMX2ProgramError("Incorrect Flash Installed");
  if (!BoardOpened()) throw CQMX2ProgramError("Board Can't be opened");
  const char* tooLong = "Problem with Bit File, Device Not Programmed";
  // A stream that does not fit its slot would run into the next slot's
  // design.
  if (!SlotInChip(slot) || byteCount_ > kSlotBytes - kStreamOffset) {
    throw CQMX2ProgramError(tooLong);
  }
  const unsigned base = slot * kSlotBytes;
  const unsigned end = base + kSlotBytes;
  ResetFlash();
  unsigned address = base + kStreamOffset;
  // The signature comes from the constant, not the file, because the file is read only from just
  // behind it.
  for (uint8_t b : kBitfileSignature) {
    if (!ProgramByte(address++, FlipDataBits(b))) {
      Rewind();
      throw CQMX2ProgramError("xError Programming Flash");
    }
  }
  Rewind();
  // byteCount_ includes the signature, which is already programmed, so the count starts at its
  // size.
  uint64_t count = sizeof(kBitfileSignature);
  char c;
  // A file that grew since it was opened is programmed no further than one
  // byte past its count, and never past the slot's end.
  while (count <= byteCount_ && file_.get(c)) {
    if (address >= end) break;
    if (!ProgramByte(address, FlipDataBits(static_cast<unsigned char>(c)))) {
      char text[64];
      std::snprintf(text, sizeof(text), "Programming Error at %08X", address);
      Rewind();
      throw CQMX2ProgramError(text);
    }
    ++address;
    ++count;
  }
  // The stream is whole only if the read after its last byte met the end of the file. With a
  // byteCount_ of 1000, a shorter file ends with count below 1000, and a longer one reaches 1001
  // without end of file.
  const bool whole = file_.eof() && count == byteCount_;
  Rewind();
  if (!whole) throw CQMX2ProgramError(tooLong);
  ResetFlash();
  // The header goes in after the stream, so a stream that fails leaves the header area unwritten.
  if (!ProgramHeader(slot)) throw CQMX2ProgramError("Error Programming Header");
  if (!VerifyFlash(slot)) throw CQMX2ProgramError("Close but no cigar");
}

bool CQMX2PCIFlashProgram::VerifyFlash(unsigned slot) {
  if (!flash_ || !SlotInChip(slot)) return false;
  ResetFlash();
  const unsigned end = (slot + 1) * kSlotBytes;
  unsigned address = slot * kSlotBytes + kStreamOffset;
  bool same = true;
  for (uint8_t b : kBitfileSignature) {
    // Once a byte differs, `same` short-circuits the remaining reads. The flash side is not
    // flipped back; the expected byte is flipped instead, as it was when stored.
    same = same && (ReadPCIFlash(address++) & 0xFF) == FlipDataBits(b);
  }
  Rewind();
  char c;
  while (same && file_.get(c)) {
    // The bound is tested before the read, so a file longer than the slot's room fails here and is
    // never compared with the next slot.
    same = address < end &&
           (ReadPCIFlash(address++) & 0xFF) == FlipDataBits(static_cast<unsigned char>(c));
  }
  Rewind();
  return same;
}

bool CQMX2PCIFlashProgram::ReadHeader(unsigned slot) {
  if (!flash_ || !SlotInChip(slot)) return false;
  ResetFlash();
  char stored[kStoredHeaderBytes];
  const unsigned start = slot * kSlotBytes + kHeaderOffset;
  for (unsigned i = 0; i < kStoredHeaderBytes; ++i) {
    stored[i] = static_cast<char>(ReadPCIFlash(start + i));
  }
  return ParseHeader(stored);
}

bool CQMX2PCIFlashProgram::EraseBlock(unsigned slot) {
  if (!flash_) return false;
  if (!SlotInChip(slot)) throw CQMX2ProgramError("Error Erasing Block");
  // The erase starts at the header sector, so the slot's first 0x10000 bytes stay untouched. For
  // slot 1 the sectors run from 0x110000 to 0x1F0000, the last ending at 0x200000.
  const unsigned first = slot * kSlotBytes + kHeaderOffset;
  const unsigned sectors = SlotSectors(GetBoardID());
  for (unsigned s = 0; s < sectors; ++s) {
    const unsigned sector = first + s * kSectorBytes;
    ResetFlash();
    // Reading a blank sector costs far less than erasing it, and a repeated call skips what an
    // earlier one finished.
    if (CheckFlashErased(sector, kSectorBytes)) continue;
    if (!EraseSector(sector)) throw CQMX2ProgramError("Error Erasing Block");
  }
  return true;
}
