// Preferences: typed values round-trip through the preferences service,
// are seen at once within the process, and persist when synchronised.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "cf/cf_preferences_hooks.h"
#include "device/qmx2_preferences.h"
#include "not_a_file.h"
#include "tool_test.h"

namespace {

constexpr const char* kApp = "com.qor.test.preferences";

// The store folder is set for the process, not for one object, so SetUp points it below the test's
// path and TearDown resets it before the base class finishes.
class PreferencesTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    folder_ = Path("config/qor");  // made when first needed
    CfPreferencesSetStoreFolder(folder_);
  }
  void TearDown() override {
    CfPreferencesSetStoreFolder("");
    ToolTest::TearDown();
  }
  // As a new process would start: only what was synchronised is there.
  static void Restart() { CfPreferencesForget(); }
  // Asks the service for the path, so tests that stat, damage or replace the file follow the
  // service's own naming. The defaults give the file that CQMX2Preferences(kApp, true) writes.
  static std::string File(const char* app = kApp, bool currentUser = true) {
    return CfPreferencesDomainFile(
        app, currentUser ? CfPreferencesUser::kCurrentUser : CfPreferencesUser::kAnyUser,
        CfPreferencesHost::kCurrentHost);
  }

  std::string folder_;
};

}  // namespace

TEST_F(PreferencesTest, ValuesRoundTripByTypeAndPersistWhenTheObjectGoes) {
  // 0.1 has no exact binary form, the next two sit near the ends of the exponent range, and -0.0
  // compares equal to 0.0, which is why the sign is checked separately below.
  const double kDoubles[] = {0.1, -2.5e-300, 1.7976931348623157e308, -0.0};
  {
    // The inner scope matters: the destructor at its end is what writes the values out, so Restart
    // must come after it.
    CQMX2Preferences prefs(kApp, true);
    prefs.SetInt("int", -2147483647 - 1);
    prefs.SetBool("yes", true);
    prefs.SetBool("no", false);
    prefs.SetString("text", "frame store 1");
    for (int i = 0; i < 4; ++i)
      prefs.SetDouble(("double" + std::to_string(i)).c_str(), kDoubles[i]);
    // Key and value hold the line breaks, digits and colon that the store's own records use, as in
    // "i 1:b 2"; none of them may be taken for the end of a field.
    prefs.SetString("odd key\nwith = and 5:x", "value\nwith\nlines");

    // Seen at once, by this object and by any other in the process.
    EXPECT_EQ(prefs.GetInt("int", 0), std::numeric_limits<int>::min());
    CQMX2Preferences other(kApp, true);
    EXPECT_TRUE(other.GetBool("yes", false));
    EXPECT_STREQ(other.LoadString("text", "none"), "frame store 1");
  }
  Restart();
  CQMX2Preferences prefs(kApp, true);
  EXPECT_EQ(prefs.GetInt("int", 0), std::numeric_limits<int>::min());
  EXPECT_TRUE(prefs.GetBool("yes", false));
  // The default is the opposite of the stored value, so a lost entry cannot pass for a kept one.
  EXPECT_FALSE(prefs.GetBool("no", true));
  EXPECT_STREQ(prefs.LoadString("text", "none"), "frame store 1");
  for (int i = 0; i < 4; ++i) {
    const double d = prefs.GetDouble(("double" + std::to_string(i)).c_str(), 99);
    EXPECT_EQ(d, kDoubles[i]);
    EXPECT_EQ(std::signbit(d), std::signbit(kDoubles[i]));
  }
  EXPECT_STREQ(prefs.LoadString("odd key\nwith = and 5:x", ""), "value\nwith\nlines");

  // The permanent copy is private to the user.
  struct stat st {};
  ASSERT_EQ(stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PreferencesTest, WhatWasNotSynchronisedIsNotKept) {
  // On the heap, so that Restart can run while the object still exists and before its destructor
  // has written anything.
  auto* prefs = new CQMX2Preferences(kApp, true);
  prefs->SetInt("count", 5);
  Restart();  // the process ends before the object is destroyed
  EXPECT_EQ(prefs->GetInt("count", -1), -1);
  delete prefs;
}

TEST_F(PreferencesTest, MissingAndMismatchedValuesGiveTheDefaults) {
  CQMX2Preferences prefs(kApp, true);
  EXPECT_EQ(prefs.GetInt("never", 42), 42);
  EXPECT_EQ(prefs.GetDouble("never", 1.5), 1.5);
  EXPECT_TRUE(prefs.GetBool("never", true));
  const char* fallback = "fallback";
  // EXPECT_EQ on char pointers compares addresses: the caller's own default comes back, not a
  // copy, so it must outlive the result.
  EXPECT_EQ(prefs.LoadString("never", fallback), fallback);

  // Numbers of either kind read as each other; nothing else converts.
  prefs.SetInt("int", 7);
  // -3.75 is cut toward zero to -3, not floored to -4. 1e12 is beyond an int, so the default 9
  // comes back rather than a wrapped number.
  prefs.SetDouble("double", -3.75);
  prefs.SetDouble("huge", 1e12);
  prefs.SetBool("bool", true);
  prefs.SetString("text", "12");
  EXPECT_EQ(prefs.GetDouble("int", 0), 7.0);
  EXPECT_EQ(prefs.GetInt("double", 0), -3);
  EXPECT_EQ(prefs.GetInt("huge", 9), 9);
  EXPECT_EQ(prefs.GetInt("bool", 9), 9);
  EXPECT_EQ(prefs.GetInt("text", 9), 9);
  // An integer 7 read as a bool would be true, so false here can only be the default.
  EXPECT_FALSE(prefs.GetBool("int", false));
  // A key that holds something else has a value: an empty text, not the
  // default.
  EXPECT_STREQ(prefs.LoadString("int", "default"), "");
}

TEST_F(PreferencesTest, StringCopiesRespectTheirDestination) {
  CQMX2Preferences prefs(kApp, true);
  prefs.SetString("ten", "0123456789");

  // Size 4 leaves room for three characters and the terminator, indexes 0 to 3, so the '#' at
  // index 4 must survive.
  char small[8];
  std::memset(small, '#', sizeof(small));
  prefs.GetString("ten", "x", small, 4);
  EXPECT_STREQ(small, "012");
  EXPECT_EQ(small[4], '#');

  char exact[11];
  prefs.GetString("ten", "x", exact, sizeof(exact));
  EXPECT_STREQ(exact, "0123456789");

  // No room at all: nothing is written.
  for (long size : {0L, -1L, -100L}) {
    std::memset(small, '#', sizeof(small));
    prefs.GetString("ten", "x", small, size);
    EXPECT_EQ(small[0], '#') << size;
  }
  prefs.GetString("ten", "x", nullptr, 10);

  // The default when the key is missing, an empty text when there is none.
  prefs.GetString("missing", "dflt", small, sizeof(small));
  EXPECT_STREQ(small, "dflt");
  prefs.GetString("missing", nullptr, small, sizeof(small));
  EXPECT_STREQ(small, "");

  // The caller owns the copy and releases it with std::free. A missing key without a default gives
  // null, not an allocated empty text.
  char* copy = prefs.CopyString("ten", nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "0123456789");
  std::free(copy);
  copy = prefs.CopyString("missing", "dflt");
  EXPECT_STREQ(copy, "dflt");
  std::free(copy);
  EXPECT_EQ(prefs.CopyString("missing", nullptr), nullptr);

  // Texts come back cut to the buffer's 255 characters.
  const std::string longText(300, 'L');
  prefs.SetString("long", longText.c_str());
  EXPECT_EQ(std::string(prefs.LoadString("long", "")), longText.substr(0, 255));
}

TEST_F(PreferencesTest, DomainsAreKeptApartByApplicationAndUser) {
  {
    CQMX2Preferences mine(kApp, true), everyone(kApp, false), other("com.qor.other", true);
    mine.SetInt("n", 1);
    everyone.SetInt("n", 2);
    other.SetInt("n", 3);
    EXPECT_EQ(mine.GetInt("n", 0), 1);
    EXPECT_EQ(everyone.GetInt("n", 0), 2);
    EXPECT_EQ(other.GetInt("n", 0), 3);
  }
  Restart();
  EXPECT_EQ(CQMX2Preferences(kApp, false).GetInt("n", 0), 2);
  EXPECT_NE(File(kApp, true), File(kApp, false));

  // No identifier, or text the service cannot take: nothing is stored.
  CQMX2Preferences none(nullptr, true);
  none.SetInt("n", 4);
  EXPECT_EQ(none.GetInt("n", 0), 0);
  CQMX2Preferences prefs(kApp, true);
  // The bytes c3 a9 are UTF-8 beyond ASCII, refused both as key and as value. The setter reports
  // nothing; the later read just gives the default.
  prefs.SetInt("caf\xc3\xa9", 5);
  EXPECT_EQ(prefs.GetInt("caf\xc3\xa9", 0), 0);
  prefs.SetString("s", "caf\xc3\xa9");
  EXPECT_STREQ(prefs.LoadString("s", "none"), "none");
  prefs.SetInt(nullptr, 6);
  EXPECT_EQ(prefs.GetInt(nullptr, 0), 0);
}

TEST_F(PreferencesTest, AnIdentifierNeverNamesAFileOutsideTheStore) {
  const char* hostile[] = {"../../escape", "/etc/passwd", ".", "..", "a/b"};
  for (const char* app : hostile) {
    const std::filesystem::path file = File(app);
    // The identifier must become a single path component: "a/b" or "../../escape" joined unchanged
    // would have another parent.
    EXPECT_EQ(file.parent_path(), folder_) << app;
    {
      CQMX2Preferences prefs(app, true);
      prefs.SetInt("n", 1);
    }
    EXPECT_TRUE(std::filesystem::exists(file)) << app;
  }
  EXPECT_FALSE(Exists("escape"));
  // Five files for five identifiers also show that no two of them were mapped to the same name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                          std::filesystem::directory_iterator()),
            5);
}

TEST_F(PreferencesTest, ADamagedStoreKeepsTheValuesBeforeTheDamage) {
  {
    CQMX2Preferences prefs(kApp, true);
    prefs.SetInt("a", 1);
    prefs.SetInt("b", 2);
    prefs.SetInt("c", 3);
  }
  std::string text;
  {
    std::ifstream in(File());
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A record is a type letter, the key's length, a colon, the key, a space and the value. The
  // search lands on b's record, so substr(0, b) keeps only what precedes it.
  const size_t b = text.find("i 1:b ");
  ASSERT_NE(b, std::string::npos);
  // Reading stops at the first bad record: after "2x", c's record is well formed yet still gives
  // -1. The cut at b + 7 keeps "i 1:b 2" without its line end, and that 2 is refused too.
  const struct {
    const char* what;
    std::string text;
    int a, b, c;
  } cases[] = {
      {"intact", text, 1, 2, 3},
      {"a record cut short", text.substr(0, b + 7), 1, -1, -1},
      {"a number that is not one", text.substr(0, b) + "i 1:b 2x\n" + "i 1:c 3\n", 1, -1, -1},
      {"a length past the end", text.substr(0, b) + "s 99999:b 1\n", 1, -1, -1},
      {"an unknown type", text.substr(0, b) + "q 1:b 2\n", 1, -1, -1},
      {"another file", "<plist>", -1, -1, -1},
      {"empty", "", -1, -1, -1},
  };
  for (const auto& c : cases) {
    {
      std::ofstream out(File(), std::ios::trunc);
      out << c.text;
    }
    // Without this the values held in memory would hide the damaged file.
    Restart();
    CQMX2Preferences prefs(kApp, true);
    EXPECT_EQ(prefs.GetInt("a", -1), c.a) << c.what;
    EXPECT_EQ(prefs.GetInt("b", -1), c.b) << c.what;
    EXPECT_EQ(prefs.GetInt("c", -1), c.c) << c.what;
  }
}

// A store whose file is a named pipe, a device or a folder is passed over
// at once: the values are the defaults.
TEST_F(PreferencesTest, AStoreThatIsNoFileGivesTheDefaultsAtOnce) {
  {
    CQMX2Preferences prefs(kApp, true);
    prefs.SetInt("a", 1);
  }
  for (const NotAFile& kind : kNotFiles) {
    SCOPED_TRACE(kind.what);
    PutNotAFile(File(), kind);
    Restart();
    // Opening a named pipe for reading can block until a writer appears, so the read runs under a
    // time limit and hands its answer back as text.
    EXPECT_EQ(AnswerWithin10s([] {
                CQMX2Preferences prefs(kApp, true);
                return std::to_string(prefs.GetInt("a", -1));
              }),
              "-1");
  }
}

TEST_F(PreferencesTest, RemoveDoesNothing) {
  CQMX2Preferences prefs(kApp, true);
  prefs.SetBool("kept", true);
  prefs.Remove();
  EXPECT_TRUE(prefs.GetBool("kept", false));
}
