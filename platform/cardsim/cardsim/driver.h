// The one driver of the process: the registry of boards under their class
// names, the handles the user client gives out, the shape of every method,
// injected failures, the call log and the real-time clock thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cardsim/board.h"
#include "cardsim/cardsim_hooks.h"
#include "cardsim/user_client.h"

namespace cardsim {

// The service class name at an index of the registry, or null.
const char* ClassName(uint32_t index);

class Driver final : public DriverContext {
 public:
  // Never destroyed: modules may still close their cards while the process
  // runs its exit handlers.
  static Driver& Get();

  // User client.
  cardsim_return_t MasterPort(cardsim_handle_t* port);
  cardsim_return_t ReleasePort(cardsim_handle_t port);
  cardsim_return_t FindServices(cardsim_handle_t port, const char* className,
                                cardsim_handle_t* iterator);
  cardsim_handle_t NextService(cardsim_handle_t iterator);
  cardsim_return_t ReleaseObject(cardsim_handle_t object);
  cardsim_return_t OpenService(cardsim_handle_t service, cardsim_handle_t* connection);
  cardsim_return_t CloseConnection(cardsim_handle_t connection);
  cardsim_return_t CallMethod(cardsim_handle_t connection, MethodCall& call,
                              uint32_t* scalarOutCount, size_t structOutCapacity,
                              size_t* structOutSize);
  cardsim_return_t MapMemory(cardsim_handle_t connection, uint32_t type, void** address,
                             uint64_t* size);

  // A load or store on a mapped window: the board that owns the address
  // acts on it; any other address is plain memory.
  uint32_t MappedRead(const volatile uint32_t* address);
  void MappedWrite(volatile uint32_t* address, uint32_t value);

  // Hooks.
  int AddBoard(const BoardSpec& spec);
  void Reset();
  int OpenHandleCount();
  int ConnectionCount(int board);
  std::shared_ptr<Board> BoardOf(int key);
  void SetMode(ClockMode mode);
  void InjectFailure(int board, uint32_t target, cardsim_return_t error, int times, int skip);
  void ClearFailures();
  void SetCallDelay(int board, uint32_t selector, uint32_t microseconds);
  std::vector<CallRecord> Log();
  void ClearLog();

  // DriverContext.
  ClockMode Mode() const override { return mode_.load(); }
  void SetDefaultDevice(int32_t pid, int board) override;
  bool IsDefaultDevice(int32_t pid, int board) const override;

 private:
  enum class Kind { kPort, kIterator, kService, kConnection };
  struct Object {
    Kind kind;
    std::shared_ptr<Board> board;                // service, connection
    std::vector<std::shared_ptr<Board>> boards;  // iterator
    size_t next = 0;
  };
  struct Injection {
    int board;
    uint32_t target;
    cardsim_return_t error;
    int times;
    int skip;
  };

  Driver() = default;
  cardsim_handle_t NewHandle(Object object);
  Object* Find(cardsim_handle_t handle, Kind kind);
  // The injected failure for this call, or CARDSIM_SUCCESS. Takes mutex_.
  cardsim_return_t Injected(int board, uint32_t target);
  void Record(CallRecord record);
  void StopTicker();
  void Tick();

  std::mutex mutex_;                            // registry, handles, failures
  std::vector<std::shared_ptr<Board>> boards_;  // by key; null once reset
  std::vector<std::vector<std::shared_ptr<Board>>> classes_ =
      std::vector<std::vector<std::shared_ptr<Board>>>(CARDSIM_CLASS_COUNT);
  std::map<cardsim_handle_t, Object> handles_;
  cardsim_handle_t nextHandle_ = 0x1000;
  std::vector<Injection> failures_;
  // Method calls that take longer than the board needs: (board, selector)
  // to microseconds.
  std::map<std::pair<int, uint32_t>, uint32_t> delays_;

  mutable std::mutex defaultMutex_;
  std::map<int32_t, int> defaultDevice_;

  std::mutex logMutex_;
  std::deque<CallRecord> log_;

  std::atomic<ClockMode> mode_{ClockMode::kManual};
  std::mutex tickerMutex_;
  std::condition_variable tickerWake_;
  bool tickerStop_ = false;
  std::thread ticker_;
};

}  // namespace cardsim
