// Captures through the recorder's entry, in both builds, on the software
// card: where prepare finds folders and clip name, what start writes into
// the host's start record (and nothing past it), the order of the reasons a
// service call ends a capture, a writer that fails part-way, the answers of
// stop, and a preroll the host aborts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/qmx2_carousel_records.h"
#include "file_size_limit.h"
#include "foundation/pn_err_text.h"
#include "recorder/rec_entry_fixture.h"

namespace {

namespace fs = std::filesystem;

std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string ClipName(PnPyraCapture& engine, int32_t index) {
  wchar_t text[4096] = {};
  bool isSequence = false, isAudio = false;
  if (engine.GetCaptureClipName(index, text, isSequence, isAudio) != 0) return {};
  std::string out;
  for (const wchar_t* p = text; *p; ++p) out += char(*p);
  return out;
}

class CaptureEntryTest : public EntryTest {
 protected:
  // The Carousel reports `dropped` frames dropped from now on.
  // Steps the capture to `frames` frames; with `lost`, the card loses that
  // many of its input's frames after the first the capture took, so the
  // take lacks them before its last frame.
  void DriveWithDrops(PnPyraCapture& engine, int32_t frames, uint32_t lost) {
    // The loss starts once the capture thread has taken its first frame
    // off the card, however far behind the disk thread is (a count of
    // written frames would let a slow disk step the take to its limit
    // first).
    Drive(
        [&] {
          return !cardsim::TakenInputFrames(board_, host::RecorderCard::kCaptureChannel).empty();
        },
        20);
    if (lost) cardsim::LoseInputFrames(board_, host::RecorderCard::kCaptureChannel, lost);
    Drive(
        [&] {
          return engine.GetFrameCount() >= frames - 1 && (!lost || engine.GetDropFrameCount() > 0);
        },
        uint32_t(frames) * 3 + 20 + lost);
    EXPECT_EQ(engine.GetDropFrameCount(), int32_t(lost));
    Drive([&] { return engine.GetFrameCount() >= frames; }, 20);
  }
  // Prepares and starts a capture of the parameters.
  void Begin(recCapParmsRec8& parms) {
    ASSERT_EQ(session_->Prepare(&parms), rmNoErr);
    recStartRec start{};
    ASSERT_EQ(session_->Start(&start), rmNoErr);
  }
  PnPyraCapture& Engine(PnPProCapture& recorder) { return *recorder.GetCurrentEngine(); }
  // After a stop: nothing prepared, no display thread, the engine idle.
  static void ExpectStopped(PnPProCapture& recorder) {
    EXPECT_FALSE(recorder.IsPrepared());
    EXPECT_FALSE(recorder.IsDisplayThreadRunning());
    EXPECT_FALSE(recorder.GetCurrentEngine()->IsCapturing());
    EXPECT_FALSE(recorder.GetCurrentEngine()->IsQueued());
  }
};

TEST_P(CaptureEntryTest, PrepareTakesFoldersAndClipNameFromTheHost) {
  PnPProCapture* recorder = ActiveRecorder();
  ASSERT_NE(recorder, nullptr);
  fs::create_directories(dir_ / "video");
  fs::create_directories(dir_ / "audio");
  const std::string video = (dir_ / "video").string(), audio = (dir_ / "audio").string();
  recCapParmsRec8 parms;
  if (Sequence()) {
    // The folder and the name come from the clip path; the audio folder
    // from the host's setting 29.
    host_->SetSetting(kRecSettingItem29, audio);
    parms = host_->CaptureParms(U16(video + "/take"), true, true, 5, 29);
  } else {
    // Question marks (characters the host could not carry) are dropped; the
    // name is the whole name, a dot in it no extension.
    host_->SetCaptureFolders(dir_.string() + "/vi?deo", dir_.string() + "/a?udio");
    parms = host_->CaptureParms(U16(dir_.string() + "/ta?ke.1"), true, true, 5, 29);
  }
  ASSERT_EQ(session_->Prepare(&parms), rmNoErr);
  EXPECT_TRUE(recorder->IsPrepared());
  PnPyraCapture& engine = Engine(*recorder);
  EXPECT_TRUE(engine.IsQueued());
  const std::string clip = ClipName(engine, 0);
  EXPECT_EQ(clip.rfind(video + "/take", 0), 0u) << clip;
  if (!Sequence()) {
    EXPECT_EQ(clip, video + "/take.1.mov");
  }
  int32_t style = -1;
  engine.GetCaptureFileTypeStyle(style);
  EXPECT_EQ(style, Sequence() ? 2 : 3);
  if (Sequence()) {
    const std::string audioClip = ClipName(engine, 1);
    EXPECT_EQ(audioClip.rfind(audio + "/take", 0), 0u) << audioClip;
  }
  // The host's texts went back to it, and its suites were released.
  EXPECT_EQ(host_->LiveStrings(), 0);
  // A second prepare while one is queued does nothing.
  EXPECT_EQ(session_->Prepare(&parms), rmNoErr);
  EXPECT_EQ(session_->Stop(), rmNoErr);
  ExpectStopped(*recorder);
}

// The sequence build's setting 29 (the audio folder).
class SequenceEntryTest : public CaptureEntryTest {};

TEST_P(SequenceEntryTest, SettingThatIsUnsetOrGarbledGivesTheVideoFolder) {
  PnPProCapture* recorder = ActiveRecorder();
  ASSERT_NE(recorder, nullptr);
  for (const char* answer : {"", "/some/\?\?\?/folder", "\xff\xfe bad"}) {
    SCOPED_TRACE(answer);
    if (*answer)
      host_->SetSetting(kRecSettingItem29, answer);
    else
      host_->ClearSetting(kRecSettingItem29);
    recCapParmsRec8 parms = host_->CaptureParms(U16(dir_.string() + "/take"), true, true, 5, 29);
    ASSERT_EQ(session_->Prepare(&parms), rmNoErr);
    EXPECT_EQ(ClipName(Engine(*recorder), 1).rfind(dir_.string() + "/take", 0), 0u);
    EXPECT_EQ(session_->Stop(), rmNoErr);
  }
}

TEST_P(CaptureEntryTest, PrepareThatFailsTellsTheUserWhy) {
  PnPProCapture* recorder = ActiveRecorder();
  ASSERT_NE(recorder, nullptr);
  cardsim::InputSignal none;
  none.present = false;
  cardsim::SetInputSignal(board_, none);
  cardsim::SetRegister(board_, 22, 0);
  recCapParmsRec8 parms = Parms(5);
  EXPECT_EQ(session_->Prepare(&parms), rmLastErrorSet);
  EXPECT_FALSE(recorder->IsPrepared());
  EXPECT_FALSE(Engine(*recorder).IsQueued());
  char text[kPnErrorStringSize];
  PnGetErrorString(200010, text);
  EXPECT_EQ(host_->ErrorTexts(), std::vector<std::string>{text});
}

// A clip path that ends with a folder names no clip: the prepare says so,
// and nothing is written under a name of the recorder's own.
TEST_P(CaptureEntryTest, AClipPathWithoutANameIsRefused) {
  PnPProCapture* recorder = ActiveRecorder();
  ASSERT_NE(recorder, nullptr);
  host_->SetCaptureFolders(dir_.string(), dir_.string());
  recCapParmsRec8 parms = host_->CaptureParms(U16(dir_.string() + "/"), true, true, 5, 29);
  EXPECT_EQ(session_->Prepare(&parms), rmLastErrorSet);
  EXPECT_FALSE(recorder->IsPrepared());
  EXPECT_FALSE(Engine(*recorder).IsQueued());
  EXPECT_EQ(host_->ErrorTexts(),
            std::vector<std::string>{"Could not create Video File. Please change clip name. The "
                                     "clip path names no clip: it ends with a folder."});
  EXPECT_TRUE(fs::is_empty(dir_));
}

// Start writes the time code it knows into the 51-byte record and not a
// byte beyond it, in both builds.
TEST_P(CaptureEntryTest, StartWritesOnlyWithinTheStartRecord) {
  PnPProCapture* recorder = ActiveRecorder();
  ASSERT_NE(recorder, nullptr);
  host_->SetDeckTimecode(1800, recTimeRec{7, 30000, 1001}, 0);
  recCapParmsRec8 parms = Parms(1000);
  ASSERT_EQ(session_->Prepare(&parms), rmNoErr);
  std::vector<uint8_t> bytes(96, 0xAB);
  auto* start = reinterpret_cast<recStartRec*>(bytes.data());
  ASSERT_EQ(session_->Start(start), rmNoErr);
  for (size_t i = sizeof(recStartRec); i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0xAB) << i;
  EXPECT_TRUE(recorder->IsDisplayThreadRunning());
  EXPECT_TRUE(Engine(*recorder).IsCapturing());
  EXPECT_TRUE(Engine(*recorder).IsStartTimeCodeGiven());
  if (Engine(*recorder).GetTimeCodeInputKind() == 0) {
    // The deck's time code, as text and as its time record.
    EXPECT_STREQ(start->timecode, "00:01:00:00");
    EXPECT_EQ(+start->time.value, 7);  // copies: the record is packed
    EXPECT_EQ(+start->time.scale, 30000);
    EXPECT_EQ(+start->time.sampleSize, 1001);
    char engineText[32] = {};
    Engine(*recorder).GetStartTimeCodeText(engineText);
    EXPECT_STREQ(engineText, "00:01:00:00");
  }
  // Stopped before the card gave it a frame: no clip, and the host is told.
  EXPECT_EQ(session_->Stop(), rmCapturedNoFrames);
  EXPECT_EQ(host_->ErrorTexts(),
            std::vector<std::string>{"No frame was captured before the capture was stopped."});
  ExpectStopped(*recorder);
}

// While a capture is prepared, deactivation leaves the engine active, idle
// calls draw nothing, and a new display position keeps the display thread.
TEST_P(CaptureEntryTest, WhilePreparedTheEngineAndDisplayThreadStay) {
  PnPProCapture* recorder = ActiveRecorder();
  ASSERT_NE(recorder, nullptr);
  recCapParmsRec8 parms = Parms(1000);
  Begin(parms);
  PnPyraCapture& engine = Engine(*recorder);
  EXPECT_EQ(session_->SetActive(false), rmNoErr);
  EXPECT_TRUE(engine.IsActive());
  EXPECT_EQ(session_->Idle(), rmNoErr);
  EXPECT_EQ(session_->SetDisplay(320, 240), rmNoErr);
  EXPECT_EQ(recorder->GetViewWidth(), 320);
  EXPECT_TRUE(recorder->IsDisplayThreadRunning());
  EXPECT_FALSE(recorder->IsDisplayThreadSuspended());
  Drive([&] { return engine.GetFrameCount() >= 2; }, 30);
  EXPECT_EQ(session_->Stop(), rmNoErr);
  ExpectStopped(*recorder);
}

// The display thread draws the frames written while "While Capture Only" or
// "Always" is chosen, and nothing while the preview is "Off".
TEST_P(CaptureEntryTest, DisplayThreadDrawsWrittenFramesWhenAsked) {
  PnPProCapture* recorder = ActiveRecorder();
  ASSERT_NE(recorder, nullptr);
  const ui::Canvas& view = host_->Window().BackingCanvas();
  const auto litPixels = [&] {
    int lit = 0;
    for (int y = 0; y < view.Height(); y += 4)
      for (int x = 0; x < view.Width(); x += 4)
        if (!(view.At(x, y) == ui::Color{0, 0, 0, 255})) ++lit;
    return lit;
  };
  for (const int option : {0, 2}) {
    SCOPED_TRACE(option);
    ASSERT_EQ(recorder->SetDisplayOption(option), 0);
    recCapParmsRec8 parms = Parms(1000);
    Begin(parms);
    PnPyraCapture& engine = Engine(*recorder);
    Drive([&] { return engine.GetFrameCount() >= 2; }, 20);
    if (option == 0) {
      EXPECT_EQ(litPixels(), 0);
    } else {
      // Frames are written: the thread draws the newest soon (a real-time
      // limit only ever fails the test).
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (litPixels() == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_GT(litPixels(), 0);
    }
    EXPECT_EQ(session_->Stop(), rmNoErr);
  }
}

// A 10-bit 4:2:2 movie's preview is converted through a colour table of
// 10-bit codes (without one the preview fell back to the slow converter on
// every frame): white (Y' 940, Cr 512) decodes to the top of the table's
// 10-bit range, where a table of 8-bit codes would end at index 255.
TEST_P(CaptureEntryTest, TenBitMoviePreviewGetsATenBitColourTable) {
  if (Sequence()) GTEST_SKIP() << "the sequence build writes no 10-bit 4:2:2 movie";
  PnPProCapture* recorder = ActiveRecorder();
  ASSERT_NE(recorder, nullptr);
  PnPyraCapture& engine = Engine(*recorder);
  int32_t v210 = -1;
  for (int32_t i = 0; i < engine.NumCaptureFileTypeVFormats(); ++i) {
    char name[256] = {};
    if (engine.GetCaptureFileTypeVFormatName(i, name) == 0 &&
        std::string(name).find("'v210'") != std::string::npos)
      v210 = i;
  }
  ASSERT_GE(v210, 0) << "the movie build offers 'v210'";
  ASSERT_EQ(engine.SetCaptureFileTypeVFormat(v210), 0);
  recCapParmsRec8 parms = Parms(5);
  ASSERT_EQ(session_->Prepare(&parms), rmNoErr);
  const PnYUVTable* table = recorder->OwnerPreviewColorTable();
  ASSERT_NE(table, nullptr);
  EXPECT_NEAR(table->redFromY[940] + table->redFromCr[512], 1020.0, 4.0);
  EXPECT_EQ(session_->Stop(), rmNoErr);
}

TEST_P(CaptureEntryTest, PrerollAbortStopsTheCapture) {
  PnPProCapture* recorder = ActiveRecorder();
  ASSERT_NE(recorder, nullptr);
  host_->SetPrerollAnswer(1);
  recCapParmsRec8 parms = Parms(100);
  ASSERT_EQ(session_->Prepare(&parms), rmNoErr);
  recStartRec start{};
  EXPECT_EQ(session_->Start(&start), rmPrerollAbort);
  EXPECT_EQ(host_->PrerollCalls(), 1);
  ExpectStopped(*recorder);
  EXPECT_TRUE(host_->ErrorTexts().empty());
}

// The limit is checked first, then dropped frames, then the disk budget.
TEST_P(CaptureEntryTest, ServiceEndsAtTheLimitBeforeItReportsDrops) {
  PnPProCapture* recorder = ActiveRecorder();
  ASSERT_NE(recorder, nullptr);
  struct Case {
    const char* what;
    int32_t limit;
    bool drops;
    int32_t abortOnDrops;
    int32_t want;
  };
  for (const Case& c : {Case{"limit reached", 6, false, 0, rmStatusCaptureDone},
                        Case{"limit reached with drops", 6, true, 1, rmStatusCaptureDone},
                        Case{"drops before the limit", 1000, true, 1, rmFramesDropped}}) {
    SCOPED_TRACE(c.what);
    recCapParmsRec8 parms = Parms(c.limit);
    parms.abortOnDrops = c.abortOnDrops;
    Begin(parms);
    PnPyraCapture& engine = Engine(*recorder);
    const int32_t frames = c.limit < 1000 ? c.limit : 2;
    DriveWithDrops(engine, frames, c.drops ? 3 : 0);
    EXPECT_EQ(session_->Service(), c.want);
    ExpectStopped(*recorder);
    ASSERT_FALSE(host_->Statuses().empty());
    // The capture thread ends at the limit; without one it may be ahead.
    if (c.limit < 1000)
      EXPECT_EQ(host_->Statuses().back().frames, frames);
    else
      EXPECT_GE(host_->Statuses().back().frames, frames);
    // Stop after the service call ended the capture has nothing to do.
    EXPECT_EQ(session_->Stop(), rmNoErr);
  }
  // A service call with nothing prepared does nothing.
  EXPECT_EQ(session_->Service(), rmNoErr);
  EXPECT_TRUE(host_->ErrorTexts().empty());
}

TEST_P(CaptureEntryTest, StopReportsDroppedFramesOnlyWhenAsked) {
  PnPProCapture* recorder = ActiveRecorder();
  ASSERT_NE(recorder, nullptr);
  for (const auto& [drops, report, want] :
       {std::tuple{false, true, rmNoErr}, std::tuple{true, false, rmNoErr},
        std::tuple{true, true, rmVideoDataError}}) {
    recCapParmsRec8 parms = Parms(1000);
    parms.reportDrops = report ? 1 : 0;
    Begin(parms);
    PnPyraCapture& engine = Engine(*recorder);
    DriveWithDrops(engine, 2, drops ? 2 : 0);
    EXPECT_EQ(session_->Service(), rmNoErr);
    EXPECT_EQ(session_->Stop(), want) << drops << report;
    ExpectStopped(*recorder);
  }
}

// A writer that fails part-way (the disk fills) ends the capture at the
// next service call, with the failure's text for the user.
TEST_P(CaptureEntryTest, WriterFailureStopsAndTellsTheUser) {
  PnPProCapture* recorder = ActiveRecorder();
  ASSERT_NE(recorder, nullptr);
  recCapParmsRec8 parms = Parms(1000);
  ASSERT_EQ(session_->Prepare(&parms), rmNoErr);
  PnPyraCapture& engine = Engine(*recorder);
  {
    FileSizeLimit limit(400000);  // less than one picture
    recStartRec start{};
    ASSERT_EQ(session_->Start(&start), rmNoErr);
    Drive([&] { return engine.GetWriterFailure() != 0; }, 40);
    ASSERT_NE(engine.GetWriterFailure(), 0);
    EXPECT_EQ(session_->Service(), rmLastErrorSet);
  }
  ExpectStopped(*recorder);
  // In words: what could not be written and why, and what the clip kept.
  ASSERT_EQ(host_->ErrorTexts().size(), 1u);
  const std::string told = host_->ErrorTexts()[0];
  EXPECT_EQ(told.rfind("Cannot write " + dir_.string() + "/clip0.mov", 0), 0u) << told;
  EXPECT_NE(told.find(": the file would grow beyond the largest size allowed."), std::string::npos)
      << told;
  EXPECT_NE(told.find(" Nothing was kept."), std::string::npos) << told;
}

INSTANTIATE_TEST_SUITE_P(Builds, SequenceEntryTest, ::testing::Values(kEntryBuilds[1]),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Builds, CaptureEntryTest, ::testing::ValuesIn(kEntryBuilds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
