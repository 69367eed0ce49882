// The capture selectors: prepare (folders, clip name, style, queue), start
// (with the start time code handed back to the host), service (progress and
// the reasons a capture ends) and stop.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "foundation/pn_err_text.h"
#include "foundation/pn_failure.h"
#include "foundation/pn_text.h"
#include "foundation/pn_time_code.h"
#include "foundation/util_string.h"
#include "frame/pixel_format_codes.h"
#include "frame/pn_yuv_matrix.h"
#include "recorder/module/rec_build.h"
#include "recorder/pn_thread.h"
#include "recorder/pn_video_window.h"

namespace QOR_REC_NS {
namespace {

constexpr int kPathChars = CUtilString::kCapacity;

uint32_t CallbackId(const void* id) { return uint32_t(reinterpret_cast<uintptr_t>(id)); }

// A host text of the application settings suite as a string, question marks
// (characters the host could not convert) removed; empty when the host has
// none.
CUtilString HostSetting(PrAppSettingsSuite* settings, PrStringSuite* strings, int32_t item) {
  CUtilString text;
  if (!settings || !strings) return text;
  PrSDKString value{};
  if (settings->GetSettingString(item, &value) != kPrSuiteErrorNone) return text;
  auto units = std::make_unique<prUTF16Char[]>(kPathChars);
  uint32_t length = kPathChars;
  if (strings->CopyToUTF16String(&value, units.get(), &length) == kPrSuiteErrorNone) {
    units[kPathChars - 1] = 0;
    text.Copy(reinterpret_cast<const unsigned short*>(units.get()));
    text.RemoveQuestionMark();
  }
  strings->DisposeString(&value);
  return text;
}

// The clip path of the capture parameters, terminated within its field.
CUtilString ClipPath(const recCapParmsRec8& parms) {
  unsigned short units[kRecFilePathChars + 1] = {};
  std::memcpy(units, parms.filePath, sizeof parms.filePath);
  return CUtilString(units);
}

// The clip name of a clip path: all of it after its last "/". A name is a
// name: a dot in it starts no extension and a backslash is a character
// like any other, so every file of the clip carries the name whole.
CUtilString ClipNameOf(const CUtilString& path) {
  auto text = std::make_unique<wchar_t[]>(kPathChars);
  path.QueryString(text.get());
  const wchar_t* slash = std::wcsrchr(text.get(), L'/');
  CUtilString name;
  name.Copy(slash ? slash + 1 : text.get());
  return name;
}

// Movie build: the capture folders from the host's application settings and
// the clip name from the clip path.
void MovieFolders(SPBasicSuite* basic, const recCapParmsRec8& parms, CUtilString& video,
                  CUtilString& audio, CUtilString& name) {
  const void* settings = nullptr;
  const void* strings = nullptr;
  const bool haveSettings =
      basic->AcquireSuite(kPrAppSettingsSuiteName, kPrAppSettingsSuiteVersion, &settings) ==
      kSPNoError;
  const bool haveStrings =
      basic->AcquireSuite(kPrStringSuiteName, kPrStringSuiteVersion, &strings) == kSPNoError;
  auto* settingsSuite = haveSettings ? static_cast<PrAppSettingsSuite*>(const_cast<void*>(settings)) : nullptr;
  auto* stringSuite = haveStrings ? static_cast<PrStringSuite*>(const_cast<void*>(strings)) : nullptr;
  video = HostSetting(settingsSuite, stringSuite, kPrAppSettingVideoCaptureFolder);
  audio = HostSetting(settingsSuite, stringSuite, kPrAppSettingAudioCaptureFolder);
  if (haveSettings) basic->ReleaseSuite(kPrAppSettingsSuiteName, kPrAppSettingsSuiteVersion);
  if (haveStrings) basic->ReleaseSuite(kPrStringSuiteName, kPrStringSuiteVersion);
  CUtilString path = ClipPath(parms);
  path.RemoveQuestionMark();
  name.Copy(ClipNameOf(path));
}

// Sequence build: the video folder and clip name from the clip path, the
// audio folder from the host's setting 29 (the video folder without one).
void SequenceFolders(rmStdParms* stdParms, const recCapParmsRec8& parms, CUtilString& video,
                     CUtilString& audio, CUtilString& name) {
  RecGetSettingsFunc query = stdParms && stdParms->funcs && stdParms->funcs->utilFuncs
                                 ? stdParms->funcs->utilFuncs->getSettings
                                 : nullptr;
  const void* answer = query ? query(kRecSettingItem29) : nullptr;
  const uintptr_t value = reinterpret_cast<uintptr_t>(answer);
  if (answer && value != kRecSettingUnsetFill && value != kRecSettingUnsetAll) {
    auto wide = std::make_unique<wchar_t[]>(kPathChars);
    bool complete = false, invalid = false;
    qor::text::Utf8ToWide(static_cast<const char*>(answer), wide.get(), kPathChars, &complete, &invalid);
    if (complete && !invalid) audio.Copy(wide.get());
    auto narrow = std::make_unique<char[]>(CUtilString::kNarrowCapacity);
    if (audio.QueryString(narrow.get()) >= 0 && std::strstr(narrow.get(), "???")) audio.Copy(L"");
  }
  const CUtilString path = ClipPath(parms);
  auto text = std::make_unique<wchar_t[]>(kPathChars);
  path.QueryString(text.get());
  wchar_t* slash = std::wcsrchr(text.get(), L'/');
  name.Copy(ClipNameOf(path));
  if (slash) *slash = 0;
  video.Copy(slash ? text.get() : L"");
  if (audio.QueryEmpty()) audio.Copy(video);
}

// The writer's 10-bit 4:2:2 codes: 'v210' as the hosts name it, 'v219' as
// our movie writer reports it (the same layout); their preview table takes
// 10-bit codes.
bool IsTenBit422(uint32_t format) {
  return format == kPixFmt_v210 || format == kPixFmt_V210 || format == kPixFmt_v219 ||
         format == kPixFmt_V219;
}

// The writer pixel formats whose preview is converted through a colour table.
bool NeedsPreviewTable(uint32_t format) {
  if (IsTenBit422(format)) return true;
  const uint32_t movie[] = {kPixFmt_dv51, kPixFmt_uyv9, kPixFmt_dvhd, kPixFmt_2Vuy, kPixFmt_2vuy};
  const uint32_t sequence[] = {kPixFmt_uyv9, kPixFmt_2Vuy, kPixFmt_2vuy};
  if (kSequence) return std::find(std::begin(sequence), std::end(sequence), format) != std::end(sequence);
  return std::find(std::begin(movie), std::end(movie), format) != std::end(movie);
}

void BuildPreviewTable(PnPProCapture& recorder, PnPyraCapture& engine) {
  recorder.FreePreviewTable();
  PnMediaWriteFormat format{};
  if (engine.GetWriteFormat(&format) != 0) return;
  const uint32_t pixelFormat = format.image.pixelFormat;
  if (!NeedsPreviewTable(pixelFormat)) return;
  auto* table = new (std::nothrow) PnYUVTable;
  if (!table) return;
  table->type = format.image.width < 800 ? kPnYUV601Video : kPnYUV709Video;
  const int depth = IsTenBit422(pixelFormat) ? 10 : 8;
  if (BuildYUVTable(depth, table, kPnYUVTableDecode) != 0) {
    DeallocateYUVTable(table);
    delete table;
    return;
  }
  recorder.SetPreviewTable(table);
}

}  // namespace

int32_t ReportFailure(PnPProCapture& recorder, int32_t code, const std::string& why) {
  PrErrorSuite* errors = recorder.GetErrorSuite();
  if (!errors || !errors->SetErrorString) return rmVideoRecordError;
  char text[kPnErrorStringSize] = {};
  PnGetErrorString(code, text, sizeof text);
  const std::string words = why.empty() ? std::string(text) : std::string(text) + " " + why;
  errors->SetErrorString(words.c_str(), CallbackId(recorder.GetRecCapParms().callbackID));
  return rmLastErrorSet;
}

int32_t ReportFailureText(PnPProCapture& recorder, const std::string& text) {
  PrErrorSuite* errors = recorder.GetErrorSuite();
  if (!errors || !errors->SetErrorString) return rmVideoRecordError;
  errors->SetErrorString(text.c_str(), CallbackId(recorder.GetRecCapParms().callbackID));
  return rmLastErrorSet;
}

namespace {

// What the stopped capture's clip holds on disk, in words: what it wrote
// is not there when its files or their folder were taken away meanwhile.
std::string KeptWords(PnPyraCapture& engine) {
  if (engine.WasClipEmpty()) return " Nothing was kept.";
  switch (engine.GetClipOnDisk()) {
    case PnPyraCapture::ClipOnDisk::kFolderGone:
      return " Nothing was kept: the folder the clip was written into is gone.";
    case PnPyraCapture::ClipOnDisk::kFileGone:
      return " Nothing was kept: the clip's files are gone from its folder.";
    case PnPyraCapture::ClipOnDisk::kThere: break;
  }
  if (!engine.IsVideoPresent()) return " The sound captured before is kept.";
  const int32_t frames = engine.GetFrameCount();
  return " The clip keeps the " + std::to_string(frames) + (frames == 1 ? " frame" : " frames") +
         " captured before.";
}

// Stops a capture that ends early and tells the host's status the frames
// the clip holds now that it is closed (the disk thread may have handed on
// more since the last status).
void StopEarly(PnPProCapture& recorder, PnPyraCapture& engine) {
  StopRecording(recorder, engine);
  const recCapParmsRec8& parms = recorder.GetRecCapParms();
  if (parms.statusDisp) {
    char status[kPnPyraTextChars] = {};
    engine.GetCaptureStatus(status);
    parms.statusDisp(parms.callbackID, status, engine.GetFrameCount());
  }
}

// A stopped capture's failure told in words: the engine's own, or the
// text of its result, and what the clip keeps. A full disk is the host's
// disk-full result.
int32_t TellFailure(PnPProCapture& recorder, PnPyraCapture& engine, PnErr failure) {
  std::string words = engine.GetFailureText();
  if (words.empty()) {
    char text[kPnErrorStringSize] = {};
    PnGetErrorString(failure, text, sizeof text);
    words = text;
  }
  const int osError = engine.GetFailureOsError();
  const bool diskFull = osError == ENOSPC || osError == EDQUOT;
  if (diskFull) words = "The disk is full. " + words;
  const int32_t told = ReportFailureText(recorder, words + KeptWords(engine));
  return diskFull && told == rmLastErrorSet ? int32_t(rmDiskFullError) : told;
}

// A capture the engine ended early (a writer that failed, an input that
// gave nothing to keep), stopped and told in words.
int32_t EndFailedCapture(PnPProCapture& recorder, PnPyraCapture& engine, PnErr failure) {
  StopEarly(recorder, engine);
  return TellFailure(recorder, engine, failure);
}

}  // namespace

void StopRecording(PnPProCapture& recorder, PnPyraCapture& engine) {
  recorder.SuspendDisplayThread();
  engine.StopCapture();
  recorder.StopDisplayThread();
  recorder.FreePreviewTable();
  recorder.DrawLogo(false);
  recorder.SetPrepared(false);
}

int32_t RecPrepRecord8(rmStdParms* stdParms, PnPProCapture* recorder, recCapParmsRec8* parms) {
  if (!recorder || !parms) return rmMemoryError;
  PnPyraCapture* engine = recorder->GetCurrentEngine();
  if (!engine) return rmMemoryError;
  if (!kSequence && !recorder->GetBasicSuite()) return rmDriverError;
  if (!engine->IsActive() || recorder->IsPrepared() || engine->IsCapturing()) return rmNoErr;

  CUtilString video, audio, name;
  if (kSequence)
    SequenceFolders(stdParms, *parms, video, audio, name);
  else
    MovieFolders(recorder->GetBasicSuite(), *parms, video, audio, name);
  // The clip is written under the name and into the folders the host gave,
  // or not at all: never under a name of the engine's own.
  if (name.QueryEmpty()) {
    recorder->SetRecCapParms(parms);
    return ReportFailure(*recorder, kPnErrCreateVideoFile,
                         "The clip path names no clip: it ends with a folder.");
  }
  auto wide = std::make_unique<wchar_t[]>(kPathChars);
  video.QueryString(wide.get());
  bool taken = engine->SetVideoDir(wide.get()) == kPnErrSuccess;
  audio.QueryString(wide.get());
  taken = engine->SetAudioDir(wide.get()) == kPnErrSuccess && taken;
  name.QueryString(wide.get());
  taken = engine->SetDefaultClipName(wide.get()) == kPnErrSuccess && taken;
  if (!taken) {
    recorder->SetRecCapParms(parms);
    return ReportFailure(*recorder, kPnErrCreateVideoFile,
                         "The capture folders or the clip name are too long.");
  }

  engine->SetDuration(parms->durationFrames);
  engine->SetHandles(parms->handles);
  const bool withVideo = parms->captureVideo != 0, withAudio = parms->captureAudio != 0;
  const int32_t both = kSequence ? 2 : 3;
  engine->SetCaptureFileTypeStyle(withVideo == withAudio ? both : withVideo ? 0 : 1);
  recorder->SetRecCapParms(parms);

  // The writers note why a file could not be made (a name too long for the
  // disk, a file of that name there): the user is told that too.
  PnClearLastFailure();
  const PnErr queued = engine->QueueCapture(recorder);
  if (queued != 0) {
    const std::string why = PnLastFailureText();
    engine->StopCapture();
    return ReportFailure(*recorder, queued, why);
  }
  BuildPreviewTable(*recorder, *engine);
  recorder->SetPrepared(true);
  return rmNoErr;
}

int32_t RecStartRecord(PnPProCapture* recorder, recStartRec* start) {
  if (!recorder || !start) return rmMemoryError;
  PnPyraCapture* engine = recorder->GetCurrentEngine();
  if (!engine) return rmMemoryError;
  // Both builds tell the host the time code of the first frame: a
  // sequence's clip starts at a time code too.
  const int32_t kind = engine->GetTimeCodeInputKind();
  engine->ClearFirstTransfer();
  // The record is 51 bytes: nothing beyond it is the recorder's to touch.
  std::memset(start, 0, sizeof *start);
  if (!engine->IsActive() || !recorder->IsPrepared() || engine->IsCapturing()) return rmNoErr;

  const PnErr started = engine->StartCapture();
  const recCapParmsRec8& parms = recorder->GetRecCapParms();
  if (parms.getDeckTimecode && kind == 0) {
    recTimeRec time{};
    int32_t dropFrame = 0;
    int32_t frame = parms.getDeckTimecode(parms.callbackID, &time, &dropFrame);
    if (parms.startFrame != -1) frame = parms.startFrame;
    char text[kRecTimecodeChars] = {};
    if (time.scale > 0 && time.sampleSize > 0 &&
        PnTimeCodeUtil::ConvertFrameToTCText(frame, PnTimeBase{uint32_t(time.scale), uint32_t(time.sampleSize)},
                                             uint8_t(dropFrame != 0), text) == 0)
      std::snprintf(start->timecode, sizeof start->timecode, "%s", text);
    std::memcpy(&start->time, &time, sizeof time);
  }
  if (started != 0) {
    StopRecording(*recorder, *engine);
    return ReportFailure(*recorder, started);
  }

  if (kSequence && recorder->IsVideoWindowStarted() && recorder->GetVideoWindow())
    PNStopDisplayVideoFrame(recorder->GetVideoWindow());
  recorder->SetVideoWindowStarted(false);
  recorder->StartDisplayThread();
  PnSleepMs(100);

  if (parms.preroll && parms.preroll(parms.callbackID) != 0) {
    StopRecording(*recorder, *engine);
    return rmPrerollAbort;
  }
  if (kind == 0 && start->timecode[0]) engine->SetStartTimeCodeText(start->timecode);
  engine->SetStartTimeCodeGiven(true);

  if (kind == 1 && engine->Card().IsRP188TimeCodeSupported()) {
    if (!engine->IsFirstTransferSeen()) PnSleepMs(100);
    if (!engine->IsFirstTransferSeen()) return rmNoErr;
    RP188_STRUCT record{};
    if (engine->GetFirstRP188(record)) {
      if (engine->Card().IsExternalLTCSelected()) engine->Card().FillRP188StructWithExternalLTC(record);
      char text[kRecTimecodeChars] = {};
      bool dropFrame = false;
      CQMX2Card2::GetRP188TCText(record, text, dropFrame);
      std::snprintf(start->timecode, sizeof start->timecode, "%s", text);
      QMX2VideoFormatDescription format{};
      if (engine->GetVideoFormat(&format) == 0) {
        start->time.scale = int32_t(format.timeScale);
        start->time.sampleSize = int32_t(format.frameDuration);
      }
    }
  }
  return rmNoErr;
}

int32_t RecServiceRecord(PnPProCapture* recorder) {
  if (!recorder) return rmMemoryError;
  PnPyraCapture* engine = recorder->GetCurrentEngine();
  if (!engine) return rmMemoryError;
  if (!recorder->IsPrepared() && !engine->IsCapturing()) return rmNoErr;
  const recCapParmsRec8& parms = recorder->GetRecCapParms();
  const int32_t frames = engine->GetFrameCount();
  if (parms.statusDisp) {
    char status[kPnPyraTextChars] = {};
    engine->GetCaptureStatus(status);
    parms.statusDisp(parms.callbackID, status, frames);
  }
  // A writer that failed takes no more frames: what it lost is the user's
  // to know at once.
  if (const PnErr failure = engine->GetWriterFailure(); failure != 0) {
    return EndFailedCapture(*recorder, *engine, failure);
  }
  const int32_t limit = engine->GetFrameLimit();
  if (limit >= 0 && frames >= limit) {
    StopRecording(*recorder, *engine);
    // A clip that could not be closed in place is no capture done.
    if (const PnErr failure = engine->GetWriterFailure(); failure != 0)
      return TellFailure(*recorder, *engine, failure);
    return rmStatusCaptureDone;
  }
  if (parms.abortOnDrops && engine->GetDropFrameCount() > 0) {
    // The host is told the frames the clip keeps, those written while the
    // capture was stopped included.
    StopEarly(*recorder, *engine);
    return rmFramesDropped;
  }
  if (engine->IsDiskBudgetKnown() && frames >= engine->GetDiskFrameBudget()) {
    StopEarly(*recorder, *engine);
    // The budget is the room the disk had when the capture began; the
    // frames written while the capture was being stopped count too, so
    // only the frames the clip keeps are told.
    ReportFailureText(*recorder, "The disk is full: a capture leaves the last 500 MiB of it free." +
                                     KeptWords(*engine));
    return rmDiskFullError;
  }
  return rmNoErr;
}

int32_t RecStopRecord(PnPProCapture* recorder) {
  if (!recorder) return rmMemoryError;
  PnPyraCapture* engine = recorder->GetCurrentEngine();
  if (!engine) return rmMemoryError;
  if (!engine->IsActive() || (!recorder->IsPrepared() && !engine->IsCapturing())) return rmNoErr;
  const int32_t dropped = engine->GetDropFrameCount();
  const PnErr failure = engine->GetWriterFailure();
  if (failure != 0) return EndFailedCapture(*recorder, *engine, failure);
  const bool started = engine->IsCapturing();
  StopRecording(*recorder, *engine);
  if (const PnErr closed = engine->GetWriterFailure(); closed != 0)
    return TellFailure(*recorder, *engine, closed);
  // A capture that ran and kept nothing made no clip: the host must not
  // take it for one. (A prepared capture never started was only called off.)
  if (started && engine->WasClipEmpty()) {
    ReportFailureText(*recorder, engine->IsVideoPresent()
                                     ? "No frame was captured before the capture was stopped."
                                     : "No sound was captured before the capture was stopped.");
    return rmCapturedNoFrames;
  }
  return dropped > 0 && recorder->GetRecCapParms().reportDrops ? rmVideoDataError : rmNoErr;
}

}  // namespace QOR_REC_NS
