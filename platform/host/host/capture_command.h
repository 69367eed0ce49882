// qor-host capture: loads a recorder module (the movie or the sequence
// build), gives a software card a test signal on its input (a picture that
// says which frame it is, its time code and one tone per audio channel),
// picks the recorder's file options in its settings dialog, captures a
// number of frames into a folder and reports what was written.
#pragma once

#include <cstdio>

namespace host {

int RunCapture(int argc, char** argv);
void CaptureHelp(FILE* out);

}  // namespace host
