#include "cardsim/programming_port.h"

namespace cardsim {

uint32_t ProgrammingPort::Status() const {
  return (ready_ ? 0u : kNotReady) | (view_.done ? kDone : 0u);
}

bool ProgrammingPort::Store(uint32_t value) {
  ++view_.stores;
  view_.lastValue = value;
  if (value == kStart) {
    ++view_.runs;
    view_.bytes.clear();
    view_.done = view_.finished = false;
    receiving_ = ready_;
    return false;
  }
  if (value == kFinish) {
    receiving_ = false;
    if (!view_.done) return false;
    view_.finished = true;
    return true;
  }
  if (value < 0x100 && receiving_) {
    // The FPGA cannot tell a zero byte from the idle value; it keeps
    // clocking until the design is complete.
    view_.bytes.push_back(static_cast<uint8_t>(value));
    if (view_.bytes.size() >= doneAfter_) view_.done = true;
    return false;
  }
  if (value == 0) receiving_ = false;
  return false;
}

}  // namespace cardsim
