// The body of CQMX2Card2::CascadeStep, for the files whose operations run
// several card steps and report the first that failed (the setters'
// cascades, activation and deactivation).
#pragma once

#include <cstring>

#include "cardctl/qmx2_card2.h"

// A step's own reason is the text it leaves; the text is cleared around
// the step so that a reason equal to the one before still counts as the
// step's. A step that succeeds leaves the text as it was.
template <typename Step>
void CQMX2Card2::CascadeStep(CascadeResult& result, const char* failed, Step&& step) {
  char before[sizeof lastError_];
  std::memcpy(before, lastError_, sizeof before);
  lastError_[0] = 0;
  const bool ok = step();
  if (ok || !result.ok) {
    if (ok || lastError_[0] == 0) std::memcpy(lastError_, before, sizeof before);
    return;
  }
  result.ok = false;
  if (lastError_[0] == 0) SetLastError(failed);
  std::memcpy(result.reason, lastError_, sizeof result.reason);
}
