// qor-host play end to end: the built player module loaded by the stand-in
// host, a short sequence played to the software card, and what the card
// put out judged by sox and by the decoded pictures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "synthetic_pictures.h"
#include "tool_runner.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;

class QorHostPlay : public ToolTest {
 protected:
  ToolRun Play(const std::string& args) {
    return RunTool(std::string(QOR_HOST_PROGRAM) + " play --module " + QOR_PLAYER_MODULE + " " +
                   args);
  }
};

TEST_F(QorHostPlay, DumpsTheCardsFramesSoundAndMonitor) {
  const ToolRun run = Play("--size 1920x1080 --rate 29.97 --fields upper --length 6 --dump " +
                           Quote(dir_.string()));
  ASSERT_EQ(run.status, 0) << run.out;
  const size_t at = run.out.find("shown ");
  ASSERT_NE(at, std::string::npos) << run.out;
  const int shown = std::atoi(run.out.c_str() + at + 6);
  // However the machine kept pace, every frame of the sequence went out.
  EXPECT_GE(shown, 6);
  for (int i = 0; i < shown; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "card%06d.png", i);
    EXPECT_TRUE(fs::exists(dir_ / name)) << name;
  }
  EXPECT_TRUE(fs::exists(dir_ / "monitor.png"));
  EXPECT_FALSE(fs::exists(dir_ / "card000000.raw"));

  if (!HaveTool("soxi")) GTEST_SKIP() << "sox is missing (scripts/install-deps installs it)";
  const std::string wav = Quote((dir_ / "card.wav").string());
  EXPECT_EQ(RunTool("soxi -c " + wav).out, "8\n");
  EXPECT_EQ(RunTool("soxi -r " + wav).out, "48000\n");
  // At most one frame's share of the sound with each frame shown (1601 or
  // 1602 sample frames at 29.97). The host keeps real time here, so on a
  // busy machine a frame may go out before its sound was made; that the
  // sound runs on unbroken is the session test's to judge, on the card's
  // stepped clock.
  const long samples = std::stol(RunTool("soxi -s " + wav).out);
  EXPECT_GT(samples, 0L);
  EXPECT_LE(samples, 1602L * shown);
}

TEST_F(QorHostPlay, RefusesBadOptions) {
  for (const char* args : {"--length 0", "--rate fast", "--fields sideways", "--clip /m/a.mxf",
                           "--dump /nonexistent/x", "--bogus"})
    EXPECT_EQ(Play(args).status, 2) << args;
}

}  // namespace
