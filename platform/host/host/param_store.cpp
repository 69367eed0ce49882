/*
 * Keeps, for each plug-in id, the settings the plug-in builds through a table of C callbacks, and
 * lets the host read them back and change them. The callbacks are static and find the store
 * through Current(), check their arguments, change that id's Instance and log the outcome,
 * refusals included. Order matters to the plug-in: AddMultiGroup first, then groups from the
 * outermost inwards, then parameters, and last their names and choices. Changes by the host go
 * through SetValueAsUser, which checks the value against what the plug-in declared. The UTF-8 and
 * UTF-16 conversions for names and labels are here too.
 */
#include "host/param_store.h"

#include <cstring>

#include "host/call_log.h"
#include "host/four_cc.h"
#include "host/live_stack.h"
#include "host/suite_broker.h"

namespace host {

namespace {

constexpr char kSuite[] = "MediaCore Export Param Suite";

// A std::string must not be built from a null pointer, so a null identifier is logged as "(null)".
std::string Id(const char* identifier) { return identifier ? identifier : "(null)"; }

// The type tells which member of the record holds the value. Floats must match exactly: a choice
// of 0.3 is not met by 0.1 + 0.2.
bool SameValue(exParamType type, const exOneParamValueRec& a, const exOneParamValueRec& b) {
  switch (type) {
    case exParamType_float: return a.floatValue == b.floatValue;
    case exParamType_ticksFrameRate: return a.timeValue == b.timeValue;
    default: return a.intValue == b.intValue;
  }
}

// Picks the member as SameValue does. Floats get the six decimals of std::to_string, so 0.5 reads
// "0.500000".
std::string ValueText(exParamType type, const exOneParamValueRec& v) {
  switch (type) {
    case exParamType_float: return std::to_string(v.floatValue);
    case exParamType_ticksFrameRate: return std::to_string(v.timeValue);
    default: return ParamValueText(v.intValue);
  }
}

}  // namespace

// Stops at the terminator or at capacity, whichever comes first; with the default capacity the
// text must be terminated. Null gives an empty text.
std::u16string Utf16(const prUTF16Char* text, size_t capacity) {
  std::u16string out;
  if (!text) return out;
  // The index is checked before the unit is read, so a full buffer without a terminator is not
  // read past its end.
  for (size_t i = 0; i < capacity && text[i]; ++i) out += text[i];
  return out;
}

std::string Utf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600, which is
      // written below as F0 9F 98 80. The extra step of i skips the low half, which would
      // otherwise be taken for a lone surrogate.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      // Two bytes hold 11 bits, the upper five in the first: U+00E9 becomes C3 A9.
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf16FromUtf8(std::string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = uint8_t(text[i]);
    // Stands unless a branch below decodes something: a stray continuation byte, or a lead byte
    // with too little text after it, gives U+FFFD and uses up one byte. A text ending in E2 82 so
    // yields two of them.
    uint32_t c = 0xFFFD;
    size_t n = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b >> 5) == 6 && i + 1 < text.size()) {
      c = (b & 0x1F) << 6 | (uint8_t(text[i + 1]) & 0x3F), n = 2;
    } else if ((b >> 4) == 14 && i + 2 < text.size()) {
      // The lead byte gives the top four bits and the next two bytes six each: E2 82 AC gives
      // 0x2000 | 0x80 | 0x2C = U+20AC.
      c = (b & 0x0F) << 12 | (uint8_t(text[i + 1]) & 0x3F) << 6 | (uint8_t(text[i + 2]) & 0x3F);
      n = 3;
    } else if ((b >> 3) == 30 && i + 3 < text.size()) {
      c = (b & 0x07) << 18 | (uint8_t(text[i + 1]) & 0x3F) << 12 |
          (uint8_t(text[i + 2]) & 0x3F) << 6 | (uint8_t(text[i + 3]) & 0x3F);
      n = 4;
    }
    i += n;
    if (c >= 0x10000) {
      // Above U+FFFF a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, whose upper ten
      // bits give D83D and lower ten DE00.
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

// The table's functions get no object passed to them, so the store also has to be entered in
// LiveStack for Current() to find it. That comes last, when the table is filled.
ParamStore::ParamStore(CallLog* log) : log_(log) {
  suite_.AddMultiGroup = &ParamStore::AddMultiGroup;
  suite_.AddParamGroup = &ParamStore::AddParamGroup;
  suite_.AddParam = &ParamStore::AddParam;
  suite_.SetParamsVersion = &ParamStore::SetParamsVersion;
  suite_.GetParamsVersion = &ParamStore::GetParamsVersion;
  suite_.SetParamName = &ParamStore::SetParamName;
  suite_.ClearConstrainedValues = &ParamStore::ClearConstrainedValues;
  suite_.AddConstrainedValuePair = &ParamStore::AddConstrainedValuePair;
  suite_.GetParamValue = &ParamStore::GetParamValue;
  suite_.ChangeParam = &ParamStore::ChangeParam;
  LiveStack<ParamStore>::Push(this);
}

// Runs before the members are destroyed, so the callbacks no longer reach this store while its map
// goes away.
ParamStore::~ParamStore() { LiveStack<ParamStore>::Remove(this); }

ParamStore* ParamStore::Current() { return LiveStack<ParamStore>::Current(); }

void ParamStore::RegisterSuites(SuiteBroker& broker) {
  broker.Register(kPrExportParamSuiteName, kPrExportParamSuiteVersion, &suite_);
}

void ParamStore::Log(const char* function, std::string detail, PrSuiteError result) {
  if (log_) log_->Add(kSuite, function, std::move(detail), result);
}

// Never makes a record, unlike the operator[] in AddMultiGroup and SetParamsVersion, so asking
// about an unknown id leaves the map unchanged.
ParamStore::Instance* ParamStore::Find(uint32_t pluginID) {
  auto it = instances_.find(pluginID);
  return it == instances_.end() ? nullptr : &it->second;
}

const ParamStore::Instance* ParamStore::Find(uint32_t pluginID) const {
  auto it = instances_.find(pluginID);
  return it == instances_.end() ? nullptr : &it->second;
}

// Identifiers are unique only within one multi-group, so both are compared. The result points into
// the instance's vector: adding another parameter or calling Forget can leave it dangling, which
// holds for what Param returns as well.
StoredParam* ParamStore::FindParam(uint32_t pluginID, int32_t multiGroup,
                                   std::string_view identifier) {
  Instance* in = Find(pluginID);
  if (!in) return nullptr;
  for (auto& p : in->params) {
    if (p.multiGroup == multiGroup && p.identifier == identifier) return &p;
  }
  return nullptr;
}

// The top group is not stored by default, so AddParamGroup tests for it by name before it searches
// here.
StoredGroup* ParamStore::FindGroup(uint32_t pluginID, int32_t multiGroup,
                                   std::string_view identifier) {
  Instance* in = Find(pluginID);
  if (!in) return nullptr;
  for (auto& g : in->groups) {
    if (g.multiGroup == multiGroup && g.identifier == identifier) return &g;
  }
  return nullptr;
}

const StoredParam* ParamStore::Param(uint32_t pluginID, std::string_view identifier,
                                     int32_t multiGroup) const {
  // FindParam only searches, so casting const away changes nothing in the store; it spares a
  // second copy of the search.
  return const_cast<ParamStore*>(this)->FindParam(pluginID, multiGroup, identifier);
}

const StoredGroup* ParamStore::Group(uint32_t pluginID, std::string_view identifier,
                                     int32_t multiGroup) const {
  return const_cast<ParamStore*>(this)->FindGroup(pluginID, multiGroup, identifier);
}

// Returns a copy, which later calls of the plug-in do not alter. An unknown id gives an empty
// list.
std::vector<StoredParam> ParamStore::Params(uint32_t pluginID) const {
  const Instance* in = Find(pluginID);
  return in ? in->params : std::vector<StoredParam>{};
}

std::vector<StoredGroup> ParamStore::Groups(uint32_t pluginID) const {
  const Instance* in = Find(pluginID);
  return in ? in->groups : std::vector<StoredGroup>{};
}

int32_t ParamStore::MultiGroups(uint32_t pluginID) const {
  const Instance* in = Find(pluginID);
  return in ? in->multiGroups : 0;
}

// 0 stands both for an unknown instance and for one that has set no version.
int32_t ParamStore::ParamsVersion(uint32_t pluginID) const {
  const Instance* in = Find(pluginID);
  return in ? in->version : 0;
}

// Ends the pointers Param and Group gave out for this id. If the id is used again, its
// multi-groups count from 0.
void ParamStore::Forget(uint32_t pluginID) { instances_.erase(pluginID); }

// Choices come first: a parameter that has them is checked against them alone, not against its
// range. A refusal leaves the stored value as it was, and nothing is logged, since no plug-in made
// the call.
bool ParamStore::SetValueAsUser(uint32_t pluginID, std::string_view identifier,
                                exOneParamValueRec value, std::string* why, int32_t multiGroup) {
  StoredParam* p = FindParam(pluginID, multiGroup, identifier);
  // Returns false itself, so that each check can leave with its reason in one statement; why may
  // be null.
  auto refuse = [&](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  if (!p) return refuse("no parameter " + std::string(identifier));
  if (!p->choices.empty()) {
    bool found = false;
    for (const auto& c : p->choices) found = found || SameValue(p->type, c.value, value);
    if (!found) {
      // Lists what would be accepted. For a float parameter "scale" with the choices 0.5 "Half"
      // and 1 "Full", the value 2 gives "2.000000 is not a choice of scale: 0.500000 (Half),
      // 1.000000 (Full)".
      std::string list;
      for (const auto& c : p->choices) {
        list +=
            (list.empty() ? "" : ", ") + ValueText(p->type, c.value) + " (" + Utf8(c.label) + ")";
      }
      return refuse(ValueText(p->type, value) + " is not a choice of " + p->identifier + ": " +
                    list);
    }
  } else if (p->type == exParamType_bool) {
    if (value.intValue != 0 && value.intValue != 1) {
      return refuse(p->identifier + " takes 0 or 1");
    }
  } else if (p->type == exParamType_int &&
             p->values.rangeMin.intValue < p->values.rangeMax.intValue &&
             (value.intValue < p->values.rangeMin.intValue ||
              value.intValue > p->values.rangeMax.intValue)) {
    // Both ends of the range are allowed. A range whose minimum is not below its maximum counts as
    // none: with 0 and 0, a value of 500 is taken.
    return refuse(p->identifier + " takes " + std::to_string(p->values.rangeMin.intValue) + " to " +
                  std::to_string(p->values.rangeMax.intValue));
  }
  // Only the value changes; range and disabled state in the same record stay as the plug-in set
  // them.
  p->values.value = value;
  return true;
}

// ---- Suite functions ---------------------------------------------------------

PrSuiteError ParamStore::AddMultiGroup(uint32_t pluginID, int32_t* outGroupIndex) {
  ParamStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  if (outGroupIndex) {
    // The first call for an id makes its record. The index handed out is the count before the
    // increment: 0, then 1, with the count then at 2.
    Instance& in = self->instances_[pluginID];
    *outGroupIndex = in.multiGroups++;
    result = kPrSuiteErrorNone;
  }
  self->Log("AddMultiGroup", "plugin " + std::to_string(pluginID), result);
  return result;
}

// A parent has to be in the same multi-group already, or be the top group, so groups are added
// from the outside in.
PrSuiteError ParamStore::AddParamGroup(uint32_t pluginID, int32_t groupIndex,
                                       const char* parentGroup, const char* group,
                                       const prUTF16Char* name, int32_t hidden, int32_t disabled) {
  ParamStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorNone;
  Instance* in = self->Find(pluginID);
  // The pointers are checked here because the branches below pass them to strcmp and to the
  // searches. An instance that has only set its version has no multi-groups, so each index is
  // refused.
  if (!in || groupIndex < 0 || groupIndex >= in->multiGroups || !parentGroup || !group) {
    result = kPrSuiteErrorInvalidParms;
  } else if (std::strcmp(parentGroup, kExportTopParamGroup) != 0 &&
             !self->FindGroup(pluginID, groupIndex, parentGroup)) {
    result = kPrSuiteErrorNotFound;
  } else if (self->FindGroup(pluginID, groupIndex, group)) {
    result = kPrSuiteErrorInvalidParms;  // added twice
  } else {
    // Filled by position: the order must stay that of StoredGroup's fields, as hidden and disabled
    // have the same type and would swap unnoticed.
    in->groups.push_back({groupIndex, parentGroup, group, Utf16(name), hidden, disabled});
  }
  self->Log("AddParamGroup", Id(parentGroup) + " / " + Id(group), result);
  return result;
}

// The group must have been added before. Unlike AddParamGroup, no exception is made for the top
// group.
PrSuiteError ParamStore::AddParam(uint32_t pluginID, int32_t groupIndex, const char* group,
                                  const exNewParamInfo* info) {
  ParamStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorNone;
  Instance* in = self->Find(pluginID);
  std::string identifier;
  // The identifier is a fixed array in the record, so its length is bounded by the array in case
  // no terminator fits.
  if (info) identifier.assign(info->identifier, strnlen(info->identifier, sizeof info->identifier));
  if (!in || !group || !info || identifier.empty()) {
    result = kPrSuiteErrorInvalidParms;
  } else if (!self->FindGroup(pluginID, groupIndex, group)) {
    // Also the answer for a multi-group that does not exist, as no group can be found in it.
    result = kPrSuiteErrorNotFound;
  } else if (self->FindParam(pluginID, groupIndex, identifier)) {
    result = kPrSuiteErrorInvalidParms;  // added twice
  } else {
    // Name and choices start empty; SetParamName and AddConstrainedValuePair fill them later.
    StoredParam p;
    p.multiGroup = groupIndex;
    p.group = group;
    p.identifier = identifier;
    p.type = info->paramType;
    p.flags = info->flags;
    p.values = info->paramValues;
    in->params.push_back(std::move(p));
  }
  std::string detail = Id(group) + " / " + identifier;
  if (info)
    detail += " type " + std::to_string(info->paramType) + " value " +
              ValueText(info->paramType, info->paramValues.value);
  self->Log("AddParam", detail, result);
  return result;
}

PrSuiteError ParamStore::SetParamsVersion(uint32_t pluginID, int32_t version) {
  ParamStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  // Makes the instance's record when there is none, so the version may be set before the first
  // AddMultiGroup.
  self->instances_[pluginID].version = version;
  self->Log("SetParamsVersion", std::to_string(version), kPrSuiteErrorNone);
  return kPrSuiteErrorNone;
}

PrSuiteError ParamStore::GetParamsVersion(uint32_t pluginID, int32_t* version) {
  ParamStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorInvalidParms;
  if (version) {
    *version = self->ParamsVersion(pluginID);
    result = kPrSuiteErrorNone;
  }
  self->Log("GetParamsVersion", "", result);
  return result;
}

// One call names both kinds: a parameter is looked for first, and a group of the same identifier
// is reached only when there is none. A null name clears the stored one.
PrSuiteError ParamStore::SetParamName(uint32_t pluginID, int32_t groupIndex, const char* identifier,
                                      const prUTF16Char* name) {
  ParamStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorNotFound;
  if (identifier) {
    if (StoredParam* p = self->FindParam(pluginID, groupIndex, identifier)) {
      p->name = Utf16(name);
      result = kPrSuiteErrorNone;
    } else if (StoredGroup* g = self->FindGroup(pluginID, groupIndex, identifier)) {
      g->name = Utf16(name);
      result = kPrSuiteErrorNone;
    }
  }
  self->Log("SetParamName", Id(identifier) + " \"" + Utf8(Utf16(name)) + "\"", result);
  return result;
}

// Without choices, SetValueAsUser goes back to the checks for bool and int. The current value
// stays.
PrSuiteError ParamStore::ClearConstrainedValues(uint32_t pluginID, int32_t groupIndex,
                                                const char* identifier) {
  ParamStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorNotFound;
  // The null test comes before the call because a std::string_view must not be made from a null
  // pointer.
  if (StoredParam* p = identifier ? self->FindParam(pluginID, groupIndex, identifier) : nullptr) {
    p->choices.clear();
    result = kPrSuiteErrorNone;
  }
  self->Log("ClearConstrainedValues", Id(identifier), result);
  return result;
}

PrSuiteError ParamStore::AddConstrainedValuePair(uint32_t pluginID, int32_t groupIndex,
                                                 const char* identifier,
                                                 const exOneParamValueRec* value,
                                                 const prUTF16Char* label) {
  ParamStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorNotFound;
  StoredParam* p = identifier ? self->FindParam(pluginID, groupIndex, identifier) : nullptr;
  if (p && value) {
    // Choices keep the order in which they are added; neither duplicates nor the parameter's
    // current value are looked at.
    p->choices.push_back({*value, Utf16(label)});
    result = kPrSuiteErrorNone;
  } else if (p) {
    result = kPrSuiteErrorInvalidParms;
  }
  std::string detail = Id(identifier);
  // The parameter's type tells which member to print; when the parameter is unknown the value is
  // printed as an int.
  if (value) detail += " " + ValueText(p ? p->type : exParamType_int, *value);
  detail += " \"" + Utf8(Utf16(label)) + "\"";
  self->Log("AddConstrainedValuePair", detail, result);
  return result;
}

// A null or unknown identifier is "not found"; a known one with nowhere to write is "invalid". The
// whole record is copied out, range and disabled state with the value.
PrSuiteError ParamStore::GetParamValue(uint32_t pluginID, int32_t groupIndex,
                                       const char* identifier, exParamValues* values) {
  ParamStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorNotFound;
  if (StoredParam* p = identifier ? self->FindParam(pluginID, groupIndex, identifier) : nullptr) {
    if (values) {
      *values = p->values;
      result = kPrSuiteErrorNone;
    } else {
      result = kPrSuiteErrorInvalidParms;
    }
  }
  self->Log("GetParamValue", Id(identifier), result);
  return result;
}

PrSuiteError ParamStore::ChangeParam(uint32_t pluginID, int32_t groupIndex, const char* identifier,
                                     const exParamValues* values) {
  ParamStore* self = Current();
  if (!self) return kPrSuiteErrorFail;
  PrSuiteError result = kPrSuiteErrorNotFound;
  StoredParam* p = identifier ? self->FindParam(pluginID, groupIndex, identifier) : nullptr;
  if (p && values) {
    // Replaces the whole record, so a caller that wants to change one field has to pass the others
    // as they were, for instance as read by GetParamValue. The value is not held against choices
    // or range as in SetValueAsUser.
    p->values = *values;
    result = kPrSuiteErrorNone;
  } else if (p) {
    result = kPrSuiteErrorInvalidParms;
  }
  std::string detail = Id(identifier);
  if (values) detail += values->disabled ? " disabled" : " enabled";
  self->Log("ChangeParam", detail, result);
  return result;
}

}  // namespace host
