// A card stream on the software card: the settings record, the host
// sequence it plays, records with card frames, sound and LUTs, and a play
// loop that feeds the ring the way the engine does while the card's clock
// steps one frame at a time, recording every frame that goes out.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "cardsim/cardsim_hooks.h"
#include "device/qmx2_board_caps.h"
#include "device/qmx2_card.h"
#include "frame/util_audio.h"
#include "frame/util_frame.h"
#include "frame/util_lut.h"
#include "hostsdk/pr_player.h"
#include "player/av_stream_qmx2.h"
#include "player/play_rec.h"
#include "player/seg_prefs.h"
#include "player/timeline.h"

namespace card_stream {

// The class names boards register under, one per board of a test.
inline const char* const kClassNames[] = {
    // clang-format off
    "com_qor_iokit_tavi3", "com_qor_iokit_tavi2",     "com_qor_iokit_tavilh",
    "com_qor_iokit_tavils", "com_qor_iokit_rudu",     "com_qor_iokit_tavilhi",
    "com_qor_iokit_rurovaruv", "com_qor_iokit_marlo"};
// clang-format on

// A board whose frame memory fits a 1080-line 10-bit frame, with room for
// both eyes' rings.
inline int AddBoard(QMX2BoardID id, const char* className = kClassNames[0]) {
  cardsim::BoardSpec spec;
  spec.className = className;
  spec.boardId = id;
  spec.frameSize = std::max<uint32_t>(
      QMX2BoardGetFrameBufferSize(id, QMX2_FG_1920x1080, QMX2_FBF_10BIT_YCBCR), 0x800000);
  spec.frameCount = std::max<uint32_t>(
      QMX2BoardGetNumberFrameBuffers(id, QMX2_FG_1920x1080, QMX2_FBF_10BIT_YCBCR), 24);
  const int key = cardsim::AddBoard(spec);
  EXPECT_GE(key, 0);
  return key;
}

// The host's sequence: frame size, rate as time scale over sample size,
// and field type (0 progressive, 1 upper first, 2 lower first).
inline void SetSequence(CTimeline& timeline, int width, int height, int scale, int size,
                        int fieldType) {
  pmNewListParms list{};
  list.timeScale = scale;
  list.sampleSize = size;
  list.width = width;
  list.height = height;
  list.fieldType = fieldType;
  timeline.SetNewList(&list);
}

// What one output vertical showed.
struct Shown {
  uint32_t user = 0;
  uint32_t firstWord = 0;  // of the picture
  uint32_t videoBytes = 0;
  std::vector<uint8_t> audio;
  std::vector<uint32_t> lut;
  std::vector<uint8_t> routing;
};

// Each test starts with an empty driver whose waits for a vertical step
// the board's clock at once, and must leave no board open.
class SoftCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cardsim::Reset();
    cardsim::SetClockMode(cardsim::ClockMode::kStepOnWait);
  }
  void TearDown() override {
    EXPECT_TRUE(CQMX2MacDriverInterface::sOpenBoards.empty()) << "a test left a board open";
    CQMX2MacDriverInterface::sOpenBoards.clear();
    EXPECT_EQ(cardsim::OpenHandleCount(), 0) << "driver handles leaked";
    cardsim::Reset();
  }
};

class CardStreamTest : public SoftCardTest {
 protected:
  void SetUp() override {
    SoftCardTest::SetUp();
    prefs_.SetDefault(nullptr, nullptr);
  }

  void TearDown() override {
    stream_.Close();
    SoftCardTest::TearDown();
  }

  // One board of the kind, with the stream opened on it.
  void OpenOn(QMX2BoardID id) {
    board_ = AddBoard(id);
    ASSERT_EQ(stream_.Open(0, &prefs_, &timeline_), 0);
  }

  void Sequence(int width, int height, int scale, int size, int fieldType = 0) {
    SetSequence(timeline_, width, height, scale, size, fieldType);
  }

  // The format the card runs, read by a card object of its own.
  QMX2VideoFormat CardFormat() {
    CQMX2Card card(0, false, 0xCE, nullptr);
    QMX2VideoFormat format = QMX2_FORMAT_UNKNOWN;
    card.GetVideoFormat(&format);
    return format;
  }

  // A record whose frame 0 (and frame 1 when asked) is a card frame of
  // the stream's format, its first word marking offset and eye.
  std::unique_ptr<CPlayRec> Record(unsigned offset, int samples = 0, bool secondEye = false,
                                   QMX2FrameBufferFormat format = QMX2_FBF_10BIT_YCBCR) {
    auto record = std::make_unique<CPlayRec>();
    record->Open();
    record->SetFrameOffset(offset);
    for (unsigned eye = 0; eye < (secondEye ? 2u : 1u); ++eye) {
      CUtilFrame* frame = CUtilFrame::Factory(kUtilFrameTypeQor, nullptr);
      EXPECT_TRUE(frame->Open(static_cast<CAvStreamLayout*>(&stream_), static_cast<int>(format)));
      const uint32_t mark = Mark(offset, eye);
      if (frame->QueryBuffer()) std::memcpy(frame->QueryBuffer(), &mark, sizeof mark);
      record->SetFrame(frame, eye);
    }
    if (samples > 0) record->SetAudio(Audio(offset, samples));
    return record;
  }

  static uint32_t Mark(unsigned offset, unsigned eye) { return 0xA5000000u | eye << 16 | offset; }

  // Eight channels of `samples` samples, each a value of its own.
  static CUtilAudio* Audio(unsigned offset, int samples) {
    std::vector<std::vector<float>> channels(8, std::vector<float>(static_cast<size_t>(samples)));
    std::vector<float*> pointers;
    for (size_t c = 0; c < channels.size(); ++c) {
      for (int i = 0; i < samples; ++i)
        channels[c][static_cast<size_t>(i)] =
            0.001f * static_cast<float>(c + 1) + 1e-6f * static_cast<float>(i + offset % 97);
      pointers.push_back(channels[c].data());
    }
    auto* audio = new CUtilAudio();
    EXPECT_TRUE(audio->Open());
    EXPECT_TRUE(audio->Copy(pointers.data(), 8, samples));
    return audio;
  }

  // Plays the records as the engine feeds a card: each goes in when the
  // ring has room for what one record takes; the ring starts when it first
  // has no room and the clock then steps one frame at a time until all has
  // gone out. Every frame that went out on each ring, in order.
  std::vector<Shown> Play(std::vector<std::unique_ptr<CPlayRec>>& records,
                          std::vector<Shown>* secondEye = nullptr) {
    std::vector<Shown> shown[2];
    uint32_t processed[2] = {0, 0};
    auto step = [&] {
      cardsim::StepFrames(board_, 1);
      for (uint32_t channel = 0; channel < 2; ++channel) {
        const cardsim::CarouselChannelView ring = cardsim::GetCarouselChannel(board_, channel);
        if (!ring.initialised || ring.processed == processed[channel]) continue;
        processed[channel] = ring.processed;
        shown[channel].push_back(Out(channel, static_cast<uint32_t>(ring.active)));
      }
    };
    stream_.Reset();
    bool playing = false;
    for (auto& record : records) {
      for (int guard = 0; guard < 100; ++guard) {
        unsigned free = 0;
        stream_.QueryAvailableFrames(&free, nullptr, nullptr, nullptr);
        if (free >= static_cast<unsigned>(stream_.QueryCacheSpaceNeeded())) break;
        if (!playing) stream_.Play();
        playing = true;
        step();
      }
      stream_.Cache(record.get());
    }
    if (!playing) stream_.Play();
    for (int guard = 0; guard < 100 && cardsim::GetCarouselChannel(board_, 0).level > 0; ++guard)
      step();
    stream_.Stop(false, nullptr);
    if (secondEye) *secondEye = shown[1];
    return shown[0];
  }

  Shown Out(uint32_t channel, uint32_t frame) {
    cardsim::CarouselSlotView slot{};
    EXPECT_TRUE(cardsim::GetCarouselSlot(board_, channel, frame, &slot));
    Shown s;
    s.user = slot.userValue;
    s.videoBytes = slot.videoBytes;
    s.audio = slot.audio;
    s.lut = slot.lut;
    s.routing = slot.routing;
    uint64_t size = 0;
    const uint8_t* memory = cardsim::FrameMemory(board_, &size);
    const uint64_t at = uint64_t{frame} * FrameSize();
    if (memory && at + 4 <= size) std::memcpy(&s.firstWord, memory + at, 4);
    return s;
  }

  uint32_t FrameSize() const {
    return std::max<uint32_t>(
        QMX2BoardGetFrameBufferSize(BoardId(), QMX2_FG_1920x1080, QMX2_FBF_10BIT_YCBCR), 0x800000);
  }
  QMX2BoardID BoardId() const { return stream_.QueryBoardInfo().boardID; }

  CSegPrefs prefs_;
  CTimeline timeline_;
  CAvStreamQmx2 stream_;
  int board_ = -1;
};

}  // namespace card_stream
