// The test hooks: each finds its board and forwards.
#include "cardsim/cardsim_hooks.h"

#include "cardsim/driver.h"

namespace cardsim {

namespace {

// The returned shared_ptr keeps the board alive until the calling hook returns, even if the
// registry drops it meanwhile. Callers test it for null, so a key that yields no board makes a
// setter do nothing and a getter return a default, with no error raised.
std::shared_ptr<Board> Of(int key) { return Driver::Get().BoardOf(key); }

}  // namespace

int AddBoard(const BoardSpec& spec) { return Driver::Get().AddBoard(spec); }
void Reset() { Driver::Get().Reset(); }
int OpenHandleCount() { return Driver::Get().OpenHandleCount(); }
int ConnectionCount(int board) { return Driver::Get().ConnectionCount(board); }

void SetRegister(int board, uint32_t reg, uint32_t value) {
  if (auto b = Of(board)) b->SetRegister(reg, value);
}

// A result of 0 is ambiguous: the register may hold 0, or the key may have no board.
uint32_t GetRegister(int board, uint32_t reg) {
  auto b = Of(board);
  return b ? b->GetRegister(reg) : 0;
}

// The hook is taken by value and moved on, so whatever it captured goes with it. Without a board
// it is destroyed on return and never runs.
void SetRegisterReadHook(int board, uint32_t reg, RegisterReadHook hook) {
  if (auto b = Of(board)) b->SetReadHook(reg, std::move(hook));
}

void SetRegisterWriteHook(int board, uint32_t reg, RegisterWriteHook hook) {
  if (auto b = Of(board)) b->SetWriteHook(reg, std::move(hook));
}

void SetLineCounterRunning(int board, bool running) {
  if (auto b = Of(board)) b->SetLineCounterRunning(running);
}

// The raw pointer outlives the local shared_ptr and does not keep the board alive. Without a board
// the result is null and *size is not written, so test the pointer before reading the size.
uint8_t* FrameMemory(int board, uint64_t* size) {
  auto b = Of(board);
  return b ? b->FrameMemory(size) : nullptr;
}

uint8_t* FlashMemory(int board, uint64_t* size) {
  auto b = Of(board);
  return b ? b->FlashMemory(size) : nullptr;
}

ProgrammingView GetProgramming(int board, uint32_t fpga) {
  auto b = Of(board);
  return b ? b->Programming(fpga) : ProgrammingView{};
}

void SetProgrammingReady(int board, uint32_t fpga, bool ready) {
  if (auto b = Of(board)) b->SetProgrammingReady(fpga, ready);
}

// ProgrammingPort compares this limit only when it takes a byte. Lowering it below the number
// already taken therefore shows as done at the next byte, not at once.
void SetProgrammingDoneAfter(int board, uint32_t fpga, uint64_t bytes) {
  if (auto b = Of(board)) b->SetProgrammingDoneAfter(fpga, bytes);
}

void SetReloadReads(int board, int reads) {
  if (auto b = Of(board)) b->SetReloadReads(reads);
}

FlashActivity GetFlashActivity(int board) {
  auto b = Of(board);
  return b ? b->Flash() : FlashActivity{};
}

void SetFlashIds(int board, uint8_t manufacturer, uint8_t device) {
  if (auto b = Of(board)) b->SetFlashIds(manufacturer, device);
}

// In NorFlash the address is also the window word index. The mark stays through chip resets until
// it is cleared with fault false.
void SetFlashTimeLimitFault(int board, uint32_t byteAddress, bool fault) {
  if (auto b = Of(board)) b->SetFlashTimeLimitFault(byteAddress, fault);
}

// While stuck, NorFlash stops counting down its busy reads, so a polling loop sees the operation
// still running. Clearing it lets later reads finish that operation.
void SetFlashStuck(int board, bool stuck) {
  if (auto b = Of(board)) b->SetFlashStuck(stuck);
}

std::vector<uint32_t> GetLutBank(int board, uint32_t bank) {
  auto b = Of(board);
  return b ? b->LutBank(bank) : std::vector<uint32_t>{};
}

void SetClockMode(ClockMode mode) { Driver::Get().SetMode(mode); }
ClockMode GetClockMode() { return Driver::Get().Mode(); }

void StepFrames(int board, uint32_t frames) {
  if (auto b = Of(board)) b->Step(frames);
}

void RaiseInterrupt(int board, uint32_t kind) {
  if (auto b = Of(board)) b->Raise(kind);
}

uint32_t InterruptCount(int board, uint32_t kind) {
  auto b = Of(board);
  return b ? b->InterruptCount(kind) : 0;
}

// Without a board this still gives a usable rate, 30000/1001 or about 29.97, so a caller that
// divides by either part does not meet a zero.
FrameRate OutputFrameRate(int board) {
  auto b = Of(board);
  return b ? b->OutputFrameRate() : FrameRate{30000, 1001};
}

// A key without a board keeps answering 0, so a loop that waits for the count to rise would not
// end.
uint64_t FramesStepped(int board) {
  auto b = Of(board);
  return b ? b->FramesStepped() : 0;
}

// Unlike the board hooks, this does not look the board up first: the driver keeps injected
// failures in its own list, so the key is passed on unchecked.
void InjectFailure(int board, uint32_t target, cardsim_return_t error, int times, int skip) {
  Driver::Get().InjectFailure(board, target, error, times, skip);
}

void ClearFailures() { Driver::Get().ClearFailures(); }

void SetCallDelay(int board, uint32_t selector, uint32_t microseconds) {
  Driver::Get().SetCallDelay(board, selector, microseconds);
}

// The log comes back by value, so a later ClearCallLog leaves the returned records as they are.
std::vector<CallRecord> CallLog() { return Driver::Get().Log(); }
void ClearCallLog() { Driver::Get().ClearLog(); }

std::vector<CallRecord> CallsOf(uint32_t target, int board) {
  std::vector<CallRecord> calls;
  // Log() returns a copy that lives as long as the loop, so moving records out of it leaves the
  // driver's own log intact.
  for (auto& c : Driver::Get().Log()) {
    // Board -1 matches every board, and log order is kept. With targets 5, 7, 5 logged on boards
    // 0, 0, 1, target 5 gives two records for board -1 but only the last for board 1.
    if (c.target == target && (board == -1 || c.board == board)) calls.push_back(std::move(c));
  }
  return calls;
}

StreamOwner GetStreamOwner(int board) {
  auto b = Of(board);
  return b ? b->Owner() : StreamOwner{0, 0};
}

uint32_t LoadedBitfile(int board) {
  auto b = Of(board);
  return b ? b->LoadedBitfile() : 0;
}

void SetLoadedBitfile(int board, uint32_t type) {
  if (auto b = Of(board)) b->SetLoadedBitfile(type);
}

void SetInputSignal(int board, const InputSignal& signal) {
  if (auto b = Of(board)) b->SetInput(signal);
}

void PrepareInputPictures(int board, uint32_t count) {
  if (auto b = Of(board)) b->PrepareInputPictures(count);
}

CarouselChannelView GetCarouselChannel(int board, uint32_t channel) {
  auto b = Of(board);
  return b ? b->Channel(channel) : CarouselChannelView{};
}

// False can mean a missing board as well as a refusal by Slot. With no board, view is left
// untouched.
bool GetCarouselSlot(int board, uint32_t channel, uint32_t frame, CarouselSlotView* view) {
  auto b = Of(board);
  return b && b->Slot(channel, frame, view);
}

std::vector<OutputVerticalView> OutputVerticals(int board, uint32_t channel) {
  auto b = Of(board);
  return b ? b->OutputVerticals(channel) : std::vector<OutputVerticalView>{};
}

std::vector<uint64_t> TakenInputFrames(int board, uint32_t channel) {
  auto b = Of(board);
  return b ? b->TakenInputFrames(channel) : std::vector<uint64_t>{};
}

void LoseInputFrames(int board, uint32_t channel, uint32_t frames) {
  if (auto b = Of(board)) b->LoseInputFrames(channel, frames);
}

void SetCarouselStopDelay(int board, uint32_t frames) {
  if (auto b = Of(board)) b->SetStopDelay(frames);
}

void SetCarouselStatusHook(int board, CarouselStatusHook hook) {
  if (auto b = Of(board)) b->SetStatusHook(std::move(hook));
}

}  // namespace cardsim
