// How renders through the output modules fail and replace: the module tells
// the host in words which file or setting failed and why, once per render;
// a render that fails leaves an older file of the name as it was, and one
// that completes replaces it whole (its side-car too).
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ae_fixture.h"
#include "file_size_limit.h"

namespace {

namespace fs = std::filesystem;

class AeFailureTest : public AeOutputTest {
 protected:
  std::string Bytes(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(AeFailureTest, RefusalsAtTheStartSayWhy) {
  WriteText("plain", "a file");
  struct Case {
    const char* what;
    std::string output;
    int32_t format;  // of the movie module's list
    std::string says;
  };
  const Case cases[] = {
      {"into a file as if a folder", "plain/clip.mov", 9,
       "3 Cannot create " + Path("plain/clip.mov") + ": a part of the path is not a folder."},
      {"a frame size DV cannot encode", "dv.mov", 12,
       "3 DV25 cannot encode 64x48: it encodes only 720x480 and 720x576."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_->ClearMessages();
    host::AeModule* m = Register("MOV");
    AEIO_OutSpecH out = NewOutput(*m, Settings(c.output));
    SetFormat(out, c.format);
    const host::AeRenderReport report = Render(*m, out);
    EXPECT_EQ(report.result, A_Err_PARAMETER);
    EXPECT_EQ(report.failedCall, "StartAdding");
    EXPECT_EQ(Messages(), std::vector<std::string>{c.says});
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"plain"});
}

TEST_F(AeFailureTest, AFullDiskLeavesTheOlderMovieAndIsToldOnce) {
  host::AeModule* m = Register("MOV");
  host::AeOutputSettings small = Settings("clip.mov");
  AEIO_OutSpecH first = NewOutput(*m, small);
  ASSERT_EQ(Render(*m, first).result, A_Err_NONE);
  const std::string older = Bytes("clip.mov");

  host::AeOutputSettings big = Settings("clip.mov");
  big.width = 640;
  big.height = 480;
  big.frames = 40;
  AEIO_OutSpecH second = NewOutput(*m, big);
  host::AeRenderReport report;
  {
    FileSizeLimit disk(2 << 20);
    report = Render(*m, second);
  }
  EXPECT_NE(report.result, A_Err_NONE);
  EXPECT_LT(report.framesAdded, 40);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"3 Cannot write " + Path("clip.mov") +
                                     ": the file would grow beyond the largest size allowed."});
  EXPECT_EQ(Bytes("clip.mov"), older);
  EXPECT_EQ(Files(), std::vector<std::string>{"clip.mov"});
}

TEST_F(AeFailureTest, ARenderOverAnEarlierOneReplacesItWhole) {
  for (const char* type : {"MOV", "DPX"}) {
    SCOPED_TRACE(type);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    host::AeModule* m = Register(type);
    const std::string name = std::string("shot.") + (type == std::string("MOV") ? "mov" : "dpx");
    host::AeOutputSettings s = Settings(name);
    s.soundChannels = 0;
    ASSERT_EQ(Render(*m, NewOutput(*m, s)).result, A_Err_NONE);
    const auto files = Files();
    // Again over the same files, one frame shorter: each file is replaced
    // whole (no tail of the older one left), the side-car too.
    std::ofstream(Path(files.front()), std::ios::app) << std::string(5000, 'x');
    s.frames = 2;
    const host::AeRenderReport again = Render(*m, NewOutput(*m, s));
    EXPECT_EQ(again.result, A_Err_NONE) << again.failedCall;
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    for (const auto& f : Files()) EXPECT_EQ(f.find(".~"), std::string::npos) << f;
    if (std::string(type) == "DPX") {
      EXPECT_EQ(Files().size(), files.size());  // the third frame stays from before
      EXPECT_EQ(fs::file_size(Path(files.front())), fs::file_size(Path(files.back())));
    } else {
      EXPECT_EQ(Files(), files);
    }
    EXPECT_EQ(Bytes(files.front()).find(std::string(5000, 'x')), std::string::npos);
  }
}

}  // namespace
