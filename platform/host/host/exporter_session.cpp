/*
 * Turns the steps of a host session into selector calls: a step fills a record, Call passes it to
 * the plug-in's entry and logs the answer, and outputs are copied out of the record. BeginInstance
 * must come first for work on an instance, because it sets the id, file type and private data that
 * the later records carry. The id also ties the instance to its parameters in the host's store,
 * which ChangeParam writes and EndInstance clears. Plug-in results go back to the caller; only
 * Startup's loop acts on one.
 */
#include "host/exporter_session.h"

#include <cmath>
#include <cstring>

#include "host/four_cc.h"
#include "host/param_store.h"

namespace host {

namespace {

// Shared by every session in the process, so two sessions on one host do not mix their parameters
// under the same id. The increment is unguarded, which fits single-threaded use.
uint32_t gNextPluginID = 1000;

}  // namespace

const char* ExportSelectorName(int32_t selector) {
  static const char* const kNames[] = {
      // clang-format off
      "exSelStartup",           "exSelShutdown",
      "exSelBeginInstance",     "exSelGenerateDefaultParams",
      "exSelPostProcessParams", "exSelValidateParamChanged",
      "exSelGetParamSummary",   "exSelParamButton",
      "exSelEndInstance",       "exSelExport",
      "exSelQueryExportFileExtension", "exSelQueryOutputFileList",
      "exSelQueryStillSequence", "exSelQueryOutputSettings",
      "exSelValidateOutputSettings",
      // clang-format on
  };
  // The selector's number is the index, so the order of the 15 names must follow the selector
  // values. 14 is the last valid index; 15 or -1 gives the fallback name.
  if (selector >= 0 && selector < int32_t(sizeof kNames / sizeof kNames[0]))
    return kNames[selector];
  return "exSelUnknown";
}

ExporterSession::ExporterSession(ExportHost& host, ExportEntryFunc entry)
    : host_(host), entry_(entry) {}

ExporterSession::~ExporterSession() {
  // This still calls the plug-in and the host, so both must outlive the session. The result of the
  // end call is dropped here.
  if (inInstance_) EndInstance();
}

int32_t ExporterSession::Call(int32_t selector, void* record) {
  // A null entry answers as unsupported, and that answer is logged like any other.
  const int32_t result =
      entry_ ? entry_(selector, host_.StdParms(), record) : exportReturn_Unsupported;
  // Logged after the entry returns, so suite calls the plug-in makes while handling a selector
  // stand before that selector in the log.
  host_.Log().Add("xSDKExport", ExportSelectorName(selector), std::to_string(selector), result);
  return result;
}

std::vector<ExporterFileType> ExporterSession::Startup(int32_t* result) {
  std::vector<ExporterFileType> types;
  int32_t r = exportReturn_IterateExporterDone;
  for (int32_t index = 0; index < 64; ++index) {
    exExporterInfoRec info{};
    info.exportReqIndex = index;
    r = Call(exSelStartup, &info);
    // The answer that stops the loop adds no type, even if the record was filled. A plug-in that
    // says iterate for 0 and 1 and done for 2 yields two types, with done in *result. If all 64
    // answers say iterate, *result stays at iterate.
    if (r != exportReturn_IterateExporter) break;
    ExporterFileType t;
    t.fileType = info.fileType;
    t.classID = info.classID;
    t.name = Utf8(Utf16(info.fileTypeName, kExportTextLength));
    t.extension = Utf8(Utf16(info.fileTypeDefaultExtension, kExportTextLength));
    t.info = info;
    types.push_back(std::move(t));
  }
  if (result) *result = r;
  return types;
}

int32_t ExporterSession::Shutdown() { return Call(exSelShutdown, nullptr); }

int32_t ExporterSession::BeginInstance(uint32_t fileType) {
  exExporterInstanceRec rec{};
  // Every begin takes a fresh id and overwrites the previous one, so a running instance has to be
  // ended first or its id and private data are lost to the session.
  pluginID_ = gNextPluginID++;
  fileType_ = fileType;
  rec.exporterPluginID = pluginID_;
  rec.fileType = fileType;
  const int32_t result = Call(exSelBeginInstance, &rec);
  // A failed begin may still have made the instance (and say so through
  // privateData); the host ends whatever it was given.
  privateData_ = rec.privateData;
  inInstance_ = true;
  return result;
}

int32_t ExporterSession::GenerateDefaultParams() {
  exGenerateDefaultParamRec rec{pluginID_, fileType_, privateData_};
  return Call(exSelGenerateDefaultParams, &rec);
}

int32_t ExporterSession::PostProcessParams() {
  exPostProcessParamsRec rec{pluginID_, fileType_, privateData_, 0};
  return Call(exSelPostProcessParams, &rec);
}

bool ExporterSession::ChangeParam(const std::string& identifier, exOneParamValueRec value,
                                  std::string* why, int32_t* result) {
  // A refused value never reaches the plug-in, and *result is left untouched. Once the store
  // accepts, the function returns true even when the plug-in answers with an error; only *result
  // shows that.
  if (!host_.Params().SetValueAsUser(pluginID_, identifier, value, why)) return false;
  exValidateParamChangedRec rec{};
  rec.exporterPluginID = pluginID_;
  rec.fileType = fileType_;
  rec.privateData = privateData_;
  rec.multiGroupIndex = 0;
  // Copying one byte less than the field into a zeroed record keeps the text terminated; a longer
  // identifier is cut.
  std::strncpy(rec.changedParamIdentifier, identifier.c_str(),
               sizeof rec.changedParamIdentifier - 1);
  const int32_t r = Call(exSelValidateParamChanged, &rec);
  if (result) *result = r;
  return true;
}

namespace {

// The group of the basic video settings.
constexpr char kBasicVideoGroup[] = "ADBEBasicVideoGroup";

// How many of the sequence's size, rate, fields and pixel aspect the
// output settings keep.
int Likeness(const exQueryOutputSettingsRec& o, const SequenceSpec& s) {
  int likeness = 0;
  if (o.outVideoWidth == s.width && o.outVideoHeight == s.height) ++likeness;
  // The rate is compared exactly, as ticks per frame: 30000/1001 gives 8475667200.
  if (o.outVideoFrameRate == s.TicksPerFrame()) ++likeness;
  if (o.outVideoFieldType == s.fieldType) ++likeness;
  if (o.outVideoAspectNum > 0 && o.outVideoAspectDen > 0 && s.aspectDenominator > 0) {
    const double out = double(o.outVideoAspectNum) / o.outVideoAspectDen;
    const double seq = double(s.aspectNumerator) / s.aspectDenominator;
    // Half a percent of slack lets slightly different fractions for the same shape agree: against
    // a 1/1 sequence, 1.004 counts and 1.01 does not. The checks above avoid dividing by zero.
    if (std::abs(out - seq) <= 0.005 * seq) ++likeness;
  }
  return likeness;
}

}  // namespace

// Works through the pop-ups one at a time by trial: each choice is really set, the plug-in is
// asked for its output settings, and the score is compared. Later pop-ups are scored with the
// earlier ones already settled, so the order of the parameters can affect the outcome.
void ExporterSession::MatchSequence(const SequenceSpec& sequence,
                                    const std::set<std::string>& keep) {
  for (const StoredParam& p : host_.Params().Params(pluginID_)) {
    if (p.group != kBasicVideoGroup || p.type != exParamType_int || p.choices.empty() ||
        p.values.disabled || keep.count(p.identifier))
      continue;
    exQueryOutputSettingsRec o{};
    OutputSettings(&o);
    exOneParamValueRec best = p.values.value;
    int bestLikeness = Likeness(o, sequence);
    for (const StoredChoice& c : p.choices) {
      std::string why;
      if (!ChangeParam(p.identifier, c.value, &why)) continue;
      OutputSettings(&o);
      const int likeness = Likeness(o, sequence);
      // Strictly greater, so a tie keeps the current value, or else the earliest of the best
      // choices. With a current score of 2 and choices scoring 2, 3 and 3, the second choice wins.
      if (likeness > bestLikeness) best = c.value, bestLikeness = likeness;
    }
    std::string why;
    // The trials leave the last accepted choice in the store, so the winner has to be set again,
    // even when it is the value the pop-up started with.
    ChangeParam(p.identifier, best, &why);
  }
}

int32_t ExporterSession::Summary(ExportSummary* summary, bool video, bool audio) {
  exParamSummaryRec rec{};
  rec.exporterPluginID = pluginID_;
  rec.fileType = fileType_;
  rec.privateData = privateData_;
  rec.exportVideo = video;
  rec.exportAudio = audio;
  const int32_t result = Call(exSelGetParamSummary, &rec);
  // The texts are copied whatever the result; the record starts zeroed, so a text the plug-in
  // leaves alone comes out empty.
  if (summary) {
    summary->video = Utf8(Utf16(rec.videoSummary, kExportTextLength));
    summary->audio = Utf8(Utf16(rec.audioSummary, kExportTextLength));
    summary->bitrate = Utf8(Utf16(rec.bitrateSummary, kExportTextLength));
  }
  return result;
}

int32_t ExporterSession::OutputSettings(exQueryOutputSettingsRec* settings, bool video,
                                        bool audio) {
  exQueryOutputSettingsRec rec{};
  rec.exporterPluginID = pluginID_;
  rec.fileType = fileType_;
  rec.privateData = privateData_;
  rec.inExportVideo = video;
  rec.inExportAudio = audio;
  const int32_t result = Call(exSelQueryOutputSettings, &rec);
  // Replaces the caller's whole record, on failure too; nothing the caller put in it is passed to
  // the plug-in.
  if (settings) *settings = rec;
  return result;
}

int32_t ExporterSession::FileExtension(std::string* extension) {
  exQueryExportFileExtensionRec rec{};
  rec.exporterPluginID = pluginID_;
  rec.fileType = fileType_;
  rec.privateData = privateData_;
  const int32_t result = Call(exSelQueryExportFileExtension, &rec);
  if (extension) *extension = Utf8(Utf16(rec.outFileExtension, kExportTextLength));
  return result;
}

int32_t ExporterSession::Export(const std::string& path, PrTime start, PrTime end, bool video,
                                bool audio, int32_t reserveMetaDataSpace) {
  exDoExportRec rec{};
  rec.exporterPluginID = pluginID_;
  rec.fileType = fileType_;
  rec.privateData = privateData_;
  rec.exportVideo = video;
  rec.exportAudio = audio;
  rec.startTime = start;
  rec.endTime = end;
  // Each export registers a new file object, even for a path used before.
  rec.fileObject = host_.AddFileObject(path);
  rec.reserveMetaDataSpace = reserveMetaDataSpace;
  rec.maximumRenderQuality = 1;
  return Call(exSelExport, &rec);
}

int32_t ExporterSession::EndInstance() {
  exExporterInstanceRec rec{pluginID_, fileType_, privateData_};
  const int32_t result = Call(exSelEndInstance, &rec);
  // The parameters are dropped only after the plug-in has handled the end call, so it can still
  // read them there. This and the resets below happen whatever the plug-in answers, and clearing
  // the flag keeps the destructor from ending the instance twice.
  host_.Params().Forget(pluginID_);
  inInstance_ = false;
  privateData_ = nullptr;
  return result;
}

}  // namespace host
