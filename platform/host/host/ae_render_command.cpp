/*
 * Carries out the ae-render command: it parses the options, loads a bundle, registers one module
 * and takes it through GetDepths, InitOutputSpec, its settings dialog if settings were given,
 * GetOutputInfo and the render. The module writes into an OutputStage, which is finished only
 * after the render succeeded. One status runs through all the steps: a failure skips the remaining
 * work, but the module's messages, the disposal of its options, the death hooks and the host's
 * checks still follow. The dialog is driven by events posted before it opens, which play inside
 * its modal session.
 */
#include "host/ae_render_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/ae_output_host.h"
#include "host/ae_render.h"
#include "host/command_args.h"
#include "host/four_cc.h"
#include "host/loaded_module.h"
#include "host/output_stage.h"
#include "host/progress_bar.h"
#include "media/pn_media_registry.h"
#include "media/pn_media_wav.h"
#include "ui/test_hooks.h"
#include "ui/toolkit.h"

namespace fs = std::filesystem;

namespace host {

namespace {

// An entry's name is this prefix and a format's key. WhatItWrites, EntryName and ListModules all
// build names this way, so they must agree with what the bundle exports.
constexpr const char* kEntryPrefix = "GPMain_QORAEExport";

// What the module of an entry writes (the module of each exported format
// of the registry, by the key that ends its entry's name); empty for one we
// do not know.
std::string WhatItWrites(const std::string& entry) {
  for (const PnMediaFormat& f : PnMediaFormats()) {
    if (f.Exported() && entry == kEntryPrefix + std::string(f.key)) return f.words;
  }
  return "";
}

// The settings dialog of the QOR output modules, as a user sees it.
enum class Control { kPopup, kCheck };
struct DialogSetting {
  // Must be lower case: --set lowers the typed name before comparing it.
  const char* name;
  // The tag of the control in the module's dialog, by which ScriptDialog finds it.
  int id;
  Control kind;
  const char* what;
};
// The one list behind --set, ScriptDialog and the help text; a setting added here is known to all
// three.
constexpr DialogSetting kSettings[] = {
    {"format", 5001, Control::kPopup, "Format (an entry of the list, or its number from 0)"},
    {"timebase", 5003, Control::kPopup, "Timebase (23.976 fps ... 60.00 fps)"},
    {"audio-render", 5004, Control::kCheck, "Audio Render (on, off)"},
    {"sd-matrix", 5006, Control::kPopup, "YUV SD Matrix (601 SMPTE, 601 CGR, 709 SMPTE, 709 CGR)"},
    {"sd-super-black", 5007, Control::kCheck, "the SD Allow Super Black"},
    {"sd-super-white", 5008, Control::kCheck, "the SD Allow Super White"},
    {"hd-matrix", 5010, Control::kPopup, "YUV HD Matrix"},
    {"hd-super-black", 5011, Control::kCheck, "the HD Allow Super Black"},
    {"hd-super-white", 5012, Control::kCheck, "the HD Allow Super White"},
    {"smpte-rgb", 5013, Control::kCheck, "Assume SMPTE RGB Range"},
};
constexpr int kOkButton = 5014;
constexpr int kCancelButton = 5015;

// Only prints; the caller still has to return or set the exit status. It goes to standard error,
// so --quiet doesn't silence it.
void Fail(const std::string& text) { std::fprintf(stderr, "qor-host: %s\n", text.c_str()); }

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast is needed because tolower is undefined for negative values, which the bytes of UTF-8
  // text can be where char is signed.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct Options {
  std::string bundle;
  std::string type;
  std::string output;
  AeOutputSettings settings;
  // Kept as text until all options are read, since a length in seconds needs the frame rate, which
  // may be given after it.
  std::string length = "2s";
  int bitsPerComponent = 8;
  bool alpha = true;
  // Pairs of a name from kSettings and the value as typed, in the order given.
  std::vector<std::pair<std::string, std::string>> dialog;
  bool listModules = false;
  bool quiet = false;
  bool overwrite = false;
};

// Fills in the defaults, then the arguments, and answers kExitOk or kExitUsage with the reason
// printed. argv starts with the first option, not with the command's name. An option given twice
// keeps its last value, except --set, which adds up. --help ends the process from here.
int ParseOptions(int argc, char** argv, Options* o) {
  o->bundle = DefaultModulePath("aeoutput", "QORAEExportLib.so");
  o->settings.width = 1920;
  o->settings.height = 1080;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string v;
    auto value = [&]() { return TakeValue(argc, argv, &i, &v); };
    if (arg == "--help" || arg == "-h") {
      AeRenderHelp(stdout);
      std::exit(kExitOk);
    } else if (arg == "--module") {
      if (!value()) return kExitUsage;
      o->bundle = v;
    } else if (arg == "--type") {
      if (!value()) return kExitUsage;
      o->type = v;
    } else if (arg == "--output") {
      if (!value()) return kExitUsage;
      o->output = v;
    } else if (arg == "--size") {
      if (!value()) return kExitUsage;
      if (!ParseSize(v, &o->settings.width, &o->settings.height)) {
        Fail("--size takes WIDTHxHEIGHT, not '" + v + "'");
        return kExitUsage;
      }
    } else if (arg == "--rate") {
      if (!value()) return kExitUsage;
      if (!ParseRate(v, &o->settings.rateNumerator, &o->settings.rateDenominator)) {
        Fail("--rate takes a frame rate such as 29.97, 25 or 30000/1001, not '" + v + "'");
        return kExitUsage;
      }
    } else if (arg == "--length") {
      if (!value()) return kExitUsage;
      o->length = v;
    } else if (arg == "--depth") {
      if (!value()) return kExitUsage;
      int64_t bits;
      // bits is compared only once ParseInt64 has filled it, as || stops at the first true
      // condition.
      if (!ParseInt64(v, &bits) || (bits != 8 && bits != 16 && bits != 32)) {
        Fail("--depth takes 8, 16 or 32 bits per component, not '" + v + "'");
        return kExitUsage;
      }
      o->bitsPerComponent = int(bits);
    } else if (arg == "--no-alpha") {
      o->alpha = false;
    } else if (arg == "--fields") {
      if (!value()) return kExitUsage;
      const std::string f = Lower(v);
      if (f == "progressive" || f == "none") {
        o->settings.fieldType = 0;
      } else if (f == "upper") {
        o->settings.fieldType = 1;
      } else if (f == "lower") {
        o->settings.fieldType = 2;
      } else {
        Fail("--fields takes progressive, upper or lower, not '" + v + "'");
        return kExitUsage;
      }
    } else if (arg == "--aspect") {
      if (!value()) return kExitUsage;
      int64_t n, d;
      // ParseRate also takes plain numbers such as 25, so the slash is asked for separately.
      if (!ParseRate(v, &n, &d) || v.find('/') == std::string::npos) {
        Fail("--aspect takes a pixel aspect N/D such as 10/11, not '" + v + "'");
        return kExitUsage;
      }
      o->settings.aspect = {A_long(n), A_u_long(d)};
    } else if (arg == "--audio") {
      if (!value()) return kExitUsage;
      if (v == "none") {
        // Only the channels are cleared; 0 is what marks an output without sound, both for the
        // render and for the take's names.
        o->settings.soundChannels = 0;
        continue;
      }
      // RATE:CHANNELS[:BITS]
      std::vector<std::string> parts;
      size_t start = 0;
      // Cuts at each colon; the piece after the last one is added below the loop. "48000:2:16"
      // gives three parts, and "48000:2" gives two and leaves bits at 16.
      for (size_t c; (c = v.find(':', start)) != std::string::npos; start = c + 1) {
        parts.push_back(v.substr(start, c - start));
      }
      parts.push_back(v.substr(start));
      double rate;
      int64_t channels, bits = 16;
      // The order matters: the number of parts is checked before they are indexed, and each number
      // is parsed before its range is tested.
      if (parts.size() < 2 || parts.size() > 3 || !ParseDouble(parts[0], &rate) || rate < 8000 ||
          rate > 192000 || !ParseInt64(parts[1], &channels) || channels < 1 || channels > 2 ||
          (parts.size() == 3 &&
           (!ParseInt64(parts[2], &bits) || (bits != 8 && bits != 16 && bits != 32)))) {
        Fail(
            "--audio takes RATE:CHANNELS[:BITS] (1 or 2 channels; 8, 16 or 32 bits) or none, not "
            "'" +
            v + "'");
        return kExitUsage;
      }
      o->settings.soundRate = rate;
      o->settings.soundChannels = int16_t(channels);
      o->settings.soundSampleSize = int32_t(bits / 8);
    } else if (arg == "--set") {
      if (!value()) return kExitUsage;
      // The first "=" splits the argument, so the value may contain further ones.
      const size_t eq = v.find('=');
      const DialogSetting* s = nullptr;
      for (const auto& d : kSettings) {
        if (eq != std::string::npos && Lower(v.substr(0, eq)) == d.name) s = &d;
      }
      if (!s) {
        Fail("--set takes NAME=VALUE with a setting of the dialog, not '" + v +
             "' (see qor-host ae-render --help)");
        return kExitUsage;
      }
      // Stores the table's spelling of the name and not the typed one. ScriptDialog relies on
      // this: it looks the name up again and uses the row without checking that it found one.
      o->dialog.emplace_back(s->name, v.substr(eq + 1));
    } else if (arg == "--list-modules") {
      o->listModules = true;
    } else if (arg == "--quiet" || arg == "-q") {
      o->quiet = true;
    } else if (arg == "--overwrite") {
      o->overwrite = true;
    } else {
      Fail("unknown option '" + arg + "' (see qor-host ae-render --help)");
      return kExitUsage;
    }
  }
  // Done after the loop so that --rate counts wherever it stands on the command line.
  if (!ParseLength(o->length, o->settings.rateNumerator, o->settings.rateDenominator,
                   &o->settings.frames)) {
    Fail("--length takes a number of frames (60) or seconds (2s), not '" + o->length + "'");
    return kExitUsage;
  }
  const int components = o->alpha ? 4 : 3;
  // Bits per pixel from bits per component: 4 * 8 = 32 with alpha, 3 * 16 = 48 without. Each of
  // the six possible products is a depth that MakeAeLayer can lay out.
  o->settings.depth = int16_t(components * o->bitsPerComponent);
  if (!o->listModules && o->type.empty()) {
    Fail("ae-render needs --type (see qor-host ae-render --list-modules)");
    return kExitUsage;
  }
  if (!o->listModules && o->output.empty()) {
    Fail("ae-render needs --output");
    return kExitUsage;
  }
  if (!IsUtf8(o->output)) {
    Fail("the output path is not valid UTF-8: " + Escaped(o->output));
    return kExitUsage;
  }
  return kExitOk;
}

// Turns "tif" into "GPMain_QORAEExportTIF". A name that already starts with the prefix is taken as
// it is, case included.
std::string EntryName(const std::string& type) {
  if (type.rfind(kEntryPrefix, 0) == 0) return type;
  std::string upper = type;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  return kEntryPrefix + upper;
}

// The extension a module registered, without its dot.
std::string ExtensionOf(const AEIO_ModuleInfo& info) {
  // strnlen bounds the read to the array, which holds no terminator when the text fills it.
  std::string ext(info.create_ext, strnlen(info.create_ext, sizeof info.create_ext));
  if (!ext.empty() && ext.front() == '.') ext.erase(ext.begin());
  return ext;
}

// Chooses the settings in the module's dialog as a user would, then Ok.
// Runs inside the dialog's modal session; on a value the dialog does not
// offer, or a setting the dialog disables for the format and size chosen, it
// cancels and tells why. The format goes first: what the dialog enables
// follows from it.
void ScriptDialog(std::vector<std::pair<std::string, std::string>> wanted, std::string* error) {
  ui::Window* w = ui::Application::Shared().ModalWindow();
  if (!w) {
    *error = "the module showed no settings dialog";
    return;
  }
  // A stable partition moves the format forward and leaves the other settings in the order the
  // user gave them.
  std::stable_partition(wanted.begin(), wanted.end(),
                        [](const auto& setting) { return setting.first == "format"; });
  // Nothing is changed while this list is built: the loop checks the values first, and the events
  // play only after they are posted at the end.
  std::vector<ui::test::Event> events;
  // A change the dialog cannot take: the control is disabled when its
  // turn comes.
  const auto change = [&](const std::string& name, int id, ui::test::Event event) {
    // The check is an event of its own, right before the change, because an earlier event such as
    // the choice of format may disable the control. It captures copies, since it runs after this
    // function's locals are gone; error is a pointer and must outlive the dialog.
    events.push_back(ui::test::Call([w, id, name, error] {
      auto* control = ui::test::ControlWithTag<ui::Control>(*w, id);
      if (error->empty() && control && !control->IsEnabled())
        *error = name + " does nothing for the format and size chosen (the dialog disables it)";
    }));
    events.push_back(std::move(event));
  };
  for (const auto& [name, text] : wanted) {
    const DialogSetting* s = nullptr;
    for (const auto& d : kSettings) {
      if (name == d.name) s = &d;
    }
    if (s->kind == Control::kPopup) {
      auto* popup = ui::test::ControlWithTag<ui::PopUpButton>(*w, s->id);
      int index = -1;
      std::string offered;
      // Without the popup the loop doesn't run, index stays -1 and the setting is refused below.
      // The titles are gathered for that message.
      for (int i = 0; popup && i < popup->NumberOfItems(); ++i) {
        const std::string& title = popup->ItemAt(i)->title;
        offered += "\n  " + std::to_string(i) + "  " + title;
        if (index < 0 && Lower(title) == Lower(text)) index = i;
      }
      int64_t n;
      // A number counts only when no title matched, so a title that looks like a number wins over
      // the position. Positions start at 0 and must lie within the list.
      if (index < 0 && popup && ParseInt64(text, &n) && n >= 0 && n < popup->NumberOfItems()) {
        index = int(n);
      }
      if (index < 0) {
        *error = "'" + text + "' is not offered for " + name + "; the dialog offers:" + offered;
        break;
      }
      change(name, s->id, ui::test::ChoosePopUpItem(s->id, index));
    } else {
      const std::string v = Lower(text);
      const bool on = v == "on" || v == "yes" || v == "1" || v == "true";
      // Anything but the listed words is an error, so that a typing mistake isn't taken for off.
      if (!on && v != "off" && v != "no" && v != "0" && v != "false") {
        *error = name + " takes on or off, not '" + text + "'";
        break;
      }
      auto* box = ui::test::ControlWithTag<ui::Button>(*w, s->id);
      // A click toggles the box, so one that already has the wanted state gets no event.
      if (box && (box->State() != 0) != on) change(name, s->id, ui::test::Click(s->id));
    }
  }
  // Ok or Cancel once every change has had its turn.
  events.push_back(ui::test::Call(
      [error] { ui::test::Post(ui::test::Click(error->empty() ? kOkButton : kCancelButton)); }));
  // Posted even when the loop broke off at a bad value: the last event then finds the error and
  // clicks Cancel, without which the modal dialog would stay open. That event posts its click
  // itself because the choice between the buttons is known only once the others have played.
  ui::test::Post(events);
}

// A frame rate as people write it: 25, 29.97, 23.976.
std::string FpsText(int64_t numerator, int64_t denominator) {
  char text[32];
  // 30000/1001 gives "29.970" and then "29.97"; 25/1 gives "25.000", then "25." and at last "25".
  // The point stops the removal of zeros, so 100 keeps its own.
  std::snprintf(text, sizeof text, "%.3f", double(numerator) / double(denominator));
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// Registers every module in the same host and prints a line for each. One that fails is reported
// and passed over, so the rest are still listed, but the exit status tells of it.
int ListModules(LoadedModule& bundle, AeOutputHost& host) {
  int status = kExitOk;
  for (int i = 0; const PnMediaFormat* f = PnMediaModuleFormat(i); ++i) {
    const std::string entry = kEntryPrefix + std::string(f->key);
    auto fn = reinterpret_cast<AEGP_PluginInitFuncPrototype>(bundle.Symbol(entry.c_str()));
    // A format of the registry for which this bundle has no entry is left out without a message.
    if (!fn) continue;
    AeModule* m = host.CallEntry(fn, entry);
    if (m->entryResult != A_Err_NONE || !m->hasIO) {
      Fail(entry + " did not register (result " + std::to_string(m->entryResult) + ")");
      status = kExitFailed;
      continue;
    }
    // The name is copied with a bounded length, as it need not end in a terminator.
    std::printf("%-4s %-8s %-30s %s, flags 0x%08X\n", ExtensionOf(m->info).c_str(),
                std::string(m->info.name, strnlen(m->info.name, sizeof m->info.name)).c_str(),
                f->words, m->registeredName.c_str(), unsigned(m->info.flags));
  }
  return status;
}

// The names of a render's take in the output's folder: the file itself, or
// for a module that writes a file per frame its frames, their side-car and
// the sound beside them, named as the module names the clip (the output's
// name without its extension and without a [###] run and the "_" before
// it); such a take replaces the older takes of that clip, whatever type
// and number width they were written in.
TakeNames AeTakeNames(const fs::path& output, const AeOutputSettings& settings, bool perFrame) {
  const std::string name = output.filename().string();
  if (!perFrame) return TakeNames::File(name);
  std::string clip = output.stem().string();
  const size_t open = clip.find("[#");
  // Hands on "not found" when there is no "[#", so the single test below covers both a missing run
  // and an unclosed one.
  const size_t close = open == std::string::npos ? open : clip.find_first_not_of('#', open + 1);
  if (close != std::string::npos && clip[close] == ']') {
    // For "shot_[###].tif" the stem is "shot_[###]": open is 5, close is 9, and start moves back
    // to 4 to take the "_" along, which leaves "shot".
    const size_t start = open > 0 && clip[open - 1] == '_' ? open - 1 : open;
    // A name that is nothing but the run, such as "[###].tif", keeps it, as the clip would
    // otherwise have no name.
    if (start > 0 || close + 1 < clip.size()) clip.erase(start, close + 1 - start);
  }
  TakeNames take;
  take.clip = clip;
  // Uses the same AeFramePath as the render, so the names checked beforehand are those the frames
  // will get.
  for (int64_t f = 0; f < settings.frames; ++f)
    take.files.push_back(fs::path(AeFramePath(output.string(), f)).filename().string());
  if (!take.files.empty()) {
    take.first = take.files[0];
    // The side-car is named after the first frame: "shot_000.tif" gives "shot_000.qor". With no
    // frames there is none.
    take.files.push_back(fs::path(take.first).replace_extension(".qor").string());
  }
  if (settings.soundChannels > 0) take.files.push_back(PnMediaWAV::TrackFileName(clip, 0));
  return take;
}

}  // namespace

void AeRenderHelp(FILE* out) {
  std::fprintf(out,
               "Usage: qor-host ae-render --type TYPE --output PATH [options]\n"
               "\n"
               "Registers one output module of a compositing-host bundle and renders the\n"
               "host's built-in test sequence through it: a moving colour picture with\n"
               "the frame number drawn in it, and one tone per audio channel (440 Hz,\n"
               "880 Hz). The module's settings are chosen in its own settings dialog.\n"
               "\n"
               "  --module PATH      the bundle (default: QORAEExportLib of this build)\n"
               "  --type TYPE        the module by its file type: tif, yuv, mov, dpx, cin,\n"
               "                     tga or bmp (or the entry's full name)\n"
               "  --output PATH      the output file; modules that write a file per frame\n"
               "                     number it: a [#####] run in the name is replaced by\n"
               "                     the frame number, else _00000 is added before the\n"
               "                     extension\n"
               "  --size WxH         the frame size (default 1920x1080)\n"
               "  --rate RATE        the frame rate: 29.97, 25, 30000/1001, ... (default 29.97)\n"
               "  --length LENGTH    frames (60) or seconds (2s) (default 2s)\n"
               "  --depth BITS       8, 16 or 32 (float) bits per component (default 8)\n"
               "  --no-alpha         render without alpha\n"
               "  --fields FIELDS    progressive, upper or lower (field first; default\n"
               "                     progressive)\n"
               "  --aspect N/D       the pixel aspect (default 1/1)\n"
               "  --audio R:C[:B]    sound: rate, channels and bits (default 48000:2:16);\n"
               "                     none for no sound\n"
               "  --set NAME=VALUE   a setting of the module's dialog; repeatable. NAMEs:\n");
  // Printed from kSettings, so the help names exactly the settings that --set accepts.
  for (const auto& s : kSettings)
    std::fprintf(out, "                       %-15s %s\n", s.name, s.what);
  std::fprintf(out,
               "                     The format is chosen first; a setting the dialog\n"
               "                     disables for that format and the size is refused.\n");
  std::fprintf(out,
               "%s"
               "  --list-modules     register every module of the bundle, list them with\n"
               "                     what they write, stop\n"
               "  --quiet            print only errors (the names of the callbacks that\n"
               "                     the modules print go unseen too)\n"
               "\n"
               "The files appear once the render has succeeded; a failed or interrupted\n"
               "render leaves the output's folder as it was. A progress bar is shown\n"
               "when standard output is a terminal.\n"
               "Exit status: 0 written, 1 the module failed, 2 bad usage.\n",
               kOverwriteHelp);
}

// Answers the exit status: kExitUsage for what the user can correct (bad options, an unknown type,
// a depth the module doesn't take, a refused dialog setting), kExitFailed when loading, the
// module, the stage or the host's checks fail.
int RunAeRender(int argc, char** argv) {
  Options o;
  if (const int r = ParseOptions(argc, argv, &o); r != kExitOk) return r;
  if (o.quiet) {
    // The modules print the names of their callbacks on standard output;
    // quiet, nothing goes there.
    std::fflush(stdout);
    // Redirects the descriptor itself, which also catches what the bundle prints, as it runs in
    // this process. If /dev/null can't be opened, the output simply stays visible.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::close(null);
    }
  }

  // Declared before the host and so destroyed after it: the host keeps callbacks and death hooks
  // that point into the bundle's code.
  LoadedModule bundle;
  std::string error;
  if (!bundle.Load(o.bundle, &error)) {
    Fail("cannot load the bundle: " + error);
    return kExitFailed;
  }
  AeOutputHost host;
  if (o.listModules) return ListModules(bundle, host);

  const std::string entryName = EntryName(o.type);
  auto entry = reinterpret_cast<AEGP_PluginInitFuncPrototype>(bundle.Symbol(entryName.c_str()));
  if (!entry) {
    Fail(o.bundle + " has no entry " + entryName + " (see qor-host ae-render --list-modules)");
    return kExitUsage;
  }
  AeModule* module = host.CallEntry(entry, entryName);
  // Both are checked because an entry can report success without having registered its callbacks,
  // and these would then all be null.
  if (module->entryResult != A_Err_NONE || !module->hasIO) {
    Fail(entryName + " did not register (result " + std::to_string(module->entryResult) + ")");
    return kExitFailed;
  }
  const AEIO_FunctionBlock& cb = module->callbacks;
  AEIO_BasicData basic = host.BasicData(*module);

  // The module writes into a stage beside the output; its files are put in
  // place once the render succeeded. The take's files (a sequence's frames,
  // side-cars and sound) must be new unless they are to be replaced.
  const fs::path output = fs::absolute(o.output);
  const bool perFrame = module->WritesOneFilePerFrame();
  OutputStage stage;
  // Comes before the output exists, so a take that can't be started ends the command before any
  // callback has run.
  if (!stage.Begin(output, o.overwrite, &error, AeTakeNames(output, o.settings, perFrame))) {
    Fail(error);
    return kExitFailed;
  }
  // The module is to see only the stage's path. It is set before NewOutput because the host's
  // output holds settings of its own.
  o.settings.path = stage.WritePath().string();
  AEIO_OutSpecH spec = host.NewOutput(o.settings);
  int status = kExitOk;
  // Reports the first failure only. It answers whether everything has gone well so far, not just
  // this call: after an earlier failure it stays false even if r is fine.
  auto step = [&](const char* what, A_Err r) {
    if (r != A_Err_NONE && status == kExitOk) {
      Fail(std::string(what) + " failed with result " + std::to_string(r));
      status = kExitFailed;
    }
    return status == kExitOk;
  };

  AEIO_SupportedDepthFlags depths = 0;
  // The module answers a mask of depths; the render's own flag must be among them, or its frames
  // would come in a layout it didn't announce.
  if (step("GetDepths", cb.AEIO_GetDepths(&basic, spec, &depths)) &&
      !(depths & AeDepthFlag(o.settings.depth))) {
    Fail("the module takes no frames of " + std::to_string(o.settings.depth) + " bits per pixel");
    status = kExitUsage;
  }
  A_Boolean interacted = 0;
  if (status == kExitOk) step("InitOutputSpec", cb.AEIO_InitOutputSpec(&basic, spec, &interacted));
  if (status == kExitOk && !o.dialog.empty()) {
    std::string why;
    // Posted before the dialog is opened, since UserOptionsDialog returns only after the dialog
    // has closed. The references it captures stay valid because the script plays during that call.
    ui::test::Post(ui::test::Call([&] { ScriptDialog(o.dialog, &why); }));
    step("UserOptionsDialog", cb.AEIO_UserOptionsDialog(&basic, spec, nullptr, &interacted));
    // A refused setting is the user's to correct, so it replaces whatever status the cancelled
    // dialog left.
    if (!why.empty()) {
      Fail(why);
      status = kExitUsage;
    }
  }
  AEIO_Verbiage verbiage{};
  // GetOutputInfo is called under --quiet as well, so the module goes through the same calls; only
  // the printing is skipped.
  if (status == kExitOk && step("GetOutputInfo", cb.AEIO_GetOutputInfo(&basic, spec, &verbiage)) &&
      !o.quiet) {
    // What is written: frames, size, the rate of the file, the sound, the
    // file type and the format chosen.
    std::string format = verbiage.sub_type;
    while (!format.empty() && format.back() == '\n') format.pop_back();
    // Removes the 8 characters of the label, so that "Format: X" is shown as "X".
    if (format.rfind("Format: ", 0) == 0) format.erase(0, 8);
    std::string rate = FpsText(o.settings.rateNumerator, o.settings.rateDenominator) + " fps";
    for (const auto& [name, text] : o.dialog) {
      // A timebase set in the dialog is shown as typed in place of the render's rate; the last one
      // given wins.
      if (name == "timebase") rate = text;
    }
    const AeOutputSettings& s = o.settings;
    std::string writes = WhatItWrites(entryName);
    if (writes.empty()) writes = verbiage.type;
    // clang-format off
    std::printf("writing %lld frame%s of %dx%d at %s %s sound as %s (%s) through %s\n",
                static_cast<long long>(s.frames), s.frames == 1 ? "" : "s", s.width, s.height, rate.c_str(),
                s.soundChannels ? "with" : "without", writes.c_str(), format.c_str(),
                std::string(module->info.name, strnlen(module->info.name, sizeof module->info.name)).c_str());
    // clang-format on
    std::fflush(stdout);
  }
  if (status == kExitOk) {
    ProgressBar bar;
    // onFrame is a plain function pointer, so the lambda can't capture anything; what it needs
    // travels through data instead.
    struct Progress {
      ProgressBar* bar;
      int64_t frames;
    } progress{o.quiet ? nullptr : &bar, o.settings.frames};
    const AeRenderReport report = RenderAeOutput(
        host, *module, spec,
        [](int64_t frame, void* data) {
          auto* p = static_cast<Progress*>(data);
          // Frames count from 0, so frame 0 of 60 shows 1/60 and frame 59 shows the full bar.
          if (p->bar) p->bar->Update(float(frame + 1) / float(std::max<int64_t>(p->frames, 1)));
        },
        &progress);
    bar.Finish();
    std::vector<WrittenFile> written;
    // The files are put in place only in the second branch, after a render without failure; a
    // failed one never reaches Finish.
    if (report.result != A_Err_NONE) {
      Fail(report.failedCall + " failed with result " + std::to_string(report.result));
      status = kExitFailed;
    } else if (!stage.Finish(&written, &error)) {
      Fail(error);
      status = kExitFailed;
    } else if (!o.quiet) {
      for (const auto& line : WrittenLines(stage.Folder(), written))
        std::printf("%s\n", line.c_str());
    }
  }
  // Printed whatever the status, as they may explain a failure. The module knows only the stage's
  // path, so UserPaths goes over each text before the user sees it.
  for (const auto& [level, text] : host.Messages())
    Fail("the module says: " + stage.UserPaths(text));
  // Done after failures too, since the module may have made its options before a later step
  // failed. The handle is taken out of the output first: Problems excepts handles that an output
  // still holds, so one the module fails to free now shows up there.
  if (AEGP_MemHandle options = host.Options(spec)) {
    host.SetOptions(spec, nullptr);
    step("DisposeOutputOptions", cb.AEIO_DisposeOutputOptions(&basic, options));
  }
  // The hooks run before the checks below, so what a module frees only on quitting isn't counted
  // as left behind.
  step("a death hook", host.CallDeathHooks());
  for (const auto& problem : host.Problems()) {
    Fail("host check: " + problem);
    // Fails an otherwise good run, but keeps an earlier status such as kExitUsage.
    if (status == kExitOk) status = kExitFailed;
  }
  return status;
}

}  // namespace host
