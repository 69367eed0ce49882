#include "foundation/util_event.h"

#include <fcntl.h>

#include <cerrno>
#include <ctime>
#include <string>

CUtilEvent::~CUtilEvent() { Close(); }

void CUtilEvent::Open(bool, bool, const char* name) {
  Close();
  if (!name || !*name) return;
  std::string full = std::string("/") + name;
  sem_t* sem = sem_open(full.c_str(), O_CREAT, 0600, 0);
  if (sem != SEM_FAILED) sem_ = sem;
}

bool CUtilEvent::Set() { return sem_ && sem_post(sem_) == 0; }

bool CUtilEvent::Wait(int ms) {
  if (!sem_) return false;
  while (sem_trywait(sem_) != 0) {
    if (errno != EINTR) {
      if (ms <= 0) return false;
      // Waiting on a deadline of the monotonic clock: wakes as soon as the
      // event is set, and a change of the time of day cannot stretch it.
      timespec deadline;
      clock_gettime(CLOCK_MONOTONIC, &deadline);
      deadline.tv_sec += ms / 1000;
      deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
      if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
      }
      for (;;) {
        if (sem_clockwait(sem_, CLOCK_MONOTONIC, &deadline) == 0) return true;
        if (errno != EINTR) return false;
      }
    }
  }
  return true;
}

bool CUtilEvent::Reset() {
  if (!sem_) return true;
  for (int i = 0; i < 5001; ++i) {
    if (sem_trywait(sem_) != 0 && errno != EINTR) break;
  }
  return true;
}

void CUtilEvent::Close() {
  if (sem_) sem_close(sem_);
  sem_ = nullptr;
}
