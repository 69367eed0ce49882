// qor-host ae-render as a user meets it: quiet when asked, a progress bar
// on a terminal, existing outputs refused unless replaced, and paths that
// are not UTF-8 refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/temp_dir.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;

class QorHostAeFilesTest : public TempDirTest {
 protected:
  std::string Command(const std::string& args) const {
    std::string command = Quote(QOR_HOST_PROGRAM);
    command += " ae-render --module ";
    command += Quote(QOR_AE_BUNDLE);
    command += " --size 64x48 --length 3 ";
    command += args;
    return command;
  }
  ToolRun Host(const std::string& args) { return RunTool(Command(args)); }
};

TEST_F(QorHostAeFilesTest, QuietIsQuietAndATerminalShowsProgress) {
  const ToolRun quiet = Host("--type dpx --output " + Quote(Path("q/shot.dpx")) + " --quiet");
  ASSERT_EQ(quiet.status, 0) << quiet.out;
  EXPECT_EQ(quiet.out, "");
  EXPECT_TRUE(Exists("q/shot_00002.dpx"));

  if (RunTool("command -v script").status != 0) GTEST_SKIP() << "script(1) is not installed";
  // script(1) needs an input of its own even where the tests have none.
  const ToolRun shown =
      RunTool("script -qec " + Quote(Command("--type mov --output " + Quote(Path("p.mov")))) +
              " /dev/null </dev/null");
  ASSERT_EQ(shown.status, 0) << shown.out;
  EXPECT_NE(shown.out.find("\r[#"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("100%"), std::string::npos) << shown.out;
}

TEST_F(QorHostAeFilesTest, ExistingOutputsAreRefusedUnlessReplaced) {
  for (const char* t : {"mov", "dpx"}) {
    const std::string type = t;
    SCOPED_TRACE(type);
    const std::string output = Path("o/shot." + type);
    // The refusal names what --overwrite would replace: how many files,
    // the first few.
    const std::string refusal =
        type == "mov" ? output + " exists; --overwrite replaces it"
                      : Path("o/shot_00000.dpx") +
                            " exists; --overwrite replaces it and 4 more files of the take "
                            "(shot.wav, shot_00001.dpx, shot_00002.dpx, shot_00000.qor)";
    ASSERT_EQ(Host("--type " + type + " --output " + Quote(output) + " --quiet").status, 0);
    const ToolRun again = Host("--type " + type + " --output " + Quote(output) + " --quiet");
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, "qor-host: " + refusal + "\n");
    ASSERT_EQ(Host("--type " + type + " --output " + Quote(output) + " --quiet --overwrite").status,
              0);
    // Replaced whole, nothing left of the render's own folder.
    for (const auto& e : fs::directory_iterator(Path("o")))
      EXPECT_EQ(e.path().filename().string().rfind(".qor-host", 0), std::string::npos) << e.path();
  }
  const ToolRun bad = Host("--type mov --output " + Quote(Path("bad\xfe.mov")));
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out,
            "qor-host: the output path is not valid UTF-8: " + Path("bad\\xFE.mov") + "\n");
}

}  // namespace
