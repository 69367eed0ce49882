// qor-host play: loads a player module, gives it a play list of the
// built-in sequence (and of clips named on the command line), plays it to
// a software card whose clock the host steps at the card's own rate (or,
// with --stepped, once the player has filled the card's ring), and reports
// what the card showed. With --dump, what the card put out (its
// frames as PNG, its sound as WAV) and the monitor view (PNG) are written.
#pragma once

#include <cstdio>

namespace host {

int RunPlay(int argc, char** argv);
void PlayHelp(FILE* out);

}  // namespace host
