// The whole player at 1080p59.94 on the software card's real-time clock:
// the host hands out its pictures (drawn once, then copied as a host that
// renders from its cache does), the engine builds, feeds the card and draws
// the monitor, and the card shows one frame every 1/59.94 s. Reported per
// run: frames the card showed, frames sent again because the pictures fell
// behind (repeated), and the card's own underruns (dropped); the target is
// no repeat and no drop.
//
// The peer a user would compare with plays the same frames from memory:
// memcpy of each picture into the card's frame at the same rate, which is
// what any player must at least do.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "cardsim/cardsim_hooks.h"
#include "host/player_host.h"
#include "player/player.h"
#include "player/task_stream_qor.h"

extern "C" int32_t xPlayEntry(int32_t selector, pmStdParms* stdParms, void* privateData,
                              void* param);

namespace {

host::SequenceSpec Progressive1080p5994(int64_t frames) {
  host::SequenceSpec s;
  s.width = 1920;
  s.height = 1080;
  s.rateNumerator = 60000;
  s.rateDenominator = 1001;
  s.fieldType = 0;
  s.frames = frames;
  s.audioChannels = 2;
  return s;
}

void BM_PlayerRealTime1080p5994(benchmark::State& state) {
  const int64_t frames = state.range(0);
  uint64_t shown = 0, repeated = 0, dropped = 0;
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
    const PrTime tick = host.Sequence().TicksPerFrame();
    pmPlayParms play{0, (frames - 1) * tick, 0, 0, 1.0f, 0, 0, 0};
    xPlayEntry(playmod_Preroll, host.StdParms(), player, &play);
    cardsim::SetClockMode(cardsim::ClockMode::kRealtime);
    xPlayEntry(playmod_Play, host.StdParms(), player, nullptr);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration<double>(3.0 * double(frames) / 59.94 + 2.0);
    while (player->QueryEngine()->QueryIsPlaying() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    CTaskStreamQor::Statistics stats{};
    player->QueryEngine()->QueryDroppedFrames(&stats);
    const cardsim::CarouselChannelView ring = cardsim::GetCarouselChannel(board, 0);
    shown += ring.processed;
    repeated += stats.repeats;
    dropped += ring.dropped;
    cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
    xPlayEntry(playmod_Stop, host.StdParms(), player, nullptr);
    activate.activate = 0;
    xPlayEntry(playmod_Activate, host.StdParms(), player, &activate);
    xPlayEntry(playmod_Close, host.StdParms(), player, nullptr);
    xPlayEntry(playmod_Shutdown, host.StdParms(), nullptr, nullptr);
    cardsim::Reset();
  }
  state.counters["shown"] = benchmark::Counter(double(shown), benchmark::Counter::kAvgIterations);
  state.counters["repeated"] =
      benchmark::Counter(double(repeated), benchmark::Counter::kAvgIterations);
  state.counters["dropped"] =
      benchmark::Counter(double(dropped), benchmark::Counter::kAvgIterations);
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
