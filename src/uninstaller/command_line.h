// The program's faces: its window, and a command-line face for machines
// without a display that prints the list or removes what it lists.
//
//   QorUninstaller [--root FOLDER] [--list | --remove]
//
// Exit status: 0 done; 1 some listed items could not be removed (or the
// window could not be shown); 2 bad arguments; 3 nothing removed because
// administrator rights were not granted.
#pragma once

#include <cstdio>

namespace uninstaller {

enum ExitStatus : int {
  kExitOk = 0,
  kExitFailures = 1,
  kExitUsage = 2,
  kExitNotAuthorized = 3,
};

// Runs the program with its arguments; what it prints goes to `out`, its
// errors and log messages to `err` (log messages to the system log too).
int RunProgram(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace uninstaller
