// The exporter's instance block: made at instance start, handed to the host
// as the instance's private data, and given back with every later call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "exporter/exporter_tables.h"
#include "hostsdk/pr_export.h"
#include "hostsdk/pr_export_suites.h"
#include "hostsdk/pr_suites.h"

class CSweetPea;

struct ExporterInstance {
  // Given to the frame objects only.
  CSweetPea* sweetPea;
  const PrSDKExportParamSuite* exportParamSuite;
  const PrSDKExportInfoSuite* exportInfoSuite;
  const PrSDKExportFileSuite* exportFileSuite;
  const PrPPixSuite* ppixSuite;
  const PrTimeSuite* timeSuite;
  const PrMemoryManagerSuite* memoryManagerSuite;
  const PrWindowSuite* windowSuite;
  const PrErrorSuite* errorSuite;
  const PrSDKSequenceRenderSuite* sequenceRenderSuite;
  const PrSDKSequenceAudioSuite* sequenceAudioSuite;
  const PrSDKExportProgressSuite* exportProgressSuite;
  const PrAudioSuite* audioSuite;
  uint32_t videoRenderID;
  // The current parameter values, in ParamCtrl order.
  int32_t values[kParamCount];
  uint32_t audioRenderID;
  uint8_t reserved[92];
};
static_assert(sizeof(ExporterInstance) == 272);
static_assert(offsetof(ExporterInstance, videoRenderID) == 104);
static_assert(offsetof(ExporterInstance, values) == 108);
static_assert(offsetof(ExporterInstance, audioRenderID) == 176);

// The selectors that build and read the parameters.
int32_t GenerateDefaultParams(ExporterInstance* in, exGenerateDefaultParamRec* rec);
int32_t PostProcessParams(ExporterInstance* in, exPostProcessParamsRec* rec);
int32_t ValidateParamChanged(ExporterInstance* in, exValidateParamChangedRec* rec);
int32_t GetParamSummary(ExporterInstance* in, exParamSummaryRec* rec);
int32_t QueryOutputSettings(ExporterInstance* in, exQueryOutputSettingsRec* rec);
// Reads all 17 values from the host into the block.
void ReadAllParams(ExporterInstance* in, uint32_t pluginID);

// The export itself.
int32_t DoExport(ExporterInstance* in, exDoExportRec* rec);

// Writes wide text into a host UTF-16 field of kExportTextLength
// characters, terminated.
void CopyToHostText(prUTF16Char* out, const wchar_t* text);
