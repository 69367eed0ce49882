// The tape deck on a board's serial port: a 9-pin protocol device with a
// transport, a time-code counter that runs at its format's rate while the
// tape moves, edit points and presets, and the faults a test asks for.
// What it understands and answers is listed in deck_hooks.h. Runs under
// its board's lock, driven by the serial line's events.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "cardsim/deck_hooks.h"
#include "cardsim/serial_line.h"

namespace cardsim {

class DeckModel final : public SerialPeer {
 public:
  // Plugged in at line time `micros`.
  DeckModel(const DeckSpec& spec, double micros);

  void Receive(SerialLine& line, uint8_t byte, double micros) override;
  void Wake(SerialLine& line, double micros) override;

  void AddFault(const DeckFault& fault) { faults_.push_back(fault); }
  void ClearFaults(SerialLine& line);
  DeckView View(const SerialLine& line);
  void ClearLog();
  void SetCounter(uint32_t frame, double micros);
  void SetLocal(bool local) { local_ = local; }

 private:
  using Bytes = std::vector<uint8_t>;

  // Moves the counter by the tape's travel since the last look.
  void Advance(double micros);
  uint32_t Counter() const;
  void Move(DeckTransport transport, double speed);
  void Cue(uint32_t frame);
  void Obey(SerialLine& line, const Bytes& burst, double micros);
  // The answer to a command whose checksum was right.
  Bytes Answer(uint8_t cmd1, uint8_t cmd2, const Bytes& data);
  Bytes Transport(uint8_t cmd2, const Bytes& data);
  Bytes Preset(uint8_t cmd2, const Bytes& data);
  Bytes Sense(uint8_t cmd2, const Bytes& data);
  Bytes Status(uint32_t first, uint32_t count) const;
  // Sends an answer as the fault in turn (if any) says.
  void Reply(SerialLine& line, Bytes packet, double micros);
  void Talk(SerialLine& line, double micros);
  // The counter as the wire's FF SS MM HH, and back.
  Bytes TimecodeBytes(uint32_t frame) const;
  uint32_t FrameOf(const Bytes& data, size_t at) const;
  void Log(std::deque<Bytes>& log, const Bytes& bytes);

  const DeckSpec spec_;
  double position_ = 0;  // frames since 00:00:00:00
  double lastMicros_ = 0;
  DeckTransport transport_ = DeckTransport::kStop;
  double speed_ = 0;
  bool still_ = false;
  bool cueUp_ = false;
  bool tapeIn_ = true;
  bool local_ = false;
  bool autoMode_ = false;
  uint32_t prerollSeconds_ = 5;
  uint32_t points_[4] = {};  // counter values; kNoPoint when unset
  uint32_t timecodePreset_ = 0;
  Bytes editPreset_;

  Bytes burst_;
  double lastByte_ = -1;
  std::deque<DeckFault> faults_;
  bool talking_ = false;
  Bytes talk_;
  double talkEnd_ = 0;

  std::deque<Bytes> received_;
  std::deque<Bytes> answered_;
};

}  // namespace cardsim
