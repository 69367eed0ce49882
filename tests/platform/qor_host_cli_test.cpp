// qor-host on the command line, driving a small test exporter: what it
// prints, what it writes, and how it refuses bad requests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tool_runner.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;

// Runs the real qor-host program as a child process and judges it by exit status, printed text and
// the files it leaves in the test's folder. Export supplies the program, the command and the test
// exporter; each test adds the rest of the command line, quoting its own paths. The tests share
// one reading of the status: 0 is success, 2 a request refused as given, and 1 an export that
// could not load its plug-in or failed.
class QorHostCli : public ToolTest {
 protected:
  ToolRun Export(const std::string& args) {
    return RunTool(Quote(QOR_HOST_PROGRAM) + " export --module " + Quote(QOR_FAKE_EXPORTER) + " " +
                   args);
  }
};

TEST_F(QorHostCli, HelpDocumentsTheCommands) {
  const ToolRun top = RunTool(Quote(QOR_HOST_PROGRAM) + " --help");
  EXPECT_EQ(top.status, 0);
  EXPECT_NE(top.out.find("export"), std::string::npos);
  const ToolRun help = RunTool(Quote(QOR_HOST_PROGRAM) + " export --help");
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--type", "--output", "--param", "--size", "--rate", "--length",
                             "--audio", "--module", "--list-types"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  // No command at all and an unknown command both count as bad requests.
  EXPECT_EQ(RunTool(Quote(QOR_HOST_PROGRAM)).status, 2);
  EXPECT_EQ(RunTool(Quote(QOR_HOST_PROGRAM) + " frobnicate").status, 2);
}

TEST_F(QorHostCli, ExportsAndSaysWhatItWrote) {
  EXPECT_NE(Export("--list-types").out.find("RAWV  raw   Raw test frames"), std::string::npos);
  const fs::path out = dir_ / "clip.raw";
  // 2 s of sequence; the test exporter writes 25 frames a second of
  // FakeSize x FakeSize BGRA, and 1920 stereo 16-bit samples per frame.
  const ToolRun r =
      Export("--type raw --output " + Quote(out.string()) + " --param FakeSize=large --length 2s");
  ASSERT_EQ(r.status, 0) << r.out;
  // Two seconds at 25 frames make 50 frames; the large size is 32 by 32 at 4 bytes a pixel, which
  // gives 204800 bytes.
  EXPECT_EQ(fs::file_size(out), 50u * 32 * 32 * 4);
  // A stereo 16-bit sample takes 4 bytes, so 50 frames of 1920 samples give 384000. The sound
  // file's name is the whole output name with .pcm added, not put in place of .raw.
  EXPECT_EQ(fs::file_size(out.string() + ".pcm"), 50u * 1920 * 4);
  // The header says what is written: the exporter's frames, with sound.
  EXPECT_NE(r.out.find("exporting 50 frames with sound as Raw test frames\n  video: raw frames\n"
                       "  audio: 16-bit stereo\n"),
            std::string::npos)
      << r.out;
  // 204800 bytes divided by 1024 is 200.0; the sound file is not part of that figure.
  EXPECT_NE(r.out.find("wrote " + out.string() + " (200.0 KiB)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\r'), std::string::npos) << "no progress bar off a terminal";
  // Sound off: no sound file.
  const fs::path silent = dir_ / "silent.raw";
  // Names the type by its code where the export above used its extension, and gives the length as
  // a bare number.
  ASSERT_EQ(
      Export("--type RAWV --output " + Quote(silent.string()) + " --no-audio --length 4").status,
      0);
  EXPECT_FALSE(fs::exists(silent.string() + ".pcm"));
}

TEST_F(QorHostCli, ShowsProgressOnATerminal) {
  if (RunTool("command -v script").status != 0) GTEST_SKIP() << "script(1) is not installed";
  // Each path is quoted for the inner shell, and the finished command is quoted again below,
  // because script(1) takes it as one argument.
  const std::string inner = Quote(QOR_HOST_PROGRAM) + " export --module " +
                            Quote(QOR_FAKE_EXPORTER) + " --type raw --length 1s --output " +
                            Quote((dir_ / "p.raw").string());
  // script(1) needs an input of its own even where the tests have none.
  const ToolRun r = RunTool("script -qec " + Quote(inner) + " /dev/null </dev/null");
  // The -e option makes script(1) pass on the status of the command it ran, so this checks
  // qor-host itself.
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\r[#"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("100%"), std::string::npos) << r.out;
}

TEST_F(QorHostCli, RefusesBadRequestsClearly) {
  const std::string out = " --output " + Quote((dir_ / "x.raw").string());
  struct Case {
    std::string args;
    int status;
    const char* says;
  };
  // Each case spoils one thing in an otherwise valid command. The last one relies on its --module
  // coming after the one Export puts in, with the later option winning.
  const Case cases[] = {
      {"--type mov" + out, 2, "offers no file type 'mov'; it offers: raw"},
      {"--type raw" + out + " --param FakeSize=17", 2, "16 (small), 32 (large)"},
      {"--type raw" + out + " --param Nope=1", 2, "no parameter Nope"},
      {"--type raw" + out + " --param FakeSize", 2, "ID=VALUE"},
      {"--type raw" + out + " --size 10by10", 2, "WIDTHxHEIGHT"},
      {"--type raw" + out + " --rate fast", 2, "frame rate"},
      {"--type raw" + out + " --length 0", 2, "--length"},
      {"--type raw" + out + " --audio 48000:6", 2, "RATE:CHANNELS"},
      {"--type raw", 2, "needs --output"},
      {"--type raw" + out + " --param FakeFail=1", 1, "the export failed with result 11"},
      {"--type raw" + out + " --module /nonexistent/x.so", 1, "cannot load the export plug-in"},
  };
  for (const Case& c : cases) {
    const ToolRun r = Export(c.args);
    // Neither check is fatal, so one failing case does not hide the ones after it.
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
}

}  // namespace
