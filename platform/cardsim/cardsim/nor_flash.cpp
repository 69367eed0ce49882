/*
 * Decodes stores one command cycle at a time and changes the array as soon as a sequence
 * completes; only the status answers make the work seem to take time. That time passes through
 * Load alone, since each status read counts busyReads_ down, so a caller has to poll before it can
 * read data or send the next command. A failed operation sets timedOut_ instead, which holds until
 * a reset store.
 */
#include "cardsim/nor_flash.h"

namespace cardsim {

namespace {

// Both are compared with the full window word index. Programming a byte thus takes 0xAA at 0xAAA,
// 0x55 at 0x555, 0xA0 at 0xAAA, then the data at its own address.
constexpr size_t kUnlockWord1 = 0xAAA;
constexpr size_t kUnlockWord2 = 0x555;
// Status reads an operation answers before it is complete: enough that a
// caller's polling loop goes round at least once.
constexpr int kProgramBusyReads = 1;
constexpr int kEraseBusyReads = 2;
constexpr uint8_t kTimeLimit = 0x20;

}  // namespace

void NorFlash::SetTimeLimitFault(uint32_t address, bool fault) {
  if (fault) {
    faults_.insert(address);
  } else {
    faults_.erase(address);
  }
}

// The set is sorted, so the first fault at or after the start decides. For 0x10000 bytes from
// 0x10000, a fault at 0x1FFFF counts and one at 0x20000 does not.
bool NorFlash::Faulty(size_t first, size_t count) const {
  auto it = faults_.lower_bound(static_cast<uint32_t>(first));
  return it != faults_.end() && *it < first + count;
}

void NorFlash::ResetChip() {
  cycle_ = Cycle::kIdle;
  autoselect_ = false;
  // A reset cannot stop an operation that is still running, but it does
  // bring a timed-out chip back to reading its array.
  if (timedOut_ || busyReads_ == 0) {
    operation_ = Operation::kNone;
    timedOut_ = false;
    busyReads_ = 0;
  }
  ++activity_.resets;
}

uint32_t NorFlash::Load(size_t word) {
  if (!words_ || word >= count_) return 0xFFFFFFFF;
  if (operation_ != Operation::kNone && (timedOut_ || busyReads_ > 0)) {
    // Programming 0x7F answers 0x80 and programming 0x80 answers 0. An erase answers 0 because its
    // final data is 0xFF.
    const uint8_t notDone = operation_ == Operation::kProgram ? (~target_ & 0x80) : 0;
    if (timedOut_) return notDone | kTimeLimit;
    // The read that brings the count to zero still returns status; an erase gives two such answers
    // and the third read sees the array.
    if (!stuck_ && --busyReads_ == 0) operation_ = Operation::kNone;
    return notDone;
  }
  if (autoselect_) {
    switch (word & 0xFF) {
      case 0: return manufacturer_;
      case 2: return device_;
      case 4: return 0;  // no sector is protected
      default: break;
    }
  }
  return words_[word];
}

void NorFlash::Store(size_t word, uint32_t value) {
  if (!words_ || word >= count_) return;
  ++activity_.stores;
  const uint8_t byte = static_cast<uint8_t>(value);
  // The program cycle takes any byte as data, 0xF0 included.
  if (byte == 0xF0 && cycle_ != Cycle::kProgram) {
    ResetChip();
    return;
  }
  // This test comes after the reset check because 0xF0 is the way out of a time-out.
  if (busyReads_ > 0 || timedOut_) return;  // the chip takes no command while busy
  Command(word, byte);
}

void NorFlash::Command(size_t word, uint8_t value) {
  const Cycle cycle = cycle_;
  // Falling back to idle first means a wrong store abandons the sequence, which must then start
  // again from the first unlock.
  cycle_ = Cycle::kIdle;
  switch (cycle) {
    case Cycle::kIdle:
      if (word == kUnlockWord1 && value == 0xAA) cycle_ = Cycle::kUnlocked1;
      return;
    case Cycle::kUnlocked1:
      if (word == kUnlockWord2 && value == 0x55) cycle_ = Cycle::kUnlocked2;
      return;
    case Cycle::kUnlocked2:
      if (word != kUnlockWord1) return;
      if (value == 0xA0) cycle_ = Cycle::kProgram;
      if (value == 0x90) autoselect_ = true;
      if (value == 0x80) cycle_ = Cycle::kErase;
      return;
    case Cycle::kProgram: Program(word, value); return;
    case Cycle::kErase:
      if (word == kUnlockWord1 && value == 0xAA) cycle_ = Cycle::kEraseUnlocked1;
      return;
    case Cycle::kEraseUnlocked1:
      if (word == kUnlockWord2 && value == 0x55) cycle_ = Cycle::kEraseUnlocked2;
      return;
    case Cycle::kEraseUnlocked2:
      if (value == 0x30) {
        ++activity_.sectorErases;
        // Any address inside the sector selects it: 0x12345 rounds down to 0x10000. The minimum
        // below keeps a short last sector inside the window.
        const size_t first = word / kSectorBytes * kSectorBytes;
        Erase(first, std::min<size_t>(kSectorBytes, count_ - first));
      } else if (value == 0x10 && word == kUnlockWord1) {
        ++activity_.chipErases;
        Erase(0, count_);
      }
      return;
  }
}

void NorFlash::Program(size_t word, uint8_t value) {
  ++activity_.programs;
  autoselect_ = false;
  operation_ = Operation::kProgram;
  target_ = value;
  // Writing 0xF0 over 0x3C leaves 0x30, which differs from the value asked for and so times out,
  // with the cleared bits kept.
  const uint8_t result = Byte(word) & value;
  words_[word] = 0xFFFFFF00u | result;
  timedOut_ = result != value || Faulty(word, 1);
  busyReads_ = timedOut_ ? 0 : kProgramBusyReads;
}

void NorFlash::Erase(size_t first, size_t count) {
  autoselect_ = false;
  operation_ = Operation::kErase;
  timedOut_ = Faulty(first, count);
  busyReads_ = timedOut_ ? 0 : kEraseBusyReads;
  // A single faulty byte leaves the whole range unerased.
  if (timedOut_) return;
  for (size_t i = first; i < first + count; ++i) words_[i] = 0xFFFFFFFF;
}

}  // namespace cardsim
