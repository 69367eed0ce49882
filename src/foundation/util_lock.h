// Locks: the recursive critical section of the player and its scoped form,
// and the process-wide recursive mutex of the device layer.
#pragma once

#include <mutex>

// A critical section with infinite wait. Recursive: the thread that holds it
// may enter again and must leave as often as it entered.
class CUtilCritSec {
 public:
  CUtilCritSec() = default;
  virtual ~CUtilCritSec() = default;
  CUtilCritSec(const CUtilCritSec&) = delete;
  CUtilCritSec& operator=(const CUtilCritSec&) = delete;

  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// Enters the given section for its lifetime (nothing for null). Must be
// destroyed on the thread that made it.
class CUtilCritSecAuto {
 public:
  explicit CUtilCritSecAuto(CUtilCritSec* section) : section_(section) {
    if (section_) section_->Enter();
  }
  explicit CUtilCritSecAuto(CUtilCritSec& section) : CUtilCritSecAuto(&section) {}
  virtual ~CUtilCritSecAuto() {
    if (section_) section_->Leave();
  }
  CUtilCritSecAuto(const CUtilCritSecAuto&) = delete;
  CUtilCritSecAuto& operator=(const CUtilCritSecAuto&) = delete;

 private:
  CUtilCritSec* section_;
};

// A recursive mutex: a thread that locked it n times unlocks it n times, and
// other threads get in after the last unlock.
class PMutex {
 public:
  PMutex() = default;
  virtual ~PMutex() = default;
  PMutex(const PMutex&) = delete;
  PMutex& operator=(const PMutex&) = delete;

  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};
