// The exporter's one entry: the host's selectors, the file types it
// announces, and the instance block with the host suites it holds.
#include <cstring>
#include <new>
#include <string>

#include "exporter/exporter_instance.h"
#include "exporter/exporter_tables.h"
#include "foundation/pn_text.h"
#include "foundation/sweet_pea.h"
#include "hostsdk/pr_export.h"
#include "media/pn_media_registry.h"

namespace {

// The suites in the order they are acquired, with their slots in the block.
struct SuiteSlot {
  const char* name;
  int32_t version;
  // A pointer to member rather than an address, so one table serves every instance block.
  const void* ExporterInstance::*slot;
};

// The suite members have different pointer types; this casts each member pointer to one common
// type, so they fit a single table and can be filled and cleared in a loop.
template <typename T>
constexpr const void* ExporterInstance::*Slot(const T* ExporterInstance::*member) {
  return reinterpret_cast<const void * ExporterInstance::*>(member);
}

// Row positions matter: kReleaseOrder picks rows by index, so a row added, removed or moved here
// has to be matched there.
const SuiteSlot kAcquireOrder[] = {
    // clang-format off
    {kPrExportParamSuiteName, kPrExportParamSuiteVersion, Slot(&ExporterInstance::exportParamSuite)},
    {kPrExportFileSuiteName, kPrExportFileSuiteVersion, Slot(&ExporterInstance::exportFileSuite)},
    {kPrExportInfoSuiteName, kPrExportInfoSuiteVersion, Slot(&ExporterInstance::exportInfoSuite)},
    {kPrPPixSuiteName, kPrPPixSuiteVersion, Slot(&ExporterInstance::ppixSuite)},
    {kPrTimeSuiteName, kPrTimeSuiteVersion, Slot(&ExporterInstance::timeSuite)},
    {kPrMemoryManagerSuiteName, kPrMemoryManagerSuiteVersion, Slot(&ExporterInstance::memoryManagerSuite)},
    {kPrWindowSuiteName, kPrWindowSuiteVersion, Slot(&ExporterInstance::windowSuite)},
    {kPrErrorSuiteName, kPrErrorSuiteVersion, Slot(&ExporterInstance::errorSuite)},
    {kPrSequenceRenderSuiteName, kPrSequenceRenderSuiteVersion, Slot(&ExporterInstance::sequenceRenderSuite)},
    {kPrSequenceAudioSuiteName, kPrSequenceAudioSuiteVersion, Slot(&ExporterInstance::sequenceAudioSuite)},
    {kPrExportProgressSuiteName, kPrExportProgressSuiteVersion, Slot(&ExporterInstance::exportProgressSuite)},
    {kPrAudioSuiteName, kPrAudioSuiteVersion, Slot(&ExporterInstance::audioSuite)},
    // clang-format on
};

// Rows 11 down to 7, then 0 up to 6. Each acquired suite appears once; one left out would be
// neither released nor cleared by EndInstance. These are copies, so this table must stay below
// kAcquireOrder.
const SuiteSlot kReleaseOrder[] = {
    kAcquireOrder[11], kAcquireOrder[10], kAcquireOrder[9], kAcquireOrder[8],
    kAcquireOrder[7],  kAcquireOrder[0],  kAcquireOrder[1], kAcquireOrder[2],
    kAcquireOrder[3],  kAcquireOrder[4],  kAcquireOrder[5], kAcquireOrder[6],
};

// Null when any link of the chain is missing. BeginInstance then fails, while EndInstance still
// frees the block without releasing suites.
SPBasicSuite* BasicSuiteOf(imStdParms* std) {
  if (!std || !std->piSuites || !std->piSuites->utilFuncs ||
      !std->piSuites->utilFuncs->getSPBasicSuite) {
    return nullptr;
  }
  return std->piSuites->utilFuncs->getSPBasicSuite();
}

// ASCII text of the registry as wide text.
std::wstring Wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

// Describes one format per call, the one at exportReqIndex. IterateExporter asks the host to call
// again with the next index; the first index without a format answers IterateExporterDone, which
// ends the listing.
int32_t Startup(exExporterInfoRec* info) {
  if (!info) return exportReturn_Unsupported;
  const PnMediaFormat* format = PnMediaExportedFormat(info->exportReqIndex);
  if (!format) return exportReturn_IterateExporterDone;
  info->fileType = format->fileType;
  CopyToHostText(info->fileTypeName, (L"QOR " + Wide(format->name)).c_str());
  CopyToHostText(info->fileTypeDefaultExtension, Wide(format->Extension()).c_str());
  info->classID = format->exporterClass;
  info->wantsNoProgressBar = 0;
  info->hideInUI = 0;
  info->doesNotSupportAudioOnly = 1;
  info->canExportVideo = 1;
  info->canExportAudio = 1;
  info->singleFrameOnly = 0;
  info->interfaceVersion = 3;
  return exportReturn_IterateExporter;
}

int32_t BeginInstance(imStdParms* std, exExporterInstanceRec* rec) {
  if (!rec) return exportReturn_Unsupported;
  SPBasicSuite* basic = BasicSuiteOf(std);
  if (!basic || !basic->AcquireSuite) return exportReturn_ErrMemory;
  auto* in = new (std::nothrow) ExporterInstance{};
  if (!in) return exportReturn_ErrMemory;
  for (int i = 0; i < kParamCount; ++i) in->values[i] = ParamEntryTable[i].defaultValue;
  // Stored before any suite is acquired: if one is refused below, EndInstance can still find the
  // block through the record and release what it already holds.
  rec->privateData = in;
  in->sweetPea = new (std::nothrow) CSweetPea;
  // A failed allocation does not fail the instance; sweetPea stays null, which EndInstance tests
  // for.
  if (in->sweetPea) in->sweetPea->Open(basic, kSuiteFlagAll);
  for (const SuiteSlot& s : kAcquireOrder) {
    const void* suite = nullptr;
    const SPErr result = basic->AcquireSuite(s.name, s.version, &suite);
    // The first refusal ends the loop with the host's own error code. Suites acquired so far stay
    // in their slots for EndInstance to release.
    if (result != kSPNoError) return result;
    in->*s.slot = suite;
  }
  return exportReturn_ErrNone;
}

// Undoes BeginInstance, including one that stopped partway. A missing record or block counts as
// success, and clearing privateData at the end makes a repeated call on the same record harmless.
int32_t EndInstance(imStdParms* std, exExporterInstanceRec* rec) {
  auto* in = rec ? static_cast<ExporterInstance*>(rec->privateData) : nullptr;
  if (!in) return exportReturn_ErrNone;
  if (in->sweetPea) {
    in->sweetPea->Close();
    delete in->sweetPea;
    in->sweetPea = nullptr;
  }
  int32_t result = exportReturn_ErrNone;
  SPBasicSuite* basic = BasicSuiteOf(std);
  for (const SuiteSlot& s : kReleaseOrder) {
    // An empty slot was not acquired, and releasing it would upset the host's count of suite
    // users.
    if (!(in->*s.slot)) continue;
    if (basic && basic->ReleaseSuite) result = basic->ReleaseSuite(s.name, s.version);
    in->*s.slot = nullptr;
  }
  delete in;
  rec->privateData = nullptr;
  return result;
}

// Needs no instance block: the file type in the record is enough to find the format.
int32_t QueryExportFileExtension(exQueryExportFileExtensionRec* rec) {
  if (!rec) return exportReturn_Unsupported;
  const PnMediaFormat* format = ExportFormatOf(rec->fileType);
  if (!format) return exportReturn_UnknownFileType;
  CopyToHostText(rec->outFileExtension, Wide(format->Extension()).c_str());
  return exportReturn_ErrNone;
}

// The cast is unchecked, so Rec must be the record type that belongs to the selector being
// handled. A null record gives a null instance, the same answer as a record without a block.
template <typename Rec>
ExporterInstance* InstanceOf(void* record) {
  return record ? static_cast<ExporterInstance*>(static_cast<Rec*>(record)->privateData) : nullptr;
}

}  // namespace

// Writes all kExportTextLength units of out, whatever the length of the text, so out must have
// room for that many. Null text gives an empty field.
void CopyToHostText(prUTF16Char* out, const wchar_t* text) {
  // The longest text the tables hold is far below the field's size; longer
  // text is cut rather than allowed past it.
  wchar_t bounded[kExportTextLength / 2];
  // Half the field, because one wide character can become two UTF-16 units. At most
  // kExportTextLength / 2 - 1 characters therefore need no more than kExportTextLength - 2 units,
  // which leaves room for the terminator.
  std::wcsncpy(bounded, text ? text : L"", kExportTextLength / 2 - 1);
  // wcsncpy writes no terminator when the text fills the count.
  bounded[kExportTextLength / 2 - 1] = 0;
  unsigned short utf16[kExportTextLength];
  std::memset(utf16, 0, sizeof utf16);
  PnWChar2UTF16(utf16, bounded);
  static_assert(sizeof(prUTF16Char) == sizeof(unsigned short));
  std::memcpy(out, utf16, sizeof utf16);
  out[kExportTextLength - 1] = 0;
}

// Exported unmangled so the host can find it by name. The selector decides which type record is
// cast to. Selectors that work on an instance answer ErrMemory when the record carries no block,
// which is the case before BeginInstance and after EndInstance.
extern "C" __attribute__((visibility("default"))) int32_t xSDKExport(int32_t selector,
                                                                     imStdParms* std,
                                                                     void* record) {
  switch (selector) {
    case exSelStartup: return Startup(static_cast<exExporterInfoRec*>(record));
    // Startup keeps nothing between calls, and suites belong to instances, so there is nothing to
    // give back here.
    case exSelShutdown: return exportReturn_ErrNone;
    case exSelBeginInstance: return BeginInstance(std, static_cast<exExporterInstanceRec*>(record));
    case exSelGenerateDefaultParams: {
      ExporterInstance* in = InstanceOf<exGenerateDefaultParamRec>(record);
      return in ? GenerateDefaultParams(in, static_cast<exGenerateDefaultParamRec*>(record))
                : exportReturn_ErrMemory;
    }
    case exSelPostProcessParams: {
      ExporterInstance* in = InstanceOf<exPostProcessParamsRec>(record);
      return in ? PostProcessParams(in, static_cast<exPostProcessParamsRec*>(record))
                : exportReturn_ErrMemory;
    }
    case exSelValidateParamChanged: {
      ExporterInstance* in = InstanceOf<exValidateParamChangedRec>(record);
      return in ? ValidateParamChanged(in, static_cast<exValidateParamChangedRec*>(record))
                : exportReturn_ErrMemory;
    }
    case exSelGetParamSummary: {
      ExporterInstance* in = InstanceOf<exParamSummaryRec>(record);
      return in ? GetParamSummary(in, static_cast<exParamSummaryRec*>(record))
                : exportReturn_ErrMemory;
    }
    case exSelParamButton: return exportReturn_ErrNone;
    case exSelEndInstance: return EndInstance(std, static_cast<exExporterInstanceRec*>(record));
    case exSelExport: {
      // Tells a missing record (Unsupported) from a record without an instance (ErrMemory); the
      // other instance selectors answer ErrMemory for both.
      if (!record) return exportReturn_Unsupported;
      ExporterInstance* in = InstanceOf<exDoExportRec>(record);
      return in ? DoExport(in, static_cast<exDoExportRec*>(record)) : exportReturn_ErrMemory;
    }
    case exSelQueryExportFileExtension:
      return QueryExportFileExtension(static_cast<exQueryExportFileExtensionRec*>(record));
    case exSelQueryOutputSettings: {
      ExporterInstance* in = InstanceOf<exQueryOutputSettingsRec>(record);
      return in ? QueryOutputSettings(in, static_cast<exQueryOutputSettingsRec*>(record))
                : exportReturn_ErrMemory;
    }
    // Accepts without looking at the settings; DoExport itself refuses a frame size, rate or
    // aspect outside its tables.
    case exSelValidateOutputSettings: return exportReturn_ErrNone;
    // Named but answered like an unknown selector.
    case exSelQueryOutputFileList:
    case exSelQueryStillSequence:
    default: return exportReturn_Unsupported;
  }
}
