// qor-host exporting through the real exporter as a user would: what it says
// it writes, what it refuses and why, and what a full disk or a killed
// export leaves behind (nothing that looks complete; an older export stays
// whole and readable).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tool_runner.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// qor-host export in a process of its own, standard output and error into
// `log`; files it writes may grow to `fileLimit` bytes (a disk that fills
// up, without a file system of our own).
pid_t StartExport(const std::vector<std::string>& args, const fs::path& log,
                  rlim_t fileLimit = RLIM_INFINITY) {
  std::vector<std::string> all = {QOR_HOST_PROGRAM, "export", "--module", QOR_EXPORTER_MODULE};
  all.insert(all.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid != 0) return pid;
  FILE* out = std::fopen(log.c_str(), "w");
  if (out) {
    dup2(fileno(out), 1);
    dup2(fileno(out), 2);
  }
  if (fileLimit != RLIM_INFINITY) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = fileLimit;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// A report with its sizes left out (they follow the file formats): every
// "N bytes)", "N.N KiB)" and "N.N MiB)" becomes "SIZE)".
std::string WithoutSizes(std::string text) {
  for (const char* unit : {" bytes)", " KiB)", " MiB)"}) {
    for (size_t at = 0; (at = text.find(unit, at)) != std::string::npos;) {
      size_t start = at;
      while (start > 0 &&
             (std::isdigit(static_cast<unsigned char>(text[start - 1])) || text[start - 1] == '.'))
        --start;
      text.replace(start, at - start + std::strlen(unit), "SIZE)");
      at = start + 5;
    }
  }
  return text;
}

int WaitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class QorHostExportFiles : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    out_ = dir_ / "out";
  }

  ToolRun Export(const std::string& args) {
    std::string command = Quote(QOR_HOST_PROGRAM);
    command += " export --module ";
    command += Quote(QOR_EXPORTER_MODULE);
    command += " ";
    command += args;
    return RunTool(command);
  }
  // Everything in the output folder, hidden entries included.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(out_, ec))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Probe(const fs::path& movie, const char* entries) {
    return RunTool("ffprobe -v error -select_streams v:0 -show_entries stream=" +
                       std::string(entries) + " -of csv=p=0 " + Quote(movie.string()),
                   false)
        .out;
  }

  fs::path out_;
};

TEST_F(QorHostExportFiles, SaysWhatItWritesWithTheSequencesSettings) {
  if (!HaveTool("ffprobe"))
    GTEST_SKIP() << "ffprobe is not installed (scripts/install-deps installs it)";
  // No --param: size, rate, aspect and fields follow the sequence.
  const fs::path movie = out_ / "clip.mov";
  const ToolRun r = Export("--type mov --output " + Quote(movie.string()) +
                           " --size 1280x720 --rate 25 --length 1 --audio none");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(WithoutSizes(r.out),
            "exporting 1 frame without sound as QOR QuickTime Movie\n"
            "  video: 1280 w X 720 h  Square pixels (1.0)  25 fps  No fields (Progressive Scan)\n"
            "wrote " +
                movie.string() + " (SIZE)\n");
  EXPECT_EQ(Probe(movie, "width,height,r_frame_rate"), "1280,720,25/1\n");
  EXPECT_EQ(RunTool("ffprobe -v error -show_entries format=nb_streams -of csv=p=0 " +
                        Quote(movie.string()),
                    false)
                .out,
            "1\n")
      << "no sound track";

  // A sequence whose numbers outgrow their width: the run in number order,
  // and only what was written (no sound file with --no-audio).
  const ToolRun seq = Export("--type dpx --output " + Quote((out_ / "roll98.dpx").string()) +
                             " --size 720x480 --length 5 --no-audio --param QORFrameRate=14");
  ASSERT_EQ(seq.status, 0) << seq.out;
  EXPECT_NE(seq.out.find("exporting 5 frames without sound as QOR DPX Sequence\n"),
            std::string::npos)
      << seq.out;
  const size_t wrote = seq.out.find("wrote ");
  ASSERT_NE(wrote, std::string::npos) << seq.out;
  EXPECT_EQ(WithoutSizes(seq.out.substr(wrote)), "wrote " + (out_ / "roll98.dpx").string() +
                                                     " .. roll102.dpx (5 files, SIZE)\n"
                                                     "wrote " +
                                                     (out_ / "roll98.qor").string() + " (SIZE)\n");
}

TEST_F(QorHostExportFiles, RefusalsSayWhyAndMakeNothing) {
  fs::create_directories(out_);
  std::ofstream(out_ / "plain") << "a file";
  const std::string longName(250, 'n');
  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"--type mov --output " + Quote((out_ / "plain" / "c.mov").string()), 1,
       "qor-host: cannot make the folder " + (out_ / "plain").string() + ": Not a directory\n"},
      {"--type mov --output " + Quote((out_ / (longName + ".mov")).string()), 1,
       "qor-host: the export failed: Cannot create " + (out_ / (longName + ".mov")).string() +
           ": the name is too long for the file system. (result 11)\n"},
      {"--type mov --param ADBEVideoCodec=dv26 --output " + Quote((out_ / "dv.mov").string()), 1,
       "qor-host: the export failed: DV25 cannot encode 1920x1080: it encodes only 720x480 and "
       "720x576. "
       "(result 11)\n"},
      {"--type mov --param ADBEVideoCodec=dvhd --param QORVideoResolution=8 --output " +
           Quote((out_ / "hd.mov").string()),
       1,
       "qor-host: the export failed: DVCPRO HD cannot encode 2048x1080: it encodes only "
       "1280x1080, 1440x1080, 1920x1080, 1280x720 and 960x720. (result 11)\n"},
      {"--type mov --output " + Quote((out_ / "bad\xff.mov").string()), 2,
       "qor-host: the output path is not valid UTF-8: " + (out_ / "bad\\xFF.mov").string() + "\n"},
  };
  for (const Case& c : cases) {
    const ToolRun r = Export(c.args + " --length 2 --quiet");
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.out, c.says);
    EXPECT_EQ(Entries(), std::vector<std::string>{"plain"}) << c.args;
  }
}

TEST_F(QorHostExportFiles, ExistingOutputsAreRefusedUnlessReplaced) {
  if (!HaveTool("ffprobe"))
    GTEST_SKIP() << "ffprobe is not installed (scripts/install-deps installs it)";
  const fs::path movie = out_ / "clip.mov";
  const std::string common = " --size 720x480 --no-audio --quiet";
  ASSERT_EQ(Export("--type mov --output " + Quote(movie.string()) + " --length 3" + common).status,
            0);
  const std::string older = ReadFile(movie);
  // Movies and sequences alike: the output that exists is named.
  const ToolRun again =
      Export("--type mov --output " + Quote(movie.string()) + " --length 2" + common);
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "qor-host: " + movie.string() + " exists; --overwrite replaces it\n");
  EXPECT_EQ(ReadFile(movie), older);
  const ToolRun replaced =
      Export("--type mov --output " + Quote(movie.string()) + " --length 2 --overwrite" + common);
  ASSERT_EQ(replaced.status, 0) << replaced.out;
  EXPECT_EQ(Probe(movie, "nb_frames"), "2\n");

  // A later frame of a sequence in the way: nothing of the export is put
  // beside it, and nothing is left over.
  std::ofstream(out_ / "shot02.dpx") << "older";
  const ToolRun seq = Export("--type dpx --output " + Quote((out_ / "shot00.dpx").string()) +
                             " --length 4" + common);
  EXPECT_EQ(seq.status, 1);
  EXPECT_EQ(seq.out,
            "qor-host: " + (out_ / "shot02.dpx").string() + " exists; --overwrite replaces it\n");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"clip.mov", "shot02.dpx"}));
  ASSERT_EQ(Export("--type dpx --output " + Quote((out_ / "shot00.dpx").string()) +
                   " --length 4 --overwrite" + common)
                .status,
            0);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"clip.mov", "shot00.dpx", "shot00.qor",
                                                 "shot01.dpx", "shot02.dpx", "shot03.dpx"}));
  EXPECT_EQ(fs::file_size(out_ / "shot02.dpx"), fs::file_size(out_ / "shot00.dpx"));
}

TEST_F(QorHostExportFiles, AFullDiskLeavesTheOlderMovieAndNothingElse) {
  const fs::path movie = out_ / "clip.mov";
  const std::string common = " --size 720x480 --no-audio";
  ASSERT_EQ(Export("--type mov --output " + Quote(movie.string()) + " --length 2 --quiet" + common)
                .status,
            0);
  const std::string older = ReadFile(movie);
  const fs::path log = dir_ / "log.txt";
  const pid_t pid = StartExport({"--type", "mov", "--output", movie.string(), "--length", "30",
                                 "--overwrite", "--quiet", "--size", "720x480", "--no-audio"},
                                log, 4 << 20);
  EXPECT_EQ(WaitFor(pid), 1);
  EXPECT_EQ(ReadFile(log),
            "qor-host: the export failed: Cannot write " + movie.string() +
                ": the file would grow beyond the largest size allowed. (result 12)\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"clip.mov"});
  EXPECT_EQ(ReadFile(movie), older);
}

// A file system that really fills up, where one can be made: a small one in
// a mount namespace of the test's own (the user's own mapped to its owner).
TEST_F(QorHostExportFiles, ASmallFileSystemThatFillsUpSaysSo) {
  fs::create_directories(out_);
  if (RunTool("unshare -rm sh -c 'mount -t tmpfs -o size=1m tmpfs " + Quote(out_.string()) + "'")
          .status != 0)
    GTEST_SKIP() << "no small file system can be mounted here";
  std::string host = Quote(QOR_HOST_PROGRAM);
  host += " export --module ";
  host += Quote(QOR_EXPORTER_MODULE);
  const std::string movie = (out_ / "clip.mov").string();
  const std::string script = "mount -t tmpfs -o size=3m tmpfs " + Quote(out_.string()) + " && " +
                             host + " --type mov --output " + Quote(movie) +
                             " --size 720x480 --length 2 --no-audio --quiet && md5sum < " +
                             Quote(movie) + " && " + host + " --type mov --output " + Quote(movie) +
                             " --size 720x480 --length 30 --no-audio --quiet --overwrite; " +
                             "echo status $?; md5sum < " + Quote(movie) + "; ls -A " +
                             Quote(out_.string());
  const ToolRun r = RunTool("unshare -rm sh -c " + Quote(script));
  const std::string says = "qor-host: the export failed: Cannot write " + movie +
                           ": there is no space left on the disk. (result 12)\n";
  EXPECT_NE(r.out.find(says), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("status 1\n"), std::string::npos) << r.out;
  // The older movie, unchanged, is all there is.
  const size_t first = r.out.find("  -\n");
  ASSERT_NE(first, std::string::npos) << r.out;
  const std::string sum = r.out.substr(first - 32, 32);
  EXPECT_NE(r.out.find(sum + "  -\nclip.mov\n", first + 1), std::string::npos) << r.out;
}

TEST_F(QorHostExportFiles, AKilledExportLeavesTheOlderMovieReadable) {
  if (!HaveTool("ffprobe"))
    GTEST_SKIP() << "ffprobe is not installed (scripts/install-deps installs it)";
  const fs::path movie = out_ / "clip.mov";
  const std::string common = " --size 720x480 --no-audio --quiet";
  ASSERT_EQ(Export("--type mov --output " + Quote(movie.string()) + " --length 3" + common).status,
            0);
  const std::string older = ReadFile(movie);

  // A long export over it, killed once its movie has grown in the making.
  const pid_t pid = StartExport({"--type", "mov", "--output", movie.string(), "--length", "2000",
                                 "--overwrite", "--quiet", "--size", "720x480", "--no-audio"},
                                dir_ / "log.txt");
  bool grown = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!grown && std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(out_, ec)) {
      std::error_code ec2;
      if (e.path().filename().string().rfind("clip.mov.~", 0) == 0 && e.file_size(ec2) > (4u << 20))
        grown = true;
    }
    if (!grown) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  ASSERT_TRUE(grown) << "the export never got going:\n" << ReadFile(dir_ / "log.txt");

  // Under its name, the older movie, whole; nothing else that looks like
  // a movie (what was being written waits under a name of its own).
  EXPECT_EQ(ReadFile(movie), older);
  EXPECT_EQ(Probe(movie, "nb_frames"), "3\n");
  std::vector<std::string> visible;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(out_, ec)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name.size() >= 4 && name.substr(name.size() - 4) == ".mov")
      visible.push_back(fs::relative(e.path(), out_).string());
  }
  EXPECT_EQ(visible, std::vector<std::string>{"clip.mov"});

  // What the killed export left does not stand in the way of the next
  // one, which clears it away.
  ASSERT_EQ(
      Export("--type mov --output " + Quote(movie.string()) + " --length 2 --overwrite" + common)
          .status,
      0);
  EXPECT_EQ(Probe(movie, "nb_frames"), "2\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"clip.mov"});
}

}  // namespace
