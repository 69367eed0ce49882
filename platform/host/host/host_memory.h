// The stand-in host's memory functions (PlugMemoryFuncs): blocks a plug-in
// keeps between calls, such as the player's settings block, and the texts
// the host hands out. A ledger of every block catches leaks, double
// disposal and disposal of blocks the host never gave.
//
// The functions carry no context: the most recently constructed live
// object answers them. Calls may come from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "hostsdk/pr_std_parms.h"

namespace host {

class CallLog;

class HostMemory {
 public:
  explicit HostMemory(CallLog* log = nullptr);
  ~HostMemory();
  HostMemory(const HostMemory&) = delete;
  HostMemory& operator=(const HostMemory&) = delete;

  PlugMemoryFuncs* Funcs() { return &funcs_; }

  // What the functions do, for the host's own use (not logged): a
  // zero-filled block, null when refused; its size; giving it back (false
  // for a block the host never gave or gave back already, which is counted).
  char* Allocate(uint32_t size);
  uint32_t Size(const char* block) const;
  bool Dispose(char* block);

  // Hook: newPtr answers null (no memory to give) while refused.
  void RefuseAllocations(bool refuse);

  // The ledger.
  int Live() const;
  int BadDisposals() const;
  // One line per block never given back and per bad disposal.
  std::vector<std::string> Problems() const;

 private:
  static char* NewPtr(uint32_t size);
  static uint32_t GetPtrSize(const char* block);
  static void DisposePtr(char* block);
  void Log(const char* function, std::string detail, int32_t result);

  CallLog* log_;
  PlugMemoryFuncs funcs_{};
  mutable std::mutex mutex_;
  std::map<const char*, uint32_t> blocks_;
  bool refuse_ = false;
  std::vector<std::string> badDisposals_;
};

}  // namespace host
