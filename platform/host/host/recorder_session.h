// Drives a recorder plug-in's entry the way the editing host does: start-up,
// open on a project's stored settings, activation, the preview's display
// position and idle calls, the options dialog, one capture after another
// (prepare, start, service until the recorder says it is done, stop, close
// record), close and shut-down. The host keeps the instance the recorder
// hands back at open and the settings blob it hands back from its options
// dialog, as a project would. Every selector call and its result are added
// to the host's call log (suite "recmod").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hostsdk/pr_recorder.h"
#include "host/recorder_host.h"

namespace host {

// The selector's name as the host's interface gives it ("recmod_Open").
const char* RecorderSelectorName(int32_t selector);
// A result code's name ("rmStatusCaptureDone").
const char* RecorderResultName(int32_t result);

// What the recorder said of itself at start-up.
struct RecorderFacts {
  uint32_t fileType = 0;
  uint32_t classID = 0;
  std::string name;
  std::string identifier;
  recStartupRec8 record{};
};

// What one capture did.
struct CaptureRun {
  int32_t prepare = rmNoErr;
  int32_t start = rmNoErr;
  int32_t service = rmNoErr;  // the last service call's answer
  int32_t stop = rmNoErr;
  int32_t closeRecord = rmNoErr;
  int64_t serviceCalls = 0;
  bool ended = false;  // a service call answered other than rmNoErr
  recStartRec startRecord{};
};

class RecorderSession {
 public:
  RecorderSession(RecorderHost& host, RecEntryFunc entry);
  // Closes and shuts down what is still open or started.
  ~RecorderSession();
  RecorderSession(const RecorderSession&) = delete;
  RecorderSession& operator=(const RecorderSession&) = delete;

  // One selector call with the host's instance, logged.
  int32_t Call(int32_t selector, void* record);

  int32_t Startup(RecorderFacts* facts = nullptr);
  int32_t SetupInfo(std::string* name);
  int32_t Shutdown();

  // Opens on the blob the host holds (none at first).
  int32_t Open();
  // The project's stored blob: the host takes a copy in a block of its
  // memory functions, replacing the one it held.
  void SetStoredBlob(const void* bytes, size_t size);
  const char* StoredBlob() const { return blob_; }
  size_t StoredBlobSize() const;
  int32_t Close();

  int32_t SetActive(bool active);
  int32_t SetDisplay(int width, int height);
  int32_t Idle();
  // The options dialog on the blob the host holds; the blob the recorder
  // hands back becomes the host's.
  int32_t ShowOptions();
  int32_t QueryInfo(recInfoRec8* info);

  int32_t Prepare(recCapParmsRec8* parms);
  int32_t Start(recStartRec* record);
  int32_t Service();
  int32_t Stop();
  int32_t CloseRecord();
  // One whole capture: prepare and start, then `step` (the host's time
  // moving on; false: the host gives up) and a service call, until the
  // recorder answers other than rmNoErr, the step gives up or
  // maxServiceCalls have been made; then stop (when the recorder did not
  // end it) and close record. A failed prepare or start ends the capture
  // there.
  CaptureRun Capture(recCapParmsRec8 parms, int64_t maxServiceCalls,
                     const std::function<bool()>& step);

  void* Instance() const { return instance_; }
  bool Started() const { return started_; }

 private:
  RecorderHost& host_;
  RecEntryFunc entry_;
  void* instance_ = nullptr;
  char* blob_ = nullptr;
  bool started_ = false;
};

}  // namespace host
