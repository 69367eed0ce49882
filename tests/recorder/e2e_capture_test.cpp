// Whole capture sessions through the built recorder modules, judged by
// independent tools: what the movie build and the sequence build write,
// the settings blob the host keeps, and nothing left behind.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cardsim/cardsim_hooks.h"
#include "e2e_fixture.h"
#include "ui/test_hooks.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kFrames = 8;
// Samples of one 29.97 frame at 48 kHz.
constexpr double kSamplesPerFrame = 48000.0 * 1001 / 30000;

// The names in the folder that start with `prefix` and end with `suffix`.
std::vector<std::string> Files(const fs::path& dir, const std::string& prefix,
                               const std::string& suffix) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.size() >= prefix.size() + suffix.size() && name.rfind(prefix, 0) == 0 &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_P(RecorderModuleTest, CaptureEndsAtTheFrameLimitWithEveryFrameAndItsSoundWritten) {
  SKIP_WITHOUT_TOOL("ffprobe");
  OpenRecorder();
  ShowOptions({{host::kRecorderPrimaryFormatTag, kFormat}});
  const host::CaptureRun run = Capture(kFrames);
  EXPECT_EQ(run.prepare, rmNoErr);
  EXPECT_EQ(run.start, rmNoErr);
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.service, rmStatusCaptureDone);
  EXPECT_EQ(run.closeRecord, rmNoErr);
  EXPECT_EQ(card_.Dropped(kFrames), 0u);
  const std::vector<host::RecorderStatus> statuses = host_->Statuses();
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back().frames, kFrames);
  EXPECT_EQ(host_->ErrorTexts(), std::vector<std::string>{});
  // The host was told the format the recorder captures.
  ASSERT_FALSE(host_->Formats().empty());
  EXPECT_EQ(host_->Formats().back().width, 720u);
  CloseRecorder();
  ExpectNothingLeft();

  if (!Sequence()) {
    ASSERT_TRUE(fs::exists(Path("clip.mov")));
    const ToolRun probe = RunTool(
        "ffprobe -v error -count_frames -show_entries "
        "stream=codec_type,width,height,r_frame_rate,nb_read_frames,channels,sample_rate,"
        "duration -of default " +
        Quote(Path("clip.mov")));
    ASSERT_EQ(probe.status, 0) << probe.out;
    EXPECT_EQ(StreamValue(probe.out, 0, "codec_type"), "video") << probe.out;
    EXPECT_EQ(StreamValue(probe.out, 0, "width"), "720");
    EXPECT_EQ(StreamValue(probe.out, 0, "height"), "486");
    EXPECT_EQ(StreamValue(probe.out, 0, "r_frame_rate"), "30000/1001");
    EXPECT_EQ(StreamValue(probe.out, 0, "nb_read_frames"), std::to_string(kFrames));
    EXPECT_EQ(StreamValue(probe.out, 1, "codec_type"), "audio") << probe.out;
    EXPECT_EQ(StreamValue(probe.out, 1, "sample_rate"), "48000");
    const double seconds = std::atof(StreamValue(probe.out, 1, "duration").c_str());
    EXPECT_NEAR(seconds * 48000, kFrames * kSamplesPerFrame, kSamplesPerFrame) << probe.out;
    return;
  }
  SKIP_WITHOUT_TOOL("identify");
  SKIP_WITHOUT_TOOL("soxi");
  SKIP_WITHOUT_TOOL("xmllint");
  const std::vector<std::string> frames = Files(dir_, "clip_", ".dpx");
  ASSERT_EQ(frames.size(), size_t(kFrames));
  EXPECT_EQ(frames.front(), "clip_000000.dpx");
  EXPECT_EQ(frames.back(), "clip_" + std::string(6 - std::to_string(kFrames - 1).size(), '0') +
                               std::to_string(kFrames - 1) + ".dpx");
  const ToolRun identify = RunTool("identify -format '%w %h\\n' " + Quote(Path(frames.front())) +
                                   " " + Quote(Path(frames.back())));
  EXPECT_EQ(identify.status, 0);
  EXPECT_EQ(identify.out, "720 486\n720 486\n");
  const ToolRun samples = RunTool("soxi -s " + Quote(Path("clip.wav")));
  ASSERT_EQ(samples.status, 0) << samples.out;
  EXPECT_NEAR(std::atof(samples.out.c_str()), kFrames * kSamplesPerFrame, kSamplesPerFrame);
  for (const std::string& sidecar : Files(dir_, "clip", ".qor")) {
    const ToolRun lint = RunTool("xmllint --noout " + Quote(Path(sidecar)));
    EXPECT_EQ(lint.status, 0) << sidecar << ": " << lint.out;
    const ToolRun master =
        RunTool("xmllint --xpath 'string(/QORFileData/MasterClip)' " + Quote(Path(sidecar)));
    EXPECT_EQ(master.out, "clip_000000.dpx\n") << sidecar;
  }
}

// A file of the clip's name that is there before the capture is the
// user's: the prepare that cannot create the clip says so and leaves the
// file as it was, byte for byte.
TEST_P(RecorderModuleTest, FailedPrepareLeavesAPreciousFileOfTheClipsNameAlone) {
  const std::string precious = Path(Sequence() ? "clip_000000.dpx" : "clip.mov");
  const std::string bytes = "a take the user keeps\n";
  {
    std::ofstream out(precious, std::ios::binary);
    out << bytes;
  }
  OpenRecorder();
  ShowOptions({{host::kRecorderPrimaryFormatTag, kFormat}});
  const host::CaptureRun run = Capture(kFrames);
  EXPECT_EQ(run.prepare, rmLastErrorSet);
  EXPECT_EQ(host_->ErrorTexts(),
            std::vector<std::string>{"Could not create Video File. Please change clip name. "
                                     "Cannot create " +
                                     precious + ": a file of that name exists."});
  CloseRecorder();
  ASSERT_TRUE(fs::exists(precious));
  std::ifstream in(precious, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

// The folder a take is written into, taken away while the capture runs:
// nothing of the take is on disk, and the recorder says so rather than
// name frames the clip keeps; the capture is no success.
TEST_P(RecorderModuleTest, ATakeWhoseFolderIsTakenAwaySaysNothingWasKept) {
  OpenRecorder();
  ShowOptions({{host::kRecorderPrimaryFormatTag, kFormat}});
  const fs::path folder = dir_ / "takes";
  fs::create_directories(folder);
  host_->SetCaptureFolders(folder.string(), folder.string());
  card_.StartSignal(true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int steps = 0;
  const host::CaptureRun run =
      session_->Capture(host_->CaptureParms(Utf16Path((folder / "clip").string()), true, true,
                                            3 * kFrames, card_.TimeBase()),
                        400, [&] {
                          // The writer renames files in it meanwhile: again
                          // until it is gone.
                          std::error_code ec;
                          if (++steps == kFrames)
                            for (int i = 0; i < 100 && fs::exists(folder); ++i)
                              fs::remove_all(folder, ec);
                          return card_.Step(deadline);
                        });
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.service, rmLastErrorSet);
  EXPECT_FALSE(fs::exists(folder));
  const std::vector<std::string> texts = host_->ErrorTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(texts.back().find("Nothing was kept: the folder the clip was written into is gone."),
            std::string::npos)
      << texts.back();
  EXPECT_EQ(texts.back().find("keeps"), std::string::npos) << texts.back();
  CloseRecorder();
  ExpectNothingLeft();
}

TEST_P(RecorderModuleTest, CancelledOptionsHandTheHostItsBlobBackByteForByte) {
  OpenRecorder();
  // Ok with another audio format: the blob the host keeps from now on.
  auto first = ShowOptions({{host::kRecorderAudioFormatTag, "16-bit PCM Stereo"}});
  ASSERT_NE(session_->StoredBlob(), nullptr);
  const size_t size = session_->StoredBlobSize();
  EXPECT_EQ(size, 207333u);
  const std::vector<char> kept(session_->StoredBlob(), session_->StoredBlob() + size);

  // Cancel after changing the format and the audio format: nothing changed.
  auto second = ShowOptions({{host::kRecorderPrimaryFormatTag, "720x576 @ 25.00i"},
                             {host::kRecorderAudioFormatTag, "24-bit PCM Mono"}},
                            false);
  ASSERT_EQ(session_->StoredBlobSize(), size);
  EXPECT_EQ(std::memcmp(session_->StoredBlob(), kept.data(), size), 0);
  const auto& audio = second->lists[host::kRecorderAudioFormatTag];
  const int selected = second->selected[host::kRecorderAudioFormatTag];
  ASSERT_GE(selected, 0);
  EXPECT_EQ(audio[size_t(selected)], "48kHz 16-bit PCM Stereo");

  // The next opening of the project takes the kept blob.
  ASSERT_EQ(session_->Close(), rmNoErr);
  ASSERT_EQ(session_->Open(), rmNoErr);
  ASSERT_EQ(session_->SetActive(true), rmNoErr);
  auto third = ShowOptions({}, false);
  EXPECT_EQ(third->lists[host::kRecorderAudioFormatTag]
                        [size_t(third->selected[host::kRecorderAudioFormatTag])],
            "48kHz 16-bit PCM Stereo");
  EXPECT_EQ(std::memcmp(session_->StoredBlob(), kept.data(), size), 0);
  CloseRecorder();
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Builds, RecorderModuleTest, ::testing::ValuesIn(kModuleBuilds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The preview the host's view shows after an idle call: the card's current
// input frame (here a picture ImageMagick drew, put where the card's frame
// transfer reads) drawn over the whole view, judged against ImageMagick's
// own scaling of that picture, and not turned over.
TEST_P(RecorderModuleTest, IdlePreviewShowsTheInputFrameOverTheView) {
  const std::string convert = ImageMagickConvert();
  if (convert.empty()) GTEST_SKIP() << "ImageMagick is not installed";
  SKIP_WITHOUT_TOOL("compare");
  constexpr int kWidth = 720, kHeight = 486;
  ASSERT_TRUE(Run(convert + " -size 720x486 xc: -sparse-color bilinear "
                            "'0,0 red 719,0 yellow 0,485 blue 719,485 white' -alpha set "
                            "-depth 8 rgba:input.rgba"));
  const std::vector<uint8_t> input = ReadRaw<uint8_t>("input.rgba");
  ASSERT_EQ(input.size(), size_t(kWidth) * kHeight * 4);

  OpenRecorder();
  ShowOptions({{host::kRecorderPrimaryFormatTag, kFormat}});
  // The software card writes no picture outside a capture ring: every
  // frame buffer gets the input frame, so the transfer finds it wherever
  // it reads.
  uint64_t memorySize = 0;
  uint8_t* memory = cardsim::FrameMemory(card_.Board(), &memorySize);
  const uint64_t frameSize = cardsim::BoardSpec{}.frameSize;
  for (uint64_t at = 0; at + frameSize <= memorySize; at += frameSize)
    std::memcpy(memory + at, input.data(), input.size());
  ASSERT_EQ(session_->Idle(), rmNoErr);
  const ui::Canvas shown = ui::test::Render(host_->Window());
  ASSERT_EQ(shown.Width(), host::RecorderHost::kViewWidth);
  ASSERT_EQ(shown.Height(), host::RecorderHost::kViewHeight);
  ASSERT_TRUE(ui::test::SavePng(shown, Path("shown.png")));
  CloseRecorder();

  const std::string size = "'640x480!'";
  ASSERT_TRUE(Run(convert + " -size 720x486 -depth 8 rgba:input.rgba -alpha off -resize " + size +
                  " reference.png"));
  ASSERT_TRUE(Run(convert + " reference.png -flip flipped.png"));
  auto error = [&](const char* reference) {
    const ToolRun run = RunTool("cd " + Quote(dir_.string()) +
                                " && compare -metric MAE shown.png " + reference + " null: 2>&1");
    const size_t open = run.out.find('(');
    return open == std::string::npos ? 1.0 : std::atof(run.out.c_str() + open + 1);
  };
  EXPECT_LT(error("reference.png"), 0.01);
  EXPECT_GT(error("flipped.png"), 0.1);
}

}  // namespace
