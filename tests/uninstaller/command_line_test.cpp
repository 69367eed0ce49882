// The program's arguments, and its window face where there is no display.
#include <gtest/gtest.h>

#include <string>

#include "scratch_tree.h"
#include "tool_runner.h"

namespace {

using namespace uninstaller_test;

TEST(UninstallerCommandLine, RefusesBadArgumentsAndSaysHowToGoOn) {
  ScratchTree tree;
  tree.File("/Library/Receipts/QOR Adobe.pkg");
  const ToolRun help = RunTool(Quote(Program()) + " --help");
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--list", "--remove", "--root", "sudo"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  for (const std::string& args :
       {std::string("--bogus"), std::string("--list --remove"), std::string("--root"),
        "--list --root " + Quote(tree.At("/missing")),
        "--list --root " + Quote(tree.At("/Library/Receipts/QOR Adobe.pkg"))}) {
    const ToolRun run = RunTool(Quote(Program()) + " " + args);
    EXPECT_EQ(run.status, 2) << args << "\n" << run.out;
    EXPECT_NE(run.out.find("QorUninstaller: "), std::string::npos) << args;
  }
  // The window has no display to go to here: the program says what to use
  // instead and leaves everything as it was.
  const ToolRun window = RunTool(Quote(Program()) + " --root " + Quote(tree.Root()));
  EXPECT_EQ(window.status, 1);
  EXPECT_NE(window.out.find("use --list or --remove"), std::string::npos) << window.out;
  EXPECT_TRUE(tree.Exists("/Library/Receipts/QOR Adobe.pkg"));
  // A relative root works as well.
  const ToolRun relative =
      RunTool("cd " + Quote(tree.Root()) + "/Library && " + Quote(Program()) + " --list --root ..");
  EXPECT_EQ(relative.status, 0);
  EXPECT_EQ(relative.out, tree.Root() + "/Library/Receipts\n   QOR Adobe.pkg\n");
}

}  // namespace
