// A small export plug-in for testing the stand-in host and qor-host: one
// file type ("RAWV", extension "raw") that writes every rendered frame as
// top-to-bottom 8-bit BGRA rows, and the sound as interleaved 16-bit
// samples into PATH.pcm. Its parameter FakeFail makes the export fail.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "hostsdk/pr_export.h"
#include "hostsdk/pr_export_suites.h"
#include "hostsdk/pr_suites.h"

namespace {

// Answers the selectors a host sends through one entry point and writes the export as raw bytes.
// Beginning an instance allocates the state below, fills its suite pointers from a table and
// leaves it in the host's record as privateData; later selectors that need a suite cast it back,
// so they depend on a begin that succeeded. The parameter selectors declare FakeSize and FakeFail,
// which the export and output-settings selectors read back. Ending the instance releases the
// suites and frees the state.
struct Instance {
  SPBasicSuite* basic = nullptr;
  const PrSDKExportParamSuite* params = nullptr;
  const PrSDKExportFileSuite* file = nullptr;
  const PrSDKSequenceRenderSuite* render = nullptr;
  const PrSDKSequenceAudioSuite* audio = nullptr;
  const PrSDKExportProgressSuite* progress = nullptr;
  const PrPPixSuite* ppix = nullptr;
  const PrTimeSuite* time = nullptr;
  const PrAudioSuite* convert = nullptr;
};

struct SuiteRef {
  const char* name;
  int32_t version;
  // A pointer to member rather than an address, so one constant table serves each Instance:
  // in->*slot picks the field in whichever instance is at hand.
  const void* Instance::*slot;
};

// Erases the suite's type so that members of different pointer types fit the one slot type of the
// table. The member must be a pointer to const, as the suite fields of Instance are; basic is not,
// and it is acquired separately.
template <typename T>
const void* Instance::*Slot(const T* Instance::*member) {
  return reinterpret_cast<const void * Instance::*>(member);
}

// Begin acquires from this table and end releases from it, so a further suite takes one field in
// Instance and one row here. Name and version must be the same in both calls, which sharing the
// row ensures.
const SuiteRef kSuites[] = {
    {kPrExportParamSuiteName, kPrExportParamSuiteVersion, Slot(&Instance::params)},
    {kPrExportFileSuiteName, kPrExportFileSuiteVersion, Slot(&Instance::file)},
    {kPrSequenceRenderSuiteName, kPrSequenceRenderSuiteVersion, Slot(&Instance::render)},
    {kPrSequenceAudioSuiteName, kPrSequenceAudioSuiteVersion, Slot(&Instance::audio)},
    {kPrExportProgressSuiteName, kPrExportProgressSuiteVersion, Slot(&Instance::progress)},
    {kPrPPixSuiteName, kPrPPixSuiteVersion, Slot(&Instance::ppix)},
    {kPrTimeSuiteName, kPrTimeSuiteVersion, Slot(&Instance::time)},
    {kPrAudioSuiteName, kPrAudioSuiteVersion, Slot(&Instance::convert)},
};

constexpr uint32_t kType = 0x52415756;  // 'RAWV'
constexpr char kGroup[] = "FakeGroup";

// Widens byte by byte, so the text must be ASCII. No length is passed: the caller's buffer has to
// hold the text and its terminating zero.
void Copy16(prUTF16Char* out, const char* text) {
  while (*text) *out++ = prUTF16Char(*text++);
  *out = 0;
}

// Reads from multi-group 0, the first one. v starts zeroed and the call's status is not looked at,
// so a lookup that writes nothing reads as 0. The boolean goes through intValue too, as it was
// declared that way.
int32_t Value(Instance* in, uint32_t id, const char* name) {
  exParamValues v{};
  in->params->GetParamValue(id, 0, name, &v);
  return v.value.intValue;
}

// Returns 0 or the first non-zero code from a progress or render call. Such a code ends the frame
// loop but still passes through the releases and closes at the end.
int32_t Export(Instance* in, exDoExportRec* rec) {
  // Tested before a file is opened, so a requested failure leaves no output behind.
  if (Value(in, rec->exporterPluginID, "FakeFail")) return exportReturn_ErrOpenErr;
  int32_t length = 0;
  // Asked twice: with a null buffer for the length, then again to fill a string of that length.
  in->file->GetPlatformPath(rec->fileObject, &length, nullptr);
  std::u16string path16(size_t(length), u'\0');
  in->file->GetPlatformPath(rec->fileObject, &length, path16.data());
  std::string path;
  // Skips zero units, so a terminator counted in the length does not end up inside the path, where
  // it would cut off the ".pcm" added below. Each unit is narrowed to one char, which keeps ASCII
  // paths intact.
  for (char16_t c : path16) {
    if (c) path += char(c);
  }
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return exportReturn_ErrOpenErr;
  // From here on pcm, not exportAudio, decides whether sound is handled. It is null when no audio
  // was asked for or its file did not open, and then only video is written.
  FILE* pcm = rec->exportAudio ? std::fopen((path + ".pcm").c_str(), "wb") : nullptr;

  PrTime ticks = 0;
  in->time->GetTicksPerSecond(&ticks);
  // Ticks per frame, the step of the loop and the unit of the frame count. The output-settings
  // selector divides by the same 25, and the two must agree.
  const PrTime frame = ticks / 25;  // writes 25 frames a second
  const int32_t size = Value(in, rec->exporterPluginID, "FakeSize");
  uint32_t videoID = 0, audioID = 0;
  in->render->MakeVideoRenderer(rec->exporterPluginID, &videoID, frame);
  if (pcm) {
    in->audio->MakeAudioRenderer(rec->exporterPluginID, rec->startTime, kPrAudioChannelType_Stereo,
                                 kPrAudioSampleType_32BitFloat, 48000.0f, &audioID);
  }
  // The one format asked for. It has four bytes a pixel, on which the element size in the row
  // write relies.
  const PrPixelFormat bgra = 0x61726762;
  SequenceRender_ParamsRec params{&bgra, 1, size, size, 1, 1, kPrRenderQuality_High, 0, 1, 0, 1};
  int32_t result = 0;
  // Whole frames only: a range of 2.5 frames writes 2.
  const int64_t frames = (rec->endTime - rec->startTime) / frame;
  // 48000 samples a second over 25 frames is 1920 per channel and frame. A change to either rate
  // has to change this number here and in the calls below.
  std::vector<float> left(1920), right(1920);
  std::vector<int16_t> samples(2 * 1920);
  for (int64_t f = 0; f < frames && result == 0; ++f) {
    // A non-zero answer stops the export before the next frame is rendered and becomes its result.
    result = in->progress->UpdateProgressPercent(rec->exporterPluginID, float(f) / float(frames));
    if (result) break;
    SequenceRender_GetFrameReturnRec got{};
    result = in->render->RenderVideoFrame(videoID, rec->startTime + f * frame, &params, 0, &got);
    if (result) break;
    char* pixels = nullptr;
    int32_t rowBytes = 0;
    in->ppix->GetPixels(got.outFrame, 0, &pixels);
    in->ppix->GetRowBytes(got.outFrame, &rowBytes);
    // pixels points at the top row and rowBytes is signed, so adding it moves down the picture
    // even when the host stores the bottom row first. Writing size pixels instead of rowBytes
    // leaves out padding: at size 16 a row is 64 bytes and a frame 1024.
    for (int32_t y = 0; y < size; ++y)
      std::fwrite(pixels + int64_t(y) * rowBytes, 4, size_t(size), out);
    // Given back as soon as it is written, so that frames do not pile up over a long export.
    in->ppix->Dispose(got.outFrame);
    if (pcm) {
      float* channels[2] = {left.data(), right.data()};
      in->audio->GetAudio(audioID, 1920, channels, 1);
      // Merges the two channel buffers into left-right pairs, 3840 samples or 7680 bytes for each
      // video frame.
      in->convert->ConvertAndInterleaveTo16BitInteger(channels, samples.data(), 2, 1920);
      std::fwrite(samples.data(), 2, samples.size(), pcm);
    }
  }
  in->progress->UpdateProgressPercent(rec->exporterPluginID, 1.0f);
  if (pcm) {
    in->audio->ReleaseAudioRenderer(rec->exporterPluginID, audioID);
    std::fclose(pcm);
  }
  in->render->ReleaseVideoRenderer(rec->exporterPluginID, videoID);
  std::fclose(out);
  return result;
}

}  // namespace

// C linkage and default visibility let a host find the function by its plain name. The type behind
// record depends on the selector, so each case casts it for itself; std is used only while an
// instance begins.
extern "C" __attribute__((visibility("default"))) int32_t xSDKExport(int32_t selector,
                                                                     imStdParms* std,
                                                                     void* record) {
  switch (selector) {
    case exSelStartup: {
      auto* info = static_cast<exExporterInfoRec*>(record);
      // The host asks with a rising index: 0 gets the single file type described, and anything
      // above it ends the iteration.
      if (info->exportReqIndex > 0) return exportReturn_IterateExporterDone;
      info->fileType = kType;
      info->classID = kType;
      Copy16(info->fileTypeName, "Raw test frames");
      Copy16(info->fileTypeDefaultExtension, "raw");
      info->canExportVideo = info->canExportAudio = 1;
      return exportReturn_IterateExporter;
    }
    case exSelBeginInstance: {
      auto* rec = static_cast<exExporterInstanceRec*>(record);
      auto* in = new (std::nothrow) Instance;
      if (!in) return exportReturn_ErrMemory;
      in->basic = std->piSuites->utilFuncs->getSPBasicSuite();
      // Stored before the suites are acquired, so that after a failure halfway an end call can
      // still find the instance and release what it got.
      rec->privateData = in;
      for (const auto& s : kSuites) {
        const void* suite = nullptr;
        if (in->basic->AcquireSuite(s.name, s.version, &suite)) return exportReturn_ErrMemory;
        in->*s.slot = suite;
      }
      return exportReturn_ErrNone;
    }
    case exSelEndInstance: {
      auto* rec = static_cast<exExporterInstanceRec*>(record);
      auto* in = static_cast<Instance*>(rec->privateData);
      if (!in) return 0;
      for (const auto& s : kSuites) {
        // A slot is null if begin stopped before reaching it, and only acquired suites may be
        // released.
        if (in->*s.slot) in->basic->ReleaseSuite(s.name, s.version);
      }
      delete in;
      return exportReturn_ErrNone;
    }
    case exSelGenerateDefaultParams: {
      auto* rec = static_cast<exGenerateDefaultParamRec*>(record);
      auto* in = static_cast<Instance*>(rec->privateData);
      const uint32_t id = rec->exporterPluginID;
      int32_t group = 0;
      in->params->AddMultiGroup(id, &group);
      prUTF16Char name[64];
      Copy16(name, "Fake");
      // The group has to exist before the parameters below can name it as their parent.
      in->params->AddParamGroup(id, group, kExportTopParamGroup, kGroup, name, 0, 0);
      exNewParamInfo p{};
      std::strcpy(p.identifier, "FakeSize");
      p.paramType = exParamType_int;
      p.paramValues.value.intValue = 16;
      in->params->AddParam(id, group, kGroup, &p);
      // Reuses the record of FakeSize; identifier, type and value are replaced, and the rest
      // carries over.
      std::strcpy(p.identifier, "FakeFail");
      p.paramType = exParamType_bool;
      p.paramValues.value.intValue = 0;
      in->params->AddParam(id, group, kGroup, &p);
      return exportReturn_ErrNone;
    }
    case exSelPostProcessParams: {
      auto* rec = static_cast<exPostProcessParamsRec*>(record);
      auto* in = static_cast<Instance*>(rec->privateData);
      prUTF16Char label[64];
      // Cleared first, so that running this selector again does not list the choices twice. The
      // default of 16 is one of the two offered.
      in->params->ClearConstrainedValues(rec->exporterPluginID, 0, "FakeSize");
      for (int32_t size : {16, 32}) {
        exOneParamValueRec v{};
        v.intValue = size;
        Copy16(label, size == 16 ? "small" : "large");
        in->params->AddConstrainedValuePair(rec->exporterPluginID, 0, "FakeSize", &v, label);
      }
      return exportReturn_ErrNone;
    }
    case exSelGetParamSummary: {
      auto* rec = static_cast<exParamSummaryRec*>(record);
      Copy16(rec->videoSummary, "raw frames");
      Copy16(rec->audioSummary, "16-bit stereo");
      return exportReturn_ErrNone;
    }
    case exSelExport: {
      auto* rec = static_cast<exDoExportRec*>(record);
      return Export(static_cast<Instance*>(rec->privateData), rec);
    }
    case exSelQueryOutputSettings: {
      // What it writes: square frames of FakeSize at 25 a second.
      auto* rec = static_cast<exQueryOutputSettingsRec*>(record);
      auto* in = static_cast<Instance*>(rec->privateData);
      PrTime ticks = 0;
      in->time->GetTicksPerSecond(&ticks);
      rec->outVideoWidth = rec->outVideoHeight = Value(in, rec->exporterPluginID, "FakeSize");
      rec->outVideoFrameRate = ticks / 25;
      rec->outVideoAspectNum = rec->outVideoAspectDen = 1;
      rec->outAudioSampleRate = 48000;
      return exportReturn_ErrNone;
    }
    case exSelShutdown:
    case exSelValidateParamChanged: return exportReturn_ErrNone;
    default: return exportReturn_Unsupported;
  }
}
