// Drives an export plug-in's entry the way the editing host does: lists
// its file types, runs one instance through building its parameters, user
// changes, summaries and an export, and ends it. Every selector call and
// its result are added to the host's call log (suite "xSDKExport").
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "hostsdk/pr_export.h"
#include "host/export_host.h"

namespace host {

struct ExporterFileType {
  uint32_t fileType = 0;
  uint32_t classID = 0;
  std::string name;
  std::string extension;
  exExporterInfoRec info{};
};

struct ExportSummary {
  std::string video, audio, bitrate;
};

const char* ExportSelectorName(int32_t selector);

class ExporterSession {
 public:
  ExporterSession(ExportHost& host, ExportEntryFunc entry);
  ~ExporterSession();
  ExporterSession(const ExporterSession&) = delete;
  ExporterSession& operator=(const ExporterSession&) = delete;

  // One selector call, logged.
  int32_t Call(int32_t selector, void* record);

  // Asks for file type 0, 1, ... until the plug-in says it is done (at most
  // 64); *result gets the last answer.
  std::vector<ExporterFileType> Startup(int32_t* result = nullptr);
  int32_t Shutdown();

  // One instance at a time, for a file type.
  int32_t BeginInstance(uint32_t fileType);
  int32_t GenerateDefaultParams();
  int32_t PostProcessParams();
  // A user's change: the store takes the value (false with the reason when
  // it is not allowed), then the plug-in validates it.
  bool ChangeParam(const std::string& identifier, exOneParamValueRec value, std::string* why,
                   int32_t* result = nullptr);
  // The host's "match sequence": every pop-up of the basic video settings
  // (frame size, rate, pixel aspect, fields) that is not in `keep` takes the
  // choice whose output settings come closest to the sequence; one that no
  // choice brings closer keeps its value.
  void MatchSequence(const SequenceSpec& sequence, const std::set<std::string>& keep);
  int32_t Summary(ExportSummary* summary, bool video = true, bool audio = true);
  int32_t OutputSettings(exQueryOutputSettingsRec* settings, bool video = true, bool audio = true);
  int32_t FileExtension(std::string* extension);
  // Exports [start, end) of the sequence to path.
  int32_t Export(const std::string& path, PrTime start, PrTime end, bool video = true,
                 bool audio = true, int32_t reserveMetaDataSpace = 0);
  int32_t EndInstance();

  bool InInstance() const { return inInstance_; }
  uint32_t PluginID() const { return pluginID_; }
  uint32_t FileType() const { return fileType_; }
  void* PrivateData() const { return privateData_; }

 private:
  ExportHost& host_;
  ExportEntryFunc entry_;
  bool inInstance_ = false;
  uint32_t pluginID_ = 0;
  uint32_t fileType_ = 0;
  void* privateData_ = nullptr;
};

}  // namespace host
