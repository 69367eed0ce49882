// The editing host's exporter interface: the one entry an export plug-in
// exports, its selectors and results, and the record each selector hands
// over. File types and class identifiers are host four-character codes
// (first character in the most significant byte).
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostsdk/pr_std_parms.h"
#include "hostsdk/pr_types.h"

// The exported entry: selector, the host's standard parameters and the
// selector's record. Named "xSDKExport" in the module.
using ExportEntryFunc = int32_t (*)(int32_t selector, imStdParms* stdParms, void* record);
inline constexpr char kExportEntryName[] = "xSDKExport";

enum ExportSelector : int32_t {
  exSelStartup = 0,
  exSelShutdown = 1,
  exSelBeginInstance = 2,
  exSelGenerateDefaultParams = 3,
  exSelPostProcessParams = 4,
  exSelValidateParamChanged = 5,
  exSelGetParamSummary = 6,
  exSelParamButton = 7,
  exSelEndInstance = 8,
  exSelExport = 9,
  exSelQueryExportFileExtension = 10,
  exSelQueryOutputFileList = 11,
  exSelQueryStillSequence = 12,
  exSelQueryOutputSettings = 13,
  exSelValidateOutputSettings = 14,
};

enum ExportReturn : int32_t {
  exportReturn_ErrNone = 0,
  exportReturn_ErrOther = 1,
  exportReturn_ErrMemory = 7,
  exportReturn_ErrOpenErr = 11,
  exportReturn_ErrWriteErr = 12,
  exportReturn_ErrBadPixelFormat = 13,
  exportReturn_IterateExporter = 16,
  exportReturn_IterateExporterDone = 17,
  exportReturn_UnknownFileType = 99,
  exportReturn_Unsupported = -100,
};

inline constexpr int kExportTextLength = 256;

// exSelStartup: the host asks for the exporter's file type number
// exportReqIndex (0, 1, ...) until the plug-in answers
// exportReturn_IterateExporterDone.
struct exExporterInfoRec {
  uint32_t fileType;
  prUTF16Char fileTypeName[kExportTextLength];
  prUTF16Char fileTypeDefaultExtension[kExportTextLength];
  uint32_t classID;
  int32_t exportReqIndex;
  int32_t wantsNoProgressBar;
  int32_t hideInUI;
  int32_t doesNotSupportAudioOnly;
  int32_t canExportVideo;
  int32_t canExportAudio;
  int32_t singleFrameOnly;
  int32_t reserved;
  int32_t interfaceVersion;
};
static_assert(offsetof(exExporterInfoRec, classID) == 1028);
static_assert(offsetof(exExporterInfoRec, interfaceVersion) == 1064);

// exSelBeginInstance and exSelEndInstance. The plug-in stores its instance
// data in privateData at begin; every later record of the instance carries
// it back.
struct exExporterInstanceRec {
  uint32_t exporterPluginID;
  uint32_t fileType;
  void* privateData;
};

// exSelGenerateDefaultParams.
struct exGenerateDefaultParamRec {
  uint32_t exporterPluginID;
  uint32_t fileType;
  void* privateData;
};

// exSelPostProcessParams.
struct exPostProcessParamsRec {
  uint32_t exporterPluginID;
  uint32_t fileType;
  void* privateData;
  int32_t docLocale;
};

// exSelValidateParamChanged: the user changed one parameter.
struct exValidateParamChangedRec {
  uint32_t exporterPluginID;
  uint32_t fileType;
  void* privateData;
  int32_t multiGroupIndex;
  char changedParamIdentifier[kExportTextLength];
};

// exSelGetParamSummary: three lines of text the host shows.
struct exParamSummaryRec {
  uint32_t exporterPluginID;
  uint32_t fileType;
  void* privateData;
  int32_t multiGroupIndex;
  int32_t exportAudio;
  int32_t exportVideo;
  prUTF16Char videoSummary[kExportTextLength];
  prUTF16Char audioSummary[kExportTextLength];
  prUTF16Char bitrateSummary[kExportTextLength];
};

// exSelParamButton.
struct exParamButtonRec {
  uint32_t exporterPluginID;
  uint32_t fileType;
  void* privateData;
  int32_t multiGroupIndex;
  char buttonParamIdentifier[kExportTextLength];
};

// exSelExport: render the range [startTime, endTime) of the sequence and
// write it to the file object.
struct exDoExportRec {
  uint32_t exporterPluginID;
  uint32_t fileType;
  void* privateData;
  int32_t exportVideo;
  int32_t exportAudio;
  PrTime startTime;
  PrTime endTime;
  uint32_t fileObject;
  // Bytes the writer reserves for metadata the host adds later.
  int32_t reserveMetaDataSpace;
  int32_t maximumRenderQuality;
};

// exSelQueryExportFileExtension.
struct exQueryExportFileExtensionRec {
  uint32_t exporterPluginID;
  uint32_t fileType;
  void* privateData;
  prUTF16Char outFileExtension[kExportTextLength];
};

// exSelQueryOutputFileList.
struct exQueryOutputFileListRec {
  uint32_t exporterPluginID;
  uint32_t fileType;
  void* privateData;
  uint32_t fileObject;
  int32_t numOutputFiles;
};

// exSelQueryStillSequence.
struct exQueryStillSequenceRec {
  uint32_t exporterPluginID;
  uint32_t fileType;
  void* privateData;
  int32_t exportAsStillSequence;
  PrTime frameRate;
};

// exSelQueryOutputSettings: what the current settings will write.
struct exQueryOutputSettingsRec {
  uint32_t exporterPluginID;
  uint32_t fileType;
  void* privateData;
  int32_t inMultiGroupIndex;
  int32_t inExportVideo;
  int32_t inExportAudio;
  int32_t outVideoWidth;
  int32_t outVideoHeight;
  PrTime outVideoFrameRate;  // ticks of one frame
  int32_t outVideoAspectNum;
  int32_t outVideoAspectDen;
  int32_t outVideoFieldType;
  double outAudioSampleRate;
  int32_t outAudioSampleType;
  int32_t outAudioChannelType;
  int32_t outBitratePerSecond;
};

// exSelValidateOutputSettings.
struct exValidateOutputSettingsRec {
  uint32_t exporterPluginID;
  uint32_t fileType;
  void* privateData;
};
