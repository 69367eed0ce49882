// Capture and playback use, and single frames between host memory and the
// card. Activation takes the driver's every-frame register for as long as
// the card is in use and programs the channel from the current settings;
// each transfer puts the channel into the mode and format it needs first,
// so frames may be moved in any state. The capture engine's ring transfers
// go through the Carousel instead.
#include <cstring>
#include <memory>
#include <new>

#include "cardctl/qmx2_card2.h"
#include "cardctl/qmx2_card2_cascade.h"
#include "frame/ip_kernels_color.h"

namespace {

// The driver's every-frame tasks (register 10022): claimed while the card
// is in use. Playback gives the claim back by clearing the two task bits
// it owns rather than by restoring what was there.
constexpr uint32_t kEveryFrameClaimed = 0x80000000;
// Clears bits 31 and 29 and keeps the others. Bit 31 is the one the claim writes, so a register
// that still reads 0x80000000 becomes 0.
constexpr uint32_t kPlaybackTaskBitsCleared = 0x5FFFFFFF;
// Output LUT words in the register window, from this register on.
constexpr unsigned kLutRegister = 512;

constexpr const char* kNullBuffer = "Frame Buffer is NULL";
constexpr const char* kFrameTooLarge = "Frame Too Large";

// Input kinds not listed here, the first SDI input among them, fall to input 1, so the channel has
// a reference whatever the setting holds.
QMX2ReferenceSource CaptureReference(uint32_t inputKind) {
  switch (inputKind) {
    case QMX2_VIDEOINPUT_SDI2: return QMX2_REFERENCE_INPUT2;
    case QMX2_VIDEOINPUT_HDMI: return QMX2_REFERENCE_HDMI;
    case QMX2_VIDEOINPUT_COMPOSITE:
    case QMX2_VIDEOINPUT_SVIDEO:
    case QMX2_VIDEOINPUT_COMPONENT_BETACAM:
    case QMX2_VIDEOINPUT_COMPONENT_SMPTE: return QMX2_REFERENCE_ANALOG;
    default: return QMX2_REFERENCE_INPUT1;
  }
}

// A zero-filled buffer, or null when it cannot be had.
std::unique_ptr<uint8_t[]> ZeroedBuffer(uint64_t bytes) {
  // The trailing parentheses zero the array. With nothrow a failed allocation gives a null pointer
  // instead of an exception, so callers must test the result.
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]());
}

}  // namespace

// ---- The every-frame register and the channel's set-up ---------------------------------

bool CQMX2Card2::ClaimEveryFrame(bool audio) {
  // A second claim while one is held changes nothing. Reading again would save the claimed value
  // over the driver's own, and that could then never be given back.
  if (everyFrameSaved_) return true;
  unsigned saved = 0;
  // A value that could not be read cannot be given back: leave it alone.
  if (!ReadRegister(kRegDriverEveryFrameTaskMode, &saved)) return false;
  // The value is kept and the flag set before the write, so even a claim whose write failed is
  // undone at deactivation.
  savedEveryFrame_ = saved;
  everyFrameSaved_ = true;
  bool ok = WriteRegister(kRegDriverEveryFrameTaskMode, kEveryFrameClaimed);
  if (audio) {
    unsigned channels = 0;
    QMX2AudioRate rate{};
    // The rate is read only when the channel count was. If either fails, audioSaved_ stays false,
    // and DeactivateCapture will not write the half-read values back.
    const bool read = GetNumberAudioChannels(&channels, CaptureChannel()) &&
                      GetAudioRate(&rate, CaptureChannel());
    savedAudioChannels_ = channels;
    savedAudioRate_ = rate;
    audioSaved_ = read;
    ok &= read;
  }
  return ok;
}

bool CQMX2Card2::SetWriteModeForStandard() {
  bool progressive = false;
  const bool known = IsProgressiveStandard(&progressive);
  // The write mode is written even when the standard could not be determined. The call then still
  // returns false, so the caller's step counts as failed although the register was set.
  return SetRegisterWritemode(QMX2RegWriteMode(progressive ? 0 : 1)) && known;
}

void CQMX2Card2::ApplyChosenFormat(CascadeResult& result) {
  const bool services = settings_.driverServices != 0;
  // The qualified name picks the base class's SetVideoFormat, whatever this class may declare
  // under the same name.
  CascadeStep(result, "Set Video Format Failed",
              [&] { return CQMX2Card::SetVideoFormat(PrimaryFormat(), services); });
  CascadeStep(result, "Set RGB Level Failed", [&] { return SetUpCSC(settings_.rgbLevel.level); });
  SetSDIControlReg(1, false);
  SetSDIControlReg(2, false);
  const unsigned v = settings_.vOffset, h = settings_.hOffset;
  CascadeStep(result, "Set Offset Failed", [&] { return SetVOffset(v); });
  CascadeStep(result, "Set Offset Failed", [&] { return SetHOffset(h); });
}

// The common end of both deactivations. Black comes last because ShowBlackFrame is a full
// WriteFrame, with its own format check, DMA and output frame selection on the channel that was
// just put into display mode.
void CQMX2Card2::ReturnToDisplay(CascadeResult& result, bool showBlack) {
  const bool services = settings_.driverServices != 0;
  CascadeStep(result, "Set Reference Failed",
              [&] { return SetReferenceSource(QMX2_REFERENCE_FREERUN, services); });
  CascadeStep(result, "Set Mode Failed",
              [&] { return SetMode(CaptureChannel(), QMX2_MODE_DISPLAY, true); });
  if (showBlack) CascadeStep(result, "Show Black Failed", [&] { return ShowBlackFrame(); });
}

// ---- Activation ---------------------------------------------------------------------------

bool CQMX2Card2::ActivateCapture() {
  if (!CheckOpen()) return false;
  const QMX2Channel channel = CaptureChannel();
  const bool services = settings_.driverServices != 0;
  CascadeResult result;
  // Claiming comes before any set-up step, so the task register and the audio settings are saved
  // as they stood before activation touched the card.
  CascadeStep(result, "Could Not Claim Driver Tasks", [&] { return ClaimEveryFrame(true); });
  // Set whether or not the claim succeeded. FinishWrite reads this flag and leaves the output
  // routing alone while it is true.
  captureUse_ = true;

  CascadeStep(result, "Set Input Frame Failed", [&] { return SetInputFrame(channel, 0); });
  CascadeStep(result, "Set Output Frame Failed", [&] { return SetOutputFrame(channel, 0); });
  CascadeStep(result, "Set Mode Failed", [&] { return SetMode(channel, QMX2_MODE_CAPTURE, true); });
  ApplyChosenFormat(result);
  const unsigned timeCode = settings_.timeCodeInputIndex;
  CascadeStep(result, "Set Time Code Input Failed", [&] { return SetTimeCodeInput(timeCode); });
  const QMX2ReferenceSource reference = CaptureReference(settings_.videoInput.inputKind);
  CascadeStep(result, "Set Reference Failed",
              [&] { return SetReferenceSource(reference, services); });
  CascadeStep(result, "Set Frame Buffer Mode Failed",
              [&] { return SetFrameBufferMode(channel, QMX2FrameBufferMode(0)); });
  CascadeStep(result, "Set Write Mode Failed", [&] { return SetWriteModeForStandard(); });
  return CascadeEnd(result);
}

bool CQMX2Card2::DeactivateCapture(bool showBlack, bool restore) {
  if (!CheckOpen()) return false;
  CascadeResult result;
  // Must be cleared before ReturnToDisplay below: the black frame ends in FinishWrite, which sets
  // the output routing only when capture is no longer in use.
  captureUse_ = false;
  // Only what activation read is given back: a playback claim saved no
  // audio set-up.
  if (everyFrameSaved_ && audioSaved_) {
    CascadeStep(result, "Could Not Restore Audio", [&] {
      return SetNumberAudioChannels(savedAudioChannels_, QMX2_CHANNEL1) &&
             SetAudioRate(QMX2AudioRate(savedAudioRate_), QMX2_CHANNEL1);
    });
  }
  // Without restore the channel keeps its mode, reference and picture. The audio settings and the
  // driver's register are given back either way.
  if (restore) {
    // Boards with a routing table skip this step; their outputs are routed by FinishWrite when a
    // frame is written, which here is the black frame if one was asked for.
    if (!needsRoutingTable_) {
      CascadeStep(result, "Set Video Processing Failed", [&] {
        return WriteVideoProcessingControl(5) && WriteVideoProcessingControlCrosspoint(0) &&
               WriteMixerCoefficient(0x10000) && SetChannel2Disable(true);
      });
    }
    ReturnToDisplay(result, showBlack);
  }
  SetSDIControlReg(3, true);
  if (everyFrameSaved_) {
    CascadeStep(result, "Could Not Restore Driver Tasks",
                [&] { return WriteRegister(kRegDriverEveryFrameTaskMode, savedEveryFrame_); });
    // Dropped even when the write back failed. The next activation then reads and saves the
    // register afresh instead of returning early from ClaimEveryFrame.
    everyFrameSaved_ = false;
    audioSaved_ = false;
  }
  return CascadeEnd(result);
}

bool CQMX2Card2::ActivatePlayback(bool showBlack, bool /*unused*/) {
  if (!CheckOpen()) return false;
  const QMX2Channel channel = CaptureChannel();
  CascadeResult result;
  CascadeStep(result, "Set Audio Loop Back Failed",
              [&] { return SetAudioLoopBack(QMX2_AUDIO_LOOPBACK_OFF, QMX2_CHANNEL1); });
  // Passing false means no audio settings are read. If capture already holds the claim, the call
  // returns at once and capture's saved values stay as they are.
  CascadeStep(result, "Could Not Claim Driver Tasks", [&] { return ClaimEveryFrame(false); });

  CascadeStep(result, "Set Mode Failed", [&] { return SetMode(channel, QMX2_MODE_DISPLAY, true); });
  CascadeStep(result, "Set Input Frame Failed", [&] { return SetInputFrame(channel, 0); });
  // The outputs carry no time code of their own until the engine gives one.
  for (QMX2Channel rp188 : {QMX2_CHANNEL1, QMX2_CHANNEL2}) {
    CascadeStep(result, "Set RP188 Failed", [&] {
      return SetRP188Mode(rp188, QMX2_RP188Mode(1)) && SetRP188Source(rp188, 255);
    });
  }
  ApplyChosenFormat(result);
  const unsigned reference = settings_.referenceIndex;
  CascadeStep(result, "Set Reference Failed", [&] { return SetReference(reference); });
  CascadeStep(result, "Set Frame Buffer Mode Failed",
              [&] { return SetFrameBufferMode(channel, QMX2FrameBufferMode(0)); });
  CascadeStep(result, "Set Write Mode Failed", [&] { return SetWriteModeForStandard(); });
  // The write mode and format are already set here. Activation selects no output frame, so black
  // goes into whichever one the channel is showing.
  if (showBlack) CascadeStep(result, "Show Black Failed", [&] { return ShowBlackFrame(); });
  return CascadeEnd(result);
}

bool CQMX2Card2::DeactivatePlayback(bool showBlack, bool restore) {
  if (!CheckOpen()) return false;
  const QMX2Channel channel = CaptureChannel();
  CascadeResult result;
  if (restore) {
    CascadeStep(result, "Disable Overlay Failed", [&] { return DisableOverlay(); });
    CascadeStep(result, "Cannot Turn Off Color Correction",
                [&] { return SetColorCorrectionMode(channel, QMX2_CCMODE_OFF); });
    ReturnToDisplay(result, showBlack);
  }
  if (everyFrameSaved_) {
    CascadeStep(result, "Could Not Restore Driver Tasks", [&] {
      unsigned tasks = 0;
      // The register is read again so that task bits set since the claim survive: 0x80000003
      // becomes 0x00000003. If the read fails nothing is written, as the initial 0 would wipe
      // those bits too.
      return ReadRegister(kRegDriverEveryFrameTaskMode, &tasks) &&
             WriteRegister(kRegDriverEveryFrameTaskMode, tasks & kPlaybackTaskBitsCleared);
    });
    everyFrameSaved_ = false;
    audioSaved_ = false;
  }
  return CascadeEnd(result);
}

bool CQMX2Card2::ShowBlackFrame() {
  if (!CheckOpen()) return false;
  // Four bytes a pixel, so 1920 by 1080 gives 8,294,400. Widening the first factor makes the
  // product 64-bit, which lets the check below see sizes beyond 32 bits. An empty raster is
  // refused with the same message.
  const uint64_t bytes =
      uint64_t{settings_.videoFormat.rasterWidth} * settings_.videoFormat.rasterHeight * 4;
  if (bytes == 0 || bytes > UINT32_MAX) {
    SetLastError(kFrameTooLarge);
    return false;
  }
  const auto black = ZeroedBuffer(bytes);
  if (!black) {
    SetLastError("Out of Memory");
    return false;
  }
  // All-zero is black in the RGB formats (the Tavi 2 plays DPX only).
  const QMX2FrameBufferFormat format =
      IsBoard(BOARD_ID_TAVI2) ? QMX2_FBF_10BIT_DPX : QMX2_FBF_10BIT_RGB;
  return WriteFrame(black.get(), static_cast<uint32_t>(bytes), format,
                    QMX2_FRAMEBUFFER_ORIENTATION_TOPDOWN);
}

// ---- Reading a frame ------------------------------------------------------------------------

bool CQMX2Card2::ReadFrame(uint8_t* buffer, uint32_t bytes, QMX2FrameBufferFormat format,
                           QMX2VideoFrameBufferOrientation orientation) {
  if (!CheckOpen()) return false;
  if (!buffer) {
    SetLastError(kNullBuffer);
    return false;
  }
  const QMX2Channel channel = CaptureChannel();
  const bool services = settings_.driverServices != 0;
  // The transfer's own set-up is best effort, as the DMA decides the result.
  CascadeResult setUp;

  QMX2Mode mode = QMX2_MODE_DISPLAY;
  // A mode that cannot be read counts as not capturing. When capture is already running this block
  // is skipped, so the reference and write mode chosen by ActivateCapture stay in force.
  if (!GetMode(channel, &mode) || mode != QMX2_MODE_CAPTURE) {
    SetMode(channel, QMX2_MODE_CAPTURE, true);
    SetUpCSC(settings_.rgbLevel.level);
    SetReferenceSource(settings_.videoInput.inputKind == QMX2_VIDEOINPUT_SDI2
                           ? QMX2_REFERENCE_INPUT2
                           : QMX2_REFERENCE_INPUT1,
                       services);
    SetFrameBufferMode(channel, QMX2FrameBufferMode(0));
    SetWriteModeForStandard();
    SetSDIControlReg(1, false);
    SetSDIControlReg(2, false);
  }
  QMX2VideoFormat current = QMX2_FORMAT_UNKNOWN;
  QMX2Standard standard = QMX2_STANDARD_UNKNOWN;
  if (!ReadVideoFormat(&current, &standard) || current != PrimaryFormat()) {
    ApplyChosenFormat(setUp);
  }
  QMX2FrameBufferMode bufferMode{};
  if (!GetFrameBufferMode(channel, &bufferMode) || bufferMode != 0) {
    SetFrameBufferMode(channel, QMX2FrameBufferMode(0));
  }
  SetColorCorrectionMode(channel, QMX2_CCMODE_OFF);
  // Written on each read, because an earlier transfer may have left the channel in another format
  // or orientation.
  SetFrameBufferFormat(channel, format, true);
  SetFrameBufferOrientation(channel, orientation);
  if (needsRoutingTable_) SetRoutingTableForInput(format);

  unsigned frame = 0;
  GetPCIAccessFrame(channel, &frame);
  // The caller's byte count is used as it comes, so the buffer must hold at least that many bytes.
  // This is the only step whose failure makes the read fail.
  if (!DmaReadFrame(QMX2_DMA7, frame, reinterpret_cast<unsigned*>(buffer), bytes, true)) {
    SetLastError("DMA Read Frame Failed");
    return false;
  }
  return true;
}

bool CQMX2Card2::GetCaptureFrame(uint32_t width, uint32_t height,
                                 QMX2VideoFrameBufferOrientation orientation,
                                 QMX2FrameBufferFormat& format, uint32_t& pictureOffset,
                                 uint8_t* buffer, bool bgra) {
  pictureOffset = 0;
  if (!CheckOpen()) return false;
  // These boards have no RGB frame buffers: they capture 8-bit Y'CbCr and
  // the frame is converted here.
  const bool converts = IsBoard(BOARD_ID_MARLO1) || IsBoard(BOARD_ID_RUROVARUV);
  if (converts) format = QMX2_FBF_8BIT_YCBCR_YUY2;
  // Runs after the format may have been replaced, so the offset belongs to the format captured. It
  // also runs before the buffer check, so a call with a null buffer returns false but has still
  // filled in format and offset.
  GetVideoFormat2BufferOffset(orientation, format, pictureOffset);
  if (!buffer) {
    SetLastError(kNullBuffer);
    return false;
  }
  const uint64_t pixels = uint64_t{width} * height;
  // The width limit keeps the row stride of width * 4 within an int. It also covers the
  // multiplication: any width that passes is below 2^29, so pixels * 4 cannot wrap in 64 bits.
  if (pixels * 4 > UINT32_MAX || width > INT32_MAX / 4) {
    SetLastError(kFrameTooLarge);
    return false;
  }
  if (!converts) return ReadFrame(buffer, static_cast<uint32_t>(pixels * 4), format, orientation);

  // YUY2 takes two bytes a pixel, so 1920 by 1080 needs 4,147,200 bytes here against 8,294,400 in
  // the caller's buffer.
  const auto captured = ZeroedBuffer(pixels * 2);
  if (!captured) {
    SetLastError("Out of Memory");
    return false;
  }
  if (!ReadFrame(captured.get(), static_cast<uint32_t>(pixels * 2), format, orientation)) {
    return false;
  }
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  // Only the converting boards look at bgra. On the others the byte order follows from the format
  // passed in.
  if (bgra) {
    IpFrame_Copy_YCbYCr8_To_BGRA8(buffer, w * 4, captured.get(), w * 2, w, h);
  } else {
    IpFrame_Copy_YCbYCr8_To_RGBA8(buffer, w * 4, captured.get(), w * 2, w, h);
  }
  return true;
}

// ---- Writing a frame --------------------------------------------------------------------

bool CQMX2Card2::LoadLutWords(const uint32_t* words) {
  const QMX2Channel channel = CaptureChannel();
  // The register window shows the host-access bank: select bank 0 before
  // the words go in, or they land in whichever bank it showed.
  SetColorCorrectionOutputBank(channel, 0);
  SetColorCorrectionHostAccessBank(QMX2_CCHOSTACCESS_CH1BANK0);
  unsigned* window = nullptr;
  if (!GetRegisterBaseAddress(kLutRegister, &window)) return false;
  for (int i = 0; i < kQMX2CardLutWords; ++i) window[i] = words[i];
  // Switched on only after the words are in. If the window could not be had, the function has
  // already returned false and FinishWrite turns correction off.
  SetColorCorrectionMode(channel, QMX2_CCMODE_ON);
  return true;
}

bool CQMX2Card2::PrepareWrite() {
  const QMX2Channel channel = CaptureChannel();
  QMX2VideoFormat current = QMX2_FORMAT_UNKNOWN;
  QMX2Standard standard = QMX2_STANDARD_UNKNOWN;
  if (!ReadVideoFormat(&current, &standard) || current != PrimaryFormat()) {
    CascadeResult setUp;
    ApplyChosenFormat(setUp);
  } else {
    // ApplyChosenFormat includes this step, so the RGB level is applied on both paths and a
    // changed setting takes effect with the next write.
    SetUpCSC(settings_.rgbLevel.level);
  }
  QMX2FrameBufferMode bufferMode{};
  if (!GetFrameBufferMode(channel, &bufferMode) || bufferMode != 0) {
    SetFrameBufferMode(channel, QMX2FrameBufferMode(0));
  }
  return true;
}

bool CQMX2Card2::FinishWrite(uint32_t frame, QMX2VideoFrameBufferOrientation orientation) {
  const QMX2Channel channel = CaptureChannel();
  uint32_t lut[kQMX2CardLutWords];
  std::memcpy(lut, settings_.lut, sizeof lut);
  // A table that is disabled or fails to load ends with correction off, so the frame appears
  // uncorrected and the write still succeeds.
  if (settings_.lutEnable == 0 || !LoadLutWords(lut)) {
    SetColorCorrectionMode(channel, QMX2_CCMODE_OFF);
  }
  SetFrameBufferOrientation(channel, orientation);
  if (needsRoutingTable_ && !captureUse_) {
    SetRoutingTableForOutput(CaptureFrameBufferFormat(QMX2_FBF_ARGB));
  }
  // Last, so that the channel turns to this frame only once its data, table, orientation and
  // routing are in place.
  SetOutputFrame(channel, frame);
  return true;
}

bool CQMX2Card2::WriteFrame(uint8_t* buffer, uint32_t bytes, QMX2FrameBufferFormat format,
                            QMX2VideoFrameBufferOrientation orientation) {
  if (!CheckOpen()) return false;
  // Unlike in ReadFrame, a null buffer is no error: nothing is written and the call succeeds.
  if (!buffer) return true;
  const QMX2Channel channel = CaptureChannel();
  PrepareWrite();
  if (settings_.lutEnable == 0) SetColorCorrectionMode(channel, QMX2_CCMODE_OFF);
  SetMode(channel, QMX2_MODE_DISPLAY, true);
  SetFrameBufferFormat(channel, format, true);

  unsigned frame = 0;
  // The frame already selected for output is overwritten in place. WriteFrame2 picks another one
  // instead.
  GetOutputFrame(channel, &frame);
  if (!DmaWriteFrame(QMX2_DMA7, frame, reinterpret_cast<unsigned*>(buffer), bytes, true)) {
    SetLastError("DMA Write Frame Failed");
    return false;
  }
  SetDualLinkOutputEnable(false);
  return FinishWrite(frame, orientation);
}

bool CQMX2Card2::WriteFrame2(uint8_t* buffer, uint32_t bytes, QMX2FrameBufferFormat format,
                             QMX2VideoFrameBufferOrientation orientation, const uint32_t* lut) {
  if (!CheckOpen()) return false;
  if (!buffer) return true;
  const QMX2Channel channel = CaptureChannel();
  // The choice is stored in the settings, so it also governs later WriteFrame calls. A given table
  // must hold kQMX2CardLutWords words.
  if (lut) {
    settings_.lutEnable = 1;
    std::memcpy(settings_.lut, lut, kQMX2CardLutWords * sizeof(uint32_t));
  } else {
    settings_.lutEnable = 0;
  }
  PrepareWrite();

  // The frame after the one shown, kept to the fourth- and third-last
  // frames so that the frame being shown is never written.
  const int64_t count = GetNumberFrameBuffers();
  unsigned shown = 0;
  GetOutputFrame(channel, &shown);
  int64_t next = int64_t{shown} + 1;
  // With 8 buffers the range is 4 to 5: shown 4 gives 5, shown 5 gives 6 and so wraps to 4, and
  // shown 0 gives 1 and is raised to 4. With fewer than 4 buffers the result is negative, and the
  // next line makes it 0.
  if (next >= count - 2 || next < count - 4) next = count - 4;
  if (next < 0) next = 0;
  const auto frame = static_cast<uint32_t>(next);

  // The data goes over before mode and format change, so a failed DMA leaves both, and the output
  // frame, as they were.
  if (!DmaWriteFrame(QMX2_DMA7, frame, reinterpret_cast<unsigned*>(buffer), bytes, true)) {
    SetLastError("DMA Write Frame Failed");
    return false;
  }
  SetDualLinkOutputEnable(false);
  SetMode(channel, QMX2_MODE_DISPLAY, true);
  SetFrameBufferFormat(channel, format, true);
  return FinishWrite(frame, orientation);
}

bool CQMX2Card2::GetCurrentInputFrame(uint32_t& frame) {
  frame = 0;
  if (!CheckOpen()) return false;
  unsigned value = 0;
  const bool ok = GetInputFrame(CaptureChannel(), &value);
  frame = ok ? value : 0;
  return ok;
}
