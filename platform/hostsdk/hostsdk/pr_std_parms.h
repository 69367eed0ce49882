// The standard parameter blocks the editing host hands its player and
// exporter plug-ins on every call, as far as the plug-ins read them: the
// interface version, and the road to the basic suite
// (block -> suites record -> utility functions -> basic suite).
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostsdk/sp_basic_suite.h"

// The host's memory functions: blocks the host owns and a plug-in may keep
// between calls (the player's settings block), and the texts the host hands
// out (segment properties), which the plug-in gives back through disposePtr.
struct PlugMemoryFuncs {
  // A new zero-filled block of `size` bytes; null when none can be had.
  char* (*newPtr)(uint32_t size);
  // The size of a block the host gave out; 0 for anything else.
  uint32_t (*getPtrSize)(const char* block);
  // Gives a block back (nothing for null).
  void (*disposePtr)(char* block);
};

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
