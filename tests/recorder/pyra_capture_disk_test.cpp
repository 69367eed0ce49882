// A disk that fills up in the middle of a capture (a small file system of
// the test's own, mounted where the clip goes; root only): the clip keeps
// what was captured up to the failure, whole and readable, and the failure
// says the disk is full.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "file_size_limit.h"
#include "media/pn_media_wav.h"
#include "pyra_capture_fixture.h"

namespace {

class PyraCaptureDiskTest : public PyraCaptureTest {
 protected:
  void TearDown() override {
    engine_.reset();
    if (mounted_) ::umount2(mounted_->c_str(), MNT_DETACH);
    PyraCaptureTest::TearDown();
  }
  // A file system of `megabytes` on the clip's folder; false when none can
  // be mounted here.
  bool MountSmallDisk(int megabytes) {
    if (::geteuid() != 0) return false;
    const std::string options = "size=" + std::to_string(megabytes) + "m";
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
    mounted_ = folder_;
    return true;
  }
  std::optional<std::filesystem::path> mounted_;
};

// Another program's file that takes every byte the disk has left.
void FillDisk(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << file;
  const std::vector<char> zeros(1 << 20, 0);
  for (size_t chunk = zeros.size(); chunk >= 512; chunk /= 2) {
    while (::write(fd, zeros.data(), chunk) == ssize_t(chunk)) {
    }
  }
  ::close(fd);
}

// The sound of the first `frames` frames of the 29.97 signal, per track.
int64_t SamplesOf(int32_t frames) {
  return PnMediaWAV::SampleFramesBefore(frames, 30000, 1001, false);
}

struct DiskCase {
  const char* name;
  PnRecorderBuild build;
  const char* style;
};

class DiskFills : public PyraCaptureDiskTest, public ::testing::WithParamInterface<DiskCase> {};

TEST_P(DiskFills, ClipKeepsWhatWasCapturedAndTheFailureSaysTheDiskIsFull) {
  SKIP_WITHOUT_TOOL("ffprobe");
  SKIP_WITHOUT_TOOL("soxi");
  SKIP_WITHOUT_TOOL("xmllint");
  const DiskCase& c = GetParam();
  PnPyraCapture& e = Engine(c.build, "720x486 @ 29.97i", 0x14, "disk");
  if (!MountSmallDisk(24)) GTEST_SKIP() << "no small file system can be mounted here (root only)";
  if (c.build == PnRecorderBuild::kMovie)
    Choose(0, c.style, "'2vuy'");
  else
    Choose(0, c.style);
  owner_.parms.durationFrames = 1000;
  Capture(1000, 400);
  ASSERT_NE(e.GetWriterFailure(), kPnErrSuccess) << "the disk never filled";
  EXPECT_EQ(e.GetFailureOsError(), ENOSPC);
  EXPECT_NE(e.GetFailureText().find(": there is no space left on the disk."), std::string::npos)
      << e.GetFailureText();
  ASSERT_EQ(e.StopCapture(), kPnErrSuccess);
  EXPECT_FALSE(e.WasClipEmpty());
  const int32_t frames = e.GetFrameCount();
  ASSERT_GT(frames, 5);
  // The sound covers the frames kept.
  const double samplesPerFrame = 48000.0 * 1001 / 30000;
  if (c.build == PnRecorderBuild::kMovie) {
    const std::string movie = (folder_ / "clip.mov").string();
    const ToolRun probe = RunTool(
        "ffprobe -v error -count_frames -show_entries stream=codec_type,nb_read_frames,duration "
        "-of default " +
        Quote(movie));
    ASSERT_EQ(probe.status, 0) << probe.out;
    EXPECT_EQ(StreamValue(probe.out, 0, "nb_read_frames"), std::to_string(frames)) << probe.out;
    const double sound = std::atof(StreamValue(probe.out, 1, "duration").c_str());
    EXPECT_NEAR(sound * 48000, frames * samplesPerFrame, samplesPerFrame) << probe.out;
    return;
  }
  EXPECT_EQ(Files(".dpx").size(), size_t(frames));
  const auto wavs = Files(".wav");
  ASSERT_EQ(wavs.size(), 1u);
  const ToolRun samples = RunTool("soxi -s " + Quote(wavs[0]));
  ASSERT_EQ(samples.status, 0) << samples.out;
  EXPECT_NEAR(std::atof(samples.out.c_str()), frames * samplesPerFrame, samplesPerFrame);
  const std::string sideCar = (folder_ / "clip.qor").string();
  ASSERT_TRUE(std::filesystem::exists(sideCar));
  EXPECT_EQ(RunTool("xmllint --noout " + Quote(sideCar)).status, 0);
  EXPECT_EQ(RunTool("xmllint --xpath 'string(/QORFileData/MasterClip)' " + Quote(sideCar)).out,
            "clip_000000.dpx\n");
}

const DiskCase kDiskCases[] = {{"Movie", PnRecorderBuild::kMovie, "Video + Audio"},
                               {"Sequence", PnRecorderBuild::kSequence, "Video - Audio"}};
INSTANTIATE_TEST_SUITE_P(PyraCapture, DiskFills, ::testing::ValuesIn(kDiskCases),
                         [](const auto& info) { return std::string(info.param.name); });

class DiskFilledByAnother : public PyraCaptureDiskTest,
                            public ::testing::WithParamInterface<DiskCase> {};

// Another program fills the disk while the capture runs (here the test, at
// a frame it chooses, while the capture's threads write): the take ends
// where it stands. The movie is finished and every frame of it decodes,
// with the sound of its frames; the sequence keeps its frames, the sound of
// exactly those frames and its side-car.
TEST_P(DiskFilledByAnother, TheTakeEndsWhereItStandsWholeAndPlayable) {
  SKIP_WITHOUT_TOOL("ffprobe");
  SKIP_WITHOUT_TOOL("ffmpeg");
  SKIP_WITHOUT_TOOL("soxi");
  SKIP_WITHOUT_TOOL("xmllint");
  const DiskCase& c = GetParam();
  PnPyraCapture& e = Engine(c.build, "720x486 @ 29.97i", 0x14, "filled");
  if (!MountSmallDisk(64)) GTEST_SKIP() << "no small file system can be mounted here (root only)";
  if (c.build == PnRecorderBuild::kMovie)
    Choose(0, c.style, "'2vuy'");
  else
    Choose(0, c.style);
  owner_.parms.durationFrames = 1000;
  ASSERT_EQ(e.QueueCapture(&owner_), kPnErrSuccess);
  MatchSignalToCard();
  ASSERT_EQ(e.StartCapture(), kPnErrSuccess);
  constexpr int32_t kFillAt = 12;
  Drive([&] { return e.GetFrameCount() >= kFillAt; }, 200);
  FillDisk(folder_ / "another program's file");
  Drive([&] { return e.GetWriterFailure() != kPnErrSuccess; }, 400);
  ASSERT_EQ(e.StopCapture(), kPnErrSuccess);
  ASSERT_NE(e.GetWriterFailure(), kPnErrSuccess) << "the capture never met the full disk";
  EXPECT_EQ(e.GetFailureOsError(), ENOSPC) << e.GetFailureText();
  EXPECT_FALSE(e.WasClipEmpty());
  const int32_t frames = e.GetFrameCount();
  ASSERT_GE(frames, kFillAt);
  if (c.build == PnRecorderBuild::kMovie) {
    const std::string movie = (folder_ / "clip.mov").string();
    const ToolRun probe = RunTool(
        "ffprobe -v error -count_frames -show_entries stream=codec_type,nb_read_frames,duration_ts "
        "-of default " +
        Quote(movie));
    ASSERT_EQ(probe.status, 0) << probe.out;
    EXPECT_EQ(StreamValue(probe.out, 0, "nb_read_frames"), std::to_string(frames)) << probe.out;
    EXPECT_NEAR(std::atof(StreamValue(probe.out, 1, "duration_ts").c_str()), SamplesOf(frames), 2)
        << probe.out;
    const ToolRun decode = RunTool("ffmpeg -v error -i " + Quote(movie) + " -f null -");
    EXPECT_EQ(decode.status, 0) << decode.out;
    EXPECT_EQ(decode.out, "");
    return;
  }
  EXPECT_EQ(Files(".dpx").size(), size_t(frames));
  const ToolRun samples = RunTool("soxi -s " + Quote((folder_ / "clip.wav").string()));
  ASSERT_EQ(samples.status, 0) << samples.out;
  EXPECT_NEAR(std::atof(samples.out.c_str()), SamplesOf(frames), 2) << frames;
  EXPECT_EQ(RunTool("xmllint --noout " + Quote((folder_ / "clip.qor").string())).status, 0);
}

INSTANTIATE_TEST_SUITE_P(PyraCapture, DiskFilledByAnother, ::testing::ValuesIn(kDiskCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A frame file that fails while it is written behind (here: beyond the
// process's file size limit) is given up with the frames after it, and its
// sound goes with it: the WAV holds the sound of the frames kept, to the
// sample, not one frame more.
TEST_F(PyraCaptureDiskTest, AFrameThatFailsBehindTakesItsSoundWithIt) {
  SKIP_WITHOUT_TOOL("soxi");
  PnPyraCapture& e = Engine(PnRecorderBuild::kSequence, "720x486 @ 29.97i", 0x14, "behind");
  Choose(0, "Video - Audio");
  owner_.parms.durationFrames = 1000;
  ASSERT_EQ(e.QueueCapture(&owner_), kPnErrSuccess);
  MatchSignalToCard();
  ASSERT_EQ(e.StartCapture(), kPnErrSuccess);
  Drive([&] { return e.GetFrameCount() >= 10; }, 200);
  {
    // Below one 10-bit frame file (1.4 MB), far above the WAV's size.
    FileSizeLimit limit(1 << 20);
    Drive([&] { return e.GetWriterFailure() != kPnErrSuccess; }, 200);
    ASSERT_EQ(e.StopCapture(), kPnErrSuccess);
  }
  ASSERT_NE(e.GetWriterFailure(), kPnErrSuccess) << "no frame failed";
  EXPECT_EQ(e.GetFailureOsError(), EFBIG);
  const int32_t frames = e.GetFrameCount();
  ASSERT_GE(frames, 10);
  EXPECT_EQ(Files(".dpx").size(), size_t(frames));
  const auto wavs = Files(".wav");
  ASSERT_EQ(wavs.size(), 1u);
  const ToolRun samples = RunTool("soxi -s " + Quote(wavs[0]));
  ASSERT_EQ(samples.status, 0) << samples.out;
  // 29.97 frames a second carry 1601 or 1602 samples at 48 kHz in turn.
  EXPECT_NEAR(std::atof(samples.out.c_str()), frames * 48000.0 * 1001 / 30000, 2) << frames;
}

}  // namespace
