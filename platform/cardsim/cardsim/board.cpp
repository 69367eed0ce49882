/*
 * Models a video card in software: registers, frame memory, a flash chip, interrupts, a frame
 * clock and a serial line to a tape deck. Driver requests enter through Call, which holds the
 * board's lock while it dispatches to helpers that expect the lock to be held. Mapped loads and
 * stores and the test hooks take the same lock themselves. StepLocked moves the clock one frame
 * on, first the serial line, audio and carousel, then the interrupts, and Wait either drives those
 * steps itself or sleeps until an interrupt is raised.
 */
#include "cardsim/board.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>

namespace cardsim {

namespace {

// Anonymous pages come zeroed and cost nothing until touched, so a board
// can offer hundreds of megabytes of frame memory that a test never uses.
uint8_t* MapPages(uint64_t size) {
  // MAP_FAILED is not a null pointer, so it is turned into one here and callers need test only for
  // null.
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

// Gives the position of a field's lowest bit: mask 0xFF00 gives 8. An empty mask gives 0, because
// countr_zero would answer 32 and a 32-bit shift by 32 is undefined.
uint32_t Lowest(uint32_t mask) { return mask ? static_cast<uint32_t>(std::countr_zero(mask)) : 0; }

void* HostPointer(uint64_t address) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
}

// Goes through memcpy so that a word can be read from a byte buffer at whatever alignment the
// buffer has.
uint32_t Word(const uint8_t* bytes, size_t offset) {
  uint32_t v;
  std::memcpy(&v, bytes + offset, 4);
  return v;
}

void PutWord(uint8_t* bytes, size_t offset, uint32_t v) { std::memcpy(bytes + offset, &v, 4); }

constexpr uint32_t kRegGlobalControl = 0;
constexpr uint32_t kSmpte372 = 1u << 15;  // register 0
constexpr uint32_t kRegLineCount = 18;
constexpr uint32_t kRegBoardId = 50;
constexpr uint32_t kRegReload = 28;
constexpr uint32_t kRegProgramFpga0 = 17;
constexpr uint32_t kRegProgramFpga1 = 121;
constexpr uint32_t kLutBankMask = 0xC0000000;
constexpr uint32_t kLutBankShift = 30;
// Registers 512 to 2047 are a window onto one of four table banks, chosen by the top two bits of
// register 0. The register file must therefore hold at least 2048 words.
constexpr uint32_t kLutFirst = 512;
constexpr uint32_t kLutWords = 3 * 512;
constexpr uint32_t kRegQuickTimeBoard = 10005;
constexpr size_t kBitfileTypeOffset = 64;

}  // namespace

Board::Board(const BoardSpec& spec, int key, DriverContext* driver)
    : spec_(spec), key_(key), driver_(driver) {
  // The vector gets its size here and must keep it: Map and Registers hand out its data pointer,
  // and the mapped accesses find registers by their distance from it.
  registers_.assign(spec.registerCount, 0);
  registers_[kRegBoardId] = spec.boardId;
  for (auto& bank : lutBanks_) bank.assign(kLutWords, 0);
  // A program that asks for the bit file record before one was set still finds the record's size
  // at byte 8.
  PutWord(bitfileInfo_.data(), 8, static_cast<uint32_t>(bitfileInfo_.size()));
}

Board::~Board() {
  // Both mappings are made on first use, so either may still be null here.
  if (frames_) munmap(frames_, framesSize_);
  if (flash_) munmap(flash_, spec_.flashSize);
}

// ---- Registers -------------------------------------------------------------

uint32_t* Board::RegisterSlot(uint32_t reg) {
  // Null means that the register does not exist. A driver register comes into being, as 0, the
  // first time its slot is asked for; RawRegister looks without creating one.
  if (reg < registers_.size()) return &registers_[reg];
  if (reg >= kDriverRegisterBase && reg < kDriverRegisterLimit) return &driverRegisters_[reg];
  return nullptr;
}

uint32_t Board::RawRegister(uint32_t reg) {
  if (reg < registers_.size()) return registers_[reg];
  auto it = driverRegisters_.find(reg);
  return it == driverRegisters_.end() ? 0 : it->second;
}

uint32_t Board::LinesPerFrame() {
  // Total lines (active and blanking) of the standard in register 0.
  static constexpr uint32_t kLines[] = {1125, 750, 525, 625, 1125, 1649};
  // Bits 7 to 9 hold the standard: 0x100 gives code 2 and so 525 lines. Codes 6 and 7 have no
  // entry and also count 525.
  uint32_t standard = (registers_[kRegGlobalControl] >> 7) & 7;
  return standard < std::size(kLines) ? kLines[standard] : 525;
}

FrameRate Board::RateLocked() const {
  // Register 0 bits 0-2 with bit 22 as bit 3: the frame-rate code.
  const uint32_t reg = registers_[kRegGlobalControl];
  FrameRate rate{30000, 1001};
  // Bit 22 adds 8 to the low three bits: 0x400005 gives 5 + 8 = 13, which is 15 frames per second.
  // Codes without a case keep the 30000/1001 set above.
  switch ((reg & 7) | (((reg >> 22) & 1) << 3)) {
    case 1: rate = {60, 1}; break;
    case 2: rate = {60000, 1001}; break;
    case 3: rate = {30, 1}; break;
    case 5: rate = {25, 1}; break;
    case 6: rate = {24, 1}; break;
    case 7: rate = {24000, 1001}; break;
    case 8: rate = {50, 1}; break;
    case 13: rate = {15, 1}; break;
    case 14: rate = {15000, 1001}; break;
    default: break;
  }
  // A dual-link (SMPTE 372) format keeps the rate of one link in the rate
  // field and says so in bit 15: its frames come twice as fast.
  if (reg & kSmpte372) rate.num *= 2;
  return rate;
}

double Board::FramePeriodLocked() {
  const FrameRate rate = RateLocked();
  // The period is in microseconds: 60000/1001 gives 1e6 * 1001 / 60000, about 16683.33.
  return 1e6 * rate.den / rate.num;
}

// Builds the answer in layers: the stored word, then what the serial line, the line counter or a
// reload puts in its place, then the test's read hook. The hook gets the whole word and its result
// is not stored. Only then is the field cut out and shifted down, so mask 0xFF00 on 0x1234 returns
// 0x12.
cardsim_return_t Board::ReadRegister(uint32_t reg, uint32_t mask, uint64_t* value) {
  if (!RegisterSlot(reg)) return CARDSIM_ERROR_BAD_ARGUMENT;
  uint32_t v = RawRegister(reg);
  SerialRead(reg, &v);
  if (reg == kRegLineCount && lineCounterRunning_) {
    // Lines count from 1, one for each read: with 525 lines, 524 is followed by 525 and 525 by 1.
    // A program that polls for a line so reaches it without the clock moving.
    line_ = line_ % LinesPerFrame() + 1;
    registers_[kRegLineCount] = line_;
    v = line_;
  }
  // After a finished programming run the card reloads, which register 28
  // shows by changing a little later.
  if (reg == kRegReload && reloadCountdown_ > 0 && --reloadCountdown_ == 0) {
    // With a countdown of 3 the first two reads still show the old value and the third shows the
    // new one.
    v = ++registers_[kRegReload];
  }
  auto hook = readHooks_.find(reg);
  if (hook != readHooks_.end()) v = hook->second(v);
  *value = (v & mask) >> Lowest(mask);
  return CARDSIM_SUCCESS;
}

cardsim_return_t Board::WriteRegister(uint32_t reg, uint32_t value, uint32_t mask) {
  if (!RegisterSlot(reg)) return CARDSIM_ERROR_BAD_ARGUMENT;
  // The caller gives the value in the field's own units: 0x12 with mask 0xFF00 is stored as
  // 0x1200. Bits that do not fit the mask are dropped, and the register's other bits stay.
  WriteRegisterMasked(reg, static_cast<uint32_t>(uint64_t{value} << Lowest(mask)), mask);
  // The serial line and the write hook get the whole register as it stands after the write, not
  // the caller's value. Both are reached even when the register is one that ignores writes.
  SerialWrite(reg, RawRegister(reg));
  auto hook = writeHooks_.find(reg);
  if (hook != writeHooks_.end()) hook->second(RawRegister(reg));
  return CARDSIM_SUCCESS;
}

// Expects the value already shifted into place under the mask. Writes to the two hardware-owned
// registers are dropped silently, so WriteRegister still reports success for them.
void Board::WriteRegisterMasked(uint32_t reg, uint32_t value, uint32_t mask) {
  uint32_t* slot = RegisterSlot(reg);
  // The line counter and the board identifier are the hardware's own.
  if (!slot || reg == kRegLineCount || reg == kRegBoardId) return;
  const uint32_t old = *slot;
  *slot = (*slot & ~mask) | (value & mask);
  // The tables are copied only when the bank bits really change. Going from 0x00000000 to
  // 0x40000000 switches bank 0 for bank 1; a write to other bits of register 0 leaves the window
  // alone.
  if (reg == kRegGlobalControl && ((old ^ *slot) & kLutBankMask) != 0) {
    SwitchLutBank((old & kLutBankMask) >> kLutBankShift, (*slot & kLutBankMask) >> kLutBankShift);
  }
}

// The window must be saved before it is overwritten, since it is the only up-to-date copy of the
// bank in use; the other order would lose what was written there.
void Board::SwitchLutBank(uint32_t from, uint32_t to) {
  uint32_t* window = registers_.data() + kLutFirst;
  std::copy(window, window + kLutWords, lutBanks_[from].begin());
  std::copy(lutBanks_[to].begin(), lutBanks_[to].end(), window);
}

std::vector<uint32_t> Board::LutBank(uint32_t bank) {
  std::lock_guard lock(mutex_);
  if (bank > 3) return {};
  // The selected bank is read from the window, because its copy in lutBanks_ is renewed only when
  // the card switches away from it.
  if (bank == registers_[kRegGlobalControl] >> kLutBankShift) {
    return std::vector<uint32_t>(registers_.begin() + kLutFirst,
                                 registers_.begin() + kLutFirst + kLutWords);
  }
  return lutBanks_[bank];
}

// ---- Chip access through the windows ---------------------------------------

ProgrammingPort* Board::PortOf(uint32_t reg) {
  if (reg == kRegProgramFpga0) return &ports_[0];
  if (reg == kRegProgramFpga1) return &ports_[1];
  return nullptr;
}

// Answers a load through a mapped window; false means that the address lies in neither the
// registers nor the flash. Such a load sees the word itself, without the hooks, masks and line
// counting of ReadRegister.
bool Board::MappedLoad(const volatile uint32_t* address, uint32_t* value) {
  std::lock_guard lock(mutex_);
  const auto at = reinterpret_cast<uintptr_t>(address);
  const auto registers = reinterpret_cast<uintptr_t>(registers_.data());
  if (at >= registers && at < registers + registers_.size() * 4) {
    // Byte distance divided by four is the register number: 68 bytes from the start is register
    // 17, a programming port. A port's status is fetched anew at each load.
    const auto reg = static_cast<uint32_t>((at - registers) / 4);
    if (ProgrammingPort* port = PortOf(reg)) registers_[reg] = port->Status();
    *value = registers_[reg];
    return true;
  }
  const auto flash = reinterpret_cast<uintptr_t>(flash_);
  if (flash_ && at >= flash && at < flash + spec_.flashSize) {
    *value = chip_.Load((at - flash) / 4);
    return true;
  }
  return false;
}

bool Board::MappedStore(volatile uint32_t* address, uint32_t value) {
  std::lock_guard lock(mutex_);
  const auto at = reinterpret_cast<uintptr_t>(address);
  const auto registers = reinterpret_cast<uintptr_t>(registers_.data());
  if (at >= registers && at < registers + registers_.size() * 4) {
    const auto reg = static_cast<uint32_t>((at - registers) / 4);
    if (ProgrammingPort* port = PortOf(reg)) {
      // A true result from the port starts the reload countdown that ReadRegister runs down on
      // register 28. The register then shows the port's status, not the word just stored.
      if (port->Store(value)) reloadCountdown_ = reloadReads_;
      registers_[reg] = port->Status();
    } else {
      registers_[reg] = value;
    }
    return true;
  }
  const auto flash = reinterpret_cast<uintptr_t>(flash_);
  if (flash_ && at >= flash && at < flash + spec_.flashSize) {
    // The store goes to the chip model as a word index instead of straight into memory, so the
    // model decides what it does to the contents.
    chip_.Store((at - flash) / 4, value);
    return true;
  }
  return false;
}

void Board::SetFlashStuck(bool stuck) {
  std::lock_guard lock(mutex_);
  chip_.SetStuck(stuck);
}

ProgrammingView Board::Programming(uint32_t fpga) {
  std::lock_guard lock(mutex_);
  // An FPGA number without a port gives an empty view, and the setters below ignore it.
  return fpga < ports_.size() ? ports_[fpga].View() : ProgrammingView{};
}

void Board::SetProgrammingReady(uint32_t fpga, bool ready) {
  std::lock_guard lock(mutex_);
  if (fpga < ports_.size()) ports_[fpga].SetReady(ready);
}

void Board::SetProgrammingDoneAfter(uint32_t fpga, uint64_t bytes) {
  std::lock_guard lock(mutex_);
  if (fpga < ports_.size()) ports_[fpga].SetDoneAfter(bytes);
}

void Board::SetReloadReads(int reads) {
  std::lock_guard lock(mutex_);
  reloadReads_ = reads;
}

FlashActivity Board::Flash() {
  std::lock_guard lock(mutex_);
  return chip_.Activity();
}

void Board::SetFlashIds(uint8_t manufacturer, uint8_t device) {
  std::lock_guard lock(mutex_);
  chip_.SetIds(manufacturer, device);
}

void Board::SetFlashTimeLimitFault(uint32_t address, bool fault) {
  std::lock_guard lock(mutex_);
  chip_.SetTimeLimitFault(address, fault);
}

uint32_t* Board::Registers(size_t* count) {
  *count = registers_.size();
  return registers_.data();
}

// ---- Memory ----------------------------------------------------------------

uint8_t* Board::FramesLocked() {
  // Maps all frames in one piece on first use. The product is taken in 64 bits, since count times
  // size can pass 4 GiB. After a failure the size is 0 again and the next call tries once more.
  if (!frames_) {
    framesSize_ = uint64_t{spec_.frameCount} * spec_.frameSize;
    frames_ = MapPages(framesSize_);
    if (!frames_) framesSize_ = 0;
  }
  return frames_;
}

uint8_t* Board::FrameBuffer(uint32_t frame) {
  if (frame >= spec_.frameCount || !FramesLocked()) return nullptr;
  return frames_ + uint64_t{frame} * spec_.frameSize;
}

// Gives the address and size of one window; frames and flash come into being on the first request.
// The pointers belong to the board and end with it.
cardsim_return_t Board::Map(uint32_t type, void** address, uint64_t* size) {
  std::lock_guard lock(mutex_);
  switch (type) {
    case CARDSIM_MEMORY_REGISTERS:
      *address = registers_.data();
      *size = registers_.size() * sizeof(uint32_t);
      return CARDSIM_SUCCESS;
    case CARDSIM_MEMORY_FRAME_BUFFERS:
      if (!FramesLocked()) return CARDSIM_ERROR_NO_MEMORY;
      *address = frames_;
      *size = framesSize_;
      return CARDSIM_SUCCESS;
    case CARDSIM_MEMORY_FLASH:
      if (!FlashLocked()) return CARDSIM_ERROR_NO_MEMORY;
      *address = flash_;
      *size = spec_.flashSize;
      return CARDSIM_SUCCESS;
    default: return CARDSIM_ERROR_BAD_ARGUMENT;
  }
}

uint8_t* Board::FlashLocked() {
  if (!flash_) {
    flash_ = MapPages(spec_.flashSize);
    if (!flash_) return nullptr;
    // A whole chip's window is many megabytes, all of it written at once;
    // large pages make that a few faults instead of thousands.
    madvise(flash_, spec_.flashSize, MADV_HUGEPAGE);
    std::memset(flash_, 0xFF, spec_.flashSize);  // erased flash reads all ones
    // The chip model works on this same memory and counts it in 32-bit words, so its size is a
    // quarter of the byte size. It is attached once the memory reads as erased.
    chip_.Attach(reinterpret_cast<uint32_t*>(flash_), spec_.flashSize / 4);
  }
  return flash_;
}

// Copies between host and frame memory, with arguments in the order engine, host address, frame,
// offset, byte count and direction. A count of 0 succeeds before anything else is looked at.
// Engine 1 raises interrupt 7 when done and engine 4 raises 10; other engine numbers copy without
// an interrupt.
cardsim_return_t Board::Dma(const uint64_t* in) {
  const uint64_t engine = in[0], address = in[1], frame = in[2], offset = in[3], count = in[4];
  const bool toCard = in[5] != 0;
  if (count == 0) return CARDSIM_SUCCESS;
  if (address == 0) return CARDSIM_ERROR_BAD_ARGUMENT;
  if (!FramesLocked()) return CARDSIM_ERROR_NO_MEMORY;
  if (frame >= spec_.frameCount) return CARDSIM_ERROR_OUT_OF_RANGE;
  const uint64_t start = frame * spec_.frameSize;
  // Subtracting from the space that is left keeps a huge offset or count from wrapping round in a
  // sum. The limit is the end of all frame memory, not of the one frame, so a transfer may run on
  // into the frames that follow.
  if (offset > framesSize_ - start || count > framesSize_ - start - offset) {
    return CARDSIM_ERROR_OUT_OF_RANGE;
  }
  uint8_t* card = frames_ + start + offset;
  if (toCard) {
    std::memcpy(card, HostPointer(address), count);
  } else {
    std::memcpy(HostPointer(address), card, count);
  }
  // Engines 1 to 4 announce completion; the transfer is done before the
  // call returns either way.
  if (engine >= 1 && engine <= 4) RaiseLocked(static_cast<uint32_t>(6 + engine));
  return CARDSIM_SUCCESS;
}

// ---- Interrupts and clock --------------------------------------------------

bool Board::ClockDriven(uint32_t kind) const {
  // These are exactly the kinds StepLocked raises, and the two lists must stay alike: a kind
  // missing here would make Wait sleep in real time instead of stepping the clock.
  switch (kind) {
    // clang-format off
    case 0: case 2: case 3: case 4: case 5: case 6: case 16:
      return true;
    default:
      return false;
      // clang-format on
  }
}

void Board::RaiseLocked(uint32_t kind) {
  // Waiters compare this count with the one they started from. All are woken because one condition
  // variable serves every kind, and each then checks its own.
  ++interruptCounts_[kind];
  interrupt_.notify_all();
}

void Board::StepLocked() {
  ++framesStepped_;
  const double period = FramePeriodLocked();
  // The sum stays a double, so the fraction of a period such as 16683.33 microseconds is not lost
  // at each frame.
  clockMicros_ += period;
  if (serial_) serial_->AdvanceTo(serial_->Now() + period);
  // The rings move first, so that whoever wakes on the vertical sees them
  // in their new place.
  // Frame memory is only mapped once the audio output plays from it.
  const uint8_t* ring = AudioOutputEngine::Playing(registers_[kRegAudioControl])
                            ? FrameBuffer(spec_.frameCount - 1)
                            : nullptr;
  audioOutput_.Vertical(RateLocked(), ring, spec_.frameSize, registers_.data());
  carousel_.OutputVertical();
  carousel_.InputVertical();
  RaiseLocked(0);   // output vertical
  RaiseLocked(16);  // auxiliary vertical
  RaiseLocked(4);   // audio
  RaiseLocked(2);   // input 1 vertical
  RaiseLocked(3);   // input 2 vertical
  // Kinds 5 and 6 come once every kAudioWrapFrames frames, so the loop in Wait needs up to that
  // many steps to meet one.
  if (framesStepped_ % kAudioWrapFrames == 0) {
    RaiseLocked(5);
    RaiseLocked(6);
  }
}

cardsim_return_t Board::Wait(Lock& lock, uint32_t kind, uint32_t timeoutMs, uint64_t* came) {
  if (kind >= kInterruptKinds) return CARDSIM_ERROR_BAD_ARGUMENT;
  // Only an interrupt raised after this point ends the wait; earlier ones are already in the
  // count. A timeout is no error: the call succeeds and reports 0 in came.
  const uint32_t start = interruptCounts_[kind];
  // Serial interrupts are tested first, so with a deck connected they run on the line's own
  // simulated time in either clock mode. The timeout is turned into microseconds, the unit of that
  // time.
  if (serial_ && (kind == kSerialTransmitInterrupt || kind == kSerialReceiveInterrupt)) {
    *came = serial_->AdvanceTo(serial_->Now() + timeoutMs * 1000.0,
                               [&] { return interruptCounts_[kind] != start; });
    return CARDSIM_SUCCESS;
  }
  if (driver_->Mode() == ClockMode::kStepOnWait && ClockDriven(kind)) {
    // No real time passes and the timeout is not used: the wait itself steps the clock. That many
    // steps always contain one multiple of kAudioWrapFrames, so even the rare kinds 5 and 6
    // arrive.
    for (uint32_t i = 0; i < kAudioWrapFrames && interruptCounts_[kind] == start; ++i) StepLocked();
    *came = interruptCounts_[kind] != start;
    return CARDSIM_SUCCESS;
  }
  *came = interrupt_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return interruptCounts_[kind] != start; });
  return CARDSIM_SUCCESS;
}

// ---- Serial port -------------------------------------------------------------

bool Board::SerialRead(uint32_t reg, uint32_t* value) {
  if (!serial_) return false;
  switch (reg) {
    // Reading the receive register takes the byte off the line, so a second read gives the next
    // one. The control register keeps its stored bits and has just its byte-waiting bit replaced.
    case kRegSerialReceive: *value = serial_->TakeReceived(); return true;
    case kRegSerialControl:
      *value = (*value & ~kSerialByteWaiting) | (serial_->ByteWaiting() ? kSerialByteWaiting : 0);
      return true;
    default: return false;
  }
}

bool Board::SerialWrite(uint32_t reg, uint32_t value) {
  if (!serial_ || reg != kRegSerialTransmit) return false;
  serial_->Transmit(static_cast<uint8_t>(value));
  return true;
}

void Board::ConnectDeck(const DeckSpec& spec) {
  std::lock_guard lock(mutex_);
  // A second deck reuses the line and with it the line's running time, from which the new deck
  // starts. The callback uses RaiseLocked, not Raise, because the line is driven while the board's
  // lock is already held.
  if (!serial_) {
    serial_ = std::make_unique<SerialLine>([this](uint32_t kind) { RaiseLocked(kind); });
  }
  deck_ = std::make_unique<DeckModel>(spec, serial_->Now());
  serial_->SetPeer(deck_.get());
}

void Board::DisconnectDeck() {
  std::lock_guard lock(mutex_);
  // The line goes first, because it holds a plain pointer to the deck.
  serial_.reset();
  deck_.reset();
}

bool Board::DeckConnected() {
  std::lock_guard lock(mutex_);
  return deck_ != nullptr;
}

void Board::AddDeckFault(const DeckFault& fault) {
  std::lock_guard lock(mutex_);
  if (deck_) deck_->AddFault(fault);
}

void Board::ClearDeckFaults() {
  std::lock_guard lock(mutex_);
  if (deck_) deck_->ClearFaults(*serial_);
}

DeckView Board::Deck() {
  std::lock_guard lock(mutex_);
  return deck_ ? deck_->View(*serial_) : DeckView{};
}

void Board::ClearDeckLog() {
  std::lock_guard lock(mutex_);
  if (deck_) deck_->ClearLog();
}

void Board::SetDeckCounter(uint32_t frame) {
  std::lock_guard lock(mutex_);
  if (deck_) deck_->SetCounter(frame, serial_->Now());
}

void Board::SetDeckLocal(bool local) {
  std::lock_guard lock(mutex_);
  if (deck_) deck_->SetLocal(local);
}

std::vector<uint8_t> Board::TakePlayedAudio() {
  std::lock_guard lock(mutex_);
  return audioOutput_.TakePlayed();
}

uint64_t Board::AudioOutputFrames() {
  std::lock_guard lock(mutex_);
  return audioOutput_.FramesPlayed();
}

// ---- Bit files -------------------------------------------------------------

cardsim_return_t Board::ProgramBitfile(uint64_t first, uint64_t second) {
  // The two arguments have two meanings. With a second of 0 the first is a design's type;
  // otherwise the first is an address, which must not be 0, and the second a length, which is
  // added to the count of programmed bytes.
  if (second == 0) {
    // A design the driver keeps: switch to it by type.
    loadedBitfile_ = static_cast<uint32_t>(first);
    return CARDSIM_SUCCESS;
  }
  if (first == 0) return CARDSIM_ERROR_BAD_ARGUMENT;
  programmedBytes_ += second;
  return CARDSIM_SUCCESS;
}

// ---- Methods ---------------------------------------------------------------

cardsim_return_t Board::Call(MethodCall& c) {
  // One lock covers the whole call. The wait methods pass it on to Wait, whose real-time wait
  // gives it up while sleeping, so other threads can raise the interrupt.
  Lock lock(mutex_);
  const uint64_t* in = c.in;
  auto u32 = [&](int i) { return static_cast<uint32_t>(in[i]); };
  switch (c.selector) {
    case CARDSIM_METHOD_READ_REGISTER: return ReadRegister(u32(0), u32(1), &c.out[0]);
    case CARDSIM_METHOD_WRITE_REGISTER: return WriteRegister(u32(0), u32(1), u32(2));
    case CARDSIM_METHOD_GET_VERSION:
      c.out[0] = spec_.interfaceVersion;
      c.out[1] = spec_.driverVersion;
      return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_PROGRAM_BITFILE: return ProgramBitfile(in[0], in[1]);
    case CARDSIM_METHOD_START_DRIVER:
    case CARDSIM_METHOD_LOCK_FORMAT:
    case CARDSIM_METHOD_TRIGGER_AV_SYNC:
    case CARDSIM_METHOD_RESTORE_PROCAMP: return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_ACQUIRE_STREAM: {
      const StreamOwner asked{u32(0), static_cast<int32_t>(in[1])};
      // A code and process of 0 together mean that nobody holds the stream. The holder may acquire
      // it again, but this is not counted, so a single release frees it.
      const bool free = owner_.applicationCode == 0 && owner_.processId == 0;
      const bool same =
          owner_.applicationCode == asked.applicationCode && owner_.processId == asked.processId;
      if (!free && !same) return CARDSIM_ERROR_BUSY;
      owner_ = asked;
      return CARDSIM_SUCCESS;
    }
    case CARDSIM_METHOD_RELEASE_STREAM:
      // Anyone who names the holder may release it: a program cleans up
      // after a holder that died.
      if ((owner_.applicationCode == 0 && owner_.processId == 0) ||
          owner_.applicationCode != u32(0) || owner_.processId != static_cast<int32_t>(in[1])) {
        return CARDSIM_ERROR_NOT_OWNER;
      }
      owner_ = {0, 0};
      return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_SET_STREAM_OWNER:
      // Sets the holder without looking at the present one, unlike acquiring.
      owner_ = {u32(0), static_cast<int32_t>(in[1])};
      return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_GET_STREAM_OWNER:
      c.out[0] = owner_.applicationCode;
      c.out[1] = static_cast<uint32_t>(owner_.processId);
      return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_SET_QUICKTIME_BOARD:
      driverRegisters_[kRegQuickTimeBoard] = u32(0);
      return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_LOAD_BITFILE:
      if (in[0] == 0 && in[1] != 0) return CARDSIM_ERROR_BAD_ARGUMENT;
      programmedBytes_ += in[1];
      loadedBitfile_ = u32(2);
      return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_SET_DESKTOP_MODE:
      std::copy(in, in + 4, desktopMode_.begin());
      return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_GET_DESKTOP_MODE: c.out[0] = desktopMode_[0]; return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_SET_DEFAULT_VIDEO_OUT:
      std::copy(in, in + 4, defaultVideoOut_.begin());
      return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_GET_DEFAULT_VIDEO_OUT:
      c.out[0] = defaultVideoOut_[0];
      return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_SUSPEND_AUDIO: audioSuspended_ = true; return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_RESUME_AUDIO: audioSuspended_ = false; return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_SET_AV_SYNC_PATTERN:
      // The pattern is checked for a null address with a length, but not kept.
      return in[0] == 0 && in[1] != 0 ? CARDSIM_ERROR_BAD_ARGUMENT : CARDSIM_SUCCESS;
    case CARDSIM_METHOD_WAIT_INTERRUPT: return Wait(lock, u32(0), u32(1), &c.out[0]);
    case CARDSIM_METHOD_INTERRUPT_COUNT:
      if (u32(0) >= kInterruptKinds) return CARDSIM_ERROR_BAD_ARGUMENT;
      c.out[0] = interruptCounts_[u32(0)];
      return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_WAIT_CHANGE_EVENT: return Wait(lock, 11, u32(0), &c.out[0]);
    case CARDSIM_METHOD_GET_TIME: {
      // Time goes out as two 32-bit halves, the high one first: 5000000000 microseconds give 1 and
      // 705032704.
      const auto micros = static_cast<uint64_t>(clockMicros_);
      c.out[0] = micros >> 32;
      c.out[1] = micros & 0xFFFFFFFFu;
      return CARDSIM_SUCCESS;
    }
    case CARDSIM_METHOD_DMA_TRANSFER: return Dma(in);
    case CARDSIM_METHOD_SET_BITFILE_INFO:
      std::memcpy(bitfileInfo_.data(), c.structIn, bitfileInfo_.size());
      loadedBitfile_ = Word(bitfileInfo_.data(), kBitfileTypeOffset);
      return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_GET_BITFILE_INFO:
      // The type is written into the record just before it is copied out, because other methods
      // change the loaded design without touching the record.
      PutWord(bitfileInfo_.data(), kBitfileTypeOffset, loadedBitfile_);
      std::memcpy(c.structOut, bitfileInfo_.data(), bitfileInfo_.size());
      return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_SET_DEBUG_FILTER:
      std::memcpy(debugFilter_.data(), c.structIn, debugFilter_.size());
      return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_GET_DEBUG_FILTER:
      std::memcpy(c.structOut, debugFilter_.data(), debugFilter_.size());
      return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_CAROUSEL_CONTROL: return carousel_.Control(c.structIn);
    case CARDSIM_METHOD_CAROUSEL_STATUS: return carousel_.Status(u32(0), c.structOut);
    case CARDSIM_METHOD_CAROUSEL_TRANSFER: return carousel_.Transfer(c.structIn, c.structOut);
    case CARDSIM_METHOD_CAROUSEL_FRAME_STAMP: return carousel_.FrameStamp(c.structIn, c.structOut);
    case CARDSIM_METHOD_SET_DEFAULT_DEVICE:
      driver_->SetDefaultDevice(static_cast<int32_t>(in[0]), key_);
      return CARDSIM_SUCCESS;
    case CARDSIM_METHOD_IS_DEFAULT_DEVICE:
      c.out[0] = driver_->IsDefaultDevice(static_cast<int32_t>(in[0]), key_) ? 1 : 0;
      return CARDSIM_SUCCESS;
    default: return CARDSIM_ERROR_UNSUPPORTED;
  }
}

// ---- Test hooks ------------------------------------------------------------

void Board::SetRegister(uint32_t reg, uint32_t value) {
  std::lock_guard lock(mutex_);
  // Stores the whole word as it is, without masks, hooks or the serial line, so a test can also
  // set registers that WriteRegister leaves alone. An unknown register is ignored.
  if (uint32_t* slot = RegisterSlot(reg)) *slot = value;
}

uint32_t Board::GetRegister(uint32_t reg) {
  std::lock_guard lock(mutex_);
  return RawRegister(reg);
}

void Board::SetReadHook(uint32_t reg, RegisterReadHook hook) {
  std::lock_guard lock(mutex_);
  // An empty function removes the hook. A hook runs inside ReadRegister, while the board's lock is
  // held.
  if (hook) {
    readHooks_[reg] = std::move(hook);
  } else {
    readHooks_.erase(reg);
  }
}

void Board::SetWriteHook(uint32_t reg, RegisterWriteHook hook) {
  std::lock_guard lock(mutex_);
  if (hook) {
    writeHooks_[reg] = std::move(hook);
  } else {
    writeHooks_.erase(reg);
  }
}

void Board::SetLineCounterRunning(bool running) {
  std::lock_guard lock(mutex_);
  lineCounterRunning_ = running;
}

uint8_t* Board::FrameMemory(uint64_t* size) {
  std::lock_guard lock(mutex_);
  uint8_t* p = FramesLocked();
  if (size) *size = framesSize_;
  return p;
}

uint8_t* Board::FlashMemory(uint64_t* size) {
  void* p = nullptr;
  uint64_t n = 0;
  // No lock is taken here because Map takes it.
  if (Map(CARDSIM_MEMORY_FLASH, &p, &n) != CARDSIM_SUCCESS) return nullptr;
  if (size) *size = n;
  return static_cast<uint8_t*>(p);
}

void Board::Step(uint32_t frames) {
  std::lock_guard lock(mutex_);
  // All frames pass under one hold of the lock, so a thread asleep in Wait goes on only after the
  // last of them.
  for (uint32_t i = 0; i < frames; ++i) StepLocked();
}

void Board::Raise(uint32_t kind) {
  std::lock_guard lock(mutex_);
  if (kind < kInterruptKinds) RaiseLocked(kind);
}

uint32_t Board::InterruptCount(uint32_t kind) {
  std::lock_guard lock(mutex_);
  return kind < kInterruptKinds ? interruptCounts_[kind] : 0;
}

double Board::FramePeriodMicros() {
  std::lock_guard lock(mutex_);
  return FramePeriodLocked();
}

FrameRate Board::OutputFrameRate() {
  std::lock_guard lock(mutex_);
  return RateLocked();
}

uint64_t Board::FramesStepped() {
  std::lock_guard lock(mutex_);
  return framesStepped_;
}

StreamOwner Board::Owner() {
  std::lock_guard lock(mutex_);
  return owner_;
}

uint32_t Board::LoadedBitfile() {
  std::lock_guard lock(mutex_);
  return loadedBitfile_;
}

void Board::SetLoadedBitfile(uint32_t type) {
  std::lock_guard lock(mutex_);
  loadedBitfile_ = type;
}

CarouselChannelView Board::Channel(uint32_t channel) {
  std::lock_guard lock(mutex_);
  return carousel_.View(channel);
}

bool Board::Slot(uint32_t channel, uint32_t frame, CarouselSlotView* view) {
  std::lock_guard lock(mutex_);
  return carousel_.Slot(channel, frame, view);
}

// Returned by value, so the caller's list does not change when later frames step.
std::vector<OutputVerticalView> Board::OutputVerticals(uint32_t channel) {
  std::lock_guard lock(mutex_);
  return carousel_.OutputVerticals(channel);
}

std::vector<uint64_t> Board::TakenInputFrames(uint32_t channel) {
  std::lock_guard lock(mutex_);
  return carousel_.TakenInputFrames(channel);
}

void Board::LoseInputFrames(uint32_t channel, uint32_t frames) {
  std::lock_guard lock(mutex_);
  carousel_.LoseInputFrames(channel, frames);
}

void Board::SetStopDelay(uint32_t frames) {
  std::lock_guard lock(mutex_);
  carousel_.SetStopDelay(frames);
}

void Board::SetStatusHook(CarouselStatusHook hook) {
  std::lock_guard lock(mutex_);
  carousel_.SetStatusHook(std::move(hook));
}

void Board::SetInput(const InputSignal& signal) {
  std::lock_guard lock(mutex_);
  carousel_.SetInput(signal);
}

void Board::PrepareInputPictures(uint32_t count) {
  std::lock_guard lock(mutex_);
  carousel_.PreparePictures(count);
}

}  // namespace cardsim
