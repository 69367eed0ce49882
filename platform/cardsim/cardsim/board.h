// One software board: its registers, memory, interrupts and clock, the
// state the driver keeps for it, and its Carousel rings. Every public
// operation takes the board's lock; waits release it while they block.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "cardsim/audio_output.h"
#include "cardsim/cardsim_hooks.h"
#include "cardsim/carousel_engine.h"
#include "cardsim/nor_flash.h"
#include "cardsim/programming_port.h"
#include "cardsim/deck_hooks.h"
#include "cardsim/deck_model.h"
#include "cardsim/serial_line.h"
#include "cardsim/user_client.h"

namespace cardsim {

// The arguments and results of one method call, checked against the
// method's shape before the board sees them.
struct MethodCall {
  uint32_t selector = 0;
  const uint64_t* in = nullptr;
  uint32_t inCount = 0;
  const uint8_t* structIn = nullptr;
  size_t structInSize = 0;
  uint64_t out[4] = {};
  uint32_t outCount = 0;
  uint8_t* structOut = nullptr;
  size_t structOutSize = 0;
};

// Process-wide facts the board asks the driver about.
class DriverContext {
 public:
  virtual ~DriverContext() = default;
  virtual ClockMode Mode() const = 0;
  virtual void SetDefaultDevice(int32_t pid, int board) = 0;
  virtual bool IsDefaultDevice(int32_t pid, int board) const = 0;
};

constexpr uint32_t kInterruptKinds = 24;
constexpr uint32_t kDriverRegisterBase = 10000;
constexpr uint32_t kDriverRegisterLimit = 20000;
constexpr uint32_t kAudioWrapFrames = 16;

class Board final : private CarouselCard {
 public:
  Board(const BoardSpec& spec, int key, DriverContext* driver);
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  int key() const { return key_; }
  const BoardSpec& spec() const { return spec_; }

  // Runs a method whose shape has been checked.
  cardsim_return_t Call(MethodCall& call);
  cardsim_return_t Map(uint32_t type, void** address, uint64_t* size);
  // One load or store on a mapped window; false when the address lies in
  // none of this board's windows.
  bool MappedLoad(const volatile uint32_t* address, uint32_t* value);
  bool MappedStore(volatile uint32_t* address, uint32_t value);

  // Test hooks.
  void SetRegister(uint32_t reg, uint32_t value);
  uint32_t GetRegister(uint32_t reg);
  void SetReadHook(uint32_t reg, RegisterReadHook hook);
  void SetWriteHook(uint32_t reg, RegisterWriteHook hook);
  void SetLineCounterRunning(bool running);
  uint8_t* FrameMemory(uint64_t* size);
  uint8_t* FlashMemory(uint64_t* size);
  void Step(uint32_t frames);
  void Raise(uint32_t kind);
  uint32_t InterruptCount(uint32_t kind);
  uint64_t FramesStepped();
  StreamOwner Owner();
  uint32_t LoadedBitfile();
  void SetLoadedBitfile(uint32_t type);
  CarouselChannelView Channel(uint32_t channel);
  bool Slot(uint32_t channel, uint32_t frame, CarouselSlotView* view);
  std::vector<OutputVerticalView> OutputVerticals(uint32_t channel);
  std::vector<uint64_t> TakenInputFrames(uint32_t channel);
  void LoseInputFrames(uint32_t channel, uint32_t frames);
  void SetStopDelay(uint32_t frames);
  void SetStatusHook(CarouselStatusHook hook);
  void SetInput(const InputSignal& signal);
  void PrepareInputPictures(uint32_t count);
  ProgrammingView Programming(uint32_t fpga);
  void SetProgrammingReady(uint32_t fpga, bool ready);
  void SetProgrammingDoneAfter(uint32_t fpga, uint64_t bytes);
  void SetReloadReads(int reads);
  FlashActivity Flash();
  void SetFlashIds(uint8_t manufacturer, uint8_t device);
  void SetFlashTimeLimitFault(uint32_t address, bool fault);
  void SetFlashStuck(bool stuck);
  std::vector<uint32_t> LutBank(uint32_t bank);
  // Frame period of the current video format, in microseconds.
  double FramePeriodMicros();
  FrameRate OutputFrameRate();
  // The serial port's deck (deck_hooks.h).
  void ConnectDeck(const DeckSpec& spec);
  void DisconnectDeck();
  bool DeckConnected();
  void AddDeckFault(const DeckFault& fault);
  void ClearDeckFaults();
  DeckView Deck();
  void ClearDeckLog();
  void SetDeckCounter(uint32_t frame);
  void SetDeckLocal(bool local);
  // The audio output (audio_output_hooks.h).
  std::vector<uint8_t> TakePlayedAudio();
  uint64_t AudioOutputFrames();

 private:
  using Lock = std::unique_lock<std::mutex>;

  cardsim_return_t ReadRegister(uint32_t reg, uint32_t mask, uint64_t* value);
  cardsim_return_t WriteRegister(uint32_t reg, uint32_t value, uint32_t mask);
  uint32_t* RegisterSlot(uint32_t reg);
  uint32_t RawRegister(uint32_t reg);
  cardsim_return_t Wait(Lock& lock, uint32_t kind, uint32_t timeoutMs, uint64_t* came);
  bool ClockDriven(uint32_t kind) const;
  cardsim_return_t Dma(const uint64_t* in);
  cardsim_return_t ProgramBitfile(uint64_t first, uint64_t second);
  void StepLocked();
  void RaiseLocked(uint32_t kind);
  uint8_t* FramesLocked();
  uint32_t LinesPerFrame();
  // The programming port behind a register, or null.
  ProgrammingPort* PortOf(uint32_t reg);
  uint8_t* FlashLocked();
  // Puts the window's colour-correction words aside and shows another bank.
  void SwitchLutBank(uint32_t from, uint32_t to);
  double FramePeriodLocked();
  FrameRate RateLocked() const;
  // Register side effects of the serial port while a deck is connected;
  // false for the registers it leaves alone.
  bool SerialRead(uint32_t reg, uint32_t* value);
  bool SerialWrite(uint32_t reg, uint32_t value);

  // CarouselCard, called under the lock.
  uint8_t* FrameBuffer(uint32_t frame) override;
  uint32_t FrameSize() const override { return spec_.frameSize; }
  uint32_t FrameCount() const override { return spec_.frameCount; }
  void WriteRegisterMasked(uint32_t reg, uint32_t value, uint32_t mask) override;
  uint32_t* Registers(size_t* count) override;
  uint64_t ClockMicros() const override { return static_cast<uint64_t>(clockMicros_); }
  uint64_t Frames() const override { return framesStepped_; }
  FrameRate Rate() const override { return RateLocked(); }

  const BoardSpec spec_;
  const int key_;
  DriverContext* const driver_;

  std::mutex mutex_;
  std::condition_variable interrupt_;

  std::vector<uint32_t> registers_;
  std::map<uint32_t, uint32_t> driverRegisters_;
  std::map<uint32_t, RegisterReadHook> readHooks_;
  std::map<uint32_t, RegisterWriteHook> writeHooks_;
  bool lineCounterRunning_ = true;
  uint32_t line_ = 0;

  uint8_t* frames_ = nullptr;
  uint64_t framesSize_ = 0;
  uint8_t* flash_ = nullptr;
  NorFlash chip_;

  std::array<ProgrammingPort, 2> ports_;
  int reloadReads_ = 2;
  int reloadCountdown_ = 0;  // driver reads of register 28 until it changes; 0: none pending
  std::array<std::vector<uint32_t>, 4> lutBanks_;

  std::array<uint32_t, kInterruptKinds> interruptCounts_ = {};
  uint64_t framesStepped_ = 0;
  double clockMicros_ = 0;

  StreamOwner owner_ = {0, 0};
  uint32_t loadedBitfile_ = 0;
  uint64_t programmedBytes_ = 0;
  std::array<uint8_t, 1024> bitfileInfo_ = {};
  std::array<uint8_t, 256> debugFilter_ = {};
  std::array<uint64_t, 4> desktopMode_ = {};
  std::array<uint64_t, 4> defaultVideoOut_ = {};
  bool audioSuspended_ = false;

  CarouselEngine carousel_{this};
  AudioOutputEngine audioOutput_;
  // Present while a deck is plugged into the serial port.
  std::unique_ptr<SerialLine> serial_;
  std::unique_ptr<DeckModel> deck_;
};

}  // namespace cardsim
