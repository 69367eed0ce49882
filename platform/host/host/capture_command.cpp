#include "host/capture_command.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/command_args.h"
#include "host/loaded_module.h"
#include "host/output_stage.h"
#include "host/param_store.h"
#include "host/recorder_card.h"
#include "host/recorder_host.h"
#include "host/recorder_options.h"
#include "host/recorder_session.h"
#include "hostsdk/pr_recorder.h"

namespace fs = std::filesystem;

namespace host {
namespace {

constexpr const char* kDefaultFormat = "720x486 @ 29.97i";
constexpr int64_t kMaxFrames = 100000;

struct CaptureOptions {
  std::string module;
  std::string output;
  std::string name = "capture";
  std::string format = kDefaultFormat;
  std::string type;         // the sequence build's file type
  std::string videoFormat;  // the writer's video format
  std::string audioFormat;  // the writer's audio format
  int64_t frames = 30;
  bool audio = true;
  bool listOptions = false;
  bool overwrite = false;
  bool quiet = false;
};

std::string ModulePath(const std::string& module) {
  if (module == "mov") return DefaultModulePath("recorder", "RecorderQORMOV.so");
  if (module == "seq") return DefaultModulePath("recorder", "RecorderQORSeq.so");
  return module;
}

int ParseCaptureOptions(int argc, char** argv, CaptureOptions* o) {
  o->module = ModulePath("mov");
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string* out) { return TakeValue(argc, argv, &i, out); };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      CaptureHelp(stdout);
      std::exit(kExitOk);
    } else if (arg == "--module") {
      if (!value(&v)) return kExitUsage;
      o->module = ModulePath(v);
    } else if (arg == "--output") {
      if (!value(&o->output)) return kExitUsage;
    } else if (arg == "--name") {
      if (!value(&o->name)) return kExitUsage;
      if (o->name.empty() || o->name.find('/') != std::string::npos || o->name == "." ||
          o->name == ".." || !IsUtf8(o->name)) {
        Fail("--name takes a file name without folders, not '%s'", Escaped(o->name));
        return kExitUsage;
      }
    } else if (arg == "--frames") {
      if (!value(&v)) return kExitUsage;
      if (!ParseInt64(v, &o->frames) || o->frames < 1 || o->frames > kMaxFrames) {
        Fail("--frames takes a number of frames from 1 to 100000, not '%s'", v);
        return kExitUsage;
      }
    } else if (arg == "--format") {
      if (!value(&o->format)) return kExitUsage;
    } else if (arg == "--no-audio") {
      o->audio = false;
    } else if (arg == "--type") {
      if (!value(&o->type)) return kExitUsage;
    } else if (arg == "--video-format") {
      if (!value(&o->videoFormat)) return kExitUsage;
    } else if (arg == "--audio-format") {
      if (!value(&o->audioFormat)) return kExitUsage;
    } else if (arg == "--list-options") {
      o->listOptions = true;
    } else if (arg == "--overwrite") {
      o->overwrite = true;
    } else if (arg == "--quiet" || arg == "-q") {
      o->quiet = true;
    } else {
      Fail("unknown option '%s' (see qor-host capture --help)", arg);
      return kExitUsage;
    }
  }
  uint32_t status;
  int16_t timeBase;
  if (!InputStatusForFormat(o->format, &status, &timeBase)) {
    Fail(
        "the software card's input cannot carry '%s' (formats such as \"720x486 @ 29.97i\", "
        "\"1920x1080 @ 25.00i\", \"1280x720 @ 59.94p\")",
        o->format);
    return kExitUsage;
  }
  if (!o->listOptions && o->output.empty()) {
    Fail("%s", "--output names no folder");
    return kExitUsage;
  }
  if (!o->output.empty() && !IsUtf8(o->output)) {
    Fail("--output is not UTF-8: '%s'", Escaped(o->output));
    return kExitUsage;
  }
  return kExitOk;
}

class CaptureRunner {
 public:
  explicit CaptureRunner(const CaptureOptions& o) : options_(o) {}
  // The recorder lets go of the card before the card goes.
  ~CaptureRunner() { session_.reset(); }
  int Run();

 private:
  bool PickOptions();
  void ListOptions() const;
  int Capture();

  const CaptureOptions& options_;
  RecorderCard card_;
  LoadedModule module_;
  RecorderHost host_;
  std::unique_ptr<RecorderSession> session_;
  std::shared_ptr<RecorderOptionsScript> script_;
};

int CaptureRunner::Run() {
  std::string error;
  if (!module_.Load(options_.module, &error)) {
    Fail("%s", error);
    return kExitFailed;
  }
  auto entry = reinterpret_cast<RecEntryFunc>(module_.Symbol(kRecEntryName));
  if (!entry) {
    Fail("%s exports no recorder entry", options_.module);
    return kExitFailed;
  }

  if (!card_.Install(options_.format, &error)) {
    Fail("%s", error);
    return kExitFailed;
  }

  session_ = std::make_unique<RecorderSession>(host_, entry);
  RecorderFacts facts;
  if (const int32_t r = session_->Startup(&facts); r != rmNoErr) {
    Fail("the recorder refused to start: %s", RecorderResultName(r));
    return kExitFailed;
  }
  if (const int32_t r = session_->Open(); r != rmNoErr) {
    Fail("the recorder did not open (no card it can use?): %s", RecorderResultName(r));
    return kExitFailed;
  }
  if (const int32_t r = session_->SetActive(true); r != rmNoErr) {
    Fail("the recorder did not activate: %s", RecorderResultName(r));
    return kExitFailed;
  }
  if (!PickOptions()) return options_.listOptions ? kExitOk : kExitUsage;
  if (!options_.quiet)
    std::printf("%s: capturing %lld frames of %s\n", facts.name.c_str(),
                static_cast<long long>(options_.frames), options_.format.c_str());
  const int result = Capture();
  session_->SetActive(false);
  session_->Close();
  session_->Shutdown();
  // The project's settings blob goes with the session: it is no leak.
  session_.reset();
  for (const std::string& problem : host_.Problems())
    Fail("warning: the recorder left this behind: %s", problem);
  return result;
}

bool CaptureRunner::PickOptions() {
  script_ = std::make_shared<RecorderOptionsScript>();
  script_->ok = !options_.listOptions;
  script_->choices.push_back({kRecorderPrimaryFormatTag, options_.format});
  if (!options_.type.empty()) script_->choices.push_back({kRecorderSequenceTypeTag, options_.type});
  if (!options_.videoFormat.empty())
    script_->choices.push_back({kRecorderVideoFormatTag, options_.videoFormat});
  if (!options_.audioFormat.empty())
    script_->choices.push_back({kRecorderAudioFormatTag, options_.audioFormat});
  if (options_.listOptions) script_->choices.clear();
  PostRecorderOptionsScript(script_);
  const int32_t r = session_->ShowOptions();
  if (r != rmNoErr) {
    Fail("the recorder's settings dialog failed: %s", RecorderResultName(r));
    return false;
  }
  if (!script_->failure.empty()) {
    Fail("%s", script_->failure);
    return false;
  }
  if (options_.listOptions) {
    ListOptions();
    return false;
  }
  return true;
}

void CaptureRunner::ListOptions() const {
  const std::pair<int, const char*> lists[] = {
      {kRecorderPrimaryFormatTag, "--format"},
      {kRecorderSequenceTypeTag, "--type"},
      {kRecorderVideoFormatTag, "--video-format"},
      {kRecorderAudioFormatTag, "--audio-format"},
  };
  for (const auto& [tag, option] : lists) {
    auto it = script_->lists.find(tag);
    if (it == script_->lists.end()) continue;
    std::printf("%s:\n", option);
    const int selected = script_->selected.count(tag) ? script_->selected.at(tag) : -1;
    for (size_t i = 0; i < it->second.size(); ++i)
      std::printf("  %s %s\n", int(i) == selected ? "*" : " ", it->second[i].c_str());
  }
}

int CaptureRunner::Capture() {
  OutputStage stage;
  std::string error;
  const fs::path output = fs::path(options_.output) / options_.name;
  if (!stage.Begin(output, options_.overwrite, &error)) {
    Fail("%s", error);
    return kExitFailed;
  }
  card_.StartSignal(options_.audio);
  const std::string folder = stage.WritePath().parent_path().string();
  host_.SetCaptureFolders(folder, folder);

  recCapParmsRec8 parms =
      host_.CaptureParms(Utf16FromUtf8(stage.WritePath().string()), true, options_.audio,
                         int32_t(options_.frames), card_.TimeBase());

  // The card's clock runs as a live input's does, from before the start:
  // it moves a frame on whenever the capture has taken what the ring holds,
  // so no frame is missed however fast the machine. Prerolling, the host
  // waits for the input to reach the capture, so the recorder can tell the
  // time code of the first frame as it starts. The real-time limit only
  // ends a capture that stopped taking frames.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60) +
                        std::chrono::milliseconds(500) * options_.frames;
  host_.SetPrerollWait([&] { card_.WaitForFirstTake(deadline); });
  card_.StartClock(deadline);
  const CaptureRun run = session_->Capture(parms, INT64_MAX, [&] { return card_.Tick(deadline); });
  card_.StopClock();
  host_.SetPrerollWait(nullptr);

  const std::vector<RecorderStatus> statuses = host_.Statuses();
  const int32_t frames = statuses.empty() ? 0 : statuses.back().frames;
  auto failed = [&](const char* what, int32_t result) {
    std::string why = std::string(what) + ": " + RecorderResultName(result);
    for (const std::string& text : host_.ErrorTexts()) why += "\n  " + stage.UserPaths(text);
    Fail("%s", why);
    return kExitFailed;
  };
  if (run.prepare != rmNoErr)
    return failed("the recorder could not prepare the capture", run.prepare);
  if (run.start != rmNoErr) return failed("the capture did not start", run.start);
  if (!run.ended) {
    Fail("%s", "the capture stopped taking frames; it was stopped after " + std::to_string(frames) +
                   " frames");
    return kExitFailed;
  }
  if (run.service != rmStatusCaptureDone) return failed("the capture ended early", run.service);

  std::vector<WrittenFile> written;
  if (!stage.Finish(&written, &error)) {
    Fail("%s", error);
    return kExitFailed;
  }
  if (!options_.quiet) {
    std::printf("Captured %d frames (%u dropped) into %s:\n", frames, card_.Dropped(),
                stage.Folder().string().c_str());
    for (const WrittenFile& f : written)
      std::printf("  %-32s %s\n", f.name.c_str(), SizeText(f.size).c_str());
    const std::string timecode(run.startRecord.timecode,
                               strnlen(run.startRecord.timecode, sizeof run.startRecord.timecode));
    std::printf("Time code of the first frame: %s\n",
                timecode.empty() ? "not reported by the recorder" : timecode.c_str());
  }
  return kExitOk;
}

}  // namespace

void CaptureHelp(FILE* out) {
  std::fprintf(out,
               "Usage: qor-host capture --output DIR [options]\n"
               "\n"
               "Captures from a software card through a recorder plug-in. The card's\n"
               "input carries a test signal: a picture that says which frame it is,\n"
               "time code from 01:00:00:00 and one tone per audio channel (1 kHz,\n"
               "2 kHz, ...).\n"
               "\n"
               "  --module mov|seq|PATH  the recorder: the movie build (RecorderQORMOV,\n"
               "                     default), the sequence build (RecorderQORSeq) of this\n"
               "                     build tree, or a module's path\n"
               "  --output DIR       the folder the clip's files go to (made when missing)\n"
               "  --name NAME        the clip's name (default: capture)\n"
               "  --frames N         frames to capture, 1 to 100000 (default 30)\n"
               "  --format FORMAT    the input's video format as the recorder names it\n"
               "                     (default \"720x486 @ 29.97i\"; \"1920x1080 @ 29.97i\",\n"
               "                     \"1280x720 @ 59.94p\", \"1920x1080 @ 23.976sF\", ...)\n"
               "  --no-audio         the input carries no sound; the picture only is\n"
               "                     captured\n"
               "  --type TYPE        the sequence build's file type (DPX, TIFF, ...)\n"
               "  --video-format F   the writer's video format, as the recorder lists it\n"
               "  --audio-format F   the writer's audio format, as the recorder lists it\n"
               "  --list-options     list the recorder's formats and file types and stop\n"
               "  --overwrite        replace files of the clip's names in DIR; without it\n"
               "                     a capture that would replace one is refused\n"
               "  --quiet            print nothing but errors\n"
               "\n"
               "Choices are made in the recorder's settings dialog, by an entry's text or\n"
               "a part of it that only that entry holds.\n"
               "The files appear once the capture has succeeded; a failed capture\n"
               "leaves the folder as it was.\n"
               "Exit status: 0 captured, 1 the recorder or the capture failed, 2 bad usage.\n");
}

int RunCapture(int argc, char** argv) {
  CaptureOptions options;
  if (const int r = ParseCaptureOptions(argc, argv, &options); r != kExitOk) return r;
  CaptureRunner runner(options);
  return runner.Run();
}

}  // namespace host
