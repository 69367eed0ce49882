// One FPGA's programming register on the software card (registers 17 and
// 121). The configuration port acts on every store: 0x100 starts a run,
// each following value below 0x100 is one configuration byte, 0x400
// finishes a run whose design reported done, and 0 leaves the port idle.
// A read answers bit 8 while the FPGA is not ready and bit 9 once it has
// taken as many bytes as the design it expects.
#pragma once

#include <cstdint>
#include <vector>

#include "cardsim/cardsim_hooks.h"

namespace cardsim {

class ProgrammingPort {
 public:
  static constexpr uint32_t kStart = 0x100;
  static constexpr uint32_t kNotReady = 0x100;
  static constexpr uint32_t kDone = 0x200;
  static constexpr uint32_t kFinish = 0x400;

  // The status word a read sees.
  uint32_t Status() const;
  // True when the store finished a run (the card then reloads).
  bool Store(uint32_t value);

  void SetReady(bool ready) { ready_ = ready; }
  void SetDoneAfter(uint64_t bytes) { doneAfter_ = bytes; }
  ProgrammingView View() const { return view_; }

 private:
  bool ready_ = true;
  bool receiving_ = false;
  uint64_t doneAfter_ = UINT64_MAX;
  ProgrammingView view_;
};

}  // namespace cardsim
