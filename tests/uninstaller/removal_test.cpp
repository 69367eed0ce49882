// What the uninstaller removes: exactly the listed paths, links unlinked
// and never followed, one file system only, each path checked once more
// just before it goes, and every failure counted and logged.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "auth/test_hooks.h"
#include "scratch_tree.h"
#include "tool_runner.h"
#include "uninstaller/path_table.h"
#include "uninstaller/uninstall.h"

namespace {

using namespace uninstaller_test;
using uninstaller::UninstallResult;

// Paths inside (or equal to) a listed path go with it.
bool UnderAny(const std::string& path, const std::vector<std::string>& listed) {
  // The added slash keeps a sibling with a longer name apart: "/r/QOR Adobe.pkg/x" lies under
  // "/r/QOR Adobe.pkg", but "/r/QOR Adobe.pkg2" does not.
  for (const std::string& p : listed) {
    if (path == p || path.rfind(p + "/", 0) == 0) return true;
  }
  return false;
}

// Each listed path must begin with the tree's root, which is cut off here because Exists puts it
// back. Exists does not follow links, so a link counts as present even when its target is gone.
size_t CountStillThere(const ScratchTree& tree, const std::vector<std::string>& listed) {
  size_t n = 0;
  for (const std::string& path : listed) n += tree.Exists(path.substr(tree.Root().size()));
  return n;
}

class UninstallerRemoval : public ::testing::Test {
 protected:
  void SetUp() override { auth::test::Reset(); }
  void TearDown() override { auth::test::Reset(); }
  // The sink keeps a pointer to the fixture and must not outlive it. Each message is copied into a
  // string, since a view need not stay valid after the call.
  uninstaller::LogSink Log() {
    return [this](std::string_view message) { log_.emplace_back(message); };
  }
  std::vector<std::string> log_;
};

TEST_F(UninstallerRemoval, RemovesExactlyTheListedPathsAndNothingTheyLinkTo) {
  ScratchTree tree;
  const std::vector<std::string> lookAlikes = BuildFullTree(tree);
  const auto outsideBefore = Snapshot(tree.Outside());
  const std::vector<std::string> listed = uninstaller::BuildPathList(tree.Root());
  ASSERT_FALSE(listed.empty());

  // This settles only the authorisation answer. Without root the file permissions still apply, so
  // some removals may fail, and the checks below allow for that.
  auth::test::SetAdministrator(auth::test::Administrator::kGranted);
  const UninstallResult result = uninstaller::UninstallPaths(tree.Root(), listed, Log());
  EXPECT_EQ(result.outcome, UninstallResult::Outcome::kFinished);
  EXPECT_EQ(result.listed, listed.size());
  // The reported failures are compared with what is really left on disk, not with a fixed number,
  // so the test holds for root and for ordinary users.
  EXPECT_EQ(result.failed, CountStillThere(tree, listed));
  EXPECT_EQ(result.removed + result.failed, listed.size());
  // Each failure logs two messages: the heading, then the path by itself.
  EXPECT_EQ(log_.size(), 2 * result.failed);
  if (IsRoot()) {
    EXPECT_EQ(result.failed, 0u);
    EXPECT_TRUE(FindListed(tree.Root()).empty());
  }
  for (const std::string& path : lookAlikes) {
    // Some look-alikes go rightly, because they sit inside something listed: those in
    // "/Applications/QOR Adobe Utilities" disappear with that folder, which is itself a row of the
    // table.
    if (!UnderAny(path, listed)) {
      EXPECT_TRUE(tree.Exists(path.substr(tree.Root().size()))) << path;
    }
  }
  EXPECT_EQ(Snapshot(tree.Outside()), outsideBefore);
  // Folders the table reaches only through links kept what they hold.
  EXPECT_TRUE(fs::exists(tree.Outside() / "plugins-elsewhere/Editing Modes/QOR outside"));
  EXPECT_TRUE(tree.Exists(
      "/Applications/Adobe Premiere Pro CS3/Adobe Premiere Pro CS3.app/Contents/Plug-ins/LinkOut"));
}

TEST_F(UninstallerRemoval, CommandLineCountsWhatItCouldNotRemove) {
  if (!IsRoot() || !HaveTool("setpriv"))
    GTEST_SKIP() << "needs root and setpriv to take the override away";
  ScratchTree tree;
  const std::vector<std::string> lookAlikes = BuildFullTree(tree);
  const auto outsideBefore = Snapshot(tree.Outside());
  // Taken before the removal and under the same reduced permissions as the program, so that both
  // see the same entries; a list made with full root rights would hold paths the program cannot
  // find.
  const std::vector<std::string> listed = FindListed(tree.Root(), kDropOverride);

  // Still administrator (root), but without the override of permissions:
  // folders it cannot read or change keep their entries.
  const fs::path errors = tree.Outside().parent_path() / "errors.txt";
  // The log goes to its own file, leaving only the summary on standard output. The redirection
  // inside the braces wins over the one RunTool adds. The file lies beside "outside", not in it,
  // so the snapshot comparison at the end is not disturbed.
  const ToolRun run =
      RunTool("{ " + std::string(kDropOverride) + Quote(Program()) + " --remove --root " +
                  Quote(tree.Root()) + " 2>" + Quote(errors.string()) + "; }",
              false);
  const size_t failed = CountStillThere(tree, listed);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Removed " + std::to_string(listed.size() - failed) + " of " +
                         std::to_string(listed.size()) + " listed items; " +
                         std::to_string(failed) + " could not be removed.\n");
  // Each stays for a different reason: the receipt is a folder with mode 0 that cannot be read and
  // emptied, the framework link sits in a folder with mode 0555 that allows no unlinking, and the
  // bundle holds a locked folder deep inside.
  for (const char* kept :
       {"/Library/Receipts/QOR Premiere Pro locked.pkg", "/Library/Frameworks/mcdvLink.framework",
        "/Library/Application "
        "Support/Adobe/Common/Plug-ins/CS4/MediaCore/QOR/ImporterQOR.bundle"}) {
    EXPECT_TRUE(tree.Exists(kept)) << kept;
  }
  // The unreadable folder inside the bundle stays; what could go went.
  EXPECT_FALSE(tree.Exists(
      "/Library/Application "
      "Support/Adobe/Common/Plug-ins/CS4/MediaCore/QOR/ImporterQOR.bundle/Contents/Info.plist"));
  // Its own mode is 0, but unlinking a file needs write permission on its folder, not on the file.
  EXPECT_FALSE(tree.Exists("/usr/local/lib/libtiff.3.dylib.locked"));

  std::ifstream in(errors);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t logged = 0;
  for (const std::string& path : listed) {
    if (tree.Exists(path.substr(tree.Root().size()))) {
      ++logged;
      // Here the heading and the path must stand directly one after the other, each ending its
      // line, so a path logged without its heading does not pass.
      EXPECT_NE(log.find("Failed to remove file:\n" + path + "\n"), std::string::npos) << path;
    }
  }
  EXPECT_EQ(logged, failed);
  // Guards against a run in which nothing was refused. The locked receipt, the importer bundle,
  // and in the frameworks folder the link and one plain file for each of its two rows already make
  // five.
  EXPECT_GE(failed, 5u);
  for (const std::string& path : lookAlikes) {
    if (!UnderAny(path, listed)) {
      EXPECT_TRUE(tree.Exists(path.substr(tree.Root().size()))) << path;
    }
  }
  EXPECT_EQ(Snapshot(tree.Outside()), outsideBefore);
}

TEST_F(UninstallerRemoval, ChecksEachPathAgainJustBeforeRemovingIt) {
  ScratchTree tree;
  tree.File("/Library/Receipts/QOR Adobe %s%n%x.pkg");
  tree.File("/Library/Receipts/QOR Photoshop.pkg");
  tree.File("/Library/Frameworks/mcdv.framework/Versions/A/mcdv");
  tree.File("/Library/Frameworks/mcmxfmux.framework");
  std::vector<std::string> listed = uninstaller::BuildPathList(tree.Root());
  // The framework with nested files counts once, as its top folder. The order is that of the
  // table's rows: the two receipts at 0 and 1, then mcdv and mcmxfmux at 2 and 3.
  ASSERT_EQ(listed.size(), 4u);

  // Since the list was made: the receipts folder became a link to a copy
  // outside, a framework went, and a path that is not the table's slipped
  // into the list.
  const fs::path copy = tree.Outside() / "receipts";
  fs::rename(tree.At("/Library/Receipts"), copy);
  // The old paths still lead to existing files through this link, so a check for existence alone
  // would let the copies outside be deleted.
  fs::create_symlink(copy, tree.At("/Library/Receipts"));
  fs::remove(tree.At("/Library/Frameworks/mcmxfmux.framework"));
  tree.File("/Library/Other/QOR Adobe.pkg");
  // The name matches a receipt's prefix but the folder is not in the table. It becomes entry 4,
  // the last one in the expected log.
  listed.push_back(tree.At("/Library/Other/QOR Adobe.pkg"));

  auth::test::SetAdministrator(auth::test::Administrator::kGranted);
  const UninstallResult result = uninstaller::UninstallPaths(tree.Root(), listed, Log());
  EXPECT_EQ(result.outcome, UninstallResult::Outcome::kFinished);
  EXPECT_EQ(result.removed, 2u);  // mcdv, and mcmxfmux that had already gone
  // The two receipts now behind a link, and the path that was slipped in.
  EXPECT_EQ(result.failed, 3u);
  EXPECT_EQ(uninstaller::RemovalSummary(result),
            "Removed 2 of 5 listed items; 3 could not be removed.");
  EXPECT_TRUE(fs::exists(copy / "QOR Adobe %s%n%x.pkg"));
  EXPECT_TRUE(fs::exists(copy / "QOR Photoshop.pkg"));
  EXPECT_TRUE(tree.Exists("/Library/Other/QOR Adobe.pkg"));
  EXPECT_FALSE(tree.Exists("/Library/Frameworks/mcdv.framework"));
  // The name with format characters is logged as it stands.
  EXPECT_EQ(log_, (std::vector<std::string>{"Failed to remove file:\n", listed[0],
                                            "Failed to remove file:\n", listed[1],
                                            "Failed to remove file:\n", listed[4]}));
  // Makes sure that entry 0 really is the name with format characters, without which the log check
  // would prove nothing about them.
  EXPECT_NE(listed[0].find("%s%n%x"), std::string::npos);
}

// Another mount over a folder inside a listed bundle and over a listed
// folder itself, for the life of one run of the program: a scratch file
// system, and folders of the same file system bound there (the device
// alone does not tell those apart). Neither is entered or removed.
TEST_F(UninstallerRemoval, NeverEntersAnotherMount) {
  if (!IsRoot() || !HaveTool("unshare"))
    GTEST_SKIP() << "needs root to mount a scratch file system";
  struct Case {
    const char* name;
    // The commands are joined with &&, so when one mount fails the program is never started.
    const char* mount;  // mounts something on "$1" and on "$2"
  };
  const Case cases[] = {
      {"scratch file systems",
       "mount -t tmpfs none \"$1\" && mount -t tmpfs none \"$2\" && echo data > \"$1/file\" && "
       "echo data > \"$2/file\""},
      {"bind mounts of the same file system",
       "mount --bind \"$3/inner\" \"$1\" && mount --bind \"$3/receipt\" \"$2\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new tree for each case, since the run before has already removed part of its own.
    ScratchTree tree;
    const std::string bundle =
        "/Library/Application Support/Adobe/Common/Plug-ins/CS5/MediaCore/QOR/PlayerQOR.bundle";
    tree.File(bundle + "/Contents/Info.plist");
    tree.Folder(bundle + "/Contents/Mounted");
    tree.Folder("/Library/Receipts/QOR Adobe.pkg");
    tree.File("/Library/Receipts/QOR Photoshop.pkg");
    fs::create_directories(tree.Outside() / "inner/deeper");
    std::ofstream(tree.Outside() / "inner/file") << "data";
    std::ofstream(tree.Outside() / "inner/deeper/file") << "data";
    fs::create_directories(tree.Outside() / "receipt");
    std::ofstream(tree.Outside() / "receipt/file") << "data";
    const auto outsideBefore = Snapshot(tree.Outside());

    // Because of exec, the program takes the shell's place and its exit status is the one RunTool
    // reports.
    const std::string script =
        std::string(c.mount) + " && exec \"$4\" --remove --root \"$5\"";
    // The "sh" after the script becomes $0, so the quoted words that follow are $1 to $5: the two
    // mount points, the outside folder, the program and the root. The mounts exist only in the
    // private namespace and vanish with it, so the checks below see the plain folders underneath.
    const ToolRun run = RunTool("unshare --mount sh -c " + Quote(script) + " sh " +
                                    Quote(tree.At(bundle + "/Contents/Mounted")) + " " +
                                    Quote(tree.At("/Library/Receipts/QOR Adobe.pkg")) + " " +
                                    Quote(tree.Outside().string()) + " " + Quote(Program()) +
                                    " " + Quote(tree.Root()),
                                false);
    // Status 32 is how mount reports a failed mount. Status 1 alone is not enough to skip, since
    // the program also answers it after a partial removal, but then it prints a summary. Skipping
    // leaves the whole test, including any case still to come.
    if (run.status == 32 || (run.status == 1 && run.out.empty()))
      GTEST_SKIP() << "mounting is not allowed here";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Removed 1 of 3 listed items; 2 could not be removed.\n");
    EXPECT_TRUE(tree.Exists(bundle + "/Contents/Mounted"));
    // The bundle was entered and emptied up to the mount, so it counts as failed although part of
    // it is gone.
    EXPECT_FALSE(tree.Exists(bundle + "/Contents/Info.plist"));
    EXPECT_TRUE(tree.Exists("/Library/Receipts/QOR Adobe.pkg"));
    EXPECT_FALSE(tree.Exists("/Library/Receipts/QOR Photoshop.pkg"));
    // In the bind case the mounted files are the outside folder's own, so a deletion through the
    // mount would show here.
    EXPECT_EQ(Snapshot(tree.Outside()), outsideBefore);
  }
}

TEST_F(UninstallerRemoval, WithoutAdministratorRightsNothingIsRemoved) {
  ScratchTree tree;
  tree.File("/Library/Receipts/QOR Adobe.pkg");
  tree.File("/Library/Receipts/QOR Photoshop.pkg");
  const std::vector<std::string> listed = uninstaller::BuildPathList(tree.Root());
  ASSERT_EQ(listed.size(), 2u);

  auth::test::SetAdministrator(auth::test::Administrator::kDenied);
  UninstallResult result = uninstaller::UninstallPaths(tree.Root(), listed, Log());
  EXPECT_EQ(result.outcome, UninstallResult::Outcome::kNotAuthorized);
  EXPECT_EQ(result.status, errAuthorizationDenied);
  // The status is printed as unsigned 32-bit hexadecimal: errAuthorizationDenied is -60005, which
  // is ffff159b.
  EXPECT_EQ(log_, (std::vector<std::string>{"Authorization failed myStatus = ffff159b\n"}));
  // Two paths were listed but only one request was made: the first refusal ends the run.
  EXPECT_EQ(auth::test::RightRequests(), 1);
  EXPECT_EQ(auth::test::LiveReferences(), 0);
  EXPECT_EQ(CountStillThere(tree, listed), 2u);

  // No reference at all: nothing is asked, nothing logged.
  log_.clear();
  auth::test::FailNextCreate(errAuthorizationInternal);
  result = uninstaller::UninstallPaths(tree.Root(), listed, Log());
  EXPECT_EQ(result.outcome, UninstallResult::Outcome::kNoReference);
  EXPECT_TRUE(log_.empty());
  // The count runs on from the first attempt, so still 1 means that this attempt asked for
  // nothing.
  EXPECT_EQ(auth::test::RightRequests(), 1);

  // An empty list asks for no right and is done.
  result = uninstaller::UninstallPaths(tree.Root(), {}, Log());
  // Administrator rights are still denied at this point, so finishing shows that an empty list
  // never reaches the question.
  EXPECT_EQ(result.outcome, UninstallResult::Outcome::kFinished);
  EXPECT_EQ(uninstaller::RemovalSummary(result), "Removed 0 of 0 listed items.");
  EXPECT_EQ(auth::test::RightRequests(), 1);
  EXPECT_EQ(auth::test::LiveReferences(), 0);

  // With the rights: one request per path.
  auth::test::Reset();
  auth::test::SetAdministrator(auth::test::Administrator::kGranted);
  result = uninstaller::UninstallPaths(tree.Root(), listed, Log());
  EXPECT_EQ(result.removed, 2u);
  // The reset above set the count back to zero; both files are still there to remove because the
  // earlier attempts were refused.
  EXPECT_EQ(auth::test::RightRequests(), 2);
}

TEST_F(UninstallerRemoval, CommandLineStartedWithoutRightsRemovesNothing) {
  if (!IsRoot() || !HaveTool("setpriv"))
    GTEST_SKIP() << "needs root to start the program as another user";
  ScratchTree tree;
  // mkdtemp makes the folder for its owner only. Without this the other user could not reach the
  // root at all, and the run would fail before the question of rights came up.
  tree.OpenToAll();
  tree.File("/Library/Receipts/QOR Adobe.pkg");
  const ToolRun run = RunTool("setpriv --reuid=65534 --regid=65534 --clear-groups " +
                              Quote(Program()) + " --remove --root " + Quote(tree.Root()));
  // Missing rights have their own exit status, apart from 1 for items that could not be removed
  // and 2 for bad arguments.
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.out.find("Authorization failed myStatus = ffff159b\n"), std::string::npos)
      << run.out;
  EXPECT_TRUE(tree.Exists("/Library/Receipts/QOR Adobe.pkg"));
}

}  // namespace
