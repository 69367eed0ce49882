// End to end through a built recorder module: the stand-in host loads
// RecorderQORMOV or RecorderQORSeq as the editing host does, gives it a
// software card whose input carries a 29.97 standard-definition test
// signal, and drives its entry. The card's clock moves a frame only once
// the capture has taken what its ring holds, so no result depends on the
// machine's speed; a real-time limit only ever fails a test.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/loaded_module.h"
#include "host/recorder_card.h"
#include "host/recorder_host.h"
#include "host/recorder_options.h"
#include "host/recorder_session.h"
#include "tool_test.h"

struct ModuleBuild {
  const char* name;
  const char* path;
  bool sequence;
};
inline const ModuleBuild kModuleBuilds[] = {{"Movie", QOR_RECORDER_MOV, false},
                                            {"Sequence", QOR_RECORDER_SEQ, true}};

// Entries of a folder whose names start with the prefix.
inline int CountEntries(const char* folder, const std::string& prefix) {
  int count = 0;
  if (DIR* d = opendir(folder)) {
    while (dirent* e = readdir(d)) count += std::string(e->d_name).rfind(prefix, 0) == 0;
    closedir(d);
  }
  return count;
}

// The names the recorder gives its semaphores in this process. Only these
// are counted: tests running beside this one make and remove their own.
inline std::string OwnSemaphorePrefix() {
  return "sem.qor." + std::to_string(static_cast<long>(getpid())) + ".";
}

class RecorderModuleTest : public ToolTest, public ::testing::WithParamInterface<ModuleBuild> {
 protected:
  static constexpr const char* kFormat = "720x486 @ 29.97i";

  void SetUp() override {
    ToolTest::SetUp();
    semaphoresBefore_ = CountEntries("/dev/shm", OwnSemaphorePrefix());
    threadsBefore_ = CountEntries("/proc/self/task", "");
    std::string error;
    ASSERT_TRUE(card_.Install(kFormat, &error)) << error;
    ASSERT_TRUE(module_.Load(GetParam().path, &error)) << error;
    entry_ = reinterpret_cast<RecEntryFunc>(module_.Symbol(kRecEntryName));
    ASSERT_NE(entry_, nullptr);
    host_ = std::make_unique<host::RecorderHost>();
    host_->SetCaptureFolders(dir_.string(), dir_.string());
    session_ = std::make_unique<host::RecorderSession>(*host_, entry_);
  }

  void TearDown() override {
    session_.reset();
    host_.reset();
    ToolTest::TearDown();
  }

  bool Sequence() const { return GetParam().sequence; }

  // Start-up, open on the blob the host holds, activation.
  void OpenRecorder() {
    ASSERT_EQ(session_->Startup(), rmNoErr);
    ASSERT_EQ(session_->Open(), rmNoErr);
    ASSERT_EQ(session_->SetActive(true), rmNoErr);
  }

  // The options dialog with the choices, closed with Ok or Cancel.
  std::shared_ptr<host::RecorderOptionsScript> ShowOptions(
      std::vector<host::RecorderChoice> choices, bool ok = true) {
    auto script = std::make_shared<host::RecorderOptionsScript>();
    script->choices = std::move(choices);
    script->ok = ok;
    host::PostRecorderOptionsScript(script);
    EXPECT_EQ(session_->ShowOptions(), rmNoErr);
    EXPECT_TRUE(script->dialogSeen);
    EXPECT_EQ(script->failure, "");
    return script;
  }

  // One capture of the clip "clip" in the test's folder.
  host::CaptureRun Capture(int32_t frames, bool audio = true) {
    card_.StartSignal(audio);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    return session_->Capture(
        host_->CaptureParms(Utf16Path(Path("clip")), true, audio, frames, card_.TimeBase()),
        4 * int64_t(frames) + 100, [&] { return card_.Step(deadline); });
  }

  // Deactivation, close and shut-down; the host's ledger then holds only
  // the project's blob, which goes with the session.
  void CloseRecorder() {
    EXPECT_EQ(session_->SetActive(false), rmNoErr);
    EXPECT_EQ(session_->Close(), rmNoErr);
    EXPECT_EQ(session_->Shutdown(), rmNoErr);
    session_.reset();
    EXPECT_TRUE(host_->Problems().empty()) << ::testing::PrintToString(host_->Problems());
  }

  // Nothing of the recorder is left running or named. A thread that was
  // told to end may still be on its way out: the wait only bounds failure.
  void ExpectNothingLeft() {
    EXPECT_EQ(CountEntries("/dev/shm", OwnSemaphorePrefix()), semaphoresBefore_);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (CountEntries("/proc/self/task", "") > threadsBefore_ &&
           std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(CountEntries("/proc/self/task", ""), threadsBefore_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static std::u16string Utf16Path(const std::string& path) {
    return std::u16string(path.begin(), path.end());  // the test's paths are ASCII
  }

  host::RecorderCard card_;
  host::LoadedModule module_;
  RecEntryFunc entry_ = nullptr;
  std::unique_ptr<host::RecorderHost> host_;
  std::unique_ptr<host::RecorderSession> session_;
  int semaphoresBefore_ = 0;
  int threadsBefore_ = 0;
};
