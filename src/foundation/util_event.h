// CUtilEvent: an event on a named counting semaphore, visible to every
// process that opens the same name.
#pragma once

#include <semaphore.h>

class CUtilEvent {
 public:
  CUtilEvent() = default;
  virtual ~CUtilEvent();
  CUtilEvent(const CUtilEvent&) = delete;
  CUtilEvent& operator=(const CUtilEvent&) = delete;

  // Opens the semaphore "/" + name, creating it with count 0 when it does
  // not exist. It is created readable and writable by its owner only, so no
  // other user can signal or drain it. The two flags are not used. The
  // event stays closed when the name is null, empty or refused.
  void Open(bool initial, bool manual, const char* name);
  // Posts the semaphore; false when closed or the post failed.
  bool Set();
  // True when the semaphore could be taken at once or within ms
  // milliseconds; false at once for ms <= 0 when it is empty, or when closed.
  bool Wait(int ms);
  // Takes the semaphore until it is empty (at most 5001 times); true.
  bool Reset();
  // Closes it here; it stays in the system for other openers.
  void Close();

 private:
  sem_t* sem_ = nullptr;
};
