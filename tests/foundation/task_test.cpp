/*
 * Exercises tasks that run several threads, the locks they share and a queue of fixed size. Task
 * tests start threads, wait on atomics the threads set, then ask them to stop and check what they
 * left behind. Lock tests hold a section on the test thread while a second thread tries to enter,
 * look that it is still outside, then release it and wait for it to finish.
 */
#include "foundation/pn_err.h"
#include "foundation/task.h"
#include "foundation/util_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Bounded wait for a condition that another thread makes true.
template <typename F>
bool WaitFor(F condition, std::chrono::milliseconds limit = 20s) {
  // The steady clock keeps the limit right if the system time is changed. The condition is tested
  // before the deadline, so it runs at least once.
  auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class FiveLoops : public CTask {
 public:
  // The counts must be set before Startup: with index -1 it starts this many threads, and sections
  // 0 to 2 are the ones in use.
  FiveLoops() {
    mThreadCount = 5;
    mCritSecCount = 3;
  }
  // Stopping has to happen here. Once this destructor is done the atomics and ids are gone, and a
  // running Loop would still use them.
  ~FiveLoops() override { Shutdown(-1); }
  int Entry() override { return Loop(0); }
  int Entry2() override { return Loop(1); }
  int Entry3() override { return Loop(2); }
  int Entry4() override { return Loop(3); }
  int Entry5() override { return Loop(4); }

  using CTask::QueryCritSec;

  std::atomic<int> started[5] = {};
  std::atomic<int> returned[5] = {};
  std::thread::id ids[5];

 private:
  int Loop(int slot) {
    // The id is a plain field, so it is stored before the atomic started is raised. A test that
    // has seen the count may then read the id without a race.
    ids[slot] = std::this_thread::get_id();
    ++started[slot];
    while (!QueryTimeToShutdown(slot)) Sleep(1);
    ++returned[slot];
    return 0;
  }
};

}  // namespace

TEST(CTask, FiveThreadsStartRunTheirOwnEntryAndStop) {
  FiveLoops task;
  EXPECT_EQ(task.Startup(100, false, -1), 0);
  ASSERT_TRUE(WaitFor([&] {
    for (auto& s : task.started)
      if (s != 1) return false;
    return true;
  }));
  // Five different ids, none of them the test's own, show that no entry ran on a shared or calling
  // thread.
  std::set<std::thread::id> distinct(std::begin(task.ids), std::end(task.ids));
  EXPECT_EQ(distinct.size(), 5u);
  EXPECT_EQ(distinct.count(std::this_thread::get_id()), 0u);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(task.QueryTimeToShutdown(i));

  EXPECT_EQ(task.Shutdown(-1), 0);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(task.returned[i], 1) << "slot " << i;
    // The stop request stays visible after the thread has ended.
    EXPECT_TRUE(task.QueryTimeToShutdown(i));
  }

  // A stopped slot can be started again, alone.
  EXPECT_EQ(task.Startup(100, false, 2), 0);
  // The counts add up over runs: slot 2 reaches 2 while slot 0 stays at 1.
  ASSERT_TRUE(WaitFor([&] { return task.started[2] == 2; }));
  EXPECT_EQ(task.started[0], 1);
  EXPECT_EQ(task.Shutdown(2), 0);
  EXPECT_EQ(task.returned[2], 2);

  // Indexes outside the five slots do nothing.
  EXPECT_EQ(task.Startup(100, false, 5), 0);
  EXPECT_EQ(task.Shutdown(7), 0);
  EXPECT_EQ(task.QueryPriority(0), 100);
}

TEST(CTask, TheBaseEntriesReturnAtOnce) {
  CTask task;  // one thread, running the base Entry
  EXPECT_EQ(task.Startup(100, true, -1), 0);
  // Entry may have returned long before this call; stopping such a slot still succeeds.
  EXPECT_EQ(task.Shutdown(-1), 0);
  EXPECT_EQ(task.Shutdown(-1), 0) << "stopping a stopped slot is harmless";
}

namespace {

// A thread that ignores the request to stop until the test lets it go.
class Stubborn : public CTask {
 public:
  int Entry() override {
    // Tells the test that Entry is being executed, so Shutdown meets a live thread and not one
    // still starting.
    running = true;
    while (!release) std::this_thread::sleep_for(1ms);
    exited = true;
    return 0;
  }
  std::atomic<bool> running{false}, release{false}, exited{false};
};

}  // namespace

TEST(CTask, AThreadThatWillNotStopIsLeftDetachedAndReported) {
  Stubborn task;
  ASSERT_EQ(task.Startup(100, false, 0), 0);
  ASSERT_TRUE(WaitFor([&] { return task.running.load(); }));
  testing::internal::CaptureStderr();
  EXPECT_EQ(task.Shutdown(0), kPnErrFailure);  // after the 5000 ms wait
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("did not stop within 5000 ms"), std::string::npos) << report;
  EXPECT_FALSE(task.exited) << "the thread was not killed";
  // The slot is free again, and the object outlives the thread here.
  task.release = true;
  // The task lives on this stack, so the test must not return while Entry is still reading
  // release.
  ASSERT_TRUE(WaitFor([&] { return task.exited.load(); }));
}

TEST(CTask, CriticalSectionsInUseExcludeOthersAreRecursiveTheRestAreIgnored) {
  FiveLoops task;  // three sections in use
  task.EnterCritical(2);
  task.EnterCritical(2);
  std::atomic<bool> inside{false};
  auto other = std::async(std::launch::async, [&] {
    task.EnterCritical(2);
    inside = true;
    task.LeaveCritical(2);
  });
  // Gives the other thread time to get in if the lock does not hold. A slow start cannot make the
  // check fail.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(inside);
  task.LeaveCritical(2);
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(inside) << "still held once";
  task.LeaveCritical(2);
  ASSERT_EQ(other.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(inside);

  // Section 3 is not in use: entering it holds nothing.
  task.EnterCritical(3);
  // Would block if section 3 were real, since this thread has entered it and not yet left.
  auto free = std::async(std::launch::async, [&] { task.EnterCritical(3); });
  EXPECT_EQ(free.wait_for(20s), std::future_status::ready);
  task.LeaveCritical(3);
  task.EnterCritical(-1);
  task.LeaveCritical(99);
}

TEST(CTask, ASectionHeldByScopeIsTheOneEnterCriticalTakes) {
  FiveLoops task;  // three sections in use
  std::atomic<bool> inside{false};
  // Declared outside the scope on purpose. A future from std::async waits for its thread when
  // destroyed; inside, it would be destroyed before hold and wait for a section still held.
  std::future<void> other;
  {
    CUtilCritSecAuto hold(task.QueryCritSec(1));
    other = std::async(std::launch::async, [&] {
      task.EnterCritical(1);
      inside = true;
      task.LeaveCritical(1);
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(inside) << "the scope holds section 1";
  }
  ASSERT_EQ(other.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(inside);
  // A section not in use is none: holding it holds nothing.
  EXPECT_EQ(task.QueryCritSec(3), nullptr);
  EXPECT_EQ(task.QueryCritSec(-1), nullptr);
  EXPECT_NE(task.QueryCritSec(2), nullptr);
}

TEST(Locks, ScopedSectionHoldsUntilTheLastScopeEnds) {
  CUtilCritSec section;
  std::atomic<bool> inside{false};
  std::future<void> other;
  {
    CUtilCritSecAuto outer(section);
    {
      CUtilCritSecAuto inner(&section);  // the same thread enters again
      other = std::async(std::launch::async, [&] {
        CUtilCritSecAuto hold(section);
        inside = true;
      });
    }
    // By now inner has ended, and its release must not free the section that outer entered first.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(inside) << "the outer scope still holds it";
  }
  ASSERT_EQ(other.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(inside);
  // A null pointer is accepted and holds nothing, which suits QueryCritSec giving null for a
  // section not in use.
  CUtilCritSecAuto none(static_cast<CUtilCritSec*>(nullptr));
}

TEST(Locks, RecursiveMutexReleasesOnTheLastUnlock) {
  PMutex mutex;
  std::atomic<bool> inside{false};
  mutex.Lock();
  mutex.Lock();
  // Two locks less one unlock leave the mutex owned by this thread.
  mutex.Unlock();
  auto other = std::async(std::launch::async, [&] {
    mutex.Lock();
    inside = true;
    mutex.Unlock();
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(inside) << "locked twice, unlocked once";
  mutex.Unlock();
  ASSERT_EQ(other.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(inside);
}

TEST(CUtilQueue, FirstInFirstOutWithinItsSlots) {
  CUtilQueue queue;
  int a = 1, b = 2, c = 3;
  EXPECT_FALSE(queue.Enqueue(&a)) << "no slots before Open";
  EXPECT_EQ(queue.Dequeue(), nullptr);
  EXPECT_EQ(queue.Open(0), kPnErrInvalidParameter);
  ASSERT_EQ(queue.Open(2), 0);
  EXPECT_EQ(queue.QueryTotalSlots(), 2);
  EXPECT_TRUE(queue.Enqueue(&a));
  EXPECT_TRUE(queue.Enqueue(&b));
  // A full queue refuses the pointer and keeps its contents, as the order of the later Dequeue
  // calls shows.
  EXPECT_FALSE(queue.Enqueue(&c));
  EXPECT_EQ(queue.QueryFullSlots(), 2);
  EXPECT_EQ(queue.QueryEmptySlots(), 0);
  EXPECT_EQ(queue.Dequeue(), &a);
  // The slot freed by a is used again, yet c must still come out after b.
  EXPECT_TRUE(queue.Enqueue(&c));
  EXPECT_EQ(queue.Dequeue(), &b);
  EXPECT_EQ(queue.Dequeue(), &c);
  EXPECT_EQ(queue.Dequeue(), nullptr);
  EXPECT_EQ(queue.QueryEmptySlots(), 2);
  queue.Close();
  // Closing brings back the state before Open: no slots, and nothing can be queued.
  EXPECT_EQ(queue.QueryTotalSlots(), 0);
  EXPECT_FALSE(queue.Enqueue(&a));
}
