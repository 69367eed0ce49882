// The engine's private state: the writer and its records, the settings
// record, the ring of frame slots and the two threads' flags. Shared by the
// engine's files and the thread bodies (capture_threads.cpp); nothing else
// includes it.
//
// Which thread writes what: the host's thread everything while no capture
// runs; during a capture the capture thread the produced count, the
// producer position and the slots it fills, the disk thread the written
// count, the read position and the frame count, the display thread the
// displayed count. Counters are atomics (release on store, acquire on load)
// so a reader sees the slot contents its counter stands for.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "recorder/pn_pyra_capture.h"
#include "recorder/pn_thread.h"

struct PnPyraCapture::Impl {
  // ---- Settings --------------------------------------------------------------
  PnPyraCaptureInfo info{};
  int32_t bestSettings = -1;
  int32_t processors = 1;
  int32_t currentDuration = 1;
  PnSemaphore* semaphore = nullptr;
  PnCaptureOwner* owner = nullptr;
  std::wstring videoDir = L"C:\\";
  std::wstring audioDir = L"C:\\";
  std::wstring clipName = L"Untitled Clip 01";

  // ---- Writer --------------------------------------------------------------------
  std::unique_ptr<PnMediaFileBase> writer;
  PnMediaWriteFormat writeFormat{};
  PnImageWriteFormat frameRequest{};
  PnAudioWriteFormat audioRequest{};
  PnAudioWriteFormatDescription audioDesc{};
  bool clipCreated = false;  // CreateMediaFile succeeded for the queued clip

  // ---- Time base and time code --------------------------------------------------
  PnTimeBase hostBase{30000, 1001};
  PnTimeCodeType hostTCType = kPnTimeCodeType30;
  uint8_t hostDropFrame = 0;
  char startTCText[PnTimeCodeUtil::kTextSize] = "00:00:00:00";
  RP188_STRUCT firstRP188{};
  bool tcLocked = false;      // capture thread: stamping from the start text
  int32_t tcLockFrame = 0;    // capture thread: frames since the lock
  bool dropSeen = false;      // capture thread: drop flag taken from RP 188
  int32_t subRatePhase = 0;   // capture thread: c of the 720p keep rule
  int32_t firstMarker = 0;    // capture thread: field marker of the first frame
  // The drop-frame flag of the input's time code, once the capture thread
  // has read one (-1 before); the disk thread puts it into the metadata.
  std::atomic<int32_t> rp188Drop{-1};
  char firstText[PnTimeCodeUtil::kTextSize] = {};

  // ---- Card set-up of the capture -----------------------------------------------
  uint32_t frameBufferFormat = QMX2_FBF_8BIT_YCBCR;
  uint32_t orientation = QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN;
  uint32_t cardAudioChannels = 6;
  int32_t videoInputDelay = 0;
  uint32_t cardImageOffset = 0;
  QMX2VideoFormatDescription format{};  // the video format of the queued capture
  CAROUSEL_STATUS_STRUCT carouselStatus{};
  CAROUSEL_TRANSFER_STRUCT transfer{};
  CAROUSEL_TRANSFER_STATUS_STRUCT transferStatus{};
  // 1280 wide in a host time base below 50, the card frames not chosen by
  // their marks: the limit and the count are of card frames.
  bool limitDoubled = false;
  // A sub-rate 720p capture of pictures: the card frames to keep are told
  // by the marks of their time code, and the count is of kept pictures,
  // each whole once the next begins.
  bool pictureCounting = false;
  bool keptSeen = false;  // capture thread: a card frame was chosen to keep

  // ---- Ring ----------------------------------------------------------------------
  int32_t slotCount = 0;
  PnPyraFrameSlot slots[kPnPyraRingSlots];
  uint8_t* scratch = nullptr;  // converted audio, 1 MiB
  uint32_t imageOffset = 0;    // writer header bytes before the picture
  std::atomic<int32_t> produced{0};
  std::atomic<int32_t> written{0};
  std::atomic<int32_t> displayed{0};
  std::atomic<int32_t> frameCount{0};
  int32_t producerPos = 0;
  int32_t readPos = 0;
  int32_t transfers = 0;  // capture thread: transfers that moved a frame

  // ---- The failure that ended the capture -------------------------------------
  mutable std::mutex failureMutex;
  std::string failureText;
  int failureOsError = 0;

  // ---- Threads -------------------------------------------------------------------
  PnThread* captureThread = nullptr;
  PnThread* diskThread = nullptr;
  std::atomic<bool> captureStop{false};
  std::atomic<bool> captureRunning{false};
  std::atomic<bool> diskStop{false};
  std::atomic<bool> diskRunning{false};
};

struct PnDiskState;

// Thread bodies and the ring (capture_threads.cpp).
class PnCaptureThreads {
 public:
  static void* CaptureBody(PnPyraCapture* engine);
  static void* DiskBody(PnPyraCapture* engine);
  static PnErr AllocBuffers(PnPyraCapture* engine);
  static void DeallocBuffers(PnPyraCapture* engine);
  // Sets a thread's stop request and waits (1011 checks 5 ms apart) for its
  // running flag to clear, then joins it. A thread that does not answer is
  // never cancelled mid-write: the wait goes on until it ends.
  // Hands one slot to the writer; false when the writer failed.
  static bool WriteSlot(PnPyraCapture* e, PnPyraFrameSlot& slot, PnDiskState& d,
                        uint32_t cardChannels, int32_t audioFlags, bool& handedOn);
  static bool DiskSlot(PnPyraCapture* e, PnPyraFrameSlot& slot, PnDiskState& d,
                       uint32_t cardChannels, int32_t audioFlags);
  static void StopThread(PnThread*& thread, std::atomic<bool>& stop, std::atomic<bool>& running);
};
