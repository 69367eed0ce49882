// A whole session of the player through its entry, the way the host runs
// one, against the software card and the stand-in host: start-up, a new
// play list, the display, activation, preroll and play on the card's
// stepped clock, position, stop, step, a still frame, the settings dialog,
// real-time status, deactivation, close and shut-down.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "card_stream_fixture.h"
#include "foundation/pn_os.h"
#include "host/card_output.h"
#include "host/player_host.h"
#include "player/av_stream_mgr.h"
#include "player/av_stream_window.h"
#include "player/player.h"
#include "player/task_stream_qor.h"
#include "ui/test_hooks.h"
#include "ui/view.h"
#include "ui/window.h"

extern "C" int32_t xPlayEntry(int32_t selector, pmStdParms* stdParms, void* privateData,
                              void* param);

namespace card_stream {
namespace {

constexpr int32_t kPlayId = 7;
constexpr int kMonitorW = 192, kMonitorH = 108;

host::SequenceSpec Interlaced1080() {
  host::SequenceSpec s;
  s.width = 1920;
  s.height = 1080;
  s.rateNumerator = 30000;
  s.rateDenominator = 1001;
  s.fieldType = 1;
  s.frames = 120;
  s.audioChannels = 8;
  return s;
}

// What one output vertical of the card showed.
struct OutFrame {
  uint32_t offset;
  std::vector<uint8_t> audio;
  uint32_t videoBytes = 0;
};

class PlayerSession : public SoftCardTest {
 protected:
  PlayerSession()
      : host_(Interlaced1080()),
        window_(ui::MakeRect(0, 0, kMonitorW, kMonitorH), ui::kWindowStyleTitled,
                ui::BackingStore::kBuffered, false) {
    view_ = window_.ContentView()->AddSubview(
        std::make_unique<ui::View>(ui::MakeRect(0, 0, kMonitorW, kMonitorH)));
  }

  void SetUp() override {
    SoftCardTest::SetUp();
    ui::test::Reset();
    board_ = AddBoard(BOARD_ID_TAVI3);
  }

  void TearDown() override {
    for (const std::string& problem : host_.Problems()) ADD_FAILURE() << problem;
    SoftCardTest::TearDown();
  }

  int32_t Call(int32_t selector, void* param) {
    return xPlayEntry(selector, host_.StdParms(), player_, param);
  }
  PrTime Frames(int64_t n) const { return n * host_.Sequence().TicksPerFrame(); }

  // Steps the card's clock one frame at a time while the engine plays,
  // each step only once `ready` says the engine has done all it can before
  // the card's next frame (by default: the engine is settled). Every frame
  // that went out, in order.
  std::vector<OutFrame> RunToEnd(int maxSteps, const std::function<bool()>& ready = {}) {
    std::vector<OutFrame> out;
    RunWhile(
        maxSteps, ready, [] { return true; }, out);
    return out;
  }
  // The same while `more` holds; adds to `out`.
  void RunWhile(int maxSteps, const std::function<bool()>& ready, const std::function<bool()>& more,
                std::vector<OutFrame>& out) {
    CTaskStreamQor* engine = player_->QueryEngine();
    auto settled = ready ? ready : [engine] { return engine->QuerySettled(); };
    for (int step = 0; step < maxSteps && engine->QueryIsPlaying(); ++step) {
      // A real-time bound only: a settled engine is what lets the step go.
      bool ready = settled();
      for (int wait = 0; wait < 20000 && !ready; ++wait) {
        PnSleep(1);
        ready = settled();
      }
      if (!ready && engine->QueryIsPlaying()) {
        ADD_FAILURE() << "the engine never settled at step " << step;
        break;
      }
      if (!more()) break;
      const uint32_t processed = cardsim::GetCarouselChannel(board_, 0).processed;
      cardsim::StepFrames(board_, 1);
      const cardsim::CarouselChannelView ring = cardsim::GetCarouselChannel(board_, 0);
      if (ring.processed == processed) continue;
      cardsim::CarouselSlotView slot{};
      EXPECT_TRUE(cardsim::GetCarouselSlot(board_, 0, uint32_t(ring.active), &slot));
      out.push_back({slot.userValue, slot.audio, slot.videoBytes});
    }
  }
  // Ready to step while the host holds one builder back: the other builder
  // is done and the feeder has nothing to send.
  std::function<bool()> ReadyWhileHeld(int heldTask) {
    CTaskStreamQor* engine = player_->QueryEngine();
    const int other = heldTask == CTaskStreamQor::kTaskVideo ? CTaskStreamQor::kTaskAudio
                                                             : CTaskStreamQor::kTaskVideo;
    return [this, engine, other] {
      return engine->QuerySettled() || (host_.Holding() && engine->QueryBuilderSettled(other) &&
                                        engine->QueryFeederSettled());
    };
  }

  // Checks that every frame that carries sound carries its own: frame n
  // of the play (counted from the start, each vertical a frame) the n-th
  // sound buffer the host handed out, whatever became of the buffers
  // before it. Frames without sound are counted.
  int CheckSoundInPlace(const std::vector<OutFrame>& shown, PrTime start) {
    host::PlayAudioState state;
    EXPECT_TRUE(host_.AudioState(kPlayId, &state));
    int64_t sample = int64_t(static_cast<long double>(start) * 48000 / host::kTicksPerSecond);
    int silent = 0;
    double worst = 0;
    for (size_t n = 0; n < shown.size(); ++n) {
      if (n >= state.reads.size()) {
        ADD_FAILURE() << "frame " << n << " went out before its sound was asked for";
        break;
      }
      const OutFrame& frame = shown[n];
      if (frame.audio.empty()) {
        ++silent;
      } else {
        EXPECT_EQ(frame.audio.size(), size_t(state.reads[n]) * 32) << "frame " << n;
        for (size_t i = 0; i + 32 <= frame.audio.size(); i += 32) {
          for (int c = 0; c < 8; ++c) {
            int32_t word = 0;
            std::memcpy(&word, &frame.audio[i + 4 * size_t(c)], 4);
            const double got = double(word) / 2147483648.0;
            const double want =
                host::SequenceSample(host_.Sequence(), 8, c, sample + int64_t(i / 32), 48000);
            worst = std::max(worst, std::abs(got - want));
          }
        }
      }
      sample += state.reads[n];
    }
    EXPECT_LT(worst, 1e-4);
    return silent;
  }

  // Start-up, a play list of the host's sequence, the monitor view, and
  // the card claimed.
  void OpenSession() {
    pmStartupRec startup{};
    ASSERT_EQ(xPlayEntry(playmod_Startup, host_.StdParms(), nullptr, &startup), 0);
    EXPECT_STREQ(startup.classID, "f82ba295-c52d-413d-a8d7-5a86d976fe10");
    const int32_t timeline = host_.Segments().AddTimeline({});
    pmNewListParms list = host_.NewListRecord(kPlayId, timeline);
    ASSERT_EQ(xPlayEntry(playmod_NewList, host_.StdParms(), &player_, &list), 0);
    ASSERT_NE(player_, nullptr);
    pmDisplayPos display{view_, 0, 0, kMonitorW, kMonitorH};
    EXPECT_EQ(Call(playmod_SetDisp, &display), 0);
    pmVideoDisplayType type{};
    type.displayType = kPmDisplayComposite;
    EXPECT_EQ(Call(playmod_SetVideoDisplayType, &type), 0);
    EXPECT_EQ(Call(playmod_VideoSequenceHasChanged, nullptr), 0);
    pmActivateRec activate{1, 2, 0, 0};
    ASSERT_EQ(Call(playmod_Activate, &activate), 0);
  }
  void CloseSession() {
    pmActivateRec activate{0, 2, 0, 0};
    EXPECT_EQ(Call(playmod_Activate, &activate), 0);
    EXPECT_EQ(Call(playmod_Close, nullptr), 0);
    player_ = nullptr;
    EXPECT_EQ(xPlayEntry(playmod_Shutdown, host_.StdParms(), nullptr, nullptr), 0);
  }
  // Preroll and play of the span, the card's clock left to the test.
  void Start(pmPlayParms play) {
    cardsim::SetClockMode(cardsim::ClockMode::kManual);
    ASSERT_EQ(Call(playmod_Preroll, &play), 0);
    ASSERT_EQ(Call(playmod_Play, nullptr), 0);
  }
  // The statistics the engine keeps.
  CTaskStreamQor::Statistics Statistics() {
    CTaskStreamQor::Statistics stats{};
    player_->QueryEngine()->QueryDroppedFrames(&stats);
    return stats;
  }
  // Preroll and play of the span on the card's own clock, then frames
  // while it plays (at most maxSteps verticals), then stop.
  std::vector<OutFrame> PlaySpan(pmPlayParms play, int maxSteps) {
    cardsim::SetClockMode(cardsim::ClockMode::kManual);
    EXPECT_EQ(Call(playmod_Preroll, &play), 0);
    EXPECT_EQ(Call(playmod_Play, nullptr), 0);
    std::vector<OutFrame> shown = RunToEnd(maxSteps);
    cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
    EXPECT_EQ(Call(playmod_Stop, nullptr), 0);
    return shown;
  }
  // The card's output of the frame at this offset, still in its ring,
  // decoded and shrunk by whole-block averages to the monitor's size.
  // A frame of the card's ring as the card shows it, decoded.
  std::vector<uint8_t> CardFrameRgb(uint32_t slot) {
    const uint32_t frameSize = std::max<uint32_t>(
        QMX2BoardGetFrameBufferSize(BOARD_ID_TAVI3, QMX2_FG_1920x1080, QMX2_FBF_10BIT_YCBCR),
        0x800000);
    uint64_t size = 0;
    const uint8_t* memory = cardsim::FrameMemory(board_, &size);
    cardsim::CarouselSlotView view{};
    if (!cardsim::GetCarouselSlot(board_, 0, slot, &view) || !view.filled ||
        uint64_t(slot + 1) * frameSize > size)
      return {};
    return host::CardFrameToRgb(memory + uint64_t(slot) * frameSize, frameSize,
                                view.frameBufferFormat, int32_t(view.pitch), view.bottomToTop, 1920,
                                1080);
  }
  std::vector<uint8_t> CardFrameAtMonitorSize(uint32_t offset) {
    for (uint32_t slot = 0; slot < 64; ++slot) {
      cardsim::CarouselSlotView view{};
      if (!cardsim::GetCarouselSlot(board_, 0, slot, &view) || !view.filled ||
          view.userValue != offset)
        continue;
      const std::vector<uint8_t> rgb = CardFrameRgb(slot);
      if (rgb.empty()) return {};
      std::vector<uint8_t> small(size_t(kMonitorW) * kMonitorH * 3);
      for (int y = 0; y < kMonitorH; ++y)
        for (int x = 0; x < kMonitorW; ++x)
          for (int c = 0; c < 3; ++c) {
            int sum = 0;
            for (int dy = 0; dy < 10; ++dy)
              for (int dx = 0; dx < 10; ++dx)
                sum += rgb[(size_t(y * 10 + dy) * 1920 + size_t(x * 10 + dx)) * 3 + size_t(c)];
            small[(size_t(y) * kMonitorW + size_t(x)) * 3 + size_t(c)] = uint8_t((sum + 50) / 100);
          }
      return small;
    }
    return {};
  }
  std::vector<uint8_t> MonitorRgb() {
    const ui::Canvas& canvas = window_.BackingCanvas();
    std::vector<uint8_t> rgb;
    for (int y = 0; y < kMonitorH; ++y)
      for (int x = 0; x < kMonitorW; ++x) {
        const ui::Color c = canvas.At(x, y);
        rgb.insert(rgb.end(), {c.r, c.g, c.b});
      }
    return rgb;
  }

  static std::vector<uint32_t> Offsets(const std::vector<OutFrame>& frames) {
    std::vector<uint32_t> out;
    for (const OutFrame& f : frames) out.push_back(f.offset);
    return out;
  }

  host::PlayerHost host_;
  ui::Window window_;
  ui::View* view_ = nullptr;
  CPlayer* player_ = nullptr;
  int board_ = -1;
};

TEST_F(PlayerSession, PlaysTheSequenceToTheCardInOrderWithContinuousSound) {
  OpenSession();
  EXPECT_TRUE(player_->QueryActivated());

  // Frames 10 to 50, the end included, on the card's own clock.
  cardsim::SetClockMode(cardsim::ClockMode::kManual);
  pmPlayParms play{Frames(10), Frames(50), Frames(10), 0, 1.0f, 0, 0, 0};
  ASSERT_EQ(Call(playmod_Preroll, &play), 0);
  EXPECT_EQ(play.speed, 1.0f);
  ASSERT_EQ(Call(playmod_Play, nullptr), 0);
  pmPosRec position{};
  EXPECT_EQ(Call(playmod_GetPos, &position), 0);
  EXPECT_EQ(position.playing, 1);
  const std::vector<OutFrame> shown = RunToEnd(200);
  cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);

  ASSERT_EQ(shown.size(), 41u);
  for (size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i].offset, 10 + i) << "frame " << i;
  CTaskStreamQor::Statistics stats{};
  player_->QueryEngine()->QueryDroppedFrames(&stats);
  EXPECT_EQ(stats.cardDropped, 0u);
  EXPECT_EQ(stats.repeats, 0u);
  EXPECT_EQ(stats.missingAudio, 0u);

  // The sound of the frames follows on sample by sample from the host's
  // sequence from the play's first frame on: eight 24-bit samples in the
  // top of 32-bit words a sample frame.
  int64_t sample = int64_t(static_cast<long double>(Frames(10)) * 48000 / host::kTicksPerSecond);
  double worst = 0;
  for (const OutFrame& frame : shown) {
    ASSERT_EQ(frame.audio.size() % 32, 0u);
    EXPECT_GE(frame.audio.size() / 32, 1601u);
    EXPECT_LE(frame.audio.size() / 32, 1602u);
    for (size_t i = 0; i + 32 <= frame.audio.size(); i += 32, ++sample) {
      for (int c = 0; c < 8; ++c) {
        int32_t word = 0;
        std::memcpy(&word, &frame.audio[i + 4 * size_t(c)], 4);
        const double got = double(word) / 2147483648.0;
        const double want = host::SequenceSample(host_.Sequence(), 8, c, sample, 48000);
        worst = std::max(worst, std::abs(got - want));
      }
    }
  }
  EXPECT_LT(worst, 1e-4);

  EXPECT_EQ(Call(playmod_Stop, nullptr), 0);
  EXPECT_FALSE(player_->QueryPlaying());
  EXPECT_EQ(Call(playmod_GetPos, &position), 0);
  EXPECT_EQ(position.playing, 0);

  // Position and step show still frames; the current time follows.
  PrTime to = Frames(20);
  EXPECT_EQ(Call(playmod_SetPos, &to), 0);
  EXPECT_EQ(Call(playmod_GetPos, &position), 0);
  EXPECT_EQ(position.position, Frames(20));
  PrTime delta = Frames(3);
  EXPECT_EQ(Call(playmod_Step, &delta), 0);
  EXPECT_EQ(Call(playmod_GetPos, &position), 0);
  EXPECT_EQ(position.position, Frames(23));
  EXPECT_EQ(host_.Renders().back().time, Frames(23));

  // The monitor shows what the card put out for the still frame, at the
  // monitor's size.
  const std::vector<uint8_t> card = CardFrameAtMonitorSize(23);
  ASSERT_FALSE(card.empty()) << "the card did not put the still frame out";
  const std::vector<uint8_t> monitor = MonitorRgb();
  double total = 0;
  for (size_t i = 0; i < card.size(); ++i) total += std::abs(int(card[i]) - int(monitor[i]));
  EXPECT_LT(total / double(card.size()), 4.0);

  // The settings dialog, scripted: the overlays switched on and confirmed.
  pmFilePrefsRec prefs{};
  ui::test::Post({ui::test::Click(5005), ui::test::Click(5029)});
  EXPECT_EQ(xPlayEntry(playmod_GetFilePrefs, host_.StdParms(), nullptr, &prefs),
            playmod_BroadcastPrefs);
  char* block = prefs.settingsBlock;
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(player_->QuerySettings().QueryOverlay(kOverlayEnabled));
  EXPECT_EQ(Call(playmod_SetFilePrefs, block), 0);
  EXPECT_TRUE(player_->QuerySettings().QueryOverlay(kOverlayEnabled));
  host_.Memory().Dispose(block);

  pmRTStatusRec status{};
  status.time = Frames(5);
  EXPECT_EQ(Call(playmod_GetRTStatusForTime, &status), 0);
  EXPECT_EQ(status.status, 0);

  CloseSession();
}

// A sound buffer the host hands out late: the frames whose sound is not
// there when the card needs them go out silent, and every later frame
// carries its own sound, not the one of the frame before.
TEST_F(PlayerSession, AFrameSentWithoutItsSoundLeavesTheRestOfThePlayInSync) {
  OpenSession();
  host_.HoldAudioAfter(20);
  Start({Frames(10), Frames(59), Frames(10), 0, 1.0f, 0, 0, 0});
  auto missing = [this] { return Statistics().missingAudio; };
  // While the ring holds enough, a picture waits for its sound; then the
  // card's need comes first.
  std::vector<OutFrame> shown;
  RunWhile(
      100, ReadyWhileHeld(CTaskStreamQor::kTaskAudio), [&] { return missing() < 3; }, shown);
  EXPECT_EQ(missing(), 3u);
  host_.ReleaseHolds();
  RunWhile(
      200, {}, [] { return true; }, shown);
  cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);

  ASSERT_EQ(shown.size(), 50u);
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].offset, 10 + i) << "frame " << i;
  for (size_t i = 20; i < 23; ++i) EXPECT_TRUE(shown[i].audio.empty()) << "frame " << i;
  EXPECT_EQ(CheckSoundInPlace(shown, Frames(10)), 3);
  EXPECT_EQ(missing(), 3u);
  EXPECT_EQ(Call(playmod_Stop, nullptr), 0);
  CloseSession();
}

// Pictures the host renders late: the card's ring runs low, the frames
// sent while it holds five or fewer go as three quarters of a frame, the
// picture that comes is sent again until the ring holds more than seven,
// and the pictures after it catch up with the play's time; the sound stays
// with the play's time throughout.
TEST_F(PlayerSession, APictureRenderedLateIsBridgedWhileTheSoundKeepsItsPlace) {
  OpenSession();
  host_.HoldRenderFrom(35);
  Start({Frames(10), Frames(69), Frames(10), 0, 1.0f, 0, 0, 0});
  std::vector<OutFrame> shown;
  RunWhile(
      100, ReadyWhileHeld(CTaskStreamQor::kTaskVideo),
      [&] { return cardsim::GetCarouselChannel(board_, 0).level > 3; }, shown);
  host_.ReleaseHolds();
  RunWhile(
      200, {}, [] { return true; }, shown);
  cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);

  const CTaskStreamQor::Statistics stats = Statistics();
  ASSERT_EQ(shown.size(), 60u);
  uint32_t again = 0, partial = 0, full = 0;
  for (const OutFrame& f : shown) full = std::max(full, f.videoBytes);
  for (size_t i = 0; i < shown.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(shown[i].offset, shown[i - 1].offset) << "frame " << i;
      if (shown[i].offset == shown[i - 1].offset) ++again;
    }
    if (shown[i].videoBytes == full * 3 / 4) ++partial;
  }
  EXPECT_GT(again, 0u);
  EXPECT_EQ(stats.repeats, again);
  // Only the late picture goes again, sent at ring levels 3 to 7 (the
  // frames before it went out once each while the ring held plenty).
  EXPECT_EQ(again, 4u);
  // Sent at ring levels 3, 4 and 5.
  EXPECT_EQ(partial, 3u);
  EXPECT_EQ(stats.lowBandwidth, 3u);
  EXPECT_EQ(stats.cardDropped, 0u);
  EXPECT_EQ(stats.missingAudio, 0u);
  // The pictures have caught up with the play's time well before its end.
  for (size_t i = shown.size() - 10; i < shown.size(); ++i)
    EXPECT_EQ(shown[i].offset, 10 + i) << "frame " << i;
  EXPECT_EQ(CheckSoundInPlace(shown, Frames(10)), 0);
  EXPECT_EQ(Call(playmod_Stop, nullptr), 0);
  CloseSession();
}

// The card plays out what its ring holds after the last record went to
// it; the monitor follows to the end and keeps the last frame shown.
TEST_F(PlayerSession, TheMonitorShowsTheLastFrameOfThePlay) {
  OpenSession();
  Start({Frames(10), Frames(50), Frames(10), 0, 1.0f, 0, 0, 0});
  const std::vector<OutFrame> shown = RunToEnd(200);
  cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
  ASSERT_FALSE(shown.empty());
  ASSERT_EQ(shown.back().offset, 50u);
  CTaskStreamQor* engine = player_->QueryEngine();
  for (int wait = 0; wait < 5000 && engine->QueryTask(CTaskStreamQor::kTaskMonitor).state !=
                                        CTaskStreamQor::kTaskIdle;
       ++wait)
    PnSleep(1);
  CAvStream* gui = nullptr;
  player_->QueryStreams()->AcquireGuiStream(&gui);
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(static_cast<CAvStreamWindow*>(gui)->QueryLastShownOffset(), 50u);
  // What the view shows is that frame as the card put it out.
  const std::vector<uint8_t> card = CardFrameAtMonitorSize(50);
  ASSERT_FALSE(card.empty());
  const std::vector<uint8_t> monitor = MonitorRgb();
  double total = 0;
  for (size_t i = 0; i < card.size(); ++i) total += std::abs(int(card[i]) - int(monitor[i]));
  EXPECT_LT(total / double(card.size()), 4.0);
  EXPECT_EQ(Call(playmod_Stop, nullptr), 0);
  CloseSession();
}

// A picture the host puts goes to the card when it is of the card's size;
// one that is not would not fit the card's frame, and is refused with its
// reason while the card keeps what it showed.
TEST_F(PlayerSession, PutFrameShowsAPictureOfTheCardsSizeAndRefusesAnyOther) {
  OpenSession();
  auto picture = [&](int32_t width, int32_t height) {
    PPixHand p = host_.Pictures().Create(width, height, 0x61726762);  // 'bgra'
    int32_t rowBytes = 0;
    uint8_t* rows = host_.Pictures().Plane(p, 0, &rowBytes);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        uint8_t* px = rows + int64_t(y) * rowBytes + 4 * x;
        px[0] = uint8_t(x), px[1] = uint8_t(y), px[2] = uint8_t(x + y), px[3] = 255;
      }
    return p;
  };
  auto cardTransfers = [&] {
    return cardsim::CallsOf(CARDSIM_METHOD_CAROUSEL_TRANSFER, board_).size();
  };

  PPixHand fits = picture(1920, 1080);
  pmPutFrameRec put{0, fits, kPmPutFrameCard | kPmPutFrameMonitor};
  const size_t before = cardTransfers();
  EXPECT_EQ(Call(playmod_PutFrame, &put), 0);
  EXPECT_GT(cardTransfers(), before);
  const cardsim::CarouselChannelView ring = cardsim::GetCarouselChannel(board_, 0);
  const std::vector<uint8_t> shown = CardFrameRgb(uint32_t(ring.active));
  ASSERT_EQ(shown.size(), size_t(1920) * 1080 * 3);
  // The card's 8-bit 4:2:2 keeps the grey of a pixel within a few codes.
  for (int32_t y : {0, 500, 1079})
    for (int32_t x : {0, 700, 1918}) {
      const uint8_t* got = &shown[(size_t(y) * 1920 + size_t(x)) * 3];
      const int luma = (int(got[0]) + int(got[1]) + int(got[2])) / 3;
      const int want = (int(uint8_t(x + y)) + int(uint8_t(y)) + int(uint8_t(x))) / 3;
      EXPECT_NEAR(luma, want, 12) << x << "," << y;
    }
  EXPECT_TRUE(host_.ErrorTexts().empty());

  PPixHand tooBig = picture(3840, 2160);
  put.picture = tooBig;
  const size_t shownBefore = cardTransfers();
  EXPECT_EQ(Call(playmod_PutFrame, &put), playmod_ErrDriver);
  EXPECT_EQ(cardTransfers(), shownBefore);
  ASSERT_EQ(host_.ErrorTexts().size(), 1u);
  EXPECT_EQ(host_.ErrorTexts()[0],
            "The picture is 3840x2160; the card shows pictures of 1920x1080.");
  // A smaller one does not fit either, and the monitor alone takes any.
  PPixHand small = picture(1280, 720);
  put.picture = small;
  EXPECT_EQ(Call(playmod_PutFrame, &put), playmod_ErrDriver);
  put.flags = kPmPutFrameMonitor;
  EXPECT_EQ(Call(playmod_PutFrame, &put), 0);
  EXPECT_EQ(cardTransfers(), shownBefore);
  for (PPixHand p : {fits, tooBig, small}) host_.Pictures().Dispose(p);
  CloseSession();
}

// A picture of the card's size whose transfer the card refuses is the
// call's failure, with its reason through the host's error suite; the
// monitor still shows it, and the next picture goes to the card again.
TEST_F(PlayerSession, PutFrameFailsWhenTheCardsTransferFails) {
  OpenSession();
  PPixHand picture = host_.Pictures().Create(1920, 1080, 0x61726762);  // 'bgra'
  pmPutFrameRec put{0, picture, kPmPutFrameCard | kPmPutFrameMonitor};
  cardsim::InjectFailure(board_, CARDSIM_METHOD_CAROUSEL_TRANSFER, 0xE00002C2);
  EXPECT_EQ(Call(playmod_PutFrame, &put), playmod_ErrDriver);
  ASSERT_EQ(host_.ErrorTexts().size(), 1u);
  EXPECT_EQ(host_.ErrorTexts()[0], "The card did not take the picture: its transfer failed.");
  CAvStream* gui = nullptr;
  player_->QueryStreams()->AcquireGuiStream(&gui);
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(gui->QueryFramesOut(), 1u);

  EXPECT_EQ(Call(playmod_PutFrame, &put), 0);
  EXPECT_EQ(host_.ErrorTexts().size(), 1u);
  EXPECT_EQ(cardsim::GetCarouselChannel(board_, 0).processed, 1u);
  host_.Pictures().Dispose(picture);
  CloseSession();
}

TEST_F(PlayerSession, PlayingBackwardsStopsAtTheStartOfTheSpanAndLoopsFromItsEnd) {
  OpenSession();
  const std::vector<OutFrame> once =
      PlaySpan({Frames(10), Frames(50), Frames(20), 0, -1.0f, 0, 0, 0}, 100);
  EXPECT_EQ(Offsets(once), (std::vector<uint32_t>{20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10}));

  const std::vector<OutFrame> looped =
      PlaySpan({Frames(10), Frames(50), Frames(13), 1, -1.0f, 0, 0, 0}, 8);
  EXPECT_EQ(Offsets(looped), (std::vector<uint32_t>{13, 12, 11, 10, 49, 48, 47, 46}));
  CloseSession();
}

TEST_F(PlayerSession, TheHostsDeckMustPrepareAndStartOrNothingPlays) {
  OpenSession();
  pmPlayParms play{Frames(10), Frames(30), Frames(10), 0, 1.0f, 1, 42, 0};
  host_.SetDeviceResult(1, kPrSuiteErrorFail);  // the deck cannot preroll
  EXPECT_EQ(Call(playmod_Preroll, &play), playmod_NoPlayer);
  EXPECT_FALSE(player_->QueryPlaying());

  host_.SetDeviceResult(1, kPrSuiteErrorNone);
  host_.SetDeviceResult(2, kPrSuiteErrorFail);  // nor start
  EXPECT_EQ(Call(playmod_Preroll, &play), 0);
  EXPECT_EQ(Call(playmod_Play, nullptr), playmod_NoPlayer);
  EXPECT_EQ(Call(playmod_Stop, nullptr), 0);

  // A deck that starts and says so through the player's event.
  host_.SetDeviceResult(2, kPrSuiteErrorNone);
  host_.SignalOnDeviceStart(CPlayer::kEventName);
  EXPECT_EQ(Call(playmod_Preroll, &play), 0);
  EXPECT_EQ(Call(playmod_Play, nullptr), 0);
  EXPECT_EQ(Call(playmod_Stop, nullptr), 0);
  CloseSession();
}

}  // namespace
}  // namespace card_stream
