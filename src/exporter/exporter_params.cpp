// The exporter's parameters as the host shows them: building the groups and
// parameters, their names and choice lists, the rules that enable some only
// for some codecs, the summary texts and the output settings.
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "exporter/exporter_instance.h"
#include "exporter/exporter_tables.h"
#include "media/pn_media_registry.h"

namespace {

// The one parameter set every call works on.
constexpr int32_t kMultiGroup = 0;

bool IsBoolean(int32_t param) { return ParamEntryTable[param].type == kParamTypeBool; }

// Reads one parameter's value into the block; false when the host has none.
bool ReadParam(ExporterInstance* in, uint32_t pluginID, int32_t param) {
  exParamValues v{};
  if (in->exportParamSuite->GetParamValue(pluginID, kMultiGroup, ParamEntryTable[param].identifier,
                                          &v) != 0) {
    // The block keeps the value it had, so a parameter the host cannot give does not drop to zero
    // or to its default.
    return false;
  }
  in->values[param] = v.value.intValue;
  return true;
}

// Enables each ruled parameter only while the codec is one of its codes,
// and only where it acts (ParamEnabled).
void ApplyEnablingRules(ExporterInstance* in, uint32_t pluginID, uint32_t fileType) {
  const PrSDKExportParamSuite* s = in->exportParamSuite;
  const PnMediaFormat* format = ExportFormatOf(fileType);
  const auto value = [&](int32_t param, exParamValues* v) {
    return s->GetParamValue(pluginID, kMultiGroup, ParamEntryTable[param].identifier, v) == 0;
  };
  exParamValues codec{}, renderYuv{}, resolution{};
  // The rules cannot be decided without these two; leaving here keeps the enabled states as they
  // were.
  if (!value(kParamCodec, &codec) || !value(kParamRenderYuv, &renderYuv)) return;
  ParamContext where;
  where.codec = uint32_t(codec.value.intValue);
  where.renderYuv = renderYuv.value.intValue != 0;
  where.movie = format && ExportsMovie(*format);
  // A missing or out-of-table resolution leaves the width at 0, and ParamEnabled then skips its
  // SD/HD test instead of picking a side.
  FrameSize size{};
  if (value(kParamResolution, &resolution) && FindFrameRes(resolution.value.intValue, &size))
    where.width = size.width;
  for (const GreyEntry& rule : GreyEntryTable) {
    exParamValues param{};
    if (!value(rule.param, &param)) continue;
    // The record was just read from the host and goes back whole, so its value survives and only
    // the flag changes. For codec '2vuy', Render YUV off and resolution 7 (1920 wide), the HD
    // matrix gets 0 and the SD matrix gets 1.
    param.disabled = ParamEnabled(rule.param, where) ? 0 : 1;
    s->ChangeParam(pluginID, kMultiGroup, ParamEntryTable[rule.param].identifier, &param);
  }
}

}  // namespace

void ReadAllParams(ExporterInstance* in, uint32_t pluginID) {
  if (!in->exportParamSuite) return;
  // A failed read is passed over, so the block can hold a mix of fresh and earlier values.
  for (int32_t p = 0; p < kParamCount; ++p) ReadParam(in, pluginID, p);
}

int32_t GenerateDefaultParams(ExporterInstance* in, exGenerateDefaultParamRec* rec) {
  const PrSDKExportParamSuite* s = in->exportParamSuite;
  if (!s) return exportReturn_ErrMemory;
  const uint32_t id = rec->exporterPluginID;
  const PnMediaFormat* format = ExportFormatOf(rec->fileType);
  int32_t group = kMultiGroup;
  s->AddMultiGroup(id, &group);
  for (const ParamGroupEntry& g : ParamGroupEntryTable) {
    prUTF16Char name[kExportTextLength];
    CopyToHostText(name, g.name);
    s->AddParamGroup(id, group, g.parent, g.group, name, 0, 0);
  }
  for (int32_t p = 0; p < kParamCount; ++p) {
    const ParamEntry& e = ParamEntryTable[p];
    exNewParamInfo info{};
    info.structVersion = 1;
    // Copies at most one character less than the field holds; the zeroed record supplies the
    // terminator.
    std::strncpy(info.identifier, e.identifier, sizeof info.identifier - 1);
    info.paramType = exParamType(e.type);
    info.paramValues.structVersion = 1;
    info.paramValues.value.intValue = e.defaultValue;
    // Only -1 together with -1 means no range: Resolution (0 and 10) gets both limits, the SD
    // matrix leaves them zero.
    if (e.minimum != -1 || e.maximum != -1) {
      info.paramValues.rangeMin.intValue = e.minimum;
      info.paramValues.rangeMax.intValue = e.maximum;
    }
    // The first codec of the file type replaces the table's default; '2vuy' stays when the file
    // type is unknown or lists no codecs.
    if (p == kParamCodec && format && format->CodecCount() > 0) {
      info.paramValues.value.intValue = int32_t(format->codecs[0].pixelFormat);
    } else if (p == kParamBottomToTop && format && format->bottomToTopByDefault) {
      info.paramValues.value.intValue = 1;
    }
    s->AddParam(id, group, e.group, &info);
  }
  s->SetParamsVersion(id, 1);
  return exportReturn_ErrNone;
}

int32_t PostProcessParams(ExporterInstance* in, exPostProcessParamsRec* rec) {
  const PrSDKExportParamSuite* s = in->exportParamSuite;
  if (!s) return exportReturn_ErrMemory;
  const uint32_t id = rec->exporterPluginID;
  const PnMediaFormat* format = ExportFormatOf(rec->fileType);
  prUTF16Char text[kExportTextLength];
  for (const ParamGroupEntry& g : ParamGroupEntryTable) {
    CopyToHostText(text, g.name);
    s->SetParamName(id, kMultiGroup, g.group, text);
  }
  for (const ParamEntry& e : ParamEntryTable) {
    CopyToHostText(text, e.name);
    s->SetParamName(id, kMultiGroup, e.identifier, text);
  }
  // Every choice list is emptied before any is filled; without this, a second call would add the
  // same choices again.
  for (const ParamEntry& e : ParamEntryTable)
    s->ClearConstrainedValues(id, kMultiGroup, e.identifier);
  const auto addChoice = [&](int32_t param, int32_t v, const wchar_t* label) {
    exOneParamValueRec value{};
    value.intValue = v;
    CopyToHostText(text, label);
    s->AddConstrainedValuePair(id, kMultiGroup, ParamEntryTable[param].identifier, &value, text);
  };
  // The codecs the file type writes, then the choices of the others.
  for (int i = 0; format && i < format->CodecCount(); ++i)
    addChoice(kParamCodec, int32_t(format->codecs[i].pixelFormat), format->codecs[i].label);
  for (const ParamPair& pair : ParamPairTable) {
    if (ParamOffered(pair, format) && !IsBoolean(pair.param))
      addChoice(pair.param, pair.value, pair.label);
  }
  // The rules ask the host, not the block, so they can run before the block is refreshed.
  ApplyEnablingRules(in, id, rec->fileType);
  ReadAllParams(in, id);
  return exportReturn_ErrNone;
}

int32_t ValidateParamChanged(ExporterInstance* in, exValidateParamChangedRec* rec) {
  if (!in->exportParamSuite) return exportReturn_ErrMemory;
  // The length is bounded by the field's size in case no terminator is there. Comparing lengths
  // first makes the match exact, not a match of prefixes. An identifier that matches nothing still
  // returns success.
  const size_t length = strnlen(rec->changedParamIdentifier, sizeof rec->changedParamIdentifier);
  for (int32_t p = 0; p < kParamCount; ++p) {
    const char* id = ParamEntryTable[p].identifier;
    if (std::strlen(id) != length || std::strncmp(id, rec->changedParamIdentifier, length) != 0)
      continue;
    ReadParam(in, rec->exporterPluginID, p);
    // These three feed ParamEnabled; a change of any other parameter cannot alter what is enabled.
    if (p == kParamCodec || p == kParamRenderYuv || p == kParamResolution)
      ApplyEnablingRules(in, rec->exporterPluginID, rec->fileType);
    break;
  }
  return exportReturn_ErrNone;
}

// Works from the values already in the block without asking the host, so an earlier selector must
// have read them. Each text starts as a single blank and stays so when its part is not exported.
int32_t GetParamSummary(ExporterInstance* in, exParamSummaryRec* rec) {
  CopyToHostText(rec->videoSummary, L" ");
  CopyToHostText(rec->audioSummary, L" ");
  CopyToHostText(rec->bitrateSummary, L" ");
  const int32_t* v = in->values;
  wchar_t text[kExportTextLength / 2];
  if (rec->exportVideo) {
    const wchar_t* res = FindParamLabel(kParamResolution, v[kParamResolution]);
    const wchar_t* aspect = FindParamLabel(kParamPixelAspect, v[kParamPixelAspect]);
    const wchar_t* rate = FindParamLabel(kParamFrameRate, v[kParamFrameRate]);
    const wchar_t* fields = FindParamLabel(kParamFields, v[kParamFields]);
    // One value without a label leaves the whole text blank and keeps a null pointer out of the
    // format call. The table defaults give "720 w X 486 h  D1/DV NTSC (0.9091)  30 fps  No fields
    // (Progressive Scan)".
    if (res && aspect && rate && fields) {
      std::swprintf(text, kExportTextLength / 2, L"%ls  %ls  %ls  %ls", res, aspect, rate, fields);
      CopyToHostText(rec->videoSummary, text);
    }
  }
  if (rec->exportAudio) {
    const wchar_t* rate = FindParamLabel(kParamAudioRate, v[kParamAudioRate]);
    const wchar_t* size = FindParamLabel(kParamAudioSize, v[kParamAudioSize]);
    const wchar_t* channels = FindParamLabel(kParamAudioChannels, v[kParamAudioChannels]);
    if (rate && size && channels) {
      std::swprintf(text, kExportTextLength / 2, L"%ls  %ls  %ls", rate, size, channels);
      CopyToHostText(rec->audioSummary, text);
    }
  }
  return exportReturn_ErrNone;
}

int32_t QueryOutputSettings(ExporterInstance* in, exQueryOutputSettingsRec* rec) {
  ReadAllParams(in, rec->exporterPluginID);
  PrTime ticksPerSecond = 0;
  // Without the time suite the tick count stays 0, and so does the frame duration worked out from
  // it.
  if (in->timeSuite) in->timeSuite->GetTicksPerSecond(&ticksPerSecond);
  const int32_t* v = in->values;
  FrameSize size{};
  Ratio rate{}, aspect{};
  // A value outside its table (a settings record from elsewhere) reports
  // nothing for that setting rather than reading past the table.
  if (FindFrameRes(v[kParamResolution], &size)) {
    rec->outVideoWidth = size.width;
    rec->outVideoHeight = size.height;
  }
  if (FindFrameRate(v[kParamFrameRate], &rate)) {
    // The result is the length of one frame in ticks, so the rate is applied upside down.
    // Multiplying before dividing keeps the fraction: at 254016000000 ticks a second, 30000/1001
    // fps gives 8475667200.
    rec->outVideoFrameRate = ticksPerSecond * rate.denominator / rate.numerator;
  }
  if (FindAspect(v[kParamPixelAspect], &aspect)) {
    rec->outVideoAspectNum = aspect.numerator;
    rec->outVideoAspectDen = aspect.denominator;
  }
  // From here on the parameter values are reported as they are, with no table between; 48000, for
  // example, is already the rate in Hz.
  rec->outVideoFieldType = v[kParamFields];
  rec->outAudioSampleRate = double(v[kParamAudioRate]);
  rec->outAudioSampleType = v[kParamAudioSize];
  rec->outAudioChannelType = v[kParamAudioChannels];
  return exportReturn_ErrNone;
}
