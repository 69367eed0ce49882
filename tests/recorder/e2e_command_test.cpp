// qor-host capture as a user runs it, for both recorder modules: what it
// writes (judged by ffprobe and ImageMagick), what it reports, and that it
// never replaces a clip's files without being told.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "cardsim/cardsim_hooks.h"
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
    return RunTool(Quote(QOR_HOST_PROGRAM) + " capture --stepped --module " + GetParam().module +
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

class QorHostCaptureRun : public ToolTest {
 protected:
  ToolRun Capture(const std::string& options) const {
    return RunTool(Quote(QOR_HOST_PROGRAM) + " capture --stepped --output " +
                   Quote((dir_ / "out").string()) + " " + options);
  }
  // The folder small disks of a test are mounted on, in a mount namespace
  // of their own (root, or a user allowed one); empty when none can be.
  fs::path SmallDiskFolder() const {
    const fs::path disk = dir_ / "disk";
    fs::create_directories(disk);
    if (RunTool("unshare -rm sh -c 'mount -t tmpfs -o size=1m tmpfs " + Quote(disk.string()) + "'")
            .status != 0)
      return {};
    return disk;
  }
  // A build of each kind with the options of its disk tests.
  struct Build {
    const char* module;
    const char* options;
  };
  static constexpr Build kBuilds[] = {{"mov", "--video-format 2vuy"}, {"seq", "--type DPX"}};
};

// The software card's signal starts at 01:00:00:00 at every rate (frame
// pairs at 50 and 59.94, the slower 720p pictures on their faster signal),
// drop-frame at 29.97 and 59.94, and the recorder tells the host so as the
// capture starts, in both builds: qor-host says it, and the movie's time
// code says it to ffprobe, which writes drop-frame time code with a
// semicolon before the frames.
TEST_F(QorHostCaptureRun, TellsTheTimeCodeOfTheFirstFrameAtEveryRate) {
  SKIP_WITHOUT_TOOL("ffprobe");
  struct Case {
    const char* format;
    const char* told;   // by qor-host, as the recorder tells it
    const char* probe;  // by ffprobe, of the movie
    bool sequence;      // the sequence build too
  };
  const Case cases[] = {
      {"720x486 @ 29.97i", "01;00;00;00", "01:00:00;00", true},
      {"720x576 @ 25.00i", "01:00:00:00", "01:00:00:00", false},
      {"1920x1080 @ 23.976sF", "01:00:00:00", "01:00:00:00", false},
      {"1920x1080 @ 30.00i", "01:00:00:00", "01:00:00:00", false},
      {"1920x1080 @ 59.94p", "01;00;00;00", "01:00:00;00", false},
      {"1280x720 @ 59.94p", "01;00;00;00", "01:00:00;00", true},
      {"1280x720 @ 50.00p", "01:00:00:00", "01:00:00:00", false},
      {"1280x720 @ 23.976p", "01:00:00:00", "01:00:00:00", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string name = "tc" + std::to_string(n++);
    const std::string options = " --frames 2 --format '" + std::string(c.format) + "'";
    const ToolRun run = Capture("--name " + name + options);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Time code of the first frame: " + std::string(c.told) + "\n"),
              std::string::npos)
        << run.out;
    const ToolRun probe = RunTool("ffprobe -v error -select_streams v:0 -show_entries "
                                  "stream_tags=timecode -of default=nw=1:nk=1 " +
                                  Quote((dir_ / "out" / (name + ".mov")).string()));
    EXPECT_EQ(probe.out, std::string(c.probe) + "\n");
    if (!c.sequence) continue;
    const ToolRun sequence =
        Capture("--module seq --type TIFF --no-audio --name s" + name + options);
    ASSERT_EQ(sequence.status, 0) << sequence.out;
    EXPECT_NE(sequence.out.find("Time code of the first frame: " + std::string(c.told) + "\n"),
              std::string::npos)
        << sequence.out;
  }
}

// 1280x720 below 50 frames a second travels on a 50, 59.94 or 60 frame
// signal that shows each picture on two or three frames: the clip holds
// each picture once, as many as asked for, at its own rate, the first the
// one the capture began on, with the sound of the frames it spans.
TEST_F(QorHostCaptureRun, SlowerThan50Rates720pCaptureEveryPictureOnce) {
  SKIP_WITHOUT_TOOL("ffprobe");
  SKIP_WITHOUT_TOOL("ffmpeg");
  struct Case {
    const char* format;
    const char* rate;  // ffprobe's
    double cardFrame;  // seconds of one frame of the signal
  };
  const Case cases[] = {{"1280x720 @ 23.976p", "24000/1001", 1001.0 / 60000},
                        {"1280x720 @ 24.00p", "24/1", 1.0 / 60},
                        {"1280x720 @ 25.00p", "25/1", 1.0 / 50},
                        {"1280x720 @ 29.97p", "30000/1001", 1001.0 / 60000},
                        {"1280x720 @ 30.00p", "30/1", 1.0 / 60}};
  constexpr int kFrames = 5;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string name = "slow" + std::to_string(n++);
    const ToolRun run = Capture("--name " + name + " --frames " + std::to_string(kFrames) +
                                " --video-format 2vuy --format '" + c.format + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string movie = (dir_ / "out" / (name + ".mov")).string();
    ASSERT_TRUE(fs::exists(movie)) << run.out;
    const int frames = std::string(c.format).find("23.976") != std::string::npos ||
                               std::string(c.format).find("24.00") != std::string::npos
                           ? kFrames + 1  // the host's 24-frame time base asks one more
                           : kFrames;
    EXPECT_NE(run.out.find("Captured " + std::to_string(frames) + " frames"), std::string::npos)
        << run.out;
    const ToolRun probe =
        RunTool("ffprobe -v error -count_frames -show_entries "
                "stream=codec_type,nb_read_frames,r_frame_rate,duration -of default " +
                Quote(movie));
    EXPECT_EQ(StreamValue(probe.out, 0, "nb_read_frames"), std::to_string(frames)) << probe.out;
    EXPECT_EQ(StreamValue(probe.out, 0, "r_frame_rate"), c.rate) << probe.out;
    const double video = std::atof(StreamValue(probe.out, 0, "duration").c_str());
    const double sound = std::atof(StreamValue(probe.out, 1, "duration").c_str());
    EXPECT_NEAR(sound, video, c.cardFrame) << probe.out;
    // Picture k is the signal's picture k, each once.
    const std::string raw =
        RunTool("ffmpeg -v error -i " + Quote(movie) + " -f rawvideo -pix_fmt uyvy422 -", false)
            .out;
    const size_t frameBytes = 1280 * 720 * 2;
    ASSERT_EQ(raw.size(), frames * frameBytes);
    for (int k = 0; k < frames; ++k) {
      for (size_t at : {size_t(0), size_t(5), frameBytes - 4}) {
        const uint32_t word = cardsim::InputPatternWord(uint64_t(k), uint32_t(at / 4));
        EXPECT_EQ(uint8_t(raw[k * frameBytes + at]), uint8_t(word >> (8 * (at % 4))))
            << "picture " << k << " byte " << at;
      }
    }
  }
}

// The clip's files are known before anything is captured: an older take of
// the clip refuses the capture before it begins, naming what --overwrite
// would replace, and --overwrite replaces it whole, once the new one is
// complete: a shorter take without sound leaves no frame and no sound of
// the older. A frame no side-car declares is no take's: it refuses only a
// take that would write its name, and stays otherwise.
TEST_F(QorHostCaptureRun, AClipIsRefusedBeforeTheCaptureOrReplacedWhole) {
  SKIP_WITHOUT_TOOL("identify");
  const fs::path out = dir_ / "out";
  ASSERT_EQ(Capture("--module seq --name take --frames 8 --quiet").status, 0);
  std::vector<std::string> older;
  for (const auto& e : fs::directory_iterator(out)) older.push_back(e.path().filename().string());
  std::sort(older.begin(), older.end());
  EXPECT_EQ(older, (std::vector<std::string>{
                       "take.qor", "take.wav", "take_000000.dpx", "take_000000.qor",
                       "take_000001.dpx", "take_000002.dpx", "take_000003.dpx", "take_000004.dpx",
                       "take_000005.dpx", "take_000006.dpx", "take_000007.dpx"}));
  const ToolRun whole = Capture("--module seq --name take --frames 2");
  EXPECT_EQ(whole.status, 1);
  EXPECT_NE(whole.out.find((out / "take_000000.dpx").string() +
                           " exists; --overwrite replaces it and 10 more files of the take "
                           "(take.qor, take.wav, take_000001.dpx, take_000002.dpx, ...)"),
            std::string::npos)
      << whole.out;
  EXPECT_EQ(whole.out.find("capturing"), std::string::npos) << whole.out;

  // Frames left without their side-cars are no take's.
  for (const std::string& name : older)
    if (name != "take_000002.dpx" && name != "take_000007.dpx") fs::remove(out / name);
  const std::string kept = ReadText("out/take_000007.dpx");
  const ToolRun refused = Capture("--module seq --name take --frames 4");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(
      refused.out.find((out / "take_000002.dpx").string() + " exists; --overwrite replaces it\n"),
      std::string::npos)
      << refused.out;
  EXPECT_EQ(refused.out.find("capturing"), std::string::npos) << refused.out;
  fs::remove(out / "take_000002.dpx");
  ASSERT_EQ(Capture("--module seq --name take --frames 4 --quiet").status, 0);
  ASSERT_EQ(Capture("--module seq --name take --frames 2 --overwrite --quiet").status, 0);
  EXPECT_EQ(ReadText("out/take_000007.dpx"), kept);
  // A movie of the clip's name is the clip's, for the other build.
  fs::remove_all(out);
  fs::create_directories(out);
  std::ofstream(out / "take.mov") << "a movie";
  EXPECT_NE(Capture("--module seq --name take --frames 4")
                .out.find((out / "take.mov").string() + " exists; --overwrite replaces it\n"),
            std::string::npos);

  ASSERT_EQ(Capture("--module seq --name take --frames 8 --overwrite --quiet").status, 0);
  const ToolRun shorter = Capture("--module seq --name take --frames 3 --no-audio --overwrite");
  ASSERT_EQ(shorter.status, 0) << shorter.out;
  std::vector<std::string> now;
  for (const auto& e : fs::directory_iterator(out)) now.push_back(e.path().filename().string());
  std::sort(now.begin(), now.end());
  EXPECT_EQ(now, (std::vector<std::string>{"take.qor", "take_000000.dpx", "take_000000.qor",
                                           "take_000001.dpx", "take_000002.dpx"}));
  const ToolRun identify = RunTool("identify " + Quote((out / "take_000002.dpx").string()));
  EXPECT_EQ(identify.status, 0) << identify.out;
}

// A capture killed on its way leaves nothing for the user to find: neither
// the hidden folder it wrote into nor the folders it made for its output.
TEST_F(QorHostCaptureRun, AKilledCaptureLeavesNothingBehind) {
  const fs::path made = dir_ / "made";
  const std::string folder = Quote((made / "out").string());
  const ToolRun run = RunTool(
      Quote(QOR_HOST_PROGRAM) + " capture --quiet --frames 100000 --output " + folder +
      " & pid=$!; "
      // Until the capture writes into its stage (a bounded wait).
      "for i in $(seq 600); do ls -A " + folder + " 2>/dev/null | grep -q . && "
      "[ -n \"$(ls -A " + folder + "/.qor-host-* 2>/dev/null)\" ] && break; sleep 0.05; done; "
      "kill -9 $pid; wait $pid; echo killed $?; "
      // The watcher's clean-up, also bounded.
      "for i in $(seq 600); do [ -e " + Quote(made.string()) + " ] || break; sleep 0.05; done; "
      "ls -A " + Quote(dir_.string()));
  EXPECT_NE(run.out.find("killed 137"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(made)) << run.out;
}

// The options of the recorder's dialog, chosen and listed as they stand
// with the choices given: a type's own video and audio formats, tracks and
// the time-code input; a choice of the other build said plainly.
TEST_F(QorHostCaptureRun, ListsTheChoicesAsTheOptionsGivenLeaveThem) {
  const ToolRun tiff = Capture("--module seq --list-options --type TIFF --audio-tracks 2 "
                               "--timecode-input 'VITC #1' --format '1280x720 @ 59.94p'");
  ASSERT_EQ(tiff.status, 0) << tiff.out;
  EXPECT_NE(tiff.out.find("  * 1280x720 @ 59.94p\n"), std::string::npos) << tiff.out;
  EXPECT_NE(tiff.out.find("--type:\n    DPX Sequence\n"), std::string::npos) << tiff.out;
  EXPECT_NE(tiff.out.find("  * TIFF Sequence\n"), std::string::npos) << tiff.out;
  EXPECT_NE(tiff.out.find("--video-format:\n  * 8-bit RGB 4:4:4(LE) - B2T\n"), std::string::npos)
      << tiff.out;
  // TIFF's own sound format, and no 16-bit TIFF at 720 lines.
  EXPECT_NE(tiff.out.find("--audio-format:\n  * 48kHz 16-bit PCM Mono\n"), std::string::npos)
      << tiff.out;
  EXPECT_EQ(tiff.out.find("16-bit RGB"), std::string::npos) << tiff.out;
  EXPECT_NE(tiff.out.find("--audio-tracks:\n    1\n  * 2\n"), std::string::npos) << tiff.out;
  EXPECT_NE(tiff.out.find("--timecode-input:\n"), std::string::npos) << tiff.out;
  EXPECT_NE(tiff.out.find("  * Embedded  VITC #1 (RP188)\n"), std::string::npos) << tiff.out;
  // Formats the software card's input cannot carry say so.
  EXPECT_NE(tiff.out.find("2048x1080 @ 24.00p  (cannot be captured here: "), std::string::npos)
      << tiff.out;

  const ToolRun movie = Capture("--type DPX --name x");
  EXPECT_EQ(movie.status, 2);
  EXPECT_NE(movie.out.find("--type chooses the file type of the sequence build (--module seq)"),
            std::string::npos)
      << movie.out;
  EXPECT_FALSE(fs::exists(dir_ / "out"));
}

// A disk that fills up (a file system of the test's own, in a mount
// namespace of its own: root, or a user allowed one; skipped otherwise):
// the recorder keeps 500 MiB free, so on a disk of 560 MiB the capture ends
// part-way. qor-host says the disk is full and keeps what was captured, the
// movie finished and readable with every frame it reports, the sequence's
// frames with their sound and side-car.
TEST_F(QorHostCaptureRun, AFullDiskEndsTheCaptureAndKeepsWhatItTook) {
  SKIP_WITHOUT_TOOL("ffprobe");
  SKIP_WITHOUT_TOOL("soxi");
  const fs::path disk = SmallDiskFolder();
  if (disk.empty()) GTEST_SKIP() << "no small file system can be mounted here";
  for (const Build& c : kBuilds) {
    SCOPED_TRACE(c.module);
    const fs::path out = disk / "out";
    const std::string capture = Quote(QOR_HOST_PROGRAM) + " capture --stepped --module " +
                                c.module + " --output " + Quote(out.string()) +
                                " --name full --frames 400 " + c.options;
    std::string check;
    if (std::string(c.module) == "mov") {
      check = "ffprobe -v error -count_frames -show_entries stream=nb_read_frames,duration -of "
              "default " + Quote((out / "full.mov").string());
    } else {
      check = "ls " + Quote(out.string()) + " | grep -c '^full_[0-9]*\\.dpx$'; soxi -D " +
              Quote((out / "full.wav").string()) + "; ls " + Quote(out.string()) +
              " | grep -c '^full\\.qor$'";
    }
    const std::string script = "mount -t tmpfs -o size=560m tmpfs " + Quote(disk.string()) +
                               " && { " + capture + "; echo status $?; " + check + "; }";
    const ToolRun r = RunTool("unshare -rm sh -c " + Quote(script));
    EXPECT_NE(r.out.find("status 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("qor-host: the disk is full: the capture ended early\n  The disk is full: "),
              std::string::npos)
        << r.out;
    const size_t at = r.out.find("Captured ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const int frames = std::atoi(r.out.c_str() + at + 9);
    EXPECT_GT(frames, 10) << r.out;
    EXPECT_LT(frames, 400) << r.out;
    EXPECT_NE(r.out.find(" of 400 frames"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("The clip keeps the " + std::to_string(frames) + " frames captured before."),
              std::string::npos)
        << r.out;
    // The recorder's words name no other number of frames than those kept.
    const size_t words = r.out.find("  The disk is full");
    ASSERT_NE(words, std::string::npos) << r.out;
    const std::string said = r.out.substr(words, r.out.find('\n', words) - words);
    for (size_t at = said.find(" frame"); at != std::string::npos;
         at = said.find(" frame", at + 1)) {
      size_t digits = at;
      while (digits > 0 && std::isdigit(static_cast<unsigned char>(said[digits - 1]))) --digits;
      if (digits < at) {
        EXPECT_EQ(std::atoi(said.c_str() + digits), frames) << said;
      }
    }
    if (std::string(c.module) == "mov") {
      EXPECT_NE(r.out.find("nb_read_frames=" + std::to_string(frames) + "\n"), std::string::npos)
          << r.out;
    } else {
      // After the status: the frame files, the sound's seconds, the side-car.
      const std::string counts = r.out.substr(r.out.find("status 1\n") + 9);
      EXPECT_EQ(std::atoi(counts.c_str()), frames) << counts;
      const double seconds = std::atof(counts.substr(counts.find('\n') + 1).c_str());
      EXPECT_NEAR(seconds, frames * 1001.0 / 30000, 1001.0 / 30000) << counts;
      EXPECT_NE(counts.find("\n1\n"), std::string::npos) << counts;  // the side-car
    }
  }
}

// A disk another program filled before the first frame could be written:
// an --overwrite that keeps nothing of its new take leaves the older take
// whole, byte for byte, and qor-host passes on the recorder's own words.
TEST_F(QorHostCaptureRun, AnOverwriteThatKeepsNothingLeavesTheOlderTakeWhole) {
  const fs::path disk = SmallDiskFolder();
  if (disk.empty()) GTEST_SKIP() << "no small file system can be mounted here";
  for (const Build& c : kBuilds) {
    SCOPED_TRACE(c.module);
    const fs::path out = disk / "out";
    const std::string sums = Quote((dir_ / (std::string(c.module) + ".sums")).string());
    const std::string capture = Quote(QOR_HOST_PROGRAM) + " capture --module " + c.module +
                                " --output " + Quote(out.string()) + " --name take " + c.options;
    // The older take (the recorder's own reserve ends it early on so small
    // a disk), its files' sums, then another program's file that leaves
    // less room than one frame takes.
    const std::string script =
        "mount -t tmpfs -o size=24m tmpfs " + Quote(disk.string()) + " && { " + capture +
        " --frames 4 --quiet; md5sum " + Quote(out.string()) + "/* > " + sums +
        " && dd if=/dev/zero of=" + Quote((disk / "filler").string()) +
        " bs=64k count=$(( ($(df --output=avail -k " + Quote(disk.string()) +
        " | tail -1) - 640) / 64 )) 2>/dev/null; " + capture +
        " --frames 100 --overwrite; echo status $?; md5sum -c --quiet " + sums +
        " && echo older take whole; echo $(ls -A " + Quote(out.string()) +
        " | wc -l) files of $(wc -l < " + sums + "); }";
    const ToolRun r = RunTool("unshare -rm sh -c " + Quote(script));
    EXPECT_NE(r.out.find("status 1\n"), std::string::npos) << r.out;
    EXPECT_NE(
        r.out.find("qor-host: the disk is full: the capture kept nothing, and " + out.string() +
                   " is as it was\n  The disk is full. Cannot write " + out.string() + "/take"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Nothing was kept."), std::string::npos) << r.out;
    // Every older file is there, as it was, and nothing else.
    EXPECT_NE(r.out.find("older take whole\n"), std::string::npos) << r.out;
    int now = -1, older = -2;
    const size_t count = r.out.rfind("\n", r.out.find(" files of "));
    ASSERT_NE(count, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + count, "%d files of %d", &now, &older), 2) << r.out;
    EXPECT_EQ(now, older) << r.out;
    EXPECT_GT(now, 0) << r.out;
  }
}

// A clip name is a name: every file of the take carries it whole, whatever
// dots, leading dot or backslash it holds, and a precious file of the name
// a reading of it as a path or an extension would give stays as it was,
// even with --overwrite. A name the recorder's capture parameters or the
// disk cannot hold is refused before anything is captured, with its
// reason, and leaves no folder behind.
TEST_F(QorHostCaptureRun, AClipNameIsTheWholeNameOfEveryFileOfTheTake) {
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  struct Named {
    std::string name;
    std::string precious;  // the name a wrong reading gives
  };
  const Named names[] = {{"take.1", "take.mov"}, {".x", "Untitled Clip 01.mov"}, {"a\\b", "b.mov"}};
  std::set<std::string> expected;
  for (const Named& n : names) {
    SCOPED_TRACE(n.name);
    std::ofstream(out / n.precious) << "precious " << n.name;
    expected.insert(n.precious);
    const ToolRun run = Capture("--name " + Quote(n.name) + " --frames 2 --overwrite --quiet");
    EXPECT_EQ(run.status, 0) << run.out;
    expected.insert(n.name + ".mov");
    EXPECT_TRUE(fs::exists(out / (n.name + ".mov"))) << run.out;
    std::ifstream in(out / n.precious);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious " + n.name);
  }
  std::set<std::string> found;
  for (const auto& e : fs::directory_iterator(out)) found.insert(e.path().filename().string());
  EXPECT_EQ(found, expected);
  // The movie build drops question marks from a clip's path: a name with
  // one is refused.
  const ToolRun question = Capture("--name 'a?b' --frames 2");
  EXPECT_EQ(question.status, 2);
  EXPECT_NE(question.out.find("--name cannot hold '?'"), std::string::npos) << question.out;

  struct TooLong {
    std::string name;
    const char* module;
    const char* reason;
  };
  std::string wide;  // 85 three-byte characters: a movie name of 259 bytes
  for (int i = 0; i < 85; ++i) wide += "\u65e5";
  const TooLong tooLong[] = {
      {std::string(251, 'n'), "mov", "the clip's path is too long for the recorder"},
      {std::string(251, 'n'), "seq", "the clip's path is too long for the recorder"},
      {wide, "mov", "the name is too long for the file system"},
      {wide, "seq", "the name is too long for the file system"},
  };
  const fs::path made = dir_ / "made";
  for (const TooLong& t : tooLong) {
    SCOPED_TRACE(std::string(t.module) + " " + std::to_string(t.name.size()));
    const ToolRun run =
        RunTool(Quote(QOR_HOST_PROGRAM) + " capture --module " + t.module + " --output " +
                Quote((made / "out").string()) + " --name " + Quote(t.name) + " --frames 30");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find(t.reason), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Captured"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(made)) << run.out;
  }
}

// The take is every file it writes: each sound track of a sequence is one
// of its names. A take that replaces one of more tracks (or a movie that
// replaces a sequence) leaves none of the older tracks behind.
TEST_F(QorHostCaptureRun, EverySoundTrackOfATakeIsPartOfIt) {
  const fs::path out = dir_ / "out";
  auto names = [&] {
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator(out)) found.insert(e.path().filename().string());
    return found;
  };
  ASSERT_EQ(Capture("--module seq --name c --frames 2 --audio-tracks 3 --quiet").status, 0);
  EXPECT_EQ(names(), (std::set<std::string>{"c.qor", "c.wav", "c_A2.wav", "c_A3.wav",
                                            "c_000000.dpx", "c_000001.dpx", "c_000000.qor"}));
  ASSERT_EQ(Capture("--module seq --name c --frames 2 --overwrite --quiet").status, 0);
  EXPECT_EQ(names(), (std::set<std::string>{"c.qor", "c.wav", "c_000000.dpx", "c_000001.dpx",
                                            "c_000000.qor"}));
  ASSERT_EQ(Capture("--module seq --name c --frames 2 --audio-tracks 3 --overwrite --quiet").status,
            0);
  ASSERT_EQ(Capture("--name c --frames 2 --overwrite --quiet").status, 0);
  EXPECT_EQ(names(), std::set<std::string>{"c.mov"});

  // A track no take declares is no take's: it refuses only a take that
  // would write it, and stays otherwise.
  std::ofstream(out / "d_A2.wav") << "a track of no take";
  const ToolRun refused = Capture("--module seq --name d --frames 90 --audio-tracks 2");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find((out / "d_A2.wav").string() + " exists; --overwrite replaces it"),
            std::string::npos)
      << refused.out;
  EXPECT_EQ(refused.out.find("capturing"), std::string::npos) << refused.out;
  EXPECT_EQ(names(), (std::set<std::string>{"c.mov", "d_A2.wav"}));
  ASSERT_EQ(Capture("--module seq --name d --frames 2 --overwrite --quiet").status, 0);
  EXPECT_EQ(ReadText("out/d_A2.wav"), "a track of no take");
}

TEST(QorHostCapture, RefusesBadUsageBeforeLoadingAnything) {
  const std::string host = Quote(QOR_HOST_PROGRAM);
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
