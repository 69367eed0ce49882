// The 9-pin VTR control protocol as the deck control speaks it over the
// card's RS-422 port: packets of command byte 1 (its high nibble the
// group, its low nibble the count of data bytes), command byte 2, the data
// and a checksum (the low 8 bits of the sum of the bytes before it); the
// acknowledgement is 10 01 11.
//
// Everything here reads bytes that came from outside the system (the deck
// on the port): each reader checks lengths and checksums before it looks
// at a byte and never reads past the count it is given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cardctl/qmx2_control_records.h"

// Bytes of the longest packet: two command bytes, 15 data bytes, checksum.
constexpr size_t kQMX2DeckMaxPacket = 18;

uint8_t QMX2DeckChecksum(const uint8_t* bytes, size_t count);

// The packet at the start of some received bytes.
struct QMX2DeckPacket {
  bool complete = false;    // all the bytes command byte 1 announces are there
  bool checksumOk = false;  // and the checksum matches
  uint8_t cmd1 = 0;
  uint8_t cmd2 = 0;
  const uint8_t* data = nullptr;  // into the bytes read
  size_t dataBytes = 0;
  size_t length = 0;  // the packet's bytes, checksum included
};
QMX2DeckPacket QMX2ReadDeckPacket(const uint8_t* bytes, size_t count);

// Whether a reply acknowledges a command: a valid ACK alone, or exactly
// `expectedLength` bytes (the length the command names for its answer)
// that begin with one.
bool QMX2DeckAcknowledged(const uint8_t* bytes, size_t count, size_t expectedLength);

// The data answer to a sense request: one valid packet with command byte 1
// `cmd1` (group and data count) and command byte 2 one of `cmd2s`, alone or
// after a valid ACK, and nothing after it. False, with `reply` untouched,
// for anything else.
bool QMX2FindDeckReply(const uint8_t* bytes, size_t count, uint8_t cmd1, const uint8_t* cmd2s,
                       size_t cmd2Count, QMX2DeckPacket& reply);

// ---- Time code ---------------------------------------------------------------
// On the wire a time code is four BCD bytes: frames, seconds, minutes,
// hours. The tens digits carry flags above them (drop frame and colour
// frame beside the frames, and so on), so only 2, 3, 3 and 2 bits of them
// are read; a units nibble above 9 reads as 0.
struct QMX2DeckTimecode {
  uint32_t hours, minutes, seconds, frames;
};
QMX2DeckTimecode QMX2DecodeDeckTimecode(const uint8_t* ffssmmhh);
// "hh:mm:ss:ff" with `separator` between the fields (12 bytes with the NUL).
void QMX2DeckTimecodeText(const uint8_t* ffssmmhh, char separator, char* text);
// "hh:mm:ss:ff" (two decimal digits at 0, 3, 6 and 9) to the wire's four
// bytes; false, leaving `ffssmmhh` untouched, when the text is not that.
bool QMX2ParseTimecodeText(const char* text, uint8_t* ffssmmhh);
// Two decimal digits in BCD (value below 100).
uint8_t QMX2ToBcd(uint32_t value);

// The speed code of a jog or shuttle at `speed` times play speed: the
// integer part of (log10 |speed| + 2) x 32 + 0.5. A still (speed 0, or no
// number) is code 0; a speed below the smallest step is the smallest code,
// 1; one above the largest, 255.
uint8_t QMX2DeckSpeedCode(double speed);

// ---- Status --------------------------------------------------------------------
// The ten status bytes spread out into the record's entries 1 to 59;
// entry 0 false.
void QMX2DecodeDeckStatus(const uint8_t* d, QMX2ControlStatus& status);
// The text of the first status row the bytes match; null when none does.
// `speedRow` tells that the matching row is the jog or shuttle one, whose
// text QMX2DeckSpeedText gives.
const char* QMX2DeckStatusText(const uint8_t* d, bool& speedRow);
// The text for a jog or shuttle at `speed` (the last speed asked for),
// `reverse` from the status; `answered` when the deck answered the speed
// request; `jog` when the status says jog rather than shuttle.
const char* QMX2DeckSpeedText(double speed, bool reverse, bool answered, bool jog);
