// The listing of the generated field accessors (qmx2_register_accessors.txt)
// is how a reader finds GetStandard and the rest with grep; it must say what
// the rows make today.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What each access code makes, in the order the listing gives.
std::vector<std::string> Prefixes(const std::string& access) {
  if (access == "GS") return {"Set", "Get"};
  if (access == "G") return {"Get"};
  if (access == "S") return {"Set"};
  if (access == "RW") return {"Write", "Read"};
  if (access == "R") return {"Read"};
  return {"Write"};
}

std::vector<std::string> FromRows() {
  std::vector<std::string> out;
  const auto add = [&](const char* access, const char* select, const char* name, const char* type,
                       const char* first, const char* second, const char* mask) {
    for (const std::string& prefix : Prefixes(access))
      out.push_back(prefix + name + "  " + type + " " + select + " register " + first + "/" +
                    second + " mask " + mask);
  };
#define QMX2_FIELD(ACCESS, SEL, NAME, T, FIRST, SECOND, MASK, SHIFT) \
  add(#ACCESS, #SEL, #NAME, #T, #FIRST, #SECOND, #MASK);
#include "device/qmx2_register_fields.inc"
#undef QMX2_FIELD
  return out;
}

TEST(RegisterAccessorListing, NamesEveryAccessorTheRowsMake) {
  std::ifstream in(QOR_REGISTER_ACCESSORS);
  ASSERT_TRUE(in) << QOR_REGISTER_ACCESSORS;
  std::vector<std::string> listed;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') listed.push_back(line);
  EXPECT_EQ(listed, FromRows()) << "run scripts/list-register-accessors";
}

}  // namespace
