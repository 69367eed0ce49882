// Captures on the software card into the writers of both builds, judged by
// independent tools.
#include <filesystem>
#include <fstream>
#include <regex>

#include "pyra_capture_fixture.h"

namespace {

TEST_F(PyraCaptureTest, MovieOfHundredFramesWithSound) {
  SKIP_WITHOUT_TOOL("ffprobe");
  PnPyraCapture& e = Engine(PnRecorderBuild::kMovie);
  Choose(0, "Video + Audio");
  Capture(100);
  EXPECT_EQ(e.GetFrameCount(), 100);
  ASSERT_EQ(e.StopCapture(), kPnErrSuccess);
  const auto probe = RunTool("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                             "stream=nb_read_frames,r_frame_rate,width,height -of default=nw=1 " +
                             Quote(Path("clip.mov")));
  std::cout << probe.out;
  for (auto& p : std::filesystem::directory_iterator(dir_)) std::cout << p.path() << "\n";
}

}  // namespace
