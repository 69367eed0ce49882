/*
 * Keeps blocks of bytes behind numeric handles: a handle is an id shifted left four bits, and the
 * map from id to block decides whether it is live. Lock, Unlock, Free and Resize go through At,
 * which counts a null or dead handle as a bad call, while Size and Bytes go through Find, which
 * counts nothing. A block with a lock count above zero can be neither freed nor resized.
 */
#include "host/ae_memory_store.h"

#include <cstring>

namespace host {

namespace {

// Handles are numbers that never come back, so a freed handle stays
// recognisably dead.
AEGP_MemHandle ToHandle(uintptr_t id) { return reinterpret_cast<AEGP_MemHandle>(id << 4); }
uintptr_t ToId(AEGP_MemHandle handle) { return reinterpret_cast<uintptr_t>(handle) >> 4; }

constexpr uint64_t kMaxBlock = uint64_t(1) << 31;

}  // namespace

AeMemBlock* AeMemoryStore::At(AEGP_MemHandle handle) {
  auto it = blocks_.find(ToId(handle));
  if (!handle || it == blocks_.end()) {
    ++badCalls_;
    return nullptr;
  }
  return it->second.get();
}

const AeMemBlock* AeMemoryStore::Find(AEGP_MemHandle handle) const {
  auto it = blocks_.find(ToId(handle));
  return handle && it != blocks_.end() ? it->second.get() : nullptr;
}

AEGP_MemHandle AeMemoryStore::New(AEGP_PluginID owner, const std::string& what, uint64_t size,
                                  int32_t flags) {
  if (size > kMaxBlock) return nullptr;
  auto block = std::make_unique<AeMemBlock>();
  block->what = what;
  block->owner = owner;
  block->flags = flags;
  block->bytes.assign(size_t(size), 0);
  // Ids start at 1 and go up, so the first handle is 0x10, and id 0, which a null handle maps to,
  // is not given out.
  const uintptr_t id = next_++;
  blocks_[id] = std::move(block);
  return ToHandle(id);
}

AEGP_MemHandle AeMemoryStore::NewWith(AEGP_PluginID owner, const std::string& what,
                                      const void* bytes, size_t size) {
  AEGP_MemHandle h = New(owner, what, size, 0);
  if (h && size) std::memcpy(blocks_[ToId(h)]->bytes.data(), bytes, size);
  return h;
}

bool AeMemoryStore::Free(AEGP_MemHandle handle) {
  AeMemBlock* b = At(handle);
  if (!b) return false;
  if (b->locks > 0) {
    ++badCalls_;
    return false;
  }
  blocks_.erase(ToId(handle));
  return true;
}

void* AeMemoryStore::Lock(AEGP_MemHandle handle) {
  AeMemBlock* b = At(handle);
  if (!b) return nullptr;
  if (b->locks++ == 0) {
    // Unlocked blocks move: give the block fresh storage.
    std::vector<uint8_t> moved(b->bytes);
    // The old storage dies with `moved` at the end of this scope. A nested lock skips this, so
    // pointers from an outer lock stay valid.
    b->bytes.swap(moved);
  }
  // A block of no bytes still gives a pointer the plug-in may hold.
  return b->bytes.empty() ? static_cast<void*>(&b->locks) : b->bytes.data();
}

bool AeMemoryStore::Unlock(AEGP_MemHandle handle) {
  AeMemBlock* b = At(handle);
  if (!b) return false;
  if (b->locks == 0) {
    ++badCalls_;
    return false;
  }
  --b->locks;
  return true;
}

bool AeMemoryStore::Size(AEGP_MemHandle handle, uint64_t* size) const {
  const AeMemBlock* b = Find(handle);
  if (!b || !size) return false;
  *size = b->bytes.size();
  return true;
}

bool AeMemoryStore::Resize(AEGP_MemHandle handle, uint64_t size) {
  AeMemBlock* b = At(handle);
  // Resizing could move the bytes under a held pointer, so a locked block is refused. Only a dead
  // handle adds to the bad calls here.
  if (!b || size > kMaxBlock || b->locks > 0) return false;
  b->bytes.resize(size_t(size), 0);
  return true;
}

std::vector<uint8_t> AeMemoryStore::Bytes(AEGP_MemHandle handle) const {
  const AeMemBlock* b = Find(handle);
  return b ? b->bytes : std::vector<uint8_t>{};
}

std::vector<AEGP_MemHandle> AeMemoryStore::Live() const {
  std::vector<AEGP_MemHandle> out;
  for (const auto& [id, b] : blocks_) out.push_back(ToHandle(id));
  return out;
}

}  // namespace host
