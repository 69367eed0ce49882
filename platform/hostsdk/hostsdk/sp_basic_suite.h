// The host's basic suite: the one record every plug-in is handed (directly
// or through its standard parameter block) and through which it acquires
// every other suite by name and version.
#pragma once

#include <cstdint>

using SPErr = int32_t;

inline constexpr SPErr kSPNoError = 0;
// Any non-zero answer is a refusal; the stand-in host answers this one for a
// suite it does not offer or has been told to refuse.
inline constexpr SPErr kSPSuiteNotFoundError = 0x53214664;  // 'S!Fd'
// A release of a suite that is not held.
inline constexpr SPErr kSPSuiteNotAcquiredError = 0x53214171;  // 'S!Aq'

struct SPBasicSuite {
  // Stores the suite's record in *suite and answers 0, or answers non-zero
  // (and stores null) when the host does not give that suite.
  SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
  // Gives back one acquisition of the suite.
  SPErr (*ReleaseSuite)(const char* name, int32_t version);
};
