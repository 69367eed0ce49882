/*
 * Exercises CUtilEvent as a named counting semaphore: Set adds a count, a successful Wait takes
 * one and Reset drains the rest. The fixture builds the name from the process id and the test name
 * and unlinks it before and after, so a count left by an earlier run cannot satisfy a Wait.
 */
#include "foundation/util_event.h"

#include <gtest/gtest.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <string>

namespace {

// A name of its own per test, removed from the system afterwards.
class CUtilEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = "qor-test-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    sem_unlink(("/" + name_).c_str());
  }
  void TearDown() override { sem_unlink(("/" + name_).c_str()); }
  std::string name_;
};

}  // namespace

TEST_F(CUtilEventTest, WaitSetAndReset) {
  CUtilEvent event;
  event.Open(false, false, name_.c_str());
  EXPECT_FALSE(event.Wait(0)) << "a new event is not signalled";
  EXPECT_FALSE(event.Wait(-5));
  EXPECT_FALSE(event.Wait(5));

  // The setter may run before or after the Wait begins; both orders pass because the count stays
  // until it is taken.
  auto setter = std::async(std::launch::async, [&] { return event.Set(); });
  EXPECT_TRUE(event.Wait(20000));
  EXPECT_TRUE(setter.get());

  for (int i = 0; i < 10; ++i) EXPECT_TRUE(event.Set());
  EXPECT_TRUE(event.Reset());
  EXPECT_FALSE(event.Wait(0)) << "Reset drains every count";

  // Counting: two sets let two waits through.
  event.Set();
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
}

TEST_F(CUtilEventTest, OnlyItsOwnerMayOpenIt) {
  CUtilEvent event;
  event.Open(false, false, name_.c_str());
  ASSERT_TRUE(event.Set());
  struct stat st;
  // On Linux a named semaphore appears as a file under /dev/shm, so its permissions can be read
  // with stat. The mask 077 picks the group and other bits.
  ASSERT_EQ(stat(("/dev/shm/sem." + name_).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
  EXPECT_EQ(st.st_mode & 0600, 0600u) << std::oct << st.st_mode;
}

TEST_F(CUtilEventTest, AClosedEventTouchesNothing) {
  CUtilEvent closed;
  EXPECT_FALSE(closed.Set());
  EXPECT_FALSE(closed.Wait(10));
  EXPECT_TRUE(closed.Reset());
  for (const char* bad : {static_cast<const char*>(nullptr), "", "has/slash"}) {
    CUtilEvent event;
    event.Open(false, false, bad);
    EXPECT_FALSE(event.Set());
  }
  CUtilEvent event;
  event.Open(false, false, name_.c_str());
  EXPECT_TRUE(event.Set());
  event.Close();
  EXPECT_FALSE(event.Set());
  EXPECT_FALSE(event.Wait(0));
  // Closing keeps the semaphore for other openers, count and all.
  CUtilEvent again;
  again.Open(false, false, name_.c_str());
  EXPECT_TRUE(again.Wait(0));
}

TEST_F(CUtilEventTest, SignalsCrossProcesses) {
  CUtilEvent event;
  event.Open(false, false, name_.c_str());
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child opens the event by name, waits for the parent's signal and
    // answers with its own.
    CUtilEvent mine;
    mine.Open(false, false, name_.c_str());
    CUtilEvent reply;
    reply.Open(false, false, (name_ + "-reply").c_str());
    bool got = mine.Wait(20000);
    bool sent = reply.Set();
    // Leaves without running the fixture's TearDown or gtest's own exit path in the child. The
    // exit status carries the outcome, because an expectation failing in the child would not be
    // counted in the parent.
    _exit(got && sent ? 0 : 1);
  }
  CUtilEvent reply;
  reply.Open(false, false, (name_ + "-reply").c_str());
  EXPECT_TRUE(event.Set());
  EXPECT_TRUE(reply.Wait(20000));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // TearDown unlinks just name_, so the second semaphore has to be removed here.
  sem_unlink(("/" + name_ + "-reply").c_str());
}
