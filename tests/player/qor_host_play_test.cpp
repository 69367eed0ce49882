// qor-host play end to end: the built player module loaded by the stand-in
// host, sequences and clips played to the software card on its stepped
// clock, and what the card put out judged against what the exporter wrote
// of the same sequence: each dumped picture by ImageMagick against its
// frame, the sound by sox sample by sample, and the report's figures
// against the card's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "not_a_file.h"
#include "tool_runner.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;

// The figures of the report line, by name ("shown 12, cadence repeats 0,
// ...").
long Figure(const std::string& report, const std::string& name) {
  const size_t at = report.find(" " + name + " ");
  if (at == std::string::npos) return -1;
  return std::atol(report.c_str() + at + name.size() + 2);
}

class QorHostPlay : public ToolTest {
 protected:
  ToolRun Host(const std::string& args) { return RunTool(Quote(QOR_HOST_PROGRAM) + " " + args); }
  ToolRun Play(const std::string& args) {
    return Host("play --module " + Quote(QOR_PLAYER_MODULE) + " " + args);
  }
  std::string In(const std::string& folder, const std::string& name) const {
    return Quote((dir_ / folder / name).string());
  }
  std::string Frame(const char* pattern, long n) const {
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
  }
  // ImageMagick's peak signal-to-noise ratio of two pictures, in dB
  // (infinite for equal ones); NaN when it cannot compare them.
  double Psnr(const std::string& a, const std::string& b) {
    const ToolRun r = RunTool("compare -metric PSNR " + a + " " + b + " null:");
    if (r.out.rfind("inf", 0) == 0) return std::numeric_limits<double>::infinity();
    char* end = nullptr;
    const double v = std::strtod(r.out.c_str(), &end);
    return end == r.out.c_str() ? std::nan("") : v;
  }
  // The first `channels` channels of a WAV file as 32-bit samples, read
  // by sox.
  std::vector<int32_t> Samples(const std::string& wav, int channels) {
    const std::string raw = (dir_ / ("samples" + std::to_string(serial_++) + ".raw")).string();
    std::string remix = " remix";
    for (int c = 1; c <= channels; ++c) remix += " " + std::to_string(c);
    const ToolRun r = RunTool("sox -D " + wav + " -t raw -e signed -b 32 " + Quote(raw) + remix);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string bytes = ReadText(fs::path(raw).filename().string());
    std::vector<int32_t> out(bytes.size() / 4);
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
  }

  int serial_ = 0;
};

// Each sequence exported as TIFF frames with its sound, then played: the
// card shows every frame in its turn (once a vertical, or three and two
// verticals in turn for a 23.976 sequence on a 59.94 card), nothing late,
// and its sound is the sequence's sound sample by sample.
TEST_F(QorHostPlay, TheCardShowsEveryFrameInItsCadenceWithTheSequencesSound) {
  SKIP_WITHOUT_TOOL("compare");
  SKIP_WITHOUT_TOOL("sox");
  struct Case {
    const char* name;
    const char* size;
    const char* rate;
    const char* fields;
    long frames;
    long num, den;  // verticals per frame
  };
  const Case cases[] = {
      {"1080i29.97", "1920x1080", "29.97", "upper", 6, 1, 1},
      {"1080p59.94", "1920x1080", "59.94", "progressive", 6, 1, 1},
      {"720p23.976", "1280x720", "23.976", "progressive", 4, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sequence = std::string("--size ") + c.size + " --rate " + c.rate +
                                 " --length " + std::to_string(c.frames);
    fs::create_directories(dir_ / c.name / "export");
    fs::create_directories(dir_ / c.name / "card");
    const ToolRun exported =
        Host("export --type tif --quiet --output " +
             In(std::string(c.name) + "/export", "f0000.tif") + " " + sequence);
    ASSERT_EQ(exported.status, 0) << exported.out;
    const ToolRun played = Play(sequence + " --fields " + c.fields + " --stepped --dump " +
                                Quote((dir_ / c.name / "card").string()));
    ASSERT_EQ(played.status, 0) << played.out;

    const long verticals = c.frames * c.num / c.den + (c.frames * c.num % c.den ? 1 : 0);
    EXPECT_EQ(Figure(played.out, "shown"), c.frames) << played.out;
    EXPECT_NE(played.out.find(": " + std::to_string(verticals) + " verticals"), std::string::npos)
        << played.out;
    EXPECT_EQ(Figure(played.out, "repeats"), verticals - c.frames) << played.out;
    for (const char* late : {"repeated", "dropped", "bandwidth", "underruns"})
      EXPECT_EQ(Figure(played.out, late), 0) << late << ": " << played.out;

    // Vertical v shows frame v * den / num of the sequence: the first
    // vertical of each frame is judged against the exported frame, the
    // cadence's others are that same picture again.
    const std::string card = std::string(c.name) + "/card";
    const std::string exports = std::string(c.name) + "/export";
    EXPECT_FALSE(fs::exists(dir_ / card / Frame("card%06ld.png", verticals)));
    for (long v = 0; v < verticals; ++v) {
      const long frame = v * c.den / c.num;
      const std::string shown = Frame("card%06ld.png", v);
      if (v > 0 && (v - 1) * c.den / c.num == frame) {
        EXPECT_EQ(ReadText(card + "/" + shown),
                  ReadText(card + "/" + Frame("card%06ld.png", v - 1)))
            << "vertical " << v;
        continue;
      }
      const double psnr = Psnr(In(card, shown), In(exports, Frame("f%04ld.tif", frame)));
      EXPECT_GT(psnr, 40.0) << "vertical " << v << " against frame " << frame;
    }
    // The monitor keeps the last frame shown.
    const std::string small = In(exports, "last.png");
    ASSERT_TRUE(Run("convert " + In(exports, Frame("f%04ld.tif", c.frames - 1)) +
                    " -resize 480x270! " + small));
    EXPECT_GT(Psnr(In(card, "monitor.png"), small), 30.0);

    // The card's eight channels carry the sequence's two and silence; the
    // exporter's 16 bits are a few steps of the card's 24 apart.
    const std::vector<int32_t> want = Samples(In(exports, "f.wav"), 2);
    const std::vector<int32_t> got = Samples(In(card, "card.wav"), 8);
    ASSERT_EQ(got.size(), want.size() * 4);
    int64_t worst = 0, silent = 0;
    for (size_t i = 0; i < want.size() / 2; ++i) {
      for (size_t ch = 0; ch < 2; ++ch)
        worst = std::max(worst, std::abs(int64_t(got[8 * i + ch]) - int64_t(want[2 * i + ch])));
      for (size_t ch = 2; ch < 8; ++ch)
        silent = std::max(silent, std::abs(int64_t(got[8 * i + ch])));
    }
    EXPECT_LE(worst, 2 * 65536);
    EXPECT_EQ(silent, 0);
  }
}

// A 720p59.94 sequence of a few frames: each frame is one vertical of the
// card, and a clip exported from it is the sequence's own pictures.
std::string Sequence720p(long frames) {
  return "--size 1280x720 --rate 59.94 --length " + std::to_string(frames);
}

struct ClipCase {
  const char* name;
  const char* type;    // the exporter's file type
  const char* params;  // the exporter's settings
  const char* first;   // the clip's file as the exporter names it
  double minimumPsnr;
};
void PrintTo(const ClipCase& c, std::ostream* out) { *out << c.name; }

// Plays the sequence with one clip over `stretch` frames of it, dumping the
// card's frames into `card`; the card frame of vertical v is the exported
// TIFF frame v of the same sequence, judged by decoded pixels.
class QorHostPlayClip : public QorHostPlay {
 protected:
  ToolRun PlayClip(const std::string& clip, long frames, long stretch, const std::string& card) {
    fs::create_directories(dir_ / card);
    return Play(Sequence720p(frames) + " --fields progressive --stepped --clip " + clip +
                " --clip-length " + std::to_string(stretch) + " --dump " +
                Quote((dir_ / card).string()));
  }
  // The sequence's frames as the exporter writes them in TIFF: what the
  // card must show.
  void ExportReference(long frames) {
    fs::create_directories(dir_ / "ref");
    const ToolRun exported = Host("export --type tif --quiet --output " + In("ref", "f0000.tif") +
                                  " " + Sequence720p(frames));
    ASSERT_EQ(exported.status, 0) << exported.out;
  }
  // The clip `c` of the sequence `sequence` exported into `folder`.
  void ExportClip(const ClipCase& c, const std::string& folder, const std::string& sequence) {
    fs::create_directories(dir_ / folder);
    const ToolRun exported = Host(std::string("export --quiet --type ") + c.type + " " + c.params +
                                  " --output " + In(folder, c.first) + " " + sequence);
    ASSERT_EQ(exported.status, 0) << exported.out;
  }
  void ExpectCardShowsReference(const std::string& card, long frames, double minimumPsnr) {
    EXPECT_FALSE(fs::exists(dir_ / card / Frame("card%06ld.png", frames)));
    for (long f = 0; f < frames; ++f) {
      const double psnr =
          Psnr(In(card, Frame("card%06ld.png", f)), In("ref", Frame("f%04ld.tif", f)));
      EXPECT_GT(psnr, minimumPsnr) << card << " frame " << f;
    }
  }
};

class QorHostPlayClipTypes : public QorHostPlayClip,
                             public ::testing::WithParamInterface<ClipCase> {};

// Every kind of clip the player reads itself reaches the card as the
// sequence it was exported from, whatever order its file keeps its rows
// in (DPX and Cineon bottom row first by default): each card frame against
// the exporter's TIFF frame of the same time. The movie's Y'CbCr is written
// with the matrix the card shows HD pictures in.
TEST_P(QorHostPlayClipTypes, ReachTheCardAsTheFramesTheyWereExportedFrom) {
  SKIP_WITHOUT_TOOL("compare");
  const ClipCase& c = GetParam();
  constexpr long kFrames = 4;
  ExportReference(kFrames);
  ExportClip(c, "clip", Sequence720p(kFrames));
  const ToolRun played = PlayClip(In("clip", c.first), kFrames, kFrames, "card");
  ASSERT_EQ(played.status, 0) << played.out;
  EXPECT_EQ(Figure(played.out, "shown"), kFrames) << played.out;
  for (const char* late : {"repeated", "dropped", "bandwidth", "underruns"})
    EXPECT_EQ(Figure(played.out, late), 0) << late << ": " << played.out;
  ExpectCardShowsReference("card", kFrames, c.minimumPsnr);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, QorHostPlayClipTypes,
    ::testing::Values(
        ClipCase{"Tiff", "tif", "", "f0000.tif", 40.0},
        ClipCase{"DpxBottomToTop", "dpx", "--param QORBottomToTop=1", "f0000.dpx", 40.0},
        ClipCase{"DpxTopToBottom", "dpx", "--param QORBottomToTop=0", "f0000.dpx", 40.0},
        ClipCase{"Cineon", "cin", "", "f0000.cin", 40.0},
        ClipCase{"Movie", "mov", "--param ADBEVideoCodec=2vuy --param QORHdMatrixId=3", "f.mov",
                 40.0}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

// Frames in the middle of a clip of each kind the player reads itself
// that its reader cannot give, one of each breakage (cut short, empty, a
// picture of another size, random bytes): the card shows the host's
// picture of each such time in its place, judged by pixels against the
// host's own frame as the clip's good frames are, and the play names each
// frame and its file with the reason.
class QorHostPlayBrokenFrames : public QorHostPlayClip,
                                public ::testing::WithParamInterface<ClipCase> {};

TEST_P(QorHostPlayBrokenFrames, ShowTheHostsPictureAndAreNamed) {
  SKIP_WITHOUT_TOOL("compare");
  const ClipCase& c = GetParam();
  constexpr long kFrames = 6;
  ExportReference(kFrames);
  ExportClip(c, "other", "--size 720x486 --rate 59.94 --length 1");
  ExportClip(c, "clip", Sequence720p(kFrames));

  const std::string noPicture = "it holds no whole picture of the clip's size and format";
  std::string random(100000, '\0');
  for (size_t i = 0; i < random.size(); ++i) random[i] = char((i * 2654435761u) >> 13);
  const std::string ext = fs::path(c.first).extension().string();
  auto frameFile = [&](long frame) { return "clip/" + Frame(("f%04ld" + ext).c_str(), frame); };
  struct Breakage {
    long frame;
    std::string bytes;  // what the frame's file holds
    std::string reason;
  };
  std::string cut = ReadText(frameFile(1));
  cut.resize(cut.size() / 2);
  const Breakage breakages[] = {
      {1, cut, noPicture},
      {2, "", "it is empty"},
      {3, ReadText("other/" + std::string(c.first)), noPicture},
      {4, random, noPicture},
  };
  for (const Breakage& b : breakages) {
    std::ofstream out(dir_ / frameFile(b.frame), std::ios::binary | std::ios::trunc);
    out << b.bytes;
  }

  const std::string first = (dir_ / "clip" / c.first).string();
  const ToolRun played = PlayClip(Quote(first), kFrames, kFrames, "card");
  ASSERT_EQ(played.status, 0) << played.out;
  EXPECT_EQ(Figure(played.out, "shown"), kFrames) << played.out;
  for (const Breakage& b : breakages) {
    SCOPED_TRACE(b.frame);
    EXPECT_NE(played.out.find("qor-host play: the player says: Frame " + std::to_string(b.frame) +
                              " of the clip " + first +
                              " could not be read; the host's picture of that time is shown "
                              "instead. Cannot read " +
                              (dir_ / frameFile(b.frame)).string() + ": " + b.reason + ".\n"),
              std::string::npos)
        << played.out;
  }
  ExpectCardShowsReference("card", kFrames, c.minimumPsnr);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, QorHostPlayBrokenFrames,
    ::testing::Values(ClipCase{"Tiff", "tif", "", "f0000.tif", 40.0},
                      ClipCase{"Dpx", "dpx", "", "f0000.dpx", 40.0},
                      ClipCase{"Cineon", "cin", "", "f0000.cin", 40.0},
                      ClipCase{"Tga", "tga", "", "f0000.tga", 40.0},
                      ClipCase{"Bmp", "bmp", "", "f0000.bmp", 40.0},
                      ClipCase{"Yuv", "yuv", "--param QORHdMatrixId=3", "f0000.yuv", 40.0}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

// A clip whose frames are mostly unreadable does not flood the host: each
// frame is named once a play however often it is built, the first ten of
// them, and then once that there are more.
TEST_F(QorHostPlayClip, ManyUnreadFramesAreNamedOnceEachTheFirstTenThenSummed) {
  constexpr long kFrames = 14;
  fs::create_directories(dir_ / "clip");
  const ToolRun exported = Host("export --quiet --type dpx --output " + In("clip", "f0000.dpx") +
                                " " + Sequence720p(kFrames));
  ASSERT_EQ(exported.status, 0) << exported.out;
  for (long f = 1; f <= 12; ++f) fs::resize_file(dir_ / "clip" / Frame("f%04ld.dpx", f), 0);
  const ToolRun played = PlayClip(In("clip", "f0000.dpx"), kFrames, kFrames, "card");
  ASSERT_EQ(played.status, 0) << played.out;
  auto count = [&](const std::string& text) {
    long n = 0;
    for (size_t at = played.out.find(text); at != std::string::npos;
         at = played.out.find(text, at + 1))
      ++n;
    return n;
  };
  for (long f = 1; f <= 12; ++f)
    EXPECT_EQ(count("says: Frame " + std::to_string(f) + " of the clip"), f <= 10 ? 1 : 0)
        << "frame " << f << ": " << played.out;
  EXPECT_EQ(count("says: More frames of clips could not be read; the host's pictures of their "
                  "times are shown instead.\n"),
            1)
      << played.out;
}

// A clip whose file tells no rate (a TIFF sequence without its side-car)
// plays at the rate the host gives it, here the sequence's 59.94, not at
// the rate the reader assumes for such files.
TEST_F(QorHostPlayClip, AClipWithoutItsSideCarPlaysAtTheSequencesRate) {
  SKIP_WITHOUT_TOOL("compare");
  constexpr long kFrames = 6;
  ExportReference(kFrames);
  fs::create_directories(dir_ / "clip");
  const ToolRun exported = Host("export --quiet --type tif --output " + In("clip", "f0000.tif") +
                                " " + Sequence720p(kFrames));
  ASSERT_EQ(exported.status, 0) << exported.out;
  ASSERT_TRUE(fs::remove(dir_ / "clip" / "f0000.qor"));
  const ToolRun played = PlayClip(In("clip", "f0000.tif"), kFrames, kFrames, "card");
  ASSERT_EQ(played.status, 0) << played.out;
  ExpectCardShowsReference("card", kFrames, 40.0);
}

// Past a clip's last frame its stretch of the play is the host's picture
// of the sequence, never the clip's first frame again; qor-host says that
// the stretch is longer than the clip.
TEST_F(QorHostPlayClip, AClipShorterThanItsStretchGivesWayToTheHostsPicture) {
  SKIP_WITHOUT_TOOL("compare");
  constexpr long kFrames = 6, kClipFrames = 3;
  ExportReference(kFrames);
  fs::create_directories(dir_ / "clip");
  const ToolRun exported = Host("export --quiet --type dpx --output " + In("clip", "f0000.dpx") +
                                " " + Sequence720p(kClipFrames));
  ASSERT_EQ(exported.status, 0) << exported.out;
  const ToolRun played = PlayClip(In("clip", "f0000.dpx"), kFrames, kFrames, "card");
  ASSERT_EQ(played.status, 0) << played.out;
  EXPECT_NE(
      played.out.find("holds 3 frames; its stretch of 6 frames shows the sequence after them"),
      std::string::npos)
      << played.out;
  EXPECT_EQ(Figure(played.out, "shown"), kFrames) << played.out;
  ExpectCardShowsReference("card", kFrames, 40.0);
}

// An interrupt (Ctrl-C, or a termination request) stops the play where it
// is: the card's frames so far are written as pictures with their sound,
// the figures so far reported, and the exit status says which signal
// stopped it.
TEST_F(QorHostPlay, AnInterruptedPlayReportsWhatWentOutSoFar) {
  struct Case {
    const char* signal;
    const char* exit;
  };
  for (const Case& c : {Case{"INT", "exit=130"}, Case{"TERM", "exit=143"}}) {
    SCOPED_TRACE(c.signal);
    const fs::path card = dir_ / (std::string("card-") + c.signal);
    fs::create_directories(card);
    // Interrupted once the card has taken a few frames: the play is under
    // way.
    const std::string third = Quote((card / "card000002.raw").string());
    const ToolRun r =
        RunTool(Quote(QOR_HOST_PROGRAM) + " play --module " + Quote(QOR_PLAYER_MODULE) + " " +
                Sequence720p(1200) + " --fields progressive --dump " + Quote(card.string()) +
                " & pid=$!; i=0; while [ $i -lt 600 ] && [ ! -e " + third +
                " ]; do sleep 0.05; i=$((i+1)); done; kill -" + c.signal +
                " $pid; wait $pid; echo exit=$?");
    EXPECT_NE(r.out.find(c.exit), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(interrupted)"), std::string::npos) << r.out;
    const long shown = Figure(r.out, "shown");
    EXPECT_GE(shown, 3) << r.out;
    EXPECT_LT(shown, 1200) << r.out;
    long pictures = 0, raw = 0;
    for (const auto& entry : fs::directory_iterator(card)) {
      pictures += entry.path().extension() == ".png" && entry.path().filename() != "monitor.png";
      raw += entry.path().extension() == ".raw";
    }
    EXPECT_EQ(raw, 0);
    EXPECT_GE(pictures, shown);
    EXPECT_TRUE(fs::exists(card / "card.wav"));
    EXPECT_TRUE(fs::exists(card / "monitor.png"));
  }
}

// While the card's frames are being written after an interrupt (which
// the play says it is doing), a second interrupt ends the program at
// once: none of the card's raw frames stays in the dump, nor a picture
// half written (each that stands decodes whole), and the exit status is
// the signal's.
TEST_F(QorHostPlay, ASecondInterruptLeavesNoUnfinishedDump) {
  SKIP_WITHOUT_TOOL("identify");
  struct Case {
    const char* signal;
    const char* exit;
  };
  for (const Case& c : {Case{"INT", "exit=130"}, Case{"TERM", "exit=143"}}) {
    SCOPED_TRACE(c.signal);
    const fs::path card = dir_ / (std::string("card-") + c.signal);
    fs::create_directories(card);
    const std::string errors =
        Quote((card.parent_path() / (std::string("errors-") + c.signal)).string());
    // Enough frames that writing them takes a while.
    const std::string many = Quote((card / "card000040.raw").string());
    const std::string wait = " i=0; while [ $i -lt 600 ] && ";
    const ToolRun r =
        RunTool(Quote(QOR_HOST_PROGRAM) + " play --module " + Quote(QOR_PLAYER_MODULE) + " " +
                Sequence720p(1200) + " --fields progressive --dump " + Quote(card.string()) +
                " 2>" + errors + " & pid=$!;" + wait + "[ ! -e " + many +
                " ]; do sleep 0.05; i=$((i+1)); done;" + " kill -" + c.signal + " $pid;" + wait +
                "! grep -q 'writing the' " + errors + "; do sleep 0.05; i=$((i+1)); done; kill -" +
                c.signal + " $pid; wait $pid; echo exit=$?;" + " cat " + errors);
    EXPECT_NE(r.out.find(c.exit), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frames the card showed into " + card.string() +
                         " (an interrupt stops this and removes what is not written yet)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("qor-host play: stopped; the dump's unfinished files are removed"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("played"), std::string::npos) << r.out;
    long raw = 0;
    for (const auto& entry : fs::directory_iterator(card)) {
      raw += entry.path().extension() == ".raw";
      if (entry.path().extension() == ".png") {
        const std::string picture = Quote(entry.path().string());
        EXPECT_EQ(RunTool("identify -regard-warnings " + picture + " >/dev/null").status, 0)
            << picture;
      }
    }
    EXPECT_EQ(raw, 0);
  }
}

// A clip whose side-car is a named pipe no one writes plays at once
// without it: its frames carry what the card needs. The host is given a
// minute, so that a player that waits on the pipe fails rather than hangs.
TEST_F(QorHostPlay, AClipWhoseSideCarIsANamedPipePlaysAtOnce) {
  fs::create_directories(dir_ / "dpx");
  const ToolRun exported =
      Host("export --type dpx --quiet --length 4 --output " + In("dpx", "c0000.dpx"));
  ASSERT_EQ(exported.status, 0) << exported.out;
  const std::string sideCar = (dir_ / "dpx" / "c0000.qor").string();
  ASSERT_TRUE(fs::exists(sideCar));
  PutNotAFile(sideCar, kNotFiles[0]);
  const ToolRun played = RunTool(
      "timeout 60 " + Quote(QOR_HOST_PROGRAM) + " play --module " + Quote(QOR_PLAYER_MODULE) +
      " --length 4 --clip-length 4 --stepped --clip " + In("dpx", "c0000.dpx"));
  EXPECT_EQ(played.status, 0) << played.out;
  EXPECT_EQ(Figure(played.out, "shown"), 4) << played.out;
}

// A clip that is there but is no file (a pipe, a device or a link to one,
// a folder, a socket), as a sequence's first frame or as the movie, is
// refused with the reason the file layer gives, not as a missing clip.
TEST_F(QorHostPlay, AClipThatIsNoFileIsRefusedWithItsReason) {
  for (const char* name : {"c0000.dpx", "f.mov"}) {
    for (const NotAFile& kind : kNotFiles) {
      SCOPED_TRACE(std::string(name) + " as " + kind.what);
      const std::string path = (dir_ / name).string();
      PutNotAFile(path, kind);
      const ToolRun r = RunTool("timeout 60 " + Quote(QOR_HOST_PROGRAM) + " play --module " +
                                Quote(QOR_PLAYER_MODULE) + " --clip " + Quote(path));
      EXPECT_EQ(r.status, 2) << r.out;
      EXPECT_EQ(r.out, "qor-host: cannot play the clip '" + path + "': " + kind.words + "\n");
    }
  }
}

TEST_F(QorHostPlay, RefusesBadOptionsMissingClipsAndSequencesNoCardFormatFits) {
  for (const char* args : {"--length 0", "--rate fast", "--fields sideways", "--clip /m/a.mxf",
                           "--dump /nonexistent/x", "--bogus"})
    EXPECT_EQ(Play(args).status, 2) << args;

  const ToolRun missing = Play("--clip " + In("", "none.dpx"));
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.out.find("there is no clip file"), std::string::npos) << missing.out;

  // No format of the card holds a picture of this size: the player would
  // fall back to 1080i 29.97.
  const ToolRun unfit = Play("--size 4096x2160 --rate 24 --length 4");
  EXPECT_EQ(unfit.status, 2);
  EXPECT_NE(unfit.out.find("no format of the card fits a sequence of 4096x2160 at 24.000 fps"),
            std::string::npos)
      << unfit.out;
  EXPECT_EQ(unfit.out.find("played"), std::string::npos) << unfit.out;
}

}  // namespace
