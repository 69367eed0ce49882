// qor-host capture as a user runs it, for both recorder modules: what it
// writes (judged by ffprobe and ImageMagick), what it reports, and that it
// never replaces a clip's files without being told.
#include <filesystem>
#include <fstream>

#include "tool_test.h"

namespace {

namespace fs = std::filesystem;

struct CommandCase {
  const char* name;
  const char* module;
  const char* options;
  const char* firstFile;  // a file the capture must write
  const char* probe;      // the tool and what it must say of that file
  const char* expected;
  bool replace;  // also check that --overwrite replaces the clip
};

class QorHostCaptureTest : public ToolTest, public ::testing::WithParamInterface<CommandCase> {
 protected:
  ToolRun Capture(const std::string& extra = "") const {
    return RunTool(std::string(QOR_HOST_PROGRAM) + " capture --module " + GetParam().module +
                   " --output " + Quote((dir_ / "out").string()) + " --name take --frames 6 " +
                   GetParam().options + extra);
  }
};

TEST_P(QorHostCaptureTest, WritesTheClipReportsItAndRefusesToReplaceIt) {
  const CommandCase& c = GetParam();
  SKIP_WITHOUT_TOOL(std::string(c.probe).substr(0, std::string(c.probe).find(' ')));
  const ToolRun run = Capture();
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Captured 6 frames (0 dropped) into " + (dir_ / "out").string()),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(c.firstFile), std::string::npos) << run.out;
  const fs::path file = dir_ / "out" / c.firstFile;
  ASSERT_TRUE(fs::exists(file)) << run.out;
  const ToolRun probe = RunTool(std::string(c.probe) + " " + Quote(file.string()));
  EXPECT_EQ(probe.status, 0) << probe.out;
  EXPECT_NE(probe.out.find(c.expected), std::string::npos) << probe.out;
  // Only the clip's files, no stage left behind.
  for (const auto& e : fs::directory_iterator(dir_ / "out"))
    EXPECT_EQ(e.path().filename().string().rfind("take", 0), 0u) << e.path();

  // Again into the same folder: refused, the first clip untouched.
  const auto size = fs::file_size(file);
  const auto written = fs::last_write_time(file);
  const ToolRun again = Capture();
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.out.find("exists; --overwrite replaces it"), std::string::npos) << again.out;
  EXPECT_EQ(fs::file_size(file), size);
  EXPECT_EQ(fs::last_write_time(file), written);
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir_ / "out")) {
    EXPECT_EQ(e.path().filename().string().rfind("take", 0), 0u) << e.path();
    ++entries;
  }
  EXPECT_GT(entries, 0u);
  // Told to, it replaces them.
  if (c.replace) {
    EXPECT_EQ(Capture(" --overwrite --quiet").status, 0);
  }
}

const CommandCase kCommandCases[] = {
    {"Movie", "mov", "--video-format \"'2vuy'\"", "take.mov",
     "ffprobe -v error -count_frames -show_entries stream=nb_read_frames,width -of "
     "default=nw=1",
     "width=720\nnb_read_frames=6", false},
    {"DpxSequence", "seq", "--type DPX", "take_000005.dpx", "identify -format '%w %h'", "720 486",
     false},
    {"TiffSequence", "seq", "--type TIFF --no-audio --format '720x576 @ 25.00i'", "take_000000.tif",
     "identify -format '%w %h'", "720 576", true},
};

INSTANTIATE_TEST_SUITE_P(Builds, QorHostCaptureTest, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QorHostCapture, RefusesBadUsageBeforeLoadingAnything) {
  const std::string host = QOR_HOST_PROGRAM;
  const std::pair<std::string, std::string> cases[] = {
      {" capture --frames 3", "--output names no folder"},
      {" capture --output x --frames 0", "--frames takes a number of frames from 1 to 100000"},
      {" capture --output x --format '1920x1080 @ 59.94i'", "input cannot carry"},
      {" capture --output x --name a/b", "--name takes a file name without folders"},
      {" capture --output x --colour red", "unknown option '--colour'"},
  };
  for (const auto& [args, message] : cases) {
    const ToolRun run = RunTool(host + args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_NE(run.out.find(message), std::string::npos) << args << ": " << run.out;
  }
  // A choice the recorder does not offer names what it offers.
  const ToolRun run = RunTool(host + " capture --module seq --output x --type JPEG");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find("\"JPEG\" is not one entry of \"DPX Sequence\""), std::string::npos)
      << run.out;
  EXPECT_FALSE(fs::exists("x"));
}

}  // namespace
