// The recorder's entry called in-process, once per build: the host's
// capture board with a 29.97 standard-definition input, the stand-in host driving the selectors
// through a session, and captures run on the card's stepped clock (the
// clock moves only when the capture thread has taken every frame it may,
// so no test depends on the machine's speed; a real-time limit only ever
// fails a test). Long waits of the engine and the recorder go through the
// thread layer's sleep hook and are skipped.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "cf/cf_bundle.h"
#include "hostsdk/four_cc.h"
#include "host/recorder_card.h"
#include "host/recorder_session.h"
#include "recorder/module/rec_entry.h"
#include "recorder/pn_thread.h"
#include "recorder/recorder_fixture.h"

struct EntryBuild {
  const char* name;
  RecEntryFunc entry;
  bool sequence;
};
inline const EntryBuild kEntryBuilds[] = {{"Movie", &rec_mov::RecEntry, false},
                                          {"Sequence", &rec_seq::RecEntry, true}};

class EntryTest : public RecorderTest, public ::testing::WithParamInterface<EntryBuild> {
 protected:
  void SetUp() override {
    RecorderTest::SetUp();
    std::string tmpl = (std::filesystem::temp_directory_path() / "qor-rec-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    CfSetMainBundlePackageInfo(true, FourCCType("APPL"), FourCCType("PrMr"));
    PnSetSleepHook(&Sleep, nullptr);
    session_ = std::make_unique<host::RecorderSession>(*host_, GetParam().entry);
  }

  void TearDown() override {
    session_.reset();
    PnSetSleepHook(nullptr, nullptr);
    CfClearMainBundlePackageInfo();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    RecorderTest::TearDown();
  }

  static void Sleep(void*, int ms) {
    if (ms < 1000) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }

  bool Sequence() const { return GetParam().sequence; }
  int32_t Call(int32_t selector, void* record) { return session_->Call(selector, record); }

  // The host's capture board, its input carrying 29.97 standard definition.
  void AddCaptureBoard() {
    std::string error;
    ASSERT_TRUE(card_.Install(kFormat, &error)) << error;
    board_ = card_.Board();
  }

  // Started and opened on one capture board; null when it did not open.
  PnPProCapture* OpenRecorder() {
    AddCaptureBoard();
    EXPECT_EQ(session_->Startup(), rmNoErr);
    EXPECT_EQ(session_->Open(), rmNoErr);
    return static_cast<PnPProCapture*>(session_->Instance());
  }

  // The recorder open and active, its engine on the 29.97 standard-definition
  // format the input carries, the capture folders the test's folder.
  PnPProCapture* ActiveRecorder() {
    PnPProCapture* recorder = OpenRecorder();
    if (!recorder) return nullptr;
    EXPECT_EQ(session_->SetActive(true), rmNoErr);
    PnPyraCapture& engine = *recorder->GetCurrentEngine();
    char text[kPnPyraTextChars];
    for (int32_t i = 0; i < engine.NumVideoFormats(); ++i) {
      if (engine.GetVideoFormatName(i, text) == 0 && std::string(text) == kFormat) {
        EXPECT_EQ(engine.SetVideoFormat(i), 0);
      }
    }
    card_.StartSignal(true);
    host_->SetCaptureFolders(dir_.string(), dir_.string());
    return recorder;
  }

  // Capture parameters of a clip in the test's folder (each capture of a
  // test its own clip: an existing clip is never written over).
  recCapParmsRec8 Parms(int32_t frameLimit, bool video = true, bool audio = false) {
    const std::string path = (dir_ / ("clip" + std::to_string(clips_++) + ".mov")).string();
    return host_->CaptureParms(std::u16string(path.begin(), path.end()), video, audio, frameLimit,
                               29);
  }

  // Steps one frame whenever the capture thread has taken all it may, until
  // done() or maxSteps frames.
  template <typename Done>
  void Drive(Done done, uint32_t maxSteps) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (uint32_t steps = 0; !done() && steps < maxSteps; ++steps) {
      // A capture that ends by itself (at its limit) takes no more frames:
      // what it was waited for may come while the ring is still full.
      while (!done() && cardsim::GetCarouselChannel(board_, host::RecorderCard::kCaptureChannel).level > 1) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the engine stopped taking frames";
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      if (!done()) {
        ASSERT_TRUE(card_.Step(deadline)) << "the engine stopped taking frames";
      }
    }
  }

  static constexpr const char* kFormat = "720x486 @ 29.97i";
  std::filesystem::path dir_;
  int clips_ = 0;
  host::RecorderCard card_;
  int board_ = -1;
  std::unique_ptr<host::RecorderSession> session_;
};
