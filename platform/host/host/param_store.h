// The stand-in host's store of exporter parameters, filled by the plug-in
// through the Export Param Suite as it builds its settings: parameter sets
// (multi-groups), groups under their parents, parameters with their type,
// value, range, enabled and hidden state, display names and choice lists.
// The host side reads it back and changes values as a user would.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hostsdk/pr_export_suites.h"

namespace host {

class CallLog;
class SuiteBroker;

struct StoredGroup {
  int32_t multiGroup = 0;
  std::string parent;
  std::string identifier;
  std::u16string name;
  int32_t hidden = 0;
  int32_t disabled = 0;
};

struct StoredChoice {
  exOneParamValueRec value{};
  std::u16string label;
};

struct StoredParam {
  int32_t multiGroup = 0;
  std::string group;
  std::string identifier;
  exParamType type = exParamType_undefined;
  int32_t flags = 0;
  exParamValues values{};
  std::u16string name;
  std::vector<StoredChoice> choices;
};

class ParamStore {
 public:
  explicit ParamStore(CallLog* log = nullptr);
  ~ParamStore();
  ParamStore(const ParamStore&) = delete;
  ParamStore& operator=(const ParamStore&) = delete;

  // Offers "MediaCore Export Param Suite" 3.
  void RegisterSuites(SuiteBroker& broker);
  const PrSDKExportParamSuite* Suite() const { return &suite_; }

  // What a plug-in instance (by plug-in id) has built; null when nothing.
  const StoredParam* Param(uint32_t pluginID, std::string_view identifier,
                           int32_t multiGroup = 0) const;
  const StoredGroup* Group(uint32_t pluginID, std::string_view identifier,
                           int32_t multiGroup = 0) const;
  std::vector<StoredParam> Params(uint32_t pluginID) const;  // in the order added
  std::vector<StoredGroup> Groups(uint32_t pluginID) const;  // in the order added
  int32_t MultiGroups(uint32_t pluginID) const;
  int32_t ParamsVersion(uint32_t pluginID) const;
  // Forgets an instance's parameters (the host does so at instance end).
  void Forget(uint32_t pluginID);

  // A user's change: sets the value of a parameter. Refused (false, with
  // the reason in *why) for an unknown parameter, a value that is not one
  // of its choices, or one outside its range.
  bool SetValueAsUser(uint32_t pluginID, std::string_view identifier, exOneParamValueRec value,
                      std::string* why, int32_t multiGroup = 0);

 private:
  struct Instance {
    int32_t version = 0;
    int32_t multiGroups = 0;
    std::vector<StoredGroup> groups;
    std::vector<StoredParam> params;
  };
  Instance* Find(uint32_t pluginID);
  const Instance* Find(uint32_t pluginID) const;
  StoredParam* FindParam(uint32_t pluginID, int32_t multiGroup, std::string_view identifier);
  StoredGroup* FindGroup(uint32_t pluginID, int32_t multiGroup, std::string_view identifier);
  void Log(const char* function, std::string detail, PrSuiteError result);

  static ParamStore* Current();
  static PrSuiteError AddMultiGroup(uint32_t pluginID, int32_t* outGroupIndex);
  static PrSuiteError AddParamGroup(uint32_t pluginID, int32_t groupIndex, const char* parentGroup,
                                    const char* group, const prUTF16Char* name, int32_t hidden,
                                    int32_t disabled);
  static PrSuiteError AddParam(uint32_t pluginID, int32_t groupIndex, const char* group,
                               const exNewParamInfo* info);
  static PrSuiteError SetParamsVersion(uint32_t pluginID, int32_t version);
  static PrSuiteError GetParamsVersion(uint32_t pluginID, int32_t* version);
  static PrSuiteError SetParamName(uint32_t pluginID, int32_t groupIndex, const char* identifier,
                                   const prUTF16Char* name);
  static PrSuiteError ClearConstrainedValues(uint32_t pluginID, int32_t groupIndex,
                                             const char* identifier);
  static PrSuiteError AddConstrainedValuePair(uint32_t pluginID, int32_t groupIndex,
                                              const char* identifier,
                                              const exOneParamValueRec* value,
                                              const prUTF16Char* label);
  static PrSuiteError GetParamValue(uint32_t pluginID, int32_t groupIndex, const char* identifier,
                                    exParamValues* values);
  static PrSuiteError ChangeParam(uint32_t pluginID, int32_t groupIndex, const char* identifier,
                                  const exParamValues* values);

  CallLog* log_;
  PrSDKExportParamSuite suite_{};
  std::map<uint32_t, Instance> instances_;
};

// Helpers for the host's UTF-16 texts.
std::u16string Utf16(const prUTF16Char* text, size_t capacity = SIZE_MAX);
std::string Utf8(std::u16string_view text);
std::u16string Utf16FromUtf8(std::string_view text);

}  // namespace host
