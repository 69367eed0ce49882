// QorUninstaller: removes what the QOR installers put on the machine.
#include <cstdio>

#include "uninstaller/command_line.h"

int main(int argc, char** argv) { return uninstaller::RunProgram(argc, argv, stdout, stderr); }
