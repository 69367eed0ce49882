/*
 * Turns each host action into one selector call on the recorder's entry. The action methods build
 * a record, hand it to Call, which picks the instance argument and logs the answer, and copy back
 * what the host needs. Three things last between calls: the instance filled in at open, the
 * settings blob, and whether start-up succeeded. The usual order is Startup, Open, any number of
 * captures, Close, Shutdown, and the destructor makes up the closing calls that are still due.
 */
#include "host/recorder_session.h"

#include <cstring>

#include "host/param_store.h"

namespace host {

const char* RecorderSelectorName(int32_t selector) {
  static const char* const kNames[] = {
      // clang-format off
      "recmod_Startup",             "recmod_Shutdown",
      "recmod_Open",                "recmod_Close",
      "recmod_PrepRecord",          "recmod_StartRecord",
      "recmod_ServiceRecord",       "recmod_StopRecord",
      "recmod_CloseRecord",         "recmod_StepRecord",
      "recmod_StillRecord",         "recmod_ShowOptions",
      "recmod_SetActive",           "recmod_GetAudioIndFormat",
      "recmod_Idle",                "recmod_SetDisp",
      "recmod_DisplayFrame",        "recmod_QueryFormat",
      "recmod_QueryDispPos",        "recmod_GetSetupInfo",
      "recmod_ProcessEvent",        "recmod_QueryInfo",
      "recmod_GetAudioIndFormat7",  "recmod_StartSceneSearch",
      "recmod_StopSceneSearch",     "recmod_ServiceSceneSearch",
      "recmod_Startup8",            "recmod_GetSetupInfo8",
      "recmod_PrepRecord8",         "recmod_DeviceStatusChanged",
      "recmod_StartStopMotionCapture", "recmod_StopStopMotionCapture",
      "recmod_ChangeStopMotionSettings", "recmod_GetConnectedDeviceNames",
      "recmod_SelectCaptureDevice", "recmod_GetConnectedAudioDeviceNames",
      "recmod_SelectAudioCaptureDevice", "recmod_GetSelectedDeviceVideoStandard",
      // clang-format on
  };
  // The table is indexed by the selector's value, so its entries must stay in numeric order
  // without gaps; a value outside it gets the fallback name.
  if (selector >= 0 && selector < int32_t(sizeof kNames / sizeof kNames[0]))
    return kNames[selector];
  return "recmod_Unknown";
}

const char* RecorderResultName(int32_t result) {
  static const char* const kNames[] = {
      // clang-format off
      "rmNoErr", "rmUnsupported", "rmAudioRecordError", "rmVideoRecordError",
      "rmVideoDataError", "rmDriverError", "rmMemoryError", "rmDiskFullError",
      "rmDriverNotFound", "rmStatusCaptureDone", "rmCaptureLimitReached",
      "rmBadFormatIndex", "rmFormatAccept", "rmFormatDecline", "rmPrerollAbort",
      "rmUserAbort", "rmFileSizeLimit", "rmFramesDropped", "rmDeviceRemoved",
      "rmDeviceNotFound", "rmCapturedNoFrames", "rmEndOfScene", "rmNoFrameTimeout",
      "rmCantDetectScenesError", "rmCantFindRecordInPoint", "rmLastErrorSet",
      "rmLastWarningSet", "rmLastInfoSet", "rmIllegalAudioFormatChange",
      "rmRequiresCustomPrefsError",
      // clang-format on
  };
  if (result >= 0 && result < int32_t(sizeof kNames / sizeof kNames[0])) return kNames[result];
  // These two codes are tested by name because the consecutive run in the table does not reach
  // them.
  if (result == rmIsCacheable) return "rmIsCacheable";
  if (result == rmBadFile) return "rmBadFile";
  return "rmUnknown";
}

RecorderSession::RecorderSession(RecorderHost& host, RecEntryFunc entry)
    : host_(host), entry_(entry) {}

RecorderSession::~RecorderSession() {
  // The instance is closed before the recorder is shut down, and the blob goes last, when no
  // further selector call can be handed it.
  if (instance_) Close();
  if (started_) Shutdown();
  host_.Memory().Dispose(blob_);
}

int32_t RecorderSession::Call(int32_t selector, void* record) {
  // recmod_Open hands the recorder the host's instance slot to fill.
  void* instance = selector == recmod_Open ? static_cast<void*>(&instance_) : instance_;
  // Without an entry the call is answered as unsupported, and it is still logged like a real one.
  const int32_t result =
      entry_ ? entry_(selector, host_.StdParms(), instance, record) : int32_t(rmUnsupported);
  host_.Log().Add("recmod", RecorderSelectorName(selector),
                  std::to_string(selector) + " -> " + RecorderResultName(result), result);
  return result;
}

int32_t RecorderSession::Startup(RecorderFacts* facts) {
  recStartupRec8 record{};
  const int32_t result = Call(recmod_Startup8, &record);
  // Set only on rmNoErr, so the destructor sends no shut-down to a recorder that refused to start.
  if (result == rmNoErr) started_ = true;
  // The facts are filled whatever the result; fields the recorder left alone read as zero or
  // empty, because the record starts zeroed.
  if (facts) {
    facts->record = record;
    facts->fileType = record.fileType;
    facts->classID = record.classID;
    facts->name = Utf8(Utf16(record.recorderName, kRecNameChars));
    // The identifier may fill its array with no terminator, so the length is bounded by the
    // array's size.
    facts->identifier.assign(record.identifier,
                             strnlen(record.identifier, sizeof record.identifier));
  }
  return result;
}

int32_t RecorderSession::SetupInfo(std::string* name) {
  recSetupInfoRec8 record{};
  const int32_t result = Call(recmod_GetSetupInfo8, &record);
  if (name) *name = Utf8(Utf16(record.setupName, kRecSetupNameChars));
  return result;
}

int32_t RecorderSession::Shutdown() {
  const int32_t result = Call(recmod_Shutdown, nullptr);
  // Cleared whatever the answer, so the destructor does not shut the recorder down a second time.
  started_ = false;
  return result;
}

int32_t RecorderSession::Open() {
  recOpenParms open = host_.OpenParms(blob_);
  // The instance does not come back in this record: Call passes the address of instance_, and the
  // recorder writes there directly.
  return Call(recmod_Open, &open);
}

void RecorderSession::SetStoredBlob(const void* bytes, size_t size) {
  // The old block goes before the new bytes are copied, so `bytes` must not point into the blob
  // StoredBlob returns. Null bytes, or an allocation that fails, leave the session with no blob.
  host_.Memory().Dispose(blob_);
  blob_ = nullptr;
  if (!bytes) return;
  blob_ = host_.Memory().Allocate(uint32_t(size));
  if (blob_) std::memcpy(blob_, bytes, size);
}

size_t RecorderSession::StoredBlobSize() const { return blob_ ? host_.Memory().Size(blob_) : 0; }

int32_t RecorderSession::Close() {
  const int32_t result = Call(recmod_Close, nullptr);
  // The host forgets the instance whatever the answer: it is gone for it.
  instance_ = nullptr;
  return result;
}

int32_t RecorderSession::SetActive(bool active) {
  recDisplayPos pos = host_.DisplayPos();
  // A null record is what tells the recorder it is being deactivated.
  return Call(recmod_SetActive, active ? &pos : nullptr);
}

int32_t RecorderSession::SetDisplay(int width, int height) {
  recDisplayPos pos = host_.DisplayPos(width, height);
  return Call(recmod_SetDisp, &pos);
}

int32_t RecorderSession::Idle() {
  recIdleRec idle{};
  idle.value0 = -1;
  return Call(recmod_Idle, &idle);
}

int32_t RecorderSession::ShowOptions() {
  recOptionsRec options{};
  // The recorder gets the host's own block, not a copy. The setup pointer is read back only on
  // rmNoErr; after any other answer blob_ stays as it was.
  options.setup = blob_;
  const int32_t result = Call(recmod_ShowOptions, &options);
  // The recorder disposed of the block it was handed (when it took it) and
  // hands back a new one, which the host keeps with the project.
  if (result == rmNoErr) blob_ = static_cast<char*>(options.setup);
  return result;
}

int32_t RecorderSession::QueryInfo(recInfoRec8* info) { return Call(recmod_QueryInfo, info); }

int32_t RecorderSession::Prepare(recCapParmsRec8* parms) { return Call(recmod_PrepRecord8, parms); }

int32_t RecorderSession::Start(recStartRec* record) { return Call(recmod_StartRecord, record); }

int32_t RecorderSession::Service() { return Call(recmod_ServiceRecord, nullptr); }

int32_t RecorderSession::Stop() { return Call(recmod_StopRecord, nullptr); }

int32_t RecorderSession::CloseRecord() { return Call(recmod_CloseRecord, nullptr); }

CaptureRun RecorderSession::Capture(recCapParmsRec8 parms, int64_t maxServiceCalls,
                                    const std::function<bool()>& step) {
  CaptureRun run;
  // The parameters were taken by value, so whatever the recorder writes into them stays within
  // this capture.
  run.prepare = Prepare(&parms);
  if (run.prepare != rmNoErr) {
    // Close record is sent even after a failed prepare or start, while stop is not, since nothing
    // was running.
    run.closeRecord = CloseRecord();
    return run;
  }
  run.start = Start(&run.startRecord);
  if (run.start != rmNoErr) {
    run.closeRecord = CloseRecord();
    return run;
  }
  // The step runs before each service call, and a step that gives up is not counted. If the
  // recorder answers rmStatusCaptureDone on the third call, serviceCalls is 3, ended is true and
  // stop keeps its initial rmNoErr without being sent. With a limit of 0 the capture goes straight
  // from start to stop.
  while (run.serviceCalls < maxServiceCalls) {
    if (step && !step()) break;
    run.service = Service();
    ++run.serviceCalls;
    if (run.service != rmNoErr) {
      run.ended = true;
      break;
    }
  }
  // A recorder that ended the capture itself has stopped already.
  if (!run.ended) run.stop = Stop();
  run.closeRecord = CloseRecord();
  return run;
}

}  // namespace host
