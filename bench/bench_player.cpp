// The whole player at 1080p59.94 on the software card's real-time clock:
// the host hands out its pictures (drawn once, then copied as a host that
// renders from its cache does), the engine builds, feeds the card and draws
// the monitor, and the card shows one frame every 1/59.94 s.
//
// Reported per run, as counters, with the meanings of qor-host play's
// report and counted the same way, from what each output vertical of the
// card showed: the card's verticals per second as measured over the play
// (a run whose card ran at another rate than the sequence's format is
// refused: it would measure something else), the frames of the sequence
// shown, the frames shown again because the pictures fell behind
// (repeated), the frames of the sequence never shown (dropped), the frames
// that went out with three quarters of their picture (low bandwidth), the
// verticals that found the card's ring empty (underruns), and the
// processor time of the whole process per frame shown less the host's own
// work for the player's pictures and sound (the player's share; the
// software card's copy of each frame into its memory is in it). A run is
// clean with none of the four kinds of trouble; the label says which it
// was. The target is a clean run, pinned to two processors (taskset -c
// 0,1).
//
// The peer a user would compare with plays the same frames from memory:
// memcpy of each picture into the card's frame at the same rate, which is
// what any player must at least do.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cardsim/cardsim_hooks.h"
#include "host/play_report.h"
#include "host/player_host.h"
#include "player/player.h"
#include "player/task_stream_qor.h"

extern "C" int32_t xPlayEntry(int32_t selector, pmStdParms* stdParms, void* privateData,
                              void* param);

namespace {

constexpr int64_t kRateNumerator = 60000;
constexpr int64_t kRateDenominator = 1001;
// How far the measured rate may stray from the format's.
constexpr double kRateTolerance = 0.005;
constexpr int32_t kHeight = 1080;

host::SequenceSpec Progressive1080p5994(int64_t frames) {
  host::SequenceSpec s;
  s.width = 1920;
  s.height = kHeight;
  s.rateNumerator = kRateNumerator;
  s.rateDenominator = kRateDenominator;
  s.fieldType = 0;
  s.frames = frames;
  s.audioChannels = 2;
  return s;
}

int64_t ProcessNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void BM_PlayerRealTime1080p5994(benchmark::State& state) {
  const int64_t frames = state.range(0);
  const double formatRate = double(kRateNumerator) / double(kRateDenominator);
  double verticals = 0, seconds = 0, playerNs = 0;
  uint64_t shown = 0, repeated = 0, dropped = 0, underruns = 0, lowBandwidth = 0, unclean = 0;
  for (auto _ : state) {
    cardsim::Reset();
    cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
    const int board = cardsim::AddBoard(cardsim::BoardSpec{});
    host::PlayerHost host(Progressive1080p5994(frames));
    host.CyclePictures(8);
    pmStartupRec startup{};
    xPlayEntry(playmod_Startup, host.StdParms(), nullptr, &startup);
    pmNewListParms list = host.NewListRecord(1, host.Segments().AddTimeline({}));
    CPlayer* player = nullptr;
    if (xPlayEntry(playmod_NewList, host.StdParms(), &player, &list) != 0) {
      state.SkipWithError("the player refused the play list");
      break;
    }
    pmActivateRec activate{1, 2, 0, 0};
    xPlayEntry(playmod_Activate, host.StdParms(), player, &activate);
    // Every picture drawn once before the clock runs.
    for (int64_t f = 0; f < 8; ++f) {
      PrTime at = f * host.Sequence().TicksPerFrame();
      xPlayEntry(playmod_SetPos, host.StdParms(), player, &at);
    }
    const cardsim::FrameRate cardRate = cardsim::OutputFrameRate(board);
    const PrTime tick = host.Sequence().TicksPerFrame();
    pmPlayParms play{0, (frames - 1) * tick, 0, 0, 1.0f, 0, 0, 0};
    xPlayEntry(playmod_Preroll, host.StdParms(), player, &play);
    cardsim::SetClockMode(cardsim::ClockMode::kRealtime);
    const uint64_t firstVertical = cardsim::FramesStepped(board);
    const int64_t hostNs = host.WorkNanoseconds();
    const int64_t processNs = ProcessNanoseconds();
    const auto start = std::chrono::steady_clock::now();
    xPlayEntry(playmod_Play, host.StdParms(), player, nullptr);
    const auto deadline =
        start + std::chrono::duration<double>(3.0 * double(frames) / formatRate + 2.0);
    while (player->QueryEngine()->QueryIsPlaying() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t lastVertical = cardsim::FramesStepped(board);
    const int64_t playerRunNs =
        (ProcessNanoseconds() - processNs) - (host.WorkNanoseconds() - hostNs);
    // What each vertical showed, as the play's report counts it.
    std::vector<host::OutputVertical> out;
    for (const cardsim::OutputVerticalView& v : cardsim::OutputVerticals(board, 0))
      out.push_back({v.fresh, v.userValue,
                     v.fresh && uint64_t(v.videoBytes) < uint64_t(v.pitch) * uint64_t(kHeight)});
    cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
    xPlayEntry(playmod_Stop, host.StdParms(), player, nullptr);
    activate.activate = 0;
    xPlayEntry(playmod_Activate, host.StdParms(), player, &activate);
    xPlayEntry(playmod_Close, host.StdParms(), player, nullptr);
    xPlayEntry(playmod_Shutdown, host.StdParms(), nullptr, nullptr);
    cardsim::Reset();

    // A card that ran at another rate measured another play.
    const double measured = double(lastVertical - firstVertical) / elapsed;
    const double cardFps = double(cardRate.num) / double(cardRate.den);
    if (std::fabs(cardFps - formatRate) > formatRate * 1e-6 ||
        std::fabs(measured - formatRate) > formatRate * kRateTolerance) {
      const std::string why = "the card ran at " + std::to_string(measured) +
                              " verticals per second (its format at " + std::to_string(cardFps) +
                              "), not the sequence's " + std::to_string(formatRate);
      state.SkipWithError(why.c_str());
      break;
    }
    const host::PlayFigures figures = host::CountPlay(out, frames, host::Cadence{1, 1});
    verticals += double(lastVertical - firstVertical);
    seconds += elapsed;
    shown += uint64_t(figures.shown);
    repeated += uint64_t(figures.lateRepeats);
    dropped += uint64_t(figures.dropped);
    underruns += uint64_t(figures.underruns);
    lowBandwidth += uint64_t(figures.lowBandwidth);
    unclean += figures.Clean() ? 0 : 1;
    playerNs += double(playerRunNs) / double(std::max<int64_t>(figures.shown, 1));
  }
  if (seconds > 0) {
    const double runs = double(state.iterations());
    char label[256];
    std::snprintf(label, sizeof label,
                  "%s: %.3f verticals per second; shown %.0f, repeated %.0f, dropped %.0f, low "
                  "bandwidth %.0f, underruns %.0f; player %.2f ms of processor a frame",
                  unclean == 0 ? "clean" : "NOT CLEAN", verticals / seconds, double(shown) / runs,
                  double(repeated) / runs, double(dropped) / runs, double(lowBandwidth) / runs,
                  double(underruns) / runs, playerNs / 1e6 / runs);
    state.SetLabel(label);
  }
  const auto average = benchmark::Counter::kAvgIterations;
  state.counters["verticals_per_second"] =
      benchmark::Counter(seconds > 0 ? verticals / seconds : 0);
  state.counters["shown"] = benchmark::Counter(double(shown), average);
  state.counters["repeated"] = benchmark::Counter(double(repeated), average);
  state.counters["dropped"] = benchmark::Counter(double(dropped), average);
  state.counters["underruns"] = benchmark::Counter(double(underruns), average);
  state.counters["low_bandwidth"] = benchmark::Counter(double(lowBandwidth), average);
  state.counters["player_ms_per_frame"] = benchmark::Counter(playerNs / 1e6, average);
  state.counters["unclean_runs"] = benchmark::Counter(double(unclean));
}
BENCHMARK(BM_PlayerRealTime1080p5994)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The least a player does per frame: one 1080p 10-bit picture into the
// card's frame memory.
void BM_MemcpyFrame1080p10Bit(benchmark::State& state) {
  std::vector<uint8_t> source(size_t(5120) * 1080, 0x40), card(source.size());
  for (auto _ : state) {
    std::memcpy(card.data(), source.data(), source.size());
    benchmark::DoNotOptimize(card.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_MemcpyFrame1080p10Bit);

}  // namespace

BENCHMARK_MAIN();
