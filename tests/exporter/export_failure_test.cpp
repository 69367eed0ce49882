// How exports fail: every failure is told to the host's error suite in
// words (the file and the system's reason, or the setting refused), what
// can be refused before writing is refused before any file is made, and a
// failed, cancelled or full-disk export leaves nothing that looks complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "exporter_fixture.h"
#include "file_size_limit.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;

class ExportFailureTest : public ExporterTest {
 protected:
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      if (e.is_regular_file()) names.push_back(fs::relative(e.path(), dir_).string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

int32_t Code(const char* text) {
  uint32_t code = 0;
  host::ParsePixelCode(text, &code);
  return int32_t(code);
}

TEST_F(ExportFailureTest, FailuresAreToldInWordsAndLeaveNothingThatLooksComplete) {
  host::SequenceSpec seq;
  seq.width = 64, seq.height = 36, seq.frames = 4;
  const std::string longName(250, 'n');
  struct Case {
    const char* what;
    const char* type;
    std::string output;                // in the test folder
    std::vector<std::string> present;  // files there before, kept as they are
    std::vector<std::pair<const char*, int32_t>> settings;
    std::function<void(host::ExportHost&)> arrange;
    int32_t result;
    std::string words;  // empty: the host is told nothing
  };
  const Case cases[] = {
      // clang-format off
      {"into a file as if a folder", "MooV", "plain/clip.mov", {"plain"}, {}, nullptr,
       exportReturn_ErrOpenErr, "Cannot create %/plain/clip.mov: a part of the path is not a folder."},
      {"a name too long", "MooV", longName + ".mov", {}, {}, nullptr, exportReturn_ErrOpenErr,
       "Cannot create %/" + longName + ".mov: the name is too long for the file system."},
      {"an existing movie", "MooV", "clip.mov", {"clip.mov"}, {}, nullptr, exportReturn_ErrOpenErr,
       "Cannot create %/clip.mov: a file of that name exists."},
      {"an existing later frame", "TPIC", "shot0000.tga", {"shot0002.tga"}, {}, nullptr,
       exportReturn_ErrOpenErr, "Cannot create %/shot0002.tga: a file of that name exists."},
      {"an existing side-car", "DPX ", "shot0000.dpx", {"shot0000.qor"}, {}, nullptr,
       exportReturn_ErrOpenErr, "Cannot create %/shot0000.qor: a file of that name exists."},
      {"a frame size the codec cannot encode", "MooV", "dv.mov", {}, {{"ADBEVideoCodec", Code("dvhd")}},
       nullptr, exportReturn_ErrOpenErr,
       "DVCPRO HD cannot encode 720x486: it encodes only 1280x1080, 1440x1080, 1920x1080, 1280x720 and "
       // clang-format on
       "960x720."},
      {"a render that fails",
       "MooV",
       "r.mov",
       {},
       {},
       [](host::ExportHost& h) { h.FailRenderAt(2, kPrSuiteErrorOutOfMemory); },
       // clang-format off
       kPrSuiteErrorOutOfMemory, "The host could not render frame 2 (result -2147483646)."},
      {"cancelled", "MooV", "c.mov", {}, {}, [](host::ExportHost& h) { h.CancelAtProgress(2); },
       kPrSuiteErrorExportCancelled, ""},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& name : c.present) std::ofstream(dir_ / name) << "older";
    StartInstance(c.type, seq);
    for (const auto& [id, value] : c.settings) Set(id, value);
    if (c.arrange) c.arrange(*host_);
    EXPECT_EQ(session_->Export((dir_ / c.output).string(), 0, seq.Duration()), c.result);
    std::string words = c.words;
    if (const size_t at = words.find('%'); at != std::string::npos)
      words.replace(at, 1, dir_.string());
    EXPECT_EQ(host_->ErrorTexts(),
              words.empty() ? std::vector<std::string>{} : std::vector<std::string>{words});
    session_->EndInstance();
    EXPECT_TRUE(host_->Problems().empty()) << host_->Problems().front();
    // Nothing new, nothing touched: what was there stays as it was.
    std::vector<std::string> present = c.present;
    std::sort(present.begin(), present.end());
    EXPECT_EQ(Files(), present);
    for (const auto& name : c.present) {
      std::ifstream in(dir_ / name);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "older") << name;
    }
  }
}

TEST_F(ExportFailureTest, AFullDiskStopsTheExportAndLeavesNoMovie) {
  host::SequenceSpec seq;
  seq.width = 64, seq.height = 36, seq.frames = 30;
  const fs::path movie = dir_ / "clip.mov";
  {
    FileSizeLimit disk(2 << 20);  // a few frames of 720 x 486
    StartInstance("MooV", seq);
    EXPECT_EQ(session_->Export(movie.string(), 0, seq.Duration()), exportReturn_ErrWriteErr);
  }
  EXPECT_EQ(host_->ErrorTexts(),
            std::vector<std::string>{"Cannot write " + movie.string() +
                                     ": the file would grow beyond the largest size allowed."});
  // Writing stopped at the failure: far from every frame was asked for.
  EXPECT_LT(host_->Renders().size(), 20u);
  session_->EndInstance();
  EXPECT_TRUE(host_->Problems().empty()) << host_->Problems().front();
  EXPECT_TRUE(Files().empty());
}

}  // namespace
