/*
 * Plays the host's side for a recorder plug-in: it fills the parameter blocks and function tables
 * the plug-in is given, and answers the calls that come back through them. Those calls are static
 * functions, so each first looks up the current host and fails, or returns null, when there is
 * none. They read and change the host's state under mutex_, then release it before writing the
 * call and its result to the log. What they gather is read back through accessors that return
 * copies, and Problems sums up what the plug-in left unbalanced.
 */
#include "host/recorder_host.h"

#include <algorithm>
#include <cstring>

#include "host/live_stack.h"
#include "host/param_store.h"
#include "ui/geometry.h"

namespace host {

namespace {

// Record takes one of these as its first argument, to tell which table or suite a logged call came
// through.
constexpr char kUtil[] = "Recorder utility functions";
constexpr char kError[] = "Premiere Error Suite";
constexpr char kSettings[] = "MediaCore Application Settings Suite";
constexpr char kString[] = "MediaCore StringSuite";
constexpr char kCallbacks[] = "Recorder callbacks";

}  // namespace

RecorderHost::RecorderHost()
    : memory_(&log_),
      window_(ui::MakeRect(0, 0, kViewWidth, kViewHeight), ui::kWindowStyleTitled,
              ui::BackingStore::kBuffered, false) {
  // The view is handed over to the window's content view; view_ is kept so that DisplayPos can
  // pass it to the recorder, and is good only while the window lives.
  view_ = window_.ContentView()->AddSubview(
      std::make_unique<ui::View>(ui::MakeRect(0, 0, kViewWidth, kViewHeight)));

  utilFuncs_.getSettings = &RecorderHost::GetSettings;
  utilFuncs_.getSPBasicSuite = &RecorderHost::GetBasicSuite;
  suites_.interfaceVer = 1;
  suites_.memFuncs = memory_.Funcs();
  suites_.utilFuncs = &utilFuncs_;
  stdParms_.rmInterfaceVer = 1;
  stdParms_.funcs = &suites_;

  errorSuite_.SetErrorString = &RecorderHost::SetErrorString;
  settingsSuite_.GetSettingString = &RecorderHost::GetSettingString;
  stringSuite_.DisposeString = &RecorderHost::DisposeString;
  stringSuite_.CopyToUTF16String = &RecorderHost::CopyToUTF16String;
  broker_.Register(kPrErrorSuiteName, kPrErrorSuiteVersion, &errorSuite_);
  broker_.Register(kPrAppSettingsSuiteName, kPrAppSettingsSuiteVersion, &settingsSuite_);
  broker_.Register(kPrStringSuiteName, kPrStringSuiteVersion, &stringSuite_);
  // Comes last, when the tables are filled and the suites registered, so a callback that finds
  // this host through Current finds it complete.
  LiveStack<RecorderHost>::Push(this);
}

RecorderHost::~RecorderHost() { LiveStack<RecorderHost>::Remove(this); }

RecorderHost* RecorderHost::Current() { return LiveStack<RecorderHost>::Current(); }

// The caller must hold mutex_, because a mismatch changes foreignCallbacks_ here without locking.
// The identifier is compared as an address, so what callbackTag_ contains plays no part.
bool RecorderHost::OwnID(void* id) {
  if (id == &callbackTag_) return true;
  ++foreignCallbacks_;
  return false;
}

recDisplayPos RecorderHost::DisplayPos(int width, int height) {
  recDisplayPos pos{};
  pos.view = view_;
  pos.width = width;
  pos.height = height;
  return pos;
}

recOpenParms RecorderHost::OpenParms(void* storedBlob) {
  recOpenParms open{};
  open.disp = DisplayPos();
  open.callbackID = CallbackID();
  // The pointer is passed on as it is, not copied, so the stored settings must outlive the
  // recorder's use of these parameters.
  open.setup = storedBlob;
  open.formatChanged = &RecorderHost::FormatChanged;
  open.formatValue = 7;  // any value: the recorder hands it back unchanged
  return open;
}

recCapParmsRec8 RecorderHost::CaptureParms(const std::u16string& clipPath, bool video, bool audio,
                                           int32_t frameLimit, int16_t timeBase) {
  recCapParmsRec8 parms{};
  parms.callbackID = CallbackID();
  parms.captureVideo = video ? 1 : 0;
  parms.captureAudio = audio ? 1 : 0;
  // One unit of the array is kept back for the terminating zero. A path of kRecFilePathChars - 1
  // UTF-16 units still fits whole; a longer one is cut to that length.
  const size_t chars = std::min(clipPath.size(), size_t(kRecFilePathChars - 1));
  std::copy_n(clipPath.data(), chars, parms.filePath);
  parms.filePath[chars] = 0;
  parms.statusDisp = &RecorderHost::StatusDisp;
  parms.preroll = &RecorderHost::Preroll;
  parms.durationFrames = frameLimit;
  parms.timeBase = timeBase;
  parms.startFrame = -1;
  parms.getDeckTimecode = &RecorderHost::GetDeckTimecode;
  return parms;
}

// The folders are kept twice because they are asked for in two ways: GetSettings answers from
// settings_, GetSettingString from the two folder members. Changing both under one lock keeps the
// answers in step. The audio folder also answers for kRecSettingItem29.
void RecorderHost::SetCaptureFolders(std::string video, std::string audio) {
  std::lock_guard lock(mutex_);
  videoFolder_ = std::move(video);
  audioFolder_ = std::move(audio);
  settings_[kRecSettingVideoCaptureFolder] = videoFolder_;
  settings_[kRecSettingAudioCaptureFolder] = audioFolder_;
  settings_[kRecSettingItem29] = audioFolder_;
}

// Returns a copy made under the lock, so the caller can walk it while further callbacks append to
// the original.
std::vector<std::string> RecorderHost::ErrorTexts() const {
  std::lock_guard lock(mutex_);
  return errorTexts_;
}

std::vector<RecorderStatus> RecorderHost::Statuses() const {
  std::lock_guard lock(mutex_);
  return statuses_;
}

std::vector<RecorderFormat> RecorderHost::Formats() const {
  std::lock_guard lock(mutex_);
  return formats_;
}

int RecorderHost::PrerollCalls() const {
  std::lock_guard lock(mutex_);
  return prerollCalls_;
}

int RecorderHost::DeckTimecodeCalls() const {
  std::lock_guard lock(mutex_);
  return deckCalls_;
}

int RecorderHost::ForeignCallbacks() const {
  std::lock_guard lock(mutex_);
  return foreignCallbacks_;
}

int RecorderHost::LiveStrings() const {
  std::lock_guard lock(mutex_);
  return int(strings_.size());
}

// Takes no lock of its own, since LiveStrings and ForeignCallbacks each lock mutex_ for
// themselves. Call it once the recorder has let everything go: a suite or text it still holds
// counts as a problem. With two texts handed out and one disposed of, the list gains "1 host texts
// never given back".
std::vector<std::string> RecorderHost::Problems() const {
  std::vector<std::string> out = memory_.Problems();
  if (broker_.OutstandingTotal() != 0)
    out.push_back(std::to_string(broker_.OutstandingTotal()) +
                  " suite acquisitions never released");
  if (broker_.UnbalancedReleases() != 0)
    out.push_back(std::to_string(broker_.UnbalancedReleases()) + " releases of suites not held");
  if (const int live = LiveStrings(); live != 0)
    out.push_back(std::to_string(live) + " host texts never given back");
  if (const int foreign = ForeignCallbacks(); foreign != 0)
    out.push_back(std::to_string(foreign) + " callbacks with another identifier");
  return out;
}

// ---- Utility functions -----------------------------------------------------------

void* RecorderHost::GetSettings(int32_t item) {
  RecorderHost* self = Current();
  if (!self) return nullptr;
  // A unique_lock rather than a lock_guard, so that it can be released before Record while the
  // detail text, which reads the map entry, is still built under it.
  std::unique_lock lock(self->mutex_);
  auto it = self->settings_.find(item);
  // The text stays in the map (and so valid) until the host is told other.
  void* answer = it == self->settings_.end() ? nullptr : it->second.data();
  const std::string detail =
      std::to_string(item) + (answer ? " \"" + it->second + "\"" : std::string(" none"));
  lock.unlock();
  self->Record(kUtil, "getSettings", detail, answer ? kPrSuiteErrorNone : kPrSuiteErrorNotFound);
  return answer;
}

SPBasicSuite* RecorderHost::GetBasicSuite() {
  RecorderHost* self = Current();
  if (!self) return nullptr;
  self->Record(kUtil, "getSPBasicSuite", "", kPrSuiteErrorNone);
  return self->broker_.BasicSuite();
}

// ---- Suites ----------------------------------------------------------------------

PrSuiteError RecorderHost::SetErrorString(const char* text, uint32_t identifier) {
  RecorderHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  {
    std::lock_guard lock(self->mutex_);
    // A null text is answered with an error but still adds an empty entry, so the list has one
    // entry per call.
    self->errorTexts_.push_back(text ? text : "");
  }
  self->Record(kError, "SetErrorString",
               std::string(text ? text : "(null)") + " id " + std::to_string(identifier),
               text ? kPrSuiteErrorNone : kPrSuiteErrorInvalidParms);
  return text ? kPrSuiteErrorNone : kPrSuiteErrorInvalidParms;
}

// Each successful call makes a new text with its own id, even for the same folder. Asking twice
// for the video folder leaves two entries in strings_, and both must go through DisposeString
// before LiveStrings is back where it was.
PrSuiteError RecorderHost::GetSettingString(int32_t item, PrSDKString* value) {
  RecorderHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  std::string detail = std::to_string(item);
  if (value) {
    std::lock_guard lock(self->mutex_);
    // Cleared before the lookup, so an unknown item or an empty folder leaves zero in the caller's
    // value and not an old id.
    value->opaque = 0;
    const std::string* folder = item == kPrAppSettingVideoCaptureFolder   ? &self->videoFolder_
                                : item == kPrAppSettingAudioCaptureFolder ? &self->audioFolder_
                                                                          : nullptr;
    if (!folder || folder->empty()) {
      result = kPrSuiteErrorNotFound;
    } else {
      const uint64_t id = self->nextString_++;
      self->strings_[id] = Utf16FromUtf8(*folder);
      value->opaque = id;
      detail += " \"" + *folder + "\" text " + std::to_string(id);
      result = kPrSuiteErrorNone;
    }
  }
  self->Record(kSettings, "GetSettingString", detail, result);
  return result;
}

PrSuiteError RecorderHost::DisposeString(const PrSDKString* text) {
  RecorderHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  {
    std::lock_guard lock(self->mutex_);
    // erase returns how many entries it removed, so an unknown id, or one already disposed of,
    // gives 0 and the call reports invalid parameters.
    if (text && self->strings_.erase(text->opaque)) result = kPrSuiteErrorNone;
  }
  self->Record(kString, "DisposeString", text ? std::to_string(text->opaque) : "(null)", result);
  return result;
}

// Lengths are in UTF-16 units and include the terminating zero. For the text "/tmp" 5 are needed:
// a caller that passes 4 gets kPrSuiteErrorBufferTooSmall, an untouched buffer and 5 in length,
// and can call again with that. The buffer must not be null even when only the size is wanted.
PrSuiteError RecorderHost::CopyToUTF16String(const PrSDKString* text, prUTF16Char* buffer,
                                             uint32_t* length) {
  RecorderHost* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  std::string detail = text ? std::to_string(text->opaque) : "(null)";
  {
    std::lock_guard lock(self->mutex_);
    // A null text is treated as one not found, so both end as invalid parameters with length left
    // as it was.
    auto it = text ? self->strings_.find(text->opaque) : self->strings_.end();
    if (it != self->strings_.end() && buffer && length) {
      const uint32_t needed = uint32_t(it->second.size() + 1);
      if (*length < needed) {
        result = kPrSuiteErrorBufferTooSmall;
      } else {
        std::copy(it->second.begin(), it->second.end(), buffer);
        buffer[needed - 1] = 0;
        result = kPrSuiteErrorNone;
      }
      // Written before length is overwritten, so the log shows the size offered and then the size
      // needed.
      detail += " " + std::to_string(*length) + " -> " + std::to_string(needed);
      *length = needed;
    }
  }
  self->Record(kString, "CopyToUTF16String", detail, result);
  return result;
}

// ---- Callbacks -------------------------------------------------------------------

int32_t RecorderHost::StatusDisp(void* callbackID, const char* text, int32_t frames) {
  RecorderHost* self = Current();
  if (!self) return -1;
  {
    std::lock_guard lock(self->mutex_);
    // A call with another identifier is counted by OwnID and goes no further: no status is kept
    // and nothing is logged. The other callbacks do the same.
    if (!self->OwnID(callbackID)) return -1;
    self->statuses_.push_back({text ? text : "", frames});
  }
  self->Record(kCallbacks, "StatusDisp",
               std::string(text ? text : "(null)") + " " + std::to_string(frames), 0);
  return 0;
}

int32_t RecorderHost::Preroll(void* callbackID) {
  RecorderHost* self = Current();
  if (!self) return -1;
  int32_t answer;
  std::function<void()> wait;
  {
    std::lock_guard lock(self->mutex_);
    if (!self->OwnID(callbackID)) return -1;
    ++self->prerollCalls_;
    answer = self->prerollAnswer_;
    wait = self->prerollWait_;
  }
  // Runs on a copy taken under the lock but called outside it, so a long wait does not block other
  // callbacks or accessors, and the wait may itself use methods that lock mutex_. The answer was
  // read before the wait, so a change made during it counts only for the next call.
  if (wait) wait();
  self->Record(kCallbacks, "Preroll", "", answer);
  return answer;
}

int32_t RecorderHost::GetDeckTimecode(void* callbackID, recTimeRec* time, int32_t* dropFrame) {
  RecorderHost* self = Current();
  if (!self) return -1;
  int32_t frame;
  {
    std::lock_guard lock(self->mutex_);
    if (!self->OwnID(callbackID)) return -1;
    ++self->deckCalls_;
    frame = self->deckFrame_;
    // Both outputs are optional. They are filled under the same lock that reads the frame, so the
    // three values belong together.
    if (time) *time = self->deckTime_;
    if (dropFrame) *dropFrame = self->deckDropFrame_;
  }
  self->Record(kCallbacks, "GetDeckTimecode", std::to_string(frame), 0);
  return frame;
}

int32_t RecorderHost::FormatChanged(void* callbackID, uint32_t aspectNumerator,
                                    uint32_t aspectDenominator, uint32_t width, uint32_t height,
                                    int16_t openValue, int32_t timeScale, int32_t sampleSize) {
  RecorderHost* self = Current();
  if (!self) return -1;
  {
    std::lock_guard lock(self->mutex_);
    if (!self->OwnID(callbackID)) return -1;
    // openValue is kept here but left out of the log text; it can be compared with the formatValue
    // that OpenParms set.
    self->formats_.push_back(
        {aspectNumerator, aspectDenominator, width, height, openValue, timeScale, sampleSize});
  }
  self->Record(kCallbacks, "FormatChanged",
               std::to_string(width) + "x" + std::to_string(height) + " " +
                   std::to_string(aspectNumerator) + ":" + std::to_string(aspectDenominator) + " " +
                   std::to_string(timeScale) + "/" + std::to_string(sampleSize),
               0);
  return 0;
}

}  // namespace host
