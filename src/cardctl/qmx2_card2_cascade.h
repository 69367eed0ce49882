// The body of CQMX2Card2::CascadeStep, for the files whose operations run
// several card steps and report the first that failed (the setters'
// cascades, activation and deactivation).
#pragma once

#include <cstring>

#include "cardctl/qmx2_card2.h"

template <typename Step>
void CQMX2Card2::CascadeStep(CascadeResult& result, const char* failed, Step&& step) {
  // The step runs on an empty text, so that a reason equal to the one
  // already there still counts as the step's own; a step that gives none
  // leaves the text as it was.
  char before[sizeof lastError_];
  std::memcpy(before, lastError_, sizeof before);
  lastError_[0] = '\0';
  const bool ok = step();
  const bool gaveReason = lastError_[0] != '\0';
  if (!gaveReason) std::memcpy(lastError_, before, sizeof before);
  if (ok || !result.ok) return;
  result.ok = false;
  if (!gaveReason) SetLastError(failed);
  std::memcpy(result.reason, lastError_, sizeof result.reason);
}
