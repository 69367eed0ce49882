// The player's suite set against the stand-in player host: a player opens
// it whole from its standard parameters, and it gives every suite back.
#include <gtest/gtest.h>

#include "foundation/sweet_pea.h"
#include "host/player_host.h"

namespace {

TEST(PlayerHostSuiteSet, OpensWholeFromTheStandardParametersAndClosesClean) {
  host::PlayerHost host;
  {
    CSweetPea suites;
    ASSERT_EQ(suites.Open(host.StdParms(), kSuiteFlagAll), 0);
    for (int slot = 0; slot < kSuiteCount; ++slot)
      EXPECT_NE(suites.QuerySuite(SuiteType(slot)), nullptr) << kSweetPeaSuiteTable[slot].name;
    PrTime ticks = 0;
    ASSERT_EQ(suites.TimeSuite()->GetTicksPerSecond(&ticks), 0);
    EXPECT_EQ(ticks, host::kTicksPerSecond);
    EXPECT_EQ(suites.Close(), 0);
  }
  EXPECT_TRUE(host.Problems().empty());
}

TEST(PlayerHostSuiteSet, AHostWithoutOneOfTheSuitesCannotBePlayedTo) {
  host::PlayerHost host;
  host.Broker().Refuse(kPrPlayModuleDeviceControlSuiteName, kPrPlayModuleDeviceControlSuiteVersion);
  CSweetPea suites;
  EXPECT_EQ(suites.Open(host.StdParms(), kSuiteFlagAll), -1);
  EXPECT_EQ(suites.QuerySuite(kSuiteSegment), nullptr);
  EXPECT_EQ(host.Broker().OutstandingTotal(), 0);
}

}  // namespace
