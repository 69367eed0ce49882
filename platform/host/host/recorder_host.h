// The stand-in editing host as a recorder (capture) plug-in sees it: the
// standard parameters (utility table with the settings query and the basic
// suite, the memory functions), the error, application settings and string
// suites, the callbacks of a capture (status, preroll, deck time code,
// format changed) and a view of the headless toolkit where the preview is
// drawn. Every suite and callback call lands in the call log; hooks let
// tests script the host's answers.
//
// The suite and callback calls carry no context but the callback
// identifier: the most recently constructed live host answers them.
// Callbacks may arrive from the recorder's threads; the records they fill
// are guarded.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hostsdk/pr_recorder.h"
#include "hostsdk/pr_suites.h"
#include "host/call_log.h"
#include "host/host_memory.h"
#include "host/suite_broker.h"
#include "ui/view.h"
#include "ui/window.h"

namespace host {

// One status callback: the text and frame count the recorder reported.
struct RecorderStatus {
  std::string text;
  int32_t frames = 0;
};

// One format-changed callback.
struct RecorderFormat {
  uint32_t aspectNumerator = 0;
  uint32_t aspectDenominator = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  int16_t openValue = 0;
  int32_t timeScale = 0;
  int32_t sampleSize = 0;
};

class RecorderHost {
 public:
  // The preview view's size (the host's capture monitor).
  static constexpr int kViewWidth = 640;
  static constexpr int kViewHeight = 480;

  RecorderHost();
  ~RecorderHost();
  RecorderHost(const RecorderHost&) = delete;
  RecorderHost& operator=(const RecorderHost&) = delete;

  rmStdParms* StdParms() { return &stdParms_; }
  SuiteBroker& Broker() { return broker_; }
  CallLog& Log() { return log_; }
  HostMemory& Memory() { return memory_; }
  // The identifier the host hands with every record and expects back.
  void* CallbackID() { return &callbackTag_; }

  // The preview: the view handed in the display position, its window, and
  // what the window shows now.
  ui::View* View() { return view_; }
  ui::Window& Window() { return window_; }
  recDisplayPos DisplayPos(int width = kViewWidth, int height = kViewHeight);

  // Open parameters naming the view, this host's callback identifier and
  // format-changed callback, and the stored settings blob (or null).
  recOpenParms OpenParms(void* storedBlob);
  // Capture parameters for a clip: its path, video and/or audio, a frame
  // limit (negative: none), the time base, and this host's callbacks.
  recCapParmsRec8 CaptureParms(const std::u16string& clipPath, bool video, bool audio,
                               int32_t frameLimit, int16_t timeBase = 30);

  // Answers of the settings query (utility function 0) by item: UTF-8
  // text; an item without an entry is answered with null.
  void SetSetting(int32_t item, std::string text) { settings_[item] = std::move(text); }
  void ClearSetting(int32_t item) { settings_.erase(item); }
  // The capture folders: what the application settings suite answers for
  // items 0 and 1 (an empty text: kPrSuiteErrorNotFound), and the settings
  // query's items 0, 1 and 29 (the audio folder).
  void SetCaptureFolders(std::string video, std::string audio);

  // Scripted answers of the capture callbacks.
  void SetPrerollAnswer(int32_t answer) { prerollAnswer_ = answer; }
  // What the host does while it prerolls, before it answers: a host with a
  // live input waits for the input to reach the capture (none: answers at
  // once).
  void SetPrerollWait(std::function<void()> wait) { prerollWait_ = std::move(wait); }
  void SetDeckTimecode(int32_t frame, recTimeRec time, int32_t dropFrame) {
    deckFrame_ = frame, deckTime_ = time, deckDropFrame_ = dropFrame;
  }

  // What the recorder told the host.
  std::vector<std::string> ErrorTexts() const;
  std::vector<RecorderStatus> Statuses() const;
  std::vector<RecorderFormat> Formats() const;
  int PrerollCalls() const;
  int DeckTimecodeCalls() const;
  // Callbacks that came with an identifier other than the host's.
  int ForeignCallbacks() const;
  // Host texts the settings suite gave out and the string suite has not
  // taken back.
  int LiveStrings() const;

  // Everything a plug-in left behind or did twice: suites still held,
  // unbalanced releases, memory blocks and host texts never given back,
  // bad disposals. Empty when all is well.
  std::vector<std::string> Problems() const;

 private:
  static RecorderHost* Current();
  void Record(const char* suite, const char* function, std::string detail, int32_t result) {
    log_.Add(suite, function, std::move(detail), result);
  }
  bool OwnID(void* id);

  // Utility functions.
  static void* GetSettings(int32_t item);
  static SPBasicSuite* GetBasicSuite();
  // Suites.
  static PrSuiteError SetErrorString(const char* text, uint32_t identifier);
  static PrSuiteError GetSettingString(int32_t item, PrSDKString* value);
  static PrSuiteError DisposeString(const PrSDKString* text);
  static PrSuiteError CopyToUTF16String(const PrSDKString* text, prUTF16Char* buffer,
                                        uint32_t* length);
  // Callbacks.
  static int32_t StatusDisp(void* callbackID, const char* text, int32_t frames);
  static int32_t Preroll(void* callbackID);
  static int32_t GetDeckTimecode(void* callbackID, recTimeRec* time, int32_t* dropFrame);
  static int32_t FormatChanged(void* callbackID, uint32_t aspectNumerator,
                               uint32_t aspectDenominator, uint32_t width, uint32_t height,
                               int16_t openValue, int32_t timeScale, int32_t sampleSize);

  CallLog log_;
  SuiteBroker broker_;
  HostMemory memory_;
  RecUtilFuncs utilFuncs_{};
  RecSuites suites_{};
  rmStdParms stdParms_{};
  PrErrorSuite errorSuite_{};
  PrAppSettingsSuite settingsSuite_{};
  PrStringSuite stringSuite_{};
  ui::Window window_;
  ui::View* view_ = nullptr;
  int callbackTag_ = 0;

  mutable std::mutex mutex_;
  std::map<int32_t, std::string> settings_;
  std::string videoFolder_, audioFolder_;
  std::map<uint64_t, std::u16string> strings_;
  uint64_t nextString_ = 1;
  std::vector<std::string> errorTexts_;
  std::vector<RecorderStatus> statuses_;
  std::vector<RecorderFormat> formats_;
  int32_t prerollAnswer_ = 0;
  std::function<void()> prerollWait_;
  int prerollCalls_ = 0;
  int32_t deckFrame_ = 0;
  recTimeRec deckTime_{0, 30000, 1001};
  int32_t deckDropFrame_ = 0;
  int deckCalls_ = 0;
  int foreignCallbacks_ = 0;
};

}  // namespace host
