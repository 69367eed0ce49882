// The recorder object's preview: the host view and its video window, the
// logo, and the control of the display thread.
#include <cstring>
#include <string>

#include "foundation/pn_os.h"
#include "foundation/pn_text.h"
#include "frame/ip_kernels_copy.h"
#include "media/pn_media_formats.h"
#include "recorder/pn_pro_capture.h"
#include "recorder/pn_thread.h"
#include "recorder/pn_video_window.h"

namespace {

// Shows the recorder's preview in a view the host supplies: it loads a logo bitmap, fits a video
// window to the view, and starts, pauses and stops the display thread. SetDisplayPos creates or
// resets the window, and StartWindowDisplay has to run before a frame goes to it, which DrawLogo
// sees to itself. Callers and the thread meet in atomic flags: the caller writes the stop and
// suspend requests, then waits a bounded time for the running and suspended flags to answer.
// ReadLogo must have succeeded before DrawLogo has a picture to show.
constexpr int kOk = 0;
constexpr int kRefused = -2;

// The thread handshakes: 1011 checks 5 ms apart, about five seconds.
constexpr int kFlagChecks = 1011;
constexpr int kFlagCheckMs = 5;

constexpr char kFixedLogoPath[] =
    "/Applications/Adobe Premiere Pro CS5/Adobe Premiere Pro CS5.app/Contents/Plug-ins/en_US/"
    "QOR/qorlogo.bmp";

// The logo's path: the host executable's path without its last two
// components (".../Contents/MacOS/<name>" -> ".../Contents") plus the
// plug-in folder; the installed default when the host's path is unknown.
std::string LogoPath() {
  wchar_t wide[2048] = {};
  if (g_hInstance && PnGetModuleFileName(g_hInstance, wide, 2048) == kOk) {
    std::wstring path(wide);
    for (int i = 0; i < 2; ++i) {
      const size_t slash = path.find_last_of(L'/');
      if (slash == std::wstring::npos) return kFixedLogoPath;
      path.erase(slash);
    }
    // One character takes at most four bytes in UTF-8, so the buffer has room for 2048 of them.
    char narrow[4 * 2048] = {};
    bool complete = false;
    qor::text::WideToUtf8(path.c_str(), narrow, sizeof narrow, &complete);
    // A path cut short would name some other file, so the installed default is used instead.
    if (!complete) return kFixedLogoPath;
    return std::string(narrow) + PnPProCapture::kLogoSubPath;
  }
  return kFixedLogoPath;
}

PNVideoRect RectOf(const int (&rect)[4]) { return PNVideoRect{rect[0], rect[1], rect[2], rect[3]}; }

}  // namespace

// ---- Logo ----------------------------------------------------------------------

void PnPProCapture::ReadLogo() {
  // Dropping the old logo first means a reload does not leak it, and a read that fails leaves no
  // logo rather than a stale one.
  FreeLogo();
  const std::string path = LogoPath();
  PnMediaReadFormat format{};
  if (logoReader_.OpenMediaFile(path.c_str(), 0, nullptr, &format, 1, 13, kPnOpenSingleFile, 0) !=
      kOk)
    return;
  const PnImageFormatInfo& image = format.image;
  // Whole division ignores row padding: a 101-pixel row of 304 bytes still gives 3 bytes per
  // pixel. A width of zero gives 0, which the check below refuses.
  const int bytesPerPixel = image.width > 0 ? int(image.bytesPerRow) / image.width : 0;
  const uint64_t pixelBytes = uint64_t(image.bytesPerRow) * uint64_t(image.height > 0 ? image.height : 0);
  // The upper limit keeps the byte count within the int that logoImageSize_ holds.
  if ((bytesPerPixel == 3 || bytesPerPixel == 4) && pixelBytes > 0 && pixelBytes <= 0x7FFFFFFF) {
    // The reader hands the file as it is when asked for its own layout; the
    // rows start at the reported offset.
    const uint64_t fileBytes = std::max<uint64_t>(image.fileBytes, image.headerBytes + pixelBytes);
    auto* file = new (std::nothrow) uint8_t[fileBytes];
    PnImageReadFormat request{};
    request.pixelFormat = image.pixelFormat;
    request.dstWidth = image.width;
    request.dstHeight = image.height;
    request.dstBytesPerRow = int32_t(image.bytesPerRow);
    request.dstOrientation = image.orientation;
    request.frameNumber = 0;
    request.destination = file;
    request.destinationSize = int32_t(fileBytes);
    // The offset comes back from the reader, so it is checked against the buffer before the rows
    // are copied from it.
    if (file && logoReader_.ReadImageFrame(&request) == kOk && request.dataOffset >= 0 &&
        uint64_t(request.dataOffset) + pixelBytes <= fileBytes) {
      logoImage_ = new (std::nothrow) uint8_t[pixelBytes];
      if (logoImage_) {
        // Just the rows are kept, which lets the whole-file buffer go at the end of this block.
        std::memcpy(logoImage_, file + request.dataOffset, pixelBytes);
        logoImageSize_ = int(pixelBytes);
        logoWidth_ = image.width;
        logoHeight_ = image.height;
        logoRowBytes_ = int(image.bytesPerRow);
        logoPixelFormat_ = image.pixelFormat;
        logoOrientation_ = int(image.orientation);
        logoOffset_ = request.dataOffset;
        // Blue and red change places: the window draws red first.
        if (bytesPerPixel == 3)
          IpFrame_Swap_BGR8_To_RGB8(logoImage_, logoRowBytes_, logoWidth_, logoHeight_);
        else
          IpFrame_Swap_RGBA8_To_BGRA8(logoImage_, logoRowBytes_, logoWidth_, logoHeight_);
      }
    }
    delete[] file;
  }
  logoReader_.Close();
}

void PnPProCapture::FreeLogo() {
  // The size and format fields may keep old values, because DrawLogo reads them only when
  // logoImage_ is set.
  delete[] logoImage_;
  logoImage_ = nullptr;
  logoImageSize_ = 0;
}

// With force, or without a logo, a null frame goes to the window first; a loaded logo is then
// drawn over it. Without a window nothing happens and the answer is still 0.
int PnPProCapture::DrawLogo(bool force) {
  if ((force || !logoImage_) && videoWindow_) {
    StartWindowDisplay();
    PNDisplayVideoFrame(videoWindow_, nullptr, 0, 0);
  }
  if (logoImage_ && videoWindow_) {
    StartWindowDisplay();
    PNVideoFrame frame;
    frame.pixels = logoImage_;
    frame.width = logoWidth_;
    frame.height = logoHeight_;
    frame.rowBytes = logoRowBytes_;
    frame.pixelFormat = logoPixelFormat_;
    frame.orientation = logoOrientation_ == kPnTopToBottom ? 1 : 0;
    PNDisplayVideoFrame(videoWindow_, &frame, 0, 1);
  }
  return kOk;
}

// ---- Host view ---------------------------------------------------------------------

void PnPProCapture::StartWindowDisplay() {
  // Display is started once per window: the flag stays set until the window is stopped or
  // destroyed, so callers may call this before each drawing.
  if (!videoWindow_ || videoWindowStarted_) return;
  int32_t width = 720, height = 480;
  // GetClipPictureSize leaves both values alone when the engine is closed, so 720 x 480 stands in
  // that case too.
  if (PnPyraCapture* engine = GetCurrentEngine()) engine->GetClipPictureSize(width, height);
  PNStartDisplayVideoFrame(videoWindow_, width, height);
  videoWindowStarted_ = true;
}

void PnPProCapture::DestroyVideoWindow() {
  if (!videoWindow_) return;
  // Display is stopped while the window still exists, and clearing both members lets the next
  // window start afresh.
  if (videoWindowStarted_) PNStopDisplayVideoFrame(videoWindow_);
  PNDestroyVideoWindow(videoWindow_);
  videoWindow_ = nullptr;
  videoWindowStarted_ = false;
}

int PnPProCapture::SetDisplayPos(const recDisplayPos* pos) {
  if (!open_) return kRefused;
  if (!pos) return kOk;
  // A changed view or size empties the stored rectangle. It is filled again below only for a real
  // view with a positive size, so otherwise it stays empty.
  if (pos->width != displayPos_.width || pos->height != displayPos_.height ||
      pos->view != displayPos_.view)
    std::memset(viewRect_, 0, sizeof viewRect_);
  std::memcpy(&displayPos_, pos, sizeof displayPos_);
  if (!pos->view || pos->width <= 0 || pos->height <= 0) return kOk;
  viewRect_[0] = 0;
  viewRect_[1] = 0;
  viewRect_[2] = pos->width;
  viewRect_[3] = pos->height;
  // While prepared_ is set the new place is just recorded and the window stays as it is. view_ is
  // not updated either, so a later call still compares with the view the window was made for.
  if (prepared_) return kOk;
  const PNVideoRect rect = RectOf(viewRect_);
  if (pos->view == view_ && videoWindow_) {
    // The picture size is handed over when display starts, so display is stopped around the reset
    // and started again after it.
    if (videoWindowStarted_) PNStopDisplayVideoFrame(videoWindow_);
    videoWindowStarted_ = false;
    PNResetVideoWindow(videoWindow_, &rect);
    StartWindowDisplay();
    return kOk;
  }
  view_ = pos->view;
  DestroyVideoWindow();
  // If no window comes back, StartWindowDisplay returns at once and the call still answers 0.
  videoWindow_ = PNCreateVideoWindow(view_, "", &rect);
  StartWindowDisplay();
  return kOk;
}

// ---- Display thread ----------------------------------------------------------------

bool PnPProCapture::WaitForFlag(const std::atomic<bool>& flag, bool value) {
  for (int i = 0; i < kFlagChecks; ++i) {
    if (flag.load(std::memory_order_acquire) == value) return true;
    PnSleepMs(kFlagCheckMs);
  }
  // One last look after the final sleep catches a flag that changed during it.
  return flag.load(std::memory_order_acquire) == value;
}

int PnPProCapture::StartDisplayThread() {
  // An earlier thread is ended first, so the flags below are not reset under a thread that still
  // uses them.
  StopDisplayThread();
  displayStopRequest_ = false;
  displaySuspendRequest_ = false;
  displaySuspended_ = false;
  // Set before the thread runs, so a thread that ends at once leaves it clear.
  displayRunning_ = true;
  const int processors = numProcessors_ > 0 ? numProcessors_ : 1;
  // The thread's core is the last but one when there are more than two: 8 processors give core 6
  // and mask 64. Two give core 1 and mask 2, one gives core 0 and mask 1.
  const int core = processors == 1 ? 0 : processors == 2 ? 1 : processors - 2;
  displayThread_ = PnCreateThread(CaptureDisplayThread, this, kPnThreadStackBytes,
                                  kPnThreadClassPreview, 1u << core, nullptr);
  if (!displayThread_) {
    displayRunning_ = false;
    return kRefused;
  }
  return kOk;
}

int PnPProCapture::StopDisplayThread() {
  // Without a thread this just resets the flags, which is why StartDisplayThread can call it
  // unconditionally.
  if (displayThread_) {
    displayStopRequest_.store(true, std::memory_order_release);
    WaitForFlag(displayRunning_, false);
    // Joined, never cancelled: the thread checks its stop request every
    // turn, and a cancelled thread could leave the view's drawing half done.
    PnCloseThread(displayThread_);
    displayThread_ = nullptr;
  }
  displayStopRequest_ = false;
  displaySuspendRequest_ = false;
  displaySuspended_ = false;
  displayRunning_ = false;
  return kOk;
}

int PnPProCapture::SuspendDisplayThread() {
  // A thread that has already ended could not answer the request, so there is nothing to wait for.
  if (!displayThread_ || !displayRunning_.load(std::memory_order_acquire)) return kOk;
  displaySuspendRequest_.store(true, std::memory_order_release);
  if (!WaitForFlag(displaySuspended_, true)) displaySuspended_ = true;
  return kOk;
}

int PnPProCapture::ResumeDisplayThread() {
  // The request is withdrawn even without a thread; the wait for the thread's answer follows only
  // when there is one.
  displaySuspendRequest_.store(false, std::memory_order_release);
  if (displayThread_ && !WaitForFlag(displaySuspended_, false)) displaySuspended_ = false;
  return kOk;
}
