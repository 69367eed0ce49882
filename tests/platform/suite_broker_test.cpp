/*
 * Checks a host-side broker that gives plug-ins their suites through the acquire and release
 * functions of an SPBasicSuite. The tests register suites, call those functions as a plug-in
 * would, then read the broker's counts and call log. The functions take no broker argument, so the
 * answer depends on which brokers are alive at the time of the call: the newest one answers, and
 * with none left the call is refused.
 */
#include "host/suite_broker.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using host::SuiteCall;
using Kind = host::SuiteCall::Kind;

TEST(SuiteBroker, ServesRegisteredSuitesByNameAndVersion) {
  host::SuiteBroker broker;
  int record = 0;
  // The broker passes on this address unchanged, so a plain int can stand for a suite; the first
  // case expects the same pointer back.
  broker.Register("Some Suite", 2, &record);
  SPBasicSuite* basic = broker.PlayerParms()->piSuites->utilFuncs->getSPBasicSuite();
  ASSERT_EQ(basic, broker.BasicSuite());
  ASSERT_EQ(broker.ExporterParms()->piSuites->utilFuncs->getSPBasicSuite(), basic);

  struct Case {
    const char* name;
    int32_t version;
    SPErr result;
    const void* suite;
  };
  const Case cases[] = {
      {"Some Suite", 2, kSPNoError, &record},
      {"Some Suite", 1, kSPSuiteNotFoundError, nullptr},   // other version
      {"Other Suite", 2, kSPSuiteNotFoundError, nullptr},  // never offered
  };
  for (const auto& c : cases) {
    const void* suite = &cases;  // must be overwritten
    EXPECT_EQ(basic->AcquireSuite(c.name, c.version, &suite), c.result) << c.name << c.version;
    EXPECT_EQ(suite, c.suite) << c.name << c.version;
  }
  // One of the three calls asked for this name and version, and nothing has released it.
  EXPECT_EQ(broker.AcquireCount("Some Suite", 2), 1);
  EXPECT_EQ(broker.Outstanding("Some Suite", 2), 1);
}

TEST(SuiteBroker, RefusalAndBalanceAreLogged) {
  host::SuiteBroker broker;
  broker.RegisterBlank("A", 1);
  broker.Refuse("A", 1);
  SPBasicSuite* basic = broker.BasicSuite();
  const void* suite = nullptr;
  EXPECT_EQ(basic->AcquireSuite("A", 1, &suite), kSPSuiteNotFoundError);
  // Passing false lifts the refusal, and the blank suite registered above answers again without a
  // second registration.
  broker.Refuse("A", 1, false);
  EXPECT_EQ(basic->AcquireSuite("A", 1, &suite), kSPNoError);
  EXPECT_EQ(basic->ReleaseSuite("A", 1), kSPNoError);
  EXPECT_EQ(basic->ReleaseSuite("A", 1), kSPSuiteNotAcquiredError);  // one too many
  EXPECT_EQ(broker.Calls(), (std::vector<SuiteCall>{
                                {Kind::kAcquire, "A", 1, kSPSuiteNotFoundError},
                                {Kind::kAcquire, "A", 1, kSPNoError},
                                {Kind::kRelease, "A", 1, kSPNoError},
                                {Kind::kRelease, "A", 1, kSPSuiteNotAcquiredError},
                            }));
  // The surplus release is counted apart, so the balance stays at 1 - 1 = 0 and does not fall to
  // -1.
  EXPECT_EQ(broker.OutstandingTotal(), 0);
  EXPECT_EQ(broker.UnbalancedReleases(), 1);
}

TEST(SuiteBroker, NewestLiveBrokerAnswers) {
  host::SuiteBroker outer;
  outer.RegisterBlank("A", 1);
  SPBasicSuite* basic = outer.BasicSuite();
  const void* suite = nullptr;
  {
    host::SuiteBroker inner;
    // The table came from outer, yet inner answers, and its refusal does not fall back to outer's
    // "A".
    EXPECT_EQ(basic->AcquireSuite("A", 1, &suite), kSPSuiteNotFoundError);
  }
  EXPECT_EQ(basic->AcquireSuite("A", 1, &suite), kSPNoError);
}

}  // namespace

namespace {

TEST(SuiteBroker, AnswerSurvivesBrokersEndingOutOfOrder) {
  auto first = std::make_unique<host::SuiteBroker>();
  auto second = std::make_unique<host::SuiteBroker>();
  // Only the newer broker offers "B", so a success after the older one has gone can only come from
  // this one.
  second->RegisterBlank("B", 1);
  // A plug-in keeps the functions, not the broker.
  const SPBasicSuite basic = *second->BasicSuite();
  first.reset();  // the older one goes first
  const void* suite = nullptr;
  EXPECT_EQ(basic.AcquireSuite("B", 1, &suite), kSPNoError);
  basic.ReleaseSuite("B", 1);
  second.reset();
  // With none left, calls are refused instead of reaching a dead broker.
  EXPECT_EQ(basic.AcquireSuite("B", 1, &suite), kSPSuiteNotFoundError);
}

}  // namespace
