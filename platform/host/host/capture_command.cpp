#include "host/capture_command.h"

#include <algorithm>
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
#include "host/numbered_name.h"
#include "host/output_stage.h"
#include "host/param_store.h"
#include "host/recorder_card.h"
#include "host/recorder_host.h"
#include "host/recorder_options.h"
#include "host/recorder_session.h"
#include "hostsdk/pr_recorder.h"
#include "media/pn_media_registry.h"
#include "media/pn_media_wav.h"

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
  std::string type;           // the sequence build's file type
  std::string videoFormat;    // the writer's video format
  std::string audioFormat;    // the writer's audio format
  std::string audioTracks;    // the number of the writer's audio tracks
  std::string timecodeInput;  // where the time code comes from
  int64_t frames = 30;
  bool audio = true;
  bool listOptions = false;
  bool overwrite = false;
  bool stepped = false;
  bool quiet = false;
};

std::string ModulePath(const std::string& module) {
  if (module == "mov") return DefaultModulePath("recorder", "RecorderQORMOV.so");
  if (module == "seq") return DefaultModulePath("recorder", "RecorderQORSeq.so");
  return module;
}

// Why the 2048-wide formats cannot be captured here.
constexpr char kNo2K[] =
    "the software card's input and frame buffers model pictures up to 1920x1080, not the "
    "card's 2K frame layout";

// Why the software card's input cannot carry a format, in words.
std::string CannotCarry(const std::string& format) {
  if (format.rfind("2048x", 0) == 0) {
    return "the software card's input cannot carry '" + format + "': " + kNo2K +
           " (formats such as \"720x486 @ 29.97i\", \"1920x1080 @ 25.00i\", "
           "\"1280x720 @ 59.94p\")";
  }
  return "the software card's input cannot carry '" + format +
         "' (formats such as \"720x486 @ 29.97i\", \"1920x1080 @ 25.00i\", "
         "\"1280x720 @ 59.94p\")";
}

// The movie the movie build writes: the clip's name with the extension of
// the one-file format it captures in.
std::string MovieName(const std::string& name) {
  for (const PnMediaFormat& f : PnMediaFormats()) {
    if (f.captureFileType >= 0 && !f.sequence) return name + "." + f.Extension();
  }
  return name;
}

// The sound beside the pictures (its first track).
std::string SoundName(const std::string& name) { return PnMediaWAV::TrackFileName(name, 0); }

// Whether a file is one of the clip's numbered frames, of any image
// sequence the recorders write.
bool IsFrameOf(const std::string& clip, const std::string& file) {
  const NumberedName n = SplitNumbered(file);
  if (n.prefix != clip + "_" || n.digits.size() != 6 || n.extension.size() < 2) return false;
  const PnMediaFormat* f = PnMediaFormatByExtension(n.extension.c_str() + 1);
  return f && f->sequence && f->captureFileType >= 0;
}

// Whether the recorder's capture parameters hold the clip's path where the
// capture writes it whole: they hold kRecFilePathChars UTF-16 characters
// with the terminating zero, and a path cut short would name another file.
bool ClipPathFits(const OutputStage& stage, std::string* error) {
  const size_t chars = Utf16FromUtf8(stage.WritePath().string()).size();
  if (chars < size_t(kRecFilePathChars)) return true;
  const std::string most = std::to_string(kRecFilePathChars - 1);
  *error = "the clip's path is too long for the recorder: its capture parameters hold paths of";
  *error += " up to " + most + " characters, and the clip's path takes " + std::to_string(chars) +
            " where the capture writes it in " + stage.Folder().string() +
            " (a shorter --name or --output)";
  return false;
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
    } else if (arg == "--audio-tracks") {
      if (!value(&o->audioTracks)) return kExitUsage;
    } else if (arg == "--timecode-input") {
      if (!value(&o->timecodeInput)) return kExitUsage;
    } else if (arg == "--list-options") {
      o->listOptions = true;
    } else if (arg == "--overwrite") {
      o->overwrite = true;
    } else if (arg == "--stepped") {
      o->stepped = true;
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
    Fail("%s", CannotCarry(o->format));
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
  // The writer's choices in words ("DPX Sequence, 10-bit ..., with 48kHz
  // 32-bit PCM Stereo").
  std::string Chosen() const;
  int Capture(OutputStage& stage);
  // What the capture wrote, checked: the clip's movie, or its frames and
  // sound; false with the reason when it is not what was reported.
  bool CheckWritten(const std::vector<WrittenFile>& written, int32_t frames,
                    std::string* error) const;
  // The names of the clip's take in the output's folder: what this capture
  // writes (the movie, or the frames of the chosen type with the first
  // frame's side-car, the clip's side-car and a WAV per track), and the
  // clip's own names whichever build wrote them (its movie, side-car and
  // first track). It replaces the older takes of the clip as they declare
  // themselves.
  TakeNames ClipTake() const;

  const CaptureOptions& options_;
  RecorderCard card_;
  LoadedModule module_;
  RecorderHost host_;
  std::unique_ptr<RecorderSession> session_;
  std::shared_ptr<RecorderOptionsScript> script_;
  bool movieBuild_ = true;
};

// The entry a pop-up shows selected once the dialog closed ("" for none).
std::string Selected(const RecorderOptionsScript& script, int tag) {
  auto list = script.finalLists.find(tag);
  auto at = script.finalSelected.find(tag);
  if (list == script.finalLists.end() || at == script.finalSelected.end() || at->second < 0 ||
      size_t(at->second) >= list->second.size())
    return "";
  return list->second[size_t(at->second)];
}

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
  // The movie build announces the file type of the one-file format it writes.
  const PnMediaFormat* announced = PnMediaFormatByFileType(facts.fileType);
  movieBuild_ = announced && !announced->sequence;
  if (movieBuild_ && !options_.type.empty()) {
    Fail("--type chooses the file type of the sequence build (--module seq); %s writes "
         "QuickTime movies only",
         facts.name);
    return kExitUsage;
  }
  if (movieBuild_ && options_.name.find('?') != std::string::npos) {
    Fail(
        "--name cannot hold '?' for %s: it drops question marks from the clip's path, where "
        "they stand for characters a host could not pass on",
        facts.name);
    return kExitUsage;
  }
  if (!PickOptions()) return options_.listOptions ? kExitOk : kExitUsage;
  // Every file of the clip's name is checked before the capture begins.
  OutputStage stage;
  const fs::path output = fs::path(options_.output) / options_.name;
  if (!stage.Begin(output, options_.overwrite, &error, ClipTake()) ||
      !ClipPathFits(stage, &error)) {
    Fail("%s", error);
    return kExitFailed;
  }
  if (!options_.quiet)
    std::printf("%s: capturing %lld frames of %s as %s\n", facts.name.c_str(),
                static_cast<long long>(options_.frames), options_.format.c_str(),
                Chosen().c_str());
  const int result = Capture(stage);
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
  if (!options_.audioTracks.empty())
    script_->choices.push_back({kRecorderAudioTracksTag, options_.audioTracks});
  if (!options_.timecodeInput.empty())
    script_->choices.push_back({kRecorderTimeCodeInputTag, options_.timecodeInput});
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

// The recorder's lists as they stand with the choices given (the list
// options choose before they list), the chosen entries marked; formats the
// software card's input cannot carry are marked with why.
void CaptureRunner::ListOptions() const {
  const std::pair<int, const char*> lists[] = {
      {kRecorderPrimaryFormatTag, "--format"},
      {kRecorderSequenceTypeTag, "--type"},
      {kRecorderVideoFormatTag, "--video-format"},
      {kRecorderAudioFormatTag, "--audio-format"},
      {kRecorderAudioTracksTag, "--audio-tracks"},
      {kRecorderTimeCodeInputTag, "--timecode-input"},
  };
  for (const auto& [tag, option] : lists) {
    auto it = script_->finalLists.find(tag);
    if (it == script_->finalLists.end()) continue;
    std::printf("%s:\n", option);
    const int selected = script_->finalSelected.count(tag) ? script_->finalSelected.at(tag) : -1;
    for (size_t i = 0; i < it->second.size(); ++i) {
      const std::string& entry = it->second[i];
      uint32_t status;
      int16_t timeBase;
      const bool carried =
          tag != kRecorderPrimaryFormatTag || InputStatusForFormat(entry, &status, &timeBase);
      std::printf("  %s %s%s\n", int(i) == selected ? "*" : " ", entry.c_str(),
                  (carried ? std::string()
                  : entry.rfind("2048x", 0) == 0
                      ? "  (cannot be captured here: " + std::string(kNo2K) + ")"
                      : std::string("  (the software card's input cannot carry it)"))
                      .c_str());
    }
  }
}

std::string CaptureRunner::Chosen() const {
  std::string text = movieBuild_ ? "QuickTime Movie" : Selected(*script_, kRecorderSequenceTypeTag);
  const std::string video = Selected(*script_, kRecorderVideoFormatTag);
  if (!video.empty()) text += ", " + video;
  const std::string audio = Selected(*script_, kRecorderAudioFormatTag);
  if (options_.audio && !audio.empty()) {
    const std::string tracks = Selected(*script_, kRecorderAudioTracksTag);
    text += ", with " + audio;
    if (!tracks.empty() && tracks != "1") text += " in " + tracks + " tracks";
  }
  const std::string timecode = Selected(*script_, kRecorderTimeCodeInputTag);
  if (!timecode.empty()) text += ", time code from " + timecode;
  return text;
}

int CaptureRunner::Capture(OutputStage& stage) {
  std::string error;
  card_.StartSignal(options_.audio);
  const std::string folder = stage.WritePath().parent_path().string();
  host_.SetCaptureFolders(folder, folder);

  recCapParmsRec8 parms =
      host_.CaptureParms(Utf16FromUtf8(stage.WritePath().string()), true, options_.audio,
                         int32_t(options_.frames), card_.TimeBase());

  // The card's input runs from before the start, at its format's rate as a
  // real card's does (a recorder that falls behind drops frames), or with
  // --stepped a frame on whenever the capture has taken what the ring
  // holds, so no frame is missed however slow the machine. Prerolling, the
  // host waits for the input to reach the capture, so the recorder can tell
  // the time code of the first frame as it starts. The real-time limit only
  // ends a capture that stopped taking frames.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60) +
                        std::chrono::milliseconds(500) * options_.frames;
  host_.SetPrerollWait([&] { card_.WaitForFirstTake(deadline); });
  card_.StartClock(deadline, options_.stepped ? InputClock::kStepped : InputClock::kLive);
  const CaptureRun run = session_->Capture(parms, INT64_MAX, [&] { return card_.Tick(deadline); });
  card_.StopClock();
  host_.SetPrerollWait(nullptr);

  const std::vector<RecorderStatus> statuses = host_.Statuses();
  const int32_t frames = statuses.empty() ? 0 : statuses.back().frames;
  std::string words;
  for (const std::string& text : host_.ErrorTexts()) words += "\n  " + stage.UserPaths(text);
  auto failed = [&](const char* what, int32_t result) {
    Fail("%s", std::string(what) + ": " + RecorderResultName(result) + words);
    return kExitFailed;
  };
  if (run.prepare != rmNoErr)
    return failed("the recorder could not prepare the capture", run.prepare);
  if (run.start != rmNoErr) return failed("the capture did not start", run.start);
  // A full disk ends the capture with what it took: the clip is kept.
  const bool diskFull = run.service == rmDiskFullError;
  if (!run.ended) {
    Fail("%s", "the capture stopped taking frames; it was stopped after " + std::to_string(frames) +
                   " frames" + words);
    return kExitFailed;
  }
  if (run.service != rmStatusCaptureDone && !diskFull)
    return failed("the capture ended early", run.service);

  // What the capture wrote is checked before it takes the place of any
  // older take: a take that is not what the recorder reported, or nothing
  // at all, leaves the folder as it was, and the recorder's words say why.
  if (!CheckWritten(stage.Staged(), frames, &error)) {
    if (diskFull && frames == 0)
      error = "the disk is full: the capture kept nothing, and " + stage.Folder().string() +
              " is as it was";
    Fail("%s", error + words);
    return kExitFailed;
  }
  std::vector<WrittenFile> written;
  if (!stage.Finish(&written, &error)) {
    Fail("%s", error);
    return kExitFailed;
  }
  if (diskFull) Fail("%s", "the disk is full: the capture ended early" + words);
  if (!options_.quiet || diskFull) {
    std::printf("Captured %d %sframes (%u dropped) into %s:\n", frames,
                diskFull ? ("of " + std::to_string(options_.frames) + " ").c_str() : "",
                card_.Dropped(frames), stage.Folder().string().c_str());
    for (const std::string& line : WrittenLines(stage.Folder(), written))
      std::printf("  %s\n", line.c_str());
    const std::string timecode(run.startRecord.timecode,
                               strnlen(run.startRecord.timecode, sizeof run.startRecord.timecode));
    std::printf("Time code of the first frame: %s\n",
                timecode.empty() ? "not reported by the recorder" : timecode.c_str());
  }
  return diskFull ? kExitFailed : kExitOk;
}

TakeNames CaptureRunner::ClipTake() const {
  const std::string& name = options_.name;
  TakeNames take;
  take.clip = name;
  take.clipFiles = {MovieName(name), name + ".qor", SoundName(name)};
  if (movieBuild_) {
    take.files = {MovieName(name)};
    take.first = take.files[0];
    return take;
  }
  const std::string typeName = Selected(*script_, kRecorderSequenceTypeTag);
  for (const PnMediaFormat& f : PnMediaFormats()) {
    if (!f.sequence || f.captureFileType < 0 || typeName != f.name) continue;
    // At 23.976 and 24 the recorder takes a frame more than asked for.
    const int16_t base = card_.TimeBase();
    const int64_t frames = options_.frames + (base == 23 || base == 24 ? 1 : 0);
    take.runs.push_back({name + "_", 6, std::string(".") + f.Extension(), 0, frames});
    take.first = take.runs[0].Name(0);
    take.files.push_back(name + "_000000.qor");
  }
  take.files.push_back(name + ".qor");
  if (options_.audio) {
    const int tracks = std::clamp(std::atoi(Selected(*script_, kRecorderAudioTracksTag).c_str()), 1,
                                  int(PnMediaWAV::kMaxTracks));
    for (int t = 0; t < tracks; ++t) take.files.push_back(PnMediaWAV::TrackFileName(name, t));
  }
  return take;
}

bool CaptureRunner::CheckWritten(const std::vector<WrittenFile>& written, int32_t frames,
                                 std::string* error) const {
  const std::string& name = options_.name;
  const std::string where = " in " + (fs::path(options_.output)).string();
  if (frames <= 0) {
    *error = "the recorder kept no frame" + where;
    return false;
  }
  auto has = [&](const std::string& file) {
    return std::any_of(written.begin(), written.end(),
                       [&](const WrittenFile& f) { return f.name == file && f.size > 0; });
  };
  if (movieBuild_) {
    if (has(MovieName(name))) return true;
    *error = "the recorder reported " + std::to_string(frames) + " frames captured but wrote no " +
             MovieName(name) + where;
    return false;
  }
  const auto count = std::count_if(written.begin(), written.end(), [&](const WrittenFile& f) {
    return IsFrameOf(name, f.name) && f.size > 0;
  });
  if (count != frames) {
    *error = "the recorder reported " + std::to_string(frames) + " frames captured but wrote " +
             std::to_string(count) + " frame files" + where;
    return false;
  }
  if (options_.audio && !has(SoundName(name))) {
    *error = "the recorder wrote no sound (" + SoundName(name) + ")" + where;
    return false;
  }
  return true;
}

}  // namespace

void CaptureHelp(FILE* out) {
  std::fprintf(out,
               "Usage: qor-host capture --output DIR [options]\n"
               "\n"
               "Captures from a software card through a recorder plug-in. The card's\n"
               "input carries a test signal: a picture that says which frame it is,\n"
               "time code from 01:00:00:00 (drop-frame, 01;00;00;00, at 29.97 and\n"
               "59.94) and one tone per audio channel (1 kHz, 2 kHz, ...). The input\n"
               "arrives at its format's rate, as a real card's does: frames the\n"
               "recorder does not take in time are dropped, and the report says how\n"
               "many.\n"
               "\n"
               "  --module mov|seq|PATH  the recorder: the movie build (RecorderQORMOV,\n"
               "                     default), the sequence build (RecorderQORSeq) of this\n"
               "                     build tree, or a module's path\n"
               "  --output DIR       the folder the clip's files go to (made when missing)\n"
               "  --name NAME        the clip's name (default: capture)\n"
               "  --frames N         frames to capture, 1 to 100000 (default 30); at\n"
               "                     23.976 and 24 frames a second the clip holds one\n"
               "                     more: the recorder adds a frame to the duration a\n"
               "                     host of a 24-frame time base asks for\n"
               "  --format FORMAT    the input's video format as the recorder names it\n"
               "                     (default \"720x486 @ 29.97i\"; \"1920x1080 @ 29.97i\",\n"
               "                     \"1280x720 @ 59.94p\", \"1920x1080 @ 23.976sF\", ...)\n"
               "  --no-audio         the input carries no sound; the picture only is\n"
               "                     captured\n"
               "  --type TYPE        the sequence build's file type (DPX, TIFF, ...)\n"
               "  --video-format F   the writer's video format, as the recorder lists it\n"
               "  --audio-format F   the writer's audio format, as the recorder lists it\n"
               "                     (each file type keeps its own choices)\n"
               "  --audio-tracks N   the number of the writer's audio tracks\n"
               "  --timecode-input T where the time code comes from, as the recorder\n"
               "                     lists it (the input's own, or the deck's)\n"
               "  --list-options     list the recorder's choices as they stand with the\n"
               "                     options given (the chosen ones marked) and stop\n"
               "  --overwrite        replace the clip of that name in DIR whole (its\n"
               "                     movie, the frames its side-cars declare, its sound\n"
               "                     and side-cars); other files stay, whatever their\n"
               "                     names; without it a capture whose clip exists is\n"
               "                     refused before it begins, naming what it would replace\n"
               "  --stepped          move the card's clock a frame on only once the\n"
               "                     recorder has taken what the card's ring holds: every\n"
               "                     frame is captured however slow the machine, at\n"
               "                     whatever rate it manages\n"
               "  --quiet            print nothing but errors\n"
               "\n"
               "Choices are made in the recorder's settings dialog, by an entry's text or\n"
               "a part of it that only that entry holds.\n"
               "The files appear once the capture has succeeded; a failed capture\n"
               "leaves the folder as it was. A capture that fills the disk keeps the\n"
               "frames it took, says so and exits with 1.\n"
               "Exit status: 0 captured, 1 the recorder or the capture failed, 2 bad usage.\n");
}

int RunCapture(int argc, char** argv) {
  CaptureOptions options;
  if (const int r = ParseCaptureOptions(argc, argv, &options); r != kExitOk) return r;
  CaptureRunner runner(options);
  return runner.Run();
}

}  // namespace host
