// The main bundle's package type and creator: from a PkgInfo file beside
// the program (or in the folder above it), an application of unknown
// creator without one, and the test hook over both.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "cf/cf_bundle.h"

namespace {

constexpr uint32_t Code(const char (&c)[5]) {
  return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
         uint32_t(uint8_t(c[2])) << 8 | uint8_t(c[3]);
}

std::filesystem::path ProgramFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

TEST(CfBundle, PackageInfoFromPkgInfoOrTheHook) {
  CfClearMainBundlePackageInfo();
  const auto pkgInfo = ProgramFolder() / "PkgInfo";
  ASSERT_FALSE(std::filesystem::exists(pkgInfo));
  uint32_t type = 0, creator = 0;
  if (!std::filesystem::exists(ProgramFolder().parent_path() / "PkgInfo")) {
    ASSERT_TRUE(CfMainBundlePackageInfo(type, creator));
    EXPECT_EQ(type, Code("APPL"));
    EXPECT_EQ(creator, Code("????"));
  }
  std::ofstream(pkgInfo) << "APPLQoRt";
  EXPECT_TRUE(CfMainBundlePackageInfo(type, creator));
  std::filesystem::remove(pkgInfo);
  EXPECT_EQ(type, Code("APPL"));
  EXPECT_EQ(creator, Code("QoRt"));

  CfSetMainBundlePackageInfo(true, Code("FNDR"), Code("MACS"));
  EXPECT_TRUE(CfMainBundlePackageInfo(type, creator));
  EXPECT_EQ(type, Code("FNDR"));
  EXPECT_EQ(creator, Code("MACS"));
  CfSetMainBundlePackageInfo(false, 0, 0);
  EXPECT_FALSE(CfMainBundlePackageInfo(type, creator));
  CfClearMainBundlePackageInfo();
}

}  // namespace
