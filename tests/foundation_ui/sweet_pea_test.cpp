/*
 * Runs CSweetPea against a host::SuiteBroker that logs the acquires and releases it receives, and
 * checks both what the set holds and what it asked for, in order. The fixture registers one record
 * per slot of kSweetPeaSuiteTable, so a pointer handed out by the set can be matched to its slot.
 * A set is opened through player parameters, exporter parameters or the basic suite itself; the
 * first two fail whole on a refusal, while the last skips the refused slot. Refusals have to be in
 * place before Open, and the log grows until ClearCalls, so tests clear it to see the releases
 * alone.
 */
#include "foundation/sweet_pea.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/suite_broker.h"

namespace {

using host::SuiteCall;
using Kind = host::SuiteCall::Kind;

// A host that offers all seventeen suites, each as a distinct record.
class SweetPeaTest : public ::testing::Test {
 protected:
  SweetPeaTest() {
    for (int slot = 0; slot < kSuiteCount; ++slot) {
      const auto& e = kSweetPeaSuiteTable[slot];
      // Pushed in slot order, which is what lets the tests use records_[slot] as the expected
      // pointer for that slot.
      records_.push_back(broker_.RegisterBlank(e.name, e.version));
    }
  }
  void Refuse(int slot) {
    broker_.Refuse(kSweetPeaSuiteTable[slot].name, kSweetPeaSuiteTable[slot].version);
  }
  // Builds an expected log entry from the table. The result matters for refusals, because a
  // refused acquire is logged as well, with its error.
  static SuiteCall Call(Kind kind, int slot, SPErr result = kSPNoError) {
    return {kind, kSweetPeaSuiteTable[slot].name, kSweetPeaSuiteTable[slot].version, result};
  }
  static int Held(CSweetPea& set) {
    int held = 0;
    for (int slot = 0; slot < kSuiteCount; ++slot)
      held += set.QuerySuite(SuiteType(slot)) != nullptr;
    return held;
  }

  // A set declared inside a test body is destroyed before the fixture, so the broker is still
  // alive when the set's destructor releases its suites.
  host::SuiteBroker broker_;
  std::vector<const void*> records_;
};

TEST_F(SweetPeaTest, TableNamesTheSuitesTheHostKnows) {
  // Written out by hand on purpose: the other tests take names and versions from the table, so
  // they would follow a wrong entry without failing.
  const SweetPeaSuiteEntry expected[kSuiteCount] = {
      // clang-format off
      {"MediaCore Video Segment Suite", 3}, {"PremierePlaymodRenderSuite", 4},
      {"Premiere Time Suite", 1},           {"Premiere PPix Suite", 1},
      {"Premiere PPix 2 Suite", 2},         {"Premiere Legacy Suite", 1},
      {"Premiere Clip Render Suite", 3},    {"Premiere Scope Render Suite", 2},
      {"Premiere Playmod Audio Suite", 2},  {"MediaCore App Info Suite", 1},
      {"Premiere Audio Suite", 1},          {"Premiere PPix Creator Suite", 1},
      {"Premiere PPix Cache Suite", 3},     {"Premiere Playmod Device Control Suite", 1},
      {"Premiere PPix Creator 2 Suite", 3}, {"MediaCore StringSuite", 1},
      {"Premiere Image Processing Suite", 1},
      // clang-format on
  };
  for (int slot = 0; slot < kSuiteCount; ++slot) {
    // With a std::string on one side the characters are compared, not the addresses of two
    // literals.
    EXPECT_EQ(std::string(kSweetPeaSuiteTable[slot].name), expected[slot].name) << slot;
    EXPECT_EQ(kSweetPeaSuiteTable[slot].version, expected[slot].version) << slot;
  }
}

TEST_F(SweetPeaTest, PlayerFormAcquiresAllInSlotOrderAndCloseReleasesThem) {
  CSweetPea set;
  ASSERT_EQ(set.Open(broker_.PlayerParms(), kSuiteFlagAll), 0);

  std::vector<SuiteCall> acquires;
  for (int slot = 0; slot < kSuiteCount; ++slot) acquires.push_back(Call(Kind::kAcquire, slot));
  // Comparing the whole log also shows that no slot is asked for twice and that nothing else is
  // called.
  EXPECT_EQ(broker_.Calls(), acquires);

  // Each accessor hands out the record of its own slot.
  const void* accessors[kSuiteCount] = {
      // clang-format off
      set.SegmentSuite(),        set.RenderSuite(),       set.TimeSuite(),
      set.PPixSuite(),           set.PPix2Suite(),        set.LegacySuite(),
      set.ClipRenderSuite(),     set.ScopeRenderSuite(),  set.PlayModuleAudioSuite(),
      set.AppInfoSuite(),        set.AudioSuite(),        set.PPixCreatorSuite(),
      set.PPixCacheSuite(),      set.PlayModuleDeviceControlSuite(),
      set.PPixCreator2Suite(),   set.StringSuite(),       set.ImageProcessingSuite(),
      // clang-format on
  };
  for (int slot = 0; slot < kSuiteCount; ++slot) {
    EXPECT_EQ(accessors[slot], records_[slot]) << slot;
    EXPECT_EQ(set.QuerySuite(SuiteType(slot)), records_[slot]) << slot;
  }
  EXPECT_EQ(broker_.OutstandingTotal(), kSuiteCount);

  broker_.ClearCalls();
  EXPECT_EQ(set.Close(), 0);
  std::vector<SuiteCall> releases;
  // Releases run forward from slot 0, the same order as the acquires and not the reverse.
  for (int slot = 0; slot < kSuiteCount; ++slot) releases.push_back(Call(Kind::kRelease, slot));
  EXPECT_EQ(broker_.Calls(), releases);
  EXPECT_EQ(broker_.OutstandingTotal(), 0);
  EXPECT_EQ(broker_.UnbalancedReleases(), 0);
  EXPECT_EQ(Held(set), 0);

  // A second close has no links left and asks the host for nothing.
  broker_.ClearCalls();
  EXPECT_EQ(set.Close(), 0);
  EXPECT_TRUE(broker_.Calls().empty());
}

// The player form is all or nothing: the first refusal gives back what was
// acquired before it and leaves the set closed.
TEST_F(SweetPeaTest, PlayerFormFailsWholeWhenOneSuiteIsRefused) {
  // The first, a middle and the last slot. A refusal at slot 0 leaves nothing to give back; one at
  // slot 7 makes 15 calls: 7 acquires, the refused one and 7 releases.
  for (int refused : {int(kSuiteSegment), int(kSuiteScopeRender), int(kSuiteImageProcessing)}) {
    SCOPED_TRACE(refused);
    // A new broker for each round, since a refusal or log left from the round before would spoil
    // the expected calls.
    host::SuiteBroker broker;
    for (int slot = 0; slot < kSuiteCount; ++slot) {
      broker.RegisterBlank(kSweetPeaSuiteTable[slot].name, kSweetPeaSuiteTable[slot].version);
    }
    broker.Refuse(kSweetPeaSuiteTable[refused].name, kSweetPeaSuiteTable[refused].version);

    CSweetPea set;
    EXPECT_EQ(set.Open(broker.PlayerParms(), kSuiteFlagAll), -1);
    EXPECT_EQ(Held(set), 0);

    std::vector<SuiteCall> expected;
    for (int slot = 0; slot < refused; ++slot) expected.push_back(Call(Kind::kAcquire, slot));
    // The refused request ends the acquiring: no later slot appears in the log.
    expected.push_back(Call(Kind::kAcquire, refused, kSPSuiteNotFoundError));
    for (int slot = 0; slot < refused; ++slot) expected.push_back(Call(Kind::kRelease, slot));
    EXPECT_EQ(broker.Calls(), expected);
    EXPECT_EQ(broker.OutstandingTotal(), 0);

    // Nothing is left to release later, by Close or by the destructor.
    broker.ClearCalls();
    EXPECT_EQ(set.Close(), 0);
    EXPECT_TRUE(broker.Calls().empty());
  }
}

TEST_F(SweetPeaTest, ExporterBlockLeadsToTheSameBasicSuite) {
  CSweetPea set;
  Refuse(kSuiteAppInfo);
  // Flags hold one bit per slot. The refused suite is not among the two asked for, so this open
  // succeeds; the next one asks for all and meets the refusal.
  EXPECT_EQ(set.Open(broker_.ExporterParms(), (1 << kSuitePPix) | (1 << kSuiteTime)), 0);
  EXPECT_EQ(set.PPixSuite(), records_[kSuitePPix]);
  EXPECT_EQ(set.TimeSuite(), records_[kSuiteTime]);
  EXPECT_EQ(Held(set), 2);
  EXPECT_EQ(set.Open(broker_.ExporterParms(), kSuiteFlagAll), -1);
  EXPECT_EQ(Held(set), 0);
  // Zero here covers both opens: the two suites held from the first are given back even though the
  // second one failed.
  EXPECT_EQ(broker_.OutstandingTotal(), 0);
}

// The basic-suite form takes what the host gives and leaves the rest null.
TEST_F(SweetPeaTest, BasicFormSkipsRefusedSuites) {
  Refuse(kSuiteTime);
  Refuse(kSuiteImageProcessing);
  CSweetPea set;
  EXPECT_EQ(set.Open(broker_.BasicSuite(), kSuiteFlagAll), 0);
  for (int slot = 0; slot < kSuiteCount; ++slot) {
    bool refused = slot == kSuiteTime || slot == kSuiteImageProcessing;
    EXPECT_EQ(set.QuerySuite(SuiteType(slot)), refused ? nullptr : records_[slot]) << slot;
  }
  EXPECT_EQ(broker_.Calls().size(), size_t(kSuiteCount));  // every slot was asked for
  EXPECT_EQ(set.Close(), 0);
  EXPECT_EQ(broker_.OutstandingTotal(), 0);
  // A slot left null by a refusal must not be released on Close, as the host never handed it out.
  EXPECT_EQ(broker_.ReleaseCount(kPrTimeSuiteName, kPrTimeSuiteVersion), 0);
  EXPECT_EQ(broker_.UnbalancedReleases(), 0);
}

TEST_F(SweetPeaTest, BasicFormAcquiresOnlyTheFlaggedSlots) {
  CSweetPea set;
  // Plain numbers here pin the slot values themselves: bit 3 has to be kSuitePPix and bit 11
  // kSuitePPixCreator, giving a mask of 2056.
  EXPECT_EQ(set.Open(broker_.BasicSuite(), (1 << 3) | (1 << 11)), 0);
  EXPECT_EQ((std::vector<SuiteCall>{Call(Kind::kAcquire, kSuitePPix),
                                    Call(Kind::kAcquire, kSuitePPixCreator)}),
            broker_.Calls());
  EXPECT_EQ(set.PPixSuite(), records_[kSuitePPix]);
  EXPECT_EQ(set.PPixCreatorSuite(), records_[kSuitePPixCreator]);
  EXPECT_EQ(Held(set), 2);

  broker_.ClearCalls();
  set.Close();
  EXPECT_EQ((std::vector<SuiteCall>{Call(Kind::kRelease, kSuitePPix),
                                    Call(Kind::kRelease, kSuitePPixCreator)}),
            broker_.Calls());
}

TEST_F(SweetPeaTest, CloseOfANeverOpenedSetAsksNothing) {
  CSweetPea set;
  EXPECT_EQ(set.Close(), 0);
  EXPECT_TRUE(broker_.Calls().empty());
  // One past the last slot and one before the first: a query outside the range answers null
  // instead of reading beyond the slots.
  EXPECT_EQ(set.QuerySuite(SuiteType(kSuiteCount)), nullptr);
  EXPECT_EQ(set.QuerySuite(SuiteType(-1)), nullptr);
}

TEST_F(SweetPeaTest, DestructorReleasesWhatIsHeld) {
  {
    // The inner scope makes the destructor run before the counts are read; Close is never called
    // by hand.
    CSweetPea set;
    ASSERT_EQ(set.Open(broker_.PlayerParms(), kSuiteFlagAll), 0);
  }
  EXPECT_EQ(broker_.OutstandingTotal(), 0);
  EXPECT_EQ(broker_.UnbalancedReleases(), 0);
}

// Opening an open set again must not orphan the suites it already holds.
TEST_F(SweetPeaTest, ReopenGivesBackThePreviousSet) {
  CSweetPea set;
  ASSERT_EQ(set.Open(broker_.PlayerParms(), kSuiteFlagAll), 0);
  ASSERT_EQ(set.Open(broker_.BasicSuite(), 1 << kSuitePPix), 0);
  // One and not eighteen: the seventeen suites of the first open went back when the second took
  // its single one.
  EXPECT_EQ(broker_.OutstandingTotal(), 1);
  EXPECT_EQ(Held(set), 1);
  set.Close();
  EXPECT_EQ(broker_.OutstandingTotal(), 0);
  EXPECT_EQ(broker_.UnbalancedReleases(), 0);
}

// A parameter block that does not lead to a basic suite is a failure, not a
// crash; a null basic suite leaves every slot empty.
TEST_F(SweetPeaTest, BrokenRoadsToTheBasicSuite) {
  // Empty braces zero the structures, so the pointers in them are null unless set below.
  PlugUtilFuncs noFunction{};
  piSuites noUtil{};
  piSuites utilWithoutFunction{};
  utilWithoutFunction.utilFuncs = &noFunction;
  // Each block breaks one step further along: no piSuites, then no utilFuncs in it, then no
  // function in utilFuncs.
  pmStdParms cases[] = {{0, nullptr}, {0, &noUtil}, {0, &utilWithoutFunction}};
  CSweetPea set;
  // The cast selects the overload, since a bare nullptr would fit more than one form of Open.
  EXPECT_EQ(set.Open(static_cast<pmStdParms*>(nullptr), kSuiteFlagAll), -1);
  for (auto& parms : cases) EXPECT_EQ(set.Open(&parms, kSuiteFlagAll), -1);
  // Returns 0 where the parameter forms return -1, in line with the basic form's rule that a suite
  // it cannot get is no failure.
  EXPECT_EQ(set.Open(static_cast<SPBasicSuite*>(nullptr), kSuiteFlagAll), 0);
  EXPECT_EQ(Held(set), 0);
  EXPECT_TRUE(broker_.Calls().empty());
}

}  // namespace
