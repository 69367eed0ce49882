/*
 * Plays a tape deck at the far end of a serial line: it gathers bytes into commands, changes its
 * tape state by them and sends packets back. Receive and Wake decide where a command ends and hand
 * it to Obey, which checks it and passes it through Answer to Transport, Preset or Sense; the
 * packet they return goes out through Reply, bent by the fault at the head of the queue. The tape
 * position is worked out by Advance from line time, so Advance must run before position or speed
 * is used or changed.
 */
#include "cardsim/deck_model.h"

#include <algorithm>
#include <cmath>

namespace cardsim {

namespace {

using Bytes = std::vector<uint8_t>;

// Marks an unset edit point. Zero cannot do so, as it is the valid frame 00:00:00:00.
constexpr uint32_t kNoPoint = UINT32_MAX;
constexpr size_t kLogLimit = 1024;
// A command ends when the line has been quiet for a byte and a half.
constexpr double kBurstEndMicros = 1.5 * SerialLine::kByteMicros;
// A command longer than this is cut off (and refused).
constexpr size_t kLongestBurst = 64;
// Fast wind, times play speed.
constexpr double kWindSpeed = 50.0;
// Bytes of one stretch of a talking deck's chatter.
constexpr size_t kTalkChunk = 16;

// NAK reasons.
constexpr uint8_t kUnknownCommand = 0x01;
constexpr uint8_t kChecksumError = 0x04;
constexpr uint8_t kTimeOut = 0x80;

uint8_t Sum(const uint8_t* bytes, size_t count) {
  uint32_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += bytes[i];
  return static_cast<uint8_t>(sum);
}

// A packet: the group's command byte 1 carries the data count.
Bytes Packet(uint8_t group, uint8_t cmd2, const Bytes& data = {}) {
  // The count is or-ed into the low nibble of the group byte, so data may hold at most 15 bytes.
  // Group 0x70 with four time-code bytes gives 0x74 and a packet of seven bytes.
  Bytes p(data.size() + 3);
  p[0] = static_cast<uint8_t>(group | data.size());
  p[1] = cmd2;
  std::copy(data.begin(), data.end(), p.begin() + 2);
  p.back() = Sum(p.data(), p.size() - 1);
  return p;
}

Bytes Ack() { return Packet(0x10, 0x01); }
Bytes Nak(uint8_t reason) { return Packet(0x10, 0x12, {reason}); }

uint8_t Bcd(uint32_t v) { return static_cast<uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }
// The mask strips flag bits that share the tens digit: a frames byte of 0x69 with mask 0x3 gives 2
// * 10 + 9 = 29, without the drop-frame flag.
uint32_t FromBcd(uint8_t b, uint8_t tensMask) { return ((b >> 4) & tensMask) * 10 + (b & 0x0F); }

// 10^(N/32 - 2) times play speed; code 0 holds the tape still.
double SpeedOf(uint8_t code) { return code == 0 ? 0.0 : std::pow(10.0, code / 32.0 - 2.0); }
// Inverse of SpeedOf for the size of the speed; the direction is lost and shows only in the status
// bytes. Play speed gives 32 * 2 = 64 and the wind speed of 50 gives 118. The lower clamp keeps a
// creeping tape from reporting 0, which means still.
uint8_t CodeOf(double speed) {
  const double s = std::fabs(speed);
  if (!(s > 0)) return 0;
  return static_cast<uint8_t>(std::clamp(std::lround(32.0 * (std::log10(s) + 2.0)), 1L, 255L));
}

}  // namespace

DeckModel::DeckModel(const DeckSpec& spec, double micros) : spec_(spec) {
  position_ = spec.startFrame;
  // Taking the plug-in time as the last look keeps line time before the connection from moving the
  // tape.
  lastMicros_ = micros;
  tapeIn_ = spec.tapeIn;
  local_ = spec.local;
  std::fill(std::begin(points_), std::end(points_), kNoPoint);
}

// ---- Tape --------------------------------------------------------------------

uint32_t DeckModel::Counter() const {
  // A hair over, so that whole frames reached by sums of frame periods count.
  return static_cast<uint32_t>(std::floor(position_ + 1e-6));
}

// Adds speed times elapsed frames, taking the speed as constant since the last look. One period of
// 33366.7 microseconds at 30000/1001 and play speed adds one frame. A time before the last look
// changes nothing.
void DeckModel::Advance(double micros) {
  if (micros > lastMicros_ && tapeIn_) {
    const double frames = (micros - lastMicros_) * spec_.rate.num / (1e6 * spec_.rate.den);
    position_ = std::max(0.0, position_ + speed_ * frames);
    if (position_ == 0.0 && speed_ < 0) Move(DeckTransport::kStop, 0);  // at the head of the tape
  }
  lastMicros_ = std::max(lastMicros_, micros);
}

// A mode other than stop at speed 0, such as jog with code 0, counts as still, while a plain stop
// does not. The cue flag is dropped each time.
void DeckModel::Move(DeckTransport transport, double speed) {
  transport_ = transport;
  speed_ = speed;
  still_ = speed == 0 && transport != DeckTransport::kStop;
  cueUp_ = false;
}

// The tape arrives at once, with no winding time. Both flags are set after Move, which clears
// them.
void DeckModel::Cue(uint32_t frame) {
  Move(DeckTransport::kStop, 0);
  position_ = frame;
  still_ = true;
  cueUp_ = true;
}

void DeckModel::SetCounter(uint32_t frame, double micros) {
  // Travel up to now must be booked against the old position, or the next look would add it to the
  // new one.
  Advance(micros);
  position_ = frame;
}

// Time-code labels per second and whether labels 00 and 01 are skipped at
// every minute that is not a tenth.
Bytes DeckModel::TimecodeBytes(uint32_t frame) const {
  const uint32_t base = spec_.timecodeBase;
  const bool drop = spec_.dropFrame && base == 30;
  const uint64_t perDay = uint64_t{base} * 86400;
  uint64_t label = frame;
  if (drop) {
    // The label is the count plus two for every dropping minute it has
    // passed; find the fixed point.
    for (uint64_t previous = UINT64_MAX; previous != label;) {
      // The label only grows from round to round, so the loop ends. Frame 1800 lies in minute 1
      // and becomes 1802, which is still in minute 1 and stays: 00:01:00:02.
      previous = label;
      const uint64_t minutes = label / (base * 60);
      label = frame + 2 * (minutes - minutes / 10);
    }
  }
  label %= perDay;
  const uint32_t ff = static_cast<uint32_t>(label % base);
  const uint32_t seconds = static_cast<uint32_t>(label / base);
  // The tens digit of the frames is at most 2, so bit 6 is free for the drop-frame flag.
  return {static_cast<uint8_t>(Bcd(ff) | (drop ? 0x40 : 0)), Bcd(seconds % 60),
          Bcd(seconds / 60 % 60), Bcd(seconds / 3600 % 24)};
}

uint32_t DeckModel::FrameOf(const Bytes& data, size_t at) const {
  // Data too short for a time code means the current position. The command handlers check the
  // length first and refuse such data instead.
  if (data.size() < at + 4) return Counter();
  const uint32_t base = spec_.timecodeBase;
  const bool drop = spec_.dropFrame && base == 30;
  uint32_t ff = FromBcd(data[at], 0x3);
  const uint32_t ss = FromBcd(data[at + 1], 0x7), mm = FromBcd(data[at + 2], 0x7),
                 hh = FromBcd(data[at + 3], 0x3);
  const uint32_t minutes = hh * 60 + mm;
  if (drop && mm % 10 != 0 && ss == 0 && ff < 2) ff = 2;  // a label that does not exist
  const uint32_t label = (minutes * 60 + ss) * base + ff;
  // Takes back the two skipped labels of each dropping minute, as the inverse of TimecodeBytes:
  // label 1802 (00:01:00:02) gives frame 1800.
  return drop ? label - 2 * (minutes - minutes / 10) : label;
}

// ---- Line ----------------------------------------------------------------------

void DeckModel::Receive(SerialLine& line, uint8_t byte, double micros) {
  Advance(micros);
  burst_.push_back(byte);
  lastByte_ = micros;
  // A command ends where its count says, when a checksum stands there;
  // otherwise (data the count does not announce) where the line goes quiet.
  const size_t counted = (burst_[0] & 0x0F) + 3u;
  // 61 0C 01 announces one data byte, so it ends at four bytes when the fourth is the sum 6E. The
  // length limit ends a stream that neither matches nor pauses.
  if ((burst_.size() == counted && Sum(burst_.data(), counted - 1) == burst_.back()) ||
      burst_.size() >= kLongestBurst) {
    Bytes burst;
    burst.swap(burst_);
    Obey(line, burst, micros);
    return;
  }
  // Each byte asks for a later wake. One asked for by an earlier byte does no harm, as Wake
  // measures the quiet from the last byte.
  line.WakeAt(micros + kBurstEndMicros);
}

void DeckModel::Wake(SerialLine& line, double micros) {
  Advance(micros);
  // A wake may be meant for the end of a command or for the chatter, so each is tested against its
  // own time. The small slack absorbs rounding in the sums of times.
  if (!burst_.empty() && micros >= lastByte_ + kBurstEndMicros - 1e-6) {
    Bytes burst;
    burst.swap(burst_);
    Obey(line, burst, micros);
  }
  if (talking_ && micros >= talkEnd_ - 1e-6) Talk(line, micros);
}

// Sends whole repeats of the fault's bytes, at least 16 in all, and asks to be woken at their end
// to send more. The bytes must not be empty, or the filling loop would never finish; Reply sees to
// that.
void DeckModel::Talk(SerialLine& line, double micros) {
  Bytes chunk;
  while (chunk.size() < kTalkChunk) chunk.insert(chunk.end(), talk_.begin(), talk_.end());
  talkEnd_ = line.Send(chunk.data(), chunk.size(), micros);
  line.WakeAt(talkEnd_);
}

void DeckModel::ClearFaults(SerialLine& line) {
  faults_.clear();
  // The talking fault may have left the queue already, so emptying the queue does not silence it.
  // Without chatter, sending is not cancelled and an ordinary answer still goes out.
  if (talking_) {
    talking_ = false;
    line.CancelSending();
  }
}

// The command has been carried out by now, so a fault changes only what the card hears. While the
// deck talks, answers are neither sent nor logged, and they use up no fault.
void DeckModel::Reply(SerialLine& line, Bytes packet, double micros) {
  if (talking_) return;  // nothing gets a word in
  const double start = micros + spec_.replyDelayMs * 1000;
  if (faults_.empty()) {
    line.Send(packet.data(), packet.size(), start);
    Log(answered_, packet);
    return;
  }
  // Copied, because the entry may be popped before the switch reads it. A count of -1 is never run
  // down, so that fault keeps its place until the faults are cleared.
  const DeckFault fault = faults_.front();
  if (fault.replies > 0 && --faults_.front().replies == 0) faults_.pop_front();
  switch (fault.kind) {
    case DeckFaultKind::kNoReply: return;
    case DeckFaultKind::kLateReply:
      line.Send(packet.data(), packet.size(), micros + fault.delayMs * 1000);
      break;
    case DeckFaultKind::kSplitReply: {
      // A batch of 0 would keep the loop from advancing. Seven bytes in batches of 2 go out as 2,
      // 2, 2 and 1.
      const size_t batch = std::max<size_t>(1, fault.batchBytes);
      double at = start;
      for (size_t i = 0; i < packet.size(); i += batch) {
        at = line.Send(packet.data() + i, std::min(batch, packet.size() - i), at);
        at += fault.gapMs * 1000;
      }
      break;
    }
    case DeckFaultKind::kGarbage:
      packet = fault.bytes;
      line.Send(packet.data(), packet.size(), start);
      break;
    case DeckFaultKind::kTalking:
      talking_ = !fault.bytes.empty();
      talk_ = fault.bytes;
      if (talking_) Talk(line, start);
      packet = fault.bytes;
      break;
    case DeckFaultKind::kBadChecksum:
      ++packet.back();
      line.Send(packet.data(), packet.size(), start);
      break;
    case DeckFaultKind::kStaleBytes: {
      const double end = line.Send(packet.data(), packet.size(), start);
      // These bytes stay out of the answer log, which gets the proper answer alone.
      line.Send(fault.bytes.data(), fault.bytes.size(), end + fault.delayMs * 1000);
      break;
    }
  }
  // Logs the packet as altered by the fault. An answer that was withheld has returned above and
  // leaves no entry.
  Log(answered_, packet);
}

void DeckModel::Log(std::deque<Bytes>& log, const Bytes& bytes) {
  log.push_back(bytes);
  if (log.size() > kLogLimit) log.pop_front();
}

// ---- Commands ------------------------------------------------------------------

void DeckModel::Obey(SerialLine& line, const Bytes& burst, double micros) {
  Log(received_, burst);
  // Two command bytes and a checksum are the least a command can have, and the data range below
  // relies on it.
  if (burst.size() < 3) {
    Reply(line, Nak(kTimeOut), micros);
    return;
  }
  if (Sum(burst.data(), burst.size() - 1) != burst.back()) {
    Reply(line, Nak(kChecksumError), micros);
    return;
  }
  // Cut by position and not by the announced count, so data beyond the count still reaches the
  // handlers.
  const Bytes data(burst.begin() + 2, burst.end() - 1);
  Reply(line, Answer(burst[0], burst[1], data), micros);
}

Bytes DeckModel::Answer(uint8_t cmd1, uint8_t cmd2, const Bytes& data) {
  switch (cmd1 >> 4) {
    case 0x2: return Transport(cmd2, data);
    case 0x4: return Preset(cmd2, data);
    case 0x6: return Sense(cmd2, data);
    case 0x7:
      // Edit points asked for with their return code.
      if (cmd2 >= 0x10 && cmd2 <= 0x13) return Sense(cmd2, data);
      return Nak(kUnknownCommand);
    default: return Nak(kUnknownCommand);
  }
}

Bytes DeckModel::Transport(uint8_t cmd2, const Bytes& data) {
  // A speed command without data gets code 0 and holds the tape still.
  const uint8_t code = data.empty() ? 0 : data[0];
  switch (cmd2) {
    case 0x00: Move(DeckTransport::kStop, 0); break;
    case 0x01: Move(DeckTransport::kPlay, 1); break;
    case 0x02: Move(DeckTransport::kRecord, 1); break;
    case 0x04:
    case 0x05: break;  // standby off, on
    case 0x0F:
      Move(DeckTransport::kStop, 0);
      // From here on Advance leaves the position alone, though later commands still set mode and
      // speed.
      tapeIn_ = false;
      break;
    case 0x10: Move(DeckTransport::kFastForward, kWindSpeed); break;
    case 0x20: Move(DeckTransport::kRewind, -kWindSpeed); break;
    case 0x11: Move(DeckTransport::kJog, SpeedOf(code)); break;
    case 0x21: Move(DeckTransport::kJog, -SpeedOf(code)); break;
    case 0x12: Move(DeckTransport::kVar, SpeedOf(code)); break;
    case 0x22: Move(DeckTransport::kVar, -SpeedOf(code)); break;
    case 0x13: Move(DeckTransport::kShuttle, SpeedOf(code)); break;
    case 0x23: Move(DeckTransport::kShuttle, -SpeedOf(code)); break;
    case 0x14: Cue(Counter() + 1); break;                      // frame step forward
    case 0x24: Cue(Counter() > 0 ? Counter() - 1 : 0); break;  // and back
    case 0x30: {  // preroll: to the in point (or here) less the preroll time
      const uint32_t from = points_[0] != kNoPoint ? points_[0] : Counter();
      // With the in point at frame 1800 and 5 seconds at base 30, the tape goes to 1800 - 150 =
      // 1650. An in point nearer to the start than that goes to 0, as the unsigned difference
      // would wrap.
      const uint32_t back = prerollSeconds_ * spec_.timecodeBase;
      Cue(from > back ? from - back : 0);
      break;
    }
    case 0x31:
      if (data.size() < 4) return Nak(kUnknownCommand);
      Cue(FrameOf(data, 0));
      break;
    case 0x34:
    case 0x40:
    case 0x41:
    case 0x42:  // sync play, preview, review, auto edit
      Move(DeckTransport::kPlay, 1);
      break;
    default: return Nak(kUnknownCommand);
  }
  return Ack();
}

Bytes DeckModel::Preset(uint8_t cmd2, const Bytes& data) {
  switch (cmd2) {
    case 0x04:
      if (data.size() < 4) return Nak(kUnknownCommand);
      timecodePreset_ = FrameOf(data, 0);
      break;
    // clang-format off
    case 0x10: case 0x11: case 0x12: case 0x13:
      points_[cmd2 - 0x10] = Counter();
      break;
    case 0x14: case 0x15: case 0x16: case 0x17:
      // clang-format on
      if (data.size() < 4) return Nak(kUnknownCommand);
      points_[cmd2 - 0x14] = FrameOf(data, 0);
      break;
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23: points_[cmd2 - 0x20] = kNoPoint; break;
    case 0x30: editPreset_ = data; break;
    case 0x31:
      if (data.size() < 2) return Nak(kUnknownCommand);
      // The second data byte holds the seconds in BCD: 0x10 gives ten. The first is not used.
      prerollSeconds_ = FromBcd(data[1], 0x7);
      break;
    case 0x40: autoMode_ = false; break;
    case 0x41: autoMode_ = true; break;
    default: return Nak(kUnknownCommand);
  }
  return Ack();
}

Bytes DeckModel::Sense(uint8_t cmd2, const Bytes& data) {
  switch (cmd2) {
    case 0x0C: {
      const uint8_t which = data.empty() ? 0 : data[0];
      // Bit 0 wins when both are set, so 3 is answered as LTC. Both kinds read the same counter.
      if (which & 0x01) return Packet(0x70, 0x04, TimecodeBytes(Counter()));
      if (which & 0x02) return Packet(0x70, 0x06, TimecodeBytes(Counter()));
      return Nak(kUnknownCommand);
    }
    case 0x20: {
      const uint8_t which = data.empty() ? 0 : data[0];
      if ((which & 0x0F) == 0) return Nak(kUnknownCommand);
      // 14 asks for four bytes starting at byte 1. A count of 0 has been refused, and 15 is the
      // most the nibble can carry.
      return Packet(0x70, 0x20, Status(which >> 4, which & 0x0F));
    }
    case 0x2E: return Packet(0x70, 0x2E, {CodeOf(speed_)});
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13: {
      const uint32_t point = points_[cmd2 - 0x10];
      return Packet(0x70, cmd2, point == kNoPoint ? Bytes(4, 0) : TimecodeBytes(point));
    }
    default: return Nak(kUnknownCommand);
  }
}

Bytes DeckModel::Status(uint32_t first, uint32_t count) const {
  uint8_t d[16] = {};
  if (!tapeIn_) d[0] |= 0x20;
  if (local_) d[0] |= 0x01;
  switch (transport_) {
    case DeckTransport::kStop:
      // A tape stopped by a cue is still and reports that bit in place of the stop bit.
      if (!still_) d[1] |= 0x20;
      if (!tapeIn_) d[1] |= 0x10;
      break;
    case DeckTransport::kPlay: d[1] |= 0x01; break;
    case DeckTransport::kRecord: d[1] |= 0x02; break;
    case DeckTransport::kFastForward: d[1] |= 0x04; break;
    case DeckTransport::kRewind: d[1] |= 0x08; break;
    case DeckTransport::kJog: d[2] |= 0x10; break;
    case DeckTransport::kVar: d[2] |= 0x08; break;
    case DeckTransport::kShuttle: d[2] |= 0x20; break;
  }
  if (transport_ == DeckTransport::kPlay || transport_ == DeckTransport::kRecord) d[2] |= 0x80;
  if (speed_ < 0) d[2] |= 0x04;
  if (still_) d[2] |= 0x02;
  if (cueUp_) d[2] |= 0x01;
  if (autoMode_) d[3] |= 0x40;
  Bytes out(count, 0);
  // Bytes asked for beyond the sixteenth stay 0, so the answer always has the requested length.
  for (uint32_t i = 0; i < count && first + i < 16; ++i) out[i] = d[first + i];
  return out;
}

// ---- Hooks ------------------------------------------------------------------------

DeckView DeckModel::View(const SerialLine& line) {
  Advance(line.Now());
  DeckView v;
  v.connected = true;
  v.counter = Counter();
  auto bcd = [this](uint32_t frame) {
    const Bytes b = TimecodeBytes(frame);
    // Hours go lowest and the drop-frame flag is masked off: drop-frame frame 1800, on the wire 42
    // 00 01 00, gives 0x02000100.
    return uint32_t{b[3]} | uint32_t{b[2]} << 8 | uint32_t{b[1]} << 16 |
           uint32_t{static_cast<uint8_t>(b[0] & 0x3F)} << 24;
  };
  v.timecode = bcd(v.counter);
  v.transport = transport_;
  v.speed = speed_;
  v.still = still_;
  v.cueUp = cueUp_;
  v.tapeIn = tapeIn_;
  v.autoMode = autoMode_;
  v.prerollSeconds = prerollSeconds_;
  for (int i = 0; i < 4; ++i) v.points[i] = points_[i] == kNoPoint ? 0 : bcd(points_[i]);
  v.timecodePreset = bcd(timecodePreset_);
  v.editPreset = editPreset_;
  v.received.assign(received_.begin(), received_.end());
  v.answered.assign(answered_.begin(), answered_.end());
  v.waiting = static_cast<uint32_t>(line.ReceivedWaiting());
  v.lostBytes = line.LostBytes();
  v.lineMicros = line.Now();
  return v;
}

void DeckModel::ClearLog() {
  received_.clear();
  answered_.clear();
}

}  // namespace cardsim
