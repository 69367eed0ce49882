/*
 * Acts as a card driver's user client for simulated boards and holds the test hooks that shape its
 * behaviour. A caller goes from a port to an iterator, a service and a connection, each a numbered
 * handle checked for its kind, and then CallMethod or MapMemory reaches the board. Injected
 * failures are asked for before the board is, and results go to the call log. One mutex guards
 * boards, handles, failures and delays, and is released before a board's Call or Map runs. In
 * real-time mode a ticker thread steps the boards.
 */
#include "cardsim/driver.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>

namespace cardsim {

namespace {

// The place in this table is the class index, which also picks the list in classes_, so names and
// count must stay in step.
constexpr const char* kClassNames[CARDSIM_CLASS_COUNT] = {
    // clang-format off
    "com_qor_iokit_tavi3", "com_qor_iokit_tavi2",   "com_qor_iokit_tavilh",
    "com_qor_iokit_tavils", "com_qor_iokit_rudu",   "com_qor_iokit_tavilhi",
    "com_qor_iokit_rurovaruv", "com_qor_iokit_marlo",
    // clang-format on
};

// What each method takes and gives: scalars in, structure bytes in, scalars
// out, structure bytes out.
struct Shape {
  // Inputs must match these sizes exactly, while outputs are the least room the caller must offer.
  uint32_t in;
  size_t structIn;
  uint32_t out;
  size_t structOut;
};

// Indexed by selector, so the rows must keep selector order. Row 20 takes two scalars and gives
// one.
constexpr Shape kShapes[CARDSIM_METHOD_COUNT] = {
    {2, 0, 1, 0},     // 0 read register
    {3, 0, 0, 0},     // 1 write register
    {0, 0, 2, 0},     // 2 version
    {2, 0, 0, 0},     // 3 program / switch bit file
    {1, 0, 0, 0},     // 4 start driver
    {2, 0, 0, 0},     // 5 acquire stream
    {2, 0, 0, 0},     // 6 release stream
    {2, 0, 0, 0},     // 7 set stream owner
    {0, 0, 2, 0},     // 8 get stream owner
    {1, 0, 0, 0},     // 9 QuickTime board
    {0, 0, 0, 0},     // 10 lock format
    {3, 0, 0, 0},     // 11 load bit file
    {4, 0, 0, 0},     // 12 set desktop mode
    {0, 0, 1, 0},     // 13 get desktop mode
    {4, 0, 0, 0},     // 14 set default video out
    {0, 0, 1, 0},     // 15 get default video out
    {0, 0, 0, 0},     // 16 suspend audio
    {1, 0, 0, 0},     // 17 resume audio
    {2, 0, 0, 0},     // 18 A/V sync pattern
    {2, 0, 0, 0},     // 19 trigger A/V sync
    {2, 0, 1, 0},     // 20 wait for interrupt
    {1, 0, 1, 0},     // 21 interrupt count
    {1, 0, 1, 0},     // 22 wait for change event
    {0, 0, 2, 0},     // 23 time
    {6, 0, 0, 0},     // 24 DMA
    {0, 0, 0, 0},     // 25 restore proc amp
    {0, 1024, 0, 0},  // 26 set bit-file information
    {1, 0, 0, 1024},  // 27 get bit-file information
    {0, 256, 0, 0},   // 28 set debug filter
    {0, 0, 0, 256},   // 29 get debug filter
    {0, 96, 0, 0},    // 30 Carousel control
    {1, 0, 0, 92},    // 31 Carousel status
    {0, 96, 0, 148},  // 32 Carousel transfer
    {0, 96, 0, 96},   // 33 Carousel frame stamp
    {1, 0, 0, 0},     // 34 set default device
    {1, 0, 1, 0},     // 35 is default device
};

constexpr size_t kLogLimit = 200000;

int ClassIndex(std::string_view name) {
  for (int i = 0; i < CARDSIM_CLASS_COUNT; ++i) {
    if (name == kClassNames[i]) return i;
  }
  return -1;
}

}  // namespace

const char* ClassName(uint32_t index) {
  return index < CARDSIM_CLASS_COUNT ? kClassNames[index] : nullptr;
}

// Created on first use and never destroyed, so it stays valid for threads still running at process
// exit. Destroying it with a running ticker would end the process through std::thread's
// destructor.
Driver& Driver::Get() {
  static Driver* driver = new Driver;
  return *driver;
}

// The caller must hold mutex_. Reset does not rewind the counter, so handles from before a reset
// are not handed out again by it.
cardsim_handle_t Driver::NewHandle(Object object) {
  cardsim_handle_t h = nextHandle_++;
  handles_.emplace(h, std::move(object));
  return h;
}

// The caller must hold mutex_ for as long as it uses the pointer, since another thread could erase
// the entry. A handle of another kind counts as not found.
Driver::Object* Driver::Find(cardsim_handle_t handle, Kind kind) {
  auto it = handles_.find(handle);
  return it != handles_.end() && it->second.kind == kind ? &it->second : nullptr;
}

// The first entry that fits decides, and an entry still skipping ends the search with success.
// With skip 2 and times 1, two calls pass, the third fails and the entry is gone. This takes
// mutex_ itself, so callers ask before they lock it.
cardsim_return_t Driver::Injected(int board, uint32_t target) {
  std::lock_guard lock(mutex_);
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    if (it->target != target || (it->board != -1 && it->board != board)) continue;
    if (it->skip > 0) {
      --it->skip;
      return CARDSIM_SUCCESS;
    }
    // Read before the entry may be erased, which would leave the iterator invalid.
    cardsim_return_t error = it->error;
    if (it->times > 0 && --it->times == 0) failures_.erase(it);
    return error;
  }
  return CARDSIM_SUCCESS;
}

void Driver::Record(CallRecord record) {
  std::lock_guard lock(logMutex_);
  log_.push_back(std::move(record));
  if (log_.size() > kLogLimit) log_.pop_front();
}

// ---- User client -----------------------------------------------------------

cardsim_return_t Driver::MasterPort(cardsim_handle_t* port) {
  // A null argument returns before the log, so such a call leaves no record.
  if (!port) return CARDSIM_ERROR_BAD_ARGUMENT;
  *port = 0;
  // No board is known yet, so only failures set for board -1 can fit here.
  cardsim_return_t r = Injected(-1, kTargetMasterPort);
  if (r == CARDSIM_SUCCESS) {
    std::lock_guard lock(mutex_);
    *port = NewHandle({Kind::kPort, nullptr, {}, 0});
  }
  Record({-1, kTargetMasterPort, {}, {}, {*port}, r});
  return r;
}

cardsim_return_t Driver::ReleasePort(cardsim_handle_t port) {
  std::lock_guard lock(mutex_);
  if (!Find(port, Kind::kPort)) return CARDSIM_ERROR_BAD_HANDLE;
  handles_.erase(port);
  return CARDSIM_SUCCESS;
}

cardsim_return_t Driver::FindServices(cardsim_handle_t port, const char* className,
                                      cardsim_handle_t* iterator) {
  if (!iterator || !className) return CARDSIM_ERROR_BAD_ARGUMENT;
  *iterator = 0;
  cardsim_return_t r = Injected(-1, kTargetFindServices);
  if (r == CARDSIM_SUCCESS) {
    std::lock_guard lock(mutex_);
    const int index = ClassIndex(className);
    // A bad port is reported ahead of an unknown class. Either way the iterator handle stays 0 and
    // the call is logged.
    if (!Find(port, Kind::kPort)) {
      r = CARDSIM_ERROR_BAD_HANDLE;
    } else if (index < 0) {
      r = CARDSIM_ERROR_NOT_FOUND;
    } else {
      *iterator = NewHandle({Kind::kIterator, nullptr, classes_[index], 0});
    }
  }
  std::vector<uint8_t> name(className, className + std::strlen(className));
  Record({-1, kTargetFindServices, {}, std::move(name), {*iterator}, r});
  return r;
}

// Gives 0 at the end of the list and for a bad handle alike. Moving the place under the lock keeps
// two threads from getting the same entry, and each service handle needs its own ReleaseObject.
cardsim_handle_t Driver::NextService(cardsim_handle_t iterator) {
  std::lock_guard lock(mutex_);
  Object* it = Find(iterator, Kind::kIterator);
  if (!it) return 0;
  while (it->next < it->boards.size()) {
    std::shared_ptr<Board> board = it->boards[it->next++];
    if (board) return NewHandle({Kind::kService, board, {}, 0});
  }
  return 0;
}

cardsim_return_t Driver::ReleaseObject(cardsim_handle_t object) {
  std::lock_guard lock(mutex_);
  // Ports and connections are refused here, as they have release calls of their own.
  if (!Find(object, Kind::kIterator) && !Find(object, Kind::kService)) {
    return CARDSIM_ERROR_BAD_HANDLE;
  }
  handles_.erase(object);
  return CARDSIM_SUCCESS;
}

cardsim_return_t Driver::OpenService(cardsim_handle_t service, cardsim_handle_t* connection) {
  if (!connection) return CARDSIM_ERROR_BAD_ARGUMENT;
  *connection = 0;
  // Fetched in a short locked scope, because Injected locks mutex_ again. The connection names the
  // board itself, so the service handle may be released afterwards.
  std::shared_ptr<Board> board;
  {
    std::lock_guard lock(mutex_);
    if (Object* s = Find(service, Kind::kService)) board = s->board;
  }
  const int key = board ? board->key() : -1;
  cardsim_return_t r = board ? Injected(key, kTargetOpenService) : CARDSIM_ERROR_BAD_HANDLE;
  if (r == CARDSIM_SUCCESS) {
    std::lock_guard lock(mutex_);
    *connection = NewHandle({Kind::kConnection, board, {}, 0});
  }
  Record({key, kTargetOpenService, {}, {}, {*connection}, r});
  return r;
}

cardsim_return_t Driver::CloseConnection(cardsim_handle_t connection) {
  std::lock_guard lock(mutex_);
  if (!Find(connection, Kind::kConnection)) return CARDSIM_ERROR_BAD_HANDLE;
  handles_.erase(connection);
  return CARDSIM_SUCCESS;
}

cardsim_return_t Driver::CallMethod(cardsim_handle_t connection, MethodCall& call,
                                    uint32_t* scalarOutCount, size_t structOutCapacity,
                                    size_t* structOutSize) {
  // Holding the board here keeps it alive through the call, even when the connection is closed or
  // the driver is reset meanwhile.
  std::shared_ptr<Board> board;
  {
    std::lock_guard lock(mutex_);
    if (Object* c = Find(connection, Kind::kConnection)) board = c->board;
  }
  // The inputs are copied before the board sees the call, so the log shows what was passed in. A
  // null pointer is logged as empty, whatever its count says.
  CallRecord record{
      board ? board->key() : -1,
      call.selector,
      std::vector<uint64_t>(call.in, call.in + (call.in ? call.inCount : 0)),
      std::vector<uint8_t>(call.structIn, call.structIn + (call.structIn ? call.structInSize : 0)),
      {},
      CARDSIM_SUCCESS};
  // Asked before the arguments are checked, so an injected error hides a bad selector or shape,
  // and even a malformed call uses up a skip or a time.
  cardsim_return_t r = board ? Injected(board->key(), call.selector) : CARDSIM_ERROR_BAD_HANDLE;
  if (board) {
    uint32_t delay = 0;
    {
      std::lock_guard lock(mutex_);
      // Needs the exact board: unlike a failure, a delay set for board -1 fits none.
      auto it = delays_.find({board->key(), call.selector});
      if (it != delays_.end()) delay = it->second;
    }
    // Slow as a busy bus is, and holding nothing the card's clock needs.
    if (delay) std::this_thread::sleep_for(std::chrono::microseconds(delay));
  }
  if (r == CARDSIM_SUCCESS) {
    if (call.selector >= CARDSIM_METHOD_COUNT) {
      r = CARDSIM_ERROR_UNSUPPORTED;
    } else {
      const Shape& shape = kShapes[call.selector];
      const uint32_t outCapacity = scalarOutCount ? *scalarOutCount : 0;
      // Selector 0 needs exactly two scalars in and room for at least one out. Room for four is
      // accepted too, and the count then comes back as 1.
      if (call.inCount != shape.in || (shape.in && !call.in) ||
          call.structInSize != shape.structIn || (shape.structIn && !call.structIn) ||
          outCapacity < shape.out || structOutCapacity < shape.structOut ||
          (shape.structOut && !call.structOut)) {
        r = CARDSIM_ERROR_BAD_ARGUMENT;
      } else {
        r = board->Call(call);
        if (r == CARDSIM_SUCCESS) {
          call.outCount = shape.out;
          call.structOutSize = shape.structOut;
        }
      }
    }
  }
  // After a failure both sizes read 0, so the caller takes no output as valid.
  if (scalarOutCount) *scalarOutCount = r == CARDSIM_SUCCESS ? call.outCount : 0;
  if (structOutSize) *structOutSize = r == CARDSIM_SUCCESS ? call.structOutSize : 0;
  record.scalarsOut.assign(call.out, call.out + (r == CARDSIM_SUCCESS ? call.outCount : 0));
  record.result = r;
  Record(std::move(record));
  return r;
}

cardsim_return_t Driver::MapMemory(cardsim_handle_t connection, uint32_t type, void** address,
                                   uint64_t* size) {
  if (!address || !size) return CARDSIM_ERROR_BAD_ARGUMENT;
  *address = nullptr;
  *size = 0;
  std::shared_ptr<Board> board;
  {
    std::lock_guard lock(mutex_);
    if (Object* c = Find(connection, Kind::kConnection)) board = c->board;
  }
  const int key = board ? board->key() : -1;
  cardsim_return_t r = board ? Injected(key, kTargetMapMemory) : CARDSIM_ERROR_BAD_HANDLE;
  // Runs without mutex_, like Call, on a board kept alive by the local pointer.
  if (r == CARDSIM_SUCCESS) r = board->Map(type, address, size);
  Record({key, kTargetMapMemory, {type}, {}, {*size}, r});
  return r;
}

// ---- Hooks -----------------------------------------------------------------

int Driver::AddBoard(const BoardSpec& spec) {
  const int index = ClassIndex(spec.className);
  if (index < 0 || spec.registerCount < 2048 || spec.frameCount == 0 || spec.frameSize == 0) {
    return -1;
  }
  std::lock_guard lock(mutex_);
  // The key is the board's index in boards_, which never shrinks, not even on a reset.
  const int key = static_cast<int>(boards_.size());
  auto board = std::make_shared<Board>(spec, key, this);
  boards_.push_back(board);
  auto& list = classes_[index];
  // The position sets only the order in which services are found, not the key. In a list of two, 0
  // puts the board first, while 2 or a negative value appends it.
  if (spec.position < 0 || static_cast<size_t>(spec.position) >= list.size()) {
    list.push_back(board);
  } else {
    list.insert(list.begin() + spec.position, board);
  }
  return key;
}

void Driver::Reset() {
  // Must come before mutex_ is taken: this joins the ticker, which locks mutex_ itself, so the
  // reverse order could wait forever.
  SetMode(ClockMode::kManual);
  {
    std::lock_guard lock(mutex_);
    // Keys stay unique across resets, so a stale key names no board.
    for (auto& b : boards_) b.reset();
    for (auto& list : classes_) list.clear();
    handles_.clear();
    failures_.clear();
    delays_.clear();
  }
  {
    std::lock_guard lock(defaultMutex_);
    defaultDevice_.clear();
  }
  ClearLog();
}

int Driver::OpenHandleCount() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(handles_.size());
}

int Driver::ConnectionCount(int board) {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(handles_.begin(), handles_.end(), [&](const auto& h) {
    return h.second.kind == Kind::kConnection && h.second.board->key() == board;
  }));
}

uint32_t Driver::MappedRead(const volatile uint32_t* address) {
  {
    std::lock_guard lock(mutex_);
    uint32_t value = 0;
    // The first board that owns the address answers. An address that belongs to none is read as
    // plain memory, after the lock is released.
    for (auto& board : boards_) {
      if (board && board->MappedLoad(address, &value)) return value;
    }
  }
  return *address;
}

void Driver::MappedWrite(volatile uint32_t* address, uint32_t value) {
  {
    std::lock_guard lock(mutex_);
    for (auto& board : boards_) {
      if (board && board->MappedStore(address, value)) return;
    }
  }
  *address = value;
}

std::shared_ptr<Board> Driver::BoardOf(int key) {
  std::lock_guard lock(mutex_);
  return key >= 0 && static_cast<size_t>(key) < boards_.size() ? boards_[key] : nullptr;
}

void Driver::SetMode(ClockMode mode) {
  // Stopping first, whatever the new mode, keeps it to one ticker at a time.
  StopTicker();
  mode_ = mode;
  if (mode == ClockMode::kRealtime) {
    std::lock_guard lock(tickerMutex_);
    // Must be cleared before the thread starts, or Tick would leave its loop at once.
    tickerStop_ = false;
    ticker_ = std::thread([this] { Tick(); });
  }
}

void Driver::StopTicker() {
  {
    // Setting the flag under the lock keeps the ticker from missing it between its test and its
    // wait. The join comes after the unlock, since the ticker needs the mutex to wake.
    std::lock_guard lock(tickerMutex_);
    tickerStop_ = true;
  }
  tickerWake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
}

void Driver::Tick() {
  using Clock = std::chrono::steady_clock;
  // The time of each board's next vertical, by key. Keys are not used twice, so an old entry
  // cannot pass to a new board.
  std::map<int, Clock::time_point> due;
  std::unique_lock lock(tickerMutex_);
  while (!tickerStop_) {
    std::vector<std::shared_ptr<Board>> boards;
    {
      // Taken while tickerMutex_ is held, so nothing may lock tickerMutex_ while holding mutex_.
      // The boards are copied out and stepped without the registry lock.
      std::lock_guard registry(mutex_);
      for (auto& b : boards_) {
        if (b) boards.push_back(b);
      }
    }
    const auto now = Clock::now();
    // At most 100 ms of sleep, so that a board added meanwhile is noticed; a board due earlier
    // shortens it.
    auto next = now + std::chrono::milliseconds(100);
    for (auto& b : boards) {
      const auto period = std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double, std::micro>(b->FramePeriodMicros()));
      // A board seen for the first time gets its first step one whole period later.
      auto [it, fresh] = due.try_emplace(b->key(), now + period);
      if (!fresh && it->second <= now) {
        // A card's verticals keep their time whatever the host does: a
        // tick that comes late brings the verticals it missed, so the
        // card runs at its rate. Only a clock held up for longer than a
        // second (a stopped process) starts its count afresh.
        if (now - it->second > std::chrono::seconds(1)) it->second = now;
        // With a period of 33.4 ms and a due time 80 ms ago, three steps follow and the next is
        // due in about 20 ms. The period must be above zero, or this would not end.
        while (it->second <= now) {
          b->Step(1);
          it->second += period;
        }
      }
      next = std::min(next, it->second);
    }
    tickerWake_.wait_until(lock, next, [this] { return tickerStop_; });
  }
}

void Driver::InjectFailure(int board, uint32_t target, cardsim_return_t error, int times,
                           int skip) {
  // Zero times would otherwise be stored as an entry that never runs out, as a negative count does
  // on purpose.
  if (times == 0) return;
  std::lock_guard lock(mutex_);
  failures_.push_back({board, target, error, times, skip});
}

void Driver::ClearFailures() {
  std::lock_guard lock(mutex_);
  failures_.clear();
}

void Driver::SetCallDelay(int board, uint32_t selector, uint32_t microseconds) {
  std::lock_guard lock(mutex_);
  if (microseconds)
    delays_[{board, selector}] = microseconds;
  else
    delays_.erase({board, selector});
}

std::vector<CallRecord> Driver::Log() {
  std::lock_guard lock(logMutex_);
  return {log_.begin(), log_.end()};
}

void Driver::ClearLog() {
  std::lock_guard lock(logMutex_);
  log_.clear();
}

void Driver::SetDefaultDevice(int32_t pid, int board) {
  std::lock_guard lock(defaultMutex_);
  defaultDevice_[pid] = board;
}

bool Driver::IsDefaultDevice(int32_t pid, int board) const {
  std::lock_guard lock(defaultMutex_);
  auto it = defaultDevice_.find(pid);
  // A process that has set no default gets false for every board.
  return it != defaultDevice_.end() && it->second == board;
}

}  // namespace cardsim
