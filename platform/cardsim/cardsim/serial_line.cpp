/*
 * Simulates the line as a queue of future events sorted by time, then by order of scheduling.
 * Transmit, Send and WakeAt only put events into that queue; AdvanceTo takes them out in order,
 * moves the clock and lets Deliver pass bytes on and raise interrupts.
 */
#include "cardsim/serial_line.h"

#include <algorithm>

namespace cardsim {

void SerialLine::Schedule(double at, Event event, uint8_t byte) {
  due_.emplace(Key{at, order_++}, Due{event, byte});
}

void SerialLine::Transmit(uint8_t byte) {
  if (transmitQueued_ >= kTransmitFifoBytes) {
    ++lost_;
    return;
  }
  ++transmitQueued_;
  // Two writes at time 0 arrive at about 286.5 and 572.9 microseconds: the second byte starts when
  // the first is out.
  transmitFree_ = std::max(transmitFree_, now_) + kByteMicros;
  Schedule(transmitFree_, Event::kToPeer, byte);
  // Scheduled after kToPeer for the same moment, so transmitQueued_ has already dropped when this
  // event tests it.
  Schedule(transmitFree_, Event::kTransmitDone);
}

uint8_t SerialLine::TakeReceived() {
  if (received_.empty()) return 0;
  const uint8_t byte = received_.front();
  received_.pop_front();
  return byte;
}

double SerialLine::Send(const uint8_t* bytes, size_t count, double at) {
  double t = std::max({at, sendFree_, now_});
  for (size_t i = 0; i < count; ++i) {
    t += kByteMicros;
    Schedule(t, Event::kToCard, bytes[i]);
  }
  sendFree_ = t;
  return t;
}

void SerialLine::WakeAt(double at) { Schedule(std::max(at, now_), Event::kWake); }

void SerialLine::CancelSending() {
  for (auto it = due_.begin(); it != due_.end();) {
    it = it->second.event == Event::kToCard ? due_.erase(it) : std::next(it);
  }
  sendFree_ = now_;
}

void SerialLine::Deliver(double at, const Due& due) {
  switch (due.event) {
    case Event::kToPeer:
      --transmitQueued_;
      if (peer_) peer_->Receive(*this, due.byte, at);
      break;
    case Event::kTransmitDone:
      // Only the last byte of what was queued empties the transmitter.
      if (transmitQueued_ == 0) raise_(kSerialTransmitInterrupt);
      break;
    case Event::kToCard:
      if (received_.size() < kReceiveFifoBytes) {
        received_.push_back(due.byte);
      } else {
        ++lost_;
      }
      raise_(kSerialReceiveInterrupt);
      break;
    case Event::kWake:
      if (peer_) peer_->Wake(*this, at);
      break;
  }
}

bool SerialLine::AdvanceTo(double until, const std::function<bool()>& stop) {
  while (!due_.empty() && due_.begin()->first.first <= until) {
    const auto it = due_.begin();
    const double at = it->first.first;
    const Due due = it->second;
    // The event leaves the queue before delivery, because the peer may schedule or cancel events
    // from its callback.
    due_.erase(it);
    now_ = std::max(now_, at);
    Deliver(at, due);
    if (stop && stop()) return true;
  }
  now_ = std::max(now_, until);
  return false;
}

}  // namespace cardsim
