// The recorder's entry: one handler per selector the recorder answers; the
// host's records are read and written only within their own sizes. The
// capture selectors live in rec_capture.cpp.
#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/debug_log.h"
#include "foundation/pn_data_qor.h"
#include "hostsdk/four_cc.h"
#include "recorder/module/rec_build.h"
#include "recorder/module/rec_entry.h"
#include "recorder/pn_thread.h"

namespace QOR_REC_NS {
namespace {

// Process-wide state of the loaded module.
PnSemaphore* g_hpnCaptureSemaphore = nullptr;  // marks the plug-in as started
// RecSetActive sets this before it looks for an engine, so it is true even when that activation
// then fails with rmMemoryError. RecCloseRecord reads it to decide whether to refresh the view.
bool g_displayKludge = false;                  // the host activated the recorder last
// Still set on entry when the last selector left without returning to RecEntry, or when a handler
// calls RecEntry itself, as RecCloseRecord does.
bool g_bCmdInProgress = false;                 // a selector is running (trace only)

// The values the two builds announce differently. kSequence picks one set at compile time;
// RecStartup8 and RecGetSetupInfo8 copy from it into the host's records.
struct BuildTexts {
  uint32_t fileType;
  uint32_t classId;
  const char* recorderName;
  uint32_t fileType696;
  const char* identifier;
  const char* setupName;
};
constexpr BuildTexts kTexts = kSequence
    ? BuildTexts{FourCCType("QOR "), FourCCType("PNQO"), "QOR Sequence Capture", 0,
                 "31e36373-7dc2-7a05-7135-70f812345378", "QOR Seq. Setup"}
    : BuildTexts{FourCCType("MooV"), FourCCType("PNMV"), "QOR QuickTime Capture",
                 FourCCType("MooV"), "42e36383-8d22-8a95-8135-80f312355679", "QOR QT Setup"};
// RecStartup8 copies exactly 36 characters of this text, so a shorter one would be read past its
// end and a longer one cut.
static_assert(std::char_traits<char>::length(kTexts.identifier) == 36);

// ---- Trace -------------------------------------------------------------------------

const char* SelectorName(int32_t selector) {
  // Indexed by the selector's number, so the order must follow the recmod_ values: a name put in
  // the middle shifts every name after it in the trace.
  static constexpr const char* kNames[] = {
      "recmod_Startup", "recmod_Shutdown", "recmod_Open", "recmod_Close", "recmod_PrepRecord",
      "recmod_StartRecord", "recmod_ServiceRecord", "recmod_StopRecord", "recmod_CloseRecord",
      "recmod_StepRecord", "recmod_StillRecord", "recmod_ShowOptions", "recmod_SetActive",
      "recmod_GetAudioIndFormat", "recmod_Idle", "recmod_SetDisp", "recmod_DisplayFrame",
      "recmod_QueryFormat", "recmod_QueryDispPos", "recmod_GetSetupInfo", "recmod_ProcessEvent",
      "recmod_QueryInfo", "recmod_GetAudioIndFormat7", "recmod_StartSceneSearch",
      "recmod_StopSceneSearch", "recmod_ServiceSceneSearch", "recmod_Startup8",
      "recmod_GetSetupInfo8", "recmod_PrepRecord8", "recmod_DeviceStatusChanged",
      "recmod_StartStopMotionCapture", "recmod_StopStopMotionCapture",
      "recmod_ChangeStopMotionSettings", "recmod_GetConnectedDeviceNames",
      "recmod_SelectCaptureDevice", "recmod_GetConnectedAudioDeviceNames",
      "recmod_SelectAudioCaptureDevice", "recmod_GetSelectedDeviceVideoStandard"};
  if (selector < 0 || selector >= int32_t(std::size(kNames))) return "recmod____not supported_____";
  return kNames[selector];
}

const char* ResultName(int32_t result) {
  // Indexed by the result code in the same way as the selector names, so a new code goes in at its
  // own number.
  static constexpr const char* kNames[] = {
      "rmNoErr", "rmUnsupported", "rmAudioRecordError", "rmVideoRecordError",
      "rmVideoDataError", "rmDriverError", "rmMemoryError", "rmDiskFullError",
      "rmDriverNotFound", "rmStatusCaptureDone", "rmCaptureLimitReached", "rmBadFormatIndex",
      "rmFormatAccept", "rmFormatDecline", "rmPrerollAbort", "rmUserAbort", "rmFileSizeLimit",
      "rmFramesDropped", "rmDeviceRemoved", "rmDeviceNotFound", "rmCapturedNoFrames",
      "rmEndOfScene", "rmNoFrameTimeout", "rmCantDetectScenesError", "rmCantFindRecordInPoint",
      "rmLastErrorSet", "rmLastWarningSet", "rmLastInfoSet", "rmIllegalAudioFormatChange",
      "rmRequiresCustomPrefsError"};
  // These two codes have no entry in the table, so they are compared by value before the range
  // check can call them unknown.
  if (result == rmIsCacheable) return "rmIsCacheable";
  if (result == rmBadFile) return "rmBadFile";
  if (result < 0 || result >= int32_t(std::size(kNames))) return "_____unknown return____";
  return kNames[result];
}

// In the movie build recmod_Idle leaves neither its name nor its result in the log; the sequence
// build traces every selector.
bool Traced(int32_t selector) { return kSequence || selector != recmod_Idle; }

// ---- Helpers ---------------------------------------------------------------------

// An address inside the host program: the host application's main bundle.
void* HostMainBundle() {
  void* found = nullptr;
  // The callback is handed to a C function and so can capture nothing; the result travels through
  // the data pointer. It stays null when the program has no loadable segment.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        // The first object reported is the program itself.
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          // The first loadable segment gives the address: load offset plus the segment's own
          // address. A program linked at a fixed place has offset 0, so a segment at 0x400000
          // yields 0x400000; a relocated one has its address in the offset instead.
          if (info->dlpi_phdr[i].p_type == PT_LOAD) {
            *static_cast<void**>(data) =
                reinterpret_cast<void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
            break;
          }
        }
        // A nonzero return ends the walk after the first object, so the shared libraries that
        // follow never overwrite the result.
        return 1;
      },
      &found);
  return found;
}

// Each pointer on the way is tested, so a host that leaves one out yields null. RecOpen then still
// succeeds, but a movie build's RecPrepRecord8 later answers rmDriverError for want of the suite.
SPBasicSuite* BasicSuiteOf(rmStdParms* stdParms) {
  if (!stdParms || !stdParms->funcs || !stdParms->funcs->utilFuncs ||
      !stdParms->funcs->utilFuncs->getSPBasicSuite)
    return nullptr;
  return stdParms->funcs->utilFuncs->getSPBasicSuite();
}

// ASCII text into a UTF-16 field of `units`, terminated, the rest zero.
void PutUTF16(prUTF16Char* field, size_t units, const char* text) {
  // The loop stops one unit early to leave room for the terminator: with 4 units, "QOR QT" becomes
  // Q, O, R and a zero.
  size_t i = 0;
  for (; text[i] && i + 1 < units; ++i) {
    // Going through uint8_t keeps a character above 127 from being sign-extended. The copy by
    // memcpy works at any alignment of the field inside the host's record.
    const prUTF16Char unit = prUTF16Char(uint8_t(text[i]));
    std::memcpy(field + i, &unit, sizeof unit);
  }
  std::memset(field + i, 0, (units - i) * sizeof(prUTF16Char));
}

// The stored blob the host handed back, when it is one: a host block of the
// blob's size (when the host can tell sizes) holding the blob of this build.
const PnPProCaptureInfo* StoredBlob(rmStdParms* stdParms, void* setup) {
  // A null result is passed on to OpenCapture as "no stored settings". The size is the only thing
  // compared here, and only when the host supplies getPtrSize; otherwise the block is taken as it
  // comes.
  if (!setup) return nullptr;
  PlugMemoryFuncs* memory = stdParms && stdParms->funcs ? stdParms->funcs->memFuncs : nullptr;
  if (memory && memory->getPtrSize &&
      memory->getPtrSize(static_cast<const char*>(setup)) != sizeof(PnPProCaptureInfo))
    return nullptr;
  return static_cast<const PnPProCaptureInfo*>(setup);
}

// The selected video format, told to the host through the format-changed
// callback it gave at open.
void ReportVideoFormat(PnPProCapture& recorder, PnPyraCapture& engine) {
  // Does nothing when the host gave no callback or the engine has no format to tell. The host's
  // own callbackID and formatValue are handed back as they were given.
  const recOpenParms& open = recorder.GetOpenParms();
  if (!open.formatChanged) return;
  QMX2VideoFormatDescription desc{};
  if (engine.GetVideoFormat(&desc) != 0) return;
  open.formatChanged(open.callbackID, uint32_t(desc.aspectNumerator), desc.aspectDenominator,
                     desc.width, desc.height, open.formatValue, int32_t(desc.timeScale),
                     int32_t(desc.frameDuration));
}

// ---- Handlers ----------------------------------------------------------------------

int32_t RecStartup8(recStartupRec8* record) {
  // The sequence build sets itself up even without a record and calls that a success; the movie
  // build answers rmMemoryError and sets up nothing.
  if (kSequence) {
    g_hInstance = HostMainBundle();
    PnDataQORInit();
    if (!record) return rmNoErr;
  }
  if (!record) return rmMemoryError;
  record->fileType = kTexts.fileType;
  record->classID = kTexts.classId;
  record->value12 = 1;
  record->value16 = 1;
  std::memset(record->value20, 0, sizeof record->value20);
  record->value40 = record->value44 = record->value48 = 1;
  record->value52 = 0;
  record->value56 = 1;
  record->value60 = 0;
  record->value64 = record->value68 = 1;
  record->value72 = 10;
  record->value76 = 1;
  record->value144 = 0;
  // 30000 / 1001 is the NTSC rate, about 29.97 frames a second.
  record->defaultTimeScale = 30000;
  record->defaultSampleSize = 1001;
  record->defaultWidth = 720;
  record->defaultHeight = 480;
  record->maxWidth = 2048;
  record->maxHeight = 1556;
  record->value172[0] = record->value172[1] = 480;
  record->value176 = 480;
  record->value180 = 270;
  PutUTF16(record->recorderName, kRecNameChars, kTexts.recorderName);
  record->fileType696 = kTexts.fileType696;
  record->value700 = record->value704 = 0;
  // The copy below brings no terminator, so the field is zeroed first.
  std::memset(record->identifier, 0, sizeof record->identifier);
  std::memcpy(record->identifier, kTexts.identifier, 36);
  g_hInstance = HostMainBundle();
  // A repeated startup keeps the semaphore it has, so RecShutdown never has more than one to
  // close.
  if (!g_hpnCaptureSemaphore) g_hpnCaptureSemaphore = PnCreateSemaphore(1, 1, nullptr);
  return rmNoErr;
}

int32_t RecShutdown() {
  // Clearing the pointer after closing lets a second shutdown pass without closing twice, and a
  // later startup create a new semaphore.
  if (g_hpnCaptureSemaphore) PnCloseSemaphore(g_hpnCaptureSemaphore);
  g_hpnCaptureSemaphore = nullptr;
  // Pairs with PnDataQORInit, which RecStartup8 calls in the sequence build only.
  if (kSequence) PnDataQORDeinit();
  return rmNoErr;
}

int32_t RecGetSetupInfo8(PnPProCapture* recorder, recSetupInfoRec8* record) {
  if (!recorder || !record) return rmMemoryError;
  PutUTF16(record->setupName, kRecSetupNameChars, kTexts.setupName);
  record->value0 = 1;
  record->value4 = 1;
  return rmNoErr;
}

int32_t RecOpen(rmStdParms* stdParms, void** slot, recOpenParms* open) {
  // slot is where the host keeps the instance: the pointer stored there at the end comes back as
  // the recorder of the later selectors.
  if (!open || !slot) return rmMemoryError;
  auto* recorder = new (std::nothrow) PnPProCapture();
  if (!recorder) return rmMemoryError;
  // When the open fails the half-opened recorder is closed and deleted here and *slot is left
  // untouched. The sequence build still answers rmNoErr, so its result alone does not tell whether
  // an instance exists.
  if (recorder->OpenCapture(open, StoredBlob(stdParms, open->setup), kBuild, stdParms) != 0) {
    recorder->CloseCapture();
    delete recorder;
    return kSequence ? rmNoErr : rmDriverError;
  }
  if (SPBasicSuite* basic = BasicSuiteOf(stdParms)) {
    recorder->SetBasicSuite(basic);
    const void* suite = nullptr;
    // The error suite stays acquired until RecClose. Without it the capture selectors can't pass
    // words to the host and answer rmVideoRecordError instead.
    if (basic->AcquireSuite(kPrErrorSuiteName, kPrErrorSuiteVersion, &suite) == kSPNoError)
      recorder->SetErrorSuite(static_cast<PrErrorSuite*>(const_cast<void*>(suite)));
  }
  *slot = recorder;
  recorder->SetDisplayPos(&open->disp);
  recorder->DrawLogo(true);
  return rmNoErr;
}

int32_t RecClose(PnPProCapture* recorder) {
  if (!recorder) return rmMemoryError;
  // The suite is released while both pointers are still set; once they are cleared below there is
  // nothing left to release it through.
  if (recorder->GetBasicSuite() && recorder->GetErrorSuite())
    recorder->GetBasicSuite()->ReleaseSuite(kPrErrorSuiteName, kPrErrorSuiteVersion);
  recorder->SetErrorSuite(nullptr);
  recorder->SetBasicSuite(nullptr);
  recorder->CloseCapture();
  delete recorder;
  return rmNoErr;
}

int32_t RecSetActive(PnPProCapture* recorder, void* record) {
  if (!recorder) return rmMemoryError;
  // The record serves only as a switch: non-null activates, null deactivates. Its contents are
  // never read.
  g_displayKludge = record != nullptr;
  PnPyraCapture* engine = recorder->GetCurrentEngine();
  if (record) {
    if (!engine) return rmMemoryError;
    // An engine that is already active is not activated again, but the file type and the format
    // report below are repeated on every activation.
    if (!engine->IsActive()) engine->ActivateCapture(recorder->GetBoardInfo(recorder->GetCurrentBoard()));
    if (!kSequence) engine->SetCaptureFileType(0, true);
    ReportVideoFormat(*recorder, *engine);
    return rmNoErr;
  }
  // Deactivation goes through every board, not just the current one. IsPrepared belongs to the
  // recorder as a whole, so while a capture is prepared no engine is deactivated.
  for (int i = 0; i < kPnPProMaxBoards; ++i) {
    PnPyraCapture* each = recorder->GetEngine(i);
    if (each && each->IsActive() && !recorder->IsPrepared() && !each->IsCapturing())
      each->DeactivateCapture();
  }
  if (recorder->IsPrepared()) return rmNoErr;
  if (!engine || !engine->IsCapturing()) recorder->DrawLogo(true);
  return rmNoErr;
}

int32_t RecCloseRecord(rmStdParms* stdParms, PnPProCapture* recorder) {
  if (!recorder) return rmMemoryError;
  // The first call clears g_displayKludge and the second sets it again, so the flag ends as it
  // began. The recorder is passed as the record merely to be non-null.
  if (g_displayKludge) {
    // Deactivate, then activate again: the host leaves the view to us.
    RecEntry(recmod_SetActive, stdParms, recorder, nullptr);
    RecEntry(recmod_SetActive, stdParms, recorder, recorder);
  }
  return rmNoErr;
}

int32_t RecShowOptions(rmStdParms* stdParms, PnPProCapture* recorder, recOptionsRec* record) {
  if (!recorder || !record) return rmMemoryError;
  PnPyraCapture* engine = recorder->GetCurrentEngine();
  if (!engine) return rmMemoryError;
  if (!kSequence) engine->SetCaptureFileType(0, true);
  PnPProCaptureInfo* blob = recorder->ShowCaptureOptions(
      nullptr, static_cast<PnPProCaptureInfo*>(record->setup), stdParms, kBuild);
  // Without a new block the host keeps the blob it had.
  if (blob) record->setup = blob;
  // The current engine is fetched again because the options can change which one is current. The
  // file type is set again for the same reason, and the format is reported whether or not a new
  // block came back.
  engine = recorder->GetCurrentEngine();
  if (!engine) return rmMemoryError;
  if (!kSequence) engine->SetCaptureFileType(0, true);
  ReportVideoFormat(*recorder, *engine);
  return rmNoErr;
}

int32_t RecIdle(PnPProCapture* recorder, recIdleRec* record) {
  if (!recorder || !record) return rmMemoryError;
  record->value0 = 0;
  PnPyraCapture* engine = recorder->GetCurrentEngine();
  if (!engine) {
    recorder->DrawLogo(false);
    return rmMemoryError;
  }
  // A prepared capture leaves the picture to its display thread. Otherwise matching input is shown
  // on the desktop; an inactive engine or input that doesn't match falls through to the logo,
  // unless a capture is running.
  if (engine->IsActive()) {
    if (recorder->IsPrepared()) return rmNoErr;
    if (!engine->IsCapturing() && engine->DoesIncomingVideoMatch()) {
      engine->Display2Desktop(true, recorder->OwnerDisplayBuffer(), false, recorder,
                              recorder->GetVideoWindow());
      return rmNoErr;
    }
  }
  if (recorder->IsPrepared() || engine->IsCapturing()) return rmNoErr;
  recorder->DrawLogo(false);
  return rmNoErr;
}

int32_t RecSetDisp(PnPProCapture* recorder, const recDisplayPos* host) {
  if (!recorder || !host) return rmMemoryError;
  recDisplayPos pos;
  std::memcpy(&pos, host, sizeof pos);
  // One zero side replaces both: a width of 0 with a height of 300 becomes 640 by 480. Only the
  // local copy changes, never the host's record.
  if (pos.width == 0 || pos.height == 0) {
    pos.width = 640;
    pos.height = 480;
    pos.value24 = 1;
  }
  PnPyraCapture* engine = recorder->GetCurrentEngine();
  // The position is kept even though the answer is an error, so it is in place once an engine is
  // there.
  if (!engine) {
    recorder->SetDisplayPos(&pos);
    recorder->DrawLogo(true);
    return rmMemoryError;
  }
  if (recorder->IsPrepared() || engine->IsCapturing()) {
    // The display thread runs during a capture and uses the position, so it is held while the
    // position is replaced.
    recorder->SuspendDisplayThread();
    recorder->SetDisplayPos(&pos);
    recorder->ResumeDisplayThread();
  } else {
    recorder->SetDisplayPos(&pos);
    // With matching input no logo is drawn here; the next RecIdle shows the picture at the new
    // position.
    if (!engine->IsActive() || !engine->DoesIncomingVideoMatch()) recorder->DrawLogo(true);
  }
  return rmNoErr;
}

int32_t RecQueryInfo(PnPProCapture* recorder, recInfoRec8* record) {
  if (!recorder || !record) return rmMemoryError;
  PnPyraCapture* engine = recorder->GetCurrentEngine();
  if (!engine) return rmMemoryError;
  PnPyraCaptureInfo info{};
  engine->GetPyraCaptureSettings(&info);
  const QMX2VideoFormatDescription& format = info.settings.videoFormat;
  record->value0 = 1;
  record->timeScale = int32_t(format.timeScale);
  record->sampleSize = int32_t(format.frameDuration);
  record->subType = 0x58785878;
  record->width = int32_t(format.width);
  record->height = int32_t(format.height);
  record->value24 = 0;
  // The engine's 0 and -1 become 0, its 1 becomes 2, and anything else becomes 1.
  record->fieldOrder = format.fieldOrder == 0 || format.fieldOrder == -1 ? 0
                       : format.fieldOrder == 1                          ? 2
                                                                         : 1;
  record->value32 = -1;
  // Numerator in the upper 16 bits, denominator in the lower: 10/11 gives 0x000A000B.
  record->pixelAspect = uint32_t(format.aspectNumerator) << 16 | (format.aspectDenominator & 0xFFFF);
  record->value40 = -1;
  record->value44 = record->value48 = record->value52 = 0;
  return rmNoErr;
}

int32_t Dispatch(int32_t selector, rmStdParms* stdParms, void* instance, void* record) {
  // For recmod_Open the instance is the address of the host's slot, not a recorder, so this
  // pointer must not be used before the selector is known.
  auto* recorder = static_cast<PnPProCapture*>(instance);
  switch (selector) {
    case recmod_Shutdown: return RecShutdown();
    case recmod_Open: return RecOpen(stdParms, static_cast<void**>(instance), static_cast<recOpenParms*>(record));
    case recmod_Close: return RecClose(recorder);
    case recmod_StartRecord: return RecStartRecord(recorder, static_cast<recStartRec*>(record));
    case recmod_ServiceRecord: return RecServiceRecord(recorder);
    case recmod_StopRecord: return RecStopRecord(recorder);
    case recmod_CloseRecord: return RecCloseRecord(stdParms, recorder);
    case recmod_ShowOptions: return RecShowOptions(stdParms, recorder, static_cast<recOptionsRec*>(record));
    case recmod_SetActive: return RecSetActive(recorder, record);
    case recmod_Idle: return RecIdle(recorder, static_cast<recIdleRec*>(record));
    case recmod_SetDisp: return RecSetDisp(recorder, static_cast<recDisplayPos*>(record));
    case recmod_QueryInfo: return RecQueryInfo(recorder, static_cast<recInfoRec8*>(record));
    case recmod_Startup8: return RecStartup8(static_cast<recStartupRec8*>(record));
    case recmod_GetSetupInfo8: return RecGetSetupInfo8(recorder, static_cast<recSetupInfoRec8*>(record));
    case recmod_PrepRecord8: return RecPrepRecord8(stdParms, recorder, static_cast<recCapParmsRec8*>(record));
    // Also taken by selectors the trace can name but nothing here handles, such as
    // recmod_StepRecord.
    default: return rmUnsupported;
  }
}

}  // namespace

int32_t RecEntry(int32_t selector, rmStdParms* stdParms, void* instance, void* record) {
  const bool traced = Traced(selector);
  if (traced) {
    if (g_bCmdInProgress) gDebugLog.Printf("******************previous command bailed***********");
    gDebugLog.Printf("sel: %s", SelectorName(selector));
  }
  // Set for untraced selectors too, so an idle call that never returned shows up in the log at the
  // next traced selector.
  g_bCmdInProgress = true;
  const int32_t result = Dispatch(selector, stdParms, instance, record);
  g_bCmdInProgress = false;
  if (traced) {
    if (result != rmNoErr)
      gDebugLog.Printf("err: %s [%x] ", ResultName(result), unsigned(result));
    else
      gDebugLog.Printf("err: %s", ResultName(result));
  }
  return result;
}

}  // namespace QOR_REC_NS

#ifdef QOR_RECORDER_EXPORT
extern "C" __attribute__((visibility("default"))) int32_t RecEntry(int32_t selector,
                                                                 rmStdParms* stdParms,
                                                                 void* instance, void* record) {
  // The namespace must be spelled out: a plain RecEntry here would name this exported function and
  // call itself without end.
  return QOR_REC_NS::RecEntry(selector, stdParms, instance, record);
}
#endif
