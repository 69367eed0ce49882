// CQMX2Control: the serial port and the deck's commands.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cardctl/qmx2_control.h"
#include "cardctl/qmx2_deck_protocol.h"

namespace {

// Turns each deck operation into a short byte command and judges the answer. An operation first
// passes Ready, which opens the way by setting up the port once, then goes through Send and
// WriteCommand to Transmit, which drains the port, writes the bytes and empties response_.
// WriteCommand refills response_, and GotACK or ReplyData read it, so they must be called before
// the next command goes out. currentSpeed_ is the other shared state: transport calls record the
// speed they ask for, and the status and speed queries later report from it.
constexpr unsigned kRegTransmit = 70;
constexpr unsigned kRegReceive = 71;
constexpr unsigned kRegControl = 72;
constexpr unsigned kPortControlled = 1u << 8;
constexpr unsigned kByteWaiting = 1u << 4;
constexpr unsigned kSetUpForControl = 0xC9;
constexpr unsigned kSetUpReleased = 0xC0;
constexpr unsigned kTransmitTimeoutMs = 15;
constexpr unsigned kReceiveTimeoutMs = 5;
// An answer is complete enough once it holds more than this after a batch.
constexpr uint8_t kAnswerEnough = 30;
// Bounds that keep a deck which never stops talking from holding the
// control: bytes taken in one go, and batches waited for per command.
constexpr int kTakeLimit = 4096;
// With kReceiveTimeoutMs at 5, the waits for one command add up to at most 256 * 5 = 1280 ms.
constexpr int kBatchLimit = 256;

// These tables list the second reply bytes that ReplyData accepts together with the first byte its
// caller names.
constexpr uint8_t kTimeData[] = {0x04, 0x06, 0x14, 0x16};  // LTC, VITC, corrected, hold
constexpr uint8_t kStatusData[] = {0x20};
constexpr uint8_t kSpeedData[] = {0x2E};

}  // namespace

// ---- The port ---------------------------------------------------------------------

bool CQMX2Control::SerialControlled() {
  unsigned present = 0;
  return ReadRegister(kRegControl, &present, kPortControlled, 8) && present != 0;
}

// Does the set-up once; later calls return at the activated_ test. The flag is set last, so a port
// that is not controlled, or a failed register read, leaves it false and the next Ready tries
// again.
bool CQMX2Control::ActivateControl() {
  if (!CheckOpen()) return false;
  if (activated_) return true;
  unsigned control = 0;
  if (!ReadRegister(kRegControl, &control) || !(control & kPortControlled)) return false;
  // The bits already in the register are kept by writing them back along with the set-up bits.
  WriteRegister(kRegControl, control | kSetUpForControl);
  // Transmit and WriteCommand wait on these two events, so both interrupts have to be running
  // before a command is sent.
  EnableUartRxInterrupt();
  SubscribeUartRxInterruptEvent();
  EnableUartTxInterrupt();
  SubscribeUartTxInterruptEvent();
  activated_ = true;
  return true;
}

bool CQMX2Control::DeactivateControl() {
  if (!CheckOpen()) return false;
  unsigned control = 0;
  if (activated_ && ReadRegister(kRegControl, &control) && (control & kPortControlled)) {
    WriteRegister(kRegControl, control | kSetUpReleased);
    DisableUartRxInterrupt();
    DisableUartTxInterrupt();
  }
  // Cleared even if the register could not be read, so that the next command through Ready does
  // the whole set-up again.
  activated_ = false;
  return true;
}

bool CQMX2Control::Ready() {
  if (!CheckOpen()) return false;
  if (activated_ || ActivateControl()) return true;
  SetLastError("Could Not Activate Control");
  return false;
}

// With keep false the bytes are read and dropped. With keep true they are appended behind the
// count in response_[0]; once 255 are held, further bytes are still read, so the port empties, but
// they are not stored.
void CQMX2Control::TakeWaiting(bool keep) {
  unsigned waiting = 0;
  for (int i = 0; i < kTakeLimit && ReadRegister(kRegControl, &waiting, kByteWaiting, 4) && waiting;
       ++i) {
    unsigned byte = 0;
    ReadRegister(kRegReceive, &byte, 0xFF, 0);
    if (keep && response_[0] < kResponseCapacity) {
      response_[1 + response_[0]] = static_cast<uint8_t>(byte);
      ++response_[0];
    }
  }
}

// Relies on the caller for an open board and for a count within kMaxCommandBytes; WriteCommand and
// WriteStatusCommand check both. True means the bytes went out and the transmit interrupt came,
// not that the deck answered.
bool CQMX2Control::Transmit(const uint8_t* command) {
  // What an earlier answer left on the port (it came too late, or was more
  // than asked for) must not be taken for this command's answer.
  TakeWaiting(false);
  const uint8_t count = command[0];
  bool written = true;
  // The &= keeps the loop going after a failed write, so the remaining bytes are still written and
  // the failure shows only in the result.
  for (uint8_t i = 1; i <= count; ++i) written &= WriteRegister(kRegTransmit, command[i]);
  written &= WriteRegister(kRegTransmit, QMX2DeckChecksum(command + 1, count));
  // Emptied even when a write failed. Callers such as ReadTimecode ignore the result of Send and
  // look straight at the response, and would otherwise find the previous command's answer there.
  response_[0] = 0;
  return written && WaitForUartTxInterruptEvent(kTransmitTimeoutMs);
}

bool CQMX2Control::WriteCommand(const uint8_t* command, bool waitForAnswer) {
  if (!command || !CheckOpen() || command[0] > kMaxCommandBytes) return false;
  if (!Transmit(command)) return false;
  if (!waitForAnswer) return true;
  // A short answer ends this loop by silence: a 13-byte status reply stays below the limit, so one
  // more wait of 5 ms runs out before the call returns. No answer at all also returns true, with
  // response_[0] at 0.
  for (int batch = 0; batch < kBatchLimit && WaitForUartRxInterruptEvent(kReceiveTimeoutMs);
       ++batch) {
    TakeWaiting(true);
    if (response_[0] > kAnswerEnough) break;
  }
  return true;
}

bool CQMX2Control::WriteStatusCommand(const uint8_t* command, bool, uint16_t) {
  if (!command || !CheckOpen() || command[0] > kMaxCommandBytes) return false;
  unsigned control = 0;
  if (ReadRegister(kRegControl, &control) && (control & kPortControlled)) {
    WriteRegister(kRegControl, control | kSetUpForControl);
  }
  if (!Transmit(command)) return false;
  if (WaitForUartRxInterruptEvent(kReceiveTimeoutMs)) {
    uint16_t count = 0;
    // Written directly behind the count byte, which is set afterwards. The limit of 30 fits both
    // the buffer and the one-byte count; bytes beyond it stay on the port until the next Transmit
    // drains them.
    ReadRxBuffer(response_ + 1, count, kAnswerEnough);
    response_[0] = static_cast<uint8_t>(count);
  }
  return true;
}

bool CQMX2Control::WriteTxBuffer(const uint8_t* bytes, uint16_t lastIndex) {
  if (!bytes || !CheckOpen()) return false;
  bool written = true;
  // lastIndex is included, so 0 sends one byte. The counter is wider than lastIndex because a
  // 16-bit one would wrap at 65535 and never end the loop.
  for (uint32_t i = 0; i <= lastIndex; ++i) written &= WriteRegister(kRegTransmit, bytes[i]);
  return written && WaitForUartTxInterruptEvent(kTransmitTimeoutMs);
}

int CQMX2Control::ReadRxBuffer(uint8_t* buffer, uint16_t& count, uint16_t maximum) {
  count = 0;
  if (!buffer || !CheckOpen()) return 0;
  unsigned waiting = 0;
  while (count < maximum && ReadRegister(kRegControl, &waiting, kByteWaiting, 4) && waiting) {
    unsigned byte = 0;
    ReadRegister(kRegReceive, &byte, 0xFF, 0);
    buffer[count++] = static_cast<uint8_t>(byte);
  }
  return 0;
}

bool CQMX2Control::GotACK(uint32_t expectedLength) {
  return QMX2DeckAcknowledged(response_ + 1, response_[0], expectedLength);
}

bool CQMX2Control::Send(std::initializer_list<uint8_t> bytes) {
  // The cut to 14 keeps the copy inside command, but it is silent. The longest list sent here has
  // six bytes.
  const size_t count = std::min(bytes.size(), size_t{kMaxCommandBytes});
  uint8_t command[1 + kMaxCommandBytes] = {static_cast<uint8_t>(count)};
  std::memcpy(command + 1, bytes.begin(), count);
  return WriteCommand(command, true);
}

// The four bytes run from frames to hours, and the low half of cmd1 must be 4, the number of data
// bytes that follow the two command bytes.
bool CQMX2Control::SendTimecode(uint8_t cmd1, uint8_t cmd2, const uint8_t* t) {
  return Send({cmd1, cmd2, t[0], t[1], t[2], t[3]});
}

// Use the result before sending anything else, since the next command refills response_.
// ReadTimecode and ReadStatusBytes copy the data out at once for this reason.
const uint8_t* CQMX2Control::ReplyData(uint8_t cmd1, const uint8_t* cmd2s, size_t cmd2Count) {
  QMX2DeckPacket reply;
  if (!QMX2FindDeckReply(response_ + 1, response_[0], cmd1, cmd2s, cmd2Count, reply)) {
    return nullptr;
  }
  return reply.data;
}

// ---- Transport ----------------------------------------------------------------------

bool CQMX2Control::TransportCommand(std::initializer_list<uint8_t> bytes, double speed,
                                    uint32_t expected) {
  if (!Ready()) return false;
  // Recorded before sending, so it holds the speed last asked for, whether or not the deck
  // acknowledged it.
  currentSpeed_ = speed;
  return Send(bytes) && GotACK(expected);
}

bool CQMX2Control::Stop() { return TransportCommand({0x20, 0x00}, 0, 3); }
bool CQMX2Control::Play() { return TransportCommand({0x20, 0x01}, 1.0, 3); }
bool CQMX2Control::Record() { return TransportCommand({0x20, 0x02}, 1.0, 3); }
bool CQMX2Control::Eject() { return TransportCommand({0x20, 0x0F}, 0, 3); }
// The command carries no speed; 50 here and -50 for Rewind are only the figures GetSpeed works
// from.
bool CQMX2Control::FastForward() { return TransportCommand({0x20, 0x10}, 50.0, 3); }
bool CQMX2Control::Rewind() { return TransportCommand({0x20, 0x20}, -50.0, 3); }
bool CQMX2Control::PreviewInsertEdit() { return TransportCommand({0x20, 0x40}, 1.0, 3); }
bool CQMX2Control::AutoInsertEdit() { return TransportCommand({0x20, 0x42}, 1.0, 3); }
// The third byte is a logarithmic speed code: 0x4A is 74, and 10^(74/32 - 2) is about 2.05. In the
// same way 0x40 gives exactly 1 and 0x5D about 8.06.
bool CQMX2Control::Play2X() { return TransportCommand({0x21, 0x11, 0x4A}, 2.0, 3); }
bool CQMX2Control::FastForward8X() { return TransportCommand({0x21, 0x11, 0x5D}, 8.0, 3); }
bool CQMX2Control::Rewind8X() { return TransportCommand({0x21, 0x21, 0x5D}, -8.0, 3); }
bool CQMX2Control::RPlay() { return TransportCommand({0x21, 0x21, 0x40}, -1.0, 4); }
bool CQMX2Control::RPlay2X() { return TransportCommand({0x21, 0x21, 0x4A}, -2.0, 4); }
// These are the bytes of a forward shuttle with speed code 0, which is also what Step sends to
// halt the tape.
bool CQMX2Control::Still() { return TransportCommand({0x21, 0x13, 0x00}, 0, 4); }

bool CQMX2Control::Jog(double speed) {
  // The sign selects the command byte, so Jog(-1.0) goes out with 0x21; zero counts as forward.
  const uint8_t direction = speed >= 0 ? 0x11 : 0x21;
  return TransportCommand({0x21, direction, QMX2DeckSpeedCode(speed)}, speed, 4);
}

bool CQMX2Control::Shuttle(double speed) {
  const uint8_t direction = speed >= 0 ? 0x13 : 0x23;
  return TransportCommand({0x21, direction, QMX2DeckSpeedCode(speed)}, speed, 4);
}

bool CQMX2Control::SyncPlay() {
  if (!Ready()) return false;
  currentSpeed_ = 1.0;
  const auto preroll = static_cast<uint8_t>(settings_.prerollSeconds);
  Send({0x20, 0x30, 0x00, preroll, 0x00, 0x00});
  return Send({0x20, 0x34}) && GotACK(3);
}

bool CQMX2Control::GoToTimecode(const char* timecode) {
  uint8_t t[4];
  if (!Ready() || !QMX2ParseTimecodeText(timecode, t)) return false;
  return SendTimecode(0x24, 0x31, t) && GotACK(7);
}

bool CQMX2Control::GotoFrame(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t frames) {
  if (!Ready()) return false;
  // Each field is two BCD digits on the wire.
  if (hours > 99 || minutes > 99 || seconds > 99 || frames > 99) return false;
  // 10:59:58:24 becomes 0x24, 0x58, 0x59, 0x10. Only the two-digit limit is checked, not whether
  // the fields form a real time of day.
  const uint8_t t[4] = {QMX2ToBcd(frames), QMX2ToBcd(seconds), QMX2ToBcd(minutes),
                        QMX2ToBcd(hours)};
  return SendTimecode(0x24, 0x31, t) && GotACK(7);
}

bool CQMX2Control::SetTimecodeRecStart(const char* timecode) {
  uint8_t t[4];
  if (!Ready() || !QMX2ParseTimecodeText(timecode, t)) return false;
  return SendTimecode(0x44, 0x04, t) && GotACK(7);
}

// ---- Edit presets ---------------------------------------------------------------------
// The deck's answers to these are not examined.

bool CQMX2Control::StartPunchInAssembleEdit() {
  if (!Ready()) return false;
  currentSpeed_ = 1.0;
  Send({0x20, 0x42});
  return true;
}

bool CQMX2Control::SetUpPunchInAssembleEdit(uint32_t, const char* inPoint) {
  uint8_t in[4];
  if (!Ready() || !QMX2ParseTimecodeText(inPoint, in)) return false;
  Send({0x40, 0x41});
  // The preroll is sent as a time code with only the seconds filled, in BCD: 12 seconds becomes
  // 0x12.
  Send({0x44, 0x31, 0x00, QMX2ToBcd(settings_.prerollSeconds), 0x00, 0x00});
  // The one in point is preset twice, for video (0x14) and for audio (0x16), so both start
  // together.
  SendTimecode(0x44, 0x14, in);
  SendTimecode(0x44, 0x16, in);
  Send({0x42, 0x30, 0x30, 0xFF});
  return true;
}

bool CQMX2Control::SetUpInsertEdit(uint32_t, const char* first, const char* second,
                                   const char* third, const char* fourth, uint32_t flags) {
  uint8_t t[4][4];
  // All four texts are parsed before the first Send, so a malformed one leaves the deck's presets
  // untouched.
  if (!Ready() || !QMX2ParseTimecodeText(first, t[0]) || !QMX2ParseTimecodeText(second, t[1]) ||
      !QMX2ParseTimecodeText(third, t[2]) || !QMX2ParseTimecodeText(fourth, t[3])) {
    return false;
  }
  Send({0x40, 0x41});
  Send({0x44, 0x31, 0x00, QMX2ToBcd(settings_.prerollSeconds), 0x00, 0x00});
  // The arguments are video in, video out, audio in and audio out, in that order; 0x14 to 0x17
  // preset in, out, audio in and audio out.
  SendTimecode(0x44, 0x14, t[0]);
  SendTimecode(0x44, 0x16, t[2]);
  SendTimecode(0x44, 0x15, t[1]);
  SendTimecode(0x44, 0x17, t[3]);
  const auto video = static_cast<uint8_t>(flags & 1 ? 0x50 : 0x40);
  const auto audio = static_cast<uint8_t>((flags >> 1) & 0xFF);
  // Audio beyond the first two channels needs the two-byte form.
  if (!(flags & 0x100) && !(flags & 0xF8)) {
    Send({0x41, 0x30, static_cast<uint8_t>(video | audio)});
  } else {
    Send({0x42, 0x30, video, audio});
  }
  return true;
}

bool CQMX2Control::StopPunchInAssembleEdit() { return StopInsertEdit(); }

// Stops the tape first, then takes back the set-up: 0x40 0x40 ends the mode that 0x40 0x41 began,
// the track selection is cleared, and 0x20 to 0x23 reset the four edit points.
bool CQMX2Control::StopInsertEdit() {
  if (!Ready()) return false;
  currentSpeed_ = 0;
  Send({0x20, 0x00});
  Send({0x40, 0x40});
  Send({0x41, 0x30, 0x00});
  for (uint8_t point = 0x20; point <= 0x23; ++point) Send({0x40, point});
  return true;
}

// ---- Time code and status -------------------------------------------------------------

bool CQMX2Control::ReadTimecode(uint8_t* t) {
  // Source index 1 asks with 2, index 2 with 3, and any other index with 1. The reply may be any
  // kind in kTimeData, so the deck can answer with another kind than the one asked for.
  const uint8_t source = settings_.sourceIndex == 1 ? 2 : settings_.sourceIndex == 2 ? 3 : 1;
  Send({0x61, 0x0C, source});
  const uint8_t* data = ReplyData(0x74, kTimeData, std::size(kTimeData));
  if (!data) return false;
  std::memcpy(t, data, 4);
  return true;
}

bool CQMX2Control::GetTimecode(char* text) {
  if (!text) return false;
  std::strcpy(text, "00:00:00:00");
  if (!Ready()) return false;
  uint8_t t[4] = {};
  ReadTimecode(t);  // without an answer the time code reads as zero
  QMX2DeckTimecodeText(t, Separator(), text);
  return true;
}

bool CQMX2Control::GetTimecode188(char* text) {
  if (!text) return false;
  std::strcpy(text, "00:00:00:00");
  return Ready();
}

bool CQMX2Control::VerifyEditPoints(uint32_t kind, const char* timecode) {
  if (!timecode || !Ready() || kind > 3) return false;
  // Kinds 0 to 3 become 0x10 to 0x13, and the reply must carry the same byte, so an answer about
  // another point is not accepted.
  const auto point = static_cast<uint8_t>(0x10 + kind);
  Send({0x74, point, 0x01});
  const uint8_t* data = ReplyData(0x74, &point, 1);
  if (!data) return false;
  char text[12];
  QMX2DeckTimecodeText(data, Separator(), text);
  // Twelve characters take in the terminator, so the match is exact: with drop frame set, a time
  // code written with ":" does not match.
  return std::strncmp(text, timecode, sizeof text) == 0;
}

bool CQMX2Control::ReadStatusBytes(uint8_t* d) {
  Send({0x61, 0x20, 0x0A});
  const uint8_t* data = ReplyData(0x7A, kStatusData, std::size(kStatusData));
  if (!data) return false;
  std::memcpy(d, data, 10);
  return true;
}

// status is filled on failure too: all entries false except entry 0.
bool CQMX2Control::GetStatus(QMX2ControlStatus& status) {
  uint8_t d[10];
  if (!Ready() || !ReadStatusBytes(d)) {
    std::memset(&status, 0, sizeof status);
    status.entry[0] = true;
    return false;
  }
  QMX2DecodeDeckStatus(d, status);
  return true;
}

bool CQMX2Control::GetStatus(char* text) {
  if (!text) return false;
  uint8_t d[10];
  if (!Ready() || !ReadStatusBytes(d)) {
    std::strcpy(text, "Offline");
    return false;
  }
  bool speedRow = false;
  const char* row = QMX2DeckStatusText(d, speedRow);
  if (speedRow) {
    // This overwrites response_; d is a copy, so the status bits used below still belong to the
    // earlier answer.
    Send({0x60, 0x2E});
    const bool answered = ReplyData(0x71, kSpeedData, std::size(kSpeedData)) ||
                          ReplyData(0x72, kSpeedData, std::size(kSpeedData));
    row = QMX2DeckSpeedText(currentSpeed_, d[2] & 0x04, answered, d[2] & 0x10);
  }
  if (row) std::strcpy(text, row);
  return true;
}

// The speed reply only shows that the deck answers. The size comes from currentSpeed_ and the sign
// from the deck's status: after Rewind, with the reverse entry set, the result is -50.
double CQMX2Control::GetSpeed() {
  if (!Ready()) return 0;
  Send({0x60, 0x2E});
  if (!ReplyData(0x71, kSpeedData, std::size(kSpeedData))) return 0;
  QMX2ControlStatus status;
  if (!GetStatus(status) || status.entry[5]) return 0;  // stopped
  const double speed = std::fabs(currentSpeed_);
  return status.entry[16] ? -speed : speed;  // reverse
}

// ---- Frame stepping ---------------------------------------------------------------------

bool CQMX2Control::Step(int direction) {
  if (!Ready()) return false;
  // Set before GetStatus, whose text for a moving deck is made from currentSpeed_.
  currentSpeed_ = 0;
  char status[32] = {};
  GetStatus(status);
  if (std::strcmp(status, "Still") != 0) Send({0x21, 0x13, 0x00});
  uint8_t t[4];
  if (!ReadTimecode(t)) return false;  // nowhere known to step from
  auto [h, m, s, f] = QMX2DecodeDeckTimecode(t);
  const uint32_t fps = settings_.format.framesPerSecond;
  const bool drop = settings_.format.dropFrame != 0;
  if (direction < 0) {
    // The start of the tape's time stays where it is.
    if (h + m + s + f == 0) return GotoFrame(0, 0, 0, 0);
    if (f > 0) {
      --f;
    } else {
      f = fps - 1;
      if (s > 0) {
        --s;
      } else {
        s = 59;
        if (m > 0) {
          --m;
        } else {
          m = 59;
          // Cannot go below zero: with frames, seconds and minutes all 0, the test for 0:0:0:0
          // above leaves only hours of 1 or more.
          --h;
        }
      }
    }
    // Labels 00 and 01 do not exist at a minute that is not a tenth.
    if (drop && s == 0 && m % 10 != 0 && f < 2) {
      // With 30 frames, 00:01:00;02 first becomes 00:01:00;01 and then 00:00:59;29. The minute is
      // at least 1 here, because 0 is a multiple of ten.
      --m;
      s = 59;
      f = fps - 1;
    }
  } else {
    if (++f >= fps) {
      f = 0;
      if (++s >= 60) {
        s = 0;
        if (++m >= 60) {
          m = 0;
          if (++h >= 24) h = 0;  // time code is a 24-hour clock
        }
      }
    }
    // The reverse case: 00:00:59;29 rolls over to 00:01:00;00, which does not exist, and becomes
    // 00:01:00;02. At 00:10:00;00 nothing is skipped.
    if (drop && s == 0 && m % 10 != 0 && f < 2) f = 2;
  }
  return GotoFrame(h, m, s, f);
}

bool CQMX2Control::RAdv() { return Step(-1); }
bool CQMX2Control::FAdv() { return Step(1); }
