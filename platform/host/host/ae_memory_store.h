// The compositing host's memory handles: blocks a plug-in makes, locks to
// reach, unlocks and frees through the memory suite, and blocks the host
// makes for a plug-in (paths, options). Like the real host it moves a
// block whenever it is locked again after having been unlocked, so a
// pointer kept past its unlock points at freed memory (which the sanitizer
// build catches).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hostsdk/ae_types.h"

namespace host {

struct AeMemBlock {
  std::string what;  // the name given at creation
  AEGP_PluginID owner = 0;
  int32_t flags = 0;
  std::vector<uint8_t> bytes;
  int locks = 0;
};

class AeMemoryStore {
 public:
  // A new block of `size` bytes (zeroed; the flags are only kept).
  AEGP_MemHandle New(AEGP_PluginID owner, const std::string& what, uint64_t size, int32_t flags);
  // A new block holding a copy of bytes.
  AEGP_MemHandle NewWith(AEGP_PluginID owner, const std::string& what, const void* bytes,
                         size_t size);
  // False for a handle that is not live (never made, or freed already) and
  // for a locked one.
  bool Free(AEGP_MemHandle handle);
  // Null for a handle that is not live.
  void* Lock(AEGP_MemHandle handle);
  bool Unlock(AEGP_MemHandle handle);
  bool Size(AEGP_MemHandle handle, uint64_t* size) const;
  bool Resize(AEGP_MemHandle handle, uint64_t size);

  // Test hooks.
  const AeMemBlock* Find(AEGP_MemHandle handle) const;
  // The bytes of a live block (empty for any other handle).
  std::vector<uint8_t> Bytes(AEGP_MemHandle handle) const;
  int LiveCount() const { return int(blocks_.size()); }
  std::vector<AEGP_MemHandle> Live() const;
  // Calls with a handle that was not live, or unbalanced unlocks and frees
  // of locked blocks, over the store's life.
  int BadCalls() const { return badCalls_; }

 private:
  AeMemBlock* At(AEGP_MemHandle handle);

  std::map<uintptr_t, std::unique_ptr<AeMemBlock>> blocks_;
  uintptr_t next_ = 1;
  int badCalls_ = 0;
};

}  // namespace host
