/*
 * Serves a plug-in's memory calls from a ledger that maps each live block to its size. The static
 * functions find the newest live object through LiveStack, do the work through Allocate, Size or
 * Dispose, then log the outcome. One mutex guards the ledger, the refusal switch and the list of
 * bad disposals; it is released before the call log is reached.
 */
#include "host/host_memory.h"

#include <cstdio>
#include <new>

#include "host/call_log.h"
#include "host/live_stack.h"
#include "hostsdk/pr_types.h"

namespace host {

namespace {

constexpr char kMemory[] = "Memory functions";

std::string BlockText(const void* block) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", block);
  return text;
}

}  // namespace

HostMemory::HostMemory(CallLog* log) : log_(log) {
  funcs_.newPtr = &HostMemory::NewPtr;
  funcs_.getPtrSize = &HostMemory::GetPtrSize;
  funcs_.disposePtr = &HostMemory::DisposePtr;
  // Pushed last, once the function table is filled, because other threads can reach the object
  // from here on.
  LiveStack<HostMemory>::Push(this);
}

HostMemory::~HostMemory() {
  LiveStack<HostMemory>::Remove(this);
  // Blocks never given back are freed here, so a plug-in's pointers to them end with this object.
  for (auto& [block, size] : blocks_) delete[] block;
}

void HostMemory::Log(const char* function, std::string detail, int32_t result) {
  if (log_) log_->Add(kMemory, function, std::move(detail), result);
}

char* HostMemory::Allocate(uint32_t size) {
  std::lock_guard lock(mutex_);
  if (refuse_) return nullptr;
  // A size of 0 still allocates one byte, so the caller gets a distinct non-null block; the ledger
  // keeps the 0 asked for.
  char* block = new (std::nothrow) char[size ? size : 1]();
  if (block) blocks_[block] = size;
  return block;
}

uint32_t HostMemory::Size(const char* block) const {
  std::lock_guard lock(mutex_);
  auto it = blocks_.find(block);
  return it == blocks_.end() ? 0 : it->second;
}

bool HostMemory::Dispose(char* block) {
  // Null counts as a good disposal and leaves no entry.
  if (!block) return true;
  std::lock_guard lock(mutex_);
  auto it = blocks_.find(block);
  // Only an address found in the ledger reaches delete[]; an unknown one is noted and left alone.
  if (it == blocks_.end()) {
    badDisposals_.push_back("disposal of a block the host never gave or took back already: " +
                            BlockText(block));
    return false;
  }
  blocks_.erase(it);
  delete[] block;
  return true;
}

void HostMemory::RefuseAllocations(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_ = refuse;
}

int HostMemory::Live() const {
  std::lock_guard lock(mutex_);
  return int(blocks_.size());
}

int HostMemory::BadDisposals() const {
  std::lock_guard lock(mutex_);
  return int(badDisposals_.size());
}

std::vector<std::string> HostMemory::Problems() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out = badDisposals_;
  for (const auto& [block, size] : blocks_)
    out.push_back("memory block " + BlockText(block) + " of " + std::to_string(size) +
                  " bytes never disposed");
  return out;
}

char* HostMemory::NewPtr(uint32_t size) {
  HostMemory* self = LiveStack<HostMemory>::Current();
  // With no live host object there is no ledger to enter a block in, so the call gets null.
  if (!self) return nullptr;
  char* block = self->Allocate(size);
  self->Log("newPtr", std::to_string(size), block ? kPrSuiteErrorNone : kPrSuiteErrorOutOfMemory);
  return block;
}

uint32_t HostMemory::GetPtrSize(const char* block) {
  HostMemory* self = LiveStack<HostMemory>::Current();
  if (!self) return 0;
  const uint32_t size = self->Size(block);
  self->Log("getPtrSize", BlockText(block) + " " + std::to_string(size),
            size || !block ? kPrSuiteErrorNone : kPrSuiteErrorInvalidParms);
  return size;
}

void HostMemory::DisposePtr(char* block) {
  HostMemory* self = LiveStack<HostMemory>::Current();
  if (!self) return;
  const bool known = self->Dispose(block);
  self->Log("disposePtr", BlockText(block), known ? kPrSuiteErrorNone : kPrSuiteErrorInvalidParms);
}

}  // namespace host
