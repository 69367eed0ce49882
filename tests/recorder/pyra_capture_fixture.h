// The capture engine on the software card: one Tavi 3 found by a board
// scan, an engine opened and activated on it, a fake recorder as the
// engine's owner, and a capture run on the card's stepped clock.
//
// The clock moves only when the engine has taken every frame it may take
// (the capture ring holds at most one frame), so a capture never depends on
// how fast the machine is; a real-time limit only ever fails a test. The
// engine's long waits go through the thread layer's sleep hook: waits of a
// second are counted and skipped, short ones yield briefly.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>
#include <string>
#include <thread>

#include "cardsim/cardsim_hooks.h"
#include "cf/cf_bundle.h"
#include "device/qmx2_board_caps.h"
#include "device/qmx2_board_scan.h"
#include "device/qmx2_mac_driver_interface.h"
#include "hostsdk/pr_recorder.h"
#include "recorder/pn_pyra_capture.h"
#include "recorder/pn_thread.h"
#include "tool_test.h"

inline constexpr uint32_t Code4(const char (&c)[5]) {
  return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
         uint32_t(uint8_t(c[2])) << 8 | uint8_t(c[3]);
}

// The recorder as the engine sees it.
class FakeOwner : public PnCaptureOwner {
 public:
  FakeOwner() {
    parms.timeBase = 29;
    parms.startFrame = -1;
    parms.durationFrames = 100;
  }
  void SetClipPath(const std::string& path) {
    size_t i = 0;
    for (; i < path.size() && i < kRecFilePathChars - 1; ++i) parms.filePath[i] = path[i];
    parms.filePath[i] = 0;
  }
  const recCapParmsRec8* OwnerCapParms() const override { return &parms; }
  int32_t OwnerDisplayOption() const override { return displayOption; }
  int32_t OwnerDisplaySpeedOption() const override { return speedOption; }
  int32_t OwnerDisplayWidthOption() const override { return 0; }
  int32_t OwnerDisplayHeightOption() const override { return 0; }
  const PnYUVTable* OwnerPreviewColorTable() const override { return nullptr; }
  uint8_t* OwnerDisplayBuffer() override { return nullptr; }
  uint32_t OwnerDisplayBufferSize() const override { return 0; }
  PNVideoWindowNode* OwnerVideoWindow() override { return nullptr; }
  bool OwnerVideoWindowStarted() const override { return started; }
  void OwnerSetVideoWindowStarted(bool s) override { started = s; }
  void OwnerViewSize(int32_t& w, int32_t& h) const override { w = 640, h = 480; }

  recCapParmsRec8 parms{};
  int32_t displayOption = 0;
  int32_t speedOption = 0;
  bool started = false;
};

class PyraCaptureTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    cardsim::Reset();
    cardsim::BoardSpec spec;
    spec.boardId = BOARD_ID_TAVI3;
    spec.frameSize =
        QMX2BoardGetFrameBufferSize(BOARD_ID_TAVI3, QMX2_FG_1920x1080, QMX2_FBF_10BIT_YCBCR);
    spec.frameCount =
        QMX2BoardGetNumberFrameBuffers(BOARD_ID_TAVI3, QMX2_FG_1920x1080, QMX2_FBF_10BIT_YCBCR);
    board_ = cardsim::AddBoard(spec);
    ASSERT_GE(board_, 0);
    // The serial port is the card's: the deck's time code is offered too.
    cardsim::SetRegister(board_, 72, 1u << 8);
    CQMX2BoardScan scan(true, 0xCE);
    ASSERT_TRUE(scan.GetBoardInfo(0, info_, false));
    CfSetMainBundlePackageInfo(true, Code4("APPL"), Code4("PrMr"));
    longSleeps_ = 0;
    PnSetSleepHook(&Sleep, nullptr);
  }

  void TearDown() override {
    engine_.reset();
    PnSetSleepHook(nullptr, nullptr);
    CfClearMainBundlePackageInfo();
    EXPECT_TRUE(CQMX2MacDriverInterface::sOpenBoards.empty()) << "a test left a board open";
    CQMX2MacDriverInterface::sOpenBoards.clear();
    cardsim::Reset();
    ToolTest::TearDown();
  }

  static void Sleep(void*, int ms) {
    if (ms >= 1000) {
      ++longSleeps_;
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }

  // An engine of the build, open and active on the board, with the input
  // carrying `format` (its detection code in register 22) and the clip
  // going into the test's folder.
  PnPyraCapture& Engine(PnRecorderBuild build, const char* format = "720x486 @ 29.97i",
                        uint32_t detected = 0x14, const std::string& folder = "") {
    engine_.reset();
    engine_ = std::make_unique<PnPyraCapture>(build);
    folder_ = folder.empty() ? dir_ : dir_ / folder;
    std::filesystem::create_directories(folder_);
    PnPyraCapture& e = *engine_;
    EXPECT_EQ(e.OpenCapture(&info_, 0, false), kPnErrSuccess);
    EXPECT_EQ(e.ActivateCapture(nullptr), kPnErrSuccess);
    EXPECT_EQ(e.SetVideoFormat(FormatRow(format)), kPnErrSuccess) << format;
    cardsim::SetRegister(board_, 22, detected);
    cardsim::SetRegister(board_, 24, 1u << 22);  // embedded audio present
    signal_ = {};
    signal_.videoBytes = 1920 * 1080 * 4;
    signal_.startTimecodeFrame = ((1 * 60 + 2) * 60 + 3) * 30 + 4;  // 01:02:03:04
    cardsim::SetInputSignal(board_, signal_);
    const std::wstring dir(folder_.wstring());
    EXPECT_EQ(e.SetVideoDir(dir.c_str()), kPnErrSuccess);
    EXPECT_EQ(e.SetAudioDir(dir.c_str()), kPnErrSuccess);
    EXPECT_EQ(e.SetDefaultClipName(L"clip"), kPnErrSuccess);
    owner_.SetClipPath((folder_ / "clip").string());
    return e;
  }

  int32_t FormatRow(const char* name) {
    char text[kPnPyraTextChars];
    for (int32_t i = 0; i < engine_->NumVideoFormats(); ++i) {
      if (engine_->GetVideoFormatName(i, text) == kPnErrSuccess && std::string(text) == name) {
        return i;
      }
    }
    ADD_FAILURE() << "no format " << name;
    return 0;
  }

  // Chooses the writer of a file type with a style by name.
  void Choose(int32_t type, const char* style, int32_t videoFormat = 0) {
    PnPyraCapture& e = *engine_;
    ASSERT_EQ(e.SetCaptureFileType(type, false), kPnErrSuccess) << type;
    char text[kPnPyraTextChars];
    int32_t found = -1;
    for (int32_t i = 0; i < e.NumCaptureFileTypeStyles(); ++i) {
      if (e.GetCaptureFileTypeStyleName(i, text) == kPnErrSuccess && std::string(text) == style) {
        found = i;
      }
    }
    ASSERT_GE(found, 0) << style;
    ASSERT_EQ(e.SetCaptureFileTypeStyle(found), kPnErrSuccess);
    ASSERT_EQ(e.SetCaptureFileTypeVFormat(videoFormat), kPnErrSuccess);
  }
  // The same, the video format by a part of its name ("'2vuy'").
  void Choose(int32_t type, const char* style, const char* videoFormat) {
    Choose(type, style, 0);
    PnPyraCapture& e = *engine_;
    char text[kPnPyraTextChars];
    for (int32_t i = 0; i < e.NumCaptureFileTypeVFormats(); ++i) {
      if (e.GetCaptureFileTypeVFormatName(i, text) == kPnErrSuccess &&
          std::string(text).find(videoFormat) != std::string::npos) {
        ASSERT_EQ(e.SetCaptureFileTypeVFormat(i), kPnErrSuccess);
        return;
      }
    }
    FAIL() << "no video format " << videoFormat;
  }

  // Queues and starts, then steps the clock a frame at a time until the
  // engine reports `frames` frames or the capture thread stops taking them.
  void Capture(int32_t frames, uint32_t maxSteps = 0) {
    PnPyraCapture& e = *engine_;
    ASSERT_EQ(e.QueueCapture(&owner_), kPnErrSuccess);
    MatchSignalToCard();
    ASSERT_EQ(e.StartCapture(), kPnErrSuccess);
    Drive([&] { return e.GetFrameCount() >= frames || e.GetWriterFailure() != kPnErrSuccess; }, maxSteps ? maxSteps : frames * 3 + 20);
  }

  // The input carries as many sound channels as the card was set up for.
  void MatchSignalToCard() {
    unsigned channels = 6;
    engine_->Card().GetNumberAudioChannels(&channels, QMX2_CHANNEL1);
    signal_.audioChannels = channels;
    cardsim::SetInputSignal(board_, signal_);
  }

  // Steps one frame whenever the engine has taken all it may, until done()
  // or `maxSteps` frames.
  template <typename Done>
  void Drive(Done done, uint32_t maxSteps) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    uint32_t steps = 0;
    while (!done() && steps < maxSteps) {
      ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the engine stopped taking frames";
      if (cardsim::GetCarouselChannel(board_, 2).level <= 1) {
        cardsim::StepFrames(board_, 1);
        ++steps;
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    }
    steps_ = steps;
  }

  // The row of the time-code inputs whose kind (0 deck, 1 the input's
  // RP 188) is `kind`, chosen.
  void ChooseTimeCodeKind(int32_t kind) {
    PnPyraCapture& e = *engine_;
    for (int32_t i = 0; i < e.NumTimeCodeInputs(); ++i) {
      if (e.SetTimeCodeInput(i) == kPnErrSuccess && e.GetTimeCodeInputKind() == kind) return;
    }
    FAIL() << "no time-code input of kind " << kind;
  }

  // Files of the folder with the extension, sorted.
  std::vector<std::string> Files(const std::string& extension) const {
    std::vector<std::string> out;
    for (const auto& p : std::filesystem::directory_iterator(folder_)) {
      if (p.path().extension() == extension) out.push_back(p.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // Byte `k` of generator frame `n`.
  static uint8_t GeneratorByte(uint64_t n, uint64_t k) {
    return static_cast<uint8_t>(cardsim::InputPatternWord(n, static_cast<uint32_t>(k / 4)) >>
                                (8 * (k % 4)));
  }

  int board_ = -1;
  std::filesystem::path folder_;
  OurBoardInfo info_{};
  FakeOwner owner_;
  cardsim::InputSignal signal_;
  std::unique_ptr<PnPyraCapture> engine_;
  uint32_t steps_ = 0;
  static inline std::atomic<int> longSleeps_{0};
};
