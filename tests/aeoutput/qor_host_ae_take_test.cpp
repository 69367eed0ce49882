// qor-host ae-render's take of files: a render over a numbered sequence of
// the same name is refused by the names it would write, and --overwrite
// replaces the older sequence whole, whatever its file type and number
// width.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tool_runner.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;

// Runs the built qor-host ae-render as a separate program and judges it by exit status, printed
// text and the exact listing of the output folder. Each test renders a longer take, tries a
// shorter one over it and expects status 1, then repeats that with --overwrite. The order matters,
// because the last listing proves something only if the older take left files the newer one would
// not write itself.
class QorHostAeTake : public ToolTest {};

TEST_F(QorHostAeTake, OverwriteReplacesASequenceWhole) {
  const fs::path out = dir_ / "a";
  const std::string render =
      Quote(QOR_HOST_PROGRAM) + " ae-render --module " + Quote(QOR_AE_BUNDLE) +
      " --type dpx --size 320x240 --audio none --quiet --output " + Quote((out / "x.dpx").string());
  // Six frames first, so that x_00003 to x_00005 lie beyond the three-frame take that follows.
  ASSERT_EQ(RunTool(render + " --length 6").status, 0);
  const ToolRun refused = RunTool(render + " --length 3");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("x_00000.dpx exists; --overwrite replaces it"), std::string::npos)
      << refused.out;
  ASSERT_EQ(RunTool(render + " --length 3 --overwrite").status, 0);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // An exact list, so a leftover frame 3, 4 or 5 fails it. No x.wav is expected because of --audio
  // none.
  EXPECT_EQ(names,
            (std::vector<std::string>{"x_00000.dpx", "x_00000.qor", "x_00001.dpx", "x_00002.dpx"}));
}

TEST_F(QorHostAeTake, OverwriteReplacesATakeOfAnotherTypeAndNumberWidth) {
  const fs::path out = dir_ / "b";
  const auto render = [&](const char* type, const std::string& output, int frames,
                          const char* more) {
    // The extra options follow the quoted path directly, so a caller's text must begin with its
    // own space.
    return RunTool(Quote(QOR_HOST_PROGRAM) + " ae-render --module " + Quote(QOR_AE_BUNDLE) +
                   " --type " + type + " --size 64x48 --quiet --length " + std::to_string(frames) +
                   " --output " + Quote((out / output).string()) + more);
  };
  ASSERT_EQ(render("dpx", "shot_[###].dpx", 4, "").status, 0);
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(out)) found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"shot.wav", "shot_000.dpx", "shot_000.qor",
                                               "shot_001.dpx", "shot_002.dpx", "shot_003.dpx"}));
  // The older take's sound is the new take's name too: refused.
  const ToolRun refused = render("tif", "shot_[####].tif", 2, "");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("exists; --overwrite replaces it"), std::string::npos) << refused.out;
  ASSERT_EQ(render("tif", "shot_[####].tif", 2, " --overwrite").status, 0);
  // The three-digit .dpx frames and shot_000.qor share no name with the new take, yet they must be
  // gone too.
  EXPECT_EQ(names(), (std::vector<std::string>{"shot.wav", "shot_0000.qor", "shot_0000.tif",
                                               "shot_0001.tif"}));
}

}  // namespace
