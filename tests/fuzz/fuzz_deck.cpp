// The deck's answers on the serial port: the input is what the deck control
// collected after a command (at most the response buffer's bytes), read the
// way each command reads it: as an acknowledgement of every length the
// commands name, and as each sense reply the control asks for, whose data
// is then decoded as time code, status or speed text.
#include <algorithm>
#include <cstring>

#include "cardctl/qmx2_control.h"
#include "cardctl/qmx2_deck_protocol.h"
#include "fuzz_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's bytes, so that a read past them shows.
  const size_t count = std::min(size, CQMX2Control::kResponseCapacity);
  auto* bytes = new uint8_t[count ? count : 1];
  if (count) std::memcpy(bytes, data, count);

  for (size_t expected : {3u, 4u, 7u}) QMX2DeckAcknowledged(bytes, count, expected);

  struct Sense {
    uint8_t cmd1;
    uint8_t cmd2s[4];
    size_t cmd2Count;
  };
  static constexpr Sense kSenses[] = {
      {0x74, {0x04, 0x06, 0x14, 0x16}, 4},  // time code
      {0x74, {0x10, 0x11, 0x12, 0x13}, 4},  // edit points
      {0x7A, {0x20}, 1},                    // status
      {0x71, {0x2E}, 1},                    // speed
      {0x72, {0x2E}, 1},
  };
  for (const Sense& s : kSenses) {
    QMX2DeckPacket reply;
    if (!QMX2FindDeckReply(bytes, count, s.cmd1, s.cmd2s, s.cmd2Count, reply)) continue;
    if (reply.dataBytes >= 4) {
      char text[12];
      QMX2DeckTimecodeText(reply.data, ';', text);
      const QMX2DeckTimecode t = QMX2DecodeDeckTimecode(reply.data);
      (void)t;
    }
    if (reply.dataBytes >= 10) {
      QMX2ControlStatus status;
      QMX2DecodeDeckStatus(reply.data, status);
      bool speedRow = false;
      QMX2DeckStatusText(reply.data, speedRow);
    }
    if (reply.dataBytes >= 1) {
      const double speed = reply.data[0] == 0 ? 0.0 : (reply.data[0] - 64) / 8.0;
      QMX2DeckSpeedText(speed, reply.data[0] & 1, true, reply.data[0] & 2);
      QMX2DeckSpeedCode(speed);
    }
  }
  delete[] bytes;
  return 0;
}
