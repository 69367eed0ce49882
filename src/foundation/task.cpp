/*
 * Runs each slot's virtual entry on its own std::thread and stops it by raising a flag that the
 * entry is expected to poll. Thread and slot share a Done record, which lets StopSlot wait with a
 * time limit that a plain join does not offer. The running marks are not locked, so Startup and
 * Shutdown must not overlap on a slot.
 */
#include "foundation/task.h"

#include "foundation/pn_err.h"
#include "foundation/pn_os.h"

#include <chrono>
#include <cstdio>
#include <system_error>

CTask::CTask() = default;

CTask::~CTask() {
  // Covers every slot rather than mThreadCount, since an explicit index may have started one above
  // the count.
  for (int i = 0; i < kMaxSlots; ++i)
    if (slots_[i].running) StopSlot(i);
}

bool CTask::Range(int index, int count, int& first, int& last) const {
  // With -1, a count of 3 gives 0 to 2, 8 is capped to 0 to 4, and 0 gives false. An explicit
  // index is not checked against the count.
  if (index == -1) {
    first = 0;
    last = (count < kMaxSlots ? count : kMaxSlots) - 1;
    return last >= 0;
  }
  if (index < 0 || index >= kMaxSlots) return false;
  first = last = index;
  return true;
}

int CTask::RunEntry(int slot) {
  switch (slot) {
    case 0: return Entry();
    case 1: return Entry2();
    case 2: return Entry3();
    case 3: return Entry4();
    default: return Entry5();
  }
}

int CTask::Startup(int weight, bool suspended, int index) {
  int first, last;
  if (!Range(index, mThreadCount, first, last)) return kPnErrSuccess;
  int result = kPnErrSuccess;
  for (int i = first; i <= last; ++i) {
    Slot& s = slots_[i];
    // A slot stays marked running after its entry returns by itself, so it needs a Shutdown before
    // it can start again.
    if (s.running) continue;
    // Shared ownership keeps the mutex and condition variable alive for a detached thread that
    // finishes after the slot has dropped its reference.
    auto done = std::make_shared<Done>();
    // Cleared before the thread exists, so its first look sees false.
    s.timeToShutdown = false;
    try {
      s.thread = std::thread([this, i, done] {
        RunEntry(i);
        std::lock_guard<std::mutex> hold(done->mutex);
        done->finished = true;
        done->cv.notify_all();
      });
    } catch (const std::system_error& e) {
      std::fprintf(stderr, "CTask: could not start thread %d: %s\n", i, e.what());
      result = kPnErrFailure;
      continue;
    }
    s.done = std::move(done);
    s.running = true;
    SetPriority(weight, i);
    if (!suspended) Resume(i);
  }
  return result;
}

int CTask::StopSlot(int i) {
  Slot& s = slots_[i];
  s.timeToShutdown = true;
  int result = kPnErrSuccess;
  // Waiting here would use up the whole timeout, because finished is set only after the entry
  // returns.
  if (s.thread.get_id() == std::this_thread::get_id()) {
    // A thread stopping itself: it ends when its entry returns.
    s.thread.detach();
  } else {
    bool finished;
    {
      std::unique_lock<std::mutex> hold(s.done->mutex);
      finished = s.done->cv.wait_for(hold, std::chrono::milliseconds(kShutdownWaitMs),
                                     [&] { return s.done->finished; });
    }
    if (finished) {
      s.thread.join();
    } else {
      std::fprintf(stderr, "CTask: thread %d did not stop within %d ms; left running detached\n", i,
                   kShutdownWaitMs);
      s.thread.detach();
      result = kPnErrFailure;
    }
  }
  s.done.reset();
  s.running = false;
  return result;
}

int CTask::Shutdown(int index) {
  int first, last;
  if (!Range(index, mThreadCount, first, last)) return kPnErrSuccess;
  int result = kPnErrSuccess;
  // Slots are flagged and waited for one after another, so five stuck threads take up to 25
  // seconds.
  for (int i = first; i <= last; ++i)
    if (slots_[i].running && StopSlot(i) != kPnErrSuccess) result = kPnErrFailure;
  return result;
}

int CTask::Entry() { return 0; }
int CTask::Entry2() { return 0; }
int CTask::Entry3() { return 0; }
int CTask::Entry4() { return 0; }
int CTask::Entry5() { return 0; }

int CTask::Suspend(int) { return kPnErrSuccess; }
int CTask::Resume(int) { return kPnErrSuccess; }

int CTask::SetPriority(int weight, int index) {
  int first, last;
  if (!Range(index, mThreadCount, first, last)) return kPnErrSuccess;
  for (int i = first; i <= last; ++i) slots_[i].weight = weight;
  return kPnErrSuccess;
}

int CTask::QueryPriority(int) { return 100; }

bool CTask::QueryTimeToShutdown(int index) {
  // An invalid slot reads as true, so a loop polling it ends instead of running forever.
  if (index < 0 || index >= kMaxSlots) return true;
  return slots_[index].timeToShutdown;
}

// The leading :: selects the global function; without it the method would call itself.
void CTask::Sleep(int ms) { ::Sleep(ms); }

void CTask::EnterCritical(int index) {
  if (CUtilCritSec* section = QueryCritSec(index)) section->Enter();
}

void CTask::LeaveCritical(int index) {
  if (CUtilCritSec* section = QueryCritSec(index)) section->Leave();
}

CUtilCritSec* CTask::QueryCritSec(int index) {
  return index >= 0 && index < mCritSecCount && index < kMaxSlots ? &crit_[index] : nullptr;
}
