// Whole captures at 1080p59.94 through the recorder plug-ins, as qor-host
// capture runs them: the module loaded into the stand-in host, its
// settings chosen in its dialog, the software card's input either stepped
// a frame on whenever the capture has taken what the ring holds, so the
// capture runs as fast as the machine lets it (live 0), or arriving at the
// format's rate as a real card's does (live 1), so a capture that cannot
// keep up loses frames. The card's input pictures are drawn beforehand (a
// few, carried in turn), as a real input costs the host nothing to make;
// what is timed is the card's transfer into the recorder's ring, the
// writing of each frame with its sound, and the preview the recorder draws
// meanwhile (at full speed, as it is set by default). Targets: the
// sequence build's default 10-bit DPX, and 'v210' and '2vuy' movies; each
// writes 300 frames into a memory-backed folder (/dev/shm, else the
// temporary folder), emptied after each run.
//
// Reported per run, as counters: fps (frames written a second, wall
// clock, from the start of the capture to its end: preparing the take is
// not in it), prepare_ms (the wall time of preparing one take: the clip
// created, the ring of frames made and put in memory), realtime (fps over
// the format's 59.94: stepped, how many such inputs the machine could keep
// up with; live, 1 when it kept up), dropped (the frames the take lacks, by
// the card's numbers of the frames it took), cpu_ms_per_frame (processor
// time of the whole process, user and system, per frame: the card's
// copies are in it) and peak_mb (the process's peak resident memory during
// the run). A run that lost frames is refused: its figures are not those
// of a whole capture. The goal, pinned to two processors (taskset -c 0,1),
// is 4x real time into each target, stepped, and no frame lost, live.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "cardsim/cardsim_hooks.h"
#include "hostsdk/pr_recorder.h"
#include "host/loaded_module.h"
#include "host/param_store.h"
#include "host/recorder_card.h"
#include "host/recorder_host.h"
#include "host/recorder_options.h"
#include "host/recorder_session.h"
#include "memory_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr char kFormat[] = "1920x1080 @ 59.94p";
constexpr double kFormatRate = 60000.0 / 1001.0;
// Input pictures drawn once and carried in turn.
constexpr uint32_t kPreparedPictures = 8;

struct CaptureTarget {
  const char* module;       // the recorder module's path
  const char* videoFormat;  // the dialog's video format entry (a part only it holds)
};

int64_t ProcessNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The peak resident memory is measured per run: the kernel's high-water
// mark is set back to what the process holds now.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double PeakMemoryMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// One capture of `frames` frames into `folder`; the reason in *error when
// it did not capture them all.
struct CaptureResult {
  double prepareSeconds = 0;
  double seconds = 0;
  int64_t processNs = 0;
  int32_t frames = 0;
  uint32_t dropped = 0;
};

// What the recorder said of a failed step, in words.
std::string Failure(const host::RecorderHost& host, const std::string& what, int32_t result) {
  std::string words = what + ": " + host::RecorderResultName(result);
  for (const std::string& text : host.ErrorTexts()) words += "; " + text;
  return words;
}

// Starts the recorder on the card and chooses the format and the target's
// video format in its settings dialog.
bool OpenRecorder(host::RecorderHost& host, host::RecorderSession& session,
                  const CaptureTarget& target, std::string* error) {
  if (const int32_t r = session.Startup(); r != rmNoErr)
    return *error = Failure(host, "startup", r), false;
  if (const int32_t r = session.Open(); r != rmNoErr)
    return *error = Failure(host, "open", r), false;
  if (const int32_t r = session.SetActive(true); r != rmNoErr)
    return *error = Failure(host, "activate", r), false;
  auto script = std::make_shared<host::RecorderOptionsScript>();
  script->choices.push_back({host::kRecorderPrimaryFormatTag, kFormat});
  if (target.videoFormat)
    script->choices.push_back({host::kRecorderVideoFormatTag, target.videoFormat});
  host::PostRecorderOptionsScript(script);
  if (const int32_t r = session.ShowOptions(); r != rmNoErr || !script->failure.empty())
    return *error = Failure(host, "the settings dialog: " + script->failure, r), false;
  return true;
}

// The capture as RecorderSession::Capture makes it, timed from the start
// on: preparing (creating the clip, the ring of frames) comes once per
// clip, whatever its length.
host::CaptureRun TimedCapture(host::RecorderSession& session, host::RecorderCard& card,
                              recCapParmsRec8& parms,
                              std::chrono::steady_clock::time_point deadline,
                              CaptureResult* result) {
  host::CaptureRun run;
  const auto prepare = std::chrono::steady_clock::now();
  run.prepare = session.Prepare(&parms);
  result->prepareSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - prepare).count();
  const int64_t processNs = ProcessNanoseconds();
  const auto start = std::chrono::steady_clock::now();
  if (run.prepare == rmNoErr) run.start = session.Start(&run.startRecord);
  if (run.prepare == rmNoErr && run.start == rmNoErr) {
    while (card.Tick(deadline)) {
      run.service = session.Service();
      if (run.service != rmNoErr) break;
    }
  }
  result->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result->processNs = ProcessNanoseconds() - processNs;
  if (run.prepare == rmNoErr && run.start == rmNoErr && run.service == rmNoErr) session.Stop();
  session.CloseRecord();
  return run;
}

// One capture of `frames` frames into `folder`; the reason in *error when
// it did not capture them all.
bool CaptureOnce(RecEntryFunc entry, const CaptureTarget& target, const fs::path& folder,
                 int32_t frames, host::InputClock clock, CaptureResult* result,
                 std::string* error) {
  host::RecorderCard card;
  if (!card.Install(kFormat, error)) return false;
  host::RecorderHost host;
  auto session = std::make_unique<host::RecorderSession>(host, entry);
  if (!OpenRecorder(host, *session, target, error)) return false;

  card.StartSignal(true);
  cardsim::PrepareInputPictures(card.Board(), kPreparedPictures);
  host.SetCaptureFolders(folder.string(), folder.string());
  recCapParmsRec8 parms = host.CaptureParms(host::Utf16FromUtf8((folder / "clip").string()), true,
                                            true, frames, card.TimeBase());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60) +
                        std::chrono::milliseconds(100) * frames;
  host.SetPrerollWait([&] { card.WaitForFirstTake(deadline); });
  card.StartClock(deadline, clock);
  const host::CaptureRun run = TimedCapture(*session, card, parms, deadline, result);
  card.StopClock();
  host.SetPrerollWait(nullptr);

  const std::vector<host::RecorderStatus> statuses = host.Statuses();
  result->frames = statuses.empty() ? 0 : statuses.back().frames;
  result->dropped = card.Dropped(result->frames);
  session->SetActive(false);
  session->Close();
  session->Shutdown();
  session.reset();
  if (run.prepare != rmNoErr) return *error = Failure(host, "prepare", run.prepare), false;
  if (run.start != rmNoErr) return *error = Failure(host, "start", run.start), false;
  if (run.service != rmStatusCaptureDone)
    return *error = Failure(host, "the capture ended", run.service), false;
  if (result->frames != frames) {
    *error =
        "captured " + std::to_string(result->frames) + " of " + std::to_string(frames) + " frames";
    return false;
  }
  return true;
}

void BM_Capture1080p5994(benchmark::State& state, CaptureTarget target) {
  const auto frames = int32_t(state.range(0));
  const host::InputClock clock =
      state.range(1) ? host::InputClock::kLive : host::InputClock::kStepped;
  host::LoadedModule module;
  std::string error;
  if (!module.Load(target.module, &error)) return state.SkipWithError(error.c_str());
  const auto entry = reinterpret_cast<RecEntryFunc>(module.Symbol(kRecEntryName));
  const fs::path folder = MemoryFolder("qor-bench-capture");
  if (!entry || folder.empty())
    return state.SkipWithError("no recorder entry or no folder to write in");

  double seconds = 0, processNs = 0, peakMB = 0, prepareSeconds = 0;
  int64_t written = 0, dropped = 0, takes = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    CaptureResult r;
    const bool captured = CaptureOnce(entry, target, folder, frames, clock, &r, &error);
    peakMB = std::max(peakMB, PeakMemoryMB());
    std::error_code ec;
    for (const auto& file : fs::directory_iterator(folder, ec)) fs::remove_all(file.path(), ec);
    if (!captured) {
      state.SkipWithError(error.c_str());
      break;
    }
    dropped += r.dropped;
    state.counters["dropped"] = double(dropped);
    if (r.dropped != 0) {
      const std::string lost = "the card lost " + std::to_string(r.dropped) + " of " +
                               std::to_string(r.frames + int32_t(r.dropped)) +
                               " frames: the capture did not keep up with its input";
      state.SkipWithError(lost.c_str());
      break;
    }
    seconds += r.seconds;
    prepareSeconds += r.prepareSeconds;
    ++takes;
    processNs += double(r.processNs);
    written += r.frames;
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (written == 0) return;
  const double fps = double(written) / seconds;
  state.counters["fps"] = fps;
  state.counters["realtime"] = fps / kFormatRate;
  state.counters["prepare_ms"] = prepareSeconds * 1e3 / double(takes);
  state.counters["cpu_ms_per_frame"] = processNs / 1e6 / double(written);
  state.counters["peak_mb"] = peakMB;
  state.counters["dropped"] = double(dropped);
}

BENCHMARK_CAPTURE(BM_Capture1080p5994, dpx_10bit, CaptureTarget{QOR_RECORDER_SEQ, nullptr})
    ->ArgNames({"frames", "live"})
    ->Args({300, 0})
    ->Args({300, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Capture1080p5994, mov_v210, CaptureTarget{QOR_RECORDER_MOV, "'v210'"})
    ->ArgNames({"frames", "live"})
    ->Args({300, 0})
    ->Args({300, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Capture1080p5994, mov_2vuy, CaptureTarget{QOR_RECORDER_MOV, "'2vuy'"})
    ->ArgNames({"frames", "live"})
    ->Args({300, 0})
    ->Args({300, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
