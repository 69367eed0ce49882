// Test hooks of the software card: what a test uses to install boards, set
// and inspect the card's state, drive its clock, make any driver call fail
// and read back the calls the driver saw. Program code never includes this
// header; it reaches the card only through user_client.h.
//
// Boards are named by the key AddBoard returns. Every hook is thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cardsim/user_client.h"

namespace cardsim {

// One board as the driver registers it.
struct BoardSpec {
  std::string className = "com_qor_iokit_tavi3";  // one of the eight class names
  uint32_t boardId = 0x10196500;                   // what register 50 holds
  int position = -1;  // place among the boards of its class; -1 appends
  uint32_t interfaceVersion = 5;
  uint32_t driverVersion = 0x0523;
  uint32_t frameCount = 16;        // frame buffers in window 1
  uint32_t frameSize = 0x800000;   // bytes per frame buffer
  uint32_t registerCount = 2048;   // words in window 0 (at least 2048)
  uint32_t flashSize = 0x100000;   // bytes in window 2
};

// Installs a board; returns its key, or -1 when the spec is refused (an
// unknown class name, fewer than 2048 registers, no frame memory).
CARDSIM_API int AddBoard(const BoardSpec& spec);

// Removes every board, handle, injected failure and log entry, and puts the
// clock back to manual. Mappings and connections held by callers become
// invalid, so tests close their cards first.
CARDSIM_API void Reset();

// Handles (ports, iterators, services, connections) not yet released, and
// connections open on one board: how tests see that nothing leaks.
CARDSIM_API int OpenHandleCount();
CARDSIM_API int ConnectionCount(int board);

// ---- Registers -------------------------------------------------------------
// Raw access without side effects (the line counter does not move, read-only
// registers can be set). Hardware registers below the board's register
// count, driver-held registers from 10000 up.
CARDSIM_API void SetRegister(int board, uint32_t reg, uint32_t value);
CARDSIM_API uint32_t GetRegister(int board, uint32_t reg);

// Replaces what a register read through the driver returns: the hook gets
// the stored value and returns the value to report (before the mask). An
// empty function removes the hook. Register 18 has a built-in one: every
// read advances the line counter by one line, wrapping at the lines of the
// current standard.
using RegisterReadHook = std::function<uint32_t(uint32_t stored)>;
CARDSIM_API void SetRegisterReadHook(int board, uint32_t reg, RegisterReadHook hook);
CARDSIM_API void SetLineCounterRunning(int board, bool running);

// ---- Memory ----------------------------------------------------------------
// The board's frame memory (allocated on first use) and flash.
CARDSIM_API uint8_t* FrameMemory(int board, uint64_t* size = nullptr);
CARDSIM_API uint8_t* FlashMemory(int board, uint64_t* size = nullptr);

// ---- Clock and interrupts --------------------------------------------------
enum class ClockMode {
  kManual,      // time moves only by StepFrames; waits block until then or time out
  kStepOnWait,  // a wait for a vertical (or other clock-driven) interrupt moves
                // the board's clock until that interrupt comes, at once
  kRealtime,    // a driver thread steps every board at its current frame rate
};
CARDSIM_API void SetClockMode(ClockMode mode);
CARDSIM_API ClockMode GetClockMode();

// Advances a board's clock by whole frames: each frame brings one output
// vertical and one vertical on each input, with everything that goes with
// them (Carousel rings move, audio interrupts, wraps every 16 frames).
CARDSIM_API void StepFrames(int board, uint32_t frames = 1);
// Raises one interrupt of any kind (serial port, change event, ...).
CARDSIM_API void RaiseInterrupt(int board, uint32_t kind);
CARDSIM_API uint32_t InterruptCount(int board, uint32_t kind);
CARDSIM_API uint64_t FramesStepped(int board);

// ---- Fault injection -------------------------------------------------------
// Targets besides the method selectors.
enum : uint32_t {
  kTargetMasterPort = 1000,
  kTargetFindServices = 1001,
  kTargetOpenService = 1002,
  kTargetMapMemory = 1003,
};
// Makes the next `times` calls of the target on the board (-1: on any
// board; board-less targets take -1) fail with `error`, after letting
// `skip` calls pass. times -1 fails every call from then on.
CARDSIM_API void InjectFailure(int board, uint32_t target, cardsim_return_t error, int times = 1,
                               int skip = 0);
CARDSIM_API void ClearFailures();

// ---- Call log --------------------------------------------------------------
struct CallRecord {
  int board;                 // -1 for calls that name no board
  uint32_t target;           // selector, or one of the kTarget values
  std::vector<uint64_t> scalarsIn;
  std::vector<uint8_t> structIn;
  std::vector<uint64_t> scalarsOut;
  cardsim_return_t result;
};
CARDSIM_API std::vector<CallRecord> CallLog();
CARDSIM_API void ClearCallLog();
// The log entries of one selector on one board (-1: any), in order.
CARDSIM_API std::vector<CallRecord> CallsOf(uint32_t target, int board = -1);

// ---- Driver state ----------------------------------------------------------
struct StreamOwner {
  uint32_t applicationCode;
  int32_t processId;
};
CARDSIM_API StreamOwner GetStreamOwner(int board);  // {0, 0} when free
CARDSIM_API uint32_t LoadedBitfile(int board);
CARDSIM_API void SetLoadedBitfile(int board, uint32_t type);

}  // namespace cardsim
