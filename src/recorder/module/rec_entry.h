// The recorder modules' entry, compiled once per build from the sources of
// this folder. QOR_RECORDER_SEQUENCE chooses the build (0: RecorderQORMOV,
// QuickTime movies; 1: RecorderQORSeq, image sequences); each build keeps
// its handlers and process-wide state in a namespace of its own, so that
// tests can link both builds into one program and call either entry.
// QOR_RECORDER_EXPORT makes the module's exported C entry `RecEntry`.
#pragma once

#include <cstdint>

#include "hostsdk/pr_recorder.h"

namespace rec_mov {
int32_t RecEntry(int32_t selector, rmStdParms* stdParms, void* instance, void* record);
}
namespace rec_seq {
int32_t RecEntry(int32_t selector, rmStdParms* stdParms, void* instance, void* record);
}
