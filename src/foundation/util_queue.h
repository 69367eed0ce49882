// CUtilQueue: a small first-in, first-out queue of pointers with a fixed
// number of slots, safe to share between threads.
#pragma once

#include "foundation/util_lock.h"

class CUtilQueue {
 public:
  CUtilQueue() = default;
  virtual ~CUtilQueue();
  CUtilQueue(const CUtilQueue&) = delete;
  CUtilQueue& operator=(const CUtilQueue&) = delete;

  // Makes count empty slots (dropping any earlier ones). 0, or
  // kPnErrInvalidParameter for count <= 0, kPnErrOutOfMemory.
  virtual int Open(int count);
  virtual void Close();
  // True when stored; false without slots or when every slot is full.
  virtual bool Enqueue(void* item);
  // The oldest item, or null when the queue is empty.
  virtual void* Dequeue();
  virtual int QueryEmptySlots();
  virtual int QueryFullSlots();
  virtual int QueryTotalSlots();

 private:
  CUtilCritSec lock_;
  int total_ = 0;
  int full_ = 0;
  void** items_ = nullptr;
};
