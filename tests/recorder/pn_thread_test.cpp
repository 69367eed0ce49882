// Threads, mutexes and semaphores of the capture plug-in: the priority of a
// class, the fallback to normal scheduling where real-time is refused, the
// bounded try-waits counted through the sleep hook, and semaphores that
// leave no name behind.
#include "recorder/pn_thread.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>

namespace {

// Counts every sleep of the layer instead of sleeping; an optional action
// runs at a chosen sleep, to change the world mid-wait.
struct SleepCounter {
  int sleeps = 0;
  int totalMs = 0;
  int actAt = -1;
  std::function<void()> action;

  static void Hook(void* context, int ms) {
    auto* self = static_cast<SleepCounter*>(context);
    ++self->sleeps;
    self->totalMs += ms;
    if (self->sleeps == self->actAt && self->action) self->action();
  }
};

class PnWaits : public ::testing::Test {
 protected:
  void SetUp() override { PnSetSleepHook(&SleepCounter::Hook, &counter_); }
  void TearDown() override { PnSetSleepHook(nullptr, nullptr); }
  SleepCounter counter_;
};

// The semaphore entries of this process's names in /dev/shm.
std::set<std::string> ShmEntries(const std::string& part) {
  std::set<std::string> names;
  if (DIR* dir = opendir("/dev/shm")) {
    while (dirent* e = readdir(dir))
      if (std::string(e->d_name).find(part) != std::string::npos) names.insert(e->d_name);
    closedir(dir);
  }
  return names;
}

void* Store42(void* argument) {
  static_cast<std::atomic<int>*>(argument)->store(42);
  return nullptr;
}

}  // namespace

TEST(PnThreadPriority, FollowsTheClass) {
  const struct {
    int threadClass, priority;
  } cases[] = {{0, 15}, {1, 50}, {2, 80}, {3, 100}, {4, 50}, {-1, 50}};
  for (const auto& c : cases)
    EXPECT_EQ(PnThreadPriorityForClass(c.threadClass), c.priority) << c.threadClass;
}

TEST(PnThread, RunsTheEntryAndCloseWaitsForIt) {
  for (int threadClass : {kPnThreadClassPreview, kPnThreadClassCapture, 1}) {
    std::atomic<int> value{0};
    uint32_t exitCode = 9;
    PnThread* thread = PnCreateThread(&Store42, &value, 0, threadClass, 0xff, &exitCode);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(PnCloseThread(thread), 0);
    EXPECT_EQ(value.load(), 42) << threadClass;  // closing joined it
  }
  EXPECT_EQ(PnCreateThread(nullptr, nullptr, 0, 0, 0, nullptr), nullptr);
  EXPECT_EQ(PnCloseThread(nullptr), -2);
  EXPECT_EQ(PnJoinThread(nullptr), -2);
}

TEST(PnThread, AsksForRealTimeAndRunsNormallyWhereRefused) {
  // A child without privileges has real-time scheduling refused; its
  // threads must still run. The parent (root here) may be granted it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (getuid() == 0 && setuid(65534) != 0) _exit(10);
    std::atomic<int> value{0};
    PnThread* thread = PnCreateThread(&Store42, &value, 0, kPnThreadClassCapture, 0, nullptr);
    if (!thread) _exit(11);
    PnJoinThread(thread);
    if (PnCloseThread(thread) != 0 || value.load() != 42) _exit(12);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // Where granted, the policy is round robin at the class's priority
  // (within what the policy offers).
  std::atomic<bool> stop{false};
  PnThread* thread = PnCreateThread(
      [](void* flag) -> void* {
        while (!static_cast<std::atomic<bool>*>(flag)->load()) PnSleepMs(1);
        return nullptr;
      },
      &stop, 0, kPnThreadClassCapture, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  int priority = -1;
  if (PnThreadIsRealtime(thread, &priority)) {
    EXPECT_EQ(priority, std::min(80, sched_get_priority_max(SCHED_RR)));
  }
  stop = true;
  EXPECT_EQ(PnCloseThread(thread), 0);
}

TEST(PnThread, ExitCodesAreZeroAndSuspendIsNotOffered) {
  std::atomic<int> value{0};
  PnThread* thread = PnCreateThread(
      [](void* v) -> void* {
        static_cast<std::atomic<int>*>(v)->store(1);
        PnThreadExit(77);
      },
      &value, 0, 0, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(PnJoinThread(thread), 0);
  EXPECT_EQ(value.load(), 1);
  uint32_t code = 5;
  EXPECT_EQ(PnGetExitCodeThread(thread, &code), 0);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(PnSuspendThread(thread), -1);
  EXPECT_EQ(PnResumeThread(thread), -1);
  EXPECT_EQ(PnTerminateThread(thread, 0), -2);  // already ended and joined
  EXPECT_EQ(PnCloseThread(thread), 0);
  EXPECT_EQ(PnTerminateThread(nullptr, 0), -2);
}

TEST(PnThread, TerminateCancelsAThreadStuckInAWait) {
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer's thread clean-up misreads the stack of a
  // cancelled thread; cancellation is checked in the normal build.
  GTEST_SKIP() << "thread cancellation is not checked under the address sanitizer";
#endif
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  PnThread* thread = PnCreateThread(
      [](void* fd) -> void* {
        char byte;
        while (read(*static_cast<int*>(fd), &byte, 1) != 0) {
        }
        return nullptr;
      },
      &pipeEnds[0], 0, 0, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(PnTerminateThread(thread, 1), 0);
  EXPECT_EQ(PnCloseThread(thread), 0);  // the join returns: it was cancelled
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST_F(PnWaits, MutexWaitTriesOnceThenOncePerMillisecond) {
  PnMutex* mutex = PnMutexCreate();
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(PnMutexWait(mutex, 0), 0);
  EXPECT_EQ(counter_.sleeps, 0);
  // Held (a default mutex refuses its own holder a second lock too).
  EXPECT_EQ(PnMutexWait(mutex, 0), -2);
  EXPECT_EQ(counter_.sleeps, 0);
  EXPECT_EQ(PnMutexWait(mutex, 5), -2);
  EXPECT_EQ(counter_.sleeps, 5);
  EXPECT_EQ(counter_.totalMs, 5);
  // Freed during the third sleep: taken on the try after it.
  counter_ = {};
  counter_.actAt = 3;
  counter_.action = [mutex] { PnMutexRelease(mutex); };
  EXPECT_EQ(PnMutexWait(mutex, 10), 0);
  EXPECT_EQ(counter_.sleeps, 3);
  // A locked mutex is not destroyed.
  EXPECT_EQ(PnMutexClose(mutex), -2);
  EXPECT_EQ(PnMutexRelease(mutex), 0);
  EXPECT_EQ(PnMutexClose(mutex), 0);
  EXPECT_EQ(PnMutexWait(nullptr, 3), -2);
  EXPECT_EQ(PnMutexRelease(nullptr), -2);
  EXPECT_EQ(PnMutexClose(nullptr), -2);
}

TEST_F(PnWaits, SemaphoreTakesItsCountAndTriesAsAsked) {
  const struct {
    int initial, tries;
    int result, sleeps;
  } cases[] = {
      {1, 0, 0, 0},
      {0, 0, -2, 0},  // taken: -2 at once, no sleep
      {0, 4, -2, 4},
      {2, 9, 0, 0},
  };
  for (const auto& c : cases) {
    counter_ = {};
    PnSemaphore* semaphore = PnCreateSemaphore(c.initial, 1, nullptr);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(PnWaitForSemaphore(semaphore, c.tries), c.result) << c.initial << "/" << c.tries;
    EXPECT_EQ(counter_.sleeps, c.sleeps) << c.initial << "/" << c.tries;
    EXPECT_EQ(PnCloseSemaphore(semaphore), 0);
  }
  // Released mid-wait: taken after that sleep.
  counter_ = {};
  PnSemaphore* semaphore = PnCreateSemaphore(0, 1, nullptr);
  ASSERT_NE(semaphore, nullptr);
  counter_.actAt = 2;
  counter_.action = [semaphore] { PnReleaseSemaphore(semaphore); };
  EXPECT_EQ(PnWaitForSemaphore(semaphore, 5), 0);
  EXPECT_EQ(counter_.sleeps, 2);
  EXPECT_EQ(PnWaitForSemaphore(semaphore, 0), -2);
  EXPECT_EQ(PnReleaseSemaphore(semaphore), 0);
  EXPECT_EQ(PnWaitForSemaphore(semaphore, 0), 0);
  EXPECT_EQ(PnCloseSemaphore(semaphore), 0);
  EXPECT_EQ(PnWaitForSemaphore(nullptr, 0), -2);
  EXPECT_EQ(PnReleaseSemaphore(nullptr), -2);
  EXPECT_EQ(PnCloseSemaphore(nullptr), -2);
}

TEST(PnSemaphore, NamedOrNotLeavesNoNameBehind) {
  const std::string tag = "qortest" + std::to_string(getpid());
  const std::string name = tag + "board0";
  PnSemaphore* named = PnCreateSemaphore(1, 1, name.c_str());
  ASSERT_NE(named, nullptr);
  EXPECT_TRUE(ShmEntries(tag).empty());  // unlinked at once, still usable
  EXPECT_EQ(PnWaitForSemaphore(named, 0), 0);
  EXPECT_EQ(PnWaitForSemaphore(named, 0), -2);
  EXPECT_EQ(PnReleaseSemaphore(named), 0);
  EXPECT_EQ(PnCloseSemaphore(named), 0);

  // An unnamed one is made while "/1" (the old first private name) exists.
  sem_t* squatter = sem_open("/1", O_CREAT, 0600, 0);
  ASSERT_NE(squatter, SEM_FAILED);
  const std::string pid = "." + std::to_string(getpid()) + ".";
  PnSemaphore* unnamed = PnCreateSemaphore(1, 1, nullptr);
  EXPECT_NE(unnamed, nullptr);
  EXPECT_TRUE(ShmEntries(pid).empty());
  EXPECT_EQ(PnCloseSemaphore(unnamed), 0);
  sem_close(squatter);
  sem_unlink("/1");

  // Names that would reach another name space, and bad counts, are refused.
  for (const char* bad : {"", "a/b", "/x"}) EXPECT_EQ(PnCreateSemaphore(1, 1, bad), nullptr) << bad;
  EXPECT_EQ(PnCreateSemaphore(-1, 1, nullptr), nullptr);
  EXPECT_TRUE(ShmEntries(tag).empty());
}
