// qor-host ae-render: registers one output module of a compositing-host
// bundle and renders the built-in sequence through it, with the module's
// settings chosen in its own settings dialog from the command line.
#pragma once

#include <cstdio>

namespace host {

int RunAeRender(int argc, char** argv);
void AeRenderHelp(FILE* out);

}  // namespace host
