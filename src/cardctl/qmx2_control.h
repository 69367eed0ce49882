// CQMX2Control: a tape deck (VTR) driven over the card's RS-422 serial
// port with the 9-pin control protocol (qmx2_deck_protocol.h): transport,
// jog and shuttle, cueing to a time code, edit presets for insert and
// assemble edits, and reading the deck's time code, status and speed.
//
// The port: register 70 sends a byte, register 71 takes a received one,
// register 72 holds the set-up bits in its low byte, bit 4 while a byte
// waits and bit 8 when the board has a port the card controls. Sending a
// command writes its bytes and checksum to register 70, waits up to 15 ms
// for the transmit interrupt, then collects the answer while receive
// interrupts keep coming within 5 ms of each other.
//
// Answers are outside input: each is checked (length, checksum, the reply
// the command asks for) before anything is read from it, bytes left over
// from an earlier answer are drained before a command goes out, and the
// answer buffer is bounded. Failures are false results, with the reason
// in the last-error text where the operation names one.
//
// One thread drives a control object; it takes no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "cardctl/qmx2_control_records.h"
#include "device/qmx2_board_scan.h"
#include "device/qmx2_card.h"

class CQMX2Control : public CQMX2Card {
 public:
  // Bytes the last-answer buffer keeps after its count byte.
  static constexpr size_t kResponseCapacity = 255;
  // Commands carry at most this many bytes before their checksum.
  static constexpr uint8_t kMaxCommandBytes = 14;

  CQMX2Control();
  ~CQMX2Control() override;
  CQMX2Control(const CQMX2Control&) = delete;
  CQMX2Control& operator=(const CQMX2Control&) = delete;

  // ==== Opening and identity ================================================
  // Opens the scanned board; fails ("No RS422 Control", closing the board
  // again) when the board's serial port is not under the card's control.
  bool OpenControl(const OurBoardInfo* board, uint32_t boardIndex);
  bool CloseControl();
  // Sets the port up for control (and its interrupts); commands do this
  // themselves when needed.
  bool ActivateControl();
  bool DeactivateControl();

  bool GetBoardName(char* text);
  bool GetBoardTypeName(char* text);
  uint32_t GetBoardIDNumber();
  // "Control Not Opened" on a closed board; always true.
  bool GetLastError(char* text);
  bool GetQMX2ControlIdentity(QMX2ControlIdentity* identity);

  // ==== Settings ================================================================
  bool GetQMX2ControlSettings(QMX2ControlSettings* settings);
  bool FillQMX2ControlSettings(const QMX2ControlSettings* settings);
  bool SetQMX2ControlSettings(const QMX2ControlSettings* settings);
  bool FillDefaultQMX2ControlSettings(QMX2ControlSettings& settings);

  int GetNumberofVTRTimeCodeFormats();
  bool GetVTRTimeCodeFormatDescription(unsigned index, QMX2VTRTimeCodeFormatDescription& desc);
  bool FillVTRTimeCodeFormatDefault(unsigned& index, QMX2VTRTimeCodeFormatDescription& desc);
  bool GetVTRTimeCodeFormat(unsigned& index);
  bool SetVTRTimeCodeFormat(unsigned index);

  int GetNumberofVTRTimeCodeSources();
  bool GetVTRTimeCodeSourceDescription(unsigned index, QMX2VTRTimeCodeSourceDescription& desc);
  bool FillVTRTimeCodeSourceDefault(unsigned& index, QMX2VTRTimeCodeSourceDescription& desc);
  bool GetVTRTimeCodeSource(unsigned& index);
  bool SetVTRTimeCodeSource(unsigned index);

  // At most 15 seconds ("Preroll Time Invalid" above).
  bool SetPrerollTime(uint32_t seconds);
  // 2 on a closed board.
  bool GetPrerollTime(uint32_t& seconds);
  // The formats whose time code runs at half the picture rate.
  bool ModeHasSharedTC(uint32_t formatIndex);

  // ==== The port ================================================================
  // `command`: byte 0 the number N of command bytes (at most 14), then
  // the N bytes. Sends them with their checksum; with `waitForAnswer`
  // collects the answer into the last response.
  bool WriteCommand(const uint8_t* command, bool waitForAnswer);
  // As WriteCommand, but collects what one receive interrupt brings (at
  // most 30 bytes); the last two arguments have no effect.
  bool WriteStatusCommand(const uint8_t* command, bool unused, uint16_t unusedCount);
  // Sends bytes 0 to `lastIndex` as they are, without a checksum.
  bool WriteTxBuffer(const uint8_t* bytes, uint16_t lastIndex);
  // Takes waiting bytes (at most `maximum`) into `buffer`; always 0.
  int ReadRxBuffer(uint8_t* buffer, uint16_t& count, uint16_t maximum);
  // Whether the last response acknowledges a command whose answer the
  // command table gives as `expectedLength` bytes.
  bool GotACK(uint32_t expectedLength);
  // The last response: its byte count, then the bytes.
  const uint8_t* GetLastResponse() const { return response_; }

  // ==== Transport ===============================================================
  bool Stop();
  bool Play();
  bool Record();
  bool Eject();
  bool FastForward();
  bool Rewind();
  bool PreviewInsertEdit();
  bool AutoInsertEdit();
  bool Play2X();
  bool FastForward8X();
  bool Rewind8X();
  bool RPlay();
  bool RPlay2X();
  bool Still();
  bool Jog(double speed);
  bool Shuttle(double speed);
  bool SyncPlay();
  // Time codes as "hh:mm:ss:ff"; false, sending nothing, for other text.
  bool GoToTimecode(const char* timecode);
  bool GotoFrame(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t frames);
  bool SetTimecodeRecStart(const char* timecode);

  // ==== Edit presets ============================================================
  bool StartPunchInAssembleEdit();
  bool SetUpPunchInAssembleEdit(uint32_t unused, const char* inPoint);
  // Flags: bit 0 video, bits 1 to 8 the audio channels.
  bool SetUpInsertEdit(uint32_t unused, const char* first, const char* second, const char* third,
                       const char* fourth, uint32_t flags);
  bool StopPunchInAssembleEdit();
  bool StopInsertEdit();

  // ==== Time code and status ====================================================
  // "hh:mm:ss:ff" (";" separators with drop frame) into at least 12 bytes.
  bool GetTimecode(char* text);
  bool GetTimecode188(char* text);
  // Kind 0 to 3: in, out, audio in, audio out point.
  bool VerifyEditPoints(uint32_t kind, const char* timecode);
  bool GetStatus(QMX2ControlStatus& status);
  // At least 18 bytes.
  bool GetStatus(char* text);
  double GetSpeed();
  // One frame back or on, by cueing to the neighbouring time code.
  bool RAdv();
  bool FAdv();

 private:
  bool CheckOpen();
  // Open, with the port set up: what every command needs first.
  bool Ready();
  void SetLastError(const char* text);
  bool SerialControlled();
  // Reads what waits on the port, keeping at most what the response has
  // room for.
  void TakeWaiting(bool keep);
  bool Transmit(const uint8_t* command);
  // Sends bytes given in the call, waiting for the answer.
  bool Send(std::initializer_list<uint8_t> bytes);
  bool SendTimecode(uint8_t cmd1, uint8_t cmd2, const uint8_t* ffssmmhh);
  bool TransportCommand(std::initializer_list<uint8_t> bytes, double speed, uint32_t expected);
  // The answer to a sense request; null when there is none.
  const uint8_t* ReplyData(uint8_t cmd1, const uint8_t* cmd2s, size_t cmd2Count);
  bool ReadStatusBytes(uint8_t* d);
  bool ReadTimecode(uint8_t* ffssmmhh);
  char Separator() const { return settings_.format.dropFrame ? ';' : ':'; }
  // The time code after a frame step, then cued; false when the deck's
  // time code could not be read.
  bool Step(int direction);

  QMX2ControlIdentity identity_{};
  QMX2ControlSettings settings_{};
  char boardTypeText_[32] = {};
  char lastError_[256] = {};
  bool activated_ = false;
  bool rs422Available_ = false;
  double currentSpeed_ = 0;
  uint8_t response_[1 + kResponseCapacity] = {};
};
