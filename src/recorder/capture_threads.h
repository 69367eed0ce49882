// The two threads of a running capture and the record they work from. The
// capture thread moves frames from the card's Carousel into a ring of
// slots, with their sound and time code; the disk thread takes the slots in
// order and hands pictures and sound to the writer, and hands the preview
// the newest picture whenever the preview has asked for one.
//
// The threads see nothing of the engine but their record, PnCaptureRun:
// what they read (filled by the engine when it queues the capture, fixed
// while the capture runs), the ring they fill and empty, and the counters
// and flags they write. The engine owns the record and reads the counters.
//
// Which thread writes what while a capture runs: the capture thread the
// produced count, the slots it fills, the dropped count, the first
// transfer and the input's drop flag; the disk thread the written and frame
// counts and the preview's frame; the display thread (the engine's preview
// step) the preview's request; the host's thread the start time code.
// Counters and flags are atomics (release on store, acquire on load) so a
// reader sees what its counter or flag stands for.
//
// A sequence writer may write a frame's file behind (PnMediaSeq): the disk
// thread then holds that frame's slot until the writer has put the file in
// place, and only then counts it, hands on its sound, offers it to the
// preview and gives the slot back to the capture thread (the written
// count). The capture thread never refills a buffer the writer still reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "recorder/pn_pyra_capture.h"
#include "recorder/pn_thread.h"

// The card's crosspoint a capture's Carousel runs on.
inline constexpr QMX2Crosspoint kPnCaptureCrosspoint = QMX2Crosspoint(2);

// One slot of the ring: a frame as the card delivered it, with room for
// the writer's file header before the picture, and the frame's audio.
class PnMediaSeq;

struct PnPyraFrameSlot {
  uint8_t* buffer = nullptr;  // page-aligned
  uint32_t size = 0;
  std::atomic<bool> filled{false};
  std::atomic<bool> unflipped{false};
  std::atomic<bool> hasTimeCode{false};
  std::atomic<bool> keep{false};
  char timeCode[12] = "00:00:00:00";
  // Audio of the frame as the card delivered it.
  uint8_t* audio = nullptr;  // 1 MiB
  uint32_t audioSize = 0;
  uint32_t audioFirstChannel = 0;
  uint32_t audioBytes = 0;
  // Where the frame stands in the input: its number among the card's
  // frames since the take's first (told by the card's frame times, so a
  // frame the card lost leaves its number out), and the card's count of
  // sound samples as it came in.
  int64_t position = 0;
  uint64_t audioClock = 0;
};

// The first failure that ended a capture early, with its words for the
// user and the operating system's error number behind it. Any thread keeps
// one; later ones are dropped.
class PnCaptureFailure {
 public:
  void Keep(PnErr result, const std::string& text, int osError = 0);
  void Clear();
  PnErr Code() const { return code_.load(std::memory_order_acquire); }
  std::string Text() const;
  int OsError() const;

 private:
  mutable std::mutex mutex_;
  std::string text_;
  int osError_ = 0;
  std::atomic<PnErr> code_{kPnErrSuccess};
};

// The preview's frame, passed between the display thread and the disk
// thread: the preview asks (kWanted), the disk thread hands it the newest
// picture it has written (kReady) by swapping the slot's buffer for the
// preview's, and the preview asks again once it has drawn it. Neither side
// ever waits for the other.
enum class PnPreviewState : int32_t { kIdle, kWanted, kReady };

struct PnCaptureRun {
  // ---- Filled when the capture is queued; fixed while it runs ---------------------
  CQMX2Card2* card = nullptr;
  PnMediaFileBase* writer = nullptr;
  // The writer, when it writes frames behind; null otherwise.
  PnMediaSeq* sequence = nullptr;
  QMX2VideoFormatDescription format{};  // the input's video format
  PnMediaWriteFormat writeFormat{};
  PnImageWriteFormat frameRequest{};  // the disk thread fills each frame's part
  PnAudioWriteFormat audioRequest{};
  bool videoPresent = false;
  bool audioPresent = false;
  bool abortOnDrops = false;
  int32_t timeCodeKind = 0;  // 1: the input's RP 188 labels every frame
  // In the units of the frame count; -1 for none.
  int32_t frameLimit = -1;
  int32_t videoInputDelay = 0;
  // A sub-rate 720p capture of pictures: the card frames to keep are told
  // by the marks of their time code, and the count is of kept pictures,
  // each whole once the next begins.
  bool pictureCounting = false;
  uint32_t frameBufferFormat = QMX2_FBF_8BIT_YCBCR;
  uint32_t cardImageOffset = 0;
  // The writer's code stores this picture one line lower than the card
  // gives it (its fields exchanged), so the disk thread exchanges them.
  bool shiftFields = false;
  uint32_t cardAudioChannels = 6;
  // The start time code: written by the host's thread before it sets
  // startTCGiven, read by the capture thread after it sees it set.
  char startTCText[PnTimeCodeUtil::kTextSize] = "00:00:00:00";
  std::atomic<bool> startTCGiven{false};

  // ---- Ring ----------------------------------------------------------------------
  int32_t slotCount = 0;
  PnPyraFrameSlot slots[kPnPyraRingSlots];
  uint8_t* scratch = nullptr;  // converted audio, 1 MiB
  uint32_t imageOffset = 0;    // writer header bytes before the picture
  std::atomic<int32_t> produced{0};
  std::atomic<int32_t> written{0};
  std::atomic<int32_t> frameCount{0};

  // ---- Preview ----------------------------------------------------------------------
  uint8_t* previewBuffer = nullptr;  // a slot's buffer while the preview holds it
  bool previewFlipped = false;       // its rows already in top-to-bottom order
  std::atomic<PnPreviewState> preview{PnPreviewState::kIdle};
  int32_t previewTaken = 0;  // display thread: frames handed to the preview

  // ---- What the capture thread reports ------------------------------------------
  // What the take lacks so far: the card frames (or, counting pictures,
  // the pictures) the input brought between the take's first and the last
  // it holds that the card lost. Frames after the take's last are not its.
  std::atomic<int32_t> droppedFrames{0};
  RP188_STRUCT firstRP188{};  // valid once firstTransfer is set
  std::atomic<bool> firstTransfer{false};
  // The drop-frame flag of the input's time code, once the capture thread
  // has read one (-1 before); the disk thread puts it into the metadata.
  std::atomic<int32_t> rp188Drop{-1};
  PnCaptureFailure failure;

  // ---- Steering -------------------------------------------------------------------
  std::atomic<bool> started{false};  // the Carousel runs: frames may be taken
  std::atomic<bool> captureStop{false};
  std::atomic<bool> captureRunning{false};
  std::atomic<bool> diskStop{false};
  std::atomic<bool> diskRunning{false};
};

// The ring of the queued capture, sized from its formats. The ring of an
// earlier take serves again when its slots are large enough; either way
// only what the writer reads of a slot before a transfer writes it (the
// header room, what follows the picture) is cleared. Kept until freed.
PnErr PnAllocCaptureRing(PnCaptureRun& run);
void PnFreeCaptureRing(PnCaptureRun& run);

// Thread bodies; the argument is the PnCaptureRun.
void* PnCaptureThreadBody(void* run);
void* PnDiskThreadBody(void* run);

// Sets a thread's stop request and waits (1011 checks 5 ms apart) for its
// running flag to clear, then joins it. A thread that does not answer is
// never cancelled mid-write: the wait goes on until it ends.
void PnStopCaptureThread(PnThread*& thread, std::atomic<bool>& stop, std::atomic<bool>& running);
