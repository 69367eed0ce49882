// How qor-host play takes the user's interrupts (SIGINT, and SIGTERM alike)
// and what its dump holds while they may come.
//
// The first interrupt during the play ends the play where it is: the card
// stops, what it put out is written and reported, and the program exits
// with 128 + the signal's number. Once the dump is being written (the
// card's raw frames made pictures, its sound and the monitor view), an
// interrupt, or a second one at any time, ends the program at once: the
// handler first removes what the dump has not finished (every raw frame
// still standing and the file being written), so that no half-written file
// and none of the card's raw frames (4 MB each) stays behind.
//
// The handler only reads atomics and the folder fixed before it is
// installed, and only removes files: the session says, before it makes each
// file, what may stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// The files a dump holds.
enum class DumpFile {
  kRawFrame,  // cardNNNNNN.raw: the card's frame buffer, until it is a picture
  kFrame,     // cardNNNNNN.png
  kMonitor,   // monitor.png
  kSound,     // card.wav
};

// The name of a dump file (frames numbered by `index`) written into `out`
// (async-signal-safe); false when it does not fit.
bool DumpFileName(DumpFile kind, int64_t index, char* out, size_t size);

class PlayInterrupts {
 public:
  // Takes SIGINT and SIGTERM for a play dumping into `dumpFolder` ("" for
  // none) until destroyed, when the handlers before are back.
  explicit PlayInterrupts(const std::string& dumpFolder);
  ~PlayInterrupts();
  PlayInterrupts(const PlayInterrupts&) = delete;
  PlayInterrupts& operator=(const PlayInterrupts&) = delete;

  // The signal of the first interrupt; 0 while none came.
  static int First();
  // The dump is being written from now on: an interrupt ends the program.
  static void BeginWriting();
  // Raw frame `index` is about to be made: from the first not yet removed
  // to it, raw frames may stand.
  static void RawFrameBegun(int64_t index);
  // Raw frames below `index` are gone.
  static void RawFramesGoneBelow(int64_t index);
  // The file being written now (a frame by its index), and none.
  static void Writing(DumpFile kind, int64_t index = 0);
  static void WritingDone();
};

}  // namespace host
