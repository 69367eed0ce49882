// The engine's preview step: while idle the card's current input frame,
// during a capture the picture the disk thread last handed over (see
// capture_threads.h). The preview asks for a picture when it is ready for
// one and draws it at its own pace; the capture never waits for it.
#include <algorithm>

#include "frame/pn_fast_convert.h"
#include "frame/pn_image_convert.h"
#include "recorder/pn_pyra_capture.h"
#include "recorder/pn_pyra_capture_impl.h"
#include "recorder/pn_video_window.h"

namespace {

constexpr uint32_t kRGBA = PnFourCC("rgba");

// Draws RGBA pixels into the host view's window, scaled to the view.
void DrawFrame(PnCaptureOwner* recorder, PNVideoWindowNode* window, uint8_t* pixels, int32_t width,
               int32_t height, int32_t pitch, int32_t orientation) {
  // A zero width or height would divide by zero in the scales below.
  if (!window || width <= 0 || height <= 0) return;
  int32_t viewWidth = 0, viewHeight = 0;
  recorder->OwnerViewSize(viewWidth, viewHeight);
  // The started flag lives with the owner, so the display is started once, at the size of the
  // first frame drawn, until the owner clears the flag.
  if (!recorder->OwnerVideoWindowStarted()) {
    PNStartDisplayVideoFrame(window, width, height);
    recorder->OwnerSetVideoWindowStarted(true);
  }
  PNVideoFrame frame;
  frame.pixels = pixels;
  frame.width = width;
  frame.height = height;
  frame.rowBytes = pitch;
  frame.pixelFormat = kPNPixelFormatRGBA;
  frame.orientation = orientation;
  // Each axis has its own scale, so the view is filled whatever its shape: a 1920 by 1080 frame in
  // a 960 by 1080 view gets 0.5 and 1.0.
  frame.xScale = static_cast<float>(viewWidth) / static_cast<float>(width);
  frame.yScale = static_cast<float>(viewHeight) / static_cast<float>(height);
  PNDisplayVideoFrame(window, &frame, 0, 0);
}

}  // namespace

// The caller picks the mode, but each branch checks the engine's state again, so a call in the
// wrong mode draws nothing and still succeeds. Between queue and start neither branch draws.
PnErr PnPyraCapture::Display2Desktop(bool idleMode, uint8_t* displayBuffer, bool bufferGiven,
                                     PnCaptureOwner* recorder, PNVideoWindowNode* window) {
  if (!settingsApplied_) return kPnErrFailure;
  if (!recorder) return kPnErrSuccess;
  return idleMode ? PreviewIdle(displayBuffer, bufferGiven, recorder, window)
                  : PreviewCapture(displayBuffer, recorder, window);
}

// Idle: the card's current input frame, grabbed unless the caller gave it.
PnErr PnPyraCapture::PreviewIdle(uint8_t* displayBuffer, bool bufferGiven, PnCaptureOwner* recorder,
                                 PNVideoWindowNode* window) {
  // Options 1 and 3 show the idle input, 2 and 3 the running capture.
  const int32_t option = recorder->OwnerDisplayOption();
  if (IsQueued() || IsCapturing() || !active_ || !desktopDisplay_ || (option != 1 && option != 3) ||
      !displayBuffer) {
    return kPnErrSuccess;
  }
  const QMX2VideoFormatDescription& f = impl_->info.settings.videoFormat;
  // The grab is asked for the whole raster at 4 bytes a pixel, so that must fit, not just the part
  // drawn: 1920 by 1080 takes 8,294,400 bytes.
  if (f.rasterWidth * f.rasterHeight * 4 > recorder->OwnerDisplayBufferSize()) {
    return kPnErrFailure;
  }
  if (!bufferGiven) {
    QMX2FrameBufferFormat format = QMX2_FBF_ABGR;
    uint32_t pictureOffset = 0;
    const bool grabbed =
        card_.GetCaptureFrame(f.rasterWidth, f.rasterHeight, QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN,
                              format, pictureOffset, displayBuffer, false);
    // Only the movie build ends here on a failed grab; the other goes on to draw what the buffer
    // holds.
    if (!grabbed && build_ == PnRecorderBuild::kMovie) return kPnErrFailure;
  }
  DrawFrame(recorder, window, displayBuffer, static_cast<int32_t>(f.width),
            static_cast<int32_t>(f.height), static_cast<int32_t>(f.width) * 4, 1);
  return kPnErrSuccess;
}

// Capturing: the picture handed over, drawn (one in two or four at the
// slower speeds), then a new one asked for.
PnErr PnPyraCapture::PreviewCapture(uint8_t* displayBuffer, PnCaptureOwner* recorder,
                                    PNVideoWindowNode* window) {
  if (!IsCapturing()) return kPnErrSuccess;
  const int32_t option = recorder->OwnerDisplayOption();
  if (option != 2 && option != 3) return kPnErrSuccess;
  PnCaptureRun& r = impl_->run;
  // Acquire, so that the picture is read only after the state that announces it.
  const PnPreviewState state = r.preview.load(std::memory_order_acquire);
  if (state != PnPreviewState::kReady) {
    // StartCapture sets kIdle, so the first call of a capture only asks. In kWanted the request is
    // already out.
    if (state == PnPreviewState::kIdle)
      r.preview.store(PnPreviewState::kWanted, std::memory_order_release);
    return kPnErrSuccess;
  }
  const int32_t speed = recorder->OwnerDisplaySpeedOption();
  // Skipped pictures count too. From 0, speed 1 draws turns 0, 2, 4 and speed 2 draws 0, 4, 8.
  const int32_t turn = r.previewTaken++;
  if (!active_ || !displayBuffer || (speed == 1 && turn % 2 != 0) ||
      (speed == 2 && turn % 4 != 0)) {
    // A skipped picture must be released as well, or the state would stay kReady and no new one
    // would be asked for.
    r.preview.store(PnPreviewState::kWanted, std::memory_order_release);
    return kPnErrSuccess;
  }
  const PnImageFormatInfo& image = r.writeFormat.image;
  uint8_t* picture = r.previewBuffer + r.imageOffset + r.cardImageOffset;
  static const int32_t kDivisors[] = {1, 2, 4, 8, 16};
  // Clamped to stay inside the divisor table. Width option 2 and height option 1 turn 1920 by 1080
  // into 480 by 540.
  const int32_t wOpt = std::clamp(recorder->OwnerDisplayWidthOption(), 0, 4);
  const int32_t hOpt = std::clamp(recorder->OwnerDisplayHeightOption(), 0, 4);
  const int32_t width = std::max(1, image.width / kDivisors[wOpt]);
  const int32_t height = std::max(1, image.height / kDivisors[hOpt]);
  const int flip = r.previewFlipped ? 1 : 0;
  // RGBA needs no conversion: it is drawn from the preview buffer at full size, ignoring the size
  // options, and a flip goes into the orientation.
  if (image.pixelFormat == kRGBA) {
    DrawFrame(recorder, window, picture, image.width, image.height,
              static_cast<int32_t>(image.bytesPerRow), 1 - flip);
  } else if (static_cast<uint64_t>(width) * height * 4 <= recorder->OwnerDisplayBufferSize()) {
    // A display buffer too small for the scaled picture skips the drawing, not the next request.
    int result = FastConvert(picture, image.width, image.height, image.pixelFormat,
                             static_cast<int>(image.bytesPerRow), displayBuffer, width, height,
                             kRGBA, width * 4, flip, 255.0, recorder->OwnerPreviewColorTable(), 0,
                             0, nullptr, 0, 0);
    // Only this result tries the slower general converter; any other error leaves the picture
    // undrawn.
    if (result == kPnErrFailure) {
      PnYUVMatrix matrix{};
      // The source width decides, not the scaled one: 1920 reduced to 480 still gets 3.
      matrix.type = static_cast<PnYUVMatrixType>(image.width < 800 ? 1 : 3);
      PnImageConvert converter;
      result = converter.Convert(picture, image.width, image.height, image.pixelFormat,
                                 static_cast<int>(image.bytesPerRow), displayBuffer, width, height,
                                 kRGBA, width * 4, 0, &matrix, flip, nullptr);
    }
    if (result == kPnErrSuccess)
      DrawFrame(recorder, window, displayBuffer, width, height, width * 4, 1);
  }
  // This must follow the last read of the preview buffer, since it lets the next picture be
  // written there.
  r.preview.store(PnPreviewState::kWanted, std::memory_order_release);
  return kPnErrSuccess;
}
