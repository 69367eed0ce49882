// The display thread: while a capture runs it draws the newest frame the
// disk thread has written into the host's view, one engine preview step a
// turn. The host's thread steers it only through the recorder's four
// flags: stop, suspend (acknowledged by suspended), and running, which the
// thread clears as the last thing it does.
#include "recorder/pn_pro_capture.h"
#include "recorder/pn_thread.h"
#include "recorder/pn_video_window.h"

namespace {
// Display options 2 "While Capture Only" and 3 "Always" draw during a capture.
bool DrawsWhileCapturing(int option) { return option == 2 || option == 3; }
}  // namespace

void* CaptureDisplayThread(void* argument) {
  auto& recorder = *static_cast<PnPProCapture*>(argument);
  PNVideoWindowNode* window = recorder.videoWindow_;
  int32_t width = 720, height = 480;
  PnPyraCapture* engine = recorder.GetCurrentEngine();
  if (engine) engine->GetClipPictureSize(width, height);
  if (window) PNStartDisplayVideoFrame(window, width, height);

  bool drawing = false;
  bool wasSuspended = false;
  while (!recorder.displayStopRequest_.load(std::memory_order_acquire)) {
    if (recorder.displaySuspendRequest_.load(std::memory_order_acquire)) {
      recorder.displaySuspended_.store(true, std::memory_order_release);
      wasSuspended = true;
      PnSleepMs(1);
      continue;
    }
    if (wasSuspended) {
      // The view may have moved or changed size meanwhile: start afresh on black.
      window = recorder.videoWindow_;
      if (window) {
        PNStopDisplayVideoFrame(window);
        const PNVideoRect rect{recorder.viewRect_[0], recorder.viewRect_[1], recorder.viewRect_[2],
                               recorder.viewRect_[3]};
        PNResetVideoWindow(window, &rect);
        PNStartDisplayVideoFrame(window, width, height);
      }
      wasSuspended = false;
      recorder.displaySuspended_.store(false, std::memory_order_release);
    }
    // Once asked to draw during captures, the thread keeps drawing.
    if (DrawsWhileCapturing(recorder.OwnerDisplayOption())) drawing = true;
    if (drawing && recorder.IsPrepared() && engine && engine->IsActive())
      engine->Display2Desktop(false, recorder.displayBuffer_, false, &recorder, window);
    else
      PnSleepMs(8);
    PnSleepMs(1);
  }
  if (window) PNStopDisplayVideoFrame(window);
  recorder.displayRunning_.store(false, std::memory_order_release);
  return nullptr;
}
