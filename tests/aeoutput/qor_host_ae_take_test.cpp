// qor-host ae-render's take of files: a render over a numbered sequence of
// the same name is refused by the names it would write, and --overwrite
// replaces the older sequence whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tool_runner.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;

class QorHostAeTake : public ToolTest {};

TEST_F(QorHostAeTake, OverwriteReplacesASequenceWhole) {
  const fs::path out = dir_ / "a";
  const std::string render = Quote(QOR_HOST_PROGRAM) + " ae-render --module " +
                             Quote(QOR_AE_BUNDLE) +
                             " --type dpx --size 320x240 --audio none --quiet --output " +
                             Quote((out / "x.dpx").string());
  ASSERT_EQ(RunTool(render + " --length 6").status, 0);
  const ToolRun refused = RunTool(render + " --length 3");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("x_00000.dpx exists; --overwrite replaces it"), std::string::npos)
      << refused.out;
  ASSERT_EQ(RunTool(render + " --length 3 --overwrite").status, 0);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"x_00000.dpx", "x_00000.qor", "x_00001.dpx",
                                             "x_00002.dpx"}));
}

}  // namespace
