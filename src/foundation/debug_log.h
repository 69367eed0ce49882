// CDebugLog: the debug log that the plug-ins send selector traces to. It
// writes nothing: traces cost a call and no output in every build.
#pragma once

#include "foundation/util_string.h"

class CDebugLog {
 public:
  CDebugLog() = default;
  virtual ~CDebugLog() = default;

  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Printf(const CUtilString& format, ...);
};

// The one instance of each loaded module.
extern CDebugLog gDebugLog;
