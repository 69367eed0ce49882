// The engine's private state: the writer and its choices, the settings
// record, the time base of the queued capture, the threads, and the record
// the capture and disk threads work from (capture_threads.h), which the
// engine fills when it queues a capture. Shared by the engine's files;
// nothing else includes it.
//
// The host's thread writes everything here while no capture runs; while one
// runs, the threads write only their record's counters and flags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "recorder/capture_threads.h"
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
  PnAudioWriteFormatDescription audioDesc{};
  bool clipCreated = false;  // CreateMediaFile succeeded for the queued clip

  // ---- Time base of the host -----------------------------------------------------
  PnTimeBase hostBase{30000, 1001};
  PnTimeCodeType hostTCType = kPnTimeCodeType30;
  uint8_t hostDropFrame = 0;

  // ---- Card set-up of the capture -----------------------------------------------
  uint32_t orientation = QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN;
  // 1280 wide in a host time base below 50, the card frames not chosen by
  // their marks: the limit and the count are of card frames.
  bool limitDoubled = false;

  // ---- The running capture ---------------------------------------------------------
  PnCaptureRun run;
  PnThread* captureThread = nullptr;
  PnThread* diskThread = nullptr;
  // The first file of the closed clip (empty for none).
  std::string clipFile;
};
