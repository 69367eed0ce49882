// CQMX2AudioOutput: plays the host's audio through the card's audio output
// without video. The card plays 32-bit samples, interleaved by channel,
// from a ring at the start of its last frame buffer; the program writes
// ahead of the card's read position (register 26) by DMA and asks how many
// video frames' worth of audio have played.
//
// Register 24 steers the output: bit 9 holds it in reset (at the ring's
// start, not playing), bit 11 pauses it, bit 12 enables it. Activation
// resets the output; samples may then be written up to the ring's end
// before StartAudio lets the card play.
//
// Ring bookkeeping: W is where the next write goes, R where the card reads
// next. W equal to R always means every written byte has played: a write
// never makes W catch up with R from behind, so unplayed audio is never
// overwritten.
//
// One thread feeds one object; it takes no lock.
#pragma once

#include <cstdint>

#include "cardctl/qmx2_control_records.h"
#include "device/qmx2_board_scan.h"
#include "device/qmx2_card.h"

// How playback is started (no modes are told apart).
enum QMX2_GlobalAudioPlaybackMode : uint32_t {};

class CQMX2AudioOutput : public CQMX2Card {
 public:
  static constexpr uint32_t kSmallRing = 0xFF000;
  static constexpr uint32_t kLargeRing = 0x3FC000;  // the Tavi 3's

  CQMX2AudioOutput();
  ~CQMX2AudioOutput() override;
  CQMX2AudioOutput(const CQMX2AudioOutput&) = delete;
  CQMX2AudioOutput& operator=(const CQMX2AudioOutput&) = delete;

  // ==== Opening and the output ================================================
  bool OpenAudioOutput(const OurBoardInfo* board, uint32_t boardIndex);
  bool CloseAudioOutput();
  // Resets the output, sets rate, ring size and channel count (6 when 6
  // are asked for, else the board's most) and the analog level.
  bool ActivateAudioOutput(uint32_t channels);
  bool DeactivateAudioOutput();
  // Holds the output in reset and starts the ring bookkeeping afresh.
  void ResetAudioOutput();
  bool InitAudioBit();
  bool DeinitAudioBit();
  void PauseAudioOutput();
  void UnPauseAudioOutput();
  // Lets the card play: releases the output reset.
  void StartAudio(QMX2_GlobalAudioPlaybackMode mode);
  bool IsAudioRunning();
  uint32_t GetHardwareAudioOutputPointer();         // register 26
  uint32_t GetCurrentHardwareAudioOutputPointer();  // register 28
  uint32_t GetMaxAudioChannels();

  // ==== Settings ==================================================================
  int GetNumberofSampleRates();
  bool GetSampleRateDescription(unsigned index, QMX2AudioSampleRateDescription& desc);
  bool SetSampleRate(unsigned index);
  bool GetSampleRate(unsigned& index);
  int GetNumberofAnalogLevelOutputs();
  bool GetAnalogLevelOutputDescription(unsigned index, QMX2AnalogLevelDescription& desc);
  // Programs the card's analog level; an index past the list changes
  // nothing.
  bool SetAnalogLevelOutput(unsigned index);
  bool GetAnalogLevelOutput(unsigned& index);
  bool GetQMX2AudioOutputSettings(QMX2AudioOutputSettings* settings);
  // Take a record's rate and level (nothing is written to the card).
  bool SetQMX2AudioOutputSettings(const QMX2AudioOutputSettings* settings);
  bool FillQMX2AudioOutputSettings(const QMX2AudioOutputSettings* settings);
  bool FillDefaultQMX2AudioOutputSettings(QMX2AudioOutputSettings& settings);

  bool GetBoardName(char* text);
  uint32_t GetSerialNumberLow();
  uint32_t GetSerialNumberHigh();
  bool GetSerialNumberString(char* text);
  // "Board Not Opened" on a closed board; always true.
  bool GetLastError(char* text);

  // ==== Samples =====================================================================
  // Whether `bytes` can be written now without passing unplayed audio.
  bool CanAddAudioSamples(uint32_t bytes);
  // Writes the samples into the ring; false, writing nothing, when that
  // would pass unplayed audio (try again once more has played).
  bool AddAudioSamples(const uint32_t* samples, uint32_t bytes);
  // `sampleFrames` frames of the channel count the card is set to.
  bool AddAudioSamples(const uint32_t* samples, uint16_t sampleFrames);

  // Samples of video frame `frame` at the rate timeScale / frameDuration
  // (the five-frame cadences of the 1000/1001 rates), at the settings'
  // sample rate.
  uint32_t GetFrameNumSamples(uint32_t frame, uint32_t timeScale, uint32_t frameDuration);
  // Whole video frames in `samples`.
  uint32_t ConvertSamplesToFrames(uint64_t samples, uint32_t timeScale, uint32_t frameDuration,
                                  float sampleRate);
  // Whole video frames the card has played since activation or reset.
  uint32_t GetAudioFramesPlayed(uint32_t timeScale, uint32_t frameDuration);

 private:
  bool CheckOpen();
  void SetLastError(const char* text);
  QMX2BoardID BoardID() const { return static_cast<QMX2BoardID>(identity_.boardID); }
  bool HasAnalogLevels() const;
  bool At96k() const { return settings_.sampleRate.rate == 96000.0f; }
  void StartRing();
  uint32_t ReadPosition();
  bool OutputInReset();

  uint32_t writeOffset_ = 0;
  QMX2AudioOutputIdentity identity_{};
  QMX2AudioOutputSettings settings_{};
  char boardTypeText_[32] = {};
  char lastError_[256] = {};
  bool active_ = false;
  uint32_t wrapCount_ = 0;
  uint32_t cycleBytes_ = 0;
  uint32_t maxChannels_ = 0;
  uint32_t ringSize_ = kSmallRing;
};
