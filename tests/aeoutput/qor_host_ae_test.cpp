// qor-host ae-render driving the built bundle in a process of its own (no
// other copy of the movie library's codec entry around): registration,
// settings through the module's dialog, a render the tools read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/temp_dir.h"
#include "media/pn_media_registry.h"
#include "tool_runner.h"

namespace {

class QorHostAeTest : public TempDirTest {
 protected:
  ToolRun Host(const std::string& args) {
    // Appended piece by piece: one long chain of + on literals makes GCC 12
    // warn about bounds it cannot see.
    std::string command = Quote(QOR_HOST_PROGRAM);
    command += " ae-render --module ";
    command += Quote(QOR_AE_BUNDLE);
    command += " ";
    command += args;
    return RunTool(command);
  }
};

TEST_F(QorHostAeTest, ListsTheBundlesModules) {
  const ToolRun r = Host("--list-modules");
  ASSERT_EQ(r.status, 0) << r.out;
  // One line per module (an exported format of the registry), in the
  // bundle's order, named by what it writes; these, in this order.
  int exported = 0;
  while (PnMediaExportedFormat(exported)) ++exported;
  const std::vector<std::string> lines = Lines(r.out);
  EXPECT_EQ(lines.size(), size_t(exported)) << r.out;
  EXPECT_TRUE(HoldsInOrder(
      lines, {"tif  QOR TIF  TIFF image sequence            QORAEExportTif, flags 0x4400106E",
              "yuv  QOR YUV  raw YUV 4:2:2 image sequence   QORAEExportYUV, flags 0x4400106E",
              "mov  QOR MOV  QuickTime movie                QORAEExportMOV, flags 0x44000036",
              "dpx  QOR DPX  DPX image sequence             QORAEExportDPX, flags 0x4400106E",
              "cin  QOR CIN  Cineon image sequence          QORAEExportCIN, flags 0x4400106E",
              "tga  QOR TGA  TGA image sequence             QORAEExportTGA, flags 0x4400106E",
              "bmp  QOR BMP  BMP image sequence             QORAEExportBMP, flags 0x4400106E"}))
      << r.out;
}

TEST_F(QorHostAeTest, RendersAMovieWithTheSettingsChosenInTheDialog) {
  if (!HaveTool("ffprobe"))
    GTEST_SKIP() << "ffprobe is not installed (scripts/install-deps installs it)";
  const std::string movie = Path("out/clip.mov");
  const ToolRun r = Host("--type mov --output " + Quote(movie) +
                         " --size 64x48 --length 4 --set 'format=8-bit YUV 4:2:2 - '\\''2vuy'\\'''"
                         " --set audio-render=on --set timebase='25.00 fps'");
  ASSERT_EQ(r.status, 0) << r.out;
  // The module names each callback as the host calls it.
  EXPECT_NE(r.out.find("InitOutputSpec\nUserOptionsDialog\nGetOutputInfo\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("StartAdding\nAdd Frame\nAdd Sound Chunk\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("writing 4 frames of 64x48 at 25.00 fps with sound as QuickTime movie "
                       "(8-bit YUV 4:2:2 - '2vuy') through QOR MOV\n"),
            std::string::npos)
      << r.out;
  const auto video = KeyValues(
      // clang-format off
      RunTool("ffprobe -v error -select_streams v:0 -show_entries stream=codec_tag_string,nb_frames,"
              "r_frame_rate -of default=nw=1 " + Quote(movie), false).out);
  // clang-format on
  EXPECT_EQ(video.at("codec_tag_string"), "2vuy");
  EXPECT_EQ(video.at("nb_frames"), "4");
  // The time base chosen in the dialog is the movie's.
  EXPECT_EQ(video.at("r_frame_rate"), "25/1");
  const auto audio = KeyValues(
      RunTool("ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate,channels "
              "-of default=nw=1 " +
                  Quote(movie),
              false)
          .out);
  EXPECT_EQ(audio.at("sample_rate"), "48000");
  EXPECT_EQ(audio.at("channels"), "2");
  // The sound lasts as long as the frames play at that time base: 4 frames
  // at 25, not the 4 frames at 29.97 rendered.
  const std::string durations =
      RunTool("ffprobe -v error -show_entries stream=duration -of csv=p=0 " + Quote(movie), false)
          .out;
  const size_t line = durations.find('\n');
  ASSERT_NE(line, std::string::npos) << durations;
  EXPECT_EQ(durations.substr(0, line), "0.160000");
  EXPECT_NEAR(std::stod(durations.substr(line + 1)), 0.16, 0.001) << durations;
}

TEST_F(QorHostAeTest, RefusalsAreReported) {
  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      // clang-format off
      {"--type mov --output " + Quote(Path("a.mov")) + " --size 64x48 --length 2 --audio 44100:2", 1,
       "the module says: Audio Data Not Supported."},
      {"--type mov --output " + Quote(Path("b.mov")) + " --set format=nothing", 2,
       "'nothing' is not offered for format"},
      {"--type xyz --output " + Quote(Path("c.xyz")), 2, "has no entry GPMain_QORAEExportXYZ"},
      // A setting the dialog disables for the format or size: the matrix of
      // an RGB movie, the SD matrix of an HD movie, the SMPTE-range
      // assumption of a sequence.
      {"--type mov --output " + Quote(Path("d.mov")) + " --set sd-matrix='709 CGR'", 2,
       "sd-matrix does nothing for the format and size chosen (the dialog disables it)"},
      {"--type mov --output " + Quote(Path("d.mov")) + " --size 1280x720 --set format=9 --set sd-matrix='709 CGR'", 2,
       "sd-matrix does nothing for the format and size chosen (the dialog disables it)"},
      {"--type dpx --output " + Quote(Path("e_[##].dpx")) + " --set smpte-rgb=on --set format=8", 2,
       "smpte-rgb does nothing for the format and size chosen (the dialog disables it)"},
      // clang-format on
  };
  for (const Case& c : cases) {
    const ToolRun r = Host(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("a.mov")));
  EXPECT_FALSE(std::filesystem::exists(Path("d.mov")));
  // Given before the format that enables it, a setting still takes.
  const ToolRun r = Host("--type mov --output " + Quote(Path("f.mov")) +
                         " --size 64x48 --length 2 --set sd-matrix='709 CGR' --set format=9");
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
