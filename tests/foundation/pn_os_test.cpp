/*
 * Tests the module-name, tick, sleep and processor-count helpers against what the system itself
 * reports. The expected paths are found separately, through /proc/self/exe or dladdr, then
 * resolved by realpath and widened for the comparison. Timing is checked against ranges, since
 * exact durations depend on the machine's load.
 */
#include "foundation/pn_os.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

int gObjectInProgram = 0;

std::wstring Wide(const std::string& s) {
  wchar_t buf[PATH_MAX];
  mbstate_t st{};
  const char* src = s.c_str();
  size_t n = mbsrtowcs(buf, &src, PATH_MAX, &st);  // test paths are ASCII
  return std::wstring(buf, n);
}

std::string RealPath(const char* p) {
  char buf[PATH_MAX];
  return realpath(p, buf) ? buf : "";
}

}  // namespace

TEST(PnOs, ModuleFileNameOfProgramAndLibrary) {
  wchar_t out[2048];
  EXPECT_EQ(PnGetModuleFileName(&gObjectInProgram, out, 2048), 0);
  EXPECT_EQ(std::wstring(out), Wide(RealPath("/proc/self/exe")));

  // An address inside a shared library names that library's file.
  void* inLibc = dlsym(RTLD_DEFAULT, "strtol");
  ASSERT_NE(inLibc, nullptr);
  Dl_info info;
  ASSERT_NE(dladdr(inLibc, &info), 0);
  EXPECT_EQ(PnGetModuleFileName(inLibc, out, 2048), 0);
  EXPECT_EQ(std::wstring(out), Wide(RealPath(info.dli_fname)));

  // The capacity bounds what is written.
  wchar_t small[6] = {L'#', L'#', L'#', L'#', L'#', L'#'};
  // A capacity of 5 leaves room for four characters and the terminator, so /usr/bin/x would come
  // back as /usr. The sixth element is a sentinel that shows nothing was written past the
  // capacity.
  EXPECT_EQ(PnGetModuleFileName(&gObjectInProgram, small, 5), 0);
  EXPECT_EQ(std::wstring(small), Wide(RealPath("/proc/self/exe")).substr(0, 4));
  EXPECT_EQ(small[5], L'#');

  int onStack = 0;
  EXPECT_EQ(PnGetModuleFileName(nullptr, out, 2048), kPnErrFailure);
  EXPECT_EQ(PnGetModuleFileName(&onStack, out, 2048), kPnErrFailure);
  char narrow[16];
  EXPECT_EQ(PnGetModuleFileName(&gObjectInProgram, narrow, 16), kPnErrUnsupportedRequest);
}

TEST(PnOs, TickCountMeasuresElapsedTime) {
  // Only lower bounds: a loaded machine may oversleep, never undersleep.
  unsigned int start = GetTickCount();
  PnSleep(30);
  Sleep(20);
  // Unsigned subtraction stays right when the counter wraps between the readings: from 0xFFFFFFF0
  // to 0x22 gives 50.
  unsigned int elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 50u);
  EXPECT_LT(elapsed, 60000u);

  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  unsigned int expected =
      static_cast<unsigned int>(static_cast<unsigned long long>(ts.tv_sec) * 1000 +
                                static_cast<unsigned long long>(ts.tv_nsec) / 1000000);
  // The clock is read before GetTickCount, so the difference cannot fall below zero and wrap to a
  // huge value.
  EXPECT_LT(GetTickCount() - expected, 60000u)
      << "runs on the monotonic clock, wrapping in 32 bits";

  EXPECT_LT(GetTickCountMicroSeconds(), 1000000u);
  PnSleep(0);
  PnSleep(-5);
}

TEST(PnOs, ProcessorCountAndTickPrint) {
  EXPECT_GE(PnGetNumProcs(), 1);
  testing::internal::CaptureStdout();
  PrintTickCount("label");
  std::string line = testing::internal::GetCapturedStdout();
  EXPECT_EQ(line.rfind("label: ", 0), 0u);
  EXPECT_EQ(line.back(), '\n');
  // Offset 7 skips the seven characters of "label: " to reach the number.
  EXPECT_GT(std::strtoll(line.c_str() + 7, nullptr, 10), 0);
}
