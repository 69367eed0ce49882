// Recorder tests on the software card: boards installed per test, the
// stand-in host (suites, memory, view) and recorder objects opened on them.
// Every test starts with an empty driver and must leave no board open, no
// driver handle and no host block or suite behind.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "cardsim/cardsim_hooks.h"
#include "host/recorder_host.h"
#include "recorder/pn_pro_capture.h"

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cardsim::Reset();
    host_ = std::make_unique<host::RecorderHost>();
  }

  void TearDown() override {
    recorders_.clear();
    EXPECT_EQ(cardsim::OpenHandleCount(), 0) << "driver handles leaked";
    cardsim::Reset();
    if (host_) {
      for (const std::string& problem : host_->Problems()) ADD_FAILURE() << problem;
    }
    host_.reset();
  }

  // Installs boards of the identifier, appended after those already there.
  void AddBoards(int count, uint32_t boardId = cardsim::BoardSpec{}.boardId) {
    for (int i = 0; i < count; ++i) {
      cardsim::BoardSpec spec;
      spec.boardId = boardId;
      boards_.push_back(cardsim::AddBoard(spec));
      ASSERT_GE(boards_.back(), 0);
    }
  }

  // A recorder opened on the installed boards (null when it did not open).
  PnPProCapture* Open(PnRecorderBuild build, const PnPProCaptureInfo* stored = nullptr) {
    recorders_.push_back(std::make_unique<PnPProCapture>());
    PnPProCapture& recorder = *recorders_.back();
    recOpenParms open = host_->OpenParms(nullptr);
    if (recorder.OpenCapture(&open, stored, build, host_->StdParms()) != 0) return nullptr;
    return &recorder;
  }

  // Closes and forgets every recorder (a project closed), so that the next
  // Open reads the boards afresh.
  void CloseAll() { recorders_.clear(); }

  // A copy of a recorder's blob, as the host would store it.
  static std::unique_ptr<PnPProCaptureInfo> BlobOf(const PnPProCapture& recorder) {
    auto blob = std::make_unique<PnPProCaptureInfo>();
    std::memcpy(blob.get(), &recorder.GetCaptureInfo(), sizeof *blob);
    return blob;
  }

  // Threads of this process now.
  static int ThreadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
      while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
      closedir(dir);
    }
    return count;
  }

  std::unique_ptr<host::RecorderHost> host_;
  std::vector<int> boards_;
  std::vector<std::unique_ptr<PnPProCapture>> recorders_;
};
