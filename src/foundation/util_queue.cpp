/*
 * Keeps pointers in an array ordered newest to oldest, with each operation under one recursive
 * lock. Enqueue shifts the stored items up by one, and Dequeue just lowers the count. The queue
 * does not own the items: Close frees the array only.
 */
#include "foundation/util_queue.h"

#include "foundation/pn_err.h"

#include <new>

CUtilQueue::~CUtilQueue() { Close(); }

int CUtilQueue::Open(int count) {
  Close();
  if (count <= 0) return kPnErrInvalidParameter;
  void** items = new (std::nothrow) void*[static_cast<size_t>(count)];
  if (!items) return kPnErrOutOfMemory;
  CUtilCritSecAuto hold(lock_);
  items_ = items;
  total_ = count;
  full_ = 0;
  return kPnErrSuccess;
}

void CUtilQueue::Close() {
  CUtilCritSecAuto hold(lock_);
  delete[] items_;
  items_ = nullptr;
  total_ = 0;
  full_ = 0;
}

bool CUtilQueue::Enqueue(void* item) {
  CUtilCritSecAuto hold(lock_);
  if (!items_ || full_ >= total_) return false;
  // The newest item goes in front; the oldest is always in the last full
  // place.
  for (int i = full_; i > 0; --i) items_[i] = items_[i - 1];
  // After A, B and C the array reads C, B, A, and Dequeue takes A from index 2.
  items_[0] = item;
  ++full_;
  return true;
}

void* CUtilQueue::Dequeue() {
  CUtilCritSecAuto hold(lock_);
  if (!items_ || full_ == 0) return nullptr;
  // A stored null comes back looking the same as an empty queue.
  return items_[--full_];
}

int CUtilQueue::QueryEmptySlots() {
  CUtilCritSecAuto hold(lock_);
  return total_ - full_;
}

int CUtilQueue::QueryFullSlots() {
  CUtilCritSecAuto hold(lock_);
  return full_;
}

int CUtilQueue::QueryTotalSlots() {
  CUtilCritSecAuto hold(lock_);
  return total_;
}
