// qor-host export's take of files: --overwrite replaces an image sequence
// whole, and a failed or killed export leaves nothing behind that the user
// would have to find (no hidden folder it wrote into, no folder it made).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
};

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
  const ToolRun probe = RunTool("ffprobe -v error -count_frames -show_entries "
                                "stream=nb_read_frames -of default=nw=1:nk=1 " +
                                Quote((out / "x%04d.dpx").string()));
  EXPECT_EQ(probe.out, "8\n");
}

// The output's folder is made when missing; an export that fails there
// takes it away again, and one killed on its way leaves neither it nor the
// hidden folder it wrote into.
TEST_F(QorHostExportTake, AFailedOrKilledExportLeavesNoFolderItMade) {
  const fs::path made = dir_ / "made";
  const ToolRun failed = Export("--type mov --param ADBEVideoCodec=dv26 --output " +
                                Quote((made / "deeper" / "dv.mov").string()) + " --length 2 --quiet");
  EXPECT_EQ(failed.status, 1) << failed.out;
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{}) << failed.out;

  const std::string folder = Quote((made / "out").string());
  const ToolRun killed = RunTool(
      Quote(QOR_HOST_PROGRAM) + " export --module " + Quote(QOR_EXPORTER_MODULE) +
      " --type mov --size 720x480 --length 100000 --quiet --output " +
      Quote((made / "out" / "long.mov").string()) +
      " & pid=$!; "
      "for i in $(seq 600); do [ -n \"$(ls -A " + folder + "/.qor-host-* 2>/dev/null)\" ] && "
      "break; sleep 0.05; done; kill -9 $pid; wait $pid; echo killed $?; "
      "for i in $(seq 600); do [ -e " + Quote(made.string()) + " ] || break; sleep 0.05; done");
  EXPECT_NE(killed.out.find("killed 137"), std::string::npos) << killed.out;
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{}) << killed.out;
}

}  // namespace
