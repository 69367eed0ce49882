#include "host/play_command.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cardsim/cardsim_hooks.h"
#include "host/card_output.h"
#include "host/command_args.h"
#include "host/four_cc.h"
#include "host/loaded_module.h"
#include "host/player_host.h"
#include "hostsdk/pr_player.h"
#include "ui/test_hooks.h"
#include "ui/view.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace host {
namespace {

constexpr int32_t kPlayId = 1;
// The card's sound: eight 32-bit channels at 48 kHz.
constexpr int kCardChannels = 8;
constexpr int kCardSampleRate = 48000;
// The monitor view the host shows the player's picture in.
constexpr int kMonitorWidth = 480, kMonitorHeight = 270;
// Clip segments last this long unless told.
constexpr const char* kDefaultClipLength = "2s";

struct PlayOptions {
  std::string module;
  SequenceSpec sequence;
  std::string length = "10s";
  std::vector<std::string> clips;
  std::string clipLength = kDefaultClipLength;
  std::string dump;
  bool quiet = false;
};

// The host's subtype of a clip file, by its extension (the player's own
// formats); 0 for one the player does not read.
uint32_t ClipSubtype(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".mov") return TypeCode("2vuy");
  if (ext == ".dpx" || ext == ".cin") return TypeCode("10rb");
  if (ext == ".tif" || ext == ".tiff") return TypeCode("rgb ");
  if (ext == ".tga" || ext == ".bmp") return TypeCode("bgr ");
  if (ext == ".yuv") return TypeCode("2vuy");
  return 0;
}

int ParsePlayOptions(int argc, char** argv, PlayOptions* o) {
  o->module = DefaultModulePath("player", "PlayerQOR.so");
  o->sequence.fieldType = 1;
  o->sequence.audioChannels = 2;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string v;
    auto value = [&](std::string* out) { return TakeValue(argc, argv, &i, out); };
    if (arg == "--help" || arg == "-h") {
      PlayHelp(stdout);
      std::exit(kExitOk);
    } else if (arg == "--module") {
      if (!value(&o->module)) return kExitUsage;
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
    } else if (arg == "--fields") {
      if (!value(&v)) return kExitUsage;
      if (v == "progressive")
        o->sequence.fieldType = 0;
      else if (v == "upper")
        o->sequence.fieldType = 1;
      else if (v == "lower")
        o->sequence.fieldType = 2;
      else {
        Fail("--fields takes progressive, upper or lower, not '%s'", v);
        return kExitUsage;
      }
    } else if (arg == "--length") {
      if (!value(&o->length)) return kExitUsage;
    } else if (arg == "--clip") {
      if (!value(&v)) return kExitUsage;
      if (!IsUtf8(v)) {
        Fail("the clip path '%s' is not UTF-8", Escaped(v));
        return kExitUsage;
      }
      if (ClipSubtype(v) == 0) {
        Fail("the player reads no clip of the kind of '%s' (mov, dpx, cin, tif, tga, bmp, yuv)", v);
        return kExitUsage;
      }
      o->clips.push_back(v);
    } else if (arg == "--clip-length") {
      if (!value(&o->clipLength)) return kExitUsage;
    } else if (arg == "--dump") {
      if (!value(&o->dump)) return kExitUsage;
    } else if (arg == "--quiet") {
      o->quiet = true;
    } else {
      Fail("unknown option '%s' (see qor-host play --help)", arg);
      return kExitUsage;
    }
  }
  if (!ParseLength(o->length, o->sequence.rateNumerator, o->sequence.rateDenominator,
                   &o->sequence.frames)) {
    Fail("--length takes frames (60) or seconds (2s), not '%s'", o->length);
    return kExitUsage;
  }
  int64_t clipFrames = 0;
  if (!ParseLength(o->clipLength, o->sequence.rateNumerator, o->sequence.rateDenominator,
                   &clipFrames)) {
    Fail("--clip-length takes frames (60) or seconds (2s), not '%s'", o->clipLength);
    return kExitUsage;
  }
  return kExitOk;
}

// The play list: the named clips one after another from the start, each
// clipFrames long, and the host's own synthetic picture after them.
TimelineSequence BuildTimeline(const PlayOptions& o, int64_t clipFrames) {
  TimelineSequence sequence;
  const PrTime frame = o.sequence.TicksPerFrame();
  int64_t at = 0;
  int32_t clipId = 100;
  for (const std::string& path : o.clips) {
    if (at >= o.sequence.frames) break;
    const int64_t end = std::min(at + clipFrames, o.sequence.frames);
    MediaClip clip;
    clip.path = path;
    clip.clipID = clipId++;
    clip.width = o.sequence.width;
    clip.height = o.sequence.height;
    clip.subtype = ClipSubtype(path);
    clip.frameRate = frame;
    clip.fieldType = o.sequence.fieldType;
    TimelineSegment segment;
    segment.start = at * frame;
    segment.end = end * frame;
    segment.key = clip.clipID;
    segment.node = ClipNode(MediaNode(clip));
    sequence.segments.push_back(std::move(segment));
    at = end;
  }
  return sequence;
}

struct Shown {
  uint32_t offset;
};

class PlaySession {
 public:
  PlaySession(const PlayOptions& o, int64_t clipFrames)
      : options_(o),
        clipFrames_(clipFrames),
        host_(o.sequence),
        window_(ui::MakeRect(0, 0, kMonitorWidth, kMonitorHeight), ui::kWindowStyleTitled,
                ui::BackingStore::kBuffered, false) {
    view_ = window_.ContentView()->AddSubview(
        std::make_unique<ui::View>(ui::MakeRect(0, 0, kMonitorWidth, kMonitorHeight)));
  }

  int Run();

 private:
  int32_t Call(int32_t selector, void* param) {
    return entry_(selector, host_.StdParms(), player_, param);
  }
  // One output vertical of the card; records what went out.
  void Step();
  std::string DumpPath(size_t index, const char* extension) const;
  bool DumpFrame(uint32_t slot, size_t index);
  bool ConvertDumpedFrames();
  void Report();
  bool Finish(bool ok);

  const PlayOptions& options_;
  int64_t clipFrames_;
  PlayerHost host_;
  ui::Window window_;
  ui::View* view_ = nullptr;
  LoadedModule module_;
  PlayModuleEntryFunc entry_ = nullptr;
  void* player_ = nullptr;
  int board_ = -1;
  uint32_t processed_ = 0;
  uint32_t cardDropped_ = 0;
  std::vector<Shown> shown_;
  std::vector<uint8_t> sound_;
  bool dumpFailed_ = false;
};

void PlaySession::Step() {
  cardsim::StepFrames(board_, 1);
  const cardsim::CarouselChannelView ring = cardsim::GetCarouselChannel(board_, 0);
  cardDropped_ = ring.dropped;
  if (!ring.initialised || ring.processed == processed_) return;
  processed_ = ring.processed;
  cardsim::CarouselSlotView slot{};
  if (!cardsim::GetCarouselSlot(board_, 0, uint32_t(ring.active), &slot)) return;
  shown_.push_back({slot.userValue});
  if (options_.dump.empty()) return;
  sound_.insert(sound_.end(), slot.audio.begin(), slot.audio.end());
  if (!dumpFailed_ && !DumpFrame(uint32_t(ring.active), shown_.size() - 1)) dumpFailed_ = true;
}

std::string PlaySession::DumpPath(size_t index, const char* extension) const {
  char name[64];
  std::snprintf(name, sizeof name, "card%06zu.%s", index, extension);
  return (fs::path(options_.dump) / name).string();
}

// The card's frame as it lies in the card's memory: written raw at once, so
// that the card's clock keeps its pace, and made a PNG after the play.
bool PlaySession::DumpFrame(uint32_t slot, size_t index) {
  cardsim::CarouselSlotView view{};
  if (!cardsim::GetCarouselSlot(board_, 0, slot, &view)) return false;
  uint64_t size = 0;
  const uint8_t* memory = cardsim::FrameMemory(board_, &size);
  const uint64_t at = uint64_t(slot) * cardsim::BoardSpec{}.frameSize;
  if (!memory || at + view.videoBytes > size) return false;
  FILE* file = std::fopen(DumpPath(index, "raw").c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(memory + at, 1, view.videoBytes, file) == view.videoBytes;
  return std::fclose(file) == 0 && ok;
}

bool PlaySession::ConvertDumpedFrames() {
  bool ok = !dumpFailed_;
  if (dumpFailed_) Fail("cannot write the card's frames into %s", options_.dump);
  std::vector<uint8_t> raw;
  for (size_t i = 0; i < shown_.size(); ++i) {
    const std::string rawPath = DumpPath(i, "raw");
    std::error_code code;
    const uintmax_t bytes = fs::file_size(rawPath, code);
    if (code) continue;
    raw.resize(size_t(bytes));
    FILE* file = std::fopen(rawPath.c_str(), "rb");
    const bool read = file && std::fread(raw.data(), 1, raw.size(), file) == raw.size();
    if (file) std::fclose(file);
    fs::remove(rawPath, code);
    if (!ok || !read) continue;
    std::vector<uint8_t> rgb =
        CardFrameToRgb(raw.data(), raw.size(), options_.sequence.width, options_.sequence.height);
    // On a machine too busy to keep real time the card can put out a slot
    // the player had not filled yet: that vertical showed no picture, so
    // its dump is black rather than a failure of the whole play.
    if (rgb.empty())
      rgb.assign(size_t(options_.sequence.width) * size_t(options_.sequence.height) * 3, 0);
    std::string error;
    if (!WriteRgbPng(DumpPath(i, "png"), rgb, options_.sequence.width, options_.sequence.height,
                     &error)) {
      Fail("cannot write the card's frames: %s", error);
      ok = false;
    }
  }
  return ok;
}

int PlaySession::Run() {
  std::string error;
  if (!module_.Load(options_.module, &error)) {
    Fail("%s", error);
    return kExitFailed;
  }
  entry_ = reinterpret_cast<PlayModuleEntryFunc>(module_.Symbol(kPlayModuleEntryName));
  if (!entry_) {
    Fail("%s exports no player entry", options_.module);
    return kExitFailed;
  }
  cardsim::Reset();
  cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
  board_ = cardsim::AddBoard(cardsim::BoardSpec{});

  pmStartupRec startup{};
  entry_(playmod_Startup, host_.StdParms(), nullptr, &startup);
  const int32_t timeline = host_.Segments().AddTimeline(BuildTimeline(options_, clipFrames_));
  pmNewListParms list = host_.NewListRecord(kPlayId, timeline);
  if (const int32_t result = entry_(playmod_NewList, host_.StdParms(), &player_, &list);
      result != 0) {
    Fail("the player refused the play list (%s)", std::to_string(result));
    Finish(false);
    return kExitFailed;
  }
  pmDisplayPos display{view_, 0, 0, kMonitorWidth, kMonitorHeight};
  Call(playmod_SetDisp, &display);
  pmVideoDisplayType type{};
  type.displayType = kPmDisplayComposite;
  Call(playmod_SetVideoDisplayType, &type);
  Call(playmod_VideoSequenceHasChanged, nullptr);
  pmActivateRec activate{1, 2, 0, 0};
  if (Call(playmod_Activate, &activate) != 0) {
    Fail("%s", "the player could not claim the card");
    Finish(false);
    return kExitFailed;
  }

  // The whole sequence, its last frame included, once. The card's clock
  // is the host's to step: one vertical every frame time of the sequence.
  const PrTime frame = options_.sequence.TicksPerFrame();
  pmPlayParms play{0, (options_.sequence.frames - 1) * frame, 0, 0, 1.0f, 0, 0, 0};
  if (Call(playmod_Preroll, &play) != 0 || Call(playmod_Play, nullptr) != 0) {
    Fail("%s", "the player could not start playing");
    Finish(false);
    return kExitFailed;
  }
  cardsim::SetClockMode(cardsim::ClockMode::kManual);
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
      double(options_.sequence.rateDenominator) / double(options_.sequence.rateNumerator)));
  auto next = Clock::now() + period;
  const int64_t bound = options_.sequence.frames + 64;
  pmPosRec position{};
  for (int64_t step = 0; step < bound; ++step) {
    std::this_thread::sleep_until(next);
    Step();
    next += period;
    Call(playmod_GetPos, &position);
    if (position.playing == 0) break;
  }
  cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
  Call(playmod_Stop, nullptr);
  return Finish(true) ? kExitOk : kExitFailed;
}

void PlaySession::Report() {
  // Repeated: a frame shown again on the next vertical; dropped: a frame
  // of the sequence that never went out.
  int64_t repeated = 0, dropped = 0;
  for (size_t i = 1; i < shown_.size(); ++i) {
    if (shown_[i].offset == shown_[i - 1].offset)
      ++repeated;
    else if (shown_[i].offset > shown_[i - 1].offset + 1)
      dropped += shown_[i].offset - shown_[i - 1].offset - 1;
  }
  if (!shown_.empty()) dropped += int64_t(shown_.front().offset);
  const int64_t last = shown_.empty() ? -1 : int64_t(shown_.back().offset);
  dropped += std::max<int64_t>(0, options_.sequence.frames - 1 - last);
  // clang-format off
  std::printf("played %lld frames of %dx%d at %.3f fps: shown %zu, repeated %lld, dropped %lld (card underruns %u)\n",
              static_cast<long long>(options_.sequence.frames), options_.sequence.width, options_.sequence.height,
              double(options_.sequence.rateNumerator) / double(options_.sequence.rateDenominator), shown_.size(),
              static_cast<long long>(repeated), static_cast<long long>(dropped), cardDropped_);
  // clang-format on
}

bool PlaySession::Finish(bool ok) {
  if (player_) {
    pmActivateRec deactivate{0, 2, 0, 0};
    Call(playmod_Activate, &deactivate);
  }
  if (ok && !options_.dump.empty()) {
    std::string error;
    if (!ui::test::SavePng(ui::test::Render(window_),
                           (fs::path(options_.dump) / "monitor.png").string(), &error)) {
      Fail("cannot write the monitor view: %s", error);
      ok = false;
    }
    if (!WriteCardWav((fs::path(options_.dump) / "card.wav").string(), sound_, kCardChannels,
                      kCardSampleRate)) {
      Fail("cannot write the card's sound into %s", options_.dump);
      ok = false;
    }
    if (!ConvertDumpedFrames()) ok = false;
  }
  if (player_) Call(playmod_Close, nullptr);
  player_ = nullptr;
  entry_(playmod_Shutdown, host_.StdParms(), nullptr, nullptr);
  if (ok && !options_.quiet) Report();
  for (const std::string& problem : host_.Problems()) {
    Fail("the player left a fault behind: %s", problem);
    ok = false;
  }
  cardsim::Reset();
  return ok;
}

}  // namespace

void PlayHelp(FILE* out) {
  std::fprintf(out,
               "Usage: qor-host play [options]\n"
               "\n"
               "Plays the host's built-in test sequence through a player plug-in to a\n"
               "software card, once from its first frame to its last, and reports the\n"
               "frames the card showed, showed again (repeated) and never showed\n"
               "(dropped). The host steps the card's clock at the sequence's rate.\n"
               "\n"
               "  --module PATH        the player plug-in (default: the PlayerQOR module of\n"
               "                       this build)\n"
               "  --size WxH           the sequence's frame size (default 1920x1080)\n"
               "  --rate RATE          the sequence's frame rate: 29.97, 25, 30000/1001, ...\n"
               "                       (default 29.97)\n"
               "  --fields F           progressive, upper or lower (default upper)\n"
               "  --length LENGTH      what is played, in frames (60) or seconds (2s)\n"
               "                       (default 10s)\n"
               "  --clip PATH          a clip of the sequence's frame size and rate (mov,\n"
               "                       dpx, cin, tif, tga, bmp, yuv); repeatable: the clips\n"
               "                       play one after another from the start, the built-in\n"
               "                       picture after them\n"
               "  --clip-length LENGTH how long each clip plays (default 2s)\n"
               "  --dump DIR           write what the card showed into DIR (an existing\n"
               "                       folder): cardNNNNNN.png per frame, card.wav (eight\n"
               "                       32-bit channels at 48 kHz), and monitor.png, the\n"
               "                       monitor view at the end\n"
               "  --quiet              print nothing but errors\n"
               "\n"
               "Exit status: 0 played, 1 the plug-in failed or left a fault, 2 bad usage.\n");
}

int RunPlay(int argc, char** argv) {
  PlayOptions options;
  if (const int result = ParsePlayOptions(argc, argv, &options); result != kExitOk) return result;
  int64_t clipFrames = 0;
  ParseLength(options.clipLength, options.sequence.rateNumerator, options.sequence.rateDenominator,
              &clipFrames);
  if (!options.dump.empty() && !fs::is_directory(options.dump)) {
    Fail("--dump names no folder: '%s'", options.dump);
    return kExitUsage;
  }
  PlaySession session(options, clipFrames);
  return session.Run();
}

}  // namespace host
