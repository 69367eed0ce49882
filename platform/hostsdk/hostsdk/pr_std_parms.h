// The standard parameter blocks the editing host hands its player and
// exporter plug-ins on every call, as far as the plug-ins read them: the
// interface version, and the road to the basic suite
// (block -> suites record -> utility functions -> basic suite).
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostsdk/sp_basic_suite.h"

struct PlugMemoryFuncs;  // the host's memory functions; filled in by their users

struct PlugUtilFuncs {
  // The host's basic suite.
  SPBasicSuite* (*getSPBasicSuite)();
};

struct piSuites {
  int32_t piInterfaceVer;
  PlugMemoryFuncs* memFuncs;
  PlugUtilFuncs* utilFuncs;
};
using piSuitesPtr = piSuites*;

// The player's standard parameters.
struct pmStdParms {
  int32_t interfaceVer;  // the host's interface version
  piSuitesPtr piSuites;
};
static_assert(offsetof(pmStdParms, interfaceVer) == 0);

// The exporter's standard parameters; they lead to the basic suite the same
// way the player's do.
struct imStdParms {
  int32_t interfaceVer;
  piSuitesPtr piSuites;
};
static_assert(offsetof(imStdParms, interfaceVer) == 0);
