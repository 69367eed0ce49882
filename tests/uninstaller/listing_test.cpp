// What the uninstaller lists: exactly what `find` sees of the table's rows
// under the root, nothing reached through a link, no look-alike.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "scratch_tree.h"
#include "tool_runner.h"
#include "uninstaller/list_view.h"
#include "uninstaller/path_table.h"

namespace {

using namespace uninstaller_test;

TEST(UninstallerListing, MatchesFindForExactlyTheTablesRows) {
  ScratchTree tree;
  const std::vector<std::string> lookAlikes = BuildFullTree(tree);
  const std::vector<std::string> listed = uninstaller::BuildPathList(tree.Root());
  EXPECT_EQ(listed, FindListed(tree.Root()));

  const std::set<std::string> listedSet(listed.begin(), listed.end());
  EXPECT_EQ(listedSet.size(), listed.size()) << "no path listed twice";
  for (const std::string& name : lookAlikes) EXPECT_FALSE(listedSet.count(name)) << name;
  for (const std::string& path : listed) {
    EXPECT_EQ(path.rfind(tree.Root() + "/", 0), 0u) << path;
    EXPECT_EQ(path.find("outside"), std::string::npos) << path;
  }
  if (IsRoot()) {
    // Nothing is unreadable to the administrator: every row finds its own.
    const auto& table = uninstaller::PathTable();
    ASSERT_EQ(table.size(), 81u);
    std::vector<int> perRow(table.size(), 0);
    for (const std::string& path : listed)
      ++perRow[*uninstaller::RowOfListedPath(tree.Root(), path)];
    for (size_t row = 0; row < table.size(); ++row) EXPECT_GT(perRow[row], 0) << "row " << row + 1;
  }
}

TEST(UninstallerListing, CommandLineListsWhatFindSeesWithoutTheOverride) {
  if (!IsRoot() || !HaveTool("setpriv"))
    GTEST_SKIP() << "needs root and setpriv to take the override away";
  ScratchTree tree;
  BuildFullTree(tree);
  const ToolRun run =
      RunTool(kDropOverride + Quote(Program()) + " --list --root " + Quote(tree.Root()), false);
  ASSERT_EQ(run.status, 0);
  const std::vector<std::string> seen = FindListed(tree.Root(), kDropOverride);
  EXPECT_EQ(run.out, uninstaller::ListViewText(seen));
  // The unreadable folders kept their entries out of the list.
  EXPECT_LT(seen.size(), uninstaller::BuildPathList(tree.Root()).size());
  EXPECT_EQ(run.out.find("Photoshop CS4/Plug-ins/Import-Export"), std::string::npos);
  EXPECT_EQ(run.out.find("QOR locked away"), std::string::npos);
  // Entries of a readable folder are listed even when they themselves
  // cannot be read.
  EXPECT_NE(run.out.find("   QOR Premiere Pro locked.pkg\n"), std::string::npos);
  EXPECT_NE(run.out.find("   libtiff.3.dylib.locked\n"), std::string::npos);
}

TEST(UninstallerListing, FoldersReachedThroughLinksListNothing) {
  ScratchTree tree;
  // A table folder that is a link, and a link further up the path; both
  // lead to folders full of matching names.
  const auto outside = tree.Outside();
  fs::create_directories(outside / "ae/QOR");
  std::ofstream(outside / "ae/QOR/QOR Plugin") << "outside";
  tree.Folder("/Applications/Adobe After Effects CS5/Plug-ins");
  tree.Link("/Applications/Adobe After Effects CS5/Plug-ins/QOR", outside / "ae/QOR");
  fs::create_directories(outside / "ps/Plug-ins/Import-Export");
  std::ofstream(outside / "ps/Plug-ins/Import-Export/QORPS Plugin") << "outside";
  tree.Link("/Applications/Adobe Photoshop CS5", outside / "ps");
  // The whole root behind a link is refused too.
  tree.Link("/Library", outside);
  fs::create_directories(outside / "Receipts");
  std::ofstream(outside / "Receipts/QOR Adobe.pkg") << "outside";

  EXPECT_TRUE(FindListed(tree.Root()).empty());
  EXPECT_TRUE(uninstaller::BuildPathList(tree.Root()).empty());
  EXPECT_TRUE(uninstaller::BuildPathList(tree.Root() + "/Library/..").empty());
  const ToolRun run = RunTool(Quote(Program()) + " --list --root " + Quote(tree.Root()), false);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "No Tavi files found\n");
}

TEST(UninstallerListing, CaseDecidesWhichRowAnEntryBelongsTo) {
  ScratchTree tree;
  const std::string cs4 = "/Library/Application Support/Adobe/Common/Plug-ins/CS4/MediaCore/QOR";
  tree.File(cs4 + "/qor.plugin");
  tree.File(cs4 + "/QOR.plugin");
  tree.File(cs4 + "/ExporterQOR.bundle");
  const std::vector<std::string> listed = uninstaller::BuildPathList(tree.Root());
  EXPECT_EQ(listed, (std::vector<std::string>{tree.At(cs4 + "/qor.plugin"),
                                              tree.At(cs4 + "/ExporterQOR.bundle")}));
}

struct PathCase {
  const char* path;  // under the root
  std::optional<size_t> row;
};

TEST(UninstallerListing, OnlyPathsOfTheTableCountAsListed) {
  const std::string root = "/scratch/root";
  const std::string cs3 =
      "/Applications/Adobe Premiere Pro CS3/Adobe Premiere Pro CS3.app/Contents";
  const std::vector<PathCase> cases = {
      {"/Library/Receipts/QOR Adobe.pkg", 68},
      {"/Library/Receipts/DVCPro Frameworks.pkg", 73},
      {"/Library/Frameworks/mcdv.framework", 76},
      {"/Applications/QOR Adobe Utilities", 80},
      {"/Applications/QOR Adobe Utilities/QOR Tool.app", 79},
      {"/Library/Receipts/QOR", std::nullopt},                // too short for any prefix there
      {"/Library/Receipts/qor Adobe.pkg", std::nullopt},      // case
      {"/Library/Receipts/sub/QOR Adobe.pkg", std::nullopt},  // a folder the table does not name
      {"/Library/Receipts/", std::nullopt},
      {"/Library/Receipts/..", std::nullopt},
      {"/Library/Receipts/../Receipts/QOR Adobe.pkg", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"/Applications", std::nullopt},
      {"/Library//Receipts/QOR Adobe.pkg", std::nullopt},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(uninstaller::RowOfListedPath(root, root + c.path), c.row) << c.path;
  }
  // The paths outside the root are never the table's.
  EXPECT_EQ(uninstaller::RowOfListedPath(root, "/Library/Receipts/QOR Adobe.pkg"), std::nullopt);
  // The rows that search subfolders take exactly one plain name between.
  const std::vector<PathCase> subfolders = {
      {"/Plug-ins/Common/Editing Modes/QOR Mode", 10},
      {"/Settings/Presets/QOR Preset", 11},
      {"/Plug-ins/Editing Modes/QOR Mode", std::nullopt},
      {"/Plug-ins/a/b/Editing Modes/QOR Mode", std::nullopt},
      {"/Plug-ins/../Editing Modes/QOR Mode", std::nullopt},
      {"/Plug-ins/Common/QOR Mode", std::nullopt},
      {"/Settings/QOR Preset", std::nullopt},
      {"/Settings/./QOR Preset", std::nullopt},
  };
  for (const PathCase& c : subfolders) {
    EXPECT_EQ(uninstaller::RowOfListedPath(root, root + cs3 + c.path), c.row) << c.path;
  }
  EXPECT_EQ(uninstaller::JoinUnderRoot("/", "/Library/Frameworks/"), "/Library/Frameworks");
  EXPECT_EQ(uninstaller::JoinUnderRoot("/scratch/root/", "//Applications"),
            "/scratch/root/Applications");
}

}  // namespace
