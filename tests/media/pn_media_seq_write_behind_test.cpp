// Writing frames behind: a DPX clip written with frames in flight on the
// worker lands file for file, byte for byte, as the same clip written one
// frame at a time; a frame whose write fails on the worker ends the clip
// after the frames before it, whole, with nothing of it or later left.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <memory>

#include "film_test_util.h"
#include "foundation/pn_failure.h"
#include "media/pn_media_dpx.h"

using namespace film_test;

namespace {

constexpr int kW = 64;
constexpr int kH = 48;

// A frame as the capture hands it: the whole file image in the caller's
// buffer, header room first. Pixels and time code differ per frame, so a
// frame written from another's buffer or header shows.
struct Frame {
  std::vector<uint8_t> file;
  PnImageWriteFormat request;
};

Frame WholeFrame(const PnImageFormatInfo& clip, int k) {
  Frame f;
  f.file.assign(clip.fileBytes, 0);
  for (size_t i = clip.headerBytes; i < f.file.size(); ++i)
    f.file[i] = static_cast<uint8_t>(k * 29 + i * 7);
  f.request = WriteRequest(f.file, clip.pixelFormat, clip.width, clip.height, clip.bytesPerRow,
                           clip.orientation, static_cast<int32_t>(clip.headerBytes));
  f.request.frameMetaData.flags = kPnFrameMetaTimeCode;
  f.request.frameMetaData.timeCode = 0x01000000u + static_cast<uint32_t>(k);
  return f;
}

// The same picture as a request the engine converts into its own buffer.
Frame ConvertedFrame(const PnImageFormatInfo&, int k) {
  Frame f;
  f.file = Bytes(Picture10(kW, kH));
  for (size_t i = 0; i < f.file.size(); i += 3) f.file[i] = static_cast<uint8_t>(k * 11 + i);
  f.request = WriteRequest(f.file, kPixFmt_10RG, kW, kH, kW * 4, kPnTopToBottom);
  f.request.frameMetaData.flags = kPnFrameMetaTimeCode;
  f.request.frameMetaData.timeCode = 0x01000000u + static_cast<uint32_t>(k);
  return f;
}

class WriteBehindTest : public MediaTest {
 protected:
  // Creates clip "clip" in `folder` (under the test's folder).
  PnMediaWriteFormat Create(PnMediaDPX& dpx, const std::string& folder, bool behind) {
    std::filesystem::create_directories(dir_ / folder);
    auto f = VideoFormat(kPixFmt_10rb, kW, kH, kPnTopToBottom);
    EXPECT_EQ(dpx.CreateMediaFile("clip", nullptr, (dir_ / folder).c_str(), nullptr, &f, 4, 31, 0),
              0);
    dpx.SetWriteBehind(behind);
    return f;
  }
  std::vector<std::string> Names(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_ / folder))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

struct ContentCase {
  const char* label;
  Frame (*make)(const PnImageFormatInfo&, int);
  bool inFlight;  // whether frames are written behind at all
};

class WriteBehindContent : public WriteBehindTest,
                           public ::testing::WithParamInterface<ContentCase> {};

// Frames 1 to 5 each stay in flight until the next one is handed on, and
// the close settles the last: every file as without write behind. A converted frame lies in the engine's own buffer, which the next
// frame reuses, so it is never left in flight.
TEST_P(WriteBehindContent, FilesAreThoseOfAClipWrittenFrameByFrame) {
  const ContentCase& c = GetParam();
  constexpr int kFrames = 6;
  for (const bool behind : {false, true}) {
    PnMediaDPX dpx;
    const std::string folder = behind ? "behind" : "plain";
    const PnMediaWriteFormat f = Create(dpx, folder, behind);
    std::vector<Frame> frames;  // each buffer kept until the clip is closed
    for (int k = 0; k < kFrames; ++k) frames.push_back(c.make(f.image, k));
    int inFlight = 0;
    for (Frame& frame : frames) {
      ASSERT_EQ(dpx.WriteImageFrame(&frame.request), 0);
      inFlight += dpx.FramesInFlight();
      EXPECT_LE(dpx.FramesInFlight(), 1);
    }
    EXPECT_EQ(inFlight, behind && c.inFlight ? kFrames - 1 : 0);
    ASSERT_EQ(dpx.Close(), 0);
  }
  const auto names = Names("plain");
  ASSERT_EQ(names, Names("behind"));
  ASSERT_EQ(names.size(), size_t(kFrames) + 1) << "frames and side-car";
  for (const std::string& name : names) {
    EXPECT_EQ(ReadBytes(dir_ / "behind" / name), ReadBytes(dir_ / "plain" / name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(WriteBehind, WriteBehindContent,
                         ::testing::Values(ContentCase{"WholeFiles", WholeFrame, true},
                                           ContentCase{"Converted", ConvertedFrame, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// Frame 3 is in flight when the file size limit makes its write fail on the
// worker. However the failure is found, frames 0..2 stay whole, nothing of
// frame 3 or later is left, the words of the failure reach the caller's
// thread and the clip takes nothing more.
struct FailureCase {
  const char* label;
  bool nextFrame;  // found by the next frame's write, else by FinishWrites
};

class WriteBehindFailure : public WriteBehindTest,
                           public ::testing::WithParamInterface<FailureCase> {
 protected:
  void SetUp() override {
    WriteBehindTest::SetUp();
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit_), 0);
    xfsz_ = std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails with EFBIG
  }
  void TearDown() override {
    Unlimit();
    std::signal(SIGXFSZ, xfsz_);
    WriteBehindTest::TearDown();
  }
  void Limit(rlim_t bytes) {
    rlimit low = limit_;
    low.rlim_cur = bytes;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
  }
  void Unlimit() { ::setrlimit(RLIMIT_FSIZE, &limit_); }
  rlimit limit_{};
  void (*xfsz_)(int) = SIG_DFL;
};

TEST_P(WriteBehindFailure, FramesBeforeTheFailedOneStayWholeAndNothingAfter) {
  const FailureCase& c = GetParam();
  PnMediaDPX plain;
  Create(plain, "plain", false);
  PnMediaDPX dpx;
  const PnMediaWriteFormat f = Create(dpx, "behind", true);
  std::vector<Frame> frames;
  for (int k = 0; k < 5; ++k) frames.push_back(WholeFrame(f.image, k));
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(plain.WriteImageFrame(&frames[k].request), 0);
    ASSERT_EQ(dpx.WriteImageFrame(&frames[k].request), 0);
  }
  ASSERT_EQ(plain.Close(), 0);
  // Frame 2 is settled before the limit, which every file's write obeys.
  ASSERT_EQ(dpx.FinishWrites(), 0);
  ASSERT_EQ(dpx.GetTotalFrames(), 3);

  PnClearLastFailure();
  Limit(f.image.headerBytes + 512);
  ASSERT_EQ(dpx.WriteImageFrame(&frames[3].request), 0);
  ASSERT_EQ(dpx.FramesInFlight(), 1);
  const PnErr found = c.nextFrame ? dpx.WriteImageFrame(&frames[4].request) : dpx.FinishWrites();
  Unlimit();
  EXPECT_NE(found, 0);
  EXPECT_EQ(dpx.FramesInFlight(), 0);
  EXPECT_EQ(PnLastFailureOsError(), EFBIG);
  EXPECT_NE(PnLastFailureText().find("clip_000003.dpx"), std::string::npos) << PnLastFailureText();
  EXPECT_EQ(dpx.GetTotalFrames(), 3);
  EXPECT_NE(dpx.WriteImageFrame(&frames[4].request), 0);
  EXPECT_NE(dpx.Close(), 0);

  const std::vector<std::string> kept = {"clip_000000.dpx", "clip_000000.qor", "clip_000001.dpx",
                                         "clip_000002.dpx"};
  ASSERT_EQ(Names("behind"), kept);
  for (const std::string& name : kept) {
    EXPECT_EQ(ReadBytes(dir_ / "behind" / name), ReadBytes(dir_ / "plain" / name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(WriteBehind, WriteBehindFailure,
                         ::testing::Values(FailureCase{"FoundByTheNextFrame", true},
                                           FailureCase{"FoundByFinishWrites", false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
