// Test hooks of the deck on the card's serial port: a tape deck (VTR) that
// speaks the 9-pin control protocol, plugged into a board's RS-422 port.
// Program code never includes this header: it reaches the deck only
// through the serial port's registers (70 transmit, 71 receive, 72 control
// and status) and interrupts (14 transmit done, 15 byte received).
//
// While a deck is connected, the serial interrupts of that board are
// waited for on the serial line's stepped clock (see serial_line.h): a
// wait returns as soon as the line's events bring the interrupt, or moves
// the clock by its whole time-out and returns false. StepFrames moves the
// line's clock too, by the frame period.
//
// A command is command byte 1 (its high nibble the group, its low nibble
// the count of data bytes), command byte 2, the data, and the checksum
// (the low 8 bits of the sum of the bytes before it). The deck takes a
// command as ended where its count says when the checksum is there, and
// otherwise (data its count does not announce, as some of the card
// software's commands carry) when the line goes quiet. It answers a
// command whose checksum does not match with NAK 11 12 04 and an unknown
// command with NAK 11 12 01; transport and preset commands with ACK 10 01
// 11; sense requests with their data:
//   61 0C S      current time: 74 04 (LTC, S 1 or 3) or 74 06 (VITC, S 2)
//                + frames, seconds, minutes, hours in BCD (the drop-frame
//                flag in bit 6 of the frames byte)
//   61 20 XY     status: (70 + Y) 20 + status bytes X to X + Y - 1
//   60 2E        speed: 71 2E + the speed code
//   60 1X, 74 1X edit point X (in, out, audio in, audio out): 74 1X + BCD
// Every answer ends with its checksum. Speed codes N give 10^(N/32 - 2)
// times play speed (0: still).
#pragma once

#include <cstdint>
#include <vector>

#include "cardsim/cardsim_hooks.h"

namespace cardsim {

struct DeckSpec {
  FrameRate rate = {30000, 1001};  // frames the counter counts per second
  uint32_t timecodeBase = 30;      // frames per time-code second: 24, 25 or 30
  bool dropFrame = true;           // drop-frame labels (with base 30 only)
  uint32_t startFrame = 0;         // counter at connection, frames since 00:00:00:00
  double replyDelayMs = 1.0;       // from the end of a command to its answer
  bool tapeIn = true;
  bool local = false;  // set to local control on the deck's panel
};

enum class DeckFaultKind {
  kNoReply,      // the command is obeyed but not answered
  kLateReply,    // the answer starts delayMs after the command
  kSplitReply,   // the answer comes in batches of batchBytes, gapMs apart
  kGarbage,      // `bytes` instead of the answer
  kTalking,      // from now on `bytes` again and again, never stopping
  kBadChecksum,  // the answer with its checksum off by one
  kStaleBytes,   // the answer, then `bytes` delayMs after it
};

// A fault for the next `replies` answers (-1: every answer from now on).
// Faults queue up: each takes its turn once the one before is used up.
struct DeckFault {
  DeckFaultKind kind = DeckFaultKind::kNoReply;
  int replies = 1;
  double delayMs = 20;
  uint32_t batchBytes = 2;
  double gapMs = 1;
  std::vector<uint8_t> bytes = {0x55, 0xAA};
};

// Transport modes as the deck reports them.
enum class DeckTransport { kStop, kPlay, kRecord, kFastForward, kRewind, kJog, kVar, kShuttle };

struct DeckView {
  bool connected = false;
  uint32_t counter = 0;   // time-code counter, frames since 00:00:00:00
  uint32_t timecode = 0;  // the counter as BCD, hours in the lowest byte
  DeckTransport transport = DeckTransport::kStop;
  double speed = 0;  // times play speed, negative in reverse
  bool still = false;
  bool cueUp = false;  // a cue has arrived
  bool tapeIn = true;
  bool autoMode = false;
  uint32_t prerollSeconds = 5;
  uint32_t points[4] = {};  // in, out, audio in, audio out; BCD as above
  uint32_t timecodePreset = 0;
  std::vector<uint8_t> editPreset;  // data of the last 4X 30 command
  // Every burst the card sent and every answer the deck began, oldest
  // first (the last 1024 of each).
  std::vector<std::vector<uint8_t>> received;
  std::vector<std::vector<uint8_t>> answered;
  uint32_t waiting = 0;    // bytes in the card's receiver, not yet read
  uint64_t lostBytes = 0;  // bytes the card's receiver had no room for
  double lineMicros = 0;   // the serial line's clock
};

// Plugs a deck into the board's serial port (replacing one plugged in
// before); false for an unknown board.
CARDSIM_API bool ConnectDeck(int board, const DeckSpec& spec);
CARDSIM_API void DisconnectDeck(int board);
CARDSIM_API void AddDeckFault(int board, const DeckFault& fault);
CARDSIM_API void ClearDeckFaults(int board);
CARDSIM_API DeckView GetDeck(int board);
CARDSIM_API void ClearDeckLog(int board);
// Moves the counter (the transport keeps its mode).
CARDSIM_API void SetDeckCounter(int board, uint32_t frame);
CARDSIM_API void SetDeckLocal(int board, bool local);

}  // namespace cardsim
