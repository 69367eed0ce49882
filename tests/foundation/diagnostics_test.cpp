/*
 * Checks two sets of diagnostics: the debug log has to stay silent on both standard streams, and
 * the performance queries have to give fixed or mutually consistent answers.
 */
#include "foundation/debug_log.h"
#include "foundation/perf.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Diagnostics, DebugLogWritesNothing) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  gDebugLog.Printf("selector %d\n", 7);
  CUtilString format(L"%s");
  gDebugLog.Printf(format, "x");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Diagnostics, PerfQueries) {
  CPerf perf;
  char vendor[40];
  std::memset(vendor, '#', sizeof vendor);
  // Forty bytes are offered and 13 are used, so indexes 0 to 12 are written and the '#' at 13
  // survives. Smaller room caps the count.
  EXPECT_EQ(perf.QueryVendorId(vendor, 40), 13);
  EXPECT_EQ(vendor[13], '#') << "no terminator is added";
  EXPECT_EQ(perf.QueryVendorId(vendor, 5), 5);
  EXPECT_EQ(perf.QueryVendorId(vendor, 0), 0);
  EXPECT_EQ(perf.QueryVendorId(vendor, -3), 0);
  EXPECT_EQ(perf.QueryFeatureEnabled(26), 0);
  EXPECT_EQ(perf.QueryFeatureEnabled(-1), 0);
  int a = 1, b = 1, c = 1, d = 1;
  perf.QueryTFMS(a, b, c, d);
  EXPECT_EQ(a + b + c + d, 0);
  EXPECT_EQ(perf.QuerySerialNumber(a, b, c), perf.QueryFeatureEnabled(18));

  EXPECT_EQ(perf.Convert64ToDouble(1, 5), 4294967301.0);
  // A double cannot hold 2^64 - 1 exactly; the literal itself rounds to 2^64, so both sides
  // compare equal.
  EXPECT_EQ(perf.Convert64ToDouble(0xFFFFFFFFul, 0xFFFFFFFFul), 18446744073709551615.0);
  // The low half comes first: 5 + 1 x 2^32 = 0x100000005.
  time64bit t{5, 1};
  EXPECT_EQ(perf.ConvertTimeTo64(&t), 0x100000005ull);
  EXPECT_EQ(perf.ConvertTimeTo64(nullptr), 0ull);

  // Elapsed time only grows, and the three units agree.
  double first = perf.QueryCycles();
  double seconds = perf.QuerySeconds();
  EXPECT_GE(perf.QueryCycles(), first);
  EXPECT_GE(seconds, first / perf.QueryCyclesPerSecond());
  EXPECT_GE(perf.QueryMilliseconds(), seconds * 1000.0);

  CExample example;
  EXPECT_EQ(example.Open(), 0);
  EXPECT_EQ(example.Close(), 0);
}
