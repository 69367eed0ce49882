// qor-host capture: loads a recorder module (the movie or the sequence
// build), gives a software card a test signal on its input (a picture that
// says which frame it is, its time code and one tone per audio channel),
// picks the recorder's file options in its settings dialog, captures a
// number of frames into a folder and reports what was written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace host {

int RunCapture(int argc, char** argv);
void CaptureHelp(FILE* out);

// What the software card's first input reports (its status word) when it
// carries a video format named as the recorder names formats ("720x486 @
// 29.97i", "1920x1080 @ 23.976sF", "1280x720 @ 59.94p"), and the host's
// whole-number time base of the format (29 for 29.97). False for a name
// the card's first input cannot carry.
bool InputStatusForFormat(std::string_view name, uint32_t* status, int16_t* timeBase);

}  // namespace host
