// Applying the smaller settings: reference, RGB level and the colour-space
// converters, video limiter, audio level and input, time-code input, sync
// output, overlay keying, output offsets, conversion mode, the analog DAC,
// pass-through and the video processor's fields. Each setter checks where
// it acts, takes a row of its list (qmx2_card2_setting_lists.cpp), programs
// the card and records the row with its index.

#include "cardctl/qmx2_card2.h"
#include "cardctl/qmx2_card2_boards.h"
#include "cardctl/qmx2_record_text.h"
#include "device/qmx2_board_caps.h"
#include "device/qmx2_signal_utils.h"

namespace {

// Register bits the setters write beside the field accessors.
constexpr unsigned kAESConnectorXLR = 26;   // register 24: 1 XLR, 0 BNC
constexpr unsigned kCh1DitherBit = 16;      // registers 1 and 5
constexpr unsigned kSMPTERangeBit = 24;     // registers 1 and 5
constexpr unsigned kSDIOutRGBRangeBit = 7;  // registers 129 and 130
constexpr unsigned kCSCRangeBit = 31;       // registers 142/143 and 147/148
// Register 9's foreground and background keying choices, used on the
// boards with a crosspoint mixer.
constexpr unsigned kVidProcForegroundShift = 20;
constexpr unsigned kVidProcBackgroundShift = 22;
// Register 95 on the RuRovaruv: its external LTC port as the RP 188 source.
constexpr uint32_t kRuRovaruvLTCToRP188 = 16;

// The caller passes a plain 0 or 1. The mask limits the write to one bit and the shift moves the
// value there: bit 24 gives mask 0x01000000, and the register's other settings are meant to stay.
bool WriteBit(CQMX2Card& card, unsigned reg, unsigned bit, uint32_t value) {
  return card.WriteRegister(reg, value, 1u << bit, bit);
}

}  // namespace

// ---- Reference, RGB level, limiter, audio level -------------------------------------------

bool CQMX2Card2::SetReference(unsigned index) {
  // Capture use succeeds before the open check, with nothing programmed or recorded, so replaying
  // stored settings does not stop here.
  if (captureUse_) return true;
  if (!CheckOpen()) return false;
  QMX2ReferenceDescription row{};
  if (index >= static_cast<unsigned>(GetNumberofReferences())) {
    SetLastError("Reference Input Format Not Found");
    return false;
  }
  // The list fills a local row, so a failed lookup leaves the recorded setting as it was.
  if (!GetReferenceDescription(index, row)) return false;
  if (!SetReferenceSource(row.source, settings_.driverServices != 0)) {
    SetLastError("Set Reference Failed");
    return false;
  }
  // Row and index are stored together and only after the card accepted the source; a refused one
  // leaves the former pair in place.
  settings_.reference = row;
  settings_.referenceIndex = index;
  return true;
}

bool CQMX2Card2::SetRGBLevel(unsigned index) {
  if (!CheckOpen()) return false;
  QMX2RGBLevelDescription row{};
  if (index >= static_cast<unsigned>(GetNumberofRGBLevels())) {
    SetLastError("RGB Level Format Not Found");
    return false;
  }
  if (!GetRGBLevelDescription(index, row)) return false;
  if (!SetUpCSC(row.level)) {
    SetLastError("Set RGB Level Failed");
    return false;
  }
  settings_.rgbLevel = row;
  settings_.rgbLevelIndex = index;
  return true;
}

// Works from the primary format and the overlay setting as they stand at the call, so both must be
// current beforehand. It settles channel 2 first, then the matrix, then the range bits.
bool CQMX2Card2::SetUpCSC(QMX2RGBLevel level) {
  const QMX2VideoFormat p = PrimaryFormat();
  const bool mainGroup = IsMainGroupBoard(BoardID());
  const bool keysOverChannel2 = IsBoard(BOARD_ID_TAVI3) || IsBoard(BOARD_ID_ZAZ);
  if (IsDualLink1080pVideoFormat(p)) {
    // 1080p over two links: channel 2 carries the second link.
    if (keysOverChannel2) {
      SetSmpte372(1);
      SetChannel2Disable(false);
    } else {
      SetChannel2Disable(true);
    }
  } else if (keysOverChannel2) {
    SetSmpte372(0);
    // With a single link, channel 2 is needed on these boards only for the overlay, so it stays
    // enabled just while overlayEnable is nonzero.
    SetChannel2Disable(settings_.overlayEnable == 0);
  } else {
    SetChannel2Disable(true);
  }
  if (mainGroup) {
    // Standard-definition formats use Rec. 601 colour coefficients and the others Rec. 709. Both
    // converters get the same matrix, so the two channels agree in colour.
    const auto matrix = IsSDVideoFormat(p) ? QMX2_CSC_MATRIX_REC601 : QMX2_CSC_MATRIX_REC709;
    SetT2ColorSpaceMatrixSelect(matrix, QMX2_CHANNEL1);
    SetT2ColorSpaceMatrixSelect(matrix, QMX2_CHANNEL2);
  }
  // Dither is switched on for both channels whatever the level or the board.
  WriteBit(*this, RegCh1Control, kCh1DitherBit, 1);
  WriteBit(*this, RegCh2Control, kCh1DitherBit, 1);
  // Every level but full counts as SMPTE range, so one flag drives the range bits of the outputs,
  // the converters and both channels alike.
  const uint32_t smpte = level != QMX2_RGBLEVEL_FULL ? 1 : 0;
  if (mainGroup) {
    WriteBit(*this, RegT2SDIOut1Control, kSDIOutRGBRangeBit, smpte);
    WriteBit(*this, RegT2SDIOut2Control, kSDIOutRGBRangeBit, smpte);
    WriteBit(*this, RegT2CSCoefficients3_4, kCSCRangeBit, smpte);
    WriteBit(*this, RegT2CS2Coefficients3_4, kCSCRangeBit, smpte);
  }
  WriteBit(*this, RegCh1Control, kSMPTERangeBit, smpte);
  WriteBit(*this, RegCh2Control, kSMPTERangeBit, smpte);
  if (mainGroup) {
    // Bit 31 means something else in the 1_2 registers than in the 3_4 pair above: here it is
    // cleared for each level, while there it carries the range flag.
    WriteBit(*this, RegT2CSCoefficients1_2, kCSCRangeBit, 0);
    WriteBit(*this, RegT2CS2Coefficients1_2, kCSCRangeBit, 0);
  }
  return true;
}

bool CQMX2Card2::SetVideoLimiter(unsigned index) {
  if (captureUse_) return true;
  if (!CheckOpen()) return false;
  QMX2VideoLimiterDescription row{};
  if (index >= static_cast<unsigned>(GetNumberofVideoLimiters())) {
    SetLastError("Video Limit Format Not Found");
    return false;
  }
  if (!GetVideoLimiterDescription(index, row)) return false;
  // The limiter is only recorded; this setter writes nothing to the card.
  settings_.videoLimiter = row;
  settings_.videoLimiterIndex = index;
  return true;
}

bool CQMX2Card2::SetAudioLevel(unsigned index) {
  if (!CheckOpen()) return false;
  QMX2AudioLevelDescription row{};
  // Boards without an analog level have nothing to set; a stored row
  // replays without harm.
  if (index >= static_cast<unsigned>(GetNumberofAudioLevels())) {
    SetLastError("Audio Level Not Found");
    return true;
  }
  if (!GetAudioLevelDescription(index, row)) return false;
  // Only channel 1 is given the level.
  if (!SetAudioAnalogLevel(row.level, QMX2_CHANNEL1)) {
    SetLastError("Set Audio Level Failed");
    return false;
  }
  settings_.audioLevel = row;
  settings_.audioLevelIndex = index;
  return true;
}

// ---- Audio input ------------------------------------------------------------------------------

bool CQMX2Card2::SetAudioInput(unsigned index) {
  // Two schemes share this method. Some boards have a fixed list in which an index always means
  // the same connector; the others number only the inputs reported present. A board without audio,
  // or with no audio source at all, succeeds with nothing recorded.
  if (!CheckOpen()) return false;
  const QMX2BoardID id = BoardID();
  if (!QMX2BoardCanDoAudio(id)) return true;
  if (index >= static_cast<unsigned>(GetNumberofAudioInputs())) return false;
  bool embedded = false, aes = false;
  ReadAudioPresence(embedded, aes);
  const bool analogAudio = QMX2BoardCanDoAnalogAudio(id);
  if (!embedded && !aes && !analogAudio) return true;

  const unsigned channels = QMX2BoardCanDoAudio8Channels(id) ? 8 : 6;
  const QMX2AudioRate k48 = QMX2_AUDIO_48K, k96 = QMX2_AUDIO_96K;
  // Taken from the recorded video input, so that must be set before the audio input for the
  // embedded source to follow the right SDI connector.
  const bool secondInput = settings_.videoInput.inputKind == QMX2_VIDEOINPUT_SDI2;
  auto record = [&](const char* name, float rate) {
    // Always returns true, so a branch can record its row and finish in one statement. Name, rate
    // and index change together.
    SetRecordText(settings_.audioInput.name, name);
    settings_.audioInput.sampleRate = rate;
    settings_.audioInputIndex = index;
    return true;
  };
  // The usual order: channel count, rate, then the source; a source the
  // card does not take records nothing.
  auto program = [&](unsigned count, QMX2AudioRate rate, uint32_t source) {
    // Only the source write decides the result. When it fails, the channel count and rate have
    // already been programmed, though the recorded row is unchanged.
    SetNumberAudioChannels(count, QMX2_CHANNEL1);
    SetAudioRate(rate, QMX2_CHANNEL1);
    return WriteAudioSource(source, QMX2_CHANNEL1);
  };

  const bool tavi32 = id == BOARD_ID_TAVI3 || id == BOARD_ID_TAVI2;
  const bool taviL = id == BOARD_ID_TAVILH || id == BOARD_ID_TAVILS;
  const bool hdmiBoard = HasHDMISecondOutput(id);
  if (tavi32 || taviL || hdmiBoard) {
    if (index == 0) {
      uint32_t source = 0x4321;
      // The two values differ only in bit 16, which is set for the second SDI input. Boards on the
      // presence-based path below get the same choice through a separate write of bit 16.
      if (tavi32) source = secondInput ? 0x10005 : 5;
      if (!program(id == BOARD_ID_TAVI3 ? 16 : channels, k48, source)) return false;
      return record("Embedded SDI", 48000.0f);
    }
    // Index 1 is the XLR connector and 2 the BNC. Both are recorded under the same name, so only
    // the recorded index tells them apart.
    if ((tavi32 || taviL) && (index == 1 || index == 2)) {
      if (!program(channels, k48, 0)) return false;
      WriteBit(*this, RegAudControl, kAESConnectorXLR, index == 1 ? 1 : 0);
      return record("Digital AES/EBU", 48000.0f);
    }
    // The same two connectors at 96 kHz: index 3 is XLR and 4 is BNC, both on the same source
    // value 0 as at 48 kHz.
    if (id == BOARD_ID_TAVI3 && (index == 3 || index == 4)) {
      if (!program(channels, k96, 0)) return false;
      WriteBit(*this, RegAudControl, kAESConnectorXLR, index == 3 ? 1 : 0);
      return record(index == 3 ? "Digital AES/EBU - XLR (96)" : "Digital AES/EBU - BNC (96)",
                    96000.0f);
    }
    if (taviL && index == 3) {
      if (!program(channels, k48, 9)) return false;
      return record("Analog", 48000.0f);
    }
    if (hdmiBoard && index >= 1 && index <= 4) {
      // These take the source first and the format after it.
      char previous[sizeof settings_.audioInput.name + 1];
      // The old name is copied out first because the record is rewritten at the end. A row that
      // selects no source keeps the name already shown, and the text passed to the record step
      // does not point into the field being overwritten.
      CopyRecordText(previous, settings_.audioInput.name);
      const char* name = previous;
      switch (index) {
        case 1:
          WriteAudioSource(0x10000A, QMX2_CHANNEL1);
          name = "Embedded HDMI";
          break;
        case 2:
          WriteAudioSource(0, QMX2_CHANNEL1);
          WriteBit(*this, RegAudControl, kAESConnectorXLR, 1);
          name = "Digital AES/EBU - XLR";
          break;
        case 3:
          WriteAudioSource(0, QMX2_CHANNEL1);
          WriteBit(*this, RegAudControl, kAESConnectorXLR, 0);
          name = "Digital AES/EBU - BNC";
          break;
        default:
          // The RuRovaruv lists a fifth input it has no source for.
          if (id == BOARD_ID_ZAZ) {
            WriteAudioSource(0x9999, QMX2_CHANNEL1);
            name = "Analog";
          }
          break;
      }
      // Reached by each of the four rows, including one that wrote no source, so the format is
      // always programmed and the new index recorded.
      SetNumberAudioChannels(channels, QMX2_CHANNEL1);
      SetHDMIOutAudioChannels(QMX2_HDMI_AUDIO_8CHANNELS);
      SetAudioRate(k48, QMX2_CHANNEL1);
      return record(name, 48000.0f);
    }
    // An index inside the list but with no branch for this board fails here and does not fall into
    // the presence-based numbering below.
    return false;
  }

  // Other boards: the inputs the card reports present, in the list's order.
  if (index == 0 && embedded) {
    if (!program(channels, k48, 0x4321)) return false;
    // Written after the source value so that the input choice has the last word on bit 16: 1 for
    // the second SDI input, 0 otherwise.
    WriteRegister(RegAudSourceSelect, secondInput ? 1 : 0, 1u << 16, 16);
    return record("Embedded SDI", 48000.0f);
  }
  // AES takes the first free place. Alone it is index 0; with embedded audio present it is index
  // 1.
  if ((index == 0 && aes && !embedded) || (index == 1 && aes && embedded)) {
    if (!program(channels, k48, 0)) return false;
    return record("Digital AES/EBU", 48000.0f);
  }
  // Analog comes after whatever is present: index 2 with both embedded and AES, 1 with one of
  // them, 0 with neither. With both present, index 1 also fits this test, but the AES branch above
  // has already returned, so the order of the branches matters.
  const bool analogRow =
      analogAudio && ((index == 2 && aes && embedded) || (index == 1 && (aes || embedded)) ||
                      (index == 0 && !aes && !embedded));
  if (analogRow) {
    if (!program(channels, k48, 9)) return false;
    return record("Analog", 48000.0f);
  }
  return false;
}

// ---- Time-code input, sync output ------------------------------------------------------------

bool CQMX2Card2::SetTimeCodeInput(unsigned index) {
  // The reverse of the reference and limiter setters: time-code input matters only for capture,
  // and playback use succeeds untouched.
  if (!captureUse_) return true;
  if (!CheckOpen()) return false;
  const int count = GetNumberofTimeCodeInputs();
  if (count == 0) return true;
  if (index >= static_cast<unsigned>(count)) return false;

  // RP 188 readers of both channels on source s (0 LTC, 1 and 2 VITC).
  auto rp188 = [this](uint32_t s) {
    // Both channels are set alike, so the reader gives the same kind of time code whichever
    // channel is captured.
    SetRP188Mode(QMX2_CHANNEL1, QMX2_RP188Mode(0));
    SetRP188Source(QMX2_CHANNEL1, s);
    SetRP188Mode(QMX2_CHANNEL2, QMX2_RP188Mode(0));
    SetRP188Source(QMX2_CHANNEL2, s);
  };
  static constexpr const char* kEmbedded[] = {"Embedded  LTC (RP188)", "Embedded  VITC #1 (RP188)",
                                              "Embedded  VITC #2 (RP188)"};
  const char* name = nullptr;
  // Only the RS422 row replaces this default; the external LTC row keeps RP 188 as its recorded
  // source.
  uint32_t source = QMX2_TIMECODE_RP188;
  // Serial control puts RS422 at index 0 and moves the embedded rows up by one. Index 2 is then
  // VITC #1 and selects reader source 1; without serial control the same row is index 1.
  if (serialPortControlled_ && index == 0) {
    name = "RS422";
    source = QMX2_TIMECODE_SERIAL;
    // Even with serial time code chosen, the RP 188 readers are put on LTC, so they do not stay on
    // the source of an earlier choice.
    if (rp188Supported_) rp188(0);
  } else if (serialPortControlled_ && rp188Supported_ && index >= 1 && index <= 3) {
    name = kEmbedded[index - 1];
    rp188(index - 1);
  } else if (serialPortControlled_ && rp188Supported_ && index == 4) {
    // The ZAz reads its LTC port on registers of its own (read back during
    // capture); the RuRovaruv feeds the port into its RP 188 reader, whose
    // records the transfers then carry.
    if (IsBoard(BOARD_ID_RUROVARUV) &&
        !WriteRegister(RegRZ1ReferenceSelect, kRuRovaruvLTCToRP188)) {
      return false;
    }
    name = "External LTC Port";
  } else if (!serialPortControlled_ && index <= 2) {
    name = kEmbedded[index];
    rp188(index);
  } else {
    return false;
  }
  // Reached only when a branch has matched and its checked write succeeded, so source, name and
  // index describe one row.
  settings_.timeCodeInput.source = source;
  SetRecordText(settings_.timeCodeInput.name, name);
  settings_.timeCodeInputIndex = index;
  return true;
}

bool CQMX2Card2::SetVideoSyncOutput(unsigned index) {
  if (captureUse_) return true;
  if (!CheckOpen()) return false;
  QMX2VideoSyncOutputDescription row{};
  // An unknown index is not an error here: it becomes index 0 under the name "Primary". The choice
  // is only recorded, with no write to the card.
  if (index >= static_cast<unsigned>(GetNumberofVideoSyncOutputs()) ||
      !GetVideoSyncOutputDescription(index, row)) {
    index = 0;
    SetRecordText(row.name, "Primary");
  }
  settings_.videoSyncOutput = row;
  settings_.videoSyncOutputIndex = index;
  return true;
}

// ---- Overlay keying choices -------------------------------------------------------------------

bool CQMX2Card2::SetOverlayVFG(unsigned index) {
  if (!hasOverlayMixer_) return true;
  if (!CheckOpen()) return false;
  // Larger values are ignored with success, keeping the former choice. The limit also keeps the
  // value within its two-bit field.
  if (index > 2) return true;
  settings_.overlayForegroundIndex = index;
  if (needsRoutingTable_) {
    // The field is bits 20 and 21: index 2 is written as 0x200000 under mask 0x300000. Boards
    // without a routing table only record the choice.
    WriteRegister(RegVidProcControl, index, 3u << kVidProcForegroundShift, kVidProcForegroundShift);
  }
  return true;
}

bool CQMX2Card2::SetOverlayVBG(unsigned index) {
  if (!hasOverlayMixer_) return true;
  if (!CheckOpen()) return false;
  if (index > 2) return true;
  settings_.overlayBackgroundIndex = index;
  if (needsRoutingTable_) {
    // The background field sits just above the foreground one, in bits 22 and 23, so index 1
    // becomes 0x400000 under mask 0xC00000 and the foreground choice is left alone.
    WriteRegister(RegVidProcControl, index, 3u << kVidProcBackgroundShift, kVidProcBackgroundShift);
  }
  return true;
}

// ---- Output offsets
// ------------------------------------------------------------------------------

bool CQMX2Card2::SetVOffset(unsigned value) {
  if (!CheckOpen()) return false;
  if (captureUse_) {
    // Capture puts the card's offset back to zero but leaves the recorded one, so the playback
    // value is not lost.
    SetVideoVOffset(0);
    return true;
  }
  // The unsigned argument carries signed offsets: 0xFFFFFFFE becomes -2 here, and the record
  // stores it back in the same unsigned form.
  if (!SetVideoVOffset(static_cast<int>(value))) return false;
  int offset = 0;
  // The offset is read back, so the record holds what the card reports and not merely what was
  // asked for.
  GetVideoVOffset(&offset);
  settings_.vOffset = static_cast<uint32_t>(offset);
  return true;
}

bool CQMX2Card2::SetHOffset(unsigned value) {
  if (!CheckOpen()) return false;
  if (captureUse_) {
    SetVideoHOffset(0);
    return true;
  }
  // Same steps as the vertical offset: signed conversion, write, read back, record. A refused
  // write leaves the recorded value alone.
  if (!SetVideoHOffset(static_cast<int>(value))) return false;
  int offset = 0;
  GetVideoHOffset(&offset);
  settings_.hOffset = static_cast<uint32_t>(offset);
  return true;
}

// ---- Conversion mode and analog DAC
// ----------------------------------------------------------------

bool CQMX2Card2::SetConvertVideoMode(unsigned index) {
  if (!HasConverter()) return true;
  if (!CheckOpen()) return false;
  constexpr const char* kNotFound = "Convert Video Mode Not Found";
  auto recordNotAvailable = [this] {
    QMX2ConvertVideoModeDescription row{};
    SetRecordText(row.name, "Not Available");
    settings_.convertVideoMode = row;
    settings_.convertVideoModeIndex = 0;
    return true;
  };
  const QMX2BoardID id = BoardID();
  const bool mainGroup = IsMainGroupBoard(id);
  const bool downOnly = id == BOARD_ID_TAVILH || id == BOARD_ID_RUROVARUV;
  // Converter boards whose converter the lists do not know offer nothing.
  if (!mainGroup && !downOnly) return recordNotAvailable();
  if (index >= static_cast<unsigned>(GetNumberofConvertVideoModes())) {
    // Index 0 can be past the end only when the list is empty, which means the current format has
    // no conversions. That is recorded as a valid state, while a higher index is an error.
    if (index == 0) return recordNotAvailable();
    SetLastError(kNotFound);
    return false;
  }
  QMX2ConvertVideoModeDescription row{};
  if (!GetConvertVideoModeDescription(index, row)) {
    SetLastError(kNotFound);
    return false;
  }
  if (mainGroup) {
    // All three converters are tried in turn, even after one refuses its mode; a refusal here sets
    // the error text and the row is still recorded. Boards with only the down converter stop at a
    // refusal.
    if (!SetT2DownConvertMode(row.downConvertMode)) SetLastError(kNotFound);
    if (!SetT2UpConvertMode(row.upConvertMode)) SetLastError(kNotFound);
    if (!SetT2IsoConvertMode(row.isoConvertMode)) SetLastError(kNotFound);
  } else if (!SetT2DownConvertMode(row.downConvertMode)) {
    SetLastError(kNotFound);
    return false;
  }
  settings_.convertVideoMode = row;
  settings_.convertVideoModeIndex = index;
  return true;
}

bool CQMX2Card2::SetVideoDACMode(QMX2T2VideoDACMode mode) {
  if (HasZAZVideoDAC(BoardID())) return SetZAZVideoDACMode(mode);
  return SetT2VideoDACMode(mode);
}

bool CQMX2Card2::AnalogDACHasMode(QMX2T2VideoDACMode mode) const {
  // Boards without the ZAZ DAC answer true for any mode; only that DAC has a mode list to ask.
  return !HasZAZVideoDAC(BoardID()) || ZAZVideoDACHasMode(mode);
}

// ---- Pass-through
// ---------------------------------------------------------------------------------

bool CQMX2Card2::PassThru(bool on) {
  if (!CheckOpen()) return false;
  // Asking for the state already held returns false without touching the card, so false does not
  // always mean that a write failed.
  if (on == passThruEnabled_) return false;
  // The processor is programmed directly only where no routing table does it and no overlay is
  // using the mixer, whose keying these whole-word writes would replace.
  if (!needsRoutingTable_ && !(settings_.overlayEnable != 0 && hasOverlayMixer_)) {
    WriteVideoProcessingControl(5);
    // By the field layout used further down, 0x22 puts source 2 in both video fields and 0 in both
    // key fields; switching off clears all four.
    WriteVideoProcessingControlCrosspoint(on ? 0x22 : 0);
    WriteMixerCoefficient(0x10000);
  }
  SetAudioLoopBack(QMX2AudioLoopBack(on ? 1 : 0), QMX2_CHANNEL1);
  // The flag changes before the routing table is rebuilt, so it already holds the new state during
  // that call and keeps it whatever the call returns.
  passThruEnabled_ = on;
  if (needsRoutingTable_) return SetRoutingTableForInput(CaptureFrameBufferFormat(QMX2_FBF_ARGB));
  return true;
}

// ---- Video processor fields
// ----------------------------------------------------------------------

namespace {

constexpr unsigned kVidProcModeMask = 0x3F;
constexpr unsigned kCh2OutputMask = 0x300;

}  // namespace

void CQMX2Card2::SetCh1VidProcMode(QMX2Ch1VidProcMode mode) {
  // Modes 0, 1 and 2 map to codes 5, 9 and 1, and higher ones to 0. Only the low six bits are
  // replaced: a control word of 0x345 with mode 1 becomes 0x349.
  static constexpr uint32_t kCodes[] = {5, 9, 1};
  const uint32_t code = mode < 3 ? kCodes[mode] : 0;
  unsigned control = 0;
  ReadVideoProcessingControl(&control);
  WriteVideoProcessingControl((control & ~kVidProcModeMask) | code);
}

void CQMX2Card2::SetCh2OutputMode(QMX2Ch2OutputMode mode) {
  unsigned control = 0;
  ReadVideoProcessingControl(&control);
  // Both bits are cleared first, so at most one is set afterwards: mode 1 gives 0x100, mode 2
  // gives 0x200, and any other mode leaves both clear.
  control &= ~kCh2OutputMask;
  if (mode == 1) control |= 1u << 8;
  if (mode == 2) control |= 1u << 9;
  WriteVideoProcessingControl(control);
}

namespace {

// One 4-bit source of register 10 (foreground video 0, background video
// 4, foreground key 8, background key 12).
void SetCrosspointField(CQMX2Card& card, unsigned shift, QMX2Crosspoint crosspoint) {
  unsigned word = 0;
  card.ReadVideoProcessingControlCrosspoint(&word);
  // The source is cut to four bits so it cannot spill into a neighbouring field. With word 0x2200,
  // shift 4 and source 1, the result is 0x2210.
  word = (word & ~(0xFu << shift)) | ((static_cast<unsigned>(crosspoint) & 0xF) << shift);
  card.WriteVideoProcessingControlCrosspoint(word);
}

}  // namespace

// Each of these four setters does its own read and write of the shared register and keeps the
// other three fields, so they can be called in any order.
void CQMX2Card2::SetForegroundVideoCrosspoint(QMX2Crosspoint c) { SetCrosspointField(*this, 0, c); }
void CQMX2Card2::SetBackgroundVideoCrosspoint(QMX2Crosspoint c) { SetCrosspointField(*this, 4, c); }
void CQMX2Card2::SetForegroundKeyCrosspoint(QMX2Crosspoint c) { SetCrosspointField(*this, 8, c); }
void CQMX2Card2::SetBackgroundKeyCrosspoint(QMX2Crosspoint c) { SetCrosspointField(*this, 12, c); }

void CQMX2Card2::SetupDefaultVidProc() {
  SetForegroundVideoCrosspoint(QMX2CROSSPOINT_CHANNEL1);
  SetForegroundKeyCrosspoint(QMX2CROSSPOINT_CHANNEL1);
  SetBackgroundVideoCrosspoint(kQMX2VidProcThirdCrosspoint);
  SetBackgroundKeyCrosspoint(kQMX2VidProcThirdCrosspoint);
  unsigned control = 0;
  ReadVideoProcessingControl(&control);
  // Code 9 is the one SetCh1VidProcMode uses for mode 1. Bits above the low six, such as the
  // channel 2 output choice, are kept.
  WriteVideoProcessingControl((control & ~kVidProcModeMask) | 9);
  SetSplitParameters(0x8000, 0);
}

void CQMX2Card2::DisableVidProc() {
  // Puts channel 1 in front and channel 2 behind for both video and key, then returns to code 5,
  // which is mode 0 of SetCh1VidProcMode. The split parameters stay as they were last set.
  SetForegroundVideoCrosspoint(QMX2CROSSPOINT_CHANNEL1);
  SetForegroundKeyCrosspoint(QMX2CROSSPOINT_CHANNEL1);
  SetBackgroundVideoCrosspoint(QMX2CROSSPOINT_CHANNEL2);
  SetBackgroundKeyCrosspoint(QMX2CROSSPOINT_CHANNEL2);
  unsigned control = 0;
  ReadVideoProcessingControl(&control);
  WriteVideoProcessingControl((control & ~kVidProcModeMask) | 5);
}

// ---- RuRovaruv conversion queries
// ------------------------------------------------------------------

bool CQMX2Card2::RuRovaruvHasOutputConvertModes() {
  // Starts at 0, which is not an accepted output, so the answer is false if the query stores
  // nothing.
  unsigned output = 0;
  GetSecondVideoOutputFormat(output);
  return RuRovaruvConvertsForOutput(PrimaryFormat()) && (output == 1 || output == 2);
}

bool CQMX2Card2::RuRovaruvHasInputConvertModes() {
  unsigned input = 0;
  GetSecondVideoInputFormat(input);
  const uint32_t p = PrimaryFormat();
  // The 525-line format accepts second inputs 1 to 3, the 625-line format only 1 and 2. Input 3
  // therefore converts for 525 but not for 625, and any other primary format gives false.
  return (p == QMX2_FORMAT_525_5994 && input >= 1 && input <= 3) ||
         (p == QMX2_FORMAT_625_5000 && (input == 1 || input == 2));
}
