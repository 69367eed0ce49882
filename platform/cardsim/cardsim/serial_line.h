// The card's RS-422 serial port and the line to whatever is plugged into
// it. Register 70 sends a byte, register 71 takes the oldest received one,
// register 72 holds the port's set-up bits with bit 4 set while a received
// byte waits. Bytes travel at 38400 baud, 8 data bits, odd parity and one
// stop bit (eleven bit times a byte), so every byte lands some time after
// it was sent.
//
// The line keeps its own clock in microseconds. Nothing on it happens in
// real time: the clock moves when the board steps a frame (by the frame's
// period) and when someone waits for a serial interrupt, which moves the
// clock to the interrupt or, if none comes within the time-out, by the
// time-out. A wait's answer therefore depends only on what was sent and
// when, never on the machine.
//
// Runs under its board's lock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <utility>

namespace cardsim {

// Interrupt kinds of the serial port.
constexpr uint32_t kSerialTransmitInterrupt = 14;
constexpr uint32_t kSerialReceiveInterrupt = 15;
// The serial port's registers.
constexpr uint32_t kRegSerialTransmit = 70;
constexpr uint32_t kRegSerialReceive = 71;
constexpr uint32_t kRegSerialControl = 72;
constexpr uint32_t kSerialByteWaiting = 1u << 4;

class SerialLine;

// The device on the far side of the line.
class SerialPeer {
 public:
  virtual ~SerialPeer() = default;
  // A byte the card sent has arrived at `micros` (line time).
  virtual void Receive(SerialLine& line, uint8_t byte, double micros) = 0;
  // The line time has reached a moment the peer asked for with WakeAt.
  virtual void Wake(SerialLine& line, double micros) = 0;
};

class SerialLine {
 public:
  // Time one byte takes on the wire: 11 bits at 38400 baud.
  static constexpr double kByteMicros = 11e6 / 38400;
  // The receiver holds this many bytes; later ones are lost (and counted).
  static constexpr size_t kReceiveFifoBytes = 256;
  // Bytes the transmitter takes before further writes are lost.
  static constexpr size_t kTransmitFifoBytes = 256;

  // `raise` raises an interrupt of the board.
  explicit SerialLine(std::function<void(uint32_t kind)> raise) : raise_(std::move(raise)) {}

  void SetPeer(SerialPeer* peer) { peer_ = peer; }
  double Now() const { return now_; }

  // ---- The card's side -------------------------------------------------------
  // A write of register 70: the byte goes out once the bytes before it
  // have. The transmit interrupt comes when the last queued byte is out.
  void Transmit(uint8_t byte);
  // A read of register 71: the oldest received byte, 0 when none waits.
  uint8_t TakeReceived();
  bool ByteWaiting() const { return !received_.empty(); }
  size_t ReceivedWaiting() const { return received_.size(); }
  uint64_t LostBytes() const { return lost_; }

  // ---- The peer's side ---------------------------------------------------------
  // Sends bytes back to back, the first starting no earlier than `at` (and
  // not before the peer's previous bytes are out). Each byte raises the
  // receive interrupt as it lands. Returns when the last byte lands.
  double Send(const uint8_t* bytes, size_t count, double at);
  // Calls the peer's Wake when the line time reaches `at`.
  void WakeAt(double at);
  // Drops everything the peer has sent that has not landed yet.
  void CancelSending();

  // ---- Time ----------------------------------------------------------------------
  // Moves the clock to `until`, delivering everything due on the way;
  // stops early, at the moment of an event, once `stop` says so. True when
  // it stopped early.
  bool AdvanceTo(double until, const std::function<bool()>& stop = {});

 private:
  enum class Event : uint8_t { kToPeer, kTransmitDone, kToCard, kWake };
  struct Due {
    Event event;
    uint8_t byte;
  };
  using Key = std::pair<double, uint64_t>;  // time, then order of scheduling

  void Schedule(double at, Event event, uint8_t byte = 0);
  void Deliver(double at, const Due& due);

  std::function<void(uint32_t)> raise_;
  SerialPeer* peer_ = nullptr;
  double now_ = 0;
  uint64_t order_ = 0;
  std::map<Key, Due> due_;
  double transmitFree_ = 0;  // when the card's transmitter is idle again
  size_t transmitQueued_ = 0;
  double sendFree_ = 0;  // when the peer's line is idle again
  std::deque<uint8_t> received_;
  uint64_t lost_ = 0;
};

}  // namespace cardsim
