// qor-host export's take of files: --overwrite replaces an image sequence
// whole, whatever file type and number width the older take was written
// in, and a kill at any step of the replacing leaves one take whole; a
// failed or killed export leaves nothing behind that the user would have to
// find (no hidden folder it wrote into, no folder it made).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tool_runner.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;

class QorHostExportTake : public ToolTest {
 protected:
  ToolRun Export(const std::string& args) const {
    return RunTool(Quote(QOR_HOST_PROGRAM) + " export --module " + Quote(QOR_EXPORTER_MODULE) +
                   " " + args);
  }
  std::vector<std::string> Entries(const fs::path& folder) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Every file of a folder with its bytes.
  std::map<std::string, std::string> Contents(const fs::path& folder) const {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      std::ifstream in(e.path(), std::ios::binary);
      out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
  }
  // Waits (bounded) until no stage of a run is left in the folder: a
  // killed run's watcher undoes it on its own time.
  void WaitForStages(const fs::path& folder) const {
    for (int i = 0; i < 600; ++i) {
      const auto names = Entries(folder);
      if (std::none_of(names.begin(), names.end(),
                       [](const std::string& n) { return n.rfind(".qor-host-", 0) == 0; }))
        return;
      RunTool("sleep 0.05");
    }
  }
};

// A take of another file type or number width over an older take of the
// same clip replaces it whole: its frames, side-car and sound.
TEST_F(QorHostExportTake, OverwriteReplacesTheOlderTakeWhateverItsTypeAndNumberWidth) {
  const fs::path out = dir_ / "t";
  const auto take = [&](const char* type, const std::string& first, int frames, bool replace) {
    return Export(std::string("--type ") + type + " --output " + Quote((out / first).string()) +
                  " --size 720x486 --length " + std::to_string(frames) + " --quiet" +
                  (replace ? " --overwrite" : ""));
  };
  ASSERT_EQ(take("dpx", "x0000.dpx", 12, false).status, 0);
  // Other clips beside it stay.
  WriteText("t/y0000.dpx", "another clip");
  WriteText("t/x.mov", "a movie of the name");
  const ToolRun refused = take("tif", "x0000.tif", 3, false);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("exists; --overwrite replaces it"), std::string::npos) << refused.out;
  EXPECT_EQ(Entries(out).size(), 16u);

  ASSERT_EQ(take("tif", "x0000.tif", 3, true).status, 0);
  EXPECT_EQ(Entries(out), (std::vector<std::string>{"x.mov", "x.wav", "x0000.qor", "x0000.tif",
                                                    "x0001.tif", "x0002.tif", "y0000.dpx"}));
  // The side-car names the frames it stands beside.
  EXPECT_NE(ReadText("t/x0000.qor").find("x0000.tif"), std::string::npos);

  ASSERT_EQ(take("dpx", "x00000.dpx", 2, true).status, 0);
  EXPECT_EQ(Entries(out), (std::vector<std::string>{"x.mov", "x.wav", "x00000.dpx", "x00000.qor",
                                                    "x00001.dpx", "y0000.dpx"}));
  EXPECT_EQ(ReadText("t/y0000.dpx"), "another clip");
  EXPECT_EQ(ReadText("t/x.mov"), "a movie of the name");
}

// Killed at any step of putting a new take in place of an older one (each
// of its renames, and the removal of the older take once the new one is
// in place), the folder holds one take whole: the older one, as it was,
// until the new one is all in place, then the new one.
TEST_F(QorHostExportTake, AKillDuringTheReplacingLeavesOneTakeWhole) {
  SKIP_WITHOUT_TOOL("strace");
  if (RunTool("strace -o /dev/null true").status != 0) GTEST_SKIP() << "strace cannot trace here";
  const auto exportInto = [&](const fs::path& folder, const char* type, const std::string& first,
                              int frames, const std::string& before) {
    return RunTool(before + Quote(QOR_HOST_PROGRAM) + " export --module " +
                   Quote(QOR_EXPORTER_MODULE) + " --type " + type + " --output " +
                   Quote((folder / first).string()) + " --size 720x486 --length " +
                   std::to_string(frames) + " --quiet --overwrite");
  };
  // The older take (five DPX frames, side-car, sound) and, for reference,
  // the new one (three TIFF frames) as an export left alone writes them.
  ASSERT_EQ(exportInto(dir_ / "old", "dpx", "x0000.dpx", 5, "").status, 0);
  ASSERT_EQ(exportInto(dir_ / "new", "tif", "x0000.tif", 3, "").status, 0);
  const auto older = Contents(dir_ / "old"), newer = Contents(dir_ / "new");
  ASSERT_EQ(older.size(), 7u);
  ASSERT_EQ(newer.size(), 5u);
  // Seven files aside, five in place, the step that says all are: 13
  // renames (each one that must not replace a file); then the stage and
  // the older take in it are removed.
  struct Kill {
    const char* call;
    int at;
    bool newTake;
  };
  const Kill kills[] = {{"renameat2", 1, false},
                        {"renameat2", 4, false},
                        {"renameat2", 10, false},
                        {"renameat2", 13, false},
                        {"unlinkat", 3, true}};
  for (const Kill& k : kills) {
    SCOPED_TRACE(std::string(k.call) + " " + std::to_string(k.at));
    const fs::path folder = dir_ / (std::string("k") + k.call + std::to_string(k.at));
    ASSERT_TRUE(Run("cp -a " + Quote((dir_ / "old").string()) + " " + Quote(folder.string())));
    const ToolRun killed =
        exportInto(folder, "tif", "x0000.tif", 3,
                   "strace -o /dev/null -e trace=" + std::string(k.call) + " -e inject=" + k.call +
                       ":error=EIO:signal=KILL:when=" + std::to_string(k.at) + " ");
    EXPECT_NE(killed.status, 0) << killed.out;
    WaitForStages(folder);
    EXPECT_TRUE(Contents(folder) == (k.newTake ? newer : older))
        << ::testing::PrintToString(Entries(folder));
  }
}

// Two replacing runs on one take whose commits overlap (each rename held up
// a little): one waits for the other, and the folder holds one of the two
// takes whole, as that run alone writes it.
TEST_F(QorHostExportTake, TwoRunsReplacingOneTakeLeaveOneTakeWhole) {
  SKIP_WITHOUT_TOOL("strace");
  if (RunTool("strace -o /dev/null true").status != 0) GTEST_SKIP() << "strace cannot trace here";
  const std::string a = "--type tif --output {F}/x0000.tif --size 64x48 --length 6 --quiet";
  const std::string b = "--type dpx --output {F}/x0000.dpx --size 72x48 --length 8 --quiet";
  const auto in = [&](std::string args, const fs::path& folder) {
    for (size_t at; (at = args.find("{F}")) != std::string::npos;)
      args.replace(at, 3, folder.string());
    return Quote(QOR_HOST_PROGRAM) + " export --module " + Quote(QOR_EXPORTER_MODULE) + " " + args;
  };
  ASSERT_EQ(RunTool(in(a, dir_ / "a")).status, 0);
  ASSERT_EQ(RunTool(in(b, dir_ / "b")).status, 0);
  const auto takeA = Contents(dir_ / "a"), takeB = Contents(dir_ / "b");
  // The leak checker cannot work under a tracer: it is left out there.
  const std::string slow =
      "ASAN_OPTIONS=detect_leaks=0 strace -o /dev/null -e trace=rename,renameat2 "
      "-e inject=rename,renameat2:delay_enter=20000 ";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const fs::path folder = dir_ / ("t" + std::to_string(round));
    ASSERT_EQ(RunTool(in("--type dpx --output {F}/x0000.dpx --size 64x48 --length 12 --quiet",
                         folder))
                  .status,
              0);
    const ToolRun both = RunTool(slow + in(a + " --overwrite", folder) + " & p=$!; " + slow +
                                 in(b + " --overwrite", folder) + "; echo b $?; wait $p; echo a $?");
    EXPECT_NE(both.out.find("b 0\n"), std::string::npos) << both.out;
    EXPECT_NE(both.out.find("a 0\n"), std::string::npos) << both.out;
    const auto now = Contents(folder);
    EXPECT_TRUE(now == takeA || now == takeB) << ::testing::PrintToString(Entries(folder));
  }
}

// A run started while a killed run's watcher is putting the older take back
// waits for it, and the take is undone once: the older take is whole, and
// the run is refused by it. The watcher's moves are held up at a gate (a
// slow mv first in its PATH) until the second run has started.
TEST_F(QorHostExportTake, ARunStartedWhileAWatcherUndoesWaitsForIt) {
  SKIP_WITHOUT_TOOL("strace");
  if (RunTool("strace -o /dev/null true").status != 0) GTEST_SKIP() << "strace cannot trace here";
  const fs::path t = dir_ / "t", shim = dir_ / "shim";
  const std::string exportTake = Quote(QOR_HOST_PROGRAM) + " export --module " +
                                 Quote(QOR_EXPORTER_MODULE) + " --type dpx --output " +
                                 Quote((t / "x0000.dpx").string()) + " --length 20 --quiet";
  ASSERT_EQ(RunTool(exportTake + " --size 64x48").status, 0);
  const auto older = Contents(t);
  ASSERT_EQ(older.size(), 22u);
  fs::create_directories(shim);
  const std::string mv = RunTool("command -v mv", false).out;
  const std::string d = Quote(dir_.string());
  WriteText("shim/mv",
            "#!/bin/sh\n"
            "n=$(cat " + d + "/count 2>/dev/null || echo 0); n=$((n+1)); echo $n > " + d + "/count\n"
            "if [ $n -ge 5 ] || [ $# -gt 5 ]; then\n"
            "  touch " + d + "/entered; i=0\n"
            "  while [ ! -e " + d + "/gate ] && [ $i -lt 1500 ]; do sleep 0.02; i=$((i+1)); done\n"
            "fi\n"
            "exec " + mv.substr(0, mv.find('\n')) + " \"$@\"\n");
  fs::permissions(shim / "mv", fs::perms::owner_all);
  // Killed as it puts the eighth file of the new take in place: 22 aside,
  // then 8 renames.
  const ToolRun run = RunTool(
      "PATH=" + Quote(shim.string()) + ":$PATH strace -o /dev/null -e trace=rename,renameat2 "
      "-e inject=rename,renameat2:error=EIO:signal=KILL:when=30 " + exportTake +
      " --size 72x48 --overwrite; echo killed $?; "
      "for i in $(seq 500); do [ -e " + d + "/entered ] && break; sleep 0.02; done; " +
      exportTake + " --size 64x48 > " + d + "/second.out 2>&1 & p=$!; sleep 0.5; "
      "kill -0 $p 2>/dev/null && echo waiting; touch " + d + "/gate; wait $p; echo second $?");
  EXPECT_NE(run.out.find("killed 137"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("waiting"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("second 1"), std::string::npos) << run.out;
  EXPECT_NE(ReadText("second.out").find("x0000.dpx exists; --overwrite replaces it and 21 more"),
            std::string::npos)
      << ReadText("second.out");
  WaitForStages(t);
  EXPECT_TRUE(Contents(t) == older) << ::testing::PrintToString(Entries(t));
}

// Without --overwrite a file that appears after the run looked, while it
// puts its take in place, is never replaced: the run fails, naming it, and
// the folder is as it was with that file.
TEST_F(QorHostExportTake, AFileThatAppearsMeanwhileIsNotReplaced) {
  SKIP_WITHOUT_TOOL("strace");
  if (RunTool("strace -o /dev/null true").status != 0) GTEST_SKIP() << "strace cannot trace here";
  const fs::path t = dir_ / "t";
  fs::create_directories(t);
  const std::string d = Quote(t.string());
  const ToolRun run = RunTool(
      "ASAN_OPTIONS=detect_leaks=0 strace -o /dev/null -e trace=rename,renameat2 "
      "-e inject=rename,renameat2:delay_enter=300000 " +
      Quote(QOR_HOST_PROGRAM) + " export --module " + Quote(QOR_EXPORTER_MODULE) +
      " --type dpx --output " + Quote((t / "x0000.dpx").string()) +
      " --size 64x48 --length 5 --quiet & p=$!; "
      "for i in $(seq 1500); do [ -e " + d + "/x.wav ] && break; sleep 0.01; done; "
      "echo theirs > " + d + "/x0003.dpx; wait $p; echo status $?");
  EXPECT_NE(run.out.find("x0003.dpx appeared while the take was being put in place"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("status 1"), std::string::npos) << run.out;
  WaitForStages(t);
  EXPECT_EQ(Entries(t), std::vector<std::string>{"x0003.dpx"});
  EXPECT_EQ(ReadText("t/x0003.dpx"), "theirs\n");
}

// A sequence of 20 frames replaced by one of 8: the folder holds the 8, and
// ffprobe's image-sequence reader counts 8.
TEST_F(QorHostExportTake, OverwriteReplacesAnImageSequenceWhole) {
  SKIP_WITHOUT_TOOL("ffprobe");
  const fs::path out = dir_ / "t";
  const std::string first = Quote((out / "x0000.dpx").string());
  ASSERT_EQ(Export("--type dpx --output " + first + " --size 720x486 --length 20 --quiet").status,
            0);
  EXPECT_EQ(Entries(out).size(), 22u);  // frames, side-car, sound
  const ToolRun refused = Export("--type dpx --output " + first + " --size 720x486 --length 8");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("x0000.dpx exists; --overwrite replaces it"), std::string::npos)
      << refused.out;
  const ToolRun replaced =
      Export("--type dpx --output " + first + " --size 720x486 --length 8 --overwrite --quiet");
  ASSERT_EQ(replaced.status, 0) << replaced.out;
  std::vector<std::string> expected = {"x.wav", "x0000.qor"};
  for (int f = 0; f < 8; ++f) expected.push_back("x000" + std::to_string(f) + ".dpx");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(out), expected);
  const ToolRun probe = RunTool(
      "ffprobe -v error -count_frames -show_entries "
      "stream=nb_read_frames -of default=nw=1:nk=1 " +
      Quote((out / "x%04d.dpx").string()));
  EXPECT_EQ(probe.out, "8\n");
}

// A replacing run killed with its watcher (both gone, its older take
// still aside in its stage, part of the new one in place) is undone by the
// next run in the folder before that one looks at what is there.
TEST_F(QorHostExportTake, AnOlderTakeLeftAsideIsPutBackByTheNextRun) {
  const std::string gone = RunTool("sh -c 'echo $$'").out;  // a process that has ended
  const std::string stage = "t/.qor-host-" + gone.substr(0, gone.find('\n')) + "-zzzzzz";
  const std::string journal = stage + "/.qor-host-commit";
  for (const std::string& d : {journal + "/aside", journal + "/names", journal + "/placing"})
    fs::create_directories(dir_ / d);
  WriteText(journal + "/aside/x0000.dpx", "the older take");
  WriteText("t/x0000.tif", "part of the newer take");
  fs::create_hard_link(dir_ / "t/x0000.tif", dir_ / (journal + "/names/x0000.tif"));
  WriteText(stage + "/x0001.tif", "the rest of it");
  const ToolRun again = Export("--type dpx --output " + Quote((dir_ / "t" / "x0000.dpx").string()) +
                               " --size 720x486 --length 2 --quiet");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.out.find("x0000.dpx exists; --overwrite replaces it"), std::string::npos)
      << again.out;
  EXPECT_EQ(Entries(dir_ / "t"), std::vector<std::string>{"x0000.dpx"});
  EXPECT_EQ(ReadText("t/x0000.dpx"), "the older take");
}

// The output's folder is made when missing; an export that fails there
// takes it away again, and one killed on its way leaves neither it nor the
// hidden folder it wrote into.
TEST_F(QorHostExportTake, AFailedOrKilledExportLeavesNoFolderItMade) {
  const fs::path made = dir_ / "made";
  const ToolRun failed =
      Export("--type mov --param ADBEVideoCodec=dv26 --output " +
             Quote((made / "deeper" / "dv.mov").string()) + " --length 2 --quiet");
  EXPECT_EQ(failed.status, 1) << failed.out;
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{}) << failed.out;

  const std::string folder = Quote((made / "out").string());
  const ToolRun killed =
      RunTool(Quote(QOR_HOST_PROGRAM) + " export --module " + Quote(QOR_EXPORTER_MODULE) +
              " --type mov --size 720x480 --length 100000 --quiet --output " +
              Quote((made / "out" / "long.mov").string()) +
              " & pid=$!; "
              "for i in $(seq 600); do [ -n \"$(ls -A " +
              folder +
              "/.qor-host-* 2>/dev/null)\" ] && "
              "break; sleep 0.05; done; kill -9 $pid; wait $pid; echo killed $?; "
              "for i in $(seq 600); do [ -e " +
              Quote(made.string()) + " ] || break; sleep 0.05; done");
  EXPECT_NE(killed.out.find("killed 137"), std::string::npos) << killed.out;
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{}) << killed.out;
}

}  // namespace
