// CQMX2PCIFlashProgram: keeps FPGA bit files in the card's parallel NOR
// flash, from which the card loads its design at power-up. The flash is
// reached through the card's flash window, where flash byte n is the low
// byte of window word n; every access goes through the chip accessors.
//
// Flash layout: the chip holds 0x400000 bytes, in slots of 0x100000. In
// slot s (at s x 0x100000) the bit file's header bytes, up to and
// including the signature, lie from +0x10000, and the configuration stream
// from +0x20000: the signature first, then the stream bytes that follow it
// in the file. Every stream byte is stored with its bit order reversed;
// the header bytes are stored as they are.
//
// SetBitFile, Program and EraseBlock report failures by throwing
// CQMX2ProgramError with the failure's text. The texts the card's tools
// look for lead ("Bit file can't be opened", "Bit File not Open"), and the
// reason follows them: the file and why it was refused, and for a Program
// without an open bit file, why the last one was refused. Every wait on the chip is
// bounded, and nothing is ever written or erased outside the slot asked
// for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/qmx2_bitfile_header.h"
#include "device/qmx2_status.h"

// The byte with its bit order reversed: bit 0 becomes bit 7, and so on.
unsigned char FlipDataBits(unsigned char value);

class CQMX2PCIFlashProgram : public CQMX2Status {
 public:
  static constexpr unsigned kFlashBytes = 0x400000;
  static constexpr unsigned kSlotBytes = 0x100000;
  static constexpr unsigned kSectorBytes = 0x10000;
  static constexpr unsigned kHeaderOffset = 0x10000;
  static constexpr unsigned kStreamOffset = 0x20000;

  CQMX2PCIFlashProgram(unsigned short board, bool displayErrors, unsigned short boardTypeMask);
  ~CQMX2PCIFlashProgram() override;
  CQMX2PCIFlashProgram(const CQMX2PCIFlashProgram&) = delete;
  CQMX2PCIFlashProgram& operator=(const CQMX2PCIFlashProgram&) = delete;

  bool SetBoard(unsigned short board) override;
  // (Re)maps the flash window; false with no open board or no window.
  bool SetupPCIFlashBasePointer();

  // Opens the file and reads its header. Throws.
  void SetBitFile(const char* path);
  // Programs the open bit file into an erased slot and verifies it. Throws.
  void Program(unsigned slot);
  // Erases the slot's sectors that are not blank; true, or throws.
  bool EraseBlock(unsigned slot);

  // Chip commands; each answers whether the chip reported success.
  bool EraseFlash();
  bool EraseSector(unsigned address);
  bool ProgramByte(unsigned address, unsigned char value);
  bool ProgramHeader(unsigned slot);
  // Whether the slot holds the open file's stream.
  bool VerifyFlash(unsigned slot);
  // Parses the header stored in a slot.
  bool ReadHeader(unsigned slot);
  // Whether the chip is the expected one (manufacturer 0x01, device 0xF9).
  bool CheckFlash();
  bool CheckFlashErased();
  bool CheckFlashErased(unsigned first, unsigned count);
  // One status poll of a byte being programmed to `value`: 0 done, 1 busy,
  // 2 failed (the chip is then reset) or no window.
  int CheckDone(unsigned address, unsigned char value);
  // These leave the chip in autoselect mode.
  bool CheckSectorProtect(unsigned sectorAddress);
  unsigned ReadDeviceID();
  unsigned char ReadManufactureID();

  void ResetFlash();
  // One window word; addresses past the chip read 0 and write nothing.
  unsigned ReadPCIFlash(unsigned address);
  void WritePCIFlash(unsigned address, unsigned char value);
  void OutputFlashValue(unsigned, unsigned char) {}
  void OutputFlashValue(unsigned) {}

  bool FindSignature() const { return EndsWithBitfileSignature(header_); }
  // Parses a header laid out in the first 128 bytes at `header`, the
  // signature straight after the stream length.
  bool ParseHeader(char* header);

  std::string GetDate() const { return date_; }
  std::string GetTime() const { return time_; }
  std::string GetDesignName() const { return designName_; }
  unsigned GetNumBytes() const { return byteCount_; }
  bool IsCorrectFlash() const { return correctFlash_; }

 private:
  bool ParseHeaderBytes(const uint8_t* bytes, size_t size);
  void Unlock();
  void Autoselect();
  // Polls `address` until `finished` says so, sleeping `pollMs` between
  // polls after the first few, for at most `limitMs`; the last word read.
  template <typename Finished>
  unsigned Poll(unsigned address, int pollMs, int limitMs, Finished finished);
  // Polls word 0 after an erase command; resets; whether it succeeded.
  bool FinishErase(int limitMs);
  void Rewind();
  // Throws the text, kept as the reason of the refusal for Program.
  [[noreturn]] void Refuse(const std::string& text);

  BitfileStream file_;
  std::vector<uint8_t> header_;
  std::string path_;
  std::string refusal_;  // why the last SetBitFile failed
  int32_t dataPosition_ = 0;
  std::string date_, time_, designName_, partName_;
  uint32_t byteCount_ = 0;
  unsigned* flash_ = nullptr;
  bool open_ = false;
  bool correctFlash_ = false;
  bool parsed_ = false;
};
