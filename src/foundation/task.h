// CTask: the base of worker objects that run up to five threads with
// cooperative shutdown, each thread running one of the virtual entries.
//
// A thread body loops until QueryTimeToShutdown(its slot) reads true, then
// returns. Shutdown waits up to 5000 ms for it; a thread that does not stop
// by then is left to run detached (killing it could leave a lock held or
// free memory under it) and Shutdown reports it. A subclass must stop its
// threads (Shutdown(-1)) in its own destructor: the base destructor stops
// what is left, but by then the subclass's entries are gone.
#pragma once

#include "foundation/util_event.h"
#include "foundation/util_lock.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class CTask {
 public:
  static constexpr int kMaxSlots = 5;
  static constexpr int kShutdownWaitMs = 5000;

  CTask();
  virtual ~CTask();
  CTask(const CTask&) = delete;
  CTask& operator=(const CTask&) = delete;

  // Starts thread `index` (0-4), or threads 0 to the thread count - 1 for
  // -1, each with the weight; a slot already running is left as it is, and
  // an index outside 0-4 starts nothing. 0, or kPnErrFailure when the system
  // could not start a thread (reported on standard error).
  virtual int Startup(int weight, bool suspended, int index);
  // Asks thread `index` (or every thread for -1) to stop and waits for it.
  // 0, or kPnErrFailure when a thread did not stop within 5000 ms (reported
  // on standard error; it is left running detached).
  virtual int Shutdown(int index);
  // The bodies of threads 0 to 4; the base versions return at once.
  virtual int Entry();
  virtual int Entry2();
  virtual int Entry3();
  virtual int Entry4();
  virtual int Entry5();
  // Threads always run; these do nothing.
  virtual int Suspend(int index);
  virtual int Resume(int index);
  // Keeps the weight of thread `index` (every thread for -1). The system
  // schedules all threads of the process alike, so it changes nothing else.
  virtual int SetPriority(int weight, int index);
  virtual int QueryPriority(int index);  // always 100
  virtual bool QueryTimeToShutdown(int index);

  void Sleep(int ms);
  // Critical section `index`; ignored unless 0 <= index < the number in use.
  void EnterCritical(int index);
  void LeaveCritical(int index);

 protected:
  // Critical section `index` itself, to hold by scope with a
  // CUtilCritSecAuto; null (which holds nothing) unless the section is in
  // use, as EnterCritical ignores such an index.
  CUtilCritSec* QueryCritSec(int index);

  // Set by a subclass in its constructor (1 to 5 each).
  int mCritSecCount = 1;
  int mThreadCount = 1;

 private:
  struct Done {
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
  };
  struct Slot {
    std::thread thread;
    std::shared_ptr<Done> done;
    bool running = false;
    std::atomic<bool> timeToShutdown{false};
    int weight = 100;
  };

  int RunEntry(int slot);
  int StopSlot(int slot);
  bool Range(int index, int count, int& first, int& last) const;

  CUtilCritSec crit_[kMaxSlots];
  Slot slots_[kMaxSlots];
};
