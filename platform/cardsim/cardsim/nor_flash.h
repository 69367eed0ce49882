// The card's parallel NOR flash as the flash window shows it: flash byte n
// is the low byte of window word n. The chip decodes the usual command
// cycles (reset, unlock, autoselect, byte program, sector and chip erase)
// from the stores, and while an embedded program or erase runs its reads
// answer status: bit 7 is the complement of the data until the operation
// is complete, bit 5 says the operation ran out of time. A program can
// only clear bits; asking it to set one ends in that time-out, as on the
// chip, and so does any program or erase of a byte a test marked faulty.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>

#include "cardsim/cardsim_hooks.h"

namespace cardsim {

class NorFlash {
 public:
  static constexpr uint32_t kSectorBytes = 0x10000;

  // The window's words, once mapped.
  void Attach(uint32_t* words, size_t count) {
    words_ = words;
    count_ = count;
  }
  uint32_t Load(size_t word);
  void Store(size_t word, uint32_t value);

  void SetIds(uint8_t manufacturer, uint8_t device) {
    manufacturer_ = manufacturer;
    device_ = device;
  }
  void SetTimeLimitFault(uint32_t address, bool fault);
  void SetStuck(bool stuck) { stuck_ = stuck; }
  FlashActivity Activity() const { return activity_; }

 private:
  // clang-format off
  enum class Cycle { kIdle, kUnlocked1, kUnlocked2, kProgram, kErase, kEraseUnlocked1,
                     kEraseUnlocked2 };
  // clang-format on
  enum class Operation { kNone, kProgram, kErase };

  void ResetChip();
  void Command(size_t word, uint8_t value);
  void Program(size_t word, uint8_t value);
  void Erase(size_t first, size_t count);
  bool Faulty(size_t first, size_t count) const;
  uint8_t Byte(size_t word) const { return static_cast<uint8_t>(words_[word]); }

  uint32_t* words_ = nullptr;
  size_t count_ = 0;
  uint8_t manufacturer_ = 0x01;
  uint8_t device_ = 0xF9;
  std::set<uint32_t> faults_;
  bool stuck_ = false;

  Cycle cycle_ = Cycle::kIdle;
  bool autoselect_ = false;
  Operation operation_ = Operation::kNone;
  bool timedOut_ = false;
  int busyReads_ = 0;
  uint8_t target_ = 0;  // the byte a program is writing
  FlashActivity activity_;
};

}  // namespace cardsim
