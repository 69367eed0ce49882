// qor-host: the stand-in editing host on the command line. Loads a built
// plug-in module and drives it the way the host would, against the host's
// built-in test sequence. One command per kind of plug-in.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/ae_render_command.h"
#include "host/capture_command.h"
#include "host/command_args.h"
#include "host/export_host.h"
#include "host/exporter_session.h"
#include "host/four_cc.h"
#include "host/loaded_module.h"
#include "host/output_stage.h"
#include "host/param_store.h"
#include "host/play_command.h"
#include "host/progress_bar.h"
#include "host/take_files.h"
#include "host/numbered_name.h"
#include "media/pn_media_registry.h"
#include "media/pn_media_wav.h"

namespace fs = std::filesystem;

using host::DefaultModulePath;
using host::Escaped;
using host::Fail;
using host::IsUtf8;
using host::kExitFailed;
using host::kExitOk;
using host::kExitUsage;
using host::ParseDouble;
using host::ParseInt64;
using host::ParseLength;
using host::ParseRate;
using host::ParseSize;
using host::TakeValue;

namespace {

// ---- qor-host export --------------------------------------------------------------

void ExportHelp(FILE* out) {
  // The "%s" in the middle takes the shared --overwrite text, the only argument, so any other
  // percent sign added to this text must be doubled.
  std::fprintf(out,
               "Usage: qor-host export --type TYPE --output PATH [options]\n"
               "\n"
               "Exports the host's built-in test sequence through an export plug-in:\n"
               "a moving colour picture with the frame number drawn in it, and one\n"
               "tone per audio channel (440 Hz, 880 Hz, ...).\n"
               "\n"
               "  --module PATH      the export plug-in (default: the ExporterQOR module of\n"
               "                     this build)\n"
               "  --type TYPE        the file type, by its four-character code (MooV,\n"
               "                     DPX, TIFF, ...) or its extension (mov, dpx, tif, ...);\n"
               "                     `qor-host export --list-types` lists them\n"
               "  --output PATH      the output file; for image sequences the first frame\n"
               "                     file (out/shot0000.dpx): frames are numbered on from\n"
               "                     the number in the name, audio goes beside them\n"
               "%s"
               "  --param ID=VALUE   sets an exporter parameter by its identifier; VALUE is\n"
               "                     a number, a four-character code (ADBEVideoCodec=v219)\n"
               "                     or a choice's label; repeatable, applied in order\n"
               "  --size WxH         the sequence's frame size (default 1920x1080)\n"
               "  --rate RATE        the sequence's frame rate: 29.97, 25, 30000/1001, ...\n"
               "                     (default 29.97)\n"
               "  --length LENGTH    the sequence's length in frames (60) or seconds (2s)\n"
               "                     (default 2s)\n"
               "  --audio RATE:CH    the sequence's sound: sample rate and channels\n"
               "                     (default 48000:2); `none` for a sequence without sound\n"
               "  --no-video         export the sound only\n"
               "  --no-audio         export the pictures only\n"
               "  --list-types       list the plug-in's file types and stop\n"
               "  --list-params      list the parameters (after --param) and stop\n"
               "  --quiet            print nothing but errors\n"
               "\n"
               "The exporter's own parameters decide what is written (frame size\n"
               "QORVideoResolution, rate QORFrameRate, codec ADBEVideoCodec, ...). Frame\n"
               "size, rate, pixel aspect and fields not given by --param are matched to\n"
               "the sequence's, where the exporter offers them; the host renders the\n"
               "sequence at whatever size the exporter asks for.\n"
               "The files appear once the export has succeeded; a failed or interrupted\n"
               "export leaves the output's folder as it was.\n"
               "A progress bar is shown when standard output is a terminal.\n"
               "Exit status: 0 written, 1 the plug-in failed, 2 bad usage.\n",
               host::kOverwriteHelp);
}

// What the command line asks for. The sequence serves twice: the host is built on it, and
// parameters the user did not give are matched to it. The params stay in the order typed, repeats
// included, because RunExport applies them one after another.
struct ExportOptions {
  std::string module;
  std::string type;
  std::string output;
  std::vector<std::pair<std::string, std::string>> params;
  host::SequenceSpec sequence;
  bool video = true;
  bool audio = true;
  bool listTypes = false;
  bool listParams = false;
  bool quiet = false;
  bool overwrite = false;
};

// Returns kExitOk when the options parsed, else prints why.
int ParseExportOptions(int argc, char** argv, ExportOptions* o) {
  // Set before the loop so that --module can replace it.
  o->module = DefaultModulePath("exporter", "ExporterQOR.so");
  o->sequence.frames = 0;  // resolved from the length below
  // Kept as text until all options are read, since seconds turn into frames only with the rate,
  // and --rate may come after --length.
  std::string length = "2s";
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    // Passes the loop's own index by address, so that taking a value can move the loop past it.
    auto value = [&](std::string* out) { return TakeValue(argc, argv, &i, out); };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      // Help ends the program at once, so options after it are not looked at and missing ones are
      // not complained of.
      ExportHelp(stdout);
      std::exit(kExitOk);
    } else if (arg == "--module") {
      if (!value(&o->module)) return kExitUsage;
    } else if (arg == "--type") {
      if (!value(&o->type)) return kExitUsage;
    } else if (arg == "--output") {
      if (!value(&o->output)) return kExitUsage;
    } else if (arg == "--param") {
      if (!value(&v)) return kExitUsage;
      // Splits at the first "=", so a value may hold more of them: "A=b=c" sets A to "b=c". An
      // empty value passes here and is judged later by ParseParamValue, but an empty identifier is
      // refused.
      const size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0) {
        Fail("--param takes ID=VALUE, not '%s'", v);
        return kExitUsage;
      }
      o->params.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (arg == "--size") {
      if (!value(&v)) return kExitUsage;
      if (!ParseSize(v, &o->sequence.width, &o->sequence.height)) {
        Fail("--size takes WIDTHxHEIGHT, not '%s'", v);
        return kExitUsage;
      }
    } else if (arg == "--rate") {
      if (!value(&v)) return kExitUsage;
      if (!ParseRate(v, &o->sequence.rateNumerator, &o->sequence.rateDenominator)) {
        Fail("--rate takes a frame rate such as 29.97, 25 or 30000/1001, not '%s'", v);
        return kExitUsage;
      }
    } else if (arg == "--length") {
      if (!value(&length)) return kExitUsage;
    } else if (arg == "--audio") {
      if (!value(&v)) return kExitUsage;
      if (v == "none") {
        // Zero channels marks a silent sequence; RunExport then drops the sound even without
        // --no-audio.
        o->sequence.audioChannels = 0;
      } else {
        const size_t colon = v.find(':');
        int64_t rate, channels;
        // The colon is tested first because the later parts cut the text around it. The range
        // checks come before the values are narrowed to 32 bits below, so the casts cannot lose
        // anything.
        if (colon == std::string::npos || !ParseInt64(v.substr(0, colon), &rate) ||
            !ParseInt64(v.substr(colon + 1), &channels) || rate < 8000 || rate > 192000 ||
            channels < 1 || channels > 2) {
          Fail("--audio takes RATE:CHANNELS (1 or 2 channels) or none, not '%s'", v);
          return kExitUsage;
        }
        o->sequence.audioRate = int32_t(rate);
        o->sequence.audioChannels = int32_t(channels);
      }
    } else if (arg == "--no-video") {
      o->video = false;
    } else if (arg == "--no-audio") {
      o->audio = false;
    } else if (arg == "--list-types") {
      o->listTypes = true;
    } else if (arg == "--list-params") {
      o->listParams = true;
    } else if (arg == "--quiet" || arg == "-q") {
      o->quiet = true;
    } else if (arg == "--overwrite") {
      o->overwrite = true;
    } else {
      Fail("unknown option '%s' (see qor-host export --help)", arg);
      return kExitUsage;
    }
  }
  // The length, now that the rate is known.
  if (!ParseLength(length, o->sequence.rateNumerator, o->sequence.rateDenominator,
                   &o->sequence.frames)) {
    Fail("--length takes a number of frames (60) or seconds (2s), not '%s'", length);
    return kExitUsage;
  }
  if (!o->video && !o->audio) {
    Fail("%s", "--no-video and --no-audio leave nothing to export");
    return kExitUsage;
  }
  // The checks loosen step by step: --list-types needs neither a type nor an output, while
  // --list-params needs the type, because parameters belong to an exporter instance of that type.
  if (!o->listTypes && o->type.empty()) {
    Fail("%s", "export needs --type (see qor-host export --list-types)");
    return kExitUsage;
  }
  if (!o->listTypes && !o->listParams && o->output.empty()) {
    Fail("%s", "export needs --output");
    return kExitUsage;
  }
  // The host hands the path on as UTF-16: bytes that are no UTF-8 would
  // name another file.
  if (!IsUtf8(o->output)) {
    Fail("the output path is not valid UTF-8: %s", Escaped(o->output));
    return kExitUsage;
  }
  // The earlier check sees only the two switches; this one catches --no-video together with
  // --audio none. Listing is let through as it writes nothing.
  if (!o->video && o->sequence.audioChannels == 0 && !o->listTypes && !o->listParams) {
    Fail("%s", "--no-video leaves nothing to export from a sequence without sound");
    return kExitUsage;
  }
  return kExitOk;
}

// The names of an export's take in the output's folder: the movie alone,
// or for an image sequence whose first frame the output names
// ("shot0000.dpx") its frames, numbered on from that number in as many
// digits as it or the last number needs (a name of digits only keeps its
// first as the name, as the exporter reads it), their side-car and the
// sound of the clip ("shot.wav"); such a take replaces the older takes of
// the clip "shot", whatever type and number width they were written in.
host::TakeNames ExportTakeNames(const fs::path& output, const host::ExporterFileType& type,
                                int64_t frames, bool video, bool audio) {
  const std::string name = output.filename().string();
  const PnMediaFormat* format = PnMediaFormatByFileType(type.fileType);
  // Only a type known to be no sequence is a single file; a type the registry does not know is
  // treated as numbered frames.
  if (format && !format->sequence) return host::TakeNames::File(name);
  const host::NumberedName n = host::SplitFrameName(name);
  const uintmax_t start = n.number;
  host::TakeNames take;
  take.clip = host::ClipOfFirstFile(name);
  // A sound-only export has no frames and no side-car here, so first stays empty as well.
  if (video && frames > 0) {
    // The width is that of the last number when it is longer than the one typed: shot8.dpx with 5
    // frames ends at 12, so the names run from shot08.dpx to shot12.dpx. shot0098.dpx with 5
    // frames keeps four digits and ends at shot0102.dpx.
    const size_t digits =
        std::max(n.digits.size(), std::to_string(start + uintmax_t(frames) - 1).size());
    take.runs.push_back({n.prefix, digits, n.extension, int64_t(start), frames});
    // Taken from the run and not from the output as typed, because the padding may have changed
    // it; the side-car's name below is cut from this one for the same reason.
    take.first = take.runs[0].Name(0);
    take.files.push_back(take.first.substr(0, take.first.size() - n.extension.size()) + ".qor");
  }
  // The exporter names the sound after the name before the number.
  std::string sound = n.prefix;
  // A name that is only "_" is kept, or the sound would have no name at all.
  if (sound.size() > 1 && sound.back() == '_') sound.pop_back();
  if (audio) take.files.push_back(PnMediaWAV::TrackFileName(sound, 0));
  return take;
}

const host::ExporterFileType* FindType(const std::vector<host::ExporterFileType>& types,
                                       const std::string& wanted) {
  // Finds a type in two passes, exact matches first, so that a looser match never wins over an
  // exact one further down the list. The result points into the given vector and is good only as
  // long as that lives; no match gives null.
  uint32_t code = 0;
  const bool isCode = host::ParseTypeCode(wanted, &code);
  for (const auto& t : types) {
    if ((isCode && t.fileType == code) || t.extension == wanted) return &t;
  }
  // Four-character codes ignore the case of the request when nothing else
  // matched exactly ("mov" is an extension, "moov" the movie type).
  for (const auto& t : types) {
    // Codes are four characters padded with spaces, so the padding is cut before comparing: "dpx"
    // then matches a code of "DPX" and one space.
    const std::string text = host::TypeCodeText(t.fileType);
    std::string a = text, b = wanted;
    while (!a.empty() && a.back() == ' ') a.pop_back();
    // The lengths are compared first because std::equal reads as many characters of the second
    // text as the first one has.
    if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
          return std::tolower(x) == std::tolower(y);
        })) {
      return &t;
    }
  }
  return nullptr;
}

std::string ValueText(const host::StoredParam& p, const exOneParamValueRec& v) {
  // Kinds other than float are printed from the integer field, the same field ParseParamValue
  // fills for them.
  if (p.type == exParamType_float) return std::to_string(v.floatValue);
  return host::ParamValueText(v.intValue);
}

void PrintParams(const host::ExportHost& hostRef, uint32_t pluginID) {
  auto& h = const_cast<host::ExportHost&>(hostRef);
  for (const auto& g : h.Params().Groups(pluginID)) {
    std::printf("%s \"%s\"\n", g.identifier.c_str(), host::Utf8(g.name).c_str());
    for (const auto& p : h.Params().Params(pluginID)) {
      // The parameters are gone through once for each group, which prints them under their group's
      // heading; one whose group is not listed does not appear.
      if (p.group != g.identifier) continue;
      std::printf("  %-20s %-22s = %s%s\n", p.identifier.c_str(),
                  ("\"" + host::Utf8(p.name) + "\"").c_str(), ValueText(p, p.values.value).c_str(),
                  p.values.disabled ? "  (disabled)" : "");
      for (const auto& c : p.choices) {
        std::printf("      %-8s %s\n", ValueText(p, c.value).c_str(), host::Utf8(c.label).c_str());
      }
    }
  }
}

// A user's value for a parameter: a choice's label, a number, or a
// four-character code.
bool ParseParamValue(const host::StoredParam& p, const std::string& text, exOneParamValueRec* v) {
  // Labels are tried before numbers, so where a choice is labelled "25", typing 25 picks that
  // choice's value and not the number 25.
  for (const auto& c : p.choices) {
    if (host::Utf8(c.label) == text) {
      *v = c.value;
      return true;
    }
  }
  int64_t n;
  double d;
  uint32_t code;
  *v = {};
  if (p.type == exParamType_float && ParseDouble(text, &d)) {
    // A float parameter whose text does not parse here still goes on to the integer test below,
    // but that would store into the integer field.
    v->floatValue = d;
  } else if (ParseInt64(text, &n) && n >= INT32_MIN && n <= INT32_MAX) {
    // The range was checked just before, so a number too large for 32 bits never arrives here cut
    // short.
    v->intValue = int32_t(n);
  } else if (p.type == exParamType_int && host::ParsePixelCode(text, &code)) {
    // Numbers were tried first, so four digits such as 2020 are read as a number and not as a
    // code. The code keeps its bits in the cast, so one with the top bit set prints as a negative
    // integer.
    v->intValue = int32_t(code);
  } else {
    return false;
  }
  return true;
}

// What is written, in words: how many frames, with or without sound, in
// which file type; then the exporter's own summaries of the settings.
void PrintHeader(const ExportOptions& o, bool video, bool audio, const host::ExportSummary& summary,
                 const exQueryOutputSettingsRec& settings, const std::string& typeName) {
  // outVideoFrameRate is the length of one frame in the units of Duration(), so the division gives
  // a count of frames. Zero or less would break the division, and the sequence's own count is used
  // instead.
  const int64_t frames = settings.outVideoFrameRate > 0
                             ? o.sequence.Duration() / settings.outVideoFrameRate
                             : o.sequence.frames;
  if (video) {
    std::printf("exporting %lld frame%s %s sound as %s\n", static_cast<long long>(frames),
                frames == 1 ? "" : "s", audio ? "with" : "without", typeName.c_str());
    std::printf("  video: %s\n", summary.video.c_str());
  } else {
    std::printf("exporting the sound of %lld frame%s as %s\n", static_cast<long long>(frames),
                frames == 1 ? "" : "s", typeName.c_str());
  }
  if (audio) std::printf("  audio: %s\n", summary.audio.c_str());
}

// Runs one export from the options to the exit status. Failures before the instance starts return
// at once; after that, each stage goes on only while status is kExitOk, and all paths meet at the
// end, where the instance is ended, the exporter shut down and the host's own findings are
// reported.
int RunExport(int argc, char** argv) {
  ExportOptions o;
  if (const int r = ParseExportOptions(argc, argv, &o); r != kExitOk) return r;

  // Declared before the host and the session, so it is destroyed after them: the entry they work
  // through lies in this module.
  host::LoadedModule module;
  std::string error;
  if (!module.Load(o.module, &error)) {
    Fail("cannot load the export plug-in: %s", error);
    return kExitFailed;
  }
  auto entry = reinterpret_cast<ExportEntryFunc>(module.Symbol(kExportEntryName));
  if (!entry) {
    Fail("%s exports no xSDKExport entry", o.module);
    return kExitFailed;
  }

  host::ExportHost host(o.sequence);
  host::ExporterSession session(host, entry);
  int32_t result = 0;
  // The type chosen below points into this list, so it has to stay unchanged until the header is
  // printed.
  const auto types = session.Startup(&result);
  // No instance has been started yet, so shutting down is all the tidying needed here and in the
  // unknown-type case below.
  if (o.listTypes) {
    for (const auto& t : types) {
      std::printf("%s  %-4s  %s\n", host::TypeCodeText(t.fileType).c_str(), t.extension.c_str(),
                  t.name.c_str());
    }
    session.Shutdown();
    return kExitOk;
  }
  const host::ExporterFileType* type = FindType(types, o.type);
  if (!type) {
    std::string known;
    for (const auto& t : types) known += " " + t.extension;
    Fail("%s", "the plug-in offers no file type '" + o.type + "'; it offers:" + known);
    session.Shutdown();
    return kExitUsage;
  }

  int status = kExitOk;
  // Where the plug-in writes; its words name the files as the user knows
  // them.
  host::OutputStage stage;
  // Reports a step's result and tells whether to go on. Only the first failure prints and sets the
  // status; after that it returns false even for a result of 0. The call whose result it takes has
  // already run by then, so callers chain steps with && to keep later calls from being made.
  auto step = [&](const char* what, int32_t r) {
    if (r != 0 && status == kExitOk) {
      // The words the plug-in gave the host's error suite say why.
      std::string why;
      // The texts are joined into one line, with the stage's paths turned back into the user's.
      for (const auto& text : host.ErrorTexts())
        why += (why.empty() ? "" : " ") + stage.UserPaths(text);
      if (why.empty()) {
        Fail("%s", std::string(what) + " failed with result " + std::to_string(r));
      } else {
        Fail("%s", std::string(what) + " failed: " + why + " (result " + std::to_string(r) + ")");
      }
      status = kExitFailed;
    }
    return status == kExitOk;
  };
  // The identifiers the user set, which MatchSequence is told of so that it leaves them alone.
  std::set<std::string> given;
  // The order matters: the parameters exist only once the instance has started and its defaults
  // are made, and the loop below looks them up.
  if (step("starting the exporter instance", session.BeginInstance(type->fileType)) &&
      step("making the default parameters", session.GenerateDefaultParams()) &&
      step("preparing the parameters", session.PostProcessParams())) {
    for (const auto& [id, text] : o.params) {
      // Noted before the value is checked, which does no harm: a refused value sets the status and
      // matching is then skipped.
      given.insert(id);
      // Looked up afresh on each pass, so its choices and disabled state are those left by the
      // changes made so far. That is why the order of --param options can matter.
      const host::StoredParam* p = host.Params().Param(session.PluginID(), id);
      exOneParamValueRec v;
      if (!p) {
        Fail("the exporter has no parameter %s", id);
        status = kExitUsage;
        break;
      }
      if (!ParseParamValue(*p, text, &v)) {
        Fail("%s", "'" + text + "' is no value for " + id);
        status = kExitUsage;
        break;
      }
      // Only a note: the value is still set, since a later --param may enable the parameter.
      if (p->values.disabled && !o.quiet) {
        std::fprintf(stderr, "qor-host: note: %s is disabled with the current settings\n",
                     id.c_str());
      }
      std::string why;
      int32_t r = 0;
      // Two kinds of failure are told apart: false means the change was refused, with the reason
      // in why, and counts as bad usage; a result other than 0 in r goes through step() as a
      // failure of the plug-in.
      if (!session.ChangeParam(id, v, &why, &r)) {
        Fail("%s", why);
        status = kExitUsage;
        break;
      }
      if (!step(("changing " + id).c_str(), r)) break;
    }
  }

  // What no --param chose follows the sequence, as the host's "match
  // sequence" does.
  if (status == kExitOk) session.MatchSequence(o.sequence, given);

  // A sequence without sound gives no sound to export.
  const bool video = o.video;
  const bool audio = o.audio && o.sequence.audioChannels > 0;
  // Listing comes after the matching, so the values printed are the ones an export with the same
  // options would use.
  if (status == kExitOk && o.listParams) {
    PrintParams(host, session.PluginID());
  } else if (status == kExitOk) {
    host::ExportSummary summary;
    exQueryOutputSettingsRec settings{};
    // Asked for only now, with the parameters final, because both answers follow from them.
    session.Summary(&summary, video, audio);
    session.OutputSettings(&settings, video, audio);
    const fs::path output = fs::absolute(o.output);
    std::string error;
    // Rounds up, so that a part of a frame at the end still has its name counted: a duration of 10
    // with frames of 3 gives (10 + 3 - 1) / 3 = 4.
    const int64_t frames =
        settings.outVideoFrameRate > 0
            ? (o.sequence.Duration() + settings.outVideoFrameRate - 1) / settings.outVideoFrameRate
            : o.sequence.frames;
    // The stage gets the take's names before the plug-in runs, so a refusal comes before any
    // rendering, and the header is not printed for an export that never starts.
    if (!stage.Begin(output, o.overwrite, &error,
                     ExportTakeNames(output, *type, frames, video, audio))) {
      Fail("%s", error);
      status = kExitFailed;
    } else {
      if (!o.quiet) PrintHeader(o, video, audio, summary, settings, type->name);
      host::ProgressBar bar;
      // With --quiet no callback is set, so the bar is never moved.
      if (!o.quiet) host.onProgress = [&](float p) { bar.Update(p); };
      // The plug-in is given the stage's path, not the user's; the files reach the output's folder
      // through Finish.
      const int32_t r =
          session.Export(stage.WritePath().string(), 0, o.sequence.Duration(), video, audio);
      // Closed before step() can print an error, so that the message does not land in the middle
      // of the bar.
      bar.Finish();
      std::vector<host::WrittenFile> written;
      if (step("the export", r)) {
        // Reached only when the export gave 0. It can fail on its own, and the status is then set
        // here because no plug-in result is involved.
        if (!stage.Finish(&written, &error)) {
          Fail("%s", error);
          status = kExitFailed;
        } else if (!o.quiet) {
          for (const auto& line : host::WrittenLines(stage.Folder(), written))
            std::printf("%s\n", line.c_str());
        }
      }
    }
  }
  // Starting the instance may be what failed, so it is ended only if there is one, and before the
  // exporter as a whole is shut down.
  if (session.InInstance()) session.EndInstance();
  session.Shutdown();
  // Read after the shutdown so that problems met while closing are included. They turn a success
  // into a failure, but a status already set stays: bad usage still exits with 2.
  for (const auto& problem : host.Problems()) {
    Fail("host check: %s", problem);
    if (status == kExitOk) status = kExitFailed;
  }
  return status;
}

// ---- Commands ---------------------------------------------------------------------

struct Command {
  const char* name;
  const char* summary;
  int (*run)(int argc, char** argv);
  void (*help)(FILE* out);
};

// The main help, "help COMMAND" and the dispatch in main all read this table, so a new command
// needs only a row here. Rows are listed in this order.
const Command kCommands[] = {
    // clang-format off
    {"export", "export the built-in test sequence through an export plug-in", RunExport, ExportHelp},
    {"ae-render", "render the built-in test sequence through an output module", host::RunAeRender,
     host::AeRenderHelp},
    {"play", "play the built-in test sequence through a player plug-in to a software card", host::RunPlay,
     host::PlayHelp},
    {"capture", "capture a software card's test signal through a recorder plug-in", host::RunCapture,
     host::CaptureHelp},
    // clang-format on
};

void MainHelp(FILE* out) {
  std::fprintf(out,
               "Usage: qor-host COMMAND [options]\n"
               "\n"
               "The stand-in editing host: loads a built plug-in module and drives it\n"
               "the way the editing host does, against a built-in test sequence.\n"
               "\n"
               "Commands:\n");
  // Names are padded to ten characters; a longer one would push its summary out of the column.
  for (const auto& c : kCommands) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
  std::fprintf(out,
               "\n"
               "qor-host COMMAND --help (or qor-host help COMMAND) tells more.\n"
               "Example:\n"
               "  qor-host export --type mov --output out/clip.mov \\\n"
               "      --param QORVideoResolution=7 --param QORFrameRate=14\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Running without a command is bad usage, so the help goes to standard error with status 2; help
  // that was asked for goes to standard output with status 0.
  if (argc < 2) {
    MainHelp(stderr);
    return kExitUsage;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    // An unknown name after "help" finds no row and falls through to the main help, still with
    // status 0.
    if (first == "help" && argc > 2) {
      for (const auto& c : kCommands) {
        // The name is made a std::string so that the texts are compared and not the two pointers.
        if (argv[2] == std::string(c.name)) {
          c.help(stdout);
          return kExitOk;
        }
      }
    }
    MainHelp(stdout);
    return kExitOk;
  }
  for (const auto& c : kCommands) {
    // Skips the program's and the command's name, so the command's options start at index 0, where
    // ParseExportOptions begins.
    if (first == c.name) return c.run(argc - 2, argv + 2);
  }
  Fail("unknown command '%s' (see qor-host --help)", first);
  return kExitUsage;
}
