#include "host/play_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cardsim/cardsim_hooks.h"
#include "device/qmx2_signal_utils.h"
#include "foundation/pn_file.h"
#include "host/card_output.h"
#include "host/command_args.h"
#include "host/four_cc.h"
#include "host/loaded_module.h"
#include "host/play_interrupt.h"
#include "host/play_report.h"
#include "host/player_host.h"
#include "hostsdk/pr_player.h"
#include "media/pn_media_file_base.h"
#include "media/pn_media_registry.h"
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
  bool stepped = false;
  bool quiet = false;
};

// The host's subtype of a clip file, by its extension (the subtype the
// player announces its formats under); 0 for one the player does not read.
uint32_t ClipSubtype(const std::string& path) {
  const std::string ext = fs::path(path).extension().string();
  const PnMediaFormat* f = ext.empty() ? nullptr : PnMediaFormatByExtension(ext.c_str() + 1);
  return f ? f->playerSubtype : 0;
}

// The extensions of the clips the player reads, for a message.
std::string ClipExtensions() {
  std::string list;
  for (int i = 0; const PnMediaFormat* f = PnMediaPlayedFormat(i); ++i)
    list += (i ? ", " : "") + std::string(f->Extension());
  return list;
}

// Why the clip at `path` cannot be played, as the one open path for files
// from outside says it ("it is a named pipe, not a file"); empty when it
// opens.
std::string ClipRefusal(const std::string& path) {
  const int fd = PnOpenRegularFile(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::close(fd);
    return "";
  }
  const int error = errno;
  if (error == ENOENT) return "there is no clip file '" + path + "'";
  return "cannot play the clip '" + path + "': " + PnOpenFailureWords(path.c_str(), error);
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
        Fail("%s",
             "the player reads no clip of the kind of '" + v + "' (" + ClipExtensions() + ")");
        return kExitUsage;
      }
      if (const std::string why = ClipRefusal(v); !why.empty()) {
        Fail("%s", why);
        return kExitUsage;
      }
      o->clips.push_back(v);
    } else if (arg == "--clip-length") {
      if (!value(&o->clipLength)) return kExitUsage;
    } else if (arg == "--dump") {
      if (!value(&o->dump)) return kExitUsage;
    } else if (arg == "--stepped") {
      o->stepped = true;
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

// The frames of a clip as the player's reader of its kind finds them; 0
// when it cannot be read.
int64_t ClipFrames(const std::string& path) {
  const std::string ext = fs::path(path).extension().string();
  const PnMediaFormat* f = ext.empty() ? nullptr : PnMediaFormatByExtension(ext.c_str() + 1);
  std::unique_ptr<PnMediaFileBase> reader(f && f->create ? f->create() : nullptr);
  if (!reader) return 0;
  PnMediaReadFormat format;
  std::memset(&format, 0, sizeof format);
  constexpr int32_t kReadAccess = 1, kReadFileFlags = 13;
  if (reader->OpenMediaFile(path.c_str(), 0, nullptr, &format, kReadAccess, kReadFileFlags, 0, 0) !=
      kPnErrSuccess)
    return 0;
  reader->Close();
  return format.frameCount;
}

// Past its last frame a clip's stretch shows the host's picture of the
// sequence (a clip of one frame is a still, and holds): said, as the
// user asked for more of the clip than there is.
void NoteShortClips(const PlayOptions& o, int64_t clipFrames) {
  int64_t at = 0;
  for (const std::string& path : o.clips) {
    if (at >= o.sequence.frames) break;
    const int64_t stretch = std::min(clipFrames, o.sequence.frames - at);
    const int64_t frames = ClipFrames(path);
    if (frames > 1 && frames < stretch)
      std::fprintf(stderr,
                   "qor-host play: %s holds %lld frames; its stretch of %lld frames shows the "
                   "sequence after them\n",
                   path.c_str(), static_cast<long long>(frames), static_cast<long long>(stretch));
    at += stretch;
  }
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

// The card's output as the player set it up: its picture size (the frame
// geometry of register 0) and the rate its clock runs at.
struct CardSignal {
  int32_t width = 0;
  int32_t height = 0;
  cardsim::FrameRate rate{30000, 1001};
  double FramesPerSecond() const { return double(rate.num) / double(rate.den); }
};

constexpr uint32_t kGlobalControlRegister = 0;
constexpr uint32_t kGeometryMask = 0x78;
constexpr uint32_t kGeometryShift = 3;

CardSignal ReadCardSignal(int board) {
  CardSignal signal;
  const uint32_t global = cardsim::GetRegister(board, kGlobalControlRegister);
  const auto geometry = QMX2FrameGeometry((global & kGeometryMask) >> kGeometryShift);
  signal.width = int32_t(GetQMX2FrameGeometryWidth(geometry));
  signal.height = int32_t(GetQMX2FrameGeometryHeight(geometry));
  signal.rate = cardsim::OutputFrameRate(board);
  return signal;
}

// The cadence the card plays the sequence in, or false when the card's
// format does not fit the sequence: a picture smaller than the sequence's,
// or a rate that is neither the sequence's nor (on the 720-line formats,
// the only ones that repeat frames) two or two and a half times it.
bool CadenceOf(const CardSignal& card, const SequenceSpec& sequence, Cadence* cadence) {
  if (card.width < sequence.width || card.height < sequence.height) return false;
  const double ratio =
      card.FramesPerSecond() * double(sequence.rateDenominator) / double(sequence.rateNumerator);
  auto near = [ratio](double r) { return std::fabs(ratio - r) < 1e-3; };
  if (near(1))
    *cadence = {1, 1};
  else if (card.height == 720 && near(2))
    *cadence = {2, 1};
  else if (card.height == 720 && near(2.5))
    *cadence = {5, 2};
  else
    return false;
  return true;
}

// How the card's clock went: the verticals stepped, and when the last one
// came (seconds after the clock started).
struct Stepping {
  int64_t verticals = 0;
  double seconds = 0;
  bool interrupted = false;
};

struct DumpedFrame {
  uint32_t format = 0;
  int32_t pitch = 0;
  bool bottomToTop = false;
  bool empty = false;  // the slot held no picture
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
  // Transfers the whole play takes: every frame of the sequence in its
  // cadence turn.
  int64_t PlannedTransfers() const;
  // With --stepped: waits until the player has filled the card's ring as
  // far as it does, or has sent the whole play; true once it has sent it.
  bool WaitForPlayer(int64_t planned);
  // Steps the card's clock through the play until the player ends it (or
  // the user does).
  Stepping StepThroughPlay();
  // One output vertical of the card; records what went out.
  void Step();
  std::string DumpPath(DumpFile kind, size_t index = 0) const;
  bool DumpFrame(const cardsim::CarouselSlotView& slot, uint32_t frame, size_t index);
  bool ConvertDumpedFrames();
  // Prints the play's figures (unless quiet); false, said as an error,
  // when the card did not keep its rate.
  bool Report(const Stepping& stepping);
  bool Finish(bool ok, const Stepping& stepping);

  const PlayOptions& options_;
  int64_t clipFrames_;
  PlayerHost host_;
  ui::Window window_;
  ui::View* view_ = nullptr;
  LoadedModule module_;
  PlayModuleEntryFunc entry_ = nullptr;
  void* player_ = nullptr;
  int board_ = -1;
  CardSignal card_;
  Cadence cadence_;
  uint32_t processed_ = 0;
  uint32_t frameSize_ = cardsim::BoardSpec{}.frameSize;
  std::vector<OutputVertical> verticals_;
  std::vector<DumpedFrame> dumped_;
  std::vector<uint8_t> sound_;
  bool dumpFailed_ = false;
};

int64_t PlaySession::PlannedTransfers() const {
  int64_t total = 0;
  for (int64_t r = 0; r < options_.sequence.frames; ++r) total += cadence_.Verticals(r);
  return total;
}

bool PlaySession::WaitForPlayer(int64_t planned) {
  // The player keeps the ring filled up to the room its longest cadence
  // turn takes, and sends a frame's turn in one go: the ring is as full as
  // it gets once it holds that much and the last turn sent is whole (a
  // card stepped in the middle of one would run the ring below what the
  // player keeps there). A player that never gets there is stepped on
  // after a while, and its lateness shows in the figures.
  const int64_t needed = cadence_.Verticals(0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline && PlayInterrupts::First() == 0) {
    const cardsim::CarouselChannelView ring = cardsim::GetCarouselChannel(board_, 0);
    const int64_t room = int64_t(ring.end) - int64_t(ring.start);
    const int64_t sent = int64_t(ring.processed) + int64_t(ring.level);
    if (sent >= planned) return true;
    if (int64_t(ring.level) >= room - needed && cadence_.StartsFrame(sent)) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

void PlaySession::Step() {
  cardsim::StepFrames(board_, 1);
  const cardsim::CarouselChannelView ring = cardsim::GetCarouselChannel(board_, 0);
  if (!ring.initialised) return;
  if (ring.processed == processed_) {
    verticals_.push_back({});
    return;
  }
  processed_ = ring.processed;
  cardsim::CarouselSlotView slot{};
  if (!cardsim::GetCarouselSlot(board_, 0, uint32_t(ring.active), &slot)) return;
  const bool partial = uint64_t(slot.videoBytes) < uint64_t(slot.pitch) * uint64_t(card_.height);
  verticals_.push_back({true, slot.userValue, partial});
  if (options_.dump.empty()) return;
  sound_.insert(sound_.end(), slot.audio.begin(), slot.audio.end());
  if (!dumpFailed_ && !DumpFrame(slot, uint32_t(ring.active), dumped_.size())) dumpFailed_ = true;
}

std::string PlaySession::DumpPath(DumpFile kind, size_t index) const {
  char name[64];
  DumpFileName(kind, int64_t(index), name, sizeof name);
  return (fs::path(options_.dump) / name).string();
}

// The card's frame buffer as it lies in the card's memory, with how the
// card is set to show it: written raw at once, so that the card's clock
// keeps its pace, and made a PNG after the play.
bool PlaySession::DumpFrame(const cardsim::CarouselSlotView& slot, uint32_t frame, size_t index) {
  dumped_.push_back(
      {slot.frameBufferFormat, int32_t(slot.pitch), slot.bottomToTop, slot.videoBytes == 0});
  uint64_t size = 0;
  const uint8_t* memory = cardsim::FrameMemory(board_, &size);
  const uint64_t at = uint64_t(frame) * frameSize_;
  // The rows of the picture, whatever part of them the last transfer wrote.
  const uint64_t bytes =
      std::min<uint64_t>(frameSize_, uint64_t(slot.pitch) * uint64_t(card_.height));
  if (!memory || at + frameSize_ > size) return false;
  PlayInterrupts::RawFrameBegun(int64_t(index));
  FILE* file = std::fopen(DumpPath(DumpFile::kRawFrame, index).c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(memory + at, 1, bytes, file) == bytes;
  return std::fclose(file) == 0 && ok;
}

bool PlaySession::ConvertDumpedFrames() {
  bool ok = !dumpFailed_;
  if (dumpFailed_) Fail("cannot write the card's frames into %s", options_.dump);
  std::vector<uint8_t> raw;
  for (size_t i = 0; i < dumped_.size(); ++i) {
    const std::string rawPath = DumpPath(DumpFile::kRawFrame, i);
    std::error_code sizeCode;
    raw.resize(size_t(fs::file_size(rawPath, sizeCode)));
    FILE* file = sizeCode ? nullptr : std::fopen(rawPath.c_str(), "rb");
    const bool read = file && std::fread(raw.data(), 1, raw.size(), file) == raw.size();
    if (file) std::fclose(file);
    std::error_code code;
    fs::remove(rawPath, code);
    PlayInterrupts::RawFramesGoneBelow(int64_t(i) + 1);
    if (!ok || !read) continue;
    const DumpedFrame& f = dumped_[i];
    std::vector<uint8_t> rgb;
    if (f.empty) {
      rgb.assign(size_t(card_.width) * size_t(card_.height) * 3, 0);
    } else {
      rgb = CardFrameToRgb(raw.data(), raw.size(), f.format, f.pitch, f.bottomToTop, card_.width,
                           card_.height);
      if (rgb.empty()) {
        Fail(
            "cannot decode the card's frame %s (its frame-buffer format or row length is not "
            "one the card shows a picture of its size in)",
            std::to_string(i));
        ok = false;
        continue;
      }
    }
    std::string error;
    PlayInterrupts::Writing(DumpFile::kFrame, int64_t(i));
    if (!WriteRgbPng(DumpPath(DumpFile::kFrame, i), rgb, card_.width, card_.height, &error)) {
      Fail("cannot write the card's frames: %s", error);
      ok = false;
    }
    PlayInterrupts::WritingDone();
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
    Finish(false, {});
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
    Finish(false, {});
    return kExitFailed;
  }
  // The player has set the card to the format it found for the sequence:
  // one that does not fit it would play something else than was asked.
  card_ = ReadCardSignal(board_);
  if (!CadenceOf(card_, options_.sequence, &cadence_)) {
    char what[160];
    std::snprintf(
        what, sizeof what, "%dx%d at %.3f fps (the player set the card to %dx%d at %.3f)",
        options_.sequence.width, options_.sequence.height,
        double(options_.sequence.rateNumerator) / double(options_.sequence.rateDenominator),
        card_.width, card_.height, card_.FramesPerSecond());
    Fail("no format of the card fits a sequence of %s", what);
    Finish(false, {});
    return kExitUsage;
  }

  // The whole sequence, its last frame included, once. The card's clock
  // is the host's to step: in real time at the card's own rate, or with
  // --stepped each vertical once the player has filled the ring.
  const PrTime frame = options_.sequence.TicksPerFrame();
  pmPlayParms play{0, (options_.sequence.frames - 1) * frame, 0, 0, 1.0f, 0, 0, 0};
  if (Call(playmod_Preroll, &play) != 0 || Call(playmod_Play, nullptr) != 0) {
    Fail("%s", "the player could not start playing");
    Finish(false, {});
    return kExitFailed;
  }
  const Stepping stepping = StepThroughPlay();
  cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
  Call(playmod_Stop, nullptr);
  const bool ok = Finish(true, stepping);
  // Stopped by the user: as a shell's command the signal ended would.
  if (const int signal = PlayInterrupts::First(); signal != 0) return 128 + signal;
  return ok ? kExitOk : kExitFailed;
}

Stepping PlaySession::StepThroughPlay() {
  cardsim::SetClockMode(cardsim::ClockMode::kManual);
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / card_.FramesPerSecond()));
  const int64_t planned = PlannedTransfers();
  // Room for the ring to play out what it holds, and for lateness: three
  // seconds of the card's verticals beyond the ring, time enough for a
  // player on a busy machine to see its span end.
  const int64_t bound = planned + 64 + int64_t(3 * card_.FramesPerSecond());
  const auto start = Clock::now();
  auto next = start + period;
  auto last = start;
  pmPosRec position{};
  Stepping stepping;
  // Once the whole play is in the ring, even a stepped card plays it out
  // at its own rate: the player sees the span end from the card's
  // verticals, and a card stepped on at once would leave it no time to.
  bool allSent = false;
  for (int64_t step = 0; step < bound; ++step) {
    if (options_.stepped && !allSent) {
      allSent = WaitForPlayer(planned);
      next = Clock::now() + period;
    } else {
      std::this_thread::sleep_until(next);
      next += period;
    }
    if (PlayInterrupts::First() != 0) {
      stepping.interrupted = true;
      break;
    }
    Step();
    last = Clock::now();
    ++stepping.verticals;
    Call(playmod_GetPos, &position);
    if (position.playing == 0) break;
  }
  stepping.seconds = std::chrono::duration<double>(last - start).count();
  return stepping;
}

bool PlaySession::Report(const Stepping& stepping) {
  // An interrupted play is counted up to the last frame that went out: the
  // frames after it were never due.
  int64_t frames = options_.sequence.frames;
  if (stepping.interrupted) {
    int64_t reached = 0;
    for (const OutputVertical& v : verticals_)
      if (v.fresh) reached = std::max<int64_t>(reached, int64_t(v.offset) + 1);
    frames = std::min(frames, reached);
  }
  const PlayFigures f = CountPlay(verticals_, frames, cadence_);
  char what[96];
  if (stepping.interrupted)
    std::snprintf(what, sizeof what, "the first %lld of %lld frames (interrupted)",
                  static_cast<long long>(frames), static_cast<long long>(options_.sequence.frames));
  else
    std::snprintf(what, sizeof what, "%lld frames", static_cast<long long>(frames));
  // A card the host stepped in real time has a rate to tell, and to keep.
  const bool timed = !options_.stepped && stepping.verticals > 0 && stepping.seconds > 0;
  const double measured = timed ? double(stepping.verticals) / stepping.seconds : 0;
  char rate[64] = "";
  if (timed) std::snprintf(rate, sizeof rate, ", %.3f per second", measured);
  // clang-format off
  if (!options_.quiet)
    std::printf("played %s of %dx%d at %.3f fps to a card showing %dx%d at %.3f fps: "
              "%lld verticals%s; shown %lld, cadence repeats %lld, repeated %lld, dropped %lld, "
              "low bandwidth %lld, card underruns %lld\n",
              what, options_.sequence.width, options_.sequence.height,
              double(options_.sequence.rateNumerator) / double(options_.sequence.rateDenominator),
              card_.width, card_.height, card_.FramesPerSecond(),
              static_cast<long long>(f.verticals), rate, static_cast<long long>(f.shown),
              static_cast<long long>(f.cadenceRepeats), static_cast<long long>(f.lateRepeats),
              static_cast<long long>(f.dropped), static_cast<long long>(f.lowBandwidth),
              static_cast<long long>(f.underruns));
  // clang-format on
  std::fflush(stdout);
  if (timed && !KeptRate(stepping.verticals, stepping.seconds, card_.FramesPerSecond())) {
    char why[160];
    std::snprintf(why, sizeof why, "%.3f verticals a second, not its format's %.3f", measured,
                  card_.FramesPerSecond());
    Fail(
        "the card ran at %s: this machine could not step it in time, and the figures are not "
        "those of a play at the card's rate",
        why);
    return false;
  }
  return true;
}

bool PlaySession::Finish(bool ok, const Stepping& stepping) {
  if (player_) {
    pmActivateRec deactivate{0, 2, 0, 0};
    Call(playmod_Activate, &deactivate);
  }
  if (ok && !options_.dump.empty()) {
    // Making pictures of many frames takes a while: said, with what an
    // interrupt now does.
    PlayInterrupts::BeginWriting();
    if (!options_.quiet && !dumped_.empty())
      std::fprintf(stderr,
                   "qor-host play: writing the %zu frames the card showed into %s (an interrupt "
                   "stops this and removes what is not written yet)\n",
                   dumped_.size(), options_.dump.c_str());
    std::string error;
    PlayInterrupts::Writing(DumpFile::kMonitor);
    if (!ui::test::SavePng(ui::test::Render(window_), DumpPath(DumpFile::kMonitor), &error)) {
      Fail("cannot write the monitor view: %s", error);
      ok = false;
    }
    PlayInterrupts::Writing(DumpFile::kSound);
    if (!WriteCardWav(DumpPath(DumpFile::kSound), sound_, kCardChannels, kCardSampleRate)) {
      Fail("cannot write the card's sound into %s", options_.dump);
      ok = false;
    }
    PlayInterrupts::WritingDone();
    if (!ConvertDumpedFrames()) ok = false;
  }
  if (player_) Call(playmod_Close, nullptr);
  player_ = nullptr;
  entry_(playmod_Shutdown, host_.StdParms(), nullptr, nullptr);
  if (ok && !Report(stepping)) ok = false;
  // What the player told the host through its error suite: a frame of a
  // clip it could not read, whose time the card showed the host's picture
  // of. Said, as a host shows it; the play itself went on.
  for (const std::string& text : host_.ErrorTexts())
    std::fprintf(stderr, "qor-host play: the player says: %s\n", text.c_str());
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
               "software card, once from its first frame to its last, and reports what\n"
               "the card showed: its verticals, the sequence's frames shown, the frames\n"
               "the card's cadence shows again by plan (a 23.976 sequence on a 59.94\n"
               "card: three and two verticals in turn), the frames shown again because\n"
               "the player was late (repeated), the frames never shown (dropped), the\n"
               "frames that came with part of their picture (low bandwidth) and the\n"
               "verticals that found the card's ring empty (card underruns). The host\n"
               "steps the card's clock in real time at the card's own rate and reports\n"
               "the rate it kept; a play whose card fell behind its rate fails. A\n"
               "sequence no format of the card fits is refused.\n"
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
               "  --clip-length LENGTH how long each clip plays (default 2s); past the\n"
               "                       clip's last frame its stretch shows the built-in\n"
               "                       picture (a clip of one frame holds)\n"
               "  --dump DIR           write what the card showed into DIR (an existing\n"
               "                       folder): cardNNNNNN.png per frame the card took\n"
               "                       from its ring, decoded from its frame-buffer format\n"
               "                       at the card's picture size, card.wav (eight\n"
               "                       32-bit channels at 48 kHz), and monitor.png, the\n"
               "                       monitor view at the end\n"
               "  --stepped            step the card's clock only once the player has\n"
               "                       filled the card's ring as far as it does (waiting\n"
               "                       up to 10 s a vertical): the ring never runs low, so\n"
               "                       the player never sends a frame again nor skips one,\n"
               "                       and the card shows what the player sends however\n"
               "                       fast the machine is; no rate is measured\n"
               "  --quiet              print nothing but errors\n"
               "\n"
               "An interrupt (Ctrl-C, or SIGTERM) stops the card and ends the play there:\n"
               "what the card put out so far is written and reported. One while that is\n"
               "written, or a second one, ends the program at once, and removes what the\n"
               "dump has not finished (the card's raw frames, the file being written).\n"
               "\n"
               "Exit status: 0 played, 1 the plug-in failed or left a fault, or the card\n"
               "could not be stepped at its rate (the machine was too busy: the figures\n"
               "are not those of a real-time play), 2 bad usage or a sequence no format\n"
               "of the card fits, 128 + the signal's number interrupted (130 Ctrl-C,\n"
               "143 SIGTERM).\n");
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
  if (!options.quiet) NoteShortClips(options, clipFrames);
  // The user's interrupt stops the play as its end would: the card
  // stopped, what it put out written and counted.
  PlayInterrupts interrupts(options.dump);
  PlaySession session(options, clipFrames);
  const int result = session.Run();
  return result;
}

}  // namespace host
