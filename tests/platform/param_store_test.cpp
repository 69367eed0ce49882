// The exporter parameter store as a plug-in builds it through the Export
// Param Suite, and as a user changes it.
#include "host/param_store.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/call_log.h"
#include "host/suite_broker.h"

namespace {

// Checks a parameter store from both of its sides. Plug-in calls go through the suite table
// acquired from a broker and answer with status codes, while the tests read the store directly or
// change it as a user would. Each test gets a fresh log, broker and store, and fills the store
// with Build unless it wants to start empty. The last test stands apart and covers only the text
// conversion between UTF-8 and UTF-16.
constexpr uint32_t kPlugin = 42;

// The record is zeroed and the copy stops one byte short, so the identifier stays terminated even
// when cut. The default range of 0 to 0 does not bind a parameter with choices: Codec holds 7 and
// later accepts 9.
exNewParamInfo Info(const char* id, exParamType type, int32_t value, int32_t min = 0,
                    int32_t max = 0) {
  exNewParamInfo p{};
  std::strncpy(p.identifier, id, sizeof p.identifier - 1);
  p.paramType = type;
  p.paramValues.value.intValue = value;
  p.paramValues.rangeMin.intValue = min;
  p.paramValues.rangeMax.intValue = max;
  return p;
}

class ParamStoreTest : public ::testing::Test {
 protected:
  // The store registers its suites before the broker is asked for one, since the broker can only
  // hand out what it has been given.
  ParamStoreTest() : store_(&log_) {
    store_.RegisterSuites(broker_);
    const void* s = nullptr;
    broker_.BasicSuite()->AcquireSuite(kPrExportParamSuiteName, kPrExportParamSuiteVersion, &s);
    suite_ = static_cast<const PrSDKExportParamSuite*>(s);
  }
  // The shape an exporter builds: a top-level tab group, a group in it, and
  // a pop-up, a boolean and a ranged integer.
  void Build() {
    // Starts at -1, so the check for 0 proves that the call wrote the index.
    int32_t group = -1;
    ASSERT_EQ(suite_->AddMultiGroup(kPlugin, &group), 0);
    ASSERT_EQ(group, 0);
    ASSERT_EQ(suite_->AddParamGroup(kPlugin, 0, kExportTopParamGroup, "Tab", u"Tab", 0, 0), 0);
    ASSERT_EQ(suite_->AddParamGroup(kPlugin, 0, "Tab", "Basic", u"Basic", 0, 0), 0);
    auto codec = Info("Codec", exParamType_int, 7);
    auto flag = Info("Flag", exParamType_bool, 0, 0, 1);
    auto size = Info("Size", exParamType_int, 3, 3, 6);
    ASSERT_EQ(suite_->AddParam(kPlugin, 0, "Basic", &codec), 0);
    ASSERT_EQ(suite_->AddParam(kPlugin, 0, "Basic", &flag), 0);
    ASSERT_EQ(suite_->AddParam(kPlugin, 0, "Basic", &size), 0);
    for (int32_t v : {7, 9}) {
      exOneParamValueRec value{};
      value.intValue = v;
      ASSERT_EQ(
          suite_->AddConstrainedValuePair(kPlugin, 0, "Codec", &value, v == 7 ? u"seven" : u"nine"),
          0);
    }
  }

  // Declared ahead of store_, which keeps a pointer to it: members are built in this order and
  // destroyed in reverse, so the log outlives the store.
  host::CallLog log_;
  host::SuiteBroker broker_;
  host::ParamStore store_;
  const PrSDKExportParamSuite* suite_ = nullptr;
};

TEST_F(ParamStoreTest, KeepsWhatThePluginBuilds) {
  Build();
  ASSERT_EQ(suite_->SetParamName(kPlugin, 0, "Codec", u"Codec"), 0);
  ASSERT_EQ(suite_->SetParamName(kPlugin, 0, "Basic", u"Basic Settings"), 0);  // a group
  ASSERT_EQ(suite_->SetParamsVersion(kPlugin, 1), 0);

  // Groups come back in the order they were added, Tab and then Basic, and leave out the
  // multi-group, which is counted separately below.
  const auto groups = store_.Groups(kPlugin);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[1].parent, "Tab");
  EXPECT_EQ(groups[1].name, u"Basic Settings");
  const auto params = store_.Params(kPlugin);
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[0].identifier, "Codec");
  EXPECT_EQ(params[0].name, u"Codec");
  ASSERT_EQ(params[0].choices.size(), 2u);
  EXPECT_EQ(params[0].choices[1].label, u"nine");
  EXPECT_EQ(store_.ParamsVersion(kPlugin), 1);
  EXPECT_EQ(store_.MultiGroups(kPlugin), 1);

  // Reading, disabling and writing back, as an exporter applies its rules.
  exParamValues v{};
  // Reads the whole record, changes one field and writes it all back, because ChangeParam takes a
  // complete set of values.
  ASSERT_EQ(suite_->GetParamValue(kPlugin, 0, "Flag", &v), 0);
  v.disabled = 1;
  ASSERT_EQ(suite_->ChangeParam(kPlugin, 0, "Flag", &v), 0);
  EXPECT_EQ(store_.Param(kPlugin, "Flag")->values.disabled, 1);
  ASSERT_EQ(suite_->ClearConstrainedValues(kPlugin, 0, "Codec"), 0);
  EXPECT_TRUE(store_.Param(kPlugin, "Codec")->choices.empty());
  // The log counts suite calls by name; the direct reads through store_ are not ChangeParam calls.
  EXPECT_EQ(log_.Count("ChangeParam"), 1);

  store_.Forget(kPlugin);
  EXPECT_EQ(store_.Param(kPlugin, "Codec"), nullptr);
}

TEST_F(ParamStoreTest, RefusesWhatARealHostWouldRefuse) {
  exNewParamInfo p = Info("X", exParamType_int, 0);
  int32_t group = 0;
  // Nothing before the multi-group exists.
  EXPECT_NE(suite_->AddParamGroup(kPlugin, 0, kExportTopParamGroup, "G", u"G", 0, 0), 0);
  suite_->AddMultiGroup(kPlugin, &group);
  EXPECT_EQ(suite_->AddParamGroup(kPlugin, 0, "NoSuchParent", "G", u"G", 0, 0),
            kPrSuiteErrorNotFound);
  // The same name was refused above for want of a multi-group and then of a parent. Its success
  // here shows that a refused call leaves nothing behind to collide with.
  EXPECT_EQ(suite_->AddParamGroup(kPlugin, 0, kExportTopParamGroup, "G", u"G", 0, 0), 0);
  EXPECT_NE(suite_->AddParamGroup(kPlugin, 0, kExportTopParamGroup, "G", u"G", 0, 0), 0);  // twice
  EXPECT_EQ(suite_->AddParam(kPlugin, 0, "NoSuchGroup", &p), kPrSuiteErrorNotFound);
  // Likewise X is still free after the attempt to put it in an unknown group.
  EXPECT_EQ(suite_->AddParam(kPlugin, 0, "G", &p), 0);
  EXPECT_NE(suite_->AddParam(kPlugin, 0, "G", &p), 0);  // twice
  exParamValues v{};
  EXPECT_EQ(suite_->GetParamValue(kPlugin, 0, "Y", &v), kPrSuiteErrorNotFound);
  // X exists, but for another plug-in: parameters are looked up per plug-in ID.
  EXPECT_EQ(suite_->GetParamValue(kPlugin + 1, 0, "X", &v), kPrSuiteErrorNotFound);
  EXPECT_EQ(suite_->SetParamName(kPlugin, 0, "Y", u"y"), kPrSuiteErrorNotFound);
  EXPECT_EQ(suite_->ChangeParam(kPlugin, 0, "Y", &v), kPrSuiteErrorNotFound);
}

TEST_F(ParamStoreTest, UserChangesKeepToChoicesAndRanges) {
  Build();
  struct Case {
    const char* id;
    int32_t value;
    bool taken;
  };
  // The cases run in order on one store, so each parameter's accepted value comes before its
  // refused ones. Codec is held to its choices, Flag to 0 and 1, Size to 3 through 6.
  const Case cases[] = {
      // clang-format off
      {"Codec", 9, true},  {"Codec", 8, false},  // not a choice
      {"Flag", 1, true},   {"Flag", 2, false},
      {"Size", 6, true},   {"Size", 7, false},   {"Size", 2, false},
      {"Nope", 0, false},
      // clang-format on
  };
  for (const Case& c : cases) {
    exOneParamValueRec v{};
    v.intValue = c.value;
    std::string why;
    EXPECT_EQ(store_.SetValueAsUser(kPlugin, c.id, v, &why), c.taken) << c.id << " " << c.value;
    // A reason is given exactly when the value is refused.
    EXPECT_EQ(why.empty(), c.taken) << why;
  }
  // Refusals must not disturb the value: Codec keeps 9 after the refused 8, and Size keeps 6 after
  // 7 and 2.
  EXPECT_EQ(store_.Param(kPlugin, "Codec")->values.value.intValue, 9);
  EXPECT_EQ(store_.Param(kPlugin, "Size")->values.value.intValue, 6);
  // The refusal names the choices.
  exOneParamValueRec v{};
  v.intValue = 8;
  std::string why;
  store_.SetValueAsUser(kPlugin, "Codec", v, &why);
  EXPECT_NE(why.find("7 (seven), 9 (nine)"), std::string::npos) << why;
}

TEST(Utf16Text, RoundTripsThroughUtf8) {
  const std::string text = "Fields \xC3\xBC \xE2\x82\xAC \xF0\x9F\x8E\xAC";  // ü € 🎬
  const std::u16string wide = host::Utf16FromUtf8(text);
  // Seven units for "Fields " with its space, one each for the two letters or signs and the two
  // spaces that follow, and two for the last character make 13.
  EXPECT_EQ(wide.size(), 13u);  // the clapper board takes a surrogate pair
  EXPECT_EQ(host::Utf8(wide), text);
}

}  // namespace
