// The capture engine's time code, input checks, drops, empty stops, the
// frame-delay line and the 720p keep rule, on the software card.
#include <filesystem>

#include "foundation/pn_time_code.h"
#include "pyra_capture_fixture.h"

namespace {

int32_t FrameOf(const char* text) {
  int32_t frame = 0;
  PnTimeCodeUtil::ConvertTCTextToFrame(text, {30000, 1001}, 0, frame);
  return frame;
}

// The ways frames get their time code: the input's RP 188 on every frame,
// whatever start frame the host names (later or earlier than the input's),
// and for the deck's kind the host's start frame or the default start.
TEST_F(PyraCaptureTest, TimeCodeOfEachStampingMode) {
  SKIP_WITHOUT_TOOL("ffprobe");
  struct Case {
    const char* what;
    int32_t kind;
    int32_t startFrame;
    const char* expected;
  };
  const Case cases[] = {
      {"input, from the first frame", 1, -1, "01:02:03:04"},
      {"input, the host's start later", 1, FrameOf("01:02:03:10"), "01:02:03:04"},
      {"input, the host's start earlier", 1, FrameOf("01:02:02:00"), "01:02:03:04"},
      {"deck kind, the host's start", 0, FrameOf("10:00:00:00"), "10:00:00:00"},
      {"deck kind, the default start", 0, -1, "00:00:00:00"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PnPyraCapture& e = Engine(PnRecorderBuild::kMovie, "720x486 @ 29.97i", 0x14,
                              "tc" + std::to_string(n++));
    Choose(0, "Video Only", "'2vuy'");
    ChooseTimeCodeKind(c.kind);
    owner_.parms.startFrame = c.startFrame;
    owner_.parms.durationFrames = 12;
    ASSERT_EQ(e.QueueCapture(&owner_), kPnErrSuccess);
    ASSERT_EQ(e.StartCapture(), kPnErrSuccess);
    // The recorder marks its start selector done before the first frame.
    e.SetStartTimeCodeGiven(true);
    Drive([&] { return e.GetFrameCount() >= 12; }, 60);
    ASSERT_EQ(e.StopCapture(), kPnErrSuccess);
    const auto out = RunTool("ffprobe -v error -select_streams v:0 -show_entries "
                             "stream_tags=timecode -of "
                             "default=nw=1:nk=1 " +
                             Quote((folder_ / "clip.mov").string()));
    EXPECT_EQ(out.out, std::string(c.expected) + "\n");
  }
}

// Five checks a second apart (counted, not slept), then the reason.
TEST_F(PyraCaptureTest, InputWithoutTheFormatRefusesTheQueue) {
  struct Case {
    uint32_t detected;
    PnErr result;
  };
  for (const Case& c : {Case{0, kPnErrNoVideoInput}, Case{0x44, kPnErrInputMismatch}}) {
    SCOPED_TRACE(c.detected);
    PnPyraCapture& e = Engine(PnRecorderBuild::kMovie);
    cardsim::SetRegister(board_, 22, c.detected);
    longSleeps_ = 0;
    EXPECT_EQ(e.QueueCapture(&owner_), c.result);
    EXPECT_EQ(longSleeps_, 5);
    EXPECT_FALSE(e.IsQueued());
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
    // The board is not left busy: a setter still works.
    EXPECT_EQ(e.SetHandles(3), kPnErrSuccess);
  }
}

TEST_F(PyraCaptureTest, StopWithoutFramesLeavesNothing) {
  for (PnRecorderBuild build : {PnRecorderBuild::kMovie, PnRecorderBuild::kSequence}) {
    PnPyraCapture& e = Engine(build, "720x486 @ 29.97i", 0x14,
                              build == PnRecorderBuild::kMovie ? "movie" : "sequence");
    Choose(0, build == PnRecorderBuild::kMovie ? "Video + Audio" : "Video - Audio");
    ASSERT_EQ(e.QueueCapture(&owner_), kPnErrSuccess);
    ASSERT_EQ(e.StartCapture(), kPnErrSuccess);
    ASSERT_EQ(e.StopCapture(), kPnErrSuccess);
    EXPECT_TRUE(std::filesystem::is_empty(folder_)) << (folder_ / "").string();
    EXPECT_FALSE(e.IsCapturing());
    EXPECT_FALSE(e.IsQueued());
  }
}

// A queue that fails at its last step, after the clip's files were made,
// undoes everything before it: no file or clip folder left, the board free
// and the desktop display back on, and the next queue goes through.
TEST_F(PyraCaptureTest, FailedCarouselUndoesTheWholeQueue) {
  for (PnRecorderBuild build : {PnRecorderBuild::kMovie, PnRecorderBuild::kSequence}) {
    SCOPED_TRACE(build == PnRecorderBuild::kMovie ? "movie" : "sequence");
    PnPyraCapture& e = Engine(build, "720x486 @ 29.97i", 0x14,
                              build == PnRecorderBuild::kMovie ? "movie" : "sequence");
    Choose(0, "Video - Audio");
    cardsim::InjectFailure(board_, CARDSIM_METHOD_CAROUSEL_CONTROL, CARDSIM_ERROR_GENERAL);
    EXPECT_EQ(e.QueueCapture(&owner_), kPnErrInitCarousel);
    cardsim::ClearFailures();
    EXPECT_FALSE(e.IsQueued());
    EXPECT_TRUE(std::filesystem::is_empty(folder_)) << (folder_ / "").string();
    EXPECT_TRUE(e.IsDisplay2DesktopEnabled());
    EXPECT_EQ(e.SetHandles(3), kPnErrSuccess);  // the semaphore was given back
    EXPECT_EQ(e.QueueCapture(&owner_), kPnErrSuccess);
    EXPECT_EQ(e.StopCapture(), kPnErrSuccess);
  }
}

// A host that names no clip path gets no side-car: without one it would be
// written as ".qor" into whatever folder the process runs in.
TEST_F(PyraCaptureTest, NoClipPathWritesNoSideCar) {
  PnPyraCapture& e = Engine(PnRecorderBuild::kSequence, "720x486 @ 29.97i", 0x14, "clip");
  Choose(0, "Video Only");
  owner_.SetClipPath("");
  owner_.parms.durationFrames = 2;
  const std::filesystem::path here = std::filesystem::current_path();
  const std::filesystem::path running = dir_ / "running";
  std::filesystem::create_directories(running);
  std::filesystem::current_path(running);
  Capture(2);
  EXPECT_EQ(e.StopCapture(), kPnErrSuccess);
  std::filesystem::current_path(here);
  EXPECT_TRUE(std::filesystem::is_empty(running));
  EXPECT_EQ(e.GetWriterFailure(), kPnErrSuccess) << e.GetFailureText();
  EXPECT_EQ(Files(".dpx").size(), 2u);
}

// The frames the card dropped are counted once the take lacks them: not
// while what it took came before them, and once it took a frame after
// them. With abort-on-drops the stop writes nothing more than the disk
// thread had written.
TEST_F(PyraCaptureTest, DroppedFramesAreCountedAndTheClipKeepsWhatWasTaken) {
  SKIP_WITHOUT_TOOL("ffprobe");
  PnPyraCapture& e = Engine(PnRecorderBuild::kMovie);
  Choose(0, "Video Only", "'2vuy'");
  owner_.parms.durationFrames = 0;  // no limit
  owner_.parms.abortOnDrops = 1;
  ASSERT_EQ(e.QueueCapture(&owner_), kPnErrSuccess);
  ASSERT_EQ(e.StartCapture(), kPnErrSuccess);
  cardsim::StepFrames(board_, 40);  // more than the card's ring holds
  auto view = cardsim::GetCarouselChannel(board_, 2);
  ASSERT_GT(view.dropped, 0u);
  const uint32_t lost = view.dropped;
  auto takes = [&](int32_t frames) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (e.GetFrameCount() < frames && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return e.GetFrameCount();
  };
  // The ring's frames but one (it stays on the card), all before the lost.
  int32_t taken = static_cast<int32_t>(view.processed) - 1;
  EXPECT_EQ(takes(taken), taken);
  EXPECT_EQ(e.GetDropFrameCount(), 0);
  // Two more frames: the last of the ring is taken, then the first after
  // the frames lost.
  cardsim::StepFrames(board_, 2);
  taken += 2;
  EXPECT_EQ(takes(taken), taken);
  EXPECT_EQ(e.GetDropFrameCount(), static_cast<int32_t>(lost));
  ASSERT_EQ(e.StopCapture(), kPnErrSuccess);
  const auto video = KeyValues(RunTool("ffprobe -v error -count_frames -show_entries "
                                       "stream=nb_read_frames -of default=nw=1 " +
                                       Quote((folder_ / "clip.mov").string()))
                                   .out);
  EXPECT_EQ(video.at("nb_read_frames"), std::to_string(taken));
}

// Finds the input detection code (register 22) under which the engine's
// chosen format is seen on its chosen input.
uint32_t DetectionFor(PnPyraCapture& e, int board) {
  for (uint32_t b = 1; b < 0x100; ++b) {
    for (uint32_t code : {b, b << 8}) {
      cardsim::SetRegister(board, 22, code);
      if (e.DoesIncomingVideoMatch()) return code;
    }
  }
  return 0;
}

// A video input two frames late: the clip needs 102 frames from the card
// and keeps 100, each picture with the time code of the frame two before
// it; its last picture is the input's 102nd frame.
TEST_F(PyraCaptureTest, FrameDelayLineOfTwo) {
  SKIP_WITHOUT_TOOL("ffprobe");
  SKIP_WITHOUT_TOOL("ffmpeg");
  PnPyraCapture& e = Engine(PnRecorderBuild::kMovie, "1280x720 @ 59.94p", 0);
  char name[kPnPyraTextChars];
  for (int32_t i = 0; i < e.NumSecondVideoInputFormats(); ++i) {
    if (e.GetSecondVideoInputFormatName(i, name) == kPnErrSuccess &&
        std::string(name).find("486") != std::string::npos) {
      ASSERT_EQ(e.SetSecondVideoInputFormat(i), kPnErrSuccess);
      break;
    }
  }
  for (int32_t i = 0; i < e.NumVideoInputs(); ++i) {
    if (e.GetVideoInputName(i, name) == kPnErrSuccess &&
        std::string(name).find("Secondary") != std::string::npos) {
      ASSERT_EQ(e.SetVideoInput(i), kPnErrSuccess);
      break;
    }
  }
  ASSERT_EQ(e.Card().GetVideoInputFrameDelay(), 2);
  ASSERT_NE(DetectionFor(e, board_), 0u);
  Choose(0, "Video Only", "'2vuy'");
  ChooseTimeCodeKind(1);
  owner_.parms.timeBase = 59;
  Capture(100);
  EXPECT_EQ(e.GetFrameCount(), 100);
  const auto view = cardsim::GetCarouselChannel(board_, 2);
  EXPECT_GE(view.processed - view.level, 102u);  // frames taken from the card
  ASSERT_EQ(e.StopCapture(), kPnErrSuccess);
  EXPECT_EQ(e.GetWriterFailure(), kPnErrSuccess);
  const std::string movie = (folder_ / "clip.mov").string();
  const auto video = KeyValues(RunTool("ffprobe -v error -count_frames -show_entries "
                                       "stream=nb_read_frames -of default=nw=1 " +
                                       Quote(movie))
                                   .out);
  EXPECT_EQ(video.at("nb_read_frames"), "100");
  // The last picture is the 102nd frame the input carried (frame 101).
  const std::string raw = RunTool("ffmpeg -v error -i " + Quote(movie) +
                                      " -vf 'select=eq(n\\,99)' -frames:v 1 -f rawvideo "
                                      "-pix_fmt uyvy422 -",
                                  false)
                              .out;
  ASSERT_EQ(raw.size(), 1280u * 720 * 2);
  for (uint64_t k : {0ull, 4ull, 1280ull * 720}) {
    EXPECT_EQ(static_cast<uint8_t>(raw[k]), GeneratorByte(101, k)) << k;
  }
}

// 1280 x 720 at 29.97 on a 59.94 signal keeps one frame of each pair, by
// the field marks of the input's time code; the count is of kept frames.
TEST_F(PyraCaptureTest, SubRate720pKeepsOneFrameOfEachPair) {
  SKIP_WITHOUT_TOOL("ffmpeg");
  struct Case {
    uint32_t marks;
    uint64_t firstKept;  // generator frame of the clip's first picture
  };
  for (const Case& c : {Case{1, 0}, Case{2, 1}}) {
    SCOPED_TRACE(c.marks);
    PnPyraCapture& e = Engine(PnRecorderBuild::kMovie, "1280x720 @ 29.97p", 0,
                              "marks" + std::to_string(c.marks));
    ASSERT_NE(DetectionFor(e, board_), 0u);
    signal_.fieldMarks = c.marks;
    Choose(0, "Video Only", "'2vuy'");
    owner_.parms.timeBase = 29;
    owner_.parms.durationFrames = 10;
    Capture(10);
    EXPECT_EQ(e.GetFrameCount(), 10);
    EXPECT_EQ(e.GetFrameLimit(), 10);
    ASSERT_EQ(e.StopCapture(), kPnErrSuccess);
    const std::string raw = RunTool("ffmpeg -v error -i " +
                                        Quote((folder_ / "clip.mov").string()) +
                                        " -f rawvideo -pix_fmt uyvy422 -",
                                    false)
                                .out;
    const uint64_t frameBytes = 1280ull * 720 * 2;
    ASSERT_EQ(raw.size(), 10 * frameBytes);
    for (uint64_t f = 0; f < 10; ++f) {
      EXPECT_EQ(static_cast<uint8_t>(raw[f * frameBytes + 8]),
                GeneratorByte(c.firstKept + 2 * f, 8))
          << f;
    }
  }
}

}  // namespace

namespace {

// A sub-rate 720p input whose time code marks no frame as the start of a
// picture gives the clip nothing: the capture ends by itself as a failure
// that says why, and leaves no file, rather than count frames it never
// kept and report them captured.
TEST_F(PyraCaptureTest, SubRate720pInputWithoutMarksEndsAsAFailureThatSaysWhy) {
  PnPyraCapture& e = Engine(PnRecorderBuild::kMovie, "1280x720 @ 29.97p", 0x32, "unmarked");
  ASSERT_NE(DetectionFor(e, board_), 0u);
  Choose(0, "Video Only", "'2vuy'");
  owner_.parms.timeBase = 29;
  owner_.parms.durationFrames = 10;
  ASSERT_EQ(e.QueueCapture(&owner_), kPnErrSuccess);
  ASSERT_EQ(e.StartCapture(), kPnErrSuccess);
  Drive([&] { return e.GetWriterFailure() != kPnErrSuccess; }, 400);
  EXPECT_EQ(e.GetFrameCount(), 0);
  ASSERT_NE(e.GetWriterFailure(), kPnErrSuccess);
  EXPECT_EQ(e.GetFailureText(),
            "Nothing was captured: the input's time code marks none of its frames as the start "
            "of a picture of 1280x720 @ 29.97p.");
  ASSERT_EQ(e.StopCapture(), kPnErrSuccess);
  EXPECT_TRUE(e.WasClipEmpty());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "clip.mov"));
}

}  // namespace
