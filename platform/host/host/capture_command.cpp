#include "host/capture_command.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cardsim/cardsim_hooks.h"
#include "host/command_args.h"
#include "host/loaded_module.h"
#include "host/output_stage.h"
#include "host/param_store.h"
#include "host/recorder_host.h"
#include "host/recorder_options.h"
#include "host/recorder_session.h"
#include "hostsdk/pr_recorder.h"

namespace fs = std::filesystem;

namespace host {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr const char* kDefaultFormat = "720x486 @ 29.97i";
constexpr int64_t kMaxFrames = 100000;
// The card's input status register, and its audio control register: the
// channels the card takes (bit 20: 16, else bit 16: 8, else 6) and whether
// the input carries embedded sound (bit 22).
constexpr uint32_t kInputStatusRegister = 22;
constexpr uint32_t kAudioControlRegister = 24;
constexpr uint32_t kEmbeddedAudioPresent = 1u << 22;
// The Carousel channel a capture fills.
constexpr uint32_t kCaptureChannel = 2;

void Fail(const char* format, const std::string& text) {
  std::fprintf(stderr, "qor-host: ");
  std::fprintf(stderr, format, text.c_str());
  std::fprintf(stderr, "\n");
}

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
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        Fail("%s needs a value", arg);
        return false;
      }
      *out = argv[++i];
      return true;
    };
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

// The frames the card's test signal starts counting at: 01:00:00:00 at 30.
constexpr uint32_t kStartTimecodeFrame = 3600 * 30;

class CaptureRunner {
 public:
  explicit CaptureRunner(const CaptureOptions& o) : options_(o) {}
  // The recorder lets go of the card before the card goes.
  ~CaptureRunner() {
    session_.reset();
    cardsim::Reset();
  }
  int Run();

 private:
  bool PickOptions();
  void ListOptions() const;
  int Capture();
  uint32_t DroppedByCard() const;

  const CaptureOptions& options_;
  LoadedModule module_;
  RecorderHost host_;
  std::unique_ptr<RecorderSession> session_;
  std::shared_ptr<RecorderOptionsScript> script_;
  int board_ = -1;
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

  // The card and the signal on its first input.
  cardsim::Reset();
  cardsim::SetClockMode(cardsim::ClockMode::kManual);
  // The default board's memory as it is laid out for its largest pictures
  // (1920x1080, 10-bit): 32 frame buffers of 8 MiB.
  cardsim::BoardSpec spec;
  spec.frameCount = 32;
  board_ = cardsim::AddBoard(spec);
  uint32_t status = 0;
  int16_t timeBase = 30;
  InputStatusForFormat(options_.format, &status, &timeBase);
  cardsim::SetRegister(board_, kInputStatusRegister, status);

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

uint32_t CaptureRunner::DroppedByCard() const {
  uint32_t dropped = 0;
  for (uint32_t channel = 0; channel < 4; ++channel) {
    const cardsim::CarouselChannelView ring = cardsim::GetCarouselChannel(board_, channel);
    if (ring.initialised && ring.capture) dropped += ring.dropped;
  }
  return dropped;
}

int CaptureRunner::Capture() {
  OutputStage stage;
  std::string error;
  const fs::path output = fs::path(options_.output) / options_.name;
  if (!stage.Begin(output, options_.overwrite, &error)) {
    Fail("%s", error);
    return kExitFailed;
  }
  // The signal's sound has as many channels as the card was set to take.
  const uint32_t audioControl = cardsim::GetRegister(board_, kAudioControlRegister);
  cardsim::InputSignal signal;
  signal.audioChannels = audioControl & (1u << 20) ? 16 : audioControl & (1u << 16) ? 8 : 6;
  signal.startTimecodeFrame = kStartTimecodeFrame;
  cardsim::SetInputSignal(board_, signal);
  cardsim::SetRegister(board_, kAudioControlRegister,
                       options_.audio ? audioControl | kEmbeddedAudioPresent
                                      : audioControl & ~kEmbeddedAudioPresent);

  const std::string folder = stage.WritePath().parent_path().string();
  host_.SetCaptureFolders(folder, folder);

  uint32_t status = 0;
  int16_t timeBase = 30;
  InputStatusForFormat(options_.format, &status, &timeBase);
  recCapParmsRec8 parms = host_.CaptureParms(Utf16FromUtf8(stage.WritePath().string()), true,
                                             options_.audio, int32_t(options_.frames), timeBase);

  // The card's clock moves a frame on whenever the capture has taken what
  // the ring holds, so no frame is missed however fast the machine. The
  // real-time limit only ends a capture that stopped taking frames.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60) +
                        std::chrono::milliseconds(500) * options_.frames;
  const CaptureRun run = session_->Capture(parms, INT64_MAX, [&] {
    while (cardsim::GetCarouselChannel(board_, kCaptureChannel).level > 1) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    cardsim::StepFrames(board_, 1);
    return true;
  });
  cardsim::SetClockMode(cardsim::ClockMode::kManual);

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
    std::printf("Captured %d frames (%u dropped) into %s:\n", frames, DroppedByCard(),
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

bool InputStatusForFormat(std::string_view name, uint32_t* status, int16_t* timeBase) {
  int width = 0, height = 0;
  double rate = 0;
  char scan[4] = {};
  std::string text(name);
  // "(Wide)" pictures are the same signal.
  if (size_t wide = text.find(" (Wide)"); wide != std::string::npos) text.erase(wide, 7);
  int used = 0;
  if (std::sscanf(text.c_str(), "%dx%d @ %lf%3[ipsF]%n", &width, &height, &rate, scan, &used) !=
          4 ||
      used != int(text.size()))
    return false;
  const std::string kind = scan;
  if (kind != "i" && kind != "p" && kind != "sF") return false;
  // The rate code of the card's status word, by frame rate.
  auto is = [&](double r) { return std::fabs(rate - r) < 0.005; };
  unsigned geometry = 0, code = 0;
  bool progressive = false;
  if (width == 720 && (height == 486 || height == 480) && kind == "i") {
    geometry = 1;
    code = is(29.97) ? 4 : 0;
  } else if (width == 720 && height == 576 && kind == "i") {
    geometry = 2;
    code = is(25) ? 5 : 0;
  } else if (width == 1280 && height == 720 && kind == "p") {
    // The slower 720 rates travel in the 60, 59.94 and 50 signals.
    geometry = 3;
    code = is(60) || is(30) || is(24)             ? 1
           : is(59.94) || is(29.97) || is(23.976) ? 2
           : is(50) || is(25)                     ? 8
                                                  : 0;
  } else if (width == 1920 && height == 1080) {
    geometry = 4;
    progressive = kind == "p";
    code = is(30) ? 3 : is(29.97) ? 4 : is(25) ? 5 : is(24) ? 6 : is(23.976) ? 7 : 0;
    if (kind == "i" && code > 5) code = 0;
  }
  if (geometry == 0 || code == 0) return false;
  *status = (code & 7) | (geometry & 7) << 4 | (progressive ? 1u : 0u) << 7 | (code >> 3) << 28;
  *timeBase = int16_t(std::floor(rate + 0.01));
  return true;
}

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
